#include "bots/Strategy.h"

#include "bots/Simple.h"

namespace bots {

bool parseLevel(const std::string& text, Level& level) {
    for (Level candidate : {Level::Simple, Level::Planner, Level::Strong}) {
        if (text == levelName(candidate)) {
            level = candidate;
            return true;
        }
    }
    return false;
}

const char* levelName(Level level) {
    switch (level) {
        case Level::Simple:
            return "simple";
        case Level::Planner:
            return "planner";
        case Level::Strong:
            return "strong";
    }
    return "?";
}

Bot::Bot(Level level, std::uint64_t seed, const LookAheadBudget& budget)
    : level_(level), budget_(budget), rng_(seed) {}

std::vector<int> Bot::decide(const SeatView& view) {
    switch (level_) {
        case Level::Simple:
            return simpleMove(view.hand, view.lastPlay);
        case Level::Planner:
            return plannerMove(view);
        case Level::Strong:
            return lookAheadMove(view, budget_, rng_);
    }
    return {};
}

}  // namespace bots
