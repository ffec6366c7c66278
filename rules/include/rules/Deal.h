// The deal: four decks shuffled (with a seeded generator, or any other source of draws) and dealt to
// the four seats.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "rules/CardCodes.h"
#include "rules/Rng.h"

namespace rules {

using Deal = std::array<std::vector<int>, kSeats>;

// Shuffles the 216 cards (every code 0..53 four times) with `rng` and gives each seat 54 of them, in
// ascending code order. The same generator state always gives the same deal.
Deal dealHands(Rng& rng);
// The same shuffle with draws from another source: `below(n)` is uniform in [0, n).
Deal dealHands(const std::function<std::uint64_t(std::uint64_t)>& below);

}  // namespace rules
