// The split-time analysis of one run of a 2,000-participant race in ten groups: every section
// sorted and ranked (BM_PerformanceAnalyse) beside the course time alone, as a competition without
// intermediate times has it (BM_PerformanceAnalyseNurZiel, the baseline). TORVANA_PERF_ROWS sets
// another number of participants.
#include "results/output/PerformanceAnalyse.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const int kRows = qEnvironmentVariableIsSet("TORVANA_PERF_ROWS") ? qEnvironmentVariableIntValue("TORVANA_PERF_ROWS")
                                                                 : BenchSize(2000, 50);

struct Race {
    std::vector<TPerformanceTeilnehmer> teilnehmer;
    std::vector<TPerformanceLauf> laeufe;

    Race()
    {
        QRandomGenerator rnd(4711);
        for (int i = 1; i <= kRows; ++i) {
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

const Race &TheRace()
{
    static const Race race;
    return race;
}

void Run(benchmark::State &state, bool zwischenzeiten)
{
    const Race &r = TheRace();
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

BENCHMARK(BM_PerformanceAnalyseNurZiel)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_PerformanceAnalyse)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.ms.find("BM_PerformanceAnalyseNurZiel");
    const auto all = reporter.ms.find("BM_PerformanceAnalyse");
    if (base != reporter.ms.end() && all != reporter.ms.end())
        std::printf("BM_PerformanceAnalyse: five sections of %d participants in %.2f ms; the course time alone "
                    "(baseline) %.2f ms\n",
                    kRows, all->second, base->second);
    benchmark::Shutdown();
    return 0;
}
