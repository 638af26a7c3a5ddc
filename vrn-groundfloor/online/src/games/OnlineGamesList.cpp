/*
 * Keeps the list of games the player can return to, and owns the shared manager's set-up and its
 * hooks into a session. A retrieval goes from authentication to the session's resumable games and
 * on to _onGamesListed, which filters, sorts and counts them in a GamesInfo. The new list is
 * stored before the completion hears of it, the badge is set and a single-session game is looked
 * for. Handlers registered on a session hold the manager until they are replaced or cleared.
 */
#include "onlineui/games/OnlineGamesManager.h"

#include "onlineui/games/OnlineGameInvitationController.h"
#include "onlineui/session/UISession.h"

#include "webservices/Authentication.h"

#include "VRN/Logging.h"
#include "VRN/NotificationCenter.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
// Carries one counted reference, taken in setInstance and given back in resetInstance.
OnlineGamesManager* gInstance = nullptr;
const char* const kPushKey = "data";

bool isListed(const async::StatusReport& report)
{
    switch (report.status) {
    case async::StatusReport::NotStarted:
    case async::StatusReport::Aborting:
    case async::StatusReport::Aborted:
    case async::StatusReport::PlayerTimeout:
        return false;
    default:
        // Any other status is listed only if the report brings a configuration with data in it.
        return report.configuration && !report.isConfigurationDataEmpty();
    }
}

// The invitation holds no answer of the local player's seat.
bool awaitsLocalAnswer(const async::StatusReport& report)
{
    if (report.status != async::StatusReport::WaitingForInvitations || !report.invitation)
        return false;
    // The answers are keyed by seat, so the player's id is turned into a seat index first.
    return report.invitation->answers.count(report.getPlayerIndex(report.localPlayerId)) == 0;
}

std::shared_ptr<UISession> asUISession(const std::shared_ptr<authentication::OnlineSession>& session)
{
    return std::dynamic_pointer_cast<UISession>(session);
}
} // namespace

// --- instance ---

void OnlineGamesManager::setInstance(OnlineGamesManager* manager)
{
    // Setting the same manager again must stop here: the reset below would release it before it is
    // retained, and could destroy it.
    if (manager == gInstance)
        return;
    resetInstance();
    if (!manager)
        return;
    manager->retain();
    gInstance = manager;
    VRN::PushNotificationManager::getInstance().addListener(manager, kPushKey);
    VRN::NotificationCenter::getInstance().addObserver(manager, "ApplicationDidEnterBackground",
                                                       &OnlineGamesManager::_onDidEnterBackground);
}

OnlineGamesManager* OnlineGamesManager::getInstance() { return gInstance; }

void OnlineGamesManager::resetInstance()
{
    OnlineGamesManager* manager = gInstance;
    if (!manager)
        return;
    // Cleared before the release, so that getInstance cannot hand out a manager that is being
    // destroyed.
    gInstance = nullptr;
    VRN::PushNotificationManager::getInstance().removeListener(manager, kPushKey);
    VRN::NotificationCenter::getInstance().removeObserver(manager);
    manager->release();
}

OnlineGamesManager::~OnlineGamesManager() { VRN::NotificationCenter::getInstance().removeObserver(this); }

void OnlineGamesManager::_onDidEnterBackground(const VRN::Notification&)
{
    // With the id forgotten, the next sessionDidChange makes a new player record even for the same
    // player. With the declined games forgotten, the resume prompt may offer them again.
    cachedLocalPlayerId = 0;
    declinedGameIds.clear();
}

// --- the list ---

void OnlineGamesManager::GamesInfo::fill(const std::vector<Report>& reports)
{
    activeGameCount = yourTurnGameCount = pendingInvitationCount = 0;
    games.clear();
    for (const auto& report : reports)
        if (report && isListed(*report))
            games.push_back(report);
    // The game whose active player has the least time left comes first. getNextGame and the
    // single-session check depend on this order.
    std::sort(games.begin(), games.end(), [](const Report& a, const Report& b) {
        return a->getActivePlayerRemainingSeconds() < b->getActivePlayerRemainingSeconds();
    });
    for (const auto& report : games) {
        // A game that is not active for the player stays in the list but is not counted.
        if (!report->isActiveForLocalPlayer())
            continue;
        ++activeGameCount;
        // A game on the player's move is not also counted as an invitation. Three active games,
        // one to play, one with an unanswered invitation and one waiting for somebody else, give
        // the counts 3, 1 and 1.
        if (report->isLocalPlayerToPlay())
            ++yourTurnGameCount;
        else if (awaitsLocalAnswer(*report))
            ++pendingInvitationCount;
    }
}

OnlineGamesManager::Report OnlineGamesManager::GamesInfo::findGame(std::int64_t gameId) const
{
    for (const auto& report : games)
        if (report->gameId == gameId)
            return report;
    return nullptr;
}

OnlineGamesManager::Report OnlineGamesManager::GamesInfo::getNextGame(std::int64_t currentGameId) const
{
    std::vector<Report> order;
    auto current = std::find_if(games.begin(), games.end(),
                                [currentGameId](const Report& r) { return r->gameId == currentGameId; });
    // The search starts behind the current game and wraps round, leaving that game out: with games
    // A, B, C, D and B current, the order is C, D, A. If the id is not listed, the whole list is
    // taken as it stands.
    if (current == games.end()) {
        order = games;
    } else {
        order.insert(order.end(), current + 1, games.end());
        order.insert(order.end(), games.begin(), current);
    }
    // Fallback when no game waits for the player's move: the first playable one in the order, or
    // null if there is none.
    Report first;
    for (const auto& report : order) {
        if (!report->isPlayableForLocalPlayer())
            continue;
        if (report->isLocalPlayerToPlay())
            return report;
        if (!first)
            first = report;
    }
    return first;
}

void OnlineGamesManager::retrieveGamesInfo(GamesInfoCompletion completion, std::shared_ptr<UISession> session)
{
    BOOST_LOG_TRIVIAL(debug) << "Retrieve games info";
    GXObjectPtr<OnlineGamesManager> self(this);
    auto withSession = [self, completion](const std::shared_ptr<UISession>& s) {
        // Without a session the caller gets null and the badge goes to 0, while gamesInfo keeps
        // the earlier list.
        if (!s) {
            if (completion)
                completion(nullptr);
            self->_setBadge(0);
            return;
        }
        // The callback holds the session too, because _onGamesListed passes it on to the resume
        // prompt.
        s->getResumableGames([self, completion, s](const std::error_code& error, const std::vector<Report>& reports) {
            self->_onGamesListed(error, reports, s, completion);
        });
    };
    if (session) {
        withSession(session);
        return;
    }
    authentication::AuthenticationManager::authenticate(
        true, "OnlineGamesManager::retrieveGamesInfo",
        [withSession](std::shared_ptr<authentication::OnlineSession> s) { withSession(asUISession(s)); });
}

void OnlineGamesManager::_onGamesListed(const std::error_code& error, const std::vector<Report>& reports,
                                        const std::shared_ptr<UISession>& session,
                                        const GamesInfoCompletion& completion)
{
    if (error) {
        BOOST_LOG_TRIVIAL(error) << "retrieveGamesInfo " << error.message();
        // The list stays as it was; the caller still hears back, without a list.
        if (completion)
            completion(nullptr);
        return;
    }
    auto info = std::make_shared<GamesInfo>();
    info->fill(reports);
    // A list without an active game is stored as null: two listed games, neither active for the
    // player, leave gamesInfo null and the badge at 0.
    gamesInfo = info->activeGameCount > 0 ? info : nullptr;
    if (completion)
        completion(gamesInfo);
    _setBadge(gamesInfo ? gamesInfo->yourTurnGameCount : 0);
    // Reads the gamesInfo stored above, so it cannot come earlier. The session goes along so that
    // resuming needs no second authentication.
    _checkSingleSessionResume(session);
}

void OnlineGamesManager::_setBadge(int count)
{
    badgeNumber = count;
    VRN::PushNotificationManager::getInstance().setCount(count);
}

void OnlineGamesManager::retrieveGameDetails(std::int64_t gameId, int authenticationMode, DetailsCompletion completion)
{
    BOOST_LOG_TRIVIAL(debug) << "Retrieve game details";
    authentication::AuthenticationManager::authenticate(
        authenticationMode == 1, "OnlineGamesManager::retrieveGameDetails",
        [gameId, completion](std::shared_ptr<authentication::OnlineSession> online) {
            auto session = asUISession(online);
            if (!session) {
                if (completion)
                    completion(nullptr);
                return;
            }
            // An error and a missing session both reach the completion as null, so it cannot tell
            // them apart.
            session->getGameDetails(gameId, [completion](const std::error_code& error, const Report& report) {
                if (completion)
                    completion(error ? nullptr : report);
            });
        });
}

// --- session hooks ---

void OnlineGamesManager::registerSessionHandlers(UISession& session)
{
    GXObjectPtr<OnlineGamesManager> self(this);
    session.setActionRequiredHandler(
        [self](std::shared_ptr<const async::cva::ActionRequiredRequest> m) { self->_onActionRequired(m); });
    session.setGameCreatedHandler(
        [self](std::shared_ptr<const async::cva::GameCreatedRequest> m) { self->_onGameCreated(m); });
    session.setGameOutcomeHandler([] {});
    session.setInvitationEndedHandler([](std::int64_t gameId) { OnlineGameInvitationController::withdraw(gameId); });
}

void OnlineGamesManager::unregisterSessionHandlers(UISession& session)
{
    session.setActionRequiredHandler(nullptr);
    session.setGameCreatedHandler(nullptr);
    session.setGameOutcomeHandler(nullptr);
    session.setInvitationEndedHandler(nullptr);
}

void OnlineGamesManager::sessionDidChange(const std::shared_ptr<UISession>& session)
{
    if (!session || !session->isAuthenticated())
        return;
    const std::int32_t id = session->getLocalPlayerId();
    // The same player signing in again keeps the existing record; only another id replaces it.
    if (id == cachedLocalPlayerId)
        return;
    cachedLocalPlayerId = id;
    localPlayerRecord = std::make_shared<LocalPlayerRecord>();
    localPlayerRecord->accountId = id;
}

// Uses the same set as a declined resume prompt, so the exclusion lasts until the application
// enters the background.
void OnlineGamesManager::excludeFromResumePrompt(std::int64_t gameId) { declinedGameIds.insert(gameId); }

} // namespace extension
} // namespace gx
