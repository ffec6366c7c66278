/*
 * Helpers for window tests that drive the real client against a scripted local server. Input
 * collects synthetic SDL mouse and key events, and deliver pushes them onto SDL's queue. runClient
 * points the message queue at the server and installs a frame hook that calls Observer::look. It
 * runs the script on a second thread and the app on this one until the script ends the director.
 * look copies what the desk shows into a Seen under a mutex, and waitFor blocks the script until a
 * predicate on that snapshot holds. nextRequest and untilRequest read the client's requests,
 * skipping bare queries.
 */
#include "DeskWindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <thread>
#include <utility>

#include "app/AppDelegate.h"
#include "cards/CardSprite.h"
#include "cocos2d.h"
#include "engine_testing.h"
#include "net/MessageQueue.h"
#include "scenes/DeskScene.h"

namespace deskwindow {

using testsupport::ScriptedServer;

namespace {

SDL_Event mouseButton(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // Design points have their origin at the bottom left, window pixels at the top left.
    e.button.x = static_cast<Sint32>(x);
    // The casts truncate any fraction of a point.
    e.button.y = static_cast<Sint32>(kWindowHeight - y);
    return e;
}

// The desk is taken to be the running scene's only child, the way the hall adds it. For any other
// scene look leaves the desk fields at their defaults.
CDeskScene* runningDesk() {
    cocos2d::Scene* scene = cocos2d::Director::getInstance()->getRunningScene();
    return scene && scene->getChildrenCount() == 1 ? dynamic_cast<CDeskScene*>(scene->getChildren().front())
                                                   : nullptr;
}

}  // namespace

// Down, then up at the same point, so a button sees both BEGAN and ENDED.
Input& Input::click(float x, float y) {
    events.push_back(mouseButton(SDL_MOUSEBUTTONDOWN, x, y));
    events.push_back(mouseButton(SDL_MOUSEBUTTONUP, x, y));
    return *this;
}

Input& Input::key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k;
    events.push_back(e);
    return *this;
}

Input& Input::keys(std::initializer_list<SDL_Keycode> ks) {
    for (SDL_Keycode k : ks) {
        key(k);
    }
    return *this;
}

void deliver(const Input& input) {
    // The events are copied because SDL_PeepEvents takes a non-const array. With SDL_ADDEVENT they
    // go to the back of SDL's queue, and the app's loop reads them on its own thread.
    std::vector<SDL_Event> events = input.events;
    SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0);
}

// This runs on the app's thread from the frame hook, so the scene is read where it changes. Only
// the finished snapshot crosses to the script thread, under the mutex.
void Observer::look() {
    Seen now;
    now.boxOpen = cocos2d::testing::isMessageBoxOpen();
    if (CDeskScene* desk = runningDesk()) {
        now.desk = desk;
        now.playShown = desk->putButton()->isVisible();
        now.hintShown = desk->hintButton()->isVisible();
        now.notice = desk->reconnectNote()->isVisible();
        now.autoPlay = desk->autoPlayLabel()->isVisible();
        // Each pass overwrites lastCardX and lastCardY, so they end at the last card in handCards,
        // the one the touch code treats as drawn on top.
        for (const CardSprite* card : desk->handCards()) {
            now.hand.push_back(card->cardCode);
            // This is an exact float comparison with the raised height, the same test the touch
            // handler uses.
            if (card->getPositionY() == CDeskScene::kRaisedY) {
                now.raised.push_back(card->cardCode);
            }
            now.lastCardX = card->getPositionX();
            now.lastCardY = card->getPositionY();
        }
    }
    // The predicate is cleared on its first match, so at most one screenshot is saved.
    if (m_shotWanted && m_shotWanted(now)) {
        m_shotWanted = nullptr;
        cocos2d::testing::saveScreenshot(m_shotFile);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen = now;
    m_changed.notify_all();
}

bool Observer::waitFor(const std::function<bool(const Seen&)>& wanted, Ms timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with the lock held: it returns true at once if the snapshot already
    // matches, and false only when the timeout passes without a match. A predicate that copies the
    // snapshot gets one frame's whole state.
    return m_changed.wait_for(lock, timeout, [&] { return wanted(m_seen); });
}

void Observer::screenshotWhen(std::function<bool(const Seen&)> wanted, std::string pngFile) {
    m_shotWanted = std::move(wanted);
    m_shotFile = std::move(pngFile);
}

int runClient(ScriptedServer& server, Observer& observer, const std::function<void()>& script) {
    if (std::getenv("DISPLAY") == nullptr) {
        ADD_FAILURE() << "run under xvfb-run";
        return -1;
    }
    // Any settings the client writes under the config home go to the test's temp directory.
    setenv("XDG_CONFIG_HOME", ::testing::TempDir().c_str(), 1);
    CMessageQueue::getInstance()->setServerHost("127.0.0.1");
    CMessageQueue::getInstance()->setServerPort(server.port());
    cocos2d::runOptions().assetsDir = CARDHALL_TEST_ASSETS;
    cocos2d::runOptions().scale = 1.0f;  // window pixels are design points
    cocos2d::testing::setFrameHook([&observer] { observer.look(); });
    // The script thread ends the director, which makes app.run return; join then waits for the
    // script to finish.
    std::thread thread([&] {
        script();
        cocos2d::Director::getInstance()->end();
    });
    AppDelegate app;
    const int status = app.run();
    thread.join();
    cocos2d::testing::setFrameHook(nullptr);
    // The queue is a singleton, so the connection is closed before another test reuses it.
    CMessageQueue::getInstance()->disconnect();
    return status;
}

void answerFirstQuery(ScriptedServer& server) {
    EXPECT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    server.sendFrame(R"({"opt":"query","online":"4","version":"28"})");
}

std::string nextRequest(ScriptedServer& server, Ms timeout) {
    std::optional<std::string> body = server.receiveFrame(timeout);
    // Each skipped query waits a full timeout again, so the total wait can exceed the timeout.
    while (body && *body == R"({"opt":"query"})") {
        body = server.receiveFrame(timeout);
    }
    return body.value_or("<none>");
}

std::string untilRequest(ScriptedServer& server, const Input& input) {
    // The input is sent again every 500 ms for up to 30 tries, about 15 s, for screens that are
    // not ready to take it yet.
    for (int attempt = 0; attempt < 30; ++attempt) {
        deliver(input);
        const std::string body = nextRequest(server, Ms(500));
        if (body != "<none>") {
            return body;
        }
    }
    return "<none>";
}

// Every field is sent as a string and score is always "0". For example, (-1, "", "", 0, 1) gives
// {"opt":"game","per":"-1","cards":"","surplus":"","now":"0","must":"1","score":"0"}.
std::string gameMessage(int per, const std::string& cards, const std::string& surplus, int now, int must) {
    return R"({"opt":"game","per":")" + std::to_string(per) + R"(","cards":")" + cards + R"(","surplus":")" +
           surplus + R"(","now":")" + std::to_string(now) + R"(","must":")" + std::to_string(must) +
           R"(","score":"0"})";
}

const char kOver[] = R"({"opt":"over","info":[{"name":"me","result":"0"},{"name":"b","result":"0"},)"
                     R"({"name":"c","result":"0"},{"name":"d","result":"0"}]})";

}  // namespace deskwindow
