/*
 * Picks a seat's move by fixed rules from a SeatView: leads come from the hand's plan (planHand),
 * follows from the rules' candidate plays. optionsOf prices each candidate by how much it
 * lengthens the plan of what is left. cheapestOptions splits the candidates into the cheapest
 * ordinary play and the cheapest control play. chooseFollow and pickLead then weigh table points,
 * opponents close to playing out and the partner's position against the PlannerTuning thresholds.
 * plannerMove sends a leading seat to chooseLead and any other seat to chooseFollow.
 */
#include "bots/Planner.h"

#include <algorithm>
#include <tuple>

#include "rules/PlaySearch.h"
#include "rules/Points.h"

namespace bots {

namespace {

// Plays of which every card is of a number strong enough to win most rounds of its type.
constexpr int kStrongValue = 54;  // groupValue of the lowest ace

bool isRunOrHouse(PlayType type) {
    return type == PLAY_PAIR_RUN || type == PLAY_TRIPLE_RUN || type == PLAY_FULL_HOUSE;
}

// Orders controls for pickLead, lowest tier led first: a play at TOP_CARD_VALUE is 2, any other
// PLAY_IDENTICAL play is 1, and everything else is 0.
int controlTier(const PlayInfo& info) {
    if (info.value == TOP_CARD_VALUE)
        return 2;
    return info.type == PLAY_IDENTICAL ? 1 : 0;
}

// counts is taken by value, so the caller's counts stay as they were. Each card of play must be in
// counts, or its count goes below zero.
Counts minus(Counts counts, const std::vector<int>& play) {
    for (int code : play)
        --counts[code];
    return counts;
}

}  // namespace

// lastPlayer -1 (no play yet this round) and the seat's own play both give false.
bool partnerMadeLastPlay(const SeatView& view) {
    return view.lastPlayer >= 0 && view.lastPlayer != view.seat &&
           rules::teamOf(view.lastPlayer) == rules::teamOf(view.seat);
}

bool partnerNeedsGuard(const SeatView& view) {
    if (!partnerMadeLastPlay(view) || isControl(classifyPlay(view.lastPlay)))
        return false;
    // Walks the seats that act after this one, up to but not including the partner who made the
    // play. An opponent among them holding one or two cards calls for a guard. A control played by
    // the partner never does.
    for (int seat = (view.seat + 1) % kSeats; seat != view.lastPlayer; seat = (seat + 1) % kSeats) {
        if (rules::teamOf(seat) != rules::teamOf(view.seat) && view.cardsLeft[seat] > 0 &&
            view.cardsLeft[seat] <= 2)
            return true;
    }
    return false;
}

// Opponents with zero cards are already out and do not count; only holders of 1 to nearOut cards
// do.
bool opponentAboutToPlayOut(const SeatView& view, const PlannerTuning& tuning) {
    for (int seat = 0; seat < kSeats; ++seat) {
        if (rules::teamOf(seat) != rules::teamOf(view.seat) && view.cardsLeft[seat] > 0 &&
            view.cardsLeft[seat] <= tuning.nearOut)
            return true;
    }
    return false;
}

bool roundWorthABomb(const SeatView& view, const PlannerTuning& tuning) {
    return roundWorthABomb(view, measurePlan(countsOf(view.hand)).loose(), tuning);
}

// Any one condition is enough: at least bombForPoints on the table, or the opponent who made the
// last play holding nearOut cards or fewer, or a plan with at most fewLooseTurns loose turns.
bool roundWorthABomb(const SeatView& view, int looseTurns, const PlannerTuning& tuning) {
    if (view.tablePoints >= tuning.bombForPoints)
        return true;
    if (view.lastPlayer >= 0 && !partnerMadeLastPlay(view) &&
        view.cardsLeft[view.lastPlayer] <= tuning.nearOut)
        return true;
    return looseTurns <= tuning.fewLooseTurns;
}

// Cost is the change in plan turns plus 1, plus 2 for each control the play breaks up; a control
// played whole is not counted as broken. Example: 5 turns and 2 controls before; playing a
// non-control leaves 5 turns and 1 control, so 0 + 1 + 2 = 3. A play that removes one turn and
// breaks nothing costs 0.
int planCost(const Counts& hand, const std::vector<int>& play) {
    const PlanSize before = measurePlan(hand);
    const PlanSize after = measurePlan(minus(hand, play));
    // classifyPlay gets a sorted copy; play itself keeps the caller's order.
    std::vector<int> sorted = play;
    sortCards(sorted);
    const bool control = isControl(classifyPlay(sorted));
    const int broken = std::max(0, before.controls - after.controls - (control ? 1 : 0));
    return after.turns - before.turns + 1 + 2 * broken;
}

// Applies the same cost formula as planCost to each candidate, measuring the whole hand only once.
std::vector<Option> optionsOf(const SeatView& view) {
    const Counts counts = countsOf(view.hand);
    const PlanSize before = measurePlan(counts);
    std::vector<Option> options;
    for (std::vector<int>& cards : findCandidatePlays(view.hand.list(), view.lastPlay)) {
        Option option;
        option.info = classifyPlay(cards);
        option.control = isControl(option.info);
        const PlanSize after = measurePlan(minus(counts, cards));
        const int broken = std::max(0, before.controls - after.controls - (option.control ? 1 : 0));
        option.cost = after.turns - before.turns + 1 + 2 * broken;
        option.cards = std::move(cards);
        options.push_back(std::move(option));
    }
    return options;
}

// Ties keep the earlier option (strict <). The returned pointers point into options, so options
// must outlive them unchanged.
CheapestOptions cheapestOptions(const std::vector<Option>& options) {
    CheapestOptions cheapest;
    for (const Option& option : options) {
        const Option*& best = option.control ? cheapest.bomb : cheapest.ordinary;
        if (!best || option.cost < best->cost)
            best = &option;
    }
    return cheapest;
}

// On equal singleValue the lower code wins. An empty hand gives an empty play.
std::vector<int> weakestSingle(const rules::Hand& hand) {
    int best = -1;
    for (int code = 0; code < kDeckCodes; ++code) {
        if (hand.count(code) > 0 && (best < 0 || singleValue(code) < singleValue(best)))
            best = code;
    }
    if (best < 0)
        return {};
    return {best};
}

const Group& pickLead(const SeatView& view, const std::vector<Group>& plan, const PlannerTuning& tuning) {
    const bool danger = opponentAboutToPlayOut(view, tuning);
    // Keys compare left to right and the smallest wins, so non-controls always come before
    // controls. Controls go by tier, then fewer cards, then value. In danger, bigger groups come
    // first, then point-free ones, then lower value. Otherwise runs and houses come first, longest
    // first, then point-free groups, then value. Example: a calm 6-card pair run keys (0,0,p,-6,v)
    // and comes before any single, (0,1,…).
    auto key = [danger](const Group& g) {
        const int size = static_cast<int>(g.cards.size());
        if (isControl(g.info))
            return std::make_tuple(1, controlTier(g.info), size, 0, g.info.value);
        const int points = rules::playPoints(g.cards) > 0 ? 1 : 0;
        if (danger)
            return std::make_tuple(0, -size, points, 0, g.info.value);
        return std::make_tuple(0, isRunOrHouse(g.info.type) ? 0 : 1, points,
                               isRunOrHouse(g.info.type) ? -size : 0, g.info.value);
    };
    // On equal keys the first group in plan is returned, as a reference into plan.
    return *std::min_element(plan.begin(), plan.end(),
                             [&](const Group& a, const Group& b) { return key(a) < key(b); });
}

std::vector<int> chooseLead(const SeatView& view, const PlannerTuning& tuning) {
    const std::vector<Group> plan = planHand(view.hand);
    if (plan.empty())
        return {};
    if (plan.size() == 1)
        return plan.front().cards;
    const int partner = rules::partnerOf(view.seat);
    // A partner left with 1 to feedPartnerAt cards makes the seat lead its weakest single instead
    // of following the plan.
    if (view.cardsLeft[partner] > 0 && view.cardsLeft[partner] <= tuning.feedPartnerAt)
        return weakestSingle(view.hand);
    return pickLead(view, plan, tuning).cards;
}

std::vector<int> chooseFollow(const SeatView& view, const PlannerTuning& tuning) {
    std::vector<Option> options = optionsOf(view);
    if (options.empty())
        return {};
    // A play that empties the hand is always taken.
    for (const Option& option : options) {
        if (static_cast<int>(option.cards.size()) == view.hand.size())
            return option.cards;
    }
    if (partnerMadeLastPlay(view)) {
        // With no guard needed the partner's play is always passed on; with a guard, the first
        // control option is taken.
        if (!partnerNeedsGuard(view))
            return {};
        for (const Option& option : options) {
            if (option.control)
                return option.cards;  // the weakest bomb
        }
        return {};
    }
    const bool urgent = opponentAboutToPlayOut(view, tuning);
    const bool points = view.tablePoints > 0;
    const int fewGroups = measurePlan(countsOf(view.hand)).loose();
    const auto [ordinary, bomb] = cheapestOptions(options);
    if (ordinary) {
        // The highest cost accepted for an ordinary play: 3 when an opponent is near out, 1 with
        // points on the table, 0 otherwise. Example: calm table, cost 0 plays, cost 1 moves on to
        // the bomb check.
        int allowed = urgent ? 3 : (points ? 1 : 0);
        // Strong cards are kept for rounds that matter.
        const bool strong = ordinary->info.value >= kStrongValue;
        // -1 rules out every ordinary play, since cost is compared against it.
        if (strong && !urgent && !points && fewGroups > 3 && ordinary->cost > 0)
            allowed = -1;
        if (ordinary->cost <= allowed)
            return ordinary->cards;
    }
    // A bomb is tried only once the ordinary play has been refused.
    if (bomb && roundWorthABomb(view, tuning))
        return bomb->cards;
    return {};
}

std::vector<int> plannerMove(const SeatView& view, const PlannerTuning& tuning) {
    return view.leads() ? chooseLead(view, tuning) : chooseFollow(view, tuning);
}

}  // namespace bots
