// The first-generation bot's race and power answers: the shared base of the
// answers and the registry that gathers every pack's answers (packs/).
#include "kvbots/Kv1Model.h"

#include "kvbots/Kv1Bot.h"
#include "kvdm/GameBox.h"
#include "kvdm/Token.h"
#include "Kv1Answers.h"

#include <typeinfo>

namespace kv1bot {

using namespace kvdm;

// ---------------------------------------------------------------- base component

RacePowerCombo* Kv1Component::ownCombo() const
{
    // Both pointers are set by the registry whenever it hands out this answer. The combo is looked
    // up anew each time, so it belongs to the current working state, real or simulated.
    if (!bot || !component)
        return nullptr;
    return bot->workingState().comboWithComponent(component);
}

bool Kv1Component::ownComboActive() const
{
    RacePowerCombo* c = ownCombo();
    return c && !c->isInDecline();
}

// Adds up the coins this one component awards for the region, not those of the whole combo. Null
// award entries are skipped.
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

// The default ignores which combo is asking; answers that care about it override this method.
float Kv1Component::getRegionBonus(GameState& state, const Region* region, const RacePowerCombo*)
{
    return baseRegionBonus(state, region);
}

// ---------------------------------------------------------------- registry

Kv1ComponentRegistry::Kv1ComponentRegistry(Kv1Bot* bot) : _bot(bot)
{
    // Emplace keeps an existing entry, so if two packs register the same type, the first one
    // stays.
    const Kv1AddComponent add = [this](const std::type_info& type, std::unique_ptr<Kv1Component> c) {
        _components.emplace(std::type_index(type), std::move(c));
    };
    for (const Kv1PackAnswers& pack : kv1PackAnswers())
        pack.addComponents(add);
}

Kv1Component* Kv1ComponentRegistry::get(const ComboComponent* component)
{
    if (!component)
        return nullptr;
    // The key is the runtime type of the component, so one answer object serves all components of
    // that type.
    const std::type_index key(typeid(*component));
    auto it = _components.find(key);
    // A type without a registered answer gets a plain one, stored so that later requests find it.
    if (it == _components.end())
        it = _components.emplace(key, std::make_unique<answers::Kv1Plain>()).first;
    // Rebinding happens on every request. A returned pointer therefore speaks for the component
    // asked for last, and callers should use it before requesting the same type again.
    it->second->component = component;
    it->second->bot = _bot;
    return it->second.get();
}

// A copied power replaces the combo's own power in all evaluations. The casts give both branches
// the common base type.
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
    // The race is asked before the power's answer is fetched, and a missing side counts as 0.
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

// The combo supplies the answers, while the asking combo is merely passed on. regionValue uses
// this to ask the holder's components on behalf of a would-be conqueror.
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
    // The race goes first, and the power is asked only if the race has no move to offer.
    if (!combo)
        return nullptr;
    if (Kv1Component* race = get(combo->race()))
        if (auto move = race->getSpecialMove())
            return move;
    Kv1Component* p = get(powerSide(combo));
    return p ? p->getSpecialMove() : nullptr;
}

} // namespace kv1bot
