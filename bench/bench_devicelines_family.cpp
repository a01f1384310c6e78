// 100,000 device lines read by each family's line functions: the ALGE TdC 4000, S3, S4 and Comet
// and the Longines TL 5005, online and stored results, with the TdC 8000 beside them as the
// baseline of the same run. Prints each family's milliseconds against the target of 100 ms.
#include "timing/devices/ProtAlgeFamilie.h"
#include "timing/devices/ProtAlgeTdC8000.h"
#include "timing/devices/ProtLonginesTL5005.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kLines = BenchSize(100000, 100);

// kLines lines cycling through a race's mix, a number changing in each so no two neighbours are
// equal; `stamp` writes the running number into a line.
std::vector<QByteArray> Race(const std::vector<QByteArray> &mix, const std::function<void(QByteArray &, int)> &stamp)
{
    std::vector<QByteArray> out;
    out.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        QByteArray line = mix[size_t(i) % mix.size()];
        stamp(line, 1 + i % 999);
        out.push_back(std::move(line));
    }
    return out;
}

QByteArray Digits(int n, int width) { return QByteArray::number(n).rightJustified(width, '0'); }

void Put(QByteArray &line, int at, const QByteArray &text) { line.replace(at, text.size(), text); }

void BM_TdC8000(benchmark::State &state)
{
    const auto lines = Race({"   13 C0  10:15:00.1200   ", "   12 C2  10:15:21.5000   ", "   12 C1  10:15:52.3400   ",
                             "c  11 C1  10:14:40.0000   ", "n  13"},
                            [](QByteArray &l, int n) { Put(l, 2, Digits(n, 3)); });
    for (auto _ : state) {
        QByteArray last;
        for (const QByteArray &line : lines) {
            benchmark::DoNotOptimize(ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, line, last, {}));
            last = line;
        }
    }
}

void BM_TdC4000(benchmark::State &state)
{
    const auto online = Race({"012.    00:00:12", "012A    00:00:21.500", "012C    00:00:52.123", "012.    00:00:53"},
                             [](QByteArray &l, int n) { Put(l, 0, Digits(n, 3)); });
    const auto stored = Race({"  1.", " 12 LZ 00:00:52.12", "    LZ 00:00:51.80", " 13 ZZ 00:00:40.00"},
                             [](QByteArray &l, int n) { Put(l, l.size() - 2, Digits(n % 100, 2)); });
    for (auto _ : state) {
        TTdC4000Stand stand;
        TTdC4000Classement classement;
        QByteArray last;
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(ParseTdC4000OnlineLine(online[i], last, false, stand));
            benchmark::DoNotOptimize(ParseTdC4000ClassementLine(stored[i + 1], false, classement));
            last = online[i];
        }
    }
}

void BM_S3(benchmark::State &state)
{
    const auto lines = Race({"0001 SZ  10:15:00.120", "0002 ZZ  10:15:30.000", "0003 ZZ  10:15:52.340",
                             " TA         0:00    ", " TB        00:52.340"},
                            [](QByteArray &l, int n) {
                                if (l.startsWith('0'))
                                    Put(l, 0, Digits(n, 4));
                                else if (l[2] == 'B')
                                    Put(l, 15, Digits(n % 60, 2));
                            });
    for (auto _ : state) {
        TS3Stand stand;
        stand.splitMode = true;
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(ParseS3Line(line, stand));
    }
}

void BM_S4(benchmark::State &state)
{
    const auto lines = Race({"0001 K00 10:15:00.123", "0002 K03 10:15:20.000", "0003 K09 10:15:52.456",
                             "0005  A  00:00:52.340", "0004 K05 10:15:30.000"},
                            [](QByteArray &l, int n) { Put(l, 0, Digits(n, 4)); });
    for (auto _ : state)
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(ParseS4Line(line));
}

void BM_Comet(benchmark::State &state)
{
    const auto lines =
        Race({"0121   010:15:00.123", "0124   010:15:52.456", "0121 L 010:15:00.123", "2348   110:16:01.000"},
             [](QByteArray &l, int n) { Put(l, 0, Digits(n, 3)); });
    for (auto _ : state) {
        // Half read online, half collected as stored results and delivered sorted.
        TCometPuffer puffer;
        for (size_t i = 0; i < lines.size(); i += 2) {
            benchmark::DoNotOptimize(ParseCometOnlineLine(lines[i], false));
            bool added = false;
            benchmark::DoNotOptimize(puffer.Add(lines[i + 1], false, added));
        }
        benchmark::DoNotOptimize(puffer.Deliver());
    }
}

void BM_TL5005(benchmark::State &state)
{
    const auto online = Race({"F012101500000010", "F012101552340030", "F012000000000330", "C0120", "D0123"},
                             [](QByteArray &l, int n) { Put(l, 1, Digits(n, 3)); });
    const auto stored =
        Race({"K   0001", "N00101200005234003N", "N00201300005300013N", "T1"}, [](QByteArray &l, int n) {
            if (l.startsWith('N'))
                Put(l, 4, Digits(n, 3));
        });
    for (auto _ : state) {
        TLonginesClassement classement;
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(ParseLonginesOnlineLine(online[i], false));
            benchmark::DoNotOptimize(ParseLonginesClassementLine(stored[i + 1], false, classement));
        }
    }
}

BENCHMARK(BM_TdC8000)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TdC4000)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S3)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S4)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Comet)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TL5005)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d lines read by each family's line functions (target: under 100 ms):\n", kLines);
    for (const char *name : {"BM_TdC8000", "BM_TdC4000", "BM_S3", "BM_S4", "BM_Comet", "BM_TL5005"})
        std::printf("  %-11s %7.1f ms%s\n", name + 3, MsOf(reporter, name),
                    std::string(name) == "BM_TdC8000" ? "  (baseline)" : "");
    benchmark::Shutdown();
    return 0;
}
