/*
 * Pairs a screen pointer with its node's shared sentinel, when there is one.
 */
#include "kvingame/core/WeakScreen.h"

#include "kvingame/core/GameScreen.h"

namespace kvapp {

WeakScreen::WeakScreen(GameScreen* screen) : _screen(screen)
{
    if (screen)
        _alive = static_cast<gx::GXNode*>(screen)->sharedSentinel();
}

} // namespace kvapp
