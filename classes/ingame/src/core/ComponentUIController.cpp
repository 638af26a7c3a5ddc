/*
 * Base for the on-screen side of one combo component. attach binds it to a game, screen and
 * component, and subclasses act through didAttach, observe and say until detach unbinds it. By
 * default it offers no layer controller and refuses nothing, so a subclass overrides just what its
 * component needs.
 */
#include "kvingame/core/ComponentUIController.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include <VRN/NotificationCenter.h>

namespace kvapp {

namespace {
// After the screen's reactions (priority 0), whose animations the words follow.
constexpr int kAfterTheReactions = 1000;
} // namespace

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
    // Runs first, while _game and _component are still set for the subclass to use.
    willDetach();
    _game = nullptr;
    _component = nullptr;
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

TokenGroupLayerController* ComponentUIController::createTokenGroupLayerController(TokenGroupLayer*) { return nullptr; }

std::string ComponentUIController::refusalOf(const kvdm::Token*, const kvdm::Region*) { return {}; }

void ComponentUIController::observe(const std::string& name, std::function<void(const VRN::Notification&)> reaction)
{
    VRN::NotificationCenter::getInstance().addObserver(
        this, name,
        [this, reaction](void*, const VRN::Notification& n) {
            // Reactions are dropped once detach has cleared these pointers.
            if (_game && _component)
                reaction(n);
        },
        nullptr, kAfterTheReactions);
}

void ComponentUIController::say(const std::string& words)
{
    gx::AnimationQueue* queue = _screen ? _screen->getAnimationQueue() : nullptr;
    if (words.empty() || !queue)
        return;
    // The words wait their turn in the queue, so the screen is kept alive until then. Game and
    // current player are read when the popup appears.
    gx::GXObjectPtr<GameScreen> keep(_screen);
    queue->queueInstant(
        [keep, words](const gx::AnimationPtr&) {
            const std::shared_ptr<kvdm::Game>& game = keep->getGame();
            keep->showPopupMessage(words, game ? game->getGameState().currentPlayer() : nullptr);
        },
        true);
}

std::string ComponentUIController::componentName() const
{
    return _component ? RacePowerComboLayer::getComponentName(*_component) : std::string();
}

} // namespace kvapp
