/*
 * Implements the manager interface by storing the arguments of its calls under one mutex, with no
 * network behind it. A test reads back the modes and the publication, and can invoke the stored
 * handlers itself to play a discovered host, a lost one or a failure.
 */
#pragma once
#include "vrnlocal/mdns/MdnsManager.h"

#include <mutex>
#include <vector>

namespace localtest {

// Records what the peer layer asks of the multicast-DNS manager.
class FakeMdns : public mdns::MdnsManager {
public:
    void setMode(int mode) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Appended rather than replaced, so repeats and order stay visible.
        modes.push_back(mode);
    }
    void setPublication(const mdns::MdnsPublishInfo& p, mdns::MdnsErrorHandler onError) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // A later publication replaces the earlier one.
        publication = p;
        publishError = std::move(onError);
    }
    void setBrowseHandlers(mdns::MdnsAddedHandler a, mdns::MdnsRemovedHandler r, mdns::MdnsErrorHandler e) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        onAdded = std::move(a);
        onRemoved = std::move(r);
        onError = std::move(e);
    }
    // What a browser on this machine learns of the published game.
    mdns::MdnsAddedInfo seenOnLoopback()
    {
        mdns::MdnsAddedInfo info;
        {
            // The lock covers just the copy of the publication; the address below is fixed.
            std::lock_guard<std::mutex> lock(fMutex);
            info.name = publication.name;
            info.port = publication.port;
            info.displayName = publication.displayName;
            info.txt = publication.txt;
        }
        info.addresses = {asio::ip::make_address_v4("127.0.0.1")};
        return info;
    }
    std::vector<int> modesSeen()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return modes;
    }

    // Guards the public fields below; reading one directly bypasses it.
    std::mutex fMutex;
    std::vector<int> modes;
    mdns::MdnsPublishInfo publication;
    mdns::MdnsErrorHandler publishError;
    mdns::MdnsAddedHandler onAdded;
    mdns::MdnsRemovedHandler onRemoved;
    mdns::MdnsErrorHandler onError;
};

} // namespace localtest
