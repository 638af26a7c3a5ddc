#pragma once
// Screen behaviour of one race or power in play, registered by class name
// ("kvapp::" + short class name + "UIController"). The base keeps the game,
// the screen and the component between attach and detach and offers no
// token group layer controller.
//
// Contract: detach calls willDetach, forgets game and component and removes
// the controller's notification observations. Main thread only.
#include <VRN/VRNObject.h>

namespace kvdm {
class ComboComponent;
class Game;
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

protected:
    virtual void didAttach() {}
    virtual void willDetach() {}

private:
    kvdm::Game* _game = nullptr;
    GameScreen* _screen = nullptr;
    const kvdm::ComboComponent* _component = nullptr;
};

} // namespace kvapp
