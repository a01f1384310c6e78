// The split-time analysis of one run of a race of 2,000 and of 32,000 participants in ten groups:
// every section sorted and ranked (BM_PerformanceAnalyse), beside the course time alone, as a
// competition without intermediate times has it (BM_PerformanceAnalyseNurZiel). Its floor, in the
// same run: the same rows copied, the five section times and speeds computed, and each section
// put in order within the groups by std::sort over the rows' numbers and ranked (BM_Boden); before
// anything is measured, the floor's list is checked to be the analysis's. Goal: the analysis
// within 2 times its floor.
#include "results/output/PerformanceAnalyse.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Race {
    std::vector<TPerformanceTeilnehmer> teilnehmer;
    std::vector<TPerformanceLauf> laeufe;

    explicit Race(int rows)
    {
        QRandomGenerator rnd(4711);
        for (int i = 1; i <= rows; ++i) {
            TPerformanceTeilnehmer t;
            t.id = t.startnr = i;
            t.nachname = QStringLiteral("LÄUFER%1").arg(i);
            t.gsort = i % 10;
            t.grp = QStringLiteral("Klasse %1").arg(i % 10);
            teilnehmer.push_back(t);
            TPerformanceLauf l;
            l.teilnehmer = i;
            l.start = 0.4 + i * 30.0 / 86400;
            // Hundredths, so that ties occur as on a real course.
            const double s1 = (2000 + rnd.bounded(800)) / 100.0, s2 = s1 + (2500 + rnd.bounded(800)) / 100.0;
            const double netto = s2 + (2300 + rnd.bounded(800)) / 100.0;
            l.zwischen1 = l.start + s1 / 86400;
            l.zwischen2 = l.start + s2 / 86400;
            l.netto = netto / 86400;
            l.ergcode = i % 25 == 0 ? 3 : 0;
            laeufe.push_back(l);
        }
    }
};

const Race &TheRace(int rows)
{
    auto &r = BenchFixtures<Race>()[rows];
    if (!r)
        r = std::make_unique<Race>(rows);
    return *r;
}

void Run(benchmark::State &state, bool zwischenzeiten)
{
    const Race &r = TheRace(int(state.range(0)));
    TPerformanceOptionen o;
    o.zwischenzeiten = zwischenzeiten;
    o.laengen = SectionLengths(400, 900, 1400);
    for (auto _ : state) {
        std::vector<TPersonPerformance> liste = BuildPerformance(r.teilnehmer, r.laeufe, o);
        benchmark::DoNotOptimize(liste.data());
    }
}

void BM_PerformanceAnalyse(benchmark::State &state) { Run(state, true); }
void BM_PerformanceAnalyseNurZiel(benchmark::State &state) { Run(state, false); }

// --- the floor --------------------------------------------------------------------------------

struct BodenZeile {
    int id = 0, startnr = 0, rang = 0;
    QString code, nachname, vorname, sex, verein, nation, grp;
    int jahrgang = 0;
    double gsort = 0;
    double zeit[AbschnittCount], tempo[AbschnittCount], abstand[AbschnittCount];
    int platz[AbschnittCount];
};

// The floor's list: the rows copied, their section times and speeds, each section put in order
// within the groups by std::sort over the rows' numbers and ranked, the rows in course-time order.
std::vector<BodenZeile> Boden(const Race &r, const TStreckenLaengen &laengen)
{
    std::unordered_map<int, const TPerformanceLauf *> lauf;
    lauf.reserve(r.laeufe.size());
    for (const TPerformanceLauf &l : r.laeufe)
        lauf.try_emplace(l.teilnehmer, &l);
    std::vector<BodenZeile> zeilen;
    zeilen.reserve(r.teilnehmer.size());
    for (const TPerformanceTeilnehmer &t : r.teilnehmer) {
        const auto it = lauf.find(t.id);
        if (it == lauf.end() || it->second->ergcode != 0 || !(it->second->netto > 0))
            continue;
        const TPerformanceLauf &l = *it->second;
        BodenZeile z;
        z.id = t.id;
        z.startnr = t.startnr;
        z.code = t.code;
        z.nachname = t.nachname;
        z.vorname = t.vorname;
        z.sex = t.sex;
        z.verein = t.verein;
        z.nation = t.nation;
        z.grp = t.grp;
        z.jahrgang = t.jahrgang;
        z.gsort = t.gsort;
        const double s1 = l.zwischen1 - l.start, s2 = l.zwischen2 - l.start;
        const double zeit[AbschnittCount] = {s1, s2 - s1, s2, l.netto - s2, l.netto};
        for (int a = 0; a < AbschnittCount; ++a) {
            // Hundredths, as the list shows them.
            z.zeit[a] = std::llround(zeit[a] * 8640000.0) / 8640000.0;
            z.tempo[a] = laengen[size_t(a)] > 0 ? laengen[size_t(a)] / (z.zeit[a] * 24000) : -1.0;
        }
        zeilen.push_back(std::move(z));
    }
    std::vector<unsigned> folge(zeilen.size());
    for (int a = 0; a < AbschnittCount; ++a) {
        std::iota(folge.begin(), folge.end(), 0U);
        std::sort(folge.begin(), folge.end(), [&zeilen, a](unsigned l, unsigned r) {
            const BodenZeile &x = zeilen[l], &y = zeilen[r];
            if (x.gsort != y.gsort)
                return x.gsort < y.gsort;
            if (x.zeit[a] != y.zeit[a])
                return x.zeit[a] < y.zeit[a];
            return x.startnr > y.startnr;
        });
        for (size_t i = 0; i < folge.size();) {
            size_t e = i;
            const double beste = zeilen[folge[i]].zeit[a];
            for (; e < folge.size() && zeilen[folge[e]].gsort == zeilen[folge[i]].gsort; ++e) {
                BodenZeile &z = zeilen[folge[e]];
                const bool geteilt = e > i && z.zeit[a] == zeilen[folge[e - 1]].zeit[a];
                z.platz[a] = geteilt ? zeilen[folge[e - 1]].platz[a] : int(e - i) + 1;
                z.abstand[a] = z.zeit[a] - beste;
                if (a == AbschnittSZ)
                    z.rang = geteilt ? 0 : z.platz[a];
            }
            i = e;
        }
    }
    // The list in the order of the course time.
    std::vector<BodenZeile> liste;
    liste.reserve(zeilen.size());
    for (unsigned i : folge)
        liste.push_back(std::move(zeilen[i]));
    return liste;
}

void BM_Boden(benchmark::State &state)
{
    const Race &r = TheRace(int(state.range(0)));
    const TStreckenLaengen laengen = SectionLengths(400, 900, 1400);
    for (auto _ : state) {
        std::vector<BodenZeile> liste = Boden(r, laengen);
        benchmark::DoNotOptimize(liste.data());
    }
}

// The floor is only a floor when it makes the analysis's list: the same rows in the same order,
// every section's time, place, gap and speed, and the ranks. Empty when it does, else the first
// difference.
std::string BodenAbweichung(int rows)
{
    const Race &r = TheRace(rows);
    TPerformanceOptionen o;
    o.zwischenzeiten = true;
    o.laengen = SectionLengths(400, 900, 1400);
    const std::vector<TPersonPerformance> liste = BuildPerformance(r.teilnehmer, r.laeufe, o);
    const std::vector<BodenZeile> boden = Boden(r, o.laengen);
    if (liste.size() != boden.size())
        return "rows: " + std::to_string(liste.size()) + " against " + std::to_string(boden.size());
    const auto gleich = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(a)); };
    for (size_t i = 0; i < liste.size(); ++i) {
        const TPersonPerformance &e = liste[i];
        const BodenZeile &z = boden[i];
        const std::string wo = "row " + std::to_string(i) + " (id " + std::to_string(e.id) + "): ";
        if (e.id != z.id)
            return wo + "the floor has id " + std::to_string(z.id);
        if (e.rang != z.rang)
            return wo + "rank " + std::to_string(e.rang) + " against " + std::to_string(z.rang);
        for (size_t a = 0; a < size_t(AbschnittCount); ++a) {
            const std::string abschnitt = "section " + std::to_string(a) + " ";
            if (e.platz[a] != z.platz[a])
                return wo + abschnitt + "place " + std::to_string(e.platz[a]) + " against "
                    + std::to_string(z.platz[a]);
            if (!gleich(e.zeit[a], z.zeit[a]) || !gleich(e.abstand[a], z.abstand[a]) || !gleich(e.tempo[a], z.tempo[a]))
                return wo + abschnitt + "time, gap or speed differ";
        }
    }
    return std::string();
}

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_PerformanceAnalyseNurZiel)
    ->Apply(BenchZweiGroessen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(BenchSize(5));
BENCHMARK(BM_PerformanceAnalyse)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string abweichung = BodenAbweichung(n);
        if (!abweichung.empty()) {
            std::fprintf(stderr, "The floor does not make the analysis's list of %d: %s\n", n, abweichung.c_str());
            return 1;
        }
    }
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string arg = BenchArg(n);
        const std::string what = "split-time analysis, " + std::to_string(n) + " participants";
        PrintAgainstFloor(what.c_str(), MsOf(reporter, "BM_PerformanceAnalyse" + arg), MsOf(reporter, "BM_Boden" + arg),
                          2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Race>().clear();
    return 0;
}
