// The command lines of the project's programs: a table of options, each "--name", "--name VALUE" or
// "--name=VALUE", that parses a command line and writes the --help text. Every program of the
// project (the client through the engine, the server, the bot, the tools and the benchmarks) reads
// its options with it, so that each refuses what it does not know in the same words.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cmdline {

// One option. apply gets the value (empty for a flag) and returns an error message, or "" when it
// accepts the value.
struct Option {
    std::string name;
    std::string valueName;  // empty: a flag that takes no value
    std::string help;       // the --help description; "\n" starts a continuation line
    std::function<std::string(const std::string& value)> apply;
};

// What a command line asks for.
enum class Outcome {
    Run,      // every option applied: run the program
    Help,     // --help (or -h): print helpText, exit with status 0
    Version,  // --version: print the version line, exit with status 0
    Error,    // a bad option: print the message, exit with status 2
};

class OptionTable {
public:
    // Every table knows --help (and -h); `version`, when given, is what --version prints. Both are
    // listed after the table's own options.
    explicit OptionTable(std::string version = "");

    // Adds an option after those already there; a name given again replaces the entry.
    void add(Option option);
    // Arguments that begin with `prefix` ("--benchmark_") belong to a library with a parser of its
    // own: each is handed whole to `take`, which may refuse it with a message. `help` describes
    // them in the --help text, where they are listed as "prefix...".
    void addPassThrough(std::string prefix, std::string help,
                        std::function<std::string(const std::string& argument)> take);
    // Arguments that are not options (they do not begin with '-'), such as "OUTPUT_DIR [ASSETS_DIR]":
    // each is handed to `take` in order. `usage` follows "[options]" in the usage line. Without
    // this, such an argument is an error.
    void setOperands(std::string usage, std::function<std::string(const std::string& operand)> take);
    // A check run once every argument has been applied (not after --help or --version), for what
    // no single option can say: a missing operand, options that need one another. It returns an
    // error message, or "".
    void addFinalCheck(std::function<std::string()> check);
    // A line of text below the options in the --help text.
    void addHelpLine(const std::string& line);
    std::string helpText(const std::string& programName) const;
    const std::string& version() const { return version_; }
    void setVersion(std::string version);

    // Reads `args` (without the program's name) in order, applying each option of the table, then
    // the final checks. Other arguments are appended to `unknown` when it is given, and are an
    // error otherwise. Stops at --help, --version or the first error (its message in `error`).
    Outcome parse(const std::vector<std::string>& args, std::string& error,
                  std::vector<std::string>* unknown = nullptr) const;

    // parse, then what a program does about it: false when it should exit now with `status`, after
    // the help text or version line (standard output) or "program: error (try --help)" (standard
    // error) has been printed.
    bool parseOrExit(int argc, const char* const* argv, int& status) const;
    // The same over `argv` (the program's name first); with `unknown`, as parse does.
    bool parseOrExit(const std::vector<std::string>& argv, int& status,
                     std::vector<std::string>* unknown = nullptr) const;

private:
    const Option* find(const std::string& name) const;
    const Option* findPassThrough(const std::string& argument) const;

    std::vector<Option> options_;
    std::vector<Option> passThrough_;  // name: the prefix; apply: gets the whole argument
    std::string operandsUsage_;
    std::function<std::string(const std::string&)> takeOperand_;
    std::vector<std::function<std::string()>> finalChecks_;
    std::vector<std::string> helpLines_;
    std::string version_;
};

}  // namespace cmdline
