/*
 * Turns option values into numbers with a character check before each strtoull or strtod call,
 * then a range check, and builds Options around these readers. valued supplies both error
 * messages, so text, number and count only say whether a value is accepted. Each builder captures
 * its target by reference, so the target must outlive the table that holds the Option.
 */
#include "options/OptionValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace cmdline {

bool readCount(const std::string& text, unsigned long long low, unsigned long long high,
               unsigned long long& out) {
    // The digit-only check comes first because strtoull would accept leading blanks and a sign,
    // reading "-1" as a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // errno catches values beyond unsigned long long, such as twenty nines.
    if (errno || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool readNumber(const std::string& text, double low, double high, double& out) {
    // strtod alone would take leading blanks, hexadecimal, "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The character filter still lets "1e" or "1-2" through; a non-zero *end rejects them, and
    // errno rejects "1e999".
    if (errno || *end || !std::isfinite(value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool readRange(const std::string& text, double low, double high, double& min, double& max) {
    const auto comma = text.find(',');
    double a = 0, b = 0;
    // The maximum is read from everything after the first comma, so "1,2,3" fails as "2,3", and
    // "5,2" fails because b < a.
    if (comma == std::string::npos || !readNumber(text.substr(0, comma), low, high, a) ||
        !readNumber(text.substr(comma + 1), low, high, b) || b < a)
        return false;
    min = a;
    max = b;
    return true;
}

Option valued(const std::string& name, const std::string& valueName, const std::string& help,
              std::function<bool(const std::string&)> take) {
    return {name, valueName, help, [name, take = std::move(take)](const std::string& value) -> std::string {
                // This also catches "--name=", which parse passes on as an empty inline value.
                if (value.empty())
                    return name + " needs a value";
                return take(value) ? "" : "bad value for " + name + ": '" + value + "'";
            }};
}

Option flag(const std::string& name, const std::string& help, bool& target) {
    // The value is ignored; parse already refuses "--name=x" for an option without a valueName.
    return {name, "", help, [&target](const std::string&) -> std::string {
                target = true;
                return "";
            }};
}

Option text(const std::string& name, const std::string& valueName, const std::string& help,
            std::string& target) {
    return valued(name, valueName, help, [&target](const std::string& v) {
        target = v;
        return true;
    });
}

Option number(const std::string& name, const std::string& valueName, const std::string& help, double low,
              double high, double& target) {
    return valued(name, valueName, help,
                  [low, high, &target](const std::string& v) { return readNumber(v, low, high, target); });
}

}  // namespace cmdline
