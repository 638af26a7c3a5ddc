/*
 * Runs a game shared by several devices over the local network, from the game screen's side. The
 * service reports seat changes on its own thread and the engine reports commits; both are passed
 * to the main thread, where a weak sentinel tells whether the controller still exists. While a
 * person is away, a waiting room is shown and the animation queue is paused; when everyone is
 * back, the room closes, the game is brought to the host's commit and the queue resumes. The game
 * is saved at each of these points, and it has to be saved before the service is reset, because
 * saving is refused afterwards.
 */
#include "kvingame/controllers/LocalInGameController.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/controllers/LocalWaitingRoom.h"
#include "kvingame/controllers/SavedGamesManager.h"

#include "analytics/Tracker.h"
#include "gameObjects.pb.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvlocalengine/LocalGameEngine.h"

#include "gx/GXAnimationQueue.h"
#include "gx/GXLog.h"
#include "gx/GXOperationPool.h"

#include <VRN/Logging.h>
#include <VRN/DurableFiles.h>
#include <vrnlocal/LocalError.h>
#include <vrnlocal/LocalService.h>

#include <boost/log/trivial.hpp>

#include <algorithm>

namespace kvapp {
namespace {

// Seat lists from the service are cut to this length before they are used or shown.
constexpr std::size_t kMaxSeats = 5;

// An empty seat and a bot both count as not a person, so neither can make the others wait.
bool isPerson(const std::shared_ptr<const VRN::LocalGamePlayer>& player)
{
    return player && player->getBotType().empty();
}

// Null when there is no game or when its engine is of another kind; callers test the result.
kvdm::LocalGameEngine* localEngine(kvdm::Game* game)
{
    return dynamic_cast<kvdm::LocalGameEngine*>(game ? game->getEngine() : nullptr);
}

} // namespace

LocalInGameController::LocalInGameController(GameScreen* screen, VRN::LocalService* service)
    : InGameController(screen), _service(service)
{
    _listen();
    // The save follows every commit: a program that quits or is killed
    // comes back where the others are.
    if (kvdm::LocalGameEngine* engine = localEngine(getGame())) {
        // The listener holds the weak sentinel instead of this, because a queued save may run
        // after the controller is destroyed. The check is made inside the main-thread task, not
        // when the commit arrives.
        gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
        engine->setCommitListener([sentinel] {
            if (auto pool = gx::GXOperationPool::instance())
                pool->executeInMainThread([sentinel] {
                    if (auto* self = dynamic_cast<LocalInGameController*>(sentinel ? sentinel->object : nullptr))
                        self->saveLocalGame();
                });
        });
    }
}

LocalInGameController::~LocalInGameController()
{
    if (LocalWaitingRoom* room = _room())
        room->close();
}

// Null when no panel is open, and also when the open panel is not a LocalWaitingRoom.
LocalWaitingRoom* LocalInGameController::_room() const { return dynamic_cast<LocalWaitingRoom*>(_waitingPanel.get()); }

void LocalInGameController::_listen()
{
    if (!_service)
        return;
    gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
    // Runs on the service's thread: copy, then hand over to the main thread.
    _service->setSeatAssignmentListener(
        [sentinel](const VRN::LocalSeatList& seats, int16_t seat, const std::error_code& error) {
            // The list is only borrowed for the call, so the task needs its own copy. With 7
            // seats, min(7, 5) keeps seats 0 to 4.
            Seats copy(seats.begin(), seats.begin() + static_cast<std::ptrdiff_t>(std::min(seats.size(), kMaxSeats)));
            auto pool = gx::GXOperationPool::instance();
            if (!pool)
                return;
            pool->executeInMainThread([sentinel, copy, seat, error] {
                if (auto* self = dynamic_cast<LocalInGameController*>(sentinel ? sentinel->object : nullptr))
                    self->onSeatsChanged(copy, seat, error);
            });
        });
}

// Writes the game, the service's data and the last committed state as one record. Returns false
// without touching the file when there is no game or service, after a service reset, or once the
// game has ended. It is called from many places and may run several times for the same state; each
// run replaces the record.
bool LocalInGameController::saveLocalGame()
{
    kvdm::Game* game = getGame();
    if (!game || !_service || _serviceReset)
        return false;
    // A finished game is not offered again (a commit of its last move may come after the end).
    if (_gameOver || game->getGameState().playerState() == kvdm::EPlayerState::AfterEnd)
        return false;
    pb::Game record;
    game->saveState(&record);
    record.set_file_version(1);
    const std::vector<uint8_t> local = _service->saveService();
    record.set_opaque_local(std::string(local.begin(), local.end()));
    // The game as it is now: the engine's last commit, which a resume starts from.
    kvdm::LocalGameEngine* engine = localEngine(game);
    // Without a local engine, the state the service holds is used instead.
    const std::vector<uint8_t> state = engine ? engine->committedState() : _service->getSavedOpaqueState();
    record.set_opaque_state(std::string(state.begin(), state.end()));
    // The first local seat is stored as the record's player; with no local seat the field stays
    // unset.
    if (engine && !engine->getLocalSeats().empty())
        record.set_player_id(engine->getLocalSeats().front());
    std::string bytes;
    const std::string path = SavedGamesManager::getInstance().getSavedGamePath(SavedGamesManager::Local);
    std::string error;
    // If serialising fails, the write is skipped and the old file stays; the logged error text is
    // then empty.
    if (!record.SerializeToString(&bytes) || !VRN::writeFileDurably(path, bytes.data(), bytes.size(), &error)) {
        BOOST_LOG_TRIVIAL(error) << "LocalInGameController - cannot save " << path << ": " << error;
        return false;
    }
    return true;
}

void LocalInGameController::onCurrentPlayerChanged()
{
    if (kvdm::Game* game = getGame())
        if (const kvdm::Player* player = game->getGameState().currentPlayer())
            gx::GXLog("LocalInGameController: turn %d, seat %d plays", game->getGameState().turn(), player->seat());
    saveLocalGame();
}

void LocalInGameController::onApplicationDidEnterBackground()
{
    saveLocalGame();
    if (_service)
        _service->pauseNetwork();
}

// Counterpart of the pause made on entering the background.
void LocalInGameController::onApplicationWillEnterForeground()
{
    if (_service)
        _service->resumeNetwork();
}

void LocalInGameController::onGameOver()
{
    // Set before the save is removed: a commit task still queued would otherwise write the
    // finished game back to disk.
    _gameOver = true;
    if (kvdm::Game* game = getGame()) {
        const auto& players = game->getGameState().players();
        // The score is that of the first player in the list. It is filled in before
        // removeSavedGame, which also queues the end of match tracking.
        if (!players.empty() && players.front())
            Tracking::Tracker::getInstance().events.get<Tracking::Match::player_score_field>() =
                static_cast<int16_t>(players.front()->getCoins());
    }
    SavedGamesManager::getInstance().removeSavedGame(SavedGamesManager::Local);
}

// Only a leave without error, or with kClientDisconnected, saves the game and frees the service
// here. Any other reason leaves both as they are.
void LocalInGameController::willLeaveScreen(const std::error_code& reason)
{
    const bool clean = reason.value() == 0 || reason == kvdm::make_error_code(kvdm::kClientDisconnected);
    if (!clean || !_service)
        return;
    // This order matters: _resetService sets the flag that makes saveLocalGame refuse.
    saveLocalGame();
    _resetService();
}

// Cuts the tie to the screen. After a finished game the service is left alone here. With _screen
// null, seat changes that are still queued return at once in onSeatsChanged.
void LocalInGameController::detachFromScreen(bool gameOver)
{
    if (!gameOver)
        _resetService();
    _closeWaitingPanel();
    _screen = nullptr;
}

// The service forgets the game's seats and state: whatever is saved later
// would be a game without players.
void LocalInGameController::_resetService()
{
    if (!_service)
        return;
    // Set before the call, so a save started while the service resets is already refused. Nothing
    // in this class clears the flag again.
    _serviceReset = true;
    _service->resetService();
}

// Handles a seat report on the main thread. Errors come first: a lost connection leads to a new
// join, any other error leaves the screen. Without an error the whole list decides whether to
// wait, and the reported seat decides what changes in the panel. A seat of -1 stands for no
// particular seat.
void LocalInGameController::onSeatsChanged(const Seats& seats, int seat, const std::error_code& error)
{
    if (!_screen || !_service)
        return;
    if (error) {
        const bool away = error == VRN::make_local_error_code(VRN::kLocalClientDisconnected) ||
                          error == VRN::make_local_error_code(VRN::kLocalNotConnected) ||
                          error == VRN::make_local_error_code(VRN::kLocalTimedOut);
        if (!away) {
            gx::log(gx::LogSeverity::error, "", "LocalInGameController: the local game failed: " + error.message());
            _screen->backWithError(std::error_code());
            return;
        }
        gx::log(gx::LogSeverity::warning, "",
                "LocalInGameController: the host is out of reach (" + error.message() + "), joining it again");
        // Remembered until everyone is back: _resync then knows that this device may have missed
        // commits and must take the host's.
        _rejoined = true;
        // Pausing and resuming restarts the connection, which makes the device join again.
        _service->pauseNetwork();
        _service->resumeNetwork();
        _showWaitingPanel(_hostSeat());
        return;
    }
    const bool someoneAway =
        std::any_of(seats.begin(), seats.end(), [](const auto& p) { return isPerson(p) && !p->isConnected(); });
    if (_waitingPanel && seat >= 0 && static_cast<std::size_t>(seat) < seats.size() &&
        isPerson(seats[static_cast<std::size_t>(seat)]) && seats[static_cast<std::size_t>(seat)]->isConnected())
        gx::GXLog("LocalInGameController: seat %d (%s) is back", seat,
                  seats[static_cast<std::size_t>(seat)]->getName().c_str());
    // Nobody is away. Without an open panel there is nothing to undo; with one, the game is
    // resynchronised before the animations go on.
    if (!someoneAway) {
        if (_waitingPanel) {
            gx::GXLog("LocalInGameController: every person is back");
            _closeWaitingPanel();
            _resync();
            if (gx::AnimationQueue* queue = _screen->getAnimationQueue())
                queue->resume();
        }
        return;
    }
    // The report names no person: the seat is out of range, empty or a bot. Only the presence
    // lights are redrawn from the list, with no seat forced dark.
    if (seat < 0 || static_cast<std::size_t>(seat) >= seats.size() ||
        !isPerson(seats[static_cast<std::size_t>(seat)])) {
        _showPresences(seats, -1);
        return;
    }
    // The named person has just gone away, so the panel is opened, or updated if it is already
    // open.
    if (!seats[static_cast<std::size_t>(seat)]->isConnected()) {
        _showWaitingPanel(static_cast<unsigned>(seat));
        return;
    }
    // From here on, the named person is connected but someone else is still away: the panel stays
    // open and only this seat's light changes.
    saveLocalGame();
    if (seat == 0)
        if (auto* engine = dynamic_cast<kvdm::LocalGameEngine*>(getGame() ? getGame()->getEngine() : nullptr))
            try {
                engine->listenToService();
            } catch (const std::exception& e) {
                BOOST_LOG_TRIVIAL(error) << "LocalInGameController - cannot listen again: " << e.what();
            }
    if (LocalWaitingRoom* room = _room())
        room->setPresence(static_cast<unsigned>(seat), true);
    // A light switched on while its seat was reported away must not stay on.
    _showPresences(seats, -1);
}

// Whatever was done while someone was away, or by a device that went away
// in the middle of its turn, the devices go on from one commit: the host's.
// The host has it; a device that stayed joined has the same one; one that
// had to join again has the host's from its welcome.
void LocalInGameController::_resync()
{
    kvdm::LocalGameEngine* engine = localEngine(getGame());
    if (!engine || !_service)
        return;
    // Read before the flag is cleared on the next line. The host has nothing to fetch, so it
    // continues directly even if it had to reconnect.
    const bool fromHost = _rejoined && !_service->isServer();
    _rejoined = false;
    try {
        if (fromHost) {
            gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
            // The bool given to the callback is ignored: the game is saved and goes on from
            // whatever the engine then holds. As with the other listeners, the work moves to the
            // main thread and checks the sentinel there.
            engine->resyncWithHost([sentinel](bool) {
                if (auto pool = gx::GXOperationPool::instance())
                    pool->executeInMainThread([sentinel] {
                        if (auto* self = dynamic_cast<LocalInGameController*>(sentinel ? sentinel->object : nullptr))
                            self->_onResynced();
                    });
            });
            return;
        }
        // A device that stayed holds the host's last commit; the game it
        // shows is that commit's already.
        _onResynced();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "LocalInGameController - cannot put the game back at its commit: " << e.what();
    }
}

// What every device now plays from, kept at once.
void LocalInGameController::_onResynced()
{
    if (kvdm::LocalGameEngine* engine = localEngine(getGame())) {
        const auto at = engine->snapshot();
        gx::GXLog(
            "LocalInGameController: the game goes on at turn %d, seat %d to play, after %d actions (%d committed)",
            at.turn, at.actingSeat, at.replayActions, at.commitActions);
    }
    saveLocalGame();
}

// The seat of the host's player: the players' seats follow the order of play.
unsigned int LocalInGameController::_hostSeat() const
{
    // Compares each seat's uuid with the server's and takes the first match. If the host is the
    // third player, the result is 2. Without a service, with an empty uuid or with no match it is
    // 0.
    const VRN::LocalSeatList seats = _service ? _service->getSeatPlayers() : VRN::LocalSeatList();
    const std::string& host = _service ? _service->getServerUuid() : std::string();
    for (std::size_t i = 0; i < seats.size() && i < kMaxSeats; ++i)
        if (seats[i] && !host.empty() && seats[i]->getUuid() == host)
            return static_cast<unsigned>(i);
    return 0;
}

// Switches all lights on, then switches off those of the people away. With seat 0 local, 1
// connected, 2 disconnected and 3 a bot, awaySeat 1 darkens seats 1 and 2, while awaySeat -1
// darkens only seat 2.
void LocalInGameController::_showPresences(const Seats& seats, int awaySeat)
{
    LocalWaitingRoom* room = _room();
    if (!room)
        return;
    room->setAllPresences(true);
    for (std::size_t i = 0; i < std::min(seats.size(), kMaxSeats); ++i) {
        // This machine's own player is never the one away.
        const bool here = seats[i] && seats[i]->isLocal();
        // awaySeat goes dark even if the list still calls it connected, since the list can lag
        // behind a lost host.
        if (here || (static_cast<int>(i) != awaySeat && (!isPerson(seats[i]) || seats[i]->isConnected())))
            continue;
        room->setPresence(static_cast<unsigned>(i), false);
        gx::GXLog("LocalInGameController: seat %zu is away", i);
    }
}

// Opens the panel once and afterwards only refreshes it. It uses _service and _screen unchecked,
// so the caller must have tested both, as onSeatsChanged does.
void LocalInGameController::_showWaitingPanel(unsigned int seat)
{
    saveLocalGame();
    // Without an installed factory no panel is made and the animations are not paused.
    if (!_waitingPanel && LocalWaitingRoom::factory()) {
        gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
        _waitingPanel = LocalWaitingRoom::factory()(_screen, [sentinel] {
            if (auto* self = dynamic_cast<LocalInGameController*>(sentinel ? sentinel->object : nullptr))
                self->_onWaitingPanelFinished();
        });
        // Paused only when the panel is created, so a second person going away does not pause the
        // queue again; one resume in onSeatsChanged ends the wait.
        if (_waitingPanel)
            if (gx::AnimationQueue* queue = _screen->getAnimationQueue())
                queue->pause();
    }
    LocalWaitingRoom* room = _room();
    if (!room)
        return;
    // Taken afresh from the service, because after a connection error the reported list need not
    // hold the seats.
    const VRN::LocalSeatList all = _service->getSeatPlayers();
    const Seats seats(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), kMaxSeats)));
    room->setSeats(seats, true);
    _showPresences(seats, static_cast<int>(seat));
}

// Closes and releases the panel. It does not resume the animation queue; onSeatsChanged does that
// after the resync.
void LocalInGameController::_closeWaitingPanel()
{
    if (LocalWaitingRoom* room = _room())
        room->close();
    _waitingPanel = nullptr;
}

// Called by the panel itself when the player gives up waiting. The pointer is dropped without
// close(), since the panel has already finished.
void LocalInGameController::_onWaitingPanelFinished()
{
    _waitingPanel = nullptr;
    BOOST_LOG_TRIVIAL(info) << "LocalInGameController - the player stopped waiting for the others";
    // Kept as it stands, seats and all, before the service lets the game go:
    // Resume offers it as it offers a game left by the menu.
    saveLocalGame();
    // The reset also protects the save just written: a later willLeaveScreen would try to save
    // again, and _serviceReset makes that attempt return early.
    _resetService();
    Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::quit;
    Tracking::Tracker::getInstance().events.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::unset;
    // The screen may already have let go of the controller through detachFromScreen.
    if (_screen)
        _screen->leaveToScene(std::error_code(), true);
}

} // namespace kvapp
