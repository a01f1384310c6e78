#pragma once
// Shared by the benchmark programs: the console report that also keeps each run's time for the
// figures a program prints at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Milliseconds per iteration of every run, by benchmark name.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                ms[r.benchmark_name()] = r.real_accumulated_time * 1000.0 / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};
