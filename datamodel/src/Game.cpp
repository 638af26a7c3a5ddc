// The client game object.
#include "kvdm/Game.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/GameDataReading.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"

#include <VRN/DurableFiles.h>
#include <VRN/Exception.h>
#include <VRN/Logging.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

namespace {

// Process-wide callbacks shared by all games; the mutex guards both of them.
struct Services {
    std::mutex mutex;
    GameServices::MainThreadRunner mainThreadRunner;
    GameServices::MatchTracker matchTracker;
};

Services& services()
{
    // A function-local static is built on first use, so a registration made during static
    // initialisation already finds it.
    static Services instance;
    return instance;
}

} // namespace

void GameServices::registerMainThreadRunner(MainThreadRunner runner)
{
    std::lock_guard<std::mutex> lock(services().mutex);
    services().mainThreadRunner = std::move(runner);
}

void GameServices::registerMatchTracker(MatchTracker tracker)
{
    std::lock_guard<std::mutex> lock(services().mutex);
    services().matchTracker = std::move(tracker);
}

// Copies the runner under the lock and calls it after the lock is released. The mutex is not
// recursive, so a runner or task that registers a callback or runs another task would deadlock if
// the lock were still held. With no runner registered, the task runs at once on the calling
// thread; an empty task is ignored.
void GameServices::runInMainThread(std::function<void()> task)
{
    if (!task)
        return;
    MainThreadRunner runner;
    {
        std::lock_guard<std::mutex> lock(services().mutex);
        runner = services().mainThreadRunner;
    }
    if (runner)
        runner(std::move(task));
    else
        task();
}

// Uses the same copy-then-call pattern as runInMainThread; without a tracker the match id is
// dropped.
void GameServices::trackMatch(const std::string& matchId)
{
    MatchTracker tracker;
    {
        std::lock_guard<std::mutex> lock(services().mutex);
        tracker = services().matchTracker;
    }
    if (tracker)
        tracker(matchId);
}

Game::Game() = default;
Game::~Game() = default;

std::shared_ptr<Game> Game::create()
{
    std::shared_ptr<Game> game(new Game());
    // The game stores this closure itself, so a shared pointer in it would form a cycle and keep
    // the game alive for good. An event sent when the game or its engine is gone is discarded.
    std::weak_ptr<Game> weak = game;
    game->_sendToEngine = [weak](std::unique_ptr<GameEventToServer> event, unsigned player) {
        if (auto g = weak.lock())
            if (g->_engine)
                g->_engine->sendEventToServer(std::move(event), player);
    };
    return game;
}

void Game::setGameBox(std::shared_ptr<GameBox> box) { _gameBox = std::move(box); }

void Game::setEngine(std::shared_ptr<OpaqueEngine> engine)
{
    // An engine that is not a GameEngine leaves _engine null, and the methods below then treat the
    // game as having no engine.
    _engine = std::dynamic_pointer_cast<GameEngine>(engine);
    if (!_engine)
        return;
    // The engine may outlive the game, so the listener holds a weak pointer and ignores errors
    // that arrive later. The handler is looked up per error, which lets setErrorHandler be called
    // after setEngine.
    std::weak_ptr<Game> weak = weak_from_this();
    _engine->addErrorListener([weak](std::error_code code) {
        if (auto g = weak.lock())
            if (g->_errorHandler)
                g->_errorHandler(code);
    });
}

// Prepares the game for play: box, options, rules engine, then the engine's view of the box. The
// options must not be null, and the game must be owned by a shared_ptr, since shared_from_this
// throws otherwise. A box given earlier through setGameBox is kept, and the options are then not
// used to build another.
void Game::setup(std::shared_ptr<GameOptions> options)
{
    std::weak_ptr<Game> weak = shared_from_this();
    if (!_gameBox)
        _gameBox = GameBox::create(options);
    GameServices::trackMatch(options->matchId);
    _options = options;
    // Destroys the old rules engine before its replacement is built; assignment alone would have
    // both alive for a moment.
    _clientRules.reset();
    _clientRules = std::make_unique<ClientRulesEngine>(_gameBox, [weak](std::unique_ptr<VRN::Notification> n) {
        auto g = weak.lock();
        if (!g)
            return;
        // Clears the flag set by _startAction before the notification is passed on, so a handler
        // that answers with an action straight away is not turned down as still busy.
        if (n->getName() == NotificationNames::WaitingForPlayer)
            g->_actionInProgress.exchange(false);
        if (g->_notificationHandler)
            g->_notificationHandler(std::move(n));
    });
    // Comes last because the box may have been created just above.
    if (_engine)
        _engine->setGameBox(_gameBox);
}

void Game::setNotificationHandler(NotificationHandler handler) { _notificationHandler = std::move(handler); }
void Game::setErrorHandler(ErrorHandler handler) { _errorHandler = std::move(handler); }

void Game::start()
{
    if (_engine)
        _engine->start();
}

void Game::confirmGameOutcome()
{
    if (_engine)
        _engine->confirmGameOutcome();
}

void Game::retry()
{
    if (_engine)
        _engine->retry();
}

namespace {

[[noreturn]] void savedGameCorrupted(const std::string& what)
{
    throw std::system_error(make_error_code(kGameDataCorrupted), what);
}

// The seats a saved game names must be those its options set up: the seat
// set-up and the restore index players by them.
void checkSavedSeats(const pb::Game& saved, const GameOptions& options)
{
    const int players = options.nbrPlayers;
    // The saved attributes must match the player count one for one. std::max keeps a negative
    // count from becoming a huge unsigned number in the comparison.
    if (const SingleDeviceGameOptions* single = options.singleDevice())
        if (single->playerAttributes.size() != static_cast<size_t>(std::max(players, 0)))
            savedGameCorrupted("the saved game names " + std::to_string(single->playerAttributes.size()) +
                               " players for a game of " + std::to_string(players));
    // A saved game without a state skips this test; with one, a game of 4 whose state lists 3
    // players is refused.
    if (saved.has_game_state() && saved.game_state().players_size() != players)
        savedGameCorrupted("the saved game state has " + std::to_string(saved.game_state().players_size()) +
                           " players for a game of " + std::to_string(players));
}

// What every saved game must hold before its mode's provider sees it.
struct SavedGameParts {
    std::shared_ptr<GameOptions> options;
    // Empty when no provider is registered for the play mode.
    std::optional<GameEngineProvider> provider;
    std::shared_ptr<GameBox> box; // none for a mode nothing is rebuilt for
};

// Reads the options first, as they name the play mode and with it the provider. Family and seats
// are checked before the box is built, so a mismatch is reported as such and not as a failed box.
// Both createFromSavedGame and checkSavedGame go through here and so refuse the same damage.
SavedGameParts readSavedGameParts(const pb::Game& saved)
{
    SavedGameParts parts;
    parts.options = readingGameData([&] { return GameOptions::createFromMessage(saved.game_options()); });
    parts.provider = GameEngineFactory::provider(static_cast<PlayMode>(parts.options->playMode));
    // Returning without a box tells the callers that this mode has nothing to restore.
    if (!parts.provider || !parts.provider->resume)
        return parts;
    if (parts.options->gameFamilyId != gameFamilyId())
        savedGameCorrupted("the saved game is of an unknown game family \"" + parts.options->gameFamilyId + "\"");
    checkSavedSeats(saved, *parts.options);
    // Made here so that options no box can be made of are refused like any other damage.
    parts.box = readingGameData([&] { return GameBox::create(parts.options); });
    return parts;
}

} // namespace

// Rebuilds a game from its saved form. Without a box the result is a bare game, with neither
// options nor engine set here. The box is set before resume runs because setup keeps an existing
// box and would otherwise build a second one.
std::shared_ptr<Game> Game::createFromSavedGame(const pb::Game& saved)
{
    SavedGameParts parts = readSavedGameParts(saved);
    auto game = create();
    if (!parts.box)
        return game;
    game->setGameBox(parts.box);
    readingGameData([&] { parts.provider->resume(game, saved, parts.options); });
    return game;
}

// Applies the checks of createFromSavedGame without making a Game. The provider's own check is
// optional and is skipped when it is not supplied.
void Game::checkSavedGame(const pb::Game& saved)
{
    SavedGameParts parts = readSavedGameParts(saved);
    if (parts.box && parts.provider->check)
        readingGameData([&] { parts.provider->check(saved, parts.box); });
}

// A file that cannot be opened gives kCannotResumeGame, and one that does not parse gives
// kGameDataCorrupted, so callers can tell an absent save from a damaged one.
std::shared_ptr<Game> Game::loadFromFile(const std::string& path)
{
    // What an earlier process killed while saving left beside the file.
    VRN::removeStaleTemporariesOf(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(make_error_code(kCannotResumeGame), "cannot open " + path);
    pb::Game saved;
    if (!saved.ParseFromIstream(&in))
        throw std::system_error(make_error_code(kGameDataCorrupted), "not a saved game: " + path);
    return createFromSavedGame(saved);
}

// Writes the engine's part and the options independently, each just when present. A null target is
// ignored.
void Game::saveState(pb::Game* saved)
{
    if (!saved)
        return;
    if (_engine)
        GameEngineFactory::saveEngineState(*_engine, *saved);
    if (_options)
        _options->toMessage(*saved->mutable_game_options());
}

// Serialises everything into memory before the path is touched, so a failure to serialise leaves
// an existing save as it was.
void Game::saveToFile(const std::string& path)
{
    pb::Game saved;
    saveState(&saved);
    std::string bytes;
    if (!saved.SerializeToString(&bytes))
        throw std::system_error(make_error_code(kGameDataCorrupted), "cannot serialise the game");
    std::string error;
    if (!VRN::writeFileDurably(path, bytes.data(), bytes.size(), &error))
        throw std::system_error(std::make_error_code(std::errc::io_error), error);
}

// Dereferences the rules engine, so setup must have run. currentPlayer tests for that itself,
// while the plain can... queries mostly rely on it.
GameState& Game::getGameState() { return _clientRules->gameState(); }

Player* Game::currentPlayer() { return _clientRules ? getGameState().currentPlayer() : nullptr; }

// Asks the engine for its local seats on the first call and keeps the answer. The first call
// therefore has to come after the engine is set and knows its seats, as later changes are not
// picked up.
bool Game::isLocalPlayer(const Player& player)
{
    if (!_localSeats) {
        _localSeats = std::make_unique<std::set<int>>();
        if (_engine)
            for (int seat : _engine->getLocalSeats())
                _localSeats->insert(seat);
    }
    return _localSeats->count(player.seat()) != 0;
}

bool Game::isLocalPlayerTurn()
{
    Player* p = currentPlayer();
    return p && isLocalPlayer(*p);
}

bool Game::isBot(const Player& player) { return _engine && _engine->isBotSeat(player.seat()); }
const void* Game::getSeatUser(const Player& player) { return getSeatUser(player.seat()); }
const void* Game::getSeatUser(int seat) { return _engine ? _engine->getSeatUser(seat) : nullptr; }
int Game::getSeatOfUser(const void* user) { return _engine ? _engine->getSeatOfUser(user) : -1; }

// An action that was sent but not yet answered by a WaitingForPlayer notification makes the game
// not ready, whatever the engine says.
bool Game::isReadyForAction()
{
    if (_actionInProgress.load())
        return false;
    return _engine ? _engine->isReadyForAction() : false;
}

std::string Game::getFinishStateActionName(const Player& player)
{
    return _clientRules ? _clientRules->getFinishStateActionName(player) : std::string();
}

void Game::requestStatistics(std::function<void(const std::shared_ptr<GameStatistics>&)> callback)
{
    if (!callback)
        return;
    // The local copy is taken now as a fallback: it is the answer when there is no engine or when
    // the engine answers with null. The closure holds it by shared pointer, so it stays alive
    // until a late answer arrives.
    std::shared_ptr<GameStatistics> replica = _clientRules ? getGameState().getStatistics() : nullptr;
    if (!_engine) {
        callback(replica);
        return;
    }
    _engine->requestStatistics(
        [callback, replica](const std::shared_ptr<GameStatistics>& answer) { callback(answer ? answer : replica); });
}

bool Game::canAttackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier> modifier)
{
    return token && region && getGameState().canAttackRegion(token, region, std::move(modifier));
}
bool Game::canFinishCurrentState() { return getGameState().canFinishCurrentState(); }
bool Game::canPickCombo(const RacePowerCombo& combo) { return getGameState().canPickCombo(combo); }
bool Game::canGoInDecline() { return getGameState().canGoInDecline(); }
bool Game::canRedeployToken(const Token* token, const Location& location)
{
    return isRedeployLegal(getGameState(), token, location);
}
bool Game::canUseToken(const Token* token) { return _clientRules && _clientRules->canUseToken(token); }

// Gate in front of every player action. It throws when the current player is missing or not local.
// It returns false when an earlier action is still pending, unless force is set, and otherwise
// marks an action as pending.
bool Game::_startAction(bool force)
{
    Player* p = currentPlayer();
    if (!p || !isLocalPlayer(*p))
        throw VRN::Exception("It is NOT your turn to play, but player #%d", p ? p->seat() : -1);
    if (!force && _actionInProgress.load())
        return false;
    _actionInProgress.exchange(true);
    return true;
}

// Sends an attack to the engine after the turn and legality checks; the board changes later,
// through the events that come back. A call made while another action is pending does nothing, and
// the other unforced actions below behave alike.
void Game::attackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier> modifier)
{
    if (!_startAction(false))
        return;
    // The check consumes the modifier it is given, so it gets a clone and the original remains for
    // the encoder. Null tokens and regions are refused here, which makes the dereferences below
    // valid.
    if (!canAttackRegion(token, region, AttackModifier::clone(modifier.get())))
        throw VRN::Exception(
            "Attacking this region with this token is an illegal action. Please check canAttackRegion first.");
    ActionEncoder::attackRegion(_sendToEngine, *token, *region, std::move(modifier),
                                static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::finishCurrentState()
{
    if (!_startAction(false))
        return;
    if (!canFinishCurrentState())
        throw VRN::Exception("Finishing this state is an illegal action. Please check canFinishCurrentState first.");
    ActionEncoder::finishCurrentState(_sendToEngine, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::pickCombo(const RacePowerCombo& combo, bool confirmed)
{
    if (!_startAction(false))
        return;
    if (!canPickCombo(combo))
        throw VRN::Exception("Picking this combo is is an illegal action. Please check canPickCombo first.");
    ActionEncoder::pickCombo(_sendToEngine, combo, confirmed, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::goInDecline()
{
    if (!_startAction(false))
        return;
    if (!canGoInDecline())
        throw VRN::Exception("Going into decline is is an illegal action. Please check canGoInDecline first.");
    ActionEncoder::goInDecline(_sendToEngine, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::redeployToken(const Token* token, const Location& location)
{
    if (!_startAction(false))
        return;
    if (!canRedeployToken(token, location))
        throw VRN::Exception(
            "Redploying this token to this region is is an illegal action. Please check canRedeployToken first.");
    ActionEncoder::redeployToken(_sendToEngine, *token, location, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::payCoins(int coins, const Location& location)
{
    // Forced, so a payment goes through while another action is still pending. A forced start
    // cannot return false, hence the ignored result.
    _startAction(true);
    if (!getGameState().canPayCoins(coins, location))
        throw VRN::Exception("Paying coins is is an illegal action. Please check canPayCoins first.");
    ActionEncoder::payCoins(_sendToEngine, coins, location, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::copyPower(const Power* power)
{
    // Forced like payCoins. The null test must stay ahead of the legality check and the
    // dereference further down.
    _startAction(true);
    if (!power || !getGameState().canCopyPower(power))
        throw VRN::Exception("Copy Power is is an illegal action. Please check canCopyPower first.");
    ActionEncoder::copyPower(_sendToEngine, *power, static_cast<unsigned>(currentPlayer()->seat()));
}

void Game::enqueueServerEvent(std::unique_ptr<GameEventToClient> event)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _serverEvents.push_back(std::move(event));
    }
    // Notifies after the lock is released, so a woken thread does not run straight into a held
    // mutex.
    _eventQueued.notify_all();
}

// Returns true as soon as the queue holds an event, which may be at once, and false if it is still
// empty at the limit. The predicate absorbs spurious wake-ups. The event stays queued;
// popServerEvent removes it.
bool Game::waitForServerEvent(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _eventQueued.wait_for(lock, limit, [this] { return !_serverEvents.empty(); });
}

std::unique_ptr<GameEventToClient> Game::popServerEvent()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_serverEvents.empty())
        return nullptr;
    auto e = std::move(_serverEvents.front());
    _serverEvents.pop_front();
    return e;
}

size_t Game::queuedEventCount()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _serverEvents.size();
}

// Applies at most one queued event. A std::system_error goes to the error handler and the event
// still counts as processed, so a caller looping until false moves on to the next one. Other
// exceptions pass through to the caller.
bool Game::processNextEvent()
{
    auto event = popServerEvent();
    if (!event || !_clientRules)
        return false;
    try {
        _clientRules->applyEvent(std::move(event));
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(error) << "Game::processNextEvent - event refused: " << e.what();
        if (_errorHandler)
            _errorHandler(e.code());
    }
    return true;
}

} // namespace kvdm
