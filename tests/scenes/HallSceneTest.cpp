/*
 * Tests the hall scene: its layout, how query and add replies change it, and the quick-join
 * button. Each test shows a fresh hall through openHall, which also takes the query the hall sends
 * at once off the wire. The hall reads one queued message per 0.1 s tick and sends a periodic
 * query driven by s_hallTickCount, a counter shared by every hall in the process. SetUp therefore
 * resets that counter before each test.
 */
#include "SceneFixture.h"

using namespace scenetest;

namespace {

class HallTest : public SceneTest {
protected:
    // The counter is shared by every hall of the process: each test starts it afresh (tests that
    // need another phase set it themselves).
    void SetUp() override {
        SceneTest::SetUp();
        // Without this reset, the count left by an earlier test would shift when this test's
        // periodic query comes.
        s_hallTickCount = 1;
    }

    static const Vec2 kButton;
};

// The same point as the background's centre, so a click here lands on the quick-join button.
const Vec2 HallTest::kButton{512, 384};

TEST_F(HallTest, BuildsBackgroundButtonAndOnlineLabel) {
    CHallScene* hall = openHall();
    ASSERT_NE(hall, nullptr);

    cocos2d::Label* online = hall->onlineLabel();
    ASSERT_NE(online, nullptr);
    // The built-in text has a space after the colon and reply text has none, so this string shows
    // that no reply has reached the label yet.
    EXPECT_EQ(online->getString(), "online: 0");
    EXPECT_EQ(online->getPosition(), Vec2(512, 334));
    EXPECT_EQ(online->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(online->getFontSize(), 25);

    cocos2d::ui::Button* button = hall->addButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), kButton);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->getLocalZOrder(), 0);

    auto sprites = cct::findAll<cocos2d::Sprite>(hall);
    auto background = std::find_if(sprites.begin(), sprites.end(), [](cocos2d::Sprite* s) {
        return s->getSpriteFrame() != nullptr && s->getSpriteFrame()->getTextureFileName() == "bj.png";
    });
    ASSERT_NE(background, sprites.end());
    EXPECT_EQ((*background)->getPosition(), Vec2(512, 384));
    EXPECT_EQ((*background)->getLocalZOrder(), -1);
}

TEST_F(HallTest, QueryReplyShowsTheOnlineTextAsReceived) {
    CHallScene* hall = openHall();
    for (const char* online : {"7", "0012", "many"}) {
        queue()->pushMessage(queryMsg(online));
        hall->pollMessage(0.1f);
        // The label is "online:" plus the reply text unparsed, so "0012" keeps its zeros and
        // "many" is shown as is.
        EXPECT_EQ(hall->onlineLabel()->getString(), std::string("online:") + online);
    }
}

TEST_F(HallTest, QuickJoinSendsOneAddRequestPerHall) {
    CHallScene* hall = openHall();
    cct::click(kButton);
    EXPECT_EQ(nextRequest(), R"({"opt":"add"})");
    EXPECT_FALSE(hall->addButton()->isEnabled());

    // The marker check after a frame proves that a disabled button sends nothing.
    cct::click(kButton);  // the button is disabled now
    cct::step(1);
    expectNoMoreRequests();
}

// A press dragged off the button and released there is not a click, so the button stays enabled.
TEST_F(HallTest, PressReleasedOutsideTheButtonSendsNothing) {
    CHallScene* hall = openHall();
    cct::touchBegin(kButton);
    cct::touchMove(Vec2(900, 700));
    cct::touchEnd(Vec2(900, 700));
    cct::step(1);
    EXPECT_TRUE(hall->addButton()->isEnabled());
    expectNoMoreRequests();
}

TEST_F(HallTest, HandlesOneMessagePerTickInQueueOrder) {
    openHall();
    queue()->pushMessage(queryMsg("7"));
    queue()->pushMessage(addMsg(12, 2, "guest"));
    queue()->pushMessage(queryMsg("9"));

    // kFramesPerTick frames make one 0.1 s tick, so each step takes exactly one queued message.
    cct::step(kFramesPerTick);  // first tick: the online count
    CHallScene* hall = runningLayer<CHallScene>();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->onlineLabel()->getString(), "online:7");

    cct::step(kFramesPerTick);  // second tick: the desk opens
    // One more frame lets the new desk scene replace the hall.
    cct::step(1);
    CDeskScene* desk = runningLayer<CDeskScene>();
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->desk(), 12);
    EXPECT_EQ(desk->site(), 2);
    EXPECT_EQ(desk->playerName(), "guest");

    // The desk now reads the shared queue and drops the query, so the running scene stays this
    // desk.
    cct::step(kFramesPerTick);  // the third message is the desk's, which drops it
    EXPECT_EQ(runningLayer<CDeskScene>(), desk);
}

TEST_F(HallTest, DropsEveryOtherMessage) {
    CHallScene* hall = openHall();
    // Each message carries online, site and cards, so any handler that used them would change the
    // label or the scene. The capitalised "Query" is dropped as well.
    for (const char* opt : {"change", "start", "game", "score", "over", "run", "timeout", "Query", "bogus"}) {
        auto msg = makeMsg(opt);
        msg->online = "99";
        msg->site = 1;
        msg->cards = "8,9";
        queue()->pushMessage(msg);
        hall->pollMessage(0.1f);
    }
    cct::step(1);
    EXPECT_EQ(runningLayer<CHallScene>(), hall);
    EXPECT_EQ(hall->onlineLabel()->getString(), "online: 0");
    // An empty queue shows that every poll took its message off it.
    EXPECT_EQ(queue()->popMessage(), nullptr);
}

TEST_F(HallTest, AddReplyWithASeatOutsideTheDeskOpensNothing) {
    CHallScene* hall = openHall();
    // Seats below 0 or above 3 name no seat at a four-seat desk.
    for (int site : {-1, 4, 100}) {
        queue()->pushMessage(addMsg(3, site, "x"));
        hall->pollMessage(0.1f);
        cct::step(1);
        EXPECT_EQ(runningLayer<CHallScene>(), hall) << "site " << site;
    }
}

TEST_F(HallTest, PeriodicQueryFollowsTheSharedCounter) {
    s_hallTickCount = 98;
    CHallScene* first = openHall();
    first->pollMessage(0.1f);  // 98
    first->pollMessage(0.1f);  // 99
    expectNoMoreRequests();
    first->pollMessage(0.1f);  // 100: query
    EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
    EXPECT_EQ(s_hallTickCount, 101);

    // A later hall asks at once, then keeps the counter's phase: its first periodic query comes
    // after 99 ticks here, not 100.
    s_hallTickCount = 101;
    CHallScene* second = openHall();
    // These are ticks 101 to 199, 99 in all; the query comes on the next tick, when the counter
    // reaches 200.
    for (int tick = 101; tick < 200; ++tick) {
        second->pollMessage(0.1f);
    }
    expectNoMoreRequests();
    second->pollMessage(0.1f);
    EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
}

TEST_F(HallTest, TickRunsTenTimesASecond) {
    openHall();
    cct::stepSeconds(1.0f);
    // One second is ten ticks, so the counter goes from 1 to 11.
    EXPECT_EQ(s_hallTickCount, 11);
    // Nine more seconds bring the counter past 100, and that tick sends the query.
    cct::stepSeconds(9.0f);  // the 100th tick asks again
    EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
}

TEST_F(HallTest, LostConnectionShowsTheSendFailureAtEveryQuery) {
    loseConnection();
    s_hallTickCount = 99;
    // openHall is not used here because it expects the hall's first query to reach the server.
    cocos2d::Scene* scene = cocos2d::Scene::create();
    scene->addChild(CHallScene::create());
    cocos2d::Director::getInstance()->runWithScene(scene);
    cct::step(1);
    CHallScene* hall = runningLayer<CHallScene>();
    ASSERT_NE(hall, nullptr);
    // The query sent at once on creation has already failed and shown one box.
    EXPECT_EQ(sendFailureBoxes(), 1u);

    hall->pollMessage(0.1f);  // 99
    EXPECT_EQ(sendFailureBoxes(), 1u);
    hall->pollMessage(0.1f);  // 100: the periodic query fails again
    EXPECT_EQ(sendFailureBoxes(), 2u);
    EXPECT_EQ(hall->onlineLabel()->getString(), "online: 0");
}

}  // namespace
