#include "net/LoopLag.h"

#include <algorithm>

namespace hallserver {

namespace {
constexpr auto kPeriod = std::chrono::milliseconds(100);
constexpr int kTicksPerSlot = 100;  // ten seconds
}  // namespace

void LoopLag::start() {
    due_ = std::chrono::steady_clock::now();
    arm();
}

void LoopLag::arm() {
    due_ += kPeriod;
    timer_.expires_at(due_);
    timer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_)
            return;
        const auto now = std::chrono::steady_clock::now();
        last_ = std::max(0.0, std::chrono::duration<double>(now - due_).count());
        if (++ticksInSlot_ > kTicksPerSlot) {
            ticksInSlot_ = 1;
            slot_ = (slot_ + 1) % worst_.size();
            worst_[slot_] = 0;
        }
        worst_[slot_] = std::max(worst_[slot_], last_);
        // A loop that fell far behind starts afresh rather than firing a burst to catch up.
        if (now - due_ > kPeriod)
            due_ = now;
        arm();
    });
}

double LoopLag::maxSeconds() const {
    return *std::max_element(worst_.begin(), worst_.end());
}

}  // namespace hallserver
