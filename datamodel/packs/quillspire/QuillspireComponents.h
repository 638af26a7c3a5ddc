#pragma once
// The Quillspire pack: Fauns, Shrubmen, Igors and the Fireball, Behemoth and
// Aquatic powers, and the pack that puts them in a game box. Each class
// overrides the hooks of kvdm::Race / kvdm::Power that its rule needs; the
// classes register by name when the pack registers.
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

class FaunRace : public Race {
    KV_EXPANSION_RACE(FaunRace, 5, 18)
    void onConquestEnd(GameState& state) const override;
};

class ShrubmenRace : public Race {
    KV_EXPANSION_RACE(ShrubmenRace, 6, 11)
    bool isImmuneRegion(GameState& state, const Region* region) const override;
};

class IgorRace : public Race {
    KV_EXPANSION_RACE(IgorRace, 4, 15)
    bool hasIgorRule() const override { return true; }
    void collectTokens(GameState& state) const override;
};

class FireballPower : public Power {
    KV_EXPANSION_POWER(FireballPower, 5)
    void createTokens(GameBox& box) override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    void onConquestEnd(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

// Two Behemoths, the male tokens and the female tokens, each a stack as
// high as the Swamps the combo holds (at most six).
class BehemothPower : public Power {
    KV_EXPANSION_POWER(BehemothPower, 4)
    void createTokens(GameBox& box) override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    void onRegionLost(GameState& state, const Region* region) const override;
    void collectTokens(GameState& state) const override;
    std::vector<const Token*> getTokens() const override;

    int allowedBehemoths(GameState& state) const;
    void updateBehemoths(GameState& state) const;

private:
    std::vector<const Token*> _males;
    std::vector<const Token*> _females;
};

class AquaticPower : public Power {
    KV_EXPANSION_POWER(AquaticPower, 3)
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};

class QuillspireComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    QuillspireComponentPack();
    void fillGameBox(IGameBox& box) override;
};

} // namespace kvdm
