// The reload of the time-capture frame's running ranking that a stored run asks for (a "tick"
// here): a field of 2,000 participants of whom 500, 1,000 or all 2,000 have a stored run, and one
// of 32,000 all with a run, a run stored anew before every tick. Prints the median and p99 of the
// tick for each against its floor of the same run (the same runs and names read through the
// SQLite C API and put in order with std::sort); target: p99 under 20 ms with 2,000 stored runs,
// and a growth per doubling near 2 (a ranking that grows with the square shows 4).
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/SqliteCollation.h"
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
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

// Milliseconds of every measured tick, by field and stored runs.
std::map<std::pair<int, int>, std::vector<double>> g_ticks;

double RunTime(int id) { return (60.0 + double((id * 7919) % 3000) / 100.0) / 86400.0; }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    TSettings settings = DefaultSettings();
    int stored = -1;
    explicit Fixture(int rows)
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
        for (int id = 1; id <= rows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("Huber%1").arg(id));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)));
            q.addBindValue(id);
            DbExec(q);
        }
        tx.Commit();
    }

    // The first `n` participants with a run, the others without.
    void Store(int n)
    {
        if (n == stored)
            return;
        stored = n;
        const QSqlDatabase d = dm->cxnBewerb();
        TDbTransaction tx(d);
        DbExec(d, QStringLiteral("DELETE FROM tblZeit"));
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                                 "VALUES (?, 0, 1, 0, 0, ?, ?)"));
        for (int id = 1; id <= n; ++id) {
            q.addBindValue(id);
            q.addBindValue(RunTime(id));
            q.addBindValue(RunTime(id));
            DbExec(q);
        }
        tx.Commit();
    }
};

Fixture &FixtureOf(int rows)
{
    auto &all = BenchFixtures<Fixture>();
    auto &f = all[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
}

void BM_TickWithReload(benchmark::State &state)
{
    Fixture &f = FixtureOf(int(state.range(0)));
    const int stored = int(state.range(1));
    f.Store(stored);
    TFrameContext c;
    c.bewerb = c.open = f.bewerb.get();
    c.dm = f.dm.get();
    c.settings = &f.settings;
    TFrameZeiterfassung frame(c, {TGruppierung::Keine, 1, {}, {}, {}, {}});
    const QSqlDatabase d = f.dm->cxnBewerb();
    int runner = 0;
    auto &ticks = g_ticks[{int(state.range(0)), stored}];
    for (auto _ : state) {
        // The stored run that asks for the reload is the sub-frame's work, not the tick's: a
        // runner of the field timed anew, somewhere in the ranking.
        state.PauseTiming();
        const int id = 1 + (runner++ * 37) % stored;
        TimingStore(d, id, 0, 1, 0, 0, 0, RunTime(id + runner), 4);
        emit frame.Requests.runStored(id, true, QString());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // The reload the stored run queued, alone.
        QCoreApplication::sendPostedEvents(&frame, QEvent::MetaCall);
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (frame.model->rowCount() != stored)
        state.SkipWithError("the ranking does not show every stored run");
}

// The floor: the columns the reload reads (participant, run, result code, time, start number, the
// names and the group) of the run's stored runs, through the C API into plain rows, put in order
// with std::sort (valid runs by time first) and ranks counted.
struct BodenZeile {
    int teilnehmer, durchgang, ergcode;
    double netto;
    int startnr;
    std::string nachname, vorname, verein, gruppe;
    int rang = 0;
};

void BM_Boden(benchmark::State &state)
{
    Fixture &f = FixtureOf(int(state.range(0)));
    f.Store(int(state.range(1)));
    sqlite3 *h = SqliteCollation::Handle(f.dm->cxnBewerb());
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT z.teilnehmer, z.durchgang, z.ergcode, z.netto, t.startnrdh, t.nachname, t.vorname, "
                       "t.verein, '' FROM tblZeit AS z JOIN tblTeilnehmer AS t ON t.id = z.teilnehmer "
                       "WHERE z.disziplin = 0 AND z.durchgang BETWEEN 1 AND 1 AND t.dhaktiv",
                       -1, &s, nullptr);
    const auto text = [s](int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    };
    size_t n = 0;
    for (auto _ : state) {
        std::vector<BodenZeile> rows;
        while (sqlite3_step(s) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                            sqlite3_column_type(s, 2) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 2),
                            sqlite3_column_double(s, 3), sqlite3_column_int(s, 4), text(5), text(6), text(7), text(8)});
        sqlite3_reset(s);
        // Valid runs first, in order of time; the others after them.
        std::sort(rows.begin(), rows.end(), [](const BodenZeile &a, const BodenZeile &b) {
            return std::tuple(a.ergcode != 0, a.netto, a.startnr) < std::tuple(b.ergcode != 0, b.netto, b.startnr);
        });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].rang = i > 0 && rows[i].netto == rows[i - 1].netto ? rows[i - 1].rang : int(i) + 1;
        n = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(s);
    if (n != size_t(state.range(1)))
        state.SkipWithError("the floor read other rows");
}

void Groessen(benchmark::internal::Benchmark *b)
{
    if (BenchSmoke())
        b->Args({40, 20})->Args({40, 40});
    else
        b->Args({2000, 500})->Args({2000, 1000})->Args({2000, 2000})->Args({kBenchGross, kBenchGross});
}

BENCHMARK(BM_Boden)->Apply(Groessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TickWithReload)->Apply(Groessen)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(200));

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
    for (const auto &[key, ticks] : g_ticks) {
        const auto [rows, stored] = key;
        std::vector<double> t = ticks;
        std::sort(t.begin(), t.end());
        const double median = TimeReporter::Median(t);
        const double p99 = t[std::min(t.size() - 1, size_t(double(t.size()) * 0.99))];
        std::printf("BM_TickWithReload: %d participants, %d stored runs: tick with ranking reload median %.2f ms, "
                    "p99 %.2f ms over %zu ticks",
                    rows, stored, median, p99, t.size());
        const double boden = MsOf(reporter, "BM_Boden/" + std::to_string(rows) + "/" + std::to_string(stored));
        if (boden > 0)
            std::printf(", floor %.2f ms, median %.2f times the floor", boden, median / boden);
        if (previous > 0 && rows == 2000)
            std::printf(", median %.1f times that of half as many", median / previous);
        std::printf(stored == 2000 ? " (target: p99 under 20 ms)\n" : "\n");
        previous = median;
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
