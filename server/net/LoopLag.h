// Measures how late the event loop runs: a timer due every 100 ms notes how long after its time it
// actually ran. A loop busy with a long handler shows as lag.
#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>

namespace hallserver {

class LoopLag {
public:
    explicit LoopLag(asio::io_context& io) : timer_(io) {}
    void start();
    void stop() { stopped_ = true, timer_.cancel(); }
    double lastSeconds() const { return last_; }
    // The worst of the last minute (six ten-second slots).
    double maxSeconds() const;

private:
    void arm();

    asio::steady_timer timer_;
    std::chrono::steady_clock::time_point due_;
    double last_ = 0;
    std::array<double, 6> worst_{};
    std::size_t slot_ = 0;
    int ticksInSlot_ = 0;
    bool stopped_ = false;
};

}  // namespace hallserver
