/*
 * Implements BotPlayer as a small state machine driven by server messages. onMessage parses each
 * body and branches on its "opt": "add" stores the desk and seat and queues a ready request,
 * "start", "score" and "game" feed the SeatTracker, "over" and "run" reset the tracker and get
 * ready again, and "timeout" drops the seat and asks to join again. A "game" message naming this
 * seat as the next to move sets moveAt_ to a random time between moveMin_ and moveMax_. advance
 * then asks the bot for a move and queues it, and stamps sentAt_, which the next report of this
 * seat's move turns into a latency sample.
 */
#include "core/BotPlayer.h"

#include <cstdlib>

#include "protocol/Requests.h"
#include "protocol/ServerMessages.h"
#include "rules/CardCodes.h"
#include "rules/CardList.h"

namespace hallserver {

namespace {

// The codes of a card list text that name a card; anything else is left out.
std::vector<int> deckCards(const std::string& text) {
    std::vector<int> list;
    for (int code : parseCardList(text)) {
        if (isDeckCode(code))
            list.push_back(code);
    }
    return list;
}

}  // namespace

BotPlayer::BotPlayer(std::uint64_t seed, Micros moveMin, Micros moveMax, bots::Level level)
    : rng_(seed), moveMin_(moveMin), moveMax_(moveMax), bot_(level, seed) {}

void BotPlayer::start(Micros) {
    outbox_.push_back(makeQueryRequest());
    outbox_.push_back(makeAddRequest());
}

void BotPlayer::sendReady() {
    if (desk_ >= 0)
        outbox_.push_back(makeReadyRequest(desk_, site_));
}

// Each body counts as a message, even one that fails to parse. A body that fails to parse, or has
// an empty "opt", only counts as a protocol error.
void BotPlayer::onMessage(const char* data, std::size_t size, Micros now) {
    ++messages_;
    stMsg msg;
    if (readServerMessage(data, size, msg) != ReadResult::Ok || msg.opt.empty()) {
        ++protocolErrors_;
        return;
    }
    const std::string& opt = msg.opt;
    if (opt == "add") {
        desk_ = msg.desk;
        site_ = msg.site;
        sendReady();
    } else if (opt == "start") {
        tracker_.start(site_, deckCards(msg.cards));
    } else if (opt == "score") {
        tracker_.teamPoints(std::atoi(msg.p0.c_str()), std::atoi(msg.p1.c_str()));
    } else if (opt == "game") {
        const int per = msg.per;
        const int now_ = msg.now;
        tracker_.moved(per, deckCards(msg.cards), msg.score, msg.must != 0);
        // A latency is taken only when the report is for this seat's move and a request is
        // outstanding. It is kept only if it was sent at or after recordFrom_, so moves made
        // before that time are left out of the figures.
        if (per == site_ && per >= 0) {
            if (sentAt_ >= 0) {
                if (sentAt_ >= recordFrom_) {
                    latencies_.push_back(now - sentAt_);
                    latencySentAt_.push_back(sentAt_);
                }
                sentAt_ = -1;
            }
        }
        // A new deadline is set only when this seat is the next to move; any other "game" message
        // cancels the one pending.
        if (now_ == site_ && now_ >= 0) {
            moveAt_ = now + static_cast<Micros>(
                                rng_.between(static_cast<double>(moveMin_), static_cast<double>(moveMax_)));
        } else {
            moveAt_ = kNoDeadline;
        }
    } else if (opt == "over" || opt == "run") {
        if (opt == "over")
            ++handsOver_;
        moveAt_ = kNoDeadline;
        // Starting the tracker with an empty hand clears the last hand. advance then does nothing
        // until the next "start" deals cards.
        tracker_.start(site_, {});
        sendReady();
    } else if (opt == "timeout") {
        // The seat is gone, so desk_ is -1 and sendReady will queue nothing until a new "add"
        // reply arrives.
        desk_ = -1;
        site_ = -1;
        moveAt_ = kNoDeadline;
        outbox_.push_back(makeAddRequest());
    }
}

void BotPlayer::advance(Micros now) {
    if (moveAt_ == kNoDeadline || now < moveAt_)
        return;
    // The deadline is cleared before deciding, so each deadline yields at most one request. A
    // skipped move is not retried until another "game" message sets a deadline again.
    moveAt_ = kNoDeadline;
    const bots::SeatView& view = tracker_.view();
    if (view.hand.empty())
        return;
    const std::vector<int> move = bot_.decide(view);
    // An empty decision is dropped only when leading. When following, the empty move is still sent
    // as a play request.
    if (move.empty() && view.leads())
        return;
    outbox_.push_back(makePlayRequest(desk_, site_, move));
    sentAt_ = now;
    ++moves_;
}

}  // namespace hallserver
