// The own hand follows what the server reports for the own seat, and the own turn's buttons go when
// the turn moves on.
#include "SceneFixture.h"

using namespace scenetest;

namespace {

class DeskHandSyncTest : public SceneTest {
protected:
    // Does the two things a tap on a card does, marking it selected and lifting it to kRaisedY at
    // its own x, so that onPutClicked then sends that card. The index is not checked against the
    // hand's size.
    static void raiseCard(CDeskScene* desk, int index) {
        CardSprite* card = desk->handCards()[index];
        card->selected = true;
        card->setPosition(Vec2(card->getPositionX(), CDeskScene::kRaisedY));
    }

    // A single visible button is enough to return true, so after a report all three must be gone
    // for the tests' EXPECT_FALSE to hold.
    static bool turnButtonsShown(CDeskScene* desk) {
        return desk->putButton()->isVisible() || desk->noputButton()->isVisible() ||
               desk->hintButton()->isVisible();
    }

    // Passes only if each card stands at the x handCardX gives for its index and the hand size,
    // sits at kHandY and is not selected. A hand laid out afresh after the report meets this,
    // while a card left raised fails it. An empty hand passes.
    static bool laidOut(CDeskScene* desk) {
        const auto& hand = desk->handCards();
        for (std::size_t i = 0; i < hand.size(); ++i) {
            const float x = CDeskScene::handCardX(i, hand.size(), hand[i]->getContentSize().width);
            if (hand[i]->getPositionX() != x || hand[i]->getPositionY() != CDeskScene::kHandY ||
                hand[i]->selected) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(DeskHandSyncTest, TheHandFollowsWhatTheServerReportsForTheOwnSeat) {
    // What the player does on the own turn before the server's next report arrives.
    enum class Act { Nothing, PlayIndex1, PlayIndex0, Pass, TimeOut };
    struct Case {
        const char* what;
        const char* hand;
        const char* toBeat;  // empty: the own seat leads
        Act act;
        const char* sent;      // the request the act sends, "" for none
        const char* reported;  // the own seat's play in the server's next "game"
        std::vector<int> handAfter;
    };
    // The hand left over follows the report, not the request. In the PlayIndex1 case the hand is
    // 8,12,13,16, the raised card is 12 and "12," is sent, but the report plays 8, so the hand
    // ends as {12, 13, 16}. With 8,8,12, the report "8" takes away only one of the two copies,
    // leaving {8, 12}.
    const Case cases[] = {
        {"the server led for the seat", "8,12,13,16", "", Act::Nothing, "", "8", {12, 13, 16}},
        {"the server passed for the seat", "8,12,13", "20", Act::Nothing, "", "", {8, 12, 13}},
        {"the report of the own play takes no second copy",
         "8,8,12",
         "",
         Act::PlayIndex0,
         R"({"opt":"game","desk":3,"site":1,"cards":"8,"})",
         "8",
         {8, 12}},
        {"the report of the automatic lead",
         "8,12,13",
         "",
         Act::TimeOut,
         R"({"opt":"game","desk":3,"site":1,"cards":"8"})",
         "8",
         {12, 13}},
        {"the report of the own pass",
         "8,12,13",
         "20",
         Act::Pass,
         R"({"opt":"game","desk":3,"site":1,"cards":""})",
         "",
         {8, 12, 13}},
        {"the server led for the seat before the own play arrived: the play comes back",
         "8,12,13,16",
         "",
         Act::PlayIndex1,
         R"({"opt":"game","desk":3,"site":1,"cards":"12,"})",
         "8",
         {12, 13, 16}},
        {"a code outside the deck is ignored", "8,12,13", "", Act::Nothing, "", "60,8", {12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh desk (desk 3, own seat 1) for each case, so no raised card or turn state carries
        // over.
        CDeskScene* desk = openDesk(3, 1);
        ownTurn(desk, c.hand, c.toBeat);
        switch (c.act) {
            case Act::Nothing:
                break;
            case Act::PlayIndex0:
            case Act::PlayIndex1:
                raiseCard(desk, c.act == Act::PlayIndex0 ? 0 : 1);
                desk->onPutClicked(nullptr, kEnded);
                break;
            case Act::Pass:
                desk->onNoputClicked(nullptr, kEnded);
                break;
            case Act::TimeOut:
                // 31 one-second ticks run the countdown, which starts at "30", past its end, so
                // the desk sends its own request: the lead of "8", written without the trailing
                // comma a click adds.
                for (int i = 0; i < 31; ++i) {
                    desk->countdownTick(1.0f);
                }
                break;
        }
        // Cases without an act send nothing here; expectNoMoreRequests at the end still catches
        // any request that was not expected.
        if (*c.sent) {
            EXPECT_EQ(nextRequest(), c.sent);
        }
        // The report plays c.reported for seat 1, the own seat, and passes the turn to seat 2, so
        // the own buttons must go.
        deliver(desk, gameMsg({1, c.reported, "20", 2, 0, 0}));
        EXPECT_EQ(codesOf(desk->handCards()), c.handAfter);
        EXPECT_TRUE(laidOut(desk));
        EXPECT_FALSE(turnButtonsShown(desk));
        EXPECT_TRUE(boxes.boxes().empty());
        expectNoMoreRequests();
    }
}

TEST_F(DeskHandSyncTest, AnotherSeatsTurnTakesTheOwnButtonsAndKeysAway) {
    // Own turn against "5" with four cards, and the buttons must be up before the report, or the
    // checks after it would prove nothing.
    CDeskScene* desk = readyAtOwnTurn("8,12,13,16", "5");
    ASSERT_TRUE(turnButtonsShown(desk));
    // The server's clock ran out for the seat and it moved on without a word from this desk.
    deliver(desk, gameMsg({1, "", "20", 2, 0, 0}));
    EXPECT_FALSE(turnButtonsShown(desk));
    // A raised card gives the play keys and the click something to send, so silence afterwards
    // shows the input was refused, not merely empty.
    raiseCard(desk, 3);
    for (Key key : {Key::KEY_SPACE, Key::KEY_ENTER, Key::KEY_P, Key::KEY_H}) {
        cct::keyPress(key);
    }
    cct::click(Vec2(412, 170));  // where the play button stood
    expectNoMoreRequests();
    EXPECT_TRUE(boxes.boxes().empty());
    // The next own turn offers them again.
    deliver(desk, gameMsg({0, "9", "20", 1, 0, 0}));
    EXPECT_TRUE(desk->putButton()->isVisible());
    EXPECT_TRUE(desk->noputButton()->isVisible());
}

}  // namespace
