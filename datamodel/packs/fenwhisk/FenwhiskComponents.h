#pragma once
// The Fenwhisk pack: Ice Witches, Skags, Slingmen and the Lava, Copycat and
// Soul-touch powers, and the pack that puts them in a game box. Each class
// overrides the hooks of kvdm::Race / kvdm::Power that its rule needs; the
// classes register by name when the pack registers.
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {

class IceWitchesRace : public Race {
    KV_EXPANSION_RACE(IceWitchesRace, 5, 10)
    void createTokens(GameBox& box) override;
    bool hasIceWitchesRule() const override { return true; }
    void removeTokensOnDecline(GameState& state) const override;
    void onConquestEnd(GameState& state) const override;

private:
    std::vector<const Token*> _tokens;
};

class SkagsRace : public Race {
    KV_EXPANSION_RACE(SkagsRace, 6, 11)
    void createTokens(GameBox& box) override;
    bool hasSkagsRule() const override { return true; }
    void onTurnEnding(GameState& state) const override;
    void onComboVisited(GameState& state, const RacePowerCombo& combo) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    const std::vector<const Token*>& loot() const { return _tokens; }

    // Appends n loot tokens of the given face to the list of owners.
    static void makeLoot(std::vector<std::unique_ptr<Token>>& out, int n, uint16_t value, bool attack);

private:
    void cashLoot(GameState& state, bool returnToBox) const;
    std::vector<const Token*> _tokens;
};

class SlingmenRace : public Race {
    KV_EXPANSION_RACE(SlingmenRace, 5, 10)
    bool canAttackNonAdjacent(GameState& state, const Region* region, const RacePowerCombo& combo) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    // Two steps from a region of the active combo, through a region that is
    // not Sea, and next to none of its other regions.
    static bool slingReaches(GameState& state, const Region* target);
};

class LavaPower : public Power {
    KV_EXPANSION_POWER(LavaPower, 5)
    static const std::string kPhaseName; // "BeforeEndConquerPhase"
    void createTokens(GameBox& box) override;
    const std::string& getExtraPhaseName(GameState& state) const override;
    bool hasBeforeEndConquerPhase() const override { return true; }
    void removeTokensOnDecline(GameState& state) const override;
    void collectTokens(GameState& state) const override;
    void onBeforeEndConquer(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

class CopycatPower : public Power {
    KV_EXPANSION_POWER(CopycatPower, 3)
    void createTokens(GameBox& box) override;
    bool copiesPowers() const override { return true; }
    void giveStartingTokens(GameState& state) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void collectTokens(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

class SoulTouchPower : public Power {
    KV_EXPANSION_POWER(SoulTouchPower, 4)
    bool keepsPreviousDeclineCombos() const override { return true; }
    void removeTokensOnDecline(GameState& state) const override;
};

class FenwhiskComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    FenwhiskComponentPack();
    void fillGameBox(IGameBox& box) override;
};

} // namespace kvdm
