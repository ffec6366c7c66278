// The plan of a hand: which plays it splits into, and that it accounts for every card.
#include <gtest/gtest.h>

#include <algorithm>

#include "BotsFixtures.h"
#include "bots/HandPlan.h"
#include "rules/Deal.h"

using namespace bots;

namespace {

// The plan as sorted card lists, for comparison.
std::vector<std::vector<int>> planLists(const std::vector<int>& hand) {
    // Sorts the list of groups so the comparison does not depend on the order planHand returns
    // them. The cards inside each group stay as planHand gives them.
    std::vector<std::vector<int>> lists;
    for (const Group& group : planHand(handOf(hand)))
        lists.push_back(group.cards);
    std::sort(lists.begin(), lists.end());
    return lists;
}

}  // namespace

// Card codes follow BotsFixtures. For example, in {8,9,10,11,12} the codes 8..11 are all four
// threes and form the bomb, while 12, a four, is left alone.
TEST(BotsHandPlan, SplitsHandsIntoTheseGroups) {
    struct Case {
        const char* what;
        std::vector<int> hand;
        std::vector<std::vector<int>> groups;  // sorted
    } cases[] = {
        {"three copies of a code are identical copies", {8, 8, 8, 20}, {{8, 8, 8}, {20}}},
        {"four of a number are a bomb", {8, 9, 10, 11, 12}, {{8, 9, 10, 11}, {12}}},
        {"a bomb is kept whole, not broken into pairs for a run",
         {8, 9, 10, 11, 12, 13, 16, 17, 20, 21},
         {{8, 9, 10, 11}, {12, 13}, {16, 17}, {20, 21}}},
        {"three triples in a row are a run",
         {8, 9, 10, 12, 13, 14, 16, 17, 18},
         {{8, 9, 10, 12, 13, 14, 16, 17, 18}}},
        {"queen, king, ace triples: the ace above the king",
         {0, 1, 2, 44, 45, 46, 48, 49, 50},
         {{0, 1, 2, 44, 45, 46, 48, 49, 50}}},
        {"four pairs in a row are a run", {8, 9, 12, 13, 16, 17, 20, 21}, {{8, 9, 12, 13, 16, 17, 20, 21}}},
        {"a triple takes the weakest pair as a full house",
         {4, 5, 8, 9, 24, 25, 26},
         {{4, 5}, {8, 9, 24, 25, 26}}},
        {"the top card stays apart from the other fives", {16, 17, 19, 19}, {{16, 17}, {19, 19}}},
        {"two of one joker are a pair, a black and a red are not", {52, 52, 53}, {{52, 52}, {53}}},
        {"an empty hand has no plan", {}, {}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's description, since all the cases run in one test.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(planLists(c.hand), c.groups);
    }
}

// Over whole deals: every card in exactly one play, every play one the rules recognise as its type,
// and the measure without lists agrees with the plan.
TEST(BotsHandPlan, PlansOfDealtHandsAccountForEveryCardWithPlaysTheRulesAccept) {
    // The fixed seeds 1..20 give the same deals on every run, so a reported seed reproduces its
    // failure.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        rules::Rng rng(seed);
        for (const std::vector<int>& cards : rules::dealHands(rng)) {
            const rules::Hand hand = handOf(cards);
            const std::vector<Group> plan = planHand(hand);
            std::vector<int> all;
            int controls = 0;
            for (const Group& group : plan) {
                std::vector<int> last, play = group.cards;
                // An empty last play means leading, so every group must be playable on its own.
                EXPECT_TRUE(isPlayAllowed(last, play)) << "seed " << seed;
                EXPECT_EQ(classifyPlay(group.cards).type, group.info.type);
                controls += isControl(group.info) ? 1 : 0;
                all.insert(all.end(), group.cards.begin(), group.cards.end());
            }
            // The sorted union of all groups is compared with the dealt list, so a card lost or
            // placed in two groups shows up. This assumes dealHands gives each hand in sorted
            // order.
            std::sort(all.begin(), all.end());
            EXPECT_EQ(all, cards) << "seed " << seed;
            // measurePlan works from counts alone. Its turns must equal the number of groups, and
            // its controls must equal the groups that isControl marks.
            const PlanSize size = measurePlan(countsOf(hand));
            EXPECT_EQ(size.turns, static_cast<int>(plan.size()));
            EXPECT_EQ(size.controls, controls);
        }
    }
}
