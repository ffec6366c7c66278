// Reconnecting in the real window (run under Xvfb): the program's own start-up and main loop on this
// thread, a scripted server on loopback driven from a second thread that closes the connection in
// the middle of a hand. With reconnecting on and a token given, no box comes, the desk shows its
// notice, a new connection sends resume, and the desk rebuilt from the replies plays on; without a
// token, or with reconnecting off, the boxes come as always and nothing connects again.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DeskWindow.h"
#include "engine_testing.h"
#include "net/MessageQueue.h"

namespace {

using namespace deskwindow;
using testsupport::ScriptedServer;

const char kChange[] = R"({"opt":"change","info":[{"name":"me","ready":"0"},{"name":"b","ready":"0"},)"
                       R"({"name":"c","ready":"0"},{"name":"d","ready":"0"}]})";

// The hall, the desk, a hand dealt with seat 1 on turn; `add` is the server's reply to add.
void joinAndDeal(ScriptedServer& server, Observer& observer, const std::string& add) {
    answerFirstQuery(server);
    EXPECT_EQ(untilRequest(server, Input().click(512, 384)), R"({"opt":"add"})");
    server.sendFrame(add);
    EXPECT_EQ(untilRequest(server, Input().click(512, 170)),
              R"({"opt":"change","type":"ready","desk":4,"site":0})");
    server.sendFrame(R"({"opt":"start","cards":"0,8,12"})");
    server.sendFrame(R"({"opt":"game","per":"-1","cards":"","surplus":"","now":"1","must":"1","score":"0"})");
    ASSERT_TRUE(observer.waitFor([](const Seen& s) { return s.hand.size() == 3; }));
}

bool boxesShown(const cocos2d::testing::MessageBoxRecorder& boxes) {
    for (int i = 0; i < 150; ++i) {
        if (boxes.boxes().size() >= 2) {
            return true;
        }
        std::this_thread::sleep_for(Ms(100));
    }
    return false;
}

TEST(ReconnectWindow, LostConnectionDuringAHandComesBackAndTheDeskPlaysOn) {
    cocos2d::testing::MessageBoxRecorder boxes;
    CMessageQueue::getInstance()->setReconnect(true);
    ScriptedServer server;
    Observer observer;
    // The notice over the desk, for a person to look at.
    observer.screenshotWhen([](const Seen& s) { return s.notice; },
                            ::testing::TempDir() + "reconnect-notice.png");
    EXPECT_EQ(
        runClient(
            server, observer,
            [&] {
                joinAndDeal(server, observer,
                            R"({"opt":"add","desk":"4","site":"0","name":"me","token":"T0k3n"})");
                const void* before = nullptr;
                observer.waitFor([&](const Seen& s) { return (before = s.desk) != nullptr; });
                server.closeClient();
                EXPECT_TRUE(observer.waitFor([](const Seen& s) { return s.notice; })) << "no notice";
                // A new connection within 15 s, whose first request takes the seat back.
                ASSERT_TRUE(server.acceptClient(Ms(15000)));
                EXPECT_EQ(server.receiveFrame().value_or("<none>"), R"({"opt":"resume","token":"T0k3n"})");
                server.sendFrame(R"({"opt":"add","desk":"4","site":"0","name":"me","token":"N3xt"})");
                server.sendFrame(kChange);
                server.sendFrame(R"({"opt":"start","cards":"8,12"})");
                server.sendFrame(R"({"opt":"score","p0":"5","p1":"0"})");
                server.sendFrame(
                    R"({"opt":"game","per":"-1","cards":"","surplus":"","now":"0","must":"1","score":"0"})");
                // A fresh desk, filled from the restored hand, with the own turn: the hint raises the first
                // card and the play button sends it.
                ASSERT_TRUE(observer.waitFor([&](const Seen& s) {
                    return s.desk && s.desk != before && s.hintShown && s.hand == std::vector<int>{8, 12} &&
                           !s.notice;
                }));
                deliver(Input().key(SDLK_h));
                ASSERT_TRUE(observer.waitFor([](const Seen& s) { return s.raised == std::vector<int>{8}; }));
                deliver(Input().click(412, 170));
                EXPECT_EQ(server.receiveFrame().value_or("<none>"),
                          R"({"opt":"game","desk":4,"site":0,"cards":"8,"})");
            }),
        0);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().second;
}

// Without a token, or with reconnecting off, a lost connection is final: the boxes, and no new
// connection.
void expectFinalLoss(bool reconnect, const std::string& add) {
    cocos2d::testing::MessageBoxRecorder boxes;
    CMessageQueue::getInstance()->setReconnect(reconnect);
    ScriptedServer server;
    Observer observer;
    EXPECT_EQ(runClient(server, observer,
                        [&] {
                            joinAndDeal(server, observer, add);
                            server.closeClient();
                            EXPECT_TRUE(boxesShown(boxes));
                            EXPECT_FALSE(server.acceptClient(Ms(3000))) << "a new connection was made";
                        }),
              0);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(std::string("error"), std::string("从服务器接收数据错误.")));
    EXPECT_EQ(shown[1], std::make_pair(std::string("error"), std::string("与服务器断开连接!")));
}

TEST(ReconnectWindow, WithoutATokenTheLossIsFinal) {
    expectFinalLoss(true, R"({"opt":"add","desk":"4","site":"0","name":"me"})");
}

TEST(ReconnectWindow, ReconnectingOffTheLossIsFinalAsAlways) {
    expectFinalLoss(false, R"({"opt":"add","desk":"4","site":"0","name":"me","token":"T0k3n"})");
}

}  // namespace
