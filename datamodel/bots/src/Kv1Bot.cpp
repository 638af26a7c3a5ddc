// The first-generation strategic computer player.
#include "kvbots/Kv1Bot.h"

#include "kvdm/Token.h"
#include "Kv1Util.h"

#include <cfloat>

#include "gameObjects.pb.h"

namespace kvdm {

// ---------------------------------------------------------------- options

AttackOption::AttackOption(const AttackOption& o)
    : token(o.token), region(o.region), modifier(AttackModifier::clone(o.modifier.get())), placedToken(o.placedToken),
      placementRegion(o.placementRegion), value(o.value), needsDie(o.needsDie)
{}

// Copies compare as equals but never share the modifier: it is held by a unique pointer, so it is
// cloned here as in the copy constructor, while the token and region pointers are plain copies to
// objects the option does not own.
AttackOption& AttackOption::operator=(const AttackOption& o)
{
    if (this != &o) {
        token = o.token;
        region = o.region;
        modifier = AttackModifier::clone(o.modifier.get());
        placedToken = o.placedToken;
        placementRegion = o.placementRegion;
        value = o.value;
        needsDie = o.needsDie;
    }
    return *this;
}

// Scales the full value of a conquest by the chance that it succeeds. A region worth 6 with two
// tokens missing needs a 2 or a 3 on the die, two faces of six, so the option is worth 2. Beyond
// three missing tokens no face is enough and the value is 0, yet the option is still returned.
AttackOption AttackOption::attack(const Token* token, const Region* region, float value, int missing,
                                  std::unique_ptr<const AttackModifier> modifier)
{
    AttackOption o;
    o.token = token;
    o.region = region;
    o.modifier = std::move(modifier);
    // The chance that the die faces {0, 0, 0, 1, 2, 3} supply the missing tokens.
    switch (missing) {
    case 0:
        o.value = value;
        break;
    case 1:
        o.value = value * 0.5f;
        break;
    case 2:
        o.value = value * 0.33333334f;
        break;
    case 3:
        o.value = value * 0.16666667f;
        break;
    default:
        o.value = 0.0f;
        break;
    }
    o.needsDie = missing > 0;
    return o;
}

// Fills the placement fields and leaves the attack fields at their defaults, so a reader must tell
// the two kinds of option apart by which token is set.
AttackOption AttackOption::placement(const Token* token, const Region* region, float value)
{
    AttackOption o;
    o.placedToken = token;
    o.placementRegion = region;
    o.value = value;
    return o;
}

// Returns a number from 0 to n - 1. For n of 0 or 1 it returns 0 without drawing, so the
// generator's sequence does not advance in that case.
uint32_t MinStdRandom::uniform(uint32_t n)
{
    if (n <= 1)
        return 0;
    // Values 1 .. 2147483646; reject the tail so that every result is equally likely.
    const uint32_t range = 2147483646u;
    // The largest multiple of n that fits the range. For n = 4 the remainder is 2, so the limit is
    // 2147483644 and the two highest shifted values, 2147483644 and 2147483645, are drawn again.
    const uint32_t limit = range - range % n;
    uint32_t v;
    do {
        // The generator starts at 1, so the shift makes the values begin at 0 and lets the
        // comparison with the limit be exact.
        v = next() - 1;
    } while (v >= limit);
    return v % n;
}

// ---------------------------------------------------------------- the bot

Kv1Bot::Kv1Bot() : _components(this), _tokens(this), _regions(this) {}
Kv1Bot::~Kv1Bot() = default;

std::vector<AttackOption> Kv1Bot::listAttackOptions(int depth)
{
    std::vector<AttackOption> out;
    GameState& g = workingState();
    Player* active = g.activePlayer();
    if (!active)
        return out;
    // One token per type is enough, because tokens of one type share a model. Returning false
    // keeps the walk going through the remaining types, and the walk is over before the first
    // model is asked.
    std::vector<const Token*> firsts;
    active->handTokens().anyOfEachType([&](const Token* t) {
        firsts.push_back(t);
        return false;
    });
    for (const Token* t : firsts) {
        if (!g.canTakeToken(t))
            continue;
        // The model is bound to this token until the registry is asked for another token of the
        // same type, so it is used at once and not kept.
        kv1bot::Kv1Token* model = _tokens.get(t);
        std::vector<AttackOption> options = model->getAttackOptions(depth);
        for (auto& o : options)
            out.push_back(std::move(o));
    }
    return out;
}

float Kv1Bot::getDeclineBias() { return _components.sumDeclineBonus(workingState().activeCombo()); }
float Kv1Bot::getComboWorth(const RacePowerCombo& combo) { return _components.sumComboBonus(&combo); }
// Rates the power half alone, since copying takes over a combo's power and leaves its race behind.
float Kv1Bot::getCopyWorth(const RacePowerCombo& combo) { return _components.powerComboBonus(&combo); }

// ---- evaluations

float Kv1Bot::regionValue(const Region* region, const RacePowerCombo* combo)
{
    // Reads the working state, so during a simulation the value describes the simulated position.
    // A null combo is allowed and simply earns no combo bonus. On the last turn the strategic and
    // terrain parts drop out, because holding the region later brings nothing.
    GameState& g = workingState();
    const bool last = g.isLastTurn();
    float v = 0.0f;
    if (!last) {
        v = _regions.get(region)->getStrategicValue();
        if (region->terrain() == Region::Mountain)
            v += g.turn() == g.maxNbrTurns() ? 0.5f : 0.7f;
        if (region->terrain() == Region::Sea || region->terrain() == Region::Lake)
            v += 2.0f;
    }
    v += _components.sumRegionBonus(combo, g, region, combo);
    const RaceToken* first = g.raceTokenInRegion(region);
    if (!first)
        return v;
    const Race* race = first->race(g);
    RacePowerCombo* holder = race ? g.comboWithRace(race) : nullptr;
    if (!holder)
        return v;
    // Seats are compared instead of player pointers, so the test does not depend on which state
    // object the holder comes from. A region the bot already holds loses 1 and gets no share for
    // harming its holder.
    if (holder->player() && holder->player()->seat() == playerIndex())
        return v - 1.0f;
    if (last)
        return v;
    // Taking a region also hurts its holder, and that loss is spread over the opponents. With four
    // players, a declined holder, a region bonus of 1 and no defender bonus, (1 + 0 + 0.8) / 3
    // adds 0.6.
    const float d = holder->isInDecline() ? 0.8f : 1.0f;
    const float others = static_cast<float>(static_cast<unsigned>(g.playerCount() - 1));
    return v +
           (_components.sumRegionBonus(holder, g, region, combo) + _components.sumDefenderBonus(holder) + d) / others;
}

// Sums the coins that the combo as a whole would award for the region. Entries of the award list
// can be null and are skipped.
int Kv1Bot::getRegionCoins(const Region* region, const RacePowerCombo* combo)
{
    if (!combo)
        return 0;
    Awards awards;
    combo->regionAwards(workingState(), region, awards);
    int sum = 0;
    for (const auto& b : awards)
        if (b)
            sum += b->value;
    return sum;
}

// Low results mean a weak region that deserves reinforcement, high ones a region that can spare
// tokens. Protected regions, seas and lakes get a value far above the ordinary ones, so a search
// for the weakest passes over them while another region is available.
float Kv1Bot::defenceValue(const Region* region, const RacePowerCombo* combo)
{
    GameState& g = workingState();
    if (g.isRegionProtected(region) || region->terrain() == Region::Sea || region->terrain() == Region::Lake)
        return 10000.0f;
    // A region that earns more is treated as weaker, because losing it costs more. Defence 3 with
    // 1 coin gives 3 - (1 + 1) = 1, and a playing neighbour lowers that to 0.2.
    float v = static_cast<float>(g.regionDefence(region)) - static_cast<float>(getRegionCoins(region, combo) + 1);
    if (RegionState* rs = g.regionState(region)) {
        for (const Region* n : rs->neighbours()) {
            RacePowerCombo* holder = g.occupyingCombo(n);
            // Without a combo to compare with, any holder counts as a stranger. The break below
            // applies the 0.8 once, however many such neighbours there are.
            const bool other = !holder || !combo || holder->player() != combo->player();
            if (other && holder && holder->isPlaying() && holder->state() != RacePowerCombo::Discarded) {
                v -= 0.8f;
                break;
            }
        }
    }
    return v;
}

float Kv1Bot::getRegionValue(const Region* region, const kv1bot::Kv1Component* component)
{
    // A missing component leads to a null combo, which regionValue accepts.
    const RacePowerCombo* combo =
        component && component->component ? workingState().comboWithComponent(component->component) : nullptr;
    return regionValue(region, combo);
}

const Region* Kv1Bot::findWeakestRegion(const RacePowerCombo* combo)
{
    return findRegionWithoutToken(combo, std::string());
}

// An empty type name switches the filter off, which is how findWeakestRegion uses this search. The
// result is null for a null combo or when every held region already has the type.
const Region* Kv1Bot::findRegionWithoutToken(const RacePowerCombo* combo, const std::string& typeName)
{
    if (!combo)
        return nullptr;
    GameState& g = workingState();
    const Region* kept = nullptr;
    float best = FLT_MAX;
    for (const Region* r : g.regionsOccupiedBy(*combo)) {
        if (!typeName.empty() && g.regionTokens(r).hasType(typeName))
            continue;
        const float x = defenceValue(r, combo);
        // The strict comparison keeps the first of several equally weak regions.
        if (x < best) {
            best = x;
            kept = r;
        }
    }
    return kept;
}

const Region* Kv1Bot::findBestPlacement(const RacePowerCombo* combo, const Token* token)
{
    if (!combo || !token)
        return nullptr;
    GameState& g = workingState();
    const Region* kept = nullptr;
    float best = FLT_MIN;
    for (const Region* r : g.regionsOccupiedByOthers(*combo)) {
        // A region that already carries a token of this type is no candidate, so a second one is
        // not stacked there.
        if (g.regionTokens(r).hasType(token->typeName()))
            continue;
        if (!isRedeployLegal(g, token, Location::makeRegion(r)))
            continue;
        const float x = defenceValue(r, combo);
        if (x > best) {
            best = x;
            kept = r;
        }
    }
    return kept;
}

// Proposes moving one race token from the strongest to the weakest region that holds the combo's
// race, or null when the board is balanced enough. Ties are gathered in lists and settled at
// random.
std::unique_ptr<kv1bot::Kv1RedeployMove> Kv1Bot::chooseRedeployMove(const RacePowerCombo* combo)
{
    if (!combo)
        return nullptr;
    GameState& g = workingState();
    const std::string type = combo->raceTokenType();
    std::vector<const Region*> weakest, strongest;
    float low = FLT_MAX, high = -FLT_MAX;
    for (const Region* r : g.board().regions()) {
        const Tokens& tokens = g.regionTokens(r);
        if (!tokens.hasType(type))
            continue;
        const float x = defenceValue(r, combo);
        // Exact equality is what collects ties; a strictly lower value throws the earlier list
        // away and starts a new one.
        if (x == low) {
            weakest.push_back(r);
        } else if (x < low) {
            low = x;
            weakest.assign(1, r);
        }
        const Token* occupying = kv1bot::firstOccupyingToken(g, r);
        // A region may serve as the source only if its occupying token can be taken now, whereas
        // any region with the race may be the weakest.
        if (occupying && g.canTakeToken(occupying)) {
            if (x == high) {
                strongest.push_back(r);
            } else if (x > high) {
                high = x;
                strongest.assign(1, r);
            }
        }
    }
    const Region* weak = nullptr;
    const Region* strong = nullptr;
    if (!weakest.empty())
        weak = weakest[_random.uniform(static_cast<uint32_t>(weakest.size()))];
    if (!strongest.empty())
        strong = strongest[_random.uniform(static_cast<uint32_t>(strongest.size()))];
    // A gap of 1 or less is left alone: values 1 and 2 give no move, values 1 and 3 do. This also
    // rejects the case where one region is both extremes.
    if (!weak || !strong || weak == strong || high - low <= 1.0f)
        return nullptr;
    const RaceToken* first = g.raceTokenInRegion(strong);
    if (!first)
        return nullptr;
    return kv1bot::Kv1RedeployMove::betweenRegions(strong, first->typeName(), weak);
}

// ---- decisions

void Kv1Bot::pickCombo()
{
    const RacePowerCombo* combo = planPickCombo(*this);
    if (combo)
        sendPick(*combo);
    // Nothing affordable: no answer, and the manager's last resort picks.
}

void Kv1Bot::conquerOrDecline()
{
    // The plan is shared and constant, so it is read but not changed here. A null plan sends no
    // answer at all.
    std::shared_ptr<const BotAction> action = planConquestAction(*this);
    if (!action)
        return;
    GameState& g = workingState();
    switch (action->kind) {
    case BotAction::Attack:
        // The modifier belongs to the shared plan, so a clone is handed over with the attack.
        sendAttack(*action->attackToken, *action->attackRegion, AttackModifier::clone(action->modifier.get()));
        break;
    case BotAction::Decline:
        sendDecline();
        break;
    case BotAction::Finish:
        sendFinish();
        break;
    case BotAction::Abandon: {
        RacePowerCombo* active = g.activeCombo();
        Player* me = ownPlayer();
        if (!active || !me || !action->abandonedRegion)
            break;
        // One token of the region is sent back per answer, and only if the rules allow that move
        // in the present state; otherwise nothing is sent.
        Tokens::List list;
        g.regionTokens(action->abandonedRegion).raceTokensOf(g, active->race(), list);
        if (!list.empty() && isRedeployLegal(g, list.back(), Location::makePlayerHand(me)))
            sendRedeploy(*list.back(), Location::makePlayerHand(me));
        break;
    }
    case BotAction::Redeploy:
        if (action->redeployedToken && isRedeployLegal(g, action->redeployedToken, action->redeployTarget))
            sendRedeploy(*action->redeployedToken, action->redeployTarget);
        break;
    default:
        break;
    }
}

// Plans again before rolling, because declining is still an alternative here. Any other plan, or
// none, leads to the roll.
void Kv1Bot::rollDie()
{
    std::shared_ptr<const BotAction> action = planConquestAction(*this);
    if (action && action->kind == BotAction::Decline)
        sendDecline();
    else
        sendRollDie();
}

void Kv1Bot::copyPowerOrFinish()
{
    GameState& g = workingState();
    const RacePowerCombo* combo = planCopyPower(*this);
    // With no preferred combo the front of the pile stands in, so a missing plan alone does not
    // end the step.
    if (!combo && !g.pile().empty())
        combo = g.pile().front().get();
    RacePowerCombo* active = g.activeCombo();
    // A combo that has already copied a power must not copy again, so this finishes even when a
    // candidate was found.
    if ((active && active->getCopiedPower()) || !combo) {
        sendFinish();
        return;
    }
    sendCopyPower(*combo->power());
}

// Moves name a token type, not a token, so the concrete token is looked up in the state as it is
// now. When none is found, or the move is illegal, nothing is sent and the caller has to notice
// that.
void Kv1Bot::executeMove(const kv1bot::Kv1RedeployMove& move)
{
    GameState& g = workingState();
    Player* active = g.activePlayer();
    // A move whose token the player may not take now is not sent.
    auto send = [&](const Token* t, const Location& to) {
        if (t && isRedeployLegal(g, t, to))
            sendRedeploy(*t, to);
    };
    switch (move.kind) {
    case kv1bot::Kv1RedeployMove::BetweenRegions:
        send(move.source ? g.regionTokens(move.source).firstOfType(move.typeName) : nullptr,
             Location::makeRegion(move.target));
        break;
    case kv1bot::Kv1RedeployMove::FromHand:
        send(active ? active->handTokens().firstOfType(move.typeName) : nullptr, Location::makeRegion(move.target));
        break;
    case kv1bot::Kv1RedeployMove::ToPlayer:
        send(active ? active->handTokens().firstOfType(move.typeName) : nullptr,
             Location::makePlayer(move.targetPlayer));
        break;
    }
}

// Tries sources of moves in order of priority: a special move of the race or power, a token in
// hand, then balancing the board. Declining or finishing comes last. An answer carries a single
// move.
void Kv1Bot::redeploy()
{
    GameState& g = workingState();
    RacePowerCombo* active = g.activeCombo();
    std::unique_ptr<kv1bot::Kv1RedeployMove> move = _components.specialMove(active);
    if (!move) {
        if (Player* me = ownPlayer()) {
            const Tokens hand = me->handTokens();
            for (const Token* t : hand) {
                if (!g.canTakeToken(t))
                    continue;
                Location where = _tokens.get(t)->getRedeployLocation();
                // A model that answers with the player's hand means the token stays there, so the
                // next token is tried.
                if (where.kind() == Location::RegionKind) {
                    move = kv1bot::Kv1RedeployMove::fromHand(t->typeName(), where.region());
                    break;
                }
            }
        }
    }
    // Balancing protects regions for later turns, so it is skipped on the last one.
    if (!move && !g.isLastTurn())
        move = chooseRedeployMove(active);
    if (move) {
        executeMove(*move);
        // executeMove may have sent nothing. In that case control falls through to decline or
        // finish, so the redeployment still gets an answer.
        if (hasPendingEvent())
            return;
    }
    if (g.canGoInDecline()) {
        std::shared_ptr<const BotAction> action = planConquestAction(*this);
        if (action && action->kind == BotAction::Decline) {
            sendDecline();
            return;
        }
    }
    sendFinish();
}

// Looks at every pairing of a race token in hand with a region of its own combo and sends the one
// whose region is weakest. The combo is taken from the token, so it need not be the active one.
// Without a legal pairing the answer is to finish.
void Kv1Bot::defeatedRedeploy()
{
    GameState& g = workingState();
    Player* current = g.currentPlayer();
    if (!current) {
        sendFinish();
        return;
    }
    const Token* bestToken = nullptr;
    const Region* bestRegion = nullptr;
    float best = FLT_MAX;
    const Tokens hand = current->handTokens();
    for (const Token* t : hand) {
        if (!t->isRaceToken())
            continue;
        RacePowerCombo* combo = t->getCombo(g);
        if (!combo)
            continue;
        for (const Region* r : g.regionsOccupiedBy(*combo)) {
            if (!isRedeployLegal(g, t, Location::makeRegion(r)))
                continue;
            const float x = defenceValue(r, combo);
            if (x < best) {
                best = x;
                bestToken = t;
                bestRegion = r;
            }
        }
    }
    if (bestToken)
        sendRedeploy(*bestToken, Location::makeRegion(bestRegion));
    else
        sendFinish();
}

// ---- simulation on the private rules core

void Kv1Bot::beginSimulation()
{
    // The private core is reset from the snapshot before the working state is switched to it. From
    // then on the evaluations above read the simulated position, while the simulate methods change
    // the core directly.
    RulesCore& c = core();
    c.state().restore(snapshot(), GameState::StatisticsFactory());
    setWorkingState(&c.state());
}

// Points the evaluations back at the real position. The core keeps its simulated state until the
// next beginSimulation overwrites it.
void Kv1Bot::endSimulation() { setWorkingState(&givenState()); }

void Kv1Bot::simulatePickCombo(RacePowerCombo* pileCombo)
{
    if (!pileCombo)
        return;
    core().pickCombo(pileCombo, true);
    core().state().setPlayerState(EPlayerState::Conquer);
}

void Kv1Bot::simulateAbandon()
{
    GameState& g = core().state();
    RacePowerCombo* active = g.activeCombo();
    Player* player = g.activePlayer();
    if (!active || !player)
        return;
    // Takes back one race token from each region the active combo occupies, not the whole
    // garrison.
    for (const Region* r : g.regionsOccupiedBy(*active)) {
        Tokens::List list;
        g.regionTokens(r).raceTokensOf(g, active->race(), list);
        if (!list.empty())
            core().moveToken(list.front(), Location::makePlayerHand(player));
    }
}

void Kv1Bot::simulateDecline()
{
    core().goIntoDecline();
    core().state().setPlayerState(EPlayerState::Scoring);
}

void Kv1Bot::simulateCopyPower(const Power* power)
{
    if (power)
        core().copyPower(power);
}

void Kv1Bot::simulateAttack(const Region* region, const Token* token, const AttackModifier* modifier)
{
    // Each call gets its own clone, so the caller keeps its modifier and a second call does not
    // depend on what the first one consumed.
    auto result = core().attackRegion(token, region, AttackModifier::clone(modifier));
    if (!result.second)
        core().attackRegion(token, region, AttackModifier::clone(modifier));
}

void Kv1Bot::simulateRedeploy(const Token* token, const Location& location) { core().moveToken(token, location); }

// Brings the simulated turn to the point where its income is counted. The order matters: pending
// roll, end of conquest, forced abandoning, then bonuses.
void Kv1Bot::finishSimulatedTurn()
{
    RulesCore& c = core();
    GameState& g = c.state();
    if (g.playerState() == EPlayerState::RollOrDecline)
        g.setPlayerState(EPlayerState::ConquerOrAbandon);
    if (g.isInConquestPhase())
        c.endConquest();
    Player* me =
        playerIndex() >= 0 && static_cast<size_t>(playerIndex()) < g.playerCount() ? g.player(playerIndex()) : nullptr;
    // Each pass moves one token of the active race from the board to the hand. The loop ends when
    // the state leaves MustAbandon or no such token remains, so it cannot run forever.
    while (g.playerState() == EPlayerState::MustAbandon && me && g.activeCombo()) {
        const std::string type = g.activeCombo()->raceTokenType();
        const Token* found = nullptr;
        for (const Region* r : g.board().regions())
            if ((found = g.regionTokens(r).firstOfType(type)))
                break;
        if (!found)
            break;
        c.moveToken(found, Location::makePlayerHand(me));
    }
    // Computed after the abandoning, so regions given up above are no longer on the board when the
    // bonuses are worked out.
    Awards bonuses = c.computeTurnBonuses();
    c.applyBonuses(bonuses);
}

void Kv1Bot::readyTroops()
{
    GameState& g = core().state();
    g.clearDefeatedRegions();
    if (RacePowerCombo* active = g.activeCombo())
        core().readyTroops(active);
}

} // namespace kvdm
