/*
 * Runs the semi-automatic draw of start numbers for one competition and discipline, group by
 * group. On opening, the frame reads which classes, groups and teams exist, lets AutoSteuerung
 * work out the controls and checks one radio button, which loads both the list of given numbers
 * and the candidates. Each draw checks the number fields, computes one group from FKandidaten at
 * FCursor, writes it and then moves cursor, generator and fields on. The list is read from the
 * database again after each stored group, so it shows what was stored and not what was computed.
 * Candidates and cursor belong together: reading the candidates anew starts the draw from the
 * first group.
 */
#include "registration/StartnrAutoFrame.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/ui/Main.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "registration/StartnrListe.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// With one of these held, FrameKeyDown leaves the key alone, so Ctrl+F2 or Shift+Esc does nothing
// here.
constexpr Qt::KeyboardModifiers kAutoShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

QSqlDatabase CompetitionDb(TDM1 *dm)
{
    // A missing data module becomes an EDatabaseError here, so callers need no null test of their
    // own before they use the connection.
    if (!dm)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    return dm->cxnBewerb();
}

// A text that is a whole non-negative number, or -1.
int Zahl(const QString &text)
{
    // toInt reports failure for an empty text, for letters and for a value beyond int, so "" and
    // "12a" give -1 while " 007 " gives 7.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// The generator lives with the main window, so that every draw of a session continues one sequence.
class TProgramRandom : public QObject {
public:
    explicit TProgramRandom(QObject *owner) : QObject(owner), rng(RandomSeedOf(QDateTime::currentDateTimeUtc().time()))
    { }
    TRandomGenerator rng;
};

} // namespace

TRandomGenerator &ProgramRandom(TMainForm &form)
{
    // Not findChild: without a meta-object of its own it would take any child for the generator.
    for (QObject *child : form.children())
        if (auto *r = dynamic_cast<TProgramRandom *>(child))
            return r->rng;
    // The first call creates the generator as a child of the form, and later calls find it in the
    // loop above. The form owns it, so the returned reference is valid for as long as the form
    // lives.
    return (new TProgramRandom(&form))->rng;
}

// Works from its argument alone, without widgets or database; Setup copies the result to the
// controls.
TAutoSteuerung AutoSteuerung(const TAutoLage &l)
{
    TAutoSteuerung s;
    const int typ = l.typ;
    s.kategorie = !IsFISArt(typ);
    // Existing groups are not enough: unless the competition is Austrian, FIS types and the two
    // point types named here get no start groups.
    s.startgruppen =
        l.gruppen && (l.austrian || (!IsFISArt(typ) && typ != BaAllgemeinMitPunkten && typ != BaBesterDGMitPunkten));
    s.klassen = l.klassen && (l.austrian || typ != BaAllgemeinMitPunkten);
    s.mannschaftsgruppen = l.teams && (l.austrian || (!IsFISArt(typ) && !IsVerbandsartMitPunkten(typ)));
    s.ohneUnterteilung = s.kategorie && (l.austrian || !IsVerbandsartMitPunkten(typ));
    s.punkteUmkehren = l.punkte && !IsFISArt(typ);
    s.verlosung = l.punkte;
    // Hand draw only where points make a block; without points the group is one draw.
    s.handverlosung = IsFISArt(typ) && l.punkte;
    // The cases go from the most specific to the fallback, and start groups win over classes where
    // both can be chosen. An FIS type gets Keine although ohneUnterteilung is false for it,
    // because kategorie is false; its radio button is therefore checked and disabled at once.
    if (IsFISArt(typ))
        s.gewaehlt = TGruppierung::Keine;
    else if (IsVerbandsartMitPunkten(typ))
        s.gewaehlt = TGruppierung::Kategorie;
    else if (s.startgruppen)
        s.gewaehlt = TGruppierung::Gruppe;
    else if (s.klassen)
        s.gewaehlt = TGruppierung::Klasse;
    else
        s.gewaehlt = TGruppierung::Keine;
    return s;
}

// FRandom points either to the caller's generator or to FOwnRandom, and the draw uses only the
// pointer. The controls must exist before Setup, which fills them and starts the first load.
// Changes from elsewhere are connected last, so FolgeFremdAenderung finds a frame that is already
// set up.
TFrameStartnrAuto::TFrameStartnrAuto(const TFrameContext &context, TRandomGenerator *rng)
    : TKeyTarget(context), FBewerb(context.bewerb), FDisziplin(context.discipline),
      FOwnRandom(RandomSeedOf(QDateTime::currentDateTimeUtc().time())), FRandom(rng ? rng : &FOwnRandom)
{
    setObjectName(QStringLiteral("FrameStartnrAuto"));
    BuildControls();
    if (Host()) {
        Host()->FrameModeChanged(ModeStartnrAuto);
        Host()->FrameTitleChanged(FBewerb);
    }
    Setup();
    if (Context().dm)
        connect(&Context().dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere, this,
                &TFrameStartnrAuto::FolgeFremdAenderung);
}

TFrameStartnrAuto::~TFrameStartnrAuto()
{
    // The child widgets are deleted only by the base class, after this body. Emptying the list
    // below can still resize the viewport, for example when its scroll bar goes, and without the
    // filter that no longer leads to LayoutColumns.
    lvStart->viewport()->removeEventFilter(this);
    WaitCursor wait;
    FListe->Set(0, {});
}

// Creates and connects the controls but loads nothing. No radio button is checked here, so the
// handlers connected below run for the first time when Setup checks one.
void TFrameStartnrAuto::BuildControls()
{
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *lblListe = new QLabel(tr("Aktuelle Startnummernverteilung: (F11)"), this);
    lvStart = new QTableView(this);
    lvStart->setObjectName(QStringLiteral("lvStart"));
    lblListe->setBuddy(lvStart);
    FListe = new TStartplatzModel(this);
    lvStart->setModel(FListe);
    lvStart->setSelectionBehavior(QAbstractItemView::SelectRows);
    // FolgeFremdAenderung relies on this: it remembers one selected row at most.
    lvStart->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStart->verticalHeader()->hide();
    lvStart->verticalHeader()->setDefaultSectionSize(lvStart->fontMetrics().height() + 4);
    lvStart->setWordWrap(false);
    // The name takes what the other columns leave, inside the scroll bar.
    lvStart->horizontalHeader()->setStretchLastSection(false);
    lvStart->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lvStart->setMinimumSize(460, 420);
    left->addWidget(lblListe);
    left->addWidget(lvStart);
    top->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *title = new QLabel(tr("Halb-/Automatische Startnummernvergabe"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    right->addWidget(title);

    auto *box = new QGroupBox(tr("Vergabe nach"), this);
    auto *boxLayout = new QVBoxLayout(box);
    const auto radio = [&](QRadioButton *&rb, const char *name, const char *caption) {
        // The common parent makes the buttons exclusive, so checking one unchecks the one before.
        rb = new QRadioButton(QString::fromUtf8(caption), box);
        rb->setObjectName(QString::fromLatin1(name));
        boxLayout->addWidget(rb);
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // A change of grouping sends toggled twice, off for the old button and on for the new
            // one. Only the second may load, otherwise each change would read everything twice.
            if (!on)
                return;
            // An exception must not leave a slot and reach Qt's event loop, so it ends here. While
            // Setup is opening the frame it is reported as a failed load; after a click by the
            // user it is shown as an error message.
            try {
                rbVergabeClick();
            } catch (const std::exception &e) {
                WaitCursor::resetAll();
                if (FOpening)
                    ReportDbError(QStringLiteral("StartnrAuto.LoadStartlist"), MessageOf(e));
                else
                    UserDialogs::showError(MessageOf(e));
            }
        });
    };
    radio(rbGeschlecht, "rbGeschlecht", "  K&ategorie");
    radio(rbStartgruppen, "rbStartgruppen", "  &Startgruppen");
    radio(rbKlassen, "rbKlassen", "  &Klassen");
    radio(rbMannschaftsgruppen, "rbMannschaftsgruppen", "  &Mannschaftsgruppen");
    radio(rbOhneUnterteilung, "rbOhneUnterteilung", "  &ohne Unterteilung");
    right->addWidget(box);

    auto *grid = new QGridLayout;
    int row = 0;
    // Takes the member pointer by reference, so the call itself fills the member. The buddy lets
    // the letter marked with & in the caption move the focus to the field.
    const auto field = [&](QLineEdit *&e, const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
    };
    field(edtNaechsteGruppierung, "edtNaechsteGruppierung", tr("nächste Vergabe:"));
    // This field only displays the name of the next group. It is written by the load and by the
    // draw, and the Tab key passes over it.
    edtNaechsteGruppierung->setReadOnly(true);
    edtNaechsteGruppierung->setFocusPolicy(Qt::NoFocus);
    // Room for the last word of a draw and a group name as long.
    edtNaechsteGruppierung->setMinimumWidth(edtNaechsteGruppierung->fontMetrics().horizontalAdvance(GrpKeineWeiteren)
                                            + 16);
    field(edtVerlosungsanzahl, "edtVerlosungsanzahl", tr("&Verlosungsanzahl:"));
    // The pattern limits what can be typed to three digits. Text set by the program is not held to
    // it, which the 9999 of a team draw relies on. An empty field is allowed while typing; the
    // exit check turns it into 0.
    edtVerlosungsanzahl->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), edtVerlosungsanzahl));
    chkHandverlosung = new QCheckBox(tr("&Handverlosung (Plätze freilassen)"), this);
    chkHandverlosung->setObjectName(QStringLiteral("chkHandverlosung"));
    grid->addWidget(chkHandverlosung, row++, 0, 1, 2);
    field(edtAbStartnummer, "edtAbStartnummer", tr("Vergabe ab Start&nummer:"));
    // Five digits at most, so a typed number is no more than 99999 and always fits an int.
    edtAbStartnummer->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edtAbStartnummer));
    chkPunkteUmkehren = new QCheckBox(tr("&Punktereihenfolge umkehren"), this);
    chkPunkteUmkehren->setObjectName(QStringLiteral("chkPunkteUmkehren"));
    grid->addWidget(chkPunkteUmkehren, row++, 0, 1, 2);
    right->addLayout(grid);
    right->addStretch(1);

    btnVergabe = new QPushButton(tr("Vergabe durchführen (F2)"), this);
    btnVergabe->setObjectName(QStringLiteral("btnVergabe"));
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    right->addWidget(btnVergabe);
    right->addWidget(btnCancel);
    top->addLayout(right);

    // The signal is clicked and not toggled, so setChecked in the program does not come here.
    // btnVergabeClick therefore calls chkPunkteUmkehrenClick itself after it clears the box.
    connect(chkPunkteUmkehren, &QCheckBox::clicked, this, [this] {
        try {
            chkPunkteUmkehrenClick();
        } catch (const std::exception &e) {
            WaitCursor::resetAll();
            UserDialogs::showError(MessageOf(e));
        }
    });
    connect(btnVergabe, &QPushButton::clicked, this, [this] { btnVergabeClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The two fields are watched for the loss of focus, the viewport for a new size; eventFilter
    // handles both.
    edtVerlosungsanzahl->installEventFilter(this);
    edtAbStartnummer->installEventFilter(this);
    lvStart->viewport()->installEventFilter(this);
    resize(860, 520);
}

// Reads what the file holds, sets the controls accordingly and then checks one button, which loads
// list and candidates. The steps after that use the loaded data, so they cannot move ahead of it.
void TFrameStartnrAuto::Setup()
{
    const int typ = FBewerb->typ;
    const bool austrian = IsAustrian();
    const bool points = FBewerb->punktewertung;
    bool klassen = false, gruppen = false, teams = false;
    {
        WaitCursor wait;
        try {
            const QSqlDatabase db = CompetitionDb(Context().dm);
            klassen = VarToIntNull(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblKlasse"))) > 0;
            // Groups are reached only through classes, so without a class they would divide
            // nobody, and the second query is skipped.
            gruppen = klassen && VarToIntNull(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblGruppe"))) > 0;
            teams = VarToIntNull(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblMannschaft"))) > 0;
        } catch (const std::exception &e) {
            // The flags not read before the failure stay false. The frame still opens, without the
            // groupings that depend on them.
            WaitCursor::resetAll();
            ReportDbError(QStringLiteral("StartnrAuto.LoadStartlist"), MessageOf(e));
        }
    }
    const TAutoSteuerung st = AutoSteuerung({typ, austrian, points, klassen, gruppen, teams});
    rbGeschlecht->setEnabled(st.kategorie);
    rbStartgruppen->setEnabled(st.startgruppen);
    rbKlassen->setEnabled(st.klassen);
    rbMannschaftsgruppen->setEnabled(st.mannschaftsgruppen);
    rbOhneUnterteilung->setEnabled(st.ohneUnterteilung);
    chkPunkteUmkehren->setEnabled(st.punkteUmkehren);
    edtVerlosungsanzahl->setEnabled(st.verlosung);
    chkHandverlosung->setEnabled(st.verlosung);
    chkHandverlosung->setChecked(st.handverlosung);
    QRadioButton *checked = RadioButton(st.gewaehlt);
    // setChecked calls the toggled handler before it returns, so the flag covers exactly the first
    // load. It works on a disabled button too, which the FIS types need.
    FOpening = true;
    checked->setChecked(true);
    FOpening = false;

    // rbVergabeClick sets this as well, but not when its load threw. The candidates are then still
    // empty and the button goes off here.
    btnVergabe->setEnabled(!FKandidaten.empty());
    if (edtVerlosungsanzahl->isEnabled()) {
        edtVerlosungsanzahl->setText(IsFISArt(typ) ? QStringLiteral("15") : QStringLiteral("0"));
    } else {
        // An empty, disabled field passes its exit check, and the draw later reads it as 0,
        // because Zahl gives -1 and the maximum with 0 is taken.
        edtVerlosungsanzahl->clear();
    }
    edtAbStartnummer->setText(QStringLiteral("1"));
    CenterInParent();
    if (FListe->rowCount() > 0)
        lvStart->selectRow(FListe->rowCount() - 1);
    (edtVerlosungsanzahl->isEnabled() ? edtVerlosungsanzahl : edtAbStartnummer)->setFocus();
}

// The reverse of Gruppierung: from a grouping to its button.
QRadioButton *TFrameStartnrAuto::RadioButton(TGruppierung g) const
{
    switch (g) {
    case TGruppierung::Kategorie: return rbGeschlecht;
    case TGruppierung::Gruppe: return rbStartgruppen;
    case TGruppierung::Klasse: return rbKlassen;
    case TGruppierung::Mannschaftsgruppe: return rbMannschaftsgruppen;
    case TGruppierung::Keine: return rbOhneUnterteilung;
    // No button stands for these three. They leave the switch and reach the check below it, and
    // rbOhneUnterteilung is the result if that check returns.
    case TGruppierung::Mannschaft:
    case TGruppierung::Verein:
    case TGruppierung::VerbandNation: break;
    }
    PruefeGruppierung(StartnrGruppierungen, g, "Startnummernvergabe");
    return rbOhneUnterteilung;
}

// The buttons are the only place where the chosen grouping is kept, and it is read from them each
// time. Disabled buttons keep their check, so the answer stays right after the first draw. No
// checked button counts as Keine.
TGruppierung TFrameStartnrAuto::Gruppierung() const
{
    if (rbGeschlecht->isChecked())
        return TGruppierung::Kategorie;
    if (rbStartgruppen->isChecked())
        return TGruppierung::Gruppe;
    if (rbKlassen->isChecked())
        return TGruppierung::Klasse;
    if (rbMannschaftsgruppen->isChecked())
        return TGruppierung::Mannschaftsgruppe;
    return TGruppierung::Keine;
}

// A new grouping changes both the fourth column of the list and the order of the candidates, so
// both are read again and the draw starts with the first group.
void TFrameStartnrAuto::rbVergabeClick()
{
    LoadStartlist();
    BuildCandidateQuery();
    if (!FKandidaten.empty())
        edtNaechsteGruppierung->setText(FKandidaten.front().grpkrit);
    btnVergabe->setEnabled(!FKandidaten.empty());
}

void TFrameStartnrAuto::FolgeFremdAenderung()
{
    const QModelIndexList sel = lvStart->selectionModel()->selectedRows();
    // LoadStartlist resets the model and selects the last row, so the row has to be noted before
    // it and selected again afterwards.
    const int row = sel.isEmpty() ? -1 : sel.first().row();
    try {
        LoadStartlist();
        // BuildCandidateQuery sets the cursor to 0. After the first stored group that would offer
        // groups again that already have their numbers.
        if (FCursor == 0) {
            BuildCandidateQuery();
            if (!FKandidaten.empty())
                edtNaechsteGruppierung->setText(FKandidaten.front().grpkrit);
            btnVergabe->setEnabled(!FKandidaten.empty());
        }
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        ReportDbError(QStringLiteral("StartnrAuto.LoadStartlist"), MessageOf(e));
    }
    // The list may have become shorter; a row that no longer exists is not selected.
    if (row >= 0 && row < FListe->rowCount())
        lvStart->selectRow(row);
}

// The direction is part of the candidate query, so the candidates are read again instead of being
// turned round in memory.
void TFrameStartnrAuto::chkPunkteUmkehrenClick() { BuildCandidateQuery(); }

void TFrameStartnrAuto::BuildCandidateQuery()
{
    WaitCursor wait;
    const TKandidatenAbfrage a =
        KandidatenAbfrage(*FBewerb, FDisziplin, Gruppierung(), chkPunkteUmkehren->isChecked(), IsAustrian());
    // The assignment and the reset of the cursor happen only after the read succeeded. If it
    // throws, the old candidates and their cursor stay together.
    FKandidaten = LeseKandidaten(CompetitionDb(Context().dm), a);
    FCursor = 0;
}

// Shows the given numbers with a fourth column that fits the grouping. The text chosen in the
// switch is an SQL expression that LeseStartplaetze puts into its SELECT, so the prefixes k, g,
// kl, gm and t must match the table aliases there. COALESCE supplies a word for participants
// without an entry; it stands between single quotes, so that word must not contain one.
void TFrameStartnrAuto::LoadStartlist()
{
    WaitCursor wait;
    QString text, caption;
    const TGruppierung g = Gruppierung();
    switch (g) {
    case TGruppierung::Kategorie:
        caption = GruppierungText(g);
        text = QStringLiteral("COALESCE(k.kname, '%1')").arg(GrpUnbekannt);
        break;
    case TGruppierung::Gruppe:
        caption = GruppierungText(g);
        text = QStringLiteral("COALESCE(g.grpname, '%1')").arg(GrpOhneAngabe);
        break;
    case TGruppierung::Klasse:
        caption = GruppierungText(g);
        text = QStringLiteral("COALESCE(kl.klname, '%1')").arg(GrpOhneAngabe);
        break;
    case TGruppierung::Mannschaftsgruppe:
        caption = GruppierungText(g);
        text = QStringLiteral("COALESCE(gm.grpname, '%1')").arg(GrpOhneAngabe);
        break;
    case TGruppierung::Mannschaft: // no radio button gives these
    case TGruppierung::Verein:
    case TGruppierung::VerbandNation:
    case TGruppierung::Keine:
        caption = !IsFISArt(FBewerb->typ) ? QStringLiteral("Verein") : QStringLiteral("Nation");
        text = !IsFISArt(FBewerb->typ) ? QStringLiteral("t.verein") : QStringLiteral("t.nation");
        break;
    }
    const QSqlDatabase db = CompetitionDb(Context().dm);
    // The highest number sets the count of rows, not the count of participants. With the numbers
    // 1, 2 and 5 given there are five rows, and 3 and 4 appear as free places.
    const int rows = HoechsteStartnr(db, FDisziplin);
    FListe->Set(rows, LeseStartplaetze(db, FDisziplin, text));
    FListe->SetViertesFeld(caption);
    // Must follow SetViertesFeld, since the width of the nation column depends on its caption.
    LayoutColumns();
    if (rows > 0) {
        lvStart->selectRow(rows - 1);
        lvStart->scrollToBottom();
    }
}

// True means that the text can be used as a draw count; it is then rewritten in plain form, "007"
// as "7". A blank field becomes 0 and is accepted, whereas text that is no number becomes 0 and is
// refused. A disabled field is left as it is.
bool TFrameStartnrAuto::edtVerlosungsanzahlExit()
{
    if (!edtVerlosungsanzahl->isEnabled())
        return true;
    const QString t = edtVerlosungsanzahl->text().trimmed();
    if (t.isEmpty()) {
        edtVerlosungsanzahl->setText(QStringLiteral("0"));
        return true;
    }
    const int n = Zahl(t);
    if (n < 0) {
        edtVerlosungsanzahl->setText(QStringLiteral("0"));
        edtVerlosungsanzahl->setFocus();
        return false;
    }
    edtVerlosungsanzahl->setText(QString::number(n));
    return true;
}

// New numbers must start behind the last row of the list. With 12 rows the least value is 13: an
// entry of 5 is replaced by 13 and refused once, and the next attempt passes with the corrected
// text. A blank field counts as 0 and is thus refused too.
bool TFrameStartnrAuto::edtAbStartnummerExit()
{
    const QString t = edtAbStartnummer->text().trimmed();
    const int n = t.isEmpty() ? 0 : Zahl(t);
    const int erste = FListe->rowCount() + 1;
    if (n < erste) {
        edtAbStartnummer->setText(QString::number(erste));
        edtAbStartnummer->setFocus();
        return false;
    }
    edtAbStartnummer->setText(QString::number(n));
    return true;
}

void TFrameStartnrAuto::LayoutColumns()
{
    const int w = lvStart->fontMetrics().horizontalAdvance(QStringLiteral("55555")) + 10;
    lvStart->setColumnWidth(0, w);
    lvStart->setColumnWidth(1, w);
    // With a viewport of 500 and w = 50, rest is 380. The fourth column gets 152 of it, or 190 for
    // team groups, and the stretched name column takes what is left.
    const int rest = lvStart->viewport()->width() - 2 * w - 20;
    const double share = Gruppierung() == TGruppierung::Mannschaftsgruppe ? 0.5 : 0.4;
    // The nation column is as wide as three letters or its head, whichever is more.
    const int fourth = !IsFISArt(FBewerb->typ)
        ? int(rest * share)
        : std::max(lvStart->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 10,
                   lvStart->horizontalHeader()->sectionSizeHint(3));
    // Before the frame is laid out the viewport can be so narrow that rest is negative; 40 is the
    // least width then.
    lvStart->setColumnWidth(3, std::max(40, fourth));
}

bool TFrameStartnrAuto::eventFilter(QObject *watched, QEvent *event)
{
    // The columns share the list's width, known only once the frame is laid out.
    if (watched == lvStart->viewport() && event->type() == QEvent::Resize)
        LayoutColumns();
    // The check sets the focus itself, but the change of focus is still under way at that moment.
    // The zero timer sets it again once this event is done, and it lapses if the field is deleted
    // first.
    if (event->type() == QEvent::FocusOut) {
        // Leaving a refused field takes the focus back, as a refused exit does.
        if (watched == edtVerlosungsanzahl && !edtVerlosungsanzahlExit())
            QTimer::singleShot(0, edtVerlosungsanzahl, [e = edtVerlosungsanzahl] { e->setFocus(); });
        else if (watched == edtAbStartnummer && !edtAbStartnummerExit())
            QTimer::singleShot(0, edtAbStartnummer, [e = edtAbStartnummer] { e->setFocus(); });
    }
    // The filter only looks on; the events go on to the base class and the widgets.
    return TKeyTarget::eventFilter(watched, event);
}

// Draws and stores one group. The group is computed first and written second, and only then does
// the frame's own state change.
void TFrameStartnrAuto::btnVergabeClick()
{
    // F2 comes here without passing through the button, so its state has to be tested here.
    if (!btnVergabe->isEnabled())
        return;
    // The field checks run first, as they do when the button takes the focus.
    if (!edtVerlosungsanzahlExit() || !edtAbStartnummerExit())
        return;
    // From here on the grouping and the order are fixed. A change would read the candidates anew
    // and set the cursor back while some groups already have numbers.
    for (QWidget *w : {static_cast<QWidget *>(rbGeschlecht), static_cast<QWidget *>(rbStartgruppen),
                       static_cast<QWidget *>(rbKlassen), static_cast<QWidget *>(rbMannschaftsgruppen),
                       static_cast<QWidget *>(rbOhneUnterteilung), static_cast<QWidget *>(chkHandverlosung),
                       static_cast<QWidget *>(chkPunkteUmkehren)})
        w->setEnabled(false);
    const bool teams = Gruppierung() == TGruppierung::Mannschaftsgruppe;
    if (teams) {
        chkHandverlosung->setChecked(false);
        // Reading the candidates again sets the cursor to 0. That is harmless to the draw, since
        // the box is cleared and disabled from the first group on and this branch is not entered
        // later.
        if (chkPunkteUmkehren->isChecked()) {
            chkPunkteUmkehren->setChecked(false);
            chkPunkteUmkehrenClick();
        }
        edtVerlosungsanzahl->setText(QStringLiteral("9999"));
        // Once disabled, the field passes its exit check untouched, so the 9999 stays for the
        // following draws.
        edtVerlosungsanzahl->setEnabled(false);
    }

    TGruppenParameter par;
    par.verlosungsanzahl = std::max(0, Zahl(edtVerlosungsanzahl->text()));
    par.abStartnummer = Zahl(edtAbStartnummer->text());
    par.handverlosung = chkHandverlosung->isChecked();
    par.punktewertung = FBewerb->punktewertung;
    par.mannschaftsrunden = teams;
    // The group is computed on a copy of the generator; nothing of the frame moves before the commit.
    TRandomGenerator rng = *FRandom;
    const TGruppenErgebnis r = VergabeGruppe(FKandidaten, FCursor, par, rng);
    // A number the fields would show cut is no number to give.
    if (r.HoechsteNummer() > HoechsteStartnummer) {
        // Nothing has been written and cursor and generator are unchanged, so the same group is
        // still the next one.
        UserDialogs::showError(LoadStrFmt(Msg::StartnummernReichenNicht, {r.HoechsteNummer(), HoechsteStartnummer}));
        edtAbStartnummer->setFocus();
        return;
    }
    DbChangeOptions options;
    options.boxName = QStringLiteral("Generate");
    const bool stored = RunDbChange(
        CompetitionDb(Context().dm), QStringLiteral("StartnrAuto.Generate"),
        [&] { SchreibeStartnummern(CompetitionDb(Context().dm), FDisziplin, r.nummern); }, options);
    // After a failed write nothing moves. The next attempt starts from the same cursor and the
    // same generator state.
    if (stored) {
        FCursor = r.cursor;
        *FRandom = rng;
        edtAbStartnummer->setText(QString::number(r.naechsteNummer));
        edtNaechsteGruppierung->setText(r.naechsteGruppe);
        // The numbers are committed by now. A failure to show them is reported on its own and does
        // not undo the step to the next group.
        try {
            LoadStartlist();
        } catch (const std::exception &e) {
            WaitCursor::resetAll();
            ReportDbError(QStringLiteral("StartnrAuto.LoadStartlist"), MessageOf(e));
        }
    }
    // The focus moves before the button may be disabled, because Qt would otherwise pass it on
    // from a disabled button to the next widget.
    edtAbStartnummer->setFocus();
    // The cursor reaches the size of the list when the last group is stored. The button then goes
    // off, and that state in turn triggers AllNumbered.
    btnVergabe->setEnabled(FCursor < FKandidaten.size());
    if (!btnVergabe->isEnabled())
        emit AllNumbered();
}

void TFrameStartnrAuto::RequestClose()
{
    FCloseRequested = true;
    if (Host())
        Host()->FrameCloseRequested();
}

void TFrameStartnrAuto::btnCancelClick()
{
    // An enabled button means that groups are still waiting, so only then is there a question,
    // with No as the default. Groups drawn before stay stored when the frame closes.
    if (btnVergabe->isEnabled()
        && UserDialogs::message(LoadStr(Msg::WirklichAbbrechen), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
            != UserDialogs::Yes)
        return;
    RequestClose();
}

// A key handled here is set to 0 in the caller's variable; other keys are passed back unchanged.
void TFrameStartnrAuto::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (shift & kAutoShiftState)
        return;
    switch (key) {
    case Qt::Key_F2:
        key = 0;
        // The field checks run inside; a refused field keeps the focus and stops the draw.
        btnVergabeClick();
        break;
    case Qt::Key_F11:
        key = 0;
        lvStart->setFocus();
        // An existing selection is kept; the first row is selected only if there is none.
        if (!lvStart->selectionModel()->hasSelection() && FListe->rowCount() > 0)
            lvStart->selectRow(0);
        break;
    case Qt::Key_Escape:
        key = 0;
        btnCancelClick();
        break;
    default: break;
    }
}

void HostStartnrAutoFrame(TMainForm &form)
{
    // The form owns the generator, so the pointer outlives the frame, and the next frame goes on
    // with the same sequence.
    TRandomGenerator *rng = &ProgramRandom(form);
    form.HostFrame([&form, rng](const TFrameContext &context) {
        auto *frame = new TFrameStartnrAuto(context, rng);
        // With the form as the receiver, the connection ends when either the frame or the form is
        // destroyed.
        QObject::connect(frame, &TFrameStartnrAuto::AllNumbered, &form,
                         [&form] { form.FManualStartnrAfterClose = true; });
        return frame;
    });
}
