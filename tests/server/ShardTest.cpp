// Several server processes (shards) of one hall on one port, with a real redis-server for the
// hall's online count: how players spread, what every query answers, and what happens when a shard
// or Redis dies.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sys/un.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "Child.h"
#include "NetClient.h"
#include "ServerProbes.h"

using hallserver::testing::Child;
using hallserver::testing::httpGet;
using hallserver::testing::listeningPort;
using hallserver::testing::metricsPort;
using hallserver::testing::NetClient;
using hallserver::testing::promtoolAccepts;
using hallserver::testing::sample;
using hallserver::testing::seatFour;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The full path of an installed program, or empty.
std::string installed(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t colon = std::min(path.find(':', from), path.size());
        const std::string candidate = path.substr(from, colon - from) + "/" + name;
        if (colon > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return std::string();
}

// A loopback port that was free a moment ago.
unsigned short freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

// A redis-server of the test's own on a loopback port, keeping nothing on disk.
std::unique_ptr<Child> startRedis(const std::string& program, unsigned short port) {
    auto redis = std::make_unique<Child>(
        std::vector<std::string>{program, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                                 "--appendonly", "no", "--dir", "/tmp"},
        true);
    if (redis->lineWith("Ready to accept connections", 10000).empty())
        return nullptr;
    redis->drain();
    return redis;
}

// The "online" count of a query answer; -1 when there is none within `timeoutMs`.
int online(NetClient& probe, int timeoutMs = 2000) {
    if (!probe.send("{\"opt\":\"query\"}"))
        return -1;
    const auto reply = probe.receiveContaining("\"query\"", timeoutMs);
    const std::string key = "\"online\":\"";
    const auto at = reply ? reply->find(key) : std::string::npos;
    return at == std::string::npos ? -1 : std::atoi(reply->c_str() + at + key.size());
}

}  // namespace

// Redis and three shards on one port, with probes spread over all three; each test adds its players.
class Shards : public ::testing::Test {
protected:
    static constexpr int kProbes = 30;
    static constexpr int kShards = 3;

    void SetUp() override {
        redisProgram_ = installed("redis-server");
        if (redisProgram_.empty())
            GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
        redisPort_ = freePort();
        redis_ = startRedis(redisProgram_, redisPort_);
        ASSERT_TRUE(redis_) << "redis-server did not start on port " << redisPort_;
        for (int i = 0; i < kShards; ++i) {
            shards_.push_back(std::make_unique<Child>(std::vector<std::string>{
                CARDHALL_SERVER_BIN, "--port", std::to_string(port_), "--reuse-port", "--redis",
                "127.0.0.1:" + std::to_string(redisPort_), "--shard-name", name(i), "--max-per-address", "0",
                "--max-request-rate", "0", "--hall-idle-timeout", "600", "--metrics", "127.0.0.1:0"}));
            if (i == 0)
                port_ = listeningPort(*shards_[0]);
            else
                ASSERT_FALSE(shards_[i]->lineWith("listening on").empty());
            ASSERT_NE(port_, 0);
            metrics_.push_back(metricsPort(*shards_[i]));
            ASSERT_NE(metrics_.back(), 0);
        }
        // The kernel spreads the probes over the shards; each shard's key says how many it holds.
        for (int i = 0; i < kProbes; ++i) {
            probes_.push_back(std::make_unique<NetClient>(port_));
            ASSERT_TRUE(probes_.back()->connected());
        }
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end && shardCounts()[kShards] != kProbes)
            std::this_thread::sleep_for(milliseconds(100));
        probesOn_ = shardCounts();
        ASSERT_EQ(probesOn_[kShards], kProbes);
        for (int i = 0; i < kShards; ++i)
            ASSERT_GT(probesOn_[i], 0) << "no probe on shard " << i;
    }

    static std::string name(int shard) { return "s" + std::to_string(shard + 1); }

    // Each shard's count as Redis has it (-1 when it has none), and their sum last.
    std::vector<int> shardCounts() {
        std::vector<int> counts(kShards + 1, 0);
        redisContext* redis = redisConnect("127.0.0.1", redisPort_);
        for (int i = 0; i < kShards; ++i) {
            auto* reply =
                redis && !redis->err
                    ? static_cast<redisReply*>(redisCommand(redis, "GET cardhall:online:%s", name(i).c_str()))
                    : nullptr;
            counts[i] = reply && reply->type == REDIS_REPLY_STRING ? std::atoi(reply->str) : -1;
            counts[kShards] += std::max(counts[i], 0);
            if (reply)
                freeReplyObject(reply);
        }
        if (redis)
            redisFree(redis);
        return counts;
    }

    // Until every probe still open answers `wanted` in one sweep, or the time is up.
    bool everyProbeAnswers(int wanted, milliseconds within, const std::vector<bool>& skip = {}) {
        const auto end = Clock::now() + within;
        do {
            bool all = true;
            for (std::size_t i = 0; i < probes_.size() && all; ++i)
                all = (i < skip.size() && skip[i]) || online(*probes_[i]) == wanted;
            if (all)
                return true;
            std::this_thread::sleep_for(milliseconds(50));
        } while (Clock::now() < end);
        return false;
    }

    // Until every shard's metrics say its link to Redis is `connected` (1 or 0) and the hall's count
    // it last read there is `total`, or the time is up.
    bool everyShardsRedisLinkIs(int connected, int total, milliseconds within) {
        const auto end = Clock::now() + within;
        do {
            bool all = true;
            for (std::size_t i = 0; i < metrics_.size() && all; ++i) {
                const std::string text = httpGet(metrics_[i], "/metrics").body;
                all = sample(text, "cardhall_redis_connected") == connected &&
                      sample(text, "cardhall_hall_online") == total;
            }
            if (all)
                return true;
            std::this_thread::sleep_for(milliseconds(50));
        } while (Clock::now() < end);
        return false;
    }

    std::string redisProgram_;
    unsigned short redisPort_ = 0;
    unsigned short port_ = 0;
    std::unique_ptr<Child> redis_;
    std::vector<std::unique_ptr<Child>> shards_;
    std::vector<unsigned short> metrics_;  // each shard's metrics port
    std::vector<std::unique_ptr<NetClient>> probes_;
    std::vector<int> probesOn_;
};

TEST_F(Shards, PlayersSpreadOverTheShardsAndEveryQueryAnswersTheHallsCount) {
    ASSERT_TRUE(everyProbeAnswers(kProbes, milliseconds(5000)));
    for (auto& shard : shards_)
        shard->drain();  // the players' lines are not read
    const auto started = Clock::now();
    Child players({CARDHALL_BOT_BIN, "--count", "240", "--port", std::to_string(port_), "--bot-move-time",
                   "0.05,0.1", "--duration", "30"},
                  true);
    EXPECT_TRUE(everyProbeAnswers(kProbes + 240, milliseconds(5000)))
        << "not every shard answered the hall's count within 5 s";
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    RecordProperty("seconds_to_the_hall_count", std::to_string(seconds));
    const std::vector<int> counts = shardCounts();
    int shardsWithPlayers = 0;
    for (int i = 0; i < kShards; ++i)
        shardsWithPlayers += counts[i] - probesOn_[i] > 0 ? 1 : 0;
    EXPECT_GE(shardsWithPlayers, 2) << "the players all landed on one shard";
}

TEST_F(Shards, AKilledShardsPlayersLoseTheConnectionAndItDropsOutOfTheCount) {
    ASSERT_TRUE(everyProbeAnswers(kProbes, milliseconds(5000)));
    kill(shards_[1]->pid(), SIGKILL);
    const auto killedAt = Clock::now();
    EXPECT_NE(shards_[1]->wait(), 0);
    // Its probes are closed; the others answer the count without them within 6 s.
    std::vector<bool> lost(probes_.size(), false);
    int closed = 0;
    for (std::size_t i = 0; i < probes_.size(); ++i) {
        lost[i] = probes_[i]->closedByPeer(0) || online(*probes_[i], 300) < 0;
        closed += lost[i] ? 1 : 0;
    }
    EXPECT_EQ(closed, probesOn_[1]);
    const int left = kProbes - probesOn_[1];
    EXPECT_TRUE(everyProbeAnswers(
        left, milliseconds(6000) - std::chrono::duration_cast<milliseconds>(Clock::now() - killedAt), lost))
        << "the killed shard was still counted 6 s later";
    // And the port keeps taking players: a newcomer lands on a shard still alive.
    NetClient late(port_);
    EXPECT_EQ(online(late), left + 1);
}

// The metrics tell the link's state and the count last read: promtool accepts them; with Redis gone
// they say so and keep the last count; with Redis back, up and right again.
TEST_F(Shards, WithoutRedisQueriesAreAnsweredAtOnceAndTheCountComesBackWithIt) {
    ASSERT_TRUE(everyProbeAnswers(kProbes, milliseconds(5000)));
    EXPECT_TRUE(everyShardsRedisLinkIs(1, kProbes, milliseconds(3000)));
    const std::string scrape = httpGet(metrics_[0], "/metrics").body;
    EXPECT_TRUE(promtoolAccepts(scrape)) << scrape;
    kill(redis_->pid(), SIGKILL);
    redis_->wait();
    // Once a shard knows, it answers its own count, at once.
    EXPECT_TRUE(everyShardsRedisLinkIs(0, kProbes, milliseconds(3000)))
        << "a shard's metrics did not tell that Redis was away";
    for (std::size_t i = 0; i < probes_.size(); ++i) {
        const auto asked = Clock::now();
        const int count = online(*probes_[i]);
        EXPECT_LT(Clock::now() - asked, milliseconds(500)) << "probe " << i;
        EXPECT_GE(count, 1);
        EXPECT_LT(count, kProbes);
    }
    // Redis back on the same port, empty: the hall's count is right again within 8 s.
    redis_ = startRedis(redisProgram_, redisPort_);
    ASSERT_TRUE(redis_) << "redis-server did not start again on port " << redisPort_;
    const auto restarted = Clock::now();
    EXPECT_TRUE(everyProbeAnswers(kProbes, milliseconds(8000)))
        << "the count was not right 8 s after Redis came back";
    EXPECT_TRUE(everyShardsRedisLinkIs(1, kProbes, milliseconds(3000)));
    RecordProperty("seconds_to_the_hall_count",
                   std::to_string(std::chrono::duration<double>(Clock::now() - restarted).count()));
    // One line per outage, not one per retry.
    for (auto& shard : shards_)
        EXPECT_EQ(shard->countLinesWith("queries answer this shard's own count", 500), 1);
}

TEST(ShardPorts, ASecondServerOnAPortNeedsReusePortOnBoth) {
    Child first({CARDHALL_SERVER_BIN, "--port", "0"});
    const unsigned short port = listeningPort(first);
    ASSERT_NE(port, 0);
    Child second({CARDHALL_SERVER_BIN, "--port", std::to_string(port), "--reuse-port"});
    EXPECT_FALSE(second.lineWith("cannot listen on").empty());
    EXPECT_EQ(second.wait(), 1);

    Child a({CARDHALL_SERVER_BIN, "--port", "0", "--reuse-port"});
    const unsigned short shared = listeningPort(a);
    ASSERT_NE(shared, 0);
    Child b({CARDHALL_SERVER_BIN, "--port", std::to_string(shared), "--reuse-port"});
    EXPECT_EQ(listeningPort(b), shared);
    // Without --redis each answers its own count.
    NetClient probe(shared);
    EXPECT_EQ(online(probe), 1);
}

namespace {

// Whether anything accepts a connection on `port` within the time limit.
bool accepting(unsigned short port, int withinMs) {
    const auto end = Clock::now() + milliseconds(withinMs);
    do {
        if (NetClient(port).connected())
            return true;
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < end);
    return false;
}

// Each server of HAProxy's backend `backend` and its state there ("UP", "DOWN" and so on) once a
// check has answered, as HAProxy's own statistics on its stats socket say; empty when it does not
// answer.
std::map<std::string, std::string> proxiedServers(const std::string& statsSocket,
                                                  const std::string& backend) {
    std::map<std::string, std::string> states;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", statsSocket.c_str());
    std::string text;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, "show stat\n", 10, MSG_NOSIGNAL) == 10) {
        char chunk[4096];
        pollfd p{fd, POLLIN, 0};
        for (ssize_t n = 1; n > 0 && ::poll(&p, 1, 2000) > 0;) {
            n = ::read(fd, chunk, sizeof chunk);
            text.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        }
    }
    ::close(fd);
    // CSV under a header line "# pxname,svname,...": the columns are found by name.
    std::istringstream lines(text);
    std::string line;
    std::map<std::string, std::size_t> column;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line.rfind("# ", 0) == 0 ? line.substr(2) : line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        if (line.rfind("# ", 0) == 0) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                column[fields[i]] = i;
            continue;
        }
        const auto field = [&](const char* name) {
            const auto at = column.find(name);
            return at != column.end() && at->second < fields.size() ? fields[at->second] : std::string();
        };
        std::string checked = field("check_status");
        if (checked.rfind("* ", 0) == 0)
            checked.erase(0, 2);  // a check under way
        if (field("pxname") == backend && !checked.empty() && checked.rfind("INI", 0) != 0 &&
            field("svname") != "BACKEND")
            states[field("svname")] = field("status");
    }
    return states;
}

// Until HAProxy's backend `backend` has exactly the servers and states `wanted`, or the time is up.
bool proxyStatesAre(const std::string& statsSocket, const std::string& backend,
                    const std::map<std::string, std::string>& wanted, milliseconds within) {
    const auto end = Clock::now() + within;
    do {
        if (proxiedServers(statsSocket, backend) == wanted)
            return true;
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < end);
    return false;
}

}  // namespace

// Two shards on two ports behind a real HAProxy that checks their health: both take players, and
// once one drains (its health answers 503) every newcomer goes to the other.
TEST(ShardProxy, NewPlayersGoToTheShardThatIsNotDraining) {
    const std::string haproxy = installed("haproxy");
    if (haproxy.empty())
        GTEST_SKIP() << "haproxy is not installed (scripts/install-deps installs it)";
    struct Shard {
        std::unique_ptr<Child> process;
        unsigned short port = 0;
        unsigned short metrics = 0;
    };
    Shard shards[2];
    for (Shard& shard : shards) {
        shard.process = std::make_unique<Child>(std::vector<std::string>{
            CARDHALL_SERVER_BIN, "--port", "0", "--metrics", "127.0.0.1:0", "--max-per-address", "0",
            "--max-request-rate", "0", "--log-level", "info"});
        shard.port = listeningPort(*shard.process);
        shard.metrics = metricsPort(*shard.process);
        ASSERT_NE(shard.port, 0);
        ASSERT_NE(shard.metrics, 0);
    }
    const unsigned short front = freePort();
    const std::string config = "/tmp/cardhall-haproxy." + std::to_string(getpid()) + ".cfg";
    const std::string stats = "/tmp/cardhall-haproxy." + std::to_string(getpid()) + ".sock";
    {
        std::ofstream out(config);
        out << "global\n    maxconn 1000\n    stats socket " << stats
            << " level user\n"
               "defaults\n    mode tcp\n    timeout connect 2s\n    timeout client 1m\n    timeout server "
               "1m\n"
               "    retries 2\n    option redispatch\n"
               "frontend hall\n    bind 127.0.0.1:"
            << front
            << "\n    default_backend shards\n"
               "backend shards\n    balance leastconn\n    option httpchk GET /health\n"
               "    http-check expect status 200\n    default-server check inter 200ms fall 1 rise 1\n"
               "    server a 127.0.0.1:"
            << shards[0].port << " check port " << shards[0].metrics
            << "\n    server b 127.0.0.1:" << shards[1].port << " check port " << shards[1].metrics << "\n";
    }
    struct RemovedAtTheEnd {
        std::string path;
        ~RemovedAtTheEnd() { std::remove(path.c_str()); }
    } statsRemoved{stats};
    Child proxy({haproxy, "-db", "-f", config});
    ASSERT_TRUE(accepting(front, 5000)) << "haproxy did not listen";
    std::remove(config.c_str());
    ASSERT_TRUE(proxyStatesAre(stats, "shards", {{"a", "UP"}, {"b", "UP"}}, milliseconds(5000)))
        << "HAProxy did not check both shards healthy";

    // Both take players: each shard, asked directly, counts its share and the one asking.
    std::vector<std::unique_ptr<NetClient>> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<NetClient>(front));
        ASSERT_GT(online(*players.back()), 0);
    }
    int before[2];
    for (int i = 0; i < 2; ++i) {
        NetClient direct(shards[i].port);
        before[i] = online(direct) - 1;
        EXPECT_GT(before[i], 0) << "shard " << i << " took no player";
    }
    EXPECT_EQ(before[0] + before[1], 8);

    // The first drains with a hand in play, so it stays up and answers 503 for a while.
    auto seated = seatFour(shards[0].port);
    kill(shards[0].process->pid(), SIGTERM);
    ASSERT_FALSE(shards[0].process->lineWith("draining").empty());
    ASSERT_TRUE(proxyStatesAre(stats, "shards", {{"a", "DOWN"}, {"b", "UP"}}, milliseconds(5000)))
        << "HAProxy did not take the draining shard out";
    std::vector<std::unique_ptr<NetClient>> newcomers;
    for (int i = 0; i < 8; ++i) {
        newcomers.push_back(std::make_unique<NetClient>(front));
        EXPECT_GT(online(*newcomers.back()), 0) << "newcomer " << i << " was not served";
    }
    NetClient direct(shards[1].port);
    EXPECT_EQ(online(direct) - 1, before[1] + 8) << "a newcomer went to the draining shard";
}

// A rolling restart on one port. The shard stopped first writes its "draining" line once its
// listener is closed; from then on the kernel gives every newcomer to the other shard, while the
// first's hand in play runs on to its end.
TEST(ShardPorts, ADrainingShardsHandPlaysOnWhileNewcomersGoToTheOther) {
    Child first({CARDHALL_SERVER_BIN, "--port", "0", "--reuse-port", "--metrics", "127.0.0.1:0",
                 "--turn-timeout", "0.02", "--max-request-rate", "0", "--log-level", "info"});
    const unsigned short port = listeningPort(first);
    const unsigned short firstMetrics = metricsPort(first);
    ASSERT_NE(port, 0);
    ASSERT_NE(firstMetrics, 0);
    auto players = seatFour(port);  // the only shard yet: all four sit there
    // The second shares the port once it says it listens; a connection that succeeds before then
    // proves nothing, since the first takes it.
    Child second(
        {CARDHALL_SERVER_BIN, "--port", std::to_string(port), "--reuse-port", "--log-level", "info"});
    ASSERT_EQ(listeningPort(second), port);
    second.drain();
    kill(first.pid(), SIGTERM);
    ASSERT_FALSE(first.lineWith("draining").empty());
    // Nobody is refused or reset: without Redis each shard answers its own count, and the second's
    // counts every newcomer.
    std::vector<std::unique_ptr<NetClient>> newcomers;
    for (int i = 1; i <= 20; ++i) {
        newcomers.push_back(std::make_unique<NetClient>(port));
        ASSERT_TRUE(newcomers.back()->connected()) << "newcomer " << i << " was refused";
        ASSERT_EQ(online(*newcomers.back()), i)
            << "newcomer " << i << " did not land on the shard still serving";
    }
    // All that while the first's hand was in play.
    EXPECT_EQ(sample(httpGet(firstMetrics, "/metrics").body, "cardhall_desks_in_play"), 1);
    for (auto& player : players) {
        EXPECT_TRUE(player->receiveContaining("\"over\"", 60000)) << "the hand runs on to its end";
        EXPECT_TRUE(player->closedByPeer(3000));
    }
    EXPECT_EQ(first.wait(10000), 0);
    for (auto& newcomer : newcomers)
        EXPECT_EQ(online(*newcomer), 20) << "the second shard lost a newcomer";
}
