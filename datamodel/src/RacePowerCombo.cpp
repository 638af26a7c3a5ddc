/*
 * Binds one race and one power and answers rule questions by asking its components. Numeric hooks
 * start from a base value that the components add to or change, yes/no hooks ask whether some
 * component agrees, and event hooks are passed on to them. Combos are built through make, which
 * looks both parts up in the game box, and fromPb adds the saved state on top. The scoring and
 * reach methods combine these hooks with the board held by GameState.
 */
#include "kvdm/RacePowerCombo.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include "Util.h"

#include "gameObjects.pb.h"

namespace kvdm {

// A missing race or power is stored as -1, so a null pointer is accepted here.
RacePowerComboID::RacePowerComboID(const Race* race, const Power* power)
    : raceId(race ? race->raceIndex() : -1), powerId(power ? power->powerIndex() : -1)
{
}

RacePowerComboID::RacePowerComboID(const pb::ComboID& message)
    : raceId(message.race_class_id()), powerId(message.power_class_id())
{
}

void RacePowerComboID::toPb(pb::ComboID& message) const
{
    message.set_race_class_id(raceId);
    message.set_power_class_id(powerId);
}

const VRN::DynObjectClass* RacePowerComboID::getRaceClass() const
{
    // An id that has no class name gives null without a lookup.
    std::string name = raceClassNameOf(raceId);
    return name.empty() ? nullptr : VRN::DynObjectClass::findByName(name);
}

const VRN::DynObjectClass* RacePowerComboID::getPowerClass() const
{
    std::string name = powerClassNameOf(powerId);
    return name.empty() ? nullptr : VRN::DynObjectClass::findByName(name);
}

// ---------------------------------------------------------------- creation

RacePowerCombo::RacePowerCombo(const Race* race, const Power* power) : _race(race), _power(power)
{
    // Both pointers are dereferenced, so make checks them first. With a race bonus of 1 and a
    // power bonus of 0 the result is 1 + 1 + 0 = 2.
    _minAttackTokens = 1 + race->getComboValueBonus() + power->getComboValueBonus();
}

std::unique_ptr<RacePowerCombo> RacePowerCombo::make(const GameBox& box, const RacePowerComboID& id)
{
    // Both parts are looked up before anything is allocated. A failed lookup has to leave through
    // raise, because the constructor cannot take a null part.
    const Race* race = box.raceById(id.raceId);
    if (!race)
        detail::raise(detail::format("Could not find race %s in game box", raceClassNameOf(id.raceId).c_str()));
    const Power* power = box.powerById(id.powerId);
    if (!power)
        detail::raise(detail::format("Could not find power %s in game box", powerClassNameOf(id.powerId).c_str()));
    return std::unique_ptr<RacePowerCombo>(new RacePowerCombo(race, power));
}

std::unique_ptr<RacePowerCombo> RacePowerCombo::fromPb(const GameBox& box, const pb::Combo& message)
{
    auto combo = make(box, RacePowerComboID(message.id()));
    // A message without the decline field means Discarded. matchesPb uses the same default, so a
    // combo read from a message also matches that message.
    combo->_state = message.has_in_decline() ? message.in_decline() : Discarded;
    combo->_turnBecameActive = static_cast<int32_t>(message.turn_became_active());
    return combo;
}

void RacePowerCombo::toPb(pb::Combo& message) const
{
    comboId().toPb(*message.mutable_id());
    message.set_in_decline(_state);
    message.set_turn_became_active(static_cast<uint32_t>(_turnBecameActive));
}

bool RacePowerCombo::matchesPb(const pb::Combo& message) const
{
    // Turns the message ids into class names and compares those with the classes of the race and
    // power held here, so no game box is needed. The copied power takes no part in the comparison,
    // as it is not in the message either.
    return _race->getDynClass().name() == raceClassNameOf(message.id().race_class_id()) &&
           _power->getDynClass().name() == powerClassNameOf(message.id().power_class_id()) &&
           _turnBecameActive == static_cast<int32_t>(message.turn_became_active()) &&
           _state == (message.has_in_decline() ? message.in_decline() : Discarded);
}

RacePowerComboID RacePowerCombo::comboId() const
{
    // Built from race and power alone, so copying a power does not change a combo's identity and
    // lookups by id still find it.
    return RacePowerComboID(_race, _power);
}

ComboList::const_iterator findComboById(const ComboList& combos, const RacePowerComboID& id)
{
    for (auto it = combos.begin(); it != combos.end(); ++it)
        if ((*it)->comboId() == id)
            return it;
    // A miss returns the end of the list passed in, so callers must compare with that same list.
    return combos.end();
}

// ---------------------------------------------------------------- state

void RacePowerCombo::setCopiedPower(GameState& state, const Power* power)
{
    // Null clears the copy and hands out nothing. Otherwise the power is stored first, so the
    // combo already has it while its tokens are given.
    _copiedPower = power;
    if (power)
        power->giveStartingTokens(state);
}

int RacePowerCombo::startingTokenCount() const
{
    // Counts the race and the combo's own power only; tokens of a copied power come through
    // setCopiedPower.
    return _race->nbrTokens() + _power->nbrTokens();
}

std::string RacePowerCombo::raceTokenType() const
{
    return _race->getTokenTypeName();
}

bool RacePowerCombo::hasComponent(const ComboComponent* component) const
{
    // The null test is needed because _copiedPower may be null, and a null argument would then
    // count as a component.
    return component && (component == _race || component == _power || component == _copiedPower);
}

bool RacePowerCombo::hasTokensOnBoard(GameState& state) const
{
    return state.raceTokensOnBoard(_race) != 0;
}

bool RacePowerCombo::isPlaying() const
{
    if (_state == InPlay)
        return true;
    if (_state == Discarded)
        return false;
    // What is left is some form of decline, where the combo only plays on if a component says so.
    return actsInDecline();
}

// ---------------------------------------------------------------- folded hooks

int RacePowerCombo::getExtraSkipCost() const
{
    // Skipping costs 1 before any component has its say, so extras of 0 and 2 give 3.
    int sum = 1;
    forEachComponent([&](const ComboComponent* c) { sum += c->getExtraSkipCost(); });
    return sum;
}

int RacePowerCombo::getTokensAddedWhenSkipped() const
{
    int sum = 0;
    forEachComponent([&](const ComboComponent* c) { sum += c->getTokensAddedWhenSkipped(); });
    return sum;
}

int RacePowerCombo::getAttackCostModifier(GameState& state, const Region* region) const
{
    int sum = 0;
    forEachComponent([&](const ComboComponent* c) { sum += c->getAttackCostModifier(state, region); });
    return sum;
}

std::string RacePowerCombo::getExtraPhaseName(GameState& state) const
{
    std::string name;
    anyComponent([&](const ComboComponent* c) {
        // Each component asked overwrites name, and a non-empty one answers true to end the
        // search. If none has a name, the result is the empty string.
        name = c->getExtraPhaseName(state);
        return !name.empty();
    });
    return name;
}

// Defines a const yes/no member that puts the question of the same name to the components. The
// hook must therefore exist under that exact name in ComboComponent and take no arguments.
#define KV_ANY_HOOK(Name)                                                              \
    bool RacePowerCombo::Name() const                                                  \
    {                                                                                  \
        return anyComponent([](const ComboComponent* c) { return c->Name(); });      \
    }
KV_ANY_HOOK(actsInDecline)
KV_ANY_HOOK(canDeclineAfterConquest)
KV_ANY_HOOK(allowsExtraDeclineCombo)
KV_ANY_HOOK(rollsDieBeforeConquest)
KV_ANY_HOOK(hasDiplomatRule)
KV_ANY_HOOK(hasExtraConquestPhase)
KV_ANY_HOOK(hasIgorRule)
KV_ANY_HOOK(mayPayForReinforcement)
KV_ANY_HOOK(hasBeforeEndConquerPhase)
KV_ANY_HOOK(hasIceWitchesRule)
KV_ANY_HOOK(keepsPreviousDeclineCombos)
KV_ANY_HOOK(copiesPowers)
KV_ANY_HOOK(hasSkagsRule)
#undef KV_ANY_HOOK

bool RacePowerCombo::canAttackNonAdjacent(GameState& state, const Region* region) const
{
    return anyComponent([&](const ComboComponent* c) { return c->canAttackNonAdjacent(state, region, *this); });
}

bool RacePowerCombo::filterForbiddenRegion(GameState& state, const Region* region) const
{
    // Sea and lake start out forbidden and other terrain allowed. Components then edit the flag in
    // turn, so each sees what the one before it left. True means the region may not be entered.
    bool forbidden = region->terrain() == Region::Sea || region->terrain() == Region::Lake;
    forEachComponent([&](const ComboComponent* c) { c->filterForbiddenRegion(state, region, forbidden); });
    return forbidden;
}

bool RacePowerCombo::checkFinishState(GameState& state) const
{
    // Finishing is allowed unless a component objects, the reverse of the two flag checks below,
    // which start at false.
    bool canFinish = true;
    forEachComponent([&](const ComboComponent* c) { c->checkFinishState(state, canFinish); });
    return canFinish;
}

int RacePowerCombo::adjustTokensLostOnDefeat(GameState& state, const Region* region) const
{
    // A defeat costs one token unless a component changes the number.
    int lost = 1;
    forEachComponent([&](const ComboComponent* c) { c->adjustTokensLostOnDefeat(state, region, lost); });
    return lost;
}

int RacePowerCombo::addAttackCoinCost(GameState& state) const
{
    int coins = 0;
    forEachComponent([&](const ComboComponent* c) { c->addAttackCoinCost(state, coins); });
    return coins;
}

bool RacePowerCombo::checkDeclineCondition(GameState& state) const
{
    bool flag = false;
    forEachComponent([&](const ComboComponent* c) { c->checkDeclineCondition(state, flag); });
    return flag;
}

bool RacePowerCombo::checkAttackTokenType(GameState& state, const Token* token) const
{
    bool flag = false;
    forEachComponent([&](const ComboComponent* c) { c->checkAttackTokenType(state, token, flag); });
    return flag;
}

void RacePowerCombo::giveStartingTokens(GameState& state) const
{
    // Posted before the components act, so the news of the combo comes ahead of any token moves
    // they make.
    state.post(std::make_unique<ComboAddedNotification>(this));
    forEachComponent([&](const ComboComponent* c) { c->giveStartingTokens(state); });
}

// Defines a member that passes an event on to the components under the same name, with the game
// state as its only argument.
#define KV_EACH_HOOK(Name)                                                             \
    void RacePowerCombo::Name(GameState& state) const                                  \
    {                                                                                  \
        forEachComponent([&](const ComboComponent* c) { c->Name(state); });           \
    }
KV_EACH_HOOK(onTurnEnding)
KV_EACH_HOOK(removeTokensOnDecline)
KV_EACH_HOOK(onConquestEnd)
KV_EACH_HOOK(collectTokens)
KV_EACH_HOOK(onPlayerStateChanged)
KV_EACH_HOOK(onBeforeEndConquer)
#undef KV_EACH_HOOK

void RacePowerCombo::onRegionAbandoned(GameState& state, const Region* region) const
{
    forEachComponent([&](const ComboComponent* c) { c->onRegionAbandoned(state, region); });
}

void RacePowerCombo::onRegionConquered(GameState& state, const Region* region) const
{
    forEachComponent([&](const ComboComponent* c) { c->onRegionConquered(state, region); });
}

void RacePowerCombo::onRegionLost(GameState& state, const Region* region) const
{
    forEachComponent([&](const ComboComponent* c) { c->onRegionLost(state, region); });
}

void RacePowerCombo::onComboVisited(GameState& state, const RacePowerCombo& combo) const
{
    forEachComponent([&](const ComboComponent* c) { c->onComboVisited(state, combo); });
}

// ---------------------------------------------------------------- scoring and reach

Awards RacePowerCombo::turnAwards(GameState& state) const
{
    Awards awards;
    // Awards tied to no single region come first, then those of the board, region by region.
    forEachComponent([&](const ComboComponent* c) { c->addTurnEndCoins(state, awards); });
    for (const Region* r : state.board().regions())
        regionAwards(state, r, awards);
    return awards;
}

void RacePowerCombo::regionAwards(GameState& state, const Region* region, Awards& awards) const
{
    // Lets turnAwards walk the whole board, since regions held by others or by nobody add nothing.
    if (state.occupyingCombo(region) != this)
        return;
    int value = 1;
    // A winter token makes the region worth 0 instead of 1, unless a component has the ice witches
    // rule.
    if (!hasIceWitchesRule() && state.regionTokens(region).anyOf([](const Token* t) { return t->isWinterToken(); }))
        value = 0;
    // Components see only this region's awards (one may replace them all).
    Awards own;
    // The base award is added even when its value is 0, so components find it in the list and can
    // build on it or replace it.
    own.push_back(std::make_shared<const Bonus>(this, _player, value, region, nullptr));
    forEachComponent([&](const ComboComponent* c) { c->addRegionCoins(state, region, own); });
    awards.insert(awards.end(), own.begin(), own.end());
}

bool RacePowerCombo::canReachRegion(GameState& state, const Region* region) const
{
    // A combo with tokens on the board has to extend from what it holds: by a neighbouring region,
    // by a link that a component provides, or by a component that allows attacks at a distance.
    if (state.raceTokensOnBoard(_race) > 0) {
        RegionState* rs = state.regionState(region);
        if (rs)
            for (const Region* n : rs->neighbours())
                if (state.occupyingCombo(n) == this)
                    return true;
        // The last argument is the mountainOnly switch, off here because links over any terrain
        // count for reach.
        if (anyComponent([&](const ComboComponent* c) { return c->areRegionsLinked(state, region, *this, false); }))
            return true;
        return canAttackNonAdjacent(state, region);
    }
    // With nothing on the board the combo is entering afresh. Edge regions are open by default,
    // and components may widen or narrow that.
    bool allowed = region->hasFlag(Region::OnEdge);
    forEachComponent([&](const ComboComponent* c) { c->canEnterAnywhere(state, region, allowed); });
    return allowed;
}

bool RacePowerCombo::isNextToOwnRegion(GameState& state, const Region* region, bool mountainOnly) const
{
    RegionState* rs = state.regionState(region);
    // A region without a state record has no neighbours to check, but a component may still link
    // it. With mountainOnly it is the neighbour's terrain that counts, not that of the region
    // asked about.
    if (rs)
        for (const Region* n : rs->neighbours())
            if (state.occupyingCombo(n) == this && (!mountainOnly || n->terrain() == Region::Mountain))
                return true;
    return anyComponent([&](const ComboComponent* c) { return c->areRegionsLinked(state, region, *this, mountainOnly); });
}

} // namespace kvdm
