/*
 * Ranks the participants of one run on every section of the course within their group and turns
 * the result into the texts of a list. The two read functions turn database rows into plain
 * structs, BuildPerformance joins them by participant id, derives the section times and ranks
 * them, and PerformanceZeile formats one finished row. A section without a time carries KeineZeit,
 * which sorts it behind the timed ones and leaves its cells empty. The whole course has to be
 * ranked last, because that pass also decides the order of the returned rows. Times are fractions
 * of a day.
 */
#include "results/output/PerformanceAnalyse.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/WertListe.h"
#include "results/ranking/RanglisteCore.h"

#include <QSqlError>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

// Two ranks are shared when the times differ by no more than this many seconds.
constexpr double RangToleranzSekunden = 1e-6;

// Used for the sort order only; rangiere decides shared places with its own tolerance in seconds.
bool zeitGleich(double a, double b) { return std::abs(a - b) <= ZeitToleranz; }

// The rows stay where they are: each section puts their numbers in order, starting from the order
// of the section before (the sort is stable), and only the last order moves the rows.
using TFolge = std::vector<unsigned>;

// Orders by group key, then by section time, then by descending start number, so with equal times
// number 12 stands before number 7. Only the indexes in folge move, and each of them must be valid
// in liste.
void sortiere(const std::vector<TPersonPerformance> &liste, TFolge &folge, int abschnitt)
{
    const size_t s = size_t(abschnitt);
    std::stable_sort(folge.begin(), folge.end(), [&liste, s](unsigned l, unsigned r) {
        const TPersonPerformance &a = liste[l], &b = liste[r];
        if (a.gsort != b.gsort)
            return a.gsort < b.gsort;
        if (zeitGleich(a.zeit[s], b.zeit[s]))
            return a.startnr > b.startnr;
        return a.zeit[s] < b.zeit[s];
    });
}

// Expects folge as sortiere left it for the same section: the rows of a group must be adjacent and
// the fastest must come first. Places restart at 1 in each group; times of 60.1, 60.1 and 60.5 s
// give the places 1, 1 and 3.
void rangiere(std::vector<TPersonPerformance> &liste, const TFolge &folge, int abschnitt)
{
    const size_t s = size_t(abschnitt);
    size_t beginn = 0;
    while (beginn < folge.size()) {
        const TPersonPerformance &erster = liste[folge[beginn]];
        size_t ende = beginn + 1;
        // A group is a stretch of equal gsort values. The text in grp plays no part, so rows that
        // belong together need exactly the same key.
        while (ende < folge.size() && liste[folge[ende]].gsort == erster.gsort)
            ++ende;
        const double beste = erster.zeit[s];
        for (size_t i = beginn; i < ende; ++i) {
            TPersonPerformance &e = liste[folge[i]];
            const int platz = int(i - beginn) + 1;
            const TPersonPerformance *vorher = i > beginn ? &liste[folge[i - 1]] : nullptr;
            // The comparison is with the row just before, not with the first row of the tie.
            const bool geteilt =
                vorher && std::abs(e.zeit[s] * 86400 - vorher->zeit[s] * 86400) <= RangToleranzSekunden;
            // The place is copied from the row before, so a longer tie keeps its first place
            // throughout, while the next distinct time takes its own position in the group.
            e.platz[s] = geteilt ? vorher->platz[s] : platz;
            // Only the whole course sets rang. A tied row gets 0 there, which PerformanceZeile
            // prints as an empty cell, while platz keeps the shared number.
            if (abschnitt == AbschnittSZ)
                e.rang = geteilt ? 0 : platz;
            // Rows without a time still get a place at the end of the group, but their gap stays
            // at -1. The absolute value is needed because sortiere may put a time first that is
            // larger within its tolerance.
            if (e.HatZeit(abschnitt))
                e.abstand[s] = std::abs(e.zeit[s] - beste);
        }
        beginn = ende;
    }
}

} // namespace

void TPersonPerformance::SetSectionTime(int abschnitt, double t, const TStreckenLaengen &laengen)
{
    const size_t s = size_t(abschnitt);
    // A split after the next split or the finish leaves a section of no length: no time there,
    // rather than one that ranks first.
    if (!(t > 0) || t >= KeineZeit) {
        // Time and speed are reset together, so no speed from an earlier call stays behind. The
        // negated test above also catches NaN.
        zeit[s] = KeineZeit;
        tempo[s] = -1.0;
        return;
    }
    // Example: 10000 m in 1/24 of a day give 10000 / 1000 = 10 km/h. With an unknown length (0)
    // the time is kept and the speed is -1.
    zeit[s] = t;
    // Metres over days give km/h: 86400 s a day over 3.6.
    tempo[s] = laengen[s] > 0 ? laengen[s] / (t * 24000) : -1.0;
}

QString NormalizeLength(const QString &text)
{
    // Writing the parsed number back drops spaces and leading zeros: " 0850 " becomes "850", while
    // "0" and "abc" become empty.
    const int v = LengthValue(text);
    return v > 0 ? QString::number(v) : QString();
}

int LengthValue(const QString &text)
{
    bool ok = false;
    // toInt fails for empty text, letters and numbers beyond the range of int. These and values
    // below 1 all end as 0, the mark for a length not given.
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// A 0 is left out of the comparison, so 0, 1000, 1600 passes and 1000, 1000, 1600 does not. With
// split 2 given, the first two checks also cover split 1 against the finish, because s1 < s2 < sz.
bool LengthsPlausible(int s1, int s2, int sz)
{
    if (s2 > 0 && s2 <= s1)
        return false;
    if (sz > 0 && s2 > 0 && sz <= s2)
        return false;
    // Without split 2 the finish has to be compared with split 1 directly: 500, 0, 400 is rejected
    // here.
    if (sz > 0 && s2 == 0 && s1 > 0 && sz <= s1)
        return false;
    return true;
}

TStreckenLaengen SectionLengths(int s1, int s2, int sz)
{
    auto differenz = [](int von, int bis) { return von > 0 && bis > 0 ? bis - von : 0; };
    // The order must match TAbschnitt, which indexes the result. Lengths of 400, 1000 and 1600
    // give {400, 600, 1000, 600, 1600}; without split 1 the first two become 0 and the rest stays.
    return {std::max(s1, 0), differenz(s1, s2), std::max(s2, 0), differenz(s2, sz), std::max(sz, 0)};
}

double AbschnittAbStart(double start, double tageszeit)
{
    if (!(tageszeit > 0))
        return 0;
    // Start 23:30 and split 00:10 give about -0.972 days; one day more makes 0.028, or 40 minutes,
    // which counts. Start 10:00 and split 09:00 would become 23 hours, so that difference stays
    // negative and ends as 0.
    double t = tageszeit - start;
    // The run time takes a finish before the start as past midnight when that is under 12 hours.
    if (t < 0 && start > 0 && t + 1.0 < 0.5)
        t += 1.0;
    return std::max(t, 0.0);
}

std::vector<TPersonPerformance> BuildPerformance(const std::vector<TPerformanceTeilnehmer> &teilnehmer,
                                                 const std::vector<TPerformanceLauf> &laeufe,
                                                 const TPerformanceOptionen &o)
{
    // The first row of each participant counts.
    std::unordered_map<int, const TPerformanceLauf *> zuTeilnehmer;
    zuTeilnehmer.reserve(laeufe.size());
    // The map points into laeufe instead of copying the rows; try_emplace leaves an existing entry
    // alone, which is what makes the first row win.
    for (const TPerformanceLauf &l : laeufe)
        zuTeilnehmer.try_emplace(l.teilnehmer, &l);
    std::vector<TPersonPerformance> liste;
    liste.reserve(teilnehmer.size());
    for (const TPerformanceTeilnehmer &t : teilnehmer) {
        const auto it = zuTeilnehmer.find(t.id);
        const TPerformanceLauf *lauf = it == zuTeilnehmer.end() ? nullptr : it->second;
        // No row, no result yet (NULL), a result other than a valid run, or no run time: not in it.
        if (!lauf || lauf->ergcode != ErgGueltig || !(lauf->netto > 0))
            continue;
        TPersonPerformance e;
        e.startnr = t.startnr;
        e.id = t.id;
        e.code = t.code;
        e.nachname = t.nachname;
        e.vorname = t.vorname;
        e.sex = t.sex;
        e.jahrgang = t.jahrgang;
        e.verein = t.verein;
        e.nation = t.nation;
        e.grp = t.grp;
        e.gsort = t.gsort;
        const double netto = lauf->netto;
        double s1 = AbschnittAbStart(lauf->start, lauf->zwischen1);
        double s2 = AbschnittAbStart(lauf->start, lauf->zwischen2);
        if (o.setzeZw2) {
            // The stored second split is dropped. With s1 at 0 the two sections that need split 1
            // stay without a time, while start to split 2 and split 2 to finish are filled.
            s2 = s1;
            s1 = 0;
        }
        // Every section from the times from the start as shown, so that the shown sections add up
        // to the shown run time and rank as they read.
        const auto gezeigt = [&o](double t) { return ZeitGezeigt(t, TZeitGenauigkeit{o.timeDecimals}, o.dezimalen); };
        // With times of two decimals and one shown, 65.47 s and 40.29 s become 65.4 and 40.2, and
        // the last section 25.2. The raw difference of 25.18 would show as 25.1 and not add up.
        const double sz = gezeigt(netto);
        s1 = gezeigt(s1);
        s2 = gezeigt(s2);
        // Differences pass through gezeigt once more, since subtracting two rounded doubles can
        // leave a tiny remainder that would disturb the digits shown.
        const auto setze = [&](int abschnitt, double t) { e.SetSectionTime(abschnitt, gezeigt(t), o.laengen); };
        setze(AbschnittSZ, sz);
        // Without intermediate times the four partial sections keep KeineZeit and a speed of -1
        // from their initialisers.
        if (o.zwischenzeiten) {
            if (s1 > 0)
                setze(AbschnittS1, s1);
            if (s2 > 0) {
                setze(AbschnittS2, s2);
                setze(Abschnitt2Z, sz - s2);
            }
            // A split 2 no later than split 1 gives a difference of 0 or less, which
            // SetSectionTime stores as no time.
            if (s1 > 0 && s2 > 0)
                setze(Abschnitt12, s2 - s1);
        }
        liste.push_back(std::move(e));
    }
    TFolge folge(liste.size());
    // folge starts with each index once and is only reordered, so every row can be moved out
    // exactly once at the end.
    std::iota(folge.begin(), folge.end(), 0U);
    if (o.zwischenzeiten)
        for (int s : {AbschnittS1, Abschnitt12, AbschnittS2, Abschnitt2Z}) {
            sortiere(liste, folge, s);
            rangiere(liste, folge, s);
        }
    sortiere(liste, folge, AbschnittSZ);
    rangiere(liste, folge, AbschnittSZ);
    std::vector<TPersonPerformance> geordnet;
    geordnet.reserve(liste.size());
    for (unsigned i : folge)
        geordnet.push_back(std::move(liste[i]));
    return geordnet;
}

std::vector<TPerformanceTeilnehmer> ReadPerformanceTeilnehmer(const QSqlDatabase &db, int disziplin, TGruppierung g)
{
    const size_t d = DisziplinSlot(disziplin);
    // Only club and nation need this list of values, which supplies their text and sort position;
    // the other groupings take both from the joined tables.
    std::unique_ptr<TWertListe> werte;
    if (g == TGruppierung::Verein)
        werte = std::make_unique<TWertListe>(db, QStringLiteral("verein"));
    else if (g == TGruppierung::VerbandNation)
        werte = std::make_unique<TWertListe>(db, QStringLiteral("nation"));

    // These are the positions in the SELECT below, so a column added or moved there has to be
    // added or moved here too.
    enum Spalte {
        cStartnr,
        cId,
        cCode,
        cNachname,
        cVorname,
        cSex,
        cNation,
        cVerein,
        cJahrgang,
        cKlasse,
        cKlname,
        cKSortpos,
        cGruppe,
        cGrpname,
        cGSortpos,
        cKat,
        cKname,
        cKgSortpos,
        cMannschaft,
        cMname,
        cMSortpos,
        cMgId,
        cMgGrpname,
        cMgSortpos,
    };
    // Column names from the fixed per-discipline tables only.
    const QString sql =
        QStringLiteral("SELECT t.%1, t.id, t.code, t.nachname, t.vorname, t.sex, t.nation, t.verein, t.jahrgang, "
                       "t.klasse, k.klname, k.sortpos, k.gruppe, g.grpname, g.sortpos, kg.kat, kg.kname, kg.sortpos, "
                       "t.mannschaft, m.mname, m.sortpos, mg.id, mg.grpname, mg.sortpos "
                       "FROM tblTeilnehmer AS t LEFT JOIN tblKlasse AS k ON t.klasse = k.id "
                       "LEFT JOIN tblGruppe AS g ON k.gruppe = g.id LEFT JOIN tblKategorie AS kg ON t.sex = kg.kat "
                       "LEFT JOIN tblMannschaft AS m ON t.mannschaft = m.id "
                       "LEFT JOIN tblGrpMannschaft AS mg ON m.gruppe = mg.id WHERE t.%2 <> 0 ORDER BY t.id")
            .arg(StartnrColumns[d], AktivColumns[d]);
    // The text for a missing class, group, team, club or nation; the left joins keep such
    // participants instead of dropping them.
    const QString ohneAngabe = LoadStr(Msg::OhneAngabe);
    std::vector<TPerformanceTeilnehmer> out;
    std::vector<std::pair<double, double>> teams; // by team group: each row's pair of positions
    QSqlQuery q = DbExec(db, sql);
    while (DbNext(q)) {
        const auto s = [&q](Spalte c) { return VarToStrNull(q.value(int(c))); };
        const auto i = [&q](Spalte c) { return VarToIntNull(q.value(int(c))); };
        const auto f = [&q](Spalte c) { return VarToFloatNull(q.value(int(c))); };
        TPerformanceTeilnehmer t;
        t.startnr = i(cStartnr);
        t.id = i(cId);
        t.code = s(cCode);
        t.nachname = s(cNachname);
        t.vorname = s(cVorname);
        t.sex = s(cSex);
        t.nation = s(cNation);
        t.verein = s(cVerein);
        t.jahrgang = i(cJahrgang);
        switch (g) {
        case TGruppierung::Gruppe:
            t.grp = i(cGruppe) > 0 ? s(cGrpname) : ohneAngabe;
            t.gsort = f(cGSortpos);
            break;
        case TGruppierung::Klasse:
            t.grp = i(cKlasse) > 0 ? s(cKlname) : ohneAngabe;
            t.gsort = f(cKSortpos);
            break;
        case TGruppierung::Mannschaftsgruppe:
            // A team in a group reads like "Schulen / Team A", one without a group just "Team A".
            t.grp = (q.value(cMgId).isNull() ? QString() : s(cMgGrpname) + QStringLiteral(" / "))
                + (i(cMannschaft) > 0 ? s(cMname) : ohneAngabe);
            // The key depends on the positions of the other rows, so gsort is filled in after the
            // loop. One pair per row keeps teams parallel to out.
            teams.emplace_back(f(cMgSortpos), f(cMSortpos));
            break;
        case TGruppierung::Kategorie:
            // NULL here means that no category row matched the participant's sex.
            t.grp = q.value(cKat).isNull() ? QStringLiteral("unbek.") : s(cKname);
            t.gsort = f(cKgSortpos);
            break;
        case TGruppierung::Verein:
        case TGruppierung::VerbandNation: {
            const QString wert = g == TGruppierung::Verein ? t.verein : t.nation;
            // A negative position means that the value has no entry. Used as the key, it puts
            // these rows before position 0, the first real group.
            const int pos = werte->Position(wert);
            t.grp = pos < 0 ? ohneAngabe : werte->Text(pos);
            t.gsort = pos;
            break;
        }
        case TGruppierung::Mannschaft: // the dialog offers the team groups only
        case TGruppierung::Keine: break;
        }
        out.push_back(std::move(t));
    }
    // An error left on the query would otherwise pass for the end of the rows and give a shortened
    // list.
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());
    if (g == TGruppierung::Mannschaftsgruppe) {
        const std::vector<double> keys = TeamPositionen(teams);
        for (size_t i = 0; i < out.size(); ++i)
            out[i].gsort = keys[i];
    }
    return out;
}

std::vector<TPerformanceLauf> ReadPerformanceLaeufe(const QSqlDatabase &db, int disziplin, int durchgang)
{
    std::vector<TPerformanceLauf> out;
    // The columns are read by position below, so their order here must stay in step with the
    // indexes 0 to 5.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT teilnehmer, start, zwischen1, zwischen2, netto, ergcode FROM tblZeit "
                                        "WHERE disziplin = ? AND durchgang = ? ORDER BY teilnehmer"),
                         {DisziplinIndex(disziplin), durchgang});
    while (DbNext(q)) {
        TPerformanceLauf l;
        l.teilnehmer = VarToIntNull(q.value(0));
        l.start = VarToFloatNull(q.value(1));
        l.zwischen1 = VarToFloatNull(q.value(2));
        l.zwischen2 = VarToFloatNull(q.value(3));
        l.netto = VarToFloatNull(q.value(4));
        // A NULL code must not turn into 0, because 0 is a valid run and BuildPerformance would
        // accept the row.
        l.ergcode = VarToErgCode(q.value(5));
        out.push_back(l);
    }
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());
    return out;
}

const QStringList &PerformanceSpalten()
{
    // Nine columns on the participant, then time, place and gap for each of the five sections,
    // then the five speeds: 29 in all. PerformanceZeile has to deliver its texts in the same
    // order.
    static const QStringList spalten{
        QStringLiteral("grpkrit"),  QStringLiteral("rng"),     QStringLiteral("stn"), QStringLiteral("code"),
        QStringLiteral("nachname"), QStringLiteral("vorname"), QStringLiteral("jg"),  QStringLiteral("verein"),
        QStringLiteral("nation"),   QStringLiteral("tS1"),     QStringLiteral("rS1"), QStringLiteral("dS1"),
        QStringLiteral("tS2"),      QStringLiteral("rS2"),     QStringLiteral("dS2"), QStringLiteral("tSZ"),
        QStringLiteral("rSZ"),      QStringLiteral("dSZ"),     QStringLiteral("t12"), QStringLiteral("r12"),
        QStringLiteral("d12"),      QStringLiteral("t2Z"),     QStringLiteral("r2Z"), QStringLiteral("d2Z"),
        QStringLiteral("sS1"),      QStringLiteral("sS2"),     QStringLiteral("sSZ"), QStringLiteral("s12"),
        QStringLiteral("s2Z")};
    return spalten;
}

QStringList PerformanceZeile(const TPersonPerformance &e, bool zwischenzeiten, int dezimalen,
                             TZeitGenauigkeit genauigkeit)
{
    QStringList out;
    // The start number is left out, so a row has 28 texts and those after the rank sit one place
    // earlier than in PerformanceSpalten. Of the year two digits remain, 1987 as 87 and 2005 as
    // 05; adding 100 keeps a negative year from giving a negative remainder.
    out << e.grp << (e.rang == 0 ? QString() : QString::number(e.rang) + u'.') << e.code << e.nachname << e.vorname
        << (e.jahrgang == 0 ? QString() : QString::asprintf("%.2d", ((e.jahrgang % 100) + 100) % 100)) << e.verein
        << e.nation;
    // The columns put the whole course before the two difference sections, unlike TAbschnitt, so
    // the order is spelled out here.
    static constexpr int folge[AbschnittCount] = {AbschnittS1, AbschnittS2, AbschnittSZ, Abschnitt12, Abschnitt2Z};
    auto gezeigt = [zwischenzeiten](int s) { return s == AbschnittSZ || zwischenzeiten; };
    for (int s : folge) {
        const double t = e.zeit[size_t(s)];
        if (gezeigt(s) && t > 0 && t < 1e99) {
            out << FormatZeit(t, genauigkeit, 0, 0, dezimalen, false) << QStringLiteral("(%1)").arg(e.platz[size_t(s)])
                << FormatZeit(std::max(e.abstand[size_t(s)], 0.0), genauigkeit, 0, 0, dezimalen, true);
        } else {
            // Three empty texts keep the later columns in their places.
            out << QString() << QString() << QString();
        }
    }
    for (int s : folge) {
        const double v = e.tempo[size_t(s)];
        // A speed of -1 stands for no time or no known length and leaves the cell empty.
        out << (gezeigt(s) && v > 0 ? FormatDecimal(v, dezimalen) : QString());
    }
    return out;
}
