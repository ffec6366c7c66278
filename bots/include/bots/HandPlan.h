// The plan of a hand: the plays it would be emptied with, so that it takes few turns without
// breaking a bomb for a small gain. Bombs, identical copies and the top card are kept whole as
// controls; the rest becomes runs of triples and of pairs, full houses, triples, pairs and singles.
#pragma once

#include <array>
#include <vector>

#include "rules/CardCodes.h"
#include "rules/CardRules.h"
#include "rules/Hand.h"

namespace bots {

struct Group {
    std::vector<int> cards;  // ascending
    PlayInfo info;
};

// Copies of each code, the form the plan and the look-ahead work on.
using Counts = std::array<int, kDeckCodes>;
Counts countsOf(const rules::Hand& hand);

// A control wins against every ordinary play: a bomb, identical copies, or a play worth the top card.
bool isControl(const PlayInfo& info);

// The plan of the hand, in no particular order.
std::vector<Group> planHand(const rules::Hand& hand);
// The size of the plan, measured without building it: how many plays it takes, and how many of them
// are controls.
struct PlanSize {
    int turns = 0;
    int controls = 0;
    int loose() const { return turns - controls; }
};
PlanSize measurePlan(const Counts& counts);

}  // namespace bots
