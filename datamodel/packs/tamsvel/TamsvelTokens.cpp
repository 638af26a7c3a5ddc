// The Tamsvel pack's special tokens.
#include "tamsvel/TamsvelTokens.h"

#include "kvdm/ExpansionUtil.h"

namespace kvdm {

using namespace expansion;

// Names the pack's token types, creates them for the factories' callers, and lets the ivory tower
// move only before a decline, onto a region held by its owner's combo.
const std::string GypsyCoinToken::kTypeName = "GypsyCoinToken";
const std::string IvoryTowerToken::kTypeName = "IvoryTowerToken";

std::unique_ptr<Token> makeGypsyCoinToken() { return std::make_unique<GypsyCoinToken>(); }
std::unique_ptr<Token> makeIvoryTowerToken() { return std::make_unique<IvoryTowerToken>(); }

// ---------------------------------------------------------------- ivory tower

bool IvoryTowerToken::canBeTaken(GameState& state) const { return inState(state, EPlayerState::BeforeDecline); }

bool IvoryTowerToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::BeforeDecline) || destination.kind() != Location::RegionKind)
        return false;
    // A tower with no owning combo is refused first; otherwise a null owner would equal a null
    // occupier.
    RacePowerCombo* priestess = ownerCombo(state, this);
    return priestess && state.occupyingCombo(destination.region()) == priestess;
}

} // namespace kvdm
