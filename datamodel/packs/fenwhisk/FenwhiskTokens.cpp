// The special tokens of the expansions.
#include "kvdm/ExpansionTokens.h"

#include "kvdm/AshgroveComponents.h"
#include "kvdm/QuillspireComponents.h"

#include "ExpansionUtil.h"

#include <algorithm>
#include <functional>
#include <set>

namespace kvdm {

using namespace expansion;

const std::string GypsyCoinToken::kTypeName = "GypsyCoinToken";
const std::string IvoryTowerToken::kTypeName = "IvoryTowerToken";
const std::string HordesOfToken::kTypeName = "HordesOfToken";
const std::string PotOfGoldToken::kTypeName = "PotOfGoldToken";
const std::string CatapultToken::kTypeName = "CatapultToken";
const std::string SwordToken::kTypeName = "SwordToken";
const std::string FireballToken::kTypeName = "FireballToken";
const std::string MaleBehemothToken::kTypeName = "MaleBehemothToken";
const std::string FemaleBehemothToken::kTypeName = "FemaleBehemothToken";
const std::string WinterToken::kTypeName = "WinterToken";
const std::string LootToken::kTypeName = "LootToken";
const std::string Loot0Token::kTypeName = "Loot0Token";
const std::string Loot1Token::kTypeName = "Loot1Token";
const std::string Loot2Token::kTypeName = "Loot2Token";
const std::string Loot3Token::kTypeName = "Loot3Token";
const std::string LootAttackToken::kTypeName = "LootAttackToken";
const std::string LavaToken::kTypeName = "LavaToken";
const std::string CopycatToken::kTypeName = "CopycatToken";

std::unique_ptr<Token> makeGypsyCoinToken() { return std::make_unique<GypsyCoinToken>(); }
std::unique_ptr<Token> makeIvoryTowerToken() { return std::make_unique<IvoryTowerToken>(); }
std::unique_ptr<Token> makeHordesOfToken() { return std::make_unique<HordesOfToken>(); }
std::unique_ptr<Token> makePotOfGoldToken() { return std::make_unique<PotOfGoldToken>(); }
std::unique_ptr<Token> makeCatapultToken() { return std::make_unique<CatapultToken>(); }
std::unique_ptr<Token> makeSwordToken() { return std::make_unique<SwordToken>(); }
std::unique_ptr<Token> makeFireballToken() { return std::make_unique<FireballToken>(); }
std::unique_ptr<Token> makeMaleBehemothToken() { return std::make_unique<MaleBehemothToken>(); }
std::unique_ptr<Token> makeFemaleBehemothToken() { return std::make_unique<FemaleBehemothToken>(); }
std::unique_ptr<Token> makeWinterToken() { return std::make_unique<WinterToken>(); }
std::unique_ptr<Token> makeLavaToken() { return std::make_unique<LavaToken>(); }
std::unique_ptr<Token> makeCopycatToken() { return std::make_unique<CopycatToken>(); }

namespace {
RacePowerCombo* ownerCombo(GameState& state, const Token* token)
{
    return state.comboWithComponent(token->owner());
}

bool inState(GameState& state, EPlayerState ps)
{
    return state.playerState() == ps;
}

// The race's own plan with the first hand race token: what a special
// attacking token builds on.
AttackPlan racePlan(GameState& state, const Region* target)
{
    Tokens hand = handRaceTokens(state);
    if (hand.empty())
        return AttackPlan();
    return state.activeCombo()->race()->planAttack(state, hand[0], target);
}

void appendFirst(AttackPlanData& plan, const Tokens& tokens, int n)
{
    for (size_t i = 0; i < tokens.size() && static_cast<int>(i) < n; ++i)
        plan.addToken(tokens[i]);
}
} // namespace

// ---------------------------------------------------------------- ivory tower

bool IvoryTowerToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::BeforeDecline);
}

bool IvoryTowerToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::BeforeDecline) || destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* priestess = ownerCombo(state, this);
    return priestess && state.occupyingCombo(destination.region()) == priestess;
}

// ---------------------------------------------------------------- Hordes of

const Race* HordesOfToken::lookUpRace(GameState& state) const
{
    // The last live combo holding the power, or copying it, in seat order.
    const VRN::DynObjectClass* hordes = &HordesOfPower::dynClass();
    const Race* found = nullptr;
    state.forEachCombo([&](const RacePowerCombo& c) {
        if ((c.power() && &c.power()->getDynClass() == hordes) ||
            (c.getCopiedPower() && &c.getCopiedPower()->getDynClass() == hordes))
            found = c.race();
    });
    return found;
}

void HordesOfToken::resolveRace(GameState& state) const
{
    bindRace(state, lookUpRace(state));
}

const Race* HordesOfToken::race(GameState& state) const
{
    if (int id = state.tokenState(this))
        if (const Race* bound = state.gameBox().raceById(id))
            return bound;
    return lookUpRace(state);
}

void HordesOfToken::bindRace(GameState& state, const Race* race) const
{
    state.setTokenState(this, race ? race->raceIndex() : 0);
}

// ---------------------------------------------------------------- pot of gold

bool PotOfGoldToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::Redeploy);
}

bool PotOfGoldToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::Redeploy))
        return false;
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* leprechauns = ownerCombo(state, this);
    return leprechauns && state.occupyingCombo(destination.region()) == leprechauns &&
           !state.regionTokens(destination.region()).hasType(kTypeName);
}

void PotOfGoldToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // The conqueror takes the gold.
    RacePowerCombo* conqueror = state.activeCombo();
    for (const Token* pot : state.regionTokensOfType(region, kTypeName)) {
        state.moveToken(pot, Location::makeNone());
        if (!conqueror || !conqueror->player())
            continue;
        state.addCoins(*conqueror->player(), 1, nullptr);
        Awards awards{makeAward(conqueror, conqueror->player(), 1, region, owner())};
        state.post(std::make_unique<BonusNotification>(&state, awards, false));
    }
}

// ---------------------------------------------------------------- catapult

bool CatapultToken::canBeTaken(GameState& state) const
{
    return state.canMoveTokens() && isInHandOf(state.tokenLocation(this), state.activePlayer());
}

bool CatapultToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!canBeTaken(state) || destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* active = state.activeCombo();
    return active && state.occupyingCombo(destination.region()) == active;
}

// ---------------------------------------------------------------- sword

bool SwordToken::canBeTaken(GameState& state) const
{
    RacePowerCombo* combo = state.activeCombo();
    Player* active = state.activePlayer();
    if (!state.isInConquestPhase() || !combo || !active || combo->isInDecline() || active->getCoins() <= 0)
        return false;
    return static_cast<int>(handRaceTokens(state).size()) >= combo->minAttackTokens();
}

AttackPlan SwordToken::getAttackPlan(GameState& state, const Region* target) const
{
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    const int m = base->missing;
    const int s = m - (state.dieValue() != 4 ? state.dieValue() : 0);
    if (s > 2)
        return AttackPlan();
    Player* active = state.activePlayer();
    if (active->getCoins() < 1)
        return AttackPlan();
    const int coins = s <= 0 ? 0 : std::min((s + 1) / 2, active->getCoins());
    if (coins >= 2)
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    plan->tokens.append(base->tokens);
    plan->missing = m;
    plan->setCost(coins, 1);
    return plan;
}

// ---------------------------------------------------------------- fireball

bool FireballToken::canBeTaken(GameState& state) const
{
    return state.isInConquestPhase() && !handRaceTokens(state).empty();
}

AttackPlan FireballToken::getAttackPlan(GameState& state, const Region* target) const
{
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    for (const Token* t : state.activePlayer()->handTokens())
        if (t != this && t->typeName() == kTypeName)
            plan->addExtraToken(t);
    // A fireball is worth two tokens: first what is missing, then the rest.
    const int m = base->missing;
    const int k = static_cast<int>(base->tokens.size());
    const int spare = std::max(2 - m, 0);
    plan->missing = std::max(m - 2, 0);
    appendFirst(*plan, base->tokens, std::max(k - spare, state.activeCombo()->minAttackTokens()));
    return plan;
}

AttackPlan FireballToken::applyAttack(GameState& state, AttackPlan plan) const
{
    if (!plan)
        return AttackPlan();
    int races = plan->tokens.countRaceTokens();
    const Token* first = plan->tokens.firstOfType(kTypeName);
    Tokens others;
    for (const Token* t : plan->tokens)
        if (t != first)
            others.add(t);
    AttackPlan next = state.newAttackPlan();
    next->region = plan->region;
    if (first)
        next->addToken(first);
    appendFirst(*next, others, std::max(races - 2, 1));
    plan.reset();
    // Spent at once: it never enters the region.
    state.moveToken(this, Location::makeNone());
    return next;
}

// ---------------------------------------------------------------- Behemoths

int BehemothToken::allowed(GameState& state) const
{
    auto* power = dynamic_cast<const BehemothPower*>(owner());
    return power ? power->allowedBehemoths(state) : 0;
}

AttackPlan BehemothToken::getAttackPlan(GameState& state, const Region* target) const
{
    const int b = allowed(state);
    if (b <= 0)
        return AttackPlan();
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    Tokens stack = state.activePlayer()->handTokens().ofType(typeName());
    if (stack.empty())
        return AttackPlan();
    const int missing = std::max(base->missing - b, 0);
    if (missing >= 4)
        return AttackPlan();
    const int k = static_cast<int>(base->tokens.size());
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->tokens.append(stack);
    appendFirst(*plan, base->tokens, std::max(k - b, state.activeCombo()->minAttackTokens()));
    plan->missing = missing;
    return plan;
}

bool BehemothToken::canBeTaken(GameState& state) const
{
    if (allowed(state) < 1)
        return false;
    if (!inState(state, EPlayerState::DefeatedRedeploy))
        return true;
    Location at = state.tokenLocation(this);
    if (at.kind() != Location::PlayerHand)
        return false;
    Player* current = state.explicitCurrentPlayer();
    return !current || at.player()->seat() == current->seat();
}

bool BehemothToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    const bool redeploy = inState(state, EPlayerState::Redeploy);
    if (!redeploy && !inState(state, EPlayerState::DefeatedRedeploy))
        return false;
    if (destination.kind() == Location::PlayerHand)
        return redeploy;
    if (destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* combo = ownerCombo(state, this);
    return combo && state.occupyingCombo(destination.region()) == combo;
}

void BehemothToken::moveTo(GameState& state, const Location& destination) const
{
    // A Behemoth always moves whole.
    Location at = state.tokenLocation(this);
    Tokens stack;
    if (at.kind() == Location::RegionKind)
        stack = state.regionTokensOfType(at.region(), typeName());
    else if (at.kind() == Location::PlayerHand)
        stack = at.player()->handTokens().ofType(typeName());
    for (const Token* t : stack)
        state.moveToken(t, destination);
}

// ---------------------------------------------------------------- winter

bool WinterToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::Redeploy) && state.tokenLocation(this).kind() == Location::PlayerHand;
}

bool WinterToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::Redeploy))
        return false;
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    const Region* region = destination.region();
    RacePowerCombo* witches = ownerCombo(state, this);
    if (!witches || state.regionTokens(region).hasType(kTypeName))
        return false;
    if (state.occupyingCombo(region) == witches)
        return true;
    for (const Region* n : neighbours(state, region))
        if (state.occupyingCombo(n) == witches)
            return true;
    return false;
}

void WinterToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // Winter stays on a conquered region.
    for (const Token* t : state.regionTokensOfType(region, kTypeName))
        state.moveToken(t, Location::makeRegion(region));
}

// ---------------------------------------------------------------- loot

std::string LootToken::typeNameForValue(int value)
{
    switch (value) {
    case 0: return Loot0Token::kTypeName;
    case 1: return Loot1Token::kTypeName;
    case 2: return Loot2Token::kTypeName;
    case 3: return Loot3Token::kTypeName;
    default: return kTypeName;
    }
}

namespace {
bool isSkagsCombo(const RacePowerCombo* combo, const ComboComponent* lootOwner)
{
    auto* skags = dynamic_cast<const Race*>(lootOwner);
    return combo && skags && combo->race() && combo->race()->raceIndex() == skags->raceIndex();
}
} // namespace

bool LootToken::onLootTaken(GameState& state, const Region* region, const Token* other) const
{
    // The attack's tokens: the plan the rules keep for this attack, or at
    // least the attacking token.
    const AttackPlanData* plan = state.lastAttackPlan();
    Tokens attackers = plan && plan->region == region ? plan->tokens : Tokens();
    if (attackers.empty() && other)
        attackers.add(other);
    const Token* raceToken = nullptr;
    attackers.anyOfEachType([&](const Token* t) {
        if (!t->isRaceToken())
            return false;
        raceToken = t;
        return true;
    });
    const Token* attacker = raceToken ? raceToken : (attackers.empty() ? nullptr : attackers[0]);
    if (!attacker)
        return false;
    RacePowerCombo* combo = state.comboWithComponent(attacker->owner());
    if (isSkagsCombo(combo, owner()))
        return false;

    const Token* trap = nullptr;
    for (const Token* t : state.regionTokensOfType(region, kTypeName)) {
        auto* loot = dynamic_cast<const LootToken*>(t);
        if (loot && loot->isAttack()) {
            trap = t;
            break;
        }
    }
    if (!trap)
        return false;
    Tokens shown = state.tokensInBox(LootAttackToken::kTypeName, 1);
    if (!shown.empty())
        state.moveToken(shown[0], Location::makeRegion(region));
    state.post(std::make_unique<LootAttackNotification>(combo ? combo->player() : nullptr, region));
    state.moveToken(trap, Location::makeNone());
    if (raceToken)
        state.moveToken(raceToken, Location::makeNone());
    return true;
}

void LootToken::onRegionConquered(GameState& state, const Region* region, const Token* attacker) const
{
    RacePowerCombo* combo = attacker ? state.comboWithComponent(attacker->owner()) : nullptr;
    if (isSkagsCombo(combo, owner()))
        return;
    // The conqueror picks up the hidden loot.
    Player* player = combo ? combo->player() : nullptr;
    for (const Token* t : state.regionTokensOfType(region, kTypeName)) {
        auto* loot = dynamic_cast<const LootToken*>(t);
        if (!loot)
            continue;
        state.post(std::make_unique<LootPickNotification>(player, region));
        if (loot->value() > 0 && player)
            state.addCoins(*player, loot->value(), nullptr);
        state.moveToken(t, Location::makeNone());
    }
}

// ---------------------------------------------------------------- lava

bool LavaToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::BeforeEndConquer) &&
           state.tokenLocation(this).kind() != Location::RegionKind;
}

namespace {
// Whether a new lava on a region can be fed by a Mountain of the combo,
// letting every lava already placed draw on some other Mountain.
class LavaSupply {
public:
    LavaSupply(GameState& state, const RacePowerCombo* combo) : _state(state), _combo(combo) {}

    // True when the region finds no Mountain to feed it.
    bool place(const Region* region)
    {
        if (!_places.insert(region).second)
            return false;
        for (const Region* n : neighbours(_state, region))
            if (n->terrain() == Region::Mountain && _state.occupyingCombo(n) == _combo && feed(n))
                return false;
        return true;
    }

    // True when the Mountain can feed one more lava.
    bool feed(const Region* mountain)
    {
        if (!_mountains.insert(mountain).second)
            return false;
        for (const Region* m : neighbours(_state, mountain))
            if (_state.regionTokens(m).anyOf([](const Token* t) { return t->isLavaToken(); }) && place(m))
                return false;
        return true;
    }

private:
    GameState& _state;
    const RacePowerCombo* _combo;
    std::set<const Region*> _places, _mountains;
};
} // namespace

AttackPlan LavaToken::getAttackPlan(GameState& state, const Region* target) const
{
    RacePowerCombo* combo = state.activeCombo();
    if (!combo || combo != ownerCombo(state, this) || !combo->isNextToOwnRegion(state, target, true))
        return AttackPlan();
    if (LavaSupply(state, combo).place(target))
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    return plan;
}

// ---------------------------------------------------------------- copy token

bool CopycatToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::Copy) || inState(state, EPlayerState::CopyOrDecline);
}

bool CopycatToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    return canBeTaken(state) && destination.kind() == Location::PowerKind;
}

} // namespace kvdm
