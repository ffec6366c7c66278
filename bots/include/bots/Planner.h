// The planner: a bot without search that plays from the plan of its hand. Each choice is a small
// named decision over what the seat may know (SeatView), so that each can be tested alone.
#pragma once

#include <vector>

#include "bots/HandPlan.h"
#include "bots/SeatView.h"

namespace bots {

// The planner's thresholds, in one place.
struct PlannerTuning {
    int bombForPoints = 20;  // a round holding this many points is worth a bomb
    int nearOut = 5;         // an opponent holding this few cards is about to play out
    int feedPartnerAt = 1;   // lead low when the partner holds this few cards
    int fewLooseTurns = 2;   // a hand this close to playing out bombs to take the lead
};

// A play the seat could make and what it costs the plan.
struct Option {
    std::vector<int> cards;  // empty: a pass
    PlayInfo info;
    int cost = 0;  // plays it adds to the plan: 0 when it is one of the plan's plays
    bool control = false;
};

// The planner's move: a lead, a play on the play to beat, or a pass (empty).
std::vector<int> plannerMove(const SeatView& view, const PlannerTuning& tuning = {});
std::vector<int> chooseLead(const SeatView& view, const PlannerTuning& tuning = {});
std::vector<int> chooseFollow(const SeatView& view, const PlannerTuning& tuning = {});

// The decisions they are made of.
// The play to beat was made by the partner.
bool partnerMadeLastPlay(const SeatView& view);
// An opponent who still answers the partner's play after this seat holds at most two cards (too few
// for any bomb): the partner's play would go to it unless a bomb guards it.
bool partnerNeedsGuard(const SeatView& view);
// An opponent still holding cards holds at most `tuning.nearOut` of them.
bool opponentAboutToPlayOut(const SeatView& view, const PlannerTuning& tuning = {});
// A bomb is worth spending on this round: it holds many points, the opponent who made the play is
// about to play out, or taking the lead lets this hand play out soon.
bool roundWorthABomb(const SeatView& view, const PlannerTuning& tuning = {});
// The same, for a caller that knows how many loose plays the hand's plan has.
bool roundWorthABomb(const SeatView& view, int looseTurns, const PlannerTuning& tuning = {});
// The plays `play` adds to the plan of `hand` (0: it is one of the plan's plays), with two more for
// each control it breaks.
int planCost(const Counts& hand, const std::vector<int>& play);
// Every play that may follow the play to beat (or lead), with its cost, weakest first.
std::vector<Option> optionsOf(const SeatView& view);
// The cheapest ordinary option and the cheapest bomb among `options` (null where there is none),
// the weakest among equals: the options come weakest first.
struct CheapestOptions {
    const Option* ordinary = nullptr;
    const Option* bomb = nullptr;
};
CheapestOptions cheapestOptions(const std::vector<Option>& options);
// The lead from the plan: loose plays before controls; runs and full houses first, then the weakest,
// keeping points back; the biggest plays first when an opponent is about to play out.
const Group& pickLead(const SeatView& view, const std::vector<Group>& plan, const PlannerTuning& tuning = {});
// The weakest single, for a partner who is about to play out.
std::vector<int> weakestSingle(const rules::Hand& hand);

}  // namespace bots
