#pragma once
// Accepts peers of a hosted game over TCP and publishes the game by mDNS.
//
// When accepting fails (no file descriptor left, say) the advertiser tries
// again after a pause that doubles from kFirstRetryDelay up to
// kMaxRetryDelay, and logs the failure once until a peer is accepted again.
#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalSession.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace VRN {

class LocalAdvertizer : public std::enable_shared_from_this<LocalAdvertizer> {
public:
    using ReplyFunction = std::function<void(bool, std::shared_ptr<LocalSession>)>;
    using PublishListener = std::function<void(const std::error_code&)>;
    using InvitationListener =
        std::function<void(std::shared_ptr<LocalPeerID>, const std::string&, const ReplyFunction&)>;

    virtual ~LocalAdvertizer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setPublishListener(PublishListener listener) = 0;
    virtual void setInvitationListener(InvitationListener listener) = 0;
};

class LocalAdvertizerGeneric : public LocalAdvertizer {
public:
    LocalAdvertizerGeneric(asio::io_context& io, std::shared_ptr<mdns::MdnsManager> manager,
                           std::shared_ptr<LocalPeerID> localPeer, const std::map<std::string, std::string>& records,
                           const std::string& serviceName);

    void start() override;
    void stop() override;
    void setPublishListener(PublishListener listener) override;
    void setInvitationListener(InvitationListener listener) override;

    // The port the listening socket is bound to (0 when closed).
    uint16_t port() const;
    // Accepts that failed since the start (any thread).
    std::size_t failedAccepts() const { return fFailedAccepts; }

    static constexpr std::chrono::milliseconds kFirstRetryDelay{10};
    static constexpr std::chrono::milliseconds kMaxRetryDelay{1000};

private:
    void _accept();
    void _onAccepted();
    void _retryAccept(const std::error_code& ec);
    void _invite(const std::shared_ptr<LocalConnection>& connection, std::shared_ptr<LocalPeerID> peer,
                 const std::string& context);

    asio::io_context& fIo;
    std::shared_ptr<mdns::MdnsManager> fMdnsManager;
    PublishListener fPublishListener;
    InvitationListener fInvitationListener;
    std::shared_ptr<LocalPeerID> fLocalPeer;
    std::map<std::string, std::string> fRecords;
    asio::ip::tcp::acceptor fAcceptor;
    asio::ip::tcp::socket fSpareSocket;
    asio::steady_timer fRetryTimer;
    // Zero while accepting works; the pause before the next try otherwise.
    std::chrono::milliseconds fRetryDelay{0};
    std::size_t fFailuresInEpisode = 0;
    std::atomic<std::size_t> fFailedAccepts{0};
};

} // namespace VRN
