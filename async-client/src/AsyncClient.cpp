/*
 * Runs the queries of the online client one at a time and leads each answer, error or time-out
 * back to the completion waiting for it. A query is posted to the IO context by _queueQuery, waits
 * in _sendQueue by priority, and goes out through _sendQuery, which files a Pending entry under
 * the message number of the expected answer. Slots installed in the mux end in _deliver or _fail;
 * both find that entry by sender index, after which queryCompleted lets the next query go. A lost
 * connection empties both the pending entries and the send queue through _failEverything. Pings
 * take no turn in this queue and go straight to the mux.
 */
#include "asyncclient/AsyncClient.h"

#include "Loggers.h"

#include <VRN/NotificationCenter.h>
#include <asio.hpp>
#include <gx/GXThread.h>

#include <sstream>

namespace async::impl {
namespace cva = com::vornhale::async;
using detail::clientLog;
using detail::Severity;

namespace {

// The answer queues in their log order; 0: a queue no query uses.
const std::pair<const char*, int> kQueues[] = {{"GameForfeited", 514},
                                               {"GameAborted", 530},
                                               {"AsyncBuddyListContent", 516},
                                               {"AsyncIgnoreListContent", 561},
                                               {"GameDisengaged", 0},
                                               {"AsyncConnected", 406},
                                               {"AsyncBuddyAdded", 519},
                                               {"AsyncBuddyRemoved", 520},
                                               {"AsyncIgnoreAdded", 563},
                                               {"AsyncIgnoreRemoved", 564},
                                               {"GameEngaged", 0},
                                               {"LobbyPlayerList", 0},
                                               {"LobbyGameList", 0},
                                               {"LobbyNewPlayer", 611},
                                               {"InvitationAnswered", 0},
                                               {"ClockPaused", 543},
                                               {"ClockResumed", 545},
                                               {"ClocksStatus", 547},
                                               {"UserDataUpdated", 567},
                                               {"SubscribedToObservableGameList", 621},
                                               {"GameStatusReport", 512},
                                               {"GameObserved", 652},
                                               {"Committed", 523},
                                               {"LobbyEntered", 601},
                                               {"LobbyExited", 603},
                                               {"LobbyGameCreated", 608},
                                               {"LobbyPlayerLeftGame", 0},
                                               {"ClientChatHistory", 536},
                                               {"GameCreated", 404},
                                               {"AsyncDeviceUnlinked", 413},
                                               {"LobbyPlayerInfo", 606},
                                               {"PlayerInfo", 631}};

} // namespace

std::shared_ptr<AsyncClientImpl> AsyncClientImpl::create(std::shared_ptr<asio::io_context> io, Settings settings)
{
    // Construction has two steps because _initCallbackQueues calls shared_from_this(), which works
    // only once a shared_ptr owns the object; called from the constructor it would throw
    // std::bad_weak_ptr.
    std::shared_ptr<AsyncClientImpl> client(new AsyncClientImpl(std::move(io), std::move(settings)));
    client->_initCallbackQueues();
    return client;
}

std::shared_ptr<AsyncClientImpl> AsyncClientImpl::create(std::shared_ptr<asio::io_context> io)
{
    return create(std::move(io), Settings());
}

// The mux is built from the member _io, since the parameter of nearly the same name has already
// been moved from. Members are initialised in order of declaration, so _io has to stay declared
// ahead of _mux.
AsyncClientImpl::AsyncClientImpl(std::shared_ptr<asio::io_context> io, Settings settings)
    : _io(std::move(io)), _settings(std::move(settings)), _mux(std::make_shared<AsyncMuxDemux>(_io))
{}

AsyncClientImpl::~AsyncClientImpl() = default;

// Makes one CallbackQueue for each row of kQueues, in the same order, and an answer slot for each
// row with a number. Rows with 0 get a queue but no slot, so nothing from the mux is delivered to
// them.
void AsyncClientImpl::_initCallbackQueues()
{
    // The slots are stored in the mux, which this client owns. Capturing a shared_ptr in them
    // would close a cycle and the client would never be destroyed; with the weak one, a message
    // that comes after its end is ignored.
    std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
    for (const auto& [label, number] : kQueues) {
        _queues.push_back(CallbackQueue{label, number, {}});
        if (number == 0)
            continue;
        // A named copy, because a lambda cannot capture a structured binding before C++20.
        const int answerNumber = number;
        _mux->setAnswerSlot(answerNumber, [weak, answerNumber](const Envelope& answer, int senderIndex) {
            if (auto client = weak.lock())
                client->_deliver(answerNumber, answer, senderIndex);
        });
    }
    _installErrorSlots();
    _mux->setConnectionListener([weak](const std::error_code& error) {
        if (auto client = weak.lock())
            client->_onConnectionLost(error);
    });
}

// Handles the three messages that report a failure instead of an answer. They do not say which
// answer type was awaited, so each goes to _fail, which looks for the sender index in all queues.
// The three differ in how their code is translated.
void AsyncClientImpl::_installErrorSlots()
{
    std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
    _mux->setHandlerSlot(407, AsyncMuxDemux::typedSlot<cva::AsyncConnectionErrorRequest>(
                                  cva::AsyncConnectionErrorRequest::async_connection_error_request,
                                  [weak](std::shared_ptr<const cva::AsyncConnectionErrorRequest> m, int senderIndex) {
                                      if (auto client = weak.lock())
                                          client->_fail(senderIndex,
                                                        make_error_code(errorCodeFromConnectionError(m->code())));
                                  }));
    // has_cause() is passed beside cause() because an unset protobuf field reads as its default
    // value; the cause alone could not show that the server gave none.
    _mux->setHandlerSlot(612,
                         AsyncMuxDemux::typedSlot<cva::LobbyJoinDeniedRequest>(
                             cva::LobbyJoinDeniedRequest::lobby_join_denied_request,
                             [weak](std::shared_ptr<const cva::LobbyJoinDeniedRequest> m, int senderIndex) {
                                 if (auto client = weak.lock())
                                     client->_fail(senderIndex,
                                                   make_error_code(errorCodeFromJoinError(m->has_cause(), m->cause())));
                             }));
    _mux->setHandlerSlot(
        505, AsyncMuxDemux::typedSlot<cva::ErrorRequest>(
                 cva::ErrorRequest::error_request, [weak](std::shared_ptr<const cva::ErrorRequest> m, int senderIndex) {
                     auto client = weak.lock();
                     if (!client)
                         return;
                     if (!m->has_code())
                         BOOST_LOG_SEV(clientLog(), Severity::error)
                             << "Received ErrorRequest with no code, please update async.proto ";
                     // A missing code becomes 34, so the waiting query still fails at once instead
                     // of running into its time-out. The server's own text travels along in the
                     // error.
                     const int code = m->has_code() ? errorCodeFromServer(m->code()) : 34;
                     client->_fail(senderIndex, make_error_code(code, m->msg()));
                 }));
}

void AsyncClientImpl::connect(const std::string& host, std::uint16_t port, bool verifyPublicKey,
                              StatusCompletion completion)
{
    _mux->connect(host, port, verifyPublicKey, _settings.tls, std::move(completion));
}

void AsyncClientImpl::disconnect(StatusCompletion completion)
{
    // Close once the goodbye is written (or could not be); what waits then
    // fails as disconnected, without the network-error handler.
    std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
    // The empty completion path matters here: if the client is destroyed before the write
    // finishes, the caller still hears back, with code 1. Otherwise the mux is asked to close
    // first and the waiting queries are failed afterwards.
    _sendOneWay(cva::AsyncDisconnectRequest::async_disconnect_request,
                std::make_shared<const cva::AsyncDisconnectRequest>(), [weak, completion](const std::error_code&) {
                    auto client = weak.lock();
                    if (!client) {
                        completion(make_error_code(1));
                        return;
                    }
                    client->_mux->close(completion);
                    client->_failEverything(make_error_code(1));
                });
}

// The handler is stored by a task on the IO context, not during the call, so an error handled
// before that task runs still goes to the former handler. The task holds a strong reference and
// keeps the client alive until the handler is stored.
void AsyncClientImpl::setNetworkErrorHandler(StatusCompletion handler)
{
    auto self = shared_from_this();
    asio::post(*_io, [self, handler]() { self->_networkErrorHandler = handler; });
}

// One counter serves the queries of all queues, so a sender index identifies a query without its
// queue being known; _fail relies on this. Index 0 must not be given to a query, since _deliver
// and _fail take it to mean that no query is concerned.
int AsyncClientImpl::_nextRequestNumber()
{
    std::lock_guard<std::mutex> lock(_requestNumberMutex);
    return ++_requestNumber;
}

// Counts the queries sent and not yet answered, not those waiting in _sendQueue. This number is
// the gate of the whole flow: only at 0 may the next query leave. With one commit in flight it
// returns 1 and logs "1 ->  Committed:1".
int AsyncClientImpl::_totalQueueSize()
{
    int total = 0;
    std::ostringstream items;
    for (const auto& queue : _queues) {
        const int n = static_cast<int>(queue.pending.size());
        total += n;
        if (n != 0)
            items << ' ' << queue.label << ':' << n;
    }
    if (total != 0)
        BOOST_LOG_SEV(clientLog(), Severity::debug) << "_totalQueueSize: " << total << " -> " << items.str();
    return total;
}

void AsyncClientImpl::_logWritten(const std::string& name)
{
    BOOST_LOG_SEV(clientLog(), Severity::debug) << "send " << name << " completed";
}

// Takes a query from any thread and does the rest on the IO context, where the queues are used
// without a lock. If the client is gone when the posted task runs, the query is dropped and its
// completion is not called.
void AsyncClientImpl::_queueQuery(int answerNumber, const std::string& name, ErasedCompletion completion, Sender sender,
                                  std::int16_t priority)
{
    std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
    asio::post(*_io, [weak, answerNumber, name, completion, sender, priority]() {
        auto client = weak.lock();
        if (!client)
            return;
        const int n = client->_totalQueueSize();
        BOOST_LOG_SEV(clientLog(), Severity::debug) << "post " << name << " in queue of size " << n;
        // Remembers which connection period the query was queued in; _sendQuery compares it when
        // the query's turn comes. It is read inside the posted task because _failEverything
        // changes the counter there too.
        const unsigned generation = client->_generation;
        client->_sendQueue.pushAction(
            priority,
            [weak, answerNumber, name, completion, sender, generation]() {
                if (auto c = weak.lock())
                    c->_sendQuery(answerNumber, name, completion, sender, generation);
            },
            name);
        // With nothing in flight no later answer would start the queue, so it has to be started
        // here. Otherwise the query waits until queryCompleted finds the count back at 0.
        if (n == 0)
            client->_sendQueue.sendTopQuery();
        else
            BOOST_LOG_SEV(clientLog(), Severity::debug) << "wait for completion " << name << " in queue of size " << n;
    });
}

// Gives the query its sender index, starts its timer, files it as pending and hands it to the
// sender. The answer number must be one listed in kQueues, because the queue found for it is used
// without a test for null.
void AsyncClientImpl::_sendQuery(int answerNumber, const std::string& name, const ErasedCompletion& completion,
                                 const Sender& sender, unsigned generation)
{
    // For example, a query queued in generation 4 is run by _failEverything after the counter has
    // risen to 5: 4 differs from 5, so it completes with code 3, gets no index and leaves no
    // Pending entry.
    if (generation != _generation) {
        // Queued for a connection that has gone.
        completion(make_error_code(3), nullptr);
        return;
    }
    _totalQueueSize();
    const int senderIndex = _nextRequestNumber();
    // The time-out runs from the moment of sending, so time spent behind other queries in
    // _sendQueue does not count against it. The Pending entry shares ownership of the timer; if
    // the last reference went, the wait would be cancelled.
    auto timer = std::make_shared<asio::steady_timer>(*_io, _settings.answerTimeout);
    std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
    // Cancelling the timer also calls this handler, but with an error (operation aborted), so only
    // a real expiry reaches _timedOut.
    timer->async_wait([weak, answerNumber, senderIndex](const std::error_code& error) {
        auto client = weak.lock();
        if (!error && client)
            client->_timedOut(answerNumber, senderIndex);
    });
    // Registered before the request leaves, so the answer cannot overtake it.
    _queueFor(answerNumber)->pending.push_back(Pending{senderIndex, completion, timer});
    BOOST_LOG_SEV(clientLog(), Severity::debug) << "send " << name << " as " << senderIndex;
    // A successful write changes nothing here: the query stays pending until its answer, an error
    // or the time-out. A failed write ends it at once, with code 1 if there was no connection and
    // code 3 for other errors.
    sender(senderIndex, [weak, senderIndex](const std::error_code& error) {
        auto client = weak.lock();
        if (error && client)
            client->_fail(senderIndex, make_error_code(error == std::errc::not_connected ? 1 : 3));
    });
}

// Returns the first queue with that number, or null if there is none. A new query type therefore
// needs its answer number in kQueues. 0 is not a usable key, as several queues share it.
AsyncClientImpl::CallbackQueue* AsyncClientImpl::_queueFor(int answerNumber)
{
    for (auto& queue : _queues)
        if (queue.answerNumber == answerNumber)
            return &queue;
    return nullptr;
}

// Ends one query and reports whether it was still waiting. Answer, error, failed write and
// time-out can compete for the same query; the first to get here removes the entry, and the others
// receive false. Callers go on to queryCompleted only after true, so each query frees the line
// once.
bool AsyncClientImpl::_complete(CallbackQueue& queue, int senderIndex, const std::error_code& error,
                                const Envelope* answer)
{
    for (auto it = queue.pending.begin(); it != queue.pending.end(); ++it) {
        if (it->senderIndex != senderIndex)
            continue;
        // The entry is taken out and erased before the completion runs, so a completion that calls
        // back into the client finds this query already gone. The iterator is invalid after the
        // erase, hence the return straight after the call.
        Pending pending = std::move(*it);
        queue.pending.erase(it);
        pending.timer->cancel();
        pending.completion(error, answer);
        return true;
    }
    return false;
}

void AsyncClientImpl::_deliver(int answerNumber, const Envelope& answer, int senderIndex)
{
    CallbackQueue* queue = _queueFor(answerNumber);
    if (!queue || senderIndex == 0 || !_complete(*queue, senderIndex, std::error_code(), &answer)) {
        // A push of an answer type, or an answer after its time-out.
        if (queue && !queue->pending.empty())
            BOOST_LOG_SEV(clientLog(), Severity::error)
                << "_popCompletion nothing to pop " << senderIndex << " a probably received too late after time out";
        return;
    }
    // Called after the completion has returned, so the next query leaves only once this answer has
    // been handled.
    queryCompleted();
}

// Index 0 means the error belongs to no query, and it goes to the network-error handler if one is
// set. Another index ends the matching query; if none matches, for instance because it has already
// timed out, the error is only logged and the handler is not told.
void AsyncClientImpl::_fail(int senderIndex, const std::error_code& error)
{
    if (senderIndex != 0) {
        for (auto& queue : _queues) {
            if (_complete(queue, senderIndex, error, nullptr)) {
                queryCompleted();
                return;
            }
        }
        BOOST_LOG_SEV(clientLog(), Severity::error) << "ErrorQueue::_sendError nothing to pop: " << senderIndex;
        return;
    }
    BOOST_LOG_SEV(clientLog(), Severity::error) << "ErrorQueue::_sendError iSenderIndex==0 : " << error.message();
    if (_networkErrorHandler)
        _networkErrorHandler(error);
}

// The timer may have expired just before an answer cancelled it, with this call already on its
// way. _complete then finds no entry and returns false, so the completion is not called twice and
// no extra query is sent.
void AsyncClientImpl::_timedOut(int answerNumber, int senderIndex)
{
    CallbackQueue* queue = _queueFor(answerNumber);
    if (!queue)
        return;
    BOOST_LOG_SEV(clientLog(), Severity::error) << "GameCallbackQueue timeout: " << queue->label;
    if (_complete(*queue, senderIndex, make_error_code(4), nullptr))
        queryCompleted();
}

// To be called after a query has left its queue, whatever the outcome. The next one is sent only
// if nothing else is in flight, which keeps the client at one outstanding query.
void AsyncClientImpl::queryCompleted()
{
    if (_totalQueueSize() != 0) {
        BOOST_LOG_SEV(clientLog(), Severity::debug) << "queryCompleted: wait for completion.";
        return;
    }
    BOOST_LOG_SEV(clientLog(), Severity::debug) << "queryCompleted: no more listener";
    _sendQueue.sendTopQuery();
}

void AsyncClientImpl::_onConnectionLost(const std::error_code& error)
{
    BOOST_LOG_SEV(clientLog(), Severity::info) << "connection lost: " << error.message();
    // The queries are failed before the handler is told, so a handler that starts a new connection
    // finds none of the old one's queries still waiting.
    _failEverything(make_error_code(3));
    if (_networkErrorHandler)
        _networkErrorHandler(make_error_code(3));
}

void AsyncClientImpl::_failEverything(const std::error_code& error)
{
    // Has to come before the queued actions are run below; with the generation unchanged they
    // would send their queries instead of failing them. Queries posted by completions during this
    // call are queued later, under the new generation, and are not affected.
    ++_generation;
    std::vector<Pending> waiting;
    // All entries are collected and the queues emptied before the first completion runs, so
    // completions never act on a queue that is being walked. queryCompleted is not needed
    // afterwards, because the send queue is emptied as well.
    for (auto& queue : _queues) {
        for (auto& pending : queue.pending)
            waiting.push_back(std::move(pending));
        queue.pending.clear();
    }
    for (auto& pending : waiting) {
        pending.timer->cancel();
        pending.completion(error, nullptr);
    }
    // Each queued action sees the old generation and fails its query.
    for (auto& action : _sendQueue.takeAll())
        action.action();
}

// Defines one query method from its request type R and answer type A, each with the protobuf
// extension that carries it in the envelope. The answer's extension decides which queue the query
// waits in, and the last argument is its place in _sendQueue.
#define ASYNC_QUERY_IMPL(op, R, rext, A, aext, priority)                                                               \
    void AsyncClientImpl::op(std::shared_ptr<const cva::R> request, AnswerCompletion<cva::A> completion)               \
    {                                                                                                                  \
        _postQuery<cva::R, cva::A>(cva::R::rext, cva::A::aext, std::move(request), std::move(completion), priority);   \
    }
// Priorities matter only while another query is in flight. If getChatHistory (-10) and then
// commitAction (10) are called during authenticate, commitAction is sent first once the answer to
// authenticate is in. startObserveGame and stopObserveGame await the same answer type, so they
// share a queue and are told apart by sender index alone.
ASYNC_QUERY_IMPL(authenticate, AsyncAuthRequest, async_auth_request, AsyncConnectedRequest, async_connected_request, 0)
ASYNC_QUERY_IMPL(abortGame, GameAbortRequest, game_abort_request, GameAbortedRequest, game_aborted_request, 0)
ASYNC_QUERY_IMPL(getBuddyList, AsyncBuddyListRequest, async_buddy_list_request, AsyncBuddyListContentRequest,
                 async_buddy_list_content_request, -10)
ASYNC_QUERY_IMPL(getIgnoreList, AsyncIgnoreListRequest, async_ignore_list_request, AsyncIgnoreListContentRequest,
                 async_ignore_list_content_request, -10)
ASYNC_QUERY_IMPL(engageGameWithFriends, EngageGameWithFriendsRequest, engage_game_with_friends_request,
                 GameCreatedRequest, game_created_request, 0)
ASYNC_QUERY_IMPL(unlinkDevice, AsyncUnlinkDeviceRequest, async_unlink_device_request, AsyncDeviceUnlinkedRequest,
                 async_device_unlinked_request, 0)
ASYNC_QUERY_IMPL(commitAction, CommitActionRequest, commit_action_request, ActionCommitedRequest,
                 action_commited_request, 10)
ASYNC_QUERY_IMPL(enterLobby, EnterLobbyRequest, enter_lobby_request, LobbyEnteredRequest, lobby_entered_request, 10)
ASYNC_QUERY_IMPL(exitLobby, ExitLobbyRequest, exit_lobby_request, LobbyExitedRequest, lobby_exited_request, 10)
ASYNC_QUERY_IMPL(askPlayerInfo, AskPlayerInfoRequest, ask_player_info_request, LobbyPlayerInfoRequest,
                 lobby_player_info_request, 0)
ASYNC_QUERY_IMPL(askAnyPlayerInfo, AskAnyPlayerInfoRequest, ask_any_player_info_request, PlayerInfoRequest,
                 player_info_request, 0)
ASYNC_QUERY_IMPL(lobbyCreateGame, LobbyCreateGameRequest, lobby_create_game_request, LobbyGameCreatedRequest,
                 lobby_game_created_request, 0)
ASYNC_QUERY_IMPL(lobbyJoinGame, LobbyJoinGameRequest, lobby_join_game_request, LobbyNewPlayerRequest,
                 lobby_new_player_request, 0)
ASYNC_QUERY_IMPL(getChatHistory, GetChatHistoryRequest, get_chat_history_request, ClientChatHistoryRequest,
                 client_chat_history_request, -10)
ASYNC_QUERY_IMPL(pauseClock, PauseClockRequest, pause_clock_request, ClockPausedRequest, clock_paused_request, 10)
ASYNC_QUERY_IMPL(resumeClock, ResumeClockRequest, resume_clock_request, ClockResumedRequest, clock_resumed_request, 10)
ASYNC_QUERY_IMPL(getClocks, GetClocksRequest, get_clocks_request, ClocksStatusRequest, clocks_status_request, -10)
ASYNC_QUERY_IMPL(updateUserData, UpdateUserDataRequest, update_user_data_request, UserDataUpdatedRequest,
                 user_data_updated_request, 10)
ASYNC_QUERY_IMPL(subscribeToObservableGameList, SubscribeToObservableGameListRequest,
                 subscribe_to_observable_game_list_request, SubscribedToObservableGameListRequest,
                 subscribed_to_observable_game_list_request, 0)
ASYNC_QUERY_IMPL(startObserveGame, StartObserveGameRequest, start_observe_game_request, GameObservedRequest,
                 game_observed_request, 10)
ASYNC_QUERY_IMPL(stopObserveGame, StopObserveGameRequest, stop_observe_game_request, GameObservedRequest,
                 game_observed_request, 10)
ASYNC_QUERY_IMPL(forfeitGame, GameForfeitRequest, game_forfeit_request, GameForfeitedRequest, game_forfeited_request, 0)
#undef ASYNC_QUERY_IMPL

void AsyncClientImpl::whatsNewRovuvuve(std::shared_ptr<const cva::WhatsNewRovuvuveRequest> request,
                                       AnswerCompletion<cva::GameStatusReportRequest> completion, bool highPriority)
{
    // The answer is awaited as a game status report, number 512 in kQueues. With highPriority the
    // query ranks level with commitAction, otherwise with the ordinary queries at 0.
    _postQuery<cva::WhatsNewRovuvuveRequest, cva::GameStatusReportRequest>(
        cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request,
        cva::GameStatusReportRequest::game_status_report_request, std::move(request), std::move(completion),
        highPriority ? 10 : 0);
}

namespace {

// Builds the request for both the buddy and the ignore list; the member pointer selects which
// sub-message is filled. Only the player id is copied from the record, so its other fields are not
// sent. Operation 1 is passed for adding and 2 for removing.
template <typename Management, typename Record>
std::shared_ptr<const Management> management(int operation, const Record& record, Record* (Management::*target)())
{
    auto request = std::make_shared<Management>();
    request->set_operation(static_cast<typename Management::Operation>(operation));
    (request.get()->*target)()->set_player_id(record.player_id());
    return request;
}

} // namespace

// Adding and removing use the same request type and differ in the operation and in the answer
// awaited. The record is read during the call and must not be null; it need not live on
// afterwards.
void AsyncClientImpl::addBuddy(std::shared_ptr<const cva::AsyncBuddy> buddy,
                               AnswerCompletion<cva::AsyncBuddyAddedRequest> completion)
{
    _postQuery<cva::AsyncBuddyManagementRequest, cva::AsyncBuddyAddedRequest>(
        cva::AsyncBuddyManagementRequest::async_buddy_management_request,
        cva::AsyncBuddyAddedRequest::async_buddy_added_request,
        management(1, *buddy, &cva::AsyncBuddyManagementRequest::mutable_buddy), std::move(completion), 0);
}

void AsyncClientImpl::removeBuddy(std::shared_ptr<const cva::AsyncBuddy> buddy,
                                  AnswerCompletion<cva::AsyncBuddyRemovedRequest> completion)
{
    _postQuery<cva::AsyncBuddyManagementRequest, cva::AsyncBuddyRemovedRequest>(
        cva::AsyncBuddyManagementRequest::async_buddy_management_request,
        cva::AsyncBuddyRemovedRequest::async_buddy_removed_request,
        management(2, *buddy, &cva::AsyncBuddyManagementRequest::mutable_buddy), std::move(completion), 0);
}

void AsyncClientImpl::addIgnored(std::shared_ptr<const cva::AsyncIgnore> ignored,
                                 AnswerCompletion<cva::AsyncIgnoreAddedRequest> completion)
{
    // The ignore list follows the buddy list's pattern with its own types; the operation numbers 1
    // and 2 are converted to the nested enum of this request.
    _postQuery<cva::AsyncIgnoreManagementRequest, cva::AsyncIgnoreAddedRequest>(
        cva::AsyncIgnoreManagementRequest::async_ignore_management_request,
        cva::AsyncIgnoreAddedRequest::async_ignore_added_request,
        management(1, *ignored, &cva::AsyncIgnoreManagementRequest::mutable_ignore), std::move(completion), 0);
}

void AsyncClientImpl::removeIgnored(std::shared_ptr<const cva::AsyncIgnore> ignored,
                                    AnswerCompletion<cva::AsyncIgnoreRemovedRequest> completion)
{
    _postQuery<cva::AsyncIgnoreManagementRequest, cva::AsyncIgnoreRemovedRequest>(
        cva::AsyncIgnoreManagementRequest::async_ignore_management_request,
        cva::AsyncIgnoreRemovedRequest::async_ignore_removed_request,
        management(2, *ignored, &cva::AsyncIgnoreManagementRequest::mutable_ignore), std::move(completion), 0);
}

// Defines a request without an answer type or a completion, so the caller is not told through it
// how the sending went.
#define ASYNC_ONE_WAY_IMPL(op, R, ext)                                                                                 \
    void AsyncClientImpl::op(std::shared_ptr<const cva::R> request) { _sendOneWay(cva::R::ext, std::move(request)); }
// Among these, sendDisconnectRequest only sends the goodbye message; unlike disconnect() it
// neither closes the connection nor fails the waiting queries.
ASYNC_ONE_WAY_IMPL(answerInvitation, AnswerInvitationRequest, answer_invitation_request)
ASYNC_ONE_WAY_IMPL(resumeSyncGame, ResumeSyncGameRequest, resume_sync_game_request)
ASYNC_ONE_WAY_IMPL(leaveSyncGame, LeaveSyncGameRequest, leave_sync_game_request)
ASYNC_ONE_WAY_IMPL(unregisterPresence, UnregisterPresenceRequest, unregister_presence_request)
ASYNC_ONE_WAY_IMPL(registerPresence, RegisterPresenceRequest, register_presence_request)
ASYNC_ONE_WAY_IMPL(unsubscribePresenceService, UnsubscribePresenceServiceRequest, unsubscribe_presence_service_request)
ASYNC_ONE_WAY_IMPL(subscribePresenceService, SubscribePresenceServiceRequest, subscribe_presence_service_request)
ASYNC_ONE_WAY_IMPL(switchedToGame, SwitchedToGameRequest, switched_to_game_request)
ASYNC_ONE_WAY_IMPL(multicastChat, MulticastChatRequest, multicast_chat_request)
ASYNC_ONE_WAY_IMPL(confirmGameOutcome, GameOutcomeConfirmationRequest, game_outcome_confirmation_request)
ASYNC_ONE_WAY_IMPL(sendDisconnectRequest, AsyncDisconnectRequest, async_disconnect_request)
ASYNC_ONE_WAY_IMPL(multicastData, MulticastDataRequest, multicast_data_request)
ASYNC_ONE_WAY_IMPL(askServerStatistics, AskServerStatisticsRequest, ask_server_statistics_request)
ASYNC_ONE_WAY_IMPL(gameOver, GameOverRequest, game_over_request)
#undef ASYNC_ONE_WAY_IMPL

void AsyncClientImpl::lobbyLeaveGame(std::shared_ptr<const cva::LobbyLeaveGameRequest> request,
                                     StatusCompletion completion)
{
    // As in disconnect(), the completion passed here reports the writing of the request, not an
    // answer from the server.
    _sendOneWay(cva::LobbyLeaveGameRequest::lobby_leave_game_request, std::move(request), std::move(completion));
}

namespace {

// Both counts run over the life of the process, across clients: pings are
// sent by one heartbeat at a time.
int gPingCount = 0;
// Advances with each pong and should then equal the index that pong carries, as gPingCount
// numbered the pings in the same way.
int gPongCount = 0;

} // namespace

// Uses its own counter and no Pending entry, so a ping neither waits for a running query nor holds
// one up. The completion tells only whether the ping was written; the pong goes to the handler
// given to setPingHandler, and no time-out for it is started here.
void AsyncClientImpl::ping(std::shared_ptr<const com::vornhale::mm::PingRequest> request, StatusCompletion completion)
{
    StatusCompletion written = [completion](const std::error_code& error) {
        if (error) {
            // The notification is posted from the main thread, while the completion is called
            // directly from the write callback. The lambda captures nothing, so it does not depend
            // on the client still existing.
            gx::runInMainThread([]() {
                VRN::NotificationCenter::getInstance().postNotification(
                    AsyncPingErrorNotification(kAsyncPingErrorNotification));
            });
            completion(make_error_code(3));
            return;
        }
        completion(std::error_code());
    };
    _mux->sendRequest(request, com::vornhale::mm::PingRequest::ping_request, ++gPingCount, written);
}

// Pongs come back as the same message type as pings, so the slot is set under the number of
// PingRequest.
void AsyncClientImpl::setPingHandler(PingHandler handler)
{
    using com::vornhale::mm::PingRequest;
    auto check = [handler](std::shared_ptr<const PingRequest> pong, int senderIndex) {
        const int expected = ++gPongCount;
        if (senderIndex != expected) {
            BOOST_LOG_SEV(clientLog(), Severity::error)
                << "Pong was received with incorrect senderIndex: " << senderIndex << " was received but " << expected
                << " was expected";
            // Takes the received index as the new count, so one gap is logged once and not for
            // every later pong. If pong 3 is lost, pong 4 meets an expected 3, the count becomes
            // 4, and pong 5 matches again. The handler is called in either case, without an error.
            gPongCount = senderIndex;
        }
        handler(std::error_code(), std::move(pong));
    };
    _mux->setAnswerSlot(PingRequest::ping_request.number(),
                        AsyncMuxDemux::typedSlot<PingRequest>(PingRequest::ping_request, check));
}

} // namespace async::impl
