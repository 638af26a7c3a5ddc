#pragma once
// The application's handle on the online game client: owns the client on
// the process's online IO thread, the eight interface objects the online
// screens use, the packet-log printer and the handler of player time-outs.
// Contract: made only by create (owned by a shared pointer); post runs its
// work on the IO thread, never inside the call; retry runs the action at
// once and, each time the action asks, again after a doubled delay while
// attempts remain; the player time-out handler is called on the IO thread
// only for messages naming the local player, and never keeps a destroyed
// session alive.
#include "asyncclient/AsyncClient.h"
#include "asyncclient/Printer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace async {

class AuthInterface;
class PresenceInterface;
class ObserverInterface;
class LobbyInterface;
class InGameInterface;
class GameInterface;
class ClockInterface;
class ChatInterface;

// Seams for tests; the defaults are the protocol's values.
struct SessionSettings {
    impl::AsyncClientImpl::Settings client;
    std::chrono::milliseconds pingInterval{std::chrono::seconds(3)};
    std::chrono::milliseconds pongTimeout{std::chrono::seconds(10)};
};

class AsyncSession : public std::enable_shared_from_this<AsyncSession> {
public:
    using PlayerTimeoutHandler = std::function<void(std::int64_t gameId, std::uint16_t offenderIndex,
                                                    std::shared_ptr<AsyncSession> session, const std::string& state)>;
    enum DidRetry { NoRetry = 0, RetryScheduled = 1 };
    using RetryAction = std::function<void(const std::function<DidRetry()>& retry)>;

    static std::shared_ptr<AsyncSession> create(const std::string& serverAddress, const std::string& gameType,
                                                bool verifyHostName, bool verifyPublicKey);
    static std::shared_ptr<AsyncSession> create(const std::string& serverAddress, const std::string& gameType,
                                                bool verifyHostName, bool verifyPublicKey,
                                                const SessionSettings& settings,
                                                std::shared_ptr<asio::io_context> io = nullptr);
    virtual ~AsyncSession();

    virtual void retry(const RetryAction& action, std::int64_t delayMilliseconds, std::int32_t attempts) = 0;
    virtual impl::AsyncClientImpl* getClient() const = 0;
    virtual std::shared_ptr<asio::io_context> getIOService() const = 0;

    void setPrinter(const Printer& printer);
    void setPlayerTimeoutHandler(PlayerTimeoutHandler handler);
    const PlayerTimeoutHandler& playerTimeoutHandler() const { return _playerTimeoutHandler; }
    void post(std::function<void(const std::error_code&)> completion);
    AuthInterface* getAuthInterface() const { return authInterface.get(); }
    std::shared_ptr<impl::AsyncClientImpl> client() const;

    std::shared_ptr<PresenceInterface> presenceInterface;
    std::shared_ptr<ObserverInterface> observerInterface;
    std::shared_ptr<LobbyInterface> lobbyInterface;
    std::shared_ptr<InGameInterface> inGameInterface;
    std::shared_ptr<GameInterface> gameInterface;
    std::shared_ptr<ClockInterface> clockInterface;
    std::shared_ptr<ChatInterface> chatInterface;
    std::shared_ptr<AuthInterface> authInterface;

protected:
    AsyncSession() = default;
    void _onPlayerTimeout(const com::vornhale::async::PlayerTimeoutRequest& message,
                          const PlayerTimeoutHandler& handler);

    Printer _printer;
    PlayerTimeoutHandler _playerTimeoutHandler;
};

namespace impl {

class AsyncSessionImpl : public AsyncSession {
public:
    static std::shared_ptr<AsyncSessionImpl> create(const std::string& serverAddress, const std::string& gameType,
                                                    bool verifyHostName, bool verifyPublicKey,
                                                    const SessionSettings& settings = SessionSettings(),
                                                    std::shared_ptr<asio::io_context> io = nullptr);
    ~AsyncSessionImpl() override;

    void retry(const RetryAction& action, std::int64_t delayMilliseconds, std::int32_t attempts) override;
    AsyncClientImpl* getClient() const override { return _client.get(); }
    std::shared_ptr<asio::io_context> getIOService() const override { return _io; }
    void post(std::function<void()> work);

private:
    AsyncSessionImpl(std::shared_ptr<asio::io_context> io, bool verifyHostName, bool verifyPublicKey,
                     const SessionSettings& settings);
    void _initialise(const std::string& serverAddress, const std::string& gameType);

    std::shared_ptr<asio::io_context> _io;
    SessionSettings _settings;
    std::shared_ptr<AsyncClientImpl> _client;
    bool _verifyHostName;
    bool _verifyPublicKey;
};

} // namespace impl

} // namespace async
