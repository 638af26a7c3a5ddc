#include "vrnlocal/LocalClient.h"

#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalServer.h"

#include <boost/log/trivial.hpp>

#include <algorithm>

namespace VRN {

// ---------------------------------------------------------------- network client

LocalClientImpl::LocalClientImpl(asio::io_context& io) : fIo(io) {}

std::shared_ptr<LocalClientImpl> LocalClientImpl::create(asio::io_context& io,
                                                         const std::shared_ptr<LocalFactory>& factory,
                                                         const std::string& serviceName, const std::string& playerName)
{
    std::shared_ptr<LocalClientImpl> client(new LocalClientImpl(io));
    client->fPeerID = factory->createPeerID(playerName);
    client->fBrowser = factory->createBrowser(io, client->fPeerID, serviceName);
    client->fSession = factory->createSession(io, client->fPeerID);
    client->fPlatform = factory->fPlatform;
    std::weak_ptr<LocalClient> weak = client;
    client->fBrowser->setPeerAddedListener(
        [weak](std::shared_ptr<LocalPeerID> peer, const std::map<std::string, std::string>& records) {
            if (auto base = weak.lock())
                static_cast<LocalClientImpl*>(base.get())->onPeerAdded(peer, records);
        });
    client->fBrowser->setPeerRemovedListener([weak](std::shared_ptr<LocalPeerID> peer) {
        if (auto base = weak.lock())
            static_cast<LocalClientImpl*>(base.get())->onPeerRemoved(peer);
    });
    return client;
}

void LocalClientImpl::onPeerAdded(std::shared_ptr<LocalPeerID> peer, const std::map<std::string, std::string>& records)
{
    auto platform = records.find("platform");
    if (platform == records.end() || platform->second.empty())
        return;
    bool compatible = false;
    if (fPlatform == LocalFactory::kPlatformApple)
        compatible = platform->second == "apple";
    else if (fPlatform == LocalFactory::kPlatformGeneric)
        compatible = platform->second == "generic";
    auto it = std::find_if(fServers.begin(), fServers.end(),
                           [&](const ServerInfo& s) { return s.peerID && s.peerID->isEqual(peer); });
    auto uuid = records.find("uuid");
    if (it == fServers.end() && uuid != records.end() && !uuid->second.empty())
        it = std::find_if(fServers.begin(), fServers.end(), [&](const ServerInfo& s) {
            auto other = s.discoveryInfo.find("uuid");
            return other != s.discoveryInfo.end() && other->second == uuid->second;
        });
    if (it != fServers.end()) {
        it->peerID = peer;
        it->discoveryInfo = records;
        it->compatible = compatible;
    } else {
        fServers.insert(fServers.begin(), ServerInfo{peer, records, compatible});
    }
    if (fAvailableChangeListener)
        fAvailableChangeListener(fServers, std::error_code());
}

void LocalClientImpl::onPeerRemoved(std::shared_ptr<LocalPeerID> peer)
{
    fServers.erase(std::remove_if(fServers.begin(), fServers.end(),
                                  [&](const ServerInfo& s) { return s.peerID && s.peerID->isEqual(peer); }),
                   fServers.end());
    if (fAvailableChangeListener)
        fAvailableChangeListener(fServers, std::error_code());
}

// Its advert outlived it (no goodbye): a later one brings it back.
void LocalClientImpl::_forget(const std::shared_ptr<LocalPeerID>& host)
{
    BOOST_LOG_TRIVIAL(warning) << "LocalGame LocalClientImpl::connectToServer: "
                               << (host ? host->getDisplayName() : std::string())
                               << " did not take the connection, dropped from the list";
    onPeerRemoved(host);
}

void LocalClientImpl::startBrowsing()
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    fBrowser->setErrorListener([weak](const std::error_code& ec) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalClientImpl*>(base.get());
        if (self->fAvailableChangeListener)
            self->fAvailableChangeListener({}, ec);
    });
    fBrowser->start();
}

void LocalClientImpl::stopBrowsing() { fBrowser->stop(); }

void LocalClientImpl::setAvailableChangeListener(const AvailableChangeListener& listener)
{
    fAvailableChangeListener = listener;
}

void LocalClientImpl::setDisconnectedListener(const DisconnectedListener& listener)
{
    fDisconnectedListener = listener;
}

void LocalClientImpl::connectToServer(std::shared_ptr<LocalPeerID> host, const Completion& completion)
{
    fServerPeerID = host;
    fConnecting = true;
    std::weak_ptr<LocalClient> weak = shared_from_this();
    fSession->setStateListener(
        [weak, completion, host](std::shared_ptr<LocalPeerID> peer, LocalSession::SessionState state) {
            auto base = weak.lock();
            if (!base || !peer || !host || !peer->isEqual(host))
                return;
            auto* self = static_cast<LocalClientImpl*>(base.get());
            if (state == LocalSession::connected) {
                if (self->fConnecting) {
                    self->fConnecting = false;
                    if (completion)
                        completion(std::error_code());
                }
            } else if (state == LocalSession::notConnected) {
                if (self->fConnecting) {
                    self->fConnecting = false;
                    self->_forget(host);
                    if (completion)
                        completion(make_local_error_code(kLocalNotConnected));
                } else if (self->fDisconnectedListener) {
                    self->fDisconnectedListener();
                }
            }
        });
    fSession->setReceiveListener([weak](const std::vector<uint8_t>& message, std::shared_ptr<LocalPeerID>) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalClientImpl*>(base.get());
        std::weak_ptr<LocalClient> again = base;
        asio::post(self->fIo, [again, message]() {
            if (auto b = again.lock())
                static_cast<LocalClientImpl*>(b.get())->_deliver(message);
        });
    });
    fBrowser->connect(host, fSession, "myContext", 2000);
}

void LocalClientImpl::_deliver(std::vector<uint8_t> message)
{
    if (fReceiveFromServerListener)
        fReceiveFromServerListener(message);
    else
        fPendingData.push_back(std::move(message));
}

void LocalClientImpl::setReceiveFromServerListener(const ReceiveListener& listener)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    asio::post(fIo, [weak, listener]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalClientImpl*>(base.get());
        if (!self->fPendingData.empty()) {
            auto message = std::move(self->fPendingData.front());
            self->fPendingData.pop_front();
            if (listener)
                listener(message);
            return;
        }
        self->fReceiveFromServerListener = listener;
    });
}

std::error_code LocalClientImpl::sendDataToServer(const std::vector<uint8_t>& message)
{
    BOOST_LOG_TRIVIAL(info) << "LocalGame LocalClientImpl::sendDataToServer: " << fPeerID->getDisplayName() << " -> "
                            << (fServerPeerID ? fServerPeerID->getDisplayName() : std::string());
    if (!fServerPeerID)
        return make_local_error_code(kLocalNotConnected);
    return fSession->sendDataToPeers(message, {fServerPeerID});
}

void LocalClientImpl::disconnect() { fSession->disconnect(); }

// ---------------------------------------------------------------- loopback client

LocalClientLoopback::LocalClientLoopback(asio::io_context& io, std::weak_ptr<LocalServerImpl> host)
    : fIo(io), fHost(std::move(host))
{}

void LocalClientLoopback::setAvailableChangeListener(const AvailableChangeListener& listener)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    auto host = fHost;
    asio::post(fIo, [weak, host, listener]() {
        auto self = weak.lock();
        auto server = host.lock();
        if (!self || !server || !listener)
            return;
        ServerInfo info{server->peerID(), server->discoveryInfo(), true};
        listener({info}, std::error_code());
    });
}

void LocalClientLoopback::connectToServer(std::shared_ptr<LocalPeerID>, const Completion& completion)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    asio::post(fIo, [weak, completion]() {
        if (weak.lock() && completion)
            completion(std::error_code());
    });
}

void LocalClientLoopback::disconnect()
{
    if (auto server = fHost.lock())
        server->loopbackClientDisconnected();
    if (fDisconnectedListener)
        fDisconnectedListener();
}

std::error_code LocalClientLoopback::sendDataToServer(const std::vector<uint8_t>& message)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    auto host = fHost;
    asio::post(fIo, [weak, host, message]() {
        auto self = weak.lock();
        auto server = host.lock();
        if (self && server)
            server->receiveFromLoopbackClient(message);
    });
    return std::error_code();
}

void LocalClientLoopback::setReceiveFromServerListener(const ReceiveListener& listener)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    asio::post(fIo, [weak, listener]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalClientLoopback*>(base.get());
        if (!self->fPending.empty()) {
            auto message = std::move(self->fPending.front());
            self->fPending.pop_front();
            if (listener)
                listener(message);
            return;
        }
        self->fReceiveListener = listener;
    });
}

void LocalClientLoopback::receiveDataFromServer(const std::vector<uint8_t>& message)
{
    std::weak_ptr<LocalClient> weak = shared_from_this();
    asio::post(fIo, [weak, message]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalClientLoopback*>(base.get());
        if (self->fReceiveListener)
            self->fReceiveListener(message);
        else
            self->fPending.push_back(message);
    });
}

} // namespace VRN
