// The server's network side: one asio event loop, a listening socket, framed connections with a
// bounded output queue each, and the one timer that drives the game's timers.
//
// Connections are also held to limits, so that silent, slow or hasty peers cannot lock others
// out: a deadline for the first request and for every request once begun, an idle limit while not
// seated, a cap per peer address, a request rate, and a spare descriptor to refuse connections
// cleanly when the process runs out of them.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/BotThinker.h"
#include "core/GameServer.h"
#include "core/Metrics.h"

namespace hallserver {

struct NetConfig {
    std::string bind = "127.0.0.1";
    unsigned short port = 9999;               // 0: any free port (read it back with port())
    std::size_t maxConnections = 20000;       // further connections are closed at once
    std::size_t maxOutputBytes = 256 * 1024;  // a connection whose unsent output exceeds this is dropped
    // The first request must be complete this long after connecting, and every later one this long
    // after its first byte.
    Micros handshakeTimeout = 10 * kSecond;
    Micros hallIdleTimeout = 60 * kSecond;  // a connection not seated that sends nothing is closed
    std::size_t maxPerAddress = 32;         // connections from one peer address; 0: no limit
    // Peers on a loopback address are this machine (local tools, bots, a proxy in front): the cap
    // per address leaves them alone.
    bool loopbackUncapped = true;
    unsigned maxRequestRate = 20;  // requests a second, bursts up to twice that; 0: no limit
    bool reusePort = false;        // SO_REUSEPORT: several processes listen on the port, the kernel spreads
};

struct NetStats {
    std::uint64_t accepted = 0;
    std::uint64_t refused = 0;  // over --max-connections or --max-per-address, or out of descriptors
    std::uint64_t framesIn = 0;
    std::uint64_t framesOut = 0;
    std::uint64_t dropped = 0;   // bad frames, bad JSON, overflowing output
    std::uint64_t timedOut = 0;  // a request not complete in time, or silent too long in the hall
    std::uint64_t flooding = 0;  // over the request rate
    std::array<std::uint64_t, static_cast<std::size_t>(CloseReason::Count)> closes{};
    std::array<std::uint64_t, static_cast<std::size_t>(RefusalReason::Count)> refusals{};
};

class TcpServer : public Sink {
public:
    TcpServer(asio::io_context& io, const NetConfig& net, const ServerConfig& game);
    ~TcpServer() override;

    // Binds, listens and starts accepting. False with a reason when the address cannot be used.
    bool start(std::string& error);
    unsigned short port() const { return port_; }
    // Stops accepting and closes every connection; the event loop then runs out of work.
    void stop();
    // Stops accepting (the listening socket closes at once) and lets every hand in play run to its end,
    // closing each connection once it has no hand; `done` runs when none is left or after `timeout`.
    void drain(Micros timeout, std::function<void()> done);
    bool draining() const { return draining_; }
    // The figures of the metrics, but for the event loop's lag.
    MetricsSnapshot snapshot() const;

    std::size_t connections() const { return conns_.size(); }
    const NetStats& stats() const { return stats_; }
    GameServer& game() { return game_; }
    const GameServer& game() const { return game_; }

    void send(ConnId id, const Frame& frame) override;
    void seated(ConnId id, bool seated, Micros now) override;
    void drop(ConnId id) override;
    void dismiss(ConnId id) override;

private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io), deadline(io) {}
        ConnId id = 0;
        asio::ip::tcp::socket socket;
        std::string address;  // the peer's, counted in perAddress_ unless it is spared the cap
        // One timer per connection stands for both deadlines below. It is moved only when a deadline
        // comes earlier than it; when it fires early it is set again, so a request costs no timer call.
        asio::steady_timer deadline;
        Micros armedAt = kNoDeadline;
        Micros requestDue = kNoDeadline;  // the request begun (or the first one) must be complete by then
        Micros idleDue = kNoDeadline;     // not seated and silent until then
        bool seated = false;
        double tokens = 0;  // the request rate's bucket
        Micros refilledAt = 0;
        unsigned char header[4] = {0, 0, 0, 0};
        std::size_t headerGot = 0;
        std::string body;            // the part of the frame body read so far
        std::size_t bodyLength = 0;  // the announced length
        std::deque<Frame> out;
        std::size_t outBytes = 0;
        std::size_t inFlight = 0;  // frames of `out` being written
        std::string scratch;       // several small frames joined into one write
        bool writing = false;
        bool closing = false;
        bool closed = false;
        bool dismissed = false;  // draining: closed once its output is sent
    };
    using ConnPtr = std::shared_ptr<Connection>;

    void accept();
    void acceptLater();
    void admit(asio::ip::tcp::socket socket);
    // True when a pending connection was taken with the spare descriptor and closed.
    bool shedOneConnection();
    // Logs a refused connection, at most one line a second.
    void refuse(const char* why, const std::string& detail);
    void countRefusal(RefusalReason reason);
    void readHeader(const ConnPtr& conn);
    void readBody(const ConnPtr& conn);
    void write(const ConnPtr& conn);
    void closeLater(const ConnPtr& conn, CloseReason reason, const char* text);
    void close(const ConnPtr& conn, CloseReason reason, const char* text);
    // Closes a dismissed connection whose output is all sent.
    void closeIfDismissedAndSent(const ConnPtr& conn);
    void checkDrained();
    void rearm();
    void requestBegun(const ConnPtr& conn);
    bool requestDone(const ConnPtr& conn);
    bool withinRate(Connection& conn, Micros at);
    void armDeadline(const ConnPtr& conn);
    void deadlineFired(const ConnPtr& conn);
    Micros now() const;

    asio::io_context& io_;
    NetConfig net_;
    GameServer game_;
    // The strong bots think here, off the event loop; declared after game_ so that it stops first.
    std::unique_ptr<BotThinker> thinker_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer gameTimer_;
    asio::steady_timer acceptRetry_;
    Micros armedAt_ = kNoDeadline;
    std::chrono::steady_clock::time_point epoch_;
    std::unordered_map<ConnId, ConnPtr> conns_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    int spareDescriptor_ = -1;  // given up for a moment to accept and close when out of descriptors
    Micros refusalLoggedAt_ = -kSecond;
    std::uint64_t refusalsUnlogged_ = 0;
    ConnId nextId_ = 1;
    unsigned short port_ = 0;
    bool stopping_ = false;
    bool draining_ = false;
    asio::steady_timer drainTimer_;
    std::function<void()> drained_;  // run once, when the drain ends
    NetStats stats_;
};

}  // namespace hallserver
