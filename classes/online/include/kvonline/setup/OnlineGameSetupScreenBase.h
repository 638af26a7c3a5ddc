#pragma once
// The base of the online lobby screens (resume, quick game, arena, with
// buddies): they sign in to the game server on entry (mode 5), follow
// other players' presence while shown, drive a game a subclass prepared one
// queued event per frame until it has an active player and then open its
// game screen (0.5 s page turn), and play the sliding-panel sound on entry
// and exit. Back goes to the play screen (0.5 s slide from the left).
//
// Contract:
// - Subclasses fill game, gameDetails and localSeat, then call
//   _setWaitingForGameStart(true) (from any callback: the flag is written on
//   the main thread). A game without engine never launches.
// - The presence manager lives while the screen is shown and signed in; it
//   is stopped on exit, on launch and with the screen.
// - Callbacks that arrive once the screen is gone do nothing.
// - Main thread only.
#include "kvoffline/OfflineSupport.h"

#include "onlineui/players/PresenceManagers.h"
#include "onlineui/session/UISessionHolder.h"

#include <memory>

namespace async {
class GameDetails;
}

namespace kvdm {
class Game;
}

namespace kvapp {

class OnlineGameSetupScreenBase : public OfflineScreenBase {
public:
    ~OnlineGameSetupScreenBase() override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void onExitTransitionDidStart() override;

    gx::extension::OutOfGamePresenceManager* getPresenceManager() const { return presenceManager.get(); }
    const std::shared_ptr<kvdm::Game>& getPreparedGame() const { return game; }
    bool isWaitingForGameStart() const { return waitingForGameStart; }

protected:
    explicit OnlineGameSetupScreenBase(const std::string& name);

    int getOnlineAuthenticationMode() override { return 5; }
    void _performBack(const std::error_code& error) override;
    void _didAuthenticateOnline() override;
    void _onNodeLoaded(gx::GXNode* root) override;

    void _setWaitingForGameStart(bool waiting);
    void _launchGameScreen();
    void _stopPresence();

    std::shared_ptr<kvdm::Game> game;
    std::shared_ptr<const async::GameDetails> gameDetails;
    std::int32_t localSeat = -1;
    gx::GXObjectPtr<gx::extension::OutOfGamePresenceManager> presenceManager;
    bool waitingForGameStart = false;
    gx::extension::UISessionHolder sessionHolder;
};

} // namespace kvapp
