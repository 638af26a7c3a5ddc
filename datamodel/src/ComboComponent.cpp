#include "kvdm/ComboComponent.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

#include <algorithm>

namespace kvdm {

VRN_IMPLEMENT_ABSTRACT_DYNCLASS(ComboComponent, "kvdm::ComboComponent")
VRN_IMPLEMENT_ABSTRACT_DYNCLASS(Race, "kvdm::Race")
VRN_IMPLEMENT_ABSTRACT_DYNCLASS(Power, "kvdm::Power")

void ComboComponent::createTokens(GameBox&) {}

const std::string& ComboComponent::getExtraPhaseName(GameState&) const
{
    static const std::string empty;
    return empty;
}

std::vector<const Token*> ComboComponent::createSpecialTokens(GameBox& box, int count,
                                                              const TokenFactory& factory) const
{
    std::vector<const Token*> out;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Token> token = factory();
        token->setOwner(this);
        out.push_back(box.addToken(std::move(token)));
    }
    return out;
}

RacePowerCombo* ComboComponent::comboOf(GameState& state) const
{
    return state.comboWithComponent(this);
}

void ComboComponent::giveTokensToPlayer(GameState& state, const std::string& typeName, int count) const
{
    RacePowerCombo* combo = comboOf(state);
    if (!combo || !combo->player())
        return;
    Location hand = Location::makePlayerHand(combo->player());
    for (const Token* t : state.tokensInBox(typeName, count))
        state.moveToken(t, hand);
}

void ComboComponent::returnTokensToBox(GameState& state, const std::vector<const Token*>& tokens) const
{
    for (const Token* t : tokens)
        state.moveToken(t, Location::makeNone());
}

// ---------------------------------------------------------------- Race

void Race::assignIndex()
{
    _raceIndex = KVDataModelLib::getInstance().raceIdOf(getDynClass().name());
}

void Power::assignIndex()
{
    _powerIndex = KVDataModelLib::getInstance().powerIdOf(getDynClass().name());
}

void Race::createTokens(GameBox& box)
{
    for (int i = 0; i < _maxTokens; ++i) {
        auto token = std::make_unique<RaceToken>(this);
        token->setOwner(this);
        box.addToken(std::move(token));
    }
}

void Race::giveStartingTokens(GameState& state) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!combo || !combo->player())
        return;
    int count = nbrTokens() + (combo->power() ? combo->power()->nbrTokens() : 0);
    Location hand = Location::makePlayerHand(combo->player());
    for (const Token* t : state.tokensInBox(getTokenTypeName(), count))
        state.moveToken(t, hand);
}

bool Race::wouldEmptyRegion(const Region* region, GameState& state) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    int minimum = combo ? combo->minAttackTokens() : 1;
    return state.regionTokens(region).countTokensOfRace(state, this) <= minimum;
}

bool Race::canAbandonRegion(GameState& state) const
{
    return state.isAbandonState();
}

bool Race::canPlaceToken(GameState& state, const Token* token, const Location& destination) const
{
    if (!state.canMoveTokens())
        return false;
    Player* current = state.currentPlayer();
    if (!current)
        return false;
    Location from = state.tokenLocation(token);
    if (from.samePlace(destination))
        return false;
    EPlayerState ps = state.playerState();
    if (destination.kind() == Location::RegionKind) {
        RacePowerCombo* occupier = state.occupyingCombo(destination.region());
        if (!occupier || occupier->race() != this || !occupier->player() ||
            occupier->player()->seat() != current->seat())
            return false;
        if (ps == EPlayerState::Redeploy)
            return from.kind() != Location::RegionKind || !wouldEmptyRegion(from.region(), state);
        if (ps == EPlayerState::DefeatedRedeploy)
            return state.explicitCurrentPlayer() == current;
        return false;
    }
    if (destination.kind() == Location::PlayerHand) {
        if (destination.player()->seat() != current->seat())
            return false;
        return from.kind() != Location::RegionKind || !wouldEmptyRegion(from.region(), state) ||
               canAbandonRegion(state);
    }
    return false;
}

bool Race::canTakeToken(GameState& state, const Token* token) const
{
    EPlayerState ps = state.playerState();
    Location at = state.tokenLocation(token);
    if (ps == EPlayerState::DefeatedRedeploy) {
        if (at.kind() != Location::PlayerHand)
            return false;
        Player* explicitCurrent = state.explicitCurrentPlayer();
        return !explicitCurrent || at.player()->seat() == explicitCurrent->seat();
    }
    if (ps == EPlayerState::BeforeEndConquer)
        return false;
    RacePowerCombo* combo = state.comboWithRace(this);
    Player* current = state.currentPlayer();
    if (!state.activeCombo() || !combo || !current || !combo->player() || combo->player()->seat() != current->seat())
        return false;
    if (state.isInConquestPhase()) {
        if (combo != state.activeCombo())
            return false;
        if (at.kind() == Location::PlayerHand)
            return true;
        if (at.kind() == Location::RegionKind)
            return wouldEmptyRegion(at.region(), state) ? canAbandonRegion(state) : false;
        return false;
    }
    bool currentIsActive = state.activePlayer() && current->seat() == state.activePlayer()->seat();
    if (!state.canMoveTokens()) {
        if (ps == EPlayerState::MustAbandon && at.kind() == Location::RegionKind && currentIsActive)
            return wouldEmptyRegion(at.region(), state) ? canAbandonRegion(state) : true;
        return false;
    }
    if (combo != state.activeCombo())
        return false;
    if (at.kind() == Location::RegionKind) {
        if (!currentIsActive)
            return false;
        return wouldEmptyRegion(at.region(), state) ? canAbandonRegion(state) : true;
    }
    return at.kind() == Location::PlayerHand;
}

void Race::moveToken(GameState& state, const Token* token, const Location& destination) const
{
    state.moveToken(token, destination);
}

AttackPlan Race::planAttack(GameState& state, const Token* token, const Region* target) const
{
    if (!token->isRaceToken() || static_cast<const RaceToken*>(token)->race(state) != this)
        return AttackPlan();
    Player* active = state.activePlayer();
    if (!active)
        return AttackPlan();
    RacePowerCombo* combo = active->comboWithRace(this);
    if (!combo || combo != state.activeCombo())
        return AttackPlan();
    if (state.occupyingCombo(target) == combo || !combo->canReachRegion(state, target))
        return AttackPlan();

    int needed = state.regionDefence(target);
    if (!combo->isInDecline())
        needed -= combo->getAttackCostModifier(state, target);
    if (state.dieValue() != 4)
        needed -= state.dieValue();
    needed = std::max(needed, combo->minAttackTokens());

    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(token);
    if (needed == 1)
        return plan;
    for (const Token* t : active->handTokens()) {
        if (static_cast<int>(plan->tokens.size()) >= needed)
            break;
        if (t == token || !t->isRaceToken() || static_cast<const RaceToken*>(t)->race(state) != this)
            continue;
        plan->addToken(t);
    }
    int inPlan = static_cast<int>(plan->tokens.size());
    int shortfall = needed - inPlan;
    if (shortfall > 0) {
        if (inPlan < combo->minAttackTokens())
            return AttackPlan();
        plan->missing = shortfall;
    }
    return plan;
}

void Race::onTokensConquered(GameState& state, const Region* region, const Token* attacker) const
{
    Tokens::List mine;
    state.regionTokens(region).raceTokensOf(state, this, mine);
    if (mine.empty())
        return;
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!combo || !combo->player() || (combo->isInDecline() && !combo->actsInDecline())) {
        for (const Token* t : mine)
            state.moveToken(t, Location::makeNone());
        return;
    }
    int lost = combo->adjustTokensLostOnDefeat(state, region);
    if (attacker && attacker->isLavaToken())
        lost = 0;
    Location hand = Location::makePlayerHand(combo->player());
    for (size_t i = 0; i < mine.size(); ++i)
        state.moveToken(mine[i], static_cast<int>(i) < lost ? Location::makeNone() : hand);
}

} // namespace kvdm
