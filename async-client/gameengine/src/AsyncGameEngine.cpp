/*
 * Runs one client's side of an online game in which the acting client holds the rules while the
 * others show the events it multicasts. Actions pass through _applyAction to the rules; the
 * resulting events go to hosted bots, the listener and the other clients, and _commitTurn then
 * sends the replay record to the service. A client taking over rebuilds the rules from that record
 * in resumeFromState. _reactionIndex counts multicasts and must agree between sender, receiver and
 * commit. _seatsMutex guards the seats and the hosted bot list; _mutex guards the busy count,
 * robot seats and kept commits.
 */
#include "kvasyncengine/AsyncGameEngine.h"

#include <asyncclient/Interfaces.h>
#include <kvbots/BotManager.h>
#include <kvdm/ErrorCodes.h>
#include <kvdm/Game.h>
#include <kvdm/GameBox.h>
#include <kvdm/GameDataReading.h>
#include <kvdm/GameEngineFactory.h>
#include <kvdm/GameOptions.h>
#include <kvdm/GameState.h>
#include <kvdm/GameStatistics.h>
#include <kvdm/RacePowerCombo.h>
#include <kvdm/RulesVersion.h>
#include <kvlocalengine/GameReplay.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <map>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {
namespace cva = com::vornhale::async;

namespace {

std::mutex gRegistryMutex;
// Latest registration last; an engine appears once per game id it was given.
std::vector<std::pair<std::int64_t, AsyncGameEngine*>> gRegistry;

// Removes only entries that match both the id and the engine, so another engine registered under
// the same game id can still be found. It takes gRegistryMutex itself, so a caller must not hold
// that mutex already.
void unregister(std::int64_t gameId, AsyncGameEngine* engine)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gRegistry.erase(std::remove_if(gRegistry.begin(), gRegistry.end(),
                                   [&](const auto& entry) { return entry.first == gameId && entry.second == engine; }),
                    gRegistry.end());
}

[[noreturn]] void fail(int code, const std::string& what) { throw std::system_error(make_error_code(code), what); }

std::string serialise(const google::protobuf::MessageLite& message)
{
    std::string bytes;
    if (!message.SerializeToString(&bytes))
        fail(kGameCorrupted, "cannot serialise game data");
    return bytes;
}

} // namespace

// The shared_ptr has to own the engine before the rest of the set-up runs: setEventListener and
// registerSessionHandlers call shared_from_this, which throws when no shared_ptr owns the object.
std::shared_ptr<AsyncGameEngine> AsyncGameEngine::create(std::shared_ptr<async::AsyncSession> session,
                                                         std::weak_ptr<Game> game, std::shared_ptr<GameBox> box,
                                                         int localSeat, const async::OnlinePlayers& players,
                                                         const std::shared_ptr<async::StatusReport>& report)
{
    std::shared_ptr<AsyncGameEngine> engine(new AsyncGameEngine(std::move(session)));
    engine->_gameRecord = report;
    engine->setLocalSeat(localSeat);
    // The listener holds the game weakly, so the engine does not keep the game alive; events that
    // arrive after the game is gone are dropped.
    engine->setEventListener([game](std::unique_ptr<GameEventToClient> event) {
        if (auto g = game.lock())
            g->enqueueServerEvent(std::move(event));
    });
    // Must come before registerSessionHandlers, which registers its handlers under the id held at
    // that moment. Without a report the id is -1, and setGameId then leaves the engine out of the
    // registry.
    engine->setGameId(report ? report->gameId : -1);
    assignSeats(engine.get(), players);
    if (box)
        engine->setGameBox(std::move(box));
    engine->registerSessionHandlers();
    return engine;
}

AsyncGameEngine::AsyncGameEngine(std::shared_ptr<async::AsyncSession> session)
    : _session(std::move(session)), _replayRecord(std::make_unique<pb::ClientReplay>())
{}

AsyncGameEngine::~AsyncGameEngine()
{
    if (_gameId > 0)
        unregister(_gameId, this);
    // Stops the hosted computer players before the rules they feed go.
    _botManager.reset();
}

// ---------------------------------------------------------------- seats and set-up

AsyncGameEngine* AsyncGameEngine::findByGameId(std::int64_t gameId) { return findByGameId(gameId, nullptr); }

// Searches from the back, so when several engines carry the same game id the one registered last
// wins. A null session matches an engine of whatever session. The result is a plain pointer
// without ownership: the registry does not keep the engine alive, so someone else must hold it
// while the pointer is used.
AsyncGameEngine* AsyncGameEngine::findByGameId(std::int64_t gameId, const async::AsyncSession* session)
{
    if (gameId <= 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (auto it = gRegistry.rbegin(); it != gRegistry.rend(); ++it)
        if (it->first == gameId && (!session || it->second->_session.get() == session))
            return it->second;
    return nullptr;
}

// Drops the old entry before adding the new one, so an engine is listed under its current id only;
// setting the same id again moves it to the back, where findByGameId looks first. Ids of zero or
// below are stored but not registered. The lock is taken after unregister has returned, because
// unregister locks the same mutex.
void AsyncGameEngine::setGameId(std::int64_t gameId)
{
    if (_gameId > 0)
        unregister(_gameId, this);
    _gameId = gameId;
    if (gameId > 0) {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gRegistry.emplace_back(gameId, this);
    }
}

// Engines of another type are ignored. A null player still gets a default Seat, so an index in the
// list remains the seat number: with players A, null, B, player B keeps seat 2.
void AsyncGameEngine::assignSeats(OpaqueEngine* engine, const async::OnlinePlayers& players)
{
    auto* self = dynamic_cast<AsyncGameEngine*>(engine);
    if (!self)
        return;
    std::vector<Seat> seats;
    for (const auto& player : players) {
        Seat seat;
        if (player) {
            seat.name = player->getName();
            seat.playerId = player->id;
            seat.bot = player->bot;
        }
        seats.push_back(seat);
    }
    self->setSeats(std::move(seats));
}

void AsyncGameEngine::setSeats(std::vector<Seat> seats)
{
    std::lock_guard<std::mutex> lock(_seatsMutex);
    _seats = std::move(seats);
}

void AsyncGameEngine::setEventListener(EventListener listener)
{
    (void)shared_from_this(); // only an owned engine hands out its events
    _eventListener = std::move(listener);
}

void AsyncGameEngine::registerSessionHandlers()
{
    auto inGame = _session ? _session->inGameInterface : nullptr;
    if (!inGame)
        return;
    // The handlers stay stored in the session's interface, so they hold the engine weakly; a
    // strong pointer there would keep the engine alive for as long as its handlers are registered.
    // A message that comes after the engine has gone is ignored.
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    // Refusals of received data (whatever the rules refuse in it) reach the
    // error listener; nothing escapes onto the IO thread.
    inGame->setClientDataHandler(_gameId, [weak](std::shared_ptr<const cva::ClientDataRequest> message) {
        auto self = weak.lock();
        if (!self)
            return;
        try {
            readingGameData([&] { self->onClientData(*message); });
        } catch (const std::system_error& e) {
            BOOST_LOG_TRIVIAL(error) << "AsyncGameEngine - client data refused: " << e.what();
            self->_reportError(e.code());
        }
    });
    inGame->setActionRequiredHandler(_gameId, [weak](std::shared_ptr<const cva::ActionRequiredRequest> message) {
        auto self = weak.lock();
        if (!self)
            return;
        try {
            readingGameData([&] { self->onActionRequired(*message); });
        } catch (const std::system_error& e) {
            BOOST_LOG_TRIVIAL(error) << "AsyncGameEngine - action required refused: " << e.what();
            self->_reportError(e.code());
        }
    });
    inGame->setGameAbortedHandler(_gameId, []() {});
}

void AsyncGameEngine::setCommitRetry(std::chrono::milliseconds delay, int attempts)
{
    _retryDelay = delay;
    _retryAttempts = attempts;
}

// A seat outside the list counts as not having left. The rules call this through the predicate set
// in _makeRules, so code that holds _seatsMutex must not call into the rules.
bool AsyncGameEngine::hasPlayerLeft(const Player& player) const
{
    const int seat = player.seat();
    std::lock_guard<std::mutex> lock(_seatsMutex);
    return seat >= 0 && static_cast<std::size_t>(seat) < _seats.size() && _seats[seat].hasLeft;
}

void AsyncGameEngine::setPlayerLeft(int seat, bool left)
{
    std::lock_guard<std::mutex> lock(_seatsMutex);
    if (seat >= 0 && static_cast<std::size_t>(seat) < _seats.size())
        _seats[seat].hasLeft = left;
}

void AsyncGameEngine::setSeatRobot(int seat, bool robot)
{
    // Accepts seats up to the larger of the two counts: with a box for four players and only two
    // seats known, 0 to 3 are valid. The check runs before _mutex is taken because _seatCount
    // locks _seatsMutex, so the two locks are never nested here.
    if (seat < 0 || seat >= std::max(_playerCount(), _seatCount()))
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    auto at = std::find(_robotSeats.begin(), _robotSeats.end(), seat);
    if (robot && at == _robotSeats.end())
        _robotSeats.push_back(seat);
    else if (!robot && at != _robotSeats.end())
        _robotSeats.erase(at);
}

bool AsyncGameEngine::isSeatRobot(int seat) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::find(_robotSeats.begin(), _robotSeats.end(), seat) != _robotSeats.end();
}

// ---------------------------------------------------------------- engine slots

void AsyncGameEngine::setGameBox(std::shared_ptr<GameBox> box)
{
    _gameBox = std::move(box);
    const int n = _playerCount();
    // Gives the replay record one zero entry per player, four for a four-player box. The entries
    // are appended to those already in the record, so the list matches the player count after one
    // call on a fresh record.
    for (int i = 0; i < n; ++i)
        _replayRecord->add_player_last_action_index(0);
}

// Having a box is not enough: the result is null until rules have been built, and null again once
// a passed turn has been accepted and _onCommitted has dropped them.
GameOptions* AsyncGameEngine::getGameOptions() { return _rules && _gameBox ? _gameBox->getOptions().get() : nullptr; }

std::shared_ptr<GameOptions> AsyncGameEngine::getGameBoxOptions()
{
    return _rules && _gameBox ? _gameBox->getOptions() : nullptr;
}

void AsyncGameEngine::start()
{
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    _session->post([weak](const std::error_code&) {
        auto self = weak.lock();
        if (!self)
            return;
        try {
            self->_startNewGame(self->_localSeat);
            self->_actingSeat = self->_localSeat;
        } catch (const std::system_error& e) {
            self->_reportError(e.code());
        }
    });
}

bool AsyncGameEngine::isReadyForAction()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _busyCount == 0;
}

// Hands the action to the session instead of applying it at once, since _applyAction uses the
// rules, the acting seat and the replay record without a lock. A refusal therefore reaches the
// caller through the error listener, not as an exception from this call.
void AsyncGameEngine::sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player)
{
    if (!event || !event->message())
        return;
    // The posted work has to be copyable, so the message travels in a shared_ptr to a copy, and
    // the unique event can be released right away.
    auto copy = std::make_shared<pb::GameEvent>(*event->message());
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    event.reset();
    _session->post([weak, copy, player](const std::error_code&) {
        if (auto self = weak.lock())
            self->_applyAction(*copy, player);
    });
}

std::vector<int> AsyncGameEngine::getLocalSeats()
{
    if (_localSeat >= 0)
        return {_localSeat};
    return {};
}

// The seats change on the IO thread: a caller keeps the interned id, never a seat.
const void* AsyncGameEngine::getSeatUser(int seat)
{
    std::lock_guard<std::mutex> lock(_seatsMutex);
    // Inserting an id that is already present yields the existing element, so seats with equal ids
    // share one pointer, and getSeatOfUser can read the id back through it. at() throws
    // std::out_of_range for a seat outside the list; a negative seat turns into a huge index and
    // throws as well.
    return &*_seatUsers.insert(_seats.at(static_cast<std::size_t>(seat)).playerId).first;
}

// Answered from the seats' copy of the hosted bots: the bot manager lives and
// goes on the IO thread.
bool AsyncGameEngine::isBotSeat(int seat)
{
    std::lock_guard<std::mutex> lock(_seatsMutex);
    // While this client hosts bots, only the hosted list decides and the seat's own bot flag is
    // not consulted. _onCommitted clears the list when the turn passes on, and the flag counts
    // again.
    if (_hostsBots)
        return std::find(_hostedBots.begin(), _hostedBots.end(), seat) != _hostedBots.end();
    return _seats.at(static_cast<std::size_t>(seat)).bot;
}

// The pointer must be one handed out by getSeatUser, because it is read as a 32-bit id without a
// check. When several seats share an id the lowest seat is returned; null or an unknown id gives
// -1.
int AsyncGameEngine::getSeatOfUser(const void* user)
{
    if (!user)
        return -1;
    const auto id = *static_cast<const std::int32_t*>(user);
    std::lock_guard<std::mutex> lock(_seatsMutex);
    for (std::size_t i = 0; i < _seats.size(); ++i)
        if (_seats[i].playerId == id)
            return static_cast<int>(i);
    return -1;
}

// There is room for one listener, so a second call replaces the first.
void AsyncGameEngine::addErrorListener(std::function<void(std::error_code)> listener)
{
    _errorListener = std::move(listener);
}

void AsyncGameEngine::setReadyListener(std::function<void(bool)> listener)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _readyListener = std::move(listener);
}

void AsyncGameEngine::confirmGameOutcome()
{
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    _session->retry(
        [weak](const std::function<async::AsyncSession::DidRetry()>&) {
            auto self = weak.lock();
            if (self && self->_session && self->_session->gameInterface)
                self->_session->gameInterface->confirmGameOutcome(self->_gameId, self->_localSeat);
        },
        _retryDelay.count(), _retryAttempts);
}

// These are the bytes last given to _sendCommit. They are stored before sending, so they do not
// show that the service accepted them.
std::string AsyncGameEngine::lastCommittedState() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lastCommitted;
}

// ---------------------------------------------------------------- live play

int AsyncGameEngine::_playerCount() const { return _gameBox ? _gameBox->options().nbrPlayers : 0; }

int AsyncGameEngine::_seatCount() const
{
    std::lock_guard<std::mutex> lock(_seatsMutex);
    return static_cast<int>(_seats.size());
}

std::vector<PlayerInfo> AsyncGameEngine::_playersForRules() const
{
    std::vector<PlayerInfo> players;
    std::lock_guard<std::mutex> lock(_seatsMutex);
    // Uses _seats.size() directly because _seatCount would lock _seatsMutex a second time on the
    // same thread. With a four-player box and two known seats the rules get ids 0 to 3, the last
    // two with empty names.
    const int count = std::max(_playerCount(), static_cast<int>(_seats.size()));
    for (int i = 0; i < count; ++i) {
        PlayerInfo info;
        info.id = i;
        info.name = static_cast<std::size_t>(i) < _seats.size() ? _seats[i].name : std::string();
        players.push_back(info);
    }
    return players;
}

// Builds a separate rules engine and leaves _rules untouched, so a caller can replay into it first
// and install it afterwards. The predicate captures this as a plain pointer, so the rules must not
// outlive the engine.
std::unique_ptr<ServerRulesEngine> AsyncGameEngine::_makeRules() const
{
    if (!_gameBox)
        fail(kGameNotStarted, "no game box");
    const int localSeat = _localSeat;
    auto rules = std::make_unique<ServerRulesEngine>(
        _gameBox, [localSeat](const Player& player) { return player.seat() == localSeat; });
    rules->setHasLeftGamePredicate([this](const Player& player) { return hasPlayerLeft(player); });
    return rules;
}

void AsyncGameEngine::_reportError(const std::error_code& code)
{
    if (_errorListener)
        _errorListener(code);
}

void AsyncGameEngine::_applyAction(const pb::GameEvent& action, unsigned player)
{
    try {
        // Only a seat this client plays, and only while the rules are here.
        const bool ours = static_cast<int>(player) == _localSeat || (_botManager && _botManager->isBot(player));
        if (!_rules || _actingSeat < 0 || !ours)
            fail(kNotYourTurn,
                 "action for seat " + std::to_string(player) + " while seat " + std::to_string(_actingSeat) + " acts");
        // The order matters: apply throws when the rules refuse the action, so a refused action
        // never enters the replay record. Recording must also precede _handleServerEvents, which
        // may commit the turn and copies the record into that commit.
        auto events =
            _rules->apply(GameEventToServer::adopt(std::make_unique<pb::GameEvent>(action)), static_cast<int>(player));
        recordReplayAction(*_replayRecord, action, static_cast<int>(player), _actingSeat);
        _handleServerEvents(std::move(events));
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(error) << "AsyncGameEngine - action refused: " << e.what();
        _reportError(e.code());
    }
}

// Sends the events of one applied action on their way and finds the seat that acts next. If
// several events wait for a player, the last one decides; if none does, nothing is committed and
// the acting seat stays as it was.
void AsyncGameEngine::_handleServerEvents(ServerRulesEngine::Events events)
{
    int nextSeat = -1;
    pb::BatchEvents batch;
    for (auto& event : events) {
        // Decoding and copying into the batch have to happen before _dispatch, which takes the
        // event away.
        if (_rules && isWaitingForPlayerEvent(*event))
            nextSeat = decodeWaitingForPlayer(*event).first;
        if (_rules && isEndOfGameOutcomeEvent(*event))
            _reportGameOver(*event);
        *batch.add_event() = *event->message();
        _dispatch(std::move(event), true);
    }
    // Multicasting comes before the commit because it raises _reactionIndex, and the commit stores
    // that number as next_reaction_index. In the other order, a client that had received this
    // batch would be one ahead of the commit and resumeFromState would refuse it.
    _multicastEvents(batch);
    if (nextSeat >= 0)
        _commitTurn(nextSeat);
}

// Hosted bots get a copy whether or not the event is visible, since they follow the whole game;
// the listener gets the original, and only when it is visible.
void AsyncGameEngine::_dispatch(std::unique_ptr<GameEventToClient> event, bool visible)
{
    if (_botManager)
        _botManager->receiveEventFromServer(
            GameEventToClient::adopt(std::make_unique<pb::GameEvent>(*event->message())));
    if (visible && _eventListener)
        _eventListener(std::move(event));
}

// Shows and multicasts events without looking for the next seat, for use while a game is being
// started. The callers of _startNewGame set the acting seat themselves and commit later where they
// need to.
void AsyncGameEngine::_publishEvents(ServerRulesEngine::Events events)
{
    pb::BatchEvents batch;
    for (auto& event : events) {
        *batch.add_event() = *event->message();
        _dispatch(std::move(event), true);
    }
    _multicastEvents(batch);
}

// Stamps the batch with the current _reactionIndex and then raises it, even when there is no
// interface to send through. The local seat and hosted bots are left out because _dispatch has
// served them: with four players, local seat 0 and a bot on seat 2, the recipients are 1 and 3.
void AsyncGameEngine::_multicastEvents(const pb::BatchEvents& batch)
{
    pb::AsyncMulticastData data;
    *data.mutable_action() = batch;
    data.set_reaction_index(_reactionIndex);
    const std::string bytes = serialise(data);
    std::vector<std::uint16_t> recipients;
    for (int seat = 0; seat < _playerCount(); ++seat)
        if (seat != _localSeat && !(_botManager && _botManager->isBot(static_cast<unsigned>(seat))))
            recipients.push_back(static_cast<std::uint16_t>(seat));
    if (_session && _session->inGameInterface)
        _session->inGameInterface->multicastData(_gameId, std::vector<char>(bytes.begin(), bytes.end()), recipients);
    ++_reactionIndex;
}

void AsyncGameEngine::onClientData(const cva::ClientDataRequest& message)
{
    if (message.game_id() != _gameId)
        return;
    pb::AsyncMulticastData data;
    if (!data.ParseFromString(message.data()))
        fail(kGameDataCorrupted, "multicast does not parse");
    // A client that holds the rules and an acting seat produces the events itself, so a batch from
    // elsewhere would describe a different course of the game.
    if (_rules && _actingSeat >= 0)
        fail(kMessageOutOfBand,
             "multicast from another client while seat " + std::to_string(_actingSeat) + " acts here");
    // Batches are taken strictly in order: at index 5 only a batch numbered 5 is accepted, and
    // then 6 is expected. A repeated or skipped batch is refused before any of its events is
    // shown.
    if (data.reaction_index() != _reactionIndex)
        fail(kMessageOutOfBand, "multicast " + std::to_string(data.reaction_index()) + " while " +
                                    std::to_string(_reactionIndex) + " expected");
    // Checked whole before anything is shown.
    for (const auto& event : data.action().event())
        validateServerEvent(event, _playerCount());
    ++_reactionIndex;
    for (const auto& event : data.action().event()) {
        auto e = GameEventToClient::adopt(std::make_unique<pb::GameEvent>(event));
        // The wait for this client's seat is shown once the turn is taken over.
        if (isWaitingForPlayerEvent(*e) && decodeWaitingForPlayer(*e).first == _localSeat)
            continue;
        _dispatch(std::move(e), true);
    }
}

// Creates the bot manager on first use and leaves it suspended, so that bots can receive the
// game's events before they act; the caller must call resumeBots afterwards. Calling it again for
// the same seat changes nothing and returns true. False means the seat is outside the game or
// there is no box.
bool AsyncGameEngine::hostBot(int seat)
{
    if (seat < 0 || seat >= _playerCount() || !_gameBox)
        return false;
    if (!_botManager) {
        // The engine owns the manager and the manager owns this callback, so a strong pointer here
        // would form a cycle and neither would be destroyed.
        std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
        _botManager = std::make_unique<BotManager>(
            [weak](std::unique_ptr<GameEventToServer> event, unsigned player) {
                if (auto self = weak.lock())
                    self->sendEventToServer(std::move(event), player);
            },
            _gameBox);
        _botManager->suspend();
    }
    if (!_botManager->isBot(static_cast<unsigned>(seat)))
        _botManager->addBot(static_cast<unsigned>(seat), BotManager::makeBot(3));
    // Keeps a copy of the hosted seats under _seatsMutex for isBotSeat, which must not touch the
    // manager itself.
    std::lock_guard<std::mutex> lock(_seatsMutex);
    _hostsBots = true;
    if (std::find(_hostedBots.begin(), _hostedBots.end(), seat) == _hostedBots.end())
        _hostedBots.push_back(seat);
    return true;
}

void AsyncGameEngine::resumeBots()
{
    if (_botManager)
        _botManager->resume();
}

// ---------------------------------------------------------------- new games, commits, takeover

void AsyncGameEngine::_snapshot()
{
    _rules->gameState().exportTo(*_replayRecord->mutable_game_state());
    _replayRecord->set_seed(_rules->getRandomSeed());
}

// Replaces the rules and publishes two batches, one for adding the players and one for the start,
// so _reactionIndex rises by two. Returns the seat the rules wait for, or -1 if they wait for
// nobody. It neither sets the acting seat nor commits.
int AsyncGameEngine::_startNewGame(int defaultFirst)
{
    _rules = _makeRules();
    _publishEvents(_rules->addPlayers(_playersForRules()));
    auto started = _rules->start(defaultFirst >= 0 ? defaultFirst : 0);
    int first = -1;
    // Looks for the waiting seat before publishing, because _publishEvents takes the events away.
    for (const auto& event : started)
        if (isWaitingForPlayerEvent(*event))
            first = decodeWaitingForPlayer(*event).first;
    _publishEvents(std::move(started));
    _snapshot();
    return first;
}

void AsyncGameEngine::onActionRequired(const cva::ActionRequiredRequest& message)
{
    if (message.game_id() != _gameId)
        return;
    async::OnlinePlayers players;
    try {
        players = async::OnlinePlayer::createList(message.players());
    } catch (const std::out_of_range&) {
        fail(kGameDataCorrupted, "action required names a seat beyond its players");
    }
    // An empty list means the message brought no seat data, so the known seats are kept.
    if (!players.empty()) {
        assignSeats(this, players);
    }
    if (!message.state().empty()) {
        resumeFromState(message.state(), _localSeat);
        return;
    }
    // No state yet: this client starts the game and hands it to whoever the
    // rules wait for first (itself when that is its own seat).
    const int first = _startNewGame(_localSeat);
    // _commitTurn compares the next seat with _actingSeat and the commit is sent in its name, so
    // it must be set first. With local seat 0, a first seat of 2 passes the turn on, while a first
    // seat of 0, or none, gives a commit that stays with this client.
    _actingSeat = _localSeat;
    _commitTurn(first >= 0 ? first : _localSeat);
}

// Without rules only the multicast count, the replay and the options are filled in. The replay is
// what a takeover rebuilds the game from; the turn, scores and combo are read from the present
// state.
void AsyncGameEngine::_fillCommitData(pb::AsyncCommitData& data)
{
    data.set_next_reaction_index(_reactionIndex);
    *data.mutable_client_replay() = *_replayRecord;
    if (_gameBox)
        _gameBox->options().toMessage(*data.mutable_game_options());
    if (!_rules)
        return;
    GameState& state = _rules->gameState();
    if (Player* current = state.currentPlayer()) {
        data.set_current_player_id(static_cast<std::uint32_t>(current->seat()));
        if (!current->liveCombos().empty())
            current->liveCombos().back()->comboId().toPb(*data.mutable_current_combo_id());
    }
    data.set_current_turn(static_cast<std::uint32_t>(state.turn()));
    // A missing player still adds a zero, so that the position in the list remains the seat
    // number.
    for (const auto& player : state.players())
        data.add_current_player_score(player ? player->getCoins() : 0);
    if (auto statistics = state.getStatistics())
        statistics->toMessage(*data.mutable_game_statistics());
}

// Decides what a change of turn means for this client. Take local seat 0 with a hosted bot on seat
// 2: from 0 to 0 sends a commit marked selfy; from 2 to 2 sends nothing; from 0 to 2 sends a
// commit but keeps the rules here; from 0 to 1 passes the turn, and the rules go once the service
// has accepted it.
void AsyncGameEngine::_commitTurn(int nextSeat)
{
    pb::AsyncCommitData data;
    _fillCommitData(data);
    bool passes = true;
    if (nextSeat == _actingSeat) {
        if (_actingSeat != _localSeat)
            return; // a hosted computer player keeps the turn
        data.set_selfy(true);
        passes = false;
    }
    pb::AsyncSummaryData summary;
    summary.set_current_turn(data.current_turn());
    if (data.has_current_combo_id())
        *summary.mutable_current_combo_id() = data.current_combo_id();
    // A turn that passes to a seat this client plays too stays here: its
    // player may act at once, before the service could hand the turn back.
    const bool staysHere =
        passes && (nextSeat == _localSeat || (_botManager && _botManager->isBot(static_cast<unsigned>(nextSeat))));
    // Runs before _actingSeat changes, since the commit is sent in the name of the seat that just
    // acted. For a turn that stays here the last argument is false, which stops _onCommitted from
    // dropping the rules.
    _sendCommit(nextSeat, serialise(data), serialise(summary), passes && !staysHere);
    if (staysHere)
        _actingSeat = nextSeat;
}

// Counts commits under way, so the listener hears only the first start and the last end: two
// overlapping commits give one false and, after both are done, one true. The listener runs with
// _mutex held and must not call isReadyForAction, isSeatRobot or other methods that lock it.
void AsyncGameEngine::_setBusy(bool busy)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (busy && _busyCount++ == 0 && _readyListener)
        _readyListener(false);
    else if (!busy && _busyCount > 0 && --_busyCount == 0 && _readyListener)
        _readyListener(true);
}

void AsyncGameEngine::_sendCommit(int nextSeat, std::string state, std::string summary, bool passes)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lastCommitted = state;
        _failedCommit.reset();
    }
    _setBusy(true);
    const int count = std::max(_playerCount(), 1);
    PendingCommit commit;
    commit.seat = static_cast<std::uint16_t>(_actingSeat);
    // Lists all seats in turn order, beginning with the next one: with four players and next seat
    // 2 the list is 2, 3, 0, 1. A count of at least 1 keeps the remainder defined when there is no
    // box.
    for (int i = 0; i < count; ++i)
        commit.nextSeats.push_back(static_cast<std::uint16_t>((nextSeat + i) % count));
    commit.state = std::move(state);
    commit.summary = std::move(summary);
    commit.passes = passes;
    _transmitCommit(std::move(commit));
}

// Sends a commit and repeats it on failure, up to the set number of attempts. All attempts share
// one unchanging copy, so later moves cannot alter what is sent. It does not touch the busy count,
// which lets retry use it for a commit that is already counted.
void AsyncGameEngine::_transmitCommit(PendingCommit commit)
{
    const std::int64_t gameId = _gameId;
    const int attempts = _retryAttempts;
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    auto shared = std::make_shared<const PendingCommit>(std::move(commit));
    _session->retry(
        [weak, gameId, shared](const std::function<async::AsyncSession::DidRetry()>& retry) {
            auto self = weak.lock();
            if (!self || !self->_session->inGameInterface)
                return;
            // The retry function arrives by reference, while the answer to the commit may come
            // after this call has returned, so the callback needs its own copy.
            std::function<async::AsyncSession::DidRetry()> again = retry;
            self->_session->inGameInterface->commitAction(
                gameId, shared->seat, shared->state, shared->summary, shared->nextSeats,
                [weak, shared, again](const std::error_code& e) {
                    auto engine = weak.lock();
                    if (!engine)
                        return;
                    // Calling again() is what schedules the next attempt. Once one is scheduled,
                    // the outcome is left to that attempt's callback; only when no attempt remains
                    // is the commit kept for retry and the error reported.
                    if (e && again() == async::AsyncSession::RetryScheduled) {
                        BOOST_LOG_TRIVIAL(warning) << "AsyncGameEngine - commit failed, retrying: " << e.message();
                        return;
                    }
                    if (e) {
                        std::lock_guard<std::mutex> lock(engine->_mutex);
                        engine->_failedCommit = *shared;
                    }
                    engine->_onCommitted(e, shared->passes);
                });
        },
        _retryDelay.count(), attempts);
}

void AsyncGameEngine::retry()
{
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    // The commits' own thread sends it, as it sent the first time.
    _session->post([weak](const std::error_code&) {
        auto self = weak.lock();
        if (!self)
            return;
        std::optional<PendingCommit> pending;
        {
            std::lock_guard<std::mutex> lock(self->_mutex);
            // Swapping takes the commit out under the lock, so two quick calls to retry send it
            // once; the second finds nothing.
            pending.swap(self->_failedCommit);
        }
        if (!pending)
            return;
        BOOST_LOG_TRIVIAL(info) << "AsyncGameEngine - sending the refused commit again";
        self->_transmitCommit(std::move(*pending));
    });
}

// On an error it returns before _setBusy(false), so the engine stays busy, and not ready for an
// action, until a commit sent again through retry succeeds.
void AsyncGameEngine::_onCommitted(const std::error_code& error, bool passes)
{
    if (error) {
        // Not stored by the service: the rules and the turn stay here.
        BOOST_LOG_TRIVIAL(error) << "AsyncGameEngine - commit failed: " << error.message();
        _reportError(error);
        return;
    }
    // Once the turn has gone to another client, this one gives up the acting seat, the bots and
    // the rules. From then on onClientData accepts multicasts and onActionRequired can bring the
    // turn back.
    if (passes) {
        _actingSeat = -1;
        {
            std::lock_guard<std::mutex> lock(_seatsMutex);
            _hostsBots = false;
            _hostedBots.clear();
        }
        _botManager.reset();
        _rules.reset();
    }
    // Comes last so that a listener told the engine is ready finds the handover complete.
    _setBusy(false);
}

void AsyncGameEngine::_loadCommitData(const pb::AsyncCommitData& data)
{
    if (data.game_options().has_rules_version() && !hasNoUnknownFields(data.game_options().rules_version()))
        fail(kBadVersion, "rules version with unknown fixes");
    *_replayRecord = data.client_replay();
}

// Takes over the game for a seat from a committed state: the local seat, or a bot's seat when
// called by HotSwapBot. Commits that tell this client nothing new are passed over; the rest are
// checked in full before the rules, the replay record or the acting seat change.
void AsyncGameEngine::resumeFromState(const std::string& state, int seat)
{
    pb::AsyncCommitData data;
    if (!data.ParseFromString(state))
        fail(kGameDataCorrupted, "committed state does not parse");
    // A selfy commit was sent by the local seat to itself. With _reactionIndex at 7, one that
    // gives 7 is already known and ignored, while one that gives 8 is refused, because it counts a
    // multicast this client has not seen.
    if (data.selfy() && seat == _localSeat) {
        if (_reactionIndex >= data.next_reaction_index())
            return; // this client's own last commit
        fail(kMessageOutOfBand, "own commit newer than this client");
    }
    // This client already acts for the seat, past the commit it was sent.
    if (_rules && _actingSeat == seat && data.next_reaction_index() <= _reactionIndex)
        return;
    if (seat < 0 || seat >= _playerCount())
        fail(kGameDataCorrupted, "takeover for seat " + std::to_string(seat) + " outside the game");
    if (!data.has_client_replay())
        fail(kGameDataCorrupted, "commit without replay");
    validateReplay(data.client_replay(), _playerCount());
    if (data.has_game_statistics())
        validateStatistics(data.game_statistics(), _playerCount());
    // The count must match exactly. A higher number means this client missed multicasts and its
    // screen is behind; a lower one means the commit is older than what has been shown.
    if (data.next_reaction_index() != _reactionIndex)
        fail(kMessageOutOfBand, "commit after " + std::to_string(data.next_reaction_index()) + " multicasts, " +
                                    std::to_string(_reactionIndex) + " seen here");
    if (data.game_options().has_rules_version() && !hasNoUnknownFields(data.game_options().rules_version()))
        fail(kBadVersion, "rules version with unknown fixes");
    // Rebuilt aside; swapped in only once the whole replay was accepted.
    auto previous = std::move(_replayRecord);
    // _replay reads the record from the member, so the new one has to be in place before the
    // replay; the old one is kept to be put back if the replay throws.
    _replayRecord = std::make_unique<pb::ClientReplay>(data.client_replay());
    auto rules = _makeRules();
    try {
        _replay(*rules, false);
    } catch (...) {
        _replayRecord = std::move(previous);
        throw;
    }
    _rules = std::move(rules);
    _actingSeat = seat;
}

// Rebuilds the game in the given rules from _replayRecord and passes the events on without
// multicasting them, so _reactionIndex does not move. Bots must be hosted before this runs, or
// they miss the events.
void AsyncGameEngine::_replay(ServerRulesEngine& rules, bool visible)
{
    const int localSeat = _localSeat;
    std::shared_ptr<GameStatistics> statistics;
    // Every event goes to the hosted computer players (they need the whole
    // state); the screen gets everything, or only the final wait.
    auto events = replayGame(rules, *_replayRecord, _playersForRules(), localSeat, true, statistics);
    std::unique_ptr<GameEventToClient> lastWait;
    for (auto& event : events) {
        if (visible) {
            _dispatch(std::move(event), true);
            continue;
        }
        // The wait is copied before _dispatch takes the event. Each later wait overwrites it, so
        // the listener is asked once, for the present position, after the bots have received
        // everything.
        if (isWaitingForPlayerEvent(*event))
            lastWait = GameEventToClient::adopt(std::make_unique<pb::GameEvent>(*event->message()));
        _dispatch(std::move(event), false);
    }
    if (lastWait && _eventListener)
        _eventListener(std::move(lastWait));
}

// Starts a new game from a report on the one client responsible for it: the one whose turn it is,
// or the active player hosting a bot on that turn. With active seat 0 and turn 2, client 0 hosts
// seat 2 and starts, while the others return and wait for the multicasts.
void AsyncGameEngine::startFromReport(const async::StatusReport& report, int localSeat)
{
    setGameId(report.gameId);
    _localSeat = localSeat;
    const int turn = report.turnIndex;
    const int active = report.activePlayerIndex;
    const bool hosted = localSeat == active && turn != localSeat && hostBot(turn);
    // Started by one client only: a second start would multicast a second
    // beginning to the others.
    if (turn != localSeat && !hosted)
        return;
    const int first = _startNewGame(active >= 0 ? active : turn);
    _actingSeat = turn;
    if (hosted)
        resumeBots();
    _commitTurn(first >= 0 ? first : turn);
}

// Picks up a running game from a report, unlike resumeFromState without needing to have followed
// it: the multicast count is taken from the commit instead of being compared with it.
void AsyncGameEngine::resumeFromReport(const async::StatusReportWithState& report)
{
    // The departed seats are marked before the replay because the rules ask hasPlayerLeft while it
    // runs.
    for (auto seat : report.left)
        setPlayerLeft(seat, true);
    pb::AsyncCommitData data;
    if (!data.ParseFromString(report.state) || !data.has_client_replay())
        fail(kGameDataCorrupted, "reported state does not parse");
    validateReplay(data.client_replay(), _playerCount());
    setGameId(report.gameId);
    if (report.configuration && report.configuration->gameMode == async::AsyncGameConfig::RealTime &&
        _session->presenceInterface)
        _session->presenceInterface->resumeSyncGame(_gameId);
    // Continues the count where the commit left off, so the next multicast from the acting client
    // carries the expected number.
    _reactionIndex = data.next_reaction_index();
    _loadCommitData(data);
    const int turn = report.turnIndex;
    const int active = report.activePlayerIndex;
    // The bot is hosted before the replay so that it sees the whole game, and resumed only after
    // the rules and the acting seat are set, since _applyAction refuses actions without them.
    const bool hosted = _localSeat == active && turn != _localSeat && hostBot(turn);
    auto rules = _makeRules();
    _replay(*rules, true);
    // Only the active client keeps the rebuilt rules. For the others they served to produce the
    // events for the screen and are discarded on return.
    if (_localSeat == active) {
        _actingSeat = turn;
        _rules = std::move(rules);
    }
    if (hosted)
        resumeBots();
}

void AsyncGameEngine::_reportGameOver(const GameEvent& event)
{
    const auto& outcome = event.message()->GetExtension(pb::EndOfGameOutcomeEvent::extensionID).end_of_game_outcome();
    const int count = _playerCount();
    // Scores are indexed by player id and start at zero, so a player without a result still has an
    // entry, and results for ids outside the game are left out.
    std::vector<std::pair<std::int16_t, std::int16_t>> scores(static_cast<std::size_t>(std::max(count, 0)));
    for (const auto& result : outcome.player_outcomes())
        if (result.player_id() >= 0 && result.player_id() < count)
            scores[result.player_id()] = {static_cast<std::int16_t>(result.score()),
                                          static_cast<std::int16_t>(result.ranking())};
    std::weak_ptr<AsyncGameEngine> weak = shared_from_this();
    // The commit data is collected when the posted work runs, so it reflects the record and state
    // at that time; the scores were copied beforehand because the event does not live that long.
    _session->post([weak, scores](const std::error_code&) {
        auto self = weak.lock();
        if (!self || !self->_session->inGameInterface)
            return;
        pb::AsyncCommitData data;
        self->_fillCommitData(data);
        async::GameOverInfo info;
        info.isRanked =
            self->_gameRecord && self->_gameRecord->configuration && self->_gameRecord->configuration->rated;
        info.data = serialise(data);
        info.finalScores = scores;
        self->_session->inGameInterface->gameOver(self->_gameId, info);
    });
}

// ---------------------------------------------------------------- the factory's entry

void registerAsyncGameEngine(std::shared_ptr<async::AsyncSession> session)
{
    GameEngineProvider provider;
    // An engine made this way has no report and no seats: its id is -1, the registry does not list
    // it, and getLocalSeats is empty for the negative seat. startFromReport or resumeFromReport
    // gives it its game id later. The provider shares ownership of the session, which lives at
    // least as long as the provider.
    provider.create = [session](const std::shared_ptr<Game>& game) -> std::shared_ptr<GameEngine> {
        return AsyncGameEngine::create(session, game, game ? game->getGameBoxShared() : nullptr, -3, {}, nullptr);
    };
    GameEngineFactory::registerProvider(PlayMode::Online, std::move(provider));
}

} // namespace kvdm

namespace kvapp {

// Lets this client play a bot's seat in a game it already has open. The bot is hosted first, still
// suspended, so that the replay in resumeFromState reaches it, and resumed afterwards. If no
// engine for the game uses this session, or the seat is outside the game, nothing happens.
void HotSwapBot::operator()(std::int64_t gameId, std::uint16_t seat, std::shared_ptr<async::AsyncSession> session,
                            const std::string& state) const
{
    auto* engine = kvdm::AsyncGameEngine::findByGameId(gameId, session.get());
    if (engine && engine->hostBot(seat)) {
        try {
            kvdm::readingGameData([&] { engine->resumeFromState(state, seat); });
        } catch (const std::system_error& e) {
            BOOST_LOG_TRIVIAL(error) << "HotSwapBot - state refused for seat " << seat << ": " << e.what();
        }
        engine->resumeBots();
    }
    session.reset();
}

} // namespace kvapp
