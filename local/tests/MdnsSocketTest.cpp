/*
 * Checks which adapters count as local networks, and how the multicast-DNS receiver treats
 * datagrams around its size limits. The first test passes made-up adapters to the filter and needs
 * no network. The second sends real UDP datagrams over loopback in a private namespace and is
 * skipped when none can be made. Both judge partly by log lines, so the wording of those lines is
 * part of what is tested.
 */
#include "vrnlocal/mdns/MdnsSocket.h"

#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/NetNamespace.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

using namespace mdns;
using namespace std::chrono_literals;
using namespace testsupport;

// Only wlan0 passes. The others are turned down for, in order, the loopback type, an operational
// status of 2, the no-multicast flag, a /32 prefix and an IPv6 address.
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
    // The adapters that are turned down are logged too, hence six lines here against one "Network
    // Found".
    EXPECT_EQ(log.count("AdapterName:"), 6);
    EXPECT_TRUE(log.has("AdapterName:lo FriendlyName:lo Description:lo IfType=24 OperStatus=1"));
}

// Each datagram is either read or dropped with its line, and receiving goes
// on after either: every case waits for one of the two before the next.
TEST(MdnsSocketTest, DatagramSizesInAPrivateNamespace)
{
    NetnsPair net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns to make private networks";
    LogCapture log;
    // Network namespaces belong to threads on Linux, so the sockets below are made through
    // io.run() to land in this one and not in the test thread's.
    IoThread io(net.a());
    ASSERT_TRUE(io.entered());
    // Filled by the listen handler, which holds a reference to it; the receiver is therefore reset
    // before this goes out of scope. The loop below looks only at how many entries there are, not
    // at their values.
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
            // 12 bytes is the length of a DNS header. Byte 2 is the first flags byte, where 0x84
            // sets the response and authoritative bits; the record counts stay zero.
            if (size >= 12) {
                datagram[2] = 0x84; // a response without records, padded
            }
            s.send_to(asio::buffer(datagram), asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), kMdnsPort));
            return 0;
        });
    };
    // What became of each datagram: "read", or the line it was dropped with.
    const std::vector<std::pair<std::size_t, std::string>> cases = {{11, "bytes_recvd<12"},
                                                                    {12, "read"},
                                                                    {1023, "read"},
                                                                    {1024, "bytes_recvd>1024"},
                                                                    {1025, "bytes_recvd>1024"},
                                                                    {9000, "bytes_recvd>1024"},
                                                                    {1023, "read"}};
    auto lines = [&](const std::string& prefix) {
        return log.count("MDNSSocket::_handleMessageReceived " + prefix, "Mdns");
    };
    std::vector<std::pair<std::size_t, std::string>> outcomes;
    // The trace lines also reach standard output; failures are reported once it is given back.
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        const std::size_t size = c.first;
        // Counts are taken before sending and compared as differences, since sizes and drop lines
        // recur. The second 1023, for example, starts with one "message 1023 bytes" line already
        // logged and must bring it to two.
        const std::size_t read = answers.size();
        const int longs = lines("bytes_recvd>1024"), shorts = lines("bytes_recvd<12");
        const int reads = lines("message " + std::to_string(size) + " bytes");
        send(size);
        // The result is not checked: after a timeout no count has moved, and the outcome becomes
        // "nothing".
        waitFor(
            [&] {
                return answers.size() > read || lines("bytes_recvd>1024") > longs || lines("bytes_recvd<12") > shorts;
            },
            60s);
        std::string outcome;
        // A read needs both signs, exactly one handler call and exactly one log line with this
        // size.
        if (answers.size() == read + 1 && lines("message " + std::to_string(size) + " bytes") == reads + 1)
            outcome += "read";
        // Outcomes are appended, so a datagram both read and dropped gives "readbytes_recvd>1024",
        // which equals no expected case.
        if (lines("bytes_recvd>1024") > longs)
            outcome += "bytes_recvd>1024";
        if (lines("bytes_recvd<12") > shorts)
            outcome += "bytes_recvd<12";
        outcomes.emplace_back(size, outcome.empty() ? "nothing" : outcome);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcomes, cases);
    // Reset on the io thread, where the receiver was created, and while that thread is still
    // running.
    io.run([&] {
        receive.reset();
        return 0;
    });
}
