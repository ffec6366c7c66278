// The desk in the real window (run under Xvfb), played by keys alone against a scripted server.
// Message boxes are the real ones, drawn in the window and holding the game until closed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DeskWindow.h"

namespace {

using namespace deskwindow;
using testsupport::ScriptedServer;

void press(std::initializer_list<SDL_Keycode> keys) {
    deliver(Input().keys(keys));
}

// The server's side, at desk 3, seat 1.
void playTheScript(ScriptedServer& server, Observer& window) {
    const std::string readyRequest = R"({"opt":"change","type":"ready","desk":3,"site":1})";
    auto ownTurn = [](const Seen& s) { return s.playShown && !s.boxOpen; };

    answerFirstQuery(server);
    EXPECT_EQ(untilRequest(server, Input().key(SDLK_RETURN)), R"({"opt":"add"})");
    server.sendFrame(R"({"opt":"add","desk":"3","site":"1","name":"me"})");
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.desk != nullptr; }));
    EXPECT_EQ(untilRequest(server, Input().key(SDLK_RETURN)), readyRequest);

    // The own lead; play with nothing raised: the refusal box holds the game. Meanwhile the server's
    // clock runs out and it leads the lowest card for the seat.
    server.sendFrame(R"({"opt":"start","cards":"16,13,12,8"})");
    server.sendFrame(gameMessage(-1, "", "", 1, 1));
    ASSERT_TRUE(window.waitFor(ownTurn));
    press({SDLK_SPACE});
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.boxOpen; }));
    server.sendFrame(gameMessage(1, "8", "3", 2, 0));
    std::this_thread::sleep_for(Ms(500));
    press({SDLK_RETURN});  // closes the box
    ASSERT_TRUE(window.waitFor([](const Seen& s) {
        return !s.boxOpen && !s.playShown && s.hand == std::vector<int>{12, 13, 16};
    }));
    // Out of turn now: a card raised and the main key pressed send nothing.
    press({SDLK_RIGHT, SDLK_UP, SDLK_SPACE, SDLK_RETURN, SDLK_p});
    EXPECT_EQ(nextRequest(server, Ms(1500)), "<none>");

    // The next own lead: the hint raises the lowest card the seat still holds, Space plays it.
    server.sendFrame(gameMessage(2, "", "20", 3, 0));
    server.sendFrame(gameMessage(3, "", "20", 1, 1));
    ASSERT_TRUE(window.waitFor(ownTurn));
    press({SDLK_h, SDLK_SPACE});
    EXPECT_EQ(nextRequest(server), R"({"opt":"game","desk":3,"site":1,"cards":"12,"})");

    // The return warning's box during the own turn, the server passing for the seat meanwhile.
    server.sendFrame(gameMessage(1, "12", "2", 2, 0));
    server.sendFrame(gameMessage(2, "20", "19", 1, 0));
    ASSERT_TRUE(window.waitFor(ownTurn));
    press({SDLK_ESCAPE});
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.boxOpen; }));
    server.sendFrame(gameMessage(1, "", "2", 2, 0));
    std::this_thread::sleep_for(Ms(500));
    press({SDLK_RETURN});
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return !s.boxOpen && !s.playShown; }));
    press({SDLK_RIGHT, SDLK_UP, SDLK_SPACE, SDLK_p});
    EXPECT_EQ(nextRequest(server, Ms(1500)), "<none>");

    // A new hand by keys alone: ready, then Right, Up, Return on the own lead.
    server.sendFrame(kOver);
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.boxOpen; }));  // the result
    press({SDLK_RETURN});
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return !s.boxOpen; }));
    EXPECT_EQ(untilRequest(server, Input().key(SDLK_RETURN)), readyRequest);
    server.sendFrame(R"({"opt":"start","cards":"8,12,13"})");
    server.sendFrame(gameMessage(-1, "", "", 1, 1));
    ASSERT_TRUE(window.waitFor(ownTurn));
    press({SDLK_RIGHT, SDLK_UP, SDLK_RETURN});
    EXPECT_EQ(nextRequest(server), R"({"opt":"game","desk":3,"site":1,"cards":"12,"})");
}

TEST(KeysWindow, TheHandFollowsTheServerBehindABoxAndTheGamePlaysByKeys) {
    ScriptedServer server;
    Observer window;
    EXPECT_EQ(runClient(server, window, [&] { playTheScript(server, window); }), 0);
}

}  // namespace
