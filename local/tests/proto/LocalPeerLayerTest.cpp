#include "vrnlocal/LocalAdvertizer.h"
#include "vrnlocal/LocalBrowser.h"
#include "vrnlocal/LocalFactory.h"
#include "vrnlocal/LocalSession.h"

#include "FakeMdns.h"
#include <localGame.pb.h>
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;
using namespace localtest;

namespace {

using State = std::pair<std::string, LocalSession::SessionState>;

uint16_t closedPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

LocalPeerAddress loopback(uint16_t port)
{
    LocalPeerAddress address;
    address.fAddress = asio::ip::make_address("127.0.0.1");
    address.fPort = port;
    return address;
}

// A host (session plus advertizer over a fake manager) and a client session,
// all on one I/O thread.
struct HostAndClient {
    IoThread io;
    std::shared_ptr<FakeMdns> mdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalFactory> factory = LocalFactory::create(1, mdns);
    std::shared_ptr<LocalPeerID> hostPeer = factory->createPeerID("Host");
    std::shared_ptr<LocalPeerID> clientPeer = factory->createPeerID("Client");
    std::shared_ptr<LocalSessionGeneric> hostSession;
    std::shared_ptr<LocalSessionGeneric> clientSession;
    std::shared_ptr<LocalAdvertizerGeneric> advertizer;
    Events<State> hostStates, clientStates;
    Events<std::string> hostReceived, clientReceived, invitations;
    bool accept = true;

    explicit HostAndClient(std::map<std::string, std::string> records = {})
    {
        io.run([&] {
            hostSession = std::static_pointer_cast<LocalSessionGeneric>(factory->createSession(io.io(), hostPeer));
            clientSession = std::static_pointer_cast<LocalSessionGeneric>(factory->createSession(io.io(), clientPeer));
            advertizer = std::static_pointer_cast<LocalAdvertizerGeneric>(
                factory->createAdvertizer(io.io(), hostPeer, records, "kv2vornhale"));
            hostSession->setStateListener([this](std::shared_ptr<LocalPeerID> p, LocalSession::SessionState s) {
                hostStates.push({p->getDisplayName(), s});
            });
            clientSession->setStateListener([this](std::shared_ptr<LocalPeerID> p, LocalSession::SessionState s) {
                clientStates.push({p->getDisplayName(), s});
            });
            hostSession->setReceiveListener([this](const std::vector<uint8_t>& m, std::shared_ptr<LocalPeerID> p) {
                hostReceived.push((p ? p->getDisplayName() : "?") + ":" + std::string(m.begin(), m.end()));
            });
            clientSession->setReceiveListener([this](const std::vector<uint8_t>& m, std::shared_ptr<LocalPeerID> p) {
                clientReceived.push((p ? p->getDisplayName() : "?") + ":" + std::string(m.begin(), m.end()));
            });
            advertizer->setInvitationListener([this](std::shared_ptr<LocalPeerID> peer, const std::string& context,
                                                     const LocalAdvertizer::ReplyFunction& reply) {
                invitations.push(peer->getDisplayName() + "|" + context);
                reply(accept, hostSession);
            });
            return 0;
        });
    }
    ~HostAndClient()
    {
        io.run([&] {
            advertizer.reset();
            hostSession.reset();
            clientSession.reset();
            return 0;
        });
        io.stop();
    }
    void startAndConnect()
    {
        io.run([&] {
            advertizer->start();
            clientSession->connectToPeer(hostPeer, loopback(advertizer->port()), "myContext", 2000);
            return 0;
        });
    }
};

} // namespace

TEST(LocalSessionTest, ConnectingWhereNothingListensReportsNotConnected)
{
    LogCapture log;
    IoThread io;
    auto peer = LocalPeerIDGeneric::fromValue("Host", 5);
    auto session = std::make_shared<LocalSessionGeneric>(io.io(), LocalPeerIDGeneric::fromValue("Me", 6));
    Events<State> states;
    io.run([&] {
        session->setStateListener([&](std::shared_ptr<LocalPeerID> p, LocalSession::SessionState s) {
            states.push({p->getDisplayName(), s});
        });
        session->connectToPeer(peer, loopback(closedPort()), "myContext", 2000);
        return 0;
    });
    ASSERT_TRUE(states.waitSize(1));
    EXPECT_EQ(states.items()[0], State("Host", LocalSession::notConnected));
    EXPECT_TRUE(log.has("LocalSessionGeneric::connectToPeer: 127.0.0.1", "LocalPeerGeneric"));
    EXPECT_TRUE(log.has("cannot connect to peer: ", "LocalPeerGeneric"));
    io.run([&] {
        session.reset();
        return 0;
    });
}

TEST(LocalSessionTest, ConnectionAttemptEndsWithItsTimeOut)
{
    // A listener whose accept queue is full leaves new connections unanswered.
    IoThread io;
    asio::ip::tcp::acceptor full(io.io());
    full.open(asio::ip::tcp::v4());
    full.bind(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    full.listen(0);
    const uint16_t port = full.local_endpoint().port();
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(100ms);

    auto session = std::make_shared<LocalSessionGeneric>(io.io(), LocalPeerIDGeneric::fromValue("Me", 6));
    Events<State> states;
    const auto start = std::chrono::steady_clock::now();
    io.run([&] {
        session->setStateListener([&](std::shared_ptr<LocalPeerID> p, LocalSession::SessionState s) {
            states.push({p->getDisplayName(), s});
        });
        session->connectToPeer(LocalPeerIDGeneric::fromValue("Silent", 1), loopback(port), "", 300);
        return 0;
    });
    ASSERT_TRUE(states.waitSize(1, 5000ms));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(states.items()[0], State("Silent", LocalSession::notConnected));
    if (elapsed < 250ms)
        GTEST_SKIP() << "the platform refused the connection instead of leaving it unanswered";
    EXPECT_LT(elapsed, 2000ms);
    io.run([&] {
        session.reset();
        for (int fd : fillers)
            ::close(fd);
        full.close();
        return 0;
    });
}

TEST(LocalSessionTest, HandshakeMessagesAndDisconnect)
{
    HostAndClient t;
    t.startAndConnect();
    ASSERT_TRUE(t.invitations.waitSize(1));
    EXPECT_EQ(t.invitations.items()[0], "Client|myContext");
    ASSERT_TRUE(t.hostStates.waitSize(1));
    EXPECT_EQ(t.hostStates.items()[0], State("Client", LocalSession::connected));
    ASSERT_TRUE(t.clientStates.waitSize(1));
    EXPECT_EQ(t.clientStates.items()[0], State("Host", LocalSession::connected));

    t.io.run([&] {
        EXPECT_FALSE(t.clientSession->sendDataToPeers({'h', 'i'}, {t.hostPeer}));
        t.hostSession->sendDataToPeers({'y', 'o'}, {LocalPeerIDGeneric::fromValue("other name", 0), t.clientPeer});
        EXPECT_FALSE(t.hostSession->sendDataToPeers({'n', 'o'}, {}));
        return 0;
    });
    ASSERT_TRUE(t.hostReceived.waitSize(1));
    ASSERT_TRUE(t.clientReceived.waitSize(1));
    EXPECT_EQ(t.hostReceived.items()[0], "Client:hi");
    EXPECT_EQ(t.clientReceived.items()[0], "Host:yo");

    t.io.run([&] {
        t.clientSession->disconnect();
        EXPECT_EQ(t.clientSession->connectionCount(), 0u);
        return 0;
    });
    ASSERT_TRUE(t.clientStates.waitSize(2));
    EXPECT_EQ(t.clientStates.items()[1], State("Host", LocalSession::notConnected));
    ASSERT_TRUE(t.hostStates.waitSize(2));
    EXPECT_EQ(t.hostStates.items()[1], State("Client", LocalSession::notConnected));
    EXPECT_TRUE(waitFor([&] { return t.io.run([&] { return t.hostSession->connectionCount() == 0; }); }));
    EXPECT_EQ(t.clientReceived.size(), 1u);
}

TEST(LocalAdvertizerTest, PublishesPortNameAndSortedRecords)
{
    HostAndClient t({{"version", "3.0.6"}, {"uuid", "u1"}, {"platform", "generic"}});
    t.io.run([&] {
        t.advertizer->start();
        return 0;
    });
    const auto text = std::static_pointer_cast<LocalPeerIDGeneric>(t.hostPeer)->getText();
    {
        std::lock_guard<std::mutex> lock(t.mdns->fMutex);
        EXPECT_EQ(t.mdns->publication.name, text);
        EXPECT_EQ(t.mdns->publication.displayName, "Host");
        EXPECT_EQ(t.mdns->publication.port, t.io.run([&] { return t.advertizer->port(); }));
        EXPECT_EQ(t.mdns->publication.txt,
                  (mdns::TxtPairs{{"platform", "generic"}, {"uuid", "u1"}, {"version", "3.0.6"}}));
    }
    EXPECT_EQ(t.mdns->modesSeen(), std::vector<int>{1});

    // A failed publication reaches the publish listener.
    Events<std::error_code> publishErrors;
    t.io.run([&] {
        t.advertizer->setPublishListener([&](const std::error_code& ec) { publishErrors.push(ec); });
        return 0;
    });
    t.io.run([&] {
        t.mdns->publishError(std::error_code(ENETDOWN, std::system_category()));
        return 0;
    });
    ASSERT_EQ(publishErrors.size(), 1u);
    EXPECT_EQ(publishErrors.items()[0], std::errc::network_down);

    LogCapture log;
    const uint16_t first = t.io.run([&] { return t.advertizer->port(); });
    t.io.run([&] {
        t.advertizer->stop();
        return 0;
    });
    EXPECT_TRUE(waitFor([&] { return log.count("cannot accept peer: ", "LocalPeerGeneric") == 1; }));
    EXPECT_EQ(t.mdns->modesSeen(), (std::vector<int>{1, 0}));
    t.io.run([&] {
        t.advertizer->start();
        return 0;
    });
    EXPECT_NE(t.io.run([&] { return t.advertizer->port(); }), 0);
    (void)first;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.count("cannot accept peer: ", "LocalPeerGeneric"), 1);
}

TEST(LocalAdvertizerTest, RefusedCallerGetsNoRecordAndIsClosed)
{
    HostAndClient t;
    t.accept = false;
    const uint16_t port = t.io.run([&] {
        t.advertizer->start();
        return t.advertizer->port();
    });
    IoThread side;
    Events<std::string> records;
    Events<std::error_code> errors;
    auto c = side.run([&] {
        asio::ip::tcp::socket s(side.io());
        s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        auto connection = LocalConnection::create(std::move(s));
        connection->setConnectListener(
            [&](std::shared_ptr<LocalPeerID> p, const std::string&) { records.push(p->getDisplayName()); });
        connection->setErrorListener([&](const std::error_code& ec) { errors.push(ec); });
        return connection;
    });
    c->sendConnectRecord(LocalPeerIDGeneric::fromValue("Caller", 77), "ctx");
    ASSERT_TRUE(t.invitations.waitSize(1));
    EXPECT_EQ(t.invitations.items()[0], "Caller|ctx");
    // Refused: the host's end is released and closed without sending its record.
    ASSERT_TRUE(errors.waitSize(1));
    EXPECT_EQ(errors.items()[0], asio::error::eof);
    EXPECT_EQ(records.size(), 0u);
    side.run([&] {
        c.reset();
        return 0;
    });
}

TEST(LocalBrowserTest, ReportsRecordsAndConnectsToTheFirstAddress)
{
    HostAndClient t;
    auto browser =
        std::static_pointer_cast<LocalBrowserGeneric>(t.factory->createBrowser(t.io.io(), t.clientPeer, "kv2vornhale"));
    Events<std::pair<std::string, std::map<std::string, std::string>>> added;
    Events<std::string> removed;
    const std::string hostText = std::static_pointer_cast<LocalPeerIDGeneric>(t.hostPeer)->getText();
    t.io.run([&] {
        t.advertizer->start();
        browser->start();
        mdns::MdnsAddedInfo info;
        info.name = hostText;
        info.displayName = "Host";
        info.port = t.advertizer->port();
        info.addresses = {asio::ip::make_address_v4("127.0.0.1"), asio::ip::make_address_v4("127.0.0.2")};
        info.txt = {{"uuid", "old"}, {"platform", "generic"}, {"uuid", "new"}};
        // Not recorded while no listener is set.
        t.mdns->onAdded(info);
        EXPECT_TRUE(browser->foundPeers().empty());
        browser->setPeerAddedListener([&](std::shared_ptr<LocalPeerID> p, const std::map<std::string, std::string>& r) {
            added.push({p->getDisplayName(), r});
        });
        browser->setPeerRemovedListener([&](std::shared_ptr<LocalPeerID> p) { removed.push(p->getDisplayName()); });
        t.mdns->onAdded(info);
        t.mdns->onAdded(info);
        t.mdns->onRemoved(mdns::MdnsRemovedInfo{"unknown-name"});
        t.mdns->onRemoved(mdns::MdnsRemovedInfo{hostText});
        EXPECT_EQ(browser->foundPeers().size(), 1u);
        // After the goodbye the remembered address is still used.
        browser->connect(LocalPeerIDGeneric::fromText("Host", hostText), t.clientSession, "myContext", 2000);
        return 0;
    });
    EXPECT_EQ(t.mdns->modesSeen(), (std::vector<int>{1, 2}));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added.items()[0].second.at("uuid"), "new");
    EXPECT_EQ(added.items()[0].second.size(), 2u);
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_TRUE(t.clientStates.waitSize(1));
    EXPECT_EQ(t.clientStates.items()[0], State("Host", LocalSession::connected));
    t.io.run([&] {
        browser->stop();
        browser.reset();
        return 0;
    });
}

TEST(LocalBrowserTest, UnknownHostFailsToConnect)
{
    HostAndClient t;
    auto browser = t.factory->createBrowser(t.io.io(), t.clientPeer, "kv2vornhale");
    t.io.run([&] {
        browser->connect(LocalPeerIDGeneric::fromValue("Nobody", 123), t.clientSession, "myContext", 500);
        return 0;
    });
    ASSERT_TRUE(t.clientStates.waitSize(1));
    EXPECT_EQ(t.clientStates.items()[0], State("Nobody", LocalSession::notConnected));
    t.io.run([&] {
        browser.reset();
        return 0;
    });
}

TEST(LocalFactoryTest, KindsAndSharedManager)
{
    EXPECT_TRUE(LocalFactory::isPlatformAvailable(1));
    for (int kind : {0, 2, -1})
        EXPECT_FALSE(LocalFactory::isPlatformAvailable(kind));
    auto mdns = std::make_shared<FakeMdns>();
    auto f1 = std::dynamic_pointer_cast<LocalFactoryGeneric>(LocalFactory::create(1, mdns));
    auto f2 = std::dynamic_pointer_cast<LocalFactoryGeneric>(LocalFactory::create(1, mdns));
    ASSERT_TRUE(f1 && f2);
    EXPECT_NE(f1, f2);
    EXPECT_EQ(f1->mdnsManager(), f2->mdnsManager());
    EXPECT_EQ(f1->fPlatform, 1);
    EXPECT_FALSE(f1->createPeerID("x")->isEqual(f1->createPeerID("x")));
}

TEST(LocalAdvertizerTest, SilentOrGarbledCallersAreNotHandedUp)
{
    LocalConnection::setTimingForTesting(50ms, 300ms);
    HostAndClient t;
    const uint16_t port = t.io.run([&] {
        t.advertizer->start();
        return t.advertizer->port();
    });
    asio::io_context clientIo;
    // A caller that says nothing is dropped by the time-out, never invited.
    asio::ip::tcp::socket silent(clientIo);
    silent.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::array<char, 64> buffer;
    std::error_code ec;
    std::size_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!ec && std::chrono::steady_clock::now() - start < 3s)
        total += silent.read_some(asio::buffer(buffer), ec);
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_EQ(total % 8, 0u); // keep-alives only
    EXPECT_EQ(t.invitations.size(), 0u);

    // A record that does not parse invites nobody; a valid one afterwards does.
    asio::ip::tcp::socket caller(clientIo);
    caller.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const std::string garbage = std::string("\0\0\0\3\0\0\0\2", 8) + "\xff\xff";
    asio::write(caller, asio::buffer(garbage));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.invitations.size(), 0u);
    com::vornhale::local::LocalGameGenericConnect record;
    record.set_display_name("Late");
    record.set_peer_id(5);
    record.set_context("ctx");
    const std::string body = record.SerializeAsString();
    std::string frame("\0\0\0\3", 4);
    frame += std::string(1, '\0') + std::string(1, '\0') + std::string(1, '\0') + std::string(1, char(body.size()));
    asio::write(caller, asio::buffer(frame + body));
    ASSERT_TRUE(t.invitations.waitSize(1));
    EXPECT_EQ(t.invitations.items()[0], "Late|ctx");
    LocalConnection::resetTiming();
}
