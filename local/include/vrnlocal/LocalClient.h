#pragma once
// Byte-level client of a local game: finds hosts, connects to one, and
// exchanges framed messages with it. A game's "uuid" names one host: a new
// advert under a uuid already listed (its host restarted, with a new peer)
// replaces the old one, and a listed host that refuses or fails the
// connection leaves the list until it is advertised again.
#include "vrnlocal/LocalBrowser.h"
#include "vrnlocal/LocalFactory.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalSession.h"

#include <asio.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {

class LocalServerImpl;

class LocalClient : public std::enable_shared_from_this<LocalClient> {
public:
    struct ServerInfo {
        std::shared_ptr<LocalPeerID> peerID;
        std::map<std::string, std::string> discoveryInfo;
        bool compatible = false;
    };
    using AvailableChangeListener = std::function<void(const std::vector<ServerInfo>&, const std::error_code&)>;
    using Completion = std::function<void(const std::error_code&)>;
    using DisconnectedListener = std::function<void()>;
    using ReceiveListener = std::function<void(const std::vector<uint8_t>&)>;

    virtual ~LocalClient() = default;
    virtual void startBrowsing() = 0;
    virtual void stopBrowsing() = 0;
    virtual void setAvailableChangeListener(const AvailableChangeListener& listener) = 0;
    virtual void connectToServer(std::shared_ptr<LocalPeerID> host, const Completion& completion) = 0;
    virtual void disconnect() = 0;
    virtual void setDisconnectedListener(const DisconnectedListener& listener) = 0;
    virtual std::error_code sendDataToServer(const std::vector<uint8_t>& message) = 0;
    virtual void setReceiveFromServerListener(const ReceiveListener& listener) = 0;
};

// Runs on the service thread: the service posts every call there.
class LocalClientImpl : public LocalClient {
public:
    static std::shared_ptr<LocalClientImpl> create(asio::io_context& io, const std::shared_ptr<LocalFactory>& factory,
                                                   const std::string& serviceName, const std::string& playerName);

    void startBrowsing() override;
    void stopBrowsing() override;
    void setAvailableChangeListener(const AvailableChangeListener& listener) override;
    void connectToServer(std::shared_ptr<LocalPeerID> host, const Completion& completion) override;
    void disconnect() override;
    void setDisconnectedListener(const DisconnectedListener& listener) override;
    std::error_code sendDataToServer(const std::vector<uint8_t>& message) override;
    void setReceiveFromServerListener(const ReceiveListener& listener) override;

    const std::shared_ptr<LocalPeerID>& peerID() const { return fPeerID; }
    const std::vector<ServerInfo>& servers() const { return fServers; }

    // Browser reports (public so tests can drive them).
    void onPeerAdded(std::shared_ptr<LocalPeerID> peer, const std::map<std::string, std::string>& records);
    void onPeerRemoved(std::shared_ptr<LocalPeerID> peer);

private:
    explicit LocalClientImpl(asio::io_context& io);
    void _deliver(std::vector<uint8_t> message);
    void _forget(const std::shared_ptr<LocalPeerID>& host);

    asio::io_context& fIo;
    int32_t fPlatform = LocalFactory::kPlatformGeneric;
    std::shared_ptr<LocalBrowser> fBrowser;
    std::shared_ptr<LocalPeerID> fPeerID;
    std::shared_ptr<LocalPeerID> fServerPeerID;
    AvailableChangeListener fAvailableChangeListener;
    std::vector<ServerInfo> fServers;
    std::shared_ptr<LocalSession> fSession;
    std::deque<std::vector<uint8_t>> fPendingData;
    ReceiveListener fReceiveFromServerListener;
    bool fConnecting = false;
    DisconnectedListener fDisconnectedListener;
};

// The host's own player's client: talks to the transport host of the same
// process without any socket.
class LocalClientLoopback : public LocalClient {
public:
    LocalClientLoopback(asio::io_context& io, std::weak_ptr<LocalServerImpl> host);

    void startBrowsing() override {}
    void stopBrowsing() override {}
    void setAvailableChangeListener(const AvailableChangeListener& listener) override;
    void connectToServer(std::shared_ptr<LocalPeerID> host, const Completion& completion) override;
    void disconnect() override;
    void setDisconnectedListener(const DisconnectedListener& listener) override { fDisconnectedListener = listener; }
    std::error_code sendDataToServer(const std::vector<uint8_t>& message) override;
    void setReceiveFromServerListener(const ReceiveListener& listener) override;

    // A message from the host for its own player.
    void receiveDataFromServer(const std::vector<uint8_t>& message);

private:
    asio::io_context& fIo;
    std::weak_ptr<LocalServerImpl> fHost;
    std::deque<std::vector<uint8_t>> fPending;
    ReceiveListener fReceiveListener;
    DisconnectedListener fDisconnectedListener;
};

} // namespace VRN
