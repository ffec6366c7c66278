/*
 * Builds a seat's picture of the hand, either at once from the whole HandFlow (viewOf) or step by
 * step from reported moves (SeatTracker), and lists the cards the seat cannot see. start must come
 * first, with the seat's dealt cards; moved and teamPoints then keep the view current.
 */
#include "bots/SeatView.h"

#include "rules/CardRules.h"

namespace bots {

std::vector<int> SeatView::unseenCards() const {
    std::vector<int> cards;
    cards.reserve(kHandSize * (kSeats - 1));
    for (int code = 0; code < kDeckCodes; ++code)
        cards.insert(cards.end(), static_cast<std::size_t>(unseen(code)), code);
    return cards;
}

SeatView viewOf(const rules::HandFlow& flow, int seat) {
    SeatView view;
    view.seat = seat;
    view.hand = flow.hand(seat);
    view.lastPlay = flow.lastPlay();
    view.lastPlayer = flow.lastPlayer();
    view.tablePoints = flow.tablePoints();
    view.teamPoints = flow.teamPoints();
    view.played = flow.played();
    for (int other = 0; other < kSeats; ++other)
        view.cardsLeft[other] = flow.hand(other).size();
    return view;
}

void SeatTracker::start(int seat, const std::vector<int>& cards) {
    view_ = SeatView();
    view_.seat = seat;
    view_.hand.add(cards);
    // Every seat is assumed to start with a full hand.
    view_.cardsLeft.fill(kHandSize);
}

void SeatTracker::moved(int seat, const std::vector<int>& cards, int tablePoints, bool freshLead) {
    // A pass or an out-of-range seat changes only the table points and what freshLead resets.
    if (seat >= 0 && seat < kSeats && !cards.empty()) {
        for (int code : cards) {
            if (isDeckCode(code))
                ++view_.played[code];
        }
        // The own hand changes only when it holds every reported card; cardsLeft is clamped at
        // zero.
        if (seat == view_.seat && view_.hand.holds(cards))
            view_.hand.remove(cards);
        view_.cardsLeft[seat] -= static_cast<int>(cards.size());
        if (view_.cardsLeft[seat] < 0)
            view_.cardsLeft[seat] = 0;
        view_.lastPlay = cards;
        sortCards(view_.lastPlay);
        view_.lastPlayer = seat;
    }
    view_.tablePoints = tablePoints;
    // Applied after the play, so the play still counts in played, but the round's last play and
    // table points are cleared.
    if (freshLead) {
        view_.lastPlay.clear();
        view_.lastPlayer = -1;
        view_.tablePoints = 0;
    }
}

void SeatTracker::teamPoints(int team0, int team1) {
    view_.teamPoints = {team0, team1};
}

}  // namespace bots
