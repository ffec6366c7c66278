// The server's figures in the Prometheus text format, from a snapshot the network side takes: no
// sockets here, so tests and promtool can read the text directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hallserver {

// Why a connection was closed; the label each has in cardhall_closes_total.
enum class CloseReason : std::uint8_t {
    PeerClosed,
    ReadError,
    WriteError,
    BadFrame,
    NotJson,
    OutputFull,
    RequestTimeout,
    HallIdle,
    Flooding,
    Drained,
    SeatResumed,  // another connection took its seat back with the seat's token
    Count
};
const char* closeLabel(CloseReason reason);

// Why a connection was refused right after the accept; the label in cardhall_refusals_total.
enum class RefusalReason : std::uint8_t { MaxConnections, MaxPerAddress, OutOfDescriptors, Count };
const char* refusalLabel(RefusalReason reason);

struct MetricsSnapshot {
    std::size_t connections = 0;
    std::size_t seatedPlayers = 0;
    std::size_t desks = 0;
    std::size_t desksInPlay = 0;
    std::uint64_t handsStarted = 0;
    std::uint64_t handsFinished = 0;
    std::uint64_t handsVoided = 0;
    std::uint64_t moves = 0;
    std::uint64_t accepted = 0;
    std::uint64_t framesIn = 0;
    std::uint64_t framesOut = 0;
    std::array<std::uint64_t, static_cast<std::size_t>(CloseReason::Count)> closes{};
    std::array<std::uint64_t, static_cast<std::size_t>(RefusalReason::Count)> refusals{};
    double loopLagSeconds = 0;     // how late the last check of the event loop ran
    double loopLagMaxSeconds = 0;  // the worst of the last minute
    bool draining = false;
    // With a hall shared through Redis only: whether the link is up, and the hall's count as last
    // read there (kept while Redis is away).
    bool hallShared = false;
    bool redisConnected = false;
    std::size_t hallOnlineRead = 0;
    std::string version;
    std::string protocol;
};

std::string renderMetrics(const MetricsSnapshot& snapshot);

}  // namespace hallserver
