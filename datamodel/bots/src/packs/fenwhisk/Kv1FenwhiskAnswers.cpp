// The first-generation bot's answers for the Fenwhisk pack's races, powers
// and special tokens.
#include "Kv1Answers.h"

#include "fenwhisk/FenwhiskComponents.h"
#include "fenwhisk/FenwhiskTokens.h"

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Covers one race with a region bonus and a token to place, and one power that depends on having a
// combo in decline. The race inherits its region bonus and adds only the choice of a place for the
// token. The functions at the end register these answers and the token models by type.
class Kv1IceWitchesRace : public Kv1OwnRegionBonus {
public:
    Kv1IceWitchesRace()
        : Kv1OwnRegionBonus(1.5f, [](Kv1Bot*, GameState&, const Region* r) { return r->hasFlag(Region::MagicSource); })
    {}
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        const Token* w = handToken(bot, "WinterToken");
        if (!w)
            return nullptr;
        // The best placement is tried first; a region that lacks the token is only the fallback.
        // If both searches fail, the token stays in hand.
        if (const Region* r = bot->findBestPlacement(ownCombo(), w))
            return Kv1RedeployMove::fromHand("WinterToken", r);
        if (const Region* r = bot->findRegionWithoutToken(ownCombo(), "WinterToken"))
            return Kv1RedeployMove::fromHand("WinterToken", r);
        return nullptr;
    }
};

class Kv1SoulTouch : public Kv1Component {
public:
    float getDeclineBonus() override { return 3.0f; }
    float getComboBonus() override
    {
        Player* active = bot->workingState().activePlayer();
        // One declined combo among the active player's live combos is enough to lift the penalty.
        // Without an active player the answer is also -1.
        if (active)
            for (const auto& c : active->liveCombos())
                if (c && c->isInDecline())
                    return 0.0f;
        return -1.0f;
    }
};

} // namespace

void addFenwhiskComponents(const Kv1AddComponent& add)
{
    // The test captures nothing and looks only at the terrain, so it gives the same answer in real
    // and simulated states.
    add(typeid(LavaPower),
        ownRegionBonus(1.5f, [](Kv1Bot*, GameState&, const Region* r) { return r->terrain() == Region::Mountain; }));
    add(typeid(SlingmenRace), plain());
    add(typeid(IceWitchesRace), std::make_unique<Kv1IceWitchesRace>());
    add(typeid(SoulTouchPower), std::make_unique<Kv1SoulTouch>());
    add(typeid(CopycatPower), plain());
    add(typeid(SkagsRace), plain());
}

void addFenwhiskTokens(const Kv1AddToken& add)
{
    add(typeid(LavaToken), [] { return std::make_unique<Kv1LavaToken>(); });
    add(typeid(WinterToken), [] { return std::make_unique<Kv1WinterToken>(); });
}

} // namespace kv1bot
