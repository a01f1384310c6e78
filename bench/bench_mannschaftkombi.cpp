// The team ranking and the combination ranking at 2,000 and 32,000 participants, as their
// commands run them: teams of five (500 teams to a team group), a giant slalom and a slalom of two
// runs each, one run in twenty out. The team ranking (BM_Mannschaft): its first pass read from
// the competition file with race points, the selection of every team's first three, the second
// pass ranking the same rows by the teams' sums. The combination (BM_Kombination): both
// disciplines read and ranked by race points and folded into one list of their sums. Each floor
// does the same work the plainest way in the same run: the program's SELECT and the runs read
// through the SQLite C API into plain rows, the race points by the F-value, std::sort, the three
// best of each team summed, the two disciplines' points summed (BM_MannschaftBoden,
// BM_KombinationBoden); each floor is checked to give its command's order and figures before it
// is measured. Goal: each command within 2 times its floor. Both run with the heap tuned at
// start, as the program runs.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/SqliteCollation.h"
#include "results/ranking/Kombinationswertung.h"
#include "results/ranking/Mannschaftswertung.h"
#include "results/ranking/Rangliste.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kProTeam = 5;
constexpr int kTeamsProGruppe = 500;
constexpr int kGezaehlt = 3; // members that count for a team
constexpr int kFWert = 1000;
constexpr int kRiesentorlauf = 2;
constexpr int kSlalom = 3;

class TStille : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double a, double b, bool, const QString &) override
    {
        return {a, b};
    }
};

// A competition file of n participants in teams, each with two runs in both disciplines, and the
// program's data module and context on it.
struct Datei {
    QTemporaryDir dir;
    TDM1 dm;
    TBewerb bewerb{false, 2};
    TSettings settings = DefaultSettings();
    TBefehlsKontext kontext;

    explicit Datei(int n)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        dm.OpenBewerb(path);
        const QSqlDatabase d = dm.cxnBewerb();
        QRandomGenerator rng(2000);
        TDbTransaction tx(d);
        // A team's sort position stays below 1,000: the ranking keys a team by group and position.
        const int teams = n / kProTeam;
        TDbStatement gruppe(d, QStringLiteral("INSERT INTO tblGrpMannschaft (id, grpname, sortpos) VALUES (?, ?, ?)"));
        for (int g = 1; g <= (teams + kTeamsProGruppe - 1) / kTeamsProGruppe; ++g)
            gruppe.Run({g, QStringLiteral("Wertung %1").arg(g), g});
        TDbStatement team(d,
                          QStringLiteral("INSERT INTO tblMannschaft (id, mname, gruppe, sortpos) VALUES (?, ?, ?, ?)"));
        for (int t = 1; t <= teams; ++t)
            team.Run(
                {t, QStringLiteral("SC Team %1").arg(t), (t - 1) / kTeamsProGruppe + 1, (t - 1) % kTeamsProGruppe + 1});
        TDbStatement teilnehmer(d,
                                QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, "
                                               "jahrgang, mannschaft, gsaktiv, startnrgs, slaktiv, startnrsl) "
                                               "VALUES (?, ?, 'M', ?, 'Anna', ?, ?, ?, 1, ?, 1, ?)"));
        TDbStatement zeit(d,
                          QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                         "VALUES (?, ?, ?, ?, ?)"));
        for (int id = 1; id <= n; ++id) {
            const int t = (id - 1) / kProTeam + 1;
            teilnehmer.Run({id, QString::number(50000000 + id), QStringLiteral("Huber%1").arg(id),
                            QStringLiteral("SC Team %1").arg(t), 1970 + int(rng.bounded(40)), t, id, n + 1 - id});
            for (const int dz : {kRiesentorlauf, kSlalom})
                for (int run = 1; run <= 2; ++run)
                    zeit.Run({id, dz, run, rng.bounded(20) == 0 ? 2 : 0, (60.0 + rng.bounded(3000) / 100.0) / 86400.0});
        }
        tx.Commit();
        bewerb.punktewertung = true;
        for (const int dz : {kRiesentorlauf, kSlalom}) {
            bewerb.disziplin[size_t(dz)].durchgaenge = 2;
            settings.FWertFIS[size_t(dz)] = settings.FWertRKB[size_t(dz)] = kFWert;
        }
        kontext.bewerb = &bewerb;
        kontext.dm = &dm;
        kontext.disziplin = kRiesentorlauf;
        kontext.settings = &settings;
    }
};

Datei &DateiMit(int n)
{
    auto &d = BenchFixtures<Datei>()[n];
    if (!d)
        d = std::make_unique<Datei>(n);
    return *d;
}

// --- the commands ------------------------------------------------------------------------------

// As the team ranking's dialogs leave it: the overall list by race points, grouped by team.
TRanglisteErgebnis MannschaftBefehl(const Datei &f)
{
    TStille d;
    const TRanglisteLauf lauf = MannschaftLaeufe(d);
    TRanglisteOptions o;
    o.Druckart = 1;
    o.Gruppierung = TGruppierung::Mannschaft;
    const TRanglisteOptions p = MannschaftErsterLauf(o);
    if (!EnsureFWert(f.kontext, f.kontext.disziplin, p, d))
        return {};
    TRanglisteErgebnis erster = lauf(f.kontext, p);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, std::min(erster.zeitDezimalen, f.settings.TimeDecimals),
                                                  ZeitGenauigkeit(f.settings));
    a.SelectFirst(kGezaehlt);
    return lauf(f.kontext, MannschaftZweiterLauf(p, a, true));
}

// As the combination's dialog leaves it: both disciplines by race points, no grouping.
TRanglisteErgebnis KombinationBefehl(const Datei &f)
{
    TStille d;
    const TRanglisteLauf lauf = [&d](const TBefehlsKontext &c, const TRanglisteOptions &p) {
        return BuildRangliste(c, p, d);
    };
    TRanglisteOptions p;
    p.Druckart = 1;
    TKombiDisziplinen disziplinen{};
    disziplinen[kRiesentorlauf] = disziplinen[kSlalom] = true;
    return BuildKombinationswertung(f.kontext, p, disziplinen, lauf, d).rangliste;
}

void BM_Mannschaft(benchmark::State &state)
{
    const Datei &f = DateiMit(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
        TRanglisteErgebnis r = MannschaftBefehl(f);
        n = r.liste.size();
        benchmark::DoNotOptimize(r);
    }
    if (n < size_t(state.range(0)) / 2)
        state.SkipWithError("the team list lost its members");
}

void BM_Kombination(benchmark::State &state)
{
    const Datei &f = DateiMit(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
        TRanglisteErgebnis r = KombinationBefehl(f);
        n = r.liste.size();
        benchmark::DoNotOptimize(r);
    }
    if (n < size_t(state.range(0)) / 2)
        state.SkipWithError("the combination lost its participants");
}

// --- the floors --------------------------------------------------------------------------------

struct BodenZeile {
    int id = 0, startnr = 0, jahrgang = 0, team = 0;
    std::string code, nachname, vorname, sex, nation, verein, mname, mgname;
    double punkte = 0, msort = 0, mgsort = 0;
    double total = 0;
    int laeufe = 0;
    bool aus = false;
    double rpunkte = 0;
};

// The classified participants of discipline d with their totals and race points, by id.
std::vector<BodenZeile> BodenLesen(sqlite3 *h, const TBewerb &b, int d)
{
    std::vector<BodenZeile> zeilen;
    std::vector<int> index; // by id
    {
        BenchStmt q(h, RanglisteTeilnehmerQuery(b, d));
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            BodenZeile z;
            z.id = sqlite3_column_int(q.s, 0);
            z.startnr = sqlite3_column_int(q.s, 1);
            z.code = q.Text(2);
            z.nachname = q.Text(3);
            z.vorname = q.Text(4);
            z.sex = q.Text(5);
            z.nation = q.Text(6);
            z.verein = q.Text(7);
            z.jahrgang = sqlite3_column_int(q.s, 8);
            z.punkte = sqlite3_column_double(q.s, 9);
            z.team = sqlite3_column_int(q.s, 19);
            z.mname = q.Text(20);
            z.msort = sqlite3_column_double(q.s, 21);
            z.mgname = q.Text(22);
            z.mgsort = sqlite3_column_double(q.s, 23);
            if (size_t(z.id) >= index.size())
                index.resize(size_t(z.id) + 1, -1);
            index[size_t(z.id)] = int(zeilen.size());
            zeilen.push_back(std::move(z));
        }
    }
    {
        BenchStmt q(h,
                    QStringLiteral("SELECT teilnehmer, durchgang, netto, ergcode FROM tblZeit "
                                   "WHERE disziplin = ? AND durchgang <= ? ORDER BY teilnehmer, durchgang"));
        sqlite3_bind_int(q.s, 1, d);
        sqlite3_bind_int(q.s, 2, 2);
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            const int id = sqlite3_column_int(q.s, 0);
            if (id < 0 || size_t(id) >= index.size() || index[size_t(id)] < 0)
                continue;
            BodenZeile &z = zeilen[size_t(index[size_t(id)])];
            ++z.laeufe;
            z.aus = z.aus || sqlite3_column_int(q.s, 3) != 0;
            z.total += sqlite3_column_double(q.s, 2);
        }
    }
    std::erase_if(zeilen, [](const BodenZeile &z) { return z.aus || z.laeufe < 2; });
    double best = 0;
    for (const BodenZeile &z : zeilen)
        best = best == 0 ? z.total : std::min(best, z.total);
    for (BodenZeile &z : zeilen)
        z.rpunkte = RoundTo(2, std::clamp(kFWert * z.total / best - kFWert, 0.0, KeinePunkte));
    return zeilen;
}

// One entry of a floor's list: who, the figure it is ranked by (the team's sum, the combination's
// sum) and its own race points.
struct BodenPlatz {
    int id = 0;
    double wert = 0;
    double rpunkte = 0;
};

std::vector<BodenPlatz> BodenMannschaft(sqlite3 *h, const TBewerb &b)
{
    std::vector<BodenZeile> zeilen = BodenLesen(h, b, kRiesentorlauf);
    std::erase_if(zeilen, [](const BodenZeile &z) { return z.team <= 0; });
    // Each team's members by their race points, of equal points the higher start number first.
    std::sort(zeilen.begin(), zeilen.end(), [](const BodenZeile &l, const BodenZeile &r) {
        return std::tuple(l.mgsort, l.msort, l.team, l.rpunkte, -l.startnr)
            < std::tuple(r.mgsort, r.msort, r.team, r.rpunkte, -r.startnr);
    });
    struct Team {
        size_t von, bis;
        double summe;
    };
    std::vector<Team> teams;
    for (size_t von = 0; von < zeilen.size();) {
        size_t bis = von;
        while (bis < zeilen.size() && zeilen[bis].team == zeilen[von].team)
            ++bis;
        // A team short of its counting members is not ticked and not listed.
        if (bis - von >= size_t(kGezaehlt)) {
            double summe = 0;
            for (size_t i = von; i < von + kGezaehlt; ++i)
                summe += zeilen[i].rpunkte;
            teams.push_back({von, bis, summe});
        }
        von = bis;
    }
    // Within a team group the lowest sum first, equal sums by the teams' order.
    std::stable_sort(teams.begin(), teams.end(), [&zeilen](const Team &l, const Team &r) {
        const BodenZeile &a = zeilen[l.von], &c = zeilen[r.von];
        return std::tuple(a.mgsort, std::llround(l.summe * 100), a.msort)
            < std::tuple(c.mgsort, std::llround(r.summe * 100), c.msort);
    });
    std::vector<BodenPlatz> liste;
    liste.reserve(zeilen.size());
    for (const Team &t : teams)
        for (size_t i = t.von; i < t.bis; ++i)
            liste.push_back({zeilen[i].id, t.summe, zeilen[i].rpunkte});
    return liste;
}

std::vector<BodenPlatz> BodenKombination(sqlite3 *h, const TBewerb &b)
{
    std::vector<BodenZeile> rtl = BodenLesen(h, b, kRiesentorlauf);
    const std::vector<BodenZeile> sl = BodenLesen(h, b, kSlalom);
    std::vector<double> slPunkte; // by id, -1 not classified
    for (const BodenZeile &z : sl) {
        if (size_t(z.id) >= slPunkte.size())
            slPunkte.resize(size_t(z.id) + 1, -1);
        slPunkte[size_t(z.id)] = z.rpunkte;
    }
    std::erase_if(rtl, [&slPunkte](const BodenZeile &z) {
        return size_t(z.id) >= slPunkte.size() || slPunkte[size_t(z.id)] < 0;
    });
    for (BodenZeile &z : rtl)
        z.total = std::min(z.rpunkte + slPunkte[size_t(z.id)], KombiMaxPunkteFWert);
    // The lowest sum first, of equal sums (to the hundredth) the higher start number.
    std::sort(rtl.begin(), rtl.end(), [](const BodenZeile &l, const BodenZeile &r) {
        return std::tuple(std::llround(l.total * 100), -l.startnr)
            < std::tuple(std::llround(r.total * 100), -r.startnr);
    });
    std::vector<BodenPlatz> liste;
    liste.reserve(rtl.size());
    for (const BodenZeile &z : rtl)
        liste.push_back({z.id, z.total, z.rpunkte});
    return liste;
}

// The command's list is the floor's: the same entries in the same order with the same figures.
bool Gleich(const TRanglisteErgebnis &r, const std::vector<BodenPlatz> &boden, bool team)
{
    if (r.liste.size() != boden.size() || boden.empty())
        return false;
    for (size_t i = 0; i < boden.size(); ++i) {
        const TPersonRang &e = *r.liste[i];
        const double wert = team ? e.teamtotal : e.total;
        if (e.id != boden[i].id || std::fabs(wert - boden[i].wert) > 1e-6
            || (team && std::fabs(e.rpunkte - boden[i].rpunkte) > 1e-6))
            return false;
    }
    return true;
}

void BM_MannschaftBoden(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnBewerb());
    if (!Gleich(MannschaftBefehl(f), BodenMannschaft(h, f.bewerb), true)) {
        state.SkipWithError("the floor's team list differs from the command's");
        return;
    }
    for (auto _ : state) {
        std::vector<BodenPlatz> liste = BodenMannschaft(h, f.bewerb);
        benchmark::DoNotOptimize(liste.data());
    }
}

void BM_KombinationBoden(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnBewerb());
    if (!Gleich(KombinationBefehl(f), BodenKombination(h, f.bewerb), false)) {
        state.SkipWithError("the floor's combination differs from the command's");
        return;
    }
    for (auto _ : state) {
        std::vector<BodenPlatz> liste = BodenKombination(h, f.bewerb);
        benchmark::DoNotOptimize(liste.data());
    }
}

BENCHMARK(BM_MannschaftBoden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Mannschaft)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_KombinationBoden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Kombination)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated, for the commands and
    // their floors alike.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, each against its floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string arg = std::string("/").append(std::to_string(n));
        char team[64], kombi[64];
        std::snprintf(team, sizeof team, "team ranking, %d participants", n);
        std::snprintf(kombi, sizeof kombi, "combination, %d participants", n);
        PrintAgainstFloor(team, MsOf(reporter, "BM_Mannschaft" + arg), MsOf(reporter, "BM_MannschaftBoden" + arg), 2.0);
        PrintAgainstFloor(kombi, MsOf(reporter, "BM_Kombination" + arg), MsOf(reporter, "BM_KombinationBoden" + arg),
                          2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Datei>().clear();
    return 0;
}
