// Multicast-DNS publishing and browsing. Everything that sends to the group
// runs inside network namespaces made here (a veth pair with a multicast
// route in each), never on the machine's own interfaces.
#include "vrnlocal/mdns/MdnsManager.h"

#include <testsupport/Files.h>
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/NetNamespace.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

using namespace mdns;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

#define REQUIRE_NETNS(pair)                                                                                            \
    if (!(pair).ready())                                                                                               \
        GTEST_SKIP() << "needs root and ip netns to make private networks";

std::future<int> background(const std::string& command)
{
    return std::async(std::launch::async, [command]() { return std::system(command.c_str()); });
}

std::string python() { return haveCommand("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

bool haveZeroconf() { return std::system((python() + " -c 'import zeroconf' >/dev/null 2>&1").c_str()) == 0; }

const char* kKeys[] = {"uuid=6f1c2a",  "version=3.0.6",          "opaque=0A1B",
                       "gameStatus=1", "expectedPlayers=u1;u2;", "platform=generic"};

std::string keysArgs()
{
    std::string s;
    for (const char* k : kKeys)
        s += std::string(" '") + k + "'";
    return s;
}

MdnsPublishInfo publication(uint16_t port)
{
    MdnsPublishInfo p;
    p.name = "0abcdefghijkl";
    p.port = port;
    p.displayName = "Alice";
    p.txt = {{"uuid", "6f1c2a"}, {"platform", "generic"}};
    return p;
}

} // namespace

TEST(MdnsManagerTest, BrowsingWithoutNetworkReportsNetworkDown)
{
    LogCapture log;
    IoThread io;
    auto manager = MdnsManagerGeneric::create(io.io(), "kv2vornhale");
    manager->setInterfaceProviderForTesting([] { return std::vector<LocalNetwork>{}; });
    Events<std::error_code> errors;
    manager->setBrowseHandlers({}, {}, [&](const std::error_code& ec) { errors.push(ec); });
    manager->setMode(kModeBrowsing);
    ASSERT_TRUE(errors.waitSize(1));
    EXPECT_EQ(errors.items()[0], std::errc::network_down);
    EXPECT_EQ(errors.items()[0].category(), std::system_category());
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(log.has("MdnsManagerGeneric::sendQuery: "));
    io.run([&] {
        manager.reset();
        return 0;
    });
}

TEST(MdnsManagerTest, ResponsesAreReadIntoHostsAndGoodbyes)
{
    IoThread io;
    auto manager = MdnsManagerGeneric::create(io.io(), "kv2vornhale");
    manager->setInterfaceProviderForTesting([] {
        return std::vector<LocalNetwork>{{asio::ip::make_address_v4("192.168.1.20"), 24}};
    });
    Events<MdnsAddedInfo> added;
    Events<std::string> removed;
    manager->setBrowseHandlers([&](const MdnsAddedInfo& i) { added.push(i); },
                               [&](const MdnsRemovedInfo& i) { removed.push(i.name); }, {});
    MdnsPublishInfo p = publication(4242);
    p.txt = {{"uuid", "a=b=c"}, {"platform", "generic"}};
    const auto addresses = {asio::ip::make_address_v4("192.168.1.7"), asio::ip::make_address_v4("10.9.9.9"),
                            asio::ip::make_address_v4("192.168.1.7")};
    Message announcement = makeAnnouncement("kv2vornhale", p, addresses);
    announcement.answers[0].strings.push_back("noEquals");
    // Names of a peer may differ in case; they are still ours.
    announcement.answers[2].name = makeName({"_KV2VORNHALE", "_tcp", "LOCAL"});
    Message goodbye = makeGoodbye("kv2vornhale", p);
    Message noSrv({HeaderFlag::QR});
    noSrv.addAnswers({announcement.answers[2]});
    io.run([&] {
        manager->handleMessage(Message(announcement), "192.168.1.7", 5353);
        manager->handleMessage(Message(noSrv), "192.168.1.7", 5353);
        manager->handleMessage(Message(goodbye), "192.168.1.7", 5353);
        return 0;
    });
    ASSERT_EQ(added.size(), 2u);
    const MdnsAddedInfo full = added.items()[0];
    EXPECT_EQ(full.name, "0abcdefghijkl");
    EXPECT_EQ(full.port, 4242);
    EXPECT_EQ(full.displayName, "Alice");
    // Only addresses on a local network are kept, each once.
    EXPECT_EQ(full.addresses, (std::vector<asio::ip::address_v4>{asio::ip::make_address_v4("192.168.1.7")}));
    EXPECT_EQ(full.txt, (TxtPairs{{"uuid", "a=b=c"}, {"platform", "generic"}}));
    const MdnsAddedInfo bare = added.items()[1];
    EXPECT_EQ(bare.port, 0);
    EXPECT_TRUE(bare.addresses.empty() && bare.txt.empty() && bare.displayName.empty());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.items()[0], "0abcdefghijkl");
    io.run([&] {
        manager.reset();
        return 0;
    });
}

TEST(MdnsManagerTest, HostsExpireWithTheirTtl)
{
    IoThread io;
    auto manager = MdnsManagerGeneric::create(io.io(), "kv2vornhale");
    manager->setTimeUnitForTesting(10ms); // a TTL "second" lasts 10 ms here
    manager->setInterfaceProviderForTesting([] { return std::vector<LocalNetwork>{}; });
    Events<std::string> added, removed;
    manager->setBrowseHandlers([&](const MdnsAddedInfo& i) { added.push(i.name); },
                               [&](const MdnsRemovedInfo& i) { removed.push(i.name); }, {});
    Message response = makeAnnouncement("kv2vornhale", publication(1), {});
    response.answers[2].ttl = 20; // 200 ms here
    const auto start = std::chrono::steady_clock::now();
    io.run([&] {
        manager->handleMessage(Message(response), "10.0.0.1", 5353);
        return 0;
    });
    ASSERT_TRUE(removed.waitSize(1, 3000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
    EXPECT_EQ(removed.items()[0], "0abcdefghijkl");
    EXPECT_EQ(added.size(), 1u);
    io.run([&] {
        manager.reset();
        return 0;
    });
}

TEST(MdnsDiscoveryTest, TwoManagersFindEachOtherAcrossNamespaces)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    LogCapture log;
    IoThread hostIo(net.a()), browserIo(net.b());
    ASSERT_TRUE(hostIo.entered() && browserIo.entered());
    auto host = hostIo.run([&] { return MdnsManagerGeneric::create(hostIo.io(), "kv2vornhale"); });
    auto browser = browserIo.run([&] { return MdnsManagerGeneric::create(browserIo.io(), "kv2vornhale"); });
    host->setTimeUnitForTesting(100ms);
    Events<MdnsAddedInfo> added;
    Events<std::string> removed;
    browser->setBrowseHandlers([&](const MdnsAddedInfo& i) { added.push(i); },
                               [&](const MdnsRemovedInfo& i) { removed.push(i.name); }, {});
    host->setPublication(publication(4321), {});
    host->setMode(kModePublishing);
    browser->setMode(kModeBrowsing);
    ASSERT_TRUE(added.waitSize(1, 5000ms));
    const auto found = added.items()[0];
    EXPECT_EQ(found.name, "0abcdefghijkl");
    EXPECT_EQ(found.port, 4321);
    EXPECT_EQ(found.displayName, "Alice");
    ASSERT_EQ(found.addresses.size(), 1u);
    EXPECT_EQ(found.addresses[0].to_string(), net.addrA());
    EXPECT_EQ(found.txt, publication(4321).txt);
    EXPECT_TRUE(log.has("Network Found: " + net.addrA() + "/24"));
    EXPECT_TRUE(log.has("MdnsManagerGeneric::sendResponse: up : 0", "Mdns"));

    // Withdrawing: one more announcement, then the goodbye one unit later.
    host->setMode(kModeNone);
    ASSERT_TRUE(removed.waitSize(1, 3000ms));
    EXPECT_EQ(removed.items()[0], "0abcdefghijkl");
    EXPECT_TRUE(log.has("MdnsManagerGeneric::sendResponse: down : 1", "Mdns"));
    hostIo.run([&] {
        host.reset();
        return 0;
    });
    browserIo.run([&] {
        browser.reset();
        return 0;
    });
}

TEST(MdnsDiscoveryTest, AnnouncementScheduleQueriesAndCancelledGoodbyes)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    LogCapture log;
    IoThread io(net.a());
    ASSERT_TRUE(io.entered());
    auto manager = io.run([&] { return MdnsManagerGeneric::create(io.io(), "kv2vornhale"); });
    manager->setTimeUnitForTesting(10ms);
    manager->setPublication(publication(1000), {});
    manager->setMode(kModePublishing);
    // Eight sends at 0, 1, 3, 7, 15, 31, 63 and 127 units.
    ASSERT_TRUE(waitFor([&] { return log.has("MdnsManagerGeneric::sendResponse: up : 7", "Mdns"); }, 4000ms));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.count("MdnsManagerGeneric::sendResponse: up : ", "Mdns"), 8);
    EXPECT_FALSE(log.has("MdnsManagerGeneric::sendResponse: up : 8", "Mdns"));

    // A query for the service type restarts the schedule; an ANY query does not.
    const Name service = makeServiceType("kv2vornhale");
    Message any(std::vector<HeaderFlag>{});
    any.addQuestions({Question(service, kTypeANY)});
    io.run([&] {
        manager->handleMessage(std::move(any), "10.0.0.9", 5353);
        return 0;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.count("MdnsManagerGeneric::sendResponse: up : 0", "Mdns"), 1);
    Message ptr(std::vector<HeaderFlag>{});
    ptr.addQuestions({Question(makeName({"_KV2vornhale", "_tcp", "local"}), kTypePTR)});
    io.run([&] {
        manager->handleMessage(std::move(ptr), "10.0.0.9", 5353);
        return 0;
    });
    EXPECT_TRUE(waitFor([&] { return log.count("MdnsManagerGeneric::sendResponse: up : 0", "Mdns") == 2; }));

    // Stopping and publishing again within the first unit: no goodbye is sent.
    manager->setTimeUnitForTesting(300ms);
    manager->setMode(kModeNone);
    manager->setMode(kModePublishing);
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(log.has("MdnsManagerGeneric::sendResponse: down : 1", "Mdns"));
    EXPECT_TRUE(log.has("MdnsManagerGeneric::sendResponse timer canceled", "Mdns"));
    io.run([&] {
        manager.reset();
        return 0;
    });
}

TEST(MdnsDiscoveryTest, AnnouncementDecodesCleanlyInTshark)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    if (!haveCommand("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    const std::string pcap = tempPath("announce.pcap");
    const std::string captureLog = tempPath("announce.log");
    auto capture = background("timeout 25 ip netns exec " + net.b() + " tshark -i " + net.vethB() +
                              " -a duration:8 -f 'udp port 5353' -w " + pcap + " >" + captureLog + " 2>&1");
    // tshark can take seconds to start on a busy machine: publish only once it captures.
    ASSERT_TRUE(waitFor([&] { return readFile(captureLog).find("Capturing on") != std::string::npos; }, 15s))
        << readFile(captureLog);
    auto probe =
        background("timeout 20 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " publish 2 0abcdefghijkl 4242 Alice" +
                   keysArgs() + " >/dev/null 2>&1");
    ASSERT_EQ(probe.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(capture.wait_for(30s), std::future_status::ready);
    const std::string decoded = tempPath("announce.txt");
    ASSERT_EQ(std::system(("timeout 20 tshark -r " + pcap + " -V -Y mdns > " + decoded + " 2>&1").c_str()), 0);
    const std::string text = readFile(decoded);
    std::remove(pcap.c_str());
    std::remove(decoded.c_str());
    std::remove(captureLog.c_str());
    EXPECT_EQ(text.find("Malformed"), std::string::npos) << text.substr(0, 4000);
    EXPECT_EQ(text.find("[Expert Info (Error"), std::string::npos) << text.substr(0, 4000);
    EXPECT_NE(text.find("0abcdefghijkl._kv2vornhale._tcp.local: type SRV"), std::string::npos) << text.substr(0, 4000);
    EXPECT_NE(text.find("Port: 4242"), std::string::npos);
    EXPECT_NE(text.find("_kv2vornhale._tcp.local: type PTR"), std::string::npos);
    EXPECT_NE(text.find("type NSEC"), std::string::npos);
    for (const char* k : kKeys)
        EXPECT_NE(text.find(std::string("TXT: ") + k), std::string::npos) << k;
    EXPECT_NE(text.find("TXT: _d=Alice"), std::string::npos);
    EXPECT_NE(text.find("Address: " + net.addrA()), std::string::npos) << text.substr(0, 6000);
    // The goodbye: the service pointer with TTL 0.
    EXPECT_NE(text.find("Time to live: 0"), std::string::npos);
}

TEST(MdnsDiscoveryTest, ZeroconfFindsOurAnnouncement)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    if (!haveZeroconf())
        GTEST_SKIP() << "python3-zeroconf is not installed";
    const std::string out = tempPath("zc-browse.txt");
    auto browse = background("timeout 20 ip netns exec " + net.b() + " " + python() +
                             " " KV_TEST_SOURCE_DIR "/tests/discovery/zc_browse.py 5 > " + out + " 2>&1");
    std::this_thread::sleep_for(1000ms);
    auto probe =
        background("timeout 20 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " publish 3 0abcdefghijkl 4242 Alice" +
                   keysArgs() + " >/dev/null 2>&1");
    ASSERT_EQ(probe.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(browse.wait_for(30s), std::future_status::ready);
    const std::string text = readFile(out);
    std::remove(out.c_str());
    const std::string expected = "FOUND 0abcdefghijkl._kv2vornhale._tcp.local. 4242 " + net.addrA() +
                                 " _d=Alice expectedPlayers=u1;u2; gameStatus=1 opaque=0A1B platform=generic "
                                 "uuid=6f1c2a version=3.0.6";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(MdnsDiscoveryTest, OurBrowserFindsAZeroconfService)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    if (!haveZeroconf())
        GTEST_SKIP() << "python3-zeroconf is not installed";
    const std::string out = tempPath("probe-browse.txt");
    auto publish = background("timeout 20 ip netns exec " + net.a() + " " + python() +
                              " " KV_TEST_SOURCE_DIR "/tests/discovery/zc_publish.py 3 zedhost " + net.addrA() +
                              " 4343 uuid=u9 platform=generic _d=Zed >/dev/null 2>&1");
    std::this_thread::sleep_for(300ms);
    auto probe =
        background("timeout 20 ip netns exec " + net.b() + " " LOCAL_MDNS_PROBE " browse 5 > " + out + " 2>&1");
    ASSERT_EQ(publish.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(probe.wait_for(30s), std::future_status::ready);
    const std::string text = readFile(out);
    std::remove(out.c_str());
    EXPECT_NE(text.find("ADDED zedhost 4343 " + net.addrA() + " d=Zed"), std::string::npos) << text;
    EXPECT_NE(text.find("uuid=u9"), std::string::npos) << text;
    EXPECT_NE(text.find("platform=generic"), std::string::npos) << text;
    // Unregistering sends the goodbye.
    EXPECT_NE(text.find("REMOVED zedhost"), std::string::npos) << text;
}
