#include "vrnlocal/LocalAdvertizer.h"

#include "LocalLog.h"

#include <algorithm>

namespace VRN {

LocalAdvertizerGeneric::LocalAdvertizerGeneric(asio::io_context& io, std::shared_ptr<mdns::MdnsManager> manager,
                                               std::shared_ptr<LocalPeerID> localPeer,
                                               const std::map<std::string, std::string>& records,
                                               const std::string& /*serviceName*/)
    : fIo(io), fMdnsManager(std::move(manager)), fLocalPeer(std::move(localPeer)), fRecords(records), fAcceptor(io),
      fSpareSocket(io), fRetryTimer(io)
{}

uint16_t LocalAdvertizerGeneric::port() const
{
    std::error_code ec;
    auto endpoint = fAcceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void LocalAdvertizerGeneric::start()
{
    std::error_code ec;
    fAcceptor.open(asio::ip::tcp::v4(), ec);
    if (ec)
        throw std::system_error(ec, "open");
    fAcceptor.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), 0), ec);
    if (ec)
        throw std::system_error(ec, "bind");
    fAcceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::system_error(ec, "listen");
    _accept();

    mdns::MdnsPublishInfo info;
    auto generic = std::dynamic_pointer_cast<LocalPeerIDGeneric>(fLocalPeer);
    info.name = generic ? generic->getText() : fLocalPeer->getDisplayName();
    const auto endpoint = fAcceptor.local_endpoint(ec);
    if (ec)
        throw std::system_error(ec, "local_endpoint");
    info.port = endpoint.port();
    info.displayName = fLocalPeer->getDisplayName();
    for (const auto& kv : fRecords)
        info.txt.emplace_back(kv.first, kv.second);

    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    fMdnsManager->setPublication(info, [weak](const std::error_code& error) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalAdvertizerGeneric*>(base.get());
        if (self->fPublishListener)
            self->fPublishListener(error);
    });
    fMdnsManager->setMode(mdns::kModePublishing);
}

void LocalAdvertizerGeneric::stop()
{
    std::error_code ec;
    fRetryTimer.cancel();
    fAcceptor.close(ec);
    if (ec)
        throw std::system_error(ec, "close");
    fMdnsManager->setMode(mdns::kModeNone);
}

void LocalAdvertizerGeneric::setPublishListener(PublishListener listener)
{
    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    asio::post(fIo, [weak, listener = std::move(listener)]() mutable {
        if (auto base = weak.lock())
            static_cast<LocalAdvertizerGeneric*>(base.get())->fPublishListener = std::move(listener);
    });
}

void LocalAdvertizerGeneric::setInvitationListener(InvitationListener listener)
{
    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    asio::post(fIo, [weak, listener = std::move(listener)]() mutable {
        if (auto base = weak.lock())
            static_cast<LocalAdvertizerGeneric*>(base.get())->fInvitationListener = std::move(listener);
    });
}

void LocalAdvertizerGeneric::_accept()
{
    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    fAcceptor.async_accept(fSpareSocket, [weak](const std::error_code& ec) {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<LocalAdvertizerGeneric*>(base.get());
        if (ec && !self->fAcceptor.is_open()) {
            LOCAL_PEER_LOG(error) << "cannot accept peer: " << ec.message(); // ended by stop
            return;
        }
        if (ec) {
            self->_retryAccept(ec);
            return;
        }
        self->_onAccepted();
        if (self->fAcceptor.is_open())
            self->_accept();
    });
}

// A failure that lasts (no descriptor left) would come back at once: the
// next try waits, longer each time, and the log tells it once.
void LocalAdvertizerGeneric::_retryAccept(const std::error_code& ec)
{
    ++fFailedAccepts;
    ++fFailuresInEpisode;
    if (fRetryDelay.count() == 0) {
        LOCAL_PEER_LOG(error) << "cannot accept peer: " << ec.message() << " (trying again less often)";
        fRetryDelay = kFirstRetryDelay;
    } else {
        fRetryDelay = std::min(fRetryDelay * 2, kMaxRetryDelay);
    }
    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    fRetryTimer.expires_after(fRetryDelay);
    fRetryTimer.async_wait([weak](const std::error_code& wait) {
        auto base = weak.lock();
        if (wait || !base)
            return;
        auto* self = static_cast<LocalAdvertizerGeneric*>(base.get());
        if (self->fAcceptor.is_open())
            self->_accept();
    });
}

void LocalAdvertizerGeneric::_onAccepted()
{
    if (fRetryDelay.count() != 0) {
        LOCAL_PEER_LOG(info) << "accepting peers again after " << fFailuresInEpisode << " failed attempts";
        fRetryDelay = std::chrono::milliseconds(0);
        fFailuresInEpisode = 0;
    }
    auto connection = LocalConnection::create(std::move(fSpareSocket));
    fSpareSocket = asio::ip::tcp::socket(fIo);
    // Until its record arrives the connection lives only in this listener.
    std::weak_ptr<LocalAdvertizer> weakSelf = shared_from_this();
    connection->setConnectListener(
        [weakSelf, connection](std::shared_ptr<LocalPeerID> peer, const std::string& context) {
            // Later records of this caller are not handed up again.
            connection->setConnectListener({});
            auto owner = weakSelf.lock();
            if (!owner)
                return;
            static_cast<LocalAdvertizerGeneric*>(owner.get())->_invite(connection, peer, context);
        });
    // A caller that fails before its record is released with its listener.
    std::weak_ptr<LocalConnection> weakConnection = connection;
    connection->setErrorListener([weakConnection](const std::error_code&) {
        if (auto c = weakConnection.lock())
            c->setConnectListener({});
    });
}

void LocalAdvertizerGeneric::_invite(const std::shared_ptr<LocalConnection>& connection,
                                     std::shared_ptr<LocalPeerID> peer, const std::string& context)
{
    if (!fInvitationListener)
        return;
    std::weak_ptr<LocalAdvertizer> weak = shared_from_this();
    ReplyFunction reply = [weak, peer, connection](bool accept, std::shared_ptr<LocalSession> session) {
        if (!accept || !weak.lock())
            return;
        if (auto generic = std::dynamic_pointer_cast<LocalSessionGeneric>(session))
            generic->adoptConnection(peer, connection);
    };
    fInvitationListener(peer, context, reply);
}

} // namespace VRN
