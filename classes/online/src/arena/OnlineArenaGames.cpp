// The arena's own game: the pending game card and the start of the lobby
// game once the server has seated every player.
#include "kvonline/arena/OnlineArenaScreen.h"

#include "kvonline/arena/OnlineArenaCreatePanel.h"
#include "kvonline/arena/OnlineArenaJoinPanel.h"

#include "kvonline/mode/OnlineGamePreparation.h"
#include "kvonline/setup/GameDetailsController.h"

#include "mode/Pictures.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/GXDoubleSidedLayer.h"
#include "groundfloor/MessageBoxController.h"

#include "asyncclient/AsyncSession.h"
#include "asyncclient/Error.h"
#include "asyncclient/Interfaces.h"

#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"

#include "gx/GXActionCamera.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXCamera.h"
#include "gx/GXOperationPool.h"

#include "VRN/ErrorMessages.h"

#include <algorithm>

namespace kvapp {

using namespace online;

namespace {
constexpr float kFlipSeconds = 0.5f;

template <class Screen, class Alive>
Screen* screenOf(const Alive& alive)
{
    return alive ? dynamic_cast<Screen*>(alive->object) : nullptr;
}

void inMainThread(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
}

void setFacing(gx::GXNode* face, bool towardsCamera)
{
    if (!face)
        return;
    const float sx = std::abs(face->getScaleX());
    face->setScaleX(towardsCamera ? sx : -sx);
}
} // namespace

// --- what the panels report ---

void OnlineArenaScreen::prepareGame(Details details)
{
    // The engine is made from the server's state once every seat is taken.
    game = kvdm::Game::create();
    updatePreparedGame(std::move(details));
}

void OnlineArenaScreen::updatePreparedGame(Details details)
{
    // The game starts from the server's report: a join answer that arrives later must not replace it.
    const bool fromReport = dynamic_cast<const async::StatusReport*>(gameDetails.get()) != nullptr;
    if (fromReport && details && details->gameId == gameDetails->gameId &&
        !dynamic_cast<const async::StatusReport*>(details.get()))
        return;
    gameDetails = details;
    auto local = getLocalPlayer();
    localSeat = details && local ? details->getPlayerIndex(local->id) : -1;
}

void OnlineArenaScreen::openGameCreated(OnlineArenaPanel*, std::error_code, Details details)
{
    auto alive = sharedSentinel();
    inMainThread([alive, details] {
        auto* screen = screenOf<OnlineArenaScreen>(alive);
        if (screen && !screen->hasExited() && details)
            screen->_showAsPending(details);
    });
}

void OnlineArenaScreen::_showAsPending(const Details& details)
{
    // One open game at a time: the one shown stays, another (made by a creation that timed out, besides the one
    // made again) is left.
    auto shown = pendingGameShown ? pendingGameController->getGameDetails() : nullptr;
    if (shown && shown->gameId != details->gameId) {
        prepareGame(shown);
        if (!leftGames.count(details->gameId))
            _leaveGame(details->gameId, false);
        return;
    }
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->currentGameId = details->gameId;
    pendingGameController->setGameDetails(details);
    _showPendingGame(true);
}

// A listed game that seats the local player is his pending game, however he came to it (his creation, whose
// answer may never have come, his join, or his join again after leaving it): he can leave it, it starts for him
// once full, and he is offered neither a second game nor a join of his own. A game just left is not shown
// again while the lists still seat him.
void OnlineArenaScreen::_showSeatedGameAsPending()
{
    if (pendingGameShown || hasExited())
        return;
    const std::int32_t me = _localPlayerId();
    auto* join = dynamic_cast<OnlineArenaJoinPanel*>(currentPanel.get());
    if (!me || (join && join->isJoining()))
        return;
    for (const auto& listed : openGames) {
        if (!listed || leftGames.count(listed->gameId) || listed->getPlayerIndex(me) < 0)
            continue;
        prepareGame(listed);
        if (currentPanel)
            currentPanel->_installGameCreatedListener();
        _showAsPending(listed);
        return;
    }
}

// The lists' seats as they stand, at each list and once a join under way has its answer: a list that came
// before the answer was passed over.
void OnlineArenaScreen::_lookAtSeatedGames()
{
    _forgetFreedSeats();
    _showSeatedGameAsPending();
    _leaveExtraSeatedGames();
}

void OnlineArenaScreen::joinAnswered(OnlineArenaPanel*)
{
    auto alive = sharedSentinel();
    inMainThread([alive] {
        auto* screen = screenOf<OnlineArenaScreen>(alive);
        if (screen && !screen->hasExited())
            screen->_lookAtSeatedGames();
    });
}

void OnlineArenaScreen::_onOnlineServerDidNotRespond(const std::error_code& error)
{
    // One failure, one box: the screen's own tells of the server.
    if (auto* create = dynamic_cast<OnlineArenaCreatePanel*>(currentPanel.get()))
        create->dropNoAnswerBox();
    OnlineGameSetupScreenBase::_onOnlineServerDidNotRespond(error);
}

void OnlineArenaScreen::lobbyGameCreated(OnlineArenaPanel*, std::error_code error, Details details)
{
    auto alive = sharedSentinel();
    inMainThread([alive, error, details] {
        auto* screen = screenOf<OnlineArenaScreen>(alive);
        if (!screen || screen->hasExited())
            return;
        if (error || !details)
            screen->_showGameError(error ? error : async::make_error_code(2));
        else
            screen->_startLobbyGame(details);
    });
}

void OnlineArenaScreen::_showGameError(const std::error_code& error)
{
    using gx::extension::MessageBoxController;
    // Nothing to agree to: the one button only closes the box.
    if (auto box = MessageBoxController::create(localized("GameError_Title"), VRN::localizedErrorMessage(error),
                                                localized("MessageBox_Cancel")))
        box->showInRunningScene(nullptr, false);
}

// --- starting ---

// The seated game is played from the server's own report, as a resumed one.
void OnlineArenaScreen::_startLobbyGame(const Details& details)
{
    updatePreparedGame(details);
    auto session = getGameInterface();
    auto online = session ? session->getAsyncSession() : nullptr;
    if (!online || !online->inGameInterface) {
        _showGameError(async::make_error_code(2));
        return;
    }
    auto alive = sharedSentinel();
    online->inGameInterface->whatsNewRovuvuve(
        details->gameId, [alive](const std::error_code& error, const std::shared_ptr<async::StatusReport>& report) {
            auto withState = std::dynamic_pointer_cast<async::StatusReportWithState>(report);
            inMainThread([alive, error, withState] {
                if (auto* screen = screenOf<OnlineArenaScreen>(alive))
                    if (!screen->hasExited())
                        screen->_onStartState(error, withState);
            });
        });
}

void OnlineArenaScreen::_onStartState(const std::error_code& error,
                                      const std::shared_ptr<async::StatusReportWithState>& report)
{
    if (error || !report) {
        _showGameError(error ? error : async::make_error_code(2));
        return;
    }
    auto alive = sharedSentinel();
    prepareOnlineGame(getGameInterface(), report,
                      [alive, report](const std::error_code& failure, const std::shared_ptr<kvdm::Game>& prepared) {
                          auto* screen = screenOf<OnlineArenaScreen>(alive);
                          if (!screen || screen->hasExited())
                              return;
                          if (failure || !prepared) {
                              screen->_showGameError(failure ? failure : async::make_error_code(2));
                              return;
                          }
                          screen->game = prepared;
                          screen->gameDetails = report;
                          screen->localSeat = checkedLocalSeat(*report, prepared->getGameOptions()->nbrPlayers);
                          if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
                              manager->currentGameId = report->gameId;
                          screen->_setWaitingForGameStart(true);
                      });
}

// --- players joining and leaving the pending game ---

void OnlineArenaScreen::_onLobbyNewPlayer(const std::shared_ptr<const async::GameDetails>& details)
{
    if (!details || hasExited() || !pendingGameShown)
        return;
    auto shown = pendingGameController->getGameDetails();
    if (shown && shown->gameId == details->gameId)
        pendingGameController->setGameDetails(details);
}

// --- the card ---

void OnlineArenaScreen::_showPendingGame(bool shown)
{
    if (pendingGameShown == shown)
        return;
    pendingGameShown = shown;
    gx::GXNode* leaving = shown ? frontFace : backFace;
    gx::GXNode* coming = shown ? backFace : frontFace;
    showNode(leaving, true);
    showNode(coming, true);
    showNode(pendingGameControllerRoot, true);
    // Seen from behind during the turn, the coming face is mirrored back.
    setFacing(leaving, true);
    setFacing(coming, false);
    if (!gamePanelContainer) {
        showNode(leaving, false);
        setFacing(coming, true);
        return;
    }
    gamePanelContainer->stopAllActions();
    auto alive = sharedSentinel();
    auto* flip = gx::GXDoubleSidedLayer::createFlip(kFlipSeconds, gx::kmVec3{0, 1, 0}, 0);
    auto* settle = gx::GXCallLambda::create([alive] {
        auto* screen = screenOf<OnlineArenaScreen>(alive);
        if (!screen)
            return;
        const bool pending = screen->pendingGameShown;
        if (auto* camera = screen->gamePanelContainer->getCamera())
            camera->restore();
        showNode(screen->frontFace, !pending);
        showNode(screen->backFace, pending);
        showNode(screen->pendingGameControllerRoot, pending);
        setFacing(screen->frontFace, true);
        setFacing(screen->backFace, true);
    });
    gamePanelContainer->runAction(gx::GXSequence::createWithTwoActions(flip, settle));
}

void OnlineArenaScreen::_leavePendingGame(gx::GXObject*, unsigned int)
{
    if (!pendingGameShown)
        return;
    _setWaitingForGameStart(false);
    game.reset();
    auto shown = pendingGameController->getGameDetails();
    const std::int64_t gameId = shown ? shown->gameId : 0;
    _showPendingGame(false);
    if (auto* join = dynamic_cast<OnlineArenaJoinPanel*>(currentPanel.get()))
        join->forgetJoined(gameId);
    // Without a session there is nobody to tell: the card only turns back.
    if (!_leaveGame(gameId, true))
        pendingGameController->setGameDetails(nullptr);
}

// The lists the server sent before it heard the leave still seat the player: the game is not his pending game
// again until a list shows the seat freed (or he is seated anew after that). A leave that could not go leaves
// him seated, and his game is his pending game still.
bool OnlineArenaScreen::_leaveGame(std::int64_t gameId, bool pending)
{
    auto session = getGameInterface();
    if (!session)
        return false;
    if (gameId)
        leftGames.insert(gameId);
    auto alive = sharedSentinel();
    session->lobbyLeaveGame(gameId, [alive, gameId, pending](const std::error_code& error) {
        inMainThread([alive, gameId, pending, error] {
            auto* screen = screenOf<OnlineArenaScreen>(alive);
            if (!screen || screen->hasExited())
                return;
            if (pending && !screen->pendingGameShown)
                screen->pendingGameController->setGameDetails(nullptr);
            if (error) {
                screen->leftGames.erase(gameId);
                screen->_showSeatedGameAsPending();
            }
        });
    });
    return true;
}

void OnlineArenaScreen::_forgetFreedSeats()
{
    const std::int32_t me = _localPlayerId();
    if (!me)
        return;
    for (auto left = leftGames.begin(); left != leftGames.end();) {
        const auto listed = std::find_if(openGames.begin(), openGames.end(),
                                         [&](const auto& game) { return game && game->gameId == *left; });
        const bool seated = listed != openGames.end() && (*listed)->getPlayerIndex(me) >= 0;
        left = seated ? std::next(left) : leftGames.erase(left);
    }
}

void OnlineArenaScreen::_leaveExtraSeatedGames()
{
    auto shown = pendingGameShown ? pendingGameController->getGameDetails() : nullptr;
    const std::int32_t me = _localPlayerId();
    if (!shown || !me)
        return;
    for (const auto& listed : openGames)
        if (listed && listed->gameId != shown->gameId && !leftGames.count(listed->gameId) &&
            listed->getPlayerIndex(me) >= 0)
            _leaveGame(listed->gameId, false);
}

} // namespace kvapp
