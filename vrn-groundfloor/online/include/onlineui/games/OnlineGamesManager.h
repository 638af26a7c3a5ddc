#pragma once
// The process-wide keeper of the player's online games on the UI side: it
// fetches, filters, sorts and counts the games of the resumable-games
// answer, fetches one game's details, picks the next game to go to, and
// moves the player into games: resuming (signing in on demand), the
// single-session, your-turn and game-over prompts, pushed game events and
// the game the program was opened for, invitations with their panel and
// answer. The game installs its own subclass at launch (setInstance); the
// subclass resumes games into its game screen and opens its resume screen.
//
// Contract:
// - Main thread only; holds no lock. Requests go through the UI session.
// - retrieveGamesInfo: a failed answer leaves the previous list and still
//   answers the caller, with no list (so nobody waits for ever); no
//   session: an empty list and the badge at 0. Listed games skip NOT
//   STARTED, ABORTING, ABORTED, PLAYER TIMEOUT and games without
//   configuration data; they are sorted by the remaining time of the player
//   to move; the counts are taken over games active for the local player.
//   A list with no active game gives an empty pointer.
// - resumeGame is virtual: prompts and pushes call it, so the subclass's
//   resume (which opens the game screen) is the one that runs.
// - At most one your-turn or single-session prompt is on screen; events
//   that would show another are dropped.
// - Values from the server are bounded: an inviter seat outside the game's
//   players gives a message without a name; a game id of the program's
//   launch parameter is read as decimal digits only.
// - Invitations: the panel of a game that no longer stands (aborted, or
//   refused by a seat) goes on every screen (the session's invitation-ended
//   handler); accepting or seeing such a game sends nothing and says in a
//   box that the game is no longer available, and so does an accept or see
//   after which the server reports the game unknown or aborted.
// - localPlayerRecord takes the signed-in account's id at each session
//   change, so the server's action-required message can prompt the player.
// - Notifications (sender: the manager): "OnlineGamesInfoDidChange" when a
//   game changed; "OnlineGamesManagerWillSwitchToNewGame" before a resume.
#include "webservices/PushNotificationManager.h"

#include "asyncclient/ValueTypes.h"

#include "gx/GXObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {
class Notification;
}

namespace gx {
namespace extension {

class UISession;

class OnlineGamesManager : public GXObject, public VRN::PushNotificationListener {
public:
    using Report = std::shared_ptr<async::StatusReport>;

    struct GamesInfo {
        int activeGameCount = 0;
        int yourTurnGameCount = 0;
        int pendingInvitationCount = 0;
        std::vector<Report> games;

        // Fills the list and counts from the reports in server order.
        void fill(const std::vector<Report>& reports);
        Report findGame(std::int64_t gameId) const;
        Report getNextGame(std::int64_t currentGameId) const;
    };

    struct LocalPlayerRecord {
        std::int32_t accountId = 0;
    };

    enum GameEvent : int {
        YOUR_TURN = 1,
        GAME_OVER = 2,
        YOUR_TURN_INVITE = 3,
        YOUR_TURN_ROBOT = 4,
        CONFIRM_INVITATION = 5
    };
    enum InvitationAnswer : int { DECLINE = 1, SEE = 2, ACCEPT = 3 };

    using GamesInfoCompletion = std::function<void(const std::shared_ptr<const GamesInfo>&)>;
    using DetailsCompletion = std::function<void(const Report&)>;
    using ErrorCallback = std::function<void(const std::error_code&)>;
    using GameCreatedListener = std::function<void(const async::cva::GameCreatedRequest&)>;

    static void setInstance(OnlineGamesManager* manager);
    static OnlineGamesManager* getInstance();
    static void resetInstance();

    ~OnlineGamesManager() override;

    // Games list and details.
    void retrieveGamesInfo(GamesInfoCompletion completion, std::shared_ptr<UISession> session);
    void retrieveGameDetails(std::int64_t gameId, int authenticationMode, DetailsCompletion completion);
    void registerSessionHandlers(UISession& session);
    void unregisterSessionHandlers(UISession& session);
    virtual void sessionDidChange(const std::shared_ptr<UISession>& session);
    virtual bool isSingleSessionGame(const async::StatusReport& report) = 0;
    void excludeFromResumePrompt(std::int64_t gameId);

    // Moving the player into games.
    virtual void resumeGame(std::int64_t gameId, std::shared_ptr<UISession> session, bool showOverRunningScene,
                            ErrorCallback onCompletion, std::function<void()> onDone);
    virtual void resumeSingleSessionGame(std::int64_t gameId, std::shared_ptr<UISession> session);
    void handleGameNotification(std::int64_t gameId, int event, bool showPrompt);
    // Bit 0 of the delivery state defers the event to the next frame without
    // a prompt; state 0 prompts; other states act at once without a prompt.
    void onPushNotification(const std::string& key, const std::string& payload, int deliveryState) override;
    void openGameFromNotification(const std::string& gameId, int authenticationMode);

    bool showGameScreenOnResume = false;
    std::function<void()> resumeDoneCallback;
    GameCreatedListener gameCreatedListener;
    std::shared_ptr<GamesInfo> gamesInfo;
    std::int64_t currentGameId = 0;
    std::int32_t cachedLocalPlayerId = 0;
    std::shared_ptr<LocalPlayerRecord> localPlayerRecord;
    bool yourTurnPromptsEnabled = true;
    bool promptShown = false;
    std::set<std::int64_t> declinedGameIds;
    // The count last given to the push manager's badge (games waiting for the player).
    int badgeNumber = 0;

protected:
    OnlineGamesManager() = default;

    virtual void _resumeGame(std::int64_t gameId, std::shared_ptr<UISession> session, bool showOverRunningScene,
                             ErrorCallback onCompletion, std::function<void()> onDone) = 0;
    virtual void _showResumeOnlineGamesScreen(std::int64_t gameId, bool ask, bool unused, bool yourTurn) = 0;

    void _showCannotResumeMessage(const std::error_code& error, ErrorCallback onClosed);
    void _showYourTurnPrompt(std::int64_t gameId, bool invite);
    void _switchToResumeOnlineGamesScreen(std::int64_t gameId, bool ask);
    // Each invitation the server tells of comes here, shown or not (tests record them).
    virtual void _showOnlineGameInvitationController(int inviterSeatIndex,
                                                     std::shared_ptr<const async::GameDetails> game);
    void _answerInvitation(const std::shared_ptr<const async::GameDetails>& game, InvitationAnswer answer,
                           UISession& session);
    void _onGameCreated(const std::shared_ptr<const async::cva::GameCreatedRequest>& message);
    void _onActionRequired(const std::shared_ptr<const async::cva::ActionRequiredRequest>& message);

private:
    void _setBadge(int count);
    void _onGamesListed(const std::error_code& error, const std::vector<Report>& reports,
                        const std::shared_ptr<UISession>& session, const GamesInfoCompletion& completion);
    void _checkSingleSessionResume(const std::shared_ptr<UISession>& session);
    void _proposeGameFromNotification(std::int64_t gameId, const Report& report);
    void _onDidEnterBackground(const VRN::Notification& notification);
};

// The game id in decimal, with a leading "-" for a negative id.
std::string matchSessionId(std::int64_t gameId);
// Fills the analytics match record from an online game.
void fillMatchRecord(const async::GameDetails& game);

} // namespace extension
} // namespace gx
