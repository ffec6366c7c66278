/*
 * Runs the lobby screen. init builds the background, the quick-join button and the online label,
 * sends a first query and schedules pollMessage every 0.1 s. On each tick pollMessage may send a
 * periodic query, then pops at most one message from the shared queue. A query reply rewrites the
 * label. An add reply that carries a valid seat builds a desk layer, gives it the desk, seat and
 * name, and replaces the running scene. The join button and the Return or Space keys both go
 * through onAddDeskClicked.
 */
#include "scenes/HallScene.h"

#include <memory>

#include "net/MessageQueue.h"
#include "protocol/Message.h"
#include "protocol/Protocol.h"
#include "scenes/DeskScene.h"
#include "scenes/HelpPage.h"

USING_NS_CC;

// In a fresh run the count starts at 1, so the first tick sends nothing right after the query init
// sent. The first periodic query goes out on the tick where the count reads 100.
int s_hallTickCount = 1;

namespace {

// Ticks between two periodic online queries (0.1 s each, so 10 s).
constexpr int kQueryEveryTicks = 100;

bool isSeatNumber(int site) {
    return site >= 0 && site <= 3;
}

}  // namespace

bool CHallScene::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size visible = Director::getInstance()->getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;

    // The frame is looked up by name in the sprite frame cache, so it must be there before the
    // hall is built. It sits at z -1, behind the button and the label.
    auto* background = Sprite::create();
    background->initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("beijing"));
    background->setPosition(Vec2(w * 0.5f, h * 0.5f));
    addChild(background, -1);

    m_addButton = ui::Button::create("add_desk_fast.png", "add_desk_fast_press.png",
                                     "add_desk_fast_press.png", ui::Widget::TextureResType::LOCAL);
    m_addButton->setPosition(Vec2(w * 0.5f, h * 0.5f));
    m_addButton->addTouchEventListener(CC_CALLBACK_2(CHallScene::onAddDeskClicked, this));
    m_addButton->setEnabled(true);
    addChild(m_addButton);

    // The label shows zero until the first query reply replaces its text.
    m_onlineLabel = Label::createWithTTF("online: 0", "fonts/arial.ttf", 25, Size::ZERO, TextHAlignment::LEFT,
                                         TextVAlignment::TOP);
    m_onlineLabel->setColor(Color3B::WHITE);
    m_onlineLabel->setPosition(Vec2(w * 0.5f, h * 0.5f - 50));
    addChild(m_onlineLabel, 2);

    schedule(CC_SCHEDULE_SELECTOR(CHallScene::pollMessage), 0.1f);

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = CC_CALLBACK_2(CHallScene::onKeyPressed, this);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // The first query goes out at once; later ones come from pollMessage.
    CMessageQueue::getInstance()->sendMessage(makeQueryRequest());
    return true;
}

void CHallScene::onAddDeskClicked(Ref* /*sender*/, ui::Widget::TouchEventType type) {
    // Only the release of a touch counts, so a press that is dragged off or cancelled asks for
    // nothing.
    if (type != ui::Widget::TouchEventType::ENDED) {
        return;
    }
    // The button stays disabled for the life of this hall: one seat request per visit.
    m_addButton->setEnabled(false);
    CMessageQueue::getInstance()->sendMessage(makeAddRequest());
}

void CHallScene::onKeyPressed(EventKeyboard::KeyCode key, Event* /*event*/) {
    using Key = EventKeyboard::KeyCode;
    switch (key) {
        case Key::KEY_ENTER:
        case Key::KEY_KP_ENTER:
        case Key::KEY_SPACE:
            // A key must meet the same conditions as a touch, so it can send no second add request
            // once the button is disabled or hidden.
            if (m_addButton->isEnabled() && m_addButton->isVisibleInTree()) {
                onAddDeskClicked(m_addButton, ui::Widget::TouchEventType::ENDED);
            }
            break;
        case Key::KEY_M:
            AudioEngine::getInstance()->toggleMuted();
            break;
        case Key::KEY_F1:
            CHelpPage::openOver(this);
            break;
        default:
            break;
    }
}

void CHallScene::pollMessage(float /*dt*/) {
    // The counter is tested before it grows: a query goes out when it reads 100, 200 and so on.
    if (s_hallTickCount % kQueryEveryTicks == 0) {
        CMessageQueue::getInstance()->sendMessage(makeQueryRequest());
    }
    ++s_hallTickCount;

    // At most one message is taken per tick, so a burst of replies is spread over several ticks of
    // 0.1 s each.
    std::shared_ptr<stMsg> msg = CMessageQueue::getInstance()->popMessage();
    if (!msg) {
        return;
    }
    if (msg->opt == "query") {
        m_onlineLabel->setString("online:" + msg->online);
    } else if (msg->opt == "add") {
        // A seat number outside 0..3 has no place at a desk: the reply is dropped and the hall stays.
        if (!isSeatNumber(msg->site)) {
            return;
        }
        // If the desk fails to build, the message is already consumed and the hall stays.
        Scene* scene = Scene::create();
        CDeskScene* desk = CDeskScene::create();
        if (desk == nullptr) {
            return;
        }
        // The desk gets its desk, seat and name before the scene is handed to the director.
        desk->setDeskInfo(msg->desk, msg->site, msg->name);
        scene->addChild(desk);
        Director::getInstance()->replaceScene(scene);
    }
    // Every other message is consumed and dropped while the hall is shown.
}
