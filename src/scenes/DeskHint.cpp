// The hint button: the cards of a play that may follow, raised for the player.
#include "cards/CardSprite.h"
#include "rules/PlaySearch.h"
#include "scenes/DeskScene.h"

USING_NS_CC;

void CDeskScene::updateHintButton() {
    const bool shown = m_putButton->isVisible() && !m_readyButton->isVisible();
    m_hintButton->setVisible(shown);
    m_hintButton->setEnabled(shown);
}

void CDeskScene::resetHint() {
    m_hintPlays.clear();
    m_hintSearched = false;
    m_hintNext = 0;
}

void CDeskScene::onHintClicked(Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED) {
        return;
    }
    stopAutoPlay();
    // The hand and the play to beat stay as they are for the whole turn: search once.
    if (!m_hintSearched) {
        std::vector<int> hand;
        for (const CardSprite* card : m_handCards) {
            hand.push_back(card->cardCode);
        }
        m_hintPlays = findCandidatePlays(hand, m_lastPlay);
        m_hintSearched = true;
        m_hintNext = 0;
    }
    if (m_hintPlays.empty()) {
        raiseOnly({});
        m_hintNote->setVisible(true);
        // A press while the note is up shows it for the full time again.
        unschedule(CC_SCHEDULE_SELECTOR(CDeskScene::hideHintNote));
        scheduleOnce(CC_SCHEDULE_SELECTOR(CDeskScene::hideHintNote), kHintNoteSeconds);
        return;
    }
    raiseOnly(m_hintPlays[m_hintNext]);
    m_hintNext = (m_hintNext + 1) % m_hintPlays.size();
}

void CDeskScene::hideHintNote(float /*dt*/) {
    m_hintNote->setVisible(false);
}
