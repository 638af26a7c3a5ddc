#pragma once
// The application's handle on the online game client: owns the client on
// the process's online IO thread, the packet-log printer and the handler of
// player time-outs. Contract: made only by create (owned by a shared
// pointer); post and retry run their work on the IO thread; the player
// time-out handler is called there, only for messages naming the local
// player, and never keeps a destroyed session alive.
#include "asyncclient/AsyncClient.h"
#include "asyncclient/Printer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace async {

class AsyncSession : public std::enable_shared_from_this<AsyncSession> {
public:
    using PlayerTimeoutHandler = std::function<void(std::int64_t gameId, std::uint16_t offenderIndex,
                                                    std::shared_ptr<AsyncSession> session, const std::string& state)>;
    enum DidRetry { NoRetry = 0, RetryScheduled = 1 };
    using RetryAction = std::function<void(const std::function<DidRetry()>& retry)>;
    // The local player's account id (-1 when not signed in).
    using LocalPlayerId = std::function<int()>;

    static std::shared_ptr<AsyncSession> create(const std::string& serverAddress, const std::string& gameType,
                                                bool verifyHostName, bool verifyPublicKey,
                                                std::shared_ptr<asio::io_context> io = nullptr);
    virtual ~AsyncSession();

    void setPrinter(const Printer& printer);
    void setPlayerTimeoutHandler(PlayerTimeoutHandler handler);
    void setLocalPlayerId(LocalPlayerId localPlayerId) { _localPlayerId = std::move(localPlayerId); }
    void post(std::function<void(const std::error_code&)> completion);
    void retry(RetryAction action, std::int64_t delayMilliseconds, std::int32_t attempts);

    std::shared_ptr<impl::AsyncClientImpl> client() const { return _client; }
    const std::string& serverAddress() const { return _serverAddress; }
    bool verifyPublicKey() const { return _verifyPublicKey; }

private:
    AsyncSession(std::shared_ptr<asio::io_context> io, const std::string& serverAddress, const std::string& gameType,
                 bool verifyPublicKey);
    void _onPlayerTimeout(const com::vornhale::async::PlayerTimeoutRequest& message,
                          const PlayerTimeoutHandler& handler);

    std::shared_ptr<asio::io_context> _io;
    std::shared_ptr<impl::AsyncClientImpl> _client;
    std::string _serverAddress;
    std::string _gameType;
    bool _verifyPublicKey;
    Printer _printer;
    PlayerTimeoutHandler _playerTimeoutHandler;
    LocalPlayerId _localPlayerId;
};

} // namespace async
