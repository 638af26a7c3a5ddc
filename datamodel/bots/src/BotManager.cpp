// The computer players' thread of one game.
#include "kvbots/BotManager.h"

#include "kvbots/Kv1Bot.h"
#include "kvdm/Notifications.h"
#include "kvbots/SimpleBot.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>

#include <chrono>

namespace kvdm {

// The manager keeps its own replica of the game, brought up to date by the server's events, and
// the bots decide on that. No worker exists yet; the first event creates it.
BotManager::BotManager(SendFunction send, const std::shared_ptr<const GameBox>& box,
                       std::shared_ptr<BotManagerStats> stats)
    : _send(std::move(send)), _stats(std::move(stats))
{
    // The replica calls back from within applyEvent(), which is how a question for a player
    // reaches _onNotification().
    _replica = std::make_unique<ClientRulesEngine>(
        box, [this](std::unique_ptr<VRN::Notification> n) { _onNotification(std::move(n)); });
}

BotManager::~BotManager()
{
    VRN::Worker* worker = nullptr;
    {
        // With _stop set under the lock, no later event can create a worker or post to it. The
        // pointer is copied out and stop() is called without the lock, because the running job
        // takes the same mutex and the two would wait for each other.
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        worker = _worker.get();
    }
    // A bot decision in progress delays this; a think delay does not.
    if (worker)
        worker->stop();
}

std::unique_ptr<Bot> BotManager::makeBot(int personality)
{
    // Numbers other than 1 to 3 give null, which both addBot() methods ignore.
    switch (personality) {
    case 1:
    case 3:
        return std::make_unique<Kv1Bot>();
    case 2:
        return std::make_unique<SimpleBot>();
    default:
        return nullptr;
    }
}

void BotManager::addBot(unsigned playerIndex, std::unique_ptr<Bot> bot)
{
    if (!bot)
        return;
    std::lock_guard<std::mutex> lock(_botsMutex);
    _bots.emplace(playerIndex, std::move(bot)); // leaves an existing bot in place
}

// Takes the engine's numbering: botType 1 becomes personality 2, a SimpleBot. A negative seat or
// an unknown type adds nothing, without any message.
void BotManager::addBot(int seat, int botType, int pickIndex)
{
    if (seat < 0)
        return;
    // The engine's kinds count from 0 (default, simple, first-generation); personalities from 1.
    std::unique_ptr<Bot> bot = makeBot(botType + 1);
    if (!bot)
        return;
    // A negative index means no fixed pick, so the bot keeps its own setting.
    if (pickIndex >= 0)
        bot->setPickIndex(pickIndex);
    addBot(static_cast<unsigned>(seat), std::move(bot));
}

bool BotManager::isBot(unsigned playerIndex) const
{
    std::lock_guard<std::mutex> lock(_botsMutex);
    return _bots.count(playerIndex) != 0;
}

Bot* BotManager::botAt(unsigned playerIndex) const
{
    // Bots are never removed while the manager lives, so the pointer outlasts the lock.
    std::lock_guard<std::mutex> lock(_botsMutex);
    auto it = _bots.find(playerIndex);
    return it == _bots.end() ? nullptr : it->second.get();
}

// Holds the latest illegal action, or null if there was none. The caller shares ownership, so its
// copy stays valid when a later error takes the place of this one.
std::shared_ptr<const IllegalActionException> BotManager::error() const
{
    std::lock_guard<std::mutex> lock(_errorMutex);
    return _error;
}

void BotManager::receiveEventFromServer(std::unique_ptr<GameEventToClient> event)
{
    if (!event)
        return;
    // The description has to be read before the event is moved into the queue.
    BOOST_LOG_TRIVIAL(info) << "BotManager::receiveEventFromServer: " << event->description();
    std::unique_lock<std::mutex> lock(_mutex);
    // The caller only queues the event and wakes the worker, so it does not wait for the replica
    // or for a bot.
    _queue.push_back(std::move(event));
    _wakeWorker(lock);
}

// The lock is not used inside. It is a parameter to make callers hold _mutex, which guards _stop
// and _worker.
void BotManager::_wakeWorker(std::unique_lock<std::mutex>&)
{
    if (_stop)
        return;
    if (!_worker) {
        VRN::Worker::Options options;
        // Jobs that have not begun when the manager stops are dropped, so stopping waits at most
        // for the running one.
        options.atStop = VRN::Worker::AtStop::DropQueued;
        options.onError = VRN::Worker::OnError::LogAndContinue;
        _worker = std::make_unique<VRN::Worker>("BotManager", options);
    }
    // One job is posted per event, and each job takes at most one event from the queue. The extra
    // job from resume() may find the queue empty.
    _worker->post([this] { _run(); });
}

// Only the answers are held back: events still arrive and are applied to the replica. The log
// shows the value before the change.
void BotManager::suspend()
{
    std::lock_guard<std::mutex> lock(_mutex);
    BOOST_LOG_TRIVIAL(info) << "BotManager::suspend: " << (_suspended ? 1 : 0);
    _suspended = true;
}

void BotManager::resume()
{
    std::unique_lock<std::mutex> lock(_mutex);
    BOOST_LOG_TRIVIAL(info) << "BotManager::resume: " << (_suspended ? 1 : 0);
    _suspended = false;
    // A question that arrived while suspended is answered by this turn; before
    // the first event there is no worker yet and nothing to answer.
    if (_worker)
        _wakeWorker(lock);
}

// Null means either that the queue is empty or that the manager is stopping, in which case the
// remaining events are left alone.
std::unique_ptr<GameEventToClient> BotManager::_popEvent()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stop || _queue.empty())
        return nullptr;
    auto event = std::move(_queue.front());
    _queue.pop_front();
    return event;
}

// One job on the worker: apply one event, then answer the open question if its time has come.
void BotManager::_run()
{
    // Nothing may leave the thread: an escaped exception would end the whole program.
    try {
        std::unique_ptr<GameEventToClient> event = _popEvent();
        if (event)
            _replica->applyEvent(std::move(event));
        bool due = false;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // A question waits until the queue is empty, so that the bot sees the newest state. If
            // it came with the first of three queued events, the first two jobs leave it open and
            // the third answers it. The result is copied so that the lock is free during the bot's
            // decision and new events can still be queued.
            due = _waiting && !_suspended && _queue.empty() && !_stop;
        }
        if (due) {
            // Cleared before the bot is asked, so a decision that throws does not leave the same
            // question open for the next job.
            _waiting = false;
            triggerBot(_actionType);
        }
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::_run - " << e.what();
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::_run - " << e.message();
    } catch (...) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::_run - unknown failure";
    }
}

void BotManager::_onNotification(std::unique_ptr<VRN::Notification> notification)
{
    if (!notification || notification->getName() != NotificationNames::WaitingForPlayer)
        return;
    auto* waiting = dynamic_cast<WaitingForPlayerNotification*>(notification.get());
    if (!waiting)
        return;
    // Read by the same turn of the worker once the replica has applied the event.
    _actionType = static_cast<PlayerActionType>(waiting->actionType);
    // A newer question replaces one that is still unanswered, since there is room for only one.
    _waiting = true;
    BOOST_LOG_TRIVIAL(info) << "BotManager::_onNotification: " << waiting->actionType;
}

// Filters the questions: those for a seat without a bot end here, and the others go on to
// queryBot() after the think delay.
void BotManager::triggerBot(PlayerActionType type)
{
    BOOST_LOG_TRIVIAL(info) << "BotManager::triggerBot";
    Player* current = _replica->gameState().currentPlayer();
    if (!current)
        return;
    const unsigned index = static_cast<unsigned>(current->seat());
    BOOST_LOG_TRIVIAL(info) << "BotManager::triggerBot: " << index;
    if (!isBot(index))
        return;
    const int delay = _thinkDelay;
    BOOST_LOG_TRIVIAL(info) << "BotManager::triggerBot: isBot sleep: " << delay;
    // Ends early when the manager stops, so that stopping is not held up.
    if (delay > 0 && !_worker->pauseFor(std::chrono::seconds(delay)))
        return;
    queryBot(type);
}

// Without a send function the event is dropped.
void BotManager::send(std::unique_ptr<GameEventToServer> event, unsigned player)
{
    if (_send)
        _send(std::move(event), player);
}

// Asks the bot, checks its answer against the rules and replaces a failed, missing or illegal one
// with the last resort. It needs a current player, which triggerBot() has checked.
void BotManager::queryBot(PlayerActionType type)
{
    BOOST_LOG_TRIVIAL(info) << "BotManager::queryBot iPlayerActionType Before: " << static_cast<int>(type);
    GameState& state = _replica->gameState();
    const unsigned index = static_cast<unsigned>(state.currentPlayer()->seat());
    Bot* bot = botAt(index);
    if (!bot)
        return;

    std::unique_ptr<GameEventToServer> event;
    bool failed = false;
    const auto started = std::chrono::steady_clock::now();
    try {
        event = bot->computeAction(state, type);
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - the bot failed: " << e.what();
        failed = true;
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - the bot failed: " << e.message();
        failed = true;
    } catch (...) {
        BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - the bot failed";
        failed = true;
    }
    // Measures the bot's decision only, also when it threw; the time for the last resort is not
    // included.
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();

    bool illegal = false;
    // The check uses the same replica state that the bot decided on.
    if (event && !isClientActionLegal(state, *event)) {
        // Kept for inspection; the seat then plays the last resort instead of stalling the game.
        illegal = true;
        BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - illegal bot action " << event->description()
                                 << " for action type " << static_cast<int>(type);
        // The rejected event moves into the error and leaves event null, so its description was
        // logged before this.
        auto error =
            std::make_shared<IllegalActionException>(std::make_unique<RejectedBotEvent>(std::move(event)), type);
        // The lock covers just the exchange of the pointer; the error was built before it.
        std::lock_guard<std::mutex> lock(_errorMutex);
        _error = std::move(error);
    }
    bool fallback = false;
    if (failed || illegal || !event) {
        // A bot that answers nothing would leave the game waiting for its seat forever.
        try {
            event = fallbackAction(state, type);
        } catch (const std::exception& e) {
            BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - no last resort: " << e.what();
        } catch (const VRN::Exception& e) {
            BOOST_LOG_TRIVIAL(error) << "BotManager::queryBot - no last resort: " << e.message();
        }
        // Counts only a last resort that was found, not one that was merely tried.
        fallback = event != nullptr;
    }
    // Statistics are optional. Each question counts as one decision, even if nothing is sent in
    // the end.
    if (_stats) {
        std::lock_guard<std::mutex> lock(_stats->mutex);
        _stats->decisionMicros.push_back(micros);
        ++_stats->decisions;
        _stats->illegalActions += illegal ? 1 : 0;
        _stats->failedDecisions += failed ? 1 : 0;
        _stats->fallbacks += fallback ? 1 : 0;
    }
    // Reached with null when there was no last resort either; the server then gets no answer for
    // this question.
    if (!event)
        return;
    BOOST_LOG_TRIVIAL(info) << "BotManager::queryBot iPlayerActionType After: " << static_cast<int>(type);
    send(std::move(event), index);
    BOOST_LOG_TRIVIAL(info) << "BotManager::queryBot iPlayerActionType Last: " << static_cast<int>(type);
}

void registerBotManager(std::shared_ptr<BotManagerStats> stats)
{
    // The lambda keeps its own share of stats, so all managers it makes count into the same
    // object.
    registerBotHost([stats](SendFunction send, std::shared_ptr<GameBox> box) -> std::unique_ptr<BotHost> {
        return std::make_unique<BotManager>(std::move(send), box, stats);
    });
}

} // namespace kvdm
