#pragma once
// Multicast-DNS publishing of one hosted game and browsing for hosted games.
#include "vrnlocal/mdns/DnsMessage.h"
#include "vrnlocal/mdns/MdnsSocket.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace mdns {

using TxtPairs = std::vector<std::pair<std::string, std::string>>;

struct MdnsPublishInfo {
    std::string name;        // instance label
    uint16_t port = 0;       // TCP port of the game
    std::string displayName; // published under the TXT key "_d"
    TxtPairs txt;
};

struct MdnsAddedInfo {
    std::string name;
    std::vector<asio::ip::address_v4> addresses;
    uint16_t port = 0;
    std::string displayName;
    TxtPairs txt;
};

struct MdnsRemovedInfo {
    std::string name;
};

using MdnsErrorHandler = std::function<void(const std::error_code&)>;
using MdnsAddedHandler = std::function<void(const MdnsAddedInfo&)>;
using MdnsRemovedHandler = std::function<void(const MdnsRemovedInfo&)>;

// The messages of a publication: the announcement (TXT, PTRs, SRV, NSECs and
// one A record per address) and the goodbye (the PTR with TTL 0).
Message makeAnnouncement(const std::string& serviceName, const MdnsPublishInfo& publication,
                         const std::vector<asio::ip::address_v4>& addresses);
Message makeGoodbye(const std::string& serviceName, const MdnsPublishInfo& publication);
Name makeServiceType(const std::string& serviceName);
// "_services._dns-sd._udp.local", and the answer naming the service type under it.
Name makeServiceEnumerationName();
Message makeServiceTypeAnswer(const std::string& serviceName);

enum MdnsMode { kModeNone = 0, kModePublishing = 1, kModeBrowsing = 2 };

class MdnsManager : public std::enable_shared_from_this<MdnsManager> {
public:
    virtual void nothing() {}
    virtual ~MdnsManager() = default;
    virtual void setMode(int mode) = 0;
    virtual void setPublication(const MdnsPublishInfo& publication, MdnsErrorHandler onError) = 0;
    virtual void setBrowseHandlers(MdnsAddedHandler onAdded, MdnsRemovedHandler onRemoved,
                                   MdnsErrorHandler onError) = 0;
};

class MdnsManagerImpl : public MdnsManager {
public:
    void setMode(int mode) override;
    void setPublication(const MdnsPublishInfo& publication, MdnsErrorHandler onError) override;
    void setBrowseHandlers(MdnsAddedHandler onAdded, MdnsRemovedHandler onRemoved, MdnsErrorHandler onError) override;

protected:
    MdnsManagerImpl(asio::io_context& io, std::string serviceName);
    virtual void _startPublish() = 0;
    virtual void _stopPublish() = 0;
    virtual void _startBrowse() = 0;
    virtual void _stopBrowse() = 0;
    virtual std::vector<LocalNetwork> _localNetworks() = 0;

    asio::io_context& fIo;
    std::string fName;
    int fMode = kModeNone;
    MdnsAddedHandler fOnAdded;
    MdnsRemovedHandler fOnRemoved;
    MdnsPublishInfo fPublication;
    std::vector<asio::ip::address_v4> fLocalAddresses;
    MdnsErrorHandler fPublishOnError;
    MdnsErrorHandler fBrowseOnError;
};

class MdnsManagerGeneric : public MdnsManagerImpl {
public:
    static std::shared_ptr<MdnsManagerGeneric> create(asio::io_context& io, const std::string& serviceName);

    const Name& serviceType() const { return fServiceType; }

    // Entry point of every received datagram (public so tests can feed messages).
    void handleMessage(Message&& message, const std::string& address, uint16_t port);

    // Test seams: the list of local networks, and the length of one "second"
    // of the announcement and query schedules.
    void setInterfaceProviderForTesting(std::function<std::vector<LocalNetwork>()> provider);
    void setTimeUnitForTesting(std::chrono::milliseconds unit);

    // Messages as they are built for the current publication.
    Message buildAnnouncement() const;
    Message buildGoodbye() const;
    const Message& queryMessage() const { return fQuery; }

protected:
    MdnsManagerGeneric(asio::io_context& io, const std::string& serviceName);
    void _startPublish() override;
    void _stopPublish() override;
    void _startBrowse() override;
    void _stopBrowse() override;
    std::vector<LocalNetwork> _localNetworks() override;

private:
    void sendQuery(int n);
    void sendResponse();
    void sendServiceType();
    void resetSchedule();
    void makeSockets();
    void onQuery(const Message& message);
    void onResponse(const Message& message);
    void receivedVrnResponse(const Message& message);
    void deliverAdded(MdnsAddedInfo&& info);
    void noteAlive(const std::string& label, uint32_t ttl);
    void noteGone(const std::string& label);
    void armExpiry();
    void onExpiry();
    std::chrono::system_clock::duration units(int n) const { return fUnit.load() * n; }

    std::shared_ptr<MdnsReceive> fReceive;
    std::shared_ptr<MdnsSend> fSend;
    asio::system_timer fResponseTimer;
    int fSendCount = 0;
    int fInterval = 1;
    int fMaxSends = 8;
    Name fServiceType;
    Name fServiceEnumeration;
    Message fServiceTypeAnswer;
    Message fQuery;
    Message fGoodbye;
    Message fAnnouncement;

    std::function<std::vector<LocalNetwork>()> fInterfaceProvider;
    // Set by tests from their own thread while the IO thread runs the schedules.
    std::atomic<std::chrono::milliseconds> fUnit{std::chrono::milliseconds(1000)};
    // Hosts seen, by lower-case instance label, until their PTR record's TTL runs out.
    std::map<std::string, std::pair<std::string, std::chrono::steady_clock::time_point>> fAlive;
    asio::steady_timer fExpiryTimer;
};

} // namespace mdns
