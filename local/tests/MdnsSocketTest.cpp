#include "vrnlocal/mdns/MdnsSocket.h"

#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/NetNamespace.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

using namespace mdns;
using namespace std::chrono_literals;
using namespace testsupport;

TEST(LocalInterfacesTest, AdapterFilter)
{
    LogCapture log;
    auto adapter = [](const char* name, uint32_t type, uint32_t status, uint32_t flags, const char* address,
                      unsigned prefix) {
        AdapterInfo a;
        a.name = a.friendlyName = a.description = name;
        a.ifType = type;
        a.operStatus = status;
        a.flags = flags;
        a.unicast.push_back({asio::ip::make_address(address), prefix});
        return a;
    };
    const std::vector<AdapterInfo> adapters{
        adapter("wlan0", kIfTypeIeee80211, 1, 0, "192.168.1.20", 24),
        adapter("lo", kIfTypeLoopback, 1, 0, "127.0.0.1", 8),
        adapter("eth1", kIfTypeEthernet, 2, 0, "10.1.0.2", 16),
        adapter("eth2", kIfTypeEthernet, 1, kAdapterNoMulticast, "10.2.0.2", 16),
        adapter("eth3", kIfTypeEthernet, 1, 0, "10.3.0.2", 32),
        adapter("eth4", kIfTypeEthernet, 1, 0, "fe80::1", 64),
    };
    const auto networks = filterLocalNetworks(adapters);
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].toString(), "192.168.1.20/24");
    EXPECT_TRUE(networks[0].contains(asio::ip::make_address_v4("192.168.1.200")));
    EXPECT_FALSE(networks[0].contains(asio::ip::make_address_v4("192.168.2.1")));
    EXPECT_EQ(log.count("Network Found: "), 1);
    EXPECT_TRUE(log.has("Network Found: 192.168.1.20/24"));
    EXPECT_EQ(log.count("AdapterName:"), 6);
    EXPECT_TRUE(log.has("AdapterName:lo FriendlyName:lo Description:lo IfType=24 OperStatus=1"));
}

TEST(MdnsSocketTest, DatagramSizesInAPrivateNamespace)
{
    NetnsPair net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns to make private networks";
    LogCapture log;
    IoThread io(net.a());
    ASSERT_TRUE(io.entered());
    Events<std::size_t> answers;
    auto receive = io.run([&] {
        std::error_code ec;
        auto r = MdnsReceive::create(io.io(), ec);
        EXPECT_FALSE(ec) << ec.message();
        return r;
    });
    ASSERT_TRUE(receive);
    receive->listen([&](Message&& m, std::string&& from, uint16_t) {
        EXPECT_EQ(from, "127.0.0.1");
        answers.push(m.answers.size());
    });
    // A sender in the same namespace, straight to the socket's port.
    auto send = [&](std::size_t size) {
        io.run([&] {
            asio::ip::udp::socket s(io.io(), asio::ip::udp::v4());
            std::vector<uint8_t> datagram(size, 0);
            if (size >= 12) {
                datagram[2] = 0x84; // a response without records, padded
            }
            s.send_to(asio::buffer(datagram), asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), kMdnsPort));
            return 0;
        });
    };
    testing::internal::CaptureStdout();
    send(11);
    send(12);
    send(kMaxDatagramSize);
    send(kMaxDatagramSize + 1);
    send(1023);
    ASSERT_TRUE(answers.waitSize(3));
    std::this_thread::sleep_for(100ms);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(answers.size(), 3u); // 12, 9000 and 1023 bytes; 11 and 9001 dropped
    EXPECT_TRUE(log.has("MDNSSocket::_handleMessageReceived bytes_recvd<12", "Mdns"));
    EXPECT_TRUE(log.has("MDNSSocket::_handleMessageReceived bytes_recvd>9000", "Mdns"));
    EXPECT_TRUE(log.has("MDNSSocket::_handleMessageReceived message 9000 bytes", "Mdns"));
    io.run([&] {
        receive.reset();
        return 0;
    });
}
