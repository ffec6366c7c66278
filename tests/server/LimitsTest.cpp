// The server's limits on loopback: silent, slow, idle and hasty connections are closed in time and
// never lock honest players out. Hostile clients come from other loopback addresses (127.0.0.2 and
// on), so that the cap per address does not touch the honest ones; the tests of that cap count
// loopback peers, which the server otherwise spares. Timeouts are made short.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "NetClient.h"
#include "ServerThread.h"
#include "net/TcpServer.h"
#include "protocol/Requests.h"

using namespace hallserver;
using hallserver::testing::NetClient;
using hallserver::testing::ServerThread;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kQuery = "{\"opt\":\"query\"}";

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds from a query to its answer, or a large figure when there is none.
double queryRoundTrip(NetClient& client) {
    const auto start = Clock::now();
    if (!client.send(kQuery) || !client.receiveContaining("\"query\"", 3000))
        return 1e9;
    return millisSince(start);
}

std::size_t closedCount(std::vector<std::unique_ptr<NetClient>>& clients) {
    return static_cast<std::size_t>(
        std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->closedByPeer(0); }));
}

}  // namespace

TEST(ServerLimits, SilentConnectionsFromOneAddressLockNobodyOutAndAreClosedInTime) {
    NetConfig net;  // the defaults, but for a short handshake timeout and loopback peers capped
    net.handshakeTimeout = kSecond;
    net.loopbackUncapped = false;
    ServerThread s(net);
    std::vector<std::unique_ptr<NetClient>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<NetClient>(s.port(), 0, "127.0.0.2"));
        ASSERT_TRUE(silent.back()->connected()) << i;
    }
    NetClient honest(s.port(), 0, "127.0.0.3");
    EXPECT_LT(queryRoundTrip(honest), 1000) << "an honest player was kept waiting";
    // Beyond the 32 of one address, closed at once; the 32 when their first request is late.
    EXPECT_TRUE(s.waitUntil([&] { return s.server->connections() <= 33; }, 2));
    EXPECT_GE(closedCount(silent), 200u - net.maxPerAddress);
    EXPECT_TRUE(s.waitUntil([&] { return s.server->connections() == 1; }, 5));
    EXPECT_EQ(closedCount(silent), 200u);
    const NetStats stats = s.call([&] { return s.server->stats(); });
    EXPECT_EQ(stats.refused, 200u - net.maxPerAddress);
    EXPECT_EQ(stats.timedOut, net.maxPerAddress);
    EXPECT_LT(queryRoundTrip(honest), 1000) << "the honest player was closed with them";
    // The address's places are free again.
    NetClient again(s.port(), 0, "127.0.0.2");
    EXPECT_LT(queryRoundTrip(again), 1000);
}

// Connections from this machine (any 127.x.y.z) are not held to the cap per address; the other
// limits still hold for them.
TEST(ServerLimits, LoopbackPeersAreSparedTheCapPerAddress) {
    const struct {
        std::size_t maxConnections;
        std::size_t open;  // of the 40 connections from one loopback address
    } cases[] = {{20000, 40}, {25, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxConnections);
        NetConfig net;
        net.maxPerAddress = 4;
        net.maxConnections = c.maxConnections;
        ServerThread s(net);
        std::vector<std::unique_ptr<NetClient>> clients;
        for (int i = 0; i < 40; ++i)
            clients.push_back(std::make_unique<NetClient>(s.port(), 0, "127.0.0.2"));
        EXPECT_TRUE(s.waitUntil(
            [&] { return s.server->connections() == c.open && s.server->stats().refused == 40 - c.open; },
            2));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(closedCount(clients), 40 - c.open);
    }
}

TEST(ServerLimits, RequestsThatDoNotCompleteInTimeAreCutOff) {
    NetConfig net;
    net.handshakeTimeout = kSecond;
    ServerThread s(net);
    const std::string query = NetClient::frame(kQuery);
    struct Case {
        const char* what;
        bool answerFirst;        // a first query answered before the slow part
        std::string sentAtOnce;  // then these bytes
        int dripIntervalMs;      // then the query one byte at a time (0: not at all)
        bool closes;
    } cases[] = {
        {"silent from the start", false, "", 0, true},
        {"first request never complete", false, query.substr(0, 6), 0, true},
        {"later request never complete", true, query.substr(0, 3), 0, true},
        {"request dripped one byte a second", true, "", 1000, true},
        {"request in pieces, well in time", true, "", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClient client(s.port(), 0, "127.0.0.2");
        if (c.answerFirst) {
            ASSERT_LT(queryRoundTrip(client), 1000);
        }
        const auto start = Clock::now();
        client.sendRaw(c.sentAtOnce);
        bool closed = false;
        for (std::size_t at = 0; c.dripIntervalMs > 0 && at < query.size() && !closed; ++at) {
            client.sendRaw(query.substr(at, 1));
            if (c.closes)
                closed = client.closedByPeer(c.dripIntervalMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(c.dripIntervalMs));
        }
        if (c.closes) {
            EXPECT_TRUE(closed || client.closedByPeer(3000));
            EXPECT_GT(millisSince(start), 800) << "closed before its time";
            EXPECT_LT(millisSince(start), 4000);
        } else {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(client.receiveContaining("\"query\"")) << "the slow but timely request was lost";
        }
    }
    // A client whose requests are each quick lives as long as it likes, past the deadline.
    NetClient steady(s.port(), 0, "127.0.0.3");
    for (int i = 0; i < 6; ++i) {
        EXPECT_LT(queryRoundTrip(steady), 1000) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

TEST(ServerLimits, SilenceInTheHallClosesButASeatKeepsTheDesksTimers) {
    NetConfig net;
    net.hallIdleTimeout = kSecond;
    ServerConfig game;
    game.idleTimeout = 3 * kSecond;  // the desk's own idle clock
    ServerThread s(net, game);
    NetClient talking(s.port()), quiet(s.port()), seated(s.port());
    ASSERT_LT(queryRoundTrip(quiet), 1000);
    ASSERT_TRUE(seated.send("{\"opt\":\"add\"}"));
    ASSERT_TRUE(seated.receiveContaining("\"add\""));
    const auto start = Clock::now();
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(queryRoundTrip(talking), 1000) << "a player asking every 0.4 s was closed";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_TRUE(quiet.closedByPeer(0)) << "silent in the hall for " << millisSince(start) << " ms";
    EXPECT_FALSE(seated.closedByPeer(0)) << "a seated player was closed for silence";
    // The desk closes after its own idle time; back in the hall the idle clock starts from there.
    ASSERT_TRUE(seated.receiveContaining("\"timeout\"", 5000));
    EXPECT_FALSE(seated.closedByPeer(700)) << "closed at once on leaving the desk";
    EXPECT_TRUE(seated.closedByPeer(2000));
}

TEST(ServerLimits, RequestRateAllowsBurstsAndClosesFloods) {
    NetConfig net;
    net.maxRequestRate = 20;
    ServerThread s(net);
    struct Case {
        const char* what;
        int requests;
        int intervalMs;
        bool closes;
        std::string body = kQuery;
    } cases[] = {
        {"a burst of twice the rate at once", 40, 0, false},
        {"just under the rate, past the burst", 60, 55, false},
        {"more than the burst at once", 60, 0, true},
        // Guessing at seats' tokens is held to the same rate: an unknown token is a request too.
        {"guessed tokens, more than the burst at once", 60, 0, true,
         makeResumeRequest("AAAAAAAAAAAAAAAAAAAAAA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClient client(s.port(), 0, "127.0.0.2");
        bool sent = true;
        for (int i = 0; i < c.requests && sent; ++i) {
            sent = client.send(c.body);
            if (c.intervalMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.intervalMs));
        }
        if (c.closes) {
            EXPECT_TRUE(!sent || client.closedByPeer());
        } else {
            int answers = 0;
            while (answers < c.requests && client.receiveContaining("\"query\"", 2000))
                ++answers;
            EXPECT_EQ(answers, c.requests);
        }
    }
}

TEST(ServerLimits, FloodingConnectionsAreClosedWhileHonestRepliesStayQuick) {
    ServerThread s;  // the default rate
    std::atomic<bool> done{false};
    std::atomic<int> floods{0}, floodsClosed{0};
    std::thread flooder([&] {
        std::string batch;
        for (int i = 0; i < 200; ++i)
            batch += NetClient::frame(kQuery);
        while (!done) {
            NetClient hasty(s.port(), 0, "127.0.0.4");
            ++floods;
            bool open = true;
            for (int round = 0; round < 50 && open; ++round)
                open = hasty.sendRaw(batch);
            if (!open || hasty.closedByPeer(2000))
                ++floodsClosed;
        }
    });
    std::vector<double> times;
    NetClient honest(s.port(), 0, "127.0.0.5");
    for (int i = 0; i < 40; ++i) {
        times.push_back(queryRoundTrip(honest));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    done = true;
    flooder.join();
    EXPECT_GT(floods.load(), 1);
    EXPECT_EQ(floodsClosed.load(), floods.load());
    EXPECT_GT(s.call([&] { return s.server->stats().flooding; }), 0u);
    // Loosely: the median, since the machine is shared. Figures belong in the benchmarks.
    std::nth_element(times.begin(), times.begin() + 20, times.end());
    EXPECT_LT(times[20], 50.0) << "median reply time of the honest player, ms";
    EXPECT_LT(*std::max_element(times.begin(), times.end()), 1000.0);
}
