// The look-ahead: a determinized Monte Carlo search over the planner's few best choices. Each
// iteration deals the cards the seat cannot see to the other seats, consistently with how many each
// holds, and plays every choice out to the end of the hand with a fast form of the planner at all
// four seats; the choice with the best average outcome for the seat's team is made.
//
// Iterations are counted, so the same seed gives the same move; the CPU time cap is a safety net.
#pragma once

#include <vector>

#include "bots/Planner.h"
#include "bots/SeatView.h"
#include "rules/HandFlow.h"
#include "rules/Rng.h"

namespace bots {

struct LookAheadBudget {
    int deals = 64;          // determinizations per decision, each playing out every choice
    int maxChoices = 4;      // the planner's choices weighed
    double maxCpuMs = 40.0;  // stop early past this much CPU time for one decision
};

// The choices worth weighing: on a lead, the planner's lead and the next leads of its plan; on a
// play, the planner's move, a pass, the cheapest ordinary play and the cheapest bomb; on the
// partner's play, the planner's move alone. No repeats, the planner's move first.
std::vector<std::vector<int>> lookAheadChoices(const SeatView& view, int maxChoices);

// The fast planner: plays only from the seat's plan (no broken groups), passes on the partner's play,
// bombs only when the planner would. It keeps each seat's plan until the seat plays, so one policy
// serves one playout.
class PlayoutPolicy {
public:
    // The move for the seat on turn in `flow`.
    std::vector<int> move(const rules::HandFlow& flow);

private:
    const std::vector<Group>& planOf(const rules::HandFlow& flow, int seat);

    std::array<std::vector<Group>, kSeats> plans_;
    std::array<int, kSeats> plannedAt_{{-1, -1, -1, -1}};  // the hand size each plan was made for
};

// Plays the hand in `flow` to its end with the fast planner at every seat.
void playOut(rules::HandFlow& flow);

// The look-ahead's move for the view, drawing the deals from `rng`.
std::vector<int> lookAheadMove(const SeatView& view, const LookAheadBudget& budget, rules::Rng& rng);

}  // namespace bots
