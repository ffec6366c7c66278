// The desk by keys: each key acts as a click on its button, only while that button would take one,
// and the arrow keys move a focus over the hand and raise or lower the focused card as a tap does.
//
// The keys come through a keyboard listener on the desk layer, so a page laid over the desk with a
// listener of its own gets them first and may stop them there.
#include "cards/CardSprite.h"
#include "scenes/DeskScene.h"
#include "scenes/HelpPage.h"

USING_NS_CC;

namespace {

// A key acts as a click on its button: only while the button could take one.
bool takesClicks(const ui::Button* button) {
    return button->isEnabled() && button->isVisibleInTree();
}

// The focus mark stands above the card's top edge, over the strip of it that the next card leaves
// in view.
constexpr float kFocusMarkGap = 12.0f;
const Color3B kFocusMarkColour(255, 215, 0);

}  // namespace

void CDeskScene::onKeyPressed(EventKeyboard::KeyCode key, Event* /*event*/) {
    using Key = EventKeyboard::KeyCode;
    switch (key) {
        case Key::KEY_SPACE:
        case Key::KEY_ENTER:
        case Key::KEY_KP_ENTER:
            // The one main button on screen: play on the own turn, ready before a hand.
            if (takesClicks(m_putButton)) {
                onPutClicked(m_putButton, TouchEventType::ENDED);
            } else if (takesClicks(m_readyButton)) {
                onReadyClicked(m_readyButton, TouchEventType::ENDED);
            }
            break;
        case Key::KEY_P:
            if (takesClicks(m_noputButton)) {
                onNoputClicked(m_noputButton, TouchEventType::ENDED);
            }
            break;
        case Key::KEY_H:
            if (takesClicks(m_hintButton)) {
                onHintClicked(m_hintButton, TouchEventType::ENDED);
            }
            break;
        case Key::KEY_ESCAPE:
            if (takesClicks(m_returnButton)) {
                onReturnClicked(m_returnButton, TouchEventType::ENDED);
            }
            break;
        case Key::KEY_M:
            AudioEngine::getInstance()->toggleMuted();
            break;
        case Key::KEY_T:
            toggleAutoPlay();
            break;
        case Key::KEY_F1:
            CHelpPage::openOver(this);  // the page takes the keys from here until it closes
            break;
        case Key::KEY_LEFT_ARROW:
            moveFocus(-1);
            break;
        case Key::KEY_RIGHT_ARROW:
            moveFocus(1);
            break;
        case Key::KEY_UP_ARROW:
        case Key::KEY_DOWN_ARROW:
            // As a tap on the card: the player takes the seat back from auto-play.
            if (focusedCard() != nullptr) {
                stopAutoPlay();
            }
            setFocusedRaised(key == Key::KEY_UP_ARROW);
            break;
        default:
            break;
    }
}

CardSprite* CDeskScene::focusedCard() const {
    return m_focusIndex < m_handCards.size() ? m_handCards[m_focusIndex] : nullptr;
}

void CDeskScene::moveFocus(int step) {
    if (m_handCards.empty()) {
        return;
    }
    m_focusShown = true;
    if (step < 0 && m_focusIndex > 0) {
        --m_focusIndex;
    } else if (step > 0 && m_focusIndex + 1 < m_handCards.size()) {
        ++m_focusIndex;
    }
    showFocus();
}

void CDeskScene::setFocusedRaised(bool raised) {
    CardSprite* card = focusedCard();
    if (card == nullptr) {
        return;
    }
    m_focusShown = true;
    // The two positions of a tap, with the flag that goes with each.
    card->selected = raised;
    card->setPosition(Vec2(card->getPositionX(), raised ? kRaisedY : kHandY));
    showFocus();
}

void CDeskScene::handChanged() {
    m_focusIndex = 0;
    showFocus();
}

void CDeskScene::showFocus() {
    CardSprite* card = focusedCard();
    if (m_focusMark != nullptr && m_focusMark->getParent() != card) {
        m_focusMark->removeFromParentAndCleanup(true);
        m_focusMark = nullptr;
    }
    // Nothing is drawn until the player first moves the focus, so the desk of a player who never
    // uses the keys looks as it always did.
    if (card == nullptr || !m_focusShown || m_focusMark != nullptr) {
        return;
    }
    // A child of the card, so that it rises and falls with it; the next card to the right begins
    // kCardStep further on and does not cover it.
    m_focusMark = Label::createWithTTF("▼", "fonts/arial.ttf", 24, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
    m_focusMark->setColor(kFocusMarkColour);
    const Size size = card->getContentSize();
    m_focusMark->setPosition(Vec2(kCardStep / 2, size.height + kFocusMarkGap));
    card->addChild(m_focusMark);
}

void CDeskScene::forgetFocusMarkOn(CardSprite* card) {
    if (m_focusMark != nullptr && m_focusMark->getParent() == card) {
        m_focusMark = nullptr;  // removed with its card
    }
}
