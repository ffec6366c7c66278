#include "bots/Simple.h"

#include "bots/Planner.h"
#include "rules/CardRules.h"
#include "rules/PlaySearch.h"

namespace bots {

std::vector<int> simpleMove(const rules::Hand& hand, const std::vector<int>& lastPlay) {
    if (lastPlay.empty())
        return weakestSingle(hand);
    std::vector<int> last = lastPlay;
    sortCards(last);
    const PlayInfo target = classifyPlay(last);
    // The candidates come weakest first: the first of the same type and size is the one.
    for (std::vector<int>& play : findCandidatePlays(hand.list(), last)) {
        if (play.size() == last.size() && classifyPlay(play).type == target.type)
            return play;
    }
    return {};
}

}  // namespace bots
