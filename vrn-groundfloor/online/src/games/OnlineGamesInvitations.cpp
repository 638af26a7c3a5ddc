/*
 * Brings an invitation to an online game before the player, sends the answer and records a joined
 * game for tracking. The panel's answer passes through authentication and reaches
 * _answerInvitation only with a UISession at hand. Seeing or accepting opens the resume screen and
 * then asks for the game's state; a game found gone brings up a message box.
 */
#include "onlineui/games/OnlineGamesManager.h"

#include "onlineui/games/OnlineGameInvitationController.h"
#include "onlineui/session/UISession.h"

#include "common/Texts.h"

#include "groundfloor/MessageBoxController.h"

#include "webservices/Authentication.h"

#include "analytics/StatsTracker.h"
#include "analytics/Tracker.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"

namespace gx {
namespace extension {

namespace {
void countPlayers(const async::GameDetails& game, std::int16_t& humans, std::int16_t& bots)
{
    // A seat without a player counts as human: a person, a bot and an empty seat give 2 humans and
    // 1 bot.
    humans = bots = 0;
    for (const auto& player : game.players)
        ++(player && player->bot ? bots : humans);
}

const int kUnknownGame = 13;
const int kNotYourInvitation = 17;
const int kInvitationDenied = 22;

bool isGone(const std::error_code& error, const std::shared_ptr<async::StatusReport>& report)
{
    // Only these three codes mean the game is gone; another error says nothing about it and gives
    // false. Without an error the report's status decides, and a null report also gives false.
    if (error)
        return isAsyncError(error, kUnknownGame) || isAsyncError(error, kNotYourInvitation) ||
               isAsyncError(error, kInvitationDenied);
    return report &&
           (report->status == async::StatusReport::Aborting || report->status == async::StatusReport::Aborted);
}

// Shown in the scene switched to when a switch is under way: the box would go with the scene it leaves.
void showInvitationGone()
{
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->isSwitchingScenes())
        if (auto pool = GXOperationPool::instance()) {
            // The whole function runs again later, so the check for a switch is repeated until
            // none is under way. Without a pool the box comes up at once.
            pool->executeInMainThreadLater([] { showInvitationGone(); });
            return;
        }
    auto box =
        MessageBoxController::create(onlineText("InvitationDialog_Title"),
                                     onlineText("InvitationDialog_GameGone_Message"), onlineText("MessageBox_OK"));
    box->showInRunningScene(nullptr, false);
}

// An answer to an invitation gets no reply: asked after it on the same connection, the game's state tells
// whether the invitation still stood.
void checkTheGameStands(UISession& session, std::int64_t gameId)
{
    session.getGameDetails(gameId,
                           [](const std::error_code& error, const std::shared_ptr<async::StatusReport>& report) {
                               if (isGone(error, report))
                                   showInvitationGone();
                           });
}
} // namespace

std::string matchSessionId(std::int64_t gameId) { return std::to_string(gameId); }

void fillMatchRecord(const async::GameDetails& game)
{
    // The record is the tracker's shared one, so the values of an earlier game are overwritten. A
    // game without a configuration gets a clock of 0 and false for the flags taken from it. The
    // launch method is not touched here: _answerInvitation sets it after this call.
    auto& match = Tracking::Tracker::getInstance().events;
    std::int16_t humans = 0, bots = 0;
    countPlayers(game, humans, bots);
    const auto* config = game.configuration.get();
    match.get<Tracking::Match::match_session_id_field>() = matchSessionId(game.gameId);
    match.get<Tracking::Match::mode_field>() = Tracking::Mode::online;
    match.get<Tracking::Match::player_count_human_field>() = humans;
    match.get<Tracking::Match::player_count_ai_field>() = bots;
    match.get<Tracking::Match::player_clock_sec_field>() = config ? config->timeout : 0;
    match.get<Tracking::Match::is_online_field>() = Tracking::toFlag(true);
    match.get<Tracking::Match::is_asynchronous_field>() =
        Tracking::toFlag(config && config->gameMode == async::AsyncGameConfig::TurnBased);
    match.get<Tracking::Match::is_private_field>() = Tracking::toFlag(config && config->isPrivate);
    match.get<Tracking::Match::is_ranked_field>() = Tracking::toFlag(config && config->rated);
}

void OnlineGamesManager::_showOnlineGameInvitationController(int inviterSeatIndex,
                                                             std::shared_ptr<const async::GameDetails> game)
{
    // The panel already on show stays; an invitation that comes meanwhile is dropped, not queued.
    if (OnlineGameInvitationController::isShown())
        return;
    // The callbacks hold the manager, which must outlive both the panel's wait for an answer and
    // the authentication.
    GXObjectPtr<OnlineGamesManager> self(this);
    auto open = [self, inviterSeatIndex, game] {
        auto panel = OnlineGameInvitationController::create(inviterSeatIndex, game);
        panel->show([self, game](OnlineGameInvitationController*, OnlineGameInvitationController::InvitationAnswer a) {
            // The cast needs both enums to give the same answer the same value.
            const auto answer = static_cast<InvitationAnswer>(a);
            authentication::AuthenticationManager::authenticate(
                false, "OnlineGamesManager::_showOnlineGameInvitationController",
                [self, game, answer](std::shared_ptr<authentication::OnlineSession> s) {
                    if (auto session = std::dynamic_pointer_cast<UISession>(s))
                        self->_answerInvitation(game, answer, *session);
                });
        });
    };
    if (auto pool = GXOperationPool::instance())
        pool->executeInMainThread(open);
    else
        open();
}

void OnlineGamesManager::_answerInvitation(const std::shared_ptr<const async::GameDetails>& game,
                                           InvitationAnswer answer, UISession& session)
{
    if (!game)
        return;
    // Cancelled or refused while its panel faded out: nothing to answer, and the player who took it up is told.
    if (OnlineGameInvitationController::isWithdrawn(game->gameId)) {
        // Only a player who wanted the game is told that it is gone; a decline ends without a
        // word.
        if (answer == SEE || answer == ACCEPT)
            showInvitationGone();
        return;
    }
    // Captures by reference, so it may be called only within this method, as it is below.
    auto send = [&](bool accept) {
        auto request = std::make_shared<async::cva::AnswerInvitationRequest>();
        request->set_game_id(game->gameId);
        request->set_accept(accept);
        session.sendAnswerInvitation(request);
    };
    switch (answer) {
    case DECLINE:
        send(false);
        return;
    case SEE:
        // Seeing sends no answer: the screen opens and the game's state is checked, nothing more.
        _switchToResumeOnlineGamesScreen(game->gameId, false);
        checkTheGameStands(session, game->gameId);
        return;
    case ACCEPT:
        break;
    default:
        return;
    }
    // The answer has to leave before the state is asked for, or the report would describe the game
    // as it was before the answer.
    send(true);
    _switchToResumeOnlineGamesScreen(game->gameId, false);
    checkTheGameStands(session, game->gameId);
    // Only an accepted invitation gets this far, so declined and merely seen games are not counted
    // as started. The records do not wait for the state check: a game that turns out to be gone
    // has been recorded by then.
    std::int16_t humans = 0, bots = 0;
    countPlayers(*game, humans, bots);
    const auto* config = game->configuration.get();
    VRN::StatsProperties properties;
    // The slots are the sum of the two counts below: four seats with one bot and one empty give 4
    // slots, 3 humans and 1 bot.
    VRN::setStatsProperty(properties, "player_count_slots", static_cast<std::int32_t>(game->players.size()));
    VRN::setStatsProperty(properties, "player_count_human", static_cast<std::int32_t>(humans));
    VRN::setStatsProperty(properties, "player_count_ai", static_cast<std::int32_t>(bots));
    VRN::setStatsProperty(properties, "is_ranked", config && config->rated);
    VRN::setStatsProperty(properties, "is_private", config && config->isPrivate);
    VRN::setStatsProperty(properties, "is_observable", config && config->watchable);
    VRN::setStatsProperty(properties, "is_asynchronous",
                          config && config->gameMode == async::AsyncGameConfig::TurnBased);
    VRN::setStatsProperty(properties, "is_tutorial", false);
    VRN::setStatsProperty(properties, "player_clock_sec", static_cast<std::int32_t>(config ? config->timeout : 0));
    VRN::StatsTracker::sendTableStart(game->gameId, "not_available", "join_invite", properties);
    fillMatchRecord(*game);
    Tracking::Tracker::getInstance().events.get<Tracking::Match::launch_method_field>() =
        Tracking::LobbyAction::join_invite;
}

} // namespace extension
} // namespace gx
