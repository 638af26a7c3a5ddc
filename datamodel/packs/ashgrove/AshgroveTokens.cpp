// The Ashgrove pack's special token.
#include "ashgrove/AshgroveTokens.h"

#include "ashgrove/AshgroveComponents.h"

#include "kvdm/ExpansionUtil.h"

namespace kvdm {

using namespace expansion;

const std::string HordesOfToken::kTypeName = "HordesOfToken";

std::unique_ptr<Token> makeHordesOfToken() { return std::make_unique<HordesOfToken>(); }

// ---------------------------------------------------------------- Hordes of

const Race* HordesOfToken::lookUpRace(GameState& state) const
{
    // The last live combo holding the power, or copying it, in seat order.
    const VRN::DynObjectClass* hordes = &HordesOfPower::dynClass();
    // Every match overwrites this, so the last one wins: with holders in seats 0 and 2, seat 2's
    // race is returned. It stays null when no combo matches.
    const Race* found = nullptr;
    state.forEachCombo([&](const RacePowerCombo& c) {
        if ((c.power() && &c.power()->getDynClass() == hordes) ||
            (c.getCopiedPower() && &c.getCopiedPower()->getDynClass() == hordes))
            found = c.race();
    });
    return found;
}

// Replaces an existing binding too, and clears it when the lookup finds no combo.
void HordesOfToken::resolveRace(GameState& state) const { bindRace(state, lookUpRace(state)); }

const Race* HordesOfToken::race(GameState& state) const
{
    // State number 0 means unbound. A number for which the box has no race also falls through to
    // the lookup.
    if (int id = state.tokenState(this))
        if (const Race* bound = state.gameBox().raceById(id))
            return bound;
    return lookUpRace(state);
}

void HordesOfToken::bindRace(GameState& state, const Race* race) const
{
    // Null is stored as 0, the value race() reads as "look it up again".
    state.setTokenState(this, race ? race->raceIndex() : 0);
}

} // namespace kvdm
