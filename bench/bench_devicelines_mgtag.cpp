// The line functions of the Microgate and TAG Heuer families reading 100,000 lines of a race's mix
// each (target: under 100 ms per family), beside the ALGE TdC 8000's as the baseline of the same
// run. The lines differ from runner to runner, as on race day.
#include "timing/devices/ProtAlgeTdC8000.h"
#include "timing/devices/ProtMicrogate.h"
#include "timing/devices/ProtTagHeuer.h"
#include "timing/devices/ProtTagHeuer50x.h"

#include "BenchSupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kLines = BenchSize(100000, 100);

QByteArray Num(int n, int width, char fill = '0') { return QByteArray::number(n).rightJustified(width, fill); }

// hhmmss of second `s` of the day.
QByteArray Hms(int s) { return Num(s / 3600, 2) + Num(s / 60 % 60, 2) + Num(s % 60, 2); }
QByteArray Clock(int s) { return Num(s / 3600, 2) + ':' + Num(s / 60 % 60, 2) + ':' + Num(s % 60, 2); }

std::vector<QByteArray> Lines(const std::function<QByteArray(int i, int nr, int s)> &make)
{
    std::vector<QByteArray> out;
    out.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        out.push_back(make(i, 1 + i / 4 % 2000, 36000 + i / 2));
    return out;
}

void Run(benchmark::State &state, const std::vector<QByteArray> &lines,
         const std::function<size_t(const QByteArray &)> &parse)
{
    size_t reports = 0;
    for (auto _ : state) {
        for (const QByteArray &line : lines)
            reports += parse(line);
        benchmark::ClobberMemory();
    }
    state.counters["reports_per_pass"] = double(reports) / double(state.iterations());
}

void BM_Alge(benchmark::State &state)
{
    const auto lines = Lines([](int i, int nr, int s) {
        return Num(nr, 5, ' ') + " C" + QByteArray::number(i % 4) + "  " + Clock(s) + ".1200   ";
    });
    TAlgeKontext k;
    QByteArray last;
    Run(state, lines, [&](const QByteArray &l) {
        const size_t n = ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, l, last, k).items.size();
        last = l;
        return n;
    });
}

void BM_Microgate(benchmark::State &state)
{
    // REI2, RACETIME2 and REI lines in turn, each read by its device.
    const auto lines = Lines([](int i, int nr, int s) -> QByteArray {
        switch (i % 3) {
        case 0:
            return "R  SO000000" + Num(nr, 5) + "000000   " + (i % 2 ? "255" : "000") + (i % 7 ? '0' : 'C') + Hms(s)
                + "4567          ";
        case 1: return Num(nr % 1000, 3, ' ') + "0 " + (i % 2 ? "255" : "000") + Clock(s) + ".456  ";
        default: return Num(nr, 4) + " 001 " + Hms(s) + "000 000021500 000052340          ";
        }
    });
    const TMicrogateGeraet order[] = {TMicrogateGeraet::REI2, TMicrogateGeraet::RT2, TMicrogateGeraet::REI};
    TZeilenKontext k;
    size_t i = 0;
    Run(state, lines, [&](const QByteArray &l) { return ParseMicrogateOnlineLine(order[i++ % 3], l, k).items.size(); });
}

void BM_TagHeuerText(benchmark::State &state)
{
    const auto lines = Lines([](int i, int nr, int s) {
        return "T " + Num(i % 1000, 3) + ' ' + Num(nr, 5, ' ') + "  " + QByteArray::number(1 + i % 4) + ' ' + Clock(s)
            + ".123456";
    });
    TZeilenKontext k;
    Run(state, lines,
        [&](const QByteArray &l) { return ParseTagHeuerOnlineLine(TTagHeuerGeraet::TH705, l, k).items.size(); });
}

void BM_TagHeuerLeadByte(benchmark::State &state)
{
    // Online records; every fourth a 505 stored record, read as such.
    const auto lines = Lines([](int i, int nr, int s) {
        if (i % 4 == 3)
            return QByteArray("\xFA\xDD\x00\x10\x00\x05\x23\x45", 8);
        return QByteArray(1, char(0xFF)) + Num(nr % 1000, 3) + QByteArray::number(1 + i % 2) + Hms(s) + "123";
    });
    TZeilenKontext k;
    int startNr = 12;
    Run(state, lines, [&](const QByteArray &l) {
        return uchar(l[0]) == 0xFF ? ParseTagHeuer50xOnlineRecord(l, k).items.size()
                                   : ParseTagHeuer505ClassementRecord(l, k, startNr).items.size();
    });
}

BENCHMARK(BM_Alge)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Microgate)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerText)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerLeadByte)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d lines per family, median of 5 (target: under 100 ms):\n", kLines);
    for (const char *name : {"BM_Alge", "BM_Microgate", "BM_TagHeuerText", "BM_TagHeuerLeadByte"})
        std::printf("  %-22s %8.1f ms\n", name, reporter.ms[name]);
    benchmark::Shutdown();
    return 0;
}
