#pragma once
// The Dunmarrow pack: Barbarians, Homunculi, Leprechauns, Pixies, Pygmies
// and the Barricade, Catapult, Corrupt, Imperial and Mercenary powers, and
// the pack that puts them in a game box. Each class overrides the hooks of
// kvdm::Race / kvdm::Power that its rule needs; the classes register by name
// when the pack registers.
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

// Neither taken back nor placed while redeploying.
class BarbarianRace : public Race {
    KV_EXPANSION_RACE(BarbarianRace, 9, 14)
    bool canTakeToken(GameState& state, const Token* token) const override;
    bool canPlaceToken(GameState& state, const Token* token, const Location& destination) const override;
};

class HomunculiRace : public Race {
    KV_EXPANSION_RACE(HomunculiRace, 5, 15)
    int getTokensAddedWhenSkipped() const override { return 1; }
    void giveStartingTokens(GameState& state) const override;
};

class LeprechaunRace : public Race {
    KV_EXPANSION_RACE(LeprechaunRace, 6, 11)
    void createTokens(GameBox& box) override;
    void giveStartingTokens(GameState& state) const override;
    void collectTokens(GameState& state) const override;
    void removeTokensOnDecline(GameState& state) const override;
    const std::vector<const Token*>& potsOfGold() const { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

class PixyRace : public Race {
    KV_EXPANSION_RACE(PixyRace, 11, 16)
    bool canTakeToken(GameState& state, const Token* token) const override;
    bool canPlaceToken(GameState& state, const Token* token, const Location& destination) const override;
    void onConquestEnd(GameState& state) const override;
};

class PygmyRace : public Race {
    KV_EXPANSION_RACE(PygmyRace, 6, 11)
    void checkAttackTokenType(GameState& state, const Token* token, bool& flag) const override;
    static bool isPygmyClass(const VRN::DynObjectClass* cls) { return cls == &dynClass(); }
};

class BarricadePower : public Power {
    KV_EXPANSION_POWER(BarricadePower, 4)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};

class CatapultPower : public Power {
    KV_EXPANSION_POWER(CatapultPower, 4)
    void createTokens(GameBox& box) override;
    int getAttackCostModifier(GameState& state, const Region* region) const override;
    bool canAttackNonAdjacent(GameState& state, const Region* region, const RacePowerCombo& combo) const override;
    void giveStartingTokens(GameState& state) const override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    void collectTokens(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

    // For the user interface; the power must be a CatapultPower.
    static const Token* catapultToken(const Power* power);
    static const Region* catapultRegion(const Power* power, GameState& state);
    static bool canCatapultReach(const Power* power, GameState& state, const Region* target);

private:
    bool reaches(GameState& state, const Region* target) const;
    std::vector<const Token*> _tokens;
};

class CorruptPower : public Power {
    KV_EXPANSION_POWER(CorruptPower, 4)
    void addAttackCoinCost(GameState& state, int& coins) const override;
    void onRegionLost(GameState& state, const Region* region) const override;
};

class ImperialPower : public Power {
    KV_EXPANSION_POWER(ImperialPower, 4)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};

class MercenaryPower : public Power {
    KV_EXPANSION_POWER(MercenaryPower, 4)
    void createTokens(GameBox& box) override;
    bool mayPayForReinforcement() const override { return true; }
    void giveStartingTokens(GameState& state) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

class DunmarrowComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    DunmarrowComponentPack();
    void fillGameBox(IGameBox& box) override;
};

} // namespace kvdm
