// The hint and the keys in the real window (run under Xvfb) against a scripted server: the player's
// mouse clicks and key presses go through SDL's event queue as the window system would deliver them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeskWindow.h"
#include "engine_testing.h"

namespace {

using namespace deskwindow;
using testsupport::ScriptedServer;

// The server's side of two turns at desk 4, seat 0.
void playTheScript(ScriptedServer& server, Observer& desk) {
    const Input quickJoin = Input().click(512, 384);  // the hall's button, in the window's middle
    const Input ready = Input().click(512, 170);
    const std::string readyRequest = R"({"opt":"change","type":"ready","desk":4,"site":0})";
    auto ownTurn = [](const Seen& s) { return s.hintShown; };
    std::vector<int> raised;
    auto somethingRaised = [&raised](const Seen& s) {
        raised = s.raised;
        return !s.raised.empty();
    };

    answerFirstQuery(server);
    EXPECT_EQ(untilRequest(server, quickJoin), R"({"opt":"add"})");
    server.sendFrame(R"({"opt":"add","desk":"4","site":"0","name":"me"})");

    // Leading with an ace, a three and a four: the hint raises the three alone, the play button
    // plays it.
    EXPECT_EQ(untilRequest(server, ready), readyRequest);
    server.sendFrame(R"({"opt":"start","cards":"0,8,12"})");
    server.sendFrame(gameMessage(-1, "", "20", 0, 1));
    ASSERT_TRUE(desk.waitFor(ownTurn));
    deliver(Input().key(SDLK_h));
    ASSERT_TRUE(desk.waitFor(somethingRaised));
    EXPECT_EQ(raised, (std::vector<int>{8}));
    deliver(Input().click(412, 170));
    EXPECT_EQ(server.receiveFrame().value_or("<none>"), R"({"opt":"game","desk":4,"site":0,"cards":"8,"})");

    // A new hand, a pair of fives to beat: the hint raises the pair of sixes, Space plays it.
    server.sendFrame(kOver);
    EXPECT_EQ(untilRequest(server, ready), readyRequest);
    server.sendFrame(R"({"opt":"start","cards":"8,9,12,13,20,21,48"})");
    server.sendFrame(gameMessage(3, "16,17", "20", 0, 0));
    ASSERT_TRUE(desk.waitFor(ownTurn));
    deliver(Input().key(SDLK_h));
    ASSERT_TRUE(desk.waitFor(somethingRaised));
    EXPECT_EQ(raised, (std::vector<int>{20, 21}));
    deliver(Input().key(SDLK_SPACE));
    EXPECT_EQ(server.receiveFrame().value_or("<none>"),
              R"({"opt":"game","desk":4,"site":0,"cards":"20,21,"})");
}

TEST(HintWindow, HintThenPlayByButtonAndBySpace) {
    cocos2d::testing::MessageBoxRecorder boxes;  // the result box of the first hand, not modal here
    ScriptedServer server;
    Observer desk;
    EXPECT_EQ(runClient(server, desk, [&] { playTheScript(server, desk); }), 0);
    for (const auto& box : boxes.boxes()) {
        EXPECT_NE(box.second, "出牌不符合规则.") << "a play went out without the hint's cards";
    }
}

}  // namespace
