// Online capture in a field of 2,000 with 30 runners on course: the work of one drain tick (a
// start and a split applied, the top rows drawn), of one store tick (one finish stored) and of
// one after a reconnection (30 finishes stored), and,
// through the time-capture frame that hosts the sub-frame as the program does, a finish written on
// the pseudo-terminal until its row is in the file and until the frame's ranking shows it, over
// 200 finishes late in the run (1,800 runs stored before). Prints p50 and p99 of each repetition
// (--benchmark_repetitions) and of all together.
#include "ZeitOnlineRig.h"
#include "timing/Zeiterfassung.h"

#include "../tests/registration/TeilnehmerFixture.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const int kField = BenchSize(2000, 60);
const int kOnCourse = BenchSize(30, 5);
const int kSamples = BenchSize(1000, 10);
const int kFinishes = BenchSize(200, 5);

// ms, by figure, one list per repetition.
std::map<std::string, std::vector<std::vector<double>>> Samples;

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double sec(double s) { return s / 86400.0; }

std::unique_ptr<TTeilnehmerFixture> Field()
{
    auto f = std::make_unique<TTeilnehmerFixture>(2);
    TDbTransaction tx(f->db());
    for (int i = 1; i <= kField; ++i)
        f->add(i, QStringLiteral("Nachname %1").arg(i), QStringLiteral("Vorname"), i, {},
               QStringLiteral("Verein %1").arg(i % 80));
    tx.Commit();
    f->bewerb->disziplin[0].durchgaenge = 2;
    return f;
}

TZeitmeldung Report(int startnr, quint8 channel, double time)
{
    TZeitmeldung m;
    m.StartNr = startnr;
    m.Channel = channel;
    m.Time = time;
    return m;
}

// Run 1 of 2 without a maximum time, the PC clock left alone.
TZeitOnlineUmgebung Umgebung(TTeilnehmerFixture &f, TZeitCaptureRequests &requests)
{
    TZeitOnlineUmgebung u;
    u.db = f.db();
    u.typ = 2;
    u.durchgang = 1;
    u.durchgaenge = 2;
    u.timeMaxTime = 0;
    u.requests = &requests;
    u.maySetClock = false;
    return u;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_Ticks(benchmark::State &state)
{
    auto f = Field();
    TZeitCaptureRequests requests;
    const TZeitOnlineUmgebung u = Umgebung(*f, requests);
    TZeitOnlineCapture c(u);
    TZeitOnlineModel model(c, 2, TZeitGenauigkeit{u.timeDecimals});
    int next = 1;
    double t = sec(36000);
    for (; next <= kOnCourse; ++next)
        c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
    model.Refresh(0, kOnCourse);

    for (auto _ : state) {
        std::vector<double> drain, store, commit;
        for (int i = 0; i < kSamples && next <= kField; ++i, ++next) {
            // Drain: a new runner starts, the longest on course passes split 1, the top rows tick.
            const auto a = std::chrono::steady_clock::now();
            c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
            c.ProcessZeitmeldung(Report(c.Runners().front().Startnr, TZeitmeldung::Zwischenzeit1, t + sec(3)));
            model.Refresh(0, 5);
            for (int r = 0; r < 6; ++r)
                for (int col = 0; col < TZeitOnlineModel::SpaltenAnzahl; ++col)
                    benchmark::DoNotOptimize(model.Text(r, col));
            const auto b = std::chrono::steady_clock::now();
            // Store: the longest on course finishes and the tick stores him.
            c.ProcessZeitmeldung(Report(c.Runners().front().Startnr, TZeitmeldung::Ziel, t + sec(60)));
            const auto s0 = std::chrono::steady_clock::now();
            c.StoreTick();
            const auto s1 = std::chrono::steady_clock::now();
            // Baseline: the bare commit of one row on the same file, as the disk allows it now.
            const auto c0 = std::chrono::steady_clock::now();
            {
                TDbTransaction tx(f->db());
                DbExec(f->db(), QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer=? AND disziplin=5"), {1});
                DbExec(f->db(),
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 5, 1, 0, ?)"),
                       {1, t});
                tx.Commit();
            }
            const auto c1 = std::chrono::steady_clock::now();
            drain.push_back(Ms(a, b));
            store.push_back(Ms(s0, s1));
            commit.push_back(Ms(c0, c1));
        }
        double total = 0;
        for (double v : drain)
            total += v;
        for (double v : store)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples["drain"].push_back(drain);
        Samples["store"].push_back(store);
        Samples["commit"].push_back(commit);
        state.counters["drain_p99_ms"] = Percentile(drain, 0.99);
        state.counters["store_p99_ms"] = Percentile(store, 0.99);
    }
}

// After a reconnection or a restart the finishes of everyone on course come in one drain: the
// next store tick stores them all.
void BM_TickAfterReconnection(benchmark::State &state)
{
    auto f = Field();
    TZeitCaptureRequests requests;
    const TZeitOnlineUmgebung u = Umgebung(*f, requests);
    TZeitOnlineCapture c(u);
    for (auto _ : state) {
        std::vector<double> store;
        int next = 1;
        double t = sec(36000);
        for (int i = 0; i < kSamples / 10 && next + kOnCourse <= kField; ++i) {
            const int first = next;
            for (; next < first + kOnCourse; ++next)
                c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
            for (int nr = first; nr < next; ++nr)
                c.ProcessZeitmeldung(Report(nr, TZeitmeldung::Ziel, t + sec(60 + nr % 7)));
            const auto s0 = std::chrono::steady_clock::now();
            c.StoreTick();
            store.push_back(Ms(s0, std::chrono::steady_clock::now()));
        }
        double total = 0;
        for (double v : store)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples["reconnect"].push_back(store);
        state.counters["reconnect_p99_ms"] = Percentile(store, 0.99);
        f->exec(QStringLiteral("DELETE FROM tblZeit"));
    }
}

void BM_FinishOnPtyToFile(benchmark::State &state)
{
    auto f = Field();
    // Late in the run: everyone behind the 200 timed here has finished already.
    {
        TDbTransaction tx(f->db());
        for (int i = kFinishes + 1; i <= kField; ++i)
            f->exec(
                QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                               "VALUES (?, 0, 1, 0, ?, ?, ?)"),
                {i, sec(36000), sec(36060 + i % 97), sec(60 + i % 97)});
        tx.Commit();
    }
    PtyFixture pty;
    TDeviceTypeList types;
    AddTestDevice(types);
    TZeiterfassungParameter p;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f->db());
        s.settings.TimeMaxTime = 0;
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(f->context(), std::move(p));
    frame.Online();
    if (!frame.OnlineFrame) {
        state.SkipWithError("online capture did not start");
        return;
    }
    auto ranked = [&](int nr) {
        return std::any_of(frame.Ranking.begin(), frame.Ranking.end(),
                           [nr](const TZeitRangZeile &z) { return z.startnr == nr; });
    };

    for (auto _ : state) {
        std::vector<double> toFile, toRanking;
        // Everyone on course first, 30 at a time; then each finish is timed from its write.
        int started = 0;
        auto startUpTo = [&](int n) {
            QByteArray lines;
            for (; started < std::min(n, kFinishes); ++started)
                lines += TestLine('S', started + 1, 10, started / 60, started % 60);
            pty.write(lines);
        };
        startUpTo(kOnCourse);
        QTest::qWait(300);
        for (int i = 0; i < kFinishes; ++i) {
            const int nr = i + 1;
            // A finish falls anywhere within the store tick's second.
            QTest::qWait(37 + (i * 7919) % 250);
            QElapsedTimer clock;
            clock.start();
            pty.write(TestLine('Z', nr, 11, 0, (i % 60) + 0.5));
            while (!f->scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=?"), {nr}).toInt()
                   && clock.elapsed() < 5000)
                QTest::qWait(5);
            toFile.push_back(double(clock.nsecsElapsed()) / 1e6);
            while (!ranked(nr) && clock.elapsed() < 5000)
                QTest::qWait(5);
            toRanking.push_back(double(clock.nsecsElapsed()) / 1e6);
            startUpTo(nr + kOnCourse);
        }
        double total = 0;
        for (double v : toRanking)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples["e2e"].push_back(toFile);
        Samples["ranked"].push_back(toRanking);
        state.counters["file_p99_ms"] = Percentile(toFile, 0.99);
        state.counters["ranked_p99_ms"] = Percentile(toRanking, 0.99);
        // The next repetition times the same runners again: their runs go.
        f->exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer <= ?"), {kFinishes});
        frame.RequestReload();
    }
}

BENCHMARK(BM_Ticks)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAfterReconnection)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishOnPtyToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOnline capture, field of %d, %d runners on course:\n", kField, kOnCourse);
    const struct {
        const char *key, *what, *target;
    } figures[] = {
        {"drain", "drain tick (start + split applied, top rows drawn)", "p99 under 20 ms"},
        {"store", "store tick (one finish stored)", "p99 under 20 ms"},
        {"commit", "baseline: bare commit of one row on the same file", "none, the disk's own"},
        {"reconnect", "store tick after a reconnection (30 finishes at once)", "near the bare commit"},
        {"e2e", "finish on the pty to its row in the file", "p99 under 1200 ms"},
        {"ranked", "finish on the pty to its row in the frame's ranking",
         "none; the file's and one frame tick of 200 ms"},
    };
    for (const auto &fig : figures) {
        const auto &runs = Samples[fig.key];
        std::vector<double> all;
        for (size_t r = 0; r < runs.size(); ++r) {
            const auto &v = runs[r];
            all.insert(all.end(), v.begin(), v.end());
            std::printf("  %s, repetition %zu: %zu samples, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", fig.what, r + 1,
                        v.size(), Percentile(v, 0.50), Percentile(v, 0.99), Percentile(v, 1.0));
        }
        std::printf("  %s, all %zu repetitions: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target: %s)\n", fig.what,
                    runs.size(), Percentile(all, 0.50), Percentile(all, 0.99), Percentile(all, 1.0), fig.target);
    }
    benchmark::Shutdown();
    return 0;
}
