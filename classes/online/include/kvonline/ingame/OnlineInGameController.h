#pragma once
// The in-game controller of an online game (play mode 2), single session or
// turn based: it tells the server which game is on screen, keeps the
// players' clocks on the docks' timers, follows the other players'
// presence, reports players replaced by a robot or coming back, shows the
// wait panel when the engine waits for the server more than 2 s, runs the
// game's chat, offers the next game waiting for the player and handles
// leaving and time-outs.
//
// Contract:
// - Made for a screen whose mode data is an OnlineGameModeData (registered
//   with the game screen's parts at start-up, installOnlineInGame).
// - Everything that arrives on the online client's thread (the engine's
//   waiting reports, player replacements) is handed to the main thread as
//   copies with a weak handle and does nothing once the controller is gone
//   or has left its screen. A replaced seat outside the game is ignored.
// - A clock replaces a seat's clock when the seat has none or when both
//   start times are positive and it started later.
// - The local player's own time-out shows only the time-out box; its button
//   leaves the game (end reason time up).
// - The wait panel's cancel leaves at once with the rules' error 1
//   ("Client disconnected").
// - The game server gone ("OnlineServerNotResponding"): one box says so and
//   that the game is kept; silent sign-ins are tried until one succeeds,
//   then the game is resumed from the server's state (moves not yet sent
//   are replayed by nobody: the turn starts again); the box's button leaves.
// - A single-session game asks "LeaveSingleSessionGameMessageBox_…" before
//   leaving; a turn-based one the base's question.
// - Main thread only.
#include "kvingame/core/InGameController.h"

#include "gx/GXObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace async {
struct PlayerClock;
class StatusReport;
} // namespace async

namespace VRN {
class ChatEngine;
class Notification;
} // namespace VRN

namespace gx {
namespace extension {
class ChatSystemController;
class MessageBoxController;
class TimerIndicatorController;
class UISession;
} // namespace extension
} // namespace gx

namespace kvdm {
class AsyncGameEngine;
}

namespace kvapp {

class GoToNextOnlineGameController;
class InGameChatSystem;
class KVInGamePresenceManager;
class WaitForServerResponseController;

class OnlineInGameController : public InGameController {
public:
    static constexpr float kWaitPanelDelay = 2.0f;
    static constexpr float kFirstClockCheck = 3.0f;
    // While the game server is gone, a new sign-in is tried this often.
    static constexpr float kReconnectInterval = 3.0f;

    explicit OnlineInGameController(GameScreen* screen);
    ~OnlineInGameController() override;

    int getOnlineAuthenticationMode() override { return 1; }
    void startObserving() override;
    void onScreenDidAppear() override;
    void onApplicationDidEnterBackground() override;
    void onApplicationWillEnterForeground() override;
    gx::GXObjectPtr<gx::extension::NodeController> createInGameMenu() override;
    void leaveGame(const std::error_code& reason) override;
    void willLeaveScreen(const std::error_code& reason) override;
    void detachFromScreen(bool gameOver) override;
    bool isPlayerReplacedByRobot(const kvdm::Player& player) override;
    void requestGameDetails(std::function<void(std::shared_ptr<const async::GameDetails>)> callback) override;

    // The player-replaced report, as the server gives it (any thread).
    void onPlayerReplaced(std::int64_t gameId, int playerIndex, bool becameRobot, int reason);
    void showLocalPlayerTimeoutMessage();
    void queryClocks();
    void applyClocks(std::int64_t gameId, const std::vector<std::shared_ptr<async::PlayerClock>>& clocks);
    void refreshGamesInfo();

    std::int64_t getGameId() const { return _gameId; }
    int getGameKind() const { return _gameKind; }
    const std::shared_ptr<gx::extension::UISession>& getSession() const { return _session; }
    KVInGamePresenceManager* getPresenceManager() const { return _presenceManager.get(); }
    GoToNextOnlineGameController* getNextGamePanel() const { return _nextGamePanel.get(); }
    WaitForServerResponseController* getWaitPanel() const { return _waitPanel.get(); }
    const std::shared_ptr<VRN::ChatEngine>& getChatEngine() const { return _chatEngine; }
    const std::shared_ptr<InGameChatSystem>& getChatSystem() const { return _chatSystem; }
    std::shared_ptr<async::PlayerClock> getClock(int seat) const;

    // The wait panel: shown by its 2 s check, hidden on the next report.
    void showWaitPanel(float dt = 0);
    void hideWaitPanel();
    void checkClocks(float dt = 0);
    // The game server is gone: the player is told, his game is kept, and the game opens again once a new
    // sign-in succeeds (tried every kReconnectInterval); the box's button leaves to the lobby instead.
    void onServerGone();
    bool isWaitingForServer() const { return _serverGoneBox != nullptr; }
    void tryToReconnect(float dt = 0);

private:
    struct PlayerRecord {
        std::shared_ptr<async::PlayerClock> clock;
        gx::GXObjectPtr<gx::extension::TimerIndicatorController> timer;
    };

    kvdm::AsyncGameEngine* _engine() const;
    void _onEngineReady(bool ready);
    void _startChat();
    void _setUpDocks();
    void _refreshPlayers();
    void _showClock(PlayerRecord& record);
    void _onReplacedOnMainThread(int playerIndex, bool becameRobot, int reason);
    void _observe();
    void _leaveSingleSessionGame();
    void _removeSessionHandlers();
    void _onServerBack(const std::shared_ptr<gx::extension::UISession>& session);

    gx::GXObjectPtr<KVInGamePresenceManager> _presenceManager;
    gx::GXObjectPtr<GoToNextOnlineGameController> _nextGamePanel;
    gx::GXObjectPtr<WaitForServerResponseController> _waitPanel;
    gx::GXObjectPtr<gx::extension::MessageBoxController> _serverGoneBox;
    bool _reconnecting = false;
    bool _serverBack = false;
    std::vector<PlayerRecord> _playerRecords;
    std::shared_ptr<gx::extension::UISession> _session;
    std::int64_t _gameId = 0;
    int _gameKind = 2;
    std::shared_ptr<InGameChatSystem> _chatSystem;
    std::shared_ptr<VRN::ChatEngine> _chatEngine;
};

// Registers the online controller with the game screen's parts (play mode 2).
void installOnlineInGame();

} // namespace kvapp
