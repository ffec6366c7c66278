/*
 * Drives the desk scene through its own seat's actions and checks what it sends and what it shows.
 * Each test opens desk 3 as seat 1 with openDesk and feeds server messages with deliver or
 * ownTurn. It then acts either by clicking a screen point with cct::click or by calling a handler
 * directly with kEnded, and reads each outgoing request in order with nextRequest. Message boxes
 * collect in the fixture's boxes, which tests clear before the step they check. The countdown
 * moves either by frames with cct::stepSeconds or by one second per countdownTick call through
 * ticks.
 */
#include "SceneFixture.h"

using namespace scenetest;

namespace {

// Adds only helpers and the button points to the shared scene fixture; every test builds its own
// desk.
class DeskActionsTest : public SceneTest {
protected:
    // Raises the cards of the hand at these indexes, as a touch would.
    static void raise(CDeskScene* desk, std::initializer_list<int> indexes) {
        // Sets the flag and the raised height of 70 directly, so a selection exists without going
        // through a touch handler; laid-out hand cards stand at 45.
        for (int i : indexes) {
            CardSprite* card = desk->handCards()[i];
            card->selected = true;
            card->setPosition(Vec2(card->getPositionX(), 70));
        }
    }

    // Each call counts as one whole second, so n calls move the countdown by exactly n without
    // depending on frame timing.
    static void ticks(CDeskScene* desk, int n) {
        for (int i = 0; i < n; ++i) {
            desk->countdownTick(1.0f);
        }
    }

    // Reads the countdown label of the seat at the desk's own seat number, whatever screen seat it
    // sits on.
    static std::string ownCountdown(CDeskScene* desk) {
        return desk->siteSeats().at(desk->site())->countdownLabel->getString();
    }

    // Screen points of the play, pass and ready buttons; clicking them goes through the buttons'
    // own touch handling rather than calling the handler methods.
    static const Vec2 kPlay;
    static const Vec2 kPass;
    static const Vec2 kReady;
};

const Vec2 DeskActionsTest::kPlay{412, 170};
const Vec2 DeskActionsTest::kPass{612, 170};
const Vec2 DeskActionsTest::kReady{512, 170};

// The setup leaves a finished hand on the table: two dealt cards, seat 2's played row, a desk
// score of 20 and ready marks on seats 0 and 3. Clicking ready must wipe all of it.
TEST_F(DeskActionsTest, ReadyClearsTheTableAndMarksTheOwnSeat) {
    CDeskScene* desk = openDesk(3, 1);
    deliver(desk, startMsg("8,9"));
    deliver(desk, gameMsg({2, "30", "5", 3, 0, 20}));
    deliver(desk, overMsg({1, -1, 1, -1}));
    deliver(desk, changeMsg({"a", "me", "c", "d"}, {1, 0, 0, 1}));
    boxes.clear();

    cct::click(kReady);
    EXPECT_EQ(nextRequest(), R"({"opt":"change","type":"ready","desk":3,"site":1})");
    EXPECT_FALSE(desk->readyButton()->isVisible());
    EXPECT_FALSE(desk->readyButton()->isEnabled());
    EXPECT_TRUE(desk->handCards().empty());
    EXPECT_TRUE(cct::findAll<CardSprite>(desk).empty());
    // Afterwards only the own seat 1 shows its mark; the marks that seats 0 and 3 got from the
    // change message are hidden.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(desk->siteSeats().at(k)->readySprite->isVisible(), k == 1) << "seat " << k;
    }
    EXPECT_EQ(desk->deskScoreLabel()->getString(), "0");
}

// With no card raised, the refusal box appears and nothing is sent, while the play button stays
// offered and all three cards stay in the hand.
TEST_F(DeskActionsTest, PlayWithoutARaisedCardIsRefused) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20");
    cct::click(kPlay);
    EXPECT_EQ(boxes.boxes(), (Boxes{{"提示", "出牌不符合规则."}}));
    expectNoMoreRequests();
    EXPECT_TRUE(desk->putButton()->isVisible());
    EXPECT_EQ(desk->handCards().size(), 3u);
}

TEST_F(DeskActionsTest, PlayThatTheRulesRefuseKeepsTheSelection) {
    const struct {
        const char* what;
        const char* hand;
        const char* lastPlay;
        std::initializer_list<int> raised;
    } cases[] = {
        {"two numbers on a lead", "8,12,20", "", {0, 1}},
        {"a lower single", "8,12,20", "16", {1}},
        {"a pair on a single", "8,9,20", "16", {0, 1}},
        {"anything on the top card", "52,53", "19", {1}},
    };
    // Each case opens a fresh desk and clears the boxes, so one refusal cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        CDeskScene* desk = openDesk(3, 1);
        ownTurn(desk, c.hand, c.lastPlay);
        raise(desk, c.raised);
        // Copied before the click so that an unchanged play to beat can be compared afterwards;
        // the raised cards also keep their height of 70.
        const std::vector<int> before = desk->lastPlay();
        desk->onPutClicked(nullptr, kEnded);
        EXPECT_EQ(boxes.boxes(), (Boxes{{"提示", "出牌不符合规则."}}));
        EXPECT_EQ(desk->lastPlay(), before);
        for (int i : c.raised) {
            EXPECT_EQ(desk->handCards()[i]->getPositionY(), 70);
        }
        EXPECT_TRUE(desk->putButton()->isVisible());
    }
    // Checked once after all cases, which proves that no refused play sent any request.
    expectNoMoreRequests();
}

// Raising 12 and 13 against 8,9 sends each code followed by a comma and makes them the play to
// beat. The three remaining cards are laid out again around the centre: with three cards the first
// X is 536.5 - 9 * 2 = 518.5, and each next card is 18 further right.
TEST_F(DeskActionsTest, ValidPlayIsSentAndTheHandLaidOutAgain) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "12,13,20,30,40", "8,9");
    raise(desk, {0, 1});
    cct::click(kPlay);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"12,13,"})");
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(desk->lastPlay(), (std::vector<int>{12, 13}));
    EXPECT_EQ(codesOf(desk->handCards()), (std::vector<int>{20, 30, 40}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(desk->handCards()[i]->getPositionX(), 518.5f + 18 * i);
        EXPECT_FLOAT_EQ(desk->handCards()[i]->getPositionY(), 45);
    }
    EXPECT_EQ(cct::findAll<CardSprite>(desk).size(), 3u + 2u);  // the hand and seat 0's row
    // Both turn buttons end up hidden and disabled after a manual play.
    for (cocos2d::ui::Button* b : {desk->putButton(), desk->noputButton()}) {
        EXPECT_FALSE(b->isVisible());
        EXPECT_FALSE(b->isEnabled());
    }
}

// With codes 8,8,9,12 and only the second 8 raised, the request carries one 8. The hand loses the
// first sprite with that code, so the raised sprite moves to the front.
TEST_F(DeskActionsTest, PlayRemovesTheLeftmostCopyOfEachCode) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,8,9,12");
    CardSprite* secondEight = desk->handCards()[1];
    raise(desk, {1});  // the second copy is raised, the first one goes
    desk->onPutClicked(nullptr, kEnded);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"8,"})");
    ASSERT_EQ(desk->handCards().size(), 3u);
    EXPECT_EQ(desk->handCards()[0], secondEight);
    // Laid out again it stands lowered, and it counts as lowered for the next touch too.
    EXPECT_FLOAT_EQ(secondEight->getPositionY(), 45);
    EXPECT_FALSE(secondEight->selected);
}

// When every card in the hand is played, the hand vector is left empty.
TEST_F(DeskActionsTest, PlayingTheWholeHandLeavesItEmpty) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "20,21");
    raise(desk, {0, 1});
    desk->onPutClicked(nullptr, kEnded);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"20,21,"})");
    EXPECT_TRUE(desk->handCards().empty());
}

TEST_F(DeskActionsTest, PassOnlyWithAPlayToBeat) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20");
    desk->onNoputClicked(nullptr, kEnded);  // leading: ignored
    expectNoMoreRequests();
    EXPECT_TRUE(desk->putButton()->isVisible());

    // Seat 0 plays 40 and hands the turn to seat 1, so there is now a play to beat and pass is
    // allowed. The pass sends an empty card list, and the hand and the play to beat are left as
    // they were.
    deliver(desk, gameMsg({0, "40", "7", 1, 0, 0}));
    cct::click(kPass);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":""})");
    for (cocos2d::ui::Button* b : {desk->putButton(), desk->noputButton()}) {
        EXPECT_FALSE(b->isVisible());
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_EQ(desk->lastPlay(), (std::vector<int>{40}));
    EXPECT_EQ(desk->handCards().size(), 3u);
}

// BEGAN, MOVED and CANCELED reach all four handlers without effect. cct::step(1) gives any
// scheduled scene change a frame to run, and the desk is still the running layer afterwards.
TEST_F(DeskActionsTest, ButtonsActOnReleaseOnly) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20", "4");
    for (auto type : {CDeskScene::TouchEventType::BEGAN, CDeskScene::TouchEventType::MOVED,
                      CDeskScene::TouchEventType::CANCELED}) {
        desk->onReadyClicked(nullptr, type);
        desk->onReturnClicked(nullptr, type);
        desk->onNoputClicked(nullptr, type);
        desk->onPutClicked(nullptr, type);
    }
    cct::step(1);
    expectNoMoreRequests();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(runningLayer<CDeskScene>(), desk);
}

TEST_F(DeskActionsTest, ReturnDuringAHandWarnsFirst) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20");
    const Vec2 back = desk->returnButton()->getPosition();
    // The first return during a hand only shows the warning and sets leaveWarned. The second
    // return sends the leave request; one frame later the hall is running and sends its own query,
    // and no new box is added.
    cct::click(back);
    cct::step(1);
    EXPECT_EQ(boxes.boxes(),
              (Boxes{{"提醒", "游戏还未结束，真的要退出吗？再次点击返回按钮将强制退出回到大厅！"}}));
    EXPECT_TRUE(desk->leaveWarned());
    EXPECT_EQ(runningLayer<CDeskScene>(), desk);
    expectNoMoreRequests();

    cct::click(back);
    EXPECT_EQ(nextRequest(), R"({"opt":"change","type":"leave","desk":3,"site":1})");
    cct::step(1);
    EXPECT_NE(runningLayer<CHallScene>(), nullptr);
    EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(DeskActionsTest, ReturnOutsideAHandLeavesAtOnce) {
    const struct {
        const char* what;
        bool playHand;
    } cases[] = {{"before any hand", false}, {"after a hand ended", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        CDeskScene* desk = openDesk(3, 1);
        // Warn during the hand, then end it with an over message. This case checks that a return
        // after the hand neither warns nor needs a second click.
        if (c.playHand) {
            ownTurn(desk, "8,9,20");
            desk->onReturnClicked(nullptr, kEnded);  // warned in this hand
            deliver(desk, overMsg({1, 1, 1, 1}));
            boxes.clear();
        }
        desk->onReturnClicked(nullptr, kEnded);
        EXPECT_EQ(nextRequest(), R"({"opt":"change","type":"leave","desk":3,"site":1})");
        EXPECT_TRUE(boxes.boxes().empty());
        cct::step(1);
        EXPECT_NE(runningLayer<CHallScene>(), nullptr);
        EXPECT_EQ(nextRequest(), R"({"opt":"query"})");
    }
}

// A run message ends the hand and clears the warned flag, so in the next hand the first return
// warns again instead of leaving.
TEST_F(DeskActionsTest, WarningComesBackInTheNextHand) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20");
    desk->onReturnClicked(nullptr, kEnded);
    deliver(desk, runMsg(0, "x"));
    ownTurn(desk, "8,9,20");
    boxes.clear();
    desk->onReturnClicked(nullptr, kEnded);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    expectNoMoreRequests();
}

// The own countdown starts at 30 and frame stepping takes one off per second: 30 - 1 = 29, then 29
// - 2 = 27.
TEST_F(DeskActionsTest, CountdownRunsOnceASecond) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20");
    cct::stepSeconds(1.0f);
    EXPECT_EQ(ownCountdown(desk), "29");
    cct::stepSeconds(2.0f);
    EXPECT_EQ(ownCountdown(desk), "27");
}

TEST_F(DeskActionsTest, OwnTimeOutWhileLeadingPlaysTheLowestCard) {
    CDeskScene* desk = openDesk(3, 1);
    // The hand arrives as 20,8,12 and is sorted, so 8 is the lowest card.
    ownTurn(desk, "20,8,12");
    // After 30 ticks the label reads 0 and the turn is still open.
    ticks(desk, 30);
    EXPECT_EQ(ownCountdown(desk), "0");
    EXPECT_TRUE(desk->putButton()->isVisible());
    expectNoMoreRequests();

    // The 31st tick plays the lowest card on its own. The countdown goes to -1 and hides, the
    // buttons are hidden but stay enabled, and the turn and the play to beat are cleared. The two
    // remaining cards start at 536.5 - 9 = 527.5.
    ticks(desk, 1);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":"8"})");
    EXPECT_EQ(ownCountdown(desk), "-1");
    EXPECT_FALSE(desk->siteSeats().at(1)->countdownLabel->isVisible());
    EXPECT_FALSE(desk->putButton()->isVisible());
    EXPECT_FALSE(desk->noputButton()->isVisible());
    EXPECT_TRUE(desk->putButton()->isEnabled());  // hidden only
    EXPECT_EQ(desk->turnSite(), -1);
    EXPECT_TRUE(desk->lastPlay().empty());
    EXPECT_EQ(codesOf(desk->handCards()), (std::vector<int>{12, 20}));
    EXPECT_FLOAT_EQ(desk->handCards()[0]->getPositionX(), 527.5f);

    ticks(desk, 5);  // stopped until the next turn
    expectNoMoreRequests();
}

// With a play to beat, the 31st tick sends a pass instead and keeps all three cards; later ticks
// send nothing more.
TEST_F(DeskActionsTest, OwnTimeOutWithAPlayToBeatPasses) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20", "16");
    ticks(desk, 31);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":""})");
    EXPECT_EQ(desk->turnSite(), -1);
    EXPECT_EQ(desk->handCards().size(), 3u);
    EXPECT_FALSE(desk->siteSeats().at(1)->countdownLabel->isVisible());
    ticks(desk, 3);
    expectNoMoreRequests();
}

TEST_F(DeskActionsTest, OwnTimeOutWithAnEmptyHandSendsNothing) {
    CDeskScene* desk = openDesk(3, 1);
    // An empty start deals nothing. The turn still times out and clears turnSite, but with no card
    // to lead no request goes out.
    deliver(desk, startMsg(""));
    deliver(desk, gameMsg({-1, "", "", 1, 1, 0}));
    ticks(desk, 31);
    EXPECT_EQ(desk->turnSite(), -1);
    ticks(desk, 3);
    expectNoMoreRequests();
}

// Another seat's countdown keeps going below zero, 30 - 32 = -2. It stays visible and keeps the
// turn, and nothing is sent for that seat.
TEST_F(DeskActionsTest, OtherSeatsCountBelowZeroWithoutAction) {
    CDeskScene* desk = openDesk(3, 1);
    deliver(desk, startMsg("8,9,20"));
    deliver(desk, gameMsg({-1, "", "", 2, 1, 0}));
    ticks(desk, 32);
    EXPECT_EQ(desk->siteSeats().at(2)->countdownLabel->getString(), "-2");
    EXPECT_TRUE(desk->siteSeats().at(2)->countdownLabel->isVisible());
    EXPECT_EQ(desk->turnSite(), 2);
    expectNoMoreRequests();
}

// Until a start message has dealt a hand, the own label stays at 30 through 40 ticks and nothing
// is sent.
TEST_F(DeskActionsTest, CountdownWaitsForAHand) {
    CDeskScene* desk = openDesk(3, 1);
    deliver(desk, gameMsg({-1, "", "", 1, 1, 0}));  // a turn before any "start"
    ticks(desk, 40);
    EXPECT_EQ(ownCountdown(desk), "30");
    expectNoMoreRequests();
}

// A manual pass sends the request but leaves the turn and its countdown running. Because no
// message moves the turn, the 31st tick sends a second pass.
TEST_F(DeskActionsTest, CountdownGoesOnAfterAManualPass) {
    CDeskScene* desk = openDesk(3, 1);
    ownTurn(desk, "8,9,20", "16");
    desk->onNoputClicked(nullptr, kEnded);
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":""})");
    ticks(desk, 31);  // the server never moved the turn
    EXPECT_EQ(nextRequest(), R"({"opt":"game","desk":3,"site":1,"cards":""})");
}

// With the link down, the return still leaves: one frame later the hall is running.
TEST_F(DeskActionsTest, ReturnAfterALostConnectionStillLeaves) {
    CDeskScene* desk = openDesk(3, 1);
    loseConnection();
    desk->onReturnClicked(nullptr, kEnded);
    cct::step(1);
    EXPECT_NE(runningLayer<CHallScene>(), nullptr);
    // The leave request and the new hall's query both fail, each with the link's box.
    EXPECT_EQ(sendFailureBoxes(), 2u);
}

}  // namespace
