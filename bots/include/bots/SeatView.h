// What one seat may know during a hand: its own cards, every card played so far, how many cards each
// seat holds, the play to beat and who made it, the points on the table and the teams' totals. The
// bots decide from this alone, never from the other seats' cards.
#pragma once

#include <array>
#include <vector>

#include "rules/CardCodes.h"
#include "rules/Hand.h"
#include "rules/HandFlow.h"

namespace bots {

struct SeatView {
    int seat = -1;
    rules::Hand hand;
    std::vector<int> lastPlay;  // ascending; empty when the seat leads
    int lastPlayer = -1;        // who made lastPlay; -1 on a lead
    std::array<int, kSeats> cardsLeft{};
    std::array<int, kDeckCodes> played{};  // copies of each code played so far, by anyone
    int tablePoints = 0;
    std::array<int, 2> teamPoints{};

    bool leads() const { return lastPlay.empty(); }
    // Copies of `code` held by the other three seats together (none when what the seat was told
    // does not add up).
    int unseen(int code) const {
        const int left = kDecks - played[code] - hand.count(code);
        return left > 0 ? left : 0;
    }
    // The other seats' cards pooled, ascending: what the opponents and the partner hold between them.
    std::vector<int> unseenCards() const;
};

// The view of `seat` on a hand in progress.
SeatView viewOf(const rules::HandFlow& flow, int seat);

// Keeps a seat's view up to date from the moves it sees, for a player that only hears the moves
// (cardhall-bot over the protocol).
class SeatTracker {
public:
    // A new hand: the seat and its cards.
    void start(int seat, const std::vector<int>& cards);
    // A play (cards not empty) or a pass by `seat`; `freshLead` when the next seat leads a new round.
    void moved(int seat, const std::vector<int>& cards, int tablePoints, bool freshLead);
    void teamPoints(int team0, int team1);
    const SeatView& view() const { return view_; }

private:
    SeatView view_;
};

}  // namespace bots
