/*
 * Runs the hosting side of a local game: it advertises the service, takes invitations into one
 * session and passes messages between the game's listeners and the clients. The host's own player
 * is a loopback client, reached directly instead of through the session. Identity, records,
 * session and client list are shared under fMutex, which is released before sessions, advertizers
 * or listeners are called. Sends to remote clients and listener changes go through fIo, and
 * callbacks hold weak references so that they do not keep the server alive. Identity, name and
 * records have to be set before start, which copies them.
 */
#include "vrnlocal/LocalServer.h"

#include "vrnlocal/LocalError.h"

#include <boost/log/trivial.hpp>

#include <algorithm>

namespace VRN {

LocalServerImpl::LocalServerImpl(asio::io_context& io, std::shared_ptr<LocalFactory> factory)
    : fIo(io), fFactory(std::move(factory))
{
}

std::shared_ptr<LocalServerImpl> LocalServerImpl::create(asio::io_context& io, std::shared_ptr<LocalFactory> factory)
{
    // The loopback client is given a shared pointer to the server, which a constructor cannot
    // provide. Sends use fLoopbackClient without a null test, so it is set before the server is
    // handed out.
    std::shared_ptr<LocalServerImpl> server(new LocalServerImpl(io, std::move(factory)));
    server->fLoopbackClient = std::make_shared<LocalClientLoopback>(io, server);
    return server;
}

void LocalServerImpl::setServiceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fServiceName = name;
}

void LocalServerImpl::setPeerID(std::shared_ptr<LocalPeerID> peer)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fPeerID = std::move(peer);
}

std::shared_ptr<LocalPeerID> LocalServerImpl::peerID() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fPeerID;
}

std::map<std::string, std::string> LocalServerImpl::discoveryInfo() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fDiscoveryInfo;
}

std::vector<std::shared_ptr<LocalPeerID>> LocalServerImpl::clients() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fClients;
}

void LocalServerImpl::setDiscoveryInfo(const std::map<std::string, std::string>& records)
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (&records != &fDiscoveryInfo)
        fDiscoveryInfo = records;
    // Written after the copy, so the factory's platform wins over a "platform" entry in the
    // caller's records.
    if (fFactory->fPlatform == LocalFactory::kPlatformGeneric)
        fDiscoveryInfo["platform"] = "generic";
    else if (fFactory->fPlatform == LocalFactory::kPlatformApple)
        fDiscoveryInfo["platform"] = "apple";
}

void LocalServerImpl::start(const ErrorHandler& onError)
{
    std::shared_ptr<LocalPeerID> peer;
    std::map<std::string, std::string> records;
    std::string serviceName;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        peer = fPeerID;
        records = fDiscoveryInfo;
        serviceName = fServiceName;
    }
    auto session = fFactory->createSession(fIo, peer);
    std::weak_ptr<LocalServer> weak = shared_from_this();
    session->setReceiveListener([weak](const std::vector<uint8_t>& message, std::shared_ptr<LocalPeerID> from) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalServerImpl*>(base.get());
        if (self->fReceiveFromClientListener)
            self->fReceiveFromClientListener(message, from);
    });
    session->setStateListener([weak](std::shared_ptr<LocalPeerID> p, LocalSession::SessionState state) {
        if (auto base = weak.lock())
            static_cast<LocalServerImpl*>(base.get())->_onState(p, state);
    });
    {
        // Stored before advertising begins, because an accepted invitation is answered with
        // fSession.
        std::lock_guard<std::mutex> lock(fMutex);
        fSession = session;
    }
    fAdvertizer = fFactory->createAdvertizer(fIo, peer, records, serviceName);
    _startAdvertising(onError);
}

// Both listeners are set before the advertizer starts, so that an early invitation or publishing
// result finds them. While the server exists, an invitation gets a yes and the current session;
// once it is gone, a refusal without a session.
void LocalServerImpl::_startAdvertising(const ErrorHandler& handler)
{
    std::weak_ptr<LocalServer> weak = shared_from_this();
    fAdvertizer->setInvitationListener(
        [weak](std::shared_ptr<LocalPeerID>, const std::string&, const LocalAdvertizer::ReplyFunction& reply) {
            auto base = weak.lock();
            if (!base) {
                reply(false, nullptr);
                return;
            }
            auto* self = static_cast<LocalServerImpl*>(base.get());
            std::shared_ptr<LocalSession> session;
            {
                std::lock_guard<std::mutex> lock(self->fMutex);
                session = self->fSession;
            }
            reply(true, session);
        });
    fAdvertizer->setPublishListener([handler](const std::error_code& ec) {
        if (handler)
            handler(ec);
    });
    fAdvertizer->start();
}

void LocalServerImpl::_onState(std::shared_ptr<LocalPeerID> peer, LocalSession::SessionState state)
{
    switch (state) {
    case LocalSession::connecting:
        BOOST_LOG_TRIVIAL(trace) << "LocalServer connecting";
        break;
    case LocalSession::connected: {
        BOOST_LOG_TRIVIAL(trace) << "LocalServer connected";
        std::lock_guard<std::mutex> lock(fMutex);
        fClients.push_back(peer);
        break;
    }
    case LocalSession::notConnected:
        BOOST_LOG_TRIVIAL(trace) << "LocalServer notConnected";
        {
            std::lock_guard<std::mutex> lock(fMutex);
            // Compares the pointers, so the session has to report the same peer object for both
            // states. A peer that was not in the list changes nothing here, yet its disconnection
            // is still reported.
            fClients.erase(std::remove(fClients.begin(), fClients.end(), peer), fClients.end());
        }
        // The inner block has ended, so fMutex is free: a listener that calls clients() or a send
        // method would otherwise lock it twice and hang.
        if (fClientDisconnectedListener)
            fClientDisconnectedListener(peer);
        break;
    }
}

void LocalServerImpl::stopAdvertising()
{
    if (fAdvertizer)
        fAdvertizer->stop();
}

void LocalServerImpl::disconnectAll()
{
    std::shared_ptr<LocalSession> session;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        session = fSession;
    }
    // Called without the lock, since a state change it brings about leads to _onState, which takes
    // fMutex.
    if (session)
        session->disconnect();
}

// Replaces the advertizer by one with the new records and leaves the session and its clients as
// they are. Before start there is nothing to replace and the changes are dropped.
void LocalServerImpl::modifyDiscovery(const std::map<std::string, std::string>& changes)
{
    if (!fAdvertizer)
        return;
    fAdvertizer->stop();
    fAdvertizer.reset();
    std::map<std::string, std::string> records;
    std::shared_ptr<LocalPeerID> peer;
    std::string serviceName;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        records = fDiscoveryInfo;
        peer = fPeerID;
        serviceName = fServiceName;
    }
    // Merged into a copy, with fDiscoveryInfo unchanged: from a=1, a change b=2 advertises both,
    // and a following change c=3 advertises a and c.
    for (const auto& kv : changes)
        records[kv.first] = kv.second;
    fAdvertizer = fFactory->createAdvertizer(fIo, peer, records, serviceName);
    _startAdvertising([](const std::error_code&) { BOOST_LOG_TRIVIAL(error) << "Cannot modifyDiscovery"; });
}

void LocalServerImpl::_sendThroughSession(const std::vector<uint8_t>& message,
                                          std::vector<std::shared_ptr<LocalPeerID>> peers)
{
    std::weak_ptr<LocalServer> weak = shared_from_this();
    // Runs at once when called on a thread running fIo, otherwise later; hence the message is
    // captured by copy and the session is looked up when the step runs.
    asio::dispatch(fIo, [weak, message, peers = std::move(peers)]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalServerImpl*>(base.get());
        std::shared_ptr<LocalSession> session;
        {
            std::lock_guard<std::mutex> lock(self->fMutex);
            session = self->fSession;
        }
        if (session)
            session->sendDataToPeers(message, peers);
    });
}

// Picks the receivers when the step runs, not when it was requested, so a client that left in
// between is skipped. With A, B and C listed and B excluded, A and C get the message; a null
// excluded leaves nobody out.
void LocalServerImpl::_sendToClientsExcept(const std::vector<uint8_t>& message,
                                           const std::shared_ptr<LocalPeerID>& excluded)
{
    std::weak_ptr<LocalServer> weak = shared_from_this();
    asio::dispatch(fIo, [weak, message, excluded]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalServerImpl*>(base.get());
        std::shared_ptr<LocalSession> session;
        std::vector<std::shared_ptr<LocalPeerID>> peers;
        {
            std::lock_guard<std::mutex> lock(self->fMutex);
            session = self->fSession;
            for (const auto& c : self->fClients)
                if (c != excluded)   // by object, as the session reported it
                    peers.push_back(c);
        }
        if (session)
            session->sendDataToPeers(message, peers);
    });
}

// An empty error code says that the message was handed on, not that it arrived: what the session
// does later is not reported here.
std::error_code LocalServerImpl::sendDataToOneClient(const std::vector<uint8_t>& message,
                                                     std::shared_ptr<LocalPeerID> peer)
{
    auto me = peerID();
    const bool isMe = me && peer && me->isEqual(peer);
    BOOST_LOG_TRIVIAL(info) << "LocalGame LocalServerImpl::sendDataToOneClient: "
                            << (peer ? peer->getDisplayName() : std::string()) << ", is me ? " << (isMe ? "1" : "0");
    if (isMe) {
        sendDataToLoopbackClient(message);
        return std::error_code();
    }
    _sendThroughSession(message, {peer});
    return std::error_code();
}

std::error_code LocalServerImpl::sendDataToAllButOneClient(const std::vector<uint8_t>& message,
                                                           std::shared_ptr<LocalPeerID> excluded)
{
    std::shared_ptr<LocalPeerID> me;
    bool haveSession = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        me = fPeerID;
        haveSession = fSession != nullptr;
    }
    // This test and the next come before the first send, so an error means that nobody got the
    // message.
    if (!me) {
        BOOST_LOG_TRIVIAL(error)
            << "LocalServerImpl::sendDataToAllButOneClient: fPeerID is null, local server is not properly started";
        return make_local_error_code(kLocalServerNotStarted);
    }
    if (!haveSession) {
        BOOST_LOG_TRIVIAL(error)
            << "LocalServerImpl::sendDataToAllButOneClient: fSession is null, local server is not properly started";
        return make_local_error_code(kLocalServerNotStarted);
    }
    const bool isMe = excluded && me->isEqual(excluded);
    BOOST_LOG_TRIVIAL(info) << "LocalGame LocalServerImpl::sendDataToAllButOneClient: "
                            << (excluded ? excluded->getDisplayName() : std::string()) << ", is me ? "
                            << (isMe ? "1" : "0");
    // Leaving out the host's own peer means skipping the loopback client; the remote ones are
    // still served. A null excluded gives false here and reaches everybody.
    if (isMe) {
        _sendToClientsExcept(message, nullptr);
        return std::error_code();
    }
    sendDataToLoopbackClient(message);
    _sendToClientsExcept(message, excluded);
    return std::error_code();
}

std::error_code LocalServerImpl::sendDataToAllClients(const std::vector<uint8_t>& message)
{
    bool haveSession = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        haveSession = fSession != nullptr;
    }
    BOOST_LOG_TRIVIAL(info) << "LocalGame LocalServerImpl::sendDataToAllClients: fSession is defined ? "
                            << (haveSession ? "1" : "0");
    // Goes out even before start, unlike in sendDataToAllButOneClient, so the host's own player is
    // served without a session.
    sendDataToLoopbackClient(message);
    if (haveSession)
        _sendToClientsExcept(message, nullptr);
    return std::error_code();
}

// Set through fIo, so from another thread the change may take effect after this call has returned.
void LocalServerImpl::setReceiveFromClientListener(const ReceiveListener& listener)
{
    std::weak_ptr<LocalServer> weak = shared_from_this();
    asio::dispatch(fIo, [weak, listener]() {
        if (auto base = weak.lock())
            static_cast<LocalServerImpl*>(base.get())->fReceiveFromClientListener = listener;
    });
}

void LocalServerImpl::setClientDisconnectedListener(const DisconnectedListener& listener)
{
    std::weak_ptr<LocalServer> weak = shared_from_this();
    asio::dispatch(fIo, [weak, listener]() {
        if (auto base = weak.lock())
            static_cast<LocalServerImpl*>(base.get())->fClientDisconnectedListener = listener;
    });
}

void LocalServerImpl::sendDataToLoopbackClient(const std::vector<uint8_t>& message)
{
    fLoopbackClient->receiveDataFromServer(message);
}

// The host's player appears under the server's own peer ID, so the listener handles it like a
// remote client. Without a listener the message is dropped.
void LocalServerImpl::receiveFromLoopbackClient(const std::vector<uint8_t>& message)
{
    if (fReceiveFromClientListener)
        fReceiveFromClientListener(message, peerID());
}

// fClients is not touched, as it holds the peers that the session reported.
void LocalServerImpl::loopbackClientDisconnected()
{
    if (fClientDisconnectedListener)
        fClientDisconnectedListener(peerID());
}

} // namespace VRN
