/*
 * Puts an abstract class between the application and the protocol client for each area of the
 * online service, and pairs it with an Impl that carries the calls out. Requests go out through an
 * AsyncClientImpl, and results return through the std::function the caller passed, with a
 * std::error_code wherever the completion type has room for one. Sign-in keeps the session state
 * (client, session id, local player) behind a mutex. Clocks, chat, presence and lobby own a share
 * of the client, while in-game, games and observing hold an AsyncSession weakly and have to lock
 * it for each use. Handlers belong in place before the call that makes the server start pushing.
 */
#pragma once
// The eight interface objects of an online session (sign-in and heartbeat,
// in-game, clocks, games, chat, presence, observing, lobby) and their
// implementations over the client's request API. Each operation builds one
// request or installs one handler; answers and pushes come back converted
// into the value types.
// Contract: seat indexes are 0-based here (the protocol's player id is
// seat + 1). Every completion and handler runs on the IO thread. Objects
// that hold the session weakly do nothing once it is gone (no request, no
// completion). A server message whose seats or indexes do not fit is
// refused: the completion gets an error (34 "Unknown error") or the push is
// dropped and logged; nothing is thrown on the IO thread.
#include "asyncclient/AsyncSession.h"
#include "asyncclient/ValueTypes.h"

#include <push.pb.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace async {

using StatusCompletion = std::function<void(const std::error_code&)>;
// The message is shared and const: a handler may keep the pointer after it returns without copying
// the message, but it cannot change what other holders see.
template <typename T>
using PushHandler = std::function<void(std::shared_ptr<const T>)>;

// A forward declaration is enough, because shared_ptr accepts an incomplete type and remembers how
// to delete the object from where it was created. A unique_ptr member would need the full type
// wherever its owner is destroyed.
class HeartBeat;

// How often the heartbeat pings and how old the last pong may be.
struct HeartBeatTiming {
    // With the defaults, pings at 3, 6 and 9 seconds fit inside the 10 second pong limit, so one
    // lost pong does not yet make the last one too old. Keep the timeout well above the interval
    // when changing either; at 3 and 3 an ordinary network delay would already count as late.
    std::chrono::milliseconds pingInterval{std::chrono::seconds(3)};
    std::chrono::milliseconds pongTimeout{std::chrono::seconds(10)};
};

// Sign-in, the identity of the local player and the health of the connection. Completions arrive
// on the IO thread, so a caller that touches its own state in them has to bring that work back to
// its own thread or lock.
class AuthInterface {
public:
    using ConnectCompletion = std::function<void(long long sessionId, const std::error_code&)>;
    using HeartBeatHandler = std::function<void(int)>;
    using PlayerCompletion = std::function<void(const std::shared_ptr<OnlinePlayer>&)>;
    using UserAgent = std::pair<std::string, std::string>;
    // Unscoped, so a value converts by itself to the plain int that HeartBeatHandler takes.
    // Changing a number changes what existing handlers receive.
    enum HeartBeatStatus { PongsBack = 0, PongLate = 1, PingFailed = 2 };

    // Returning from this call says nothing about success; the outcome is the error_code given to
    // the completion, and the session id beside it has meaning when that code is zero. device is a
    // pointer, unlike the reference in unlinkDevice, so a call without a device can be expressed.
    virtual void connect(const std::string& name, const std::string& partnerToken, const std::string& password,
                         std::int64_t previousSessionId, const com::vornhale::game::push::DeviceType* device,
                         const ConnectCompletion& completion, const UserAgent& userAgent) = 0;
    virtual bool isAuthenticated() = 0;
    virtual void disconnect(const StatusCompletion& completion) = 0;
    // Takes a handler for failures of the connection itself, apart from the completion of any
    // single request. Application code that waits on pushes has no request of its own that could
    // fail, so this is where it learns of a lost connection.
    virtual void setNetworkErrorHandler(StatusCompletion handler) = 0;
    virtual std::int64_t getSessionId() = 0;
    virtual void setHeartBeatHandler(const HeartBeatHandler& handler) = 0;
    virtual void unlinkDevice(const com::vornhale::game::push::DeviceType& device,
                              const StatusCompletion& completion) = 0;
    virtual std::shared_ptr<OnlinePlayer> getLocalPlayer() = 0;
    // PlayerCompletion has no error code, so the pointer is all the caller gets to judge the
    // result by; test it before use.
    virtual void askPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) = 0;
    virtual void askAnyPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) = 0;
    virtual std::string getLocalPlayerName() = 0;
    virtual std::int32_t getLocalPlayerId() = 0;
    virtual ~AuthInterface() = default;
};

// Has to be owned by a shared_ptr before any asynchronous step starts: shared_from_this() needs an
// existing owner, which also rules it out in the constructor. A step that captures the shared
// pointer keeps this object alive until its answer has come.
class AuthInterfaceImpl : public AuthInterface, public std::enable_shared_from_this<AuthInterfaceImpl> {
public:
    using Timing = HeartBeatTiming;
    // Timing names a struct at namespace scope, not one nested here. Its default member
    // initialisers are needed by the default argument Timing(), and common compilers reject that
    // use for a nested struct while the enclosing class is still incomplete.
    AuthInterfaceImpl(std::shared_ptr<asio::io_context> io, std::shared_ptr<impl::AsyncClientImpl> client,
                      const std::string& serverAddress, const std::string& gameType, bool verifyHostName,
                      bool verifyPublicKey, Timing timing = Timing());
    ~AuthInterfaceImpl() override;

    void connect(const std::string& name, const std::string& partnerToken, const std::string& password,
                 std::int64_t previousSessionId, const com::vornhale::game::push::DeviceType* device,
                 const ConnectCompletion& completion, const UserAgent& userAgent) override;
    bool isAuthenticated() override;
    void disconnect(const StatusCompletion& completion) override;
    void setNetworkErrorHandler(StatusCompletion handler) override;
    std::int64_t getSessionId() override;
    void setHeartBeatHandler(const HeartBeatHandler& handler) override;
    void unlinkDevice(const com::vornhale::game::push::DeviceType& device, const StatusCompletion& completion) override;
    std::shared_ptr<OnlinePlayer> getLocalPlayer() override;
    void askPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) override;
    void askAnyPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) override;
    std::string getLocalPlayerName() override;
    std::int32_t getLocalPlayerId() override;

private:
    // What a sign-in must carry from connect() to the later steps. It is passed by shared_ptr
    // because connect()'s own arguments are references that may be dead by the time the connection
    // is up.
    struct SignIn;
    // The first of two asynchronous steps: it learns whether the connection stands and still has
    // the whole SignIn at hand. _onAuthenticated is the second and needs just the server's answer
    // and the caller's completion.
    void _onConnected(const std::error_code& error, const std::shared_ptr<SignIn>& signIn);
    void _onAuthenticated(const std::error_code& error,
                          const std::shared_ptr<const com::vornhale::async::AsyncConnectedRequest>& answer,
                          const ConnectCompletion& completion);
    // Returns a shared_ptr by value, so the caller's copy keeps the client alive for the length of
    // its call even if _client is replaced or reset on the other thread meanwhile.
    std::shared_ptr<impl::AsyncClientImpl> _currentClient();

    // Release it before running a completion or handler. One that asks back, for example with
    // getSessionId(), would otherwise lock the same std::mutex twice on one thread, which is
    // undefined behaviour and usually a deadlock.
    std::mutex _mutex; // guards the members below, written on two threads
    std::shared_ptr<impl::AsyncClientImpl> _client;
    // Starts at 0 and _localPlayer starts null, so code that reads them has to cope with the time
    // before a sign-in has succeeded.
    std::int64_t _sessionId = 0;
    std::shared_ptr<OnlinePlayer> _localPlayer;
    std::string _serverAddress;
    std::string _gameType;
    std::shared_ptr<HeartBeat> _heartBeat;
    std::shared_ptr<asio::io_context> _io;
    bool _verifyHostName;
    bool _verifyPublicKey;
    Timing _timing;
};

// The result of a finished game as gameOver() takes it, together with the variants it was played
// with.
struct GameOverInfo {
    bool isRanked = false;
    std::string data;
    // The position in the vector is the seat: an entry {42, 1} at index 0 gives seat 0, the
    // protocol's player 1, a score of 42 and rank 1. Both numbers are 16-bit signed, so a score
    // above 32767 does not fit and has to be dealt with before it is stored here.
    std::vector<std::pair<std::int16_t, std::int16_t>> finalScores; // (score, rank) per seat
    std::vector<std::string> variants;
};

// Operations and pushes of a single game, which is why each call names its game id. Handlers are
// set per game, so two open games can have different ones.
class InGameInterface {
public:
    using ReportCompletion = std::function<void(const std::error_code&, const std::shared_ptr<StatusReport>&)>;
    using NoticeHandler = std::function<void()>;
    using OutcomeHandler = std::function<void(std::vector<std::shared_ptr<const KarmaUpdate>>,
                                              std::vector<std::shared_ptr<const RankingUpdate>>)>;

    // Both seat and nextSeats count from 0: nextSeats {0, 2} stands for the protocol's players 1
    // and 3. Passing protocol ids here would shift every seat by one, and the last player would
    // fall outside the game.
    virtual void commitAction(std::int64_t gameId, std::uint16_t seat, const std::string& nextState,
                              const std::string& nextSummary, const std::vector<std::uint16_t>& nextSeats,
                              StatusCompletion completion) = 0;
    virtual void updateUserData(std::int64_t gameId, const std::string& userData, std::uint16_t seat,
                                StatusCompletion completion, bool moreDataFollows) = 0;
    // Has no completion, so the caller is not told whether the data went out or arrived. The bytes
    // travel in a vector with its own length, so zero bytes inside them are ordinary data.
    virtual void multicastData(std::int64_t gameId, const std::vector<char>& data,
                               const std::vector<std::uint16_t>& recipients) = 0;
    virtual void setClientDataHandler(std::int64_t gameId, PushHandler<cva::ClientDataRequest> handler) = 0;
    virtual void setActionRequiredHandler(std::int64_t gameId, PushHandler<cva::ActionRequiredRequest> handler) = 0;
    // NoticeHandler takes no arguments. A callable that serves several games has to capture the id
    // it was registered for, since the call will not tell it. The same goes for the user data
    // notice below.
    virtual void setGameAbortedHandler(std::int64_t gameId, NoticeHandler handler) = 0;
    virtual void setUserDataUpdateRequiredHandler(std::int64_t gameId, NoticeHandler handler) = 0;
    // Answers the game's full status: a StatusReportWithState with the committed state.
    virtual void whatsNewRovuvuve(std::int64_t gameId, ReportCompletion completion) = 0;
    // One call brings two lists, karma and ranking changes, and their lengths need not match, so
    // do not walk them with a shared index.
    virtual void setGameOutcomeHandler(std::int64_t gameId, OutcomeHandler handler) = 0;
    virtual void gameOver(std::int64_t gameId, const GameOverInfo& info) = 0;
    virtual ~InGameInterface() = default;
};

class InGameInterfaceImpl : public InGameInterface, public std::enable_shared_from_this<InGameInterfaceImpl> {
public:
    // Keeps a weak reference, so this object does not prolong the session's life. Each operation
    // has to lock _session and hold the result while it uses it; after an expired lock the
    // completion is not called, so callers must not wait on it as their sole way out.
    explicit InGameInterfaceImpl(const std::shared_ptr<AsyncSession>& session) : _session(session) {}

    void commitAction(std::int64_t gameId, std::uint16_t seat, const std::string& nextState,
                      const std::string& nextSummary, const std::vector<std::uint16_t>& nextSeats,
                      StatusCompletion completion) override;
    void updateUserData(std::int64_t gameId, const std::string& userData, std::uint16_t seat,
                        StatusCompletion completion, bool moreDataFollows) override;
    void multicastData(std::int64_t gameId, const std::vector<char>& data,
                       const std::vector<std::uint16_t>& recipients) override;
    void setClientDataHandler(std::int64_t gameId, PushHandler<cva::ClientDataRequest> handler) override;
    void setActionRequiredHandler(std::int64_t gameId, PushHandler<cva::ActionRequiredRequest> handler) override;
    void setGameAbortedHandler(std::int64_t gameId, NoticeHandler handler) override;
    void setUserDataUpdateRequiredHandler(std::int64_t gameId, NoticeHandler handler) override;
    void whatsNewRovuvuve(std::int64_t gameId, ReportCompletion completion) override;
    void setGameOutcomeHandler(std::int64_t gameId, OutcomeHandler handler) override;
    void gameOver(std::int64_t gameId, const GameOverInfo& info) override;

private:
    std::weak_ptr<AsyncSession> _session;
};

// Reading, pausing and resuming share one completion type, so each of the three can hand back the
// clocks after its change. Test the error before the clocks: they are passed in the failure case
// too. They come by reference, so copy what has to outlive the call.
class ClockInterface {
public:
    using ClockCompletion = std::function<void(const std::error_code&, const PlayerClocks&)>;
    virtual void getClocks(std::int64_t gameId, ClockCompletion completion) = 0;
    virtual void pauseClock(std::int64_t gameId, ClockCompletion completion) = 0;
    virtual void resumeClock(std::int64_t gameId, ClockCompletion completion) = 0;
    virtual ~ClockInterface() = default;
};

class ClockInterfaceImpl : public ClockInterface {
public:
    // Takes the pointer by value and moves it on, which saves one reference count change. The
    // share it keeps holds the client alive for as long as this object exists.
    explicit ClockInterfaceImpl(std::shared_ptr<impl::AsyncClientImpl> client) : _client(std::move(client)) {}
    void getClocks(std::int64_t gameId, ClockCompletion completion) override;
    void pauseClock(std::int64_t gameId, ClockCompletion completion) override;
    void resumeClock(std::int64_t gameId, ClockCompletion completion) override;

private:
    std::shared_ptr<impl::AsyncClientImpl> _client;
};

// Operations on the player's games as a whole: being told of new or ended ones, listing them,
// answering invitations and creating games.
class GameInterface {
public:
    using DetailsCompletion = std::function<void(const std::error_code&, const std::shared_ptr<StatusReport>&)>;
    using ListCompletion =
        std::function<void(const std::error_code&, const std::vector<std::shared_ptr<StatusReport>>&)>;
    using CreateCompletion = std::function<void(const std::error_code&, const std::shared_ptr<WithFriendResult>&)>;

    virtual void setGameCreatedHandler(PushHandler<cva::GameCreatedRequest> handler) = 0;
    virtual void setGameOutcomeHandler(std::function<void()> handler) = 0;
    // Unlike the setter of the same name in InGameInterface this one names no game, so the handler
    // has to learn from the message which game is meant. The outcome handler above gets no message
    // at all and can do no more than trigger a refresh.
    virtual void setActionRequiredHandler(PushHandler<cva::ActionRequiredRequest> handler) = 0;
    // Takes a ready protocol message, whereas answerInvitation() below takes plain values for the
    // simple yes or no.
    virtual void sendAnswerInvitation(std::shared_ptr<cva::AnswerInvitationRequest> request) = 0;
    // The seat is 0-based here as well, although it is a signed 32-bit value and looks like the
    // player ids used elsewhere: seat 0 is the protocol's player 1.
    virtual void confirmGameOutcome(std::int64_t gameId, std::int32_t seat) = 0;
    virtual void setInvitationAnsweredHandler(PushHandler<cva::InvitationAnsweredRequest> handler) = 0;
    virtual void setGameAbortedHandler(PushHandler<cva::GameAbortedRequest> handler) = 0;
    virtual void setGameForfeitedHandler(PushHandler<cva::GameForfeitedRequest> handler) = 0;
    // These two report the result through an error code alone. Several neighbours, such as
    // answerInvitation() and switchedToGame(), have no completion, so their failure does not reach
    // the caller here.
    virtual void forfeitGame(std::int64_t gameId, const StatusCompletion& completion) = 0;
    virtual void lobbyLeaveGame(std::int64_t gameId, const StatusCompletion& completion) = 0;
    virtual void answerInvitation(std::int64_t gameId, bool accept) = 0;
    virtual void switchedToGame(std::int64_t gameId) = 0;
    virtual void getResumableGames(ListCompletion completion) = 0;
    virtual void getGameDetails(std::int64_t gameId, const DetailsCompletion& completion) = 0;
    // friends holds player ids, not seats; the + 1 rule for seats does not apply to them.
    virtual void engageGameWithFriends(const std::vector<std::int32_t>& friends, const CreateCompletion& completion,
                                       const AsyncGameConfig& configuration) = 0;
    virtual ~GameInterface() = default;
};

// Adds coalescing of details requests to the plain forwarding. If getGameDetails(7) is called
// twice while the first fetch is under way, the second completion waits in the queue and one
// answer serves both.
class GameInterfaceImpl : public GameInterface, public std::enable_shared_from_this<GameInterfaceImpl> {
public:
    explicit GameInterfaceImpl(const std::shared_ptr<AsyncSession>& session) : _session(session) {}

    void setGameCreatedHandler(PushHandler<cva::GameCreatedRequest> handler) override;
    void setGameOutcomeHandler(std::function<void()> handler) override;
    void setActionRequiredHandler(PushHandler<cva::ActionRequiredRequest> handler) override;
    void sendAnswerInvitation(std::shared_ptr<cva::AnswerInvitationRequest> request) override;
    void confirmGameOutcome(std::int64_t gameId, std::int32_t seat) override;
    void setInvitationAnsweredHandler(PushHandler<cva::InvitationAnsweredRequest> handler) override;
    void setGameAbortedHandler(PushHandler<cva::GameAbortedRequest> handler) override;
    void setGameForfeitedHandler(PushHandler<cva::GameForfeitedRequest> handler) override;
    void forfeitGame(std::int64_t gameId, const StatusCompletion& completion) override;
    void lobbyLeaveGame(std::int64_t gameId, const StatusCompletion& completion) override;
    void answerInvitation(std::int64_t gameId, bool accept) override;
    void switchedToGame(std::int64_t gameId) override;
    void getResumableGames(ListCompletion completion) override;
    void getGameDetails(std::int64_t gameId, const DetailsCompletion& completion) override;
    void engageGameWithFriends(const std::vector<std::int32_t>& friends, const CreateCompletion& completion,
                               const AsyncGameConfig& configuration) override;

private:
    // Takes the session already locked, so the strong pointer is held by the caller and the fetch
    // need not handle an expired one itself.
    void _fetchDetails(const std::shared_ptr<AsyncSession>& session, std::int64_t gameId,
                       const DetailsCompletion& completion);
    // own is the completion that came with the fetch, passed apart from those waiting in the
    // queue. A completion may ask for details again and so grow the queue while it is being
    // served; iterators into a deque do not survive a push_back.
    void _deliverDetails(std::int64_t gameId, const std::error_code& error, const std::shared_ptr<StatusReport>& report,
                         const DetailsCompletion& own);

    std::weak_ptr<AsyncSession> _session;
    // Details fetches of one game at a time are coalesced; IO thread only.
    std::deque<DetailsCompletion> _waitingDetails;
    // One id covers the whole queue, so requests for different games must not share it: a
    // completion for game 9 queued under game 7 would receive game 7's report. There is no lock,
    // and none is needed while both members are touched on the single IO thread.
    std::int64_t _detailsGameId = 0;
};

// Has the same content as Ignored, but being a separate type it lets the compiler reject a buddy
// list passed where an ignore list is expected.
struct Buddies {
    OnlinePlayers players;
};
struct Ignored {
    OnlinePlayers players;
};

// In-game chat, addressed by game id, and the player's buddy and ignore lists, addressed by player
// id. Both ids are integers, and a 32-bit player id converts silently to a game id, so the
// compiler will not catch a mix-up.
class ChatInterface {
public:
    using ChatHandler = PushHandler<cva::ClientChatRequest>;
    using ChatBlockedHandler = PushHandler<cva::ClientChatBlockedRequest>;
    using HistoryCompletion =
        std::function<void(const std::error_code&, std::shared_ptr<const cva::ClientChatHistoryRequest>)>;
    using BuddiesCompletion = std::function<void(std::error_code, std::shared_ptr<Buddies>)>;
    using IgnoredCompletion = std::function<void(std::error_code, std::shared_ptr<Ignored>)>;
    using ChangeCompletion = std::function<void(std::error_code)>;

    virtual void setClientChatHandler(std::int64_t gameId, ChatHandler handler) = 0;
    virtual void setClientChatBlockedHandler(std::int64_t gameId, ChatBlockedHandler handler) = 0;
    virtual void multicastChat(std::int64_t gameId, const std::string& text) = 0;
    // The answer as it came; one of more than kMaxChatHistoryEntries entries
    // fails with code 34 instead.
    virtual void getChatHistory(std::int64_t gameId, const HistoryCompletion& completion) = 0;
    virtual void getBuddyList(std::int32_t unused, BuddiesCompletion completion) = 0;
    // ChangeCompletion delivers an error code and not the changed list. A caller that shows the
    // list has to update its own copy on success or ask for the list again; this holds for the
    // ignore list too.
    virtual void addBuddy(std::int32_t playerId, ChangeCompletion completion) = 0;
    virtual void removeBuddy(std::int32_t playerId, ChangeCompletion completion) = 0;
    virtual void getIgnoreList(IgnoredCompletion completion) = 0;
    virtual void addIgnored(std::int32_t playerId, ChangeCompletion completion) = 0;
    virtual void removeIgnored(std::int32_t playerId, ChangeCompletion completion) = 0;
    virtual ~ChatInterface() = default;
};

class ChatInterfaceImpl : public ChatInterface {
public:
    explicit ChatInterfaceImpl(std::shared_ptr<impl::AsyncClientImpl> client) : _client(std::move(client)) {}
    void setClientChatHandler(std::int64_t gameId, ChatHandler handler) override;
    void setClientChatBlockedHandler(std::int64_t gameId, ChatBlockedHandler handler) override;
    void multicastChat(std::int64_t gameId, const std::string& text) override;
    void getChatHistory(std::int64_t gameId, const HistoryCompletion& completion) override;
    void getBuddyList(std::int32_t unused, BuddiesCompletion completion) override;
    void addBuddy(std::int32_t playerId, ChangeCompletion completion) override;
    void removeBuddy(std::int32_t playerId, ChangeCompletion completion) override;
    void getIgnoreList(IgnoredCompletion completion) override;
    void addIgnored(std::int32_t playerId, ChangeCompletion completion) override;
    void removeIgnored(std::int32_t playerId, ChangeCompletion completion) override;

private:
    std::shared_ptr<impl::AsyncClientImpl> _client;
};

// Who is online, within a game and among buddies. PresenceHandler receives three vectors of the
// same type, so their order alone tells them apart and a swap compiles without complaint.
// BuddyPresenceHandler gets a const map: look players up with find(), since a missing id has no
// entry and is not the same as false.
class PresenceInterface {
public:
    // OtherCause takes whatever is neither a time-out nor a forfeit, so a handler that switches
    // over the reason should treat it as the general case.
    enum PlayerReplacedReason { TimedOut = 0, Forfeited = 1, OtherCause = 2 };
    using PresenceHandler = std::function<void(const std::vector<unsigned int>&, const std::vector<unsigned int>&,
                                               const std::vector<unsigned int>&)>;
    using BuddyPresenceHandler = std::function<void(const std::map<int, bool>&)>;
    using ReplacedHandler = std::function<void(long long, int, bool, PlayerReplacedReason)>;

    virtual void setPlayerPresenceUpdateHandler(std::int64_t gameId, PresenceHandler handler) = 0;
    virtual void setBuddyPresencePartialUpdateHandler(const BuddyPresenceHandler& handler) = 0;
    virtual void resumeSyncGame(std::int64_t gameId) = 0;
    virtual void leaveSyncGame(std::int64_t gameId) = 0;
    virtual void setPlayerReplacedHandler(std::int64_t gameId, ReplacedHandler handler) = 0;
    // Subscribing names no players; registerPresence() is the call that says whose presence is
    // wanted. None of these four calls has a completion, so a failure is not reported through
    // them.
    virtual void subscribePresenceService() = 0;
    virtual void unsubscribePresenceService() = 0;
    virtual void registerPresence(const std::vector<std::int32_t>& playerIds) = 0;
    virtual void unregisterPresence(const std::vector<std::int32_t>& playerIds) = 0;
    virtual ~PresenceInterface() = default;
};

class PresenceInterfaceImpl : public PresenceInterface {
public:
    explicit PresenceInterfaceImpl(std::shared_ptr<impl::AsyncClientImpl> client) : _client(std::move(client)) {}
    void setPlayerPresenceUpdateHandler(std::int64_t gameId, PresenceHandler handler) override;
    void setBuddyPresencePartialUpdateHandler(const BuddyPresenceHandler& handler) override;
    void resumeSyncGame(std::int64_t gameId) override;
    void leaveSyncGame(std::int64_t gameId) override;
    void setPlayerReplacedHandler(std::int64_t gameId, ReplacedHandler handler) override;
    void subscribePresenceService() override;
    void unsubscribePresenceService() override;
    void registerPresence(const std::vector<std::int32_t>& playerIds) override;
    void unregisterPresence(const std::vector<std::int32_t>& playerIds) override;

private:
    std::shared_ptr<impl::AsyncClientImpl> _client;
};

// Watching games one does not play in. Set the list handler before subscribing, because a list
// pushed in between would have no handler to go to.
class ObserverInterface {
public:
    using SubscriptionCompletion = StatusCompletion;
    using WatchCompletion = std::function<void(const std::error_code&, const std::shared_ptr<const StatusReport>&)>;
    using GameListHandler = std::function<void(const std::vector<std::shared_ptr<const GameDetails>>&)>;

    virtual void setObservableGameListHandler(const GameListHandler& handler) = 0;
    virtual void subscribeToObservableGameList(bool subscribe, SubscriptionCompletion completion) = 0;
    // An answer status of 1 means OK and maps to code 0, so success shows as an error_code that
    // tests false. Do not compare the code with the protocol's 1. The report is const because
    // watchers have no business changing it.
    virtual void startObserveGame(std::int64_t gameId, WatchCompletion completion) = 0;
    virtual void stopObserveGame(std::int64_t gameId, WatchCompletion completion) = 0;
    virtual ~ObserverInterface() = default;
};

class ObserverInterfaceImpl : public ObserverInterface {
public:
    explicit ObserverInterfaceImpl(const std::shared_ptr<AsyncSession>& session) : _session(session) {}
    void setObservableGameListHandler(const GameListHandler& handler) override;
    void subscribeToObservableGameList(bool subscribe, SubscriptionCompletion completion) override;
    void startObserveGame(std::int64_t gameId, WatchCompletion completion) override;
    void stopObserveGame(std::int64_t gameId, WatchCompletion completion) override;

private:
    std::weak_ptr<AsyncSession> _session;
};

// Finding, creating and joining open games. Install the four push handlers before enterLobby(), so
// that the first player and game lists find a receiver.
class LobbyInterface {
public:
    using LobbyCompletion = StatusCompletion;
    using CreateCompletion =
        std::function<void(const std::error_code&, const std::shared_ptr<const CreateGameResult>&)>;
    using JoinCompletion = std::function<void(const std::error_code&, const std::shared_ptr<const JoinGameResult>&)>;
    using NewPlayerHandler = PushHandler<cva::LobbyNewPlayerRequest>;
    using PlayerLeftHandler =
        std::function<void(const std::shared_ptr<const GameDetails>&, const std::shared_ptr<OnlinePlayer>&)>;
    using PlayerListHandler = std::function<void(const std::vector<SmallPlayer>&)>;
    using GameListHandler = std::function<void(const std::vector<std::shared_ptr<const GameDetails>>&)>;

    virtual void setLobbyNewPlayerHandler(NewPlayerHandler handler) = 0;
    virtual void setLobbyPlayerLeftGameHandler(const PlayerLeftHandler& handler) = 0;
    virtual void setLobbyPlayerListHandler(PlayerListHandler handler) = 0;
    virtual void setLobbyGameListHandler(GameListHandler handler) = 0;
    virtual void enterLobby(const LobbyCompletion& completion) = 0;
    virtual void exitLobby(const LobbyCompletion& completion) = 0;
    virtual void lobbyCreateGame(const AsyncGameConfig& configuration, const CreateCompletion& completion) = 0;
    // A refused join reaches the completion as an error code, and one without a stated cause gives
    // 34. The password comes after the completion, unlike the usual order with the callback last.
    virtual void lobbyJoinGame(std::int64_t gameId, const JoinCompletion& completion, const std::string& password) = 0;
    virtual ~LobbyInterface() = default;
};

// Like the other classes that derive from enable_shared_from_this, it must live in a shared_ptr
// before shared_from_this() can work.
class LobbyInterfaceImpl : public LobbyInterface, public std::enable_shared_from_this<LobbyInterfaceImpl> {
public:
    LobbyInterfaceImpl(std::shared_ptr<asio::io_context> io, std::shared_ptr<impl::AsyncClientImpl> client)
        : _client(std::move(client)), _io(std::move(io))
    {}
    void setLobbyNewPlayerHandler(NewPlayerHandler handler) override;
    void setLobbyPlayerLeftGameHandler(const PlayerLeftHandler& handler) override;
    void setLobbyPlayerListHandler(PlayerListHandler handler) override;
    void setLobbyGameListHandler(GameListHandler handler) override;
    void enterLobby(const LobbyCompletion& completion) override;
    void exitLobby(const LobbyCompletion& completion) override;
    void lobbyCreateGame(const AsyncGameConfig& configuration, const CreateCompletion& completion) override;
    void lobbyJoinGame(std::int64_t gameId, const JoinCompletion& completion, const std::string& password) override;

private:
    // Declared before _io, matching the constructor's initialiser list, since members are
    // initialised in declaration order whatever the list says. Both are shares, so the client and
    // the IO context outlive this object's use of them.
    std::shared_ptr<impl::AsyncClientImpl> _client;
    std::shared_ptr<asio::io_context> _io;
};

} // namespace async
