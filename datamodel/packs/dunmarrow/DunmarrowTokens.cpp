// The Dunmarrow pack's special tokens.
#include "dunmarrow/DunmarrowTokens.h"

#include "kvdm/ExpansionUtil.h"

#include <algorithm>

namespace kvdm {

using namespace expansion;

// Decides when the pack's tokens may be picked up and put down and what they do in an attack. The
// rules keep no data of their own: they read the phase, the active combo and the token locations
// from GameState, so one token answers differently as the turn moves on. Pots are laid during
// redeployment and pay whoever conquers their region. The catapult goes from the hand to an own
// region during a turn, while the sword extends the plain race plan with a coin payment.
const std::string PotOfGoldToken::kTypeName = "PotOfGoldToken";
const std::string CatapultToken::kTypeName = "CatapultToken";
const std::string SwordToken::kTypeName = "SwordToken";

// Each call makes a new token and passes its ownership to the caller, with the concrete type
// hidden behind Token.
std::unique_ptr<Token> makePotOfGoldToken() { return std::make_unique<PotOfGoldToken>(); }
std::unique_ptr<Token> makeCatapultToken() { return std::make_unique<CatapultToken>(); }
std::unique_ptr<Token> makeSwordToken() { return std::make_unique<SwordToken>(); }

// ---------------------------------------------------------------- pot of gold

bool PotOfGoldToken::canBeTaken(GameState& state) const { return inState(state, EPlayerState::Redeploy); }

bool PotOfGoldToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::Redeploy))
        return false;
    // Taking a pot back into the hand needs no further check, so a placement can be undone while
    // redeploying.
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    // The pot must lie on a region of its own combo, one pot to a region. A null owner combo fails
    // here, so a pot without one cannot be placed on the map.
    RacePowerCombo* leprechauns = ownerCombo(state, this);
    return leprechauns && state.occupyingCombo(destination.region()) == leprechauns &&
           !state.regionTokens(destination.region()).hasType(kTypeName);
}

void PotOfGoldToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // The conqueror takes the gold.
    RacePowerCombo* conqueror = state.activeCombo();
    for (const Token* pot : state.regionTokensOfType(region, kTypeName)) {
        // The pot leaves the map before the conqueror is looked at, so it goes even when there is
        // nobody to pay.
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
    // The catapult must be in the active player's hand. Once placed it can't be picked up again by
    // the player; it comes back through the power's hooks.
    return state.canMoveTokens() && isInHandOf(state.tokenLocation(this), state.activePlayer());
}

bool CatapultToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    // Reusing canBeTaken applies the hand and phase conditions to the placement too.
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
    // Too few race tokens in hand for an attack also blocks the sword, since it joins them and
    // does not replace them.
    return static_cast<int>(handRaceTokens(state).size()) >= combo->minAttackTokens();
}

AttackPlan SwordToken::getAttackPlan(GameState& state, const Region* target) const
{
    // The ordinary plan supplies the tokens and the shortfall; where the race itself cannot
    // attack, the sword cannot either.
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    const int m = base->missing;
    // A die value of 4 means none was rolled and counts as 0. With 3 missing and a die of 1, s is
    // 2 and the plan stands; with 4 missing, s is 3 and it is refused.
    const int s = m - (state.dieValue() != 4 ? state.dieValue() : 0);
    if (s > 2)
        return AttackPlan();
    Player* active = state.activePlayer();
    // A coin must be at hand even if the plan turns out to cost nothing.
    if (active->getCoins() < 1)
        return AttackPlan();
    // Rounds up, one coin for each two missing: s of 1 gives 2 / 2 = 1 and s of 2 gives 3 / 2 = 1.
    const int coins = s <= 0 ? 0 : std::min((s + 1) / 2, active->getCoins());
    if (coins >= 2)
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    // The sword goes in first, so it is tokens[0] and the race tokens follow.
    plan->addToken(this);
    plan->tokens.append(base->tokens);
    // Keeps the full shortfall m, not the reduced s.
    plan->missing = m;
    plan->setCost(coins, 1);
    return plan;
}

} // namespace kvdm
