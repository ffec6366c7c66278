#include "core/Desk.h"

#include <algorithm>

#include "bots/Planner.h"
#include "core/Log.h"
#include "protocol/ServerMessages.h"
#include "rules/CardList.h"

namespace hallserver {

namespace {

// After the name of a seat held for a player whose connection was lost.
const char* const kHeldMark = "（离线）";

// What the debug log says of a move the rules refused.
const char* refusalText(rules::Refusal refusal) {
    switch (refusal) {
        case rules::Refusal::None:
            break;
        case rules::Refusal::NoHand:
        case rules::Refusal::OutOfTurn:
            return "acted out of turn";
        case rules::Refusal::PassWhileLeading:
            return "cannot pass when leading";
        case rules::Refusal::NotHeld:
            return "played cards it does not hold";
        case rules::Refusal::NotAllowed:
            return "made a play the rules refuse";
    }
    return "";
}

// The order seats are given in: the second human at a desk sits opposite the first, so two who
// join together play as partners.
constexpr int kSeatOrder[4] = {0, 2, 1, 3};

}  // namespace

Desk::Desk(int number, const ServerConfig& config, DeskHost& host)
    : config_(config), host_(host), number_(number) {}

std::array<ConnId, 4> Desk::connections() const {
    std::array<ConnId, 4> ids{};
    for (std::size_t site = 0; site < 4; ++site)
        ids[site] = seats_[site].conn;
    return ids;
}

int Desk::seat(ConnId id, const std::string& name, Micros now) {
    int site = -1;
    for (int candidate : kSeatOrder) {
        if (!seats_[static_cast<std::size_t>(candidate)].occupied()) {
            site = candidate;
            break;
        }
    }
    if (occupied_ == 0) {
        // A fresh desk: the first hand is led by seat 0 and the idle clock starts.
        nextLeader_ = 0;
        startIdleClock(now);
    }
    Seat& seat = seats_[static_cast<std::size_t>(site)];
    seat = Seat();
    seat.conn = id;
    seat.name = name;
    seat.token = host_.newToken(*this);
    ++humans_;
    ++occupied_;
    settledAt_ = now;
    LOG_INFO("desk %d: seat %d taken by conn %llu (%s)", number_, site, static_cast<unsigned long long>(id),
             seat.name.c_str());
    sendTo(id, addMessage(number_, site, seat.name, seat.token));
    broadcastChange();
    host_.joinableChanged(*this);
    maybeScheduleFill(now);
    return site;
}

void Desk::removeSeat(int site, Micros now) {
    Seat& seat = seats_[static_cast<std::size_t>(site)];
    if (!seat.occupied())
        return;
    if (seat.conn)
        host_.unseated(seat.conn, now);
    if (seat.human())
        --humans_;
    LOG_INFO("desk %d: seat %d left (%s)", number_, site, seat.name.c_str());
    clearSeat(seat);
    --occupied_;
    if (humans_ == 0) {
        // Bots do not keep a desk alive on their own.
        empty(now);
        return;
    }
    broadcastChange();
    host_.joinableChanged(*this);
    maybeScheduleFill(now);
}

void Desk::clearSeat(Seat& seat) {
    if (!seat.token.empty())
        host_.tokenRetired(seat.token);
    seat = Seat();
}

void Desk::empty(Micros now) {
    for (Seat& seat : seats_) {
        if (seat.conn)
            host_.unseated(seat.conn, now);
        clearSeat(seat);
    }
    if (playing_) {
        playing_ = false;
        host_.handEnded(*this, false);
    }
    humans_ = 0;
    occupied_ = 0;
    flow_.stop();
    nextLeader_ = 0;
    turnDue_ = kNoDeadline;
    idleDue_ = kNoDeadline;
    cancelFill();
    host_.joinableChanged(*this);
}

bool Desk::humansReady() const {
    for (const Seat& seat : seats_) {
        if (seat.conn && !seat.ready)
            return false;
    }
    return true;
}

void Desk::maybeScheduleFill(Micros now) {
    if (!config_.bots || playing_ || humans_ == 0 || occupied_ == 4 || !humansReady() ||
        !host_.handsMayStart()) {
        cancelFill();
        return;
    }
    // A human who left may have been the one the others waited for: then the delay has run already.
    const Micros due = std::max(now, settledAt_ + config_.botDelay);
    if (fillPending_ && fillDue_ == due)
        return;
    fillPending_ = true;
    fillDue_ = due;
    host_.schedule(*this, DeskTimer::Fill, ++fillGen_, due);
}

void Desk::cancelFill() {
    if (!fillPending_)
        return;
    ++fillGen_;
    fillPending_ = false;
    fillDue_ = kNoDeadline;
}

void Desk::fillWithBots(Micros now) {
    fillPending_ = false;
    fillDue_ = kNoDeadline;
    if (!config_.bots || playing_ || humans_ == 0 || occupied_ == 4 || !humansReady() ||
        !host_.handsMayStart())
        return;
    for (int site = 0; site < 4; ++site) {
        Seat& seat = seats_[static_cast<std::size_t>(site)];
        if (seat.occupied())
            continue;
        seat = Seat();
        seat.bot = true;
        seat.ready = true;
        seat.name = host_.botName();
        ++occupied_;
        LOG_INFO("desk %d: seat %d taken by bot %s", number_, site, seat.name.c_str());
    }
    broadcastChange();
    host_.joinableChanged(*this);
    tryStart(now);
}

void Desk::ready(int site, Micros now) {
    Seat& seat = seats_[static_cast<std::size_t>(site)];
    if (playing_ || seat.ready)
        return;
    seat.ready = true;
    settledAt_ = now;
    LOG_INFO("desk %d: seat %d ready", number_, site);
    broadcastChange();
    tryStart(now);
    maybeScheduleFill(now);
}

void Desk::leave(int site, Micros now) {
    if (playing_)
        voidHand(site, now);
    else
        removeSeat(site, now);
}

void Desk::play(int site, std::vector<int> cards, Micros now) {
    act(site, std::move(cards), now);
}

void Desk::connectionLost(int site, Micros now) {
    Seat& seat = seats_[static_cast<std::size_t>(site)];
    if (!playing_ || !seat.conn) {
        removeSeat(site, now);
        return;
    }
    // The hand goes on for the other three: the seat stays its player's until the hand ends, and
    // the bot plays it meanwhile.
    host_.unseated(seat.conn, now);
    seat.conn = 0;
    seat.held = true;
    bool anyoneConnected = false;
    for (const Seat& other : seats_)
        anyoneConnected = anyoneConnected || other.conn != 0;
    if (!anyoneConnected) {
        // Nobody is left to play with: a hand played by bots alone for nobody is not held.
        LOG_INFO("desk %d: seat %d (%s) lost its connection and nobody connected is left, desk closed",
                 number_, site, seat.name.c_str());
        empty(now);
        return;
    }
    LOG_INFO("desk %d: seat %d (%s) lost its connection during the hand, held for it", number_, site,
             seat.name.c_str());
    broadcastChange();
    if (flow_.turn() == site)
        beginTurn(site, now);  // at bot speed now, not at the player's time limit
}

int Desk::siteOfToken(const std::string& token) const {
    for (int site = 0; site < 4; ++site) {
        const Seat& seat = seats_[static_cast<std::size_t>(site)];
        if (seat.human() && !seat.token.empty() && seat.token == token)
            return site;
    }
    return -1;
}

void Desk::resume(int site, ConnId id, Micros now) {
    Seat& seat = seats_[static_cast<std::size_t>(site)];
    seat.conn = id;
    seat.held = false;
    // Each token takes the seat back once; the reply carries the next one.
    host_.tokenRetired(seat.token);
    seat.token = host_.newToken(*this);
    LOG_INFO("desk %d: seat %d (%s) taken back by conn %llu", number_, site, seat.name.c_str(),
             static_cast<unsigned long long>(id));
    sendTo(id, addMessage(number_, site, seat.name, seat.token));
    broadcastChange();
    if (!playing_)
        return;
    sendTable(id, site);
    if (flow_.turn() == site)
        beginTurn(site, now);  // the player's own time limit, from now
}

// What a desk shows of the hand in play, for a connection that has just taken its seat back: its
// cards, both teams' totals, and the table (the play to beat and who made it, or a fresh lead).
void Desk::sendTable(ConnId id, int site) {
    sendTo(id, startMessage(flow_.hand(site).list()));
    const std::array<int, 2>& teams = flow_.teamPoints();
    sendTo(id, scoreMessage(teams[0], teams[1]));
    const int maker = flow_.lastPlayer();
    if (maker >= 0) {
        sendTo(id, gameMessage(maker, flow_.lastPlay(), std::to_string(flow_.hand(maker).size()),
                               flow_.turn(), flow_.tablePoints(), 0));
    } else {
        sendTo(id, gameMessage(-1, {}, "", flow_.turn(), flow_.tablePoints(), 1));
    }
}

void Desk::freeHeldSeats(Micros now) {
    for (int site = 0; site < 4; ++site) {
        if (seats_[static_cast<std::size_t>(site)].held) {
            LOG_INFO("desk %d: seat %d was not taken back before the hand ended", number_, site);
            removeSeat(site, now);
        }
    }
}

void Desk::tryStart(Micros now) {
    if (playing_ || occupied_ < 4 || !host_.handsMayStart())
        return;
    for (const Seat& seat : seats_) {
        if (!seat.ready)
            return;
    }
    startHand(now);
}

void Desk::startHand(Micros now) {
    playing_ = true;
    host_.handStarted(*this);
    idleDue_ = kNoDeadline;
    cancelFill();
    host_.joinableChanged(*this);
    const rules::Deal hands = host_.deal();
    for (std::size_t site = 0; site < 4; ++site) {
        if (seats_[site].conn)
            sendTo(seats_[site].conn, startMessage(hands[site]));
    }
    const int leader = nextLeader_;
    flow_.start(hands, leader);
    LOG_INFO("desk %d: hand starts, seat %d leads", number_, leader);
    broadcast(gameMessage(-1, {}, "", leader, 0, 1));
    beginTurn(leader, now);
}

void Desk::beginTurn(int site, Micros now) {
    const bool bot = seats_[static_cast<std::size_t>(site)].playedByBot();
    const Micros delay = bot ? host_.botMoveTime() : config_.turnTimeout;
    if (bot)
        askBot(site);
    turnDue_ = now + delay;
    if (turnQueuedAt_ > turnDue_) {
        turnQueuedAt_ = turnDue_;
        host_.schedule(*this, DeskTimer::Turn, 0, turnDue_);
    }
}

void Desk::act(int site, std::vector<int> cards, Micros now) {
    rules::MoveReport move;
    const rules::Refusal refusal = flow_.apply(site, std::move(cards), move);
    if (refusal != rules::Refusal::None) {
        LOG_DEBUG("desk %d: seat %d %s", number_, site, refusalText(refusal));
        return;
    }
    report(move, now);
}

// One "game" message for every accepted move; "score" after each round; the end of the hand, or the
// next seat's turn.
void Desk::report(const rules::MoveReport& move, Micros now) {
    if (move.cards.empty())
        LOG_DEBUG("desk %d: seat %d passes", number_, move.seat);
    else
        LOG_DEBUG("desk %d: seat %d plays %s", number_, move.seat, cardListText(move.cards).c_str());
    if (move.roundWon && !move.handOver)
        LOG_DEBUG("desk %d: round of %d points to seat %d", number_, move.roundPoints, move.roundWinner);
    // The message that ends the hand still shows the points of the last round on the table.
    const int shown = move.handOver ? move.roundPoints : move.tablePoints;
    broadcast(gameMessage(move.seat, move.cards, std::to_string(move.cardsLeft), move.next, shown,
                          move.freshLead ? 1 : 0));
    if (move.roundWon)
        broadcast(scoreMessage(move.teamPoints[0], move.teamPoints[1]));
    if (move.handOver)
        finishHand(now);
    else
        beginTurn(move.next, now);
}

void Desk::finishHand(Micros now) {
    const rules::HandResult result = flow_.result();
    std::array<st_seat_info, 4> entries;
    for (std::size_t site = 0; site < 4; ++site) {
        entries[site].name = seats_[site].name;
        entries[site].result = result.results[site];
    }
    LOG_INFO("desk %d: hand over, points %d:%d", number_, result.teamPoints[0], result.teamPoints[1]);
    broadcast(overMessage(entries));
    nextLeader_ = result.firstOut >= 0 ? result.firstOut : 0;
    afterHand(now);
    host_.handEnded(*this, true);
    // Seats held for players who did not come back are freed as if they had left after the hand.
    freeHeldSeats(now);
    broadcastChange();
    tryStart(now);
}

void Desk::voidHand(int leaver, Micros now) {
    const Seat& seat = seats_[static_cast<std::size_t>(leaver)];
    LOG_INFO("desk %d: seat %d (%s) left during the hand, hand void", number_, leaver, seat.name.c_str());
    broadcast(runMessage(leaver, seat.name), leaver);
    afterHand(now);
    host_.handEnded(*this, false);
    removeSeat(leaver, now);
    freeHeldSeats(now);
}

void Desk::afterHand(Micros now) {
    playing_ = false;
    flow_.stop();
    turnDue_ = kNoDeadline;
    for (Seat& seat : seats_)
        seat.ready = seat.bot;  // everyone is unready; bots confirm at once
    startIdleClock(now);
    host_.joinableChanged(*this);
    maybeScheduleFill(now);
}

void Desk::actForSeat(int site, bool asBot, Micros now) {
    const rules::Hand& hand = flow_.hand(site);
    const bool leads = flow_.lastPlay().empty();
    std::vector<int> move;
    if (asBot)
        move = botMoveFor(site);
    else if (leads)
        move = {hand.lowestCode()};  // lead the lowest card, as the client's own countdown does
    if (move.empty() && leads)
        return;  // nothing to lead with; cannot happen for a seat holding cards
    if (!asBot)
        LOG_INFO("desk %d: seat %d timed out, server %s", number_, site, move.empty() ? "passes" : "leads");
    act(site, std::move(move), now);
}

void Desk::askBot(int site) {
    botTicket_ = ++botTickets_;
    botReady_ = host_.thinkForBot(*this, botTicket_, bots::viewOf(flow_, site), botMove_);
}

void Desk::botDecided(std::uint64_t ticket, std::vector<int> move) {
    if (ticket != botTicket_ || botReady_)
        return;  // an answer for a turn that is over
    botMove_ = std::move(move);
    botReady_ = true;
}

std::vector<int> Desk::botMoveFor(int site) {
    const bool ready = botReady_;
    botTicket_ = 0;
    botReady_ = false;
    if (ready)
        return std::move(botMove_);
    ++botMovesLate_;
    LOG_DEBUG("desk %d: seat %d's decision is not back in time, the planner moves", number_, site);
    return bots::plannerMove(bots::viewOf(flow_, site));
}

void Desk::timerFired(DeskTimer kind, std::uint32_t gen, Micros at, Micros now) {
    switch (kind) {
        case DeskTimer::Turn:
            turnTimerFired(at, now);
            break;
        case DeskTimer::Idle:
            idleTimerFired(at, now);
            break;
        case DeskTimer::Fill:
            if (gen == fillGen_)
                fillWithBots(now);
            break;
    }
}

void Desk::turnTimerFired(Micros at, Micros now) {
    if (at != turnQueuedAt_)
        return;  // superseded by an earlier entry, which is the one that counts
    turnQueuedAt_ = kNoDeadline;
    if (turnDue_ == kNoDeadline || !playing_ || flow_.turn() < 0)
        return;
    if (turnDue_ > now) {
        // The turn moved on since this entry was queued: wait for the current deadline.
        turnQueuedAt_ = turnDue_;
        host_.schedule(*this, DeskTimer::Turn, 0, turnDue_);
        return;
    }
    turnDue_ = kNoDeadline;
    const int site = flow_.turn();
    actForSeat(site, seats_[static_cast<std::size_t>(site)].playedByBot(), now);
}

void Desk::startIdleClock(Micros now) {
    idleDue_ = now + config_.idleTimeout;
    if (idleQueuedAt_ <= idleDue_)
        return;  // the queued entry fires first and moves on to the deadline
    idleQueuedAt_ = idleDue_;
    host_.schedule(*this, DeskTimer::Idle, 0, idleDue_);
}

void Desk::idleTimerFired(Micros at, Micros now) {
    if (at != idleQueuedAt_)
        return;  // superseded by an earlier entry
    idleQueuedAt_ = kNoDeadline;
    if (idleDue_ == kNoDeadline || playing_ || occupied_ == 0)
        return;
    if (idleDue_ > now) {
        idleQueuedAt_ = idleDue_;
        host_.schedule(*this, DeskTimer::Idle, 0, idleDue_);
        return;
    }
    idleDue_ = kNoDeadline;
    LOG_INFO("desk %d: no hand started in time, desk closed", number_);
    broadcast(timeoutMessage());
    empty(now);
}

void Desk::sendTo(ConnId id, const std::string& body) {
    host_.send(id, makeFrame(body));
}

void Desk::broadcast(const std::string& body, int exceptSite) {
    Frame frame;
    for (int site = 0; site < 4; ++site) {
        const Seat& seat = seats_[static_cast<std::size_t>(site)];
        if (!seat.conn || site == exceptSite)
            continue;
        if (!frame)
            frame = makeFrame(body);  // one frame shared by the whole desk
        host_.send(seat.conn, frame);
    }
}

void Desk::broadcastChange() {
    std::array<st_seat_info, 4> entries;
    for (std::size_t site = 0; site < 4; ++site) {
        const Seat& seat = seats_[site];
        entries[site].name = seat.held ? seat.name + kHeldMark : seat.name;
        // During a hand nobody is shown ready: a desk shows ready marks only between hands.
        entries[site].ready = seat.ready && !playing_ ? 1 : 0;
    }
    broadcast(changeMessage(entries));
}

}  // namespace hallserver
