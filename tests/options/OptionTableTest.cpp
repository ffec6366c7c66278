// The option table: how a command line is read, what --help lists, and what --version answers.
#include <gtest/gtest.h>

#include "options/OptionTable.h"
#include "options/OptionValues.h"
#include "options/ProgramVersion.h"

using cmdline::Outcome;

namespace {

// Builds a table with a version line and two options whose handlers log into `seen`, so a test can
// see which options were applied and in what order. The handlers capture `this`. A copied
// Recorder's table would therefore still write into the original's `seen`, so each Recorder is
// used where it was built.
struct Recorder {
    std::vector<std::string> seen;
    // Giving a version line here is what makes --version a known option. The bare table further
    // down shows that, without one, --version is refused.
    cmdline::OptionTable table{"prog 1.0 (protocol 28)"};
    Recorder() {
        // A handler returns an error text, and an empty text means the value was taken. Refusing
        // "0" before recording shows that a handler's own message becomes the parse error word for
        // word, and that nothing is logged for it.
        table.add({"--port", "N", "the port", [this](const std::string& v) -> std::string {
                       if (v == "0")
                           return "--port needs a port number";
                       seen.push_back("port " + v);
                       return "";
                   }});
        // An empty value name makes --quiet a flag, so "--quiet=yes" is refused rather than handed
        // to this handler.
        table.add({"--quiet", "", "say less", [this](const std::string&) -> std::string {
                       seen.push_back("quiet");
                       return "";
                   }});
    }
};

// A command line, and what the table makes of it: the outcome, the options applied, the error.
struct ParseCase {
    std::vector<std::string> args;
    Outcome outcome;
    std::vector<std::string> seen;
    // Compared as a std::string, so "" means the row expects no error text at all.
    const char* error;
};

// parse is called through a const Recorder, yet the handlers still record. They reach `seen`
// through the captured pointer, not through `r`.
void expectParse(const Recorder& r, const ParseCase& c) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    EXPECT_EQ(r.table.parse(c.args, error), c.outcome);
    EXPECT_EQ(r.seen, c.seen);
    EXPECT_EQ(error, c.error);
}

}  // namespace

// Rows show the following. "--port=a=b" splits only at the first '='. A repeated option is applied
// each time. Options before a problem stay applied, as --quiet is before --loud. --help and
// --version win over anything after them: "--port 0" after --help is never run, and --bogus after
// --version is never reported.
TEST(OptionTable, ReadsBothValueFormsFlagsAndStopsAtTheFirstProblem) {
    const ParseCase cases[] = {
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
    // A fresh Recorder for each row, so `seen` starts empty.
    for (const auto& c : cases)
        expectParse(Recorder(), c);
}

// Passing a vector turns unknown arguments, including a bare word like "x", into collected entries
// in their order. Parsing then goes on to Run, and known options after them are still applied.
TEST(OptionTable, UnknownArgumentsCanBeHandedBackInstead) {
    Recorder r;
    std::string error;
    std::vector<std::string> unknown;
    EXPECT_EQ(r.table.parse({"x", "--quiet", "--trace", "--port", "5"}, error, &unknown), Outcome::Run);
    EXPECT_EQ(unknown, (std::vector<std::string>{"x", "--trace"}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"quiet", "port 5"}));
}

// Lines pad the option and its value name to a fixed column. Own options keep the order they were
// added, and --help and --version come last.
TEST(OptionTable, HelpListsTheOptionsInOrderThenHelpAndVersion) {
    Recorder r;
    r.table.addHelpLine("A note.");
    const std::string text = r.table.helpText("prog");
    const auto port = text.find("  --port N           the port\n");
    const auto quiet = text.find("  --quiet            say less\n");
    const auto help = text.find("  --help             show this text\n");
    // Only the start is matched, since the --version description is not fixed by this test.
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

// A program that hands --benchmark_* to a library, takes "OUT [FROM]" and needs OUT.
TEST(OptionTable, PassesAPrefixThroughTakesOperandsAndChecksWhatIsNeeded) {
    // Rows show the following. The pass-through prefix must match in full, so "--benchmarks" is
    // unknown, and its handler gets the whole argument, "=BM_x" included. A lone "-" is an
    // operand. "-x" after an operand is still an option. The third operand fails after the first
    // two were recorded. A --help row returns Help without the final check complaining.
    const ParseCase cases[] = {
        {{"out"}, Outcome::Run, {"operand out"}, ""},
        {{"--benchmark_filter=BM_x", "out", "--quiet", "from"},
         Outcome::Run,
         {"library --benchmark_filter=BM_x", "operand out", "quiet", "operand from"},
         ""},
        {{"-", "out"}, Outcome::Run, {"operand -", "operand out"}, ""},
        {{"--benchmark_bad", "out"}, Outcome::Error, {}, "the library refuses --benchmark_bad"},
        {{"--benchmarks", "out"}, Outcome::Error, {}, "unknown option --benchmarks"},
        {{"out", "-x"}, Outcome::Error, {"operand out"}, "unknown option -x"},
        {{"a", "b", "c"},
         Outcome::Error,
         {"operand a", "operand b"},
         "one folder to write to, and one to read from"},
        {{}, Outcome::Error, {}, "which folder to write to?"},
        {{"--quiet"}, Outcome::Error, {"quiet"}, "which folder to write to?"},
        {{"--help"}, Outcome::Help, {}, ""},
    };
    // A fresh Recorder and counter per row, because the lambdas below hold `r` and `operands` by
    // reference.
    for (const auto& c : cases) {
        Recorder r;
        std::size_t operands = 0;
        r.table.addPassThrough("--benchmark_", "the library's own",
                               [&r](const std::string& a) -> std::string {
                                   if (a == "--benchmark_bad")
                                       return "the library refuses " + a;
                                   r.seen.push_back("library " + a);
                                   return "";
                               });
        r.table.setOperands("OUT [FROM]", [&](const std::string& a) -> std::string {
            // Pre-increment counts this operand first, so the third gives 3 > 2 and is refused
            // before being recorded.
            if (++operands > 2)
                return "one folder to write to, and one to read from";
            r.seen.push_back("operand " + a);
            return "";
        });
        // Runs after every argument was read without error. "--quiet" alone shows it: quiet is
        // recorded, then this check supplies the error.
        r.table.addFinalCheck(
            [&operands]() -> std::string { return operands ? "" : "which folder to write to?"; });
        expectParse(r, c);
    }
    // Null handlers are enough here, since only the help text is built.
    Recorder r;
    r.table.addPassThrough("--benchmark_", "the library's own", nullptr);
    r.table.setOperands("OUT [FROM]", nullptr);
    const std::string help = r.table.helpText("prog");
    // rfind at position 0 is a starts-with test: the usage line comes first, with the operand
    // syntax after "[options]".
    EXPECT_EQ(help.rfind("Usage: prog [options] OUT [FROM]\n", 0), 0u) << help;
    EXPECT_LT(help.find("  --quiet "), help.find("  --benchmark_...     the library's own\n")) << help;
    EXPECT_LT(help.find("  --benchmark_..."), help.find("  --help ")) << help;
}

// Each text must be read whole: surrounding spaces, trailing letters, hex, inf and nan are
// refused. Bounds are inclusive: "1e1" is 10 and passes readNumber, while "100" passes readCount
// but not readNumber. readNumber accepts a leading '+', while readCount refuses it. "-1" is
// refused by both.
TEST(OptionValues, CountsNumbersAndRangesAreReadWhole) {
    const struct {
        const char* text;
        bool count;   // readCount(text, 1, 100)
        bool number;  // readNumber(text, 0, 10)
    } cases[] = {
        {"1", true, true},     {"100", true, false},
        {"0", false, true},    {"101", false, false},
        {"0.5", false, true},  {"1e1", false, true},
        {"", false, false},    {" 5", false, false},
        {"5 ", false, false},  {"+5", false, true},
        {"-1", false, false},  {"0x10", false, false},
        {"inf", false, false}, {"nan", false, false},
        {"5x", false, false},  {"99999999999999999999999", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded with 7 so a write on refusal would show; only `n` is checked for it.
        unsigned long long n = 7;
        double x = 7;
        EXPECT_EQ(cmdline::readCount(c.text, 1, 100, n), c.count);
        EXPECT_EQ(cmdline::readNumber(c.text, 0, 10, x), c.number);
        if (!c.count) {
            EXPECT_EQ(n, 7u) << "a refused value leaves the target alone";
        }
    }
    double a = 0, b = 0;
    // A range is two numbers joined by one comma, each within the bounds.
    EXPECT_TRUE(cmdline::readRange("0.5,1.5", 0, 10, a, b));
    EXPECT_EQ(a, 0.5);
    EXPECT_EQ(b, 1.5);
    // Refused: a first value above the second, a missing side, a third part, and a bound past the
    // maximum.
    for (const char* bad : {"1.5,0.5", "1", "1,", ",1", "1,2,3", "1,20"})
        EXPECT_FALSE(cmdline::readRange(bad, 0, 10, a, b)) << bad;
}

// The kind helpers bind an option straight to a variable. A refused value yields "bad value for
// --NAME: 'VALUE'". An empty value after '=' counts as missing. The same table is reused across
// the refused rows.
TEST(OptionValues, OptionsByKindNameTheOptionAndTheValueTheyRefuse) {
    int players = 0;
    double seconds = 0;
    std::string out;
    bool window = false;
    cmdline::OptionTable table;
    table.add(cmdline::count("--players", "N", "players", 1, 1000, players));
    table.add(cmdline::number("--seconds", "S", "seconds", 0, 60, seconds));
    table.add(cmdline::text("--out", "DIR", "folder", out));
    table.add(cmdline::flag("--window", "a window", window));
    std::string error;
    EXPECT_EQ(table.parse({"--players", "40", "--seconds=2.5", "--out", "a b", "--window"}, error),
              Outcome::Run);
    EXPECT_EQ(players, 40);
    EXPECT_EQ(seconds, 2.5);
    EXPECT_EQ(out, "a b");
    EXPECT_TRUE(window);
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--players", "0"}, "bad value for --players: '0'"},
        {{"--players", "many"}, "bad value for --players: 'many'"},
        {{"--seconds", "61"}, "bad value for --seconds: '61'"},
        {{"--out="}, "--out needs a value"},
        {{"--window=1"}, "--window takes no value"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(table.parse(c.args, error), Outcome::Error);
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionTable, VersionLineNamesTheProgramItsVersionAndTheProtocol) {
    // Built the same way as the literal version line the Recorder uses: name, version, then the
    // protocol number in parentheses.
    EXPECT_EQ(cmdline::versionLine("cardhall-bot"),
              std::string("cardhall-bot ") + cmdline::kProgramVersion + " (protocol 28)");
    EXPECT_NE(std::string(cmdline::kProgramVersion), "");
}
