/*
 * Turns the application's game calls into protobuf requests on the session's client, and the
 * answers and pushes back into reports, clocks, results and error codes. The in-game and game
 * classes hold the session weakly: once it is gone their calls return without sending anything or
 * calling the completion. The clock class works on its client directly. Callers count seats from 0
 * while messages count players from 1, hence the "+ 1" on the way out. Errors from the client are
 * handed on as they are, and unusable answers become codes from the async category, mostly 34.
 */
#include "asyncclient/Interfaces.h"

#include "asyncclient/AsyncMuxDemux.h"

#include "Loggers.h"

#include <algorithm>

namespace async {
using detail::sessionLog;
using detail::Severity;

namespace {

// A report whose seats do not fit is refused, never thrown on the IO thread.
std::shared_ptr<StatusReport> convertReport(const cva::StatusReport& message, std::int32_t localPlayerId)
{
    try {
        // The constructor throws when the message does not fit; the catch turns that into a null
        // result, so one bad report cannot unwind through the answer callback.
        return std::make_shared<StatusReport>(message, localPlayerId);
    } catch (const std::exception&) {
        // A prefix only, as for packets: a report may hold megabytes.
        const std::string text = message.ShortDebugString();
        // Takes the smaller of the two sizes, so a short text is logged whole and the "bytes in
        // the report" note appears only when something was cut.
        const std::size_t logged = std::min(text.size(), AsyncMuxDemux::kLoggedPacketBytes);
        BOOST_LOG_SEV(sessionLog(), Severity::info)
            << "Game data is could not be read. It might be corrupted." << text.substr(0, logged)
            << (logged < text.size() ? "... (" + std::to_string(message.ByteSizeLong()) + " bytes in the report)" : "");
        // Callers must test for null: getResumableGames leaves the entry out, while _fetchDetails
        // reports error 34.
        return nullptr;
    }
}

// Gives -1 when the session has no auth interface, so reports can still be built without a known
// local player.
std::int32_t localPlayerId(const std::shared_ptr<AsyncSession>& session)
{
    auto* auth = session->getAuthInterface();
    return auth ? auth->getLocalPlayerId() : -1;
}

} // namespace

void InGameInterfaceImpl::commitAction(std::int64_t gameId, std::uint16_t seat, const std::string& nextState,
                                       const std::string& nextSummary, const std::vector<std::uint16_t>& nextSeats,
                                       StatusCompletion completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::CommitActionRequest>();
    request->set_game_id(gameId);
    // Seat 0 is player 1 in the message, and the next seats below shift the same way: {1, 2} is
    // sent as 2 and 3.
    request->set_player_id(seat + 1);
    request->set_next_state(nextState);
    request->set_next_summary_data(nextSummary);
    for (auto next : nextSeats)
        request->add_next_player_ids(next + 1);
    // The answer's content is dropped; only the error reaches the caller. The lambda holds nothing
    // but the completion, so it is called even if this object has gone by then.
    session->getClient()->commitAction(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::ActionCommitedRequest>) {
            completion(error);
        });
}

void InGameInterfaceImpl::updateUserData(std::int64_t gameId, const std::string& userData, std::uint16_t seat,
                                         StatusCompletion completion, bool moreDataFollows)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::UpdateUserDataRequest>();
    request->set_game_id(gameId);
    request->set_user_data(userData);
    request->set_player_id(seat + 1);
    request->set_expect_more_data(moreDataFollows);
    // The pending request must not keep this object alive. Unlike in commitAction, the completion
    // is skipped when the object has been destroyed before the answer comes. shared_from_this
    // requires the object to be owned by a shared_ptr.
    std::weak_ptr<InGameInterfaceImpl> weak = shared_from_this();
    session->getClient()->updateUserData(
        request, [weak, completion](const std::error_code& error, std::shared_ptr<const cva::UserDataUpdatedRequest>) {
            if (weak.lock())
                completion(error);
        });
}

void InGameInterfaceImpl::multicastData(std::int64_t gameId, const std::vector<char>& data,
                                        const std::vector<std::uint16_t>& recipients)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::MulticastDataRequest>();
    request->set_game_id(gameId);
    // Built from the iterator range, so zero bytes inside the data are kept.
    request->set_data(std::string(data.begin(), data.end()));
    for (auto seat : recipients)
        request->add_recipient_ids(seat + 1);
    // No completion is passed: the caller gets no word on whether the data was delivered.
    session->getClient()->multicastData(request);
}

void InGameInterfaceImpl::setClientDataHandler(std::int64_t gameId, PushHandler<cva::ClientDataRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setClientDataHandler(gameId, std::move(handler));
}

void InGameInterfaceImpl::setActionRequiredHandler(std::int64_t gameId, PushHandler<cva::ActionRequiredRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setActionRequiredHandlerForGame(gameId, std::move(handler));
}

void InGameInterfaceImpl::setGameAbortedHandler(std::int64_t gameId, NoticeHandler handler)
{
    auto session = _session.lock();
    if (!session)
        return;
    PushHandler<cva::GameAbortedRequest> wrapper;
    // An empty handler leaves the wrapper empty as well. Wrapping it regardless would give the
    // client a function that looks set but throws std::bad_function_call when the push arrives.
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::GameAbortedRequest>) { handler(); };
    session->getClient()->setGameAbortedHandlerForGame(gameId, wrapper);
}

void InGameInterfaceImpl::setUserDataUpdateRequiredHandler(std::int64_t gameId, NoticeHandler handler)
{
    auto session = _session.lock();
    if (!session)
        return;
    PushHandler<cva::UserDataUpdateRequiredRequest> wrapper;
    // Same rule as for the aborted handler: an empty handler must stay empty after wrapping.
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::UserDataUpdateRequiredRequest>) { handler(); };
    session->getClient()->setUserDataUpdateRequiredHandler(gameId, wrapper);
}

// Fetches one game in full, with its committed state, whereas the list and details calls of the
// game interface ask for summaries. The completion gets either a report and no error, or an error
// and null.
void InGameInterfaceImpl::whatsNewRovuvuve(std::int64_t gameId, ReportCompletion completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::WhatsNewRovuvuveRequest>();
    request->set_game_id(gameId);
    request->set_summary_data_only(false);
    // Read now and captured by value, so the report is built for the player who was local when the
    // request was made.
    const std::int32_t localId = localPlayerId(session);
    // Held weakly, so a waiting answer does not prolong the client's life; if the client is gone,
    // only the holding of data is skipped and the completion still runs.
    std::weak_ptr<impl::AsyncClientImpl> client = session->getClient()->shared_from_this();
    session->getClient()->whatsNewRovuvuve(
        request,
        [localId, gameId, client, completion](const std::error_code& error,
                                              std::shared_ptr<const cva::GameStatusReportRequest> answer) {
            // What other clients send once the report is out belongs to the
            // engine made from it, which is made on another thread later.
            if (auto held = client.lock(); held && !error && answer)
                held->holdClientData(gameId);
            // Comes after the hold above on purpose: once the completion runs, the caller may
            // start building its engine, and data arriving meanwhile must already be kept. No
            // error but a null answer counts as 34.
            if (error || !answer) {
                completion(error ? error : make_error_code(34), nullptr);
                return;
            }
            // Exactly one report is expected for one game id. None means 46, "No such game"; two
            // or more cannot be assigned and give 34.
            if (answer->reports_size() != 1) {
                completion(make_error_code(answer->reports_size() == 0 ? 46 : 34), nullptr);
                return;
            }
            // The state request's answer carries the committed state.
            std::shared_ptr<StatusReport> report = tryCreate<StatusReportWithState>(answer->reports(0), localId);
            if (!report)
                BOOST_LOG_SEV(sessionLog(), Severity::info) << "Game data is could not be read. It might be corrupted.";
            // A report that could not be created is null here, so error and report always agree.
            completion(report ? std::error_code() : make_error_code(34), report);
        },
        true);
}

// Registers for one game and hands over the karma and ranking changes, while the game interface's
// method of the same name passes on only the fact that an outcome came.
void InGameInterfaceImpl::setGameOutcomeHandler(std::int64_t gameId, OutcomeHandler handler)
{
    auto session = _session.lock();
    if (!session)
        return;
    PushHandler<cva::GameOutcomeRequest> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::GameOutcomeRequest> message) {
            // The entries are converted to the library's own types before the call, so the handler
            // does not depend on the message. Both lists may be empty.
            std::vector<std::shared_ptr<const KarmaUpdate>> karma;
            for (const auto& update : message->karma_update())
                karma.push_back(KarmaUpdate::create(update));
            std::vector<std::shared_ptr<const RankingUpdate>> ranking;
            for (const auto& update : message->ranking_update())
                ranking.push_back(RankingUpdate::create(update));
            handler(std::move(karma), std::move(ranking));
        };
    session->getClient()->setGameOutcomeHandlerForGame(gameId, wrapper);
}

void InGameInterfaceImpl::gameOver(std::int64_t gameId, const GameOverInfo& info)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::GameOverRequest>();
    request->set_game_id(gameId);
    request->set_data(info.data);
    request->set_is_ranked(info.isRanked);
    // The position in finalScores is the seat, so the list must be in seat order with no gaps. An
    // entry {42, 1} at index 0 is sent as player 1 with rank 1 and score 42.
    for (std::size_t i = 0; i < info.finalScores.size(); ++i) {
        auto* score = request->add_finalscores();
        score->set_player_id(static_cast<std::int32_t>(i) + 1);
        score->set_game_rank(info.finalScores[i].second);
        score->set_game_score(static_cast<float>(info.finalScores[i].first));
    }
    for (const auto& variant : info.variants)
        request->add_variants(variant);
    session->getClient()->gameOver(request);
}

namespace {

// Builds the answer callback shared by the three clock calls, which differ only in their answer
// type. Checks run from the outside in: the request's own error, a missing answer, the wrong game,
// the server's error field, and only then the clocks. On failure the completion gets an empty
// list.
template <typename Answer>
std::function<void(const std::error_code&, std::shared_ptr<const Answer>)>
clockWrapper(std::int64_t gameId, ClockInterface::ClockCompletion completion, bool readsError)
{
    return [gameId, completion, readsError](const std::error_code& error, std::shared_ptr<const Answer> answer) {
        if (error || !answer) {
            completion(error ? error : make_error_code(34), {});
            return;
        }
        // An answer about another game is refused with 34, so its clocks are not shown for this
        // one.
        if (answer->game_id() != gameId) {
            completion(make_error_code(34), {});
            return;
        }
        // For ClocksStatusRequest this block is not compiled at all, so that type needs no error
        // field; a plain if would still require has_error() and error() to exist on it.
        if constexpr (!std::is_same_v<Answer, cva::ClocksStatusRequest>) {
            if (readsError && answer->has_error()) {
                // The field uses the server's numbering and has to be translated first: a 3
                // becomes 13, "Unknown game".
                completion(make_error_code(errorCodeFromServer(answer->error())), {});
                return;
            }
        }
        completion(std::error_code(), PlayerClock::createListFromMessage(*answer));
    };
}

} // namespace

void ClockInterfaceImpl::getClocks(std::int64_t gameId, ClockCompletion completion)
{
    auto request = std::make_shared<cva::GetClocksRequest>();
    request->set_game_id(gameId);
    // Passes false for readsError, in line with the block that clockWrapper leaves out for this
    // answer type.
    _client->getClocks(request, clockWrapper<cva::ClocksStatusRequest>(gameId, std::move(completion), false));
}

void ClockInterfaceImpl::pauseClock(std::int64_t gameId, ClockCompletion completion)
{
    auto request = std::make_shared<cva::PauseClockRequest>();
    request->set_game_id(gameId);
    // Asks for the clocks along with the confirmation, since the completion is given the clock
    // list made from this same answer.
    request->set_need_game_clocks(true);
    _client->pauseClock(request, clockWrapper<cva::ClockPausedRequest>(gameId, std::move(completion), true));
}

void ClockInterfaceImpl::resumeClock(std::int64_t gameId, ClockCompletion completion)
{
    auto request = std::make_shared<cva::ResumeClockRequest>();
    request->set_game_id(gameId);
    request->set_need_game_clocks(true);
    _client->resumeClock(request, clockWrapper<cva::ClockResumedRequest>(gameId, std::move(completion), true));
}

// Game interface.

void GameInterfaceImpl::setGameCreatedHandler(PushHandler<cva::GameCreatedRequest> handler)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto* client = session->getClient();
    // An empty handler skips the wrapping and is passed on empty.
    if (handler) {
        // The first player's data may come before this client has even asked
        // for the new game's report: it is kept for the game's engine.
        std::weak_ptr<impl::AsyncClientImpl> weak = client->shared_from_this();
        // The capture copies the caller's handler before the assignment replaces it, so the lambda
        // calls the original and not itself. Holding comes before the call, because the handler
        // may at once lead to a request for the game. A message without details has no game id to
        // hold data for and goes straight to the handler.
        handler = [weak, handler](std::shared_ptr<const cva::GameCreatedRequest> message) {
            if (auto held = weak.lock(); held && message && message->has_details())
                held->holdClientData(message->details().game_id());
            handler(message);
        };
    }
    client->setGameCreatedHandler(std::move(handler));
}

void GameInterfaceImpl::setGameOutcomeHandler(std::function<void()> handler)
{
    auto session = _session.lock();
    if (!session)
        return;
    PushHandler<cva::GameOutcomeRequest> wrapper;
    // The message is dropped, so the handler learns neither the game nor the result.
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::GameOutcomeRequest>) { handler(); };
    session->getClient()->setGameOutcomeHandler(wrapper);
}

void GameInterfaceImpl::setActionRequiredHandler(PushHandler<cva::ActionRequiredRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setActionRequiredHandler(std::move(handler));
}

// Sends a request the caller has filled in; answerInvitation below builds a plain one with empty
// user data.
void GameInterfaceImpl::sendAnswerInvitation(std::shared_ptr<cva::AnswerInvitationRequest> request)
{
    if (auto session = _session.lock())
        session->getClient()->answerInvitation(std::move(request));
}

void GameInterfaceImpl::confirmGameOutcome(std::int64_t gameId, std::int32_t seat)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::GameOutcomeConfirmationRequest>();
    request->set_game_id(gameId);
    request->set_player_id(seat + 1);
    session->getClient()->confirmGameOutcome(request);
}

void GameInterfaceImpl::setInvitationAnsweredHandler(PushHandler<cva::InvitationAnsweredRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setInvitationAnsweredHandler(std::move(handler));
}

void GameInterfaceImpl::setGameAbortedHandler(PushHandler<cva::GameAbortedRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setGameAbortedHandler(std::move(handler));
}

void GameInterfaceImpl::setGameForfeitedHandler(PushHandler<cva::GameForfeitedRequest> handler)
{
    if (auto session = _session.lock())
        session->getClient()->setGameForfeitedHandler(std::move(handler));
}

void GameInterfaceImpl::forfeitGame(std::int64_t gameId, const StatusCompletion& completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::GameForfeitRequest>();
    request->set_game_id(gameId);
    // Only the error is passed on; the forfeited message in the answer is not read.
    session->getClient()->forfeitGame(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::GameForfeitedRequest>) {
            completion(error);
        });
}

void GameInterfaceImpl::lobbyLeaveGame(std::int64_t gameId, const StatusCompletion& completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::LobbyLeaveGameRequest>();
    request->set_game_id(gameId);
    session->getClient()->lobbyLeaveGame(request, completion);
}

void GameInterfaceImpl::answerInvitation(std::int64_t gameId, bool accept)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::AnswerInvitationRequest>();
    request->set_game_id(gameId);
    request->set_accept(accept);
    request->set_user_data(std::string());
    session->getClient()->answerInvitation(request);
}

void GameInterfaceImpl::switchedToGame(std::int64_t gameId)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::SwitchedToGameRequest>();
    // Game id 0 means no game here: the field is left unset instead of being sent as 0.
    if (gameId != 0)
        request->set_game_id(gameId);
    session->getClient()->switchedToGame(request);
}

namespace {

// A seat the report does not know counts as not being a robot's, so callers need not check the
// range first.
bool isRobotSeat(const StatusReport& report, std::size_t seat)
{
    try {
        return report.isSeatOutOfPlay(static_cast<std::uint32_t>(seat));
    } catch (const std::out_of_range&) {
        return false;
    }
}

// Tells the application which robot seat the local player must play for.
void offerRobotSeat(const std::shared_ptr<AsyncSession>& session, const StatusReport& report,
                    const cva::StatusReport& entry)
{
    // With no handler set there is nobody to tell, and the report is not examined.
    const auto& callback = session->playerTimeoutHandler();
    if (!callback)
        return;
    const std::size_t n = report.players.size();
    // Compared below with activePlayerIndex and turnIndex, so all three are positions in the
    // player list, not player ids.
    const int local = report.getPlayerIndex(report.localPlayerId);
    if (report.status == StatusReport::InProgress) {
        const int turn = report.turnIndex;
        // The local player must be the active one while the turn belongs to another seat that is
        // out of play. With three players, local 0, active 0 and turn 2, seat 2 is offered if it
        // is out of play. The test for a negative turn has to precede the cast, which would turn
        // -1 into a huge index.
        if (report.activePlayerIndex == local && turn != local && turn >= 0 && static_cast<std::size_t>(turn) < n &&
            isRobotSeat(report, static_cast<std::size_t>(turn)))
            callback(report.gameId, static_cast<std::uint16_t>(turn), session, entry.data());
    } else if (report.status == StatusReport::FirstUserDataRound) {
        // In this round seats are filled without regard to turn or active player: the lowest
        // out-of-play seat still lacking user data is offered, then the search stops, so one
        // report yields at most one offer. With seats 1 and 2 both open, only 1 is offered.
        for (std::size_t seat = 0; seat < n; ++seat) {
            // Indexes userData by player position, so it relies on that list having an entry for
            // the seat.
            if (isRobotSeat(report, seat) && report.userData[seat].empty()) {
                callback(report.gameId, static_cast<std::uint16_t>(seat), session, entry.data());
                return;
            }
        }
    }
}

} // namespace

// Asks for the summaries of the player's games by leaving the game id unset. While the answer is
// converted, robot seats are offered through the session's handler, so calling this has an effect
// beyond filling the list.
void GameInterfaceImpl::getResumableGames(ListCompletion completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::WhatsNewRovuvuveRequest>();
    request->set_summary_data_only(true);
    // The lambda holds the session strongly, which keeps it alive until the answer has been
    // handled; the local id and the timeout handler are read from it then.
    session->getClient()->whatsNewRovuvuve(
        request,
        [session, completion](const std::error_code& error,
                              std::shared_ptr<const cva::GameStatusReportRequest> answer) {
            if (error || !answer) {
                completion(error ? error : make_error_code(34), {});
                return;
            }
            // Checked before any report is converted, so an oversized answer costs no conversion
            // work and fails as a whole with 34.
            if (!isListWithinBound("list of the player's games", answer->reports_size(), kMaxListedGames)) {
                completion(make_error_code(34), {});
                return;
            }
            std::vector<std::shared_ptr<StatusReport>> reports;
            for (const auto& entry : answer->reports()) {
                auto report = convertReport(entry, localPlayerId(session));
                // An unreadable game is left out and the rest still succeed: five entries with one
                // bad give four reports and no error.
                if (!report)
                    continue;
                // Runs before the completion, so the robot seat callbacks come before the caller
                // sees the list.
                offerRobotSeat(session, *report, entry);
                reports.push_back(report);
            }
            completion(std::error_code(), reports);
        },
        false);
}

void GameInterfaceImpl::getGameDetails(std::int64_t gameId, const DetailsCompletion& completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto self = shared_from_this();
    // The bookkeeping of running fetches is left to _fetchDetails, which runs as posted work and
    // not in the caller. The strong references keep both this object and the session alive until
    // then.
    session->post([self, session, gameId, completion](const std::error_code&) {
        self->_fetchDetails(session, gameId, completion);
    });
}

// Lets callers asking for the same game share one request. If 7 is being fetched, a second call
// for 7 only joins _waitingDetails; a call for 9 sends its own request and is answered through its
// own completion.
void GameInterfaceImpl::_fetchDetails(const std::shared_ptr<AsyncSession>& session, std::int64_t gameId,
                                      const DetailsCompletion& completion)
{
    // Zero is excluded because _detailsGameId is 0 when no fetch is recorded; a call with id 0
    // would otherwise wait for a request that nobody sent.
    if (gameId != 0 && gameId == _detailsGameId) {
        BOOST_LOG_SEV(sessionLog(), Severity::info) << "getGameDetails buzy " << gameId;
        _waitingDetails.push_back(completion);
        return;
    }
    // The first fetch of a game is the one others of that game wait for;
    // a fetch of another game meanwhile answers only its own caller.
    DetailsCompletion own = completion;
    if (_detailsGameId == 0) {
        _detailsGameId = gameId;
        _waitingDetails.push_back(completion);
        // Null tells _deliverDetails to answer the waiting list, which already contains this
        // completion; keeping it here too would send the result past the others.
        own = nullptr;
    }
    auto request = std::make_shared<cva::WhatsNewRovuvuveRequest>();
    request->set_game_id(gameId);
    request->set_summary_data_only(true);
    const std::int32_t localId = localPlayerId(session);
    std::weak_ptr<GameInterfaceImpl> weak = shared_from_this();
    session->getClient()->whatsNewRovuvuve(
        request,
        [weak, gameId, localId, own](const std::error_code& error,
                                     std::shared_ptr<const cva::GameStatusReportRequest> answer) {
            auto self = weak.lock();
            if (!self)
                return;
            std::shared_ptr<StatusReport> report;
            std::error_code result = error;
            // Any count other than one gives 46 here, including several reports, which
            // whatsNewRovuvuve reports as 34.
            if (!error && (!answer || answer->reports_size() != 1))
                result = make_error_code(46);
            else if (!error) {
                // Uses the local id taken when the request was sent, because the lambda does not
                // hold the session.
                report = convertReport(answer->reports(0), localId);
                if (!report)
                    result = make_error_code(34);
            }
            // Reached on failure as well, with a null report; otherwise the waiting callers would
            // stay parked and later calls for this game would join them.
            self->_deliverDetails(gameId, result, report, own);
        },
        false);
}

void GameInterfaceImpl::_deliverDetails(std::int64_t gameId, const std::error_code& error,
                                        const std::shared_ptr<StatusReport>& report, const DetailsCompletion& own)
{
    // A fetch made beside the recorded one answers its caller and leaves the shared state alone.
    if (own) {
        own(error, report);
        return;
    }
    if (gameId != _detailsGameId)
        return;
    // The list is taken and the state reset before any completion runs, so a completion that asks
    // for details again starts a new fetch and cannot alter the list being walked.
    auto waiting = std::move(_waitingDetails);
    _waitingDetails.clear();
    _detailsGameId = 0;
    for (auto& completion : waiting)
        completion(error, report);
}

void GameInterfaceImpl::engageGameWithFriends(const std::vector<std::int32_t>& friends,
                                              const CreateCompletion& completion, const AsyncGameConfig& config)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::EngageGameWithFriendsRequest>();
    for (auto id : friends)
        request->add_friends(id);
    // Empty state, summary and name are left unset, so the receiver can tell them from values that
    // were given.
    if (!config.initialState.empty())
        request->set_initial_state(config.initialState);
    if (!config.initialSummary.empty())
        request->set_initial_summary_data(config.initialSummary);
    auto* out = request->mutable_configuration();
    out->set_require_first_user_data_round(config.firstUserDataRound);
    if (!config.name.empty())
        out->set_name(config.name);
    out->set_timeout(config.timeout);
    out->set_data(std::string(config.data.begin(), config.data.end()));
    out->set_rated(config.rated);
    out->set_first_player(config.firstPlayer);
    out->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
    out->set_lurkable(config.watchable);
    // The number is cast straight to the enum, so only 1 to 3 are let through, and only for a
    // watchable game. With observers 0 or 4 the field stays unset.
    if (config.watchable && config.observers >= 1 && config.observers <= 3)
        out->set_observable_by(static_cast<cva::GameConfiguration::Observers>(config.observers));
    out->set_rules_engine_version(config.rulesEngineVersion);
    request->set_user_data(std::string());
    session->getClient()->engageGameWithFriends(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::GameCreatedRequest> answer) {
            if (error || !answer) {
                completion(error ? error : make_error_code(34), nullptr);
                return;
            }
            auto result = tryCreate<WithFriendResult>(*answer);
            // A message that cannot be turned into a result reaches the caller as error 34 with
            // null, the same shape as a missing answer.
            completion(result ? std::error_code() : make_error_code(34), result);
        });
}

} // namespace async
