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

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <vector>

using namespace mdns;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

#define REQUIRE_NETNS(pair)                                                                                            \
    if (!(pair).ready())                                                                                               \
        GTEST_SKIP() << "needs root and ip netns to make private networks";
#define REQUIRE_NETNS_AND_ZEROCONF(pair)                                                                               \
    REQUIRE_NETNS(pair)                                                                                                \
    if (!haveZeroconf())                                                                                               \
        GTEST_SKIP() << "python3-zeroconf is not installed";

// Outside tools of one test, each a shell command in the background. The
// tools wait for events, not for fixed times: publishers stay until the stop
// file appears, captures until they are interrupted. When the test ends, even
// half-way, the stop file is made and the captures are interrupted before
// the tools are waited for.
class Tools {
public:
    ~Tools()
    {
        stop();
        for (auto& t : _running)
            t.done.wait();
    }

    std::string file(const std::string& name) const { return _dir.file(name); }
    std::string stopFile() const { return _dir.file("stop"); }

    // `interruptible`: stop() sends it SIGINT; the command must end by exec'ing the tool.
    void start(const std::string& command, bool interruptible = false)
    {
        Tool t;
        std::string line = command;
        if (interruptible) {
            t.pidFile = _dir.file("pid" + std::to_string(_running.size()));
            line = "echo $$ > " + t.pidFile + "; exec " + command;
        }
        t.done = std::async(std::launch::async, [line]() { return std::system(line.c_str()); });
        _running.push_back(std::move(t));
    }

    void stop()
    {
        writeFile(stopFile(), "");
        for (auto& t : _running) {
            if (t.pidFile.empty() || t.done.wait_for(0s) == std::future_status::ready)
                continue;
            waitFor([&] { return !readFile(t.pidFile).empty(); }, 60s);
            const int pid = std::atoi(readFile(t.pidFile).c_str());
            if (pid > 1)
                ::kill(pid, SIGINT);
        }
    }

    // Whether every tool ended within the limit.
    bool finished(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (auto& t : _running)
            if (t.done.wait_until(end) != std::future_status::ready)
                return false;
        return true;
    }

private:
    struct Tool {
        std::future<int> done;
        std::string pidFile;
    };
    TempDir _dir;
    std::vector<Tool> _running;
};

// Waits until the file holds the text; tools start slowly on a busy machine.
bool waitForText(const std::string& path, const std::string& text)
{
    return waitFor([&] { return readFile(path).find(text) != std::string::npos; }, 60s);
}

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
    ASSERT_TRUE(added.waitSize(1, 30s));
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
    ASSERT_TRUE(removed.waitSize(1, 30s));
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
    ASSERT_TRUE(waitFor([&] { return log.has("MdnsManagerGeneric::sendResponse: up : 7", "Mdns"); }, 30s));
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
    EXPECT_TRUE(waitFor([&] { return log.count("MdnsManagerGeneric::sendResponse: up : 0", "Mdns") == 2; }, 30s));

    // Stopping and publishing again within the first unit: no goodbye is sent.
    // Both changes are queued from the manager's own thread, so nothing can run between them.
    manager->setTimeUnitForTesting(300ms);
    io.run([&] {
        manager->setMode(kModeNone);
        manager->setMode(kModePublishing);
        return 0;
    });
    EXPECT_TRUE(waitFor([&] { return log.has("MdnsManagerGeneric::sendResponse timer canceled", "Mdns"); }, 30s));
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(log.has("MdnsManagerGeneric::sendResponse: down : 1", "Mdns"));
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
    Tools tools;
    const std::string decoded = tools.file("announce.txt");
    const std::string captureLog = tools.file("capture.log");
    // Decoded as it arrives (-l flushes each packet); captures until interrupted.
    tools.start("timeout -s INT 120 ip netns exec " + net.b() + " tshark -l -i " + net.vethB() +
                    " -f 'udp port 5353' -V -Y mdns >" + decoded + " 2>" + captureLog,
                true);
    // tshark can take seconds to start on a busy machine: publish only once it captures.
    ASSERT_TRUE(waitForText(captureLog, "Capturing on")) << readFile(captureLog);
    tools.start("timeout 120 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " publish 2 0abcdefghijkl 4242 Alice" +
                keysArgs() + " >" + tools.file("probe.txt") + " 2>&1");
    // The goodbye, the service pointer with TTL 0, comes last.
    EXPECT_TRUE(waitForText(decoded, "Time to live: 0")) << readFile(tools.file("probe.txt"));
    tools.stop();
    ASSERT_TRUE(tools.finished(120s));
    const std::string text = readFile(decoded);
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
}

TEST(MdnsDiscoveryTest, ZeroconfFindsOurAnnouncement)
{
    NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Tools tools;
    const std::string out = tools.file("zc-browse.txt");
    // The browser ends once it has found and resolved a host.
    tools.start("timeout 120 ip netns exec " + net.b() + " " + python() +
                " " KV_TEST_SOURCE_DIR "/tests/discovery/zc_browse.py 90 > " + out + " 2>&1");
    ASSERT_TRUE(waitForText(out, "BROWSING")) << readFile(out);
    tools.start("timeout 120 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " --stop-file " + tools.stopFile() +
                " publish 90 0abcdefghijkl 4242 Alice" + keysArgs() + " >" + tools.file("probe.txt") + " 2>&1");
    EXPECT_TRUE(waitForText(out, "FOUND")) << readFile(out) << readFile(tools.file("probe.txt"));
    tools.stop();
    ASSERT_TRUE(tools.finished(120s));
    const std::string text = readFile(out);
    const std::string expected = "FOUND 0abcdefghijkl._kv2vornhale._tcp.local. 4242 " + net.addrA() +
                                 " _d=Alice expectedPlayers=u1;u2; gameStatus=1 opaque=0A1B platform=generic "
                                 "uuid=6f1c2a version=3.0.6";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

namespace {

// Our browser in b (it ends by itself once it has seen a host removed),
// then python3-zeroconf publishing "zedhost" from a until the stop file
// appears: `launch` runs the publisher's command line in a, `options` go
// before its arguments. Succeeds once the browser has found it.
::testing::AssertionResult browseAPublishedZed(Tools& tools, NetnsPair& net, const std::string& launch,
                                               const std::string& options, const std::string& properties)
{
    const std::string out = tools.file("probe-browse.txt");
    tools.start("timeout 120 ip netns exec " + net.b() + " " LOCAL_MDNS_PROBE " browse 90 > " + out + " 2>&1");
    if (!waitForText(out, "BROWSING"))
        return ::testing::AssertionFailure() << readFile(out);
    tools.start(launch + " " + python() + " " KV_TEST_SOURCE_DIR "/tests/discovery/zc_publish.py " + options +
                tools.stopFile() + " zedhost " + net.addrA() + " 4343 " + properties + " >" +
                tools.file("zc-publish.txt") + " 2>&1");
    if (!waitForText(out, "ADDED zedhost"))
        return ::testing::AssertionFailure() << readFile(out) << readFile(tools.file("zc-publish.txt"));
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(MdnsDiscoveryTest, OurBrowserFindsAZeroconfService)
{
    NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Tools tools;
    const std::string out = tools.file("probe-browse.txt");
    const std::string publishLog = tools.file("zc-publish.txt");
    ASSERT_TRUE(
        browseAPublishedZed(tools, net, "timeout 120 ip netns exec " + net.a(), "", "uuid=u9 platform=generic _d=Zed"));
    // Unregistering sends the goodbye.
    tools.stop();
    EXPECT_TRUE(waitForText(out, "REMOVED zedhost")) << readFile(out) << readFile(publishLog);
    ASSERT_TRUE(tools.finished(120s));
    const std::string text = readFile(out);
    EXPECT_NE(text.find("ADDED zedhost 4343 " + net.addrA() + " d=Zed"), std::string::npos) << text;
    EXPECT_NE(text.find("uuid=u9"), std::string::npos) << text;
    EXPECT_NE(text.find("platform=generic"), std::string::npos) << text;
    EXPECT_LT(text.find("ADDED zedhost"), text.find("REMOVED zedhost")) << text;
}

// A publisher that dies says no goodbye: its game goes once its records
// outlive their TTL without a refresh.
TEST(MdnsDiscoveryTest, OurBrowserDropsAServiceWhoseRecordsOutliveTheirTtl)
{
    NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Tools tools;
    const std::string out = tools.file("probe-browse.txt");
    const std::string publishLog = tools.file("zc-publish.txt");
    const std::string pidFile = tools.file("publisher.pid");
    // Exec'd all the way down, so the pid is python's (its own limit ends it at the latest).
    ASSERT_TRUE(browseAPublishedZed(tools, net, "echo $$ > " + pidFile + "; exec ip netns exec " + net.a(), "--ttl=3 ",
                                    "uuid=u9 _d=Zed"));
    const int pid = std::atoi(readFile(pidFile).c_str());
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(waitForText(out, "REMOVED zedhost")) << readFile(out) << readFile(publishLog);
    EXPECT_EQ(readFile(publishLog).find("UNREGISTERED"), std::string::npos) << "it said goodbye";
    ASSERT_TRUE(tools.finished(120s));
}

// Standard browsers list what a link offers by the DNS-SD service-type
// enumeration; ours answers it while a game is published, also long after
// its announcements (which name the type too) have stopped.
TEST(MdnsDiscoveryTest, ZeroconfListsOurServiceTypeByTheEnumeration)
{
    NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Tools tools;
    // A schedule "second" of 10 ms: the eight announcements are over within 1.3 s.
    tools.start("timeout 120 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " --verbose --unit-ms 10 --stop-file " +
                tools.stopFile() + " publish 90 0abcdefghijkl 4242 Alice" + keysArgs() + " >" +
                tools.file("probe.txt") + " 2>&1");
    ASSERT_TRUE(waitForText(tools.file("probe.txt"), "MdnsManagerGeneric::sendResponse OK: 7"))
        << readFile(tools.file("probe.txt"));
    const std::string out = tools.file("zc-types.txt");
    tools.start("timeout 120 ip netns exec " + net.b() + " " + python() +
                " " KV_TEST_SOURCE_DIR "/tests/discovery/zc_types.py 60 > " + out + " 2>&1");
    EXPECT_TRUE(waitFor([&] { return readFile(out).find("FOUND _kv2vornhale._tcp.local.") != std::string::npos; }, 90s))
        << readFile(out);
    tools.stop();
    ASSERT_TRUE(tools.finished(120s));
}

namespace {

// The receive queues of the UDP sockets on the multicast-DNS port of a
// namespace, as ss(8) shows them.
std::vector<long> mdnsReceiveQueues(const std::string& netns)
{
    std::string out;
    runCommand("ip netns exec " + netns + " ss -uanH 'sport = :5353'", &out);
    std::vector<long> queues;
    std::istringstream lines(out);
    std::string state;
    long queue = 0;
    std::string rest;
    while (lines >> state >> queue && std::getline(lines, rest))
        queues.push_back(queue);
    return queues;
}

} // namespace

// Both sockets on port 5353 are read: neither keeps what arrives for it
// queued for good (the system hands every group message to each of them).
TEST(MdnsDiscoveryTest, NoSocketOnTheMdnsPortKeepsAQueue)
{
    NetnsPair net;
    REQUIRE_NETNS(net);
    if (!haveCommand("ss"))
        GTEST_SKIP() << "ss is not installed";
    Tools tools;
    tools.start("timeout 120 ip netns exec " + net.a() + " " LOCAL_MDNS_PROBE " --stop-file " + tools.stopFile() +
                " publish 90 0abcdefghijkl 4242 Alice" + keysArgs() + " >" + tools.file("probe.txt") + " 2>&1");
    ASSERT_TRUE(waitForText(tools.file("probe.txt"), "PUBLISHING")) << readFile(tools.file("probe.txt"));
    // Queries from another machine, answered by announcements the publisher also hears itself.
    const std::string browse = tools.file("browse.txt");
    tools.start("timeout 120 ip netns exec " + net.b() + " " LOCAL_MDNS_PROBE " --stop-file " + tools.stopFile() +
                " browse 90 > " + browse + " 2>&1");
    ASSERT_TRUE(waitForText(browse, "ADDED 0abcdefghijkl")) << readFile(browse);
    std::vector<long> queues;
    EXPECT_TRUE(waitFor(
        [&] {
            queues = mdnsReceiveQueues(net.a());
            return queues.size() == 2 && std::all_of(queues.begin(), queues.end(), [](long q) { return q == 0; });
        },
        30s))
        << [&] {
               std::string text;
               for (long q : queues)
                   text += std::to_string(q) + " ";
               return text;
           }();
    tools.stop();
    ASSERT_TRUE(tools.finished(120s));
}
