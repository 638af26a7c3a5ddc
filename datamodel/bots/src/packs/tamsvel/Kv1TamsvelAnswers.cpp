// The first-generation bot's answers for the Tamsvel pack.
#include "Kv1Answers.h"

#include "tamsvel/TamsvelComponents.h"

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Scores regions for two components of the pack. Kv1Gypsy adds a fixed amount to the shared base
// bonus, whoever asks, while Kv1PeaceLoving pays only as long as no active combo has been or would
// be attacked. Both are registered by type at the end.
class Kv1Gypsy : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo*) override
    {
        return baseRegionBonus(state, region) + 0.8f;
    }
};

class Kv1PeaceLoving : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        if (!ownComboActive() || !isOwn(asking))
            return 0.0f;
        GameState& g = bot->workingState();
        bool hitActive = false;
        // One defeated region that was held by an active combo is enough to lose the bonus for
        // each region asked about afterwards. Regions taken from declined combos or from nobody do
        // not count.
        g.forEachDefeatedRegion([&](const Region*, const Tokens&, RacePowerCombo* held) {
            if (held && !held->isInDecline())
                hitActive = true;
        });
        if (hitActive)
            return 0.0f;
        const Token* first = firstOccupyingToken(g, region);
        // Checks the region itself: a race token of an active combo in first place gives 0, while
        // an empty region or one held by a declined race still earns the 3.
        if (first && first->isRaceToken()) {
            RacePowerCombo* c = first->getCombo(g);
            if (c && !c->isInDecline())
                return 0.0f;
        }
        return 3.0f;
    }
};

} // namespace

void addTamsvelComponents(const Kv1AddComponent& add)
{
    add(typeid(GypsyRace), std::make_unique<Kv1Gypsy>());
    add(typeid(PeaceLovingPower), std::make_unique<Kv1PeaceLoving>());
    add(typeid(PriestessRace), plain());
    add(typeid(WhiteLadyRace), std::make_unique<Kv1DeclineBonus>(3.0f));
}

void addTamsvelTokens(const Kv1AddToken&)
{
    // No special token of the pack needs a model of its own.
}

} // namespace kv1bot
