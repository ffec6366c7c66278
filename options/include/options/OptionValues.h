// Options by the kind of value they take, and the readers of those values, so that every program
// checks a count, a number or a range alike and refuses a bad value in the same words:
// "bad value for --port: '70000'".
#pragma once

#include <functional>
#include <string>

#include "options/OptionTable.h"

namespace cmdline {

// A whole number from `low` to `high`, in decimal digits alone (no sign, no blanks).
bool readCount(const std::string& text, unsigned long long low, unsigned long long high,
               unsigned long long& out);
// The same into an integer of any width (which must hold `high`).
template <typename T>
bool readCount(const std::string& text, unsigned long long low, unsigned long long high, T& out) {
    unsigned long long n = 0;
    if (!readCount(text, low, high, n))
        return false;
    out = static_cast<T>(n);
    return true;
}
// A finite decimal number from `low` to `high`.
bool readNumber(const std::string& text, double low, double high, double& out);
// "MIN,MAX": two such numbers, the first not above the second.
bool readRange(const std::string& text, double low, double high, double& min, double& max);

// An option that takes a value, read by `take`: an empty value is "--name needs a value", a value
// that `take` refuses "bad value for --name: 'value'".
Option valued(const std::string& name, const std::string& valueName, const std::string& help,
              std::function<bool(const std::string&)> take);
// A flag that sets `target`.
Option flag(const std::string& name, const std::string& help, bool& target);
// An option whose value is kept as it is (a file or folder name, an address): any but an empty one.
Option text(const std::string& name, const std::string& valueName, const std::string& help,
            std::string& target);
// A number option: see readNumber.
Option number(const std::string& name, const std::string& valueName, const std::string& help, double low,
              double high, double& target);

// A whole-number option into an integer of any width: see readCount.
template <typename T>
Option count(const std::string& name, const std::string& valueName, const std::string& help,
             unsigned long long low, unsigned long long high, T& target) {
    return valued(name, valueName, help,
                  [low, high, &target](const std::string& v) { return readCount(v, low, high, target); });
}

}  // namespace cmdline
