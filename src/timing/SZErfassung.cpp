/*
 * Runs special timing on three lists held in memory: groups with start time and interval, starts,
 * and finishes. Open loads them, deriving the starts from the groups when none are stored. After
 * that edits and Tick change them, Tick by emptying the queue the device driver fills. Live times
 * go to the tables at once, whereas edits and times read from the device's memory wait for Save.
 * TakeOver finally turns finishes and starts into results of one run. Start number 0 stands for
 * none throughout, and the signals tell the view which list to redraw.
 */
#include "timing/SZErfassung.h"

#include "core/Bewerbsart.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "timing/StartlisteWahl.h"
#include "timing/TimingStore.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Times are fractions of a day, so 0.5 is noon or 43200 s.
constexpr double SekundenProTag = 86400.0;
// Two start times this close (0.00001 s) are equal.
constexpr double GleichToleranz = 1.1574074e-10;

QString Tabelle(TSZEListe l) { return l == SZEStarts ? QStringLiteral("tblSZEStart") : QStringLiteral("tblSZEZiel"); }
QString SzeSpalte(TSZEListe l) { return l == SZEStarts ? QStringLiteral("start") : QStringLiteral("ziel"); }

int ZahlOderNull(const QVariant &v) { return v.isNull() ? 0 : v.toInt(); }
double ZeitOderNull(const QVariant &v) { return v.isNull() ? 0 : v.toDouble(); }
// A group id read from the map: no group (NULL) is -1, which no group has.
int GruppeOderKeine(const QVariant &v) { return v.isNull() ? -1 : v.toInt(); }

qint64 Zaehlen(const QSqlDatabase &db, const QString &sql) { return DbScalar(db, sql).toLongLong(); }

// Seconds of the day as the editors show them: a fraction short of the next second by less than
// a microsecond counts as that second.
qint64 GanzeSekunden(double t)
{
    // A stored value far outside a day is shown as none rather than overflowing.
    if (!(t >= 0 && t < 1000))
        return 0;
    // With s = 35999.9999995 the floor is 35999, but only 0.0000005 s is missing to the next
    // second, so the result is 36000. Without this, a time stored as a binary fraction could show
    // one second too few.
    const double s = t * SekundenProTag;
    const double ganz = std::floor(s);
    return qint64(ganz) + (ganz + 1 - s < 0.000001 ? 1 : 0);
}

// Packs seconds into the digits hhmmss: 36605 s gives 100000 + 1000 + 5 = 101005, that is
// 10:10:05. A full day wraps to 0.
qint64 HhMmSs(qint64 sekunden)
{
    sekunden %= 86400;
    return (sekunden / 3600) * 10000 + (sekunden / 60 % 60) * 100 + sekunden % 60;
}

// "DB-Fehler [SZE.Save]: …": the box names the whole tag.
void Melde(const QString &tag, const QString &message) { ReportDbError(tag, message, DbErrorStyle::Report, tag); }

} // namespace

// Cuts a time to the given decimals by formatting it and parsing the text back, so that the stored
// value is the one the list can show. An empty text or a failed parse gives the time back
// unchanged.
double SZEZeitKuerzen(double t, int dezimalen, TZeitGenauigkeit genauigkeit)
{
    try {
        const QString text = FormatZeit(t, genauigkeit, 0, dezimalen + 9, dezimalen);
        if (text.isEmpty())
            return t;
        return ParseDeviceTime(text);
    } catch (const std::exception &) {
        return t; // stays as received
    }
}

// --- construction and opening -----------------------------------------------------------------------

TSZErfassung::TSZErfassung(TSZEUmgebung umgebung, bool hidden, QObject *parent)
    : QObject(parent), m_u(std::move(umgebung)), m_hidden(hidden), m_queue(std::make_shared<TTimeQueue>())
{
    // At least one decimal is kept, whatever the settings say.
    m_dezimalen = ZeitDezimalen(m_u.disziplin, m_u.settings.TimeDecimals);
    if (m_dezimalen < 1)
        m_dezimalen = 1;
}

TSZErfassung::~TSZErfassung()
{
    // The view may be half gone by now (it owns the model): it hears nothing more.
    blockSignals(true);
    // Has to be read before the driver goes, because Receiving asks the driver for its mode.
    const bool receiving = Receiving();
    // The thread ends first and has queued every line it read: what arrived online since the last
    // tick is written rather than dropped with the queue.
    m_driver.reset();
    // What is left in the queue during a memory reception is not written, since such times reach
    // the tables only through Save. The quiet drain logs its errors instead of opening a box while
    // the object is being destroyed.
    if (!m_hidden && !receiving) {
        try {
            Drain(false, true);
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("SZE: Zeiten beim Beenden nicht gespeichert: %s"), {MessageOf(e)});
        }
    }
}

// The name of the discipline's column that marks a participant as active; the discipline index
// must lie within the column arrays.
QString TSZErfassung::A() const { return AktivColumns[size_t(m_u.disziplin)]; }
QString TSZErfassung::N() const { return StartnrColumns[size_t(m_u.disziplin)]; }

// Returns false, with nothing loaded, when numbers are missing, nobody is active or the checks
// cannot be read. A hidden model, as the start-time lookup uses it, skips these checks, starts no
// driver and so gets straight to the lists.
bool TSZErfassung::Open()
{
    // While this is set, GroupingChange loads the stored group times and starts rather than
    // building new ones. The guard clears it on every way out, exceptions included.
    m_opening = true;
    const auto fertig = qScopeGuard([this] { m_opening = false; });

    if (!m_hidden) {
        try {
            const QString ohneNr = QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + A()
                + QStringLiteral(" AND ") + N() + QStringLiteral(" IS NULL");
            if (Zaehlen(m_u.db, ohneNr) > 0) {
                UserDialogs::showInfo(LoadStr(Msg::StartnummernvergabeNichtKomplett));
                return false;
            }
            if (Zaehlen(m_u.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + A()) == 0) {
                UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
                return false;
            }
        } catch (const std::exception &e) {
            Melde(QStringLiteral("SZE.Create"), MessageOf(e));
            return false;
        }
    }

    // A device without a driver in this version is as good as none: typed times still work.
    const TComProtType *typ = m_u.types ? FindDeviceType(*m_u.types, m_u.settings.TimeDevice) : nullptr;
    // Two grades: an entry merely exists in the device list, or the device can really be used
    // here. ToggleReception asks for the first, the device-start mode and the driver start need
    // the second.
    m_deviceEntry = typ != nullptr;
    m_usableDevice = typ && typ->Capabilities().SpecialTiming && typ->HasDriver();
    m_supportsClassement = m_usableDevice && typ->Capabilities().SupportsClassement;

    ChooseGroupings();
    // The code "#" in the discipline's list header stands for starts timed by the device. It takes
    // effect only with a usable device; otherwise the starts come from the groups.
    const QString code =
        m_u.bewerb ? m_u.bewerb->disziplin[size_t(m_u.disziplin)].ListenkopfItem(LkSZEGruppierung) : QString();
    m_deviceStart = code == QStringLiteral("#") && m_usableDevice;

    if (m_deviceStart) {
        LoadGrpStarts(true);
    } else {
        // Forgetting the remembered grouping makes GroupingChange load instead of returning early.
        m_gemerkt.reset();
        GroupingChange();
    }
    // In device-start mode the stored starts are read here. In the other mode GroupingChange has
    // just read them, and only when there are none are they generated from the groups.
    if (m_deviceStart)
        LoadStarts(false);
    else if (m_start.empty())
        LoadStarts(true);
    LoadFinishes();

    if (!m_hidden) {
        // GroupingChange has marked the lists as changed, but loading is no edit, so ConfirmCancel
        // would otherwise ask without cause.
        m_modified = false;
        // An interface that does not open throws out of Open; the lists are loaded by then.
        if (m_usableDevice)
            StartDriver(false);
    }
    Q_EMIT listChanged(SZEGruppen);
    Q_EMIT listChanged(SZEStarts);
    Q_EMIT listChanged(SZEZiele);
    Q_EMIT buttonsChanged();
    return true;
}

void TSZErfassung::ChooseGroupings()
{
    // No grouping is offered in any case. The others join only where the competition and its
    // participants have something to group by.
    m_angeboten = {TGruppierung::Keine};
    const TBewerb *b = m_u.bewerb;
    const bool klassen = b && b->klassenwertung;
    const bool mannschaft = b && b->mannschaftswertung;
    try {
        if (klassen && Zaehlen(m_u.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) > 0)
            m_angeboten.push_back(TGruppierung::Klasse);
        if (klassen
            && Zaehlen(m_u.db,
                       QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer as t INNER JOIN tblKlasse as k ON "
                                      "t.klasse=k.id WHERE gruppe <> 0"))
                > 0)
            m_angeboten.push_back(TGruppierung::Gruppe);
        if (Zaehlen(m_u.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) > 0)
            m_angeboten.push_back(TGruppierung::Kategorie);
    } catch (const std::exception &e) {
        // After a database error the groupings found so far stay on offer; the opening goes on.
        LogLine(QStringLiteral("DB-Error (SZE.Create): %s"), {MessageOf(e)});
    }
    if (mannschaft)
        m_angeboten.push_back(TGruppierung::Mannschaft);

    const auto offered = [this](TGruppierung g) {
        return std::find(m_angeboten.begin(), m_angeboten.end(), g) != m_angeboten.end();
    };
    const int typ = b ? b->typ : 0;
    // The preselection depends on the competition type: none for FIS types, category where offered
    // for association types with points, and for the rest the first on offer of team, group and
    // class.
    if (IsFISArt(typ)) {
        m_gruppierung = TGruppierung::Keine;
    } else if (IsVerbandsartMitPunkten(typ)) {
        m_gruppierung = offered(TGruppierung::Kategorie) ? TGruppierung::Kategorie : TGruppierung::Keine;
    } else {
        m_gruppierung = TGruppierung::Keine;
        for (TGruppierung g : {TGruppierung::Mannschaft, TGruppierung::Gruppe, TGruppierung::Klasse})
            if (offered(g)) {
                m_gruppierung = g;
                break;
            }
    }
    const QString code = b ? b->disziplin[size_t(m_u.disziplin)].ListenkopfItem(LkSZEGruppierung) : QString();
    // Device starts have no grouping at all, which the empty optional expresses; this differs from
    // the choice Keine.
    if (code == QStringLiteral("#")) {
        m_gruppierung.reset();
        return;
    }
    // The stored code decides where it names a grouping on offer; a code no grouping has is
    // logged, and the preselection stays.
    const std::optional<TGruppierung> gespeichert = GruppierungAusSZECode(code);
    if (gespeichert && offered(*gespeichert))
        m_gruppierung = *gespeichert;
    else if (!gespeichert && !code.isEmpty())
        LogLine(QStringLiteral("SZE: unbekannte Gruppierung \"%s\" im Listenkopf"), {code});
}

void TSZErfassung::StartDriver(bool classement)
{
    // Makes the driver that feeds the shared queue, in memory-reception mode when classement is
    // set. On failure no driver is left, the cause goes to the log and the caller gets an
    // exception whose text names the interface.
    if (!m_u.types)
        throw std::runtime_error(LoadStr(Msg::KeinZeitmessgeraet).toStdString());
    try {
        TDriverConfig config = DriverConfigFromSettings(m_u.settings, classement, true, m_queue, m_u.driverPacing);
        m_driver = CreateDriver(*m_u.types, m_u.settings.TimeDevice, std::move(config));
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("SZE: Treiber nicht gestartet: %s"), {MessageOf(e)});
        m_driver.reset();
        throw std::runtime_error(
            LoadStrFmt(Msg::SchnittstelleNichtGeoeffnet, {m_u.settings.TimeInterface}).toStdString());
    }
}

// --- loads ------------------------------------------------------------------------------------------

void TSZErfassung::LoadGrpStarts(bool keepStored)
{
    // Groups and map are rebuilt together, because a number finds its group through the id in the
    // map and then the row in the group list. With keepStored off, the stored times and intervals
    // are not taken over.
    m_grp.clear();
    m_map.clear();
    try {
        const QString a = QStringLiteral("t.") + A();
        const QString n = QStringLiteral("t.") + N();
        QString gruppen;
        QString grpid;
        QString join;
        // Device-start mode and no choice at all have the single group "(alle)".
        const TGruppierung wahl = m_deviceStart || !m_gruppierung ? TGruppierung::Keine : *m_gruppierung;
        // Each case supplies three parts that must fit together: the group query with its columns
        // id, start, name and interval, the expression that gives a participant's group id, and
        // the join that expression needs. A group is listed only if an active participant belongs
        // to it.
        switch (wahl) {
        case TGruppierung::Kategorie:
            // The category key is a character, so its code serves as the numeric id: a key "A"
            // gets 65. The map expression below must use the same conversion, or no participant
            // would find his group.
            gruppen = QStringLiteral("SELECT unicode(kg.kat) AS id, s.start, kg.kname AS bez, s.intervall FROM "
                                     "tblKategorie kg LEFT JOIN tblSZEGrpStart s ON s.id = unicode(kg.kat) WHERE "
                                     "EXISTS (SELECT 1 FROM tblTeilnehmer t WHERE ")
                + a + QStringLiteral(" AND t.sex = kg.kat) ORDER BY kg.sortpos");
            grpid = QStringLiteral("CASE WHEN kg.kat IS NULL THEN -1 ELSE unicode(kg.kat) END");
            join = QStringLiteral(" LEFT JOIN tblKategorie kg ON t.sex = kg.kat");
            break;
        case TGruppierung::Klasse:
            gruppen = QStringLiteral("SELECT k.id, s.start, k.klname AS bez, s.intervall FROM tblKlasse k LEFT JOIN "
                                     "tblSZEGrpStart s ON s.id = k.id WHERE EXISTS (SELECT 1 FROM tblTeilnehmer t "
                                     "WHERE ")
                + a + QStringLiteral(" AND t.klasse = k.id) ORDER BY k.sortpos");
            grpid = QStringLiteral("t.klasse");
            break;
        case TGruppierung::Gruppe:
            // Participants reach a group through their class, so a group with three classes in use
            // comes back three times. The loop below keeps the first row of each id.
            gruppen = QStringLiteral("SELECT g.id, s.start, g.grpname AS bez, s.intervall FROM tblGruppe g INNER JOIN "
                                     "tblKlasse k ON k.gruppe = g.id LEFT JOIN tblSZEGrpStart s ON s.id = g.id WHERE "
                                     "EXISTS (SELECT 1 FROM tblTeilnehmer t WHERE ")
                + a + QStringLiteral(" AND t.klasse = k.id) ORDER BY g.sortpos");
            grpid = QStringLiteral("k.gruppe");
            join = QStringLiteral(" LEFT JOIN tblKlasse k ON t.klasse = k.id");
            break;
        case TGruppierung::Mannschaft:
            gruppen = QStringLiteral("SELECT m.id, s.start, m.mname AS bez, s.intervall FROM tblMannschaft m LEFT "
                                     "JOIN tblSZEGrpStart s ON s.id = m.id WHERE EXISTS (SELECT 1 FROM tblTeilnehmer "
                                     "t WHERE ")
                + a + QStringLiteral(" AND t.mannschaft = m.id) ORDER BY m.sortpos");
            grpid = QStringLiteral("t.mannschaft");
            break;
        case TGruppierung::Mannschaftsgruppe:
        case TGruppierung::Verein:
        case TGruppierung::VerbandNation: PruefeGruppierung(SZEGruppierungen, wahl, "Sonderzeiterfassung"); break;
        case TGruppierung::Keine:
            // Yields the one row with id 0 when the participant table has any row. Each
            // participant gets the constant 0 as group id to match.
            gruppen = QStringLiteral("SELECT 0 AS id, s.start, '(alle)' AS bez, s.intervall FROM (SELECT 1 WHERE "
                                     "EXISTS (SELECT 1 FROM tblTeilnehmer)) LEFT JOIN tblSZEGrpStart s ON s.id = 0");
            grpid = QStringLiteral("0");
            break;
        }

        QSqlQuery q = DbExec(m_u.db, gruppen);
        while (DbNext(q)) {
            const int id = q.value(0).toInt();
            // Ids must be unique here, as GroupIndexOfId stops at the first match.
            if (std::any_of(m_grp.begin(), m_grp.end(), [id](const TSZEGrpStart &g) { return g.id == id; }))
                continue;
            TSZEGrpStart g;
            g.ladePos = int(m_grp.size());
            g.id = id;
            g.name = q.value(2).isNull() ? QString() : q.value(2).toString();
            if (keepStored) {
                g.start = ZeitOderNull(q.value(1));
                g.intervall = ZeitOderNull(q.value(3));
            }
            m_grp.push_back(g);
        }
        // The loop also ends when fetching fails, so a read error has to be told apart from the
        // end of the data.
        if (q.lastError().isValid())
            throw EDatabaseError(q.lastError().text());
        // With an empty participant table the query gives no row, and the single group is added by
        // hand so that the list is not empty.
        if (m_grp.empty() && wahl == TGruppierung::Keine) {
            TSZEGrpStart g;
            g.name = QStringLiteral("(alle)");
            m_grp.push_back(g);
        }
        SortGroups();

        // The order by start number matters: LoadStarts walks this map and hands out the start
        // times in that sequence. Active participants without a number are skipped.
        QSqlQuery m = DbExec(m_u.db,
                             QStringLiteral("SELECT ") + n + QStringLiteral(" AS startnr, ") + grpid
                                 + QStringLiteral(" AS grpid FROM tblTeilnehmer t") + join + QStringLiteral(" WHERE ")
                                 + a + QStringLiteral(" ORDER BY ") + n);
        while (DbNext(m))
            if (!m.value(0).isNull())
                m_map.push_back({m.value(0).toInt(), GruppeOderKeine(m.value(1))});
        if (m.lastError().isValid())
            throw EDatabaseError(m.lastError().text());
    } catch (const std::exception &e) {
        Melde(QStringLiteral("SZE.LoadGrpStarts"), MessageOf(e));
    }
    Q_EMIT listChanged(SZEGruppen);
}

void TSZErfassung::SortGroups()
{
    // By start time; times within the tolerance keep their load order.
    std::vector<TSZEGrpStart> sortiert;
    sortiert.reserve(m_grp.size());
    for (TSZEGrpStart &g : m_grp) {
        // Each group goes in front of the first one that starts clearly later. Groups loaded with
        // 10:00, 09:00 and 10:00 end up as 09:00, then the first 10:00, then the second.
        auto pos = std::find_if(sortiert.begin(), sortiert.end(),
                                [&g](const TSZEGrpStart &s) { return s.start > g.start + GleichToleranz; });
        sortiert.insert(pos, std::move(g));
    }
    m_grp = std::move(sortiert);
}

// Reads the stored starts, or with generate derives them from the groups and the map. Both replace
// the list in memory and leave the tables alone.
void TSZErfassung::LoadStarts(bool generate)
{
    m_start.clear();
    try {
        if (!generate) {
            QSqlQuery q = DbExec(m_u.db, QStringLiteral("SELECT startnr, start FROM tblSZEStart ORDER BY id"));
            // NULL and negative numbers become 0, the mark for no number.
            while (DbNext(q))
                m_start.push_back({ZeitOderNull(q.value(1)), std::max(0, ZahlOderNull(q.value(0)))});
            if (q.lastError().isValid())
                throw EDatabaseError(q.lastError().text());
        } else {
            // A new group in the number sequence begins at its own start time, and each further
            // number of it follows one interval later. With a start of 10:00 and an interval of 1
            // minute, numbers 1, 2 and 3 get 10:00, 10:01 and 10:02. A number without a group
            // takes the next slot of the running sequence and does not interrupt the group.
            int vorherGruppe = -1;
            double vorherStart = 0;
            double intervall = 0;
            for (const TMapRow &r : m_map) {
                const int g = GroupIndexOfId(r.grpid);
                double start;
                if (r.grpid == vorherGruppe || g < 0) {
                    start = vorherStart + intervall;
                } else {
                    start = m_grp[size_t(g)].start;
                    intervall = m_grp[size_t(g)].intervall;
                    // If another group comes in between, the earlier group begins again at its own
                    // start time when it returns.
                    vorherGruppe = r.grpid;
                }
                vorherStart = start;
                m_start.push_back({start, r.startnr});
            }
        }
    } catch (const std::exception &e) {
        Melde(QStringLiteral("SZE.LoadStarts"), MessageOf(e));
    }
    Q_EMIT listChanged(SZEStarts);
}

void TSZErfassung::LoadFinishes()
{
    // Read in id order, while Save inserts the rows in list order.
    m_ziel.clear();
    try {
        QSqlQuery q = DbExec(m_u.db, QStringLiteral("SELECT startnr, ziel FROM tblSZEZiel ORDER BY id"));
        while (DbNext(q))
            m_ziel.push_back({ZeitOderNull(q.value(1)), std::max(0, ZahlOderNull(q.value(0)))});
        if (q.lastError().isValid())
            throw EDatabaseError(q.lastError().text());
    } catch (const std::exception &e) {
        Melde(QStringLiteral("SZE.LoadFinishes"), MessageOf(e));
    }
    Q_EMIT listChanged(SZEZiele);
}

void TSZErfassung::GroupingChange()
{
    // Device-start mode has its one fixed group, so there is nothing to regroup.
    if (m_deviceStart)
        return;
    // Choosing the grouping already loaded must not discard edited times. Callers that do want a
    // fresh load reset the remembered grouping first.
    if (m_gemerkt && m_gruppierung == m_gemerkt && !m_grp.empty())
        return;
    // The two flags are opposites: on opening, stored group times are kept and stored starts read;
    // later, the groups come without times and the starts are generated from them.
    LoadGrpStarts(m_opening);
    LoadStarts(!m_opening);
    m_gemerkt = m_gruppierung;
    m_modified = true;
    Q_EMIT listChanged(SZEZiele);
    Q_EMIT buttonsChanged();
}

// --- the start-number map and the rules --------------------------------------------------------------

int TSZErfassung::GroupIndexOfId(int id) const
{
    // The result is a position in the sorted group list and is good only until that list is loaded
    // again. The id -1 of a participant without a group finds nothing.
    for (size_t i = 0; i < m_grp.size(); ++i)
        if (m_grp[i].id == id)
            return int(i);
    return -1;
}

const TSZErfassung::TMapRow *TSZErfassung::MapRow(int startnr) const
{
    if (startnr == 0)
        return nullptr;
    auto it = std::find_if(m_map.begin(), m_map.end(), [startnr](const TMapRow &r) { return r.startnr == startnr; });
    return it == m_map.end() ? nullptr : &*it;
}

int TSZErfassung::GroupOfStartnr(int startnr) const
{
    const TMapRow *r = MapRow(startnr);
    return r ? GroupIndexOfId(r->grpid) : -1;
}

// Turns a number into 0 unless the map knows it, and the map holds active participants of the
// discipline only.
int TSZErfassung::ValidStartnr(int startnr) const { return MapRow(startnr) ? startnr : 0; }

void TSZErfassung::OverlapCheck(const TSZEStart &e, double t)
{
    // Compares the start of the next group's runner with the last start of the block just moved. A
    // start of 0 counts as not set. The message is left to Tick, so that an edit is finished
    // before any box appears.
    if (e.start != 0 && e.start <= t + GleichToleranz)
        m_overlapPending = true;
}

void TSZErfassung::RecalcGroupStarts(int g)
{
    if (g < 0 || size_t(g) >= m_grp.size())
        return;
    const TSZEGrpStart &grp = m_grp[size_t(g)];
    // Begins one interval early because the loop adds the interval before it assigns. With a start
    // of 10:00:00 and an interval of 30 s the first runner gets 10:00:00 and the second 10:00:30.
    double t = grp.start - grp.intervall;
    bool gesehen = false;
    for (TSZEStart &e : m_start) {
        if (e.startnr == 0)
            continue;
        if (GroupOfStartnr(e.startnr) == g) {
            t += grp.intervall;
            e.start = t;
            gesehen = true;
        } else if (gesehen) {
            // Ends at the first runner of another group after the block and checks him for an
            // overlap. Rows without a number neither change nor end the block.
            OverlapCheck(e, t);
            break;
        }
    }
    Q_EMIT listChanged(SZEStarts);
    Q_EMIT listChanged(SZEZiele);
}

// Moves the runners of the same group after row i by d days, after the caller has already set row
// i. Changing a start from 10:00 to 10:01 thus moves the later ones of the group by a minute and
// keeps their intervals.
void TSZErfassung::ShiftGroupStarts(int i, double d)
{
    if (i < 0 || size_t(i) >= m_start.size())
        return;
    const int g = GroupOfStartnr(m_start[size_t(i)].startnr);
    if (g < 0)
        return;
    double t = m_start[size_t(i)].start;
    bool verschoben = false;
    for (size_t j = size_t(i) + 1; j < m_start.size(); ++j) {
        TSZEStart &e = m_start[j];
        // Rows without a number belong to no group and keep their time.
        if (e.startnr == 0)
            continue;
        if (GroupOfStartnr(e.startnr) == g) {
            e.start += d;
            t = e.start;
            verschoben = true;
        } else if (verschoben) {
            OverlapCheck(e, t);
            break;
        }
    }
    Q_EMIT listChanged(SZEStarts);
    Q_EMIT listChanged(SZEZiele);
}

// Gives the first row with the number. ApplyStartnr and Drain take a number away from its old row
// before giving it to a new one, so one row per number is the rule within each list.
int TSZErfassung::StartIndexOf(int startnr) const
{
    if (startnr == 0)
        return -1;
    for (size_t i = 0; i < m_start.size(); ++i)
        if (m_start[i].startnr == startnr)
            return int(i);
    return -1;
}

int TSZErfassung::ZielIndexOf(int startnr) const
{
    if (startnr == 0)
        return -1;
    for (size_t i = 0; i < m_ziel.size(); ++i)
        if (m_ziel[i].startnr == startnr)
            return int(i);
    return -1;
}

double TSZErfassung::GetStartTime(int startnr) const
{
    // A number without a start row gives -1, which cannot be confused with a start time of 0.
    const int i = StartIndexOf(startnr);
    return i < 0 ? -1 : m_start[size_t(i)].start;
}

std::optional<double> TSZErfassung::Nettozeit(int zielZeile) const
{
    if (zielZeile < 0 || size_t(zielZeile) >= m_ziel.size())
        return std::nullopt;
    const TSZEZiel &z = m_ziel[size_t(zielZeile)];
    // The net time uses the runner's own start, not that of the group. Without a start row, or
    // with a finish before the start, there is none; a difference of exactly 0 still counts.
    const int s = StartIndexOf(z.startnr);
    if (s < 0)
        return std::nullopt;
    const double netto = z.ziel - m_start[size_t(s)].start;
    if (netto < 0)
        return std::nullopt;
    return netto;
}

// --- the work surface -----------------------------------------------------------------------------

QString TSZErfassung::CellText(TSZEListe liste, int row, int col) const
{
    if (row < 0)
        return {};
    const auto zeit = [this](double t) { return FormatZeit(t, ZeitGenauigkeit(m_u.settings), 0, 0, m_dezimalen); };
    if (liste == SZEGruppen) {
        if (size_t(row) >= m_grp.size())
            return {};
        const TSZEGrpStart &g = m_grp[size_t(row)];
        // Groups are shown in whole seconds: the time is formatted with one decimal, then the
        // separator and that digit are cut off.
        const auto ganz = [this](double t) {
            const QString s = FormatZeit(t, ZeitGenauigkeit(m_u.settings), 0, 0, 1);
            return s.size() >= 2 ? s.chopped(2) : s;
        };
        switch (col) {
        case SZESpalteGrpName: return g.name;
        case SZESpalteGrpStart: return g.start == 0 ? QStringLiteral("00:00:00") : ganz(g.start);
        case SZESpalteGrpIntervall: return g.intervall == 0 ? QStringLiteral("---") : ganz(g.intervall);
        default: return {};
        }
    }
    if (liste == SZEStarts) {
        if (size_t(row) >= m_start.size())
            return {};
        const TSZEStart &e = m_start[size_t(row)];
        switch (col) {
        case SZESpalteNr: return QString::number(row + 1);
        case SZESpalteZeit: return zeit(e.start);
        case SZESpalteStnr: return e.startnr == 0 ? QString() : QString::number(e.startnr);
        default: return {};
        }
    }
    if (liste == SZEZiele) {
        if (size_t(row) >= m_ziel.size())
            return {};
        const TSZEZiel &e = m_ziel[size_t(row)];
        switch (col) {
        case SZESpalteNr: return QString::number(row + 1);
        case SZESpalteZeit: return zeit(e.ziel);
        case SZESpalteStnr: return e.startnr == 0 ? QString() : QString::number(e.startnr);
        case SZESpalteNetto: {
            // Computed on each call, so a changed start shows once the finish list is redrawn.
            // That is why changes to starts also signal the finish list.
            const auto n = Nettozeit(row);
            return n ? FormatZeit(*n, ZeitGenauigkeit(m_u.settings), 0, 0, m_dezimalen, true) : QString();
        }
        default: return {};
        }
    }
    return {};
}

// Whole seconds as bare digits without leading zeros: 12:00:00 gives 120000 and 09:05:00 gives
// 90500.
QString TSZErfassung::GroupEditText(double t) { return QString::number(HhMmSs(GanzeSekunden(t))); }

QString TSZErfassung::TimeEditText(double t) const
{
    // Written as a negated range so that NaN is caught as well.
    if (!(t >= 0 && t < 1000))
        t = 0;
    const qint64 ganz = GanzeSekunden(t);
    // GanzeSekunden may have counted up to the next second, which would leave a tiny negative
    // rest; it is held at 0.
    const double rest = std::max(0.0, t * SekundenProTag - double(ganz));
    QString s = QString::number(double(HhMmSs(ganz)) + rest, 'f', m_dezimalen);
    s.replace(u'.', TimeDecimalSeparator);
    return s;
}

double TSZErfassung::LatestStartOfGroup(int g) const
{
    // Gives 0 for a group without runners; EditText then falls back on the group's own start time.
    double latest = 0;
    for (const TSZEStart &e : m_start)
        if (e.startnr != 0 && GroupOfStartnr(e.startnr) == g)
            latest = std::max(latest, e.start);
    return latest;
}

// Gives the text an editor opens with, but is more than a query. It makes the list the active one,
// which Insert, ClearAll and ToggleReception go by, and for an empty group cell it can fill the
// neighbouring cell. The flag vorschlag tells the caller that the text is a proposal and not a
// stored value.
QString TSZErfassung::EditText(TSZEListe liste, int row, int col, bool *vorschlag)
{
    if (vorschlag)
        *vorschlag = false;
    m_active = liste;
    if (row < 0 || (col != SZESpalteZeit && col != SZESpalteStnr))
        return {};
    if (liste == SZEGruppen) {
        if (size_t(row) >= m_grp.size())
            return {};
        TSZEGrpStart &g = m_grp[size_t(row)];
        const double wert = col == SZESpalteGrpStart ? g.start : g.intervall;
        // A value that is set is shown as it is, and the first group has no predecessor to derive
        // a proposal from.
        if (wert != 0 || row == 0)
            return GroupEditText(wert);
        // The proposal continues the previous group: if its last runner starts at 10:09 and its
        // interval is 1 minute, this group is offered 10:10 as start and 1 minute as interval.
        const TSZEGrpStart &vor = m_grp[size_t(row) - 1];
        // The previous group's last start, never earlier than its own start time.
        const double naechster = std::max(LatestStartOfGroup(row - 1), vor.start) + vor.intervall;
        double v;
        if (col == SZESpalteGrpStart) {
            v = naechster;
            // Opening one of the two cells also fills the other if it is still 0. The opened cell
            // itself gets only the text returned, not the value.
            if (g.intervall == 0 && vor.intervall != 0) {
                g.intervall = vor.intervall;
                m_modified = true;
            }
        } else {
            v = vor.intervall;
            if (g.start == 0 && naechster != 0) {
                g.start = naechster;
                m_modified = true;
                // The start just filled in must reach the runners of the group as well.
                RecalcGroupStarts(row);
            }
        }
        if (vorschlag)
            *vorschlag = true;
        Q_EMIT listChanged(SZEGruppen);
        Q_EMIT buttonsChanged();
        return GroupEditText(v);
    }
    if (liste == SZEStarts) {
        if (size_t(row) >= m_start.size())
            return {};
        const TSZEStart &e = m_start[size_t(row)];
        return col == SZESpalteZeit ? TimeEditText(e.start) : QString::number(e.startnr);
    }
    if (liste == SZEZiele) {
        if (size_t(row) >= m_ziel.size())
            return {};
        const TSZEZiel &e = m_ziel[size_t(row)];
        return col == SZESpalteZeit ? TimeEditText(e.ziel) : QString::number(e.startnr);
    }
    return {};
}

bool TSZErfassung::ApplyStartnr(TSZEListe liste, int row, const QString &text)
{
    bool ok = false;
    const int getippt = text.trimmed().toInt(&ok);
    // Text that is no number, and a number not in the map, both become 0, so the row ends up
    // without a number instead of being refused.
    const int n = ValidStartnr(ok ? getippt : 0);
    // A number may stand once in each list. Looking up 0 gives -1, so clearing a number asks
    // nothing.
    const int andere = liste == SZEStarts ? StartIndexOf(n) : ZielIndexOf(n);
    if (n != 0 && andere >= 0 && andere != row) {
        bool &frage = liste == SZEStarts ? m_frageStart : m_frageZiel;
        // Set for as long as the question is open.
        frage = true;
        // Enter leaves the number where it is.
        const int antwort = UserDialogs::message(LoadStr(Msg::StartnummerUmsetzen), UserDialogs::Icon::Question,
                                                 UserDialogs::Yes | UserDialogs::No, UserDialogs::No);
        frage = false;
        if (antwort != UserDialogs::Yes)
            return false;
        // The number moves: if 7 stands in row 2 and is typed in row 5, row 2 keeps its time but
        // loses the number. The edited row receives it below.
        if (liste == SZEStarts)
            m_start[size_t(andere)].startnr = 0;
        else
            m_ziel[size_t(andere)].startnr = 0;
    }
    m_modified = true;
    if (liste == SZEStarts)
        m_start[size_t(row)].startnr = n;
    else
        m_ziel[size_t(row)].startnr = n;
    return true;
}

// Applies what was typed in a cell and returns whether it changed the list. Invalid time input and
// rows or columns outside the editable range leave everything as it was.
bool TSZErfassung::ApplyEdit(TSZEListe liste, int row, int col, const QString &openingText, const QString &text)
{
    // Unchanged text is not parsed, because the editor shows fewer digits than the value may have
    // and writing it back would lose them.
    if (text == openingText || row < 0)
        return false;
    const size_t anzahl = liste == SZEGruppen ? m_grp.size() : liste == SZEStarts ? m_start.size() : m_ziel.size();
    if (size_t(row) >= anzahl || (col != SZESpalteZeit && col != SZESpalteStnr))
        return false;

    bool geaendert = false;
    if (col == SZESpalteStnr && liste != SZEGruppen) {
        geaendert = ApplyStartnr(liste, row, text);
    } else {
        if (!IsValidTimeInput(text))
            return false;
        double v = 0;
        try {
            v = ParseTimeInput(text, ZeitGenauigkeit(m_u.settings));
        } catch (const std::exception &) {
            // Input that passes the form check but cannot be parsed counts as 0.
            v = 0;
        }
        if (liste == SZEGruppen) {
            TSZEGrpStart &g = m_grp[size_t(row)];
            double &feld = col == SZESpalteGrpStart ? g.start : g.intervall;
            geaendert = feld != v;
            feld = v;
            m_modified = m_modified || geaendert;
            // A new start or interval of the group is spread over its runners at once.
            RecalcGroupStarts(row);
        } else {
            // Typed times are cut to the same decimals as received ones, so both kinds compare
            // alike.
            v = SZEZeitKuerzen(v, m_dezimalen, ZeitGenauigkeit(m_u.settings));
            if (liste == SZEStarts) {
                const double alt = m_start[size_t(row)].start;
                m_start[size_t(row)].start = v;
                geaendert = alt != v;
                m_modified = m_modified || geaendert;
                // The later runners of the group move by the difference, not to the new value.
                ShiftGroupStarts(row, v - alt);
            } else {
                geaendert = m_ziel[size_t(row)].ziel != v;
                m_ziel[size_t(row)].ziel = v;
                m_modified = m_modified || geaendert;
            }
        }
    }
    Q_EMIT listChanged(liste);
    // Net times depend on the starts, so the finish list is redrawn too.
    if (liste != SZEZiele)
        Q_EMIT listChanged(SZEZiele);
    Q_EMIT buttonsChanged();
    return geaendert;
}

// Adds a row without a number to the active list and returns its position, or -1 when neither
// starts nor finishes are active. A selection at or beyond the end appends; otherwise the row goes
// in front of the selected one.
int TSZErfassung::Insert(int selectedRow)
{
    if (m_active != SZEStarts && m_active != SZEZiele)
        return -1;
    const bool start = m_active == SZEStarts;
    const int n = int(start ? m_start.size() : m_ziel.size());
    const auto zeitAn = [&](int i) { return start ? m_start[size_t(i)].start : m_ziel[size_t(i)].ziel; };
    const bool leereZeile = selectedRow >= n;
    const int r = n == 0 ? 0 : std::clamp(selectedRow, 0, n - 1);
    double t;
    if (n > 0 && leereZeile)
        t = zeitAn(n - 1) + SZEEinfuegeSchritt; // after the last entry, however short the list
    else if (r > 0)
        t = zeitAn(r - 1) + SZEEinfuegeSchritt;
    else
        t = n == 0 ? SZEEinfuegeSchritt : std::max(zeitAn(0) - SZEEinfuegeSchritt, SZEEinfuegeSchritt);
    const int pos = leereZeile ? n : r;
    if (start)
        m_start.insert(m_start.begin() + pos, TSZEStart{t, 0});
    else
        m_ziel.insert(m_ziel.begin() + pos, TSZEZiel{t, 0});
    // The new row exists only in memory until Save.
    m_modified = true;
    Q_EMIT listChanged(m_active);
    Q_EMIT buttonsChanged();
    return pos;
}

bool TSZErfassung::ClearAll()
{
    const auto frage = [](Msg text) {
        return UserDialogs::message(LoadStr(text), UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No,
                                    UserDialogs::No)
            == UserDialogs::Yes;
    };
    // What is cleared depends on the active list: finishes in either mode, starts only when the
    // device times them, and otherwise the groups with the starts derived from them. Other
    // combinations do nothing. The tables change only with the next Save.
    if (m_active == SZEZiele) {
        if (!frage(Msg::AlleZielzeitenLoeschen))
            return false;
        m_ziel.clear();
        Q_EMIT listChanged(SZEZiele);
    } else if (m_deviceStart && m_active == SZEStarts) {
        if (!frage(Msg::AlleStartzeitenLoeschen))
            return false;
        m_start.clear();
        Q_EMIT listChanged(SZEStarts);
        Q_EMIT listChanged(SZEZiele);
    } else if (!m_deviceStart && m_active == SZEGruppen) {
        if (!frage(Msg::AlleStartzeitenLoeschen))
            return false;
        m_gemerkt.reset();
        // The groups come back without their times, and the starts have to be generated afterwards
        // because they are computed from them.
        LoadGrpStarts(false);
        LoadStarts(true);
        m_gemerkt = m_gruppierung;
        Q_EMIT listChanged(SZEZiele);
    } else {
        return false;
    }
    m_modified = true;
    Q_EMIT buttonsChanged();
    return true;
}

bool TSZErfassung::ChangeGrouping(TGruppierung choice, bool ask)
{
    PruefeGruppierung(SZEGruppierungen, choice, "Sonderzeiterfassung");
    // Groupings have no meaning while the device times the starts.
    if (m_deviceStart)
        return false;
    if (m_gruppierung == choice && !m_grp.empty())
        return true;
    // The question comes only when starts exist, as these are what the change replaces.
    if (ask && !m_start.empty()
        && UserDialogs::message(LoadStr(Msg::GruppierungWirklichAendern), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
            != UserDialogs::Yes)
        return false;
    m_gruppierung = choice;
    // Without the reset, GroupingChange could take the lists for current and keep them.
    m_gemerkt.reset();
    GroupingChange();
    return true;
}

bool TSZErfassung::SetDeviceStartMode(bool on, bool ask)
{
    // Switching to the mode already on counts as success and keeps the lists.
    if (on == m_deviceStart)
        return true;
    if (on && !m_usableDevice)
        return false;
    if (ask && !m_start.empty()
        && UserDialogs::message(LoadStr(Msg::ModusWirklichAendern), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
            != UserDialogs::Yes)
        return false;
    m_deviceStart = on;
    m_grp.clear();
    m_start.clear();
    // Switched on, the single group keeps its stored times while the start list stays empty for
    // the device to fill. Switched off, the mode returns to no grouping, and the starts are
    // generated again.
    if (on) {
        m_gruppierung.reset();
        LoadGrpStarts(true);
    } else {
        m_gruppierung = TGruppierung::Keine;
        m_gemerkt.reset();
        GroupingChange();
    }
    m_modified = true;
    Q_EMIT listChanged(SZEGruppen);
    Q_EMIT listChanged(SZEStarts);
    Q_EMIT listChanged(SZEZiele);
    Q_EMIT buttonsChanged();
    return true;
}

bool TSZErfassung::ConfirmCancel()
{
    if (!m_modified)
        return true;
    return UserDialogs::message(LoadStr(Msg::AenderungenGehenVerloren), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
        == UserDialogs::Yes;
}

// --- capture ----------------------------------------------------------------------------------------

bool TSZErfassung::ShowsClassementButton() const { return m_supportsClassement; }

// True while the driver runs in the mode that reads the device's stored times; without a driver it
// is false.
bool TSZErfassung::Receiving() const { return m_driver && m_driver->ClassementMode(); }

QString TSZErfassung::ClassementCaption() const
{
    if (!Receiving())
        return LoadStr(Msg::Speicherempfang);
    return LoadStr(m_receptionTarget == SZEStarts ? Msg::StartzeitEmpfangStop : Msg::ZielzeitEmpfangStop);
}

void TSZErfassung::Tick()
{
    // A message box below can let timer events through, and a second Tick inside the first would
    // drain and report twice.
    if (m_tickRunning || m_hidden)
        return;
    m_tickRunning = true;
    const auto ende = qScopeGuard([this] { m_tickRunning = false; });
    if (m_overlapPending) {
        // Cleared before the box opens, so one overlap gives one message.
        m_overlapPending = false;
        UserDialogs::showInfo(LoadStr(Msg::StartzeitUeberschritten));
    }
    // Taken once, so that the queue is drained under the mode the tick began with.
    const bool receiving = Receiving();
    Drain(receiving, false);
    if (receiving && m_driver)
        m_driver->PollClassement();
    // Unreadable lines are collected during a reception and shown together when it is complete or
    // has ended, not one box per tick.
    if (!m_unlesbar.isEmpty() && (!receiving || !m_driver || m_driver->ClassementComplete()))
        ShowUnreadable();
    Q_EMIT buttonsChanged();
}

void TSZErfassung::ShowUnreadable()
{
    // The list is emptied before the box opens, so lines arriving meanwhile form the next message.
    // Of 15 lines, 12 and an ellipsis are shown, but the count still says 15.
    QStringList zeilen = std::exchange(m_unlesbar, {});
    const int anzahl = int(zeilen.size());
    if (zeilen.size() > 12) {
        zeilen.resize(12);
        zeilen << QStringLiteral("…");
    }
    UserDialogs::showInfo(LoadStrFmt(Msg::SZEUnlesbarEmpfangen, {anzahl, zeilen.join(QStringLiteral("\r\n"))}));
}

// Moves everything queued into the lists. With receiving off, each time is also written to its
// table at once; with it on, the times are only marked as unsaved. Quiet logs a database error
// instead of showing it and drops unreadable lines.
void TSZErfassung::Drain(bool receiving, bool quiet)
{
    std::vector<TTimeQueueItem> items = m_queue->TakeAll();
    bool inStart = false;
    bool inZiel = false;
    QString fehler;
    for (const TTimeQueueItem &item : items) {
        TSZEListe ziel = SZEKeineListe;
        bool angenommen = false;
        bool mitZeit = false;
        int n = 0;
        double t = 0;
        // A live message counts as a start only in device-start mode, since otherwise the starts
        // come from the groups. During a reception it must also match the list being received.
        if (const auto *m = std::get_if<TZeitmeldung>(&item)) {
            if (m->Channel == TZeitmeldung::Ziel)
                ziel = SZEZiele;
            else if (m->Channel == TZeitmeldung::Start && m_deviceStart)
                ziel = SZEStarts;
            angenommen = ziel != SZEKeineListe && (!receiving || m_receptionTarget == ziel);
            mitZeit = m->Kind == TZeitmeldung::Zeit;
            n = m->StartNr;
            t = m->Time;
        } else if (const auto *r = std::get_if<TClassementSatz>(&item)) {
            if (!r->Unlesbar.isEmpty()) {
                // No time to list: the user is told, as the stored-results dialog shows it.
                if (!quiet)
                    m_unlesbar << r->Unlesbar;
                continue;
            }
            // A stored record carries its kind in the flag: 1 is a finish, 0 a start, and anything
            // else is discarded. It is accepted only for the list whose reception was requested.
            ziel = r->FinishFlag == 1 ? SZEZiele : r->FinishFlag == 0 ? SZEStarts : SZEKeineListe;
            angenommen = ziel != SZEKeineListe && m_receptionTarget == ziel;
            mitZeit = true;
            n = r->StartNr;
            t = r->Time;
        }
        if (!angenommen)
            continue;
        // A number that is no number is none; a time outside the day is a garbled field.
        n = std::max(n, 0);
        // A time must lie strictly between 0 and 1 day, so 0, 1 and NaN are logged and discarded.
        if (mitZeit && !(std::isfinite(t) && t > 0 && t < 1)) {
            LogLine(QStringLiteral("SZE: Meldung ohne gültige Zeit verworfen (Startnummer %d, Zeit %s)"),
                    {n, QString::number(t, 'g', 17)});
            continue;
        }
        if (mitZeit)
            t = SZEZeitKuerzen(t, m_dezimalen, ZeitGenauigkeit(m_u.settings));

        if (!receiving) {
            try {
                // Each message has its own transaction, so taking the number from the old row and
                // inserting the new row succeed or fail together, and one failure does not undo
                // earlier times.
                TDbTransaction tx(m_u.db);
                if (n != 0)
                    DbExec(m_u.db,
                           QStringLiteral("UPDATE ") + Tabelle(ziel)
                               + QStringLiteral(" SET startnr = NULL WHERE startnr = ?"),
                           {n});
                // A message without a time inserts nothing; its effect is that the number is
                // withdrawn from the row that had it.
                if (mitZeit)
                    DbExec(m_u.db,
                           QStringLiteral("INSERT INTO ") + Tabelle(ziel) + QStringLiteral(" (startnr, ")
                               + SzeSpalte(ziel) + QStringLiteral(") VALUES (?, ?)"),
                           {n == 0 ? QVariant() : QVariant(n), t});
                tx.Commit();
            } catch (const std::exception &e) {
                // Kept in the list and marked unsaved: the user saves it with F2.
                m_modified = true;
                // The first error is kept for a single message after the loop, while each lost
                // write has its own log line.
                if (fehler.isEmpty())
                    fehler = MessageOf(e);
                LogLine(
                    QStringLiteral("SZE: Zeit nicht gespeichert (%s, Startnummer %d, Zeit %s): %s"),
                    {Tabelle(ziel), n, FormatZeit(t, ZeitGenauigkeit(m_u.settings), 0, 0, m_dezimalen), MessageOf(e)});
            }
        } else {
            m_modified = true;
        }
        // Repeats in memory what the update did in the table: the older row keeps its time and
        // gives up the number. This has to happen before the new row is appended, or the search
        // might find the new one.
        if (n != 0) {
            if (ziel == SZEStarts) {
                if (const int i = StartIndexOf(n); i >= 0)
                    m_start[size_t(i)].startnr = 0;
            } else if (const int i = ZielIndexOf(n); i >= 0) {
                m_ziel[size_t(i)].startnr = 0;
            }
        }
        if (mitZeit) {
            if (ziel == SZEStarts)
                m_start.push_back({t, n});
            else
                m_ziel.push_back({t, n});
        }
        (ziel == SZEStarts ? inStart : inZiel) = true;
    }
    if (!fehler.isEmpty()) {
        if (quiet)
            LogLine(QStringLiteral("DB-Error (SZE.Timer): %s"), {fehler});
        else
            Melde(QStringLiteral("SZE.Timer"), fehler);
    }
    for (TSZEListe l : {SZEStarts, SZEZiele}) {
        if (!(l == SZEStarts ? inStart : inZiel))
            continue;
        Q_EMIT listChanged(l);
        if (l == SZEStarts)
            Q_EMIT listChanged(SZEZiele); // the net times follow
        // The list the user is working in keeps its selection; the other one jumps to its newest
        // entry.
        if (l != m_active && !receiving)
            Q_EMIT selectLast(l);
    }
}

void TSZErfassung::ToggleReception()
{
    if (m_hidden)
        return;
    // Only lists the device can fill can be received: finishes, and starts in device-start mode.
    if (!(m_active == SZEZiele || (m_active == SZEStarts && m_deviceStart)))
        return;
    m_receptionTarget = m_active;
    // Remembered before the driver is destroyed, since it decides the direction of the switch.
    const bool lief = Receiving();
    {
        WaitCursor wait;
        // The old driver has to be gone before the next one is made, as both would use the same
        // interface.
        m_driver.reset();
    }
    if (!m_deviceEntry)
        throw std::runtime_error(LoadStr(Msg::KeinZeitmessgeraet).toStdString());
    // A running reception is ended by going back to a driver for live times.
    if (lief) {
        StartDriver(false);
        return;
    }
    StartDriver(true);
    QPointer<TComProt> driver = m_driver.get();
    // The request goes out 300 ms after the driver was created. If the driver has been replaced or
    // removed by then, the pointer check drops the request instead of sending it to another
    // driver.
    QTimer::singleShot(300, this, [this, driver] {
        if (driver && driver == m_driver.get())
            m_driver->StartClassement();
    });
}

// --- saving and take-over -----------------------------------------------------------------------------

bool TSZErfassung::Save()
{
    // Returns false when nothing has changed, so false does not by itself mean an error.
    if (!m_modified || m_hidden)
        return false;
    // Held in an optional so that the wait cursor can be taken back before a message box opens.
    std::optional<WaitCursor> wait(std::in_place);
    const QString code = m_deviceStart ? QStringLiteral("#")
        : m_gruppierung                ? SZEGruppierungCode(*m_gruppierung).value_or(QString())
                                       : QString();
    TDisziplin *dz = m_u.bewerb ? &m_u.bewerb->disziplin[size_t(m_u.disziplin)] : nullptr;
    // The transaction covers the database but not the record in memory, so the old code is kept to
    // put it back if the save fails.
    const QString alterCode = dz ? dz->ListenkopfItem(LkSZEGruppierung) : QString();
    std::optional<TDbTransaction> tx;
    try {
        tx.emplace(m_u.db);
        if (dz) {
            dz->SetListenkopfItem(LkSZEGruppierung, code);
            try {
                // Runs inside the transaction, so that the grouping code and the lists it
                // describes are stored together or not at all.
                if (m_u.bewerbSpeichern)
                    m_u.bewerbSpeichern(*m_u.bewerb);
            } catch (const std::exception &) {
                // The record's own write has reported its error.
                tx->Rollback();
                dz->SetListenkopfItem(LkSZEGruppierung, alterCode);
                return false;
            }
        }
        // The three tables are replaced as a whole by the lists in memory; a rollback brings the
        // old rows back.
        DbExec(m_u.db, QStringLiteral("DELETE FROM tblSZEGrpStart"));
        TDbStatement grpStart(m_u.db,
                              QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (?, ?, ?)"));
        for (const TSZEGrpStart &g : m_grp)
            grpStart.Run({g.id, g.start, g.intervall});
        DbExec(m_u.db, QStringLiteral("DELETE FROM tblSZEStart"));
        TDbStatement start(m_u.db, QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (?, ?)"));
        // Number 0 is stored as NULL and read back as 0 by the loads.
        for (const TSZEStart &e : m_start)
            start.Run({e.startnr == 0 ? QVariant() : QVariant(e.startnr), e.start});
        DbExec(m_u.db, QStringLiteral("DELETE FROM tblSZEZiel"));
        TDbStatement ziel(m_u.db, QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (?, ?)"));
        for (const TSZEZiel &e : m_ziel)
            ziel.Run({e.startnr == 0 ? QVariant() : QVariant(e.startnr), e.ziel});
        tx->Commit();
        // Cleared only after the commit, so a failed save can be repeated.
        m_modified = false;
    } catch (const std::exception &e) {
        if (tx)
            tx->Rollback();
        if (dz)
            dz->SetListenkopfItem(LkSZEGruppierung, alterCode);
        wait.reset();
        Melde(QStringLiteral("SZE.Save"), MessageOf(e));
        return false;
    }
    Q_EMIT buttonsChanged();
    wait.reset();
    UserDialogs::showInfo(LoadStr(Msg::WerteGespeichert));
    return true;
}

std::unique_ptr<TStartlisteList> TSZErfassung::DefaultStartliste(int durchgang) const
{
    if (!m_u.bewerb)
        return nullptr;
    // Without special timing's start times: the take-over has its own.
    const TStartlisteKontext k = StartlisteKontextAus(m_u.db, *m_u.bewerb, m_u.disziplin);
    // A start list that is not ready gives null, which TakeOver reports as no start list for the
    // run.
    if (!LoadStartlisteWahl(k).ready)
        return nullptr;
    const TStartlisteParameter p =
        StartlisteParameterAus(k, TGruppierung::Keine, durchgang, QStringLiteral("0"), QString(), QString());
    return BuildStartliste(m_u.db, p);
}

TSZEUebernahmeErgebnis TSZErfassung::TakeOver()
{
    // Works in stages: check the finishes against the groups, ask for the run, check against
    // starts and start list, confirm, then write. Nothing is written before the confirmation, and
    // a failed check returns the row and column to correct.
    TSZEUebernahmeErgebnis erg;
    if (m_hidden || !CanTakeOver())
        return erg;
    const auto halt = [&erg](int zeile, int spalte, const QString &text) {
        erg.zielZeile = zeile;
        erg.spalte = spalte;
        UserDialogs::showInfo(text);
        return erg;
    };

    bool mitNummer = false;
    for (size_t i = 0; i < m_ziel.size(); ++i) {
        const TSZEZiel &z = m_ziel[i];
        if (z.startnr == 0)
            continue;
        mitNummer = true;
        const int g = GroupOfStartnr(z.startnr);
        if (g < 0)
            return halt(int(i), SZESpalteStnr, LoadStrFmt(Msg::StartnummerOhneGruppierung, {z.startnr}));
        const double netto = z.ziel - m_grp[size_t(g)].start;
        // Finish minus group start must lie between 0 and 1 day, both excluded. A finish at 09:59
        // for a group starting at 10:00 stops here, before the user is asked for a run.
        if (!(netto > 0 && netto < 1))
            return halt(int(i), SZESpalteZeit, LoadStrFmt(Msg::UngueltigeNettozeit, {z.startnr}));
    }
    // Nothing to write would only wipe the run's results.
    if (!mitNummer)
        return halt(-1, SZESpalteStnr, LoadStr(Msg::KeineZielzeitMitStartnummer));

    const std::optional<int> lauf = m_u.durchgangswahl ? m_u.durchgangswahl() : std::nullopt;
    // No run means the choice was cancelled or refused, so the result stays as not taken over
    // without a further message.
    if (!lauf)
        return erg;
    const int durchgang = *lauf;

    std::unique_ptr<TStartlisteList> liste;
    try {
        std::optional<WaitCursor> wait(std::in_place);
        liste = m_u.startliste ? m_u.startliste(durchgang) : DefaultStartliste(durchgang);
    } catch (const std::exception &e) {
        Melde(QStringLiteral("SZE.TakeOver"), MessageOf(e));
        return erg;
    }
    if (!liste)
        return halt(-1, SZESpalteStnr, LoadStrFmt(Msg::KeineStartlisteFuerDurchgang, {durchgang}));

    const auto teilnehmerVon = [&liste](int startnr) {
        auto it = std::find_if(liste->begin(), liste->end(),
                               [startnr](const TStartlistePerson &p) { return p.startnr == startnr; });
        // Participant id 0 stands for a number that is not on the run's start list.
        return it == liste->end() ? 0 : it->id;
    };
    for (size_t i = 0; i < m_ziel.size(); ++i) {
        const TSZEZiel &z = m_ziel[i];
        if (z.startnr == 0)
            continue;
        const int s = StartIndexOf(z.startnr);
        if (s < 0)
            return halt(int(i), SZESpalteStnr, LoadStrFmt(Msg::StartnummerOhneStartzeit, {z.startnr}));
        if (teilnehmerVon(z.startnr) == 0)
            return halt(int(i), SZESpalteStnr, LoadStrFmt(Msg::StartnummerOhneStartberechtigung, {z.startnr}));
        // The run time is finish minus the runner's own start, which the group check above does not see.
        const double start = m_start[size_t(s)].start;
        if (!(start > 0 && z.ziel - start > 0 && z.ziel - start < 1))
            return halt(int(i), SZESpalteZeit, LoadStrFmt(Msg::UngueltigeNettozeit, {z.startnr}));
    }
    // The take-over uses the lists in memory, so they must first be saved; otherwise the results
    // could differ from the stored times they came from.
    if (m_modified) {
        UserDialogs::showError(LoadStr(Msg::VorUebernahmeSpeichern), UserDialogs::productCaption());
        return erg;
    }
    if (UserDialogs::message(LoadStrFmt(Msg::ZeitenWirklichUebernehmen, {durchgang}), UserDialogs::Icon::Information,
                             UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
        != UserDialogs::Yes)
        return erg;

    std::optional<WaitCursor> wait(std::in_place);
    // Holds the number being written, so the error message can name the runner; 0 means that the
    // failure belongs to no single one.
    int fehlerNr = 0;
    int zeilen = 0;
    std::optional<TDbTransaction> tx;
    try {
        tx.emplace(m_u.db);
        // Deleting the run's old times and writing the new ones share one transaction, so a
        // failure halfway leaves the earlier results in place.
        DeleteDurchgangZeiten(m_u.db, m_u.disziplin, durchgang);
        for (size_t i = 0; i < m_ziel.size(); ++i) {
            const TSZEZiel &z = m_ziel[i];
            if (z.startnr == 0)
                continue;
            fehlerNr = z.startnr;
            // Set on each round so that after a failure the result points at the row concerned;
            // success resets it to -1.
            erg.zielZeile = int(i);
            const int teilnehmer = teilnehmerVon(z.startnr);
            // A row that survived the delete is a mark of "not qualified": it stays.
            if (ReadZeit(m_u.db, teilnehmer, m_u.disziplin, durchgang))
                throw EDatabaseError(LoadStrFmt(Msg::BereitsNichtQualifiziert, {teilnehmer, durchgang}));
            TLaufZeiten zeiten;
            zeiten.start = m_start[size_t(StartIndexOf(z.startnr))].start;
            zeiten.ziel = z.ziel;
            TimingStoreRow(m_u.db, teilnehmer, m_u.disziplin, durchgang, zeiten, m_u.settings.TimeDecimals);
            ++zeilen;
        }
        // An error in the commit itself should not be blamed on the last runner.
        fehlerNr = 0;
        tx->Commit();
    } catch (const std::exception &e) {
        if (tx)
            tx->Rollback();
        wait.reset();
        if (fehlerNr != 0)
            UserDialogs::showError(LoadStrFmt(Msg::ErgebniswertNichtGespeichert, {fehlerNr}),
                                   LoadStr(Msg::DBFehlerCaption));
        Melde(QStringLiteral("SZE.TakeOver"), MessageOf(e));
        return erg;
    }
    erg.uebernommen = true;
    erg.zielZeile = -1;
    erg.zeilen = zeilen;
    LogLine(QStringLiteral("SZE: %d Zeiten in Durchgang %d übernommen"), {zeilen, durchgang});
    // Finishes without a number were passed over; their rows are returned and listed for the user,
    // counted from 1 as in the list.
    for (size_t i = 0; i < m_ziel.size(); ++i)
        if (m_ziel[i].startnr == 0)
            erg.ohneStartnummer.push_back(int(i));
    wait.reset();
    if (!erg.ohneStartnummer.empty()) {
        QStringList zeilenText;
        for (int i : erg.ohneStartnummer)
            zeilenText << QStringLiteral("%1: %2").arg(i + 1).arg(
                FormatZeit(m_ziel[size_t(i)].ziel, ZeitGenauigkeit(m_u.settings), 0, 0, m_dezimalen));
        UserDialogs::showInfo(
            LoadStrFmt(Msg::ZeitenUebernommenOhneNummer, {zeilen, zeilenText.join(QStringLiteral("\r\n"))}));
    }
    return erg;
}

// --- protocol ------------------------------------------------------------------------------------------

std::vector<TSZEProtokollZeile> TSZErfassung::ProtokollZeilen(TSZEListe liste) const
{
    // Numbers the rows from 1 in list order and formats them as the list does. For the group list
    // the result is empty.
    std::vector<TSZEProtokollZeile> out;
    const auto add = [&](double t, int startnr) {
        TSZEProtokollZeile z;
        z.lfdnr = int(out.size()) + 1;
        z.zeit = FormatZeit(t, ZeitGenauigkeit(m_u.settings), 0, 0, m_dezimalen);
        z.startnr = startnr == 0 ? QString() : QString::number(startnr);
        out.push_back(z);
    };
    if (liste == SZEStarts)
        for (const TSZEStart &e : m_start)
            add(e.start, e.startnr);
    else if (liste == SZEZiele)
        for (const TSZEZiel &e : m_ziel)
            add(e.ziel, e.startnr);
    return out;
}

// --- the start-list lookup ------------------------------------------------------------------------------

std::function<double(int)> SZEStartzeitLookup(const QSqlDatabase &db, TBewerb *bewerb, int disziplin,
                                              const TDeviceTypeList *types, const TSettings &settings)
{
    TSZEUmgebung u;
    u.db = db;
    u.bewerb = bewerb;
    u.disziplin = disziplin;
    u.types = types;
    u.settings = settings;
    // A hidden model loads the starts exactly as the timing view would, including those generated
    // from the groups, but without opening checks or a driver.
    auto model = std::make_shared<TSZErfassung>(std::move(u), true);
    model->Open();
    // The returned function owns this copy, so it outlives the model and does not notice later
    // changes to the starts.
    std::vector<TSZEStart> starts = model->Starts();
    return [starts = std::move(starts)](int startnr) {
        if (startnr == 0)
            return -1.0;
        for (const TSZEStart &e : starts)
            if (e.startnr == startnr)
                return e.start;
        // As in GetStartTime, -1 means that the number has no start.
        return -1.0;
    };
}
