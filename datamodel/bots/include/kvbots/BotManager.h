#pragma once
// Plays every computer seat of one game on its own thread: keeps a client
// replica fed with the server's events and, when the rules wait for a bot's
// seat, asks that bot for one action, checks it and hands it to the engine.
#include "kvbots/Bot.h"
#include "kvdm/ClientRulesEngine.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <VRN/Worker.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace VRN {
class Notification;
}

namespace kvdm {

// Figures of one manager, shared with whoever wants to watch a game.
struct BotManagerStats {
    std::mutex mutex;
    std::vector<double> decisionMicros; // every bot decision, in order
    int decisions = 0;
    int illegalActions = 0;  // refused by the legality check
    int failedDecisions = 0; // a bot threw
    int fallbacks = 0;       // played by the last resort instead
};

class BotManager : public BotHost {
public:
    BotManager(SendFunction send, const std::shared_ptr<const GameBox>& box,
               std::shared_ptr<BotManagerStats> stats = nullptr);
    ~BotManager() override;
    BotManager(const BotManager&) = delete;
    BotManager& operator=(const BotManager&) = delete;

    // A second bot for a seat is destroyed; the first stays.
    void addBot(unsigned playerIndex, std::unique_ptr<Bot> bot);
    bool isBot(unsigned playerIndex) const;
    void receiveEventFromServer(std::unique_ptr<GameEventToClient> event) override;
    void suspend();
    void resume();
    void setThinkDelay(int seconds) { _thinkDelay = seconds; }

    // BotHost: the single-device engine seats bots by its kind of computer player
    // (0 default, 1 simple, 2 first-generation).
    void addBot(int seat, int botType, int pickIndex) override;
    bool isBot(int seat) const override { return seat >= 0 && isBot(static_cast<unsigned>(seat)); }

    // The latest refused action (event and action type), or null.
    std::shared_ptr<const IllegalActionException> error() const;

    // A bot for a personality (1 default, 2 simple, 3 first-generation); null for any other.
    static std::unique_ptr<Bot> makeBot(int personality);

private:
    void _onNotification(std::unique_ptr<VRN::Notification> notification);
    void triggerBot(PlayerActionType type);
    void queryBot(PlayerActionType type);
    // One turn of the worker: applies the oldest received event, then asks
    // the bot when the replica has caught up with every event received.
    void _run();
    std::unique_ptr<GameEventToClient> _popEvent();
    // Queues one turn of the worker, started at the first call.
    void _wakeWorker(std::unique_lock<std::mutex>& lock);
    Bot* botAt(unsigned playerIndex) const;
    void send(std::unique_ptr<GameEventToServer> event, unsigned player);

    std::unique_ptr<ClientRulesEngine> _replica;
    std::map<unsigned, std::unique_ptr<Bot>> _bots;
    mutable std::mutex _botsMutex;
    SendFunction _send;
    std::atomic<int> _thinkDelay{0};
    bool _stop = false;
    bool _suspended = false;
    PlayerActionType _actionType = PlayerActionType::PickCombo;
    bool _waiting = false;
    std::shared_ptr<const IllegalActionException> _error;
    mutable std::mutex _errorMutex;
    std::mutex _mutex; // guards the flags, the queue and the start of the worker
    std::deque<std::unique_ptr<GameEventToClient>> _queue;
    std::shared_ptr<BotManagerStats> _stats;
    // "BotManager"; queued turns are dropped at stop. Last, so that it stops
    // before anything its turns use is destroyed.
    std::unique_ptr<VRN::Worker> _worker;
};

// Registers the BotManager as the single-device engine's bot host, so that it
// seats the computer players; made at start-up. Each new manager shares the
// given figures (may be null).
void registerBotManager(std::shared_ptr<BotManagerStats> stats = nullptr);

} // namespace kvdm
