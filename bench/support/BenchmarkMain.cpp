// The main of the Google Benchmark programs. Their options are Google Benchmark's own
// (--benchmark_filter=REGEX, --benchmark_min_time=S, ...): the project's option table hands those
// through and refuses every other argument, so that --help answers at once and a mistyped option
// does not start a run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "options/OptionTable.h"

int main(int argc, char** argv) {
    std::vector<std::string> passed{argc > 0 ? argv[0] : "benchmark"};
    const auto handOn = [&passed](const std::string& argument) {
        passed.push_back(argument);
        return std::string();
    };
    cmdline::OptionTable table;
    table.addPassThrough("--benchmark_", "Google Benchmark's options, each as --benchmark_NAME=VALUE (below)",
                         handOn);
    table.addPassThrough("--v=", "Google Benchmark's verbosity, --v=N", handOn);
    int status = 0;
    if (!table.parseOrExit(argc, argv, status)) {
        if (status == 0) {
            std::printf("\nGoogle Benchmark's options:\n");
            benchmark::PrintDefaultHelp();
        }
        return status;
    }
    std::vector<char*> args;
    for (std::string& a : passed)
        args.push_back(a.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // What is left is a --benchmark_ name that Google Benchmark does not know (its message names it).
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
