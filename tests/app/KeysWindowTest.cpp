// The desk in the real window (run under Xvfb), played by keys alone against a scripted server: the
// program's own start-up and main loop on this thread, the server's script on a second thread, and
// the player's key presses put into SDL's event queue as the window system delivers them. Message
// boxes are the real ones, drawn in the window and holding the game until closed.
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

// What the window showed at the end of the last frame.
struct Seen {
    bool atDesk = false;
    bool ownTurn = false;  // the play button is up
    bool boxOpen = false;
    std::vector<int> hand;
};

class Observer {
public:
    // Main thread, at the end of every frame, a frame under a box included.
    void look() {
        Seen now;
        now.boxOpen = cocos2d::testing::isMessageBoxOpen();
        cocos2d::Scene* scene = cocos2d::Director::getInstance()->getRunningScene();
        auto* desk = scene && scene->getChildrenCount() == 1
                         ? dynamic_cast<CDeskScene*>(scene->getChildren().front())
                         : nullptr;
        if (desk) {
            now.atDesk = true;
            now.ownTurn = desk->putButton()->isVisible();
            for (const CardSprite* card : desk->handCards()) {
                now.hand.push_back(card->cardCode);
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
};

void press(std::initializer_list<SDL_Keycode> keys) {
    std::vector<SDL_Event> events;
    for (SDL_Keycode key : keys) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        events.push_back(e);
    }
    SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0);
}

// The next request other than the hall's periodic query ("<none>" when none comes in time).
std::string nextRequest(ScriptedServer& server, Ms timeout = Ms(5000)) {
    std::optional<std::string> body = server.receiveFrame(timeout);
    while (body && *body == R"({"opt":"query"})") {
        body = server.receiveFrame(timeout);
    }
    return body.value_or("<none>");
}

// Presses `keys` until the client sends a request; for the hall and the ready button, whose scenes
// show no state that the script could wait on before the press counts.
std::string untilRequest(ScriptedServer& server, std::initializer_list<SDL_Keycode> keys) {
    for (int attempt = 0; attempt < 30; ++attempt) {
        press(keys);
        const std::string body = nextRequest(server, Ms(500));
        if (body != "<none>") {
            return body;
        }
    }
    return "<none>";
}

std::string gameMessage(int per, const std::string& cards, const std::string& surplus, int now, int must) {
    return R"({"opt":"game","per":")" + std::to_string(per) + R"(","cards":")" + cards + R"(","surplus":")" +
           surplus + R"(","now":")" + std::to_string(now) + R"(","must":")" + std::to_string(must) +
           R"(","score":"0"})";
}

const char kOver[] = R"({"opt":"over","info":[{"name":"me","result":"0"},{"name":"b","result":"0"},)"
                     R"({"name":"c","result":"0"},{"name":"d","result":"0"}]})";

// The server's side, at desk 3, seat 1.
void playTheScript(ScriptedServer& server, Observer& window) {
    const std::string readyRequest = R"({"opt":"change","type":"ready","desk":3,"site":1})";
    auto ownTurn = [](const Seen& s) { return s.ownTurn && !s.boxOpen; };

    EXPECT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    server.sendFrame(R"({"opt":"query","online":"4","version":"28"})");
    EXPECT_EQ(untilRequest(server, {SDLK_RETURN}), R"({"opt":"add"})");
    server.sendFrame(R"({"opt":"add","desk":"3","site":"1","name":"me"})");
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.atDesk; }));
    EXPECT_EQ(untilRequest(server, {SDLK_RETURN}), readyRequest);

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
        return !s.boxOpen && !s.ownTurn && s.hand == std::vector<int>{12, 13, 16};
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
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return !s.boxOpen && !s.ownTurn; }));
    press({SDLK_RIGHT, SDLK_UP, SDLK_SPACE, SDLK_p});
    EXPECT_EQ(nextRequest(server, Ms(1500)), "<none>");

    // A new hand by keys alone: ready, then Right, Up, Return on the own lead.
    server.sendFrame(kOver);
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return s.boxOpen; }));  // the result
    press({SDLK_RETURN});
    ASSERT_TRUE(window.waitFor([](const Seen& s) { return !s.boxOpen; }));
    EXPECT_EQ(untilRequest(server, {SDLK_RETURN}), readyRequest);
    server.sendFrame(R"({"opt":"start","cards":"8,12,13"})");
    server.sendFrame(gameMessage(-1, "", "", 1, 1));
    ASSERT_TRUE(window.waitFor(ownTurn));
    press({SDLK_RIGHT, SDLK_UP, SDLK_RETURN});
    EXPECT_EQ(nextRequest(server), R"({"opt":"game","desk":3,"site":1,"cards":"12,"})");
}

TEST(KeysWindow, TheHandFollowsTheServerBehindABoxAndTheGamePlaysByKeys) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    // No settings of the person running the tests.
    setenv("XDG_CONFIG_HOME", ::testing::TempDir().c_str(), 1);
    ScriptedServer server;
    CMessageQueue::getInstance()->setServerHost("127.0.0.1");
    CMessageQueue::getInstance()->setServerPort(server.port());
    cocos2d::runOptions().assetsDir = CARDHALL_TEST_ASSETS;
    cocos2d::runOptions().scale = 1.0f;

    Observer window;
    cocos2d::testing::setFrameHook([&window] { window.look(); });
    std::thread script([&] {
        playTheScript(server, window);
        cocos2d::Director::getInstance()->end();
    });
    AppDelegate app;
    const int status = app.run();
    script.join();
    cocos2d::testing::setFrameHook(nullptr);
    CMessageQueue::getInstance()->disconnect();
    EXPECT_EQ(status, 0);
}

}  // namespace
