#pragma once
// A game screen held without a reference, for the panels that stand on it
// (docks, pickers): an animation that finishes after its screen went can
// still hold such a panel, and the panel then sees no screen at all instead
// of a freed one.
//
// Contract:
// - Reads as the GameScreen* it was given (conversion, ->, tests for null)
//   until that screen's node is destroyed; from then on as nullptr.
// - Holds nothing: the screen's life is not changed. Main thread only.
#include "gx/GXNode.h"

#include <memory>

namespace kvapp {

class GameScreen;

class WeakScreen {
public:
    WeakScreen() = default;
    WeakScreen(GameScreen* screen);
    WeakScreen& operator=(GameScreen* screen) { return *this = WeakScreen(screen); }

    GameScreen* get() const { return _alive.expired() ? nullptr : _screen; }
    operator GameScreen*() const { return get(); }
    GameScreen* operator->() const { return get(); }

private:
    GameScreen* _screen = nullptr;
    std::weak_ptr<const gx::GXSentinel<gx::GXNode>> _alive;
};

} // namespace kvapp
