/*
 * Runs a local network game in which the rules move from device to device with the turn. A move of
 * the local seat is posted to the task thread, applied, recorded in the replay, shown, sent as a
 * batch of events and, when a wait names a seat, closed with a commit. Receivers show and count
 * the batches and take a commit when its count matches theirs. The device named next replays the
 * commit to get its own rules, while the sender drops its copy. Rules, replay, batch count and
 * last commit are worked on in the task thread.
 */
#include "kvlocalengine/LocalGameEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameDataReading.h"
#include "kvdm/GameOptions.h"
#include "kvlocalengine/GameReplay.h"
#include "kvdm/GameState.h"
#include "kvdm/GameStatistics.h"

#include <vrnlocal/LocalService.h>

#include <boost/log/trivial.hpp>

#include <string>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"
#include "localGame.pb.h"

namespace kvdm {

namespace {

[[noreturn]] void fail(int code, const std::string& what) { throw std::system_error(make_error_code(code), what); }

LocalGameEngine::Bytes serialise(const google::protobuf::MessageLite& message)
{
    LocalGameEngine::Bytes bytes(message.ByteSizeLong());
    if (!message.SerializeToArray(bytes.data(), static_cast<int>(bytes.size())))
        fail(kGameCorrupted, "cannot serialise game data");
    return bytes;
}

} // namespace

std::shared_ptr<LocalGameEngine> LocalGameEngine::create(VRN::LocalService* service)
{
    return std::shared_ptr<LocalGameEngine>(new LocalGameEngine(service));
}

LocalGameEngine::LocalGameEngine(VRN::LocalService* service)
    : _service(service), _replay(std::make_unique<pb::ClientReplay>()),
      _taskThread(ThreadManager::start("LocalGameEngine"))
{}

LocalGameEngine::~LocalGameEngine()
{
    // Queued tasks still run, with every member alive, before the thread is joined.
    _taskThread.reset();
}

// ---------------------------------------------------------------- threads

template <typename F>
void LocalGameEngine::_runOnTask(F&& work)
{
    // std::ref avoids a copy, and callers capture locals by reference; both hold only because
    // runAndWait returns after the work is done. A listener called on the task thread may call
    // back into methods such as snapshot(), since the work then runs at once instead of waiting
    // for itself.
    if (!_taskThread->runAndWait(std::ref(work))) {
        // The task thread is gone; nothing else touches the rules any more.
        work();
    }
}

void LocalGameEngine::_post(std::function<void()> work)
{
    if (!_taskThread->post(std::move(work)))
        BOOST_LOG_TRIVIAL(error) << "LocalGameEngine - task thread ended, work dropped";
}

void LocalGameEngine::_reportError(const std::error_code& code)
{
    if (_errorListener)
        _errorListener(code);
}

void LocalGameEngine::_deliver(std::unique_ptr<GameEventToClient> event)
{
    if (_eventListener)
        _eventListener(std::move(event));
}

// Having rules is not enough: a device that loaded a commit keeps rules while another seat plays.
// The test for 0 or more keeps a seat that was never set from acting.
bool LocalGameEngine::_isActing() const { return _rules && _actingSeat >= 0 && _actingSeat == _localSeat.load(); }

int LocalGameEngine::_playerCount() const { return _gameBox ? _gameBox->options().nbrPlayers : 0; }

// ---------------------------------------------------------------- engine interface

void LocalGameEngine::setGameBox(std::shared_ptr<GameBox> box)
{
    _runOnTask([this, &box] {
        // Stored atomically because getGameOptions and getGameBoxOptions load it on the caller's
        // thread, outside the task thread.
        std::atomic_store(&_gameBox, box);
        const int n = box ? box->options().nbrPlayers : 0;
        // Each seat starts with 0 actions seen. validateReplay asks for exactly one entry per
        // player, so without these the other devices would refuse the commits sent from here.
        for (int i = 0; i < n; ++i)
            _replay->add_player_last_action_index(0);
    });
}

void LocalGameEngine::setRandomSeed(int seed)
{
    _runOnTask([this, seed] {
        if (_rules)
            _rules->setRandomSeed(static_cast<uint32_t>(seed));
    });
}

GameOptions* LocalGameEngine::getGameOptions()
{
    // Answers from the atomic mirror and box without waiting for the task thread. The result is
    // null again after the turn passes, because _sendCommit then drops the rules.
    auto box = std::atomic_load(&_gameBox);
    return _hasRules && box ? box->getOptions().get() : nullptr;
}

std::shared_ptr<GameOptions> LocalGameEngine::getGameBoxOptions()
{
    auto box = std::atomic_load(&_gameBox);
    return _hasRules && box ? box->getOptions() : nullptr;
}

void LocalGameEngine::start()
{
    requestInitialState();
    _runOnTask([this] { _startNewGame(); });
}

void LocalGameEngine::restoreGameState(const pb::GameState& state)
{
    _runOnTask([this, &state] {
        auto box = _gameBox;
        if (!box)
            return;
        // Restored aside first: if the state is refused by an exception, the rules held before
        // stay in place. The predicate accepts every player here, where _makeRules accepts only
        // the local seat.
        auto rules = std::make_unique<ServerRulesEngine>(box, [](const Player&) { return true; });
        rules->restoreGameState(state);
        _rules = std::move(rules);
        _hasRules = true;
    });
}

void LocalGameEngine::exportGameState(pb::GameState* state)
{
    if (!state)
        return;
    _runOnTask([this, state] {
        if (_rules)
            _rules->gameState().exportTo(*state);
    });
}

std::vector<int> LocalGameEngine::getLocalSeats()
{
    const int seat = _localSeat;
    if (seat == -1)
        return {};
    return {seat};
}

void LocalGameEngine::addErrorListener(std::function<void(std::error_code)> listener)
{
    _runOnTask([this, &listener] { _errorListener = std::move(listener); });
}

void LocalGameEngine::requestStatistics(StatisticsCallback callback)
{
    if (!callback)
        return;
    std::shared_ptr<GameStatistics> statistics;
    _runOnTask([this, &statistics] {
        if (_rules)
            statistics = _rules->gameState().getStatistics();
    });
    callback(statistics);
}

void LocalGameEngine::setLocalSeat(int seat) { _localSeat = seat; }

void LocalGameEngine::setCommitListener(std::function<void()> listener)
{
    _runOnTask([this, &listener] { _commitListener = std::move(listener); });
}

void LocalGameEngine::_committed()
{
    if (_commitListener)
        _commitListener();
}

void LocalGameEngine::setEventListener(EventListener listener)
{
    _runOnTask([this, &listener] { _eventListener = std::move(listener); });
}

LocalGameEngine::Snapshot LocalGameEngine::snapshot()
{
    Snapshot out;
    _runOnTask([this, &out] {
        out.hasRules = _rules != nullptr;
        out.actingSeat = _actingSeat;
        out.packetIndex = _packetIndex;
        out.replayActions = _replay->action_size();
        pb::KV2Commit commit;
        if (!_committedBytes.empty() &&
            commit.ParseFromArray(_committedBytes.data(), static_cast<int>(_committedBytes.size()))) {
            out.turn = static_cast<int>(commit.current_turn());
            out.commitActions = commit.client_replay().action_size();
        }
        out.committedBytes = _committedBytes;
    });
    return out;
}

// ---------------------------------------------------------------- rules

std::vector<PlayerInfo> LocalGameEngine::_addPlayersToRules() const
{
    std::vector<PlayerInfo> players;
    int index = 0;
    for (const auto& player : _service->getSeatPlayers()) {
        if (!player)
            continue;
        PlayerInfo info;
        info.id = index++;
        info.name = player->getName();
        players.push_back(info);
    }
    return players;
}

ServerRulesEngine::PlayerPredicate LocalGameEngine::_serviceHasLeft() const
{
    VRN::LocalService* service = _service;
    // Asks the service anew at each call, so a player who disconnects later counts as left from
    // then on. A seat outside the list or without a player counts as left too. The lambda holds
    // the service, not the engine.
    return [service](const Player& player) {
        const auto seats = service->getSeatPlayers();
        const int seat = player.seat();
        if (seat < 0 || static_cast<size_t>(seat) >= seats.size() || !seats[static_cast<size_t>(seat)])
            return true;
        return !seats[static_cast<size_t>(seat)]->isConnected();
    };
}

std::unique_ptr<ServerRulesEngine> LocalGameEngine::_makeRules(ServerRulesEngine::PlayerPredicate hasLeft) const
{
    if (!_gameBox)
        fail(kGameNotStarted, "no game box");
    const std::atomic<int>* localSeat = &_localSeat;
    auto rules = std::make_unique<ServerRulesEngine>(
        _gameBox, [localSeat](const Player& player) { return player.seat() == localSeat->load(); });
    rules->setHasLeftGamePredicate(std::move(hasLeft));
    return rules;
}

// Publishes two batches, the players and then the opening events, numbered 0 and 1 in a fresh
// game, so the first commit says that 2 batches came before it. The commit goes last because it
// carries the state after start(), and _handleCommit on the other devices compares that 2 with
// what they counted.
void LocalGameEngine::_startNewGame()
{
    _rules = _makeRules(_serviceHasLeft());
    _hasRules = true;
    _publishEvents(_rules->addPlayers(_addPlayersToRules()));
    const int localSeat = _localSeat;
    auto started = _rules->start(localSeat >= 0 ? localSeat : 0);
    int first = -1;
    for (const auto& e : started)
        if (isWaitingForPlayerEvent(*e))
            first = decodeWaitingForPlayer(*e).first;
    _publishEvents(std::move(started));
    _rules->gameState().exportTo(*_replay->mutable_game_state());
    _replay->set_seed(_rules->getRandomSeed());
    // The starting device acts until it hands the game to the first player;
    // when that is its own seat it keeps the rules.
    _actingSeat = localSeat;
    // Without a wait seat 0 begins. With local seat 0 and first seat 1 the commit passes the turn
    // and the rules are dropped; with first seat 0 they stay.
    const int next = first >= 0 ? first : 0;
    pb::KV2Commit commit;
    _fillCommit(commit);
    commit.set_next_player(static_cast<uint32_t>(next));
    _sendCommit(commit, next != _actingSeat);
    _actingSeat = next;
}

void LocalGameEngine::sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player)
{
    if (!event || !event->message())
        return;
    // Copied because the action outlives this call on another thread, and shared because
    // std::function needs a closure that can be copied. Refusals reach the error listener, not the
    // caller.
    auto copy = std::make_shared<pb::GameEvent>(*event->message());
    event.reset();
    _post([this, copy, player] { _applyAction(copy, player); });
}

void LocalGameEngine::_applyAction(const std::shared_ptr<pb::GameEvent>& action, unsigned player)
{
    // Checked when the task runs, not when it was posted: if two moves are queued and the first
    // passes the turn, the second finds no rules here and is refused with kNotYourTurn. The catch
    // also keeps a refusal from ending the task thread.
    try {
        // Only this device's own seat, and only while it acts, may move.
        if (!_isActing() || static_cast<int>(player) != _localSeat.load())
            fail(kNotYourTurn,
                 "action for seat " + std::to_string(player) + " while seat " + std::to_string(_actingSeat) + " acts");
        auto events =
            _rules->apply(GameEventToServer::adopt(std::make_unique<pb::GameEvent>(*action)), static_cast<int>(player));
        // Recorded after the rules accepted the action, so a refused one leaves no trace, and
        // before the events are handled, because the commit made there copies the replay and has
        // to contain this action.
        recordReplayAction(*_replay, *action, static_cast<int>(player), _actingSeat);
        _handleServerEvents(std::move(events));
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(error) << "LocalGameEngine::sendEventToServer - action refused: " << e.what();
        _reportError(e.code());
        // Tell the player again, so the client can act once more.
        if (_isActing())
            for (auto& wait : _rules->waitingForPlayer())
                _deliver(std::move(wait));
    }
}

// Each event is read and copied into the batch before _deliver takes it over. Without a wait in
// the list there is no commit: the batch is sent and counted, the rules stay, and the count runs
// ahead of the last commit until a wait comes.
void LocalGameEngine::_handleServerEvents(ServerRulesEngine::Events events)
{
    int nextSeat = -1;
    pb::BatchEvents batch;
    for (auto& e : events) {
        if (isWaitingForPlayerEvent(*e))
            nextSeat = decodeWaitingForPlayer(*e).first;
        if (isEndOfGameOutcomeEvent(*e))
            _service->setGameOver();
        *batch.add_event() = *e->message();
        _deliver(std::move(e));
    }
    _multicastEvents(batch);
    if (nextSeat >= 0) {
        pb::KV2Commit commit;
        _fillCommit(commit);
        commit.set_next_player(static_cast<uint32_t>(nextSeat));
        // _fillCommit needs the rules for the state, and _sendCommit drops them when the seat
        // changes, so the commit is filled first. _actingSeat changes last, since the comparison
        // needs the old seat.
        _sendCommit(commit, nextSeat != _actingSeat);
        _actingSeat = nextSeat;
    }
}

void LocalGameEngine::_publishEvents(ServerRulesEngine::Events events)
{
    pb::BatchEvents batch;
    for (auto& e : events) {
        *batch.add_event() = *e->message();
        _deliver(std::move(e));
    }
    _multicastEvents(batch);
}

void LocalGameEngine::_multicastEvents(const pb::BatchEvents& batch)
{
    pb::KV2LocalPacket packet;
    *packet.mutable_multicast()->mutable_events() = batch;
    // A batch carries the count before it, and even an empty batch is counted, as receivers count
    // each multicast they take. After batches 0, 1 and 2 the counter is 3.
    _service->sendOpaqueData(serialise(packet), static_cast<int32_t>(_packetIndex));
    ++_packetIndex;
}

void LocalGameEngine::_fillCommit(pb::KV2Commit& commit)
{
    commit.set_next_reaction_index(_packetIndex);
    if (_gameBox)
        _gameBox->options().toMessage(*commit.mutable_game_options());
    if (_rules) {
        GameState& state = _rules->gameState();
        if (Player* current = state.currentPlayer()) {
            commit.set_current_player_id(static_cast<uint32_t>(current->seat()));
            if (!current->liveCombos().empty())
                current->liveCombos().back()->comboId().toPb(*commit.mutable_current_combo_id());
        }
        commit.set_current_turn(static_cast<uint32_t>(state.turn()));
        for (const auto& player : state.players())
            commit.add_current_player_score(player ? player->getCoins() : 0);
        if (auto statistics = state.getStatistics())
            statistics->toMessage(*commit.mutable_game_statistics());
    }
    *commit.mutable_client_replay() = *_replay;
}

void LocalGameEngine::_sendCommit(const pb::KV2Commit& commit, bool turnPasses)
{
    pb::KV2LocalPacket packet;
    *packet.mutable_commit() = commit;
    // A commit takes the number of the next batch but does not use it up: only batches move the
    // counter.
    _service->sendOpaqueData(serialise(packet), static_cast<int32_t>(_packetIndex));
    // Kept without the packet around it, the form _handleCommit stores too, so that _stepOf can
    // recognise a repeat by comparing bytes.
    _committedBytes = serialise(commit);
    _service->setOpaqueState(_committedBytes);
    // The seat named next rebuilds its own rules from the commit. When the same seat goes on, the
    // rules stay and no replay is needed.
    if (turnPasses) {
        _rules.reset();
        _hasRules = false;
    }
    _committed();
}

// ---------------------------------------------------------------- received data

void LocalGameEngine::listenToService()
{
    std::weak_ptr<LocalGameEngine> weak = shared_from_this();
    _service->receiveOpaqueData([weak](const Bytes& bytes, uint32_t index) {
        if (auto self = weak.lock())
            self->_onOpaqueData(bytes, index);
    });
}

void LocalGameEngine::requestInitialState(const Bytes& fallback)
{
    std::weak_ptr<LocalGameEngine> weak = shared_from_this();
    _service->getOpaqueState([weak, fallback](const Bytes& bytes) {
        if (auto self = weak.lock())
            self->_onInitialState(bytes, fallback);
    });
}

void LocalGameEngine::_onInitialState(const Bytes& received, const Bytes& fallback)
{
    // On the service thread: the work goes to the task thread, the service
    // thread never waits for it.
    const Bytes& bytes = received.empty() ? fallback : received;
    if (!bytes.empty()) {
        _post([this, bytes] {
            // An exception leaving a task would end the task thread, so a refusal is logged and
            // reported here; the registration below happens either way.
            try {
                _loadCommittedState(bytes);
            } catch (const std::system_error& e) {
                BOOST_LOG_TRIVIAL(error) << "LocalGameEngine - committed state refused: " << e.what();
                _reportError(e.code());
            }
        });
    }
    // Registered after the load is queued, so that packets are handled on top of the loaded state.
    listenToService();
}

void LocalGameEngine::_onOpaqueData(const Bytes& bytes, uint32_t index)
{
    BOOST_LOG_TRIVIAL(debug) << "local receive opaque action: " << bytes.size();
    _post([this, bytes, index] {
        try {
            _handlePacket(bytes, index);
        } catch (const std::system_error& e) {
            BOOST_LOG_TRIVIAL(error) << "LocalGameEngine - packet refused: " << e.what();
            _reportError(e.code());
        }
    });
    // The next packet is asked for only now that this one is queued, which keeps packets in the
    // order they came.
    listenToService();
}

void LocalGameEngine::handlePacket(const Bytes& bytes)
{
    _runOnTask([this, &bytes] { _handlePacket(bytes); });
}

void LocalGameEngine::handlePacket(const Bytes& bytes, uint32_t index)
{
    _runOnTask([this, &bytes, index] { _handlePacket(bytes, index); });
}

void LocalGameEngine::loadCommittedState(const Bytes& bytes)
{
    _runOnTask([this, &bytes] { _loadCommittedState(bytes); });
}

LocalGameEngine::Bytes LocalGameEngine::committedState()
{
    Bytes out;
    _runOnTask([this, &out] { out = _committedBytes; });
    return out;
}

void LocalGameEngine::resync(const Bytes& bytes)
{
    _runOnTask([this, &bytes] { _loadCommittedState(bytes, true); });
}

void LocalGameEngine::resyncWithHost(std::function<void(bool)> done)
{
    std::weak_ptr<LocalGameEngine> weak = shared_from_this();
    _service->getOpaqueState([weak, done](const Bytes& bytes) {
        auto self = weak.lock();
        if (!self)
            return;
        // On the service thread: the task thread does the work.
        LocalGameEngine* engine = self.get();
        // A plain pointer, because a shared one kept by the task could be the last: the destructor
        // would then run on the thread it has to join. The destructor lets queued tasks finish
        // first, so the pointer stays valid while they run.
        engine->_post([engine, bytes, done] {
            bool taken = false;
            try {
                // The same commit as here: the game shown is that one already.
                if (!bytes.empty() && bytes != engine->_committedBytes) {
                    engine->_loadCommittedState(bytes, true);
                    taken = true;
                }
            } catch (const std::system_error& e) {
                BOOST_LOG_TRIVIAL(error) << "LocalGameEngine - the host's state refused: " << e.what();
                engine->_reportError(e.code());
            }
            // Also called, with false, when the state was refused, empty or the one held already.
            // Nothing is called for an engine that is already gone.
            if (done)
                done(taken);
        });
    });
}

void LocalGameEngine::_handlePacket(const Bytes& bytes, std::optional<uint32_t> index)
{
    readingGameData([&] { _readPacket(bytes, index); });
}

void LocalGameEngine::_readPacket(const Bytes& bytes, std::optional<uint32_t> index)
{
    pb::KV2LocalPacket packet;
    if (!packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        fail(kGameDataCorrupted, "packet does not parse");
    if (!_gameBox)
        fail(kMessageOutOfBand, "packet before the game is set up");
    // Decided before the test for acting, so that late packets already contained in a state taken
    // on rejoining are passed over, not refused, while this device acts.
    const Step step = index ? _stepOf(packet, *index) : Step::Apply;
    if (step == Step::PassOver) {
        BOOST_LOG_TRIVIAL(info) << "LocalGameEngine - packet " << *index << " is in the state held here already ("
                                << _packetIndex << " batches): passed over";
        return;
    }
    if (step == Step::BackToCommit) {
        BOOST_LOG_TRIVIAL(warning) << "LocalGameEngine - batch " << *index << " follows the last commit, "
                                   << _packetIndex << " were counted here: the game goes back to that commit";
        // Sets _packetIndex back to the commit's count, so the batch at hand then gets the number
        // it was sent with. The load can also give this device the turn, so acting has to be
        // tested afterwards.
        _loadCommittedState(_committedBytes, true);
    }
    // While this device acts nobody else may speak for the game.
    if (_isActing())
        fail(kMessageOutOfBand, "packet from another device while seat " + std::to_string(_actingSeat) + " acts here");
    if (packet.has_multicast())
        _handleMulticast(packet.multicast());
    else if (packet.has_commit())
        _handleCommit(packet.commit());
}

std::optional<uint32_t> LocalGameEngine::_committedIndex() const
{
    pb::KV2Commit held;
    if (_committedBytes.empty() ||
        !held.ParseFromArray(_committedBytes.data(), static_cast<int>(_committedBytes.size())))
        return std::nullopt;
    return held.next_reaction_index();
}

// Two ways a device and the others can count the game's batches apart
// after someone left and came back. A device that took the host's state on
// rejoining can then be handed the batches and the commit that made that
// state: counting or showing them again would put it ahead of the others.
// And a device that counted the batch of a player who left before its
// commit went out sees that player go on from the last commit: what it
// counted since that commit never happened for the others.
// A batch's index only serves these two cases. A peer's client may send
// none, and the host then relays 0 (also the count of a game's first
// batch, which no commit precedes): such a batch is taken as it comes.
LocalGameEngine::Step LocalGameEngine::_stepOf(const pb::KV2LocalPacket& packet, uint32_t index) const
{
    const std::optional<uint32_t> held = _committedIndex();
    if (!held)
        return Step::Apply;
    if (packet.has_multicast()) {
        // Example with a held commit that counts 12 batches and 14 counted here: batch 14 is new
        // and applied, batch 5 is in the commit and passed over, batch 12 is the first after the
        // commit and brings the game back to it. If this device acts, batch 12 is left to
        // _readPacket, which refuses it.
        if (index == 0 || index >= _packetIndex)
            return Step::Apply;
        if (index < *held)
            return Step::PassOver;
        return index == *held && !_isActing() ? Step::BackToCommit : Step::Apply;
    }
    if (!packet.has_commit())
        return Step::Apply;
    const pb::KV2Commit& commit = packet.commit();
    // A commit with fewer batches than the held one is older. Otherwise only an identical one is
    // passed over; a different one goes on to the checks of _handleCommit.
    if (commit.has_next_reaction_index() && commit.next_reaction_index() < *held)
        return Step::PassOver;
    return serialise(commit) == _committedBytes ? Step::PassOver : Step::Apply;
}

void LocalGameEngine::_handleMulticast(const pb::KV2Multicast& multicast)
{
    const int count = _playerCount();
    // Every event is checked before the first is shown or the batch is counted, so a bad third
    // event does not leave two shown.
    for (const auto& event : multicast.events().event())
        validateServerEvent(event, count);
    ++_packetIndex;
    const int localSeat = _localSeat;
    for (const auto& event : multicast.events().event()) {
        auto e = GameEventToClient::adopt(std::make_unique<pb::GameEvent>(event));
        // The wait for this device's seat is shown once the turn is taken over.
        if (isWaitingForPlayerEvent(*e) && decodeWaitingForPlayer(*e).first == localSeat)
            continue;
        if (isEndOfGameOutcomeEvent(*e))
            _service->setGameOver();
        _deliver(std::move(e));
    }
}

void LocalGameEngine::_validateCommit(const pb::KV2Commit& commit)
{
    const int count = _playerCount();
    // Compared as 64-bit numbers: cast to int, a seat of 4294967295 would become -1 and pass as
    // smaller than the count. Without a game box the count is 0 and every commit is refused.
    if (!commit.has_next_player() || static_cast<int64_t>(commit.next_player()) >= count)
        fail(kGameDataCorrupted, "commit names an unknown next seat");
    if (commit.has_current_player_id() && static_cast<int64_t>(commit.current_player_id()) >= count)
        fail(kGameDataCorrupted, "commit names an unknown current seat");
    if (!commit.has_client_replay())
        fail(kGameDataCorrupted, "commit without replay");
    validateReplay(commit.client_replay(), count);
    if (commit.has_game_statistics())
        validateStatistics(commit.game_statistics(), count);
}

void LocalGameEngine::_handleCommit(const pb::KV2Commit& commit)
{
    _validateCommit(commit);
    // With 3 batches counted here, a commit that says 4 means one batch is missing; taking it
    // would leave the events shown behind the state.
    if (!commit.has_next_reaction_index() || commit.next_reaction_index() != _packetIndex)
        fail(kMessageOutOfBand, "commit after " + std::to_string(commit.next_reaction_index()) + " packets, " +
                                    std::to_string(_packetIndex) + " seen here");
    // Compared before anything is stored, so a sender can add actions but not rewrite those this
    // device holds.
    validateReplayContinues(*_replay, commit.client_replay());
    Bytes bytes = serialise(commit);
    const int localSeat = _localSeat;
    const int next = static_cast<int>(commit.next_player());
    if (next == localSeat) {
        // Taking the turn: everything is rebuilt aside and only swapped in
        // once the whole replay was accepted.
        auto rules = _makeRules([](const Player&) { return false; });
        std::shared_ptr<GameStatistics> statistics;
        if (commit.has_game_statistics())
            statistics = GameStatistics::fromMessage(commit.game_statistics(),
                                                     [localSeat](const Player& p) { return p.seat() == localSeat; });
        // Replayed hidden: the moves were shown as their batches came, so only the wait is still
        // to be delivered. The call may throw, and until it returns no member has changed.
        auto shown = replayGame(*rules, commit.client_replay(), _addPlayersToRules(), localSeat, false, statistics);
        *_replay = commit.client_replay();
        _rules = std::move(rules);
        _hasRules = true;
        _committedBytes = std::move(bytes);
        _service->setOpaqueState(_committedBytes);
        _actingSeat = localSeat;
        for (auto& e : shown)
            _deliver(std::move(e));
        _committed();
        return;
    }
    // Kept so that the next commit can be checked against it.
    *_replay = commit.client_replay();
    // Another seat plays next: the replay is stored without being run, so an action the rules
    // would refuse only comes to light on the device that takes the turn.
    _committedBytes = std::move(bytes);
    _service->setOpaqueState(_committedBytes);
    _actingSeat = next;
    _committed();
}

void LocalGameEngine::_loadCommittedState(const Bytes& bytes, bool stateOnly)
{
    readingGameData([&] { _readCommittedState(bytes, stateOnly); });
}

void LocalGameEngine::_readCommittedState(const Bytes& bytes, bool stateOnly)
{
    pb::KV2Commit commit;
    if (!commit.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        fail(kGameDataCorrupted, "committed state does not parse");
    // Unlike in _handleCommit, neither the batch count nor the earlier replay is compared: a load
    // may go back to an earlier point or to another game.
    _validateCommit(commit);
    const int localSeat = _localSeat;
    // Whoever is gone from the table has left, as for a new game.
    auto rules = _makeRules(_serviceHasLeft());
    std::shared_ptr<GameStatistics> statistics;
    if (commit.has_game_statistics())
        statistics = GameStatistics::fromMessage(commit.game_statistics(),
                                                 [localSeat](const Player& p) { return p.seat() == localSeat; });
    // Shown whole at the commit (no split point), or with the moves since this seat last acted.
    auto shown =
        replayGame(*rules, commit.client_replay(), _addPlayersToRules(), stateOnly ? -1 : localSeat, true, statistics);
    // Reached only after the replay was accepted. When _readPacket goes back to the commit, bytes
    // is _committedBytes itself and the assignment leaves it unchanged.
    _committedBytes = bytes;
    _packetIndex = commit.next_reaction_index();
    *_replay = commit.client_replay();
    // Rules are kept even when another seat is to play, so the options and the state can be asked
    // for; _isActing still refuses moves then.
    _rules = std::move(rules);
    _hasRules = true;
    _actingSeat = commit.has_current_player_id() ? static_cast<int>(commit.current_player_id())
                                                 : static_cast<int>(commit.next_player());
    BOOST_LOG_TRIVIAL(info) << "LocalGameEngine - the game goes on at turn " << commit.current_turn() << ", seat "
                            << _actingSeat << " to play, after " << _replay->action_size() << " actions";
    for (auto& e : shown)
        _deliver(std::move(e));
}

// ---------------------------------------------------------------- the factory's entry

void registerLocalGameEngine(VRN::LocalService& service)
{
    VRN::LocalService* relay = &service;
    GameEngineProvider provider;
    provider.create = [relay](const std::shared_ptr<Game>& game) -> std::shared_ptr<GameEngine> {
        auto engine = LocalGameEngine::create(relay);
        std::weak_ptr<Game> weak = game;
        // Holds the game weakly, so the engine does not keep it alive; events for a game already
        // gone are dropped.
        engine->setEventListener([weak](std::unique_ptr<GameEventToClient> event) {
            if (auto g = weak.lock())
                g->enqueueServerEvent(std::move(event));
        });
        return engine;
    };
    provider.resume = [relay](const std::shared_ptr<Game>&, const pb::Game& saved,
                              const std::shared_ptr<GameOptions>&) {
        const std::string& local = saved.opaque_local();
        const std::string& state = saved.opaque_state();
        relay->resetService();
        relay->loadService(LocalGameEngine::Bytes(local.begin(), local.end()),
                           LocalGameEngine::Bytes(state.begin(), state.end()));
    };
    provider.check = [](const pb::Game& saved, const std::shared_ptr<GameBox>&) {
        // Parsed into a message of its own just to see whether it can be read; the running service
        // is not touched. Emptiness is tested apart, because protobuf can read zero bytes as a
        // message with no field set.
        com::vornhale::local::LocalService service;
        if (saved.opaque_local().empty() || !service.ParseFromString(saved.opaque_local()))
            throw std::system_error(make_error_code(kGameDataCorrupted), "the saved local service does not parse");
    };
    // Nothing for saving: a local game's record gets the service's bytes, not a game state.
    GameEngineFactory::registerProvider(PlayMode::LocalNetwork, std::move(provider));
}

} // namespace kvdm
