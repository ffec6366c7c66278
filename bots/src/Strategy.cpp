#include "bots/Strategy.h"

#include "bots/Simple.h"
#include "rules/HandFlow.h"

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

namespace {

std::vector<int> levelMove(Level level, const SeatView& view, const LookAheadBudget& budget,
                           rules::Rng& rng) {
    switch (level) {
        case Level::Simple:
            return simpleMove(view.hand, view.lastPlay);
        case Level::Planner:
            return plannerMove(view);
        case Level::Strong:
            return lookAheadMove(view, budget, rng);
    }
    return {};
}

}  // namespace

std::vector<int> Bot::decide(const SeatView& view) {
    std::vector<int> move = levelMove(level_, view, budget_, rng_);
    // The rules have the last word. A hand no deal can give (a player told nonsense by its server)
    // can make a plan the rules refuse; the simple bot's move, taken from the rules' own candidates,
    // stands in then.
    std::vector<int> checked = move;
    if (rules::checkMove(view.hand, view.lastPlay, checked) == rules::Refusal::None ||
        (move.empty() && !view.leads()))
        return checked;
    return simpleMove(view.hand, view.lastPlay);
}

}  // namespace bots
