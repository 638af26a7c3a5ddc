#pragma once
// The one object through which screens, automation and set-up code play a
// game: the client replica, one call per action with its legality query,
// and the queue of server events an engine delivers from its own thread.
#include "kvdm/ClientActionEncoding.h"
#include "kvdm/ClientRulesEngine.h"
#include "kvdm/GameEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace pb {
class Game;
}

namespace kvdm {

class GameBox;
class GameOptions;

// Services of later layers that the rules library uses. Each is registered
// at start-up by the library or the program that provides it; registering an
// empty function removes the registration. Until then the plain behaviour
// holds: a task for the main thread runs at once on the calling thread, and
// nobody is told about set-ups.
class GameServices {
public:
    // Hands a task to the main thread.
    using MainThreadRunner = std::function<void(std::function<void()> task)>;
    // Told the match id each time a game is set up (analytics).
    using MatchTracker = std::function<void(const std::string& matchId)>;

    static void registerMainThreadRunner(MainThreadRunner runner);
    static void registerMatchTracker(MatchTracker tracker);

    static void runInMainThread(std::function<void()> task);
    static void trackMatch(const std::string& matchId);
};

class Game : public std::enable_shared_from_this<Game> {
public:
    using NotificationHandler = std::function<void(std::unique_ptr<VRN::Notification>)>;
    using ErrorHandler = std::function<void(std::error_code)>;

    static std::shared_ptr<Game> create();
    // Rebuilds the game through the engine factory's provider for the saved
    // play mode (kvdm/GameEngineFactory.h); without one nothing is rebuilt.
    // Refuses a record that does not hold a usable game with std::system_error
    // "Game data is corrupted".
    static std::shared_ptr<Game> createFromSavedGame(const pb::Game& saved);
    // Checks a saved game before a player is offered it: the same refusal for
    // what createFromSavedGame, or the state its mode's provider checks
    // (GameEngineProvider::check), would find unusable. Changes nothing.
    static void checkSavedGame(const pb::Game& saved);
    // Reads "SavedGame.pbbin"-style files; same refusal. Removes first what
    // a process killed while saving left beside the file.
    static std::shared_ptr<Game> loadFromFile(const std::string& path);
    ~Game();

    void setGameBox(std::shared_ptr<GameBox> box);
    void setEngine(std::shared_ptr<OpaqueEngine> engine);
    void setup(std::shared_ptr<GameOptions> options);
    void setNotificationHandler(NotificationHandler handler);
    void setErrorHandler(ErrorHandler handler);
    void start();
    void confirmGameOutcome();
    // The engine sends again what its server has not taken (online games only).
    void retry();
    // The options, and the engine's state when its provider saves one.
    void saveState(pb::Game* saved);
    // Writes a temporary file beside the target, flushes it and the folder,
    // renames it into place and flushes the folder again (an interrupted save
    // leaves the previous one whole); stale temporaries of the path go first.
    void saveToFile(const std::string& path);

    GameState& getGameState();
    GameBox* getGameBox() const { return _gameBox.get(); }
    std::shared_ptr<GameBox> getGameBoxShared() const { return _gameBox; }
    GameOptions* getGameOptions() const { return _options.get(); }
    GameEngine* getEngine() const { return _engine.get(); }
    bool hasEngine() const { return _engine != nullptr; }
    ClientRulesEngine* clientRules() const { return _clientRules.get(); }

    Player* currentPlayer();
    bool isLocalPlayer(const Player& player);
    bool isLocalPlayerTurn();
    bool isBot(const Player& player);
    const void* getSeatUser(const Player& player);
    const void* getSeatUser(int seat);
    int getSeatOfUser(const void* user);
    bool isReadyForAction();
    std::string getFinishStateActionName(const Player& player);
    void requestStatistics(std::function<void(const std::shared_ptr<GameStatistics>&)> callback);

    bool canAttackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier> modifier);
    bool canFinishCurrentState();
    bool canPickCombo(const RacePowerCombo& combo);
    bool canGoInDecline();
    // The take test and the destination test together (isRedeployLegal).
    bool canRedeployToken(const Token* token, const Location& location);
    bool canUseToken(const Token* token);

    void attackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier> modifier);
    void finishCurrentState();
    void pickCombo(const RacePowerCombo& combo, bool confirmed);
    void goInDecline();
    void redeployToken(const Token* token, const Location& location);
    void payCoins(int coins, const Location& location);
    void copyPower(const Power* power);

    void enqueueServerEvent(std::unique_ptr<GameEventToClient> event);
    bool processNextEvent();
    std::unique_ptr<GameEventToClient> popServerEvent();
    size_t queuedEventCount();
    // Blocks until an event from the engine is queued, at most `limit`;
    // false when none came in time.
    bool waitForServerEvent(std::chrono::milliseconds limit);

private:
    Game();
    bool _startAction(bool force);

    std::shared_ptr<GameBox> _gameBox;
    std::deque<std::unique_ptr<GameEventToClient>> _serverEvents;
    std::mutex _mutex;
    std::condition_variable _eventQueued;
    std::unique_ptr<std::set<int>> _localSeats;
    std::shared_ptr<GameEngine> _engine;
    std::unique_ptr<ClientRulesEngine> _clientRules;
    SendFunction _sendToEngine;
    std::shared_ptr<GameOptions> _options;
    ErrorHandler _errorHandler;
    std::atomic<bool> _actionInProgress{false};
    NotificationHandler _notificationHandler;
};

} // namespace kvdm
