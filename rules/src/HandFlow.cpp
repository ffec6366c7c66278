/*
 * Checks moves and runs one hand as a state machine. apply first runs check, which sorts the move,
 * refuses it when out of turn or when checkMove rejects it, and otherwise leaves every member
 * untouched. An accepted move updates the hand, the table points and waiting_, the mask of seats
 * that still have to answer the last play. When that mask empties, or a whole team has played out,
 * the round's points go to the team of the last play, and the next turn is worked out from the new
 * state.
 */
#include "rules/HandFlow.h"

#include <utility>

#include "rules/CardRules.h"
#include "rules/Points.h"

namespace rules {

namespace {

unsigned bit(int seat) {
    return 1u << seat;
}

}  // namespace

Refusal checkMove(const Hand& hand, const std::vector<int>& lastPlay, std::vector<int>& move) {
    // A pass needs no sorting and is accepted whenever there is a play to beat.
    if (move.empty())
        return lastPlay.empty() ? Refusal::PassWhileLeading : Refusal::None;
    if (!hand.holds(move)) {
        // Sorts here too, because isPlayAllowed (which sorts) is not reached on this path, and the
        // caller is promised a sorted move whatever the answer.
        sortCards(move);
        return Refusal::NotHeld;
    }
    // A copy is made because isPlayAllowed sorts its lastPlay argument in place, and the stored
    // last play is const here.
    std::vector<int> last = lastPlay;
    return isPlayAllowed(last, move) ? Refusal::None : Refusal::NotAllowed;
}

void HandFlow::start(const std::array<std::vector<int>, kSeats>& hands, int leader) {
    for (int seat = 0; seat < kSeats; ++seat) {
        hands_[seat].clear();
        hands_[seat].add(hands[seat]);
    }
    turn_ = leader;
    lastPlay_.clear();
    lastPlayer_ = -1;
    waiting_ = 0;
    tablePoints_ = 0;
    played_.fill(0);
    teamPoints_ = {0, 0};
    firstOut_ = -1;
}

// Rebuilds a hand that is already under way. firstOut_ becomes the lowest-numbered seat whose hand
// is empty. Seats from turn up to, but not including, lastPlayer that still hold cards are set as
// waiting: for example, turn 1 and lastPlayer 3 mark seats 1 and 2.
void HandFlow::resume(const std::array<std::vector<int>, kSeats>& hands, int turn,
                      const std::vector<int>& lastPlay, int lastPlayer, int tablePoints,
                      const std::array<int, 2>& teamPoints) {
    start(hands, turn);
    tablePoints_ = tablePoints;
    teamPoints_ = teamPoints;
    for (int seat = 0; seat < kSeats && firstOut_ < 0; ++seat) {
        if (hands_[seat].empty())
            firstOut_ = seat;
    }
    // With no play to beat, the seat on turn leads and nobody is waiting.
    if (lastPlay.empty() || lastPlayer < 0)
        return;
    lastPlay_ = lastPlay;
    sortCards(lastPlay_);
    lastPlayer_ = lastPlayer;
    for (int seat = turn; seat != lastPlayer; seat = (seat + 1) % kSeats) {
        if (!hands_[seat].empty())
            waiting_ |= bit(seat);
    }
}

// Team points, table points and firstOut_ are kept, so result() can still read them after the hand
// is stopped.
void HandFlow::stop() {
    for (Hand& hand : hands_)
        hand.clear();
    turn_ = -1;
    lastPlay_.clear();
    lastPlayer_ = -1;
    waiting_ = 0;
}

HandResult HandFlow::result() const {
    HandResult result;
    result.teamPoints = teamPoints_;
    result.firstOut = firstOut_;
    // Example: team points {120, 80} give a lead of 40, so seats 0 and 2 get 1 and seats 1 and 3
    // get -1.
    const int lead = teamPoints_[0] - teamPoints_[1];
    for (int seat = 0; seat < kSeats; ++seat) {
        const int own = teamOf(seat) == 0 ? lead : -lead;
        result.results[seat] = own > 0 ? 1 : (own < 0 ? -1 : 0);
    }
    return result;
}

Refusal HandFlow::check(int seat, std::vector<int>& move) const {
    if (turn_ < 0)
        return Refusal::NoHand;
    if (seat != turn_)
        return Refusal::OutOfTurn;
    return checkMove(hands_[seat], lastPlay_, move);
}

bool HandFlow::teamOut() const {
    return (hands_[0].empty() && hands_[2].empty()) || (hands_[1].empty() && hands_[3].empty());
}

// The next seat after `seat`, in seat order, that still has to answer the last play.
int HandFlow::nextWaiting(int seat) const {
    // Steps go up to kSeats, so the seat itself is the last candidate.
    for (int step = 1; step <= kSeats; ++step) {
        const int candidate = (seat + step) % kSeats;
        if (waiting_ & bit(candidate))
            return candidate;
    }
    return -1;
}

// The winner of a round leads the next one, or its partner when it has played out. Both cannot have
// played out: the hand would be over.
int HandFlow::leaderAfterRound(int winner) const {
    return hands_[winner].empty() ? partnerOf(winner) : winner;
}

Refusal HandFlow::apply(int seat, std::vector<int> move, MoveReport& report) {
    // move is taken by value, so the caller's list stays as it is, while check sorts this copy;
    // report.cards therefore ends up in ascending order.
    const Refusal refusal = check(seat, move);
    if (refusal != Refusal::None)
        return refusal;
    Hand& hand = hands_[seat];
    report = MoveReport();
    report.seat = seat;
    if (!move.empty()) {
        hand.remove(move);
        for (int code : move)
            ++played_[code];
        tablePoints_ += playPoints(move);
        lastPlay_ = move;
        lastPlayer_ = seat;
        report.seatOut = hand.empty();
        if (report.seatOut && firstOut_ < 0)
            firstOut_ = seat;
        // Every other seat still holding cards answers the play in turn.
        waiting_ = 0;
        for (int other = 0; other < kSeats; ++other) {
            if (other != seat && !hands_[other].empty())
                waiting_ |= bit(other);
        }
    } else {
        waiting_ &= ~bit(seat);
    }
    report.cards = std::move(move);
    report.cardsLeft = hand.size();

    const bool handOver = teamOut();
    // Example: seat 0 plays, then seats 1, 2 and 3 pass, which empties waiting_. Team 0 then takes
    // the table points, and seat 0 leads next, or seat 2 if seat 0 has played out.
    if (handOver || waiting_ == 0) {
        // The round closes: its points go to the team of its last play.
        report.roundWon = true;
        report.roundWinner = lastPlayer_;
        report.roundPoints = tablePoints_;
        teamPoints_[teamOf(lastPlayer_)] += tablePoints_;
        tablePoints_ = 0;
        lastPlay_.clear();
        waiting_ = 0;
    }
    if (handOver) {
        report.handOver = true;
        turn_ = -1;
    } else if (report.roundWon) {
        turn_ = leaderAfterRound(lastPlayer_);
        report.freshLead = true;
    } else {
        // The turn passes to the next seat after this one that still has to answer the play.
        turn_ = nextWaiting(seat);
    }
    report.next = turn_;
    report.tablePoints = tablePoints_;
    report.teamPoints = teamPoints_;
    return Refusal::None;
}

}  // namespace rules
