#pragma once
// Shared by the benchmark programs: the console report that also keeps each run's time for the
// figures a program prints at the end.
#include "platform/Allocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Runs every benchmark twice in one process: first with glibc's own heap thresholds, as the
// process starts, then after Allocator::Tune() as the program sets them at start.
inline void RunBeforeAndAfterTuning(TimeReporter &before, TimeReporter &after)
{
    benchmark::RunSpecifiedBenchmarks(&before);
    Allocator::Tune();
    benchmark::RunSpecifiedBenchmarks(&after);
}

inline double MsOf(const TimeReporter &r, const char *name)
{
    const auto it = r.ms.find(name);
    return it == r.ms.end() ? -1.0 : it->second;
}
