#pragma once
// The Ashgrove pack (Goblins, Kobolds and five powers) and the Tamsvel pack
// (Gypsies, Priestesses, White Ladies, Historian and Peace-loving).
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

#define KV_EXPANSION_RACE(Name, tokens, maxTokens)                            \
public:                                                                       \
    VRN_DECLARE_DYNCLASS                                                      \
    static const std::string kTokenTypeName;                                  \
    const std::string& getTokenTypeName() const override { return kTokenTypeName; } \
    Name() : Race(tokens, maxTokens) {}

#define KV_EXPANSION_POWER(Name, tokens) \
public:                                  \
    VRN_DECLARE_DYNCLASS                 \
    Name() : Power(tokens) {}

// ---------------------------------------------------------------- Ashgrove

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

// ---------------------------------------------------------------- Tamsvel

class GypsyRace : public Race {
    KV_EXPANSION_RACE(GypsyRace, 6, 11)
    void createTokens(GameBox& box) override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
    void onTurnEnding(GameState& state) const override;
};

class PriestessRace : public Race {
    KV_EXPANSION_RACE(PriestessRace, 4, 9)
    void createTokens(GameBox& box) override;
    void checkDeclineCondition(GameState& state, bool& flag) const override;
    void onPlayerStateChanged(GameState& state) const override;
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};

class WhiteLadyRace : public Race {
    KV_EXPANSION_RACE(WhiteLadyRace, 2, 7)
    bool isImmuneRegion(GameState& state, const Region* region) const override;
};

class HistorianPower : public Power {
    KV_EXPANSION_POWER(HistorianPower, 5)
    void onComboVisited(GameState& state, const RacePowerCombo& combo) const override;
    void giveStartingTokens(GameState& state) const override;
};

class PeaceLovingPower : public Power {
    KV_EXPANSION_POWER(PeaceLovingPower, 4)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};

class TamsvelComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    TamsvelComponentPack();
    void fillGameBox(IGameBox& box) override;
};

#undef KV_EXPANSION_RACE
#undef KV_EXPANSION_POWER

} // namespace kvdm
