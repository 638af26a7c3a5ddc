#pragma once
// Screen behaviour of one race or power in play, registered by class name
// ("kvapp::" + short class name + "UIController"). The base keeps the game,
// the screen and the component between attach and detach, offers no token
// group layer controller and refuses nothing.
//
// Contract:
// - detach calls willDetach, forgets game and component and removes the
//   controller's notification observations.
// - refusalOf answers the words that say why the component's own rule
//   refuses a move of a token (empty when its rule has nothing to do with it).
// - observe delivers a rules notification after the screen's own reactions
//   to it, so that what it queues comes after them; say queues words shown
//   over the board, turned toward the player whose turn it is, when the
//   screen's animation queue gets there.
// - Main thread only.
#include <VRN/VRNObject.h>

#include <functional>
#include <string>

namespace VRN {
class Notification;
}

namespace kvdm {
class ComboComponent;
class Game;
class Region;
class Token;
} // namespace kvdm

namespace kvapp {

class GameScreen;
class TokenGroupLayer;
class TokenGroupLayerController;

class ComponentUIController : public VRN::DynObject {
    VRN_DECLARE_DYNCLASS
public:
    ComponentUIController() = default;
    ~ComponentUIController() override = default;

    void attach(kvdm::Game* game, GameScreen* screen, const kvdm::ComboComponent* component);
    void detach();
    kvdm::Game* getGame() const { return _game; }
    GameScreen* getScreen() const { return _screen; }
    const kvdm::ComboComponent* getComponent() const { return _component; }

    // A new controller for a dragged layer (owned by the caller), or null.
    virtual TokenGroupLayerController* createTokenGroupLayerController(TokenGroupLayer* layer);
    // Why this component's rule refuses to move the token to the region
    // (none: out of where it lies); empty when it does not.
    virtual std::string refusalOf(const kvdm::Token* token, const kvdm::Region* region);

protected:
    virtual void didAttach() {}
    virtual void willDetach() {}
    void observe(const std::string& name, std::function<void(const VRN::Notification&)> reaction);
    void say(const std::string& words);
    // The component's name as the screen writes it ("Amazons", "Fireball").
    std::string componentName() const;

private:
    kvdm::Game* _game = nullptr;
    GameScreen* _screen = nullptr;
    const kvdm::ComboComponent* _component = nullptr;
};

} // namespace kvapp
