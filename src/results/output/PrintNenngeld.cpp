/*
 * Groups the participants of a discipline by club, nation or team, adds up their entry fees, and
 * prints a confirmation list with a summary of the groups. The dialog loads the groups and yields
 * the indices of those to print; PrintNenngeld hands the report two row sources that share one
 * TNenngeldListe. Building the first source runs BerechneNenngeld, and the second reads the sums
 * found there. A group is known by its position in the sorted vector, so that order must hold from
 * loading to printing.
 */
#include "results/output/PrintNenngeld.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "core/TimeUtils.h"
#include "core/WertListe.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/AuswahlListen.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDate>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

using namespace Rpt;

namespace {

// These texts are both the entries of the combo box and the keys NenngeldArtAus compares; a text
// it does not know counts as a club grouping.
const QString kNation = QStringLiteral("Nation / Verband / Gau");
const QString kVerein = QStringLiteral("Verein");
const QString kMannschaft = QStringLiteral("Mannschaft");

// The result is spliced into SQL as a column name, which cannot be a bound parameter, so it must
// come from this fixed set.
QString Spalte(TNenngeldArt art)
{
    switch (art) {
    case TNenngeldArt::Nation: return QStringLiteral("nation");
    case TNenngeldArt::Mannschaft: return QStringLiteral("mname");
    case TNenngeldArt::Verein: break;
    }
    return QStringLiteral("verein");
}

// Turns a currency value into integer ten-thousandths, so 12.5 becomes 125000. Truncating the
// double product could lose one unit, hence the rounding.
qint64 Betrag(const QVariant &v) { return std::llround(VarToCurrNull(v) * 10000.0); }

} // namespace

// The order matters because the dialog preselects the last entry: the team with a team ranking,
// otherwise the club, and the nation for a FIS type without a team ranking.
QStringList NenngeldGruppierungen(const TBewerb &b)
{
    QStringList out = {kNation};
    if (!IsFISArt(b.typ))
        out << kVerein;
    if (b.mannschaftswertung)
        out << kMannschaft;
    return out;
}

TNenngeldArt NenngeldArtAus(const QString &g)
{
    if (g == kNation)
        return TNenngeldArt::Nation;
    if (g == kMannschaft)
        return TNenngeldArt::Mannschaft;
    return TNenngeldArt::Verein;
}

// The sign is printed on its own because integer division would lose it below one unit: -5000
// gives 50 cents and the text "-0,50". Hundredths are padded, so 120500 becomes "12,05".
QString NenngeldBetrag(qint64 betrag)
{
    // Exact: whole units and hundredths from the fixed-point value, rounded half away from zero.
    const qint64 cents = (std::llabs(betrag) + 50) / 100;
    return QStringLiteral("%1%2,%3")
        .arg(betrag < 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Start numbers are not asked for here, so a group whose active members have none still appears
// and ends with a count of 0 in the summary. Sums and counts stay 0 until BerechneNenngeld fills
// them.
std::vector<TNenngeldGruppe> LadeNenngeldGruppen(const QSqlDatabase &db, int disziplin, TNenngeldArt art)
{
    const QString col = Spalte(art);
    // Empty text is as missing as NULL: one group "(ohne Angabe)" that also gets its rows. Case and
    // blanks do not make a club of their own; a club or nation is named in its one spelling.
    std::optional<TWertListe> werte;
    if (art != TNenngeldArt::Mannschaft)
        werte.emplace(db, col);
    // The selected column is not aggregated, so SQLite returns the spelling of an arbitrary row of
    // the group; the loop below settles the name. The coalesce puts NULL into the same group as an
    // empty key.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT ") + col
                             + QStringLiteral(" FROM tblTeilnehmer AS t"
                                              " LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id WHERE ")
                             + AktivColumns[DisziplinSlot(disziplin)] + QStringLiteral(" GROUP BY coalesce(GERMAN_KEY(")
                             + col + QStringLiteral("), '')"));
    std::vector<TNenngeldGruppe> out;
    const QString ohne = LoadStr(Msg::OhneAngabe);
    while (DbNext(q)) {
        const QString text = VarToStrNull(q.value(0));
        TNenngeldGruppe g;
        const int pos = werte ? werte->Position(text) : -1;
        g.name = pos >= 0                               ? werte->Text(pos)
            : SqliteCollation::GroupKey(text).isEmpty() ? ohne
                                                        : SqliteCollation::TidyBlanks(text);
        out.push_back(g);
    }
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // From here on the position is the group's identity: the dialog uses it as entry id, and
    // gedruckt and TNenngeldLaeufer::gruppe refer to it. Sorting again later would make them point
    // at other groups.
    std::stable_sort(out.begin(), out.end(), [&](const TNenngeldGruppe &a, const TNenngeldGruppe &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

void BerechneNenngeld(const QSqlDatabase &db, const TBewerb &b, int disziplin, TNenngeldArt art,
                      const std::vector<int> &gedruckt, TNenngeldListe &liste)
{
    const size_t d = DisziplinSlot(disziplin);
    const QString col = Spalte(art);
    const QString stn = StartnrColumns[d];
    // Bound twice in the query below, for a missing group and for a missing class. The fee column
    // yields -1 without a class, which makes the loop take the competition's fee.
    const QString ohne = LoadStr(Msg::OhneAngabe);
    // A class id of NULL is no class, like 0.
    QSqlQuery q = DbExec(
        db,
        QStringLiteral("SELECT ") + stn + QStringLiteral(" AS id, nachname, vorname, CASE WHEN coalesce(GERMAN_KEY(")
            + col + QStringLiteral("), '') = '' THEN ? ELSE ") + col
            + QStringLiteral(" END AS grp, CASE WHEN coalesce(klasse, 0) = 0 THEN ? ELSE klname END AS klsname,"
                             " CASE WHEN coalesce(klasse, 0) = 0 THEN -1 ELSE k.nenngeld END AS betrag"
                             " FROM tblTeilnehmer AS t LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id"
                             " LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id WHERE ")
            + AktivColumns[d] + QStringLiteral(" AND ") + stn
            + QStringLiteral(" > 0 ORDER BY GERMAN_KEY(grp) COLLATE GERMAN, id, nachname, vorname"),
        {ohne, ohne});
    // The row loop adds to these fields, so a second build of the same list would otherwise count
    // the earlier sums again.
    for (TNenngeldGruppe &g : liste.gruppen) {
        g.summe = 0;
        g.anzahl = 0;
    }
    liste.zeilen.clear();
    const std::set<int> druck(gedruckt.begin(), gedruckt.end());
    // A negative fee of the competition counts as 0. As negative class fees are replaced by this
    // value, no amount below 0 enters the sums.
    const qint64 standard = std::max<qint64>(0, b.nenngeld);
    // Groups by their key: a club's rows find it without comparing with every club before it.
    QHash<QString, int> gruppeNach;
    // Names and rows are folded in the same way, so a row finds its group even when its spelling
    // differs from the one chosen as name. Should two groups share a key, insert keeps the later
    // index.
    for (int i = 0; i < int(liste.gruppen.size()); ++i)
        gruppeNach.insert(SqliteCollation::GroupKey(liste.gruppen[size_t(i)].name), i);
    QString voriger; // the rows come by group: looked up where it changes
    int gi = -1;
    bool gesucht = false;
    int vorige = -1;
    int lfdnr = 0;
    while (DbNext(q)) {
        // A class fee of 0 is kept and adds nothing. The -1 from the query becomes -10000 here and
        // is replaced, with a competition fee of 125000, by 125000.
        qint64 fee = Betrag(q.value(QStringLiteral("betrag")));
        if (fee < 0)
            fee = standard;
        const QString grp = VarToStrNull(q.value(QStringLiteral("grp")));
        // gesucht forces the lookup on the first row, because voriger is still null and a null
        // QString equals an empty one.
        if (!gesucht || grp != voriger) {
            gi = gruppeNach.value(SqliteCollation::GroupKey(grp), -1);
            voriger = grp;
            gesucht = true;
        }
        if (gi < 0)
            continue;
        TNenngeldGruppe &g = liste.gruppen[size_t(gi)];
        // Added before the test for printed groups, so the summary and the totals also cover
        // groups that were not chosen.
        g.summe += fee;
        ++g.anzahl;
        if (!druck.count(gi))
            continue;
        TNenngeldLaeufer l;
        // Counts by group index and not by text, so another spelling does not restart the
        // numbering: groups 2, 2, 5 get 1, 2, 1. This relies on the query keeping the rows of a
        // group together.
        lfdnr = gi == vorige ? lfdnr + 1 : 1;
        vorige = gi;
        l.lfdnr = lfdnr;
        l.startnr = VarToIntNull(q.value(QStringLiteral("id")));
        l.nachname = VarToStrNull(q.value(QStringLiteral("nachname")));
        l.vorname = VarToStrNull(q.value(QStringLiteral("vorname")));
        l.klasse = VarToStrNull(q.value(QStringLiteral("klsname")));
        l.gruppe = gi;
        l.nenngeld = fee;
        liste.zeilen.push_back(l);
    }
    liste.gesamtAnzahl = 0;
    liste.gesamtNenngeld = 0;
    for (const TNenngeldGruppe &g : liste.gruppen) {
        liste.gesamtAnzahl += g.anzahl;
        liste.gesamtNenngeld += g.summe;
    }
}

namespace {

// The order of the calls fixes the column order, and writeRow has to write its values in that
// order with matching types.
void AddColumn(QVector<ColumnDef> &cols, const char *name, ColumnType type)
{
    ColumnDef c;
    c.name = QLatin1String(name);
    c.type = type;
    cols.append(c);
}

double Geld(qint64 v) { return double(v) / 10000.0; }

} // namespace

// The sums go into this function's own copy of the groups, so the dialog's list stays as it was.
// The lambdas below capture locals by reference, so the connections are valid only until this
// function returns.
bool PrintNenngeld(const TBefehlsKontext &c, TNenngeldArt art, std::vector<TNenngeldGruppe> gruppen,
                   const std::vector<int> &gedruckt, ReportProject &project)
{
    if (!c.bewerb || !c.dm)
        return false;
    const TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    const TDisziplin &dz = b.disziplin[size_t(d)];

    TNenngeldListe liste;
    liste.gruppen = std::move(gruppen);
    bool gebaut = false;

    TListConnection zeilen(QStringLiteral("rvcxnNenngeld1"));
    AddColumn(zeilen.columns, "grp", ColumnType::Text);
    AddColumn(zeilen.columns, "lfdnr", ColumnType::Integer);
    AddColumn(zeilen.columns, "id", ColumnType::Integer);
    AddColumn(zeilen.columns, "nachname", ColumnType::Text);
    AddColumn(zeilen.columns, "vorname", ColumnType::Text);
    AddColumn(zeilen.columns, "klasse", ColumnType::Text);
    AddColumn(zeilen.columns, "nenngeld", ColumnType::Float);
    AddColumn(zeilen.columns, "nenngeldsumme", ColumnType::Float);
    // The two totals are set here and not with the other parameters because they do not exist
    // until the rows are computed.
    zeilen.build = [&] {
        WaitCursor wait;
        BerechneNenngeld(c.dm->cxnBewerb(), b, d, art, gedruckt, liste);
        gebaut = true;
        project.setParam(QStringLiteral("HDR2"), QString::number(liste.gesamtAnzahl));
        project.setParam(QStringLiteral("HDR3"), NenngeldBetrag(liste.gesamtNenngeld));
    };
    // The groups and their sums are kept, since the summary source reads them too.
    zeilen.release = [&] {
        liste.zeilen.clear();
        gebaut = false;
    };
    zeilen.count = [&] { return gebaut ? int(liste.zeilen.size()) : -1; };
    zeilen.writeRow = [&](int i, RowWriter &w) {
        const TNenngeldLaeufer &l = liste.zeilen[size_t(i)];
        const TNenngeldGruppe &g = liste.gruppen[size_t(l.gruppe)];
        w.writeText(g.name);
        w.writeInteger(l.lfdnr);
        w.writeInteger(l.startnr);
        w.writeText(l.nachname);
        w.writeText(l.vorname);
        w.writeText(l.klasse);
        w.writeFloat(Geld(l.nenngeld));
        w.writeFloat(Geld(g.summe));
    };

    // Has no build of its own: it shows the sums as zeilen.build left them, and before that has
    // run, those of the groups passed in. Its rows cover every group, printed or not.
    TListConnection summen(QStringLiteral("rvcxnNenngeld2"));
    AddColumn(summen.columns, "lfdnr", ColumnType::Integer);
    AddColumn(summen.columns, "grpname", ColumnType::Text);
    AddColumn(summen.columns, "anzahl", ColumnType::Integer);
    AddColumn(summen.columns, "nenngeldsumme", ColumnType::Float);
    summen.count = [&] { return int(liste.gruppen.size()); };
    summen.writeRow = [&](int i, RowWriter &w) {
        const TNenngeldGruppe &g = liste.gruppen[size_t(i)];
        w.writeInteger(i + 1);
        w.writeText(g.name);
        w.writeInteger(g.anzahl);
        w.writeFloat(Geld(g.summe));
    };

    TReportAuftrag auftrag;
    auftrag.report = QStringLiteral("rptNenngeld");
    auftrag.kontext = c;
    TCommonParamOptions common;
    common.which = cpBewerbsbezeichnung;
    auftrag.common = common;
    const double datum = dz.datum_rangliste != 0 ? dz.datum_rangliste : DateToDateTime(QDate::currentDate());
    QString hdr4 = QStringLiteral("Nation");
    if (!IsFISArt(b.typ))
        hdr4 = art == TNenngeldArt::Nation    ? QStringLiteral("Verband/Gau")
            : art == TNenngeldArt::Mannschaft ? QStringLiteral("Mannschaft")
                                              : QStringLiteral("Verein");
    auftrag.parameter = {{QStringLiteral("HDR1"),
                          dz.ListenkopfItem(LkDisziplinName) + QStringLiteral(" in ") + b.ort + QStringLiteral(" (")
                              + b.nation + QStringLiteral(") am ") + DateToStr(datum)},
                         {QStringLiteral("HDR4"), hdr4}};
    auftrag.connections = {&zeilen, &summen};
    auftrag.extraPages = {QStringLiteral("rptNenngeld.Page2")};
    return RunReport(auftrag, project);
}

// ---- dialog ---------------------------------------------------------------------------------

TNenngeldDruck::TNenngeldDruck(const QSqlDatabase &db, const TBewerb &b, int disziplin, QWidget *parent)
    : QDialog(parent), m_db(db), m_bewerb(b), m_disziplin(DisziplinIndex(disziplin))
{
    setWindowTitle(LoadStr(Msg::DlgNenngeldbestaetigung));
    cbbGruppierung = new QComboBox(this);
    auto *lblGruppierung = new QLabel(tr("&Gruppierung nach:"), this);
    lblGruppierung->setBuddy(cbbGruppierung);
    chkEinzeldruck = new QCheckBox(tr("  &Einzeldruck"), this);
    auswahl = new TAuswahlListen(tr("verfügbare Gruppierungen:  (F11)"), tr("ausgewählte Gruppierungen:  (F12)"), {},
                                 {}, TAuswahlSortierung::NachCaption, this);
    btnDrucken = new QPushButton(tr("Drucken (F2)"), this);
    btnAbbrechen = new QPushButton(tr("Abbrechen (Esc)"), this);
    for (QPushButton *p : {btnDrucken, btnAbbrechen})
        p->setAutoDefault(false);
    connect(chkEinzeldruck, &QCheckBox::toggled, this, [this] { chkEinzeldruckClick(); });
    connect(btnDrucken, &QPushButton::clicked, this, &TNenngeldDruck::btnDruckenClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *kopf = new QHBoxLayout;
    kopf->addWidget(lblGruppierung);
    kopf->addWidget(cbbGruppierung, 1);
    kopf->addWidget(chkEinzeldruck);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(btnDrucken);
    knoepfe->addWidget(btnAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kopf);
    layout->addWidget(auswahl, 1);
    layout->addLayout(knoepfe);
    resize(560, 420);

    const int aktive = VarToIntNull(
        DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + AktivColumns[size_t(m_disziplin)]));
    // Returns before the groups are loaded and the timer is started, so the caller has to ask
    // Leer() before exec().
    if (aktive == 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        m_leer = true;
        return;
    }
    cbbGruppierung->addItems(NenngeldGruppierungen(b));
    // Chosen before the signal is connected, so the groups are loaded once by the explicit call
    // and not a second time by the slot.
    cbbGruppierung->setCurrentIndex(cbbGruppierung->count() - 1);
    cbbGruppierungChange();
    connect(cbbGruppierung, &QComboBox::currentIndexChanged, this, [this] { cbbGruppierungChange(); });
    auswahl->hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &TNenngeldDruck::TimerTick);
    m_timer->start();
    TimerTick();
}

// Kind, groups and entries are replaced together because the entry ids are indices into m_gruppen;
// an entry kept from the previous grouping would name another group.
void TNenngeldDruck::cbbGruppierungChange()
{
    m_art = NenngeldArtAus(cbbGruppierung->currentText());
    m_gruppen = LadeNenngeldGruppen(m_db, m_disziplin, m_art);
    std::vector<TAuswahlEintrag> eintraege;
    for (int i = 0; i < int(m_gruppen.size()); ++i)
        eintraege.push_back({i, m_gruppen[size_t(i)].name, QString()});
    auswahl->SetEintraege(eintraege);
}

void TNenngeldDruck::chkEinzeldruckClick()
{
    auswahl->setVisible(chkEinzeldruck->isChecked());
    TimerTick();
}

std::vector<int> TNenngeldDruck::Gedruckt() const { return auswahl->RechtsIds(); }

void TNenngeldDruck::btnDruckenClick()
{
    // The button state may be one timer interval old, and the save key arrives here without
    // passing through the button, so the state is worked out anew first.
    TimerTick();
    if (!btnDrucken->isEnabled())
        return;
    // Without single printing every group is meant; moving them to the right makes Gedruckt()
    // return them.
    if (!chkEinzeldruck->isChecked())
        auswahl->MoveAllRight();
    accept();
}

void TNenngeldDruck::TimerTick()
{
    const bool einzeln = chkEinzeldruck->isChecked();
    btnDrucken->setEnabled(einzeln ? auswahl->RechtsCount() > 0 : auswahl->LinksCount() > 0);
    // Still null during the first tick from the constructor, as the caller sets it afterwards. A
    // focused widget without a tooltip clears the hint.
    if (StatusPanel) {
        QWidget *w = focusWidget();
        StatusPanel->setText(w ? w->toolTip() : QString());
    }
}

// HandleDialogKey sees the key first, and true ends the handling. F11 and F12 are swallowed even
// when a modifier is held or the lists are hidden.
void TNenngeldDruck::keyPressEvent(QKeyEvent *event)
{
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] { btnDruckenClick(); }}))
        return;
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_F11:
        if (plain && auswahl->isVisible())
            auswahl->FocusLinks();
        return;
    case Qt::Key_F12:
        if (plain && auswahl->isVisible())
            auswahl->FocusRechts();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return; // not on to the dialog's default button from a move button
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void RunNenngeldCommand(QWidget *parent, QLabel *status)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    try {
        TNenngeldDruck dlg(c.dm->cxnBewerb(), *c.bewerb, c.disziplin, parent);
        dlg.StatusPanel = status;
        if (dlg.Leer())
            return;
        // The earlier value is put back rather than false, so a surrounding modal dialog keeps its
        // flag.
        const bool before = ModalDialogActive;
        ModalDialogActive = true;
        const int r = dlg.exec();
        ModalDialogActive = before;
        if (r != QDialog::Accepted)
            return;
        PrintNenngeld(c, dlg.Art(), dlg.Gruppen(), dlg.Gedruckt());
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
