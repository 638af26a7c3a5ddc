#include "asyncclient/AsyncSession.h"

#include "asyncclient/IOService.h"

namespace async {
namespace cva = com::vornhale::async;

std::shared_ptr<AsyncSession> AsyncSession::create(const std::string& serverAddress, const std::string& gameType,
                                                   bool verifyHostName, bool verifyPublicKey,
                                                   std::shared_ptr<asio::io_context> io)
{
    // The host name is always checked: a custom server name turns no check off.
    (void)verifyHostName;
    if (!io)
        io = VRN::IOService::instance().context();
    std::shared_ptr<AsyncSession> session(new AsyncSession(std::move(io), serverAddress, gameType, verifyPublicKey));
    session->setPrinter(session->_printer);
    return session;
}

AsyncSession::AsyncSession(std::shared_ptr<asio::io_context> io, const std::string& serverAddress,
                           const std::string& gameType, bool verifyPublicKey)
    : _io(std::move(io)), _client(impl::AsyncClientImpl::create(_io)), _serverAddress(serverAddress),
      _gameType(gameType), _verifyPublicKey(verifyPublicKey)
{}

AsyncSession::~AsyncSession() { _client.reset(); }

void AsyncSession::setPrinter(const Printer& printer)
{
    _printer = printer;
    _client->setPrinter(Printer(printer));
}

void AsyncSession::setPlayerTimeoutHandler(PlayerTimeoutHandler handler)
{
    _playerTimeoutHandler = handler;
    std::weak_ptr<AsyncSession> weak = shared_from_this();
    _client->setPushHandler<cva::PlayerTimeoutRequest>(
        cva::PlayerTimeoutRequest::player_timeout_request,
        [weak, handler](std::shared_ptr<const cva::PlayerTimeoutRequest> message, int) {
            if (auto session = weak.lock())
                session->_onPlayerTimeout(*message, handler);
        });
}

void AsyncSession::_onPlayerTimeout(const cva::PlayerTimeoutRequest& message, const PlayerTimeoutHandler& handler)
{
    const int localId = _localPlayerId ? _localPlayerId() : -1;
    for (const auto& player : message.players()) {
        if (player.w_w_w_id() != localId)
            continue;
        handler(message.game_id(), static_cast<std::uint16_t>(message.offender_id() - 1), shared_from_this(),
                message.state());
        return;
    }
}

void AsyncSession::post(std::function<void(const std::error_code&)> completion)
{
    asio::post(*_io, [completion]() {
        if (completion)
            completion(std::error_code());
    });
}

void AsyncSession::retry(RetryAction action, std::int64_t delayMilliseconds, std::int32_t attempts)
{
    auto timer = std::make_shared<asio::steady_timer>(*_io);
    auto remaining = std::make_shared<std::int32_t>(attempts);
    auto retryFn = std::make_shared<std::function<DidRetry()>>();
    // The timer's handler holds the function only while a retry is armed.
    *retryFn = [timer, remaining, delayMilliseconds, action, weakRetry = std::weak_ptr(retryFn)]() {
        if (*remaining < 2)
            return NoRetry;
        --*remaining;
        timer->expires_after(std::chrono::milliseconds(delayMilliseconds));
        timer->async_wait([action, retry = weakRetry.lock()](const std::error_code& error) {
            if (!error && retry)
                action(*retry);
        });
        return RetryScheduled;
    };
    action(*retryFn);
}

} // namespace async
