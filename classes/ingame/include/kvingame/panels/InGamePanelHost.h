#pragma once
// What the in-game menu and its panels need of the game screen they open
// over, and the pause a panel puts on the screen's animation queue.
//
// Contract:
// - InGamePanelHost names the game, the screen (for leaving), its animation
//   queue and its overlay node; none is owned, the queue is retained while a
//   pause holds it. requestGameDetails asks the screen's in-game controller
//   for the online game's details (empty: no online game, answered at once).
// - QueuePause pauses the queue on hold() and resumes it on release(), each
//   at most once per hold; a pause still held when the object goes is
//   undone then, so a panel that disappears with its screen never leaves
//   the queue paused. Pauses of several panels nest.
// - fadeInPanel / fadeOutPanel run the panels' 0.2 s fades; the fade-out's
//   completion runs after the root has been removed with clean-up.
// - Buttons of the layouts carry English titles; localizeButtonTitle puts
//   the current language's text of a key over them.
#include "gx/GXAnimationQueue.h"
#include "gx/GXNode.h"

#include <functional>
#include <memory>
#include <string>

namespace async {
class GameDetails;
}

namespace gx {
class GXScreen;
}
namespace kvdm {
class Game;
}

namespace kvapp {

using GameDetailsHandler = std::function<void(std::shared_ptr<const async::GameDetails>)>;

struct InGamePanelHost {
    kvdm::Game* game = nullptr;
    gx::GXScreen* screen = nullptr;
    gx::AnimationQueue* queue = nullptr;
    gx::GXNode* overlay = nullptr;
    std::function<void(GameDetailsHandler)> requestGameDetails;
};

class GameScreen;

// The host of a game screen: its game, itself, its animation queue and its overlay node.
InGamePanelHost panelHostOf(GameScreen& screen);
// The same for a game on a screen that may be null (then only the game is named).
InGamePanelHost panelHostOf(kvdm::Game* game, GameScreen* screen);

class QueuePause {
public:
    QueuePause() = default;
    ~QueuePause() { release(); }
    QueuePause(const QueuePause&) = delete;
    QueuePause& operator=(const QueuePause&) = delete;

    void hold(gx::AnimationQueue* queue);
    void release();
    bool isHeld() const { return static_cast<bool>(_queue); }

private:
    gx::GXObjectPtr<gx::AnimationQueue> _queue;
};

constexpr float kPanelFadeSeconds = 0.2f;

// Adds the root to the parent at opacity 0 and fades it in; then runs done.
void fadeInPanel(gx::GXNode* root, gx::GXNode* parent, std::function<void()> done);
// Fades the root out, removes it with clean-up, then runs done.
void fadeOutPanel(gx::GXNode* root, std::function<void()> done);

// Gives a layout's button the localised text of a key (its layout title when the key has none).
void localizeButtonTitle(gx::GXNode* button, const std::string& key);

} // namespace kvapp
