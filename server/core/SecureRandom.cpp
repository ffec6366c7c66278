#include "core/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hallserver {

std::uint64_t SecureRandom::next64() {
    if (used_ + sizeof(std::uint64_t) > sizeof buffer_) {
        std::size_t got = 0;
        while (got < sizeof buffer_) {
            const ssize_t n = getrandom(buffer_ + got, sizeof buffer_ - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Dealing from anything weaker would be a silent fault; there is no sound way on.
                std::fprintf(stderr, "getrandom failed: %s\n", std::strerror(errno));
                std::abort();
            }
            got += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }
    std::uint64_t value;
    std::memcpy(&value, buffer_ + used_, sizeof value);
    // What was handed out is not kept in memory longer than needed.
    std::memset(buffer_ + used_, 0, sizeof value);
    used_ += sizeof value;
    return value;
}

std::uint64_t SecureRandom::below(std::uint64_t bound) {
    if (bound <= 1)
        return 0;
    // Rejection of the top partial range keeps the result unbiased.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do {
        value = next64();
    } while (value >= limit);
    return value % bound;
}

}  // namespace hallserver
