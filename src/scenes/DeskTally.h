// What the desk has seen of the hand in progress, kept as numbers for the bot that plays the seat on
// request: the cards each seat has played, how many each still holds, who made the play to beat, the
// points on the table and both teams' totals. The desk's labels show most of it as text; the hand
// and the play to beat the desk keeps itself, and it hands them in when it asks for the seat's view.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bots/SeatView.h"
#include "rules/CardCodes.h"

class DeskTally {
public:
    // A new hand: nothing played, `handSize` cards at every seat (a seat taken back during a hand is
    // dealt what it holds now, the best guess for the others until they play).
    void dealt(int handSize);
    // The server reports that `site` played `codes` (empty: passed) and holds `cardsLeft` now, as the
    // message's text; text that is no count leaves the seat's count as it was.
    void moved(int site, const std::vector<int>& codes, const std::string& cardsLeft);
    void setTablePoints(int points) { m_tablePoints = points; }
    // The totals as the server sends them: team 0 is seats 0 and 2.
    void setTeamPoints(const std::string& team0, const std::string& team1);

    // The view of `site`, holding `hand`, with `lastPlay` to beat (empty when the seat leads).
    bots::SeatView viewOf(int site, const std::vector<int>& hand, const std::vector<int>& lastPlay) const;

private:
    std::array<int, kSeats> m_cardsLeft{};
    std::array<int, kDeckCodes> m_played{};
    int m_lastPlayer = -1;
    int m_tablePoints = 0;
    std::array<int, 2> m_teamPoints{};
};
