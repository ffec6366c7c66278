// Options: bots_tournament --help.
//
// Each deal is played twice with the same cards in the same seats and the same leader: once with
// team A at seats 0 and 2, once with team A at seats 1 and 3, so the luck of the deal cancels. A hand
// is won by the team with more points; hands with equal points are not decided and not counted.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bots/SeatView.h"
#include "bots/Strategy.h"
#include "options/OptionValues.h"
#include "rules/CardRules.h"
#include "rules/Deal.h"
#include "rules/HandFlow.h"

namespace {

struct Settings {
    int deals = 200;
    std::uint64_t seed = 1;
    bots::Level a = bots::Level::Strong;
    bots::Level b = bots::Level::Simple;
    bots::LookAheadBudget budget;
};

// Per team: what it did over the tournament.
struct Tally {
    long won = 0;
    long points = 0;
    std::vector<double> decisionMs;
    std::array<long, 9> playsByType{};  // indexed by PlayType
    long overPartner = 0;               // plays made on the partner's play
};

// Reads the calling thread's CPU clock rather than wall time, so time the thread spends
// descheduled is not counted; 2 s and 500000 ns give 2000.5 ms.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Each option writes straight into a field of `s` when parsed, so `s` must outlive the parse.
cmdline::OptionTable optionTable(Settings& s) {
    cmdline::OptionTable table;
    // Builds a valued option whose parser stores into `target` through bots::parseLevel; the inner
    // lambda holds a reference to the field of `s`, not to a copy.
    auto level = [](const char* name, const char* help, bots::Level& target) {
        return cmdline::valued(name, "LEVEL", help,
                               [&target](const std::string& v) { return bots::parseLevel(v, target); });
    };
    const cmdline::Option options[] = {
        cmdline::count("--deals", "N", "deals, each played twice with the teams' seats swapped (200)", 1,
                       100000000, s.deals),
        cmdline::count("--seed", "S", "seed of the deals and the bots (1)", 0, UINT64_MAX, s.seed),
        level("--a", "team A's strategy: simple, planner or strong (strong)", s.a),
        level("--b", "team B's strategy (simple)", s.b),
        cmdline::count("--look-deals", "N", "the look-ahead's deals of the unseen cards per decision (64)", 1,
                       100000, s.budget.deals),
        cmdline::count("--look-choices", "N", "the look-ahead's most candidate plays per decision (4)", 1,
                       100000, s.budget.maxChoices),
        cmdline::number("--look-cpu-ms", "MS", "the look-ahead's CPU time per decision, at most (40)", 0, 1e6,
                        s.budget.maxCpuMs),
    };
    for (const cmdline::Option& option : options)
        table.add(option);
    return table;
}

// Plays one hand; `teamA` is the team (0: seats 0 and 2) that team A's strategy plays. Returns the
// moves made.
long playHand(const rules::Deal& deal, int teamA, const Settings& s, std::uint64_t botSeed,
              std::array<Tally, 2>& tally) {
    // Fresh bots for every hand, so nothing a bot keeps carries over between hands. Seeds are
    // botSeed * 8 + seat: botSeed 10 gives 80, 81, 82 and 83 to seats 0 to 3.
    std::array<std::unique_ptr<bots::Bot>, kSeats> seats;
    for (int seat = 0; seat < kSeats; ++seat) {
        const bool isA = rules::teamOf(seat) == teamA;
        seats[seat] = std::make_unique<bots::Bot>(isA ? s.a : s.b,
                                                  botSeed * 8 + static_cast<std::uint64_t>(seat), s.budget);
    }
    // Both plays of a deal call this with the same deal and the same 0.
    rules::HandFlow flow;
    flow.start(deal, 0);
    rules::MoveReport report;
    long moves = 0;
    while (flow.inProgress()) {
        const int seat = flow.turn();
        // Index 0 is always team A's strategy, whichever seats it holds, so the two plays of a
        // deal add into the same tally.
        Tally& t = tally[rules::teamOf(seat) == teamA ? 0 : 1];
        const bots::SeatView view = bots::viewOf(flow, seat);
        // Only decide is timed; building the view and applying the move are outside the
        // measurement.
        const double start = threadCpuMs();
        std::vector<int> move = seats[seat]->decide(view);
        t.decisionMs.push_back(threadCpuMs() - start);
        // An empty move still adds a decision time, but it counts neither as a play nor as a play
        // on the partner's.
        if (!move.empty()) {
            ++t.playsByType[classifyPlay(move).type];
            // A negative lastPlayer is skipped, so the comparison with partnerOf only runs for a
            // real previous player.
            if (view.lastPlayer >= 0 && view.lastPlayer == rules::partnerOf(seat))
                ++t.overPartner;
        }
        // Any refused move stops the whole run with status 1, so the printed figures never include
        // a hand with an illegal move.
        if (flow.apply(seat, move, report) != rules::Refusal::None) {
            std::fprintf(stderr, "seat %d (%s) made a move the rules refuse\n", seat,
                         bots::levelName(seats[seat]->level()));
            std::exit(1);
        }
        ++moves;
    }
    // teamPoints is indexed by seat team and mapped back through teamA: with teamA 1, team A's
    // points are teamPoints[1].
    const rules::HandResult result = flow.result();
    tally[0].points += result.teamPoints[teamA];
    tally[1].points += result.teamPoints[1 - teamA];
    // Equal points leave both won counts unchanged.
    if (result.teamPoints[teamA] != result.teamPoints[1 - teamA])
        ++tally[result.teamPoints[teamA] > result.teamPoints[1 - teamA] ? 0 : 1].won;
    return moves;
}

// Partially sorts `values` in place with nth_element and returns the element at floor(p * n),
// clamped to n - 1. With n = 200 and p = 0.99 the index is 198. With n = 4 and p = 0.5 it is 2,
// the upper of the two middle values. An empty vector gives 0.
double percentile(std::vector<double>& values, double p) {
    if (values.empty())
        return 0;
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// Indexed like Tally::playsByType; entry 0 is never printed.
const char* const kTypeNames[9] = {"none", "single",   "pair",       "triple",    "identical",
                                   "bomb", "pair run", "full house", "triple run"};

// Takes the tally by non-const reference because the percentiles reorder decisionMs. Points per
// hand divide by every hand, counting both plays of each deal.
void printTally(const char* label, bots::Level level, Tally& t, long hands) {
    std::vector<double>& ms = t.decisionMs;
    const double median = percentile(ms, 0.5);
    const double p99 = percentile(ms, 0.99);
    const double most = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::printf("team %s (%s): points/hand %.1f, decision CPU ms median %.3f p99 %.3f max %.3f\n", label,
                bots::levelName(level), static_cast<double>(t.points) / static_cast<double>(hands), median,
                p99, most);
    std::printf("  plays:");
    for (int type = 1; type <= 8; ++type)
        std::printf(" %s %ld,", kTypeNames[type], t.playsByType[type]);
    std::printf(" on the partner's play %ld\n", t.overPartner);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    int status = 0;
    // A false return means main must end at once with `status`.
    if (!optionTable(s).parseOrExit(argc, argv, status))
        return status;
    std::array<Tally, 2> tally;
    long moves = 0;
    for (int d = 0; d < s.deals; ++d) {
        // Each deal's seed depends only on --seed and d: seed 1 and d 5 give 1000008.
        const std::uint64_t dealSeed = s.seed * 1000003ULL + static_cast<std::uint64_t>(d);
        // A new generator per deal, so a deal does not depend on how earlier deals used the
        // generator.
        rules::Rng rng(dealSeed);
        const rules::Deal deal = rules::dealHands(rng);
        // The two plays get bot seeds dealSeed * 2 and dealSeed * 2 + 1, so their bots draw
        // different random numbers.
        moves += playHand(deal, 0, s, dealSeed * 2, tally);
        moves += playHand(deal, 1, s, dealSeed * 2 + 1, tally);
        // Progress goes to stderr every 100 deals, which keeps stdout to the summary alone.
        if ((d + 1) % 100 == 0) {
            std::fprintf(stderr, "%d deals: A %ld B %ld\n", d + 1, tally[0].won, tally[1].won);
        }
    }
    const long hands = 2L * s.deals;
    const long decided = tally[0].won + tally[1].won;
    // Team A's share of decided hands; 0 when no hand was decided.
    const double share = decided ? static_cast<double>(tally[0].won) / static_cast<double>(decided) : 0;
    // Half-width of a 95% normal-approximation interval, 1.96 * sqrt(p(1 - p) / n). A share of 0.6
    // over 400 decided hands gives 1.96 * 0.0245 = 0.048, printed as 55.2 .. 64.8 %.
    const double half = decided ? 1.96 * std::sqrt(share * (1 - share) / static_cast<double>(decided)) : 0;
    std::printf(
        "%s vs %s: %d duplicate deals (%ld hands, %ld decided), look-ahead %d deals x %d choices, cap %.0f "
        "ms\n",
        bots::levelName(s.a), bots::levelName(s.b), s.deals, hands, decided, s.budget.deals,
        s.budget.maxChoices, s.budget.maxCpuMs);
    std::printf("team A (%s) won %.1f %% of decided hands (95 %% interval %.1f .. %.1f %%)\n",
                bots::levelName(s.a), 100 * share, 100 * (share - half), 100 * (share + half));
    std::printf("moves per hand %.1f\n", static_cast<double>(moves) / static_cast<double>(hands));
    // The counts themselves, to add up tournaments run in pieces (different --seed values).
    std::printf("counts: hands %ld won A %ld won B %ld points A %ld points B %ld moves %ld\n", hands,
                tally[0].won, tally[1].won, tally[0].points, tally[1].points, moves);
    // Called after the summary because percentile reorders each team's decision times.
    printTally("A", s.a, tally[0], hands);
    printTally("B", s.b, tally[1], hands);
    return 0;
}
