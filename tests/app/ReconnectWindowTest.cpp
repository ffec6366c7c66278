// Reconnecting in the real window (run under Xvfb): the program's own start-up and main loop on this
// thread, a scripted server on loopback driven from a second thread that closes the connection in
// the middle of a hand. With reconnecting on and a token given, no box comes, the desk shows its
// notice, a new connection sends resume, and the desk rebuilt from the replies plays on; without a
// token, or with reconnecting off, the boxes come as always and nothing connects again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedServer.h"
#include "app/AppDelegate.h"
#include "cards/CardSprite.h"
#include "cocos2d.h"
#include "engine_testing.h"
#include "net/MessageQueue.h"
#include "scenes/DeskScene.h"

namespace {

using Ms = std::chrono::milliseconds;
using testsupport::ScriptedServer;

constexpr int kWindowHeight = 768;

SDL_Event mouseButton(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(kWindowHeight - y);  // design points start at the bottom left
    return e;
}

void click(float x, float y) {
    SDL_Event events[2] = {mouseButton(SDL_MOUSEBUTTONDOWN, x, y), mouseButton(SDL_MOUSEBUTTONUP, x, y)};
    SDL_PeepEvents(events, 2, SDL_ADDEVENT, 0, 0);
}

void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k;
    SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);
}

// What the running scene showed at the end of the last frame.
struct Seen {
    const void* desk = nullptr;  // the desk layer, null in the hall
    bool ownTurn = false;        // the hint button stands between play and pass
    bool notice = false;         // "正在重新连接…"
    std::vector<int> hand;
    std::vector<int> raised;
};

class Observer {
public:
    void look() {  // main thread, at the end of a frame
        Seen now;
        cocos2d::Scene* scene = cocos2d::Director::getInstance()->getRunningScene();
        auto* desk = scene && scene->getChildrenCount() == 1
                         ? dynamic_cast<CDeskScene*>(scene->getChildren().front())
                         : nullptr;
        if (desk) {
            now.desk = desk;
            now.ownTurn = desk->hintButton()->isVisible();
            now.notice = desk->reconnectNote()->isVisible();
            if (now.notice && !m_noticeShot) {
                // The notice over the desk, for a person to look at.
                m_noticeShot = true;
                cocos2d::testing::saveScreenshot(::testing::TempDir() + "reconnect-notice.png");
            }
            for (const CardSprite* card : desk->handCards()) {
                now.hand.push_back(card->cardCode);
                if (card->getPositionY() == CDeskScene::kRaisedY) {
                    now.raised.push_back(card->cardCode);
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen = now;
        m_changed.notify_all();
    }
    // Script thread: waits until a frame shows what `wanted` looks for (false after 15 s).
    bool waitFor(const std::function<bool(const Seen&)>& wanted) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(15), [&] { return wanted(m_seen); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Seen m_seen;
    bool m_noticeShot = false;  // main thread only
};

// Clicks until the client sends a frame other than the hall's periodic query; returns its body.
std::string untilRequest(ScriptedServer& server, float x, float y) {
    for (int attempt = 0; attempt < 30; ++attempt) {
        click(x, y);
        std::optional<std::string> body = server.receiveFrame(Ms(500));
        while (body && *body == R"({"opt":"query"})") {
            body = server.receiveFrame(Ms(500));
        }
        if (body) {
            return *body;
        }
    }
    return "<none>";
}

const char kChange[] = R"({"opt":"change","info":[{"name":"me","ready":"0"},{"name":"b","ready":"0"},)"
                       R"({"name":"c","ready":"0"},{"name":"d","ready":"0"}]})";

// The hall, the desk, a hand dealt with seat 1 on turn; `add` is the server's reply to add.
void joinAndDeal(ScriptedServer& server, Observer& observer, const std::string& add) {
    EXPECT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    server.sendFrame(R"({"opt":"query","online":"4","version":"28"})");
    EXPECT_EQ(untilRequest(server, 512, 384), R"({"opt":"add"})");
    server.sendFrame(add);
    EXPECT_EQ(untilRequest(server, 512, 170), R"({"opt":"change","type":"ready","desk":4,"site":0})");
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

// Runs the program's main loop with `script` on a thread of its own, against one scripted server.
void runWith(ScriptedServer& server, Observer& observer, const std::function<void()>& script) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    setenv("XDG_CONFIG_HOME", ::testing::TempDir().c_str(), 1);
    CMessageQueue::getInstance()->setServerHost("127.0.0.1");
    CMessageQueue::getInstance()->setServerPort(server.port());
    cocos2d::runOptions().assetsDir = CARDHALL_TEST_ASSETS;
    cocos2d::testing::setFrameHook([&observer] { observer.look(); });
    std::thread thread([&] {
        script();
        cocos2d::Director::getInstance()->end();
    });
    AppDelegate app;
    EXPECT_EQ(app.run(), 0);
    thread.join();
    cocos2d::testing::setFrameHook(nullptr);
    CMessageQueue::getInstance()->disconnect();
}

TEST(ReconnectWindow, LostConnectionDuringAHandComesBackAndTheDeskPlaysOn) {
    cocos2d::testing::MessageBoxRecorder boxes;
    CMessageQueue::getInstance()->setReconnect(true);
    ScriptedServer server;
    Observer observer;
    runWith(server, observer, [&] {
        joinAndDeal(server, observer, R"({"opt":"add","desk":"4","site":"0","name":"me","token":"T0k3n"})");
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
            return s.desk && s.desk != before && s.ownTurn && s.hand == std::vector<int>{8, 12} && !s.notice;
        }));
        key(SDLK_h);
        ASSERT_TRUE(observer.waitFor([](const Seen& s) { return s.raised == std::vector<int>{8}; }));
        click(412, 170);
        EXPECT_EQ(server.receiveFrame().value_or("<none>"),
                  R"({"opt":"game","desk":4,"site":0,"cards":"8,"})");
    });
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().second;
}

// Without a token, or with reconnecting off, a lost connection is final: the boxes, and no new
// connection.
void expectFinalLoss(bool reconnect, const std::string& add) {
    cocos2d::testing::MessageBoxRecorder boxes;
    CMessageQueue::getInstance()->setReconnect(reconnect);
    ScriptedServer server;
    Observer observer;
    runWith(server, observer, [&] {
        joinAndDeal(server, observer, add);
        server.closeClient();
        EXPECT_TRUE(boxesShown(boxes));
        EXPECT_FALSE(server.acceptClient(Ms(3000))) << "a new connection was made";
    });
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
