// The special tokens of the base game.
#include "base/BaseComponents.h"

#include "kvdm/GameState.h"

#include <bitset>

namespace kvdm {

// These strings are the keys for finding tokens by type in a region or in the box. They are built
// during static initialisation, whose order across source files is not fixed, so another file's
// global constructors must not rely on them.
const std::string DragonToken::kTypeName = "DragonToken";
const std::string TrollLairToken::kTypeName = "TrollLairToken";
const std::string FortressToken::kTypeName = "FortressToken";
const std::string EncampmentToken::kTypeName = "EncampmentToken";
const std::string HeroeToken::kTypeName = "HeroeToken";
const std::string MagicWandToken::kTypeName = "MagicWandToken";
const std::string DiplomatToken::kTypeName = "DiplomatToken";
const std::string HolesInTheGroundToken::kTypeName = "HolesInTheGroundToken";

namespace {
bool isRedeploy(GameState& state)
{
    return state.playerState() == EPlayerState::Redeploy;
}

bool inHand(GameState& state, const Token* token)
{
    return state.tokenLocation(token).kind() == Location::PlayerHand;
}

// Moves every token of the type in the region, not just the one whose hook is running.
void sendAll(GameState& state, const Region* region, const std::string& type, const Location& to)
{
    for (const Token* t : state.regionTokensOfType(region, type))
        state.moveToken(t, to);
}
} // namespace

// ---------------------------------------------------------------- Dragon

bool DragonToken::canBeTaken(GameState& state) const
{
    Location at = state.tokenLocation(this);
    // The && order matters: at.player() is read only once the kind is known to be a hand, and
    // seat() only once an active player exists.
    return at.kind() == Location::PlayerHand && state.activePlayer() &&
           at.player()->seat() == state.activePlayer()->seat() && state.isInConquestPhase();
}

AttackPlan DragonToken::getAttackPlan(GameState& state, const Region* target) const
{
    RacePowerCombo* combo = state.activeCombo();
    Player* active = state.activePlayer();
    // An empty AttackPlan() means no attack. Only the combo that holds the dragon's own power may
    // use it.
    if (!combo || !active || combo != state.comboWithComponent(owner()))
        return AttackPlan();
    if (state.occupyingCombo(target) == combo || !combo->canReachRegion(state, target))
        return AttackPlan();
    // At least one race token goes with the dragon: a minimum of 0 or 1 gives 1, a minimum of 3
    // gives 3. The size test below then keeps the indexing in the loop in range.
    int count = combo->minAttackTokens() < 2 ? 1 : combo->minAttackTokens();
    Tokens::List raceTokens;
    active->handTokens().raceTokensOf(state, combo->race(), raceTokens);
    if (static_cast<int>(raceTokens.size()) < count)
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    for (int i = 0; i < count; ++i)
        plan->addToken(raceTokens[static_cast<size_t>(i)]);
    return plan;
}

// ---------------------------------------------------------------- lairs, fortresses, encampments, heroes

void TrollLairToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    sendAll(state, region, kTypeName, Location::makeNone());
}

bool FortressToken::canBeTaken(GameState& state) const
{
    // Takeable only from the hand, so a fortress set down on the board cannot be picked up in a
    // later redeployment.
    return isRedeploy(state) && inHand(state, this);
}

bool FortressToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!isRedeploy(state) || !inHand(state, this) || destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* combo = state.comboWithComponent(owner());
    return combo && state.occupyingCombo(destination.region()) == combo &&
           !state.regionTokens(destination.region()).hasType(kTypeName);
}

void FortressToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    sendAll(state, region, kTypeName, Location::makeNone());
}

bool EncampmentToken::canBeTaken(GameState& state) const
{
    return isRedeploy(state);
}

bool EncampmentToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!isRedeploy(state))
        return false;
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* combo = state.comboWithComponent(owner());
    // There is no test for an encampment already present, so several may stack in a region; heroes
    // and fortresses are limited to one.
    return combo && state.occupyingCombo(destination.region()) == combo;
}

void EncampmentToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // Unlike lairs and fortresses, encampments go back to their owner's hand; without an owner
    // they go to no location.
    RacePowerCombo* combo = state.comboWithComponent(owner());
    Location to = combo && combo->player() ? Location::makePlayerHand(combo->player()) : Location::makeNone();
    sendAll(state, region, kTypeName, to);
}

bool HeroeToken::canBeTaken(GameState& state) const
{
    return isRedeploy(state);
}

bool HeroeToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!isRedeploy(state))
        return false;
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* combo = state.comboWithComponent(owner());
    return combo && state.occupyingCombo(destination.region()) == combo &&
           !state.regionTokens(destination.region()).hasType(kTypeName);
}

// ---------------------------------------------------------------- magic wand

bool MagicWandToken::qualifies(GameState& state, const Region* region) const
{
    // Decides for both getAttackPlan and canBeTaken whether the wand can take this region; the
    // tests below must all pass.
    RacePowerCombo* active = state.activeCombo();
    if (!state.isInConquestPhase() || !active || &active->race()->getDynClass() != &SorcererRace::dynClass())
        return false;
    // The attack uses a token from the box, so an empty box rules it out. getAttackPlan relies on
    // this when it reads fresh[0].
    if (state.tokensInBox(active->raceTokenType(), 1).empty())
        return false;
    RacePowerCombo* defender = state.occupyingCombo(region);
    if (!defender || &defender->race()->getDynClass() == &SorcererRace::dynClass() || defender->isInDecline() ||
        defender == active || !defender->player())
        return false;
    const Tokens& tokens = state.regionTokens(region);
    if (tokens.anyOf([](const Token* t) { return t->isBehemothOrEncampment(); }))
        return false;
    // SorcererRace::onRegionConquered sets one bit per defeated seat. State 5 means seats 0 and 2
    // were hit, so a defender in seat 2 is refused and one in seat 1 passes.
    std::bitset<6> bits(static_cast<unsigned long>(state.tokenState(this)));
    if (bits.test(static_cast<size_t>(defender->player()->seat())))
        return false;
    // Flying counts whether it is the combo's own power or a copied one.
    bool flying = (active->power() && &active->power()->getDynClass() == &FlyingPower::dynClass()) ||
                  (active->getCopiedPower() && &active->getCopiedPower()->getDynClass() == &FlyingPower::dynClass());
    // One way in is enough: a flying combo with nothing on the board, a combo that may attack
    // non-adjacent regions, or a region next to its own.
    if (!(flying && !active->hasTokensOnBoard(state)) && !active->canAttackNonAdjacent(state, region) &&
        !active->isNextToOwnRegion(state, region, false))
        return false;
    return tokens.countRaceTokens() == 1;
}

AttackPlan MagicWandToken::getAttackPlan(GameState& state, const Region* target) const
{
    if (!qualifies(state, target))
        return AttackPlan();
    Tokens fresh = state.tokensInBox(state.activeCombo()->raceTokenType(), 1);
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    plan->addToken(fresh[0]);
    return plan;
}

bool MagicWandToken::canBeTaken(GameState& state) const
{
    Location at = state.tokenLocation(this);
    if (at.kind() != Location::PlayerHand || !state.activePlayer() ||
        at.player()->seat() != state.activePlayer()->seat())
        return false;
    // The wand can be picked up only if some region qualifies; the scan stops at the first match.
    for (const Region* r : state.board().regions())
        if (qualifies(state, r))
            return true;
    return false;
}

// ---------------------------------------------------------------- diplomat

bool DiplomatToken::isPartner(GameState& state, const Player* player)
{
    if (!player || (state.activePlayer() && player->seat() == state.activePlayer()->seat()))
        return false;
    // Another player stays eligible unless their active combo is among this turn's defeated ones.
    // Defeats of a combo in decline do not count against its player.
    for (const auto& entry : state.defeatedRegions()) {
        RacePowerCombo* held = state.comboOfTokens(*entry.second);
        if (held && held->player() && held->player()->seat() == player->seat() && !held->isInDecline())
            return false;
    }
    return true;
}

bool DiplomatToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    return isRedeploy(state) && destination.kind() == Location::PlayerKind && isPartner(state, destination.player());
}

bool DiplomatToken::canBeTaken(GameState& state) const
{
    if (!isRedeploy(state))
        return false;
    // With no eligible partner the token cannot be picked up, since canBePlacedAt would refuse
    // every player.
    for (const auto& p : state.players())
        if (p && isPartner(state, p.get()))
            return true;
    return false;
}

} // namespace kvdm
