// In-process engines: the authoritative rules on this device.
#include "kvdm/SingleDeviceGameEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"

#include <VRN/Logging.h>

#include <algorithm>
#include <future>
#include <random>

#include "gameObjects.pb.h"

namespace kvdm {

// ================================================================ ServerBaseGameEngine

ServerBaseGameEngine::~ServerBaseGameEngine() = default;

void ServerBaseGameEngine::setGameBox(std::shared_ptr<GameBox> box)
{
    _box = box;
    _serverRules = std::make_unique<ServerRulesEngine>(box, [this](const Player& p) {
        std::vector<int> seats = getLocalSeats();
        return std::find(seats.begin(), seats.end(), p.seat()) != seats.end();
    });
    std::random_device device;
    _serverRules->setRandomSeed(device());
    setUpSeats();
}

void ServerBaseGameEngine::setRandomSeed(int seed)
{
    if (_serverRules)
        _serverRules->setRandomSeed(static_cast<uint32_t>(seed));
}

GameOptions* ServerBaseGameEngine::getGameOptions()
{
    return _box ? _box->getOptions().get() : nullptr;
}

void ServerBaseGameEngine::start()
{
    if (_serverRules)
        dispatchEvents(_serverRules->start());
}

void ServerBaseGameEngine::restoreGameState(const pb::GameState& state)
{
    if (!_serverRules)
        return;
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

void ServerBaseGameEngine::requestStatistics(StatisticsCallback callback)
{
    if (callback)
        callback(_serverRules ? _serverRules->gameState().getStatistics() : nullptr);
}

std::shared_ptr<GameOptions> ServerBaseGameEngine::getGameBoxOptions()
{
    return _box ? _box->getOptions() : nullptr;
}

void ServerBaseGameEngine::dispatchEvent(std::unique_ptr<GameEventToClient> event)
{
    for (auto& listener : _eventListeners)
        listener(GameEventToClient::copy(*event));
}

void ServerBaseGameEngine::dispatchEvents(ServerRulesEngine::Events events)
{
    for (auto& e : events)
        dispatchEvent(std::move(e));
}

void ServerBaseGameEngine::addEventListener(Listener listener)
{
    _eventListeners.push_back(std::move(listener));
}

// ================================================================ SingleDeviceGameEngine

namespace {
BotHostFactory& botHostFactory()
{
    static BotHostFactory factory;
    return factory;
}
} // namespace

void SingleDeviceGameEngine::setBotHostFactory(BotHostFactory factory)
{
    botHostFactory() = std::move(factory);
}

SingleDeviceGameEngine::SingleDeviceGameEngine(std::weak_ptr<Game> game) : _game(std::move(game))
{
    std::promise<void> running;
    auto ready = running.get_future();
    _worker = std::thread([this, &running] {
        running.set_value();
        workerLoop();
    });
    ready.wait();
}

SingleDeviceGameEngine::~SingleDeviceGameEngine()
{
    _botManager.reset();
    if (_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopRequested = true;
        }
        _condition.notify_all();
        _worker.join();
    }
    _actionQueue.clear();
}

GameOptions* SingleDeviceGameEngine::getGameOptions()
{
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
    runOnWorker([this, &state] { ServerBaseGameEngine::restoreGameState(state); });
}

void SingleDeviceGameEngine::exportGameState(pb::GameState* state)
{
    runOnWorker([this, state] { ServerBaseGameEngine::exportGameState(state); });
}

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
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Queued q;
        q.action = std::move(event);
        q.seat = static_cast<int>(player);
        _actionQueue.push_back(std::move(q));
    }
    _condition.notify_all();
}

void SingleDeviceGameEngine::runOnWorker(const std::function<void()>& task)
{
    if (std::this_thread::get_id() == _worker.get_id()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Queued q;
        q.task = [&task, &done] {
            try {
                task();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        };
        _actionQueue.push_back(std::move(q));
    }
    _condition.notify_all();
    finished.get();
}

bool SingleDeviceGameEngine::isIdle()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _actionQueue.empty() && !_busy;
}

std::unique_ptr<GameEventToServer> SingleDeviceGameEngine::popAction(std::function<void()>& task, int& seat)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _busy = false;
    if (_actionQueue.empty())
        _condition.wait(lock);
    if (_actionQueue.empty())
        return nullptr;
    Queued q = std::move(_actionQueue.front());
    _actionQueue.pop_front();
    _busy = true;
    task = std::move(q.task);
    seat = q.seat;
    return std::move(q.action);
}

void SingleDeviceGameEngine::workerLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopRequested)
                return;
        }
        std::function<void()> task;
        int seat = -1;
        std::unique_ptr<GameEventToServer> action = popAction(task, seat);
        if (task)
            task();
        else if (action)
            applyAction(std::move(action), seat);
    }
}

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

bool SingleDeviceGameEngine::isBotSeat(int seat)
{
    return _botManager && _botManager->isBot(seat);
}

void SingleDeviceGameEngine::setUpSeats()
{
    GameOptions* options = getGameOptions();
    _eventListeners.clear();
    std::map<int, int> bots;
    std::vector<PlayerInfo> players;
    if (options && options->singleDevice()) {
        const auto& attributes = options->singleDevice()->playerAttributes;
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
        if (botHostFactory()) {
            _botManager = botHostFactory()(
                [this](std::unique_ptr<GameEventToServer> e, unsigned p) { sendEventToServer(std::move(e), p); },
                game->getGameBoxShared());
            int pick = options->getPickIndex() ? *options->getPickIndex() : -1;
            for (const auto& entry : bots)
                _botManager->addBot(entry.first, entry.second, pick);
        }
        addEventListener([this](std::unique_ptr<GameEventToClient> event) {
            if (_botManager)
                _botManager->receiveEventFromServer(std::move(event));
        });
    }
    dispatchEvents(_serverRules->addPlayers(players));
}

} // namespace kvdm
