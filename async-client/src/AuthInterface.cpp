/*
 * Signs a player in over the client, keeps the resulting session id and local player, and watches
 * the connection with a heartbeat. Control runs from connect through _onConnected to
 * _onAuthenticated, which starts the heartbeat and completes the attempt. One mutex guards the
 * client, session id, player and heartbeat; calls into the client and completions are made after
 * it is released. Disconnecting gives the client away for good, so a later connect on the same
 * object fails.
 */
#include "asyncclient/Interfaces.h"
#include "asyncclient/ServerAddress.h"

#include "Loggers.h"

#include <asio.hpp>

namespace async {
using detail::sessionLog;
using detail::Severity;

namespace {

std::int64_t monotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Pings every interval; reports 1 after each ping while the last pong is
// older than the pong time-out, 0 once when pongs are back, 2 when a ping
// cannot be written or the timer fails (the heartbeat then stops).
// Everything runs on the IO thread except the handler's assignment.
class HeartBeat : public std::enable_shared_from_this<HeartBeat> {
public:
    // Starting with the present time gives the first pong a full time-out to arrive before it
    // counts as late.
    HeartBeat(asio::io_context& io, std::weak_ptr<impl::AsyncClientImpl> client, AuthInterfaceImpl::Timing timing)
        : _timer(io), _client(std::move(client)), _timing(timing), _lastPongTime(monotonicMilliseconds())
    {}

    // Creates the heartbeat and sends the first ping. This is not done in the constructor, because
    // _sendPing calls shared_from_this, which needs an owning shared_ptr.
    static std::shared_ptr<HeartBeat> start(asio::io_context& io, const std::shared_ptr<impl::AsyncClientImpl>& client,
                                            AuthInterfaceImpl::Timing timing)
    {
        auto beat = std::make_shared<HeartBeat>(io, client, timing);
        std::weak_ptr<HeartBeat> weak = beat;
        // Installed before the first ping, so that its pong finds a handler. The weak pointer lets
        // the heartbeat end while the client still holds the callback.
        client->setPingHandler(
            [weak](const std::error_code&, std::shared_ptr<const com::vornhale::mm::PingRequest> pong) {
                // This time is later compared with our own steady clock, so it has a meaning only
                // as the echo of the timestamp set in _sendPing.
                if (auto self = weak.lock())
                    self->_lastPongTime = pong->timestamp();
                else
                    BOOST_LOG_SEV(sessionLog(), Severity::trace) << "pong we are gone";
            });
        beat->_sendPing();
        return beat;
    }

    void setStatusHandler(const AuthInterface::HeartBeatHandler& handler)
    {
        std::lock_guard<std::mutex> lock(_handlerMutex);
        _statusHandler = handler;
    }

private:
    // Copies the handler under the lock and calls it outside, so a handler may set a new one
    // without blocking on the same mutex.
    void _report(int status)
    {
        AuthInterface::HeartBeatHandler handler;
        {
            std::lock_guard<std::mutex> lock(_handlerMutex);
            handler = _statusHandler;
        }
        if (handler)
            handler(status);
    }

    // One round is send, written, check, schedule, and the timer leads back here. If the client is
    // gone the round simply ends, with no report.
    void _sendPing()
    {
        auto client = _client.lock();
        if (!client)
            return;
        auto ping = std::make_shared<com::vornhale::mm::PingRequest>();
        ping->set_timestamp(monotonicMilliseconds());
        std::weak_ptr<HeartBeat> weak = shared_from_this();
        client->ping(ping, [weak](const std::error_code& error) {
            if (auto self = weak.lock())
                self->_onPingWritten(error);
        });
    }

    // The next ping is scheduled only after this one has been written, so slow writes do not pile
    // up pings. After an error nothing is scheduled, which ends the heartbeat.
    void _onPingWritten(const std::error_code& error)
    {
        if (error) {
            BOOST_LOG_SEV(sessionLog(), Severity::error) << "HeartBeat: send ping error " << error.message();
            _report(AuthInterface::PingFailed);
            return;
        }
        _checkPong();
        _scheduleNextPing();
    }

    // Runs right after a ping is written, normally before its own pong, so the last pong usually
    // answers the ping before. The elapsed time is then at least one ping interval, and the pong
    // time-out has to be longer than that to be of use.
    void _checkPong()
    {
        const std::int64_t elapsed = monotonicMilliseconds() - _lastPongTime;
        // With a time-out of 10000, a last pong stamped 5000 is on time at 15000 and late at
        // 15001.
        if (elapsed > _timing.pongTimeout.count()) {
            BOOST_LOG_SEV(sessionLog(), Severity::warning) << "HeartBeat: pong not received in time";
            _late = true;
            _report(AuthInterface::PongLate);
        } else if (_late) {
            BOOST_LOG_SEV(sessionLog(), Severity::info) << "HeartBeat: pong back on time";
            _report(AuthInterface::PongsBack);
            _late = false;
        }
    }

    void _scheduleNextPing()
    {
        _timer.expires_after(_timing.pingInterval);
        std::weak_ptr<HeartBeat> weak = shared_from_this();
        _timer.async_wait([weak](const std::error_code& error) {
            auto self = weak.lock();
            // Destroying the heartbeat cancels its timer, so either test may be the one that ends
            // the chain quietly.
            if (!self || error == asio::error::operation_aborted)
                return;
            if (error) {
                BOOST_LOG_SEV(sessionLog(), Severity::error) << "HeartBeat ping timer error: " << error.message();
                self->_report(AuthInterface::PingFailed);
                return;
            }
            self->_sendPing();
        });
    }

    asio::steady_timer _timer;
    std::mutex _handlerMutex;
    AuthInterface::HeartBeatHandler _statusHandler;
    std::weak_ptr<impl::AsyncClientImpl> _client;
    AuthInterfaceImpl::Timing _timing;
    bool _late = false;
    std::int64_t _lastPongTime;
};

// What a connection attempt carries across its callbacks. The interface is held weakly and the
// completion separately, so the caller still gets an answer when the interface has gone in the
// meantime.
struct AuthInterfaceImpl::SignIn {
    std::weak_ptr<AuthInterfaceImpl> self;
    ConnectCompletion completion;
    std::string name;
    std::string partnerToken;
    std::string password;
    std::int64_t previousSessionId;
    std::shared_ptr<com::vornhale::game::push::DeviceType> device;
    UserAgent userAgent;
};

AuthInterfaceImpl::AuthInterfaceImpl(std::shared_ptr<asio::io_context> io,
                                     std::shared_ptr<impl::AsyncClientImpl> client, const std::string& serverAddress,
                                     const std::string& gameType, bool verifyHostName, bool verifyPublicKey,
                                     Timing timing)
    : _client(std::move(client)), _serverAddress(serverAddress), _gameType(gameType), _io(std::move(io)),
      _verifyHostName(verifyHostName), _verifyPublicKey(verifyPublicKey), _timing(timing)
{}

// The callback given to the client captures nothing of this object, so it may run after the
// destructor has finished.
AuthInterfaceImpl::~AuthInterfaceImpl()
{
    disconnect([](const std::error_code&) {});
}

// The returned copy keeps the client alive for the caller even if disconnect runs on another
// thread meanwhile.
std::shared_ptr<impl::AsyncClientImpl> AuthInterfaceImpl::_currentClient()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _client;
}

// Starts a sign-in and reports to the completion either a session id or 0 with an error. The old
// session id and player are cleared first, so isAuthenticated is false while the attempt runs.
void AuthInterfaceImpl::connect(const std::string& name, const std::string& partnerToken, const std::string& password,
                                std::int64_t previousSessionId, const com::vornhale::game::push::DeviceType* device,
                                const ConnectCompletion& completion, const UserAgent& userAgent)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _sessionId = 0;
        _localPlayer.reset();
    }
    auto signIn = std::make_shared<SignIn>();
    signIn->self = shared_from_this();
    signIn->completion = completion;
    signIn->name = name;
    signIn->partnerToken = partnerToken;
    signIn->password = password;
    signIn->previousSessionId = previousSessionId;
    // A copy: the caller's device need not outlive the connection attempt.
    if (device)
        signIn->device = std::make_shared<com::vornhale::game::push::DeviceType>(*device);
    signIn->userAgent = userAgent;
    auto client = _currentClient();
    std::string host;
    std::uint16_t port = 0;
    // Code 1 means there is no client and 57 that the address could not be parsed. Both are
    // posted, so the completion does not run inside connect.
    if (!client || !parseServerAddress(_serverAddress, host, port)) {
        // No client after disconnect, or an address that names no port.
        auto io = _io;
        asio::post(
            *io, [completion, hasClient = client != nullptr]() { completion(0, make_error_code(hasClient ? 57 : 1)); });
        return;
    }
    client->connect(host, port, _verifyPublicKey, [signIn](const std::error_code& error) {
        if (error) {
            BOOST_LOG_SEV(sessionLog(), Severity::info)
                << "AsyncSession::authenticate cannot connect: " << error.message();
            // The cause, not a refusal: the server never had its say.
            signIn->completion(0, make_error_code(errorCodeFromTransport(error)));
            return;
        }
        auto self = signIn->self.lock();
        if (!self) {
            signIn->completion(0, make_error_code(1));
            return;
        }
        self->_onConnected(error, signIn);
    });
}

// Builds the sign-in request from the stored data and sends it once the connection stands.
void AuthInterfaceImpl::_onConnected(const std::error_code&, const std::shared_ptr<SignIn>& signIn)
{
    auto request = std::make_shared<cva::AsyncAuthRequest>();
    request->set_name(signIn->name);
    // A partner token takes precedence: when both are given, the password is not sent.
    if (!signIn->partnerToken.empty())
        request->mutable_partner_token()->set_sessiontoken(signIn->partnerToken);
    else
        request->set_pass(signIn->password);
    request->set_game_type(_gameType);
    if (signIn->device)
        *request->mutable_device() = *signIn->device;
    // 0 means there is no earlier session to name, and the field is then left unset.
    if (signIn->previousSessionId != 0)
        request->mutable_session()->set_id(signIn->previousSessionId);
    request->mutable_user_agent()->set_user_agent(signIn->userAgent.first);
    request->mutable_user_agent()->set_full_user_agent(signIn->userAgent.second);
    auto client = _currentClient();
    // disconnect may have taken the client away between the connection and this step.
    if (!client) {
        signIn->completion(0, make_error_code(1));
        return;
    }
    // Only these two go into the answer's callback, which therefore does not hold the name, token
    // or password while waiting for the server.
    std::weak_ptr<AuthInterfaceImpl> weak = signIn->self;
    ConnectCompletion completion = signIn->completion;
    client->authenticate(request, [weak, completion](const std::error_code& error,
                                                     std::shared_ptr<const cva::AsyncConnectedRequest> answer) {
        auto self = weak.lock();
        if (!self) {
            completion(0, make_error_code(1));
            return;
        }
        self->_onAuthenticated(error, answer, completion);
    });
}

// Stores the outcome and completes the attempt. On failure the session id and player are cleared
// again.
void AuthInterfaceImpl::_onAuthenticated(const std::error_code& error,
                                         const std::shared_ptr<const cva::AsyncConnectedRequest>& answer,
                                         const ConnectCompletion& completion)
{
    if (error || !answer) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _sessionId = 0;
            _localPlayer.reset();
        }
        // An answer missing without an error still has to be a failure for the caller, so it gets
        // code 34.
        completion(0, error ? error : make_error_code(34));
        return;
    }
    std::int64_t sessionId = answer->session().id();
    std::shared_ptr<HeartBeat> beat;
    // A session id of 0 starts no heartbeat. The completion then receives 0 without an error, and
    // isAuthenticated stays false.
    if (sessionId != 0) {
        // Done before taking the lock below: _currentClient locks the same mutex, which is not
        // recursive.
        if (auto client = _currentClient())
            beat = HeartBeat::start(*_io, client, _timing);
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _sessionId = sessionId;
        _localPlayer = OnlinePlayer::create(answer->player());
        if (beat)
            _heartBeat = beat;
    }
    // Called after the heartbeat is stored and the lock released, so the completion can already
    // call setHeartBeatHandler or getSessionId.
    completion(sessionId, std::error_code());
}

bool AuthInterfaceImpl::isAuthenticated() { return getSessionId() != 0; }

std::int64_t AuthInterfaceImpl::getSessionId()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sessionId;
}

// Ends the session and lets go of the client. A second call finds no client and completes with
// code 1, directly in the call.
void AuthInterfaceImpl::disconnect(const StatusCompletion& completion)
{
    std::shared_ptr<impl::AsyncClientImpl> client;
    std::shared_ptr<HeartBeat> beat;
    {
        // Both pointers are moved out under the lock and released after it, so destroying the
        // heartbeat or client does not happen while the mutex is held.
        std::lock_guard<std::mutex> lock(_mutex);
        _sessionId = 0;
        beat = std::move(_heartBeat);
        _heartBeat.reset();
        client = std::move(_client);
        _client.reset();
    }
    if (!client) {
        completion(make_error_code(1));
        return;
    }
    // The caller gets success whatever the client reports, since the session has already been
    // dropped on this side.
    client->disconnect([completion](const std::error_code&) { completion(std::error_code()); });
}

// The handler is kept by the client and not here, so it can be set before connect but not after
// disconnect.
void AuthInterfaceImpl::setNetworkErrorHandler(StatusCompletion handler)
{
    auto client = _currentClient();
    if (!client) {
        BOOST_LOG_SEV(sessionLog(), Severity::error) << "AuthInterfaceImpl::setNetworkErrorHandler fClient is null";
        return;
    }
    client->setNetworkErrorHandler(std::move(handler));
}

// Takes effect only while a heartbeat exists, that is after a sign-in with a session id. The
// handler is not remembered here, so it must be set again after another sign-in.
void AuthInterfaceImpl::setHeartBeatHandler(const HeartBeatHandler& handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_heartBeat)
        _heartBeat->setStatusHandler(handler);
}

// Needs a client but does not check for a session. The completion may be empty, and without a
// client it gets code 1 through the IO context.
void AuthInterfaceImpl::unlinkDevice(const com::vornhale::game::push::DeviceType& device,
                                     const StatusCompletion& completion)
{
    auto client = _currentClient();
    if (!client) {
        if (completion)
            asio::post(*_io, [completion]() { completion(make_error_code(1)); });
        return;
    }
    auto request = std::make_shared<cva::AsyncUnlinkDeviceRequest>();
    *request->mutable_device() = device;
    client->unlinkDevice(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::AsyncDeviceUnlinkedRequest>) {
            if (completion)
                completion(error);
        });
}

namespace {

// Adapts a player completion to an answer type. The two requests below are answered by different
// messages, and the template asks of them only that they have player().
template <typename Answer>
std::function<void(const std::error_code&, std::shared_ptr<const Answer>)>
playerWrapper(const AuthInterface::PlayerCompletion& completion)
{
    return [completion](const std::error_code& error, std::shared_ptr<const Answer> answer) {
        if (!completion)
            return;
        std::shared_ptr<OnlinePlayer> player;
        if (!error && answer)
            player = OnlinePlayer::create(answer->player());
        // One null stands for every failure: an error, a missing answer, or a player whose id is
        // not above 0. The caller cannot tell these apart.
        completion(player && player->id > 0 ? player : nullptr);
    };
}

} // namespace

// Without a client the null answer is posted, so the completion does not run inside this call.
void AuthInterfaceImpl::askPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion)
{
    auto client = _currentClient();
    if (!client) {
        if (completion)
            asio::post(*_io, [completion]() { completion(nullptr); });
        return;
    }
    auto request = std::make_shared<cva::AskPlayerInfoRequest>();
    request->set_player_id(playerId);
    client->askPlayerInfo(request, playerWrapper<cva::LobbyPlayerInfoRequest>(completion));
}

// Same course as askPlayerInfo, but with its own request and answer types.
void AuthInterfaceImpl::askAnyPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion)
{
    auto client = _currentClient();
    if (!client) {
        if (completion)
            asio::post(*_io, [completion]() { completion(nullptr); });
        return;
    }
    auto request = std::make_shared<cva::AskAnyPlayerInfoRequest>();
    request->set_player_id(playerId);
    client->askAnyPlayerInfo(request, playerWrapper<cva::PlayerInfoRequest>(completion));
}

// Null before a sign-in succeeds and after a new attempt begins. A pointer obtained earlier stays
// valid, since clearing drops only this object's reference.
std::shared_ptr<OnlinePlayer> AuthInterfaceImpl::getLocalPlayer()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _localPlayer;
}

std::string AuthInterfaceImpl::getLocalPlayerName()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _localPlayer ? _localPlayer->name : std::string();
}

// -1 without a local player. AsyncSession compares this value with the players in a timeout
// message, so it should stay a number no real player has.
std::int32_t AuthInterfaceImpl::getLocalPlayerId()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _localPlayer ? _localPlayer->id : -1;
}

} // namespace async
