// One tick of the time-capture frame that reloads the running ranking: a field of 2,000
// participants of whom 30 have a stored run, a new run stored before every tick. Prints the p99 of
// the tick; target: under 20 ms.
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
#include <memory>

namespace {

constexpr int kRows = 2000;
constexpr int kStored = 30;

std::vector<double> g_ticks; // milliseconds of every measured tick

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
        for (int id = 1; id <= kStored; ++id)
            TimingStore(d, id, 0, 1, 0, 0, 0, (60.0 + rng.bounded(3000) / 100.0) / 86400.0, 4);
    }
};

void BM_TickWithReload(benchmark::State &state)
{
    static Fixture f;
    TFrameContext c;
    c.bewerb = c.open = f.bewerb.get();
    c.dm = f.dm.get();
    TFrameZeiterfassung frame(c, {GruppierungKeine, 1, {}, {}, {}, {}});
    frame.Timer1->stop();
    const QSqlDatabase d = f.dm->cxnBewerb();
    int runner = kStored;
    for (auto _ : state) {
        // The stored run that asks for the reload is the sub-frame's work, not the tick's.
        state.PauseTiming();
        const int id = kStored + 1 + (runner++ % 5);
        TimingStore(d, id, 0, 1, 0, 0, 0, (61.0 + runner % 7) / 86400.0, 4);
        frame.Requests.HighlightStartnr = id;
        frame.RequestReload();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        frame.Tick();
        g_ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (frame.model->rowCount() < kStored)
        state.SkipWithError("ranking too short");
}

BENCHMARK(BM_TickWithReload)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!g_ticks.empty()) {
        std::vector<double> t = g_ticks;
        std::sort(t.begin(), t.end());
        const double p99 = t[std::min(t.size() - 1, size_t(double(t.size()) * 0.99))];
        std::printf("BM_TickWithReload: %d participants, %d stored runs: tick with ranking reload median %.2f ms, "
                    "p99 %.2f ms over %zu ticks (target: p99 under 20 ms)\n",
                    kRows, kStored, TimeReporter::Median(t), p99, t.size());
    }
    benchmark::Shutdown();
    return 0;
}
