// The bots' levels and the one entry point the server, cardhall-bot and the tournament ask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bots/LookAhead.h"
#include "bots/Planner.h"
#include "bots/SeatView.h"
#include "rules/Rng.h"

namespace bots {

enum class Level {
    Simple,   // weakest single, weakest play of the same type, never a bomb on another type
    Planner,  // plays from the plan of its hand (no search)
    Strong,   // the planner's choices weighed by the look-ahead
};

// "simple", "planner", "strong"; false for anything else.
bool parseLevel(const std::string& text, Level& level);
const char* levelName(Level level);

// One seat's player. Deterministic: the same seed and the same views give the same moves.
class Bot {
public:
    explicit Bot(Level level, std::uint64_t seed = 1, const LookAheadBudget& budget = {});
    // The move for the seat on turn: a lead, a play, or a pass (empty). Always one the rules accept.
    std::vector<int> decide(const SeatView& view);
    Level level() const { return level_; }

private:
    Level level_;
    LookAheadBudget budget_;
    rules::Rng rng_;
};

}  // namespace bots
