/*
 * Runs a transport host, its loopback client and two network clients in one process, and checks
 * who receives which message, how departures are reported and how discovery records are published
 * and listed. Discovery goes through fakes: the test takes what the host published and hands it to
 * the clients itself. Transports are created and released on a single service thread through
 * io.run, and callbacks push into Events on which the test thread waits. A joined game needs a
 * fixed order: the host starts, the clients browse, the host's record is handed over, and then the
 * clients connect.
 */
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalServer.h"

#include "FakeMdns.h"
#include <testsupport/IoThread.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;
using namespace localtest;

namespace {

using Bytes = std::vector<uint8_t>;
Bytes transportBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string transportText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Each client has a discovery fake of its own, so the test decides when that client sees the host.
// The listeners hold a pointer to this object, so it must stay in place while the transport can
// still call them.
struct Client {
    std::shared_ptr<FakeMdns> mdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalClientImpl> transport;
    Events<std::string> received;
    Events<std::error_code> completions;
    Events<int> disconnections;
    std::vector<std::vector<LocalClient::ServerInfo>> reports;

    // Takes every message, asking again after each one.
    void listen()
    {
        // The callback registers again from inside itself, so a registration is never relied on
        // for more than one message.
        transport->setReceiveFromServerListener([this](const Bytes& m) {
            received.push(transportText(m));
            listen();
        });
    }
};

// A transport host and two network clients on one service thread.
struct Game {
    IoThread io;
    std::shared_ptr<FakeMdns> hostMdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalServerImpl> host;
    // Kept so that tests can name the host's own player as the receiver or as the one to leave
    // out.
    std::shared_ptr<LocalPeerID> hostPeer;
    Client c1, c2;
    Events<std::string> hostReceived;
    Events<std::string> hostLeft;
    Events<std::string> loopbackReceived;

    Game()
    {
        // The tests count on run returning only when the lambda is done: the lambdas capture
        // locals by reference, and some results are read straight afterwards.
        io.run([&] {
            auto factory = LocalFactory::create(1, hostMdns);
            host = LocalServerImpl::create(io.io(), factory);
            hostPeer = factory->createPeerID("Host");
            host->setPeerID(hostPeer);
            host->setServiceName("kv2vornhale");
            // The platform given here is deliberately not the one this transport publishes; the
            // first test expects "generic" in its place.
            host->setDiscoveryInfo({{"uuid", "game-1"}, {"platform", "apple"}});
            host->setReceiveFromClientListener([this](const Bytes& m, std::shared_ptr<LocalPeerID> from) {
                hostReceived.push(from->getDisplayName() + ":" + transportText(m));
            });
            host->setClientDisconnectedListener(
                [this](std::shared_ptr<LocalPeerID> p) { hostLeft.push(p->getDisplayName()); });
            for (Client* c : {&c1, &c2}) {
                c->transport = LocalClientImpl::create(io.io(), LocalFactory::create(1, c->mdns), "kv2vornhale",
                                                       c == &c1 ? "One" : "Two");
                c->transport->setAvailableChangeListener([c](const std::vector<LocalClient::ServerInfo>& l,
                                                             const std::error_code&) { c->reports.push_back(l); });
                c->transport->setDisconnectedListener([c] { c->disconnections.push(1); });
            }
            return 0;
        });
    }
    // The transports are released on the thread that serves them, clients before host, and only
    // then is that thread stopped. Stopped earlier, it could no longer run the lambda that
    // releases them.
    ~Game()
    {
        io.run([&] {
            c1.transport.reset();
            c2.transport.reset();
            host.reset();
            return 0;
        });
        io.stop();
    }

    void startAndJoin()
    {
        io.run([&] {
            host->start({});
            c1.transport->startBrowsing();
            c2.transport->startBrowsing();
            return 0;
        });
        std::this_thread::sleep_for(20ms);
        io.run([&] {
            // The host's published record is read once and given to both fakes. This loop has to
            // end before the next one, which takes the front of each client's server list and
            // needs an entry there.
            mdns::MdnsAddedInfo info = hostMdns->seenOnLoopback();
            for (Client* c : {&c1, &c2}) {
                std::lock_guard<std::mutex> lock(c->mdns->fMutex);
                c->mdns->onAdded(info);
            }
            for (Client* c : {&c1, &c2}) {
                c->transport->connectToServer(c->transport->servers().front().peerID,
                                              [c](const std::error_code& ec) { c->completions.push(ec); });
                // Asks for messages as soon as the connection is under way, so the tests need no
                // separate step before the host sends.
                c->listen();
            }
            return 0;
        });
        ASSERT_TRUE(c1.completions.waitSize(1) && c2.completions.waitSize(1));
        // A client's completion does not tell that the host has already entered it, so the host's
        // own count is waited for as well.
        ASSERT_TRUE(waitFor([&] { return host->clients().size() == 2; }));
    }

    // Works like Client::listen, but for the host's own player, whose messages come through the
    // loopback client. Tests that want to register by hand leave it out.
    void listenLoopback()
    {
        host->getLoopbackClient()->setReceiveFromServerListener([this](const Bytes& m) {
            loopbackReceived.push(transportText(m));
            listenLoopback();
        });
    }
};

} // namespace

TEST(LocalTransportTest, HostRelaysToClientsAndItsOwnPlayer)
{
    Game g;
    g.startAndJoin();
    EXPECT_FALSE(g.c1.completions.items()[0]);
    // The host's "platform" record names this transport whatever was given.
    EXPECT_EQ(g.host->discoveryInfo().at("platform"), "generic");
    ASSERT_FALSE(g.c1.reports.empty());
    EXPECT_TRUE(g.c1.reports.back().front().compatible);
    EXPECT_EQ(g.c1.reports.back().front().discoveryInfo.at("uuid"), "game-1");

    g.io.run([&] {
        g.listenLoopback();
        auto peers = g.host->clients();
        // The two clients connect at the same time, so their order in clients() is not settled;
        // One is picked by its name.
        auto one = peers[0]->getDisplayName() == "One" ? peers[0] : peers[1];
        g.host->sendDataToAllButOneClient(transportBytes("not for One"), one);
        g.host->sendDataToAllButOneClient(transportBytes("not for Host"), g.hostPeer);
        g.host->sendDataToOneClient(transportBytes("only One"), one);
        // A new id object with another display name but the value of the host's id. It must still
        // reach the loopback client, so ids are matched by value and not by object or name.
        g.host->sendDataToOneClient(
            transportBytes("only Host"),
            LocalPeerIDGeneric::fromValue("another object",
                                          std::static_pointer_cast<LocalPeerIDGeneric>(g.hostPeer)->getValue()));
        g.host->sendDataToAllClients(transportBytes("everyone"));
        return 0;
    });
    ASSERT_TRUE(g.c1.received.waitSize(3));
    ASSERT_TRUE(g.c2.received.waitSize(3));
    ASSERT_TRUE(g.loopbackReceived.waitSize(3));
    // Each receiver gets three of the five messages, in sending order. Two, for example, misses
    // "only One" and "only Host" but gets both of the "not for" messages that don't name it.
    EXPECT_EQ(g.c1.received.items(), (std::vector<std::string>{"not for Host", "only One", "everyone"}));
    EXPECT_EQ(g.c2.received.items(), (std::vector<std::string>{"not for One", "not for Host", "everyone"}));
    EXPECT_EQ(g.loopbackReceived.items(), (std::vector<std::string>{"not for One", "only Host", "everyone"}));

    // Clients and the host's own player reach the host under their own ids.
    g.io.run([&] {
        g.c1.transport->sendDataToServer(transportBytes("hello from one"));
        g.host->getLoopbackClient()->sendDataToServer(transportBytes("hello from host"));
        return 0;
    });
    ASSERT_TRUE(g.hostReceived.waitSize(2));
    auto got = g.hostReceived.items();
    // One message crosses the network and the other the loopback, so either may arrive first.
    // Sorting makes the comparison independent of that.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Host:hello from host", "One:hello from one"}));

    // A client leaving is reported on both sides.
    g.io.run([&] {
        g.c2.transport->disconnect();
        return 0;
    });
    ASSERT_TRUE(g.hostLeft.waitSize(1));
    EXPECT_EQ(g.hostLeft.items()[0], "Two");
    ASSERT_TRUE(g.c2.disconnections.waitSize(1));
    // With Two gone the count is 1 although the host's own player is still there: clients() holds
    // network clients only.
    EXPECT_TRUE(waitFor([&] { return g.host->clients().size() == 1; }));
    g.io.run([&] {
        // The host's own player leaves through the same listener as a network client, so its name
        // becomes the second entry.
        g.host->getLoopbackClient()->disconnect();
        return 0;
    });
    ASSERT_TRUE(g.hostLeft.waitSize(2));
    EXPECT_EQ(g.hostLeft.items()[1], "Host");
}

TEST(LocalTransportTest, SendingBeforeStartAndRepublishing)
{
    Game g;
    g.io.run([&] {
        auto ec = g.host->sendDataToAllButOneClient(transportBytes("x"), g.hostPeer);
        EXPECT_EQ(ec, make_local_error_code(kLocalServerNotStarted));
        EXPECT_EQ(ec.message(), "Unknow Error code");
        // Before the start a change to the discovery records is dropped and no advertizer is
        // created for it.
        g.host->modifyDiscovery({{"ignored", "1"}}); // before start: nothing
        EXPECT_EQ(g.host->advertizer(), nullptr);
        g.host->start({});
        g.host->modifyDiscovery({{"opaque", "AB"}});
        // Each call replaces the additions of the one before but keeps the base records: "opaque"
        // is gone from the final set, while "uuid" and "platform" remain beside "gameStatus".
        g.host->modifyDiscovery({{"gameStatus", "2"}});
        return 0;
    });
    // The publication is shared with the service thread, hence the lock. Declared after g, it is
    // released before Game's destructor lets go of the host.
    std::lock_guard<std::mutex> lock(g.hostMdns->fMutex);
    const auto& txt = g.hostMdns->publication.txt;
    EXPECT_EQ(txt, (mdns::TxtPairs{{"gameStatus", "2"}, {"platform", "generic"}, {"uuid", "game-1"}}));
}

TEST(LocalTransportTest, LoopbackQueuesMessagesUntilAsked)
{
    Game g;
    auto loopback = g.host->getLoopbackClient();
    Events<std::string> got;
    g.io.run([&] {
        // Nobody has asked for messages yet, and the host has not been started, so these three
        // have to wait in the loopback client.
        for (const char* m : {"a", "b", "c"})
            g.host->sendDataToLoopbackClient(transportBytes(m));
        return 0;
    });
    std::function<void(const Bytes&)> take = [&](const Bytes& m) { got.push(transportText(m)); };
    // Registers once per queued message and waits for it to arrive before asking for the next.
    for (int i = 0; i < 3; ++i) {
        loopback->setReceiveFromServerListener(take);
        ASSERT_TRUE(got.waitSize(i + 1));
    }
    // Registered with nothing left in the queue. Both "d" and "e" then arrive through this one
    // registration, with no further call in between.
    loopback->setReceiveFromServerListener(take);
    std::this_thread::sleep_for(20ms);
    g.io.run([&] {
        g.host->sendDataToLoopbackClient(transportBytes("d"));
        g.host->sendDataToLoopbackClient(transportBytes("e"));
        return 0;
    });
    ASSERT_TRUE(got.waitSize(5));
    EXPECT_EQ(got.items(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    Events<std::error_code> done;
    Events<std::size_t> listed;
    // The loopback client has no connection to make, so it completes without an error even for an
    // id with a name that is not the host's, and its server list has exactly one entry.
    loopback->connectToServer(LocalPeerIDGeneric::fromValue("someone else", 1),
                              [&](const std::error_code& ec) { done.push(ec); });
    loopback->setAvailableChangeListener(
        [&](const std::vector<LocalClient::ServerInfo>& l, const std::error_code&) { listed.push(l.size()); });
    ASSERT_TRUE(done.waitSize(1) && listed.waitSize(1));
    EXPECT_FALSE(done.items()[0]);
    EXPECT_EQ(listed.items()[0], 1u);
}

TEST(LocalTransportTest, ClientListsHostsByPlatform)
{
    Game g;
    auto& c = g.c1;
    // Calls the discovery callbacks directly, so no network or fake is involved and the reports
    // can be read as soon as run returns.
    g.io.run([&] {
        auto a = LocalPeerIDGeneric::fromValue("A", 1), b = LocalPeerIDGeneric::fromValue("B", 2);
        c.transport->onPeerAdded(a, {{"uuid", "1"}});                   // no platform: ignored
        c.transport->onPeerAdded(a, {{"uuid", "1"}, {"platform", ""}}); // empty: ignored
        c.transport->onPeerAdded(a, {{"uuid", "1"}, {"platform", "generic"}});
        c.transport->onPeerAdded(b, {{"uuid", "2"}, {"platform", "apple"}});
        c.transport->onPeerAdded(LocalPeerIDGeneric::fromValue("A again", 1),
                                 {{"uuid", "1b"}, {"platform", "generic"}});
        c.transport->onPeerRemoved(LocalPeerIDGeneric::fromValue("unknown", 9));
        return 0;
    });
    // The two calls without a usable platform give no report. Value 1 comes back as "A again": the
    // old entry goes and the new one stands after B, leaving two hosts and not three. Removing the
    // unknown value 9 takes nothing away.
    ASSERT_EQ(c.reports.size(), 4u);
    const auto& list = c.reports[3];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].peerID->getDisplayName(), "B");
    // A host of another platform is still listed, but marked as not compatible.
    EXPECT_FALSE(list[0].compatible);
    EXPECT_EQ(list[1].peerID->getDisplayName(), "A again");
    EXPECT_EQ(list[1].discoveryInfo.at("uuid"), "1b");
    EXPECT_TRUE(list[1].compatible);
}

// The host is never started and the id was never discovered. The caller must still get its
// completion, with an error, rather than wait for ever.
TEST(LocalTransportTest, FailedConnectionCompletesWithNotConnected)
{
    Game g;
    g.io.run([&] {
        g.c1.transport->connectToServer(LocalPeerIDGeneric::fromValue("Nowhere", 5),
                                        [&](const std::error_code& ec) { g.c1.completions.push(ec); });
        return 0;
    });
    ASSERT_TRUE(g.c1.completions.waitSize(1, 4000ms));
    EXPECT_EQ(g.c1.completions.items()[0], make_local_error_code(kLocalNotConnected));
}
