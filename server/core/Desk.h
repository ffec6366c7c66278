// One desk of the hall: its four seats and their readiness, the hand in play (whose flow the rules
// model decides), what the desk's players are told, and the desk's own timers (the turn, the idle
// desk, the bots' arrival). The hall around it keeps the connections and the one timer heap.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bots/SeatView.h"
#include "core/ServerTypes.h"
#include "rules/Deal.h"
#include "rules/HandFlow.h"

namespace hallserver {

class Desk;

enum class DeskTimer : std::uint8_t { Turn, Idle, Fill };

// What a desk asks of the hall that holds it. None of these may call back into the desk.
class DeskHost {
public:
    virtual ~DeskHost() = default;
    virtual void send(ConnId id, const Frame& frame) = 0;
    // The connection no longer sits at this desk (it left, or the desk closed).
    virtual void unseated(ConnId id, Micros now) = 0;
    // Queues a timer entry for the desk; it comes back through Desk::timerFired.
    virtual void schedule(const Desk& desk, DeskTimer kind, std::uint32_t gen, Micros at) = 0;
    // Whether the desk takes newcomers (a free seat, no hand in play) may have changed.
    virtual void joinableChanged(const Desk& desk) = 0;
    virtual rules::Deal deal() = 0;
    virtual Micros botMoveTime() = 0;
    virtual std::string botName() = 0;
    // Asks for the move of the bot on turn. True with `move` filled when it is decided at once;
    // otherwise the answer comes back later through Desk::botDecided with `ticket`.
    virtual bool thinkForBot(const Desk& desk, std::uint64_t ticket, const bots::SeatView& view,
                             std::vector<int>& move) = 0;
    // A fresh secret for a seat given to a connection, and the end of one (the seat was freed, or
    // its token was spent on a resume).
    virtual std::string newToken(const Desk& desk) = 0;
    virtual void tokenRetired(const std::string& token) = 0;
    // A hand began, or ended (finished true: played to its end; false: void).
    virtual void handStarted(const Desk& desk) = 0;
    virtual void handEnded(const Desk& desk, bool finished) = 0;
    // False while the hall drains: no new hand begins.
    virtual bool handsMayStart() const = 0;
};

class Desk {
public:
    Desk(int number, const ServerConfig& config, DeskHost& host);

    int number() const { return number_; }
    bool playing() const { return playing_; }
    int occupied() const { return occupied_; }
    bool joinable() const { return !playing_ && occupied_ < 4; }
    const std::string& seatName(int site) const { return seats_[static_cast<std::size_t>(site)].name; }
    // The connections seated here, 0 for a bot or an empty seat.
    std::array<ConnId, 4> connections() const;

    // Seats a connection at the first free seat in the order 0, 2, 1, 3, so that the second to
    // arrive sits opposite the first, as partners (the desk must be joinable), and tells the desk.
    // Returns the seat.
    int seat(ConnId id, const std::string& name, Micros now);
    // Requests of the seat's own connection.
    void ready(int site, Micros now);
    void leave(int site, Micros now);  // a hand in play is void
    void play(int site, std::vector<int> cards, Micros now);
    // The seat's connection was lost. During a hand the seat is held for its player and played by
    // the bot until the hand ends; otherwise it is freed at once.
    void connectionLost(int site, Micros now);
    // The seat whose token this is, or -1.
    int siteOfToken(const std::string& token) const;
    // Gives the seat to a new connection (the seat's older connection, if any, must already have
    // been let go) and brings it up to date: "add" with a new token, "change", and during a hand its
    // cards, the scores and the table.
    void resume(int site, ConnId id, Micros now);
    bool held(int site) const { return seats_[static_cast<std::size_t>(site)].held; }
    // A timer entry queued through the host came due.
    void timerFired(DeskTimer kind, std::uint32_t gen, Micros at, Micros now);
    // The decision asked for with `ticket`; dropped when that turn is over.
    void botDecided(std::uint64_t ticket, std::vector<int> move);
    // The bot on turn is still waiting for its decision.
    bool botThinking() const { return botTicket_ != 0 && !botReady_; }
    // Bots' moves made by the planner because the decision was not back in time.
    std::uint64_t botMovesLate() const { return botMovesLate_; }

private:
    struct Seat {
        ConnId conn = 0;
        bool bot = false;
        bool held = false;  // a player's seat whose connection was lost during the hand
        bool ready = false;
        std::string name;
        std::string token;  // what takes a player's seat back; empty for bots
        bool occupied() const { return conn != 0 || bot || held; }
        bool human() const { return conn != 0 || held; }
        // Whose moves the server makes at bot speed.
        bool playedByBot() const { return bot || held; }
    };

    void removeSeat(int site, Micros now);
    void clearSeat(Seat& seat);
    void freeHeldSeats(Micros now);
    void sendTable(ConnId id, int site);
    void empty(Micros now);
    bool humansReady() const;
    // Queues the bots' arrival when the desk is waiting for them (every human ready, a seat free),
    // `--bot-delay` after the last human sat or got ready; otherwise cancels a queued one.
    void maybeScheduleFill(Micros now);
    void cancelFill();
    void fillWithBots(Micros now);
    void tryStart(Micros now);
    void startHand(Micros now);
    void beginTurn(int site, Micros now);
    // A play (non-empty) or a pass (empty) for a seat: what the rules accept is reported to the desk,
    // anything else is ignored.
    void act(int site, std::vector<int> cards, Micros now);
    void report(const rules::MoveReport& move, Micros now);
    void finishHand(Micros now);
    void voidHand(int leaver, Micros now);
    void afterHand(Micros now);
    void actForSeat(int site, bool asBot, Micros now);
    // Asks for the move of the bot on turn; the move itself: its decision if back, else the planner's.
    void askBot(int site);
    std::vector<int> botMoveFor(int site);
    void turnTimerFired(Micros at, Micros now);
    void startIdleClock(Micros now);
    void idleTimerFired(Micros at, Micros now);

    void sendTo(ConnId id, const std::string& body);
    void broadcast(const std::string& body, int exceptSite = -1);
    void broadcastChange();

    const ServerConfig& config_;
    DeskHost& host_;
    int number_;
    std::array<Seat, 4> seats_;
    int humans_ = 0;
    int occupied_ = 0;
    bool playing_ = false;
    int nextLeader_ = 0;    // who leads the next hand
    rules::HandFlow flow_;  // the hand in progress: turns, cards, rounds and points
    // The turn's timer: when the seat on turn is acted for (a bot's move, or the turn timeout), and
    // the one queued timer entry that stands for it. A later deadline does not queue a new entry;
    // the queued one moves on when it fires early, so each desk keeps about one entry.
    Micros turnDue_ = kNoDeadline;
    Micros turnQueuedAt_ = kNoDeadline;
    // The idle clock the same way: it only ever moves later, so one queued entry per desk stands for
    // it however many hands end within the idle time.
    Micros idleDue_ = kNoDeadline;
    Micros idleQueuedAt_ = kNoDeadline;
    // When the last human sat down or got ready: the bots' delay counts from there.
    Micros settledAt_ = 0;
    // The generation of the bots' fill timer: it fires only if its generation is still current.
    std::uint32_t fillGen_ = 0;
    bool fillPending_ = false;
    // The bot on turn's decision: the ticket of the turn it was asked for, and the move once known.
    std::uint64_t botTicket_ = 0;
    std::uint64_t botTickets_ = 0;
    bool botReady_ = false;
    std::vector<int> botMove_;
    std::uint64_t botMovesLate_ = 0;
    Micros fillDue_ = kNoDeadline;
};

}  // namespace hallserver
