// The simple bot, kept for load tests and reproducible runs: it leads its weakest single, beats a
// play with the weakest play of the same type and size, and otherwise passes. It never bombs a play
// of another type.
#pragma once

#include <vector>

#include "rules/Hand.h"

namespace bots {

// lastPlay empty: the weakest single; otherwise the weakest play of lastPlay's type and size that may
// follow it, or empty to pass. Ascending.
std::vector<int> simpleMove(const rules::Hand& hand, const std::vector<int>& lastPlay);

}  // namespace bots
