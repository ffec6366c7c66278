#include "scenes/DeskTally.h"

#include <cstdlib>

#include "rules/CardRules.h"

namespace {

bool isSeat(int site) {
    return site >= 0 && site < kSeats;
}

// A whole non-negative number of at most a few digits, the whole text; false for anything else.
bool parseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    count = std::atoi(text.c_str());
    return true;
}

}  // namespace

void DeskTally::dealt(int handSize) {
    m_cardsLeft.fill(handSize);
    m_played.fill(0);
    m_lastPlayer = -1;
    m_tablePoints = 0;
}

void DeskTally::moved(int site, const std::vector<int>& codes, const std::string& cardsLeft) {
    if (!isSeat(site)) {
        return;
    }
    int count = 0;
    if (parseCount(cardsLeft, count)) {
        m_cardsLeft[site] = count;
    }
    if (codes.empty()) {
        return;
    }
    for (int code : codes) {
        if (isDeckCode(code)) {
            ++m_played[code];
        }
    }
    m_lastPlayer = site;
}

void DeskTally::setTeamPoints(const std::string& team0, const std::string& team1) {
    m_teamPoints = {std::atoi(team0.c_str()), std::atoi(team1.c_str())};
}

bots::SeatView DeskTally::viewOf(int site, const std::vector<int>& hand,
                                 const std::vector<int>& lastPlay) const {
    bots::SeatView view;
    view.seat = site;
    for (int code : hand) {
        if (isDeckCode(code)) {
            view.hand.add(code);
        }
    }
    view.cardsLeft = m_cardsLeft;
    // The own count is the hand in view: the cards of a play just sent have left it already.
    if (isSeat(site)) {
        view.cardsLeft[site] = view.hand.size();
    }
    view.played = m_played;
    // The play to beat stays whatever the tally missed, so that the move is checked against it; a
    // maker not seen is taken for the opponent on the left, whose play the seat follows.
    view.lastPlay = lastPlay;
    sortCards(view.lastPlay);
    if (!lastPlay.empty()) {
        view.lastPlayer = isSeat(m_lastPlayer) ? m_lastPlayer : (site + kSeats - 1) % kSeats;
    }
    view.tablePoints = m_tablePoints;
    view.teamPoints = m_teamPoints;
    return view;
}
