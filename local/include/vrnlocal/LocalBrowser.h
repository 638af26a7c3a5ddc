/*
 * Declares an abstract browser and an implementation driven by an mDNS manager. The manager's
 * reports come in through the on... handlers, the hosts known are kept in one map, and the owner
 * hears of changes through three replaceable listeners. A caller takes a peer ID it was told about
 * and passes it to connect() with the session that should join that host.
 */
#pragma once
// Finds hosted games by mDNS and connects a session to one of them.
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalSession.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <asio.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {

// Objects must be owned by a shared_ptr before shared_from_this() is used on them.
class LocalBrowser : public std::enable_shared_from_this<LocalBrowser> {
public:
    using ErrorListener = std::function<void(const std::error_code&)>;
    using PeerAddedListener =
        std::function<void(std::shared_ptr<LocalPeerID>, const std::map<std::string, std::string>&)>;
    using PeerRemovedListener = std::function<void(std::shared_ptr<LocalPeerID>)>;

    virtual ~LocalBrowser() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The call returns no result and takes no completion callback, so its outcome cannot be read
    // from the call itself. The timeout is in milliseconds.
    virtual void connect(std::shared_ptr<LocalPeerID> host, std::shared_ptr<LocalSession> session,
                         const std::string& context, int64_t timeoutMs) = 0;
    virtual void setErrorListener(ErrorListener listener) = 0;
    virtual void setPeerAddedListener(PeerAddedListener listener) = 0;
    virtual void setPeerRemovedListener(PeerRemovedListener listener) = 0;
};

class LocalBrowserGeneric : public LocalBrowser {
public:
    // One host can be reachable at several addresses, all sharing one port; the port is 0 until
    // filled in.
    struct FoundPeer {
        std::vector<asio::ip::address> fAddresses;
        uint16_t fPort = 0;
        std::string fName;
        std::shared_ptr<LocalPeerID> fPeer;
    };

    LocalBrowserGeneric(asio::io_context& io, std::shared_ptr<mdns::MdnsManager> manager,
                        std::shared_ptr<LocalPeerID> localPeer, const std::string& serviceName);

    void start() override;
    void stop() override;
    void connect(std::shared_ptr<LocalPeerID> host, std::shared_ptr<LocalSession> session,
                 const std::string& context, int64_t timeoutMs) override;
    // Each setter replaces the previous listener and takes no lock, so it must not run at the same
    // time as a handler that uses that listener.
    void setErrorListener(ErrorListener listener) override { fErrorListener = std::move(listener); }
    void setPeerAddedListener(PeerAddedListener listener) override { fPeerAddedListener = std::move(listener); }
    void setPeerRemovedListener(PeerRemovedListener listener) override { fPeerRemovedListener = std::move(listener); }

    // Handlers the manager calls (public so tests can report hosts directly).
    void onAdded(const mdns::MdnsAddedInfo& info);
    void onRemoved(const mdns::MdnsRemovedInfo& info);
    void onError(const std::error_code& ec);

    // This is a reference to the live map, not a copy, so a caller sees later changes and must not
    // read it while another thread modifies it.
    const std::map<uint64_t, FoundPeer>& foundPeers() const { return fFoundPeers; }

private:
    // Shared ownership keeps the manager alive at least as long as this browser.
    std::shared_ptr<mdns::MdnsManager> fMdnsManager;
    std::shared_ptr<LocalPeerID> fLocalPeer;
    ErrorListener fErrorListener;
    PeerAddedListener fPeerAddedListener;
    PeerRemovedListener fPeerRemovedListener;
    std::string fServiceName;
    std::map<uint64_t, FoundPeer> fFoundPeers;
};

} // namespace VRN
