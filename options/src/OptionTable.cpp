#include "options/OptionTable.h"

#include <algorithm>
#include <cstdio>

namespace cmdline {

namespace {

// Every table's own two, listed after the program's options.
const Option kHelp{"--help", "", "show this text", nullptr};
const Option kVersion{"--version", "", "show the program's version and the protocol version", nullptr};

}  // namespace

OptionTable::OptionTable(std::string version) : version_(std::move(version)) {}

void OptionTable::setVersion(std::string version) {
    version_ = std::move(version);
}

void OptionTable::add(Option option) {
    for (Option& o : options_) {
        if (o.name == option.name) {
            o = std::move(option);
            return;
        }
    }
    options_.push_back(std::move(option));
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

std::string OptionTable::helpText(const std::string& programName) const {
    const std::size_t column = 21;
    std::string t = "Usage: " + programName + " [options]\n\nOptions:\n";
    std::vector<const Option*> listed;
    for (const Option& o : options_)
        listed.push_back(&o);
    listed.push_back(&kHelp);
    if (!version_.empty())
        listed.push_back(&kVersion);
    for (const Option* entry : listed) {
        const Option& o = *entry;
        std::string head = "  " + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        head.resize(std::max(head.size() + 1, column), ' ');
        std::size_t start = 0;
        for (bool first = true;; first = false) {
            const std::size_t nl = o.help.find('\n', start);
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
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        const Option* option = find(name);
        if (!option) {
            if (unknown) {
                unknown->push_back(a);
                continue;
            }
            error = "unknown option " + a;
            return Outcome::Error;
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
            if (i + 1 >= args.size()) {
                error = option->name + " needs a value";
                return Outcome::Error;
            }
            value = args[++i];
        }
        error = option->apply ? option->apply(value) : "";
        if (!error.empty())
            return Outcome::Error;
    }
    return Outcome::Run;
}

bool OptionTable::parseOrExit(int argc, const char* const* argv, int& status) const {
    const std::string program = argc > 0 && argv[0] ? argv[0] : "program";
    const std::string shortName = program.substr(program.find_last_of("/\\") + 1);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i] ? argv[i] : "");
    std::string error;
    switch (parse(args, error)) {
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
