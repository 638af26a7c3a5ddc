/*
 * Combines one session, one advertizer and one loopback client into the host's side of a game. The
 * setters supply the service name, the local peer and the records, which the factory needs
 * together to make an advertizer, so they come before start. Remote peers are reached through the
 * session, while the loopback client has send, receive and disconnect methods of its own. Messages
 * and departures go out through the two listeners, which identify the client by its peer id.
 * Senders may be on another thread than the session's work, so shared members are guarded by a
 * mutex.
 */
#pragma once
// Byte-level host of a local game: accepts every peer, keeps the connected
// clients and sends to one, to all, or to all but one of them.
#include "vrnlocal/LocalAdvertizer.h"
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalFactory.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalSession.h"

#include <asio.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {

// The base class enable_shared_from_this works only for an object that a shared_ptr already owns,
// so an implementation must never live on the stack or in a unique_ptr.
class LocalServer : public std::enable_shared_from_this<LocalServer> {
public:
    using ErrorHandler = std::function<void(const std::error_code&)>;
    using ReceiveListener = std::function<void(const std::vector<uint8_t>&, std::shared_ptr<LocalPeerID>)>;
    using DisconnectedListener = std::function<void(std::shared_ptr<LocalPeerID>)>;

    virtual ~LocalServer() = default;
    virtual void setServiceName(const std::string& name) = 0;
    virtual void setPeerID(std::shared_ptr<LocalPeerID> peer) = 0;
    virtual void setDiscoveryInfo(const std::map<std::string, std::string>& records) = 0;
    virtual void start(const ErrorHandler& onError) = 0;
    // Separate from disconnectAll, so that a host can stop being advertised and still keep the
    // clients it has.
    virtual void stopAdvertising() = 0;
    virtual void disconnectAll() = 0;
    virtual void modifyDiscovery(const std::map<std::string, std::string>& changes) = 0;
    // The returned code cannot prove delivery: the session's work runs on the service thread and
    // its helper _sendThroughSession returns nothing to the sender.
    virtual std::error_code sendDataToOneClient(const std::vector<uint8_t>& message, std::shared_ptr<LocalPeerID> peer) = 0;
    virtual std::error_code sendDataToAllButOneClient(const std::vector<uint8_t>& message,
                                                      std::shared_ptr<LocalPeerID> excluded) = 0;
    virtual std::error_code sendDataToAllClients(const std::vector<uint8_t>& message) = 0;
    virtual void setReceiveFromClientListener(const ReceiveListener& listener) = 0;
    virtual void setClientDisconnectedListener(const DisconnectedListener& listener) = 0;
    virtual std::shared_ptr<LocalClientLoopback> getLoopbackClient() = 0;
};

class LocalServerImpl : public LocalServer {
public:
    // The only way to get an instance, as the constructor is private; this ensures that a
    // shared_ptr owns the server from the start.
    static std::shared_ptr<LocalServerImpl> create(asio::io_context& io, std::shared_ptr<LocalFactory> factory);

    void setServiceName(const std::string& name) override;
    void setPeerID(std::shared_ptr<LocalPeerID> peer) override;
    void setDiscoveryInfo(const std::map<std::string, std::string>& records) override;
    void start(const ErrorHandler& onError) override;
    void stopAdvertising() override;
    void disconnectAll() override;
    void modifyDiscovery(const std::map<std::string, std::string>& changes) override;
    std::error_code sendDataToOneClient(const std::vector<uint8_t>& message, std::shared_ptr<LocalPeerID> peer) override;
    std::error_code sendDataToAllButOneClient(const std::vector<uint8_t>& message,
                                              std::shared_ptr<LocalPeerID> excluded) override;
    std::error_code sendDataToAllClients(const std::vector<uint8_t>& message) override;
    void setReceiveFromClientListener(const ReceiveListener& listener) override;
    void setClientDisconnectedListener(const DisconnectedListener& listener) override;
    std::shared_ptr<LocalClientLoopback> getLoopbackClient() override { return fLoopbackClient; }

    // The three loopback methods take no peer argument because there is a single loopback client,
    // the one in fLoopbackClient.
    void sendDataToLoopbackClient(const std::vector<uint8_t>& message);
    void receiveFromLoopbackClient(const std::vector<uint8_t>& message);
    void loopbackClientDisconnected();

    // Returns a copy, so the caller can read it at leisure while the service thread changes the
    // records.
    std::map<std::string, std::string> discoveryInfo() const;
    // The list is a copy but the peer ids in it are shared; a client that leaves afterwards is
    // still in the caller's list.
    std::vector<std::shared_ptr<LocalPeerID>> clients() const;
    std::shared_ptr<LocalPeerID> peerID() const;
    // The advertizer in use (null before start).
    std::shared_ptr<LocalAdvertizer> advertizer() const { return fAdvertizer; }

private:
    LocalServerImpl(asio::io_context& io, std::shared_ptr<LocalFactory> factory);
    void _startAdvertising(const ErrorHandler& handler);
    // The state is notConnected, connected or connecting, so a call does not by itself mean that a
    // client has joined.
    void _onState(std::shared_ptr<LocalPeerID> peer, LocalSession::SessionState state);
    // Session work runs on the service thread, whoever sends.
    void _sendThroughSession(const std::vector<uint8_t>& message, std::vector<std::shared_ptr<LocalPeerID>> peers);
    // With clients A, B and C and B excluded, the message is meant for A and C.
    void _sendToClientsExcept(const std::vector<uint8_t>& message, const std::shared_ptr<LocalPeerID>& excluded);

    // Held by reference, so the io_context must outlive the server.
    asio::io_context& fIo;
    std::shared_ptr<LocalFactory> fFactory;
    std::string fServiceName;
    std::map<std::string, std::string> fDiscoveryInfo;
    std::shared_ptr<LocalAdvertizer> fAdvertizer;
    std::shared_ptr<LocalPeerID> fPeerID;
    std::shared_ptr<LocalSession> fSession;
    ReceiveListener fReceiveFromClientListener;
    DisconnectedListener fClientDisconnectedListener;
    std::shared_ptr<LocalClientLoopback> fLoopbackClient;
    std::vector<std::shared_ptr<LocalPeerID>> fClients;
    // Guards the members that senders on the main thread read.
    mutable std::mutex fMutex;
};

} // namespace VRN
