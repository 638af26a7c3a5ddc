/*
 * Creates a session, wires one client into the interfaces built on it, and offers posting and
 * delayed retries on the IO context. Both create functions end in AsyncSessionImpl::create, which
 * constructs the object first and fills it in _initialise, because the interfaces need a shared
 * pointer to the session. Callbacks kept by the client or a timer hold the session weakly, so they
 * do not prolong its life.
 */
#include "asyncclient/AsyncSession.h"

#include "asyncclient/IOService.h"
#include "asyncclient/Interfaces.h"

namespace async {
namespace cva = com::vornhale::async;

std::shared_ptr<AsyncSession> AsyncSession::create(const std::string& serverAddress, const std::string& gameType,
                                                   bool verifyHostName, bool verifyPublicKey)
{
    return impl::AsyncSessionImpl::create(serverAddress, gameType, verifyHostName, verifyPublicKey);
}

std::shared_ptr<AsyncSession> AsyncSession::create(const std::string& serverAddress, const std::string& gameType,
                                                   bool verifyHostName, bool verifyPublicKey,
                                                   const SessionSettings& settings,
                                                   std::shared_ptr<asio::io_context> io)
{
    return impl::AsyncSessionImpl::create(serverAddress, gameType, verifyHostName, verifyPublicKey, settings,
                                          std::move(io));
}

// The timeout handler goes first, then the interfaces one by one. Destroying the last reference to
// the auth interface also disconnects its client.
AsyncSession::~AsyncSession()
{
    _playerTimeoutHandler = nullptr;
    authInterface.reset();
    chatInterface.reset();
    clockInterface.reset();
    gameInterface.reset();
    inGameInterface.reset();
    lobbyInterface.reset();
    observerInterface.reset();
    presenceInterface.reset();
}

// Turns the plain pointer into a shared one, so the caller can keep using the client after the
// session has let go of it. Null when there is no client.
std::shared_ptr<impl::AsyncClientImpl> AsyncSession::client() const
{
    auto* client = getClient();
    return client ? client->shared_from_this() : nullptr;
}

// The printer is stored as well as passed on, so that _initialise can give it to the client it
// creates.
void AsyncSession::setPrinter(const Printer& printer)
{
    _printer = printer;
    if (auto* client = getClient())
        client->setPrinter(Printer(printer));
}

// Replaces any earlier handler, as the client is given a new push callback with its own copy. An
// empty handler is accepted, and messages are then ignored in _onPlayerTimeout.
void AsyncSession::setPlayerTimeoutHandler(PlayerTimeoutHandler handler)
{
    _playerTimeoutHandler = handler;
    std::weak_ptr<AsyncSession> weak = shared_from_this();
    getClient()->setPushHandler<cva::PlayerTimeoutRequest>(
        cva::PlayerTimeoutRequest::player_timeout_request,
        [weak, handler](std::shared_ptr<const cva::PlayerTimeoutRequest> message, int) {
            if (auto session = weak.lock())
                session->_onPlayerTimeout(*message, handler);
        });
}

// Tells the handler which seat timed out, but only if the local player is among the players of
// that game.
void AsyncSession::_onPlayerTimeout(const cva::PlayerTimeoutRequest& message, const PlayerTimeoutHandler& handler)
{
    // A seat outside the game's players names nobody to take over.
    const std::int64_t offender = static_cast<std::int64_t>(message.offender_id()) - 1;
    // The message counts seats from 1 and the handler from 0. With two players, offender_id 2
    // becomes seat 1, while 0 becomes -1 and 3 becomes 2, both refused. The 64-bit type keeps the
    // subtraction from wrapping.
    if (!handler || offender < 0 || offender >= message.players_size())
        return;
    // -1 stands for nobody signed in, the same value getLocalPlayerId returns without a local
    // player.
    const int localId = authInterface ? authInterface->getLocalPlayerId() : -1;
    for (const auto& player : message.players()) {
        if (player.w_w_w_id() != localId)
            continue;
        handler(message.game_id(), static_cast<std::uint16_t>(offender), shared_from_this(), message.state());
        return;
    }
}

// Runs the completion from the IO context with a success code, never inside this call. An empty
// completion is allowed.
void AsyncSession::post(std::function<void(const std::error_code&)> completion)
{
    asio::post(*getIOService(), [completion]() {
        if (completion)
            completion(std::error_code());
    });
}

namespace impl {

std::shared_ptr<AsyncSessionImpl> AsyncSessionImpl::create(const std::string& serverAddress,
                                                           const std::string& gameType, bool verifyHostName,
                                                           bool verifyPublicKey, const SessionSettings& settings,
                                                           std::shared_ptr<asio::io_context> io)
{
    // Sessions created without a context share the one owned by IOService.
    if (!io)
        io = VRN::IOService::instance().context();
    std::shared_ptr<AsyncSessionImpl> session(
        new AsyncSessionImpl(std::move(io), verifyHostName, verifyPublicKey, settings));
    // Cannot move into the constructor: shared_from_this works only once a shared_ptr owns the
    // object.
    session->_initialise(serverAddress, gameType);
    return session;
}

AsyncSessionImpl::AsyncSessionImpl(std::shared_ptr<asio::io_context> io, bool verifyHostName, bool verifyPublicKey,
                                   const SessionSettings& settings)
    : _io(std::move(io)), _settings(settings), _verifyHostName(verifyHostName), _verifyPublicKey(verifyPublicKey)
{}

AsyncSessionImpl::~AsyncSessionImpl() { _client.reset(); }

void AsyncSessionImpl::_initialise(const std::string& serverAddress, const std::string& gameType)
{
    // The client comes first, since setPrinter forwards to it and the interfaces below receive it
    // or the session that holds it.
    _client = AsyncClientImpl::create(_io, _settings.client);
    setPrinter(_printer);
    auto self = std::static_pointer_cast<AsyncSession>(shared_from_this());
    presenceInterface = std::make_shared<PresenceInterfaceImpl>(_client);
    observerInterface = std::make_shared<ObserverInterfaceImpl>(self);
    lobbyInterface = std::make_shared<LobbyInterfaceImpl>(_io, _client);
    gameInterface = std::make_shared<GameInterfaceImpl>(self);
    inGameInterface = std::make_shared<InGameInterfaceImpl>(self);
    clockInterface = std::make_shared<ClockInterfaceImpl>(_client);
    chatInterface = std::make_shared<ChatInterfaceImpl>(_client);
    AuthInterfaceImpl::Timing timing{_settings.pingInterval, _settings.pongTimeout};
    authInterface = std::make_shared<AuthInterfaceImpl>(_io, _client, serverAddress, gameType, _verifyHostName,
                                                        _verifyPublicKey, timing);
}

void AsyncSessionImpl::post(std::function<void()> work) { asio::post(*_io, std::move(work)); }

namespace {

// Everything one attempt needs for the next. The pending wait holds this state and the state holds
// the timer, so both live until the wait ends, while the session may go earlier.
struct RetryState {
    std::shared_ptr<asio::steady_timer> timer;
    std::weak_ptr<AsyncSession> session;
    std::int64_t delay;
    std::int32_t attempts;
    AsyncSession::RetryAction action;
};

} // namespace

// Runs the action at once and passes it a function to call if it wants another try. Attempts count
// this run too: with a delay of 100 and 3 attempts, the action runs now, 100 ms later and 200 ms
// after that, and the third run is told NoRetry.
void AsyncSessionImpl::retry(const RetryAction& action, std::int64_t delayMilliseconds, std::int32_t attempts)
{
    auto state = std::make_shared<RetryState>(RetryState{std::make_shared<asio::steady_timer>(*_io),
                                                         std::weak_ptr<AsyncSession>(shared_from_this()),
                                                         delayMilliseconds, attempts, action});
    std::function<DidRetry()> next = [state]() {
        // With 1 attempt left, the present run was the last one. Zero and negative counts end here
        // too, although the action has run once.
        if (state->attempts < 2)
            return NoRetry;
        // Setting a new expiry cancels a wait still pending on this timer, so calling the function
        // twice in one attempt schedules one retry: the first wait ends with operation_aborted.
        state->timer->expires_after(std::chrono::milliseconds(state->delay));
        state->timer->async_wait([state](const std::error_code& error) {
            if (error == asio::error::operation_aborted)
                return;
            // Each later attempt waits twice as long, one attempt fewer left.
            if (auto session = state->session.lock())
                session->retry(state->action, state->delay * 2, state->attempts - 1);
        });
        return RetryScheduled;
    };
    action(next);
}

} // namespace impl

} // namespace async
