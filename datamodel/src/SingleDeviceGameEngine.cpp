// In-process engines: the authoritative rules on this device.
#include "kvdm/SingleDeviceGameEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include <VRN/Logging.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

// ================================================================ ServerBaseGameEngine

ServerBaseGameEngine::~ServerBaseGameEngine() = default;

// Builds a fresh rules engine for the box and then seats the players. The order matters: _box is
// the fallback source of the options that setUpSeats() reads, and the rules engine must exist
// before players can be added to it.
void ServerBaseGameEngine::setGameBox(std::shared_ptr<GameBox> box)
{
    _box = box;
    // The predicate asks for the local seats on every call instead of capturing a list, so seats
    // given to bots later, in setUpSeats(), are taken into account. Capturing this works because
    // the engine owns the rules object.
    _serverRules = std::make_unique<ServerRulesEngine>(box, [this](const Player& p) {
        std::vector<int> seats = getLocalSeats();
        return std::find(seats.begin(), seats.end(), p.seat()) != seats.end();
    });
    // Each box gets an unpredictable seed. A caller that wants repeatable games has to call
    // setRandomSeed() after setGameBox(), since an earlier call finds no rules engine or is lost
    // with the old one.
    std::random_device device;
    _serverRules->setRandomSeed(device());
    setUpSeats();
}

void ServerBaseGameEngine::setRandomSeed(int seed)
{
    // The cast wraps negative seeds, so -1 becomes 4294967295 and is still usable.
    if (_serverRules)
        _serverRules->setRandomSeed(static_cast<uint32_t>(seed));
}

GameOptions* ServerBaseGameEngine::getGameOptions() { return _box ? _box->getOptions().get() : nullptr; }

void ServerBaseGameEngine::start()
{
    if (_serverRules)
        dispatchEvents(_serverRules->start());
}

void ServerBaseGameEngine::restoreGameState(const pb::GameState& state)
{
    if (!_serverRules)
        return;
    // A state that is refused with a system_error is reported to the error listeners and no events
    // go out. On success the restored state is sent to the listeners as a series of events, so
    // they need no separate refresh.
    try {
        _serverRules->restoreGameState(state);
    } catch (const std::system_error& e) {
        reportError(e.code());
        return;
    }
    dispatchEvents(_serverRules->exportState());
}

void ServerBaseGameEngine::exportGameState(pb::GameState* state)
{
    if (_serverRules && state)
        _serverRules->gameState().exportTo(*state);
}

// Hands the event to the rules and passes the outcome to the listeners. A refusal is not thrown on
// to the caller: the error listeners hear the code, then the events from waitingForPlayer() go out
// in place of those the action would have produced.
void ServerBaseGameEngine::applyAction(std::unique_ptr<GameEventToServer> event, int actingSeat)
{
    if (!_serverRules)
        return;
    ServerRulesEngine::Events events;
    try {
        events = _serverRules->apply(std::move(event), actingSeat);
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(warning) << "ServerBaseGameEngine::applyAction - action refused: " << e.what();
        reportError(e.code());
        dispatchEvents(_serverRules->waitingForPlayer());
        return;
    }
    dispatchEvents(std::move(events));
}

void ServerBaseGameEngine::sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player)
{
    applyAction(std::move(event), static_cast<int>(player));
}

// An empty function is ignored, because calling it in reportError() would throw
// std::bad_function_call.
void ServerBaseGameEngine::addErrorListener(std::function<void(std::error_code)> listener)
{
    if (listener)
        _errorListeners.push_back(std::move(listener));
}

void ServerBaseGameEngine::reportError(std::error_code code)
{
    for (auto& l : _errorListeners)
        l(code);
}

// The callback runs before this returns, and receives null when no box has been set.
void ServerBaseGameEngine::requestStatistics(StatisticsCallback callback)
{
    if (callback)
        callback(_serverRules ? _serverRules->gameState().getStatistics() : nullptr);
}

std::shared_ptr<GameOptions> ServerBaseGameEngine::getGameBoxOptions() { return _box ? _box->getOptions() : nullptr; }

// With three listeners, the first two get copies and the third the original; with none, the event
// is simply destroyed. A listener must not add another one while it runs, since growing the vector
// could move the function being executed.
void ServerBaseGameEngine::dispatchEvent(std::unique_ptr<GameEventToClient> event)
{
    // Every listener gets an event of its own; the last one takes the original.
    for (size_t i = 0; i < _eventListeners.size(); ++i)
        _eventListeners[i](i + 1 < _eventListeners.size() ? GameEventToClient::copy(*event) : std::move(event));
}

void ServerBaseGameEngine::dispatchEvents(ServerRulesEngine::Events events)
{
    for (auto& e : events)
        dispatchEvent(std::move(e));
}

void ServerBaseGameEngine::addEventListener(Listener listener) { _eventListeners.push_back(std::move(listener)); }

// ================================================================ SingleDeviceGameEngine

namespace {

struct BotHostRegistry {
    std::mutex mutex;
    BotHostFactory factory;
};

// The function-local static is built on first use, so a factory can be registered even during
// static initialisation of another source file.
BotHostRegistry& botHosts()
{
    static BotHostRegistry registry;
    return registry;
}

std::unique_ptr<BotHost> makeBotHost(SendFunction send, std::shared_ptr<GameBox> box)
{
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls registerBotHost() does not deadlock. Null comes back when none is registered.
    BotHostFactory factory;
    {
        std::lock_guard<std::mutex> lock(botHosts().mutex);
        factory = botHosts().factory;
    }
    return factory ? factory(std::move(send), std::move(box)) : nullptr;
}

VRN::Worker::Options workerOptions()
{
    VRN::Worker::Options options;
    options.atStop = VRN::Worker::AtStop::DropQueued;
    // applyAction() handles only std::system_error itself; any other exception leaves the queued
    // task and falls under this setting.
    options.onError = VRN::Worker::OnError::Terminate;
    return options;
}

} // namespace

// Replaces the earlier factory. Engines that already have a bot host keep it; the new factory is
// used at the next setUpSeats() with bots.
void registerBotHost(BotHostFactory factory)
{
    std::lock_guard<std::mutex> lock(botHosts().mutex);
    botHosts().factory = std::move(factory);
}

SingleDeviceGameEngine::SingleDeviceGameEngine(std::weak_ptr<Game> game)
    : _game(std::move(game)), _worker(std::make_unique<VRN::Worker>(std::string(), workerOptions()))
{}

SingleDeviceGameEngine::~SingleDeviceGameEngine()
{
    // Waits for the action in hand, which may still feed the bots; the queued
    // ones are destroyed unapplied. Then the bots go: what they send now is refused.
    _worker->stop();
    _botManager.reset();
}

GameOptions* SingleDeviceGameEngine::getGameOptions()
{
    // The box of the live game takes precedence over the one given to setGameBox(), which serves
    // only when the game is gone or has no box.
    if (auto game = _game.lock())
        if (game->getGameBox())
            return game->getGameBox()->getOptions().get();
    return ServerBaseGameEngine::getGameOptions();
}

std::shared_ptr<GameOptions> SingleDeviceGameEngine::getGameBoxOptions()
{
    if (auto game = _game.lock())
        if (game->getGameBox())
            return game->getGameBox()->getOptions();
    return ServerBaseGameEngine::getGameBoxOptions();
}

void SingleDeviceGameEngine::start()
{
    runOnWorker([this] { ServerBaseGameEngine::start(); });
}

void SingleDeviceGameEngine::restoreGameState(const pb::GameState& state)
{
    // Capturing the state by reference is sound only because runOnWorker() waits for the task; a
    // posted task would need its own copy.
    runOnWorker([this, &state] { ServerBaseGameEngine::restoreGameState(state); });
}

void SingleDeviceGameEngine::exportGameState(pb::GameState* state)
{
    runOnWorker([this, state] { ServerBaseGameEngine::exportGameState(state); });
}

// Only the lookup runs on the worker. The callback is called afterwards on the caller's thread, so
// a slow one does not hold up queued actions.
void SingleDeviceGameEngine::requestStatistics(StatisticsCallback callback)
{
    std::shared_ptr<GameStatistics> stats;
    runOnWorker([this, &stats] {
        if (_serverRules)
            stats = _serverRules->gameState().getStatistics();
    });
    if (callback)
        callback(stats);
}

void SingleDeviceGameEngine::sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player)
{
    // Queued behind the actions and tasks before it; applied on the worker.
    auto action = std::make_shared<std::unique_ptr<GameEventToServer>>(std::move(event));
    // The shared pointer makes the lambda copyable, which a captured unique_ptr would not.
    // Refusals and resulting events therefore reach the listeners on the worker, after this call
    // has returned.
    _worker->post([this, action, player] { applyAction(std::move(*action), static_cast<int>(player)); });
}

void SingleDeviceGameEngine::runOnWorker(const std::function<void()>& task) { _worker->runAndWait(task); }

bool SingleDeviceGameEngine::isIdle() { return _worker->isIdle(); }

bool SingleDeviceGameEngine::waitUntilIdle(std::chrono::milliseconds limit) { return _worker->waitUntilIdle(limit); }

// Seats without a bot count as local, so with no bot host every seated player is local. Empty
// player entries are skipped.
std::vector<int> SingleDeviceGameEngine::getLocalSeats()
{
    std::vector<int> out;
    if (!_serverRules)
        return out;
    for (const auto& p : _serverRules->gameState().players())
        if (p && !isBotSeat(p->seat()))
            out.push_back(p->seat());
    return out;
}

bool SingleDeviceGameEngine::isBotSeat(int seat) { return _botManager && _botManager->isBot(seat); }

void SingleDeviceGameEngine::setUpSeats()
{
    GameOptions* options = getGameOptions();
    // Drops the listeners of an earlier setup, which would otherwise deliver each event twice.
    // Event listeners added before setGameBox() are lost here too.
    _eventListeners.clear();
    std::map<int, int> bots;
    std::vector<PlayerInfo> players;
    if (options && options->singleDevice()) {
        const auto& attributes = options->singleDevice()->playerAttributes;
        // The position in the list is the seat number. Three entries of which the second has bot
        // type 2 give seats 0, 1 and 2 and the bots map {1: 2}. A null entry still takes a seat,
        // with an empty name and no bot.
        for (size_t i = 0; i < attributes.size(); ++i) {
            const auto& a = attributes[i];
            if (a && a->botType)
                bots[static_cast<int>(i)] = *a->botType;
            players.push_back(PlayerInfo{static_cast<int>(i), a ? a->name : std::string()});
        }
    } else if (options) {
        for (int i = 0; i < options->nbrPlayers; ++i)
            players.push_back(PlayerInfo{i, options->parsePlayerName(i, "")});
    }
    // A weak pointer, so that the listener does not keep the game alive; events that arrive after
    // its end are dropped.
    std::weak_ptr<Game> weak = _game;
    addEventListener([weak](std::unique_ptr<GameEventToClient> event) {
        if (auto game = weak.lock())
            game->enqueueServerEvent(std::move(event));
    });
    if (!bots.empty()) {
        auto game = _game.lock();
        if (!game)
            return;
        _botManager.reset();
        _botManager = makeBotHost(
            [this](std::unique_ptr<GameEventToServer> e, unsigned p) { sendEventToServer(std::move(e), p); },
            game->getGameBoxShared());
        if (_botManager) {
            // -1 tells the bot host that the options hold no pick index.
            int pick = options->getPickIndex() ? *options->getPickIndex() : -1;
            for (const auto& entry : bots)
                _botManager->addBot(entry.first, entry.second, pick);
        }
        addEventListener([this](std::unique_ptr<GameEventToClient> event) {
            if (_botManager)
                _botManager->receiveEventFromServer(std::move(event));
        });
    }
    // Comes last so that the listeners are in place for the events this produces and the bot seats
    // are already known when the rules ask which seats are local.
    dispatchEvents(_serverRules->addPlayers(players));
}

// ================================================================ the factory's entry

namespace {

const pb::GameState& savedGameState(const pb::Game& saved)
{
    // Without this test protobuf would return its default instance, and a missing state would pass
    // for an empty one. The result refers into the saved message and lives no longer than it.
    if (!saved.has_game_state())
        throw std::system_error(make_error_code(kGameDataCorrupted), "the saved game holds no game state");
    return saved.game_state();
}

} // namespace

GameEngineProvider singleDeviceEngineProvider()
{
    GameEngineProvider provider;
    provider.create = [](const std::shared_ptr<Game>& game) -> std::shared_ptr<GameEngine> {
        return std::make_shared<SingleDeviceGameEngine>(game);
    };
    provider.resume = [](const std::shared_ptr<Game>& game, const pb::Game& saved,
                         const std::shared_ptr<GameOptions>& options) {
        // Copied before the task is handed over, so a missing state throws straight to the caller
        // and the task does not depend on the saved message.
        auto state = std::make_shared<pb::GameState>(savedGameState(saved));
        // Shared, so that a runner that defers the task never writes to a finished call.
        auto failure = std::make_shared<std::exception_ptr>();
        GameServices::runInMainThread([game, options, state, failure] {
            try {
                auto engine = std::make_shared<SingleDeviceGameEngine>(game);
                game->setEngine(engine);
                game->setup(options);
                auto event = GameEventToClient::create(EventId::GameState);
                pb::GameStateEvent* ext = event->mutableMessage()->MutableExtension(pb::GameStateEvent::extensionID);
                *ext->mutable_game_state() = *state;
                // The client rules receive the state before the engine restores its own, so the
                // events that the restore sends to the game meet a client that already holds that
                // state.
                game->clientRules()->applyEvent(std::move(event));
                engine->restoreGameState(*state);
            } catch (...) {
                *failure = std::current_exception();
            }
        });
        if (*failure)
            std::rethrow_exception(*failure);
    };
    // Works on a throwaway state with no local seats and lets errors escape to the caller, whereas
    // the engine's restoreGameState() turns a system_error into a report to its listeners.
    provider.check = [](const pb::Game& saved, const std::shared_ptr<GameBox>& box) {
        // The state a resume would restore, restored into a state of its own.
        GameState::create(box)->restore(savedGameState(saved), [](const Player&) { return false; });
    };
    provider.save = [](GameEngine& engine, pb::Game& saved) {
        // Tested before mutable_game_state(), which would create an empty state in the message
        // even when the engine is of another kind.
        if (!dynamic_cast<SingleDeviceGameEngine*>(&engine))
            return false;
        engine.exportGameState(saved.mutable_game_state());
        return true;
    };
    return provider;
}

} // namespace kvdm
