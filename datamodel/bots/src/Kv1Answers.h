#pragma once
// The first-generation bot's answers for races, powers and special tokens,
// kept per content pack (packs/<pack>/): this header is what they share,
// the answers every pack uses (plain, fixed bonuses, a bonus on own regions
// meeting a test, placing a token on the weakest region) and the one list of
// packs that the component and token registries read when a bot is made.
// A class no pack answers for gets the plain answer (no bonus, no move).
#include "kvbots/Kv1Bot.h"
#include "kvbots/Kv1Model.h"
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

#include "Kv1Util.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kv1bot {

// Adds the answer for one rules class (the race's or power's dynamic type).
using Kv1AddComponent = std::function<void(const std::type_info&, std::unique_ptr<Kv1Component>)>;
// Adds the model factory for one special token class.
using Kv1AddToken = std::function<void(const std::type_info&, std::function<std::unique_ptr<Kv1Token>()>)>;

// What one pack brings to the first-generation bot.
struct Kv1PackAnswers {
    const char* pack;
    void (*addComponents)(const Kv1AddComponent& add);
    void (*addTokens)(const Kv1AddToken& add);
};

// The one list, in packs/Kv1Packs.cpp.
const std::vector<Kv1PackAnswers>& kv1PackAnswers();

namespace answers {

inline bool isLastTurn(kvdm::Kv1Bot* bot) { return bot->workingState().isLastTurn(); }

inline bool seaOrLake(const kvdm::Region* r)
{
    return r->terrain() == kvdm::Region::Sea || r->terrain() == kvdm::Region::Lake;
}

inline float playersLessOne(kvdm::GameState& g)
{
    return static_cast<float>(static_cast<unsigned>(g.playerCount() - 1));
}

inline const kvdm::Token* handToken(kvdm::Kv1Bot* bot, const std::string& type)
{
    kvdm::Player* me = bot->ownPlayer();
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
    using Test = std::function<bool(kvdm::Kv1Bot*, kvdm::GameState&, const kvdm::Region*)>;
    Kv1OwnRegionBonus(float v, Test test) : _v(v), _test(std::move(test)) {}
    float getRegionBonus(kvdm::GameState& state, const kvdm::Region* region,
                         const kvdm::RacePowerCombo* asking) override
    {
        return ownComboActive() && isOwn(asking) && _test(bot, state, region) ? _v : 0.0f;
    }

private:
    float _v;
    Test _test;
};

class Kv1PlaceOnWeakest : public Kv1Component {
public:
    explicit Kv1PlaceOnWeakest(std::string type) : _type(std::move(type)) {}
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override
    {
        if (!handToken(bot, _type) || isLastTurn(bot))
            return nullptr;
        if (const kvdm::Region* r = bot->findWeakestRegion(ownCombo()))
            return Kv1RedeployMove::fromHand(_type, r);
        return nullptr;
    }

private:
    std::string _type;
};

class Kv1DefenderWhileActive : public Kv1Component {
public:
    float getDefenderBonus() override { return ownComboActive() ? -1.0f : 0.0f; }
};

inline std::unique_ptr<Kv1Component> plain() { return std::make_unique<Kv1Plain>(); }

inline std::unique_ptr<Kv1Component> ownRegionBonus(float v, Kv1OwnRegionBonus::Test test)
{
    return std::make_unique<Kv1OwnRegionBonus>(v, std::move(test));
}

inline bool occupiedTest(kvdm::Kv1Bot*, kvdm::GameState& g, const kvdm::Region* r) { return isOccupied(g, r); }

inline bool magicTest(kvdm::Kv1Bot*, kvdm::GameState&, const kvdm::Region* r)
{
    return r->hasFlag(kvdm::Region::MagicSource);
}

} // namespace answers
} // namespace kv1bot
