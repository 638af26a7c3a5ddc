/*
 * Runs the online side of a game screen: clocks, presence, robots taking over seats, chat, the
 * wait panel and the ways of leaving. startObserving connects the engine and the chat,
 * onScreenDidAppear the session, docks and notifications, and detachFromScreen takes the
 * controller off the screen again. Server answers come through callbacks that hold a weak sentinel
 * instead of the controller and give up when it is gone. Clocks and dock timers arrive separately
 * and meet in _playerRecords, which is indexed by seat.
 */
#include "kvonline/ingame/OnlineInGameController.h"

#include "kvonline/ingame/InGameChatSystems.h"
#include "kvonline/ingame/OnlineGamePanels.h"

#include "mode/Pictures.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/core/GameScreenParts.h"
#include "kvingame/core/OnlineGameModeData.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvoffline/OfflineSupport.h"

#include "onlineui/chat/ChatEngine.h"
#include "onlineui/chat/ChatSystemController.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/MessageBoxController.h"
#include "onlineui/players/TimerIndicatorController.h"

#include "kvasyncengine/AsyncGameEngine.h"

#include "analytics/Tracker.h"

#include "kvapp/KV2Application.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"

#include "gxmanagers/UserActivityTracking.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScheduler.h"
#include "gx/GXThread.h"

#include "VRN/Logging.h"
#include "VRN/NotificationCenter.h"
#include "VRN/StringUtils.h"

namespace kvapp {

using namespace online;

namespace {
using Weak = std::weak_ptr<const gx::GXSentinel<InGameController>>;

// Work for the controller on the main thread, dropped once it is gone.
void onMainThread(const Weak& weak, std::function<void(OnlineInGameController&)> work)
{
    auto pool = gx::GXOperationPool::instance();
    if (!pool)
        return;
    pool->executeInMainThread([weak, work] {
        auto alive = weak.lock();
        auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
        // Work is also dropped when the controller still exists but no longer has a screen.
        if (self && self->getScreen())
            work(*self);
    });
}

gx::GXScheduler* scheduler()
{
    // Null when no director exists, which can be the case while objects are being destroyed, so
    // callers test the result.
    return gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getScheduler() : nullptr;
}

void postPlayerChanged(const kvdm::Player* player)
{
    VRN::NotificationCenter::getInstance().postNotification(
        kvdm::PlayerNotification(kvdm::NotificationNames::PlayerAttributesDidChange, player));
}
} // namespace

OnlineInGameController::OnlineInGameController(GameScreen* screen) : InGameController(screen)
{
    if (auto mode = screen ? onlineGameModeData(*screen) : nullptr) {
        _session = mode->getSession();
        _gameId = mode->getGameId();
        _gameKind = mode->getGameKind();
    }
    const kvdm::GameOptions* options = getGame() ? getGame()->getGameOptions() : nullptr;
    // One record per seat, sized here once and used by seat number: 4 players give indexes 0 to 3.
    // A negative count becomes 0, as the cast to size_t would otherwise turn it into a huge size.
    _playerRecords.resize(options ? static_cast<std::size_t>(std::max(options->nbrPlayers, 0)) : 0);
}

OnlineInGameController::~OnlineInGameController()
{
    // Observers and timers are registered under this object's address, so both must be gone before
    // its memory is. This covers a controller destroyed without detachFromScreen having run.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    if (gx::GXScheduler* s = scheduler())
        s->unscheduleAllForTarget(this);
    _chatEngine.reset();
    _chatSystem.reset();
    _session.reset();
}

// Null when there is no game or its engine is of another kind; callers test before use.
kvdm::AsyncGameEngine* OnlineInGameController::_engine() const
{
    kvdm::Game* game = getGame();
    return game ? dynamic_cast<kvdm::AsyncGameEngine*>(game->getEngine()) : nullptr;
}

// Null covers both a seat out of range and a seat whose clock has not arrived yet.
std::shared_ptr<async::PlayerClock> OnlineInGameController::getClock(int seat) const
{
    return seat >= 0 && static_cast<std::size_t>(seat) < _playerRecords.size() ? _playerRecords[seat].clock : nullptr;
}

// --- set-up ---

void OnlineInGameController::startObserving()
{
    if (kvdm::AsyncGameEngine* engine = _engine()) {
        Weak weak = sharedSentinel();
        // The hop to the main thread is needed because _onEngineReady works with nodes and the
        // scheduler. detachFromScreen takes the listener off again.
        engine->setReadyListener([weak](bool ready) {
            onMainThread(weak, [ready](OnlineInGameController& self) { self._onEngineReady(ready); });
        });
    }
    _startChat();
    if (gx::GXScheduler* s = scheduler()) {
        // Removed before it is added, so a second startObserving does not leave two checks
        // pending.
        s->unscheduleSelector(gxschedule_selector(OnlineInGameController::checkClocks), this);
        s->scheduleSelector(gxschedule_selector(OnlineInGameController::checkClocks), this, kFirstClockCheck, 0, 0,
                            false);
    }
}

void OnlineInGameController::_startChat()
{
    const kvdm::GameOptions* options = getGame() ? getGame()->getGameOptions() : nullptr;
    auto system = _screen ? makeInGameChatSystem(*_screen, options ? options->nbrPlayers : 0) : nullptr;
    if (!system)
        return;
    _chatSystem = system;
    // The order matters: getChatEngine hands out _chatEngine, so it must exist before
    // screenDidLoad connects the chat system. Without a game id or a session the system still
    // starts, but no history is requested.
    _chatEngine = VRN::ChatEngine::create();
    if (_gameId > 0 && _session) {
        _chatEngine->setChatInterface(_session, _gameId);
        _chatEngine->requestHistory();
    }
    _chatSystem->screenDidLoad();
}

void OnlineInGameController::checkClocks(float)
{
    // One armed, unpaused clock is enough to skip the query. With no clocks at all, or with each
    // of them paused or unarmed, the server is asked.
    for (const auto& record : _playerRecords)
        if (record.clock && record.clock->armed && !record.clock->paused)
            return;
    queryClocks();
}

void OnlineInGameController::onScreenDidAppear()
{
    // Marks this game as the one on screen. detachFromScreen clears the mark again when the game
    // is left unfinished.
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->currentGameId = _gameId;
    if (!_screen)
        return;
    _presenceManager = KVInGamePresenceManager::create(_screen->getGame(), _gameId);
    if (_session) {
        // Listen first: the server answers the switch with the game's presence.
        _presenceManager->start(_session);
        _session->switchedToGame(_gameId);
        // The local player is at the screen now, so the seat is no longer marked as played by a
        // robot.
        if (kvdm::AsyncGameEngine* engine = _engine())
            engine->setSeatRobot(engine->getLocalSeat(), false);
        Weak weak = sharedSentinel();
        const std::int64_t gameId = _gameId;
        // The ids are compared before the hop to the main thread, so news about another game is
        // dropped early and cannot change this one.
        _session->setPlayerReplacedHandler(_gameId,
                                           [weak, gameId](long long game, int index, bool robot,
                                                          async::PresenceInterface::PlayerReplacedReason reason) {
                                               if (game != gameId)
                                                   return;
                                               onMainThread(weak, [index, robot, reason](OnlineInGameController& self) {
                                                   self._onReplacedOnMainThread(index, robot, static_cast<int>(reason));
                                               });
                                           });
    }
    // The docks are given the presence manager as a raw pointer, so it has to be created before
    // this call.
    _setUpDocks();
    _observe();
    _nextGamePanel = GoToNextOnlineGameController::create();
    auto* standard = dynamic_cast<StandardGameScreen*>(_screen);
    gx::GXNode* host = standard ? standard->getGoToNextGameHost() : nullptr;
    if (host && _nextGamePanel->getRootNode()) {
        _nextGamePanel->getRootNode()->ignoreAnchorPointForPosition(true);
        host->addChild(_nextGamePanel->getRootNode());
        host->setVisible(true);
    }
    // Comes last because the answer is shown in _nextGamePanel, which is made above.
    refreshGamesInfo();
}

void OnlineInGameController::_setUpDocks()
{
    for (auto& node : _screen->getDocks()) {
        auto* dock = dynamic_cast<PlayerDockController*>(node.get());
        if (!dock)
            continue;
        dock->setPresenceManager(_presenceManager.get());
        if (auto* timer = dock->getTimerIndicator())
            timer->setTimerMode(_gameKind);
    }
}

void OnlineInGameController::_observe()
{
    kvdm::Game* game = getGame();
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    void* state = game ? &game->getGameState() : nullptr;
    Weak weak = sharedSentinel();
    auto call = [weak](std::function<void(OnlineInGameController&)> work) {
        return [weak, work](void*, const VRN::Notification& n) {
            auto alive = weak.lock();
            if (auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr)
                (void)n, work(*self);
        };
    };
    center.addObserver(this, kvdm::NotificationNames::NewTurnStarted,
                       call([](OnlineInGameController& self) { self.queryClocks(); }), state);
    center.addObserver(
        this, kvdm::NotificationNames::Bonus,
        [weak](void*, const VRN::Notification& n) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            auto* bonus = dynamic_cast<const kvdm::BonusNotification*>(&n);
            if (self && bonus && !bonus->bonuses.empty())
                self->queryClocks();
        },
        state);
    center.addObserver(this, "OnlineGamesInfoDidChange",
                       call([](OnlineInGameController& self) { self.refreshGamesInfo(); }));
    center.addObserver(this, "OnlineServerNotResponding",
                       call([](OnlineInGameController& self) { self.onServerGone(); }));
}

// --- clocks ---

void OnlineInGameController::queryClocks()
{
    if (!_session)
        return;
    Weak weak = sharedSentinel();
    const std::int64_t gameId = _gameId;
    // The answer comes later, so the id that was asked about travels with it and applyClocks
    // compares it with the current one. On an error the clocks known so far stay.
    _session->getClocks(_gameId, [weak, gameId](const std::error_code& error, const async::PlayerClocks& clocks) {
        if (error) {
            BOOST_LOG_TRIVIAL(error) << "OnlineInGameController::_queryClocksUpdate: " << error.message();
            return;
        }
        BOOST_LOG_TRIVIAL(debug) << "OnlineInGameController::_clocksUpdated from _queryClocksUpdate";
        auto alive = weak.lock();
        if (auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr)
            self->applyClocks(gameId, clocks);
    });
}

void OnlineInGameController::applyClocks(std::int64_t gameId,
                                         const std::vector<std::shared_ptr<async::PlayerClock>>& clocks)
{
    if (!_screen || gameId != _gameId)
        return;
    for (const auto& clock : clocks) {
        if (!clock || clock->playerIndex < 0 || static_cast<std::size_t>(clock->playerIndex) >= _playerRecords.size())
            continue;
        PlayerRecord& record = _playerRecords[static_cast<std::size_t>(clock->playerIndex)];
        // The first clock of a seat is taken as it is. A later one replaces it only with a greater
        // startedAt: with 1000 stored, 900 or 1000 is ignored and 1500 is taken, so answers that
        // arrive out of order cannot set the display back.
        const bool newer = record.clock && record.clock->startedAt > 0 && clock->startedAt > record.clock->startedAt;
        if (record.clock && !newer)
            continue;
        record.clock = clock;
        _showClock(record);
    }
}

void OnlineInGameController::_showClock(PlayerRecord& record)
{
    // Clock and timer come from different sources, the server and the dock, in either order.
    // applyClocks and _refreshPlayers both call this, and whichever comes second finds the pair
    // complete.
    if (record.timer && record.clock)
        record.timer->setClock(*record.clock);
}

// --- games information ---

void OnlineInGameController::refreshGamesInfo()
{
    // Hides the panel until the answer arrives; update then shows it again if a next game is
    // found.
    if (_nextGamePanel)
        _nextGamePanel->update(_gameId, nullptr);
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager)
        return;
    Weak weak = sharedSentinel();
    manager->retrieveGamesInfo(
        [weak](const std::shared_ptr<const gx::extension::OnlineGamesManager::GamesInfo>& info) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            if (!self)
                return;
            if (self->_nextGamePanel)
                self->_nextGamePanel->update(self->_gameId, info);
            if (self->getGame())
                self->_refreshPlayers();
        },
        _session);
}

void OnlineInGameController::_refreshPlayers()
{
    kvdm::Game* game = getGame();
    if (!game || !_screen)
        return;
    for (const auto& player : game->getGameState().players()) {
        if (!player)
            continue;
        // Posted before the dock is looked up, so players without a dock or a timer are announced
        // too.
        postPlayerChanged(player.get());
        PlayerDockController* dock = PlayerDockController::dockOf(*_screen, *player);
        const int seat = player->seat();
        if (!dock || !dock->getTimerIndicator() || seat < 0 || static_cast<std::size_t>(seat) >= _playerRecords.size())
            continue;
        PlayerRecord& record = _playerRecords[static_cast<std::size_t>(seat)];
        record.timer = dock->getTimerIndicator();
        _showClock(record);
    }
}

// Without a session the callback runs at once with an empty pointer; otherwise it runs when the
// answer comes, even if the controller is gone by then. It receives no error code, so it has to
// test the pointer.
void OnlineInGameController::requestGameDetails(std::function<void(std::shared_ptr<const async::GameDetails>)> callback)
{
    if (!_session) {
        if (callback)
            callback({});
        return;
    }
    Weak weak = sharedSentinel();
    _session->getGameDetails(
        _gameId, [weak, callback](const std::error_code&, const std::shared_ptr<async::StatusReport>& report) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            if (self && self->getGame())
                self->_refreshPlayers();
            if (callback)
                callback(report);
        });
}

// --- robots ---

bool OnlineInGameController::isPlayerReplacedByRobot(const kvdm::Player& player)
{
    kvdm::AsyncGameEngine* engine = _engine();
    return engine && engine->isSeatRobot(player.seat());
}

// Ends in the same method as the session's handler from onScreenDidAppear; a replacement in
// another game is ignored.
void OnlineInGameController::onPlayerReplaced(std::int64_t gameId, int playerIndex, bool becameRobot, int reason)
{
    if (gameId != _gameId)
        return;
    Weak weak = sharedSentinel();
    onMainThread(weak, [playerIndex, becameRobot, reason](OnlineInGameController& self) {
        self._onReplacedOnMainThread(playerIndex, becameRobot, reason);
    });
}

void OnlineInGameController::_onReplacedOnMainThread(int playerIndex, bool becameRobot, int reason)
{
    kvdm::Game* game = getGame();
    kvdm::AsyncGameEngine* engine = _engine();
    if (!_screen || !game || !engine)
        return;
    const auto& players = game->getGameState().players();
    // The server's seat is checked against the game before anything changes.
    if (playerIndex < 0 || static_cast<std::size_t>(playerIndex) >= players.size() || !players[playerIndex])
        return;
    const kvdm::Player* player = players[static_cast<std::size_t>(playerIndex)].get();
    const std::int32_t me = _session ? _session->getLocalPlayerId() : 0;
    const int localSeat = engine->getSeatOfUser(&me);
    const bool timeout = reason == async::PresenceInterface::TimedOut;
    // When the local player has timed out, the message box takes over and the method ends before
    // the robot mark or the clocks are touched.
    if (playerIndex == localSeat && becameRobot && timeout) {
        showLocalPlayerTimeoutMessage();
        return;
    }
    if (playerIndex != localSeat) {
        // Coming back outranks the reason: with becameRobot false the came-back text is used even
        // if the reason is TimedOut. A change to the local seat gives no popup.
        const char* key = !becameRobot ? "PlayerHotswap_CameBack_MessageFormat"
                          : timeout    ? "PlayerHotswap_BecameRobotBecauseTimeout_MessageFormat"
                                       : "PlayerHotswap_BecameRobot_MessageFormat";
        const std::string text = VRN::StringUtils::format(localized(key).c_str(), player->name());
        if (!text.empty())
            _screen->showPopupMessage(text, game->currentPlayer());
    }
    // The engine is told before the notification goes out, because isPlayerReplacedByRobot reads
    // the engine and observers asking it would otherwise get the old state.
    engine->setSeatRobot(playerIndex, becameRobot);
    postPlayerChanged(player);
    queryClocks();
}

void OnlineInGameController::showLocalPlayerTimeoutMessage()
{
    auto box = gx::extension::MessageBoxController::create(localized("GameTimeOut_Title"),
                                                           localized("GameTimeOut_MessageForLocalPlayerTimeout"),
                                                           localized("GameError_QuitButton"));
    Weak weak = sharedSentinel();
    box->showInRunningScene(
        [weak](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            // The box is shown in the running scene, not in this screen, so the screen may be gone
            // when the choice is made; then nothing happens.
            if (!self || !self->getScreen())
                return;
            // Stored before leaving, so the event already holds the reason when it is sent.
            Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>() =
                Tracking::EndReason::time_up;
            self->getScreen()->leaveToScene(std::error_code(), true);
        },
        false);
}

// --- the wait panel ---

void OnlineInGameController::_onEngineReady(bool ready)
{
    // Hiding first serves both cases: it cancels a pending showWaitPanel and removes a panel
    // already up. When not ready, the delay starts afresh, so an interruption shorter than
    // kWaitPanelDelay shows no panel.
    hideWaitPanel();
    if (!ready)
        if (gx::GXScheduler* s = scheduler())
            s->scheduleSelector(gxschedule_selector(OnlineInGameController::showWaitPanel), this, kWaitPanelDelay, 0, 0,
                                false);
}

void OnlineInGameController::showWaitPanel(float)
{
    if (gx::GXScheduler* s = scheduler())
        s->unscheduleSelector(gxschedule_selector(OnlineInGameController::showWaitPanel), this);
    // With the server gone its own box says why nothing comes.
    if (!_screen || _serverGoneBox)
        return;
    if (!_waitPanel)
        _waitPanel = WaitForServerResponseController::create();
    // A root with a parent is already showing. Going on would pause the queue a second time, while
    // hideWaitPanel resumes it once.
    if (!_waitPanel->getRootNode() || _waitPanel->getRootNode()->getParent())
        return;
    if (auto* queue = _screen->getAnimationQueue())
        queue->pause();
    Weak weak = sharedSentinel();
    _waitPanel->setCancelHandler([weak](WaitForServerResponseController*) {
        auto alive = weak.lock();
        auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
        // Leaves at once, even while an animation holds the screen's input.
        if (self && self->getScreen())
            self->leaveGame(kvdm::make_error_code(kvdm::kClientDisconnected));
    });
    // 1000 lies above the chat panels, which _go puts at 900 when they hang under the same screen.
    _screen->addChild(_waitPanel->getRootNode(), 1000);
    _waitPanel->takeKeys();
    VRN::NotificationCenter::getInstance().postNotification("MessageBoxControllerWillShow", _waitPanel.get());
    logInfo(textOf() << "OnlineInGameController - waiting for the server");
}

void OnlineInGameController::hideWaitPanel()
{
    if (gx::GXScheduler* s = scheduler())
        s->unscheduleSelector(gxschedule_selector(OnlineInGameController::showWaitPanel), this);
    if (!_waitPanel)
        return;
    // The member is cleared before the notification below, so an observer that calls back into
    // this method finds no panel. The local pointer keeps the panel alive until the end.
    auto panel = std::move(_waitPanel);
    _waitPanel = nullptr;
    panel->releaseKeys();
    // Only a panel that was on screen had paused the queue and announced itself, so only then are
    // the resume and the DidHide notification due.
    if (gx::GXNode* root = panel->getRootNode(); root && root->getParent()) {
        root->removeFromParentAndCleanup(true);
        VRN::NotificationCenter::getInstance().postNotification("MessageBoxControllerDidHide", panel.get());
        if (_screen)
            if (auto* queue = _screen->getAnimationQueue())
                queue->resume();
    }
}

// --- background, leaving, detaching ---

void OnlineInGameController::_removeSessionHandlers()
{
    if (!_session)
        return;
    // Undoes the switch and the handler that onScreenDidAppear set on the session.
    _session->switchedToGame(0);
    _session->setPlayerReplacedHandler(_gameId, nullptr);
}

void OnlineInGameController::onApplicationDidEnterBackground()
{
    _removeSessionHandlers();
    if (_presenceManager)
        _presenceManager->detach();
}

void OnlineInGameController::onApplicationWillEnterForeground()
{
    if (_gameId == 0)
        return;
    // Without a session queryClocks and requestGameDetails take their no-session paths. The
    // callback below has nothing to do on success; on an error it leaves the screen with
    // network_error as the end reason.
    _session.reset();
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager)
        return;
    Weak weak = sharedSentinel();
    manager->resumeGame(
        _gameId, nullptr, false,
        [weak](const std::error_code& error) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            if (!error || !self || !self->getScreen())
                return;
            Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>() =
                Tracking::EndReason::network_error;
            self->getScreen()->leaveToScene(std::error_code(), true);
        },
        nullptr);
}

gx::GXObjectPtr<gx::extension::NodeController> OnlineInGameController::createInGameMenu()
{
    // The pointer returned by create lives until the end of the statement, so the menu still
    // exists when the base-typed pointer is built from it.
    return gx::GXObjectPtr<gx::extension::NodeController>(InGameMenuController::create(_presenceManager.get()).get());
}

// There are three ways out: an error leaves at once without asking, a single-session game asks
// first, and any other game is left to the base class. The error is logged but not handed on, as
// leaveToScene gets an empty code.
void OnlineInGameController::leaveGame(const std::error_code& reason)
{
    if (!_screen)
        return;
    if (reason) {
        BOOST_LOG_TRIVIAL(info) << "OnlineInGameController - leaving the game: " << reason.message();
        _screen->leaveToScene(std::error_code(), true);
        return;
    }
    if (_gameKind == OnlineGameModeData::SingleSession) {
        _leaveSingleSessionGame();
        return;
    }
    InGameController::leaveGame(reason);
}

// Needs _screen to be set, which leaveGame has checked. The queue is paused while the box is open:
// No resumes it and play goes on, Yes leaves it paused and leaves the screen.
void OnlineInGameController::_leaveSingleSessionGame()
{
    if (auto* queue = _screen->getAnimationQueue())
        queue->pause();
    auto box = gx::extension::MessageBoxController::createWithTwoButtons(
        localized("LeaveSingleSessionGameMessageBox_Title"), localized("LeaveSingleSessionGameMessageBox_Message"),
        localized("MessageBox_Yes"), localized("MessageBox_No"));
    Weak weak = sharedSentinel();
    box->showInNode(
        _screen,
        [weak](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice choice) {
            auto alive = weak.lock();
            auto* self = alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
            if (!self || !self->getScreen())
                return;
            if (choice != gx::extension::MessageBoxController::OK) {
                if (auto* queue = self->getScreen()->getAnimationQueue())
                    queue->resume();
                return;
            }
            if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
                manager->excludeFromResumePrompt(self->_gameId);
            auto& match = Tracking::Tracker::getInstance().events;
            match.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::quit;
            match.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::unset;
            self->getScreen()->leaveToScene(std::error_code(), true);
        },
        false);
}

void OnlineInGameController::willLeaveScreen(const std::error_code&)
{
    // Comes before the handlers are removed, while the session is still switched to this game.
    if (_session && _gameKind == OnlineGameModeData::SingleSession)
        _session->leaveSyncGame(_gameId);
    _removeSessionHandlers();
    if (_presenceManager)
        _presenceManager->detach();
}

void OnlineInGameController::detachFromScreen(bool gameOver)
{
    kvdm::Game* game = getGame();
    kvdm::AsyncGameEngine* engine = _engine();
    // The score and the match stop are recorded for a finished game alone. The game and its engine
    // are needed here, so this runs before the base class detaches.
    if (gameOver && game && engine) {
        const std::int32_t me = _session ? _session->getLocalPlayerId() : 0;
        const int seat = engine->getSeatOfUser(&me);
        const auto& players = game->getGameState().players();
        if (seat >= 0 && static_cast<std::size_t>(seat) < players.size() && players[seat])
            Tracking::Tracker::getInstance().events.get<Tracking::Match::player_score_field>() =
                static_cast<std::int16_t>(players[seat]->getCoins());
        // Worked out here and copied into the lambda, which then needs nothing from the controller
        // and may run after it is gone.
        const std::string matchId = gx::extension::matchSessionId(_gameId);
        gx::runInMainThread([matchId] {
            auto& tracker = Tracking::Tracker::getInstance();
            KV2Application* app = KV2Application::sharedApplication();
            gx::UserActivityTracking* activity = app ? app->getUserActivityTracking() : nullptr;
            // Without an activity tracker the time is sent as -1, which cannot be confused with 0
            // seconds.
            tracker.events.get<Tracking::Match::time_active_sec_field>() =
                static_cast<float>(activity ? activity->getActiveTime(matchId) : -1);
            tracker.sendMatchStop();
        });
    }
    // With the listener gone, a later ready signal cannot start the wait panel's timer again.
    if (engine)
        engine->setReadyListener(nullptr);
    VRN::NotificationCenter::getInstance().removeObserver(this);
    if (gx::GXScheduler* s = scheduler())
        s->unscheduleSelector(gxschedule_selector(OnlineInGameController::checkClocks), this);
    // Uses _screen to resume the animation queue, so it comes before the base class call at the
    // end.
    hideWaitPanel();
    if (_presenceManager) {
        _presenceManager->detachGame();
        _presenceManager = nullptr;
    }
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    // Cleared only while it still names this game, as another one may have taken its place; after
    // a finished game it stays set.
    if (manager && manager->currentGameId == _gameId && !gameOver)
        manager->currentGameId = 0;
    // The chat system lets go of the engine first, and then the engine itself is detached and
    // released.
    if (_chatSystem)
        _chatSystem->disconnectFromChatEngine();
    _chatSystem.reset();
    if (_chatEngine)
        _chatEngine->detach();
    _chatEngine.reset();
    // The timers came from the docks of the screen being left, so they are dropped; the clocks
    // stay, and getClock still answers.
    for (auto& record : _playerRecords)
        record.timer = nullptr;
    InGameController::detachFromScreen(gameOver);
}

void installOnlineInGame()
{
    // The factory runs when a controller for online play is requested, so this registration has to
    // come before that. adopt takes over the new object's reference.
    gamescreenparts::registerController(static_cast<int>(kvdm::PlayMode::Online), [](GameScreen& screen) {
        return gx::GXObjectPtr<InGameController>::adopt(new OnlineInGameController(&screen));
    });
}

} // namespace kvapp
