// The server's state: connections, the lobby of desks and the one timer heap. Each desk keeps its
// own seats, hand and timers (see Desk); the flow of each hand is the rules model's.
//
// It knows nothing of sockets or clocks: the network layer reports connections, request bodies and
// the time, and receives the frames to send through a Sink. Everything runs on one thread.
#pragma once

#include <deque>
#include <functional>
#include <queue>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Desk.h"
#include "core/SecureRandom.h"
#include "core/ServerTypes.h"
#include "rules/Rng.h"

namespace hallserver {

class BotThinker;
struct BotAnswer;

class GameServer : private DeskHost {
public:
    GameServer(const ServerConfig& config, Sink& sink);

    // Where the bots think. Without one (tests, or the simple bot) a bot decides at the start of its
    // turn, on the caller's thread. With one, the strong bot's decision is made there and must be
    // handed back with botMovesReady() before the bot's move time is up; otherwise the bot makes the
    // planner's move.
    void setThinker(BotThinker* thinker) { thinker_ = thinker; }
    void botMovesReady(std::vector<BotAnswer> answers);
    // Desks whose bot on turn is still waiting for its decision (a scan of the desks).
    std::size_t botsThinking() const;
    // Bots' moves made by the planner because the decision was not back in time (a scan too).
    std::uint64_t botMovesLate() const;

    void connect(ConnId id, Micros now);
    // Handles one request body. False when it is not JSON: the caller closes the connection and
    // then reports the disconnect.
    bool receive(ConnId id, const char* data, std::size_t size, Micros now);
    void disconnect(ConnId id, Micros now);
    // Runs every timer that is due at `now`.
    void advance(Micros now);
    // The earliest pending timer (it may turn out to have been cancelled), or kNoDeadline.
    Micros nextDeadline() const;
    // Timer entries queued, outdated ones included (they should stay a few per desk).
    std::size_t pendingTimers() const { return timers_.size(); }

    // From now on no hand begins, and every connection without a hand in play is dismissed through
    // the sink: at once, or when its hand ends.
    void drain();
    bool draining() const { return draining_; }

    std::size_t online() const { return conns_.size(); }
    std::size_t seatedPlayers() const { return seatedPlayers_; }
    std::size_t desksOpen() const { return desksOpen_; }  // desks with anyone seated
    // What a "query" answers, given this server's own count: the hall's count when several servers
    // share one hall. Without it, the own count.
    void setOnlineCount(std::function<std::size_t(std::size_t own)> count) {
        onlineCount_ = std::move(count);
    }
    std::size_t desksInPlay() const { return playing_; }
    std::uint64_t handsCompleted() const { return handsCompleted_; }
    std::uint64_t handsStarted() const { return handsStarted_; }
    std::uint64_t handsVoided() const { return handsVoided_; }  // ended by a "run"
    std::uint64_t moves() const { return moves_; }              // requests that reached a desk
    std::uint64_t seatsHeld() const { return seatsHeld_; }      // connections lost during a hand
    std::uint64_t seatsResumed() const { return seatsResumed_; }

    // Where a connection sits: desk number (from 1) and seat, or -1 and -1.
    std::pair<int, int> seatOf(ConnId id) const;

private:
    struct Timer {
        Micros at;
        std::uint64_t order;
        std::uint32_t desk;
        std::uint32_t gen;
        DeskTimer kind;
        bool operator>(const Timer& other) const {
            return at != other.at ? at > other.at : order > other.order;
        }
    };
    struct Conn {
        int desk = -1;  // index into desks_
        int site = -1;
        std::uint64_t serial = 0;
    };

    void handleAdd(ConnId id, Conn& conn, Micros now);
    void handleResume(ConnId id, Conn& conn, const std::string& token, Micros now);
    bool ownsSeat(const Conn& conn, int desk, int site) const;
    Desk& deskOf(const Conn& conn) { return desks_[static_cast<std::size_t>(conn.desk)]; }
    static int indexOf(const Desk& desk) { return desk.number() - 1; }

    // DeskHost
    void send(ConnId id, const Frame& frame) override { sink_.send(id, frame); }
    void unseated(ConnId id, Micros now) override;
    void schedule(const Desk& desk, DeskTimer kind, std::uint32_t gen, Micros at) override;
    void joinableChanged(const Desk& desk) override;
    rules::Deal deal() override;
    Micros botMoveTime() override;
    std::string botName() override;
    bool thinkForBot(const Desk& desk, std::uint64_t ticket, const bots::SeatView& view,
                     std::vector<int>& move) override;
    std::string newToken(const Desk& desk) override;
    void tokenRetired(const std::string& token) override { tokens_.erase(token); }
    void handStarted(const Desk& desk) override;
    void handEnded(const Desk& desk, bool finished) override;
    bool handsMayStart() const override { return !draining_; }

    ServerConfig config_;
    Sink& sink_;
    BotThinker* thinker_ = nullptr;
    std::uint64_t botDecisions_ = 0;  // numbers each decision's seed
    // Seeded: the deals and the bots' thinking times, in the order they are asked for. Otherwise
    // only the thinking times, and the deals come from the secure source.
    rules::Rng rng_;
    SecureRandom secure_;
    std::unordered_map<ConnId, Conn> conns_;
    // Every seat's token that can still take it back, and the desk index of that seat.
    std::unordered_map<std::string, int> tokens_;
    std::deque<Desk> desks_;  // desk number n at index n - 1; a deque keeps references stable
    std::set<int> joinable_;  // desk indices with a free seat and no hand in progress
    std::vector<char> open_;  // per desk index: anyone seated there
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    std::uint64_t timerOrder_ = 0;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t botSerial_ = 1;
    bool draining_ = false;
    std::size_t seatedPlayers_ = 0;
    std::size_t desksOpen_ = 0;
    std::size_t playing_ = 0;
    std::uint64_t handsCompleted_ = 0;
    std::uint64_t handsStarted_ = 0;
    std::uint64_t handsVoided_ = 0;
    std::uint64_t moves_ = 0;
    std::function<std::size_t(std::size_t)> onlineCount_;
    std::uint64_t seatsHeld_ = 0;
    std::uint64_t seatsResumed_ = 0;
};

}  // namespace hallserver
