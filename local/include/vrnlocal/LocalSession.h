#pragma once
// One peer's set of live connections to other peers. A connection this
// peer dials counts as made only once the other side's connect record has
// arrived: a peer that answers with anything else, or nothing within the
// attempt's time-out, is reported notConnected like one that refused.
#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalPeerID.h"

#include <asio.hpp>

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {

struct LocalPeerAddress {
    asio::ip::address fAddress;
    uint16_t fPort = 0;
    std::string fName;
};

class LocalSession : public std::enable_shared_from_this<LocalSession> {
public:
    enum SessionState { notConnected = 0, connected = 1, connecting = 2 };
    using ReceiveListener = std::function<void(const std::vector<uint8_t>&, std::shared_ptr<LocalPeerID>)>;
    using StateListener = std::function<void(std::shared_ptr<LocalPeerID>, SessionState)>;

    virtual ~LocalSession() = default;
    virtual std::error_code sendDataToPeers(const std::vector<uint8_t>& message,
                                            const std::vector<std::shared_ptr<LocalPeerID>>& peers) = 0;
    virtual void disconnect() = 0;
    virtual void setReceiveListener(ReceiveListener listener) = 0;
    virtual void setStateListener(StateListener listener) = 0;
};

class LocalSessionGeneric : public LocalSession {
public:
    LocalSessionGeneric(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer);

    void connectToPeer(std::shared_ptr<LocalPeerID> peer, const LocalPeerAddress& address, const std::string& context,
                       int64_t timeoutMs);
    void adoptConnection(std::shared_ptr<LocalPeerID> peer, std::shared_ptr<LocalConnection> connection);

    std::error_code sendDataToPeers(const std::vector<uint8_t>& message,
                                    const std::vector<std::shared_ptr<LocalPeerID>>& peers) override;
    void disconnect() override;
    void setReceiveListener(ReceiveListener listener) override { fReceiveListener = std::move(listener); }
    void setStateListener(StateListener listener) override { fStateListener = std::move(listener); }

    std::size_t connectionCount() const { return fConnections.size(); }

private:
    void _addConnection(const std::shared_ptr<LocalConnection>& connection,
                        std::shared_ptr<LocalPeerID> dialled = nullptr);
    void _removeConnection(const LocalConnection* connection);

    asio::io_context& fIo;
    std::shared_ptr<asio::ip::tcp::socket> fConnectSocket;
    asio::steady_timer fTimer;
    // The connection of the last attempt, until its peer's record arrives.
    std::weak_ptr<LocalConnection> fDialled;
    std::vector<std::shared_ptr<LocalConnection>> fConnections;
    ReceiveListener fReceiveListener;
    StateListener fStateListener;
    std::shared_ptr<LocalPeerID> fLocalPeer;
};

} // namespace VRN
