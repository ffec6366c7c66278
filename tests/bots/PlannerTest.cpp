// The planner's decisions, each from a small position of seat 0 (partner 2, opponents 1 and 3).
#include <gtest/gtest.h>

#include <array>

#include "BotsFixtures.h"
#include "bots/Planner.h"
#include "bots/Strategy.h"
#include "rules/Deal.h"
#include "rules/HandFlow.h"

using namespace bots;

// Each view comes from viewFor: seat 0 is to move, the second list is the play to beat, and the
// third argument is the seat that made it. In bombAndSmall the codes 20..23 are the four sixes
// (the bomb), and 8, 12, 24 and 28 are singles.
TEST(BotsPlanner, FollowsThePlanPassesForThePartnerAndBombsOnlyWhenItPays) {
    struct Case {
        const char* what;
        SeatView view;
        std::vector<int> expected;  // empty: a pass
    };
    const std::vector<int> bombAndSmall = {8, 12, 20, 21, 22, 23, 24, 28};
    SeatView nearOut = viewFor(bombAndSmall, {40}, 1);
    // Seat 1, the maker of the jack, is left with three cards, which makes the bomb worth it even
    // with no points on the table.
    nearOut.cardsLeft[1] = 3;
    // Seat 1 answers the partner's play after seat 0 and holds two cards; seat 3 has passed.
    SeatView guard = viewFor({8, 12, 20, 21, 22, 23, 28}, {16}, 2);
    // Guard and noGuard differ only in which opponent is down to two cards: seat 1 still answers
    // the partner's five, while seat 3 has passed.
    guard.cardsLeft[1] = 2;
    SeatView noGuard = viewFor({8, 12, 20, 21, 22, 23, 28}, {16}, 2);
    noGuard.cardsLeft[3] = 2;
    // This hand has no bomb, only the pair of sixes and an eight, so the five could be overtaken
    // only by an ordinary play.
    SeatView nothingToGuard = viewFor({20, 21, 28}, {16}, 2);
    nothingToGuard.cardsLeft[1] = 2;
    const Case cases[] = {
        {"the partner's play is left to win", viewFor({20, 24, 28}, {12}, 2), {}},
        {"an opponent's single: the plan's own single, not a broken pair",
         viewFor({20, 21, 28}, {12}, 1),
         {28}},
        {"no bomb broken into for an empty round", viewFor(bombAndSmall, {40}, 1), {}},
        {"a bomb for a round of many points", viewFor(bombAndSmall, {40}, 1, 30), {20, 21, 22, 23}},
        {"a bomb when the opponent is about to play out", nearOut, {20, 21, 22, 23}},
        {"a play that empties the hand is made", viewFor({20, 21}, {12, 13}, 1), {20, 21}},
        {"even over the partner", viewFor({20, 21}, {12, 13}, 2), {20, 21}},
        {"a bomb over the partner when the next opponent is about to play out", guard, {20, 21, 22, 23}},
        {"no bomb over the partner for an opponent who has passed", noGuard, {}},
        {"the partner's play is left when only an ordinary play could overtake", nothingToGuard, {}},
        {"nothing beats: pass", viewFor({8, 9}, {52}, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plannerMove(c.view), c.expected);
    }
}

// With no play to beat, seat 0 leads in every one of these positions.
TEST(BotsPlanner, LeadsFromThePlanWeakFirstControlsLast) {
    struct Case {
        const char* what;
        SeatView view;
        std::vector<int> expected;
    };
    SeatView feed = viewFor({8, 9, 10, 40});
    // The partner, seat 2, is left with one card, so the weakest single goes out even though the
    // three threes could be led as a triple.
    feed.cardsLeft[2] = 1;
    SeatView danger = viewFor({8, 20, 21, 28, 29});
    // Opponent seat 1 is down to two cards, so the pair of sixes is led instead of the single
    // three.
    danger.cardsLeft[1] = 2;
    const Case cases[] = {
        {"a run before the single",
         viewFor({8, 9, 12, 13, 16, 17, 20, 21, 40}),
         {8, 9, 12, 13, 16, 17, 20, 21}},
        {"identical copies kept back", viewFor({8, 8, 8, 40}), {40}},
        {"the weakest without points first", viewFor({16, 24, 44}), {24}},
        {"the weakest single for a partner with one card", feed, {8}},
        {"without the partner close, the triple", viewFor({8, 9, 10, 40}), {8, 9, 10}},
        {"the weakest single when no opponent is close", viewFor({8, 20, 21, 28, 29}), {8}},
        {"the bigger play when an opponent is about to play out", danger, {20, 21}},
        {"one play left: all of it", viewFor({8, 9, 10, 11}), {8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plannerMove(c.view), c.expected);
    }
}

TEST(BotsPlanner, PlanCostCountsTheTurnsAPlayAddsAndTheBombsItBreaks) {
    // The hand is the bomb of four threes (8..11), the pair of sixes (20,21) and the single eight
    // (28).
    const Counts hand = countsOf(handOf({8, 9, 10, 11, 20, 21, 28}));
    struct Case {
        std::vector<int> play;
        int cost;
    } cases[] = {
        {{28}, 0},            // one of the plan's plays
        {{20}, 1},            // breaks the pair: the other six still needs its turn
        {{8, 9, 10, 11}, 0},  // the bomb itself
        {{8}, 2},             // the triple left joins the pair, but the bomb is gone
    };
    for (const Case& c : cases)
        EXPECT_EQ(planCost(hand, c.play), c.cost) << c.play.size() << " cards from " << c.play.front();
}

// Whole hands at the three levels: every move is one the rules accept, and over a hundred hands the
// planner uses every play type.
TEST(BotsPlanner, PlaysWholeHandsWithEveryPlayType) {
    // Indexed by the type from classifyPlay, so every type checked below must be less than 9.
    std::array<long, 9> byType{};
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        rules::Rng rng(seed);
        rules::HandFlow flow;
        flow.start(rules::dealHands(rng), 0);
        rules::MoveReport report;
        while (flow.inProgress()) {
            const int seat = flow.turn();
            std::vector<int> move = plannerMove(viewOf(flow, seat));
            // Passes are not counted toward any play type.
            if (!move.empty())
                ++byType[classifyPlay(move).type];
            // ASSERT ends the test at the first refused move, because the flow cannot go on from a
            // move it refused.
            ASSERT_EQ(flow.apply(seat, move, report), rules::Refusal::None) << "seed " << seed;
        }
    }
    for (int type = PLAY_SINGLE; type <= PLAY_TRIPLE_RUN; ++type)
        EXPECT_GT(byType[type], 0) << "play type " << type;
}

// Each level name must parse back to its own level. A refused text must leave the output as it
// was; the list includes "Strong" with a capital and "simple " with a trailing space, and both
// must be refused.
TEST(BotsStrategy, LevelNamesReadBackAndOthersAreRefused) {
    for (Level level : {Level::Simple, Level::Planner, Level::Strong}) {
        Level read = Level::Simple;
        EXPECT_TRUE(parseLevel(levelName(level), read));
        EXPECT_EQ(read, level);
    }
    Level untouched = Level::Planner;
    for (const char* text : {"", "Strong", "best", "simple "})
        EXPECT_FALSE(parseLevel(text, untouched)) << text;
    EXPECT_EQ(untouched, Level::Planner);
}

// A hand no deal gives (twenty copies of one code, as a confused server might send) still gets moves
// the rules accept at every level.
TEST(BotsStrategy, MovesStayLegalForHandsNoDealGives) {
    // Twenty copies of code 8 and one code 9: threes that no deal could hold together.
    std::vector<int> nonsense(20, 8);
    nonsense.push_back(9);
    for (Level level : {Level::Simple, Level::Planner, Level::Strong}) {
        Bot bot(level, 1, LookAheadBudget{2, 2, 1000.0});
        // Three positions: leading, a single three (10) to beat and a pair of fours (12,13) to
        // beat.
        for (const std::vector<int>& last :
             {std::vector<int>{}, std::vector<int>{10}, std::vector<int>{12, 13}}) {
            const SeatView view = viewFor(nonsense, last, 1);
            std::vector<int> move = bot.decide(view);
            EXPECT_EQ(rules::checkMove(view.hand, view.lastPlay, move), rules::Refusal::None)
                << levelName(level) << ", " << last.size() << " cards to beat";
        }
    }
}
