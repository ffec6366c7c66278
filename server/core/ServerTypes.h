// What the server's game side and its network side share: connection ids, the clock, ready frames,
// the game's settings and the sink that frames go out through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bots/Strategy.h"
#include "protocol/Frame.h"

namespace hallserver {

using ConnId = std::uint64_t;  // 0 is never a connection
using Micros = std::int64_t;   // microseconds on the caller's monotonic clock

constexpr Micros kSecond = 1000000;
constexpr Micros kNoDeadline = INT64_MAX;

// A ready-to-send frame, shared by every connection it goes to: a broadcast is framed once per desk.
using Frame = std::shared_ptr<const std::string>;
inline Frame makeFrame(const std::string& body) {
    return std::make_shared<const std::string>(encodeFrame(body));
}

struct ServerConfig {
    bool bots = false;                // fill empty seats next to a human with bots
    Micros botDelay = 3 * kSecond;    // bots sit down this long after the humans at a desk are ready
    Micros botMoveMin = kSecond / 2;  // bots think between these two times per move
    Micros botMoveMax = 3 * kSecond / 2;
    bots::Level botLevel = bots::Level::Strong;  // how the bots play
    Micros turnTimeout = 35 * kSecond;           // then the server acts for the seat on turn
    Micros idleTimeout = 300 * kSecond;          // a desk where no hand starts for this long is closed
    // Deals from the operating system's secure random source, which nobody can recompute; otherwise
    // every deal and bot thinking time comes from one generator started at `seed`, repeatably.
    bool secureDeals = false;
    std::uint64_t seed = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Queues a frame for a connection. Must not call back into the GameServer.
    virtual void send(ConnId id, const Frame& frame) = 0;
    // A connection took a seat or lost it (left, or its desk was closed). Must not call back either.
    virtual void seated(ConnId, bool, Micros) {}
    // While draining: the connection has no hand in play and will get none; close it once what is
    // queued for it is sent. Must not call back either.
    virtual void dismiss(ConnId) {}
    // Another connection has taken this connection's seat: close it now; the game has already let
    // it go, and its disconnect changes nothing. Must not call back either.
    virtual void drop(ConnId) {}
};

}  // namespace hallserver
