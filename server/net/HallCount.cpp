#include "net/HallCount.h"

#include <hiredis/hiredis.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Log.h"

namespace hallserver {

namespace {

// Every shard's count lives under this prefix followed by the shard's name.
constexpr const char* kKeyPrefix = "cardhall:online:";
// How often the loop hands the shard's count to the thread.
constexpr auto kPublishEvery = std::chrono::milliseconds(250);
// How long a connect or a command may take before Redis counts as away.
constexpr timeval kRedisTimeout = {1, 0};
// Pauses between attempts to reach Redis: doubling from the first to the last.
constexpr auto kFirstRetry = std::chrono::milliseconds(500);
constexpr auto kLastRetry = std::chrono::milliseconds(2000);

struct ReplyFree {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

Reply command(redisContext* redis, const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& word : words) {
        argv.push_back(word.data());
        lengths.push_back(word.size());
    }
    return Reply(static_cast<redisReply*>(
        redisCommandArgv(redis, static_cast<int>(argv.size()), argv.data(), lengths.data())));
}

std::string defaultShardName() {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::snprintf(host, sizeof host, "localhost");
    return std::string(host) + ":" + std::to_string(getpid());
}

}  // namespace

bool isShardName(const std::string& name) {
    if (name.empty() || name.size() > 100)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
}

HallCount::HallCount(asio::io_context& io, HallCountConfig config, std::function<std::size_t()> ownCount)
    : config_(std::move(config)), ownCount_(std::move(ownCount)), publishTimer_(io) {
    if (config_.shardName.empty())
        config_.shardName = defaultShardName();
    key_ = kKeyPrefix + config_.shardName;
    pattern_ = std::string(kKeyPrefix) + "*";
}

HallCount::~HallCount() {
    stop();
}

void HallCount::start() {
    LOG_INFO("online count shared through redis %s:%u as %s", config_.host.c_str(),
             static_cast<unsigned>(config_.port), key_.c_str());
    publish();
    thread_ = std::thread([this] { run(); });
}

void HallCount::stop() {
    publishTimer_.cancel();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void HallCount::publish() {
    own_.store(ownCount_(), std::memory_order_relaxed);
    publishTimer_.expires_after(kPublishEvery);
    publishTimer_.async_wait([this](const asio::error_code& ec) {
        if (!ec)
            publish();
    });
}

void HallCount::run() {
    const auto halfInterval = config_.interval / 2;
    auto retry = kFirstRetry;
    auto next = std::chrono::steady_clock::now();
    bool write = true;  // on a fresh connection, and every other round
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        bool ok = redis_ != nullptr;
        if (!ok) {
            ok = connect();
            write = true;
        }
        ok = ok && exchange(write);
        lock.lock();
        if (ok) {
            retry = kFirstRetry;
            write = !write;
            next += halfInterval;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;  // a slow round is not made up with a burst
            wake_.wait_until(lock, next, [this] { return stopping_; });
        } else {
            wake_.wait_for(lock, retry, [this] { return stopping_; });
            retry = std::min(retry * 2, kLastRetry);
            next = std::chrono::steady_clock::now();
        }
    }
    lock.unlock();
    if (redis_) {
        // Gone from the hall's count now rather than when the key expires.
        command(redis_, {"DEL", key_});
        redisFree(redis_);
        redis_ = nullptr;
    }
}

bool HallCount::connect() {
    redis_ = redisConnectWithTimeout(config_.host.c_str(), config_.port, kRedisTimeout);
    if (!redis_ || redis_->err || redisSetTimeout(redis_, kRedisTimeout) != REDIS_OK) {
        disconnect(redis_ ? redis_->errstr : "out of memory");
        return false;
    }
    if (downLogged_ || !everConnected_)
        LOG_INFO("redis %s:%u: connected; queries answer the hall's count", config_.host.c_str(),
                 static_cast<unsigned>(config_.port));
    everConnected_ = true;
    downLogged_ = false;
    connected_.store(true, std::memory_order_release);
    return true;
}

bool HallCount::exchange(bool write) {
    if (write) {
        const std::size_t own = own_.load(std::memory_order_relaxed);
        Reply set =
            command(redis_, {"SET", key_, std::to_string(own), "EX", std::to_string(config_.expirySeconds)});
        if (!set || set->type == REDIS_REPLY_ERROR) {
            disconnect(set ? set->str : redis_->errstr);
            return false;
        }
        written_ = own;
    }
    // Every shard's key, then their counts: a few keys, read in one or two round trips each.
    std::vector<std::string> mget{"MGET"};
    std::string cursor = "0";
    do {
        Reply scan = command(redis_, {"SCAN", cursor, "MATCH", pattern_, "COUNT", "1000"});
        if (!scan || scan->type != REDIS_REPLY_ARRAY || scan->elements != 2 ||
            scan->element[0]->type != REDIS_REPLY_STRING || scan->element[1]->type != REDIS_REPLY_ARRAY) {
            disconnect(!scan                             ? redis_->errstr
                       : scan->type == REDIS_REPLY_ERROR ? scan->str
                                                         : "bad SCAN reply");
            return false;
        }
        cursor.assign(scan->element[0]->str, scan->element[0]->len);
        const redisReply* keys = scan->element[1];
        for (std::size_t i = 0; i < keys->elements; ++i) {
            if (keys->element[i]->type == REDIS_REPLY_STRING)
                mget.emplace_back(keys->element[i]->str, keys->element[i]->len);
        }
    } while (cursor != "0");
    std::size_t sum = 0;
    if (mget.size() > 1) {
        Reply counts = command(redis_, mget);
        if (!counts || counts->type != REDIS_REPLY_ARRAY) {
            disconnect(!counts                             ? redis_->errstr
                       : counts->type == REDIS_REPLY_ERROR ? counts->str
                                                           : "bad MGET reply");
            return false;
        }
        for (std::size_t i = 0; i < counts->elements; ++i) {
            // A key that expired between the two commands reads as nil; anything not a count, as 0.
            if (counts->element[i]->type == REDIS_REPLY_STRING)
                sum += std::strtoull(counts->element[i]->str, nullptr, 10);
        }
    }
    others_.store(sum > written_ ? sum - written_ : 0, std::memory_order_relaxed);
    lastReadTotal_.store(sum, std::memory_order_relaxed);
    return true;
}

void HallCount::disconnect(const char* why) {
    others_.store(0, std::memory_order_relaxed);
    // Released after the sum is cleared: whoever sees the link down answers the shard's own count.
    connected_.store(false, std::memory_order_release);
    if (!downLogged_) {
        // Once per outage: the retries that follow are silent until Redis answers again.
        LOG_WARN("redis %s:%u: %s; queries answer this shard's own count until it is back",
                 config_.host.c_str(), static_cast<unsigned>(config_.port), why ? why : "no answer");
        downLogged_ = true;
    }
    if (redis_) {
        redisFree(redis_);
        redis_ = nullptr;
    }
}

}  // namespace hallserver
