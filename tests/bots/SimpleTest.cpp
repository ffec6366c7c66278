// The simple bot: weakest single, weakest play of the same type and size, never a bomb on another type.
#include <gtest/gtest.h>

#include "bots/Simple.h"
#include "rules/CardRules.h"

using namespace bots;

namespace {
// Adds every listed code to the hand, so a code listed twice, such as 53 in {53, 53}, gives the
// hand two copies of that card.
rules::Hand handOf(const std::vector<int>& cards) {
    rules::Hand hand;
    hand.add(cards);
    return hand;
}
}  // namespace

// Codes: 8..11 threes, 12..15 fours, 16..19 fives (19 the top card), 0..3 aces, 4..7 twos, 48..51 kings.
TEST(BotsSimple, LeadsLowestSingleBeatsWithTheSmallestSamePlayOrPasses) {
    // One scenario: `what` labels the trace, `hand` is the seat's cards, `last` is the play to
    // beat (empty for a lead) and `expected` is the move simpleMove must return (empty for a
    // pass).
    struct Case {
        const char* what;
        std::vector<int> hand;
        std::vector<int> last;
        std::vector<int> expected;
    } cases[] = {
        {"lead: the weakest single, not the lowest code", {0, 4, 30, 52}, {}, {30}},
        {"lead: the top card is the strongest single", {19, 48}, {}, {48}},
        {"single: smallest that beats", {9, 12, 40, 0}, {10}, {12}},
        {"single: equal does not beat", {10}, {10}, {}},
        {"single: no bomb over a single", {20, 20, 20, 20}, {48}, {}},
        {"pair: smallest pair of higher value", {12, 13, 20, 21, 44, 45}, {16, 17}, {20, 21}},
        {"pair: joker pair needs two of one joker", {52, 53}, {8, 9}, {}},
        {"pair: two red jokers", {53, 53}, {8, 9}, {53, 53}},
        {"triple: not three copies", {12, 12, 12, 13}, {8, 9, 10}, {12, 12, 13}},
        {"triple: none", {12, 12, 40}, {8, 9, 10}, {}},
        {"bomb: same size only", {12, 13, 14, 15, 20, 21, 22, 23, 24}, {8, 9, 10, 11}, {12, 13, 14, 15}},
        {"bomb: the weakest of the same size", {12, 13, 14, 15, 12}, {8, 9, 10, 11}, {12, 12, 13, 14}},
        {"identical: suit counts first, kings of suit 0 are weaker",
         {9, 9, 9, 48, 48, 48},
         {8, 8, 8},
         {48, 48, 48}},
        {"identical: three copies do not answer four", {9, 9, 9}, {8, 8, 8, 8}, {}},
        {"pair run: lowest run of four pairs above",
         {12, 13, 16, 17, 20, 21, 24, 25, 28, 29},
         {8, 9, 12, 13, 16, 17, 20, 21},
         {12, 13, 16, 17, 20, 21, 24, 25}},
        {"pair run: J-Q-K-A with the ace on top",
         {0, 1, 40, 41, 44, 45, 48, 49},
         {32, 33, 36, 37, 40, 41, 44, 45},
         {0, 1, 40, 41, 44, 45, 48, 49}},
        {"triple run: too short", {16, 17, 18, 20, 21, 22, 40}, {8, 9, 10, 12, 13, 14, 16, 17, 18}, {}},
        {"triple run beaten",
         {16, 17, 18, 20, 21, 22, 24, 25, 26},
         {8, 9, 10, 12, 13, 14, 16, 17, 18},
         {16, 17, 18, 20, 21, 22, 24, 25, 26}},
        {"full house: weakest triple",
         {12, 13, 14, 20, 21, 22, 8, 9},
         {8, 9, 10, 12, 13},
         {8, 9, 12, 13, 14}},
        {"nothing beats the top card", {52, 53, 53}, {19}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh hand, so no case depends on another.
        const std::vector<int> move = simpleMove(handOf(c.hand), c.last);
        EXPECT_EQ(move, c.expected);
        // A real answer to a play is also checked with the rules' isPlayAllowed, on copies of both
        // lists, so an expected move that the rules would refuse fails here. Leads and passes have
        // nothing to compare against and are skipped.
        if (!move.empty() && !c.last.empty()) {
            std::vector<int> last = c.last, play = move;
            EXPECT_TRUE(isPlayAllowed(last, play));
        }
    }
}

// With no cards there is no weakest single, so even a lead returns an empty move.
TEST(BotsSimple, EmptyHandHasNoLead) {
    EXPECT_TRUE(simpleMove(rules::Hand(), {}).empty());
}
