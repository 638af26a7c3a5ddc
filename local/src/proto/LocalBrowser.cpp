#include "vrnlocal/LocalBrowser.h"

namespace VRN {

LocalBrowserGeneric::LocalBrowserGeneric(asio::io_context& /*io*/, std::shared_ptr<mdns::MdnsManager> manager,
                                         std::shared_ptr<LocalPeerID> localPeer, const std::string& serviceName)
    : fMdnsManager(std::move(manager)), fLocalPeer(std::move(localPeer)), fServiceName(serviceName)
{
}

void LocalBrowserGeneric::start()
{
    std::weak_ptr<LocalBrowser> weak = shared_from_this();
    auto self = [weak]() { return std::static_pointer_cast<LocalBrowserGeneric>(weak.lock()); };
    fMdnsManager->setBrowseHandlers(
        [self](const mdns::MdnsAddedInfo& info) {
            if (auto b = self())
                b->onAdded(info);
        },
        [self](const mdns::MdnsRemovedInfo& info) {
            if (auto b = self())
                b->onRemoved(info);
        },
        [self](const std::error_code& ec) {
            if (auto b = self())
                b->onError(ec);
        });
    fMdnsManager->setMode(mdns::kModeBrowsing);
}

void LocalBrowserGeneric::stop()
{
    fMdnsManager->setMode(mdns::kModeNone);
}

void LocalBrowserGeneric::onAdded(const mdns::MdnsAddedInfo& info)
{
    if (!fPeerAddedListener)
        return;
    auto peer = LocalPeerIDGeneric::fromText(info.displayName, info.name);
    FoundPeer& entry = fFoundPeers[peer->getValue()];
    entry.fAddresses.assign(info.addresses.begin(), info.addresses.end());
    entry.fPort = info.port;
    entry.fName = info.name;
    entry.fPeer = peer;
    std::map<std::string, std::string> records;
    for (const auto& kv : info.txt)
        records[kv.first] = kv.second;
    fPeerAddedListener(peer, records);
}

void LocalBrowserGeneric::onRemoved(const mdns::MdnsRemovedInfo& info)
{
    for (const auto& kv : fFoundPeers) {
        if (kv.second.fName == info.name) {
            if (fPeerRemovedListener && kv.second.fPeer)
                fPeerRemovedListener(kv.second.fPeer);
            return;
        }
    }
}

void LocalBrowserGeneric::onError(const std::error_code& ec)
{
    if (fErrorListener)
        fErrorListener(ec);
}

void LocalBrowserGeneric::connect(std::shared_ptr<LocalPeerID> host, std::shared_ptr<LocalSession> session,
                                  const std::string& context, int64_t timeoutMs)
{
    auto generic = std::dynamic_pointer_cast<LocalPeerIDGeneric>(host);
    FoundPeer& entry = fFoundPeers[generic ? generic->getValue() : 0];
    LocalPeerAddress address;
    address.fAddress = entry.fAddresses.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                                : entry.fAddresses.front();
    address.fPort = entry.fPort;
    address.fName = entry.fName;
    auto genericSession = std::dynamic_pointer_cast<LocalSessionGeneric>(session);
    if (genericSession)
        genericSession->connectToPeer(host, address, context, timeoutMs);
}

} // namespace VRN
