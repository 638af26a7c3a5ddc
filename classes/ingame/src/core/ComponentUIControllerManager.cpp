#include "kvingame/core/ComponentUIControllerManager.h"

#include "kvingame/core/ComponentUIController.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/core/TokenGroupLayerController.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include <memory>

namespace kvapp {

namespace {
// A new instance of the named class when it is of type T, else null.
template <class T>
std::unique_ptr<T> instanceOf(const std::string& name)
{
    const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(name);
    std::unique_ptr<VRN::DynObject> object(record ? record->createInstance() : nullptr);
    if (auto* typed = dynamic_cast<T*>(object.get())) {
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
    for (auto& item : _controllers)
        item.second->detach();
    for (auto& item : _controllers)
        delete item.second;
}

std::string ComponentUIControllerManager::shortName(const std::string& className)
{
    const size_t at = className.rfind("::");
    return at == std::string::npos ? className : className.substr(at + 2);
}

void ComponentUIControllerManager::dropController(const VRN::DynObjectClass* key)
{
    auto it = _controllers.find(key);
    if (it == _controllers.end())
        return;
    ComponentUIController* controller = it->second;
    _controllers.erase(it);
    controller->detach();
    delete controller;
}

void ComponentUIControllerManager::addControllerForComponent(const kvdm::ComboComponent* component)
{
    if (!component)
        return;
    const VRN::DynObjectClass* key = &component->getDynClass();
    dropController(key);
    auto controller = instanceOf<ComponentUIController>("kvapp::" + shortName(key->name()) + "UIController");
    if (!controller)
        return;
    controller->attach(_game, _screen, component);
    dropController(key); // one stored meanwhile (by didAttach) gives way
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

TokenGroupLayerController* ComponentUIControllerManager::createTokenGroupLayerController(TokenGroupLayer* layer)
{
    if (!layer)
        return nullptr;
    if (auto own = instanceOf<TokenGroupLayerController>("kvapp::" + layer->getTypeName() + "Controller")) {
        own->attach(layer, _screen);
        return own.release();
    }
    const kvdm::Token* token = layer->getFirstToken();
    if (!token || !token->isRaceToken() || !_game)
        return nullptr;
    const kvdm::RacePowerCombo* combo = token->getCombo(_game->getGameState());
    if (!combo)
        return nullptr;
    const kvdm::ComboComponent* parts[] = {combo->race(), combo->power(), combo->getCopiedPower()};
    for (const kvdm::ComboComponent* part : parts) {
        ComponentUIController* controller = part ? controllerFor(&part->getDynClass()) : nullptr;
        if (!controller)
            continue;
        if (TokenGroupLayerController* offered = controller->createTokenGroupLayerController(layer)) {
            offered->attach(layer, _screen);
            return offered;
        }
    }
    return nullptr;
}

} // namespace kvapp
