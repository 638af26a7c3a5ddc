#pragma once
// The Tamsvel pack: Gypsies, Priestesses, White Ladies and the Historian
// and Peace-loving powers, and the pack that puts them in a game box. Each
// class overrides the hooks of kvdm::Race / kvdm::Power that its rule needs;
// the classes register by name when the pack registers.
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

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

} // namespace kvdm
