#pragma once
// Shared by the benchmark programs: the console report that also keeps each run's time for the
// figures a program prints at the end.
#include "platform/Allocator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Milliseconds per iteration of every run, by benchmark name: the median of its repetitions, so
// that one disturbed repetition does not make the figure.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    std::map<std::string, std::vector<double>> repetitions;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                if (const auto cut = name.find("/repeats:"); cut != std::string::npos)
                    name.erase(cut);
                auto &all = repetitions[name];
                all.push_back(r.real_accumulated_time * 1000.0 / double(r.iterations));
                ms[name] = Median(all);
            }
        ConsoleReporter::ReportRuns(runs);
    }

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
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

inline double MsOf(const TimeReporter &r, const char *name)
{
    const auto it = r.ms.find(name);
    return it == r.ms.end() ? -1.0 : it->second;
}
