#include "kvingame/core/ComponentUIController.h"

#include <VRN/NotificationCenter.h>

namespace kvapp {

VRN_IMPLEMENT_DYNCLASS(ComponentUIController, "kvapp::ComponentUIController")

void ComponentUIController::attach(kvdm::Game* game, GameScreen* screen, const kvdm::ComboComponent* component)
{
    _game = game;
    _screen = screen;
    _component = component;
    didAttach();
}

void ComponentUIController::detach()
{
    willDetach();
    _game = nullptr;
    _component = nullptr;
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

TokenGroupLayerController* ComponentUIController::createTokenGroupLayerController(TokenGroupLayer*) { return nullptr; }

} // namespace kvapp
