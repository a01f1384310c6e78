/*
 * Checks whether a ranking can be produced, works out what its dialog offers, and runs the dialog
 * that turns the user's choice into TRanglisteOptions. The rules are free functions over plain
 * structures: RanglisteKontextAus gathers the competition's settings, LoadRanglisteWahl runs the
 * checks and fills the choices, and RanglisteSicht and OffenerDurchgang judge the current fields.
 * TRangliste only puts them on widgets and keeps its outcome in a TModalResult of its own, which
 * RunRanglisteDialog returns. The certificates use the same checks and groupings, with a flag that
 * changes some of them.
 */
#include "results/output/RanglisteDialog.h"

#include "core/BefehlsKontext.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ListenPruefung.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "results/output/Listenkopf.h"
#include "timing/Startliste.h"
#include "timing/TimingStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {
// The position in each of these two lists is the stored value: druckart 1 is race points,
// berechnungsschema 1 is the points table. Reordering the texts would change what the options
// mean.
QStringList DruckartTexte() { return {LoadStr(Msg::DruckartRueckstand), LoadStr(Msg::DruckartRennpunkte)}; }
QStringList BerechnungsschemaTexte() { return {LoadStr(Msg::SchemaFWert), LoadStr(Msg::SchemaPunktetabelle)}; }

// `i` must be 0 to 2. The number is the mode itself, as written to the options by
// RanglisteOptionsAus.
QString BerechnungsmodusText(int i)
{
    static constexpr Msg texte[3] = {Msg::ModusLaufzeit, Msg::ModusMittelzeit, Msg::ModusGleichmaessigkeit};
    return LoadStr(texte[i]);
}

int count(const QSqlDatabase &db, const QString &sql) { return DbScalar(db, sql).toInt(); }

// Scale values exist only for the pupils' types under the Austrian rules; this one condition
// serves both the opening choices and the live view.
bool schuelerSkalenwert(const TRanglisteKontext &k) { return k.austrian && IsSchuelerart(k.pruef.typ); }

} // namespace

// True when the user answers Yes. Both callers then end with Retry instead of a ranking; No goes
// on differently in each of them.
bool FrageAusscheidung(int durchgang)
{
    return UserDialogs::message(LoadStrFmt(Msg::DurchgangNichtAbgeschlossen, {durchgang}), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No)
        == UserDialogs::Yes;
}

TListenPruefung ListenPruefung(const TListenPruefKontext &k)
{
    TListenPruefung p;
    // Preset to No, so that each early return below is a refusal unless it sets something else.
    p.result = TModalResult::No;
    const size_t d = DisziplinSlot(k.disziplin);
    const QString aktiv = AktivColumns[d];
    // Without a participant count there is nothing to check; the preset No is returned and
    // `aktive` keeps its default.
    const std::optional<int> aktive = PruefeListenTeilnehmer(k.db, k.disziplin, !k.fuerUrkunden);
    if (!aktive)
        return p;
    p.aktive = *aktive;
    TLaufZaehlung z;
    z.typ = k.typ;
    z.disziplin = int(d);
    z.durchgaenge = std::max(1, k.durchgaenge);
    z.aktivColumn = aktiv;
    const int fertig = CompletedRuns(k.db, z);
    // No finished run is passed on as -1, not 0, because 0 stands for the overall list in the run
    // fields.
    p.maxFinishedRun = fertig > 0 ? fertig : -1;
    if (fertig == 0) {
        // For certificates no question is asked here: LoadUrkundenWahl falls back to the start
        // list on No and asks its own question about the open run.
        if (!k.fuerUrkunden && FrageAusscheidung(1))
            p.result = TModalResult::Retry;
        return p;
    }
    p.checksPassed = true;
    p.result = TModalResult::None;
    return p;
}

// The competition must be there. Without a data module the database stays an invalid default
// connection.
TRanglisteKontext RanglisteKontextAus(const TBefehlsKontext &c)
{
    const TBewerb &b = *c.bewerb;
    const TDisziplin &dz = b.disziplin[DisziplinSlot(c.disziplin)];
    TRanglisteKontext k;
    k.pruef.db = c.dm ? c.dm->cxnBewerb() : QSqlDatabase();
    k.pruef.typ = b.typ;
    k.pruef.disziplin = DisziplinIndex(c.disziplin);
    // At least one run, so that comparisons with the number of finished runs also work for a
    // discipline with 0 runs entered.
    k.pruef.durchgaenge = std::max(1, int(dz.durchgaenge));
    k.klassenwertung = b.klassenwertung;
    k.mannschaftswertung = b.mannschaftswertung;
    k.vereinAktiv = b.verein_aktiv;
    k.nationAktiv = b.nation_aktiv;
    k.punktewertung = b.punktewertung;
    k.supercombi = b.supercombi;
    k.austrian = c.austrian;
    k.skalenwertDamen = dz.ListenkopfItem(96);
    k.skalenwertHerren = dz.ListenkopfItem(97);
    k.bewerb = c.bewerb;
    k.dm = c.dm;
    return k;
}

TRanglisteWahl LoadRanglisteWahl(const TRanglisteKontext &k)
{
    TRanglisteWahl w;
    // The overall list comes first and the finished runs follow in order, so the index in this
    // list is the run number, with 0 for the overall list. GewaehlterDurchgang depends on it.
    w.durchgaenge << GesamtlisteText;
    w.calcModeSichtbar = k.austrian && !IsFISArt(k.pruef.typ);
    w.skalenwerteMoeglich = schuelerSkalenwert(k);
    // A variant skips the database checks and passes as it is: it gets only the overall list and
    // no loaded groupings.
    if (k.variante) {
        w.pruefung.checksPassed = true;
        return w;
    }
    const TListenPruefung p = ListenPruefung(k.pruef);
    w.pruefung = p;
    if (!p.checksPassed)
        return w;
    LoadRanglisteGruppierungen(k, w);
    // Preselections by list position: the points table for the club types, the F value otherwise;
    // race points where the competition scores points, the time gap otherwise.
    w.berechnungsschema = IsVereinsart(k.pruef.typ) ? 1 : 0;
    w.druckart = k.punktewertung ? 1 : 0;
    // Only finished runs are offered: with 2 of 3 finished the box holds the overall list, 1 and
    // 2.
    for (int n = 1; n <= p.maxFinishedRun; ++n)
        w.durchgaenge << QString::number(n);
    return w;
}

// Offers a grouping only where the competition uses it or at least one participant has a value for
// it. It needs no passed check, and LoadUrkundenWahl also calls it when no run is finished.
void LoadRanglisteGruppierungen(const TRanglisteKontext &k, TRanglisteWahl &w)
{
    const QSqlDatabase &db = k.pruef.db;
    // No grouping is always the first entry; the certificate dialog replaces exactly that position
    // in its sort choices.
    w.gruppierungen = {TGruppierung::Keine};
    if (k.klassenwertung) {
        if (count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) >= 1)
            w.gruppierungen.push_back(TGruppierung::Klasse);
        if (count(db,
                  QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblKlasse AS k "
                                 "ON t.klasse = k.id WHERE k.gruppe <> 0"))
            >= 1)
            w.gruppierungen.push_back(TGruppierung::Gruppe);
    }
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) >= 1)
        w.gruppierungen.push_back(TGruppierung::Kategorie);
    if (k.mannschaftswertung && !k.pruef.fuerUrkunden)
        w.gruppierungen.push_back(TGruppierung::Mannschaftsgruppe);

    // The order matters here: preselection and race-point groupings are taken before club and
    // association are added, so race points cannot be calculated per club or association.
    w.gruppierung = ListenGruppierungVorauswahl(k.pruef.typ, w.gruppierungen);
    w.rennpunkteGruppierungen = w.gruppierungen;
    w.rennpunkteGruppierung = w.gruppierung;
    if (k.vereinAktiv)
        w.gruppierungen.push_back(TGruppierung::Verein);
    if (k.nationAktiv)
        w.gruppierungen.push_back(TGruppierung::VerbandNation);
}

// Evenness compares several runs, so it is offered only for the overall list of a discipline with
// more than one run. It stands last, so the shorter list is a prefix of the full one.
QStringList BerechnungsmodusListe(int durchgang, int durchgaenge)
{
    QStringList l{BerechnungsmodusText(0), BerechnungsmodusText(1)};
    if (durchgang == 0 && durchgaenge > 1)
        l << BerechnungsmodusText(2);
    return l;
}

// Finds the text's number among all three modes and checks that the given list reaches that far.
// Evenness is 2; in a list of two entries 2 < 2 fails and the result is 0. An unknown or empty
// text ends at 3 and also gives 0.
int BerechnungsmodusIndex(const QStringList &liste, const QString &text)
{
    int i = 0;
    for (; i < 3; ++i)
        if (BerechnungsmodusText(i) == text)
            break;
    return i < int(liste.size()) ? i : 0;
}

// Race points belong to the overall list only, and scale values are a special case of them, so
// `skalenwerte` is never set without `rennpunkte`.
TRanglisteSicht RanglisteSicht(const TRanglisteKontext &k, int durchgang, int druckart)
{
    TRanglisteSicht s;
    s.rennpunkte = durchgang == 0 && druckart == 1;
    s.skalenwerte = s.rennpunkte && schuelerSkalenwert(k);
    return s;
}

// Returns the run that still has to be finished for this choice, or 0 when nothing stands in the
// way. With 1 of 2 runs finished the overall list gives 2, while run 1 gives 0. With -1 finished
// runs the lower bound makes it run 1.
int OffenerDurchgang(const TRanglisteFelder &f, int maxFinishedRun, int durchgaenge)
{
    if (f.durchgang > maxFinishedRun || (f.durchgang == 0 && maxFinishedRun < durchgaenge))
        return std::max(1, maxFinishedRun + 1);
    return 0;
}

TRanglisteOptions RanglisteOptionsAus(const TRanglisteFelder &f)
{
    TRanglisteOptions p;
    p.Gruppierung = f.gruppierung;
    p.RennpunkteGruppierung = f.rennpunkteGruppierung;
    p.Berechnungsschema = f.berechnungsschema;
    p.Durchgang = f.durchgang;
    p.Druckart = f.druckart;
    p.KeineNAS = f.keineNAS;
    // The mode is looked up by its text, since the box holds a list of changing length. A text
    // that matches none leaves mode 0.
    p.Berechnungsmodus = 0;
    for (int i = 0; i < 3; ++i)
        if (BerechnungsmodusText(i) == f.berechnungsmodus)
            p.Berechnungsmodus = i;
    return p;
}

// Brings a typed number into its plain form: " 007 " becomes "7". Text that is no integer, or one
// too large for int, becomes empty.
QString SkalenwertText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? QString::asprintf("%d", v) : QString();
}

// ---------------------------------------------------------------------------------------------

TRangliste::TRangliste(const TRanglisteKontext &k, QWidget *parent, std::function<std::pair<int, int>()> skalenwerte)
    : QDialog(parent), m_k(k)
{
    setWindowTitle(RanglisteCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The checks run before any widget is made and can show messages. The constructor still
    // completes when they fail, so the result must be looked at before the dialog is shown.
    m_wahl = LoadRanglisteWahl(k);

    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The tab order follows the order in which the widgets are created, so the calls below also
    // fix the way through the dialog.
    auto combo = [this](const QString &label, QLabel *&lbl, QComboBox *&cbb) {
        cbb = new QComboBox(this);
        lbl = new QLabel(label, this);
        lbl->setBuddy(cbb);
    };
    combo(tr("&Durchgang:"), lblDurchgang, cbbDurchgang);
    combo(tr("&Berechnungsmodus:"), lblCalcMode, cbbCalcMode);
    combo(tr("&Ausdruck mit:"), lblDruckart, cbbDruckart);
    combo(tr("&Gruppierung nach:"), lblGruppierung, cbbGruppierung);
    combo(tr("&Rennpunkte\n     berechnen pro:"), lblRennpunktePro, cbbRennpunktePro);
    combo(tr("     berechnen na&ch:"), lblBerechnungsschema, cbbBerechnungsschema);
    // Lets only digits through but sets no upper limit; an overlong number is caught by
    // SkalenwertText on leaving the field.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto edit = [this, digits](const QString &label, QLabel *&lbl, QLineEdit *&edt) {
        edt = new QLineEdit(this);
        edt->setValidator(digits);
        lbl = new QLabel(label, this);
        lbl->setBuddy(edt);
        connect(edt, &QLineEdit::editingFinished, edt, [edt] { edt->setText(SkalenwertText(edt->text())); });
    };
    edit(tr("&Skalenwert Damen:"), lblSWDamen, edtSWDamen);
    edit(tr("Skalenwert &Herren:"), lblSWHerren, edtSWHerren);
    chkKeineNAS = new QCheckBox(tr("&NAS unterdrücken"), this);
    // Takes the focus by mouse only, so Tab passes it by.
    chkKeineNAS->setFocusPolicy(Qt::ClickFocus);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    // Without this, Enter in a field would press a button, since buttons in a dialog are automatic
    // defaults.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setAutoDefault(false);

    int row = 0;
    for (auto [l, w] : {std::pair<QLabel *, QWidget *>{lblDurchgang, cbbDurchgang},
                        {lblCalcMode, cbbCalcMode},
                        {lblDruckart, cbbDruckart},
                        {lblGruppierung, cbbGruppierung},
                        {lblRennpunktePro, cbbRennpunktePro},
                        {lblBerechnungsschema, cbbBerechnungsschema},
                        {lblSWDamen, edtSWDamen},
                        {lblSWHerren, edtSWHerren}}) {
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, 2);
        ++row;
    }
    grid->addWidget(chkKeineNAS, row++, 1, 1, 2);
    grid->addWidget(btnSave, row, 1);
    grid->addWidget(btnCancel, row, 2);

    // The hidden box is still filled and read. Its text then stays at the first entry, so the
    // options get mode 0.
    lblCalcMode->setVisible(m_wahl.calcModeSichtbar);
    cbbCalcMode->setVisible(m_wahl.calcModeSichtbar);
    cbbDurchgang->addItems(m_wahl.durchgaenge);
    for (const QString &t : DruckartTexte())
        cbbDruckart->addItem(t);
    cbbDruckart->setCurrentIndex(m_wahl.druckart);
    FillGruppierungCombo(cbbGruppierung, m_wahl.gruppierungen, m_wahl.gruppierung);
    FillGruppierungCombo(cbbRennpunktePro, m_wahl.rennpunkteGruppierungen, m_wahl.rennpunkteGruppierung);
    for (const QString &t : BerechnungsschemaTexte())
        cbbBerechnungsschema->addItem(t);
    cbbBerechnungsschema->setCurrentIndex(m_wahl.berechnungsschema);
    cbbDurchgang->setCurrentIndex(0);

    // Connected only after the boxes are filled, so that filling them does not run the handlers on
    // a half-built state. The call further down makes up for it once.
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] { DurchgangGewechselt(); });
    connect(cbbDruckart, &QComboBox::currentIndexChanged, this, [this] { DurchgangGewechselt(); });
    connect(cbbRennpunktePro, &QComboBox::currentIndexChanged, this, [this] {
        // Scale values are computed per category: the grouping cannot be changed there.
        if (RanglisteSicht(m_k, GewaehlterDurchgang(), cbbDruckart->currentIndex()).skalenwerte) {
            // The inner comparison ends the recursion: setting the index fires this handler again,
            // which then finds the index in place. If the category is not offered, the first entry
            // is taken.
            const int i = std::max(0, cbbRennpunktePro->findData(int(TGruppierung::Kategorie)));
            if (cbbRennpunktePro->currentIndex() != i)
                cbbRennpunktePro->setCurrentIndex(i);
        }
    });
    connect(btnSave, &QPushButton::clicked, this, &TRangliste::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });

    DurchgangGewechselt();
    // Stored scale values have priority, and the callback is asked only when at least one is
    // missing. If only the men's value is missing, the women's keeps its stored text and the men's
    // takes `sw.second`; without a callback it is 0.
    if (RanglisteSicht(m_k, 0, cbbDruckart->currentIndex()).skalenwerte) {
        std::pair<int, int> sw{0, 0};
        if (skalenwerte && (m_k.skalenwertDamen.isEmpty() || m_k.skalenwertHerren.isEmpty()))
            sw = skalenwerte();
        edtSWDamen->setText(m_k.skalenwertDamen.isEmpty() ? QString::asprintf("%d", sw.first) : m_k.skalenwertDamen);
        edtSWHerren->setText(m_k.skalenwertHerren.isEmpty() ? QString::asprintf("%d", sw.second)
                                                            : m_k.skalenwertHerren);
    }
    // Carries the outcome of the failed check, No or Retry, to RunRanglisteDialog, which does not
    // show the dialog then.
    if (!m_wahl.pruefung.checksPassed)
        m_result = m_wahl.pruefung.result;
}

// An empty box has index -1 and counts as the overall list.
int TRangliste::GewaehlterDurchgang() const
{
    const int i = cbbDurchgang->currentIndex();
    return i <= 0 ? 0 : i;
}

void TRangliste::DurchgangGewechselt()
{
    const int durchgang = GewaehlterDurchgang();
    {
        // Blocked because a change of this box is connected to this same method and would call it
        // again. A single run always goes back to the time gap, as race points exist only for the
        // overall list.
        const QSignalBlocker block(cbbDruckart);
        if (durchgang != 0)
            cbbDruckart->setCurrentIndex(0);
        else if (cbbDruckart->currentIndex() < 0)
            cbbDruckart->setCurrentIndex(m_k.punktewertung ? 1 : 0);
    }
    // Read before the box is cleared, so that the chosen mode survives the refill where it is
    // still offered. Evenness falls back to running time on changing to a single run.
    const QString vorher = cbbCalcMode->currentText();
    const QStringList liste = BerechnungsmodusListe(durchgang, m_k.pruef.durchgaenge);
    const QSignalBlocker block(cbbCalcMode);
    cbbCalcMode->clear();
    cbbCalcMode->addItems(liste);
    cbbCalcMode->setCurrentIndex(BerechnungsmodusIndex(liste, vorher));
    Aktualisieren();
}

// The race-point fields are only greyed out, while the scale fields disappear altogether. Called
// last in DurchgangGewechselt, when run and print type have their final values.
void TRangliste::Aktualisieren()
{
    const TRanglisteSicht s = RanglisteSicht(m_k, GewaehlterDurchgang(), cbbDruckart->currentIndex());
    for (QWidget *w : {static_cast<QWidget *>(lblRennpunktePro), static_cast<QWidget *>(cbbRennpunktePro),
                       static_cast<QWidget *>(lblBerechnungsschema), static_cast<QWidget *>(cbbBerechnungsschema)})
        w->setEnabled(s.rennpunkte);
    for (QWidget *w : {static_cast<QWidget *>(lblSWDamen), static_cast<QWidget *>(edtSWDamen),
                       static_cast<QWidget *>(lblSWHerren), static_cast<QWidget *>(edtSWHerren)})
        w->setVisible(s.skalenwerte);
}

// An empty box gives index -1 or no grouping; both are mapped to the first value, so the options
// never hold a negative number.
TRanglisteFelder TRangliste::Felder() const
{
    TRanglisteFelder f;
    f.durchgang = GewaehlterDurchgang();
    f.berechnungsmodus = cbbCalcMode->currentText();
    f.druckart = std::max(0, cbbDruckart->currentIndex());
    f.gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    f.rennpunkteGruppierung = GewaehlteGruppierung(cbbRennpunktePro).value_or(TGruppierung::Keine);
    f.berechnungsschema = std::max(0, cbbBerechnungsschema->currentIndex());
    f.keineNAS = chkKeineNAS->isChecked();
    return f;
}

bool TRangliste::SkalenwerteGezeigt() const
{
    return RanglisteSicht(m_k, GewaehlterDurchgang(), cbbDruckart->currentIndex()).skalenwerte;
}

QString TRangliste::SkalenwertDamen() const { return SkalenwertText(edtSWDamen->text()); }
QString TRangliste::SkalenwertHerren() const { return SkalenwertText(edtSWHerren->text()); }

void TRangliste::Weiter()
{
    // Takes the focus out of an edit field, which ends its input. The two texts are normalised
    // again here, because F2 can arrive while the user is still typing.
    btnSave->setFocus();
    edtSWDamen->setText(SkalenwertText(edtSWDamen->text()));
    edtSWHerren->setText(SkalenwertText(edtSWHerren->text()));
    const TRanglisteFelder f = Felder();
    // Yes closes the dialog with Retry and builds no options. No leaves it open with the focus on
    // the run, so that a finished one can be chosen.
    if (const int offen = OffenerDurchgang(f, MaxFinishedRun(), m_k.pruef.durchgaenge)) {
        if (FrageAusscheidung(offen)) {
            m_result = TModalResult::Retry;
            done(QDialog::Rejected);
        } else {
            cbbDurchgang->setFocus();
        }
        return;
    }
    // The scale values typed are stored before the dialog closes: a failed save keeps it open,
    // and the competition in memory keeps what its file holds.
    if (m_k.bewerb && SkalenwerteGezeigt()) {
        const size_t slot = DisziplinSlot(m_k.pruef.disziplin);
        // Read from the edit fields, as TRanglisteFelder carries no scale values. An emptied field
        // is stored as empty text, and the next opening then fills it from the callback again.
        const QString damen = SkalenwertDamen(), herren = SkalenwertHerren();
        if (!SpeichereAufKopie(*m_k.bewerb, TBefehlsKontext{m_k.bewerb, m_k.dm}, [&](TBewerb &neu) {
                neu.disziplin[slot].SetListenkopfItem(96, damen);
                neu.disziplin[slot].SetListenkopfItem(97, herren);
            }))
            return;
    }
    // The options are set only on this path, after the open-run check and the saving; Result() is
    // Yes exactly when they are valid.
    m_options = RanglisteOptionsAus(f);
    m_result = TModalResult::Yes;
    accept();
}

// Keys that the shared dialog handling does not take go on to QDialog.
void TRangliste::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), SaveOrCancelKeys(this, btnSave, m_result)))
        QDialog::keyPressEvent(event);
}

// `options` is written only on Yes; with each other result the caller keeps its previous values.
// When the checks failed, their result is returned without showing the dialog.
TModalResult RunRanglisteDialog(const TRanglisteKontext &k, TRanglisteOptions &options, QWidget *parent,
                                std::function<std::pair<int, int>()> skalenwerte)
{
    TRangliste dlg(k, parent, std::move(skalenwerte));
    if (!dlg.ChecksPassed())
        return dlg.Result();
    dlg.exec();
    if (dlg.Result() == TModalResult::Yes)
        options = dlg.Options();
    return dlg.Result();
}
