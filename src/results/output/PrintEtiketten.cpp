/*
 * Prints labels or start cards for the active participants of one discipline. RunEtikettenCommand
 * shows the dialog, then passes its grouping and optional id list to PrintEtiketten, which builds
 * the SQL with EtikettenQuery, hands it to a TEtikettConnection and runs the report. The dialog
 * fills its pick list from the same query, so the offered ids and the printed rows obey one
 * condition. Grouping and single printing exclude each other: ticking the box resets and locks the
 * grouping.
 */
#include "results/output/PrintEtiketten.h"

#include "core/ui/GruppierungCombo.h"
#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "platform/UserDialogs.h"
#include "results/output/AuswahlListen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

using namespace Rpt;

namespace {

// EtikettenQuery accepts only these values, so whatever EtikettenGruppierungen offers must also
// stand here.
constexpr TGruppierung EtikettenGruppierungsArten[] = {TGruppierung::Keine, TGruppierung::Klasse, TGruppierung::Gruppe,
                                                       TGruppierung::Kategorie};

int Count(const QSqlDatabase &db, const QString &sql) { return VarToIntNull(DbScalar(db, sql)); }

// With `supercombi` one points column serves every discipline. The result is spliced into the SQL
// as a column name, both as output and as sort key.
QString PunkteSpalte(const TBewerb &b, int d)
{
    return b.supercombi ? QStringLiteral("pktesc") : PunkteColumns[DisziplinSlot(d)];
}

} // namespace

std::vector<TGruppierung> EtikettenGruppierungen(const QSqlDatabase &db, const TBewerb &b)
{
    // Keine comes first and without a condition: the list is never empty, and chkEinzeldruckClick
    // returns to index 0 of the combo filled from it.
    std::vector<TGruppierung> out = {TGruppierung::Keine};
    if (b.klassenwertung) {
        if (Count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) >= 1)
            out.push_back(TGruppierung::Klasse);
        // A participant has no group of its own but gets it through the class, hence the inner
        // join: without a class it cannot count here.
        if (Count(db,
                  QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblKlasse AS k"
                                 " ON t.klasse = k.id WHERE gruppe <> 0"))
            >= 1)
            out.push_back(TGruppierung::Gruppe);
    }
    // Independent of class evaluation, because the category is read from the participant's own
    // `sex` column.
    if (Count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) >= 1)
        out.push_back(TGruppierung::Kategorie);
    return out;
}

QString EtikettenQuery(const TBewerb &b, int disziplin, TGruppierung gruppierung, bool nachStartnummer)
{
    // Checked first, since a value unknown to the chain below would leave `key` empty and silently
    // give an ungrouped list.
    PruefeGruppierung(EtikettenGruppierungsArten, gruppierung, "Etiketten");
    const size_t d = DisziplinSlot(disziplin);
    // Each key brings its own trailing comma, so that Keine can simply leave it empty. SQLite
    // sorts NULL first, so participants without a class or group lead a list grouped that way; a
    // missing `sex` falls into ELSE 2 and comes last.
    QString key;
    if (gruppierung == TGruppierung::Gruppe)
        key = QStringLiteral("g.sortpos, ");
    else if (gruppierung == TGruppierung::Klasse)
        key = QStringLiteral("k.sortpos, ");
    else if (gruppierung == TGruppierung::Kategorie)
        key = QStringLiteral("CASE WHEN upper(sex) = 'W' THEN 0 WHEN upper(sex) = 'M' THEN 1 ELSE 2 END, ");
    const QString punkte = PunkteSpalte(b, disziplin);
    // Klasse with start numbers, for example, sorts by k.sortpos, then the discipline's start
    // number column, then t.id. The id makes the order unique when numbers or points are equal.
    const QString second = (nachStartnummer ? StartnrColumns[d] : punkte) + QStringLiteral(", ");
    // The outer joins keep participants without a class, or with a class outside any group; their
    // klname or grpname is then NULL. TEtikettConnection looks the columns up by name, so the
    // aliases `startnr` and `punkte` must stay.
    return QStringLiteral("SELECT t.id, code, nachname, vorname, jahrgang, verein, nation, klname, grpname, ")
        + StartnrColumns[d] + QStringLiteral(" AS startnr, ") + punkte
        + QStringLiteral(" AS punkte FROM tblTeilnehmer AS t LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id"
                         " LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id WHERE ")
        + AktivColumns[d] + QStringLiteral(" ORDER BY ") + key + second + QStringLiteral("t.id");
}

QString BewerbsartText(int typ)
{
    if (typ == BaFISDamen)
        return QStringLiteral("FIS Damen");
    if (typ == BaFISHerren)
        return QStringLiteral("FIS Herren");
    if (typ == BaVereinsBewerb)
        return QStringLiteral("VEREIN");
    // The remaining types are assembled: the first matching kind adds its part, then the points
    // suffix follows independently. A pupils' type with points grows from "RKB" to "RKB-Schüler"
    // to "RKB-Schüler-Punkte".
    QString t = QStringLiteral("RKB");
    if (IsBesterDGArt(typ))
        t += QStringLiteral("-VS");
    else if (IsSchuelerart(typ))
        t += QStringLiteral("-Schüler");
    else if (IsRodelart(typ))
        t += QStringLiteral("Rodeln");
    if (IsVerbandsartMitPunkten(typ) || typ == BaRodelnMitPunkten)
        t += QStringLiteral("-Punkte");
    return t;
}

// Only sets up the columns and callbacks; the query runs when `build` is called. The callbacks
// capture `this`, so the object has to stay in place until the report is done.
TEtikettConnection::TEtikettConnection(const QSqlDatabase &db, const QString &query,
                                       std::optional<std::vector<int>> einzeln)
    : TListConnection(QStringLiteral("rvcxnEtikett"))
{
    auto add = [this](const char *name, ColumnType type) {
        ColumnDef c;
        c.name = QLatin1String(name);
        c.type = type;
        columns.append(c);
    };
    // The order is a contract with `writeRow`, which writes 1 + 4 + 1 + 4 + 1 = 11 values by
    // position. Some names differ from the query's: jahrgang becomes `jg`, klname `klasse`,
    // grpname `gruppe` and nation `nvg`.
    add("id", ColumnType::Integer);
    for (const char *c : {"startnr", "code", "nachname", "vorname"})
        add(c, ColumnType::Text);
    add("jg", ColumnType::Integer);
    for (const char *c : {"klasse", "gruppe", "verein", "nvg"})
        add(c, ColumnType::Text);
    add("punkte", ColumnType::Float);

    build = [this, db, query, einzeln] {
        // Without this a second build would append the rows again.
        m_rows.clear();
        QSqlQuery q = DbExec(db, query);
        if (!einzeln) {
            while (DbNext(q))
                m_rows.append(q.record());
            return;
        }
        // A selection gives up the query's order for ascending ids: 12, 5, 9 with 9 no longer
        // active yields 5, 12.
        std::unordered_map<int, QSqlRecord> byId;
        while (DbNext(q))
            byId.emplace(VarToIntNull(q.value(0)), q.record());
        std::vector<int> ids = *einzeln;
        std::sort(ids.begin(), ids.end());
        // A participant deleted since the selection prints nothing rather than someone else.
        for (int id : ids)
            if (auto it = byId.find(id); it != byId.end())
                m_rows.append(it->second);
    };
    release = [this] { m_rows.clear(); };
    count = [this] { return int(m_rows.size()); };
    // The position in this list is the number passed to `v` below, so both change together, and in
    // step with `columns`.
    const TSpalten v{"id",     "startnr", "code",   "nachname", "vorname", "jahrgang",
                     "klname", "grpname", "verein", "nation",   "punkte"};
    writeRow = [this, v](int i, RowWriter &w) {
        if (i < 0 || i >= m_rows.size())
            return;
        const QSqlRecord &r = m_rows[i];
        w.writeInteger(VarToIntNull(v(r, 0)));
        w.writeText(StartnrText(v(r, 1)));
        for (int c = 2; c < 5; ++c)
            w.writeText(VarToStrNull(v(r, c)));
        w.writeInteger(VarToIntNull(v(r, 5)));
        for (int c = 6; c < 10; ++c)
            w.writeText(VarToStrNull(v(r, c)));
        WritePunkteFloat(w, VarToFloatNull(v(r, 10)));
    };
}

bool PrintEtiketten(const TBefehlsKontext &c, bool startkarten, TGruppierung gruppierung,
                    const std::optional<std::vector<int>> &einzeln, ReportProject &project)
{
    if (!c.bewerb || !c.dm)
        return false;
    const TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    const TDisziplin &dz = b.disziplin[size_t(d)];
    TReportAuftrag auftrag;
    auftrag.report = startkarten ? QStringLiteral("rptStartkarten") : QStringLiteral("rptEtiketten");
    TCommonParamOptions common;
    common.which = cpBewerbsbezeichnung | cpDisziplin | cpDatumOrt | cpDruckzeit | cpCopyright;
    common.bezeichnungEinzeilig = true;
    common.disziplinGross = true;
    auftrag.kontext = c;
    auftrag.common = common;
    auftrag.parameter = {
        {QStringLiteral("HDR1"), !IsFISArt(b.typ) ? QStringLiteral("Verband:") : QStringLiteral("Nation:")},
        {QStringLiteral("HDR2"), BewerbsartText(b.typ) + QStringLiteral("  ") + dz.ListenkopfItem(LkDisziplinName)}};

    // A single start number above 0 in this discipline switches the sort from points to start
    // numbers. NULL fails the comparison and does not count.
    const bool nachStartnummer =
        Count(c.dm->cxnBewerb(),
              QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE 0 < ") + StartnrColumns[size_t(d)])
        >= 1;
    // `auftrag` keeps only the address, so the connection must live until RunReport returns.
    TEtikettConnection connection(c.dm->cxnBewerb(), EtikettenQuery(b, d, gruppierung, nachStartnummer), einzeln);
    auftrag.connections = {&connection};
    // Captures locals by reference and is therefore valid only while this function is running.
    if (startkarten)
        auftrag.anpassen = [&](TReportRun &run) {
            Component *page = run.page();
            if (!page)
                return;
            // A field that is absent or not a text is passed over, so a report layout may do
            // without it.
            auto empty = [&](const char *name) {
                Component *c = project.findComponent(page, QLatin1String(name));
                if (c && c->kind == Kind::Text)
                    c->text.clear();
            };
            // With a single run both run captions go, not just the second.
            if (dz.durchgaenge == 1) {
                empty("txtDG1");
                empty("txtDG2");
            }
            if (!b.punktewertung)
                empty("txtWKP");
        };
    return RunReport(auftrag, project);
}

// ---- dialog ---------------------------------------------------------------------------------

TEtikettenDruck::TEtikettenDruck(const QSqlDatabase &db, const TBewerb &b, int disziplin, bool startkarten,
                                 QWidget *parent)
    : QDialog(parent), m_db(db), m_bewerb(b), m_disziplin(DisziplinIndex(disziplin))
{
    setWindowTitle(LoadStr(startkarten ? Msg::DlgDruckStartkarten : Msg::DlgDruckEtiketten));
    cbbGruppierung = new QComboBox(this);
    auto *lblGruppierung = new QLabel(tr("&Gruppierung nach:"), this);
    lblGruppierung->setBuddy(cbbGruppierung);
    chkEinzeldruck = new QCheckBox(tr("  &Einzeldruck"), this);
    auswahl = new TAuswahlListen(tr("verfügbare Teilnehmer:  (F11)"), tr("ausgewählte Teilnehmer:  (F12)"),
                                 {tr("IDNr."), tr("Name")}, {tr("IDNr"), tr("Name")}, TAuswahlSortierung::NachId, this);
    btnDrucken = new QPushButton(tr("Drucken (F2)"), this);
    btnAbbrechen = new QPushButton(tr("Abbrechen (Esc)"), this);
    // Qt makes push buttons in a dialog auto-default, which would let Enter trigger one of them.
    for (QPushButton *p : {btnDrucken, btnAbbrechen})
        p->setAutoDefault(false);
    connect(chkEinzeldruck, &QCheckBox::toggled, this, [this] { chkEinzeldruckClick(); });
    connect(btnDrucken, &QPushButton::clicked, this, &TEtikettenDruck::btnDruckenClick);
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
    resize(620, 460);

    const int aktive =
        Count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + AktivColumns[size_t(m_disziplin)]);
    // The widgets exist by now, but the combo stays unfilled and the timer is never created. The
    // caller has to ask Leer() before exec().
    if (aktive == 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        m_leer = true;
        return;
    }
    FillGruppierungCombo(cbbGruppierung, EtikettenGruppierungen(db, b), TGruppierung::Keine);
    auswahl->hide();
    // The print button depends on the pick list and the hint on the focus, and neither is
    // connected to a signal here, so both are polled every 300 ms. The direct call sets the first
    // state without that delay.
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &TEtikettenDruck::TimerTick);
    m_timer->start();
    TimerTick();
}

std::optional<std::vector<int>> TEtikettenDruck::Einzeln() const
{
    // No value means everybody; an empty vector would mean nobody. TimerTick keeps the latter from
    // being printed by disabling the button.
    if (!chkEinzeldruck->isChecked())
        return std::nullopt;
    return auswahl->RechtsIds();
}

void TEtikettenDruck::LadeTeilnehmer()
{
    const bool mitStartnr = false; // the order of the list does not matter here, the ids do
    // Using the label query restricts the offer to the participants who can be printed.
    QSqlQuery q = DbExec(m_db, EtikettenQuery(m_bewerb, m_disziplin, TGruppierung::Keine, mitStartnr));
    std::vector<TAuswahlEintrag> eintraege;
    while (DbNext(q)) {
        TAuswahlEintrag e;
        e.id = VarToIntNull(q.value(QStringLiteral("id")));
        e.caption = FormatZahl(e.id);
        e.name = VarToStrNull(q.value(QStringLiteral("nachname"))) + QStringLiteral(", ")
            + VarToStrNull(q.value(QStringLiteral("vorname")));
        eintraege.push_back(e);
    }
    auswahl->SetEintraege(eintraege);
    // Set last, so that a query that throws is tried again at the next tick of the box.
    m_geladen = true;
}

void TEtikettenDruck::chkEinzeldruckClick()
{
    const bool ein = chkEinzeldruck->isChecked();
    if (ein) {
        // The participants are queried once per dialog, on the first tick; later ticks reuse the
        // loaded entries.
        if (!m_geladen)
            LadeTeilnehmer();
        else
            auswahl->AlleZurueck();
    }
    auswahl->setVisible(ein);
    // Single printing sorts by id, so a grouping would have no effect.
    cbbGruppierung->setEnabled(!ein);
    cbbGruppierung->setCurrentIndex(0);
    TimerTick();
}

void TEtikettenDruck::btnDruckenClick()
{
    // The save key calls this method directly and bypasses the disabled button, so the state is
    // tested here too.
    if (!btnDrucken->isEnabled())
        return;
    // Stored before accept(), because the caller reads Gruppierung() once exec() has returned.
    m_gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    accept();
}

void TEtikettenDruck::TimerTick()
{
    btnDrucken->setEnabled(!chkEinzeldruck->isChecked() || auswahl->RechtsCount() > 0);
    // Still null during the constructor's first tick, since the caller assigns it afterwards.
    if (StatusPanel) {
        QWidget *w = focusWidget();
        StatusPanel->setText(w ? w->toolTip() : QString());
    }
}

void TEtikettenDruck::keyPressEvent(QKeyEvent *event)
{
    // The button state may be up to one timer interval old, so it is refreshed before the key acts
    // on it.
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] {
                            TimerTick();
                            btnDruckenClick();
                        }}))
        return;
    // With a modifier, or while the lists are hidden, F11 and F12 do nothing but are still
    // consumed.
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

void RunEtikettenCommand(bool startkarten, QWidget *parent, QLabel *status)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    // The constructor already queries the database, so it belongs inside the try as well.
    try {
        TEtikettenDruck dlg(c.dm->cxnBewerb(), *c.bewerb, c.disziplin, startkarten, parent);
        dlg.StatusPanel = status;
        if (dlg.Leer())
            return;
        // The earlier value is restored instead of false, so a surrounding modal dialog keeps its
        // flag.
        const bool before = ModalDialogActive;
        ModalDialogActive = true;
        const int r = dlg.exec();
        ModalDialogActive = before;
        if (r != QDialog::Accepted)
            return;
        // Einzeln() reads the widgets, so the dialog must still exist here although it is closed.
        PrintEtiketten(c, startkarten, dlg.Gruppierung(), dlg.Einzeln());
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
