// The seat's view: what it derives from the rules model, and the same view kept from the moves alone.
#include <gtest/gtest.h>

#include "bots/Planner.h"
#include "bots/SeatView.h"
#include "rules/Deal.h"
#include "rules/Points.h"

using namespace bots;

TEST(BotsSeatView, ViewOfAPositionShowsTheSeatsCardsAndWhatWasPlayed) {
    rules::HandFlow flow;
    flow.start({{{16, 20, 24}, {8, 12, 48}, {9, 13, 21}, {10, 14, 22}}}, 0);
    rules::MoveReport report;
    flow.apply(0, {16}, report);
    flow.apply(1, {48}, report);
    const SeatView view = viewOf(flow, 2);
    EXPECT_EQ(view.hand.list(), (std::vector<int>{9, 13, 21}));
    EXPECT_EQ(view.lastPlay, std::vector<int>{48});
    EXPECT_EQ(view.lastPlayer, 1);
    EXPECT_EQ(view.tablePoints, 15);
    EXPECT_EQ(view.cardsLeft, (std::array<int, kSeats>{2, 2, 3, 3}));
    EXPECT_EQ(view.played[16], 1);
    EXPECT_EQ(view.played[48], 1);
    EXPECT_EQ(view.played[8], 0);
    // Four copies of the nine of suit 1 exist; seat 2 holds one and none was played.
    EXPECT_EQ(view.unseen(9), 3);
    EXPECT_EQ(view.unseen(16), 3);
    EXPECT_EQ(static_cast<int>(view.unseenCards().size()), kDeckCodes * kDecks - 2 - 3);
}

// Each seat's tracker, fed only the moves as the protocol reports them, sees at every step what the
// rules model says the seat may know.
TEST(BotsSeatView, TrackerFedTheMovesKeepsTheSameViewAsTheModel) {
    rules::Rng rng(7);
    const rules::Deal deal = rules::dealHands(rng);
    rules::HandFlow flow;
    flow.start(deal, 0);
    SeatTracker trackers[kSeats];
    for (int seat = 0; seat < kSeats; ++seat)
        trackers[seat].start(seat, deal[seat]);
    rules::MoveReport report;
    int step = 0;
    while (flow.inProgress()) {
        const int seat = flow.turn();
        ASSERT_EQ(flow.apply(seat, plannerMove(viewOf(flow, seat)), report), rules::Refusal::None);
        for (SeatTracker& tracker : trackers) {
            tracker.moved(report.seat, report.cards, report.tablePoints, report.freshLead);
            if (report.roundWon)
                tracker.teamPoints(report.teamPoints[0], report.teamPoints[1]);
        }
        ++step;
        if (!flow.inProgress())
            break;
        for (int other = 0; other < kSeats; ++other) {
            const SeatView model = viewOf(flow, other);
            const SeatView& kept = trackers[other].view();
            SCOPED_TRACE("step " + std::to_string(step) + ", seat " + std::to_string(other));
            ASSERT_EQ(kept.hand.list(), model.hand.list());
            ASSERT_EQ(kept.lastPlay, model.lastPlay);
            ASSERT_EQ(kept.lastPlayer, model.lastPlayer);
            ASSERT_EQ(kept.cardsLeft, model.cardsLeft);
            ASSERT_EQ(kept.played, model.played);
            ASSERT_EQ(kept.tablePoints, model.tablePoints);
            ASSERT_EQ(kept.teamPoints, model.teamPoints);
        }
    }
    EXPECT_GT(step, 20);
}
