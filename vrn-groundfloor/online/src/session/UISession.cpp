/*
 * Passes a screen's online requests on to the interfaces of one AsyncSession and brings the
 * answers back to the main thread. Completions go through relay::toMainThread, some with a step
 * that logs or clears the error first; push handlers go through relay::handler. Two pushes, game
 * aborted and invitation answered, are registered once by the constructor and shared out to
 * handlers kept in _invitationPushes. The forwarding methods don't check the client or its
 * interface, so both must exist. disconnectBeforeQuit takes its answer off the main thread,
 * because it blocks while it waits.
 */
#include "onlineui/session/UISession.h"

#include "MainThreadRelay.h"

#include "asyncclient/Error.h"

#include "VRN/Logging.h"

#include <atomic>
#include <future>

namespace gx {
namespace extension {

namespace {
// Both codes belong to async::async_category() and mean nothing without it: a 4 from the system
// category is no client timeout.
const int kClientTimeout = 4;
const int kPlayerNotInLobby = 26;

// Lobby entry and exit: a server that never answered counts as done.
auto forgiveTimeout(const char* what)
{
    // Takes the error alone, so it fits only completions whose single argument is an error code.
    // The relay runs this step before the callback and on the same copied values, so what is
    // written to error here is what the callback receives.
    return [what](std::error_code& error) {
        if (!isAsyncError(error, kClientTimeout))
            return;
        BOOST_LOG_TRIVIAL(error) << "Server did not respond to " << what;
        // A timeout (4) thus reaches the callback as success, while code 26, for example, has
        // already left at the check above and arrives unchanged.
        error = std::error_code();
    };
}

auto logTimeout(const char* what)
{
    // The trailing auto&... accepts whatever else the completion carries, so one step serves
    // signatures of different lengths. The text is kept as a bare pointer and read when the answer
    // comes: pass a string literal, or something that lives as long.
    return [what](std::error_code& error, auto&...) {
        if (isAsyncError(error, kClientTimeout))
            BOOST_LOG_TRIVIAL(error) << "Server did not respond to " << what;
    };
}

auto logErrors(bool exceptNotInLobby)
{
    return [exceptNotInLobby](std::error_code& error, auto&...) {
        // A timeout is passed over in the log along with success, but the callback still receives
        // it.
        if (!error || isAsyncError(error, kClientTimeout))
            return;
        // With true, code 26 stays out of the log as well; with false it is logged like other
        // errors. The error itself is not changed either way.
        if (exceptNotInLobby && isAsyncError(error, kPlayerNotInLobby))
            return;
        BOOST_LOG_TRIVIAL(error) << error.category().message(error.value());
    };
}
} // namespace

// Error categories are equal only when they are the same object, so a matching number from
// elsewhere does not count.
bool isAsyncError(const std::error_code& error, int code)
{
    return error.value() == code && error.category() == async::async_category();
}

// Until the sign-in is answered, the slot inside onConnected keeps the new session alive.
// Afterwards only a copy taken by the completion does: on an error, or when the completion is
// empty or keeps nothing, the session goes as onConnected returns.
void UISession::create(const std::shared_ptr<async::AsyncSession>& asyncSession, const std::string& login,
                       const std::string& token, std::int64_t previousSessionId, const Device* device,
                       CreateCompletion completion, const async::AuthInterface::UserAgent& userAgent)
{
    auto session = std::make_shared<UISession>(asyncSession);
    // Taken out on the first call: copies of the completion that the client
    // keeps do not keep the session alive.
    auto held = std::make_shared<std::shared_ptr<UISession>>(session);
    auto onConnected = [completion, held](long long, const std::error_code& error) {
        // Moved to a local so that the session lives through the call to completion but no longer
        // through the slot. A further call would find the slot empty and pass null even without an
        // error.
        std::shared_ptr<UISession> made = std::move(*held);
        held->reset();
        if (completion)
            completion(error, error ? nullptr : made);
    };
    // connect wraps onConnected in a relay, so the slot is emptied, and completion called, on the
    // main thread.
    session->connect(login, token, std::string(), previousSessionId, device, onConnected, userAgent);
}

// The screens' handlers for the two invitation pushes. No lock guards them: the setters write them
// directly and the relayed pushes read them on the main thread, so the setters must be called
// there too.
struct UISession::InvitationPushes {
    InvitationEndedHandler ended;
    async::PushHandler<async::cva::GameAbortedRequest> aborted;
    async::PushHandler<async::cva::InvitationAnsweredRequest> answered;
};

// The client's push closures share these slots and may be the last to let go of them, on any
// thread. ownedOnMainThread then hands the handlers and their captures to the main thread to be
// destroyed, not to the thread that dropped them.
UISession::UISession(std::shared_ptr<async::AsyncSession> asyncSession, VRN::PartnerSessionManager& partnerSessions)
    : _asyncSession(std::move(asyncSession)), _invitationPushes(relay::ownedOnMainThread(InvitationPushes())),
      _partnerSessions(&partnerSessions)
{
    _relayInvitationPushes();
}

UISession::~UISession() = default;

// --- chat ---

void UISession::setClientChatHandler(std::int64_t gameId, ChatHandler handler)
{
    _asyncSession->chatInterface->setClientChatHandler(gameId, relay::handler(std::move(handler)));
}

void UISession::setClientChatBlockedHandler(std::int64_t gameId, ChatBlockedHandler handler)
{
    _asyncSession->chatInterface->setClientChatBlockedHandler(gameId, relay::handler(std::move(handler)));
}

void UISession::multicastChat(std::int64_t gameId, const std::string& text)
{
    _asyncSession->chatInterface->multicastChat(gameId, text);
}

void UISession::getChatHistory(std::int64_t gameId, const HistoryCompletion& completion)
{
    // The logging step runs even for an empty completion, as the relay tests the callback only
    // after it.
    _asyncSession->chatInterface->getChatHistory(gameId, relay::toMainThread(completion, logErrors(true)));
}

void UISession::getBuddyList(std::int32_t unused, BuddiesCompletion completion)
{
    // Unlike relay::handler, toMainThread makes a callable relay even from an empty completion:
    // the client always gets something to call, and emptiness is tested on the main thread. If the
    // operation pool is gone when the answer comes, the completion does not run.
    _asyncSession->chatInterface->getBuddyList(unused, relay::toMainThread(std::move(completion)));
}

void UISession::addBuddy(std::int32_t playerId, ChangeCompletion completion)
{
    _asyncSession->chatInterface->addBuddy(playerId, relay::toMainThread(std::move(completion)));
}

void UISession::removeBuddy(std::int32_t playerId, ChangeCompletion completion)
{
    _asyncSession->chatInterface->removeBuddy(playerId, relay::toMainThread(std::move(completion)));
}

void UISession::getIgnoreList(IgnoredCompletion completion)
{
    _asyncSession->chatInterface->getIgnoreList(relay::toMainThread(std::move(completion)));
}

void UISession::addIgnored(std::int32_t playerId, ChangeCompletion completion)
{
    _asyncSession->chatInterface->addIgnored(playerId, relay::toMainThread(std::move(completion)));
}

void UISession::removeIgnored(std::int32_t playerId, ChangeCompletion completion)
{
    _asyncSession->chatInterface->removeIgnored(playerId, relay::toMainThread(std::move(completion)));
}

// --- sign-in and heartbeat ---

void UISession::connect(const std::string& name, const std::string& partnerToken, const std::string& password,
                        std::int64_t previousSessionId, const Device* device, const ConnectCompletion& completion,
                        const UserAgent& userAgent)
{
    _asyncSession->authInterface->connect(name, partnerToken, password, previousSessionId, device,
                                          relay::toMainThread(completion), userAgent);
}

bool UISession::isAuthenticated() { return _asyncSession->authInterface->isAuthenticated(); }

void UISession::disconnect(const async::StatusCompletion& completion)
{
    _asyncSession->authInterface->disconnect(relay::toMainThread(completion));
}

void UISession::setNetworkErrorHandler(async::StatusCompletion handler)
{
    _asyncSession->authInterface->setNetworkErrorHandler(relay::handler(std::move(handler)));
}

std::int64_t UISession::getSessionId() { return _asyncSession->authInterface->getSessionId(); }

void UISession::setHeartBeatHandler(const HeartBeatHandler& handler)
{
    _asyncSession->authInterface->setHeartBeatHandler(relay::handler(handler));
}

// Returns true as soon as the client answers, with an error or without, and false if the limit
// passes first. With a limit of 500 ms, an answer after 200 ms gives true at once. One after 700
// ms comes when the caller has already left with false, which is why the promise and the flag are
// shared with the callback and not kept on the stack.
bool UISession::disconnectBeforeQuit(std::chrono::milliseconds limit)
{
    // Answered on the client's thread: the main thread waits here and runs nothing.
    auto sent = std::make_shared<std::promise<void>>();
    // A second set_value on a promise throws std::future_error. The exchange lets only the first
    // answer through, even if two arrive at once on different threads.
    auto once = std::make_shared<std::atomic<bool>>(false);
    _asyncSession->authInterface->disconnect([sent, once](const std::error_code&) {
        if (!once->exchange(true))
            sent->set_value();
    });
    return sent->get_future().wait_for(limit) == std::future_status::ready;
}

void UISession::unlinkDevice(const Device& device, const async::StatusCompletion& completion)
{
    _asyncSession->authInterface->unlinkDevice(device, relay::toMainThread(completion));
}

std::shared_ptr<async::OnlinePlayer> UISession::getLocalPlayer()
{
    return _asyncSession->authInterface->getLocalPlayer();
}

void UISession::askPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion)
{
    _asyncSession->authInterface->askPlayerInfo(playerId, relay::toMainThread(completion));
}

void UISession::askAnyPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion)
{
    _asyncSession->authInterface->askAnyPlayerInfo(playerId, relay::toMainThread(completion));
}

std::string UISession::getLocalPlayerName() { return _asyncSession->authInterface->getLocalPlayerName(); }

std::int32_t UISession::getLocalPlayerId() { return _asyncSession->authInterface->getLocalPlayerId(); }

// --- games ---

void UISession::setGameCreatedHandler(async::PushHandler<async::cva::GameCreatedRequest> handler)
{
    // The relay copies the shared pointer into the work for the main thread, so the message lives
    // until the handler has run.
    _asyncSession->gameInterface->setGameCreatedHandler(relay::handler(std::move(handler)));
}

void UISession::setGameOutcomeHandler(std::function<void()> handler)
{
    _asyncSession->gameInterface->setGameOutcomeHandler(relay::handler(std::move(handler)));
}

void UISession::setActionRequiredHandler(async::PushHandler<async::cva::ActionRequiredRequest> handler)
{
    _asyncSession->gameInterface->setActionRequiredHandler(relay::handler(std::move(handler)));
}

void UISession::sendAnswerInvitation(std::shared_ptr<async::cva::AnswerInvitationRequest> request)
{
    _asyncSession->gameInterface->sendAnswerInvitation(std::move(request));
}

void UISession::confirmGameOutcome(std::int64_t gameId, std::int32_t seat)
{
    _asyncSession->gameInterface->confirmGameOutcome(gameId, seat);
}

// Changes the slot only; the registration with the client stays. The handler is looked up when the
// push runs on the main thread, so a push already queued there goes to the new one. An empty
// handler silences the screen, but not the handler for ended invitations.
void UISession::setInvitationAnsweredHandler(async::PushHandler<async::cva::InvitationAnsweredRequest> handler)
{
    _invitationPushes->answered = std::move(handler);
}

void UISession::setGameAbortedHandler(async::PushHandler<async::cva::GameAbortedRequest> handler)
{
    _invitationPushes->aborted = std::move(handler);
}

void UISession::setInvitationEndedHandler(InvitationEndedHandler handler)
{
    _invitationPushes->ended = std::move(handler);
}

// One slot per push in the client: the session keeps it, so that an invitation that no longer stands is heard
// of on every screen, not only on the one that listens for these pushes.
void UISession::_relayInvitationPushes()
{
    // Without a client or its game interface the session can still be built, but hears no
    // invitation pushes. The methods that forward to gameInterface need it present.
    if (!_asyncSession || !_asyncSession->gameInterface)
        return;
    // The closures share the slots and do not capture this, so a push that runs after the session
    // is gone still finds its handlers.
    auto pushes = _invitationPushes;
    // Copied before the call: a handler may replace itself.
    auto tell = [pushes](std::int64_t gameId, bool ended, const auto& screenHandler, const auto& message) {
        InvitationEndedHandler onEnded = ended ? pushes->ended : nullptr;
        // screenHandler refers to the slot itself, which onEnded may change. With the copy, the
        // screen handler in place when the push began still gets this message, after onEnded.
        auto onScreen = screenHandler;
        if (onEnded)
            onEnded(gameId);
        if (onScreen)
            onScreen(message);
    };
    // Declared as a PushHandler and not auto, because toMainThread deduces its argument types from
    // a std::function and could not do so from a bare lambda.
    async::PushHandler<async::cva::GameAbortedRequest> aborted =
        [pushes, tell](std::shared_ptr<const async::cva::GameAbortedRequest> message) {
            // A null message ends nothing: onEnded is skipped and the id 0 goes unused, but the
            // screen handler is still called with the null pointer.
            tell(message ? message->game_id() : 0, message != nullptr, pushes->aborted, message);
        };
    async::PushHandler<async::cva::InvitationAnsweredRequest> answered =
        [pushes, tell](std::shared_ptr<const async::cva::InvitationAnsweredRequest> message) {
            // Only a refusal ends the invitation. For game 7 with accept false, the ended handler
            // gets 7 and then the screen handler gets the message; with accept true, only the
            // screen handler is called.
            tell(message ? message->game_id() : 0, message && !message->accept(), pushes->answered, message);
        };
    // The relay is what makes tell run on the main thread, where the slots may be read.
    _asyncSession->gameInterface->setGameAbortedHandler(relay::toMainThread(std::move(aborted)));
    _asyncSession->gameInterface->setInvitationAnsweredHandler(relay::toMainThread(std::move(answered)));
}

void UISession::setGameForfeitedHandler(async::PushHandler<async::cva::GameForfeitedRequest> handler)
{
    _asyncSession->gameInterface->setGameForfeitedHandler(relay::handler(std::move(handler)));
}

void UISession::forfeitGame(std::int64_t gameId, const async::StatusCompletion& completion)
{
    _asyncSession->gameInterface->forfeitGame(gameId, relay::toMainThread(completion));
}

void UISession::lobbyLeaveGame(std::int64_t gameId, const async::StatusCompletion& completion)
{
    _asyncSession->gameInterface->lobbyLeaveGame(gameId, relay::toMainThread(completion));
}

void UISession::answerInvitation(std::int64_t gameId, bool accept)
{
    _asyncSession->gameInterface->answerInvitation(gameId, accept);
}

void UISession::switchedToGame(std::int64_t gameId) { _asyncSession->gameInterface->switchedToGame(gameId); }

void UISession::getResumableGames(ListCompletion completion)
{
    // Only a log entry is added: the completion still sees the timeout as an error, unlike in
    // enterLobby.
    _asyncSession->gameInterface->getResumableGames(
        relay::toMainThread(std::move(completion), logTimeout("getResumableGames")));
}

void UISession::getGameDetails(std::int64_t gameId, const DetailsCompletion& completion)
{
    _asyncSession->gameInterface->getGameDetails(gameId, relay::toMainThread(completion, logTimeout("getGameDetails")));
}

void UISession::engageGameWithFriends(const std::vector<std::int32_t>& friends,
                                      const GameInterface::CreateCompletion& completion,
                                      const async::AsyncGameConfig& configuration)
{
    _asyncSession->gameInterface->engageGameWithFriends(friends, relay::toMainThread(completion), configuration);
}

// --- presence ---

void UISession::setPlayerPresenceUpdateHandler(std::int64_t gameId, PresenceHandler handler)
{
    _asyncSession->presenceInterface->setPlayerPresenceUpdateHandler(gameId, relay::handler(std::move(handler)));
}

void UISession::setBuddyPresencePartialUpdateHandler(const BuddyPresenceHandler& handler)
{
    _asyncSession->presenceInterface->setBuddyPresencePartialUpdateHandler(relay::handler(handler));
}

void UISession::resumeSyncGame(std::int64_t gameId) { _asyncSession->presenceInterface->resumeSyncGame(gameId); }

void UISession::leaveSyncGame(std::int64_t gameId) { _asyncSession->presenceInterface->leaveSyncGame(gameId); }

void UISession::setPlayerReplacedHandler(std::int64_t gameId, ReplacedHandler handler)
{
    _asyncSession->presenceInterface->setPlayerReplacedHandler(gameId, relay::handler(std::move(handler)));
}

void UISession::subscribePresenceService() { _asyncSession->presenceInterface->subscribePresenceService(); }

void UISession::unsubscribePresenceService() { _asyncSession->presenceInterface->unsubscribePresenceService(); }

void UISession::registerPresence(const std::vector<std::int32_t>& playerIds)
{
    _asyncSession->presenceInterface->registerPresence(playerIds);
}

void UISession::unregisterPresence(const std::vector<std::int32_t>& playerIds)
{
    _asyncSession->presenceInterface->unregisterPresence(playerIds);
}

// --- clocks ---

void UISession::getClocks(std::int64_t gameId, ClockCompletion completion)
{
    // Passing false means that code 26 is logged for the clock calls, while getChatHistory leaves
    // it out.
    _asyncSession->clockInterface->getClocks(gameId, relay::toMainThread(std::move(completion), logErrors(false)));
}

void UISession::pauseClock(std::int64_t gameId, ClockCompletion completion)
{
    _asyncSession->clockInterface->pauseClock(gameId, relay::toMainThread(std::move(completion), logErrors(false)));
}

void UISession::resumeClock(std::int64_t gameId, ClockCompletion completion)
{
    _asyncSession->clockInterface->resumeClock(gameId, relay::toMainThread(std::move(completion), logErrors(false)));
}

// --- observing ---

void UISession::setObservableGameListHandler(const ObserverInterface::GameListHandler& handler)
{
    // The handler is copied into the relay, so the caller's own may go as soon as this returns.
    _asyncSession->observerInterface->setObservableGameListHandler(relay::handler(handler));
}

void UISession::subscribeToObservableGameList(bool subscribe, SubscriptionCompletion completion)
{
    _asyncSession->observerInterface->subscribeToObservableGameList(subscribe,
                                                                    relay::toMainThread(std::move(completion)));
}

void UISession::startObserveGame(std::int64_t gameId, WatchCompletion completion)
{
    _asyncSession->observerInterface->startObserveGame(gameId, relay::toMainThread(std::move(completion)));
}

void UISession::stopObserveGame(std::int64_t gameId, WatchCompletion completion)
{
    _asyncSession->observerInterface->stopObserveGame(gameId, relay::toMainThread(std::move(completion)));
}

// --- lobby ---

void UISession::setLobbyNewPlayerHandler(NewPlayerHandler handler)
{
    _asyncSession->lobbyInterface->setLobbyNewPlayerHandler(relay::handler(std::move(handler)));
}

void UISession::setLobbyPlayerLeftGameHandler(const PlayerLeftHandler& handler)
{
    _asyncSession->lobbyInterface->setLobbyPlayerLeftGameHandler(relay::handler(handler));
}

void UISession::setLobbyPlayerListHandler(PlayerListHandler handler)
{
    _asyncSession->lobbyInterface->setLobbyPlayerListHandler(relay::handler(std::move(handler)));
}

void UISession::setLobbyGameListHandler(LobbyInterface::GameListHandler handler)
{
    _asyncSession->lobbyInterface->setLobbyGameListHandler(relay::handler(std::move(handler)));
}

void UISession::enterLobby(const LobbyCompletion& completion)
{
    // The completion cannot tell a forgiven timeout from a real entry; only the log shows the
    // difference. Other errors arrive as they are.
    _asyncSession->lobbyInterface->enterLobby(relay::toMainThread(completion, forgiveTimeout("enter lobby request")));
}

void UISession::exitLobby(const LobbyCompletion& completion)
{
    _asyncSession->lobbyInterface->exitLobby(relay::toMainThread(completion, forgiveTimeout("exit lobby request")));
}

void UISession::lobbyCreateGame(const async::AsyncGameConfig& configuration,
                                const LobbyInterface::CreateCompletion& completion)
{
    // No step is added here, so a timeout reaches the completion as an error.
    _asyncSession->lobbyInterface->lobbyCreateGame(configuration, relay::toMainThread(completion));
}

void UISession::lobbyJoinGame(std::int64_t gameId, const JoinCompletion& completion, const std::string& password)
{
    _asyncSession->lobbyInterface->lobbyJoinGame(gameId, relay::toMainThread(completion), password);
}

// --- the authentication manager's view ---

bool UISession::isAuthenticated() const { return _asyncSession->authInterface->isAuthenticated(); }

std::string UISession::getLocalPlayerName() const { return _asyncSession->authInterface->getLocalPlayerName(); }

std::int32_t UISession::getLocalPlayerId() const { return _asyncSession->authInterface->getLocalPlayerId(); }

std::int64_t UISession::getSessionId() const { return _asyncSession->authInterface->getSessionId(); }

// Copies the values out, so the caller holds no client object. When there is no local player it
// returns false and leaves player untouched; otherwise it writes only the three members below.
bool UISession::getLocalPlayer(LocalPlayer& player) const
{
    auto local = _asyncSession->authInterface->getLocalPlayer();
    if (!local)
        return false;
    player.id = local->id;
    player.karma = local->karma;
    player.rankScore = local->rankScore;
    return true;
}

void UISession::setHeartbeatHandler(std::function<void(bool)> handler)
{
    // An empty handler must be passed on as empty: the lambda below is never empty itself, so the
    // relay would register it and then call an empty function.
    if (!handler) {
        setHeartBeatHandler(nullptr);
        return;
    }
    // Reduces the client's status to a flag: PongLate gives true, PongsBack gives false, and other
    // values are dropped without a call. The handler runs on the main thread through the relay in
    // setHeartBeatHandler.
    setHeartBeatHandler([handler](int status) {
        if (status == PongLate || status == PongsBack)
            handler(status == PongLate);
    });
}

void UISession::disconnect(std::function<void()> done)
{
    // The error is dropped, so done also runs after a failed disconnect. It is tested here because
    // the relay sees only this wrapper, which is never empty.
    async::StatusCompletion completion = [done](const std::error_code&) {
        if (done)
            done();
    };
    _asyncSession->authInterface->disconnect(relay::toMainThread(completion));
}

void UISession::unlinkDevice(const Device& device, std::function<void(const std::error_code&)> completion)
{
    _asyncSession->authInterface->unlinkDevice(device, relay::toMainThread(std::move(completion)));
}

} // namespace extension
} // namespace gx
