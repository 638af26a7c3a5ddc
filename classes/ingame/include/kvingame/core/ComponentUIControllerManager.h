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
// - followComponentsInPlay gives every race and power of a live combo (and
//   each copied power) its controller, attached to that very component,
//   and drops the controllers of those no longer in play.
// - refusalOf asks the controllers of the token's own component, then those
//   of its combo's race, power and copied power: the first words win.
// - Main thread only.
#include <map>
#include <string>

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
    void followComponentsInPlay();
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
