// Simulated turns and the beam search that compares them.
#include "kvbots/Kv1Bot.h"

#include "kvdm/Token.h"

#include <algorithm>
#include <cfloat>

namespace kvdm {

// ---------------------------------------------------------------- simulations

std::shared_ptr<const Simulation> Simulation::root() { return std::make_shared<Simulation>(); }

// Starts a plan that picks a combo before any attack. The pointer is only stored here; replay()
// later uses its comboId() to search the private state's pile, so the combo must still exist
// whenever the plan is replayed.
std::shared_ptr<const Simulation> Simulation::pickRoot(const RacePowerCombo* combo)
{
    auto s = std::make_shared<Simulation>();
    s->comboToPick = combo;
    return s;
}

std::shared_ptr<const Simulation> Simulation::abandonRoot()
{
    auto s = std::make_shared<Simulation>();
    s->abandonsRegions = true;
    return s;
}

std::shared_ptr<const Simulation> Simulation::declineRoot()
{
    auto s = std::make_shared<Simulation>();
    s->goesIntoDecline = true;
    return s;
}

// The power is kept by pointer, and replay() hands that same pointer to simulateCopyPower()
// without a lookup by id.
std::shared_ptr<const Simulation> Simulation::copyRoot(const Power* power)
{
    auto s = std::make_shared<Simulation>();
    s->powerToCopy = power;
    return s;
}

std::shared_ptr<const Simulation> Simulation::child(const AttackOption& option) const
{
    auto s = std::make_shared<Simulation>(*this);
    s->score = score + option.value;
    if (option.token)
        s->moves.push_back(BotAction::attack(option.region, option.token, AttackModifier::clone(option.modifier.get())));
    else if (option.placementRegion)
        s->moves.push_back(BotAction::redeploy(option.placedToken, Location::makeRegion(option.placementRegion)));
    return s;
}

std::shared_ptr<const Simulation> Simulation::withOutcome(int coins, int raceTokens) const
{
    auto s = std::make_shared<Simulation>(*this);
    s->coinsGained = coins;
    s->raceTokensInHand = raceTokens;
    return s;
}

// Plays the plan into the bot's working state, so the caller must have called beginSimulation()
// first. The root choices come before the moves, because the moves were found in a state where
// those choices had already been made.
void Simulation::replay(Kv1Bot& bot) const
{
    GameState& g = bot.workingState();
    if (comboToPick) {
        // The private state's combo objects differ from the real ones: find it by id.
        auto it = findComboById(g.pile(), comboToPick->comboId());
        // A combo whose id is not in the pile is skipped silently, and the rest of the plan is
        // still replayed.
        if (it != g.pile().end())
            bot.simulatePickCombo(it->get());
    }
    if (abandonsRegions)
        bot.simulateAbandon();
    if (goesIntoDecline)
        bot.simulateDecline();
    if (powerToCopy)
        bot.simulateCopyPower(powerToCopy);
    for (const auto& m : moves) {
        if (m->kind == BotAction::Attack)
            bot.simulateAttack(m->attackRegion, m->attackToken, m->modifier.get());
        else if (m->kind == BotAction::Redeploy)
            bot.simulateRedeploy(m->redeployedToken, m->redeployTarget);
    }
}

// ---------------------------------------------------------------- the search

void SimulationSearch::trim(std::vector<std::shared_ptr<const Simulation>>& list, size_t width)
{
    if (list.size() <= width)
        return;
    // A selection, not a full sort; among equal scores the earlier stay.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->score > b->score; });
    list.resize(width);
}

// Searches level by level. Each plan of a level is replayed from its start in a simulation of its
// own and then expanded; the children that need no die form the next level. The loop ends when a
// level adds nothing to _frontier.
void SimulationSearch::run(std::shared_ptr<const Simulation> root)
{
    _frontier.clear();
    _finished.clear();
    _frontier.push_back(std::move(root));
    int depth = 0;
    while (!_frontier.empty()) {
        std::vector<std::shared_ptr<const Simulation>> level;
        // expand() appends to _frontier while the level is walked, so the level is moved to its
        // own vector first; growing the vector being iterated would invalidate the loop.
        level.swap(_frontier);
        for (const auto& s : level) {
            _bot.beginSimulation();
            s->replay(_bot);
            expand(s, depth);
            _bot.endSimulation();
        }
        ++depth;
        // A plan cut here is gone for good, since it reaches _finished only by being expanded.
        // _finished itself is not cut.
        trim(_frontier, kBeamWidth);
    }
    finishCandidates();
}

// Needs s to be already replayed, because the phase and the options are read from the working
// state.
void SimulationSearch::expand(const std::shared_ptr<const Simulation>& s, int depth)
{
    if (!_bot.workingState().isInConquestPhase()) {
        _finished.push_back(s);
        return;
    }
    std::vector<AttackOption> options = _bot.listAttackOptions(depth);
    // Stopping after this plan's moves is a candidate too, even when it can be extended.
    _finished.push_back(s);
    for (const AttackOption& o : options) {
        auto c = s->child(o);
        if (o.needsDie)
            _finished.push_back(std::move(c)); // the die ends the conquest
        else
            _frontier.push_back(std::move(c));
    }
}

// Replays each candidate once more, this time through the end of the turn, and replaces it with a
// copy that carries the measured coins and hand tokens.
void SimulationSearch::finishCandidates()
{
    std::vector<std::shared_ptr<const Simulation>> candidates;
    candidates.swap(_finished);
    for (const auto& c : candidates) {
        _bot.beginSimulation();
        GameState& g = _bot.workingState();
        Player* active = g.activePlayer();
        // Read before the replay, so coins won or spent by the replayed steps count as well: 12
        // before and 19 after give 7.
        const int before = active ? active->getCoins() : 0;
        c->replay(_bot);
        _bot.finishSimulatedTurn();
        const int after = active ? active->getCoins() : 0;
        // The order matters: the coins are read before readyTroops() and the tokens are counted
        // after it.
        _bot.readyTroops();
        int tokens = 0;
        if (RacePowerCombo* combo = g.activeCombo())
            if (g.activePlayer())
                tokens = g.activePlayer()->handTokens().countTokensOfRace(g, combo->race());
        _finished.push_back(c->withOutcome(after - before, tokens));
        _bot.endSimulation();
    }
}

// Returns the plan with the highest sum of coins and score, or null when both lists are empty. The
// comparison is strict, so the earlier of two equal plans stays.
std::shared_ptr<const Simulation> SimulationSearch::best() const
{
    std::shared_ptr<const Simulation> kept;
    float top = -FLT_MAX;
    for (const auto* list : {&_frontier, &_finished})
        for (const auto& s : *list) {
            const float sum = static_cast<float>(s->coinsGained) + s->score;
            if (!kept || sum > top) {
                top = sum;
                kept = s;
            }
        }
    return kept;
}

// ---------------------------------------------------------------- decisions

std::shared_ptr<const BotAction> planConquestAction(Kv1Bot& bot)
{
    SimulationSearch plain(bot);
    plain.run(Simulation::root());
    std::shared_ptr<const Simulation> p = plain.best();
    GameState& g = bot.workingState();
    const EPlayerState ps = g.playerState();
    RacePowerCombo* active = g.activeCombo();
    if ((ps == EPlayerState::ConquerOrDeclineOrAbandon || ps == EPlayerState::ConquerOrAbandon) && active &&
        g.raceTokensOnBoard(active->race()) > 0) {
        SimulationSearch abandon(bot);
        abandon.run(Simulation::abandonRoot());
        // Abandoning must bring strictly more coins than the plain plan; the scores are left out
        // of this comparison.
        auto a = abandon.best();
        if (a && (!p || a->coinsGained > p->coinsGained))
            p = a;
    }
    if (g.canGoInDecline()) {
        SimulationSearch decline(bot);
        decline.run(Simulation::declineRoot());
        auto d = decline.best();
        if (d) {
            const bool last = g.turn() == g.maxNbrTurns();
            const float bias = bot.getDeclineBias();
            // The decline side gets a flat 3 before the last turn, plus the shifted bias cut to a
            // whole number. With a bias of 1.5 that is 3 + int(4.5) = 7 in mid-game, but int(-1.5)
            // = -1 on the last turn.
            const float l = (static_cast<float>(d->coinsGained) + d->score) + (last ? 0.0f : 3.0f) +
                            static_cast<float>(static_cast<int>(bias + (last ? -3.0f : 3.0f)));
            // The plan to beat is credited with the race tokens it would have in hand. Without
            // such a plan, -FLT_MAX lets declining win.
            const float r = p ? (static_cast<float>(p->coinsGained) + p->score) +
                                    static_cast<float>(p->raceTokensInHand)
                              : -FLT_MAX;
            if (l > r)
                p = d;
        }
    }
    if (!p)
        return nullptr;
    if (p->abandonsRegions) {
        if (!active)
            return nullptr;
        // One action gives up one region, so only the first held region is returned, although the
        // simulated plan abandoned in a single step.
        auto held = g.regionsOccupiedBy(*active);
        return held.empty() ? BotAction::finish() : BotAction::abandon(held.front());
    }
    if (p->goesIntoDecline)
        return BotAction::goIntoDecline();
    if (p->moves.empty())
        return BotAction::finish();
    // Only the first step of the winning plan becomes an action; the later steps served to compare
    // plans.
    const BotAction& first = *p->moves.front();
    if (first.kind == BotAction::Redeploy)
        return BotAction::redeploy(first.redeployedToken, first.redeployTarget);
    return BotAction::attack(first.attackRegion, first.attackToken, AttackModifier::clone(first.modifier.get()));
}

namespace {
// Runs a full search for each allowed combo of the pile and keeps the one with the highest coins
// plus worth. The best plan's score is not part of that sum: 7 coins with worth 0.5 lose to 6
// coins with worth 2. Ties keep the combo nearer the front, and null means that none was allowed.
template <class Allowed, class Root, class Worth>
const RacePowerCombo* walkPile(Kv1Bot& bot, Allowed allowed, Root makeRoot, Worth worth)
{
    GameState& g = bot.workingState();
    if (g.pile().empty())
        return nullptr;
    std::vector<const RacePowerCombo*> pile;
    for (const auto& c : g.pile())
        pile.push_back(c.get());
    const RacePowerCombo* kept = nullptr;
    float top = -FLT_MAX;
    for (const RacePowerCombo* k : pile) {
        if (!allowed(g, *k))
            continue;
        SimulationSearch search(bot);
        search.run(makeRoot(k));
        auto b = search.best();
        const float w = static_cast<float>(b ? b->coinsGained : 0) + worth(*k);
        if (w > top) {
            top = w;
            kept = k;
        }
    }
    return kept;
}
} // namespace

const RacePowerCombo* planPickCombo(Kv1Bot& bot)
{
    return walkPile(
        bot, [](GameState& g, const RacePowerCombo& k) { return g.canPickCombo(k); },
        [](const RacePowerCombo* k) { return Simulation::pickRoot(k); },
        [&bot](const RacePowerCombo& k) { return bot.getComboWorth(k); });
}

// Returns the combo whose power is to be copied, not the power itself.
const RacePowerCombo* planCopyPower(Kv1Bot& bot)
{
    return walkPile(
        bot, [](GameState& g, const RacePowerCombo& k) { return g.canCopyPower(k.power()); },
        [](const RacePowerCombo* k) { return Simulation::copyRoot(k->power()); },
        [&bot](const RacePowerCombo& k) { return bot.getCopyWorth(k); });
}

} // namespace kvdm
