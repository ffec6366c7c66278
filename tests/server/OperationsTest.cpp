// The server as an operator runs it: its version, secret deals, the service manager's notify socket
// and the journal's format, the metrics and health answers (checked with promtool), and the drain
// on SIGTERM.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "Child.h"
#include "NetClient.h"
#include "ServerProbes.h"
#include "options/ProgramVersion.h"

using hallserver::testing::Child;
using hallserver::testing::httpGet;
using hallserver::testing::HttpReply;
using hallserver::testing::listeningPort;
using hallserver::testing::metricsPort;
using hallserver::testing::NetClient;
using hallserver::testing::promtoolAccepts;
using hallserver::testing::sample;
using hallserver::testing::seatFour;

namespace {

// A datagram socket for the notify protocol, bound at a fresh path.
class NotifySocket {
public:
    // The path holds the process id, so test processes running side by side bind different
    // sockets; the unlink first removes a stale file, because bind fails on an existing path.
    NotifySocket() : path_("/tmp/cardhall-notify." + std::to_string(getpid())) {
        ::unlink(path_.c_str());
        // SOCK_CLOEXEC keeps this descriptor from passing into programs the test executes.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf truncates to sun_path and always ends it with a NUL.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        // A failed bind is only recorded here; the test checks bound() before relying on the
        // socket.
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }
    // The next datagram that contains `needle`, or empty after the time limit.
    std::string receiveContaining(const std::string& needle, int timeoutMs = 10000) {
        // Polls in 50 ms steps until the deadline and drops datagrams that lack `needle`, so only
        // the awaited message is returned.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            // A datagram longer than 4096 bytes is cut to this size by recv.
            char datagram[4096];
            const ssize_t n = ::recv(fd_, datagram, sizeof datagram, 0);
            if (n > 0 && std::string(datagram, static_cast<std::size_t>(n)).find(needle) != std::string::npos)
                return std::string(datagram, static_cast<std::size_t>(n));
        }
        // Empty means nothing matching arrived before the time limit.
        return std::string();
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

}  // namespace

TEST(ServerOperations, VersionIsPrintedByBothProgramsAndLoggedAtStart) {
    for (const auto& [program, name] :
         {std::pair<const char*, const char*>{CARDHALL_SERVER_BIN, "cardhall-server"},
          {CARDHALL_BOT_BIN, "cardhall-bot"}}) {
        SCOPED_TRACE(name);
        Child child({program, "--version"}, true);
        // The version line is the one that mentions the protocol; it must equal versionLine(name)
        // exactly and hold the program version with protocol 28.
        const std::string line = child.lineWith("protocol");
        EXPECT_EQ(line, cmdline::versionLine(name));
        EXPECT_NE(line.find(std::string(" ") + cmdline::kProgramVersion + " (protocol 28)"),
                  std::string::npos);
        EXPECT_EQ(child.wait(), 0);
    }
    // A server on port 0 must also log the same version line while it starts.
    Child server({CARDHALL_SERVER_BIN, "--port", "0"});
    EXPECT_FALSE(server.lineWith(cmdline::versionLine("cardhall-server")).empty());
}

// Unseeded, nothing in the log tells a seed; seeded, one warning says the deals are repeatable.
TEST(ServerOperations, DealsAreSecretUnlessSeededAndThenTheLogWarns) {
    // Per case: extra arguments, then how many log lines may mention a seed and how many
    // repeatability warnings must appear.
    const struct {
        std::vector<std::string> extra;
        int seedLines;
        int warnings;
    } cases[] = {{{}, 0, 0}, {{"--seed", "7"}, 1, 1}};
    for (const auto& c : cases) {
        // Debug level, so a seed mentioned at any level would show up in the count.
        std::vector<std::string> argv{CARDHALL_SERVER_BIN, "--port", "0", "--log-level", "debug"};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        Child server(argv);
        const unsigned short port = listeningPort(server);
        ASSERT_NE(port, 0);
        { auto players = seatFour(port); }  // a hand dealt, then voided as they leave
        // SIGINT ends the server so its output finishes; the loop below reads until two seconds
        // pass with no new line.
        kill(server.pid(), SIGINT);
        int seedLines = 0, warnings = 0;
        for (std::string line = server.lineWith(""); !line.empty(); line = server.lineWith("", 2000)) {
            seedLines += line.find("seed") != std::string::npos ? 1 : 0;
            warnings += line.find("WARN deals are repeatable") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(seedLines, c.seedLines);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(server.wait(), 0);
    }
}

TEST(ServerOperations, TellsTheServiceManagerAndWritesForTheJournal) {
    NotifySocket notify;
    ASSERT_TRUE(notify.bound());
    // The child gets the notify path and JOURNAL_STREAM in its environment.
    Child server({CARDHALL_SERVER_BIN, "--port", "0"}, false, 0,
                 {"NOTIFY_SOCKET=" + notify.path(), "JOURNAL_STREAM=" + Child::kStandardError});
    const std::string ready = notify.receiveContaining("READY=1");
    ASSERT_FALSE(ready.empty());
    // The first status reported with readiness shows an empty hall.
    EXPECT_NE(ready.find("STATUS=0 players, 0 desks"), std::string::npos) << ready;
    // Ready means listening.
    const std::string listening = server.lineWith("listening on");
    // rfind(..., 0) == 0 tests for a prefix: the line must start with priority <6> and the
    // loopback address.
    ASSERT_EQ(listening.rfind("<6>listening on 127.0.0.1:", 0), 0u) << listening;
    const unsigned short port =
        static_cast<unsigned short>(std::stoi(listening.substr(listening.rfind(':') + 1)));
    NetClient player(port);
    EXPECT_TRUE(player.connected());
    kill(server.pid(), SIGTERM);
    // SIGTERM must be reported to the service manager as STOPPING=1.
    EXPECT_FALSE(notify.receiveContaining("STOPPING=1").empty());
    // Every line carries its priority and no time of its own.
    int lines = 0;
    for (std::string line = server.lineWith(""); !line.empty(); line = server.lineWith("", 2000)) {
        ++lines;
        ASSERT_GE(line.size(), 3u);
        // Each line must open with a journal priority, '<' then a digit 0 to 7 then '>'.
        EXPECT_TRUE(line[0] == '<' && line[1] >= '0' && line[1] <= '7' && line[2] == '>') << line;
        // "Z INFO" would be the end of a UTC timestamp before the level, which journal output must
        // not carry.
        EXPECT_EQ(line.find("Z INFO"), std::string::npos) << line;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(server.wait(), 0);
}

TEST(ServerOperations, MetricsPassPromtoolAndCountTheSeatedHand) {
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--metrics", "127.0.0.1:0"});
    const unsigned short port = listeningPort(server);
    const unsigned short metrics = metricsPort(server);
    ASSERT_NE(port, 0);
    ASSERT_NE(metrics, 0);
    server.drain();
    auto players = seatFour(port);
    const HttpReply reply = httpGet(metrics, "/metrics");
    ASSERT_EQ(reply.status, 200);
    // With four players seated, the gauges must show four connections, four seated players and one
    // desk.
    EXPECT_EQ(sample(reply.body, "cardhall_connections"), 4);
    EXPECT_EQ(sample(reply.body, "cardhall_seated_players"), 4);
    EXPECT_EQ(sample(reply.body, "cardhall_desks"), 1);
    EXPECT_GE(sample(reply.body, "cardhall_hands_started_total"), 1);
    // No connection has been closed for hall idleness, yet the labelled series is present with 0.
    EXPECT_NE(reply.body.find("cardhall_closes_total{reason=\"hall_idle\"} 0"), std::string::npos);
    EXPECT_GE(sample(reply.body, "cardhall_event_loop_lag_seconds"), 0);
    EXPECT_TRUE(promtoolAccepts(reply.body)) << reply.body;
    // /health answers 200 with "serving" while not draining; an unknown path gets 404.
    EXPECT_EQ(httpGet(metrics, "/health").status, 200);
    EXPECT_EQ(httpGet(metrics, "/health").body, "serving\n");
    EXPECT_EQ(httpGet(metrics, "/nothing").status, 404);
}

// SIGTERM during a hand: health says 503, newcomers are refused, whoever has no hand is let go, the
// hand plays on to "over" (the server acts for the silent seats quickly here), then the server exits 0.
TEST(ServerOperations, SigtermLetsTheHandInPlayRunToItsEnd) {
    // A 3 ms turn timeout lets the server play for the silent seats quickly, so the hand reaches
    // "over" within the test.
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--metrics", "127.0.0.1:0", "--turn-timeout", "0.003",
                  "--max-request-rate", "0", "--log-level", "info"});
    const unsigned short port = listeningPort(server);
    const unsigned short metrics = metricsPort(server);
    ASSERT_NE(port, 0);
    ASSERT_NE(metrics, 0);
    NetClient idle(port);  // in the hall, no hand
    // A full round trip places the idle client in the hall before the signal, holding no seat.
    ASSERT_TRUE(idle.send("{\"opt\":\"query\"}") && idle.receiveContaining("\"query\""));
    auto players = seatFour(port);
    kill(server.pid(), SIGTERM);
    // Waiting for the "draining" line makes the health and metrics probes below see the drain
    // already begun.
    ASSERT_FALSE(server.lineWith("draining").empty());
    const HttpReply health = httpGet(metrics, "/health");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "draining\n");
    EXPECT_EQ(sample(httpGet(metrics, "/metrics").body, "cardhall_draining"), 1);
    EXPECT_FALSE(NetClient(port).connected()) << "a newcomer is refused";
    // The connection with no hand must be closed within three seconds, while the seated players
    // are still playing.
    EXPECT_TRUE(idle.closedByPeer(3000)) << "a connection without a hand is let go";
    for (auto& player : players) {
        // Up to 60 s for the hand to run to its end, then each player's connection must be closed.
        EXPECT_TRUE(player->receiveContaining("\"over\"", 60000)) << "the hand runs on to its end";
        EXPECT_TRUE(player->closedByPeer(3000));
    }
    EXPECT_EQ(server.wait(10000), 0);
}

// The drain has a limit, and a second signal does not wait for it.
TEST(ServerOperations, DrainEndsAtItsTimeoutOrASecondSignal) {
    const struct {
        const char* timeout;
        int second;  // 0: none
    } cases[] = {{"0.3", 0}, {"600", SIGTERM}, {"600", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--drain-timeout ") + c.timeout + ", then signal " +
                     std::to_string(c.second));
        Child server({CARDHALL_SERVER_BIN, "--port", "0", "--drain-timeout", c.timeout});
        const unsigned short port = listeningPort(server);
        ASSERT_NE(port, 0);
        auto players = seatFour(port);  // the turn timeout is long: the hand does not end by itself
        kill(server.pid(), SIGTERM);
        ASSERT_FALSE(server.lineWith("draining").empty());
        if (c.second)
            kill(server.pid(), c.second);
        else
            EXPECT_FALSE(server.lineWith("drain timeout: 1 hands still in play").empty());
        // Every case must exit 0 within five seconds.
        EXPECT_EQ(server.wait(5000), 0);
    }
}
