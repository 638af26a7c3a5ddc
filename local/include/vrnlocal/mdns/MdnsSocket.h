#pragma once
// UDP sockets of multicast DNS (group 224.0.0.251, port 5353) and the list
// of usable local IPv4 networks.
#include "vrnlocal/mdns/DnsMessage.h"

#include <asio.hpp>

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace mdns {

constexpr uint16_t kMdnsPort = 5353;
// What one receive reads. A datagram that fills it may have been cut short
// and is dropped: the game's own announcements and those of the usual
// multicast-DNS peers stay well below it.
constexpr std::size_t kReceiveBufferSize = 1024;

const asio::ip::address_v4& mdnsGroup();

struct LocalNetwork {
    asio::ip::address_v4 address; // the adapter's own address
    unsigned prefixLength = 0;
    bool contains(const asio::ip::address_v4& other) const;
    std::string toString() const;
};

// One network adapter as the platform reports it, in the terms of the
// adapter filter: interface type (6 Ethernet, 71 IEEE 802.11, 24 loopback),
// operational status (1 up) and flags (0x10: no multicast).
struct AdapterInfo {
    std::string name;
    std::string friendlyName;
    std::string description;
    uint32_t ifType = 0;
    uint32_t operStatus = 2;
    uint32_t flags = 0;
    struct Unicast {
        asio::ip::address address;
        unsigned prefixLength = 0;
    };
    std::vector<Unicast> unicast;
};

constexpr uint32_t kIfTypeEthernet = 6;
constexpr uint32_t kIfTypeIeee80211 = 71;
constexpr uint32_t kIfTypeLoopback = 24;
constexpr uint32_t kIfTypeOther = 1;
constexpr uint32_t kAdapterNoMulticast = 0x10;

// The machine's adapters (getifaddrs, link type from /sys/class/net).
std::vector<AdapterInfo> readAdapters();
// Keeps the up, multicast-capable Ethernet and Wi-Fi adapters' IPv4
// networks with a prefix below 32; logs every adapter and network.
std::vector<LocalNetwork> filterLocalNetworks(const std::vector<AdapterInfo>& adapters);
std::vector<LocalNetwork> getLocalInterfaces();

// A UDP socket on port 5353 whose datagrams are read as messages, one
// receive outstanding at a time. Every socket bound to the port is read:
// one left unread would keep what the system queues for it for good.
class MdnsSocket : public std::enable_shared_from_this<MdnsSocket> {
public:
    using Handler = std::function<void(Message&&, std::string&&, uint16_t)>;

    virtual ~MdnsSocket() = default;
    // Posted; an empty handler leaves the socket unread.
    void listen(Handler handler);

protected:
    explicit MdnsSocket(asio::io_context& io);

    asio::io_context& fIo;
    asio::ip::udp::socket fSocket;

private:
    void _listenNow();
    void _handleMessageReceived(const std::error_code& ec, std::size_t bytes);

    std::vector<uint8_t> fBuffer; // kReceiveBufferSize bytes
    asio::ip::udp::endpoint fSender;
    Handler fHandler;
};

// Member of the group: every multicast-DNS message on the link.
class MdnsReceive : public MdnsSocket {
public:
    static std::shared_ptr<MdnsReceive> create(asio::io_context& io, std::error_code& ec);

private:
    explicit MdnsReceive(asio::io_context& io);
    std::error_code bind();
};

// Sends to the group from port 5353 (where peers expect answers to come
// from). It takes no multicast of groups other sockets joined, so what it
// reads is only what a peer sent to this machine alone.
class MdnsSend : public MdnsSocket {
public:
    using Completion = std::function<void(const std::error_code&)>;

    static std::shared_ptr<MdnsSend> create(asio::io_context& io, std::error_code& ec);
    // Throws what Message::toBinary throws; the send itself reports through the completion.
    void sendMessage(const Message& message, Completion completion);

private:
    explicit MdnsSend(asio::io_context& io);
    std::error_code bind();
    void _sendMessageNow(std::shared_ptr<const BinaryMessage> bytes, Completion completion);
    void _handleMessageSent(const std::error_code& ec, std::size_t bytes, const Completion& completion);

    asio::ip::udp::endpoint fDestination;
    asio::ip::udp::endpoint fLocal;
};

} // namespace mdns
