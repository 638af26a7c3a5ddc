#pragma once
// Engines that run the authoritative rules in this process: the common base
// and the engine of solo and pass-and-play games, whose rules run on a worker
// thread of its own. The single-device engine is the rules library's own
// provider for play mode 1 of the engine factory; it seats computer players
// through the bot host that the computer players register at start-up.
#include "kvdm/GameEngine.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/ServerRulesEngine.h"

#include <VRN/Worker.h>

#include <chrono>
#include <map>
#include <memory>

namespace kvdm {

class Game;

class ServerBaseGameEngine : public GameEngine {
public:
    using Listener = std::function<void(std::unique_ptr<GameEventToClient>)>;

    ~ServerBaseGameEngine() override;

    void setGameBox(std::shared_ptr<GameBox> box) override;
    void setRandomSeed(int seed) override;
    GameOptions* getGameOptions() override;
    void start() override;
    void restoreGameState(const pb::GameState& state) override;
    void exportGameState(pb::GameState* state) override;
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override;
    const void* getSeatUser(int) override { return nullptr; }
    bool isBotSeat(int) override { return true; }
    void addErrorListener(std::function<void(std::error_code)> listener) override;
    void requestStatistics(StatisticsCallback callback) override;
    std::shared_ptr<GameOptions> getGameBoxOptions() override;

    virtual void dispatchEvent(std::unique_ptr<GameEventToClient> event); // 18
    virtual void setUpSeats() = 0;                                        // 19

    void dispatchEvents(ServerRulesEngine::Events events);
    void addEventListener(Listener listener);
    ServerRulesEngine* serverRules() { return _serverRules.get(); }

protected:
    // Applies one action; a refused action reaches the error listeners and
    // the waiting player is told again, so the client can act once more.
    void applyAction(std::unique_ptr<GameEventToServer> event, int actingSeat);
    void reportError(std::error_code code);

    std::vector<Listener> _eventListeners;
    std::unique_ptr<ServerRulesEngine> _serverRules;
    std::shared_ptr<GameBox> _box;
    std::vector<std::function<void(std::error_code)>> _errorListeners;
};

// What the single-device engine needs of the computer players' manager; the
// computer players register the implementation.
class BotHost {
public:
    virtual ~BotHost() = default;
    virtual void addBot(int seat, int botType, int pickIndex) = 0;
    virtual bool isBot(int seat) const = 0;
    virtual void receiveEventFromServer(std::unique_ptr<GameEventToClient> event) = 0;
};
using BotHostFactory = std::function<std::unique_ptr<BotHost>(SendFunction send, std::shared_ptr<GameBox> box)>;

// Registered once at start-up by the computer players; an empty factory
// removes the registration. Without one, bot seats stay empty.
void registerBotHost(BotHostFactory factory);

class SingleDeviceGameEngine : public ServerBaseGameEngine {
public:
    explicit SingleDeviceGameEngine(std::weak_ptr<Game> game);
    ~SingleDeviceGameEngine() override;

    GameOptions* getGameOptions() override;
    void start() override;
    void restoreGameState(const pb::GameState& state) override;
    void exportGameState(pb::GameState* state) override;
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override;
    std::vector<int> getLocalSeats() override;
    bool isBotSeat(int seat) override;
    int getSeatOfUser(const void*) override { return -1; }
    void requestStatistics(StatisticsCallback callback) override;
    std::shared_ptr<GameOptions> getGameBoxOptions() override;
    void setUpSeats() override;

    // Runs the function on the worker, between actions, and waits for it.
    void runOnWorker(const std::function<void()>& task);
    // True once every queued action has been applied.
    bool isIdle();
    // Blocks until every queued action has been applied (its events handed
    // to the listeners), at most `limit`; false when the limit passed first.
    bool waitUntilIdle(std::chrono::milliseconds limit);

private:
    std::unique_ptr<BotHost> _botManager;
    std::weak_ptr<Game> _game;
    // Unnamed: the thread keeps the name of the thread that made the engine.
    // Queued actions are dropped at stop; a failure the rules do not turn
    // into an error code ends the program.
    std::unique_ptr<VRN::Worker> _worker;
};

// The engine factory's entry for play mode 1: new engines, resuming a saved
// game from its game state (on the main thread), and saving that state.
GameEngineProvider singleDeviceEngineProvider();

} // namespace kvdm
