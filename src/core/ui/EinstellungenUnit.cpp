/*
 * Loads the program settings into a tabbed dialog, checks what is typed and writes the result back
 * to the settings file. The functions in Einstellungen work without the form: Anzeige turns a
 * TSettings into a TWerte of display values, and Speichern takes a TWerte back, restoring the old
 * settings if a step throws. The form fills its controls from the first and passes Werte() to the
 * second. Three numbers and the maximum time are held in members that, once loaded, change only in
 * a field's exit check, so that check has to run before saving.
 */
#include "core/ErrorText.h"
#include "core/ui/EinstellungenUnit.h"

#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/OnlineExchange.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/UserDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace Einstellungen {

namespace {

// Trimmed and converted; empty or not a number counts as -1.
int Zahl(const QString &text)
{
    bool ok = false;
    // toInt also fails on a number too big for an int, so "99999999999" gives -1 just as "abc"
    // does.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : -1;
}

// Unlike Zahl it falls back to a value of the caller's, so an emptied field leaves its setting as
// it was: with current 5, "" gives 5 and "8" gives 8.
int ZahlOder(const QString &text, int current)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : current;
}

} // namespace

// Checks the text of one number field against the value held so far. In the result, wert is the
// value to use from now on, anzeige the text that shows it, and fokus tells whether the user is to
// be sent back to the field. Text that is no valid number gives held back, except that an empty
// port counts as 0.
TPruefung PruefeZahl(TZahlFeld feld, const QString &text, int held)
{
    TPruefung p;
    int v = Zahl(text);
    switch (feld) {
    case TZahlFeld::UntererAbstand:
        // 0 is a valid distance. With held 12, "0" gives 0, while "" gives 12 and asks for the
        // focus.
        p.wert = v >= 0 ? v : held;
        p.anzeige = QString::number(p.wert);
        p.fokus = v < 0;
        break;
    case TZahlFeld::Hervorhebungszeit:
        // 0 is replaced like bad text but does not ask for the focus: with held 10, "0" gives 10
        // and lets the user move on, "" gives 10 and sends the user back.
        p.wert = v > 0 ? v : held;
        p.anzeige = QString::number(p.wert);
        p.fokus = v < 0;
        break;
    case TZahlFeld::Port:
        // An empty port means 0, and 0 is shown as empty again, so clearing the field is valid
        // input and does not call the focus back.
        if (text.trimmed().isEmpty())
            v = 0;
        p.wert = v >= 0 ? v : held;
        p.anzeige = p.wert == 0 ? QString() : QString::number(p.wert);
        p.fokus = v < 0;
        break;
    case TZahlFeld::StaticDelay:
        p.wert = v > 0 ? v : held;
        p.anzeige = QString::number(p.wert);
        // Looks at the resulting value and not at the typed one: with held 5, both "" and "0" give
        // 5 and let the user move on. The focus is asked for only when held itself is 0 or less.
        p.fokus = p.wert <= 0;
        break;
    case TZahlFeld::FinishDelay:
    case TZahlFeld::RunTimeDelay:
    case TZahlFeld::Strecke:
        // For these three, 0 is valid and stays. As with StaticDelay, the focus depends on the
        // resulting value, so an emptied field quietly gets held back unless held is negative.
        p.wert = v >= 0 ? v : held;
        p.anzeige = QString::number(p.wert);
        p.fokus = p.wert < 0;
        break;
    }
    return p;
}

// held changes only when the text has been parsed, because the assignment comes after the call
// that may throw. On false the caller can go on with the old time.
bool PruefeMaxZeit(const QString &ziffern, double &held, TZeitGenauigkeit genauigkeit)
{
    const QString t = ziffern.trimmed();
    if (!IsValidTimeInput(t))
        return false;
    try {
        held = ParseTimeInput(t, genauigkeit);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

QString MaxZeitText(double zeit) { return IniFile::FormatTime(zeit); }

// Gives the time in the form used while the field has the focus. That entry takes digits only, so
// a comma and whatever follows it are cut: a text such as "013000,00" becomes "013000".
QString MaxZeitZiffern(double zeit, TZeitGenauigkeit genauigkeit)
{
    const QString t = TimeToHHMMSS(zeit, genauigkeit);
    const qsizetype comma = t.indexOf(u',');
    return comma < 0 ? t : t.left(comma);
}

// Decides by the Windows-1252 byte, not by the Unicode value: a character without such a byte is
// refused, as are the control bytes below 32 and the three single bytes named below. eventFilter
// asks this for each typed character, ZielanzTextAusMemo for each character saved, so both follow
// the same rule.
bool ZielanzZeichenErlaubt(QChar c)
{
    const QString s(c);
    // Must come before the conversion, so that only a character known to have a byte is looked at
    // with at(0).
    if (!CodePage::CanEncode(s, CodePage::TEncoding::Windows1252))
        return false;
    const uchar b = uchar(CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252).at(0));
    return b >= 32 && b != 127 && b != 159 && b != 239;
}

// Builds the stored form: each line ends in CR LF, the last one too, and characters that
// ZielanzZeichenErlaubt refuses are dropped. "A\nB" and "A\nB\n" both give "A\r\nB\r\n". Empty
// lines in the middle are kept, and an empty memo gives an empty text.
QString ZielanzTextAusMemo(const QString &memo)
{
    QStringList lines = memo.split(u'\n');
    // A line break at the end starts no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (QString line : lines) {
        line.remove(u'\r');
        QString kept;
        for (QChar c : line)
            if (ZielanzZeichenErlaubt(c))
                kept += c;
        out += kept + QStringLiteral("\r\n");
    }
    return out;
}

// Turns the stored text into memo lines. The last line break is taken off, as the memo would
// otherwise show an empty line below the text: "A\r\nB\r\n" becomes "A\nB".
QString MemoAusZielanzText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t;
}

// Translates settings into what the controls show. Values the form holds as numbers stay numbers,
// while the delays and the distance become text because the form keeps them only in their fields.
// onlineAdresse is left unset, since it does not come from TSettings.
TWerte Anzeige(const TSettings &s)
{
    TWerte w;
    w.datenverzeichnis = QDir::toNativeSeparators(s.DataDir);
    w.zeitmessgeraet = s.TimeDevice;
    w.schnittstelle = s.TimeInterface;
    w.anzeigetafel = s.TimeGaz;
    // The list offers 1 to 4 at index 0 to 3, so 2 decimals select index 1. Any other setting
    // gives -1, which selects nothing and is stored as 1 by Speichern.
    w.nachkommaIndex = s.TimeDecimals >= 1 && s.TimeDecimals <= 4 ? s.TimeDecimals - 1 : -1;
    w.maxZeit = s.TimeMaxTime;
    w.untererAbstand = s.PrintYEndPadding;
    w.hervorhebungszeit = s.DisplayHighlighting;
    w.proxy = s.HttpProxy;
    w.port = s.HttpPort;
    w.nennVerein = s.NennVerein;
    w.nennSerialNr = s.NennSerialNr;
    w.alternativeListe = s.DisplayAlternativeList;
    w.hideLocalList = s.DisplayHideLocalList;
    w.useZielanz = s.ZielanzActive;
    w.comZielanz = s.ZielanzInterface;
    w.zielAnzeige = s.ZielanzFinishDisplay;
    w.zielAnzeigedauer = QString::number(s.ZielanzFinishDelay);
    w.zielLaufzeit = QString::number(s.ZielanzRunTimeDelay);
    w.speedAnzeige = s.ZielanzSpeedDisplay;
    w.strecke = QString::number(s.ZielanzDistance);
    w.zielAlternierend = s.ZielanzAlternateFinishDisplay;
    w.laufAnzeige = s.ZielanzRunDisplay;
    w.statischeAnzeige = s.ZielanzStaticDisplay;
    w.staticAnzeigedauer = QString::number(s.ZielanzStaticDelay);
    w.statischeAnzeigeMemo = MemoAusZielanzText(s.ZielanzStaticText);
    return w;
}

// Brings a typed folder into the form used for checking and storing: trimmed, without separators
// at the end, and with forward slashes where the platform uses backslashes. "/srv/daten//" becomes
// "/srv/daten", and the size test keeps "/" itself from being emptied. OKClick and Speichern both
// call this, so the folder the user is asked about is the one that gets made.
QString GetippterOrdner(const QString &text)
{
    QString dir = text.trimmed();
    while (dir.size() > 1 && (dir.endsWith(u'\\') || dir.endsWith(u'/')))
        dir.chop(1);
    return QDir::fromNativeSeparators(dir);
}

// Takes a TWerte over into settings and the settings file. GleicheSchnittstelle is returned before
// settings or file are touched; Fehler means that settings are back to their state on entry and
// fehler holds the reason; Gespeichert means both were updated. devices, fehler and laufzeitAus
// may be null.
TErgebnis Speichern(const TWerte &w, TSettings &settings, const TDeviceTypeList *devices, const QString &iniFileName,
                    QString *fehler, bool *laufzeitAus)
{
    if (laufzeitAus)
        *laufzeitAus = false;
    // The ports are compared only if the display is to be used, and without surrounding blanks:
    // "/dev/ttyUSB0 " and "/dev/ttyUSB0" are the same. Two empty names count as the same too.
    if (w.useZielanz && w.schnittstelle.trimmed() == w.comZielanz.trimmed())
        return TErgebnis::GleicheSchnittstelle;

    const TSettings vorher = settings;
    try {
        const QString dir = GetippterOrdner(w.datenverzeichnis);
        const QString cannot = Format(LoadStr(Msg::VerzeichnisNichtErzeugt), {QDir::toNativeSeparators(dir)});
        // A relative folder would depend on where the program was started from.
        if (dir.isEmpty() || QDir::isRelativePath(dir))
            throw EIniFileError(cannot.toStdString());
        // The folders come first, while settings are still unchanged. mkpath also makes missing
        // parents and succeeds on a folder that exists, so the data folder itself comes into being
        // with its first subfolder. Folders made here stay even if a later step fails.
        for (Msg folder : {Msg::OrdnerFIS, Msg::OrdnerRKB, Msg::OrdnerVerein})
            if (!QDir().mkpath(QDir(dir).filePath(LoadStr(folder))))
                throw EIniFileError(cannot.toStdString());

        settings.DataDir = dir;
        settings.TimeDevice = w.zeitmessgeraet;
        // A typed path keeps the port it replaces when nothing is left of it.
        if (!w.schnittstelle.trimmed().isEmpty())
            settings.TimeInterface = w.schnittstelle.trimmed();
        settings.TimeGaz = w.anzeigetafel;
        // With nothing selected the index is -1 and the sum 0; the lower bound turns that into 1.
        // Index 1 gives 2 decimals.
        settings.TimeDecimals = std::max(1, w.nachkommaIndex + 1);
        settings.TimeMaxTime = w.maxZeit;
        settings.PrintYEndPadding = w.untererAbstand;
        settings.DisplayHighlighting = w.hervorhebungszeit;
        settings.HttpPort = w.port;
        settings.HttpProxy = w.proxy.trimmed();
        settings.NennVerein = w.nennVerein.trimmed();
        settings.NennSerialNr = w.nennSerialNr.trimmed();
        settings.DisplayAlternativeList = w.alternativeListe;
        settings.DisplayHideLocalList = w.hideLocalList;
        settings.ZielanzActive = w.useZielanz;
        if (!w.comZielanz.trimmed().isEmpty())
            settings.ZielanzInterface = w.comZielanz.trimmed();
        settings.ZielanzStaticDisplay = w.statischeAnzeige;
        // This and the next three values arrive as typed text. One that is empty or no number
        // keeps the current setting and does not make the save fail.
        settings.ZielanzStaticDelay = ZahlOder(w.staticAnzeigedauer, settings.ZielanzStaticDelay);
        settings.ZielanzFinishDelay = ZahlOder(w.zielAnzeigedauer, settings.ZielanzFinishDelay);
        settings.ZielanzRunTimeDelay = ZahlOder(w.zielLaufzeit, settings.ZielanzRunTimeDelay);
        settings.ZielanzDistance = ZahlOder(w.strecke, settings.ZielanzDistance);
        settings.ZielanzStaticText = ZielanzTextAusMemo(w.statischeAnzeigeMemo);
        settings.ZielanzRunDisplay = w.laufAnzeige;
        settings.ZielanzFinishDisplay = w.zielAnzeige;
        settings.ZielanzAlternateFinishDisplay = w.zielAlternierend;
        settings.ZielanzSpeedDisplay = w.speedAnzeige;

        // Drops the running time display when the chosen device's driver cannot supply it, and
        // reports that through laufzeitAus so the user can be told. It has to follow the
        // assignments above, because it looks up the new TimeDevice. An unknown device, or one
        // without a driver class, leaves the option as chosen.
        if (settings.ZielanzActive && settings.ZielanzRunDisplay && devices) {
            const TGeraeteTyp *typ = devices->Find(settings.TimeDevice);
            if (typ && typ->driverClass && !typ->driverClass->SupportsRunDisplay()) {
                settings.ZielanzRunDisplay = false;
                if (laufzeitAus)
                    *laufzeitAus = true;
            }
        }

        // Written beside the file and renamed over it: a failure leaves the old file whole.
        IniFile ini(iniFileName);
        WriteSettings(settings, ini);
        // The address has no field among the settings written above, so it gets its own entry.
        // When it is unset nothing is written, whereas an empty text is written as empty.
        if (w.onlineAdresse)
            ini.WriteString(QStringLiteral("HTTP"), QStringLiteral("URL"), w.onlineAdresse->trimmed());
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // Needed above all for late failures: when UpdateFile throws, settings already hold the
        // new values, and without this the program would run on with values that are not in the
        // file.
        settings = vorher;
        if (fehler)
            *fehler = MessageOf(e);
        return TErgebnis::Fehler;
    }
    return TErgebnis::Gespeichert;
}

// Puts together the text for memoInfo: the driver's hint, if there is one, then a blank line and
// the general note on USB adapters. A device without a driver class gets the note alone. An
// unknown name or a null list gives an empty text and sets known to false.
QString GeraeteInfo(const TDeviceTypeList *devices, const QString &name, bool *known)
{
    const TGeraeteTyp *typ = devices ? devices->Find(name) : nullptr;
    if (known)
        *known = typ != nullptr;
    if (!typ)
        return QString();
    QString hint;
    if (typ->driverClass)
        typ->driverClass->SetupHint(hint);
    QString text = hint;
    if (!hint.isEmpty())
        text += QStringLiteral("\r\n\r\n");
    return text + LoadStr(Msg::USBAdapterHinweis);
}

} // namespace Einstellungen

using namespace Einstellungen;

namespace {

// The pattern must match the whole text, so a field takes digits or nothing, and no sign. The
// validator is a child of the field and is deleted with it. A maxLength of 0 leaves the length as
// Qt sets it.
QLineEdit *DigitEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox *List(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The machine's ports to choose from, and room to type any other device path (an adapter not
// plugged in yet, a link made by a udev rule).
QComboBox *PortList(QWidget *parent, const char *name)
{
    QComboBox *c = List(parent, name);
    c->setEditable(true);
    // Enter in an editable box would otherwise add the typed path to the list; currentText returns
    // it either way.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// A sorted list with `current` selected. `keep`: a value the list lacks is added, as a port of an
// adapter not plugged in must survive an unrelated save; otherwise nothing is selected.
void FillSorted(QComboBox *box, QStringList items, const QString &current, bool keep)
{
    if (keep && !current.isEmpty() && !items.contains(current))
        items << current;
    items.sort(Qt::CaseInsensitive);
    box->addItems(items);
    // The index is looked up after sorting, since sorting moves the entries. If current is not in
    // the list this is -1, which selects nothing.
    box->setCurrentIndex(int(items.indexOf(current)));
}

// The buddy is what makes the letter marked with & in the label move the focus to the control.
QLabel *Buddy(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Builds the pages, fills the controls and only then connects the signals that react to changes.
// Filling therefore sets off none of those handlers, which is why cbbZeitmessgeraetChange and
// ApplyEnabling are called directly along the way. A new control needs its place in all of these
// parts and in Werte.
TEinstellungenForm::TEinstellungenForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EinstellungenForm"));
    setWindowTitle(LoadStr(Msg::DlgEinstellungen));
    // The namespace has to be named, because the page widget Anzeige of this class hides the
    // function.
    const TWerte w = Einstellungen::Anzeige(Settings);
    m_maxZeit = w.maxZeit;
    m_untererAbstand = w.untererAbstand;
    m_hervorhebungszeit = w.hervorhebungszeit;
    m_port = w.port;

    auto *main = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // A tab behind scroll arrows is a page the office never finds: the dialog is as wide as its tabs.
    PageControl1->setUsesScrollButtons(false);
    main->addWidget(PageControl1);

    // Zeiterfassung
    Zeiterfassung = new QWidget;
    {
        auto *g = new QGridLayout(Zeiterfassung);
        cbbZeitmessgeraet = List(Zeiterfassung, "cbbZeitmessgeraet");
        cbbSchnittstelle = PortList(Zeiterfassung, "cbbSchnittstelle");
        chkAnzeigetafel = Check(Zeiterfassung, "chkAnzeigetafel", tr("Anzeigetafel GAZ4 ansteuern"));
        cbbTimePrecision = List(Zeiterfassung, "cbbTimePrecision");
        cbbTimePrecision->addItems(
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        auto *lblPrecision = Buddy(Zeiterfassung, tr("&Nachkommastellen:"), cbbTimePrecision);
        // Hidden, but still filled and read back, so a stored number of decimals from 1 to 4
        // survives a save.
        cbbTimePrecision->hide();
        lblPrecision->hide();
        // No maximum length: the six digits typed are the validator's, and a length would cut
        // the eight characters of the time shown.
        edtMaxZeit = DigitEdit(Zeiterfassung, "edtMaxZeit");
        // Room for the time as shown, not only as typed.
        edtMaxZeit->setMinimumWidth(edtMaxZeit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00,00")) + 16);
        memoInfo = new QPlainTextEdit(Zeiterfassung);
        memoInfo->setObjectName(QStringLiteral("memoInfo"));
        memoInfo->setReadOnly(true);
        memoInfo->setFocusPolicy(Qt::NoFocus);
        memoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        g->addWidget(Buddy(Zeiterfassung, tr("Zeit&meßgerät:"), cbbZeitmessgeraet), 0, 0);
        g->addWidget(cbbZeitmessgeraet, 0, 1);
        g->addWidget(Buddy(Zeiterfassung, tr("&Schnittstelle:"), cbbSchnittstelle), 1, 0);
        g->addWidget(cbbSchnittstelle, 1, 1);
        g->addWidget(chkAnzeigetafel, 2, 1);
        g->addWidget(lblPrecision, 3, 0);
        g->addWidget(cbbTimePrecision, 3, 1);
        g->addWidget(Buddy(Zeiterfassung, tr("A&utomatisch ausscheiden nach max.:"), edtMaxZeit), 4, 0);
        g->addWidget(edtMaxZeit, 4, 1);
        g->addWidget(new QLabel(tr("(hhmmss, \r\n 0 = keine Maximalzeit)"), Zeiterfassung), 4, 2);
        g->addWidget(Buddy(Zeiterfassung, tr("&Info zum Zeitmeßgerät:"), memoInfo), 5, 0);
        g->addWidget(memoInfo, 6, 0, 1, 3);
    }
    PageControl1->addTab(Zeiterfassung, tr("&Zeiterfassung"));

    Datenverzeichnis = new QWidget;
    {
        auto *f = new QFormLayout(Datenverzeichnis);
        edtDatenverzeichnis = new QLineEdit(Datenverzeichnis);
        edtDatenverzeichnis->setObjectName(QStringLiteral("edtDatenverzeichnis"));
        edtDatenverzeichnis->setMinimumWidth(360);
        f->addRow(Buddy(Datenverzeichnis, tr("Daten&verzeichnis:"), edtDatenverzeichnis), edtDatenverzeichnis);
    }
    PageControl1->addTab(Datenverzeichnis, tr("&Datenverzeichnis"));

    Anzeige = new QWidget;
    {
        auto *g = new QGridLayout(Anzeige);
        edtHervorhebungszeit = DigitEdit(Anzeige, "edtHervorhebungszeit");
        chkAlternativeListe =
            Check(Anzeige, "chkAlternativeListe", tr("Alternati&ve Punkteliste bei Vereinsbewerben benutzen"));
        chkHideLocalList = Check(Anzeige, "chkHideLocalList",
                                 tr("&Lokale Namensliste bei Vereinsbewerben nicht in den Vordergrund schalten"));
        g->addWidget(Buddy(Anzeige, tr("&Hervorhebungszeit in Reihungsanzeige Zeiterfassung:"), edtHervorhebungszeit),
                     0, 0);
        g->addWidget(edtHervorhebungszeit, 0, 1);
        g->addWidget(new QLabel(tr("Sekunden"), Anzeige), 0, 2);
        g->addWidget(chkAlternativeListe, 1, 0, 1, 3);
        g->addWidget(chkHideLocalList, 2, 0, 1, 3);
    }
    PageControl1->addTab(Anzeige, tr("&Anzeige"));

    Druckausgabe = new QWidget;
    {
        auto *g = new QGridLayout(Druckausgabe);
        edtUntererAbstand = DigitEdit(Druckausgabe, "edtUntererAbstand");
        cbbEtikettenformat = List(Druckausgabe, "cbbEtikettenformat");
        cbbEtikettenformat->addItem(tr("Zweckform 3659"));
        g->addWidget(
            Buddy(Druckausgabe, tr("Zusätzlichen Abstand am &unteren Seitenrand freilassen:"), edtUntererAbstand), 0,
            0);
        g->addWidget(edtUntererAbstand, 0, 1);
        g->addWidget(new QLabel(tr("Millimeter"), Druckausgabe), 0, 2);
        g->addWidget(Buddy(Druckausgabe, tr("&Etikettenformat:"), cbbEtikettenformat), 1, 0);
        g->addWidget(cbbEtikettenformat, 1, 1);
    }
    PageControl1->addTab(Druckausgabe, tr("D&ruckausgabe"));

    ProxySettings = new QWidget;
    {
        auto *g = new QGridLayout(ProxySettings);
        edtProxy = new QLineEdit(ProxySettings);
        edtProxy->setObjectName(QStringLiteral("edtProxy"));
        edtPort = DigitEdit(ProxySettings, "edtPort", 5);
        btnSystemSettings = new QPushButton(tr("&Systemeinstellungen übernehmen"), ProxySettings);
        btnSystemSettings->setObjectName(QStringLiteral("btnSystemSettings"));
        btnSystemSettings->setFocusPolicy(Qt::ClickFocus);
        btnSystemSettings->setAutoDefault(false);
        g->addWidget(Buddy(ProxySettings, tr("&Host:"), edtProxy), 0, 0);
        g->addWidget(edtProxy, 0, 1);
        g->addWidget(Buddy(ProxySettings, tr("&Port:"), edtPort), 1, 0);
        g->addWidget(edtPort, 1, 1);
        g->addWidget(btnSystemSettings, 2, 1);
        edtOnlineAdresse = new QLineEdit(ProxySettings);
        edtOnlineAdresse->setObjectName(QStringLiteral("edtOnlineAdresse"));
        edtOnlineAdresse->setPlaceholderText(tr("https://..."));
        g->addWidget(Buddy(ProxySettings, tr("Adresse des &Online-Meldedienstes:"), edtOnlineAdresse), 3, 0);
        g->addWidget(edtOnlineAdresse, 3, 1);
        connect(btnSystemSettings, &QPushButton::clicked, this, [this] { SystemSettingsClick(); });
    }
    PageControl1->addTab(ProxySettings, tr("HTTP-Pro&xy-Einstellungen"));

    // Its own page: the proxy page is hidden in the Austrian variant, entry lists are not.
    Nennliste = new QWidget;
    {
        auto *f = new QFormLayout(Nennliste);
        edtNennVerein = new QLineEdit(Nennliste);
        edtNennVerein->setObjectName(QStringLiteral("edtNennVerein"));
        edtNennVerein->setMinimumWidth(360);
        edtNennSerialNr = DigitEdit(Nennliste, "edtNennSerialNr", 9);
        f->addRow(Buddy(Nennliste, tr("Sendender &Verein:"), edtNennVerein), edtNennVerein);
        f->addRow(Buddy(Nennliste, tr("Vereins&nummer:"), edtNennSerialNr), edtNennSerialNr);
        f->addRow(new QLabel(tr("(gilt, wo der Listenkopf der Nennliste keinen Verein nennt)"), Nennliste));
    }
    PageControl1->addTab(Nennliste, tr("Nennliste"));

    Zielanz = new QWidget;
    {
        auto *g = new QGridLayout(Zielanz);
        chkUseZielanz = Check(Zielanz, "chkUseZielanz", tr("Anz&eige aktivieren"));
        cbbCOMZielanz = PortList(Zielanz, "cbbCOMZielanz");
        auto *lblCom = Buddy(Zielanz, tr("&Schnittstelle:"), cbbCOMZielanz);
        chkZielanzZielAnzeige = Check(Zielanz, "chkZielanzZielAnzeige", tr("Zie&lzeitanzeige"));
        edtZielanzZielAnzeigedauer = DigitEdit(Zielanz, "edtZielanzZielAnzeigedauer", 2);
        auto *lblDauer = Buddy(Zielanz, tr("Sek&unden Mindestanzeigedauer"), edtZielanzZielAnzeigedauer);
        edtZielanzZielLaufzeit = DigitEdit(Zielanz, "edtZielanzZielLaufzeit", 2);
        auto *lblLauf1 = Buddy(Zielanz, tr("beginnend mit"), edtZielanzZielLaufzeit);
        auto *lblLauf2 = new QLabel(tr("Sek. f. Durchgangszeit (ab 2. DG) und Geschw."), Zielanz);
        chkZielanzSpeedAnzeige = Check(Zielanz, "chkZielanzSpeedAnzeige", tr("&Geschwindigkeitsanzeige"));
        edtZielanzStrecke = DigitEdit(Zielanz, "edtZielanzStrecke", 5);
        auto *lblStrecke = Buddy(Zielanz, tr("m   Streckenl&änge (akt. Durchgang)"), edtZielanzStrecke);
        chkZielanzZielAlternierend = Check(Zielanz, "chkZielanzZielAlternierend",
                                           tr("alternierende Anzeige (Durchgangsz., Gesch&w., Totalzeit)"));
        chkZielanzLaufAnzeige = Check(Zielanz, "chkZielanzLaufAnzeige", tr("Lau&fzeitanzeige"));
        chkStatischeAnzeige = Check(Zielanz, "chkStatischeAnzeige", tr("&Infoanzeige"));
        edtZielanzStaticAnzeigedauer = DigitEdit(Zielanz, "edtZielanzStaticAnzeigedauer", 2);
        auto *lblStatic = Buddy(Zielanz, tr("Sekunden Anzeige- \r\ndauer pr&o Zeile"), edtZielanzStaticAnzeigedauer);
        memoStatischeAnzeige = new QPlainTextEdit(Zielanz);
        memoStatischeAnzeige->setObjectName(QStringLiteral("memoStatischeAnzeige"));
        memoStatischeAnzeige->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        memoStatischeAnzeige->setLineWrapMode(QPlainTextEdit::NoWrap);
        memoStatischeAnzeige->setTabChangesFocus(true);
        auto *lblMemo = Buddy(Zielanz, tr("&Textzeilen:"), memoStatischeAnzeige);
        auto *lblMemoNote = new QLabel(tr("($$TIME$$ zeigt die aktuelle Zeit.)"), Zielanz);
        // r is raised on the last widget of each row, so the next line starts a new one. A widget
        // added behind the r++ would land one row too low.
        int r = 0;
        g->addWidget(chkUseZielanz, r, 0);
        g->addWidget(lblCom, r, 1);
        g->addWidget(cbbCOMZielanz, r++, 2);
        g->addWidget(chkZielanzZielAnzeige, r++, 0);
        g->addWidget(edtZielanzZielAnzeigedauer, r, 1);
        g->addWidget(lblDauer, r++, 2);
        g->addWidget(lblLauf1, r, 0);
        g->addWidget(edtZielanzZielLaufzeit, r, 1);
        g->addWidget(lblLauf2, r++, 2);
        g->addWidget(chkZielanzSpeedAnzeige, r, 0);
        g->addWidget(edtZielanzStrecke, r, 1);
        g->addWidget(lblStrecke, r++, 2);
        g->addWidget(chkZielanzZielAlternierend, r++, 0, 1, 3);
        g->addWidget(chkZielanzLaufAnzeige, r++, 0);
        g->addWidget(chkStatischeAnzeige, r, 0);
        g->addWidget(edtZielanzStaticAnzeigedauer, r, 1);
        g->addWidget(lblStatic, r++, 2);
        g->addWidget(lblMemo, r, 0);
        g->addWidget(lblMemoNote, r++, 2);
        g->addWidget(memoStatischeAnzeige, r++, 0, 1, 3);
        // ApplyEnabling switches these four groups. Each label is in the group of its field, so
        // both turn grey together. chkUseZielanz is in none of them, as it must stay usable to
        // switch the rest on again.
        m_zielanzControls = {cbbCOMZielanz, lblCom, chkStatischeAnzeige, chkZielanzLaufAnzeige, chkZielanzZielAnzeige};
        m_staticControls = {edtZielanzStaticAnzeigedauer, memoStatischeAnzeige, lblStatic, lblMemo, lblMemoNote};
        m_finishControls = {edtZielanzZielAnzeigedauer, edtZielanzZielLaufzeit, lblDauer, lblLauf1, lblLauf2,
                            chkZielanzZielAlternierend, chkZielanzSpeedAnzeige};
        m_speedControls = {edtZielanzStrecke, lblStrecke};
    }
    PageControl1->addTab(Zielanz, tr("Zielanz"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OK = new QPushButton(tr("Speichern (F2)"), this);
    OK->setObjectName(QStringLiteral("OK"));
    QFont bold = OK->font();
    bold.setBold(true);
    OK->setFont(bold);
    // autoDefault is off for all three push buttons, so QDialog has no default button and an Enter
    // that HandleDialogKey leaves to it starts no save.
    OK->setAutoDefault(false);
    Abbrechen = new QPushButton(tr("Schließen (Esc)"), this);
    Abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    Abbrechen->setFocusPolicy(Qt::ClickFocus);
    Abbrechen->setAutoDefault(false);
    buttons->addWidget(OK);
    buttons->addWidget(Abbrechen);
    main->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(Abbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // Filling.
    edtDatenverzeichnis->setText(w.datenverzeichnis);
    if (IsAustrian()) {
        // The page and the box are only hidden. Their controls are still filled below and read by
        // Werte, so a save keeps the values the user cannot see.
        PageControl1->setTabVisible(PageControl1->indexOf(ProxySettings), false);
        chkAlternativeListe->hide();
    }
    // A device name no driver answers to would look valid and be written back unchanged.
    FillSorted(cbbZeitmessgeraet, DeviceTypes ? DeviceTypes->Names() : QStringList(), w.zeitmessgeraet, false);
    cbbZeitmessgeraetChange();
    cbbTimePrecision->setCurrentIndex(w.nachkommaIndex);
    QStringList ports;
    ListSerialPorts(ports);
    FillSorted(cbbSchnittstelle, ports, w.schnittstelle, true);
    chkAnzeigetafel->setChecked(w.anzeigetafel);
    // The validator from DigitEdit accepts digits only, and the time shown here has colons.
    // eventFilter sets the one for typing when the field gets the focus.
    edtMaxZeit->setValidator(nullptr);
    edtMaxZeit->setText(MaxZeitText(m_maxZeit));
    edtUntererAbstand->setText(QString::number(m_untererAbstand));
    edtHervorhebungszeit->setText(QString::number(m_hervorhebungszeit));
    edtProxy->setText(w.proxy);
    edtPort->setText(m_port == 0 ? QString() : QString::number(m_port));
    // Fetched separately, since Anzeige leaves onlineAdresse unset in w.
    edtOnlineAdresse->setText(OnlineExchange::ServiceBase(IniFileName));
    edtNennVerein->setText(w.nennVerein);
    edtNennSerialNr->setText(w.nennSerialNr);
    cbbEtikettenformat->setCurrentIndex(0);
    chkAlternativeListe->setChecked(w.alternativeListe);
    chkHideLocalList->setChecked(w.hideLocalList);
    chkUseZielanz->setChecked(w.useZielanz);
    // The same list of ports as for cbbSchnittstelle; Speichern refuses the same choice in both
    // while the display is active.
    FillSorted(cbbCOMZielanz, ports, w.comZielanz, true);
    chkZielanzZielAnzeige->setChecked(w.zielAnzeige);
    edtZielanzZielAnzeigedauer->setText(w.zielAnzeigedauer);
    edtZielanzZielLaufzeit->setText(w.zielLaufzeit);
    chkZielanzSpeedAnzeige->setChecked(w.speedAnzeige);
    edtZielanzStrecke->setText(w.strecke);
    chkZielanzZielAlternierend->setChecked(w.zielAlternierend);
    chkZielanzLaufAnzeige->setChecked(w.laufAnzeige);
    chkStatischeAnzeige->setChecked(w.statischeAnzeige);
    edtZielanzStaticAnzeigedauer->setText(w.staticAnzeigedauer);
    memoStatischeAnzeige->setPlainText(w.statischeAnzeigeMemo);
    ApplyEnabling();

    for (QCheckBox *c : {chkUseZielanz, chkStatischeAnzeige, chkZielanzZielAnzeige, chkZielanzSpeedAnzeige,
                         chkZielanzZielAlternierend})
        connect(c, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(chkAnzeigetafel, &QCheckBox::toggled, this, [this] { chkAnzeigetafelClick(); });
    connect(cbbZeitmessgeraet, &QComboBox::currentTextChanged, this, [this] { cbbZeitmessgeraetChange(); });
    // This field is checked at each edit and not on leaving, so it is missing from the list below.
    // textEdited is not sent for setText, so ExitCheck can write to the field without being called
    // again.
    connect(edtZielanzStrecke, &QLineEdit::textEdited, this, [this] { ExitCheck(edtZielanzStrecke); });
    for (QLineEdit *e : {edtMaxZeit, edtUntererAbstand, edtHervorhebungszeit, edtPort, edtZielanzStaticAnzeigedauer,
                         edtZielanzZielAnzeigedauer, edtZielanzZielLaufzeit})
        e->installEventFilter(this);
    memoStatischeAnzeige->installEventFilter(this);
    // Until here chkAnzeigetafelClick returns without showing its notice.
    m_filling = false;
}

// Collects the input for Speichern from two sources. The maximum time, lower margin, highlighting
// time and port come from the members set by the exit checks, the rest straight from the controls.
// A change in one of those four fields therefore counts only after its check has run.
// onlineAdresse is set here, so a save from the form writes it.
TWerte TEinstellungenForm::Werte() const
{
    TWerte w;
    w.datenverzeichnis = edtDatenverzeichnis->text();
    w.zeitmessgeraet = cbbZeitmessgeraet->currentText();
    w.schnittstelle = cbbSchnittstelle->currentText();
    w.anzeigetafel = chkAnzeigetafel->isChecked();
    w.nachkommaIndex = cbbTimePrecision->currentIndex();
    w.maxZeit = m_maxZeit;
    w.untererAbstand = m_untererAbstand;
    w.hervorhebungszeit = m_hervorhebungszeit;
    w.proxy = edtProxy->text();
    w.port = m_port;
    w.onlineAdresse = edtOnlineAdresse->text();
    w.nennVerein = edtNennVerein->text();
    w.nennSerialNr = edtNennSerialNr->text();
    w.alternativeListe = chkAlternativeListe->isChecked();
    w.hideLocalList = chkHideLocalList->isChecked();
    w.useZielanz = chkUseZielanz->isChecked();
    w.comZielanz = cbbCOMZielanz->currentText();
    w.zielAnzeige = chkZielanzZielAnzeige->isChecked();
    w.zielAnzeigedauer = edtZielanzZielAnzeigedauer->text();
    w.zielLaufzeit = edtZielanzZielLaufzeit->text();
    w.speedAnzeige = chkZielanzSpeedAnzeige->isChecked();
    w.strecke = edtZielanzStrecke->text();
    w.zielAlternierend = chkZielanzZielAlternierend->isChecked();
    w.laufAnzeige = chkZielanzLaufAnzeige->isChecked();
    w.statischeAnzeige = chkStatischeAnzeige->isChecked();
    w.staticAnzeigedauer = edtZielanzStaticAnzeigedauer->text();
    w.statischeAnzeigeMemo = memoStatischeAnzeige->toPlainText();
    return w;
}

// Each group depends on the one above it: the distance needs chkZielanzSpeedAnzeige, which needs
// chkZielanzZielAnzeige, which needs chkUseZielanz. With chkUseZielanz off all four groups are
// grey, whatever the other boxes say. Only the enabled state changes; ticks and texts remain and
// are still read by Werte.
void TEinstellungenForm::ApplyEnabling()
{
    const bool on = chkUseZielanz->isChecked();
    for (QWidget *w : m_zielanzControls)
        w->setEnabled(on);
    const bool statisch = on && chkStatischeAnzeige->isChecked();
    for (QWidget *w : m_staticControls)
        w->setEnabled(statisch);
    const bool ziel = on && chkZielanzZielAnzeige->isChecked();
    for (QWidget *w : m_finishControls)
        w->setEnabled(ziel);
    const bool speed = ziel && chkZielanzSpeedAnzeige->isChecked();
    for (QWidget *w : m_speedControls)
        w->setEnabled(speed);
}

void TEinstellungenForm::cbbZeitmessgeraetChange()
{
    bool known = false;
    const QString text = GeraeteInfo(DeviceTypes, cbbZeitmessgeraet->currentText(), &known);
    // With no device selected, or a name not in the list, the memo keeps the text it has.
    if (!known)
        return;
    // GeraeteInfo separates its parts with CR LF, the memo gets plain line feeds. The copy is
    // needed because replace changes the string it is called on.
    memoInfo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // A long text starts at its top, also when the memo was scrolled down for the device before.
    memoInfo->moveCursor(QTextCursor::Start);
    memoInfo->verticalScrollBar()->setValue(0);
}

void TEinstellungenForm::chkAnzeigetafelClick()
{
    // The notice is for ticking the box; clearing it passes silently.
    if (m_filling || !chkAnzeigetafel->isChecked())
        return;
    UserDialogs::showInfo(LoadStr(Msg::GAZ4Hinweis));
}

// Runs PruefeZahl for one field and puts the result back. For the first three fields store points
// to the member that Werte reads. The other four have no member: held comes from Settings, and
// what is saved is the text in the field. A line edit not named here is left alone.
void TEinstellungenForm::ExitCheck(QLineEdit *field)
{
    TZahlFeld feld;
    int held = 0;
    int *store = nullptr;
    if (field == edtUntererAbstand) {
        feld = TZahlFeld::UntererAbstand;
        store = &m_untererAbstand;
    } else if (field == edtHervorhebungszeit) {
        feld = TZahlFeld::Hervorhebungszeit;
        store = &m_hervorhebungszeit;
    } else if (field == edtPort) {
        feld = TZahlFeld::Port;
        store = &m_port;
    } else if (field == edtZielanzStaticAnzeigedauer) {
        feld = TZahlFeld::StaticDelay;
        held = Settings.ZielanzStaticDelay;
    } else if (field == edtZielanzZielAnzeigedauer) {
        feld = TZahlFeld::FinishDelay;
        held = Settings.ZielanzFinishDelay;
    } else if (field == edtZielanzZielLaufzeit) {
        feld = TZahlFeld::RunTimeDelay;
        held = Settings.ZielanzRunTimeDelay;
    } else if (field == edtZielanzStrecke) {
        feld = TZahlFeld::Strecke;
        held = Settings.ZielanzDistance;
    } else {
        return;
    }
    if (store)
        held = *store;
    // As a port, "0080" stores 80 and the field is rewritten to "80". In edtZielanzStrecke "0080"
    // stays as typed, because its number already equals wert. If that field is emptied while
    // Settings hold 250, "250" is put back.
    const TPruefung p = PruefeZahl(feld, field->text(), held);
    if (store)
        *store = p.wert;
    // Only a replaced value is written back: the field keeps what the user typed otherwise.
    if (field->text() != p.anzeige && (store || Zahl(field->text()) != p.wert || field->text().trimmed().isEmpty()))
        field->setText(p.anzeige);
    // This often runs while the focus is just moving to another control, so taking it back waits
    // until the event loop is reached again. The timer is tied to field and lapses if the field is
    // deleted first.
    if (p.fokus)
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

// Takes over or undoes the typed maximum time. A valid entry goes into m_maxZeit and is shown
// formatted. Otherwise the last good time is shown again and the focus comes back a moment later,
// at which eventFilter turns the text into digits for a new try.
void TEinstellungenForm::MaxZeitExit()
{
    double held = m_maxZeit;
    if (PruefeMaxZeit(edtMaxZeit->text(), held, ZeitGenauigkeit(Settings))) {
        m_maxZeit = held;
        edtMaxZeit->setText(MaxZeitText(m_maxZeit));
        return;
    }
    edtMaxZeit->setText(MaxZeitText(m_maxZeit));
    QTimer::singleShot(0, edtMaxZeit, [this] { edtMaxZeit->setFocus(); });
}

void TEinstellungenForm::SystemSettingsClick()
{
    ProxyFromSystem(edtProxy, edtPort);
    // Text set by the program causes no focus-out, so the check is run here. Without it m_port
    // would keep the old number and Werte would hand that one to Speichern.
    ExitCheck(edtPort);
    edtProxy->setFocus();
}

// Does three jobs for the watched controls: switches edtMaxZeit between typing and display, keeps
// refused characters out of memoStatischeAnzeige, and runs ExitCheck when a number field loses the
// focus. Focus events are passed on, as the controls need them for their own work; a refused key
// press is swallowed by returning true.
bool TEinstellungenForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtMaxZeit) {
        if (event->type() == QEvent::FocusIn) {
            // The digits go in before the validator is set, so that it never meets the colons of
            // the displayed time.
            edtMaxZeit->setText(MaxZeitZiffern(m_maxZeit, ZeitGenauigkeit(Settings)));
            // The six-digit entry while the field has the focus; "hh:mm:ss" outside it.
            static const QRegularExpression sixDigits(QStringLiteral("[0-9]{0,6}"));
            // Made at the first focus and used again at each later one, so repeated visits do not
            // pile up validators under the field.
            if (!m_maxZeitValidator)
                m_maxZeitValidator = new QRegularExpressionValidator(sixDigits, edtMaxZeit);
            edtMaxZeit->setValidator(m_maxZeitValidator);
        } else if (event->type() == QEvent::FocusOut) {
            // Taken off first, because MaxZeitExit puts a time with colons into the field.
            edtMaxZeit->setValidator(nullptr);
            MaxZeitExit();
        }
        return false;
    }
    if (watched == memoStatischeAnzeige && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // These keys may carry control characters, which lie below 32 and would be refused by the
        // loop below, so they are let through before it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Backspace)
            return false;
        // A key without text, such as an arrow key, does not enter the loop and passes. Text that
        // gets into the memo without key presses is filtered by ZielanzTextAusMemo at saving.
        for (QChar c : text)
            if (!ZielanzZeichenErlaubt(c))
                return true;
        return false;
    }
    if (event->type() == QEvent::FocusOut)
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            ExitCheck(e);
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused control has not taken. Enter belongs to the memos through
// ownsEnter and otherwise moves to the next control. Enter on a button, and keys without an action
// here, go on to QDialog.
void TEinstellungenForm::keyPressEvent(QKeyEvent *event)
{
    const TDialogKeys keys{
        .save =
            [this] {
                OK->setFocus(); // the field being left runs its exit check
                // Called directly and not through a click on the button; the order matters, as
                // Werte reads the members that the exit check sets.
                OKClick();
            },
        .cancel = [this] { Abbrechen->click(); },
        .ownsEnter = [](const QWidget *w) { return qobject_cast<const QPlainTextEdit *>(w) != nullptr; }};
    if (!HandleDialogKey(this, event, focusWidget(), keys))
        QDialog::keyPressEvent(event);
}

// Asks for confirmation, saves and closes. A No to either question and equal ports leave the
// dialog open with its input, so the user can correct it. The other outcomes of Speichern close
// it.
void TEinstellungenForm::OKClick()
{
    if (!UserDialogs::askYesNo(LoadStr(Msg::EinstellungenSpeichern)))
        return;
    // Made unasked, the folder of a stick not plugged in would lie on the local disk.
    const QString ordner = GetippterOrdner(edtDatenverzeichnis->text());
    // Asks only about an absolute folder that does not exist yet. An empty or relative one goes on
    // without the question and is turned down by Speichern.
    if (!ordner.isEmpty() && !QDir::isRelativePath(ordner) && !QFileInfo(ordner).isDir()
        && !UserDialogs::askYesNo(LoadStrFmt(Msg::DatenverzeichnisAnlegen, {QDir::toNativeSeparators(ordner)})))
        return;
    QString fehler;
    bool laufzeitAus = false;
    // Works on the global Settings, which are the new ones from here on, or the old ones again if
    // the result is Fehler.
    const TErgebnis e = Speichern(Werte(), Settings, DeviceTypes, IniFileName, &fehler, &laufzeitAus);
    if (e == TErgebnis::GleicheSchnittstelle) {
        UserDialogs::showError(LoadStr(Msg::GleicheSchnittstelle));
        return;
    }
    if (laufzeitAus)
        UserDialogs::showInfo(LoadStr(Msg::KeineLaufzeitanzeige));
    accept();
    if (e == TErgebnis::Fehler)
        UserDialogs::showError(Format(LoadStr(Msg::FehlerEinstellungenSpeichern), {fehler}));
}
