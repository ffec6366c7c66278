/*
 * Turns a list of command-line arguments into calls on each option's apply, and writes the
 * matching --help text. parse walks the arguments once, left to right: each is looked up as a
 * table option (after "--name=value" is split), then as a pass-through prefix, then as an operand,
 * and only then kept as unknown or refused. --help, --version and the first error stop the walk,
 * and the final checks run only when it reaches the end. parseOrExit wraps parse with the printing
 * and the exit status.
 */
#include "options/OptionTable.h"

#include <algorithm>
#include <cstdio>

namespace cmdline {

namespace {

// Every table's own two, listed after the program's options.
const Option kHelp{"--help", "", "show this text", nullptr};
// --version is only found and listed while version_ is non-empty; both entries have no apply, and
// parse recognises them by address rather than by name.
const Option kVersion{"--version", "", "show the program's version and the protocol version", nullptr};

}  // namespace

OptionTable::OptionTable(std::string version) : version_(std::move(version)) {}

void OptionTable::setVersion(std::string version) {
    version_ = std::move(version);
}

// Replacing in place keeps a redefined option at its first position in the --help text.
void OptionTable::add(Option option) {
    for (Option& o : options_) {
        if (o.name == option.name) {
            o = std::move(option);
            return;
        }
    }
    options_.push_back(std::move(option));
}

void OptionTable::addPassThrough(std::string prefix, std::string help,
                                 std::function<std::string(const std::string&)> take) {
    passThrough_.push_back({std::move(prefix), "", std::move(help), std::move(take)});
}

void OptionTable::setOperands(std::string usage, std::function<std::string(const std::string&)> take) {
    operandsUsage_ = std::move(usage);
    takeOperand_ = std::move(take);
}

void OptionTable::addFinalCheck(std::function<std::string()> check) {
    finalChecks_.push_back(std::move(check));
}

void OptionTable::addHelpLine(const std::string& line) {
    helpLines_.push_back(line);
}

const Option* OptionTable::find(const std::string& name) const {
    for (const Option& o : options_) {
        if (o.name == name)
            return &o;
    }
    if (name == "--help" || name == "-h")
        return &kHelp;
    if (name == "--version" && !version_.empty())
        return &kVersion;
    return nullptr;
}

const Option* OptionTable::findPassThrough(const std::string& argument) const {
    for (const Option& o : passThrough_) {
        // rfind from position 0 is a prefix test: "--benchmark_filter=x" matches the prefix
        // "--benchmark_", and the first matching prefix added wins.
        if (argument.rfind(o.name, 0) == 0)
            return &o;
    }
    return nullptr;
}

std::string OptionTable::helpText(const std::string& programName) const {
    const std::size_t column = 21;
    std::string t = "Usage: " + programName + " [options]" +
                    (operandsUsage_.empty() ? "" : " " + operandsUsage_) + "\n\nOptions:\n";
    std::vector<const Option*> listed;
    for (const Option& o : options_)
        listed.push_back(&o);
    for (const Option& o : passThrough_)
        listed.push_back(&o);
    listed.push_back(&kHelp);
    if (!version_.empty())
        listed.push_back(&kVersion);
    for (const Option* entry : listed) {
        const Option& o = *entry;
        // Pass-through entries are Options like the rest, so they are told apart by address; only
        // their name gets "..." appended.
        const bool prefix = &o >= passThrough_.data() && &o < passThrough_.data() + passThrough_.size();
        std::string head =
            "  " + o.name + (prefix ? "..." : "") + (o.valueName.empty() ? "" : " " + o.valueName);
        // Heads are padded to column 21 so the help texts line up; a 25-character head gets one
        // space and becomes 26, while its continuation lines still start at column 21.
        head.resize(std::max(head.size() + 1, column), ' ');
        std::size_t start = 0;
        for (bool first = true;; first = false) {
            const std::size_t nl = o.help.find('\n', start);
            // When no '\n' is left, nl is npos and substr takes the rest, so "a\nb" yields two
            // lines, the second indented 21 spaces.
            t += (first ? head : std::string(column, ' ')) + o.help.substr(start, nl - start) + "\n";
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }
    for (const std::string& l : helpLines_)
        t += l + "\n";
    return t;
}

Outcome OptionTable::parse(const std::vector<std::string>& args, std::string& error,
                           std::vector<std::string>* unknown) const {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name = a;
        std::string value;
        bool inlineValue = false;
        const auto eq = a.find('=');
        // Only arguments starting with "--" are split at the first '=': "--port=80" gives name
        // "--port" and value "80", while "-h=x" stays whole and matches nothing.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        const Option* option = find(name);
        if (!option) {
            if (const Option* library = findPassThrough(a)) {
                error = library->apply(a);
            } else if (takeOperand_ && (a.empty() || a[0] != '-' || a == "-")) {
                error = takeOperand_(a);
            } else if (unknown) {
                unknown->push_back(a);
            } else {
                error = "unknown option " + a;
            }
            if (!error.empty())
                return Outcome::Error;
            continue;
        }
        if (option == &kHelp)
            return Outcome::Help;
        if (option == &kVersion)
            return Outcome::Version;
        if (option->valueName.empty()) {
            if (inlineValue) {
                error = option->name + " takes no value";
                return Outcome::Error;
            }
        } else if (!inlineValue) {
            // The next argument is taken whatever it looks like: "--out --help" gives --out the
            // value "--help".
            if (i + 1 >= args.size()) {
                error = option->name + " needs a value";
                return Outcome::Error;
            }
            value = args[++i];
        }
        // An option without apply accepts any value.
        error = option->apply ? option->apply(value) : "";
        if (!error.empty())
            return Outcome::Error;
    }
    // Final checks run in the order they were added, and the first non-empty message ends the
    // parse.
    for (const auto& check : finalChecks_) {
        error = check();
        if (!error.empty())
            return Outcome::Error;
    }
    return Outcome::Run;
}

bool OptionTable::parseOrExit(int argc, const char* const* argv, int& status) const {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i] ? argv[i] : "");
    return parseOrExit(args, status);
}

bool OptionTable::parseOrExit(const std::vector<std::string>& argv, int& status,
                              std::vector<std::string>* unknown) const {
    // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so
    // "/usr/bin/tool" becomes "tool" and "tool" stays whole.
    const std::string program = !argv.empty() && !argv[0].empty() ? argv[0] : "program";
    const std::string shortName = program.substr(program.find_last_of("/\\") + 1);
    const std::vector<std::string> args(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());
    std::string error;
    switch (parse(args, error, unknown)) {
        case Outcome::Run:
            return true;
        case Outcome::Help:
            std::fputs(helpText(shortName).c_str(), stdout);
            std::fflush(stdout);
            status = 0;
            return false;
        case Outcome::Version:
            std::printf("%s\n", version_.c_str());
            std::fflush(stdout);
            status = 0;
            return false;
        case Outcome::Error:
            break;
    }
    std::fprintf(stderr, "%s: %s (try --help)\n", shortName.c_str(), error.c_str());
    status = 2;
    return false;
}

}  // namespace cmdline
