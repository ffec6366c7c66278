// The plan is built greedily from the copies of each code, strongest shapes first:
//   1. three or four copies of one code: identical copies (they beat every bomb);
//   2. the top cards left: a single or a pair worth the top card;
//   3. the jokers left: a pair of one joker, or singles;
//   4. four or more cards of one number: a bomb of all of them;
//   5. numbers with three cards in a row of at least three: a run of triples;
//   6. numbers with two cards in a row of at least four: a run of pairs;
//   7. the triples left each take the weakest pair left as a full house;
//   8. what remains: triples, pairs and singles.
#include "bots/HandPlan.h"

#include <algorithm>

namespace bots {

namespace {

constexpr int kOrdinaryNumbers = 13;
// Numbers in run order: two .. king, then the ace above the king.
constexpr std::array<int, 13> kRunOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
// Numbers from the weakest to the strongest group: three .. king, ace, two.
constexpr std::array<int, 13> kStrengthOrder = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1};

// Collects the plan's plays, or only counts them when no list is wanted.
class Builder {
public:
    Builder(const Counts& counts, std::vector<Group>* out) : c_(counts), out_(out) {}

    void build() {
        identicals();
        topCards();
        jokers();
        for (int number = 0; number < kOrdinaryNumbers; ++number)
            n_[number] = c_[number * 4] + c_[number * 4 + 1] + c_[number * 4 + 2] + c_[number * 4 + 3];
        bombs();
        runs(3, 3);
        runs(2, 4);
        fullHouses();
        rest();
    }
    PlanSize size() const { return size_; }

private:
    void emit(std::vector<int>& cards, bool control) {
        ++size_.turns;
        if (control)
            ++size_.controls;
        if (!out_)
            return;
        sortCards(cards);
        out_->push_back({cards, classifyPlay(cards)});
        cards.clear();
    }
    // Takes `width` cards of `number` (lowest codes first) into scratch_; the caller keeps n_ in step.
    void take(int number, int width) {
        for (int code = number * 4; code < number * 4 + 4 && width > 0; ++code) {
            while (c_[code] > 0 && width > 0) {
                --c_[code];
                --width;
                if (out_)
                    scratch_.push_back(code);
            }
        }
    }
    void identicals() {
        for (int code = 0; code < kDeckCodes; ++code) {
            if (c_[code] >= 3) {
                if (out_)
                    scratch_.assign(static_cast<std::size_t>(c_[code]), code);
                c_[code] = 0;
                emit(scratch_, true);
            }
        }
    }
    void topCards() {
        if (c_[kTopCard] == 0)
            return;
        if (out_)
            scratch_.assign(static_cast<std::size_t>(c_[kTopCard]), kTopCard);
        c_[kTopCard] = 0;
        emit(scratch_, true);
    }
    void jokers() {
        for (int joker : {kBlackJoker, kRedJoker}) {
            if (c_[joker] == 2) {
                if (out_)
                    scratch_.assign(2, joker);
                emit(scratch_, false);
            } else if (c_[joker] == 1) {
                if (out_)
                    scratch_.assign(1, joker);
                emit(scratch_, false);
            }
            c_[joker] = 0;
        }
    }
    void bombs() {
        for (int number = 0; number < kOrdinaryNumbers; ++number) {
            if (n_[number] >= 4) {
                take(number, n_[number]);
                n_[number] = 0;
                emit(scratch_, true);
            }
        }
    }
    void runs(int width, int minLength) {
        const int steps = static_cast<int>(kRunOrder.size());
        int start = 0;
        while (start < steps) {
            int end = start;
            while (end < steps && n_[kRunOrder[end]] == width)
                ++end;
            if (end - start >= minLength) {
                for (int i = start; i < end; ++i) {
                    take(kRunOrder[i], width);
                    n_[kRunOrder[i]] = 0;
                }
                emit(scratch_, false);
            }
            start = end + 1;
        }
    }
    void fullHouses() {
        std::size_t pair = 0;
        for (int triple : kStrengthOrder) {
            if (n_[triple] != 3)
                continue;
            while (pair < kStrengthOrder.size() && n_[kStrengthOrder[pair]] != 2)
                ++pair;
            if (pair == kStrengthOrder.size())
                return;
            take(triple, 3);
            n_[triple] = 0;
            take(kStrengthOrder[pair], 2);
            n_[kStrengthOrder[pair]] = 0;
            emit(scratch_, false);
        }
    }
    void rest() {
        for (int number = 0; number < kOrdinaryNumbers; ++number) {
            if (n_[number] > 0) {
                take(number, n_[number]);
                n_[number] = 0;
                emit(scratch_, false);
            }
        }
    }

    Counts c_;
    std::array<int, kOrdinaryNumbers> n_{};
    std::vector<Group>* out_;
    std::vector<int> scratch_;
    PlanSize size_;
};

}  // namespace

Counts countsOf(const rules::Hand& hand) {
    Counts counts{};
    for (int code = 0; code < kDeckCodes; ++code)
        counts[code] = hand.count(code);
    return counts;
}

bool isControl(const PlayInfo& info) {
    return info.type == PLAY_BOMB || info.type == PLAY_IDENTICAL || info.value == TOP_CARD_VALUE;
}

std::vector<Group> planHand(const rules::Hand& hand) {
    std::vector<Group> groups;
    groups.reserve(24);
    Builder builder(countsOf(hand), &groups);
    builder.build();
    return groups;
}

PlanSize measurePlan(const Counts& counts) {
    Builder builder(counts, nullptr);
    builder.build();
    return builder.size();
}

}  // namespace bots
