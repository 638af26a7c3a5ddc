/*
 * Keeps one UI controller per component class, found by name and stored under the class record.
 * followComponentsInPlay brings this map in line with the combos of the game state, and refusalOf
 * and createTokenGroupLayerController then consult the controllers of the components behind a
 * token. The map owns its controllers through raw pointers, so removal goes through dropController
 * or the destructor, which detach before deleting.
 */
#include "kvingame/core/ComponentUIControllerManager.h"

#include "kvingame/core/ComponentUIController.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/core/TokenGroupLayerController.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace kvapp {

namespace {
// A combo's race, power and copied power, in that order (each may be none).
std::vector<const kvdm::ComboComponent*> partsOf(const kvdm::RacePowerCombo& combo)
{
    return {combo.race(), combo.power(), combo.getCopiedPower()};
}

// A new instance of the named class when it is of type T, else null.
template <class T>
std::unique_ptr<T> instanceOf(const std::string& name)
{
    const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(name);
    std::unique_ptr<VRN::DynObject> object(record ? record->createInstance() : nullptr);
    if (auto* typed = dynamic_cast<T*>(object.get())) {
        // Ownership moves only after the cast has succeeded; an object of another type is
        // destroyed by its unique_ptr, and an unknown name gives null.
        object.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}
} // namespace

ComponentUIControllerManager::ComponentUIControllerManager(kvdm::Game* game, GameScreen* screen)
    : _game(game), _screen(screen)
{}

ComponentUIControllerManager::~ComponentUIControllerManager()
{
    // Two loops, so that each controller's willDetach runs while the others still exist.
    for (auto& item : _controllers)
        item.second->detach();
    for (auto& item : _controllers)
        delete item.second;
}

std::string ComponentUIControllerManager::shortName(const std::string& className)
{
    // For "a::b::C" the last "::" is at 4, so the name from 6 on, "C", is returned. A name without
    // "::" comes back whole.
    const size_t at = className.rfind("::");
    return at == std::string::npos ? className : className.substr(at + 2);
}

void ComponentUIControllerManager::dropController(const VRN::DynObjectClass* key)
{
    auto it = _controllers.find(key);
    if (it == _controllers.end())
        return;
    ComponentUIController* controller = it->second;
    // Erased before detach, so a lookup made during willDetach no longer finds a controller that
    // is about to be deleted.
    _controllers.erase(it);
    controller->detach();
    delete controller;
}

void ComponentUIControllerManager::addControllerForComponent(const kvdm::ComboComponent* component)
{
    if (!component)
        return;
    const VRN::DynObjectClass* key = &component->getDynClass();
    // The old controller goes even if no new one can be made, so none stays bound to a component
    // that has been replaced.
    dropController(key);
    // A component class "kvdm::X" is served by "kvapp::XUIController". Having no such class is
    // normal and leaves the component without a controller.
    auto controller = instanceOf<ComponentUIController>("kvapp::" + shortName(key->name()) + "UIController");
    if (!controller)
        return;
    controller->attach(_game, _screen, component);
    dropController(key); // one stored meanwhile (by didAttach) gives way
    // From here the map owns the controller.
    _controllers[key] = controller.release();
}

void ComponentUIControllerManager::removeControllerForComponent(const VRN::DynObjectClass* componentClass)
{
    if (componentClass)
        dropController(componentClass);
}

ComponentUIController* ComponentUIControllerManager::controllerFor(const VRN::DynObjectClass* componentClass) const
{
    auto it = _controllers.find(componentClass);
    return it == _controllers.end() ? nullptr : it->second;
}

// Works in three steps: controllers for the components that just came in, then a check of each
// class in play against its controller, then removal of classes no longer in play. Calling it
// again with an empty list is enough to catch up with a replaced state.
void ComponentUIControllerManager::followComponentsInPlay(const std::vector<const kvdm::ComboComponent*>& cameIn)
{
    if (!_game)
        return;
    // Of two combos sharing a class, the later one's controller replaces the first one's.
    for (const kvdm::ComboComponent* part : cameIn)
        addControllerForComponent(part);
    // A list per class, because two combos may hold components of the same class, and a controller
    // bound to either one is still valid.
    std::map<const VRN::DynObjectClass*, std::vector<const kvdm::ComboComponent*>> inPlay;
    _game->getGameState().forEachCombo([&inPlay](const kvdm::RacePowerCombo& combo) {
        for (const kvdm::ComboComponent* part : partsOf(combo))
            if (part)
                inPlay[&part->getDynClass()].push_back(part);
    });
    for (const auto& [key, parts] : inPlay) {
        // The controller's component is compared by address and not read, since it may belong to a
        // state that no longer exists.
        ComponentUIController* controller = controllerFor(key);
        // A replaced game state brings components of its own: the controller follows them.
        if (!controller || std::find(parts.begin(), parts.end(), controller->getComponent()) == parts.end())
            addControllerForComponent(parts.back());
    }
    // Collected first, because dropController erases from _controllers and would invalidate the
    // iterator of a loop over it.
    std::vector<const VRN::DynObjectClass*> gone;
    for (const auto& item : _controllers)
        if (!inPlay.count(item.first))
            gone.push_back(item.first);
    for (const VRN::DynObjectClass* key : gone)
        dropController(key);
}

std::string ComponentUIControllerManager::refusalOf(const kvdm::Token* token, const kvdm::Region* region) const
{
    if (!token || !_game)
        return {};
    // The owner is asked first, then for race tokens the race, power and copied power. The first
    // non-empty text wins, so this order decides which reason the player reads; an empty result
    // means no objection.
    std::vector<const kvdm::ComboComponent*> asked = {token->owner()};
    if (token->isRaceToken())
        if (const kvdm::RacePowerCombo* combo = token->getCombo(_game->getGameState()))
            for (const kvdm::ComboComponent* part : partsOf(*combo))
                asked.push_back(part);
    for (const kvdm::ComboComponent* part : asked)
        if (ComponentUIController* controller = part ? controllerFor(&part->getDynClass()) : nullptr) {
            const std::string words = controller->refusalOf(token, region);
            if (!words.empty())
                return words;
        }
    return {};
}

TokenGroupLayerController* ComponentUIControllerManager::createTokenGroupLayerController(TokenGroupLayer* layer)
{
    if (!layer)
        return nullptr;
    // A class named after the layer's type comes before any component's offer: type "X" looks for
    // "kvapp::XController". The controller is returned already attached, and the caller takes
    // ownership.
    if (auto own = instanceOf<TokenGroupLayerController>("kvapp::" + layer->getTypeName() + "Controller")) {
        own->attach(layer, _screen);
        return own.release();
    }
    // The first token stands for the whole group. An empty group, or one that does not start with
    // a race token, gets no controller from the components.
    const kvdm::Token* token = layer->getFirstToken();
    if (!token || !token->isRaceToken() || !_game)
        return nullptr;
    const kvdm::RacePowerCombo* combo = token->getCombo(_game->getGameState());
    if (!combo)
        return nullptr;
    for (const kvdm::ComboComponent* part : partsOf(*combo)) {
        ComponentUIController* controller = part ? controllerFor(&part->getDynClass()) : nullptr;
        if (!controller)
            continue;
        // The first offer is taken, so a race goes before a power and a power before a copied one.
        if (TokenGroupLayerController* offered = controller->createTokenGroupLayerController(layer)) {
            offered->attach(layer, _screen);
            return offered;
        }
    }
    return nullptr;
}

} // namespace kvapp
