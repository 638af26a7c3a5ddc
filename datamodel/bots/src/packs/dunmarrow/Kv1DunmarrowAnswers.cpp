// The first-generation bot's answers for the Dunmarrow pack's races, powers
// and special tokens.
#include "Kv1Answers.h"

#include "dunmarrow/DunmarrowComponents.h"
#include "dunmarrow/DunmarrowTokens.h"

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Answers for three components of the pack, each with its own view of a region: Kv1Corrupt lowers
// its score for other combos, Kv1Imperial raises it once enough regions are held, and
// Kv1Leprechaun looks for a well-defended place for its gold. The first two need the bot's own
// combo to be active. The functions at the end register them by type.
class Kv1Corrupt : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        // The test is reversed compared with most bonuses: the bot's own combo gets 0, and other
        // combos asking get the penalty.
        if (!ownComboActive() || isOwn(asking))
            return 0.0f;
        RacePowerCombo* holder = bot->workingState().occupyingCombo(region);
        if (!holder || holder->isInDecline())
            return 0.0f;
        // With a divisor of 2 the result is -1.5, with 4 it is -1.25.
        return -1.0f - 1.0f / playersLessOne(state);
    }
};

class Kv1Imperial : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region*, const RacePowerCombo* asking) override
    {
        RacePowerCombo* own = ownCombo();
        if (!ownComboActive() || !isOwn(asking))
            return 0.0f;
        // The regions held now are counted, not the one asked about: with two held the answer is
        // still 0, with three it is 1 for any region.
        return bot->workingState().regionsOccupiedBy(*own).size() >= 3 ? 1.0f : 0.0f;
    }
};

class Kv1Leprechaun : public Kv1Component {
public:
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        const Token* gold = handToken(bot, "PotOfGoldToken");
        RacePowerCombo* own = ownCombo();
        if (!gold || !own)
            return nullptr;
        GameState& g = bot->workingState();
        const Region* chosen = nullptr;
        // Starting at 1 means a region needs a defence of at least 2. Defences of 1, 3 and 3
        // choose the second region; if none exceeds 1, the token stays in hand.
        int best = 1;
        for (const Region* r : g.regionsOccupiedBy(*own)) {
            if (!isRedeployLegal(g, gold, Location::makeRegion(r)))
                continue;
            // A protected region, a sea or a lake wins at once, whatever defence was found before.
            if (g.isRegionProtected(r) || seaOrLake(r)) {
                chosen = r;
                break;
            }
            const int d = g.regionDefence(r);
            if (d > best) {
                best = d;
                chosen = r;
            }
        }
        return chosen ? Kv1RedeployMove::fromHand("PotOfGoldToken", chosen) : nullptr;
    }
};

} // namespace

void addDunmarrowComponents(const Kv1AddComponent& add)
{
    add(typeid(BarricadePower), plain());
    add(typeid(CatapultPower), plain());
    add(typeid(CorruptPower), std::make_unique<Kv1Corrupt>());
    add(typeid(ImperialPower), std::make_unique<Kv1Imperial>());
    add(typeid(LeprechaunRace), std::make_unique<Kv1Leprechaun>());
    add(typeid(MercenaryPower), plain());
    add(typeid(PygmyRace), std::make_unique<Kv1DefenderWhileActive>());
}

void addDunmarrowTokens(const Kv1AddToken& add)
{
    add(typeid(CatapultToken), [] { return std::make_unique<Kv1CatapultToken>(); });
    add(typeid(SwordToken), [] { return std::make_unique<Kv1Sword>(); });
}

} // namespace kv1bot
