// The plain computer player.
#include "kvbots/SimpleBot.h"

#include "kvdm/Token.h"

#include <VRN/Logging.h>

#include <climits>
#include <map>

namespace kvdm {

namespace {
// Orders regions by index, so walks over the map below do not depend on memory addresses and give
// the same choice each time.
struct ByIndex {
    bool operator()(const Region* a, const Region* b) const { return a->index() < b->index(); }
};
} // namespace

void SimpleBot::pickCombo()
{
    GameState& g = workingState();
    if (g.pile().empty())
        return; // nothing to pick; the manager's last resort answers
    // Takes the front of the pile without weighing the other combos.
    sendPick(*g.pile().front());
}

SimpleBot::BestAttack SimpleBot::chooseAttack()
{
    BestAttack best;
    GameState& g = workingState();
    RacePowerCombo* active = g.activeCombo();
    Player* me = ownPlayer();
    if (!active || !me)
        return best;
    // One token of the active race stands for the whole hand when plans are requested.
    const Token* token = me->handTokens().firstOfType(active->raceTokenType());
    if (!token)
        return best;
    unsigned leastLack = UINT_MAX;
    int leastCost = INT_MAX;
    for (const Region* r : g.board().regions()) {
        AttackPlan plan = g.attackPlan(token, r);
        if (!plan)
            continue;
        const unsigned lack = static_cast<unsigned>(plan->missing);
        if (lack < leastLack) {
            leastLack = lack;
        } else if (lack != leastLack) {
            continue;
        }
        const int cost = static_cast<int>(plan->tokens.size());
        if (cost < leastCost) {
            leastCost = cost;
            // The plan is copied because the original is released at the end of the loop pass,
            // while the result has to outlive it.
            best.plan = std::make_unique<AttackPlanData>(*plan);
            best.region = r;
        }
    }
    return best;
}

void SimpleBot::conquerOrDecline()
{
    GameState& g = workingState();
    if (!g.canGoInDecline()) {
        sendFinish();
        return;
    }
    BestAttack attack = chooseAttack();
    if (attack.plan && attack.plan->missing == 0) {
        sendFinish();
        return;
    }
    BOOST_LOG_TRIVIAL(info) << "SimpleBot decline NOW";
    sendDecline();
}

// Aims at an even spread of the race over its regions and returns one move toward it, or an empty
// choice when there is nothing to even out.
SimpleBot::RedeployChoice SimpleBot::chooseRedeploy()
{
    RedeployChoice choice;
    GameState& g = workingState();
    RacePowerCombo* active = g.activeCombo();
    Player* me = ownPlayer();
    if (!active || !me)
        return choice;
    const std::string type = active->raceTokenType();
    const int onBoard = g.raceTokensOnBoard(active->race());
    const int inHand = static_cast<int>(me->handTokens().ofType(type).size());
    std::vector<const Region*> held;
    for (const Region* r : g.board().regions())
        if (g.regionTokens(r).hasType(type))
            held.push_back(r);
    // Tokens left after one per held region. With 5 on the board, 3 in hand and 3 regions, extra
    // is 5.
    const int extra = onBoard + inHand - static_cast<int>(held.size());
    // An empty list must leave here, because its size is the divisor of the remainder below.
    if (extra < 1 || held.empty())
        return choice;
    std::map<const Region*, int, ByIndex> target;
    for (const Region* r : held)
        target[r] = 1;
    // Deals the extra tokens out in turn. For 5 extra and 3 regions the targets become 3, 3 and 2,
    // which add up to all 8 tokens.
    for (int i = 0; i < extra; ++i)
        ++target[held[static_cast<size_t>(i) % held.size()]];
    BOOST_LOG_TRIVIAL(info) << "bot redeployAction";
    const Region* source = nullptr;
    const Region* destination = nullptr;
    // The first region above its target gives, and the first one below its target receives, both
    // in index order.
    for (const auto& entry : target)
        if (g.raceTokenCount(entry.first) > entry.second) {
            source = entry.first;
            break;
        }
    for (const auto& entry : target)
        if (g.raceTokenCount(entry.first) < entry.second) {
            destination = entry.first;
            break;
        }
    // A surplus without a shortage, or the reverse, makes no move.
    if (source && destination) {
        const Token* token = g.raceTokenInRegion(source);
        const Location to = Location::makeRegion(destination);
        // A token the rules do not let the player take stays where it is.
        if (token && isRedeployLegal(g, token, to)) {
            choice.token = token;
            choice.location = to;
        }
    }
    return choice;
}

void SimpleBot::redeploy()
{
    RedeployChoice choice = chooseRedeploy();
    // Sends one move per answer; an empty choice ends the redeployment.
    if (choice.token)
        sendRedeploy(*choice.token, choice.location);
    else
        sendFinish();
}

} // namespace kvdm
