// What is particular to each race and power in the first-generation bot's evaluation.
#include "kvbots/Kv1Model.h"

#include "kvdm/AshgroveComponents.h"
#include "kvdm/BaseComponents.h"
#include "kvdm/DunmarrowComponents.h"
#include "kvdm/ExpansionTokens.h"
#include "kvdm/FenwhiskComponents.h"
#include "kvdm/GameBox.h"
#include "kvbots/Kv1Bot.h"
#include "kvdm/QuillspireComponents.h"
#include "kvdm/Token.h"
#include "Kv1Util.h"

#include <algorithm>
#include <typeinfo>

namespace kv1bot {

using namespace kvdm;

// ---------------------------------------------------------------- base component

RacePowerCombo* Kv1Component::ownCombo() const
{
    if (!bot || !component)
        return nullptr;
    return bot->workingState().comboWithComponent(component);
}

bool Kv1Component::ownComboActive() const
{
    RacePowerCombo* c = ownCombo();
    return c && !c->isInDecline();
}

float Kv1Component::baseRegionBonus(GameState& state, const Region* region) const
{
    if (!component)
        return 0.0f;
    Awards awards;
    component->addRegionCoins(state, region, awards);
    float sum = 0.0f;
    for (const auto& b : awards)
        if (b)
            sum += static_cast<float>(b->value);
    return sum;
}

float Kv1Component::getRegionBonus(GameState& state, const Region* region, const RacePowerCombo*)
{
    return baseRegionBonus(state, region);
}

namespace {

bool isLastTurn(Kv1Bot* bot) { return bot->workingState().isLastTurn(); }

bool seaOrLake(const Region* r) { return r->terrain() == Region::Sea || r->terrain() == Region::Lake; }

float playersLessOne(GameState& g) { return static_cast<float>(static_cast<unsigned>(g.playerCount() - 1)); }

const Token* handToken(Kv1Bot* bot, const std::string& type)
{
    Player* me = bot->ownPlayer();
    return me ? me->handTokens().firstOfType(type) : nullptr;
}

// ---- races and powers without a rule of their own
class Kv1Plain : public Kv1Component {};

class Kv1DeclineBonus : public Kv1Component {
public:
    explicit Kv1DeclineBonus(float v) : _v(v) {}
    float getDeclineBonus() override { return _v; }

private:
    float _v;
};

class Kv1ComboBonus : public Kv1Component {
public:
    explicit Kv1ComboBonus(float v) : _v(v) {}
    float getComboBonus() override { return _v; }

private:
    float _v;
};

// A bonus for the own active combo's regions that meet a condition.
class Kv1OwnRegionBonus : public Kv1Component {
public:
    using Test = std::function<bool(Kv1Bot*, GameState&, const Region*)>;
    Kv1OwnRegionBonus(float v, Test test) : _v(v), _test(std::move(test)) {}
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        return ownComboActive() && isOwn(asking) && _test(bot, state, region) ? _v : 0.0f;
    }

private:
    float _v;
    Test _test;
};

class Kv1BehemothPower : public Kv1OwnRegionBonus {
public:
    Kv1BehemothPower()
        : Kv1OwnRegionBonus(2.0f, [](Kv1Bot*, GameState&, const Region* r) { return r->terrain() == Region::Swamp; })
    {
    }
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override;
};

class Kv1PlaceOnWeakest : public Kv1Component {
public:
    explicit Kv1PlaceOnWeakest(std::string type) : _type(std::move(type)) {}
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        if (!handToken(bot, _type) || isLastTurn(bot))
            return nullptr;
        if (const Region* r = bot->findWeakestRegion(ownCombo()))
            return Kv1RedeployMove::fromHand(_type, r);
        return nullptr;
    }

private:
    std::string _type;
};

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

class Kv1Corrupt : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        if (!ownComboActive() || isOwn(asking))
            return 0.0f;
        RacePowerCombo* holder = bot->workingState().occupyingCombo(region);
        if (!holder || holder->isInDecline())
            return 0.0f;
        return -1.0f - 1.0f / playersLessOne(state);
    }
};

class Kv1Ransacking : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        if (!ownComboActive() || !isOwn(asking))
            return 0.0f;
        RacePowerCombo* holder = bot->workingState().occupyingCombo(region);
        if (!holder || holder->isInDecline())
            return 0.0f;
        return 1.0f + 1.0f / playersLessOne(state);
    }
};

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

class Kv1DefenderWhileActive : public Kv1Component {
public:
    float getDefenderBonus() override { return ownComboActive() ? -1.0f : 0.0f; }
};

class Kv1Ghoul : public Kv1Component {
public:
    float getDeclineBonus() override { return 10.0f; }
    float getDefenderBonus() override
    {
        RacePowerCombo* c = ownCombo();
        return c && c->isInDecline() ? 0.2f : 0.0f;
    }
};

class Kv1Giant : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo*) override
    {
        return region->terrain() == Region::Mountain && !isLastTurn(bot) ? 0.9f : 0.0f;
    }
};

class Kv1Gypsy : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo*) override
    {
        return baseRegionBonus(state, region) + 0.8f;
    }
};

class Kv1Halfling : public Kv1Component {
public:
    float getRegionBonus(GameState& state, const Region* region, const RacePowerCombo* asking) override
    {
        if (!seaOrLake(region) || !isOwn(asking))
            return 0.0f;
        for (const Token* hole : state.gameBox().tokensOfType("HolesInTheGroundToken"))
            if (!state.tokenState(hole))
                return -2.0f;
        return 0.0f;
    }
};

class Kv1Imperial : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region*, const RacePowerCombo* asking) override
    {
        RacePowerCombo* own = ownCombo();
        if (!ownComboActive() || !isOwn(asking))
            return 0.0f;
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
        int best = 1;
        for (const Region* r : g.regionsOccupiedBy(*own)) {
            if (!g.canRedeployToken(gold, Location::makeRegion(r)))
                continue;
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

class Kv1Marauding : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        GameState& g = bot->workingState();
        RacePowerCombo* own = ownCombo();
        if (g.playerState() == EPlayerState::ExtraConquer || !own || !isOwn(asking))
            return 0.0f;
        const Token* t = handToken(bot, own->raceTokenType());
        if (!t)
            return 0.0f;
        AttackPlan plan = g.attackPlan(t, region);
        return plan && plan->missing >= 1 ? -10.0f : 0.0f;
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
        g.forEachDefeatedRegion([&](const Region*, const Tokens&, RacePowerCombo* held) {
            if (held && !held->isInDecline())
                hitActive = true;
        });
        if (hitActive)
            return 0.0f;
        const Token* first = firstOccupyingToken(g, region);
        if (first && first->isRaceToken()) {
            RacePowerCombo* c = first->getCombo(g);
            if (c && !c->isInDecline())
                return 0.0f;
        }
        return 3.0f;
    }
};

class Kv1Shrubmen : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        return isOwn(asking) && region->terrain() == Region::Forest ? 2.0f : 0.0f;
    }
};

class Kv1Skeleton : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        return ownComboActive() && isOwn(asking) && !isLastTurn(bot) && isOccupied(bot->workingState(), region)
                   ? 0.5f
                   : 0.0f;
    }
};

class Kv1Stout : public Kv1Component {
public:
    float getDeclineBonus() override
    {
        return bot->workingState().playerState() == EPlayerState::Redeploy ? 0.0f : -100.0f;
    }
};

class Kv1IceWitchesRace : public Kv1OwnRegionBonus {
public:
    Kv1IceWitchesRace()
        : Kv1OwnRegionBonus(1.5f, [](Kv1Bot*, GameState&, const Region* r) { return r->hasFlag(Region::MagicSource); })
    {
    }
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        const Token* w = handToken(bot, "WinterToken");
        if (!w)
            return nullptr;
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
        if (active)
            for (const auto& c : active->liveCombos())
                if (c && c->isInDecline())
                    return 0.0f;
        return -1.0f;
    }
};

// Finds a behemoth in the hand, then on the own combo's regions.
const Token* findBehemoth(Kv1Bot* bot, const RacePowerCombo& own, const std::string& type)
{
    if (const Token* t = handToken(bot, type))
        return t;
    GameState& g = bot->workingState();
    for (const Region* r : g.regionsOccupiedBy(own)) {
        Tokens found = g.regionTokensOfType(r, type);
        if (!found.empty())
            return found[0];
    }
    return nullptr;
}

std::unique_ptr<Kv1RedeployMove> Kv1BehemothPower::getSpecialMove()
{
    GameState& g = bot->workingState();
    RacePowerCombo* own = ownCombo();
    if (!own || g.isLastTurn())
        return nullptr;
    std::vector<std::pair<float, const Region*>> scored;
    for (const Region* r : g.regionsOccupiedBy(*own)) {
        float s = static_cast<float>(bot->getRegionCoins(r, own));
        if (g.isRegionProtected(r) || seaOrLake(r))
            s -= 10000.0f;
        if (r->terrain() == Region::Swamp)
            s += 2.0f;
        scored.push_back({s, r});
    }
    if (scored.empty())
        return nullptr;
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Region*> targets;
    for (size_t i = 0; i < scored.size() && i < 2; ++i)
        targets.push_back(scored[i].second);
    std::vector<const Token*> behemoths;
    for (const char* type : {"MaleBehemothToken", "FemaleBehemothToken"})
        if (const Token* t = findBehemoth(bot, *own, type))
            behemoths.push_back(t);
    for (auto it = behemoths.begin(); it != behemoths.end();) {
        Location at = g.tokenLocation(*it);
        auto target = at.kind() == Location::RegionKind ? std::find(targets.begin(), targets.end(), at.region())
                                                        : targets.end();
        if (target != targets.end()) {
            targets.erase(target);
            it = behemoths.erase(it);
        } else {
            ++it;
        }
    }
    if (behemoths.empty() || targets.empty())
        return nullptr;
    const Token* b = behemoths.front();
    const Region* target = targets.back();
    Location at = g.tokenLocation(b);
    if (at.kind() == Location::PlayerHand)
        return Kv1RedeployMove::fromHand(b->typeName(), target);
    if (at.kind() == Location::RegionKind && at.region() != target)
        return Kv1RedeployMove::betweenRegions(at.region(), b->typeName(), target);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- registry

Kv1ComponentRegistry::Kv1ComponentRegistry(Kv1Bot* bot) : _bot(bot)
{
    auto add = [this](const std::type_info& type, std::unique_ptr<Kv1Component> c) {
        _components.emplace(std::type_index(type), std::move(c));
    };
    auto plain = [] { return std::make_unique<Kv1Plain>(); };
    auto own = [](float v, Kv1OwnRegionBonus::Test t) { return std::make_unique<Kv1OwnRegionBonus>(v, std::move(t)); };
    auto occupiedTest = [](Kv1Bot*, GameState& g, const Region* r) { return isOccupied(g, r); };
    auto magicTest = [](Kv1Bot*, GameState&, const Region* r) { return r->hasFlag(Region::MagicSource); };

    add(typeid(AmazonRace), std::make_unique<Kv1DeclineBonus>(3.0f));
    add(typeid(AquaticPower), plain());
    add(typeid(BarricadePower), plain());
    add(typeid(BehemothPower), std::make_unique<Kv1BehemothPower>());
    add(typeid(BivouackingPower), std::make_unique<Kv1PlaceOnWeakest>("EncampmentToken"));
    add(typeid(CatapultPower), plain());
    add(typeid(CommandoPower), plain());
    add(typeid(CorruptPower), std::make_unique<Kv1Corrupt>());
    add(typeid(DiplomatPower), std::make_unique<Kv1Diplomat>());
    add(typeid(DragonMasterPower), plain());
    add(typeid(DwarfRace), std::make_unique<Kv1ComboBonus>(0.2f));
    add(typeid(ElfRace), std::make_unique<Kv1DefenderWhileActive>());
    add(typeid(FaunRace), plain());
    add(typeid(FireballPower), own(1.5f, magicTest));
    add(typeid(FortifiedPower), std::make_unique<Kv1Fortified>());
    add(typeid(GhoulRace), std::make_unique<Kv1Ghoul>());
    add(typeid(GiantRace), std::make_unique<Kv1Giant>());
    add(typeid(GypsyRace), std::make_unique<Kv1Gypsy>());
    add(typeid(HalflingRace), std::make_unique<Kv1Halfling>());
    add(typeid(HeroicPower), std::make_unique<Kv1PlaceOnWeakest>("HeroeToken"));
    add(typeid(ImperialPower), std::make_unique<Kv1Imperial>());
    add(typeid(IgorRace), plain());
    add(typeid(KoboldRace), plain());
    add(typeid(LeprechaunRace), std::make_unique<Kv1Leprechaun>());
    add(typeid(MaraudingPower), std::make_unique<Kv1Marauding>());
    add(typeid(MercenaryPower), plain());
    add(typeid(MerchantPower), plain());
    add(typeid(OrcRace), own(1.0f, occupiedTest));
    add(typeid(PeaceLovingPower), std::make_unique<Kv1PeaceLoving>());
    add(typeid(PillagingPower), own(1.0f, occupiedTest));
    add(typeid(PriestessRace), plain());
    add(typeid(PygmyRace), std::make_unique<Kv1DefenderWhileActive>());
    add(typeid(RansackingPower), std::make_unique<Kv1Ransacking>());
    add(typeid(ShrubmenRace), std::make_unique<Kv1Shrubmen>());
    add(typeid(SkeletonRace), std::make_unique<Kv1Skeleton>());
    add(typeid(SorcererRace), plain());
    add(typeid(StoutPower), std::make_unique<Kv1Stout>());
    add(typeid(WealthyPower), std::make_unique<Kv1ComboBonus>(-3.8f));
    add(typeid(WhiteLadyRace), std::make_unique<Kv1DeclineBonus>(3.0f));
    add(typeid(LavaPower), own(1.5f, [](Kv1Bot*, GameState&, const Region* r) {
            return r->terrain() == Region::Mountain;
        }));
    add(typeid(SlingmenRace), plain());
    add(typeid(IceWitchesRace), std::make_unique<Kv1IceWitchesRace>());
    add(typeid(SoulTouchPower), std::make_unique<Kv1SoulTouch>());
    add(typeid(CopycatPower), plain());
    add(typeid(SkagsRace), plain());
}

Kv1Component* Kv1ComponentRegistry::get(const ComboComponent* component)
{
    if (!component)
        return nullptr;
    const std::type_index key(typeid(*component));
    auto it = _components.find(key);
    if (it == _components.end())
        it = _components.emplace(key, std::make_unique<Kv1Plain>()).first;
    it->second->component = component;
    it->second->bot = _bot;
    return it->second.get();
}

const ComboComponent* Kv1ComponentRegistry::powerSide(const RacePowerCombo* combo) const
{
    if (!combo)
        return nullptr;
    return combo->getCopiedPower() ? static_cast<const ComboComponent*>(combo->getCopiedPower())
                                   : static_cast<const ComboComponent*>(combo->power());
}

float Kv1ComponentRegistry::sumBoth(const RacePowerCombo* combo, const std::function<float(Kv1Component&)>& ask)
{
    if (!combo)
        return 0.0f;
    Kv1Component* race = get(combo->race());
    const float a = race ? ask(*race) : 0.0f;
    Kv1Component* power = get(powerSide(combo));
    return a + (power ? ask(*power) : 0.0f);
}

float Kv1ComponentRegistry::sumDeclineBonus(const RacePowerCombo* combo)
{
    return sumBoth(combo, [](Kv1Component& c) { return c.getDeclineBonus(); });
}

float Kv1ComponentRegistry::sumComboBonus(const RacePowerCombo* combo)
{
    return sumBoth(combo, [](Kv1Component& c) { return c.getComboBonus(); });
}

float Kv1ComponentRegistry::powerComboBonus(const RacePowerCombo* combo)
{
    Kv1Component* p = get(powerSide(combo));
    return p ? p->getComboBonus() : 0.0f;
}

float Kv1ComponentRegistry::sumRegionBonus(const RacePowerCombo* combo, GameState& state, const Region* region,
                                           const RacePowerCombo* asking)
{
    return sumBoth(combo, [&](Kv1Component& c) { return c.getRegionBonus(state, region, asking); });
}

float Kv1ComponentRegistry::sumDefenderBonus(const RacePowerCombo* combo)
{
    return sumBoth(combo, [](Kv1Component& c) { return c.getDefenderBonus(); });
}

std::unique_ptr<Kv1RedeployMove> Kv1ComponentRegistry::specialMove(const RacePowerCombo* combo)
{
    if (!combo)
        return nullptr;
    if (Kv1Component* race = get(combo->race()))
        if (auto move = race->getSpecialMove())
            return move;
    Kv1Component* p = get(powerSide(combo));
    return p ? p->getSpecialMove() : nullptr;
}

} // namespace kv1bot
