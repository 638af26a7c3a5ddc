/*
 * Shows a rolled die on the screen's overlay as one animation. Starting it hands the work to a die
 * controller, whose callback finishes the animation. The controller member is set while a die is
 * showing, and both stopping and destruction use it to tell whether there is a die to stop.
 */
#include "kvingame/animations/RollDieAnimation.h"

#include "kvingame/core/GameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include <VRN/Exception.h>

#include <boost/log/trivial.hpp>

namespace kvapp {

RollDieAnimation::RollDieAnimation(kvdm::Game* game, GameScreen* screen, int dieValue,
                                   const VRN::DynObjectClass* component)
    : _game(game), _screen(screen), _dieValue(dieValue), _component(component)
{}

RollDieAnimation::~RollDieAnimation()
{
    if (_dieController)
        _dieController->stop();
}

gx::GXObjectPtr<RollDieAnimation> RollDieAnimation::create(kvdm::Game* game, GameScreen* screen, int dieValue,
                                                           const VRN::DynObjectClass* component)
{
    return gx::GXObjectPtr<RollDieAnimation>::adopt(new RollDieAnimation(game, screen, dieValue, component));
}

gx::GXNode* RollDieAnimation::_overlay()
{
    if (!_screen)
        return nullptr;
    // The current player is read when the die starts, not when the animation was created; without
    // one the overlay is used unoriented.
    const kvdm::Player* player = _game ? _game->getGameState().currentPlayer() : nullptr;
    return player ? _screen->orientOverlayNodeForPlayer(*player) : _screen->getOverlayNode();
}

void RollDieAnimation::start()
{
    gx::GXObjectPtr<RollDieAnimation> self(this);
    try {
        gx::GXNode* overlay = _overlay();
        // This throw is caught below, so a missing overlay ends in finish() like a die that fails
        // to be created.
        if (!overlay)
            throw VRN::Exception("RollDieAnimation::start - the screen has no overlay to show the die on");
        _dieController = DieAnimationController::create(overlay, *this, [self](DieAnimationController*) {
            // Cleared before finish(), so a stop() that follows finds no die and returns.
            self->_dieController = nullptr;
            self->finish();
        });
    } catch (const VRN::Exception&) {
        // Already logged by the exception; a die that cannot be shown must not stall the queue.
        _dieController = nullptr;
        finish();
    }
}

void RollDieAnimation::stop()
{
    if (!_dieController)
        return;
    // The local pointer holds the controller through its own stop(), even if the callback clears
    // the member meanwhile.
    auto die = std::move(_dieController);
    die->stop();
}

} // namespace kvapp
