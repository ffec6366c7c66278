// The seat's view that auto-play's bot decides from, built from what the desk has seen: the counts
// the server reports, the cards played, who made the play to beat and the points, by team.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/DeskTally.h"

namespace {

TEST(DeskTally, CountsAreTheServersAndTheOwnIsTheHandInView) {
    DeskTally tally;
    tally.dealt(5);
    tally.moved(0, {8}, "4");
    tally.moved(2, {}, "3");     // a pass still says how many the seat holds
    tally.moved(3, {12}, "");    // no count given: as it was
    tally.moved(3, {13}, "x1");  // no count
    tally.moved(3, {13}, "-2");  // no count
    tally.moved(7, {16}, "0");   // a seat that does not exist
    // Seat 1 is ours: it was dealt 5, sent two cards, and the server has not reported them yet.
    const bots::SeatView view = tally.viewOf(1, {20, 24, 28}, {13});
    EXPECT_EQ(view.seat, 1);
    EXPECT_EQ(view.cardsLeft, (std::array<int, kSeats>{4, 3, 3, 5}));
    EXPECT_EQ(view.hand.list(), (std::vector<int>{20, 24, 28}));
}

TEST(DeskTally, PlayedCardsAreThoseReportedThisHand) {
    DeskTally tally;
    tally.dealt(54);
    tally.moved(0, {8, 9}, "52");
    tally.moved(1, {}, "54");
    tally.moved(2, {8, 60, -1}, "53");  // codes that name no card are not counted
    bots::SeatView view = tally.viewOf(3, {8, 10}, {8});
    EXPECT_EQ(view.played[8], 2);
    EXPECT_EQ(view.played[9], 1);
    EXPECT_EQ(view.unseen(8), kDecks - 2 - 1);
    int total = 0;
    for (int n : view.played) {
        total += n;
    }
    EXPECT_EQ(total, 3);

    tally.dealt(54);  // the next hand starts afresh
    view = tally.viewOf(3, {8, 10}, {});
    EXPECT_EQ(view.played[8], 0);
    EXPECT_EQ(view.cardsLeft, (std::array<int, kSeats>{54, 54, 54, 2}));
}

TEST(DeskTally, ThePlayToBeatAndItsMaker) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::vector<int>>> moves;  // (seat, cards), empty cards a pass
        std::vector<int> lastPlay;                            // as the desk holds it
        std::vector<int> wantPlay;
        int wantMaker;
    };
    const std::vector<Case> cases = {
        {"a lead", {}, {}, {}, -1},
        {"a lead after a round", {{0, {8}}, {1, {}}, {2, {}}, {3, {}}}, {}, {}, -1},
        {"the last play, passes after it",
         {{3, {8}}, {0, {12, 13}}, {1, {}}, {2, {}}},
         {13, 12},
         {12, 13},
         0},
        {"the partner's play", {{0, {8}}, {1, {12}}}, {12}, {12}, 1},
        {"a play the tally never saw: the seat on the left", {}, {20}, {20}, 2},
    };
    for (const Case& c : cases) {
        DeskTally tally;
        tally.dealt(10);
        for (const auto& move : c.moves) {
            tally.moved(move.first, move.second, "9");
        }
        const bots::SeatView view = tally.viewOf(3, {4, 5, 16}, c.lastPlay);
        EXPECT_EQ(view.lastPlay, c.wantPlay) << c.what;
        EXPECT_EQ(view.lastPlayer, c.wantMaker) << c.what;
        EXPECT_EQ(view.leads(), c.wantPlay.empty()) << c.what;
    }
}

TEST(DeskTally, PointsAreByTeamWhicheverSeatIsOurs) {
    DeskTally tally;
    tally.dealt(54);
    tally.setTeamPoints("35", "20");
    tally.setTablePoints(15);
    for (int site = 0; site < kSeats; ++site) {
        const bots::SeatView view = tally.viewOf(site, {8}, {});
        EXPECT_EQ(view.teamPoints, (std::array<int, 2>{35, 20})) << site;
        EXPECT_EQ(view.tablePoints, 15) << site;
    }
    tally.dealt(54);  // the totals run on over the hands; the table's points do not
    const bots::SeatView view = tally.viewOf(0, {8}, {});
    EXPECT_EQ(view.teamPoints, (std::array<int, 2>{35, 20}));
    EXPECT_EQ(view.tablePoints, 0);
}

}  // namespace
