// Auto-play at the desk: T turns it on and the label shows; about a second into the own turn the
// strong bot's move goes out as the play or pass button sends it; a click on a card or a button, or
// T again, hands the seat back, and the turn then waits for the player as always.
#include <functional>

#include "SceneFixture.h"
#include "protocol/Requests.h"
#include "rules/PlaySearch.h"

using namespace scenetest;

namespace {

const char kPass[] = R"({"opt":"game","desk":3,"site":1,"cards":""})";

class DeskAutoPlayTest : public SceneTest {
protected:
    static void turnOn(CDeskScene* desk) {
        cct::keyPress(Key::KEY_T);
        EXPECT_TRUE(desk->autoPlayOn());
        EXPECT_TRUE(desk->autoPlayLabel()->isVisible());
    }

    // The requests a play of each of the hand's candidate plays would send.
    static std::vector<std::string> playsOf(const std::vector<int>& hand, const std::vector<int>& lastPlay) {
        std::vector<std::string> requests;
        for (const std::vector<int>& play : findCandidatePlays(hand, lastPlay)) {
            requests.push_back(makePlayRequest(3, 1, play));
        }
        return requests;
    }
};

TEST_F(DeskAutoPlayTest, TheBotLeadsASecondIntoTheOwnTurn) {
    CDeskScene* desk = readyDesk();
    EXPECT_FALSE(desk->autoPlayLabel()->isVisible());
    turnOn(desk);
    ownTurn(desk, "8,12,13,20,21");
    cct::stepSeconds(0.5f);
    expectNoMoreRequests();
    cct::stepSeconds(0.7f);
    const std::string request = nextRequest();
    const std::vector<std::string> legal = playsOf({8, 12, 13, 20, 21}, {});
    EXPECT_NE(std::find(legal.begin(), legal.end(), request), legal.end()) << request;
    // The cards sent have left the hand, the turn's buttons are gone, and auto-play stays on.
    EXPECT_LT(desk->handCards().size(), 5u);
    EXPECT_FALSE(desk->putButton()->isVisible());
    EXPECT_TRUE(desk->autoPlayOn());
    EXPECT_TRUE(desk->autoPlayLabel()->isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DeskAutoPlayTest, TheBotFollowsOrPassesAsTheButtonsWould) {
    struct Case {
        const char* what;
        const char* hand;
        const char* lastPlay;  // the left opponent's
        std::vector<int> handCodes;
        std::vector<int> lastCodes;
    };
    const std::vector<Case> cases = {
        {"nothing beats a big joker: a pass", "8,12", "53", {8, 12}, {53}},
        {"a pair to beat", "8,9,20,21,40", "16,17", {8, 9, 20, 21, 40}, {16, 17}},
    };
    for (const Case& c : cases) {
        CDeskScene* desk = readyDesk();
        turnOn(desk);
        ownTurn(desk, c.hand, c.lastPlay);
        cct::stepSeconds(1.2f);
        const std::string request = nextRequest();
        std::vector<std::string> allowed = playsOf(c.handCodes, c.lastCodes);
        allowed.push_back(kPass);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), request), allowed.end())
            << c.what << ": " << request;
        if (allowed.size() == 1) {
            EXPECT_EQ(request, kPass) << c.what;
        }
        EXPECT_TRUE(boxes.boxes().empty()) << c.what;
    }
}

TEST_F(DeskAutoPlayTest, TurnedOnDuringTheOwnTurnThatTurnIsPlayed) {
    CDeskScene* desk = readyDesk();
    ownTurn(desk, "12", "8");  // a four, and the last card, to beat a three
    cct::stepSeconds(2.0f);
    expectNoMoreRequests();
    turnOn(desk);
    cct::stepSeconds(0.5f);
    expectNoMoreRequests();
    cct::stepSeconds(0.7f);
    EXPECT_EQ(nextRequest(), makePlayRequest(3, 1, {12}));
}

TEST_F(DeskAutoPlayTest, AClickOnACardOrAButtonOrTAgainHandsTheSeatBack) {
    struct Case {
        const char* what;
        std::function<void(CDeskScene*)> act;
        std::string sends;  // what the action itself sends
    };
    const std::vector<Case> cases = {
        {"T again", [](CDeskScene*) { cct::keyPress(Key::KEY_T); }, ""},
        {"a click on a card", [](CDeskScene* desk) { cct::click(desk->handCards().back()->getPosition()); },
         ""},
        {"Up on the focused card", [](CDeskScene*) { cct::keyPress(Key::KEY_UP_ARROW); }, ""},
        {"the hint button", [](CDeskScene* desk) { cct::click(desk->hintButton()->getPosition()); }, ""},
        {"the pass button", [](CDeskScene* desk) { desk->onNoputClicked(nullptr, kEnded); }, kPass},
    };
    for (const Case& c : cases) {
        CDeskScene* desk = readyDesk();
        turnOn(desk);
        ownTurn(desk, "8,12,13", "4");
        cct::stepSeconds(0.3f);
        c.act(desk);
        EXPECT_FALSE(desk->autoPlayOn()) << c.what;
        EXPECT_FALSE(desk->autoPlayLabel()->isVisible()) << c.what;
        if (!c.sends.empty()) {
            EXPECT_EQ(nextRequest(), c.sends) << c.what;
        }
        // Nothing goes out for the player any more: the turn waits for the player.
        cct::stepSeconds(1.5f);
        expectNoMoreRequests();
        EXPECT_EQ(desk->putButton()->isVisible(), c.sends.empty()) << c.what;
    }
}

TEST_F(DeskAutoPlayTest, ATurnThatHasGoneIsNotPlayed) {
    CDeskScene* desk = readyDesk();
    turnOn(desk);
    ownTurn(desk, "8,12,13", "4");
    cct::stepSeconds(0.3f);
    // The server acts for the seat before the second is up, and the turn moves on.
    deliver(desk, gameMsg({1, "", "3", 2, 0, 0}));
    cct::stepSeconds(1.5f);
    expectNoMoreRequests();
    EXPECT_TRUE(desk->autoPlayOn());
}

TEST_F(DeskAutoPlayTest, TheLabelStandsClearOfTheHandAndTheButtons) {
    CDeskScene* desk = readyDesk();
    turnOn(desk);
    ownTurn(desk, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", "8");
    const cocos2d::Rect label = desk->autoPlayLabel()->getBoundingBox();
    for (const cocos2d::ui::Button* button :
         {desk->putButton(), desk->noputButton(), desk->hintButton(), desk->readyButton()}) {
        EXPECT_FALSE(label.intersectsRect(button->getBoundingBox()));
    }
    for (const CardSprite* card : desk->handCards()) {
        cocos2d::Rect raised = card->getBoundingBox();
        raised.origin.y += CDeskScene::kRaisedY - CDeskScene::kHandY;
        EXPECT_FALSE(label.intersectsRect(raised)) << card->cardCode;
    }
}

}  // namespace
