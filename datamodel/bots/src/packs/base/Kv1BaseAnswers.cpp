// The first-generation bot's answers for the base game's races, powers and
// special tokens.
#include "Kv1Answers.h"

#include "base/BaseComponents.h"

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Gives the bot its judgement of the base components: bonuses for regions, declining and
// defending, and special moves that place a token from the hand. An answer reads the game through
// the bot's working state, so it also holds inside a simulated turn. The two functions at the end
// register the answers by the type they belong to. A null move means there is nothing to place.
class Kv1Fortified : public Kv1Component {
public:
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        if (!handToken(bot, "FortressToken"))
            return nullptr;
        if (const Region* r = bot->findRegionWithoutToken(ownCombo(), "FortressToken"))
            return Kv1RedeployMove::fromHand("FortressToken", r);
        return nullptr;
    }
};

// Offers the token to the player with the most race tokens in hand among those where it may be
// placed. Hands of 4, 6 and 6 choose the third player.
class Kv1Diplomat : public Kv1Component {
public:
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        const Token* d = handToken(bot, "DiplomatToken");
        if (!d)
            return nullptr;
        GameState& g = bot->workingState();
        if (!d->canBeTaken(g))
            return nullptr;
        const Player* chosen = nullptr;
        // Starting at 0 with the >= below lets a player with an empty hand be chosen when nobody
        // holds more.
        int best = 0;
        for (const auto& p : g.players()) {
            if (!p || !d->canBePlacedAt(g, Location::makePlayer(p.get())))
                continue;
            const int n = p->handTokens().countRaceTokens();
            if (n >= best) { // the last of equals wins
                best = n;
                chosen = p.get();
            }
        }
        return chosen ? Kv1RedeployMove::toPlayer("DiplomatToken", chosen) : nullptr;
    }
};

class Kv1Ghoul : public Kv1Component {
public:
    float getDeclineBonus() override { return 10.0f; }
    float getDefenderBonus() override
    {
        // The defender bonus starts only once the combo is in decline; the decline bonus above
        // does not depend on that.
        RacePowerCombo* c = ownCombo();
        return c && c->isInDecline() ? 0.2f : 0.0f;
    }
};

class Kv1Giant : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo*) override
    {
        // Mountains lose their extra worth on the last turn.
        return region->terrain() == Region::Mountain && !isLastTurn(bot) ? 0.9f : 0.0f;
    }
};

class Kv1Halfling : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        if (!seaOrLake(region) || !isOwn(asking))
            return 0.0f;
        // A sea or lake costs 2 as long as at least one hole token has no token state. Once each
        // has one, the penalty ends.
        for (const Token* hole : state.gameBox().tokensOfType("HolesInTheGroundToken"))
            if (!state.tokenState(hole))
                return -2.0f;
        return 0.0f;
    }
};

class Kv1Skeleton : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        return ownComboActive() && isOwn(asking) && !isLastTurn(bot) && isOccupied(bot->workingState(), region) ? 0.5f
                                                                                                                : 0.0f;
    }
};

class Kv1Stout : public Kv1Component {
public:
    float getDeclineBonus() override
    {
        // Outside the Redeploy state the -100 outweighs the other decline bonuses given here, such
        // as the 10 of Kv1Ghoul, so declining is put off until then.
        return bot->workingState().playerState() == EPlayerState::Redeploy ? 0.0f : -100.0f;
    }
};

} // namespace

void addBaseComponents(const Kv1AddComponent& add)
{
    // Each component type gets one answer object, so state kept in an answer would last from one
    // question to the next.
    add(typeid(AmazonRace), std::make_unique<Kv1DeclineBonus>(3.0f));
    add(typeid(BivouackingPower), std::make_unique<Kv1PlaceOnWeakest>("EncampmentToken"));
    add(typeid(CommandoPower), plain());
    add(typeid(DiplomatPower), std::make_unique<Kv1Diplomat>());
    add(typeid(DragonMasterPower), plain());
    add(typeid(DwarfRace), std::make_unique<Kv1ComboBonus>(0.2f));
    add(typeid(ElfRace), std::make_unique<Kv1DefenderWhileActive>());
    add(typeid(FortifiedPower), std::make_unique<Kv1Fortified>());
    add(typeid(GhoulRace), std::make_unique<Kv1Ghoul>());
    add(typeid(GiantRace), std::make_unique<Kv1Giant>());
    add(typeid(HalflingRace), std::make_unique<Kv1Halfling>());
    add(typeid(HeroicPower), std::make_unique<Kv1PlaceOnWeakest>("HeroeToken"));
    add(typeid(MerchantPower), plain());
    add(typeid(OrcRace), ownRegionBonus(1.0f, occupiedTest));
    add(typeid(PillagingPower), ownRegionBonus(1.0f, occupiedTest));
    add(typeid(SkeletonRace), std::make_unique<Kv1Skeleton>());
    add(typeid(SorcererRace), plain());
    add(typeid(StoutPower), std::make_unique<Kv1Stout>());
    add(typeid(WealthyPower), std::make_unique<Kv1ComboBonus>(-3.8f));
}

void addBaseTokens(const Kv1AddToken& add)
{
    // Tokens are registered with a function instead of an object; each call makes a new model.
    add(typeid(DragonToken), [] { return std::make_unique<Kv1Dragon>(); });
    add(typeid(HeroeToken), [] { return std::make_unique<Kv1HeroeToken>(); });
    add(typeid(MagicWandToken), [] { return std::make_unique<Kv1MagicWand>(); });
}

} // namespace kv1bot
