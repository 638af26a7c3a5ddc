/*
 * Decides what the player sees when an online game wants attention, be it through a push payload,
 * a game id from a notification, a session message or a freshly fetched list. The outcome is a
 * message box, the invitation panel, the resume screen or a direct resume. The two prompts that
 * offer to resume a game share promptShown, raised before the box opens and lowered in its
 * callback, so they never stand on top of each other. currentGameId decides in several places
 * whether the player may be interrupted.
 */
#include "onlineui/games/OnlineGamesManager.h"

#include "onlineui/games/OnlineGameInvitationController.h"
#include "onlineui/session/UISession.h"

#include "common/Texts.h"

#include "groundfloor/MessageBoxController.h"

#include "webservices/Authentication.h"

#include "asyncclient/Error.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include "VRN/Logging.h"
#include "VRN/NotificationCenter.h"
#include "VRN/StringUtils.h"

#include <cstdint>

namespace gx {
namespace extension {

namespace {
const int kCannotResumeGame = 2;
const int kUnknownAuthError = 5;

std::shared_ptr<UISession> promptsUISession(const std::shared_ptr<authentication::OnlineSession>& session)
{
    return std::dynamic_pointer_cast<UISession>(session);
}

void showOneButtonBox(const std::string& titleKey, const std::string& message, const std::string& buttonKey,
                      MessageBoxController::Callback callback)
{
    auto box = MessageBoxController::create(onlineText(titleKey), message, onlineText(buttonKey));
    box->showInRunningScene(std::move(callback), false);
}

void showTwoButtonBox(const std::string& titleKey, const std::string& messageKey, const std::string& okKey,
                      MessageBoxController::Callback callback)
{
    auto box = MessageBoxController::createWithTwoButtons(onlineText(titleKey), onlineText(messageKey),
                                                          onlineText(okKey), onlineText("MessageBox_Cancel"));
    box->showInRunningScene(std::move(callback), false);
}

// Decimal digits only: a launch parameter never picks another game by its base.
std::int64_t parseGameId(const std::string& text)
{
    if (text.empty())
        return 0;
    std::uint64_t id = 0;
    for (char c : text) {
        // The limit is tested before the multiplication, so id * 10 plus the digit cannot wrap
        // round. The text 42 runs through 0, 4 and 42; a sign, a space or a letter anywhere gives
        // 0.
        if (c < '0' || c > '9' || id > (UINT64_MAX - static_cast<unsigned>(c - '0')) / 10)
            return 0;
        id = id * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<std::int64_t>(id);
}
} // namespace

// --- resuming ---

void OnlineGamesManager::resumeGame(std::int64_t gameId, std::shared_ptr<UISession> session, bool showOverRunningScene,
                                    ErrorCallback onCompletion, std::function<void()> onDone)
{
    GXObjectPtr<OnlineGamesManager> self(this);
    // Asked for before a session is looked for, so observers are told of the switch even if no
    // session comes and the game is not resumed.
    runInMainThread([self] {
        VRN::NotificationCenter::getInstance().postNotification("OnlineGamesManagerWillSwitchToNewGame", self.get());
    });
    // A session passed in is used as it is; only without one does the call go through
    // authentication.
    if (session) {
        _resumeGame(gameId, session, showOverRunningScene, onCompletion, onDone);
        return;
    }
    authentication::AuthenticationManager::authenticate(
        false, "OnlineGamesManager::resumeGame",
        [self, gameId, showOverRunningScene, onCompletion, onDone](std::shared_ptr<authentication::OnlineSession> s) {
            // When no UISession comes of it, onCompletion gets an error and onDone is not called.
            if (auto ui = promptsUISession(s))
                self->_resumeGame(gameId, ui, showOverRunningScene, onCompletion, onDone);
            else if (onCompletion)
                onCompletion(async::make_error_code(kUnknownAuthError));
        });
}

void OnlineGamesManager::resumeSingleSessionGame(std::int64_t gameId, std::shared_ptr<UISession> session)
{
    resumeGame(gameId, std::move(session), true, nullptr, nullptr);
}

void OnlineGamesManager::_showCannotResumeMessage(const std::error_code& error, ErrorCallback onClosed)
{
    // A code that holds no error shows nothing, and onClosed is not called either. Otherwise
    // onClosed gets the same error once the box is answered.
    if (!error)
        return;
    std::string message;
    if (isAsyncError(error, kCannotResumeGame))
        message = onlineText("OnlinePlay_CannotResumeMessage");
    else
        message = StringUtils::format(onlineText("OnlinePlay_CannotResumeMessageWithErrorFormat").c_str(),
                                      error.category().message(error.value()));
    showOneButtonBox("OnlinePlay_CannotResumeTitle", message, "MessageBox_Cancel",
                     [error, onClosed](MessageBoxController*, MessageBoxController::UserChoice) {
                         if (onClosed)
                             onClosed(error);
                     });
}

void OnlineGamesManager::_checkSingleSessionResume(const std::shared_ptr<UISession>& session)
{
    // Called after each list that arrived without an error, so it has to keep quiet while a prompt
    // is open, a current game is set or no active game was found.
    if (promptShown || currentGameId > 0 || !gamesInfo)
        return;
    Report game;
    // The list is sorted by remaining time, so the match taken is the most urgent one. Only that
    // game is considered: if it was declined, no other is offered in its place.
    for (const auto& report : gamesInfo->games)
        if (report->isPlayableForLocalPlayer() && isSingleSessionGame(*report)) {
            game = report;
            break;
        }
    if (!game || declinedGameIds.count(game->gameId))
        return;
    promptShown = true;
    GXObjectPtr<OnlineGamesManager> self(this);
    const std::int64_t gameId = game->gameId;
    showTwoButtonBox("Resume_SingleSessionGame_Title", "Resume_SingleSessionGame_Message", "ResumeGame_ResumeButton",
                     [self, gameId, session](MessageBoxController*, MessageBoxController::UserChoice choice) {
                         self->promptShown = false;
                         // Any choice but OK marks the game as declined, or the next fetched list
                         // would raise the same question again.
                         if (choice == MessageBoxController::OK)
                             self->resumeSingleSessionGame(gameId, session);
                         else
                             self->declinedGameIds.insert(gameId);
                     });
}

// --- pushed events ---

void OnlineGamesManager::handleGameNotification(std::int64_t gameId, int event, bool showPrompt)
{
    // showPrompt tells whether the player is asked first or, for a turn, taken straight into the
    // game. Events without a case are ignored.
    switch (event) {
    case YOUR_TURN:
    case YOUR_TURN_INVITE:
        // The player is already in this game: neither a prompt nor a change of the list is
        // announced.
        if (gameId == currentGameId)
            return;
        VRN::NotificationCenter::getInstance().postNotification("OnlineGamesInfoDidChange", this);
        if (showPrompt)
            _showYourTurnPrompt(gameId, event == YOUR_TURN_INVITE);
        else
            resumeGame(gameId, nullptr, true, nullptr, nullptr);
        return;
    case GAME_OVER:
        // Shown only while no current game is set, so the end of one game does not interrupt
        // another.
        if (currentGameId == 0)
            showOneButtonBox("AsyncGame_GameOver_Title", onlineText("AsyncGame_GameOver_Message"), "MessageBox_OK",
                             nullptr);
        return;
    case CONFIRM_INVITATION:
        if (gameId != currentGameId)
            _showResumeOnlineGamesScreen(gameId, showPrompt, false, false);
        return;
    default:
        return;
    }
}

void OnlineGamesManager::onPushNotification(const std::string& key, const std::string& payload, int deliveryState)
{
    if (key != "data")
        return;
    async::cva::GameNotification notification;
    const std::string bytes = StringUtils::base64Decode(payload);
    // A payload that decodes to nothing or does not parse as a notification is dropped here.
    if (bytes.empty() || !notification.ParseFromString(bytes))
        return;
    const std::int64_t gameId = notification.game_id();
    const int event = notification.event();
    // An odd state handles the event later on the main thread and without a prompt; an even one
    // handles it now, with a prompt only for 0. So 0 asks at once, 2 acts at once without asking,
    // and 1 and 3 act later without asking.
    if (deliveryState & 1) {
        GXObjectPtr<OnlineGamesManager> self(this);
        if (auto pool = GXOperationPool::instance())
            pool->executeInMainThreadLater(
                [self, gameId, event] { self->handleGameNotification(gameId, event, false); });
        return;
    }
    handleGameNotification(gameId, event, deliveryState == 0);
}

void OnlineGamesManager::openGameFromNotification(const std::string& gameIdText, int authenticationMode)
{
    // Text that is no decimal id becomes 0 and is looked up like any other id; a lookup that
    // brings no report ends in the message that the game cannot be resumed.
    const std::int64_t gameId = parseGameId(gameIdText);
    GXObjectPtr<OnlineGamesManager> self(this);
    retrieveGameDetails(gameId, authenticationMode,
                        [self, gameId](const Report& report) { self->_proposeGameFromNotification(gameId, report); });
}

void OnlineGamesManager::_proposeGameFromNotification(std::int64_t gameId, const Report& report)
{
    // Null stands for a missing session as well as a failed request, since retrieveGameDetails
    // reports both the same way.
    if (!report) {
        BOOST_LOG_TRIVIAL(debug) << "Notification but the game details are not available anymore";
        _showCannotResumeMessage(async::make_error_code(kCannotResumeGame), nullptr);
        return;
    }
    // Once the invitations are settled the game is offered through the your-turn prompt; whose
    // move it is is not looked at here.
    if (report->status != async::StatusReport::WaitingForInvitations) {
        BOOST_LOG_TRIVIAL(debug) << "Proposing to enter the game that triggered this notification";
        handleGameNotification(gameId, YOUR_TURN, true);
        return;
    }
    const auto& invitation = report->invitation;
    const int seat = report->getPlayerIndex(report->localPlayerId);
    // No entry for the seat means that the player has not answered yet, so the panel can still
    // ask.
    if (invitation && invitation->answers.count(seat) == 0) {
        BOOST_LOG_TRIVIAL(debug) << "Waiting for your confirmation to the invitation";
        _showOnlineGameInvitationController(invitation->inviterIndex, report);
        return;
    }
    // An accepted invitation, or one without details (no seat entry either).
    BOOST_LOG_TRIVIAL(debug) << "Waiting for other players to accept the invitation";
    _switchToResumeOnlineGamesScreen(gameId, true);
}

// --- prompts ---

void OnlineGamesManager::_showYourTurnPrompt(std::int64_t gameId, bool invite)
{
    // The flag is shared with the single-session prompt: a turn that arrives while either box is
    // open gets no prompt of its own, and none is queued for later.
    if (!yourTurnPromptsEnabled || promptShown)
        return;
    const bool otherGame = gameId != currentGameId;
    std::string title = invite ? "AsyncGame_YourTurnInvite_Title" : "AsyncGame_YourTurn_Title";
    std::string message;
    if (invite)
        message = otherGame ? "AsyncGame_YourTurnInviteInOtherGame_Message" : "AsyncGame_YourTurnInvite_Message";
    else
        message = otherGame ? "AsyncGame_YourTurnInOtherGame_Message" : "AsyncGame_YourTurn_Message";
    promptShown = true;
    GXObjectPtr<OnlineGamesManager> self(this);
    showTwoButtonBox(title, message, "AsyncGame_YourTurn_PlayButton",
                     [self, gameId](MessageBoxController*, MessageBoxController::UserChoice choice) {
                         // Lowered whatever the choice, or no further prompt could appear. Unlike
                         // the single-session prompt, a cancel is not remembered, so the next turn
                         // in this game asks again.
                         self->promptShown = false;
                         if (choice == MessageBoxController::OK)
                             self->resumeGame(gameId, nullptr, true, nullptr, nullptr);
                     });
}

void OnlineGamesManager::_switchToResumeOnlineGamesScreen(std::int64_t gameId, bool ask)
{
    BOOST_LOG_TRIVIAL(debug) << "Switching to the ResumeOnlineGames screen";
    _showResumeOnlineGamesScreen(gameId, ask, false, false);
}

// --- session handlers ---

void OnlineGamesManager::_onGameCreated(const std::shared_ptr<const async::cva::GameCreatedRequest>& message)
{
    if (!message)
        return;
    std::shared_ptr<const async::GameDetails> details;
    // Without details in the message the pointer stays null: no panel opens and no match record is
    // filled, but the listener is still called.
    if (message->has_details())
        details = async::tryCreate<async::GameDetails>(message->details());
    // invited_by counts seats from 1 and the panel from 0, so 3 becomes seat 2. When inviter and
    // local player are the same, the player made the game and gets no panel.
    if (message->has_local_player_id() && message->has_invited_by() && details &&
        message->invited_by() != message->local_player_id())
        _showOnlineGameInvitationController(message->invited_by() - 1, details);
    // The match record below is filled only while a listener is set, and after that listener has
    // had the message.
    if (!gameCreatedListener)
        return;
    gameCreatedListener(*message);
    if (details)
        fillMatchRecord(*details);
}

void OnlineGamesManager::_onActionRequired(const std::shared_ptr<const async::cva::ActionRequiredRequest>& message)
{
    // Until sessionDidChange has made a player record there is no account to compare with, so the
    // message is dropped.
    if (!message || !localPlayerRecord)
        return;
    bool mine = false;
    for (const auto& player : message->players())
        mine = mine || player.w_w_w_id() == localPlayerRecord->accountId;
    // Goes on only if the message lists the local player's account.
    if (!mine)
        return;
    const std::int64_t gameId = message->game_id();
    // The first turn of a game with an inviter leads to the resume screen, whatever game is
    // current.
    if (message->has_invited_by() && message->turn_index() == 1) {
        _showResumeOnlineGamesScreen(gameId, true, false, true);
        return;
    }
    // A negative current id silences the rest, as does a message about the current game itself.
    // With game 7 current, a message for game 9 only tells the observers that the list changed;
    // with 0 it also brings up the prompt.
    if (currentGameId < 0 || currentGameId == gameId)
        return;
    VRN::NotificationCenter::getInstance().postNotification("OnlineGamesInfoDidChange", this);
    if (currentGameId == 0)
        _showYourTurnPrompt(gameId, false);
}

} // namespace extension
} // namespace gx
