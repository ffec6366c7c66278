// The whole game by keys: the main button, the focus over the hand and the arrow keys that raise and
// lower a card as a tap does, and Return in the hall.
#include "SceneFixture.h"

using namespace scenetest;

namespace {

const char kReadyRequest[] = R"({"opt":"change","type":"ready","desk":3,"site":1})";

class DeskKeysTest : public SceneTest {
protected:
    static void keys(std::initializer_list<Key> presses) {
        for (Key key : presses) {
            cct::keyPress(key);
        }
    }

    // Where each card stands and whether it is picked: (y, selected) per card.
    static std::vector<std::pair<float, bool>> heights(CDeskScene* desk) {
        std::vector<std::pair<float, bool>> out;
        for (const CardSprite* card : desk->handCards()) {
            out.emplace_back(card->getPositionY(), card->selected);
        }
        return out;
    }
};

TEST_F(DeskKeysTest, TheMainKeyIsReadyBeforeAHandAndPlayOnTheOwnTurn) {
    for (Key key : {Key::KEY_ENTER, Key::KEY_SPACE, Key::KEY_KP_ENTER}) {
        CDeskScene* desk = openDesk(3, 1);
        cct::keyPress(key);
        EXPECT_EQ(nextRequest(), kReadyRequest);
        EXPECT_FALSE(desk->readyButton()->isVisible());
        cct::keyPress(key);  // nothing to press until the hand comes
        expectNoMoreRequests();
    }
    readyAtOwnTurn("8,12,13");
    keys({Key::KEY_RIGHT_ARROW, Key::KEY_UP_ARROW, Key::KEY_ENTER});
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"12,"})");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DeskKeysTest, TheArrowsMoveTheFocusAndRaiseAndLowerAsATapDoes) {
    struct Case {
        const char* what;
        std::vector<Key> presses;
        std::size_t focus;
        std::vector<int> raised;  // indexes of the raised cards
    };
    const Case cases[] = {
        {"the focus starts on the leftmost card", {Key::KEY_UP_ARROW}, 0, {0}},
        {"Left at the left end stays", {Key::KEY_LEFT_ARROW, Key::KEY_UP_ARROW}, 0, {0}},
        {"Right past the right end stays",
         {Key::KEY_RIGHT_ARROW, Key::KEY_RIGHT_ARROW, Key::KEY_RIGHT_ARROW, Key::KEY_RIGHT_ARROW,
          Key::KEY_UP_ARROW},
         3,
         {3}},
        {"Up twice keeps the card up", {Key::KEY_UP_ARROW, Key::KEY_UP_ARROW}, 0, {0}},
        {"Down lowers it again", {Key::KEY_UP_ARROW, Key::KEY_DOWN_ARROW}, 0, {}},
        {"Down on a lowered card changes nothing", {Key::KEY_DOWN_ARROW}, 0, {}},
        {"two cards picked",
         {Key::KEY_RIGHT_ARROW, Key::KEY_UP_ARROW, Key::KEY_RIGHT_ARROW, Key::KEY_UP_ARROW,
          Key::KEY_LEFT_ARROW},
         1,
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDeskScene* desk = readyAtOwnTurn("8,12,13,16");
        for (Key key : c.presses) {
            cct::keyPress(key);
        }
        EXPECT_EQ(desk->focusIndex(), c.focus);
        const auto byKeys = heights(desk);
        // Each raised card stands exactly where a tap on it puts it, with the same flag (a new desk
        // takes the place of the first).
        CDeskScene* tapped = readyAtOwnTurn("8,12,13,16");
        for (int i : c.raised) {
            CardSprite* card = tapped->handCards()[i];
            cct::click(Vec2(card->getBoundingBox().getMinX() + 4, 60));
        }
        EXPECT_EQ(byKeys, heights(tapped));
        expectNoMoreRequests();
    }
}

TEST_F(DeskKeysTest, TheFocusMarkShowsOnceTheArrowsAreUsedAndGoesBackLeftWhenTheHandChanges) {
    CDeskScene* desk = readyAtOwnTurn("8,12,13,16");
    EXPECT_EQ(desk->focusMark(), nullptr);  // a player who never uses the arrows sees the desk as ever
    keys({Key::KEY_RIGHT_ARROW, Key::KEY_RIGHT_ARROW});
    ASSERT_NE(desk->focusMark(), nullptr);
    EXPECT_EQ(desk->focusMark()->getParent(), desk->handCards()[2]);
    EXPECT_TRUE(desk->focusMark()->isVisibleInTree());

    // The focused card is played: the mark goes to the leftmost card of what is left.
    keys({Key::KEY_UP_ARROW, Key::KEY_SPACE});
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"13,"})");
    EXPECT_EQ(desk->focusIndex(), 0u);
    ASSERT_NE(desk->focusMark(), nullptr);
    EXPECT_EQ(desk->focusMark()->getParent(), desk->handCards()[0]);

    // The server plays for the seat, then a new hand is dealt: leftmost again each time.
    keys({Key::KEY_RIGHT_ARROW});
    deliver(desk, gameMsg({1, "8", "2", 2, 0, 0}));
    EXPECT_EQ(desk->focusIndex(), 0u);
    EXPECT_EQ(desk->focusMark()->getParent(), desk->handCards()[0]);
    desk->onReadyClicked(nullptr, kEnded);  // the ready request and a cleared table
    EXPECT_EQ(nextRequest(), kReadyRequest);
    EXPECT_EQ(desk->focusMark(), nullptr);
    deliver(desk, startMsg("20,21,30"));
    EXPECT_EQ(desk->focusIndex(), 0u);
    ASSERT_NE(desk->focusMark(), nullptr);
    EXPECT_EQ(desk->focusMark()->getParent(), desk->handCards()[0]);
}

TEST_F(DeskKeysTest, ArrowsAreHarmlessWithoutAHand) {
    CDeskScene* desk = openDesk(3, 1);
    keys({Key::KEY_LEFT_ARROW, Key::KEY_RIGHT_ARROW, Key::KEY_UP_ARROW, Key::KEY_DOWN_ARROW});
    EXPECT_EQ(desk->focusMark(), nullptr);
    expectNoMoreRequests();
}

TEST_F(DeskKeysTest, ReturnInTheHallAsksForASeatOnce) {
    for (Key key : {Key::KEY_ENTER, Key::KEY_SPACE, Key::KEY_KP_ENTER}) {
        cocos2d::Scene* scene = cocos2d::Scene::create();
        scene->addChild(CHallScene::create());
        cocos2d::Director::getInstance()->runWithScene(scene);
        cct::step(1);
        EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
        cct::keyPress(Key::KEY_P);  // not the hall's
        cct::keyPress(key);
        EXPECT_EQ(nextRequest(), R"({"opt":"add"})");
        cct::keyPress(key);  // the button is disabled now, as after a click
        expectNoMoreRequests();
    }
}

}  // namespace
