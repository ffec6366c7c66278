// Auto-play in the real window (run under Xvfb) against a scripted server: T turns it on and the
// label shows; at the own turn the client sends a play the rules allow without any click; a click on
// a card hands the seat back, and the next own turn waits for the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "DeskWindow.h"
#include "protocol/Requests.h"
#include "rules/CardList.h"
#include "rules/PlaySearch.h"

namespace {

using namespace deskwindow;
using testsupport::ScriptedServer;
using Clock = std::chrono::steady_clock;

const std::vector<int> kHand = {8, 12, 13, 20, 21, 40};

// The card list of a play request ("" when it is none).
std::string cardsOf(const std::string& request) {
    const std::string key = R"("cards":")";
    const std::size_t from = request.find(key);
    const std::size_t to = request.rfind("\"}");
    return from == std::string::npos || to == std::string::npos || to < from + key.size()
               ? ""
               : request.substr(from + key.size(), to - from - key.size());
}

void playTheScript(ScriptedServer& server, Observer& window) {
    answerFirstQuery(server);
    EXPECT_EQ(untilRequest(server, Input().click(512, 384)), R"({"opt":"add"})");
    server.sendFrame(R"({"opt":"add","desk":"4","site":"0","name":"me"})");
    EXPECT_EQ(untilRequest(server, Input().click(512, 170)),
              R"({"opt":"change","type":"ready","desk":4,"site":0})");

    deliver(Input().key(SDLK_t));
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.autoPlay; })) << "no label";

    // The own lead: the bot's play goes out with no click, after about a second.
    server.sendFrame(R"({"opt":"start","cards":"8,12,13,20,21,40"})");
    server.sendFrame(gameMessage(-1, "", "", 0, 1));
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.hintShown; }));
    const Clock::time_point turnSeen = Clock::now();
    const std::string request = nextRequest(server);
    const double waited = std::chrono::duration<double>(Clock::now() - turnSeen).count();
    std::vector<std::string> legal;
    for (const std::vector<int>& play : findCandidatePlays(kHand, {})) {
        legal.push_back(makePlayRequest(4, 0, play));
    }
    EXPECT_NE(std::find(legal.begin(), legal.end(), request), legal.end()) << request;
    EXPECT_GE(waited, 0.5) << "played at once";
    std::printf("auto-play's move %s went out %.2f s after the turn showed\n", request.c_str(), waited);

    // The server takes it; the others pass and the round comes back to the seat, auto-play still on.
    const std::string played = cardsOf(request);
    const std::size_t left = kHand.size() - parseCardList(played).size();
    server.sendFrame(gameMessage(0, played, std::to_string(left), 1, 0));
    server.sendFrame(gameMessage(1, "", "20", 2, 0));
    server.sendFrame(gameMessage(2, "", "20", 3, 0));
    server.sendFrame(gameMessage(3, "", "20", 0, 1));
    ASSERT_TRUE(
        window.waitFor([&](const Seen& s) { return s.hintShown && s.hand.size() == left && s.autoPlay; }));

    // A click on a card hands the seat back before the bot's second is up: the card is raised, the
    // label goes, and nothing is sent for the player.
    Seen now;
    window.waitFor([&](const Seen& s) {
        now = s;
        return true;
    });
    deliver(Input().click(now.lastCardX, now.lastCardY));
    EXPECT_TRUE(window.waitFor([](const Seen& s) { return !s.autoPlay && s.raised.size() == 1; }));
    EXPECT_EQ(nextRequest(server, Ms(2500)), "<none>");
}

TEST(AutoPlayWindow, TPlaysTheOwnTurnWithoutAClickAndAClickHandsTheSeatBack) {
    ScriptedServer server;
    Observer window;
    // The desk with the label on at the own turn, for a person to look at.
    window.screenshotWhen([](const Seen& s) { return s.autoPlay && s.hintShown; },
                          ::testing::TempDir() + "autoplay-label.png");
    EXPECT_EQ(runClient(server, window, [&] { playTheScript(server, window); }), 0);
}

}  // namespace
