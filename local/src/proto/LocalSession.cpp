/*
 * Runs peer sessions over TCP on an asio io_context: it dials a peer against a deadline or adopts
 * a connection already made, and owns the open ones in fConnections. Both routes send this side's
 * connect record and go through _addConnection, which ties the connection's receive, connect and
 * error events to the session's listeners. A dialled peer is reported as connected only after its
 * own record names the peer expected, while an adopted one is reported at once. The callbacks hold
 * the session weakly, so events that arrive after its end are dropped.
 */
#include "vrnlocal/LocalSession.h"

#include "LocalLog.h"

#include <algorithm>

namespace VRN {

LocalSessionGeneric::LocalSessionGeneric(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer)
    : fIo(io), fTimer(io), fLocalPeer(std::move(localPeer))
{}

// One timer covers both the TCP connect and the wait for the peer's connect record. The outcome
// reaches the caller through fStateListener, not through a return value.
void LocalSessionGeneric::connectToPeer(std::shared_ptr<LocalPeerID> peer, const LocalPeerAddress& address,
                                        const std::string& context, int64_t timeoutMs)
{
    fConnectSocket = std::make_shared<asio::ip::tcp::socket>(fIo);
    // shared_from_this needs the session to be owned by a shared_ptr already.
    std::weak_ptr<LocalSession> weak = shared_from_this();

    fTimer.expires_after(std::chrono::milliseconds(timeoutMs));
    fTimer.async_wait([weak](const std::error_code& ec) {
        // A cancelled wait also lands here, for example when a second dial arms the same timer
        // again.
        if (ec)
            return;
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalSessionGeneric*>(base.get());
        // Closing a socket that is still connecting aborts async_connect, whose handler then
        // reports notConnected. After a successful connect the socket has been moved from, so this
        // close has nothing to act on.
        if (self->fConnectSocket) {
            std::error_code closeError;
            self->fConnectSocket->close(closeError);
            if (closeError)
                throw std::system_error(closeError, "close");
        }
        // Connected, but the other side never said who it is.
        if (auto dialled = self->fDialled.lock(); dialled && !dialled->getRemotePeer()) {
            LOCAL_PEER_LOG(warning) << "LocalSessionGeneric::connectToPeer: no connect record from the peer in time";
            dialled->close();
        }
    });

    LOCAL_PEER_LOG(info) << "LocalSessionGeneric::connectToPeer: " << address.fAddress.to_string();
    const asio::ip::tcp::endpoint endpoint(address.fAddress, address.fPort);
    auto socket = fConnectSocket;
    // The handler holds its own reference to the socket, so a later dial that replaces
    // fConnectSocket does not destroy this one.
    socket->async_connect(endpoint, [weak, socket, peer, context](const std::error_code& ec) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalSessionGeneric*>(base.get());
        if (ec) {
            LOCAL_PEER_LOG(error) << "cannot connect to peer: " << ec.message();
            if (self->fStateListener)
                self->fStateListener(peer, notConnected);
            return;
        }
        auto connection = LocalConnection::create(std::move(*socket));
        connection->sendConnectRecord(self->fLocalPeer, context);
        self->fDialled = connection;
        self->_addConnection(connection, peer);
    });
}

void LocalSessionGeneric::_addConnection(const std::shared_ptr<LocalConnection>& connection,
                                         std::shared_ptr<LocalPeerID> dialled)
{
    // fConnections is the owner. The listeners below refer to the connection weakly, since a
    // strong reference stored inside the connection itself would keep it alive for good.
    fConnections.push_back(connection);
    std::weak_ptr<LocalSession> weakSession = shared_from_this();
    std::weak_ptr<LocalConnection> weakConnection = connection;
    connection->setReceiveListener([weakSession, weakConnection](std::vector<uint8_t> message) {
        auto base = weakSession.lock();
        auto conn = weakConnection.lock();
        if (!base || !conn)
            return;
        auto* self = static_cast<LocalSessionGeneric*>(base.get());
        if (self->fReceiveListener)
            self->fReceiveListener(message, conn->getRemotePeer());
    });
    connection->setConnectListener(
        [weakSession, weakConnection, dialled](std::shared_ptr<LocalPeerID> peer, const std::string&) {
            auto base = weakSession.lock();
            if (!base)
                return;
            auto* self = static_cast<LocalSessionGeneric*>(base.get());
            if (dialled && (!peer || !peer->isEqual(dialled))) {
                // Another peer answers at the address advertised: not the one dialled.
                LOCAL_PEER_LOG(warning) << "LocalSessionGeneric::connectToPeer: "
                                        << (peer ? peer->getDisplayName() : std::string()) << " answered for "
                                        << dialled->getDisplayName();
                if (auto conn = weakConnection.lock())
                    conn->close();
                return;
            }
            if (self->fStateListener)
                self->fStateListener(peer, connected);
        });
    // Serves only as a key for _removeConnection and is not dereferenced, so it still finds the
    // entry when the weak pointer no longer locks.
    const LocalConnection* raw = connection.get();
    auto handshakeFailed = std::make_shared<bool>(false);
    connection->setErrorListener(
        [weakSession, weakConnection, raw, dialled, handshakeFailed](const std::error_code& ec) {
            auto base = weakSession.lock();
            if (!base)
                return;
            auto* self = static_cast<LocalSessionGeneric*>(base.get());
            auto conn = weakConnection.lock();
            auto peer = conn ? conn->getRemotePeer() : nullptr;
            // Example: A was dialled and no record came, or B answered. The first error reports A
            // as notConnected, and a second one reports nobody. If A had identified itself, this
            // block is skipped and A is reported by the normal path.
            if (dialled && (!peer || !peer->isEqual(dialled))) {
                // The peer dialled failed the handshake: its caller hears of it once.
                if (*handshakeFailed) {
                    peer = nullptr;
                } else {
                    LOCAL_PEER_LOG(error) << "cannot connect to peer: the handshake failed: " << ec.message();
                    *handshakeFailed = true;
                    peer = dialled;
                }
            }
            if (peer && self->fStateListener)
                self->fStateListener(peer, notConnected);
            self->_removeConnection(raw);
        });
}

void LocalSessionGeneric::_removeConnection(const LocalConnection* connection)
{
    fConnections.erase(std::remove_if(fConnections.begin(), fConnections.end(),
                                      [connection](const auto& c) { return c.get() == connection; }),
                       fConnections.end());
}

// Takes over a connection whose peer the caller already knows, so no identity check is made on the
// record that comes later.
void LocalSessionGeneric::adoptConnection(std::shared_ptr<LocalPeerID> peer,
                                          std::shared_ptr<LocalConnection> connection)
{
    connection->sendConnectRecord(fLocalPeer, std::string());
    _addConnection(connection);
    if (fStateListener)
        fStateListener(peer, connected);
}

// Peers without a connection are passed over silently and the result is success regardless. A peer
// listed twice still gets the message once per connection, because the inner loop stops at the
// first match.
std::error_code LocalSessionGeneric::sendDataToPeers(const std::vector<uint8_t>& message,
                                                     const std::vector<std::shared_ptr<LocalPeerID>>& peers)
{
    for (const auto& connection : fConnections) {
        auto remote = connection->getRemotePeer();
        // No connect record has arrived on this connection yet, so it cannot be matched to a peer.
        if (!remote)
            continue;
        for (const auto& p : peers) {
            if (p && remote->isEqual(p)) {
                connection->sendData(message);
                break;
            }
        }
    }
    return std::error_code();
}

void LocalSessionGeneric::disconnect()
{
    for (const auto& connection : fConnections)
        connection->close();
    fConnections.clear();
}

} // namespace VRN
