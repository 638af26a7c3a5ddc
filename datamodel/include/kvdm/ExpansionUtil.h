#pragma once
// Small helpers shared by the expansion packs' races, powers and tokens
// (datamodel/packs/<pack>/): awards, neighbourhood and hand readings. They
// only read or move what the rules core already offers, so a pack gets them
// here rather than from another pack. All inline, in kvdm::expansion.
#include "kvdm/Board.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {
namespace expansion {

inline std::shared_ptr<const Bonus> makeAward(const RacePowerCombo* combo, const Player* player, int value,
                                              const Region* region, const ComboComponent* component)
{
    return std::make_shared<const Bonus>(combo, player, value, region, component);
}

inline void award(Awards& awards, const RacePowerCombo* combo, int value, const Region* region,
                  const ComboComponent* component)
{
    awards.push_back(makeAward(combo, combo ? combo->player() : nullptr, value, region, component));
}

inline bool isLive(const RacePowerCombo* combo) { return combo && !combo->isInDecline(); }

inline bool adjacent(GameState& state, const Region* a, const Region* b)
{
    if (!a || !b)
        return false;
    RegionState* ra = state.regionState(a);
    RegionState* rb = state.regionState(b);
    return (ra && ra->isNeighbour(b)) || (rb && rb->isNeighbour(a));
}

inline const std::vector<const Region*>& neighbours(GameState& state, const Region* region)
{
    static const std::vector<const Region*> none;
    RegionState* rs = state.regionState(region);
    return rs ? rs->neighbours() : none;
}

inline int countOccupied(GameState& state, const RacePowerCombo& combo,
                         const std::function<bool(const Region*)>& predicate)
{
    int n = 0;
    for (const Region* r : state.regionsOccupiedBy(combo))
        if (predicate(r))
            ++n;
    return n;
}

inline void moveAll(GameState& state, const std::vector<const Token*>& tokens, const Location& to)
{
    for (const Token* t : tokens)
        state.moveToken(t, to);
}

// Up to count tokens of the type lying in the box go to the player's hand.
inline void boxToHand(GameState& state, const std::string& typeName, int count, const Player* player)
{
    if (!player || count <= 0)
        return;
    for (const Token* t : state.tokensInBox(typeName, count))
        state.moveToken(t, Location::makePlayerHand(player));
}

// The active combo's race tokens in the active player's hand, hand order.
inline Tokens handRaceTokens(GameState& state)
{
    RacePowerCombo* combo = state.activeCombo();
    Player* active = state.activePlayer();
    if (!combo || !active)
        return Tokens();
    return active->handTokens().ofType(combo->raceTokenType());
}

inline bool isInHandOf(const Location& at, const Player* player)
{
    return at.kind() == Location::PlayerHand && player && at.player()->seat() == player->seat();
}

// The combo holding the component that owns the token.
inline RacePowerCombo* ownerCombo(GameState& state, const Token* token)
{
    return state.comboWithComponent(token->owner());
}

inline bool inState(GameState& state, EPlayerState ps) { return state.playerState() == ps; }

// The race's own plan with the first hand race token: what a special
// attacking token builds on.
inline AttackPlan racePlan(GameState& state, const Region* target)
{
    Tokens hand = handRaceTokens(state);
    if (hand.empty())
        return AttackPlan();
    return state.activeCombo()->race()->planAttack(state, hand[0], target);
}

} // namespace expansion
} // namespace kvdm
