// The look-ahead: the choices it weighs, playouts that finish the hand, the same move for the same
// seed, and whole hands of legal moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "BotsFixtures.h"
#include "bots/LookAhead.h"
#include "bots/Strategy.h"
#include "rules/Deal.h"
#include "rules/Points.h"

using namespace bots;

namespace {

// A position a few moves into a seeded hand played by the planner.
rules::HandFlow positionAfter(std::uint64_t seed, int moves) {
    rules::Rng rng(seed);
    rules::HandFlow flow;
    flow.start(rules::dealHands(rng), 0);
    rules::MoveReport report;
    for (int i = 0; i < moves && flow.inProgress(); ++i) {
        const int seat = flow.turn();
        flow.apply(seat, plannerMove(viewOf(flow, seat)), report);
    }
    return flow;
}

}  // namespace

TEST(BotsLookAhead, ChoicesStartWithThePlannersMoveWithoutRepeats) {
    const SeatView follow = viewFor({8, 12, 20, 21, 22, 23, 24, 28, 30}, {13}, 1, 30);
    const SeatView lead = viewFor({8, 9, 12, 20, 21, 22, 23, 40, 44});
    for (const SeatView& view : {follow, lead}) {
        const std::vector<std::vector<int>> choices = lookAheadChoices(view, 4);
        ASSERT_FALSE(choices.empty());
        EXPECT_EQ(choices.front(), plannerMove(view));
        EXPECT_LE(choices.size(), 4u);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            EXPECT_EQ(std::count(choices.begin(), choices.end(), choices[i]), 1);
            std::vector<int> move = choices[i];
            EXPECT_EQ(rules::checkMove(view.hand, view.lastPlay, move), rules::Refusal::None) << i;
        }
    }
    // The partner's play is not weighed against overtaking it: the planner's pass stands.
    EXPECT_EQ(lookAheadChoices(viewFor({8, 12, 20, 21, 22, 23, 24, 28, 30}, {13}, 2, 30), 4),
              std::vector<std::vector<int>>{{}});
    // On a play: a pass, the cheapest play and the cheapest bomb are all weighed.
    const std::vector<std::vector<int>> choices = lookAheadChoices(follow, 4);
    EXPECT_NE(std::find(choices.begin(), choices.end(), std::vector<int>{}), choices.end());
    EXPECT_NE(std::find(choices.begin(), choices.end(), std::vector<int>{20, 21, 22, 23}), choices.end());
    EXPECT_NE(std::find(choices.begin(), choices.end(), std::vector<int>{24}), choices.end());
}

TEST(BotsLookAhead, PlayoutsFinishTheHandWithEveryPointAccountedFor) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        rules::HandFlow flow = positionAfter(seed, 0);
        playOut(flow);
        EXPECT_FALSE(flow.inProgress());
        // Points left unplayed are in the hands of the team that did not play out.
        int left = 0;
        for (int seat = 0; seat < kSeats; ++seat) {
            for (int code : flow.hand(seat).list())
                left += rules::cardPoints(code);
        }
        EXPECT_EQ(flow.teamPoints()[0] + flow.teamPoints()[1] + left, 400) << "seed " << seed;
    }
}

TEST(BotsLookAhead, SameSeedSameMoveAndTheCapStopsEarly) {
    const LookAheadBudget budget{8, 4, 1000.0};
    for (int moves : {0, 7, 40}) {
        const rules::HandFlow flow = positionAfter(3, moves);
        const SeatView view = viewOf(flow, flow.turn());
        Bot first(Level::Strong, 42, budget), second(Level::Strong, 42, budget);
        EXPECT_EQ(first.decide(view), second.decide(view)) << moves << " moves in";
    }
    // A cap of no time still gives a legal move after one iteration.
    const rules::HandFlow flow = positionAfter(4, 9);
    const SeatView view = viewOf(flow, flow.turn());
    Bot capped(Level::Strong, 1, LookAheadBudget{1000000, 4, 0.0});
    std::vector<int> move = capped.decide(view);
    EXPECT_EQ(rules::checkMove(view.hand, view.lastPlay, move), rules::Refusal::None);
}

// Strong bots with a small budget at two seats, the simple and the planner at the others: every move
// is one the rules accept, and the hand ends.
TEST(BotsLookAhead, WholeHandsOfLegalMovesAgainstTheOtherLevels) {
    const LookAheadBudget small{3, 3, 1000.0};
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        Bot bots[kSeats] = {Bot(Level::Strong, seed, small), Bot(Level::Simple, seed),
                            Bot(Level::Strong, seed + 9, small), Bot(Level::Planner, seed)};
        rules::HandFlow flow = positionAfter(seed, 0);
        rules::MoveReport report;
        int moves = 0;
        while (flow.inProgress()) {
            const int seat = flow.turn();
            ASSERT_EQ(flow.apply(seat, bots[seat].decide(viewOf(flow, seat)), report), rules::Refusal::None)
                << "seed " << seed << " move " << moves;
            ++moves;
        }
        EXPECT_GT(moves, 0);
    }
}
