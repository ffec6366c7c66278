// The client in the real window (run under Xvfb) against a scripted server: the program's own start-up
// and main loop on the test's main thread, the server's script on a second thread, and the player's
// clicks and key presses put into SDL's event queue as the window system delivers them. At the end of
// every frame the main thread notes what the desk shows, for the script to wait on.
//
//   testsupport::ScriptedServer server;
//   deskwindow::Observer window;
//   deskwindow::runClient(server, window, [&] {
//       deskwindow::answerFirstQuery(server);
//       EXPECT_EQ(deskwindow::untilRequest(server, deskwindow::Input().click(512, 384)), R"({"opt":"add"})");
//       ...
//   });
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedServer.h"

namespace deskwindow {

using Ms = std::chrono::milliseconds;

// The window is 1024 x 768 pixels at scale 1.
constexpr int kWindowHeight = 768;

// Clicks and key presses, delivered together (SDL_PeepEvents adds them under one lock). Points are
// design points, with the origin at the bottom left.
struct Input {
    std::vector<SDL_Event> events;
    Input& click(float x, float y);
    Input& key(SDL_Keycode key);
    Input& keys(std::initializer_list<SDL_Keycode> keys);
};
void deliver(const Input& input);

// What the running scene showed at the end of the last frame.
struct Seen {
    const void* desk = nullptr;  // the desk layer; null anywhere else
    bool playShown = false;      // the play button is up: the own turn
    bool hintShown = false;      // the hint button stands between play and pass
    bool boxOpen = false;        // a message box is shown
    bool notice = false;         // "正在重新连接…"
    bool autoPlay = false;       // "托管中"
    std::vector<int> hand;
    std::vector<int> raised;
    // The middle of the rightmost hand card, the one drawn whole (design points).
    float lastCardX = 0;
    float lastCardY = 0;
};

class Observer {
public:
    // Main thread, at the end of every frame, a frame under a box included.
    void look();
    // Script thread: waits until a frame shows what `wanted` looks for (false after `timeout`).
    bool waitFor(const std::function<bool(const Seen&)>& wanted, Ms timeout = Ms(15000));
    // Saves a screenshot to `pngFile` at the end of the first frame that shows what `wanted` looks
    // for, for a person to look at. Set before runClient.
    void screenshotWhen(std::function<bool(const Seen&)> wanted, std::string pngFile);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Seen m_seen;
    // Main thread only once the client runs.
    std::function<bool(const Seen&)> m_shotWanted;
    std::string m_shotFile;
};

// Runs the program's main loop on this thread against `server`, with `script` on a thread of its
// own; the loop ends when the script returns. No settings of the person running the tests are read.
// Returns the program's exit status.
int runClient(testsupport::ScriptedServer& server, Observer& observer, const std::function<void()>& script);

// The hall's first query, answered with four players online.
void answerFirstQuery(testsupport::ScriptedServer& server);
// The next request other than the hall's periodic query ("<none>" when none comes in time).
std::string nextRequest(testsupport::ScriptedServer& server, Ms timeout = Ms(5000));
// Delivers `input` until the client sends a request; for the hall and the ready button, whose scenes
// show no state that the script could wait on before the input counts. "<none>" after about 15 s.
std::string untilRequest(testsupport::ScriptedServer& server, const Input& input);

// A "game" message as the server sends it.
std::string gameMessage(int per, const std::string& cards, const std::string& surplus, int now, int must);
// An "over" message with every result 0.
extern const char kOver[];

}  // namespace deskwindow
