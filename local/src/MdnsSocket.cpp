#include "vrnlocal/mdns/MdnsSocket.h"

#include "LocalLog.h"

#include <fstream>

#include <netinet/in.h>

namespace mdns {

const asio::ip::address_v4& mdnsGroup()
{
    static const asio::ip::address_v4 group = asio::ip::make_address_v4("224.0.0.251");
    return group;
}

bool LocalNetwork::contains(const asio::ip::address_v4& other) const
{
    if (prefixLength == 0)
        return true;
    uint32_t mask = prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1);
    return (address.to_uint() & mask) == (other.to_uint() & mask);
}

std::string LocalNetwork::toString() const { return address.to_string() + "/" + std::to_string(prefixLength); }

std::vector<LocalNetwork> filterLocalNetworks(const std::vector<AdapterInfo>& adapters)
{
    std::vector<LocalNetwork> result;
    for (const auto& a : adapters) {
        BOOST_LOG_TRIVIAL(info) << "AdapterName:" << a.name << " FriendlyName:" << a.friendlyName
                                << " Description:" << a.description << " IfType=" << a.ifType
                                << " OperStatus=" << a.operStatus;
        const bool usableType = a.ifType == kIfTypeEthernet || a.ifType == kIfTypeIeee80211;
        if (!usableType || (a.flags & kAdapterNoMulticast) || a.operStatus != 1)
            continue;
        for (const auto& u : a.unicast) {
            if (!u.address.is_v4() || u.prefixLength >= 32)
                continue;
            LocalNetwork net{u.address.to_v4(), u.prefixLength};
            result.push_back(net);
            BOOST_LOG_TRIVIAL(info) << "Network Found: " << net.toString();
        }
    }
    return result;
}

std::vector<LocalNetwork> getLocalInterfaces()
{
    BOOST_LOG_TRIVIAL(info) << "BEGIN: getLocalInterfaces";
    std::vector<LocalNetwork> result = filterLocalNetworks(readAdapters());
    BOOST_LOG_TRIVIAL(info) << "END: getLocalInterfaces";
    return result;
}

// ---------------------------------------------------------------- reading

MdnsSocket::MdnsSocket(asio::io_context& io) : fIo(io), fSocket(io), fBuffer(kReceiveBufferSize) {}

void MdnsSocket::listen(Handler handler)
{
    std::weak_ptr<MdnsSocket> weak = shared_from_this();
    asio::post(fIo, [weak, handler = std::move(handler)]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        self->fHandler = std::move(handler);
        if (self->fHandler)
            self->_listenNow();
    });
}

void MdnsSocket::_listenNow()
{
    LOCAL_MDNS_LOG(trace) << "MDNSSocket::_listenNow for message";
    std::weak_ptr<MdnsSocket> weak = shared_from_this();
    fSocket.async_receive_from(asio::buffer(fBuffer), fSender, [weak](const std::error_code& ec, std::size_t bytes) {
        auto self = weak.lock();
        if (!self)
            return;
        try {
            self->_handleMessageReceived(ec, bytes);
        } catch (const std::exception& e) {
            LOCAL_MDNS_LOG(error) << "mdns::_listenNow" << e.what();
        }
    });
}

void MdnsSocket::_handleMessageReceived(const std::error_code& ec, std::size_t bytes)
{
    if (ec)
        return;
    if (bytes >= kReceiveBufferSize) {
        LOCAL_MDNS_LOG(trace) << "MDNSSocket::_handleMessageReceived bytes_recvd>" << kReceiveBufferSize;
    } else if (bytes < 12) {
        LOCAL_MDNS_LOG(error) << "MDNSSocket::_handleMessageReceived bytes_recvd<12";
    } else {
        LOCAL_MDNS_LOG(trace) << "MDNSSocket::_handleMessageReceived message " << bytes << " bytes";
        Message message = Message::fromBinary(fBuffer.data(), bytes);
        LOCAL_MDNS_LOG(trace) << "MDNSSocket::_handleMessageReceived: " << message.toString();
        if (fHandler) {
            std::string address = fSender.address().to_string();
            uint16_t port = fSender.port();
            // The handler may drop this socket; keep it alive until the loop re-arms.
            auto keep = shared_from_this();
            fHandler(std::move(message), std::move(address), port);
        }
    }
    if (fSocket.is_open())
        _listenNow();
}

// ---------------------------------------------------------------- receive

MdnsReceive::MdnsReceive(asio::io_context& io) : MdnsSocket(io) {}

std::shared_ptr<MdnsReceive> MdnsReceive::create(asio::io_context& io, std::error_code& ec)
{
    std::shared_ptr<MdnsReceive> r(new MdnsReceive(io));
    ec = r->bind();
    if (ec)
        return {};
    return r;
}

std::error_code MdnsReceive::bind()
{
    std::error_code ec;
    fSocket.open(asio::ip::udp::v4(), ec);
    if (ec)
        return ec;
    fSocket.set_option(asio::socket_base::reuse_address(true), ec);
    if (ec)
        return ec;
    fSocket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), kMdnsPort), ec);
    if (ec)
        return ec;
    fSocket.set_option(asio::ip::multicast::join_group(mdnsGroup(), asio::ip::address_v4::any()), ec);
    return ec;
}

// ---------------------------------------------------------------- send

MdnsSend::MdnsSend(asio::io_context& io)
    : MdnsSocket(io), fDestination(mdnsGroup(), kMdnsPort), fLocal(asio::ip::address_v4::any(), kMdnsPort)
{}

std::shared_ptr<MdnsSend> MdnsSend::create(asio::io_context& io, std::error_code& ec)
{
    std::shared_ptr<MdnsSend> s(new MdnsSend(io));
    ec = s->bind();
    if (ec)
        return {};
    return s;
}

std::error_code MdnsSend::bind()
{
    std::error_code ec;
    fSocket.open(asio::ip::udp::v4(), ec);
    if (ec)
        return ec;
    fSocket.set_option(asio::socket_base::reuse_address(true), ec);
#ifdef IP_MULTICAST_ALL
    // Linux hands a socket bound to the port every group any socket joined;
    // the receiving socket already reads those.
    if (!ec)
        fSocket.set_option(asio::detail::socket_option::boolean<IPPROTO_IP, IP_MULTICAST_ALL>(false), ec);
#endif
    if (!ec)
        fSocket.bind(fLocal, ec);
    if (ec)
        LOCAL_MDNS_LOG(error) << "fmDNSSocket.bind " << ec.message();
    return ec;
}

void MdnsSend::sendMessage(const Message& message, Completion completion)
{
    LOCAL_MDNS_LOG(trace) << "MDNSSocket::sendMessage: " << message.toString();
    auto bytes = message.toBinary();
    std::weak_ptr<MdnsSocket> weak = shared_from_this();
    asio::post(fIo, [weak, bytes, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock())
            static_cast<MdnsSend&>(*self)._sendMessageNow(std::move(bytes), std::move(completion));
    });
}

void MdnsSend::_sendMessageNow(std::shared_ptr<const BinaryMessage> bytes, Completion completion)
{
    LOCAL_MDNS_LOG(trace) << "MDNSSocket::_sendMessageNow: " << bytes->size() << " bytes";
    std::weak_ptr<MdnsSocket> weak = shared_from_this();
    fSocket.async_send_to(asio::buffer(*bytes), fDestination,
                          [weak, bytes, completion = std::move(completion)](const std::error_code& ec, std::size_t n) {
                              auto self = weak.lock();
                              if (!self)
                                  return;
                              static_cast<MdnsSend&>(*self)._handleMessageSent(ec, n, completion);
                          });
}

void MdnsSend::_handleMessageSent(const std::error_code& ec, std::size_t bytes, const Completion& completion)
{
    if (completion)
        completion(ec);
    if (ec)
        LOCAL_MDNS_LOG(error) << "MDNSSocket::_handleMessageSent: " << ec.message();
    else
        LOCAL_MDNS_LOG(info) << "MDNSSocket::_handleMessageSent: " << bytes << " bytes transferred";
}

} // namespace mdns
