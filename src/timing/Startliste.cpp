/*
 * Builds the start list of a run: it reads the active participants with their group, attaches the
 * results of earlier runs, drops those no longer entitled to start, sorts, applies a qualification
 * limit and reverses the head of each group. BuildStartliste runs this whole path against the
 * database and may ask the user and store eliminations, while OrderStartliste does the ordering
 * alone on data already read. The steps depend on their order: sorting needs the earlier times,
 * the limit and the reversal need sorted groups, and the limit must be applied before the
 * reversal. Certificate sorting and the text export work on finished lists.
 */
#include "timing/Startliste.h"

#include "core/Bewerbsart.h"
#include "core/ResourceStrings.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/DbValues.h"
#include "core/WertListe.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"
#include "platform/UserDialogs.h"
#include "timing/DisqualStore.h"

#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

const QString Unbekannt = QStringLiteral("unbek.");

// Whole hundred-thousandths of a second: equal within the ranking tolerance and comparable
// without one. A missing time sorts after every real one.
qint64 quantum(double t)
{
    // The negated comparison also catches NaN, which no rounding could turn into an integer. The
    // bound keeps the product in range: 1e9 days give 8.64e18, just below the qint64 maximum of
    // about 9.22e18.
    if (!(t < 1e9))
        return LLONG_MAX;
    // Times are fractions of a day, so one second, 1/86400, becomes 100000.
    return qint64(std::llround(t * 86400.0 * 1e5));
}

// The parts of the participant query that depend on the grouping. Every FROM part must join
// tblMannschaft as m, because the query may read m.mname whatever the grouping is.
struct TGroupSql {
    QString from;
    QString grp;
    QString gsort;
    QVariantList binds; // the texts of the grp expression
};

TGroupSql groupSql(TGruppierung g)
{
    PruefeGruppierung(StartlisteGruppierungen, g, "Startliste");
    const QString mJoin = QStringLiteral(" LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id");
    const QString kJoin = QStringLiteral(" LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id");
    switch (g) {
    case TGruppierung::Gruppe:
        return {QStringLiteral("tblTeilnehmer AS t") + kJoin
                    + QStringLiteral(" LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id") + mJoin,
                QStringLiteral("CASE WHEN k.gruppe > 0 THEN g.grpname ELSE ? END"),
                QStringLiteral("g.sortpos"),
                {LoadStr(Msg::OhneAngabe)}};
    case TGruppierung::Mannschaftsgruppe:
        // The join of g reads m.gruppe, so mJoin has to stand before it.
        return {QStringLiteral("tblTeilnehmer AS t") + kJoin + mJoin
                    + QStringLiteral(" LEFT OUTER JOIN tblGrpMannschaft AS g ON m.gruppe = g.id"),
                QStringLiteral("CASE WHEN m.gruppe > 0 THEN g.grpname ELSE ? END"),
                QStringLiteral("g.sortpos"),
                {LoadStr(Msg::OhneAngabe)}};
    case TGruppierung::Verein:
        // The constant 0 is only a stand-by sort value for clubs and nations;
        // ReadStartlisteTeilnehmer replaces it with the position of the name.
        return {QStringLiteral("tblTeilnehmer AS t") + mJoin, QStringLiteral("t.verein"), QStringLiteral("0"), {}};
    case TGruppierung::VerbandNation:
        return {QStringLiteral("tblTeilnehmer AS t") + mJoin, QStringLiteral("t.nation"), QStringLiteral("0"), {}};
    case TGruppierung::Klasse:
        return {QStringLiteral("tblTeilnehmer AS t") + kJoin + mJoin,
                QStringLiteral("CASE WHEN t.klasse > 0 THEN k.klname ELSE ? END"),
                QStringLiteral("k.sortpos"),
                {LoadStr(Msg::OhneAngabe)}};
    case TGruppierung::Kategorie:
        return {QStringLiteral("tblTeilnehmer AS t") + mJoin
                    + QStringLiteral(" LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat"),
                QStringLiteral("CASE WHEN kg.kat IS NULL THEN ? ELSE kg.kname END"),
                QStringLiteral("kg.sortpos"),
                {Unbekannt}};
    case TGruppierung::Keine:
    case TGruppierung::Mannschaft: break;
    }
    // Without a grouping everyone gets the same empty group and sort value 0, so the whole list
    // counts as one group.
    return {QStringLiteral("tblTeilnehmer AS t") + mJoin, QStringLiteral("''"), QStringLiteral("0"), {}};
}

// The groups as [first, last] index pairs of runs of equal gsort; a group beginning at the last
// entry is left out.
template<class F>
void forEachGroup(const TStartlisteList &list, F f)
{
    // Works on runs, so the list must already be sorted by gsort. With gsort 1,1,2,2,3 it calls
    // f(0,1) and f(2,3) and stops at index 4. A single entry at the end has nothing to reverse or
    // cut off. The signed n matters: for an empty list n - 1 is -1 and the loop does not start.
    const int n = int(list.size());
    int s = 0;
    while (s < n - 1) {
        int e = s;
        while (e + 1 < n && list[size_t(e + 1)].gsort == list[size_t(s)].gsort)
            ++e;
        f(s, e);
        s = e + 1;
    }
}

// A stable sort that moves indices, not entries: an entry is large, and moving it costs more than
// comparing it.
template<class Vor>
void stableSortBy(TStartlisteList &list, Vor vor)
{
    std::vector<unsigned> folge(list.size());
    for (unsigned i = 0; i < unsigned(folge.size()); ++i)
        folge[i] = i;
    // The comparisons read the entries through the indices, so no entry may be moved out of the
    // list before this sort is done.
    std::stable_sort(folge.begin(), folge.end(), [&](unsigned a, unsigned b) { return vor(list[a], list[b]); });
    TStartlisteList sortiert;
    sortiert.reserve(list.size());
    for (unsigned i : folge)
        sortiert.push_back(std::move(list[i]));
    list = std::move(sortiert);
}

} // namespace

// Returns one entry per active participant in no particular order, since the query has no ORDER
// BY; SortStartliste does that later. At this stage punkte holds the points, not a time.
TStartlisteList ReadStartlisteTeilnehmer(const QSqlDatabase &db, const TStartlisteParameter &p)
{
    const size_t d = DisziplinSlot(p.disziplin);
    const TGroupSql g = groupSql(p.gruppierung);
    // The team name takes the place of the club where clubs are switched off or the grouping is by
    // team group.
    const bool mname = !p.vereinAktiv || p.gruppierung == TGruppierung::Mannschaftsgruppe;
    const QString verein = mname ? QStringLiteral("m.mname") : QStringLiteral("t.verein");
    const QString punkte = p.supercombi ? QStringLiteral("t.pktesc") : QStringLiteral("t.") + PunkteColumns[d];
    // The columns are fetched by position, 0 to 12, in the loop below, so a change to this SELECT
    // must be matched there. The single placeholder, if there is one, sits in the grp expression
    // and is filled from g.binds.
    const QString sql = QStringLiteral("SELECT t.") + StartnrColumns[d]
        + QStringLiteral(" AS startnr, t.id, t.code, "
                         "t.nachname, t.vorname, t.sex, t.nation, t.")
        + SStartnrColumns[d] + QStringLiteral(" AS sstartnr, ") + verein + QStringLiteral(" AS verein, t.jahrgang, ")
        + punkte + QStringLiteral(" AS punkte, ") + g.grp + QStringLiteral(" AS grp, ") + g.gsort
        + QStringLiteral(" AS gsort FROM ") + g.from + QStringLiteral(" WHERE t.") + AktivColumns[d];

    // Clubs and nations sort by name, a participant without one before every group.
    std::optional<TWertListe> namen;
    if (IsNachNamen(p.gruppierung))
        namen.emplace(db, p.gruppierung == TGruppierung::Verein ? QStringLiteral("verein") : QStringLiteral("nation"));

    // Stays empty except in the first run of DzNordicBlading, and the loop then leaves startzeit
    // alone. The provider is called once and the function it returns once per participant.
    std::function<double(int)> szeStartzeit;
    if (p.disziplin == DzNordicBlading && p.durchgang == 1 && p.szeStartzeiten)
        szeStartzeit = p.szeStartzeiten();

    // Read on the handle itself: every build reads the whole field.
    TDbRohAbfrage q(db, sql, g.binds);
    TTextVorrat kategorien, nationen, vereine, gruppen;
    TStartlisteList list;
    while (q.Weiter()) {
        TStartlistePerson e;
        e.startnr = q.Ganzzahl(0);
        e.id = q.Ganzzahl(1);
        e.code = q.Text(2);
        e.nachname = q.Text(3);
        e.vorname = q.Text(4);
        e.sex = q.Text(5, kategorien);
        e.nation = q.Text(6, nationen);
        e.sstartnr = q.Ganzzahl(7);
        e.verein = q.Text(8, vereine);
        e.jahrgang = q.Ganzzahl(9);
        e.punkte = q.Zahl(10);
        e.grp = q.Text(11, gruppen);
        e.gsort = q.Zahl(12);
        if (namen) {
            // A negative position means no name was found. It is kept as gsort, which puts these
            // entries ahead of position 0, and the group gets the text for a missing entry.
            const int i = namen->Position(e.grp);
            e.gsort = i;
            e.grp = i < 0 ? LoadStr(Msg::OhneAngabe) : namen->Text(i);
        }
        if (szeStartzeit)
            e.startzeit = szeStartzeit(e.startnr);
        list.push_back(std::move(e));
    }
    return list;
}

// Collects the rows of all runs before the current one by participant. Runs are read in ascending
// order, so each vector stands in run order, and the callers take the first two by index. For run
// 1 the loop does not execute and the map is empty.
TFruehereLaeufe ReadFruehereLaeufe(const QSqlDatabase &db, const TStartlisteParameter &p)
{
    TFruehereLaeufe zeiten;
    for (int lauf = 1; lauf < p.durchgang; ++lauf) {
        std::vector<TZeitRow> rows = ReadZeiten(db, p.disziplin, lauf);
        zeiten.reserve(rows.size());
        for (TZeitRow &r : rows)
            zeiten[r.teilnehmer].push_back(std::move(r));
    }
    return zeiten;
}

// Valid only after ApplyFruehereLaeufe, which overwrites punkte with a net time. Run 2 looks at
// punkte, run 3 and later at netto2.
double PreviousRunTime(const TStartlistePerson &e, int durchgang) { return durchgang >= 3 ? e.netto2 : e.punkte; }

namespace {

// The second code counts only from run 3 on; in run 2 there is no second result to judge.
bool Gescheitert(int ergcode, int ergcode2, int durchgang)
{
    return ergcode != ErgGueltig || (durchgang >= 3 && ergcode2 != ErgGueltig);
}

} // namespace

// A missing row counts as ErgKeinErgebnis and so as a failure. Under best-run scoring a failure
// does not exclude: only ErgNichtAmStart in the first code does, and the second code is then not
// looked at.
bool Startberechtigt(const std::vector<TZeitRow> &fruehere, const TStartlisteParameter &p)
{
    if (p.durchgang < 2)
        return true;
    const int ergcode = fruehere.empty() ? ErgKeinErgebnis : fruehere[0].ergcode;
    const int ergcode2 = fruehere.size() > 1 ? fruehere[1].ergcode : ErgKeinErgebnis;
    return !Gescheitert(ergcode, ergcode2, p.durchgang) || (p.IsBestRun() && ergcode != ErgNichtAmStart);
}

// Fills in the earlier results and keeps only the entitled entries, in their previous order. In
// run 1 the list stays untouched, points included.
void ApplyFruehereLaeufe(TStartlisteList &list, const TFruehereLaeufe &zeiten, const TStartlisteParameter &p)
{
    if (p.durchgang < 2)
        return;
    static const std::vector<TZeitRow> keine;
    TStartlisteList kept;
    kept.reserve(list.size());
    for (TStartlistePerson &e : list) {
        // The points read from the database are cleared first, so that they can never be taken for
        // a time when there is no earlier row.
        e.ergcode = ErgKeinErgebnis;
        e.punkte = 0;
        e.ergcode2 = ErgKeinErgebnis;
        e.netto2 = 0;
        const auto it = zeiten.find(e.id);
        const std::vector<TZeitRow> &rows = it != zeiten.end() ? it->second : keine;
        if (!rows.empty()) {
            e.ergcode = rows[0].ergcode;
            e.punkte = rows[0].netto;
            if (p.durchgang >= 3 && rows.size() > 1) {
                e.ergcode2 = rows[1].ergcode;
                e.netto2 = rows[1].netto;
            }
        }
        if (!Startberechtigt(rows, p))
            continue;
        // Reached by a failed participant only under best-run scoring. The time stored with the
        // failure must not count, so it is replaced by the value for no time.
        if (Gescheitert(e.ergcode, e.ergcode2, p.durchgang))
            e.punkte = KeineZeit;
        kept.push_back(std::move(e));
    }
    list = std::move(kept);
}

namespace {

// An entry's place in the start order as one value, made once per entry for a sort; `folge` is
// its index in the list, which keeps a sort by keys stable.
struct TStartSchluessel {
    // The order of the fields is the order of comparison in operator<: group first, then result
    // code, time, start number and id.
    double gsort;
    int ergcode;
    qint64 zeit;
    qint64 startnr; // negated where the higher number starts first
    int id;
    unsigned folge;

    bool operator<(const TStartSchluessel &o) const
    {
        return std::tie(gsort, ergcode, zeit, startnr, id, folge)
            < std::tie(o.gsort, o.ergcode, o.zeit, o.startnr, o.id, o.folge);
    }
};

// In run 1, or when sorting by start number is chosen, only the group and the ascending number
// decide. Later runs negate the number: with equal times, number 9 (key -9) comes before number 4
// (key -4), and a reversal in ReverseFirst turns the two round again. Best-run scoring leaves code
// and time at 0, so the descending number alone orders a group.
TStartSchluessel startSchluessel(const TStartlistePerson &e, const TStartlisteParameter &p, unsigned folge = 0)
{
    TStartSchluessel k{e.gsort, 0, 0, e.startnr, e.id, folge};
    if (p.durchgang <= 1 || p.options.StartlisteNachStartnr)
        return k;
    k.startnr = -k.startnr;
    if (!p.IsBestRun()) {
        k.ergcode = e.ergcode;
        k.zeit = quantum(PreviousRunTime(e, p.durchgang));
    }
    return k;
}

} // namespace

// Both keys carry folge 0, so two entries equal in everything else are neither before the other.
bool StartlisteVor(const TStartlistePerson &a, const TStartlistePerson &b, const TStartlisteParameter &p)
{
    return startSchluessel(a, p) < startSchluessel(b, p);
}

// Order for certificates: sortkey, which SortStartlisteByList sets, then group, then surname and
// first name regardless of case. The id decides between namesakes, so the order stays definite.
bool UrkundenVor(const TStartlistePerson &a, const TStartlistePerson &b)
{
    if (a.sortkey != b.sortkey)
        return a.sortkey < b.sortkey;
    if (a.gsort != b.gsort)
        return a.gsort < b.gsort;
    if (const int c = QString::localeAwareCompare(a.nachname.toLower(), b.nachname.toLower()))
        return c < 0;
    if (const int c = QString::localeAwareCompare(a.vorname.toLower(), b.vorname.toLower()))
        return c < 0;
    return a.id < b.id;
}

void SortStartliste(TStartlisteList &list, const TStartlisteParameter &p)
{
    if (p.options.StartlisteFuerUrkunden) {
        stableSortBy(list, UrkundenVor);
        return;
    }
    // Sorted over contiguous keys: a comparison then never reaches into the entries.
    std::vector<TStartSchluessel> schluessel;
    schluessel.reserve(list.size());
    for (unsigned i = 0; i < unsigned(list.size()); ++i)
        schluessel.push_back(startSchluessel(list[i], p, i));
    // The plain sort is enough here, because folge differs in every key and no two keys are equal.
    std::sort(schluessel.begin(), schluessel.end());
    TStartlisteList sortiert;
    sortiert.reserve(list.size());
    for (const TStartSchluessel &k : schluessel)
        sortiert.push_back(std::move(list[k.folge]));
    list = std::move(sortiert);
}

// Reverses the first p.umkehrung entries of each group, from run 2 on. The list must be sorted; a
// number of 0 or 1 changes nothing, and a shorter group is reversed whole.
void ReverseFirst(TStartlisteList &list, const TStartlisteParameter &p)
{
    const int n = p.umkehrung;
    if (p.durchgang < 2 || n <= 1)
        return;
    // The callback changes the list while forEachGroup walks over it. That works because entries
    // only swap places inside a run of equal gsort, so the group borders stay where they are.
    forEachGroup(list, [&](int s, int e) {
        int r = std::min(e, s + n - 1);
        // Entries tied with the last one to be reversed are taken in too. With 15 to reverse from
        // index 0, r starts at 14; if index 15 has the same time, r becomes 15 and 16 entries are
        // reversed.
        while (r < e
               && ZeitenGleich(PreviousRunTime(list[size_t(r)], p.durchgang),
                               PreviousRunTime(list[size_t(r + 1)], p.durchgang)))
            ++r;
        std::reverse(list.begin() + s, list.begin() + r + 1);
    });
}

int GruppenLimit(const QString &sex, const TStartlisteParameter &p)
{
    // One maximum typed stands for both sexes; a group led by another category has none.
    if (sex == QLatin1String("W"))
        return p.maxDamen;
    if (sex == QLatin1String("M"))
        return p.maxHerren;
    return 0;
}

// Returns the indices beyond the limit of their group, highest first. With groups 0-4 and 5-9 and
// a limit of 3 each, and no ties, the result is 9, 8, 4, 3. The list must be sorted and not yet
// reversed, as the limit counts from the front of each group.
std::vector<int> NichtQualifiziert(const TStartlisteList &list, const TStartlisteParameter &p)
{
    std::vector<int> out;
    forEachGroup(list, [&](int s, int e) {
        const int c = GruppenLimit(list[size_t(s)].sex, p);
        if (c <= 0)
            return;
        int q = std::min(e, s + c - 1);
        // Whoever ties with the last qualified entry qualifies as well, so a group can keep more
        // than its limit.
        while (q < e
               && ZeitenGleich(PreviousRunTime(list[size_t(q)], p.durchgang),
                               PreviousRunTime(list[size_t(q + 1)], p.durchgang)))
            ++q;
        std::vector<int> group;
        for (int i = e; i > q; --i)
            group.push_back(i);
        // Groups further down come first, so that removing by index never shifts one still due.
        out.insert(out.begin(), group.begin(), group.end());
    });
    return out;
}

void SetForcePage(TStartlisteList &list, const TStartlisteParameter &p)
{
    if (!IsFISArt(p.typ) || !p.seitenwechsel15)
        return;
    size_t pos = 15;
    // From run 2 on, entries tied with the 15th (index 14) stay on its page. The size check comes
    // first, so a list of 15 or fewer never reads either index.
    if (p.durchgang >= 2)
        while (pos < list.size() && ZeitenGleich(list[pos].punkte, list[14].punkte))
            ++pos;
    for (size_t i = pos; i < list.size(); ++i)
        list[i].forcepage = 1;
}

// Orders without touching the database or asking anything. It takes the list by value, so the
// caller's own copy is not reordered, and it applies no qualification limit.
TStartlisteList OrderStartliste(TStartlisteList teilnehmer, const TFruehereLaeufe &zeiten,
                                const TStartlisteParameter &p)
{
    ApplyFruehereLaeufe(teilnehmer, zeiten, p);
    SortStartliste(teilnehmer, p);
    ReverseFirst(teilnehmer, p);
    SetForcePage(teilnehmer, p);
    return teilnehmer;
}

// This text is also the mark by which ClearQualification recognises its own eliminations. If it
// were changed, marks already stored under the old wording would no longer be found.
QString QualifikationslimitText() { return QStringLiteral("Qualifikationslimit"); }

namespace {

TAusscheidungKontext ausscheidungKontext(const QSqlDatabase &db, const TStartlisteParameter &p)
{
    TAusscheidungKontext k;
    k.db = db;
    k.typ = p.typ;
    k.disziplin = p.disziplin;
    k.durchgaenge = p.durchgaenge;
    return k;
}

// Takes back the marks an earlier limit wrote in this run; those typed by hand stay. The number
// taken back.
int ClearQualification(const TAusscheidungKontext &k, int durchgang)
{
    QSqlQuery q = DbExec(k.db,
                         QStringLiteral("SELECT t.id, t.") + k.StartnrColumn()
                             + QStringLiteral(", z.start, z.zwischen1, z.zwischen2, z.ziel FROM tblTeilnehmer AS t "
                                              "INNER JOIN tblZeit AS z ON t.id = z.teilnehmer WHERE z.disziplin=? AND "
                                              "z.durchgang=? AND z.ergcode=? AND z.disqualtext=? AND t.")
                             + k.AktivColumn(),
                         {k.disziplin, durchgang, int(ErgNichtQualifiziert), QualifikationslimitText()});
    // All orders are collected and the query is finished before the first DisqualStore, so no
    // result set is still being read while rows are changed.
    std::vector<TDisqualAuftrag> auftraege;
    while (DbNext(q)) {
        TDisqualAuftrag a;
        a.durchgang = durchgang;
        a.grund = GrundLoeschen;
        a.teilnehmer = VarToIntNull(q.value(0));
        a.startnr = VarToIntNull(q.value(1));
        // One non-zero time among start, both intermediates and finish is enough to keep the times
        // when the mark is taken back.
        a.keepTimes = VarToFloatNull(q.value(2)) != 0 || VarToFloatNull(q.value(3)) != 0
            || VarToFloatNull(q.value(4)) != 0 || VarToFloatNull(q.value(5)) != 0;
        a.quiet = true;
        auftraege.push_back(a);
    }
    q.finish();
    for (const TDisqualAuftrag &a : auftraege)
        DisqualStore(k, a);
    return int(auftraege.size());
}

} // namespace

// Questions and writes happen only in print mode; otherwise the list is just read and ordered. The
// limit only has an effect if the user agrees to it.
std::unique_ptr<TStartlisteList> BuildStartliste(const QSqlDatabase &db, const TStartlisteParameter &p,
                                                 const TQualifikationsLimit &limit)
{
    auto list = std::make_unique<TStartlisteList>(ReadStartlisteTeilnehmer(db, p));
    const TFruehereLaeufe zeiten = p.durchgang >= 2 ? ReadFruehereLaeufe(db, p) : TFruehereLaeufe{};
    ApplyFruehereLaeufe(*list, zeiten, p);
    SortStartliste(*list, p);

    const int groesser = std::max(p.maxDamen, p.maxHerren);
    const int kleiner = std::min(p.maxDamen, p.maxHerren);
    bool ja = false;
    // Asks only if a maximum is typed and the smaller one could cut something. With 30 and 15 the
    // question comes from 16 entries on; with 0 and 30 it comes for any list that is not empty.
    if (p.options.StartlistePrintMode && groesser > 0 && size_t(kleiner) < list->size()) {
        const QString frage = p.maxDamen == p.maxHerren
            ? LoadStrFmt(Msg::QualifikationBegrenzen, {p.durchgang, p.maxDamen})
            : LoadStrFmt(Msg::QualifikationBegrenzenDamenHerren, {p.durchgang, p.maxDamen, p.maxHerren});
        // The answer is fetched before the transaction begins, so the database is not held while a
        // dialog waits.
        ja = limit.ask ? limit.ask(frage)
                       : UserDialogs::message(frage, UserDialogs::Icon::Warning, UserDialogs::Yes | UserDialogs::No)
                == UserDialogs::Yes;
    }
    if (p.options.StartlistePrintMode) {
        // The list holds everyone the earlier runs let through: marks of an earlier limit would
        // contradict it unless a new limit takes their place. A read-only file keeps its marks.
        const bool speichern = !p.options.StartlisteOhneSpeichern;
        const TAusscheidungKontext k = ausscheidungKontext(db, p);
        std::optional<TDbTransaction> tx;
        // Taking back old marks and writing new ones share one transaction, so they are committed
        // together. With saving switched off there is no transaction and nothing is written.
        if (speichern)
            tx.emplace(db);
        const int aufgehoben = speichern ? ClearQualification(k, p.durchgang) : 0;
        if (ja) {
            // The indices are computed once, before the first removal. As they descend, each erase
            // moves only entries that have already been dealt with.
            for (int i : NichtQualifiziert(*list, p)) {
                TDisqualAuftrag a;
                a.durchgang = p.durchgang;
                a.grund = GrundNichtQualifiziert;
                a.text = QualifikationslimitText();
                a.teilnehmer = (*list)[size_t(i)].id;
                a.startnr = (*list)[size_t(i)].startnr;
                // An elimination typed by hand stays his, so a reprint never takes it back.
                if (speichern) {
                    // Read after ClearQualification, so a mark of an earlier limit is already gone
                    // and an elimination found here comes from elsewhere.
                    const auto row = ReadZeit(db, a.teilnehmer, p.disziplin, p.durchgang);
                    if (!row || !IsAusgeschieden(row->ergcode))
                        DisqualStore(k, a);
                }
                // The entry leaves the list in either case, even when an existing elimination was
                // kept or nothing is saved.
                list->erase(list->begin() + i);
            }
        }
        if (tx)
            tx->Commit();
        // Told only when marks were removed and no new limit replaced them, and only after the
        // commit.
        if (aufgehoben > 0 && !ja) {
            const QString text = LoadStrFmt(Msg::QualifikationAufgehoben, {p.durchgang, aufgehoben});
            if (limit.info)
                limit.info(text);
            else
                UserDialogs::showInfo(text);
        }
    }
    // The reversal has to wait until now: done earlier, the limit would count from the slow end of
    // the reversed block and drop the wrong entries.
    ReverseFirst(*list, p);
    SetForcePage(*list, p);
    return list;
}

// Arranges the list by the groups of another list, matched by participant id. Participants missing
// there get -1 and come before groups with sort values from 0 up. If an id occurs twice in the
// other list, its first entry counts, because emplace does not overwrite.
void SortStartlisteByList(TStartlisteList &list, const TStartlisteList &other)
{
    std::map<int, double> gsort;
    for (const TStartlistePerson &o : other)
        gsort.emplace(o.id, o.gsort);
    for (TStartlistePerson &e : list) {
        const auto it = gsort.find(e.id);
        e.sortkey = it == gsort.end() ? -1.0 : it->second;
    }
    stableSortBy(list, UrkundenVor);
}

QByteArray StartlisteTextBytes(const TStartlisteList &list)
{
    QString text =
        QStringLiteral("code\tnachname\tvorname\tkategorie\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r\n");
    // Eight fields joined by seven tabs plus two more tabs make the ten columns of the header,
    // with rang and zeit left empty. The column klasse receives the group name, whatever grouping
    // the list was read with.
    for (const TStartlistePerson &e : list)
        text +=
            QStringList{e.code, e.nachname, e.vorname, e.sex, QString::number(e.jahrgang), e.grp, e.verein, e.nation}
                .join(u'\t')
            + QStringLiteral("\t\t\r\n");
    // A mail merge must get every letter of a name.
    return CodePage::Windows1252OrUtf8(text, CodePage::TUtf8Mark::Bom);
}

void ExportStartlisteText(const TStartlisteList &list, const QString &fileName)
{
    // Written beside the old file and put in its place only when whole.
    QString error;
    // A failed write is reported as an exception naming the file and the cause, so callers have no
    // return value to check.
    if (!WriteFileSafely(fileName, StartlisteTextBytes(list), &error))
        throw std::runtime_error(LoadStrFmt(Msg::StartlisteNichtGeschrieben, {fileName, error}).toStdString());
}
