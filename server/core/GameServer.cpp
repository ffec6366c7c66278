/*
 * Turns connection events, request bodies and the passing time into desk actions, and is the host
 * each Desk calls back into. A connection's Conn entry records the desk index and seat it holds.
 * Add places it at the lowest joinable desk or a new one, Resume puts it on the seat a token
 * names, and Ready, Leave and Play reach only the desk of the seat it owns. Desks push their
 * timers into one heap ordered by time and then by scheduling order, which advance() pops and
 * hands back to the desk with the generation it was scheduled under. Draining stops new seats and
 * hands, and dismisses each connection once it has no hand in play, while the counters read by the
 * metrics follow the desks' reports of hands starting and ending.
 */
#include "core/GameServer.h"

#include "core/BotThinker.h"
#include "core/Log.h"
#include "protocol/Requests.h"
#include "protocol/ServerMessages.h"
#include "protocol/Version.h"

namespace hallserver {

GameServer::GameServer(const ServerConfig& config, Sink& sink)
    : config_(config),
      sink_(sink),
      // Unseeded, the thinking times need no secrecy, only a start nobody chose.
      rng_(config.secureDeals ? SecureRandom().next64() : config.seed) {}

// Reports the desk's number, its index plus one, so the desk at index 0 answers as desk 1; an
// unknown or unseated connection gives -1, -1.
std::pair<int, int> GameServer::seatOf(ConnId id) const {
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second.desk < 0)
        return {-1, -1};
    return {desks_[static_cast<std::size_t>(it->second.desk)].number(), it->second.site};
}

void GameServer::connect(ConnId id, Micros) {
    // operator[] creates the entry with desk and site at -1 when the id is new; each connection
    // takes the next serial, which later goes into its player's name.
    Conn& conn = conns_[id];
    conn.serial = nextSerial_++;
    // While draining, a new connection is dismissed at once, since it could never be seated.
    if (draining_)
        sink_.dismiss(id);
}

void GameServer::disconnect(ConnId id, Micros now) {
    auto it = conns_.find(id);
    if (it == conns_.end())
        return;
    // A copy, so the desk index is still at hand should the desk's callbacks change the map entry
    // while it is told of the loss.
    const Conn conn = it->second;
    if (conn.desk >= 0) {
        Desk& desk = deskOf(conn);
        desk.connectionLost(conn.site, now);
        // A seat the desk still holds after the loss is counted as held; the entry is erased
        // either way, so taking the seat back needs a new connection and its token.
        if (desk.held(conn.site))
            ++seatsHeld_;
    }
    conns_.erase(id);
}

bool GameServer::receive(ConnId id, const char* data, std::size_t size, Micros now) {
    auto it = conns_.find(id);
    if (it == conns_.end())
        return true;
    Request request;
    // Only a body that is not JSON returns false and has the caller close; a request that is JSON
    // but not usable is ignored and the connection stays open.
    switch (parseRequest(data, size, request)) {
        case ParseOutcome::NotJson:
            LOG_WARN("conn %llu: request is not JSON", static_cast<unsigned long long>(id));
            return false;
        case ParseOutcome::Ignored:
            LOG_DEBUG("conn %llu: request ignored (not a usable request)",
                      static_cast<unsigned long long>(id));
            return true;
        case ParseOutcome::Ok:
            break;
    }
    Conn& conn = it->second;
    switch (request.kind) {
        case RequestKind::Query:
            // With a hall-wide counter set, the answer is that counter given this server's
            // connection count; otherwise it is the local count.
            sink_.send(id, makeFrame(queryMessage(onlineCount_ ? onlineCount_(conns_.size()) : conns_.size(),
                                                  kClientVersion)));
            break;
        case RequestKind::Add:
            handleAdd(id, conn, now);
            break;
        case RequestKind::Ready:
        case RequestKind::Leave:
        case RequestKind::Play: {
            // A connection speaks only for the seat it was given.
            if (!ownsSeat(conn, request.desk, request.site)) {
                LOG_DEBUG("conn %llu: request for desk %d seat %d that is not its own",
                          static_cast<unsigned long long>(id), request.desk, request.site);
                break;
            }
            Desk& desk = deskOf(conn);
            if (request.kind == RequestKind::Ready) {
                desk.ready(conn.site, now);
            } else if (request.kind == RequestKind::Leave) {
                desk.leave(conn.site, now);
            } else {
                // Counted before the desk judges the cards, so plays the desk rejects are counted
                // too.
                ++moves_;
                desk.play(conn.site, std::move(request.cards), now);
            }
            break;
        }
        case RequestKind::Resume:
            handleResume(id, conn, request.token, now);
            break;
        case RequestKind::Other:
            break;
    }
    return true;
}

void GameServer::handleResume(ConnId id, Conn& conn, const std::string& token, Micros now) {
    // The token itself never goes to the log: it is as good as the seat.
    if (conn.desk >= 0) {
        LOG_DEBUG("conn %llu: resume ignored, the connection has a seat",
                  static_cast<unsigned long long>(id));
        return;
    }
    // The map gives the desk index and the desk confirms the seat; a site below 0 from either step
    // is handled like an unknown token.
    auto found = tokens_.find(token);
    const int site =
        found == tokens_.end() ? -1 : desks_[static_cast<std::size_t>(found->second)].siteOfToken(token);
    if (site < 0) {
        LOG_DEBUG("conn %llu: resume with a token that names no seat", static_cast<unsigned long long>(id));
        return;
    }
    const int index = found->second;
    Desk& desk = desks_[static_cast<std::size_t>(index)];
    // During a drain only a seat whose hand is still being played can be taken back.
    if (draining_ && !desk.playing())
        return;  // the connection is on its way out, and so is the seat
    // A player's new connection wins over a stale one, which is let go and closed.
    const ConnId older = desk.connections()[static_cast<std::size_t>(site)];
    // A zero id means the seat has no live connection. Otherwise the old connection is unseated
    // first, so its counters and the sink's record of it are released before the sink drops it.
    if (older) {
        LOG_INFO("conn %llu: its seat was taken back by conn %llu, closing it",
                 static_cast<unsigned long long>(older), static_cast<unsigned long long>(id));
        unseated(older, now);
        sink_.drop(older);
    }
    // Marked seated before desk.resume, as handleAdd does, so the sink already knows of the seat
    // when the desk starts sending.
    conn.desk = index;
    conn.site = site;
    ++seatedPlayers_;
    ++seatsResumed_;
    sink_.seated(id, true, now);
    desk.resume(site, id, now);
}

// Compares by desk number, because requests name desks from 1 while Conn stores the index.
bool GameServer::ownsSeat(const Conn& conn, int desk, int site) const {
    return conn.desk >= 0 && desks_[static_cast<std::size_t>(conn.desk)].number() == desk &&
           conn.site == site;
}

void GameServer::handleAdd(ConnId id, Conn& conn, Micros now) {
    if (conn.desk >= 0) {
        // Already seated: repeat the answer, change nothing.
        const Desk& desk = deskOf(conn);
        sink_.send(id, makeFrame(addMessage(desk.number(), conn.site, desk.seatName(conn.site))));
        return;
    }
    if (draining_)
        return;  // the connection is on its way out
    int index;
    // joinable_ is ordered, so the lowest-indexed desk with a free seat fills first; only when
    // none is joinable is a desk appended, numbered index + 1: with three desks, the new one is
    // index 3, number 4.
    if (!joinable_.empty()) {
        index = *joinable_.begin();
    } else {
        index = static_cast<int>(desks_.size());
        desks_.emplace_back(index + 1, config_, static_cast<DeskHost&>(*this));
    }
    Desk& desk = desks_[static_cast<std::size_t>(index)];
    // The connection is marked seated before the desk speaks, so that the sink sees it so.
    conn.desk = index;
    ++seatedPlayers_;
    sink_.seated(id, true, now);
    // The name is a fixed prefix followed by the connection's serial; the desk returns the seat it
    // assigned.
    conn.site = desk.seat(id, "玩家" + std::to_string(conn.serial), now);
}

// Returns early for a connection already unseated or gone, so seatedPlayers_ drops once per
// seating. While draining, losing the seat also ends the connection.
void GameServer::unseated(ConnId id, Micros now) {
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second.desk < 0)
        return;
    it->second.desk = -1;
    it->second.site = -1;
    --seatedPlayers_;
    sink_.seated(id, false, now);
    if (draining_)
        sink_.dismiss(id);
}

// Connections at a desk with a hand in play are not dismissed here; handEnded() dismisses them
// when that hand ends.
void GameServer::drain() {
    if (draining_)
        return;
    draining_ = true;
    for (const auto& [id, conn] : conns_) {
        if (conn.desk < 0 || !desks_[static_cast<std::size_t>(conn.desk)].playing())
            sink_.dismiss(id);
    }
}

// open_ grows on demand, zero-filled, to cover the index, and desksOpen_ moves only when a desk's
// flag flips, so repeated reports of one state change nothing. Example: the first report for index
// 3 with two seated grows open_ to four entries and adds one to desksOpen_.
void GameServer::joinableChanged(const Desk& desk) {
    const int index = indexOf(desk);
    if (open_.size() <= static_cast<std::size_t>(index))
        open_.resize(static_cast<std::size_t>(index) + 1, 0);
    const char open = desk.occupied() > 0 ? 1 : 0;
    if (open != open_[static_cast<std::size_t>(index)]) {
        open_[static_cast<std::size_t>(index)] = open;
        open ? ++desksOpen_ : --desksOpen_;
    }
    // Membership follows the desk's own answer on every report, which keeps the set current for
    // handleAdd.
    if (desk.joinable())
        joinable_.insert(index);
    else
        joinable_.erase(index);
}

// Secure deals draw each bounded number from the secure source; otherwise the seeded Rng deals, so
// a fixed seed replays the same hands in the same order.
rules::Deal GameServer::deal() {
    if (config_.secureDeals)
        return rules::dealHands([this](std::uint64_t bound) { return secure_.below(bound); });
    return rules::dealHands(rng_);
}

// Asks rng_ for a double between the configured minimum and maximum and truncates it to whole
// microseconds.
Micros GameServer::botMoveTime() {
    return static_cast<Micros>(
        rng_.between(static_cast<double>(config_.botMoveMin), static_cast<double>(config_.botMoveMax)));
}

std::string GameServer::newToken(const Desk& desk) {
    // 128 bits from the secure source, written in the 64 letters of URL-safe base64: 22 characters.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string token;
    do {
        const std::uint64_t halves[2] = {secure_.next64(), secure_.next64()};
        token.clear();
        for (int i = 0; i < 22; ++i) {
            // 6 bits at a time; the last letter takes the 2 bits left over.
            const int bit = i * 6;
            std::uint64_t value = halves[bit / 64] >> (bit % 64);
            // Letter 10 starts at bit 60 and straddles the halves: it takes the top 4 bits of
            // halves[0] and, shifted up by 4, the low 2 bits of halves[1]; from letter 11 (bit 66)
            // on, halves[1] is read alone.
            if (bit % 64 > 58 && bit / 64 == 0)
                value |= halves[1] << (64 - bit % 64);
            token.push_back(kLetters[value & 63]);
        }
    } while (tokens_.count(token));  // never twice at once, however unlikely
    // The token maps to its desk's index until tokenRetired() erases it.
    tokens_.emplace(token, indexOf(desk));
    return token;
}

std::string GameServer::botName() {
    return "机器人" + std::to_string(botSerial_++);
}

bool GameServer::thinkForBot(const Desk& desk, std::uint64_t ticket, const bots::SeatView& view,
                             std::vector<int>& move) {
    // The same server seed gives the same bots' decisions, decision by decision.
    const std::uint64_t seed = config_.seed * 1000003u + ++botDecisions_;
    // Only the strong level goes to the thinker; false tells the desk that move is not filled, and
    // the decision comes back later through botMovesReady().
    if (thinker_ && config_.botLevel == bots::Level::Strong) {
        thinker_->think({static_cast<std::uint32_t>(indexOf(desk)), ticket, view, config_.botLevel, seed});
        return false;
    }
    move = decideBotMove(config_.botLevel, view, seed);
    return true;
}

void GameServer::botMovesReady(std::vector<BotAnswer> answers) {
    for (BotAnswer& answer : answers) {
        // An answer naming a desk index that does not exist is dropped; the desk receives the
        // ticket along with the move.
        if (answer.desk < desks_.size())
            desks_[answer.desk].botDecided(answer.ticket, std::move(answer.move));
    }
}

std::size_t GameServer::botsThinking() const {
    std::size_t thinking = 0;
    for (const Desk& desk : desks_)
        thinking += desk.botThinking() ? 1 : 0;
    return thinking;
}

std::uint64_t GameServer::botMovesLate() const {
    std::uint64_t late = 0;
    for (const Desk& desk : desks_)
        late += desk.botMovesLate();
    return late;
}

void GameServer::handStarted(const Desk&) {
    ++playing_;
    ++handsStarted_;
}

// finished chooses the counter: completed for a hand played out, voided for any other end.
void GameServer::handEnded(const Desk& desk, bool finished) {
    --playing_;
    ++(finished ? handsCompleted_ : handsVoided_);
    if (!draining_)
        return;
    // While draining, every connection at the desk is dismissed once its hand ends; zero ids are
    // empty seats.
    for (ConnId id : desk.connections()) {
        if (id)
            sink_.dismiss(id);
    }
}

// The timer is copied before pop because timerFired may schedule new timers into the heap. Timers
// already outdated are still delivered, with their gen and planned time.
void GameServer::advance(Micros now) {
    while (!timers_.empty() && timers_.top().at <= now) {
        const Timer timer = timers_.top();
        timers_.pop();
        desks_[timer.desk].timerFired(timer.kind, timer.gen, timer.at, now);
    }
}

Micros GameServer::nextDeadline() const {
    return timers_.empty() ? kNoDeadline : timers_.top().at;
}

// timerOrder_ breaks ties, so timers due at the same moment fire in the order they were scheduled.
void GameServer::schedule(const Desk& desk, DeskTimer kind, std::uint32_t gen, Micros at) {
    timers_.push(Timer{at, timerOrder_++, static_cast<std::uint32_t>(indexOf(desk)), gen, kind});
}

}  // namespace hallserver
