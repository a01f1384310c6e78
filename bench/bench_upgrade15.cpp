// The upgrade step that gives every run its one row: 60,000 runners of two runs each without
// duplicates, and 40,000 runners of whom 13,331 have their first run stored three times. Each
// iteration runs the step on a fresh copy of the file at version 14. The floor is the step's
// own unique index built on the same rows without duplicates: what the step must do anyway.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/FileUtils.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A competition file at version 14, filled once and kept as the master that the benchmarks copy.
// The file lives inside dir, so it vanishes when the fixture is destroyed.
struct Fixture {
    QTemporaryDir dir;
    QString file;

    // Needs doubled * 3 <= runners, since the extra rows go to every third runner: 13,331 * 3 =
    // 39,993 fits in 40,000.
    Fixture(int runners, int doubled)
    {
        file = dir.filePath(QStringLiteral("v14.db"));
        CreateBwbBaseFile(file, 2);
        TScopedDatabase s(file, false);
        // The steps build on one another and run in ascending order; step 15 is left out because
        // it is what gets timed.
        for (int v = 2; v <= 14; ++v)
            UpgradeBwbStep(s.db(), v);
        // One transaction around all inserts, as SQLite would otherwise commit each row by itself.
        TDbTransaction tx(s.db());
        QSqlQuery q(s.db());
        q.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                                 "VALUES (?,3,?,?,?,?,?)"));
        // Values are bound by position, so their order must follow the column list, where
        // disziplin is fixed at 3.
        const auto add = [&](int runner, int run, int ergcode, double netto) {
            q.addBindValue(runner);
            q.addBindValue(run);
            q.addBindValue(ergcode);
            q.addBindValue(0.4);
            // The finish is a fraction of a day, while netto is bound in seconds: 60.1 s ends 60.1
            // / 86400 after the start.
            q.addBindValue(0.4 + netto / 86400.0);
            q.addBindValue(netto);
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
        };
        for (int r = 1; r <= runners; ++r) {
            add(r, 1, 0, 60.0 + r % 500 / 10.0);
            add(r, 2, 0, 61.0 + r % 300 / 10.0);
        }
        // Two more rows for a run 1 that already exists. For r = 7, runner 21 has 62.1 s from
        // above and gains 58.7 s with ergcode 0 and 0.0 with ergcode 2.
        for (int r = 1; r <= doubled; ++r) {
            add(r * 3, 1, 0, 58.0 + r % 70 / 10.0);
            add(r * 3, 1, 2, 0.0);
        }
        tx.Commit();
    }
};

// Builds the file on first request, before the caller's timed loop, and keeps it until main clears
// the store.
Fixture &F(int runners, int doubled)
{
    auto &all = BenchFixtures<Fixture>();
    auto &f = all[runners * 100000 + doubled];
    if (!f)
        f = std::make_unique<Fixture>(runners, doubled);
    return *f;
}

void BM_Step15(benchmark::State &state)
{
    const int runners = int(state.range(0)), doubled = int(state.range(1));
    Fixture &f = F(runners, doubled);
    const QString copy = f.dir.filePath(QStringLiteral("run.db"));
    ScriptedAnswerer answers;
    for (auto _ : state) {
        state.PauseTiming();
        CopyFileTo(f.file, copy);
        {
            TScopedDatabase s(copy, false);
            // Copying and opening stay untimed; the clock runs for the upgrade step alone.
            state.ResumeTiming();
            UpgradeBwbStep(s.db(), 15);
            state.PauseTiming();
            const int rows = DbScalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt();
            // With 13,331 doubled, 80,000 + 26,662 rows must shrink to 80,000; a step that removes
            // too many fails here too.
            if (rows != 2 * runners)
                state.SkipWithError("the duplicates were not all removed");
        }
        // Removed only after the scope above has closed the connection.
        QFile::remove(copy);
        state.ResumeTiming();
    }
}

void BM_Floor(benchmark::State &state)
{
    const int runners = int(state.range(0));
    // Always the file without duplicates, because the unique index could not be created over them.
    Fixture &f = F(runners, 0);
    const QString copy = f.dir.filePath(QStringLiteral("floor.db"));
    for (auto _ : state) {
        state.PauseTiming();
        CopyFileTo(f.file, copy);
        {
            TScopedDatabase s(copy, false);
            state.ResumeTiming();
            TDbTransaction tx(s.db());
            DbExec(s.db(),
                   QStringLiteral("CREATE UNIQUE INDEX tblZeit_teilnehmer ON tblZeit (teilnehmer ASC, "
                                  "disziplin ASC, durchgang ASC)"));
            // The commit is timed too, so the floor includes writing the index out.
            tx.Commit();
            state.PauseTiming();
        }
        QFile::remove(copy);
        state.ResumeTiming();
    }
}

const int kOhne = BenchSize(60000, 40);
const int kMit = BenchSize(40000, 30);
const int kDoppelt = BenchSize(13331, 10);

// The arguments become part of the benchmark's name, as in BM_Step15/40000/13331, which main
// rebuilds to find the results.
BENCHMARK(BM_Step15)->Args({kOhne, 0})->Args({kMit, kDoppelt})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(kOhne)->Arg(kMit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string ohne = "/" + std::to_string(kOhne), mit = "/" + std::to_string(kMit);
    PrintAgainstFloor("step 15, no duplicates", MsOf(reporter, "BM_Step15" + ohne + "/0"),
                      MsOf(reporter, "BM_Floor" + ohne), 3.0);
    PrintAgainstFloor("step 15, a third of the runners doubled",
                      MsOf(reporter, "BM_Step15" + mit + "/" + std::to_string(kDoppelt)),
                      MsOf(reporter, "BM_Floor" + mit), 10.0);
    benchmark::Shutdown();
    // Destroys the fixtures, and with them their temporary directories, while the application
    // object still exists.
    BenchFixtures<Fixture>().clear();
    return 0;
}
