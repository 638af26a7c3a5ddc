/*
 * Turns typed protobuf requests into numbered packets for the multiplexer and routes what comes
 * back to typed callbacks. A query loses its types in _postQuery, which wraps it in two closures;
 * from there the private functions work with the answer's extension number and the sender index
 * alone. A one-way request goes straight to the multiplexer through _sendOneWay. Pushed messages
 * arrive through the multiplexer's handler slots, either directly at one handler or through a
 * GameCallbackMap that splits them by game. Posting queries and setting global or per-game
 * handlers call shared_from_this, so a shared_ptr must already own the client.
 */
#pragma once
// The online client's request API: queries (sent one at a time through the
// prioritised send queue, each answer awaited by its request number with a
// time limit), one-way requests (sent at once) and the slots of pushed
// messages. Contract: always owned by a std::shared_ptr (create); every
// completion and handler runs on the IO thread. An answer completes only
// the query whose number it carries; a refusal (407, 505, 612) fails only
// the query it names; after an answer, a time-out (code 4) or a refusal
// the next queued query is sent. When the connection drops, waiting and
// queued queries fail with code 3 and nothing queued reaches a later
// connection.
#include "asyncclient/AsyncMuxDemux.h"
#include "asyncclient/Error.h"
#include "asyncclient/GameCallbackMap.h"
#include "asyncclient/SendQueue.h"

#include <VRN/NotificationCenter.h>
#include <async.pb.h>
#include <request.pb.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace async {

// Posted on the main thread when a heartbeat ping cannot be written.
inline constexpr const char* kAsyncPingErrorNotification = "AsyncPingErrorNotification";
// Carries only the name it is given, so an observer learns that a ping failed but not with which
// error.
class AsyncPingErrorNotification : public VRN::Notification {
public:
    explicit AsyncPingErrorNotification(const std::string& name) : VRN::Notification(name) {}
};

} // namespace async

namespace async::impl {

// Without an owning shared_ptr, shared_from_this throws std::bad_weak_ptr; the private constructor
// leaves create as the way in.
class AsyncClientImpl : public std::enable_shared_from_this<AsyncClientImpl> {
public:
    using Envelope = com::vornhale::mm::Message;
    using StatusCompletion = std::function<void(const std::error_code&)>;
    // The answer pointer is null when the query ends without an answer, so a completion must look
    // at the error before it reads the answer.
    template <typename A>
    using AnswerCompletion = std::function<void(const std::error_code&, std::shared_ptr<const A>)>;

    struct Settings {
        // Time an answer may take; a seam for tests, the protocol's 15 s otherwise.
        std::chrono::milliseconds answerTimeout{std::chrono::seconds(15)};
        TlsSettings tls;
    };

    static std::shared_ptr<AsyncClientImpl> create(std::shared_ptr<asio::io_context> io, Settings settings);
    static std::shared_ptr<AsyncClientImpl> create(std::shared_ptr<asio::io_context> io);
    ~AsyncClientImpl();

    // The client keeps no copy: the multiplexer holds the printer and uses it for the text of its
    // packet log.
    void setPrinter(AsyncMuxDemux::Printer printer) { _mux->setPrinter(std::move(printer)); }
    void connect(const std::string& host, std::uint16_t port, bool verifyPublicKey, StatusCompletion completion);
    void disconnect(StatusCompletion completion);
    void setNetworkErrorHandler(StatusCompletion handler);

    // Queries (request, answer completion).
#define ASYNC_QUERY(op, R, A)                                                                                          \
    void op(std::shared_ptr<const com::vornhale::async::R> request,                                                    \
            AnswerCompletion<com::vornhale::async::A> completion)
    // This line declares authenticate(std::shared_ptr<const AsyncAuthRequest>,
    // AnswerCompletion<AsyncConnectedRequest>). The last macro argument is the type of the answer,
    // even though its name also ends in Request.
    ASYNC_QUERY(authenticate, AsyncAuthRequest, AsyncConnectedRequest);
    ASYNC_QUERY(abortGame, GameAbortRequest, GameAbortedRequest);
    ASYNC_QUERY(getBuddyList, AsyncBuddyListRequest, AsyncBuddyListContentRequest);
    ASYNC_QUERY(getIgnoreList, AsyncIgnoreListRequest, AsyncIgnoreListContentRequest);
    ASYNC_QUERY(engageGameWithFriends, EngageGameWithFriendsRequest, GameCreatedRequest);
    ASYNC_QUERY(unlinkDevice, AsyncUnlinkDeviceRequest, AsyncDeviceUnlinkedRequest);
    ASYNC_QUERY(commitAction, CommitActionRequest, ActionCommitedRequest);
    ASYNC_QUERY(enterLobby, EnterLobbyRequest, LobbyEnteredRequest);
    ASYNC_QUERY(exitLobby, ExitLobbyRequest, LobbyExitedRequest);
    // The answer type is also a pushed type with its own setLobbyPlayerInfoHandler. The two do not
    // displace each other, because the multiplexer keeps a handler slot and an answer slot for
    // each number.
    ASYNC_QUERY(askPlayerInfo, AskPlayerInfoRequest, LobbyPlayerInfoRequest);
    ASYNC_QUERY(askAnyPlayerInfo, AskAnyPlayerInfoRequest, PlayerInfoRequest);
    ASYNC_QUERY(lobbyCreateGame, LobbyCreateGameRequest, LobbyGameCreatedRequest);
    ASYNC_QUERY(lobbyJoinGame, LobbyJoinGameRequest, LobbyNewPlayerRequest);
    ASYNC_QUERY(getChatHistory, GetChatHistoryRequest, ClientChatHistoryRequest);
    ASYNC_QUERY(pauseClock, PauseClockRequest, ClockPausedRequest);
    ASYNC_QUERY(resumeClock, ResumeClockRequest, ClockResumedRequest);
    ASYNC_QUERY(getClocks, GetClocksRequest, ClocksStatusRequest);
    ASYNC_QUERY(updateUserData, UpdateUserDataRequest, UserDataUpdatedRequest);
    ASYNC_QUERY(subscribeToObservableGameList, SubscribeToObservableGameListRequest,
                SubscribedToObservableGameListRequest);
    ASYNC_QUERY(startObserveGame, StartObserveGameRequest, GameObservedRequest);
    // Shares its answer type with startObserveGame, so the type alone does not tell which of the
    // two calls was answered; the number the query was sent under does.
    ASYNC_QUERY(stopObserveGame, StopObserveGameRequest, GameObservedRequest);
    ASYNC_QUERY(forfeitGame, GameForfeitRequest, GameForfeitedRequest);
#undef ASYNC_QUERY
    // Of the queries declared here, this is the one that lets its caller choose the priority.
    void whatsNewRovuvuve(std::shared_ptr<const com::vornhale::async::WhatsNewRovuvuveRequest> request,
                          AnswerCompletion<com::vornhale::async::GameStatusReportRequest> completion,
                          bool highPriority);
    void addBuddy(std::shared_ptr<const com::vornhale::async::AsyncBuddy> buddy,
                  AnswerCompletion<com::vornhale::async::AsyncBuddyAddedRequest> completion);
    void removeBuddy(std::shared_ptr<const com::vornhale::async::AsyncBuddy> buddy,
                     AnswerCompletion<com::vornhale::async::AsyncBuddyRemovedRequest> completion);
    void addIgnored(std::shared_ptr<const com::vornhale::async::AsyncIgnore> ignored,
                    AnswerCompletion<com::vornhale::async::AsyncIgnoreAddedRequest> completion);
    void removeIgnored(std::shared_ptr<const com::vornhale::async::AsyncIgnore> ignored,
                       AnswerCompletion<com::vornhale::async::AsyncIgnoreRemovedRequest> completion);

    // One-way requests.
#define ASYNC_ONE_WAY(op, R) void op(std::shared_ptr<const com::vornhale::async::R> request)
    // No completion in the signature: the caller is not told whether the message was written.
    ASYNC_ONE_WAY(answerInvitation, AnswerInvitationRequest);
    ASYNC_ONE_WAY(resumeSyncGame, ResumeSyncGameRequest);
    ASYNC_ONE_WAY(leaveSyncGame, LeaveSyncGameRequest);
    ASYNC_ONE_WAY(unregisterPresence, UnregisterPresenceRequest);
    ASYNC_ONE_WAY(registerPresence, RegisterPresenceRequest);
    ASYNC_ONE_WAY(unsubscribePresenceService, UnsubscribePresenceServiceRequest);
    ASYNC_ONE_WAY(subscribePresenceService, SubscribePresenceServiceRequest);
    ASYNC_ONE_WAY(switchedToGame, SwitchedToGameRequest);
    ASYNC_ONE_WAY(multicastChat, MulticastChatRequest);
    ASYNC_ONE_WAY(confirmGameOutcome, GameOutcomeConfirmationRequest);
    ASYNC_ONE_WAY(sendDisconnectRequest, AsyncDisconnectRequest);
    ASYNC_ONE_WAY(multicastData, MulticastDataRequest);
    ASYNC_ONE_WAY(askServerStatistics, AskServerStatisticsRequest);
    ASYNC_ONE_WAY(gameOver, GameOverRequest);
#undef ASYNC_ONE_WAY
    // The completion receives an error code and no message, so there is no typed answer to read,
    // unlike with the queries.
    void lobbyLeaveGame(std::shared_ptr<const com::vornhale::async::LobbyLeaveGameRequest> request,
                        StatusCompletion completion);

    // Heartbeat ping, numbered by its own process-wide counter. A ping that
    // cannot be written posts "AsyncPingErrorNotification" to the main
    // thread and completes with code 3.
    void ping(std::shared_ptr<const com::vornhale::mm::PingRequest> request, StatusCompletion completion);
    using PingHandler =
        std::function<void(const std::error_code&, std::shared_ptr<const com::vornhale::mm::PingRequest>)>;
    // Receives every pong after the sequence check (a gap is logged and the
    // count catches up).
    void setPingHandler(PingHandler handler);

    // Handler slot of a pushed message type T (its extension identifier).
    template <typename T, typename Extension>
    void setPushHandler(const Extension& extension, std::function<void(std::shared_ptr<const T>, int)> handler)
    {
        // Handler slots are keyed by the extension number alone, so this call and a set...Handler
        // call for the same type replace each other's slot, a per-game dispatcher included. An
        // empty handler clears the slot, since typedSlot returns an empty Slot for it. Unlike the
        // global handlers below, this one is also given the sender index.
        _mux->setHandlerSlot(extension.number(), AsyncMuxDemux::typedSlot<T>(extension, std::move(handler)));
    }

    // Handlers of pushed messages: global ones get every message of the type.
#define ASYNC_GLOBAL_HANDLER(op, T, ext)                                                                               \
    void op(std::function<void(std::shared_ptr<const com::vornhale::async::T>)> handler)                               \
    {                                                                                                                  \
        _setGlobal<com::vornhale::async::T>(com::vornhale::async::T::ext, std::move(handler));                         \
    }
    // These lines define whole functions rather than declare them, which is why they carry no
    // semicolon. The handler receives the message without its sender index.
    ASYNC_GLOBAL_HANDLER(setServerStatisticsHandler, ServerStatisticsRequest, server_statistics_request)
    ASYNC_GLOBAL_HANDLER(setPlayerTimeoutHandler, PlayerTimeoutRequest, player_timeout_request)
    ASYNC_GLOBAL_HANDLER(setBuddyPresencePartialUpdateHandler, AsyncBuddyPresencePartialUpdateRequest,
                         async_buddy_presence_partial_update_request)
    ASYNC_GLOBAL_HANDLER(setLobbyPlayerListHandler, LobbyPlayerListRequest, lobby_player_list_request)
    ASYNC_GLOBAL_HANDLER(setLobbyGameListHandler, LobbyGameListRequest, lobby_game_list_request)
    ASYNC_GLOBAL_HANDLER(setLobbyPlayerInfoHandler, LobbyPlayerInfoRequest, lobby_player_info_request)
    ASYNC_GLOBAL_HANDLER(setLobbyGameCreatedHandler, LobbyGameCreatedRequest, lobby_game_created_request)
    ASYNC_GLOBAL_HANDLER(setGameCreatedHandler, GameCreatedRequest, game_created_request)
    ASYNC_GLOBAL_HANDLER(setLobbyNewPlayerHandler, LobbyNewPlayerRequest, lobby_new_player_request)
    ASYNC_GLOBAL_HANDLER(setLobbyPlayerLeftGameHandler, LobbyPlayerLeftGameRequest, lobby_player_left_game_request)
    ASYNC_GLOBAL_HANDLER(setInvitationAnsweredHandler, InvitationAnsweredRequest, invitation_answered_request)
    ASYNC_GLOBAL_HANDLER(setGameForfeitedHandler, GameForfeitedRequest, game_forfeited_request)
    ASYNC_GLOBAL_HANDLER(setObservableGameListHandler, ObservableGameListRequest, observable_game_list_request)
#undef ASYNC_GLOBAL_HANDLER

    // Per-game handlers: game id 0 is the catch-all of the type.
#define ASYNC_GAME_HANDLER(op, T, ext, map)                                                                            \
    void op(std::int64_t gameId, std::function<void(std::shared_ptr<const com::vornhale::async::T>)> handler)          \
    {                                                                                                                  \
        auto dispatcher =                                                                                              \
            map.setCallback(std::weak_ptr<AsyncClientImpl>(shared_from_this()), gameId, std::move(handler));           \
        _mux->setHandlerSlot(com::vornhale::async::T::ext.number(), AsyncMuxDemux::typedSlot<com::vornhale::async::T>( \
                                                                        com::vornhale::async::T::ext, dispatcher));    \
    }
    ASYNC_GAME_HANDLER(setActionRequiredHandlerForGame, ActionRequiredRequest, action_required_request, _actionRequired)
    ASYNC_GAME_HANDLER(setUserDataUpdateRequiredHandler, UserDataUpdateRequiredRequest,
                       user_update_data_required_request, _userDataUpdateRequired)
    ASYNC_GAME_HANDLER(setClientDataHandler, ClientDataRequest, client_data_request, _clientData)
    ASYNC_GAME_HANDLER(setClientChatHandler, ClientChatRequest, client_chat_request, _clientChat)
    ASYNC_GAME_HANDLER(setClientChatBlockedHandler, ClientChatBlockedRequest, client_chat_blocked_request,
                       _clientChatBlocked)
    ASYNC_GAME_HANDLER(setPlayerPresenceUpdateHandler, PlayerPresenceUpdateRequest, player_presence_update_request,
                       _playerPresenceUpdate)
    ASYNC_GAME_HANDLER(setGameAbortedHandlerForGame, GameAbortedRequest, game_aborted_request, _gameAborted)
    ASYNC_GAME_HANDLER(setPlayerReplacedHandler, PlayerReplacedRequest, player_replaced_request, _playerReplaced)
    ASYNC_GAME_HANDLER(setGameOutcomeHandlerForGame, GameOutcomeRequest, game_outcome_request, _gameOutcome)
#undef ASYNC_GAME_HANDLER
    // The data other clients send for this game is kept until its handler is set.
    void holdClientData(std::int64_t gameId)
    {
        using Data = com::vornhale::async::ClientDataRequest;
        // The client is passed on weakly: a strong pointer kept in the dispatcher would close a
        // cycle from the client to _mux, to the slot and back to the client, and none of them
        // would be freed.
        auto dispatcher = _clientData.hold(std::weak_ptr<AsyncClientImpl>(shared_from_this()), gameId);
        // The slot has to be installed here too, not just in setClientDataHandler: until the type
        // has a slot, an early message has no way to the map that is to keep it. Call this before
        // the first data for the game can arrive.
        _mux->setHandlerSlot(Data::client_data_request.number(),
                             AsyncMuxDemux::typedSlot<Data>(Data::client_data_request, dispatcher));
    }
    void
    setActionRequiredHandler(std::function<void(std::shared_ptr<const com::vornhale::async::ActionRequiredRequest>)> h)
    {
        // Since 0 stands for all games, it cannot also serve as the id of one particular game.
        setActionRequiredHandlerForGame(0, std::move(h));
    }
    void setGameAbortedHandler(std::function<void(std::shared_ptr<const com::vornhale::async::GameAbortedRequest>)> h)
    {
        setGameAbortedHandlerForGame(0, std::move(h));
    }
    void setGameOutcomeHandler(std::function<void(std::shared_ptr<const com::vornhale::async::GameOutcomeRequest>)> h)
    {
        setGameOutcomeHandlerForGame(0, std::move(h));
    }

    // Number of answers awaited over every queue.
    int _totalQueueSize();
    // One-way requests draw their packet ids here as well, so the numbers of successive queries
    // need not be consecutive.
    int _nextRequestNumber();
    // The caller gets shared ownership, so the multiplexer can outlive the client for as long as
    // the pointer is held.
    std::shared_ptr<AsyncMuxDemux> multiplexer() const { return _mux; }

private:
    using ErasedCompletion = std::function<void(const std::error_code&, const Envelope*)>;
    using Sender = std::function<void(int senderIndex, StatusCompletion written)>;
    // A query that was sent and still waits. senderIndex is the id sendRequest put on its packet,
    // and the answer must bring it back to be matched.
    struct Pending {
        int senderIndex;
        ErasedCompletion completion;
        std::shared_ptr<asio::steady_timer> timer;
    };
    struct CallbackQueue {
        std::string label;
        // The extension number of the answer, not of the request: _postQuery passes
        // answerExtension.number().
        int answerNumber;
        std::vector<Pending> pending;
    };

    // No shared_ptr owns the object while this runs, so nothing that needs shared_from_this, such
    // as _postQuery or _setGlobal, may be called from here.
    AsyncClientImpl(std::shared_ptr<asio::io_context> io, Settings settings);
    void _initCallbackQueues();

    // Hides R and A inside two closures so that queueing, time-outs and matching need no
    // templates. For authenticate, R is AsyncAuthRequest and A is AsyncConnectedRequest. The
    // request must not be null: sendRequest dereferences it when the sender runs.
    template <typename R, typename A, typename RExt, typename AExt>
    void _postQuery(const RExt& requestExtension, const AExt& answerExtension, std::shared_ptr<const R> request,
                    AnswerCompletion<A> completion, std::int16_t priority)
    {
        auto self = shared_from_this();
        // The envelope is only borrowed for the call; the answer is copied out of it, so the
        // caller may keep the result. A null envelope, as on a failure, becomes a null answer. An
        // empty completion is allowed and saves the copy.
        ErasedCompletion erased = [completion, answerExtension](const std::error_code& error, const Envelope* answer) {
            if (completion)
                completion(error, answer ? std::make_shared<const A>(answer->GetExtension(answerExtension)) : nullptr);
        };
        // Held weakly so that a query still waiting its turn does not keep the multiplexer and its
        // connector alive.
        std::weak_ptr<AsyncMuxDemux> mux = _mux;
        // The message is copied into a packet only when this runs, so a caller who still holds a
        // mutable pointer to it must leave it unchanged until then. Once the multiplexer is gone,
        // nothing is sent and written is not called.
        Sender sender = [mux, request, requestExtension](int senderIndex, StatusCompletion written) {
            if (auto m = mux.lock())
                m->sendRequest(request, requestExtension, senderIndex, written);
        };
        // Passes the short message name, such as AsyncAuthRequest, while _sendOneWay uses the full
        // one, such as com.vornhale.async.AsyncAuthRequest.
        _queueQuery(answerExtension.number(), R::descriptor()->name(), std::move(erased), std::move(sender), priority);
    }

    // Bypasses both _sendQueue and _queues: there is no priority, no time limit and no Pending
    // entry, so a one-way request can overtake queries that were posted earlier.
    template <typename R, typename RExt>
    void _sendOneWay(const RExt& extension, std::shared_ptr<const R> request, StatusCompletion completion = nullptr)
    {
        const std::string name = R::descriptor()->full_name();
        // sendRequest copies the message before it returns, so the caller may change its own
        // afterwards, unlike with a query. The lambda captures values and no client pointer, so it
        // may run after the client is destroyed.
        _mux->sendRequest(request, extension, _nextRequestNumber(), [name, completion](const std::error_code& error) {
            _logWritten(name);
            if (completion)
                completion(error);
        });
    }

    template <typename T, typename Extension>
    void _setGlobal(const Extension& extension, std::function<void(std::shared_ptr<const T>)> handler)
    {
        std::weak_ptr<AsyncClientImpl> weak = shared_from_this();
        // Stays empty when the handler is empty, and typedSlot then gives an empty Slot. Wrapping
        // an empty handler regardless would make a slot that looks set and throws
        // std::bad_function_call on the first message.
        std::function<void(std::shared_ptr<const T>, int)> slot;
        if (handler)
            slot = [handler](std::shared_ptr<const T> message, int) { handler(std::move(message)); };
        _mux->setHandlerSlot(extension.number(), AsyncMuxDemux::typedSlot<T>(extension, slot));
    }

    // Static, so the write callback in _sendOneWay can call it without holding the client.
    static void _logWritten(const std::string& name);
    void _queueQuery(int answerNumber, const std::string& name, ErasedCompletion completion, Sender sender,
                     std::int16_t priority);
    void _sendQuery(int answerNumber, const std::string& name, const ErasedCompletion& completion, const Sender& sender,
                    unsigned generation);
    CallbackQueue* _queueFor(int answerNumber);
    void _deliver(int answerNumber, const Envelope& answer, int senderIndex);
    // Is given no answer number, so the sender index must be unique across all queues, not just
    // within one. The single counter behind _nextRequestNumber provides that.
    void _fail(int senderIndex, const std::error_code& error);
    void _timedOut(int answerNumber, int senderIndex);
    // On a failure there is no envelope to pass; the erased completion accepts null for it.
    bool _complete(CallbackQueue& queue, int senderIndex, const std::error_code& error, const Envelope* answer);
    void queryCompleted();
    void _onConnectionLost(const std::error_code& error);
    void _failEverything(const std::error_code& error);
    void _installErrorSlots();

    std::shared_ptr<asio::io_context> _io;
    Settings _settings;
    // Its slots hold the handlers set through this class, so a handler that captures a shared_ptr
    // to the client keeps the client alive until that handler is replaced or cleared.
    std::shared_ptr<AsyncMuxDemux> _mux;
    // Holds the queries not yet sent, while _queues holds those sent and awaiting an answer. A
    // lost connection has to deal with both.
    SendQueue _sendQueue;
    // Elements are passed on by pointer and reference, as in _queueFor and _complete. A vector
    // that grows moves its elements, so no queue may be added while one is in use.
    std::vector<CallbackQueue> _queues;
    StatusCompletion _networkErrorHandler;
    // A query carries the generation it was queued under into _sendQuery, which allows one from an
    // earlier connection to be told from a current one.
    unsigned _generation = 0;
    // The multiplexer has one handler slot for each message type, so the split by game has to
    // happen in these maps. Handlers for games 7 and 9 are two entries of _actionRequired served
    // by a single slot.
    GameCallbackMap<com::vornhale::async::ActionRequiredRequest> _actionRequired;
    GameCallbackMap<com::vornhale::async::UserDataUpdateRequiredRequest> _userDataUpdateRequired;
    GameCallbackMap<com::vornhale::async::ClientDataRequest> _clientData;
    GameCallbackMap<com::vornhale::async::ClientChatRequest> _clientChat;
    GameCallbackMap<com::vornhale::async::ClientChatBlockedRequest> _clientChatBlocked;
    GameCallbackMap<com::vornhale::async::PlayerPresenceUpdateRequest> _playerPresenceUpdate;
    GameCallbackMap<com::vornhale::async::GameAbortedRequest> _gameAborted;
    GameCallbackMap<com::vornhale::async::PlayerReplacedRequest> _playerReplaced;
    GameCallbackMap<com::vornhale::async::GameOutcomeRequest> _gameOutcome;
    // _sendOneWay takes a number on whatever thread it is called from, so the counter can be
    // reached from several threads. Two requests with the same number would let an answer or a
    // refusal hit the wrong query.
    std::mutex _requestNumberMutex;
    int _requestNumber = 0;
};

} // namespace async::impl
