/*
 * Keeps code that hosts or joins a game apart from the transport, since every product is handed
 * out through its abstract type. A peer id is made first, because the session, the advertizer and
 * the browser each take one as their local peer. The generic implementation also holds the mDNS
 * manager, shared with whoever passed it in.
 */
#pragma once
// Makes the peer ids, sessions, advertizers and browsers of one transport kind.
#include "vrnlocal/LocalAdvertizer.h"
#include "vrnlocal/LocalBrowser.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalSession.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <asio.hpp>

#include <map>
#include <memory>
#include <string>

namespace VRN {

class LocalFactory {
public:
    // The functions that take a kind receive a plain int32_t, so these explicit numbers are what
    // callers pass.
    enum Platform : int32_t { kPlatformApple = 0, kPlatformGeneric = 1 };

    virtual ~LocalFactory() = default;
    virtual std::shared_ptr<LocalPeerID> createPeerID(const std::string& displayName) = 0;
    // The result is the bare interface: connectToPeer and adoptConnection belong to
    // LocalSessionGeneric, so code that dials or adopts connections needs the concrete type.
    virtual std::shared_ptr<LocalSession> createSession(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer) = 0;
    virtual std::shared_ptr<LocalAdvertizer> createAdvertizer(asio::io_context& io,
                                                              std::shared_ptr<LocalPeerID> localPeer,
                                                              const std::map<std::string, std::string>& records,
                                                              const std::string& serviceName) = 0;
    virtual std::shared_ptr<LocalBrowser> createBrowser(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer,
                                                        const std::string& serviceName) = 0;

    static bool isPlatformAvailable(int32_t kind);
    // Only the generic transport exists here; any kind yields it.
    static std::shared_ptr<LocalFactory> create(int32_t kind, std::shared_ptr<mdns::MdnsManager> manager);
    static const char* platformText(int32_t kind);

    int32_t fPlatform = kPlatformGeneric;
};

class LocalFactoryGeneric : public LocalFactory {
public:
    explicit LocalFactoryGeneric(std::shared_ptr<mdns::MdnsManager> manager) : fMdnsManager(std::move(manager)) {}

    std::shared_ptr<LocalPeerID> createPeerID(const std::string& displayName) override;
    std::shared_ptr<LocalSession> createSession(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer) override;
    std::shared_ptr<LocalAdvertizer> createAdvertizer(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer,
                                                      const std::map<std::string, std::string>& records,
                                                      const std::string& serviceName) override;
    std::shared_ptr<LocalBrowser> createBrowser(asio::io_context& io, std::shared_ptr<LocalPeerID> localPeer,
                                                const std::string& serviceName) override;

    // Returns a reference to the member, valid only while the factory lives; copy the pointer to
    // keep the manager longer.
    const std::shared_ptr<mdns::MdnsManager>& mdnsManager() const { return fMdnsManager; }

private:
    // Shared ownership keeps the manager alive at least as long as this factory.
    std::shared_ptr<mdns::MdnsManager> fMdnsManager;
};

} // namespace VRN
