// Every program of the build (the client, the server, the bot, the tools, the benchmarks and the
// helpers; not the test programs) as a process: --help answers with the usage and status 0, and an
// unknown option is refused with a message naming it and status 2. Both at once: neither may start
// the program's work (a window, a server, a 60-second load run).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

struct Program {
    const char* name;
    const char* path;
    bool googleBenchmark;  // takes Google Benchmark's --benchmark_ options too
};

// Found by the build among its targets (CMakeLists.txt).
const Program kPrograms[] = {
#include "Programs.inc"
};

// Long enough for a loaded machine or a sanitizer build to start a program, far too short for any
// program's real work.
constexpr std::chrono::milliseconds kAtOnce(10000);

}  // namespace

TEST(ProgramOptions, EachProgramAnswersHelpAndRefusesAnUnknownOptionAtOnce) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;  // what the output holds, after the program's name
    } cases[] = {
        {{"--help"}, 0, "Usage: %s [options]"},
        {{"--bogus"}, 2, "%s: unknown option --bogus (try --help)"},
        {{"--bogus=1"}, 2, "%s: unknown option --bogus=1 (try --help)"},
        // Refused by the table, or by Google Benchmark in a program that hands it such options.
        {{"--benchmark_bogus=1"}, 2, "--benchmark_bogus=1"},
    };
    ASSERT_GE(std::size(kPrograms), 3u) << "the table of programs is not filled";
    for (const Program& program : kPrograms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.args[0]);
            testsupport::ChildProcess child(program.path, c.args);
            EXPECT_EQ(child.wait(kAtOnce), c.status) << child.output();
            char says[256];
            std::snprintf(says, sizeof says, c.says, program.name);
            EXPECT_NE(child.output().find(says), std::string::npos) << child.output();
            if (c.status != 0) {
                EXPECT_EQ(child.lines().size(), 1u) << "nothing but the message:\n" << child.output();
            }
        }
    }
}

// What Google Benchmark's programs hand through to it is taken as its own.
TEST(ProgramOptions, GoogleBenchmarkProgramsTakeItsOptions) {
    int benchmarks = 0;
    for (const Program& program : kPrograms) {
        if (!program.googleBenchmark)
            continue;
        ++benchmarks;
        SCOPED_TRACE(program.name);
        testsupport::ChildProcess child(program.path,
                                        {"--benchmark_list_tests=true", "--benchmark_filter=BM_"});
        EXPECT_EQ(child.wait(kAtOnce), 0) << child.output();
        EXPECT_EQ(child.output().rfind("BM_", 0), 0u) << "the list of benchmarks:\n" << child.output();
        testsupport::ChildProcess help(program.path, {"--help"});
        EXPECT_EQ(help.wait(kAtOnce), 0);
        EXPECT_NE(help.output().find("--benchmark_filter="), std::string::npos) << help.output();
    }
    if (benchmarks == 0)
        GTEST_SKIP() << "no Google Benchmark program in this build";
}
