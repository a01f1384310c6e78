// One tick of the time-capture frame that reloads the running ranking: a field of 2,000
// participants of whom 500, 1,000 or all 2,000 have a stored run, a run stored anew before every
// tick. Prints the median and p99 of the tick for each; target: p99 under 20 ms with 2,000 stored
// runs, and a growth per doubling near 2 (a ranking that grows with the square shows 4).
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "timing/TimingStore.h"
#include "timing/Zeiterfassung.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 2000;

std::map<int, std::vector<double>> g_ticks; // milliseconds of every measured tick, by stored runs

double RunTime(int id) { return (60.0 + double((id * 7919) % 3000) / 100.0) / 86400.0; }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    Fixture()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(path);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        bewerb->verein_aktiv = true;
        const QSqlDatabase d = dm->cxnBewerb();
        QRandomGenerator rng(2000);
        TDbTransaction tx(d);
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, dhaktiv, startnrdh) "
                                 "VALUES (?, ?, 'Anna', ?, 1, ?)"));
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("Huber%1").arg(id));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)));
            q.addBindValue(id);
            DbExec(q);
        }
        tx.Commit();
    }

    // The first `stored` participants with a run, the others without.
    void Store(int stored)
    {
        const QSqlDatabase d = dm->cxnBewerb();
        TDbTransaction tx(d);
        DbExec(d, QStringLiteral("DELETE FROM tblZeit"));
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                                 "VALUES (?, 0, 1, 0, 0, ?, ?)"));
        for (int id = 1; id <= stored; ++id) {
            q.addBindValue(id);
            q.addBindValue(RunTime(id));
            q.addBindValue(RunTime(id));
            DbExec(q);
        }
        tx.Commit();
    }
};

void BM_TickWithReload(benchmark::State &state)
{
    static Fixture f;
    const int stored = int(state.range(0));
    f.Store(stored);
    TFrameContext c;
    c.bewerb = c.open = f.bewerb.get();
    c.dm = f.dm.get();
    TFrameZeiterfassung frame(c, {GruppierungKeine, 1, {}, {}, {}, {}});
    frame.Timer1->stop();
    const QSqlDatabase d = f.dm->cxnBewerb();
    int runner = 0;
    auto &ticks = g_ticks[stored];
    for (auto _ : state) {
        // The stored run that asks for the reload is the sub-frame's work, not the tick's: a
        // runner of the field timed anew, somewhere in the ranking.
        state.PauseTiming();
        const int id = 1 + (runner++ * 37) % stored;
        TimingStore(d, id, 0, 1, 0, 0, 0, RunTime(id + runner), 4);
        frame.Requests.HighlightStartnr = id;
        frame.RequestReload();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        frame.Tick();
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (frame.model->rowCount() != stored)
        state.SkipWithError("the ranking does not show every stored run");
}

BENCHMARK(BM_TickWithReload)->Arg(500)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double previous = 0;
    for (const auto &[stored, ticks] : g_ticks) {
        std::vector<double> t = ticks;
        std::sort(t.begin(), t.end());
        const double median = TimeReporter::Median(t);
        const double p99 = t[std::min(t.size() - 1, size_t(double(t.size()) * 0.99))];
        std::printf("BM_TickWithReload: %d participants, %d stored runs: tick with ranking reload median %.2f ms, "
                    "p99 %.2f ms over %zu ticks",
                    kRows, stored, median, p99, t.size());
        if (previous > 0)
            std::printf(", median %.1f times that of half as many", median / previous);
        std::printf(stored == kRows ? " (target: p99 under 20 ms)\n" : "\n");
        previous = median;
    }
    benchmark::Shutdown();
    return 0;
}
