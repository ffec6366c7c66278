// The option table: how a command line is read, what --help lists, and what --version answers.
#include <gtest/gtest.h>

#include "options/OptionTable.h"
#include "options/ProgramVersion.h"

using cmdline::Outcome;

namespace {

struct Recorder {
    std::vector<std::string> seen;
    cmdline::OptionTable table{"prog 1.0 (protocol 28)"};
    Recorder() {
        table.add({"--port", "N", "the port", [this](const std::string& v) -> std::string {
                       if (v == "0")
                           return "--port needs a port number";
                       seen.push_back("port " + v);
                       return "";
                   }});
        table.add({"--quiet", "", "say less", [this](const std::string&) -> std::string {
                       seen.push_back("quiet");
                       return "";
                   }});
    }
};

}  // namespace

TEST(OptionTable, ReadsBothValueFormsFlagsAndStopsAtTheFirstProblem) {
    const struct {
        std::vector<std::string> args;
        Outcome outcome;
        std::vector<std::string> seen;
        const char* error;
    } cases[] = {
        {{}, Outcome::Run, {}, ""},
        {{"--port", "80", "--quiet"}, Outcome::Run, {"port 80", "quiet"}, ""},
        {{"--port=81"}, Outcome::Run, {"port 81"}, ""},
        {{"--port=a=b"}, Outcome::Run, {"port a=b"}, ""},
        {{"--port", "1", "--port", "2"}, Outcome::Run, {"port 1", "port 2"}, ""},
        {{"--port"}, Outcome::Error, {}, "--port needs a value"},
        {{"--port", "0"}, Outcome::Error, {}, "--port needs a port number"},
        {{"--quiet=yes"}, Outcome::Error, {}, "--quiet takes no value"},
        {{"--quiet", "--loud", "--port", "3"}, Outcome::Error, {"quiet"}, "unknown option --loud"},
        {{"port"}, Outcome::Error, {}, "unknown option port"},
        {{"--quiet", "--help", "--port", "0"}, Outcome::Help, {"quiet"}, ""},
        {{"-h"}, Outcome::Help, {}, ""},
        {{"--version", "--bogus"}, Outcome::Version, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Recorder r;
        std::string error;
        EXPECT_EQ(r.table.parse(c.args, error), c.outcome);
        EXPECT_EQ(r.seen, c.seen);
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionTable, UnknownArgumentsCanBeHandedBackInstead) {
    Recorder r;
    std::string error;
    std::vector<std::string> unknown;
    EXPECT_EQ(r.table.parse({"x", "--quiet", "--trace", "--port", "5"}, error, &unknown), Outcome::Run);
    EXPECT_EQ(unknown, (std::vector<std::string>{"x", "--trace"}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"quiet", "port 5"}));
}

TEST(OptionTable, HelpListsTheOptionsInOrderThenHelpAndVersion) {
    Recorder r;
    r.table.addHelpLine("A note.");
    const std::string text = r.table.helpText("prog");
    const auto port = text.find("  --port N           the port\n");
    const auto quiet = text.find("  --quiet            say less\n");
    const auto help = text.find("  --help             show this text\n");
    const auto version = text.find("  --version          show");
    ASSERT_NE(port, std::string::npos) << text;
    EXPECT_LT(port, quiet);
    EXPECT_LT(quiet, help);
    EXPECT_LT(help, version);
    EXPECT_NE(text.find("A note.\n"), std::string::npos);
    // Without a version line there is no --version.
    cmdline::OptionTable bare;
    std::string error;
    EXPECT_EQ(bare.helpText("p").find("--version"), std::string::npos);
    EXPECT_EQ(bare.parse({"--version"}, error), Outcome::Error);
}

TEST(OptionTable, VersionLineNamesTheProgramItsVersionAndTheProtocol) {
    EXPECT_EQ(cmdline::versionLine("cardhall-bot"),
              std::string("cardhall-bot ") + cmdline::kProgramVersion + " (protocol 28)");
    EXPECT_NE(std::string(cmdline::kProgramVersion), "");
}
