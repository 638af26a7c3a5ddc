#pragma once
// The game screen's owner of the race and power UI controllers: one per
// component class in play, made by class name, replaced or removed as the
// combos change; and the finder of a dragged layer's controller.
//
// Contract:
// - Every controller it drops (replacement, removal, destruction) is
//   detached before it is deleted, exactly once.
// - A class that is not registered, or not of the expected base, gives no
//   controller and no message.
// - addControllerForComponent replaces the controller of the component's
//   class: of two combos sharing a class, the later one's controller
//   replaces the first one's.
// - followComponentsInPlay gives the components that came into play (a new
//   combo's race, power and copied power, or a copied power) their
//   controllers as addControllerForComponent does; every other class in
//   play keeps its controller while its component is still in play, else
//   gets one for the last component of that class in play; the controllers
//   of classes no longer in play are dropped.
// - refusalOf asks the controllers of the token's own component, then those
//   of its combo's race, power and copied power: the first words win.
// - Main thread only.
#include <map>
#include <string>
#include <vector>

namespace VRN {
class DynObjectClass;
}
namespace kvdm {
class ComboComponent;
class Game;
class Region;
class Token;
} // namespace kvdm

namespace kvapp {

class ComponentUIController;
class GameScreen;
class TokenGroupLayer;
class TokenGroupLayerController;

class ComponentUIControllerManager {
public:
    ComponentUIControllerManager(kvdm::Game* game, GameScreen* screen);
    ~ComponentUIControllerManager();
    ComponentUIControllerManager(const ComponentUIControllerManager&) = delete;
    ComponentUIControllerManager& operator=(const ComponentUIControllerManager&) = delete;

    void addControllerForComponent(const kvdm::ComboComponent* component);
    void removeControllerForComponent(const VRN::DynObjectClass* componentClass);
    // Owned by the caller; null when nothing drives this layer.
    TokenGroupLayerController* createTokenGroupLayerController(TokenGroupLayer* layer);

    ComponentUIController* controllerFor(const VRN::DynObjectClass* componentClass) const;
    void followComponentsInPlay(const std::vector<const kvdm::ComboComponent*>& cameIn = {});
    std::string refusalOf(const kvdm::Token* token, const kvdm::Region* region) const;
    size_t size() const { return _controllers.size(); }

    // The part of a class name after its last "::".
    static std::string shortName(const std::string& className);

private:
    void dropController(const VRN::DynObjectClass* key);

    kvdm::Game* _game;
    GameScreen* _screen;
    std::map<const VRN::DynObjectClass*, ComponentUIController*> _controllers;
};

} // namespace kvapp
