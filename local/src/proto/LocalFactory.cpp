/*
 * Makes the generic implementations of peer ID, session, advertizer and browser behind one factory
 * interface. The caller's io_context is passed to the last three, and the mDNS manager given at
 * creation goes to the advertizer and the browser.
 */
#include "vrnlocal/LocalFactory.h"

namespace VRN {

bool LocalFactory::isPlatformAvailable(int32_t kind)
{
    return kind == kPlatformGeneric;
}

// The kind is ignored, so the result is a LocalFactoryGeneric for Apple's kind too;
// isPlatformAvailable tells a caller beforehand.
std::shared_ptr<LocalFactory> LocalFactory::create(int32_t /*kind*/, std::shared_ptr<mdns::MdnsManager> manager)
{
    // A saved game may still ask for the platform's own transport; the
    // generic one is what this system has.
    auto factory = std::make_shared<LocalFactoryGeneric>(std::move(manager));
    // LocalServerImpl::setDiscoveryInfo reads fPlatform to choose the "platform" record, so it has
    // to name the transport in use rather than the requested kind.
    factory->fPlatform = kPlatformGeneric;
    return factory;
}

const char* LocalFactory::platformText(int32_t kind)
{
    // An unknown kind gives an empty string, not null, so the result can be used as text without a
    // test.
    switch (kind) {
    case kPlatformApple: return "apple";
    case kPlatformGeneric: return "generic";
    default: return "";
    }
}

std::shared_ptr<LocalPeerID> LocalFactoryGeneric::createPeerID(const std::string& displayName)
{
    return LocalPeerIDGeneric::createRandom(displayName);
}

std::shared_ptr<LocalSession> LocalFactoryGeneric::createSession(asio::io_context& io,
                                                                 std::shared_ptr<LocalPeerID> localPeer)
{
    return std::make_shared<LocalSessionGeneric>(io, std::move(localPeer));
}

std::shared_ptr<LocalAdvertizer> LocalFactoryGeneric::createAdvertizer(asio::io_context& io,
                                                                       std::shared_ptr<LocalPeerID> localPeer,
                                                                       const std::map<std::string, std::string>& records,
                                                                       const std::string& serviceName)
{
    return std::make_shared<LocalAdvertizerGeneric>(io, fMdnsManager, std::move(localPeer), records, serviceName);
}

std::shared_ptr<LocalBrowser> LocalFactoryGeneric::createBrowser(asio::io_context& io,
                                                                 std::shared_ptr<LocalPeerID> localPeer,
                                                                 const std::string& serviceName)
{
    return std::make_shared<LocalBrowserGeneric>(io, fMdnsManager, std::move(localPeer), serviceName);
}

} // namespace VRN
