// The two programs as processes: start-up, signals, options, the bots' figures line.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <thread>

#include "Child.h"
#include "NetClient.h"
#include "protocol/Requests.h"

using hallserver::testing::Child;
using hallserver::testing::listeningPort;
using hallserver::testing::NetClient;

TEST(ServerProcess, StopsCleanlyOnSigintAndSigterm) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Child server({CARDHALL_SERVER_BIN, "--port", "0", "--bots", "--log-level", "info"});
        const unsigned short port = listeningPort(server);
        ASSERT_NE(port, 0);
        NetClient client(port);
        ASSERT_TRUE(client.send("{\"opt\":\"add\"}"));
        ASSERT_TRUE(client.receiveContaining("\"add\""));
        kill(server.pid(), signal);
        EXPECT_EQ(server.wait(), 0);
        EXPECT_TRUE(client.closedByPeer(1000));
    }
}

TEST(ServerProcess, RefusesBadOptionsWithAMessageAndStatus2) {
    // The parser's cases are in OptionsTest; here, that the programs print and exit as they should.
    const struct {
        std::vector<std::string> argv;
        const char* message;
    } cases[] = {
        {{CARDHALL_SERVER_BIN, "--port", "70000"}, "cardhall-server: bad value for --port: '70000'"},
        {{CARDHALL_SERVER_BIN, "--max-request-rate", "fast"},
         "cardhall-server: bad value for --max-request-rate: 'fast'"},
        {{CARDHALL_SERVER_BIN, "--frobnicate"}, "cardhall-server: unknown option --frobnicate"},
        {{CARDHALL_BOT_BIN, "--count", "0"}, "cardhall-bot: bad value for --count: '0'"},
        {{CARDHALL_BOT_BIN, "--port"}, "cardhall-bot: --port needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Child child(c.argv);
        EXPECT_EQ(child.lineWith(c.message, 5000), std::string(c.message) + " (try --help)");
        EXPECT_EQ(child.wait(), 2);
    }
}

// Two friends on a server with bots, run as the README says: the second joins four seconds after
// the first, before either is ready. They sit at one desk as partners, and once both are ready the
// bots take the other two seats and the hand is dealt.
TEST(ServerProcess, TwoFriendsJoiningSecondsApartPlayAsPartnersWithTwoBots) {
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--bots"});
    const unsigned short port = listeningPort(server);
    ASSERT_NE(port, 0);
    server.drain();
    NetClient first(port), second(port);
    ASSERT_TRUE(first.send("{\"opt\":\"add\"}"));
    const auto firstSeat = first.receiveContaining("\"add\"");
    ASSERT_TRUE(firstSeat);
    EXPECT_NE(firstSeat->find("\"desk\":\"1\",\"site\":\"0\""), std::string::npos) << *firstSeat;
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(second.send("{\"opt\":\"add\"}"));
    const auto secondSeat = second.receiveContaining("\"add\"");
    ASSERT_TRUE(secondSeat);
    EXPECT_NE(secondSeat->find("\"desk\":\"1\",\"site\":\"2\""), std::string::npos) << *secondSeat;
    ASSERT_TRUE(first.send(makeReadyRequest(1, 0)));
    ASSERT_TRUE(second.send(makeReadyRequest(1, 2)));
    // The desk as the last "change" before the deal shows it: the friends at 0 and 2, bots at 1 and 3.
    std::string lastChange;
    bool dealt = false;
    while (auto body = first.receive(10000)) {
        if (body->find("\"start\"") != std::string::npos) {
            dealt = true;
            break;
        }
        if (body->find("\"change\"") != std::string::npos)
            lastChange = *body;
    }
    ASSERT_TRUE(dealt) << "no hand was dealt; the last change: " << lastChange;
    EXPECT_TRUE(second.receiveContaining("\"start\"", 5000));
    rapidjson::Document change;
    change.Parse(lastChange.c_str());
    ASSERT_TRUE(change.IsObject() && change.HasMember("info") && change["info"].IsArray()) << lastChange;
    const std::string bot = "机器人";
    for (rapidjson::SizeType site = 0; site < 4; ++site) {
        const std::string name = change["info"][site]["name"].GetString();
        EXPECT_EQ(name.compare(0, bot.size(), bot) == 0, site % 2 == 1) << "seat " << site << ": " << name;
    }
}

TEST(ServerProcess, BotProgramPlaysAndPrintsItsFigures) {
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--seed", "5", "--log-level", "info",
                  "--max-request-rate", "0"});
    const unsigned short port = listeningPort(server);
    ASSERT_NE(port, 0);
    Child bots({CARDHALL_BOT_BIN, "--count", "4", "--port", std::to_string(port), "--bot-move-time",
                "0.001,0.002", "--duration", "5"},
               true);
    const std::string figures = bots.lineWith("players=", 20000);
    ASSERT_FALSE(figures.empty());
    EXPECT_NE(figures.find("players=4 connected=4 failed=0 protocol_errors=0"), std::string::npos) << figures;
    EXPECT_EQ(figures.find("hands=0 "), std::string::npos) << figures;
    EXPECT_NE(figures.find("latency_p99_ms="), std::string::npos) << figures;
    EXPECT_EQ(bots.wait(), 0);
}

TEST(ServerProcess, AtTheDescriptorLimitRefusesCleanlyWithoutSpinning) {
#if CARDHALL_UBSAN
    // UndefinedBehaviorSanitizer probes memory through a pipe when it first checks a dynamic type;
    // in a process with no descriptor left that probe fails and the check reports a false fault.
    GTEST_SKIP() << "UndefinedBehaviorSanitizer needs a free descriptor for its type checks";
#endif
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--max-per-address", "0"}, false, 40);
    const unsigned short port = listeningPort(server);
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<NetClient>> clients;
    for (int i = 0; i < 80; ++i)
        clients.push_back(std::make_unique<NetClient>(port));
    // Those beyond what the server can hold are closed, not left waiting; one line says so.
    const int lines = server.countLinesWith("out of descriptors", 1500);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2) << "refusals are logged at most once a second";
    int served = 0, closed = 0;
    for (auto& client : clients) {
        if (client->closedByPeer(0))
            ++closed;
        else if (client->send("{\"opt\":\"query\"}") && client->receiveContaining("\"query\"", 1000))
            ++served;
    }
    EXPECT_GT(served, 20);
    EXPECT_EQ(served + closed, 80);
    // Nothing spins while the process stays at its limit.
    const double cpu = server.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(server.cpuSeconds() - cpu, 0.2);
    // Places freed are taken again.
    clients.clear();
    NetClient late(port);
    EXPECT_TRUE(late.send("{\"opt\":\"query\"}") && late.receiveContaining("\"query\""));
}

namespace {

// The "online" count of a query answer, or -1.
int onlineCount(NetClient& probe) {
    if (!probe.send("{\"opt\":\"query\"}"))
        return -1;
    const auto reply = probe.receiveContaining("\"query\"", 2000);
    const std::string key = "\"online\":\"";
    const auto at = reply ? reply->find(key) : std::string::npos;
    return at == std::string::npos ? -1 : std::atoi(reply->c_str() + at + key.size());
}

bool waitForOnline(NetClient& probe, int wanted, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (onlineCount(probe) == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

TEST(ServerProcess, KilledBotProcessFreesAllItsSeatsAndOtherDesksPlayOn) {
    Child server({CARDHALL_SERVER_BIN, "--port", "0", "--seed", "3", "--max-per-address", "0",
                  "--max-request-rate", "0", "--log-level", "info"});
    const std::string port = std::to_string(listeningPort(server));
    ASSERT_NE(port, "0");
    server.drain();
    NetClient probe(static_cast<unsigned short>(std::stoi(port)));
    // 500 players fill desks 1 to 125; then 8 more sit at 126 and 127.
    Child crowd({CARDHALL_BOT_BIN, "--count", "500", "--port", port, "--bot-move-time", "0.05,0.1"}, true);
    ASSERT_TRUE(waitForOnline(probe, 501, 30)) << "the 500 did not connect";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // their "add" requests
    const std::string latencies = "/tmp/cardhall_kill_test." + std::to_string(getpid());
    const auto othersStarted = std::chrono::steady_clock::now();
    // The eight play until told to stop (the duration only bounds a test that fails early), so that
    // a slow build's server, still closing the 500 connections, does not see them go first.
    Child others({CARDHALL_BOT_BIN, "--count", "8", "--port", port, "--bot-move-time", "0.005,0.01",
                  "--duration", "60", "--latency-file", latencies},
                 true);
    ASSERT_TRUE(waitForOnline(probe, 509, 10));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(crowd.pid(), SIGKILL);
    const auto killedAt = std::chrono::steady_clock::now();
    crowd.wait();
    EXPECT_TRUE(waitForOnline(probe, 9, 10)) << "connections of the killed process are still counted";
    // Every seat of the 500 is free again: a newcomer gets the first seat of desk 1.
    ASSERT_TRUE(probe.send("{\"opt\":\"add\"}"));
    const auto seat = probe.receiveContaining("\"add\"");
    ASSERT_TRUE(seat);
    EXPECT_NE(seat->find("\"desk\":\"1\""), std::string::npos) << *seat;
    EXPECT_NE(seat->find("\"site\":\"0\""), std::string::npos) << *seat;
    // The other eight played on, without a failure, well after the kill.
    std::this_thread::sleep_until(killedAt + std::chrono::seconds(3));
    kill(others.pid(), SIGTERM);
    const std::string figures = others.lineWith("players=", 20000);
    EXPECT_NE(figures.find("players=8 connected=8 failed=0 protocol_errors=0"), std::string::npos) << figures;
    EXPECT_EQ(others.wait(), 0);
    const long long killedMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(killedAt - othersStarted).count();
    std::ifstream in(latencies);
    long long sent = 0, latency = 0, movesAfter = 0;
    while (in >> sent >> latency)
        movesAfter += sent > killedMicros + 1000000 ? 1 : 0;
    std::remove(latencies.c_str());
    EXPECT_GT(movesAfter, 20) << "moves of the other desks more than a second after the kill";
}
