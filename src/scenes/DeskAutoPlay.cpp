// Auto-play: on request the strong bot plays the own seat, about a second into each own turn, through
// the play and pass buttons' own path. The player's next click on a card or a button takes over again.
#include <chrono>

#include "bots/Strategy.h"
#include "cards/CardSprite.h"
#include "scenes/DeskScene.h"

USING_NS_CC;

void CDeskScene::toggleAutoPlay() {
    if (m_autoPlay) {
        stopAutoPlay();
        return;
    }
    m_autoPlay = true;
    m_autoPlayLabel->setVisible(true);
    // Turned on during the own turn: that turn too is played, after the same wait.
    if (m_turnSite == m_site && m_putButton->isVisible()) {
        scheduleAutoMove();
    }
}

void CDeskScene::stopAutoPlay() {
    m_autoPlay = false;
    m_autoPlayLabel->setVisible(false);
    unschedule(CC_SCHEDULE_SELECTOR(CDeskScene::autoMove));
}

void CDeskScene::scheduleAutoMove() {
    if (!m_autoPlay) {
        return;
    }
    // A turn that begins while the last one's move is still due waits its own full delay.
    unschedule(CC_SCHEDULE_SELECTOR(CDeskScene::autoMove));
    scheduleOnce(CC_SCHEDULE_SELECTOR(CDeskScene::autoMove), kAutoPlayDelay);
}

void CDeskScene::autoMove(float /*dt*/) {
    // The turn may have gone meanwhile (the server acted for the seat), or the move been made.
    if (!m_autoPlay || m_turnSite != m_site || !m_putButton->isVisible() || !m_putButton->isEnabled()) {
        return;
    }
    std::vector<int> hand;
    for (const CardSprite* card : m_handCards) {
        hand.push_back(card->cardCode);
    }
    if (hand.empty()) {
        return;
    }
    // A fresh seed for each desk and decision: the bot's draws differ from game to game.
    if (m_autoPlaySeed == 0) {
        m_autoPlaySeed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
    }
    bots::Bot bot(bots::Level::Strong, m_autoPlaySeed++);
    const std::vector<int> move = bot.decide(m_tally.viewOf(m_site, hand, m_lastPlay));
    if (move.empty()) {
        passTurn();
        return;
    }
    raiseOnly(move);
    playRaisedCards();
}

void CDeskScene::raiseOnly(const std::vector<int>& codes) {
    for (CardSprite* card : m_handCards) {
        card->selected = false;
        card->setPosition(Vec2(card->getPositionX(), kHandY));
    }
    // The leftmost card of each code not raised yet, so that copies of one code take as many cards.
    for (int code : codes) {
        for (CardSprite* card : m_handCards) {
            if (card->cardCode == code && !card->selected) {
                card->selected = true;
                card->setPosition(Vec2(card->getPositionX(), kRaisedY));
                break;
            }
        }
    }
}
