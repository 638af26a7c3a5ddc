// The first-generation bot's answers for the Ashgrove pack.
#include "Kv1Answers.h"

#include "ashgrove/AshgroveComponents.h"

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Scores regions for two powers of the pack and registers the answers by component type.
// Ransacking rewards taking a region from a combo that is still active, while Marauding warns off
// regions whose attack plan lacks something. Both answer 0 unless the combo asking is the bot's
// own.
class Kv1Ransacking : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        if (!ownComboActive() || !isOwn(asking))
            return 0.0f;
        RacePowerCombo* holder = bot->workingState().occupyingCombo(region);
        if (!holder || holder->isInDecline())
            return 0.0f;
        // The bonus shrinks as players are added: a divisor of 2 gives 1.5, a divisor of 4 gives
        // 1.25.
        return 1.0f + 1.0f / playersLessOne(state);
    }
};

class Kv1Marauding : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        GameState& g = bot->workingState();
        RacePowerCombo* own = ownCombo();
        // The penalty does not apply in the ExtraConquer state.
        if (g.playerState() == EPlayerState::ExtraConquer || !own || !isOwn(asking))
            return 0.0f;
        const Token* t = handToken(bot, own->raceTokenType());
        if (!t)
            return 0.0f;
        AttackPlan plan = g.attackPlan(t, region);
        // An attack plan that is short by one or more costs 10; an empty plan or one with nothing
        // missing leaves the score alone.
        return plan && plan->missing >= 1 ? -10.0f : 0.0f;
    }
};

} // namespace

void addAshgroveComponents(const Kv1AddComponent& add)
{
    add(typeid(KoboldRace), plain());
    add(typeid(MaraudingPower), std::make_unique<Kv1Marauding>());
    add(typeid(RansackingPower), std::make_unique<Kv1Ransacking>());
}

void addAshgroveTokens(const Kv1AddToken&)
{
    // No special token of the pack needs a model of its own.
}

} // namespace kv1bot
