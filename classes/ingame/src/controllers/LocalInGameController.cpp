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

constexpr std::size_t kMaxSeats = 5;

bool isPerson(const std::shared_ptr<const VRN::LocalGamePlayer>& player)
{
    return player && player->getBotType().empty();
}

} // namespace

LocalInGameController::LocalInGameController(GameScreen* screen, VRN::LocalService* service)
    : InGameController(screen), _service(service)
{
    _listen();
}

LocalInGameController::~LocalInGameController()
{
    if (LocalWaitingRoom* room = _room())
        room->close();
}

LocalWaitingRoom* LocalInGameController::_room() const { return dynamic_cast<LocalWaitingRoom*>(_waitingPanel.get()); }

void LocalInGameController::_listen()
{
    if (!_service)
        return;
    gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
    // Runs on the service's thread: copy, then hand over to the main thread.
    _service->setSeatAssignmentListener(
        [sentinel](const VRN::LocalSeatList& seats, int16_t seat, const std::error_code& error) {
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

bool LocalInGameController::saveLocalGame()
{
    kvdm::Game* game = getGame();
    if (!game || !_service)
        return false;
    pb::Game record;
    game->saveState(&record);
    record.set_file_version(1);
    const std::vector<uint8_t> local = _service->saveService();
    record.set_opaque_local(std::string(local.begin(), local.end()));
    const std::vector<uint8_t> state = _service->getSavedOpaqueState();
    record.set_opaque_state(std::string(state.begin(), state.end()));
    std::string bytes;
    const std::string path = SavedGamesManager::getInstance().getSavedGamePath(SavedGamesManager::Local);
    std::string error;
    if (!record.SerializeToString(&bytes) || !VRN::writeFileDurably(path, bytes.data(), bytes.size(), &error)) {
        BOOST_LOG_TRIVIAL(error) << "LocalInGameController - cannot save " << path << ": " << error;
        return false;
    }
    return true;
}

void LocalInGameController::onCurrentPlayerChanged() { saveLocalGame(); }

void LocalInGameController::onApplicationDidEnterBackground()
{
    saveLocalGame();
    if (_service)
        _service->pauseNetwork();
}

void LocalInGameController::onApplicationWillEnterForeground()
{
    if (_service)
        _service->resumeNetwork();
}

void LocalInGameController::onGameOver()
{
    if (kvdm::Game* game = getGame()) {
        const auto& players = game->getGameState().players();
        if (!players.empty() && players.front())
            Tracking::Tracker::getInstance().events.get<Tracking::Match::player_score_field>() =
                static_cast<int16_t>(players.front()->getCoins());
    }
    SavedGamesManager::getInstance().removeSavedGame(SavedGamesManager::Local);
}

void LocalInGameController::willLeaveScreen(const std::error_code& reason)
{
    const bool clean = reason.value() == 0 || reason == kvdm::make_error_code(kvdm::kClientDisconnected);
    if (!clean || !_service)
        return;
    saveLocalGame();
    _service->resetService();
}

void LocalInGameController::detachFromScreen(bool gameOver)
{
    if (!gameOver && _service)
        _service->resetService();
    _closeWaitingPanel();
    _screen = nullptr;
}

void LocalInGameController::onSeatsChanged(const Seats& seats, int seat, const std::error_code& error)
{
    if (!_screen || !_service)
        return;
    if (error) {
        const bool away = error == VRN::make_local_error_code(VRN::kLocalClientDisconnected) ||
                          error == VRN::make_local_error_code(VRN::kLocalNotConnected);
        if (!away) {
            _screen->backWithError(std::error_code());
            return;
        }
        _service->pauseNetwork();
        _service->resumeNetwork();
        _showWaitingPanel(0);
        return;
    }
    const bool someoneAway =
        std::any_of(seats.begin(), seats.end(), [](const auto& p) { return isPerson(p) && !p->isConnected(); });
    if (!someoneAway) {
        if (_waitingPanel) {
            gx::GXLog("LocalInGameController: every person is back");
            _closeWaitingPanel();
            if (gx::AnimationQueue* queue = _screen->getAnimationQueue())
                queue->resume();
        }
        return;
    }
    if (seat < 0 || static_cast<std::size_t>(seat) >= seats.size() ||
        !isPerson(seats[static_cast<std::size_t>(seat)])) {
        _showPresences(seats, -1);
        return;
    }
    if (!seats[static_cast<std::size_t>(seat)]->isConnected()) {
        _showWaitingPanel(static_cast<unsigned>(seat));
        return;
    }
    saveLocalGame();
    if (seat == 0)
        if (auto* engine = dynamic_cast<kvdm::LocalGameEngine*>(getGame() ? getGame()->getEngine() : nullptr))
            try {
                engine->listenToService();
            } catch (const std::exception& e) {
                BOOST_LOG_TRIVIAL(error) << "LocalInGameController - cannot listen again: " << e.what();
            }
    if (LocalWaitingRoom* room = _room()) {
        gx::GXLog("LocalInGameController: seat %d is back", seat);
        room->setPresence(static_cast<unsigned>(seat), true);
    }
    // A light switched on while its seat was reported away must not stay on.
    _showPresences(seats, -1);
}

void LocalInGameController::_showPresences(const Seats& seats, int awaySeat)
{
    LocalWaitingRoom* room = _room();
    if (!room)
        return;
    room->setAllPresences(true);
    for (std::size_t i = 0; i < std::min(seats.size(), kMaxSeats); ++i) {
        // This machine's own player is never the one away.
        const bool here = seats[i] && seats[i]->isLocal();
        if (here || (static_cast<int>(i) != awaySeat && (!isPerson(seats[i]) || seats[i]->isConnected())))
            continue;
        room->setPresence(static_cast<unsigned>(i), false);
        gx::GXLog("LocalInGameController: seat %zu is away", i);
    }
}

void LocalInGameController::_showWaitingPanel(unsigned int seat)
{
    saveLocalGame();
    if (!_waitingPanel && LocalWaitingRoom::factory()) {
        gx::GXEnableSentinel<InGameController>::WeakSentinel sentinel = sharedSentinel();
        _waitingPanel = LocalWaitingRoom::factory()(_screen, [sentinel] {
            if (auto* self = dynamic_cast<LocalInGameController*>(sentinel ? sentinel->object : nullptr))
                self->_onWaitingPanelFinished();
        });
        if (_waitingPanel)
            if (gx::AnimationQueue* queue = _screen->getAnimationQueue())
                queue->pause();
    }
    LocalWaitingRoom* room = _room();
    if (!room)
        return;
    const VRN::LocalSeatList all = _service->getSeatPlayers();
    const Seats seats(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), kMaxSeats)));
    room->setSeats(seats, true);
    _showPresences(seats, static_cast<int>(seat));
}

void LocalInGameController::_closeWaitingPanel()
{
    if (LocalWaitingRoom* room = _room())
        room->close();
    _waitingPanel = nullptr;
}

void LocalInGameController::_onWaitingPanelFinished()
{
    _waitingPanel = nullptr;
    BOOST_LOG_TRIVIAL(info) << "LocalInGameController - the player stopped waiting for the others";
    if (_service)
        _service->resetService();
    Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::quit;
    Tracking::Tracker::getInstance().events.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::unset;
    if (_screen)
        _screen->leaveToScene(std::error_code(), true);
}

} // namespace kvapp
