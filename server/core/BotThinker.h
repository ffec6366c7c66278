// Decides the bots' moves on a thread of its own, so that a look-ahead never holds up the event loop.
// The loop hands a job in and carries on; the worker queues each answer and calls `wake` (on the
// worker's thread), after which the loop collects the answers with take(). Nothing here touches the
// server's state: a job carries a copy of what the seat may know.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bots/SeatView.h"
#include "bots/Strategy.h"

namespace hallserver {

struct BotJob {
    std::uint32_t desk = 0;
    std::uint64_t ticket = 0;  // which turn the answer is for
    bots::SeatView view;
    bots::Level level = bots::Level::Strong;
    std::uint64_t seed = 0;
};

struct BotAnswer {
    std::uint32_t desk = 0;
    std::uint64_t ticket = 0;
    std::vector<int> move;
};

class BotThinker {
public:
    using Wake = std::function<void()>;
    explicit BotThinker(Wake wake);
    // Finishes the job in hand, drops the rest and joins the worker.
    ~BotThinker();
    BotThinker(const BotThinker&) = delete;
    BotThinker& operator=(const BotThinker&) = delete;

    // Queues a job. Past kMaxQueued waiting jobs the oldest is dropped: its turn comes before an
    // answer could, and the server then plays the planner's move for it.
    void think(BotJob job);
    static constexpr std::size_t kMaxQueued = 64;
    // The answers ready so far, oldest first.
    std::vector<BotAnswer> take();

private:
    void run();

    Wake wake_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<BotJob> jobs_;
    std::vector<BotAnswer> answers_;
    bool stopping_ = false;
    std::thread worker_;
};

// The move a bot of `level` makes for `view`, decided at once.
std::vector<int> decideBotMove(bots::Level level, const bots::SeatView& view, std::uint64_t seed);

}  // namespace hallserver
