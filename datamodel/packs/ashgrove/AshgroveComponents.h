#pragma once
// The Ashgrove pack: Goblins, Kobolds and the Ashgrove, Hordes-of,
// Marauding, Ransacking and Were powers, and the pack that puts them in a
// game box. Each class overrides the hooks of kvdm::Race / kvdm::Power that
// its rule needs; the classes register by name when the pack registers.
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

class GoblinRace : public Race {
    KV_EXPANSION_RACE(GoblinRace, 6, 11)
    int getAttackCostModifier(GameState& state, const Region* region) const override;
};

class KoboldRace : public Race {
    KV_EXPANSION_RACE(KoboldRace, 11, 16)
    int getComboValueBonus() const override { return 1; }
    void moveToken(GameState& state, const Token* token, const Location& destination) const override;
};

class AshgrovePower : public Power {
    KV_EXPANSION_POWER(AshgrovePower, 0)
    int getExtraSkipCost() const override { return 2; }
};

class HordesOfPower : public Power {
    KV_EXPANSION_POWER(HordesOfPower, 5)
    void createTokens(GameBox& box) override;
    void giveStartingTokens(GameState& state) const override;
    void removeTokensOnDecline(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

class MaraudingPower : public Power {
    KV_EXPANSION_POWER(MaraudingPower, 5)
    static const std::string kPhaseName; // "MaraudingPhase"
    const std::string& getExtraPhaseName(GameState& state) const override;
    bool hasExtraConquestPhase() const override { return true; }
};

class RansackingPower : public Power {
    KV_EXPANSION_POWER(RansackingPower, 4)
    void onRegionConquered(GameState& state, const Region* region) const override;
};

class WerePower : public Power {
    KV_EXPANSION_POWER(WerePower, 4)
    int getAttackCostModifier(GameState& state, const Region* region) const override;
};

class AshgroveComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    AshgroveComponentPack();
    void fillGameBox(IGameBox& box) override;
};

} // namespace kvdm
