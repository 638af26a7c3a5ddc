#pragma once
// The in-game controller of games on one machine (solo, pass and play, face
// to face): decides the game mode, saves the game of that mode at each
// player change, on background, on a normal leave and before a switch to an
// online game, removes the save at game over, colours players with the
// set-up colours and, in pass and play, stops before each human turn with
// the hand-over box (YourTurnMessageBoxController).
//
// Contract:
// - Main thread only. The game mode is decided at the first call that can
//   decide it and never changes; a mode of -1 is never saved.
// - A save that fails is logged and shown to the player on the screen; the
//   game goes on.
// - The hand-over box is queued behind every animation already queued and
//   holds the queue until it closes.
#include "kvingame/core/InGameController.h"

#include "groundfloor/MessageBoxController.h"

namespace gx {
class GXSprite;
}

namespace kvapp {

class SingleDeviceInGameController : public InGameController {
public:
    explicit SingleDeviceInGameController(GameScreen* screen) : InGameController(screen) {}
    ~SingleDeviceInGameController() override;

    int getGameMode() override;
    VRN::PlayerColor* getPlayerColor(const kvdm::Player& player) override;
    int getPlayerAvatarInfo(const kvdm::Player& player) override;
    void startObserving() override;
    void onCurrentPlayerChanged() override;
    void onApplicationDidEnterBackground() override;
    void willLeaveScreen(const std::error_code& reason) override;
    void onGameOver() override;
    // The local leaderboard of the game's mode and player count; none for a mode without one.
    std::shared_ptr<KV2PersistentLeaderboard> createLeaderboard() override;
    void detachFromScreen(bool gameOver) override;

    // Saves the game under its mode; false when nothing could be written.
    bool saveGame();

private:
    void _queueHandOver();

    int _gameMode = -1;
};

// The pass-and-play box: "it is <name>'s turn", the player's avatar and one button.
class YourTurnMessageBoxController : public gx::extension::MessageBoxController {
public:
    static gx::GXObjectPtr<YourTurnMessageBoxController> create(GameScreen* screen, kvdm::Player* player);
    ~YourTurnMessageBoxController() override;
    kvdm::Player* getPlayer() const { return _player; }

protected:
    YourTurnMessageBoxController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    GameScreen* _screen = nullptr;
    kvdm::Player* _player = nullptr;
    gx::GXNode* _avatarPortrait = nullptr;
};

} // namespace kvapp
