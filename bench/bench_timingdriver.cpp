// From an impulse line written on a pseudo-terminal to its time report in the time queue, over
// 1,000 impulses: once while the main thread waits in its event loop, once while it is busy and
// processes nothing (as inside a modal box that computes). Its floor, in the same run: a bare
// reader thread on a pseudo-terminal of its own doing the same work the plainest way (poll and
// read, split at the line end, the test device's own reading of the line, a report pushed to a
// locked queue, the consumer woken), the same 1,000 impulses. Prints p50 and p99 of each and
// their ratios to the floor's. Beside it, the reading of ALGE TdC 8000 lines alone, the share of
// a line's way that is device code.
#include "core/LogFile.h"
#include "PtyFixture.h"
#include "TestDriver.h"
#include "timing/devices/ProtAlgeTdC8000.h"

#include "BenchBareReader.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const int kImpulses = BenchSize(1000, 10);

std::map<std::string, std::vector<double>> Latencies; // ms, by run

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Writes the impulses one by one, a few ms apart as a device would, and waits for each report.
template<class TQueue>
std::vector<double> Measure(PtyFixture &pty, TQueue &queue)
{
    std::vector<double> ms;
    ms.reserve(kImpulses);
    for (int i = 0; i < kImpulses; ++i) {
        // Unequal neighbours: the device never repeats a line.
        const QByteArray line = QByteArray("Z ") + QByteArray::number(1000 + i) + " 10:00:00.0000\r";
        std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 7919) % 4500));
        const auto t0 = TDeviceClock::now();
        pty.write(line);
        while (queue.Count() == 0)
            queue.WaitForItems(1000ms);
        const auto t1 = TDeviceClock::now();
        queue.TakeAll();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return ms;
}

void BM_ImpulseToQueue(benchmark::State &state, bool mainBusy)
{
    PtyFixture pty;
    auto queue = std::make_shared<TTimeQueue>();
    TDriverConfig c;
    c.line.port = pty.portName();
    c.timeQueue = queue;
    TComProtPtr driver = MakeDriver<TProt_Test>(c);
    driver->Start();

    for (auto _ : state) {
        std::vector<double> ms;
        std::atomic<bool> done{false};
        std::thread device([&] {
            ms = Measure(pty, *queue);
            done = true;
        });
        if (mainBusy) {
            volatile double sink = 0;
            while (!done)
                for (int k = 0; k < 10000; ++k)
                    sink = sink + k * 0.5;
        } else {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (done)
                    loop.quit();
            });
            poll.start(10);
            loop.exec();
        }
        device.join();
        double total = 0;
        for (double v : ms)
            total += v;
        state.SetIterationTime(total / 1000.0);
        auto &all = Latencies[mainBusy ? "busy" : "idle"];
        all.insert(all.end(), ms.begin(), ms.end());
        state.counters["p50_ms"] = Percentile(ms, 0.50);
        state.counters["p99_ms"] = Percentile(ms, 0.99);
    }
}

// --- the floor --------------------------------------------------------------------------------

void BM_ImpulseToQueueBoden(benchmark::State &state)
{
    PtyFixture pty;
    BodenQueue queue;
    BodenReader reader;
    if (!reader.Open(pty.portName(), queue)) {
        state.SkipWithError("the floor cannot open the port");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ms;
        std::thread device([&] { ms = Measure(pty, queue); });
        device.join();
        double total = 0;
        for (double v : ms)
            total += v;
        state.SetIterationTime(total / 1000.0);
        auto &all = Latencies["floor"];
        all.insert(all.end(), ms.begin(), ms.end());
        state.counters["p50_ms"] = Percentile(ms, 0.50);
        state.counters["p99_ms"] = Percentile(ms, 0.99);
    }
}

BENCHMARK(BM_ImpulseToQueueBoden)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImpulseToQueue, main_idle, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImpulseToQueue, main_busy, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A race's mix: times of every channel, next-start-number lines and one the device repeats.
void BM_AlgeOnlineLine(benchmark::State &state)
{
    const QByteArray lines[] = {
        "n  13",
        "   13 C0  10:15:00.1200   ",
        "   12 C2  10:15:21.5000   ",
        "   12 C1  10:15:52.3400   ",
        "   12 C1  10:15:52.3400 xy",
        "c  11 C1  10:14:40.0000   ",
    };
    TAlgeKontext kontext;
    kontext.runDisplay = true;
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray &last = lines[i % std::size(lines)];
        const QByteArray &line = lines[++i % std::size(lines)];
        benchmark::DoNotOptimize(ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, line, last, kontext));
    }
}
BENCHMARK(BM_AlgeOnlineLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nImpulse line on the pty to its report in the time queue, %d impulses per run:\n", kImpulses);
    const auto &boden = Latencies["floor"];
    const double bodenP50 = Percentile(boden, 0.50), bodenP99 = Percentile(boden, 0.99);
    std::printf("  floor, a bare reader thread: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", bodenP50, bodenP99,
                Percentile(boden, 1.0));
    for (const char *run : {"idle", "busy"}) {
        const auto &v = Latencies[run];
        const double p50 = Percentile(v, 0.50), p99 = Percentile(v, 0.99);
        std::printf("  main thread %s: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target: p50 under 5 ms, p99 under 20 "
                    "ms); against the floor: p50 %.2f times, p99 %.2f times\n",
                    run, p50, p99, Percentile(v, 1.0), bodenP50 > 0 ? p50 / bodenP50 : -1.0,
                    bodenP99 > 0 ? p99 / bodenP99 : -1.0);
    }
    benchmark::Shutdown();
    return 0;
}
