// Numbers from the operating system's secure random source (getrandom), for what nobody may be able
// to predict or recompute: the deals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hallserver {

class SecureRandom {
public:
    std::uint64_t next64();
    // Uniform in [0, bound), without bias.
    std::uint64_t below(std::uint64_t bound);

private:
    // Read in blocks: one system call serves several deals' worth of draws.
    unsigned char buffer_[512];
    std::size_t used_ = sizeof buffer_;
};

}  // namespace hallserver
