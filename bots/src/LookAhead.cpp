#include "bots/LookAhead.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "rules/Points.h"

namespace bots {

namespace {

constexpr int kWinBonus = 100;  // a hand won counts this much beside the point difference

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void addChoice(std::vector<std::vector<int>>& choices, const std::vector<int>& move) {
    if (std::find(choices.begin(), choices.end(), move) == choices.end())
        choices.push_back(move);
}

// The view of the seat on turn in a flow, built without the played-card counts the fast planner does
// not read.
SeatView quickView(const rules::HandFlow& flow) {
    SeatView view;
    view.seat = flow.turn();
    view.hand = flow.hand(view.seat);
    view.lastPlay = flow.lastPlay();
    view.lastPlayer = flow.lastPlayer();
    view.tablePoints = flow.tablePoints();
    view.teamPoints = flow.teamPoints();
    for (int seat = 0; seat < kSeats; ++seat)
        view.cardsLeft[seat] = flow.hand(seat).size();
    return view;
}

// Deals the unseen cards at random to the other seats, each getting as many as it holds.
std::array<std::vector<int>, kSeats> determinize(const SeatView& view, rules::Rng& rng) {
    std::vector<int> pool = view.unseenCards();
    for (std::size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[rng.below(i)]);
    std::array<std::vector<int>, kSeats> hands;
    hands[view.seat] = view.hand.list();
    std::size_t next = 0;
    for (int seat = 0; seat < kSeats; ++seat) {
        if (seat == view.seat)
            continue;
        const std::size_t want = std::min(static_cast<std::size_t>(view.cardsLeft[seat]), pool.size() - next);
        hands[seat].assign(pool.begin() + static_cast<std::ptrdiff_t>(next),
                           pool.begin() + static_cast<std::ptrdiff_t>(next + want));
        next += want;
    }
    return hands;
}

int outcomeFor(int team, const std::array<int, 2>& points) {
    const int diff = points[team] - points[1 - team];
    return diff + (diff > 0 ? kWinBonus : (diff < 0 ? -kWinBonus : 0));
}

}  // namespace

std::vector<std::vector<int>> lookAheadChoices(const SeatView& view, int maxChoices) {
    std::vector<std::vector<int>> choices;
    choices.push_back(plannerMove(view));
    // The partner's play is not overtaken on a guess: the planner's rule (pass, unless a bomb must
    // guard it or the hand plays out) stands.
    if (partnerMadeLastPlay(view))
        return choices;
    if (view.leads()) {
        std::vector<Group> plan = planHand(view.hand);
        while (!plan.empty() && static_cast<int>(choices.size()) < maxChoices) {
            const Group& lead = pickLead(view, plan);
            addChoice(choices, lead.cards);
            plan.erase(plan.begin() + (&lead - plan.data()));
        }
    } else {
        addChoice(choices, {});
        const std::vector<Option> options = optionsOf(view);
        const auto [ordinary, bomb] = cheapestOptions(options);
        if (ordinary)
            addChoice(choices, ordinary->cards);
        if (bomb)
            addChoice(choices, bomb->cards);
    }
    if (static_cast<int>(choices.size()) > maxChoices)
        choices.resize(static_cast<std::size_t>(maxChoices));
    return choices;
}

const std::vector<Group>& PlayoutPolicy::planOf(const rules::HandFlow& flow, int seat) {
    const rules::Hand& hand = flow.hand(seat);
    if (plannedAt_[seat] != hand.size()) {
        plans_[seat] = planHand(hand);
        plannedAt_[seat] = hand.size();
    }
    return plans_[seat];
}

std::vector<int> PlayoutPolicy::move(const rules::HandFlow& flow) {
    const int seat = flow.turn();
    const std::vector<int>& last = flow.lastPlay();
    const int maker = flow.lastPlayer();
    if (!last.empty() && rules::teamOf(maker) == rules::teamOf(seat))
        return {};  // the partner's play is left to win
    const std::vector<Group>& plan = planOf(flow, seat);
    if (last.empty()) {
        if (plan.size() == 1)
            return plan.front().cards;
        return pickLead(quickView(flow), plan).cards;
    }
    std::vector<int> lastCopy = last;
    const PlayInfo lastInfo = classifyPlay(lastCopy);
    const Group* ordinary = nullptr;
    const Group* bomb = nullptr;
    int loose = 0;
    for (const Group& group : plan) {
        const bool control = isControl(group.info);
        loose += control ? 0 : 1;
        // Only the play's own type and size, or a control, can follow it: skip the rest unchecked.
        if (!control && (group.info.type != lastInfo.type || group.cards.size() != last.size()))
            continue;
        // The plan's lists are sorted already, so the check leaves them as they are.
        if (!isPlayAllowed(lastCopy, const_cast<std::vector<int>&>(group.cards)))
            continue;
        const Group*& best = control ? bomb : ordinary;
        if (!best || group.info.value < best->info.value ||
            (group.info.value == best->info.value && group.cards.size() < best->cards.size()))
            best = &group;
    }
    if (ordinary)
        return ordinary->cards;
    if (bomb && roundWorthABomb(quickView(flow), loose))
        return bomb->cards;
    return {};
}

void playOut(rules::HandFlow& flow) {
    PlayoutPolicy policy;
    rules::MoveReport report;
    while (flow.inProgress()) {
        const int seat = flow.turn();
        if (flow.apply(seat, policy.move(flow), report) != rules::Refusal::None) {
            // Cannot happen for the planner's own plays; a pass (or the weakest single on a lead)
            // keeps the hand moving whatever.
            std::vector<int> fallback;
            if (flow.lastPlay().empty())
                fallback = {flow.hand(seat).lowestCode()};
            flow.apply(seat, fallback, report);
        }
    }
}

std::vector<int> lookAheadMove(const SeatView& view, const LookAheadBudget& budget, rules::Rng& rng) {
    const std::vector<std::vector<int>> choices = lookAheadChoices(view, budget.maxChoices);
    if (choices.size() == 1)
        return choices.front();
    const double start = threadCpuMs();
    const int team = rules::teamOf(view.seat);
    std::vector<long> totals(choices.size(), 0);
    rules::HandFlow flow;
    rules::MoveReport report;
    for (int deal = 0; deal < budget.deals; ++deal) {
        const std::array<std::vector<int>, kSeats> hands = determinize(view, rng);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            flow.resume(hands, view.seat, view.lastPlay, view.lastPlayer, view.tablePoints, view.teamPoints);
            if (flow.apply(view.seat, choices[i], report) != rules::Refusal::None) {
                totals[i] -= 1000000;  // never chosen
                continue;
            }
            playOut(flow);
            totals[i] += outcomeFor(team, flow.teamPoints());
        }
        if (threadCpuMs() - start > budget.maxCpuMs)
            break;
    }
    const std::size_t best =
        static_cast<std::size_t>(std::max_element(totals.begin(), totals.end()) - totals.begin());
    return choices[best];
}

}  // namespace bots
