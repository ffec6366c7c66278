// The hall's online count when several server processes (shards) serve one hall: each shard writes
// its own connection count to Redis under a key of its own that expires, and reads the sum of all.
//
// Redis is spoken to by a thread of its own with the blocking client and its timeouts, so the event
// loop never waits on it: the loop hands the shard's count over every quarter second and reads the
// others' sum back, both through atomics. While Redis cannot be reached the others' sum is 0, so a
// query answers the shard's own count; the thread reconnects with a growing pause.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct redisContext;

namespace hallserver {

struct HallCountConfig {
    std::string host;  // Redis; empty: no shared count
    unsigned short port = 0;
    std::string shardName;  // empty: this host's name and the process id
    // How often the count is written; the sum is read twice as often, so that a shard that died
    // drops out of every shard's answer soon after its key expires.
    std::chrono::milliseconds interval{1000};
    int expirySeconds = 5;  // a shard that stops writing drops out after this
    bool enabled() const { return !host.empty(); }
};

// A shard's name must be printable, without spaces, at most 100 bytes: it is part of a key and of
// log lines.
bool isShardName(const std::string& name);

class HallCount {
public:
    // `ownCount` is asked on the loop's thread for the shard's count.
    HallCount(asio::io_context& io, HallCountConfig config, std::function<std::size_t()> ownCount);
    ~HallCount();
    HallCount(const HallCount&) = delete;
    HallCount& operator=(const HallCount&) = delete;

    void start();
    // Ends the thread and removes the shard's key (when Redis is there), so that the hall's count
    // drops at once rather than when the key expires. Blocks for at most about a second.
    void stop();

    // The hall's count for a shard that has `own` connections now; `own` while Redis is away.
    std::size_t total(std::size_t own) const { return own + others_.load(std::memory_order_relaxed); }
    // For the metrics: whether the link to Redis is up, and the sum of every shard's count as last
    // read there (the last one read while Redis is away).
    bool connected() const { return connected_.load(std::memory_order_acquire); }
    std::size_t lastReadTotal() const { return lastReadTotal_.load(std::memory_order_relaxed); }
    const std::string& key() const { return key_; }

private:
    void publish();
    void run();
    bool connect();
    // Writes the shard's count (when `write`) and reads the others' sum.
    bool exchange(bool write);
    void disconnect(const char* why);

    HallCountConfig config_;
    std::string key_;
    std::string pattern_;
    std::function<std::size_t()> ownCount_;
    asio::steady_timer publishTimer_;
    std::atomic<std::size_t> own_{0};
    std::atomic<std::size_t> others_{0};
    std::atomic<bool> connected_{false};
    std::atomic<std::size_t> lastReadTotal_{0};
    // The thread's own state below.
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    redisContext* redis_ = nullptr;
    std::size_t written_ = 0;  // the shard's count as Redis has it
    bool everConnected_ = false;
    bool downLogged_ = false;
};

}  // namespace hallserver
