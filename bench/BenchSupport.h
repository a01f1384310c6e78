#pragma once
// Shared by the benchmark programs: the console report that also keeps each run's time for the
// figures a program prints at the end, the sizes they measure at, and the smoke run the build's
// tests make of each (one pass at a tiny size, so that a broken benchmark is seen).
#include "platform/Allocator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Set by the build's smoke test of each benchmark program: every benchmark runs once, at a tiny
// size, and nothing is measured.
inline bool BenchSmoke() { return qEnvironmentVariableIsSet("TORVANA_BENCH_SMOKE"); }
// A size, a repetition count or an iteration count, or `tiny` in a smoke run.
inline int BenchSize(int n, int tiny = 1) { return BenchSmoke() ? tiny : n; }

// Milliseconds per iteration of every run, by benchmark name: the median of its repetitions, so
// that one disturbed repetition does not make the figure.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    std::map<std::string, std::vector<double>> repetitions;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.error_occurred && BenchSmoke()) {
                // The smoke test is there to see a benchmark that no longer does its work.
                std::fprintf(stderr, "%s failed: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
                std::fflush(stdout);
                std::_Exit(1);
            }
        for (const Run &r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                if (const auto cut = name.find("/repeats:"); cut != std::string::npos)
                    name.erase(cut);
                auto &all = repetitions[name];
                all.push_back(r.real_accumulated_time * 1000.0 / double(r.iterations));
                ms[name] = Median(all);
            }
    }

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// The two field sizes the commands are measured at: a large race and a very large one.
inline constexpr int kBenchKlein = 2000;
inline constexpr int kBenchGross = 32000;
inline void BenchZweiGroessen(benchmark::internal::Benchmark *b)
{
    if (BenchSmoke())
        b->Arg(40);
    else
        b->Arg(kBenchKlein)->Arg(kBenchGross);
}

// A program's fixtures by size, made on first use. They hold database connections, which must
// close before the application object and Qt's own globals go: main clears them at its end.
template<typename T>
std::map<int, std::unique_ptr<T>> &BenchFixtures()
{
    static std::map<int, std::unique_ptr<T>> all;
    return all;
}

// The arguments for the application object. It keeps the array it is given and reads it again
// for arguments(), and benchmark::Initialize takes its flags out of main's: with a copy of its
// own the tuned copy is started with every flag the benchmark was given.
struct TQtArgs {
    int argc;
    std::vector<char *> argv;
    TQtArgs(int c, char **v) : argc(c), argv(v, v + c + 1) { }
};

// Set in the copy of a benchmark program that measures with the tuned heap: the file its times go to.
inline constexpr char kTunedTimesFile[] = "TORVANA_BENCH_TUNED_TIMES";

// First thing in main: the copy tunes its heap before anything is allocated, as the program does.
inline void TuneHeapInTunedCopy()
{
    if (qEnvironmentVariableIsSet(kTunedTimesFile))
        Allocator::Tune();
}

// Runs every benchmark twice: here with glibc's own heap thresholds, then in a fresh copy of the
// program that tuned its heap at start (TuneHeapInTunedCopy). Tuning here after the untuned runs
// would measure a heap they left behind, which moved the tuned figures by a third from run to
// run. False in the copy: it has handed its times over and prints nothing more.
inline bool RunBeforeAndAfterTuning(TimeReporter &before, TimeReporter &after)
{
    if (BenchSmoke()) {
        benchmark::RunSpecifiedBenchmarks(&before);
        return true;
    }
    const QString times = qEnvironmentVariable(kTunedTimesFile);
    if (!times.isEmpty()) {
        benchmark::RunSpecifiedBenchmarks(&after);
        QFile out(times);
        if (out.open(QIODevice::WriteOnly))
            for (const auto &[name, ms] : after.ms)
                out.write(QByteArray::fromStdString(name) + ' ' + QByteArray::number(ms, 'f', 3) + '\n');
        return false;
    }
    benchmark::RunSpecifiedBenchmarks(&before);
    std::printf("\nThe same with the heap tuned at start, in a fresh process:\n");
    std::fflush(stdout);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tuned.txt"));
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kTunedTimesFile), file);
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    copy.waitForFinished(-1);
    QFile in(file);
    if (in.open(QIODevice::ReadOnly))
        for (const QByteArray &line : in.readAll().split('\n')) {
            const qsizetype blank = line.lastIndexOf(' ');
            if (blank > 0)
                after.ms[line.left(blank).toStdString()] = line.mid(blank + 1).toDouble();
        }
    return true;
}

// "/n", the part of a benchmark's name its size gives. Appended: GCC 12 at -O3 takes
// "/" + std::to_string(n) for an overlapping copy (-Wrestrict).
inline std::string BenchArg(int n)
{
    std::string arg(1, '/');
    arg += std::to_string(n);
    return arg;
}

inline double MsOf(const TimeReporter &r, const std::string &name)
{
    const auto it = r.ms.find(name);
    return it == r.ms.end() ? -1.0 : it->second;
}

// One line of a benchmark against its floor of the same run: both times, the ratio and the goal.
inline void PrintAgainstFloor(const char *what, double ms, double floorMs, double goal)
{
    if (ms < 0 || floorMs <= 0)
        return;
    std::printf("%-44s %9.2f ms  floor %9.2f ms  ratio %5.2f  (goal: at most %.1f)\n", what, ms, floorMs, ms / floorMs,
                goal);
}
