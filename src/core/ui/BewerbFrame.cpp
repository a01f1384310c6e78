/*
 * Lets the user edit the parameters of one competition and saves them. The functions in
 * BewerbParameter hold the rules for numbers, names, seasons and ticks and know no widgets; the
 * frame feeds them with the text of its controls. Values go from the competition into the controls
 * once, on the first entry, and come back into a copy on saving or cancelling. The edited
 * competition itself takes over the copy only after the copy has been written. An event filter on
 * the line edits corrects keys while typing and whole texts on leaving a field.
 */
#include "core/ui/BewerbFrame.h"

#include "core/BewerbFileCommands.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace BewerbParameter {

namespace {

// A part of a number as the format takes it: trimmed, 0 when it is no number.
int NumberPart(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The list of characters a competition name may hold. NameKey applies it to typing and CleanName
// to the whole text, so both let the same characters through.
bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    switch (u) {
    case u' ':
    case u'+':
    case u'-':
    case u'.':
    case u'Ä':
    case u'Ö':
    case u'Ü':
    case u'ä':
    case u'ö':
    case u'ü':
    case u'ß': return true;
    default: return false;
    }
}

} // namespace

// Gives the input mask for the number of discipline d, or an empty string where the number is free
// text. The places of the mask are optional ones ('a' and '0' in Qt's notation), so a half-typed
// number can be left and is filled up by NormalizeBewerbsnummer.
QString NumberMask(const TBewerb &bewerb, int d)
{
    const QString blank = QStringLiteral(";") + MaskBlank;
    if (IsFISArt(bewerb.typ))
        return QStringLiteral(">aaa0000.000") + blank;
    if (IsVerbandsartMitPunkten(bewerb.typ)) {
        QString mask = QStringLiteral("0000");
        // The letters of the number stand as fixed text; ';' would end the mask.
        for (QChar c : bewerb.disziplin[d].bewerbsnummer.mid(4, 4))
            mask += u'\\' + QString(c == u';' ? QChar(u',') : c);
        return mask + blank;
    }
    return QString();
}

// The pattern of a number that nobody has filled in yet. An empty result means that there is no
// such pattern, and NumberIsEmpty then answers false whatever the number is; this holds for FIS
// types as long as no nation is chosen.
QString EmptyNumberTemplate(int typ, bool nationChosen)
{
    if (IsFISArt(typ))
        return nationChosen ? QStringLiteral("???0000.000") : QString();
    if (IsVerbandsart(typ))
        return QStringLiteral("0000");
    return QString();
}

// Only as many characters as the pattern has are compared. For an association number "0000ABCD"
// that is "0000", so the fixed letters behind it do not make the number count as filled in.
bool NumberIsEmpty(int typ, bool nationChosen, const QString &number)
{
    const QString templ = EmptyNumberTemplate(typ, nationChosen);
    return !templ.isEmpty() && MatchTemplate(templ, number.left(templ.size()));
}

// Brings the parts of a number to their full width with leading zeros, reading them by position. A
// FIS number "GER12  .5  " has "12  " at 3 and "5  " at 8 and becomes "GER0012.005"; an
// association number "1 2 ABCD" becomes "0102ABCD". A part that is no number counts as 0. Other
// types come back unchanged.
QString NormalizeBewerbsnummer(int typ, const QString &number)
{
    if (IsFISArt(typ))
        return number.left(3)
            + Format(QStringLiteral("%.4d.%.3d"), {NumberPart(number.mid(3, 4)), NumberPart(number.mid(8, 3))});
    if (IsVerbandsartMitPunkten(typ))
        return Format(QStringLiteral("%.2d%.2d"), {NumberPart(number.mid(0, 2)), NumberPart(number.mid(2, 2))})
            + number.mid(4, 4);
    return number;
}

// Prefills a number that still counts as empty when its field is entered. For FIS types the first
// three characters of the nation line go in, but only while those places are blank, so a code
// typed by hand stays. For association types with points the four digits become zeros and the rest
// is kept. Without a nation a FIS number comes back as it is.
QString EnterBewerbsnummer(int typ, const QString &number, const QString &nationLine)
{
    if (!NumberIsEmpty(typ, !nationLine.isEmpty(), number))
        return number;
    if (IsFISArt(typ)) {
        if (number.left(3).trimmed().isEmpty())
            return nationLine.left(3) + number.mid(3);
        return number;
    }
    if (IsVerbandsartMitPunkten(typ))
        return QStringLiteral("0000") + number.mid(4);
    return number;
}

// A null result tells the event filter to swallow the key. The other key functions below follow
// the same rule.
QChar NameKey(QChar c) { return IsNameChar(c) ? c : QChar(); }

// For FIS numbers a comma, colon or semicolon is taken as the dot between the number and the part
// behind it.
QChar NumberKey(int typ, QChar c)
{
    if (IsFISArt(typ) && (c == u',' || c == u':' || c == u';'))
        return u'.';
    return IsSafeFileNameChar(c) ? c : QChar();
}

QChar DesignationKey(QChar c) { return IsSafeFileNameChar(c) ? c : QChar(); }

// Lets other characters through unchanged; the date field's input mask then refuses what is no
// digit.
QChar DateKey(QChar c) { return (c == u',' || c == u':' || c == u';') ? QChar(u'.') : c; }

QChar DigitKey(QChar c) { return (c >= u'0' && c <= u'9') ? c : QChar(); }

// Catches what the key filter does not see, such as pasted text. The second trim is needed because
// dropping a character can bare a blank: "/ Cup" first becomes " Cup" and then "Cup".
QString CleanName(const QString &text)
{
    QString out;
    for (QChar c : text.trimmed())
        if (IsNameChar(c))
            out += c;
    return out.trimmed();
}

// Two-digit years are taken as 2000 and later, so "25" becomes 2025, while "2024" stays. An empty
// text, zero or a negative number gives the season of the date passed in. The result is at least
// four characters wide, to fit the four places of the season's mask.
QString NormalizeSaison(const QString &text, double today)
{
    bool ok = false;
    int saison = text.trimmed().toInt(&ok);
    if (!ok || saison <= 0)
        saison = SeasonOfDate(today);
    else if (saison < 100)
        saison += 2000;
    return Format(QStringLiteral("%4d"), {saison});
}

// Raises the height to the minimum and reports through keepFocus that the text was no number or
// too small. LeaveControl then answers false and the focus goes back to the field, so the user
// sees the corrected value.
QString NormalizeBildhoehe(const QString &text, bool &keepFocus)
{
    bool ok = false;
    const int h = text.trimmed().toInt(&ok);
    keepFocus = !ok || h < FussLogoMinHoehe;
    return QString::number(ok ? std::max(FussLogoMinHoehe, h) : FussLogoMinHoehe);
}

// Works out which discipline boxes can be clicked for a given set of ticks. A ticked one stays
// enabled, or it could not be unticked. K.O. slalom (4) goes with no other discipline, and Nordic
// Blading (5) goes with slalom (3) alone. With just slalom ticked, 0 to 2 and 5 stay free and 4 is
// locked.
std::array<bool, DisziplinCount> EnabledDisciplines(const std::array<bool, DisziplinCount> &t)
{
    std::array<bool, DisziplinCount> e{};
    for (int d = 0; d < 3; ++d)
        e[d] = t[d] || !(t[4] || t[5]);
    e[3] = t[3] || !t[4];
    e[4] = t[4] || !(t[0] || t[1] || t[2] || t[3] || t[5]);
    e[5] = t[5] || !(t[0] || t[1] || t[2] || t[4]);
    return e;
}

// Relies on the numbering of the types: the variant with points stands directly before the one
// without. Types that are neither come back unchanged, so the caller may pass any type.
int TypeByPoints(int typ, bool points)
{
    if (points && IsVerbandsartOhnePunkte(typ))
        return typ - 1;
    if (!points && IsVerbandsartMitPunkten(typ))
        return typ + 1;
    return typ;
}

// Needed after a switch to a type with points, whose numbers have four digits and four fixed
// characters. Numbers shorter than 8 are replaced by those of a fresh competition of the same
// type, with zeros for blanks. Unticked disciplines are repaired too. True means that something
// was replaced and the user should see it before it is saved.
bool RepairBewerbsnummern(TBewerb &bewerb)
{
    if (!IsVerbandsartMitPunkten(bewerb.typ))
        return false;
    const TBewerb fresh(bewerb.nennliste, bewerb.typ);
    bool replaced = false;
    for (int d = 0; d < DisziplinCount; ++d) {
        QString &nummer = bewerb.disziplin[d].bewerbsnummer;
        if (nummer.size() >= 8)
            continue;
        nummer = fresh.disziplin[d].bewerbsnummer;
        nummer.replace(u' ', u'0');
        replaced = true;
    }
    return replaced;
}

// Asks for a name and at least one ticked discipline; every ticked one needs a designation and a
// number that no longer counts as empty. What stands in unticked disciplines is ignored, so old
// texts there do not block saving.
bool SaveAllowed(const SaveInput &in)
{
    if (in.name.isEmpty())
        return false;
    bool any = false;
    for (int d = 0; d < DisziplinCount; ++d) {
        if (!in.ticked[d])
            continue;
        any = true;
        if (in.designation[d].trimmed().isEmpty() || NumberIsEmpty(in.typ, in.nationChosen, in.number[d]))
            return false;
    }
    return any;
}

// Returns the non-blank lines of the country file, or an empty list when there is no name or the
// file cannot be opened; the form then simply offers no nation.
QStringList ReadCountries(const QString &fileName)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // Dropped before decoding, so that the Windows-1252 fallback cannot turn the mark into three
    // characters in front of the first country's code.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // The decoder converts when its result is stored in the QString, so the error flag means
    // something only after that. Bytes that are no valid UTF-8 make the whole file be read again
    // as Windows-1252.
    if (utf8.hasError())
        text = CodePage::ToUnicode(bytes, CodePage::TEncoding::Windows1252);
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        // Only the carriage return is cut off. Blanks at the front stay, because the first three
        // characters of a line serve as the nation's code.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace BewerbParameter

using namespace BewerbParameter;

namespace {

// Compares canonical paths, so links and relative parts do not hide that two names mean one file.
// A file that does not exist has no canonical path and is compared by its absolute one. An empty
// path equals nothing, not even another empty one.
bool SamePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath().isEmpty() ? fa.absoluteFilePath() : fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath().isEmpty() ? fb.absoluteFilePath() : fb.canonicalFilePath();
    return ca.compare(cb, Qt::CaseInsensitive) == 0;
}

QLabel *Label(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A hidden widget that keeps its place stops the rows from jumping when a discipline is ticked or
// unticked.
void RetainWhenHidden(QWidget *w, bool on)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(on);
    w->setSizePolicy(p);
}

// The position in this array is the discipline's number, the same index as in TBewerb::disziplin
// and in the control arrays. The texts are only marked for translation here; BuildControls passes
// them to tr().
const char *const kDisziplinCaptions[DisziplinCount] = {
    QT_TRANSLATE_NOOP("TFrameBewerb", "&Abfahrt"),      QT_TRANSLATE_NOOP("TFrameBewerb", "Super-&G"),
    QT_TRANSLATE_NOOP("TFrameBewerb", "&Riesenslalom"), QT_TRANSLATE_NOOP("TFrameBewerb", "&Slalom"),
    QT_TRANSLATE_NOOP("TFrameBewerb", "K.O.-S&lalom"),  QT_TRANSLATE_NOOP("TFrameBewerb", "Nor&dic Blading")};
// The same order as above, but without the shortcut marks, so that the date labels do not compete
// with the check boxes for the same Alt keys.
const char *const kDatumCaptions[DisziplinCount] = {
    QT_TRANSLATE_NOOP("TFrameBewerb", "Abfahrt"),      QT_TRANSLATE_NOOP("TFrameBewerb", "Super-G"),
    QT_TRANSLATE_NOOP("TFrameBewerb", "Riesenslalom"), QT_TRANSLATE_NOOP("TFrameBewerb", "Slalom"),
    QT_TRANSLATE_NOOP("TFrameBewerb", "K.O.-Slalom"),  QT_TRANSLATE_NOOP("TFrameBewerb", "N. Blading")};
const char *const kDatumMask = "00.00.0000;_";

} // namespace

// The order of the steps matters: the controls must exist and the nations must be in their box
// before FrameEnter loads the values. The focus signal is connected last, so the focus changes
// made here do not run FrameEnter a second time.
TFrameBewerb::TFrameBewerb(const TFrameContext &context) : TKeyTarget(context), m_bewerb(context.bewerb)
{
    setObjectName(QStringLiteral("FrameBewerb"));
    SetEditedCompetition(m_bewerb);
    BuildControls();
    const int typ = m_bewerb->typ;

    QStringList countries = ReadCountries(ProgramDir.isEmpty() ? QString() : ProgramFile(LoadStr(Msg::DateiLaender)));
    std::stable_sort(countries.begin(), countries.end(),
                     [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) < 0; });
    cbbNation->addItems(countries);
    // Filling an empty combo box selects its first entry. Taking that back keeps a nation from
    // counting as chosen before the values are loaded.
    cbbNation->setCurrentIndex(-1);

    if (Host())
        Host()->FrameModeChanged(ModeBewerbsparameter);

    if (m_bewerb->nennliste) {
        grpEinteilung->hide();
        grpListendatum->setTitle(LoadStr(Msg::Bewerbsdatum));
        QFont bold = grpListendatum->font();
        bold.setBold(true);
        grpListendatum->setFont(bold);
        // The bold font set on the group box passes on to its children. Setting each of them back
        // leaves only the title bold.
        for (QWidget *w : grpListendatum->findChildren<QWidget *>()) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
        lblStartliste->hide();
        lblErgebnisliste->hide();
        // The result dates stay hidden for this kind of competition, so their column gives up its
        // place.
        for (QLineEdit *e : edtDatumRang)
            RetainWhenHidden(e, false);
        chkFreierLK->setEnabled(false);
    } else {
        chkFreierLK->setEnabled(IsVereinsart(typ));
    }

    ShowTitleFor(*m_bewerb);

    // Disabling the number edits also hides them: chkDisziplinClick shows one only when it is
    // enabled within the frame.
    const bool numbers = LanguageId == 1031 || !IsVereinsart(typ);
    for (QLineEdit *e : edtBewerbsnummer)
        e->setEnabled(numbers);

    // Decides whether the sixth discipline is offered at all. Where it is not, its widgets are
    // hidden and give up their place, so no empty row remains at the end of the grid.
    const bool sixth = typ == BaVereinsBewerb || (IsAustrian() && IsVerbandsart(typ) && !IsBesterDGArt(typ));
    for (QWidget *w : {static_cast<QWidget *>(chkDisziplin[5]), static_cast<QWidget *>(lblDatum[5]),
                       static_cast<QWidget *>(edtDatumStart[5]), static_cast<QWidget *>(edtDatumRang[5])}) {
        RetainWhenHidden(w, false);
        w->setVisible(sixth);
    }
    if (!sixth)
        for (QWidget *w :
             {static_cast<QWidget *>(cbbDurchgaenge[5]), static_cast<QWidget *>(edtBewerbsnummer[5]),
              static_cast<QWidget *>(edtBewerbsbezeichnung[5]), static_cast<QWidget *>(edtBewerbsbezeichnungA[5])})
            RetainWhenHidden(w, false);

    int hoehe = FussLogoMinHoehe;
    chkFussLogo->setChecked(m_bewerb->GetFussLogo(hoehe));
    edtBildhoehe->setText(QString::number(hoehe));
    edtBildhoehe->setEnabled(chkFussLogo->isChecked());
    chkPage_1st_15->setChecked(m_bewerb->GetSeitenwechsel15());
    chkSuperCombi->setChecked(m_bewerb->supercombi);
    chkPage_1st_15->setVisible(IsFISArt(typ));
    chkSuperCombi->setVisible(IsFISArt(typ));
    // The hint explains the part behind the dot, which exists only in the FIS form of the number.
    lblTdNummer->setVisible(IsFISArt(typ) && !m_bewerb->nennliste);

    adjustSize();
    CenterInParent();
    edtBewerbsname->setFocus();

    // Called by hand, because the focus signal is not connected yet; this first call loads the
    // values into the controls.
    FrameEnter();
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &TFrameBewerb::OnFocusChanged);
}

TFrameBewerb::~TFrameBewerb()
{
    // From here on eventFilter and OnFocusChanged return at once and no longer touch the controls.
    m_destroying = true;
    // Freeing the controls moves the focus; QObject would cut the connection only after that.
    disconnect(m_focusConnection);
}

// Creates the controls, their layout, connections and tab order, but sets no values of the
// competition. Object names count from 1 while the arrays count from 0, so chkDisziplin[0] is
// named "chkDisziplin1".
void TFrameBewerb::BuildControls()
{
    auto *main = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    edtBewerbsname = new QLineEdit(this);
    edtBewerbsname->setObjectName(QStringLiteral("edtBewerbsname"));
    QFont bold = edtBewerbsname->font();
    bold.setBold(true);
    edtBewerbsname->setFont(bold);
    edtOrt = new QLineEdit(this);
    edtOrt->setObjectName(QStringLiteral("edtOrt"));
    edtOrt->setMaxLength(75);
    cbbNation = new QComboBox(this);
    cbbNation->setObjectName(QStringLiteral("cbbNation"));
    cbbNation->setEditable(false);
    cbbNation->setMinimumContentsLength(20);
    edtSaison = new QLineEdit(this);
    edtSaison->setObjectName(QStringLiteral("edtSaison"));
    edtSaison->setInputMask(QStringLiteral("0000;_"));
    edtSaison->setMaximumWidth(60);
    top->addWidget(Label(tr("Dateiname"), this, edtBewerbsname), 0, 0);
    top->addWidget(edtBewerbsname, 0, 1, 1, 3);
    top->addWidget(Label(tr("Austragungs&ort:"), this, edtOrt), 1, 0);
    top->addWidget(edtOrt, 1, 1, 1, 3);
    top->addWidget(Label(tr("&Nation:"), this, cbbNation), 2, 0);
    top->addWidget(cbbNation, 2, 1);
    top->addWidget(Label(tr("Sa&ison:"), this, edtSaison), 2, 2, Qt::AlignRight);
    top->addWidget(edtSaison, 2, 3);
    top->setColumnStretch(1, 1);
    main->addLayout(top);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("DG"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Bewerbsnummer"), this), 0, 2);
    grid->addWidget(new QLabel(tr("Bewerbsbezeichung"), this), 0, 3, 1, 2);
    // K.O. slalom starts at 2 runs, the others at 1. LoadControls and ReadControls turn an index
    // into a number of runs with the same offsets, so a change here must be made there as well.
    const QStringList runs[DisziplinCount] = {{"1", "2"}, {"1", "2"}, {"1", "2", "3"},
                                              {"1", "2"}, {"2", "3"}, {"1", "2"}};
    for (int d = 0; d < DisziplinCount; ++d) {
        const QString n = QString::number(d + 1);
        chkDisziplin[d] = new QCheckBox(tr(kDisziplinCaptions[d]), this);
        chkDisziplin[d]->setObjectName(QStringLiteral("chkDisziplin") + n);
        cbbDurchgaenge[d] = new QComboBox(this);
        cbbDurchgaenge[d]->setObjectName(QStringLiteral("cbbDurchgaenge") + n);
        cbbDurchgaenge[d]->addItems(runs[d]);
        edtBewerbsnummer[d] = new QLineEdit(this);
        edtBewerbsnummer[d]->setObjectName(QStringLiteral("edtBewerbsnummer") + n);
        edtBewerbsnummer[d]->setMaxLength(15);
        edtBewerbsnummer[d]->setMinimumWidth(110);
        edtBewerbsbezeichnung[d] = new QLineEdit(this);
        edtBewerbsbezeichnung[d]->setObjectName(QStringLiteral("edtBewerbsbezeichnung") + n);
        edtBewerbsbezeichnung[d]->setMaxLength(45);
        edtBewerbsbezeichnung[d]->setMinimumWidth(220);
        edtBewerbsbezeichnungA[d] = new QLineEdit(this);
        edtBewerbsbezeichnungA[d]->setObjectName(QStringLiteral("edtBewerbsbezeichnung") + n + u'a');
        edtBewerbsbezeichnungA[d]->setMaxLength(45);
        edtBewerbsbezeichnungA[d]->setMinimumWidth(220);
        // These widgets vanish when the discipline is unticked; keeping their place holds the grid
        // still.
        for (QWidget *w :
             {static_cast<QWidget *>(cbbDurchgaenge[d]), static_cast<QWidget *>(edtBewerbsnummer[d]),
              static_cast<QWidget *>(edtBewerbsbezeichnung[d]), static_cast<QWidget *>(edtBewerbsbezeichnungA[d])})
            RetainWhenHidden(w, true);
        grid->addWidget(chkDisziplin[d], d + 1, 0);
        grid->addWidget(cbbDurchgaenge[d], d + 1, 1);
        grid->addWidget(edtBewerbsnummer[d], d + 1, 2);
        grid->addWidget(edtBewerbsbezeichnung[d], d + 1, 3);
        grid->addWidget(edtBewerbsbezeichnungA[d], d + 1, 4);
        // toggled also fires when LoadControls sets a tick, so the row follows loaded values as
        // well as clicks.
        connect(chkDisziplin[d], &QCheckBox::toggled, this, [this, d] { chkDisziplinClick(d); });
    }
    main->addLayout(grid);
    lblTdNummer = new QLabel(
        tr("Nach dem Punkt der Bewerbsnummer steht die TD-Nummer (z. B. GER5123.123) für die FIS-Datei."), this);
    lblTdNummer->setObjectName(QStringLiteral("lblTdNummer"));
    lblTdNummer->setWordWrap(true);
    main->addWidget(lblTdNummer);

    auto *lower = new QHBoxLayout;
    grpListendatum = new QGroupBox(tr("Listendatum"), this);
    grpListendatum->setObjectName(QStringLiteral("grpListendatum"));
    auto *dates = new QGridLayout(grpListendatum);
    lblStartliste = new QLabel(tr("Startliste"), grpListendatum);
    lblErgebnisliste = new QLabel(tr("Ergebnisliste"), grpListendatum);
    dates->addWidget(lblStartliste, 0, 1);
    dates->addWidget(lblErgebnisliste, 0, 2);
    for (int d = 0; d < DisziplinCount; ++d) {
        const QString n = QString::number(d + 1);
        lblDatum[d] = new QLabel(tr(kDatumCaptions[d]), grpListendatum);
        lblDatum[d]->setObjectName(QStringLiteral("lblDatum") + n);
        edtDatumStart[d] = new QLineEdit(grpListendatum);
        edtDatumStart[d]->setObjectName(QStringLiteral("edtDatumStart") + n);
        edtDatumRang[d] = new QLineEdit(grpListendatum);
        edtDatumRang[d]->setObjectName(QStringLiteral("edtDatumRang") + n);
        for (QLineEdit *e : {edtDatumStart[d], edtDatumRang[d]}) {
            e->setInputMask(QLatin1String(kDatumMask));
            e->setMaximumWidth(90);
            RetainWhenHidden(e, true);
        }
        dates->addWidget(lblDatum[d], d + 1, 0);
        dates->addWidget(edtDatumStart[d], d + 1, 1);
        dates->addWidget(edtDatumRang[d], d + 1, 2);
    }
    lower->addWidget(grpListendatum, 0, Qt::AlignTop);

    grpEinteilung = new QGroupBox(tr("Einteilungskriterien"), this);
    grpEinteilung->setObjectName(QStringLiteral("grpEinteilung"));
    auto *eint = new QVBoxLayout(grpEinteilung);
    chkKlassenwertung = new QCheckBox(tr("&Klassenwertung"), grpEinteilung);
    chkMannschaftswertung = new QCheckBox(tr("&Mannschaftswertung"), grpEinteilung);
    chkZwischenzeiterfassung = new QCheckBox(tr("&Zwischenzeiterfassung"), grpEinteilung);
    for (QCheckBox *c : {chkKlassenwertung, chkMannschaftswertung, chkZwischenzeiterfassung})
        eint->addWidget(c);
    eint->addStretch();
    lower->addWidget(grpEinteilung, 0, Qt::AlignTop);

    grpEingabefelder = new QGroupBox(tr("Eingabefelder aktivieren"), this);
    grpEingabefelder->setObjectName(QStringLiteral("grpEingabefelder"));
    auto *felder = new QGridLayout(grpEingabefelder);
    chkJahrgangAktiv = new QCheckBox(tr("&Jahrgang"), grpEingabefelder);
    chkVereinAktiv = new QCheckBox(tr("&Verein"), grpEingabefelder);
    chkNationAktiv = new QCheckBox(tr("Nation/Ver&band"), grpEingabefelder);
    chkCodeAktiv = new QCheckBox(tr("&Code"), grpEingabefelder);
    chkPunkteAktiv = new QCheckBox(tr("P&unkte"), grpEingabefelder);
    chkFreierLK = new QCheckBox(tr("&Freier Listenkopf"), grpEingabefelder);
    // Filled column by column with three rows: the first three boxes stand on the left, the others
    // on the right. The fifth one (i = 4) lands in row 1, column 1.
    const QList<QCheckBox *> fields = {chkJahrgangAktiv, chkVereinAktiv, chkNationAktiv,
                                       chkCodeAktiv,     chkPunkteAktiv, chkFreierLK};
    for (int i = 0; i < fields.size(); ++i)
        felder->addWidget(fields[i], i % 3, i / 3);
    lower->addWidget(grpEingabefelder, 0, Qt::AlignTop);
    lower->addStretch();
    main->addLayout(lower);

    const std::pair<QCheckBox **, const char *> names[] = {{&chkKlassenwertung, "chkKlassenwertung"},
                                                           {&chkMannschaftswertung, "chkMannschaftswertung"},
                                                           {&chkZwischenzeiterfassung, "chkZwischenzeiterfassung"},
                                                           {&chkJahrgangAktiv, "chkJahrgangAktiv"},
                                                           {&chkVereinAktiv, "chkVereinAktiv"},
                                                           {&chkNationAktiv, "chkNationAktiv"},
                                                           {&chkCodeAktiv, "chkCodeAktiv"},
                                                           {&chkPunkteAktiv, "chkPunkteAktiv"},
                                                           {&chkFreierLK, "chkFreierLK"}};
    for (const auto &[box, name] : names)
        (*box)->setObjectName(QLatin1String(name));

    auto *logo = new QHBoxLayout;
    chkFussLogo = new QCheckBox(tr("Bild \"LOGO3.BMP\" auf jeden Seitenfu&ß drucken"), this);
    chkFussLogo->setObjectName(QStringLiteral("chkFussLogo"));
    edtBildhoehe = new QLineEdit(this);
    edtBildhoehe->setObjectName(QStringLiteral("edtBildhoehe"));
    edtBildhoehe->setMaxLength(2);
    edtBildhoehe->setMaximumWidth(40);
    logo->addWidget(chkFussLogo);
    logo->addWidget(edtBildhoehe);
    logo->addWidget(Label(tr("Millimeter Bildh&öhe (min. 10mm)"), this, edtBildhoehe));
    logo->addStretch();
    main->addLayout(logo);
    chkPage_1st_15 = new QCheckBox(tr("Seitenwechsel nach ersten 1&5 bei Start-/Ergebnisliste"), this);
    chkPage_1st_15->setObjectName(QStringLiteral("chkPage_1st_15"));
    main->addWidget(chkPage_1st_15);
    chkSuperCombi = new QCheckBox(tr("FIS Su&perCombi"), this);
    chkSuperCombi->setObjectName(QStringLiteral("chkSuperCombi"));
    main->addWidget(chkSuperCombi);
    // The three boxes share one handler, which looks at chkFussLogo alone; a call from either of
    // the others sets the height field to the state it already has.
    for (QCheckBox *c : {chkFussLogo, chkPage_1st_15, chkSuperCombi})
        connect(c, &QCheckBox::toggled, this, [this] { chkFussLogoClick(); });
    // clicked and not toggled, so that setting the tick while loading does not announce another
    // title.
    connect(chkPunkteAktiv, &QCheckBox::clicked, this, [this] { chkPunkteAktivClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(tr("Speichern (F2)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Line edits are watched because their keys and texts need correcting. Check boxes and combo
    // boxes cannot hold a wrong text and get no filter.
    for (QLineEdit *e : {edtBewerbsname, edtOrt, edtSaison, edtBildhoehe})
        Watch(e);
    for (int d = 0; d < DisziplinCount; ++d)
        for (QLineEdit *e : {edtBewerbsnummer[d], edtBewerbsbezeichnung[d], edtBewerbsbezeichnungA[d], edtDatumStart[d],
                             edtDatumRang[d]})
            Watch(e);

    // The tab order follows the form: the dates come after the disciplines they belong to.
    QWidget *prev = edtSaison;
    // setTabOrder places its second widget directly behind the first, so the chain has to be built
    // from front to back; prev carries its end from loop to loop.
    QWidget::setTabOrder(edtBewerbsname, edtOrt);
    QWidget::setTabOrder(edtOrt, cbbNation);
    QWidget::setTabOrder(cbbNation, edtSaison);
    for (int d = 0; d < DisziplinCount; ++d)
        for (QWidget *w :
             {static_cast<QWidget *>(chkDisziplin[d]), static_cast<QWidget *>(cbbDurchgaenge[d]),
              static_cast<QWidget *>(edtBewerbsnummer[d]), static_cast<QWidget *>(edtBewerbsbezeichnung[d]),
              static_cast<QWidget *>(edtBewerbsbezeichnungA[d])}) {
            QWidget::setTabOrder(prev, w);
            prev = w;
        }
    for (int d = 0; d < DisziplinCount; ++d)
        for (QWidget *w : {edtDatumStart[d], edtDatumRang[d]}) {
            QWidget::setTabOrder(prev, w);
            prev = w;
        }
    for (QWidget *w :
         {static_cast<QWidget *>(chkKlassenwertung), static_cast<QWidget *>(chkMannschaftswertung),
          static_cast<QWidget *>(chkZwischenzeiterfassung), static_cast<QWidget *>(chkJahrgangAktiv),
          static_cast<QWidget *>(chkVereinAktiv), static_cast<QWidget *>(chkNationAktiv),
          static_cast<QWidget *>(chkCodeAktiv), static_cast<QWidget *>(chkPunkteAktiv),
          static_cast<QWidget *>(chkFreierLK), static_cast<QWidget *>(chkFussLogo),
          static_cast<QWidget *>(edtBildhoehe), static_cast<QWidget *>(chkPage_1st_15),
          static_cast<QWidget *>(chkSuperCombi), static_cast<QWidget *>(btnSave), static_cast<QWidget *>(btnCancel)}) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

void TFrameBewerb::Watch(QLineEdit *edit) { edit->installEventFilter(this); }

// Reads a masked edit with its unfilled places as blanks. QLineEdit::text() leaves them out, which
// would shift everything behind them: a FIS number with just the digits 12 would read "12.". Here
// it gives three blanks, "12", two blanks, the dot and three blanks, so reading by position works.
QString TFrameBewerb::EditText(const QLineEdit *edit)
{
    if (edit->inputMask().isEmpty())
        return edit->text();
    QString t = edit->displayText();
    t.replace(MaskBlank, u' ');
    return t;
}

// The counterpart of EditText: blanks become the mask's blank character, so that the characters
// behind an unfilled place stay where they belong.
void TFrameBewerb::SetEditText(QLineEdit *edit, const QString &text)
{
    if (edit->inputMask().isEmpty()) {
        edit->setText(text);
        return;
    }
    QString t = text;
    t.replace(u' ', MaskBlank);
    edit->setText(t);
}

bool TFrameBewerb::NationChosen() const { return cbbNation->currentIndex() >= 0; }

QString TFrameBewerb::NationLine() const { return NationChosen() ? cbbNation->currentText() : QString(); }

void TFrameBewerb::ShowTitleFor(const TBewerb &bewerb)
{
    if (Host())
        Host()->FrameTitleChanged(&bewerb);
}

// Only asks the host to close; the frame does not delete itself, so the code of the caller can
// still run to its end.
void TFrameBewerb::RequestClose()
{
    m_closeRequested = true;
    if (Host())
        Host()->FrameCloseRequested();
}

// Runs once from the constructor and again when the focus comes back into the frame from elsewhere
// in the window. The values are loaded on the first run alone, since loading again would throw
// away what the user has typed.
void TFrameBewerb::FrameEnter()
{
    if (!m_loaded) {
        // Set before the loading starts, so that a nested call cannot load a second time.
        m_loaded = true;
        if (Host())
            for (TCmd cmd : {TCmd::Neu1, TCmd::Oeffnen1, TCmd::SaveAs})
                Host()->FrameCommandDisabled(cmd);
        LoadControls();
        // Needed although the boxes have their own signal: setting an unticked box to unticked
        // emits nothing, and its row would stay visible.
        for (int d = 0; d < DisziplinCount; ++d)
            chkDisziplinClick(d);
    }
    if (!m_bewerb->geladen) {
        edtBewerbsname->setFocus();
    } else {
        // The name of a stored competition is its file's name.
        edtBewerbsname->setReadOnly(true);
        QPalette p = edtBewerbsname->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Window));
        edtBewerbsname->setPalette(p);
        edtOrt->setFocus();
    }
}

// A missing old widget means that the window has just become active, and an old one inside the
// frame means a move between its own fields; neither is an entry.
void TFrameBewerb::OnFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move from another control of the main window counts as entering the frame.
    if (m_destroying || !now || !old || !isAncestorOf(now) || isAncestorOf(old) || old == this)
        return;
    // Coming back from a dialog, which is a window of its own, does not count either.
    if (old->window() != window())
        return;
    FrameEnter();
}

// Copies the competition into the controls. The number masks come first, because SetEditText looks
// at the mask to decide how blanks are written.
void TFrameBewerb::LoadControls()
{
    const TBewerb &b = *m_bewerb;
    SetNumberMasks(b);

    // First all boxes are enabled, then the type takes away those whose value it fixes.
    // Association types with points keep the points box enabled, because it is the way to switch
    // to the variant without points.
    for (QCheckBox *c :
         {chkKlassenwertung, chkJahrgangAktiv, chkVereinAktiv, chkNationAktiv, chkCodeAktiv, chkPunkteAktiv})
        c->setEnabled(true);
    if (IsFISArt(b.typ))
        for (QCheckBox *c : {chkJahrgangAktiv, chkVereinAktiv, chkNationAktiv, chkCodeAktiv, chkPunkteAktiv})
            c->setEnabled(false);
    if (IsVerbandsartMitPunkten(b.typ))
        for (QCheckBox *c : {chkKlassenwertung, chkJahrgangAktiv, chkVereinAktiv, chkNationAktiv, chkCodeAktiv})
            c->setEnabled(false);
    if (b.nennliste)
        chkVereinAktiv->setEnabled(false);

    edtBewerbsname->setText(b.bname);
    edtOrt->setText(b.ort);
    int nation = -1;
    // A nation is found by the first three characters of its line. When none fits, the index stays
    // at -1 and no nation is chosen.
    for (int i = 0; i < cbbNation->count(); ++i)
        if (cbbNation->itemText(i).left(3) == b.nation) {
            nation = i;
            break;
        }
    cbbNation->setCurrentIndex(nation);
    // A season of 0 stands for none and leaves the field empty; the dates below work the same way.
    SetEditText(edtSaison, b.saison == 0 ? QString() : QString::number(b.saison));

    for (int d = 0; d < DisziplinCount; ++d) {
        const TDisziplin &dz = b.disziplin[d];
        chkDisziplin[d]->setChecked(dz.aktiv);
        // Turns the number of runs into an index: 3 runs are index 2 for giant slalom, whose list
        // starts at 1, but index 1 for K.O. slalom, whose list starts at 2. A number outside the
        // list selects nothing.
        const int index = int(dz.durchgaenge) - (d == 4 ? 2 : 1);
        cbbDurchgaenge[d]->setCurrentIndex(index >= 0 && index < cbbDurchgaenge[d]->count() ? index : -1);
        SetEditText(edtBewerbsnummer[d], dz.bewerbsnummer);
        // One stored text holds both designation fields as two lines; ReadControls joins them
        // again with the same separator.
        edtBewerbsbezeichnung[d]->setText(NthField(dz.bewerbsbezeichnung, QStringLiteral("\r\n"), 0));
        edtBewerbsbezeichnungA[d]->setText(NthField(dz.bewerbsbezeichnung, QStringLiteral("\r\n"), 1));
        SetEditText(edtDatumStart[d], dz.datum_startliste == 0 ? QString() : DateToStr(dz.datum_startliste));
        SetEditText(edtDatumRang[d], dz.datum_rangliste == 0 ? QString() : DateToStr(dz.datum_rangliste));
    }

    chkKlassenwertung->setChecked(b.klassenwertung);
    chkMannschaftswertung->setChecked(b.mannschaftswertung);
    chkZwischenzeiterfassung->setChecked(b.zwischenzeiterfassung);
    chkJahrgangAktiv->setChecked(b.jahrgang_aktiv);
    chkVereinAktiv->setChecked(b.verein_aktiv);
    chkNationAktiv->setChecked(b.nation_aktiv);
    chkCodeAktiv->setChecked(b.code_aktiv);
    chkPunkteAktiv->setChecked(b.punktewertung);
    chkFreierLK->setChecked(b.freien_lk_benutzen);
}

// The counterpart of LoadControls. It writes into the object passed in and leaves m_bewerb alone,
// so saving and cancelling can both work on a copy. The caller must pass a competition whose type
// is already set, because the number is read according to it.
void TFrameBewerb::ReadControls(TBewerb &into) const
{
    into.bname = edtBewerbsname->text().trimmed();
    into.ort = edtOrt->text().trimmed();
    into.nation = NationChosen() ? cbbNation->currentText().left(3).trimmed() : QString();
    bool ok = false;
    const int saison = EditText(edtSaison).trimmed().toInt(&ok);
    // A season that is no number is stored as 0, which LoadControls shows as empty.
    into.saison = qint16(ok ? saison : 0);
    for (int d = 0; d < DisziplinCount; ++d) {
        TDisziplin &dz = into.disziplin[d];
        dz.aktiv = chkDisziplin[d]->isChecked();
        // Without a selection the index is -1 and the result 0, or 1 for K.O. slalom; LoadControls
        // turns both back into no selection.
        dz.durchgaenge = quint8(cbbDurchgaenge[d]->currentIndex() + (d == 4 ? 2 : 1));
        QString nummer = EditText(edtBewerbsnummer[d]);
        // Only free text is trimmed. In a masked number the blanks hold the places, and the
        // readers go by position.
        if (edtBewerbsnummer[d]->inputMask().isEmpty())
            nummer = nummer.trimmed();
        // A FIS field in which nothing was typed still contains the fixed dot of its mask. That
        // counts as no number.
        if (IsFISArt(into.typ) && nummer.trimmed() == QLatin1String("."))
            nummer.clear();
        dz.bewerbsnummer = nummer;
        // The trim removes the line break when the second designation is empty, so a single line
        // is stored without a trailing separator.
        dz.bewerbsbezeichnung =
            (edtBewerbsbezeichnung[d]->text() + QStringLiteral("\r\n") + edtBewerbsbezeichnungA[d]->text()).trimmed();
        dz.datum_startliste = StrToDateDef0(EditText(edtDatumStart[d]));
        dz.datum_rangliste = StrToDateDef0(EditText(edtDatumRang[d]));
    }
    into.klassenwertung = chkKlassenwertung->isChecked();
    into.mannschaftswertung = chkMannschaftswertung->isChecked();
    into.zwischenzeiterfassung = chkZwischenzeiterfassung->isChecked();
    into.jahrgang_aktiv = chkJahrgangAktiv->isChecked();
    into.verein_aktiv = chkVereinAktiv->isChecked();
    into.nation_aktiv = chkNationAktiv->isChecked();
    into.code_aktiv = chkCodeAktiv->isChecked();
    into.punktewertung = chkPunkteAktiv->isChecked();
    into.freien_lk_benutzen = chkFreierLK->isChecked();
    const int hoehe = edtBildhoehe->text().trimmed().toInt(&ok);
    into.SetFussLogo(chkFussLogo->isChecked(), ok ? hoehe : -1);
    into.SetSeitenwechsel15(chkPage_1st_15->isChecked());
    // The box is hidden for types that are not FIS, and a hidden box counts as off. isVisibleTo
    // asks about the box within the frame and does not depend on the frame itself being on screen.
    into.supercombi = chkSuperCombi->isChecked() && chkSuperCombi->isVisibleTo(this);
}

// Takes the competition as a parameter because btnSaveClick passes a copy whose type may already
// differ from that of m_bewerb.
void TFrameBewerb::SetNumberMasks(const TBewerb &from)
{
    for (int d = 0; d < DisziplinCount; ++d) {
        QLineEdit *e = edtBewerbsnummer[d];
        const QString mask = NumberMask(from, d);
        e->setInputMask(mask);
        // Removing a mask also removes the limit on the length, so the limit of free text is set
        // again.
        if (mask.isEmpty())
            e->setMaxLength(15);
    }
}

// Brings the widgets of one row into line with its tick. It also refreshes the other boxes and the
// save button, since a single tick can lock other disciplines and decide whether saving is
// allowed.
void TFrameBewerb::chkDisziplinClick(int d)
{
    const bool on = chkDisziplin[d]->isChecked();
    cbbDurchgaenge[d]->setVisible(on);
    edtBewerbsbezeichnung[d]->setVisible(on);
    edtBewerbsbezeichnungA[d]->setVisible(on);
    edtDatumStart[d]->setVisible(on);
    edtBewerbsnummer[d]->setVisible(on && edtBewerbsnummer[d]->isEnabledTo(this));
    // Result dates are not shown for a competition with nennliste set, ticked or not.
    edtDatumRang[d]->setVisible(on && !m_bewerb->nennliste);
    lblDatum[d]->setEnabled(on);
    UpdateDisciplineChecks();
    UpdateSaveButton();
}

void TFrameBewerb::UpdateDisciplineChecks()
{
    // The ticks are collected before any box is changed, because the rule for one discipline needs
    // those of the others.
    std::array<bool, DisziplinCount> ticked{};
    for (int d = 0; d < DisziplinCount; ++d)
        ticked[d] = chkDisziplin[d]->isChecked();
    const auto enabled = EnabledDisciplines(ticked);
    for (int d = 0; d < DisziplinCount; ++d)
        chkDisziplin[d]->setEnabled(enabled[d]);
}

void TFrameBewerb::UpdateSaveButton()
{
    SaveInput in;
    in.name = edtBewerbsname->text();
    in.typ = m_bewerb->typ;
    in.nationChosen = NationChosen();
    for (int d = 0; d < DisziplinCount; ++d) {
        in.ticked[d] = chkDisziplin[d]->isChecked();
        in.designation[d] = edtBewerbsbezeichnung[d]->text();
        in.number[d] = EditText(edtBewerbsnummer[d]);
    }
    btnSave->setEnabled(SaveAllowed(in));
}

// Shows the title the competition would have with the new choice. The type is changed in a
// temporary copy, so m_bewerb keeps its own until saving. The copy ends with this function, and
// the pointer given to the host is valid only during the call.
void TFrameBewerb::chkPunkteAktivClick()
{
    std::unique_ptr<TBewerb> shown = TBewerb::CreateCopy(*m_bewerb);
    shown->typ = quint8(TypeByPoints(shown->typ, chkPunkteAktiv->isChecked()));
    ShowTitleFor(*shown);
}

void TFrameBewerb::chkFussLogoClick() { edtBildhoehe->setEnabled(chkFussLogo->isChecked()); }

// Tidies a field when it is left and says whether it may be left: false comes from the picture
// height alone, after it had to be corrected. The caller brings the focus back. It runs on losing
// the focus and also from SaveIfValid, where the focus is still in the field.
bool TFrameBewerb::LeaveControl(QWidget *w)
{
    if (w == edtBewerbsname) {
        const QString clean = CleanName(edtBewerbsname->text());
        // Written back only when something changed, because setText moves the cursor to the end
        // and clears the undo history.
        if (clean != edtBewerbsname->text())
            edtBewerbsname->setText(clean);
        UpdateSaveButton();
        return true;
    }
    if (w == edtOrt) {
        const QString t = edtOrt->text().trimmed();
        if (t != edtOrt->text())
            edtOrt->setText(t);
        return true;
    }
    if (w == edtSaison) {
        SetEditText(edtSaison, NormalizeSaison(EditText(edtSaison), NowDateTime()));
        return true;
    }
    if (w == edtBildhoehe) {
        bool keep = false;
        edtBildhoehe->setText(NormalizeBildhoehe(edtBildhoehe->text(), keep));
        return !keep;
    }
    for (int d = 0; d < DisziplinCount; ++d) {
        if (w == edtBewerbsnummer[d]) {
            const QString before = EditText(edtBewerbsnummer[d]);
            const QString after = NormalizeBewerbsnummer(m_bewerb->typ, before);
            if (after != before)
                SetEditText(edtBewerbsnummer[d], after);
            // The button is judged after the number has been normalized, so it goes by the text
            // that now stands in the field.
            UpdateSaveButton();
            return true;
        }
        if (w == edtBewerbsbezeichnung[d] || w == edtBewerbsbezeichnungA[d]) {
            UpdateSaveButton();
            return true;
        }
        if (w == edtDatumStart[d] || w == edtDatumRang[d]) {
            auto *e = static_cast<QLineEdit *>(w);
            SetEditText(e, CompleteDate(EditText(e)));
            return true;
        }
    }
    return true;
}

// Only number fields do something on entry. When nothing has to be filled in, the cursor is left
// where Qt puts it.
void TFrameBewerb::EnterControl(QWidget *w)
{
    for (int d = 0; d < DisziplinCount; ++d) {
        if (w != edtBewerbsnummer[d])
            continue;
        QLineEdit *e = edtBewerbsnummer[d];
        const QString before = EditText(e);
        const QString after = EnterBewerbsnummer(m_bewerb->typ, before, NationLine());
        if (after == before)
            return;
        SetEditText(e, after);
        // Typing goes on behind what was filled in.
        const int pos = IsFISArt(m_bewerb->typ) ? 3 : 0;
        QPointer<QLineEdit> guard(e);
        // Queued, because the edit handles the focus event only after the filter has returned and
        // may then move the cursor or select the text itself. The guard becomes null if the edit
        // is deleted before the call runs.
        QMetaObject::invokeMethod(
            e,
            [guard, pos] {
                if (guard) {
                    guard->deselect();
                    guard->setCursorPosition(pos);
                }
            },
            Qt::QueuedConnection);
        return;
    }
}

// Chooses the key rule by the field. The result is the same character, another one to type in its
// place, or null for a key to be swallowed; fields without a rule let it through unchanged.
QChar TFrameBewerb::KeyFor(QWidget *w, QChar c) const
{
    QChar out = c;
    if (w == edtBewerbsname)
        out = NameKey(c);
    else if (w == edtBildhoehe)
        out = DigitKey(c);
    for (int d = 0; d < DisziplinCount; ++d) {
        if (w == edtBewerbsnummer[d])
            out = NumberKey(m_bewerb->typ, c);
        else if (w == edtBewerbsbezeichnung[d] || w == edtBewerbsbezeichnungA[d])
            out = DesignationKey(c);
        else if (w == edtDatumStart[d] || w == edtDatumRang[d])
            out = DateKey(c);
    }
    // A blank typed into a masked edit is its blank character.
    if (out == u' ')
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->inputMask().isEmpty())
            out = MaskBlank;
    return out;
}

// For keys, true means that the edit does not get the event. Focus events are looked at and then
// passed on, so the edits still draw their cursor and selection.
bool TFrameBewerb::eventFilter(QObject *watched, QEvent *event)
{
    if (m_destroying || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The replacement key sent below comes through this filter too and must reach the edit
        // unchanged.
        if (watched == m_passThrough)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        // Only characters: editing keys and shortcuts (Ctrl+C, Delete) stay the edit's own.
        if (text.size() != 1 || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F
            || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QChar c = text.at(0);
        const QChar out = KeyFor(w, c);
        if (out.isNull())
            return true;
        if (out == c)
            return false;
        // Typing a comma into a date field, for example, sends the edit a dot in place of the
        // comma. sendEvent returns only after the edit has handled the key, so the mark can be
        // taken back directly behind it.
        QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, ke->modifiers(), QString(out));
        m_passThrough = watched;
        QCoreApplication::sendEvent(watched, &replaced);
        m_passThrough = nullptr;
        return true;
    }
    case QEvent::FocusIn: EnterControl(w); return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Another window or a menu taking the focus is no leaving of the field.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return false;
        if (!LeaveControl(w)) {
            // The focus is still on its way to the next widget, so it is fetched back only after
            // that move is complete.
            QPointer<QWidget> guard(w);
            QMetaObject::invokeMethod(
                w,
                [guard] {
                    if (guard)
                        guard->setFocus();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    default: return false;
    }
}

// Setting key to 0 marks it as used up. F2 counts only without modifier keys, Escape with any.
void TFrameBewerb::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F2 && shift == Qt::NoModifier) {
        key = 0;
        SaveIfValid();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        btnCancel->click();
    }
}

// F2 leaves the focus in the field being edited, so its correction has not run yet and is done
// here by hand. The check of the save button follows it, because the correction can change the
// answer.
void TFrameBewerb::SaveIfValid()
{
    QWidget *current = focusWidget();
    if (current && current != btnSave && isAncestorOf(current) && !LeaveControl(current)) {
        current->setFocus();
        return;
    }
    UpdateSaveButton();
    if (!btnSave->isEnabled())
        return;
    // Moving the focus makes the field run its normal leaving code. Saving goes on only if the
    // button really got the focus.
    btnSave->setFocus();
    if (focusWidget() == btnSave)
        btnSaveClick();
}

// After a failed save the data module may point to the file that was to be written. It is set back
// to the open competition's file; if none is open, a new competition ends with no file, while for
// a stored one the connection stays as it is.
void TFrameBewerb::RestoreConnection()
{
    TDM1 *const dm = Context().dm;
    const TBewerb *const open = Context().open;
    if (!dm)
        return;
    if (open && !open->datei.isEmpty())
        dm->SetBewerbFile(open->datei);
    else if (!m_bewerb->geladen)
        dm->SetBewerbFile(QString());
}

// Works on a copy from start to finish: read the controls, set the type, repair the numbers, ask
// about an existing file, write, and only then take the copy over into m_bewerb. An error in
// writing thus leaves the edited competition unchanged and the form open with its input.
void TFrameBewerb::btnSaveClick()
{
    // Checked again because SaveIfValid calls this function directly and not through a click.
    if (!btnSave->isEnabled())
        return;
    std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*m_bewerb);
    ReadControls(*copy);
    // Comes after ReadControls, which must read the numbers by the type their masks were made for.
    copy->typ = quint8(TypeByPoints(copy->typ, chkPunkteAktiv->isChecked()));

    // Replaced numbers are shown and nothing is saved yet; the user checks them and saves again.
    // The focus moves to edtOrt first, so that a number field is left with its old text before
    // masks and texts change.
    if (RepairBewerbsnummern(*copy)) {
        edtOrt->setFocus();
        SetNumberMasks(*copy);
        for (int d = 0; d < DisziplinCount; ++d)
            SetEditText(edtBewerbsnummer[d], copy->disziplin[d].bewerbsnummer);
        UpdateSaveButton();
        return;
    }

    // Only a competition marked as new can meet a foreign file under its name. The two refusals
    // come before the question about overwriting, so the user is not asked about something that
    // cannot be done. In all three cases the focus returns to the name, where another one can be
    // typed.
    if (copy->neu) {
        const QString file = copy->DefaultFileName();
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            // Replacing the open competition's file under its own connection would destroy it.
            const TBewerb *const open = Context().open;
            if (open && open != m_bewerb && SamePath(open->datei, file)) {
                UserDialogs::showWarning(Format(LoadStr(Msg::BewerbsdateiGeoeffnet), {file}));
                edtBewerbsname->setFocus();
                return;
            }
            // ... and under another program's.
            if (const QString refusal = BewerbFileCommands::OtherHolderRefusal(file); !refusal.isEmpty()) {
                UserDialogs::showWarning(refusal);
                edtBewerbsname->setFocus();
                return;
            }
            if (!UserDialogs::askYesNo(LoadStr(Msg::BewerbsdateiUeberschreiben), true)) {
                edtBewerbsname->setFocus();
                return;
            }
        }
    }

    // Held in an optional so that the error branch can end the wait cursor before its message box
    // appears.
    std::optional<WaitCursor> wait;
    wait.emplace();
    try {
        // Disciplines that were added to a stored competition are switched on for every
        // participant. This has to happen before the Assign below: m_bewerb still holds the old
        // ticks, and only the comparison with them shows which ones are new.
        if (TDM1 *const dm = Context().dm; m_bewerb->geladen && dm) {
            for (int d = 0; d < DisziplinCount; ++d) {
                if (!copy->disziplin[d].aktiv || m_bewerb->disziplin[d].aktiv)
                    continue;
                dm->SetBewerbFile(copy->datei);
                QSqlQuery q = dm->cmdBewerb();
                // The statement has no condition and so reaches all rows. The column name comes
                // from the table AktivColumns and not from anything typed.
                DbExec(q, QStringLiteral("UPDATE tblTeilnehmer SET ") + AktivColumns[d] + QStringLiteral("=1"));
            }
        }
        copy->WriteData(TBefehlsKontext{Context().open, Context().dm});
        // Reached only when WriteData has not thrown. The test of the type below therefore already
        // sees the type chosen in the form.
        m_bewerb->Assign(*copy);
        if (IsSchuelerOderBesterDG(m_bewerb->typ) && !IsAustrian()) {
            TDM1 *const dm = Context().dm;
            if (!dm)
                throw EDatabaseError(QStringLiteral("Kein Datenmodul"));
            RenameSchuelerCategories(dm->cxnBewerb());
        }
        // The last step of the try block, so the form closes only after everything before it went
        // through.
        RequestClose();
    } catch (const std::exception &e) {
        wait.reset();
        WaitCursor::resetAll();
        const QString routine = QStringLiteral("SaveParams");
        const QString text = MessageOf(e) + QStringLiteral(" (\"") + copy->datei + QStringLiteral("\")");
        LogLine(QStringLiteral("Error (%s): %s"), {routine, text});
        UserDialogs::message(Format(LoadStr(Msg::DBFehler), {routine, text}), UserDialogs::Icon::Error, UserDialogs::Ok,
                             UserDialogs::NoButton, UserDialogs::productCaption());
        // Comes after the message, when the failed attempt no longer needs the connection.
        RestoreConnection();
    }
}

// Compares a copy filled from the controls with the competition, so an unchanged form closes
// without a question. Nothing has to be undone on leaving, because the input never reached
// m_bewerb.
void TFrameBewerb::btnCancelClick()
{
    std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*m_bewerb);
    ReadControls(*copy);
    if (m_bewerb->IsEqual(*copy) || UserDialogs::askYesNo(LoadStr(Msg::WirklichAbbrechen), true))
        RequestClose();
}
