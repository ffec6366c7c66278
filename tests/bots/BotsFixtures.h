// Small helpers shared by the bots' tests.
#pragma once

#include <vector>

#include "bots/SeatView.h"
#include "rules/CardRules.h"

// Codes: 0..3 aces, 4..7 twos, 8..11 threes, 12..15 fours, 16..19 fives (19 the top card), 20..23
// sixes, 24..27 sevens, 28..31 eights, 32..35 nines, 36..39 tens, 40..43 jacks, 44..47 queens,
// 48..51 kings, 52 and 53 the jokers.

inline rules::Hand handOf(const std::vector<int>& cards) {
    rules::Hand hand;
    hand.add(cards);
    return hand;
}

// Seat 0's view: its cards, the play to beat and its maker, the points on the table; every other
// seat holds `others` cards unless told otherwise.
inline bots::SeatView viewFor(const std::vector<int>& hand, const std::vector<int>& last = {}, int maker = -1,
                              int tablePoints = 0, int others = 20) {
    bots::SeatView view;
    view.seat = 0;
    view.hand = handOf(hand);
    view.lastPlay = last;
    sortCards(view.lastPlay);
    view.lastPlayer = last.empty() ? -1 : maker;
    view.tablePoints = tablePoints;
    view.cardsLeft = {view.hand.size(), others, others, others};
    for (int code : last)
        ++view.played[code];
    return view;
}
