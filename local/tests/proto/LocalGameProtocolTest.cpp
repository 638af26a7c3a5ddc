// The host and client game protocols together, over the real transports on
// loopback TCP: the host's own player through the loopback client, two
// remote players through framed connections.
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalServer.h"
#include "vrnlocal/LocalVRNClient.h"
#include "vrnlocal/LocalVRNServer.h"

#include "FakeMdns.h"
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;
using namespace localtest;

namespace {

using Bytes = std::vector<uint8_t>;
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One participant's client end with a queue for every kind of event the tests look at. The
// listeners fill the queues and the test waits on them. For the host's own player `transport`
// stays null, because that client runs over the loopback client taken from the server transport.
struct Player {
    std::shared_ptr<LocalVRNClientImpl> client;
    std::shared_ptr<FakeMdns> mdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalClientImpl> transport;
    Events<std::vector<LocalVRNClient::AdvertizedInfo>> servers;
    Events<std::vector<LocalVRNClient::PlayerInfo>> tables;
    Events<std::string> started;
    Events<std::string> reactions;
    Events<std::error_code> disconnections;
    Events<std::error_code> failures;

    // One receiveOpaqueData call delivers one message, so the handler asks again after each.
    // Without that, the second reaction a player is sent would never be recorded. An entry joins
    // the text and the index: "a1" with index 0 becomes "a1#0". The handler keeps a raw `this`, so
    // the client must go before the Player does.
    void takeReactions()
    {
        client->receiveOpaqueData([this](const Bytes& d, uint32_t index) {
            reactions.push(text(d) + "#" + std::to_string(index));
            takeReactions();
        });
    }
};

struct LocalGame {
    // Declared first and so destroyed last, after everything that was created on its io context.
    IoThread io;
    std::shared_ptr<FakeMdns> hostMdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalServerImpl> transport;
    std::shared_ptr<LocalVRNServerImpl> host;
    Player me, p1, p2;
    Events<std::pair<OutgameMessages, std::string>> hostOutgame;

    LocalGame()
    {
        host = LocalVRNServerImpl::create(io.io());
        // The transports are created on the io thread. run() hands back the callable's result,
        // hence the dummy 0 where there is nothing to return.
        io.run([&] {
            auto factory = LocalFactory::create(1, hostMdns);
            transport = LocalServerImpl::create(io.io(), factory);
            transport->setPeerID(factory->createPeerID("Hosty"));
            transport->setServiceName("kv2vornhale");
            // `me` is left out: its client gets the server's loopback client in the loop further
            // down.
            for (Player* p : {&p1, &p2})
                p->transport = LocalClientImpl::create(io.io(), LocalFactory::create(1, p->mdns), "kv2vornhale",
                                                       p == &p1 ? "Pat" : "Quinn");
            return 0;
        });
        host->setLocalServer(transport);
        host->setOpaqueOptions(bytes("options"));
        host->setServerColorIndex(0);
        host->setNbrSeats(4);
        host->setOpaqueState(bytes("state-0"));
        host->setServerUuid("game-1");
        host->setOpaqueSummary({0x0A, 0xFF});
        host->setServerVersion("3.0.6");
        host->setAvailableColorIndexes({0, 1, 2, 3});
        host->setOutgameMessagesListener([this](const OutgameMessages& m, const std::string& uuid) {
            hostOutgame.push({m, uuid});
        });
        host->startLoopback();

        // Uuid and colour come from the same counter, which moves on only after the colour is set:
        // me is u0 with colour 0, p1 is u1 with 1, p2 is u2 with 2. The tests rely on these
        // values.
        int n = 0;
        for (Player* p : {&me, &p1, &p2}) {
            p->client = LocalVRNClientImpl::create(io.io());
            p->client->setLocalClient(p == &me ? std::shared_ptr<LocalClient>(transport->getLoopbackClient())
                                               : std::shared_ptr<LocalClient>(p->transport));
            p->client->setMyName(p == &me ? "Hosty" : p == &p1 ? "Pat" : "Quinn");
            p->client->setMyUuid("u" + std::to_string(n));
            p->client->setMyColorIndex(n++);
            p->client->setAvailableServersChangeListener([p](const std::vector<LocalVRNClient::AdvertizedInfo>& l,
                                                             const std::error_code&) { p->servers.push(l); });
            p->client->setConnectedPlayersListener(
                [p](const std::vector<LocalVRNClient::PlayerInfo>& t, int16_t) { p->tables.push(t); });
            p->client->setGameStartedListener(
                [p](const LocalVRNClient::CommitedSetup& s) { p->started.push(text(s.options)); });
            p->client->setDisconnectionListener([p](const std::error_code& ec) { p->disconnections.push(ec); });
            p->takeReactions();
        }
        // Only the host's own player browses from the start; each test decides when the remote
        // ones begin.
        me.client->startBrowsing();
        host->startServer([](const std::error_code&) {});
    }
    ~LocalGame()
    {
        // Clients are dropped before the transports they use, and on the io thread while it still
        // runs. The listeners hold raw Player pointers, which stay valid here because the members
        // are destroyed only after this body.
        io.run([&] {
            for (Player* p : {&me, &p1, &p2}) {
                p->client.reset();
                p->transport.reset();
            }
            host.reset();
            transport.reset();
            return 0;
        });
        io.stop();
    }

    // Lets the remote players' browsers see the host's advertisement.
    void advertise()
    {
        // Carries by hand what the network would: the host's current publication goes to each
        // remote browser.
        io.run([&] {
            mdns::MdnsAddedInfo info = hostMdns->seenOnLoopback();
            for (Player* p : {&p1, &p2}) {
                std::lock_guard<std::mutex> lock(p->mdns->fMutex);
                // A browser that has not yet set onAdded is passed over silently and gets no
                // second chance, so startBrowsing() must have taken effect before advertise() is
                // called. The callback runs with fMutex held and must not lock it again.
                if (p->mdns->onAdded)
                    p->mdns->onAdded(info);
            }
            return 0;
        });
    }

    // Waits until the player's newest table has exactly `seated` seats that are both taken and
    // connected; older tables don't count. With four seats, two taken and one of those
    // disconnected, the count is 1. The result is false if the wait runs out.
    bool everybodySeated(Player& p, std::size_t seated)
    {
        return waitFor([&] {
            auto t = p.tables.items();
            if (t.empty())
                return false;
            std::size_t n = 0;
            for (const auto& s : t.back())
                n += s.taken && s.connected ? 1 : 0;
            return n == seated;
        });
    }
};

} // namespace

TEST(LocalGameProtocolTest, PlayersJoinStartAndRelay)
{
    LocalGame g;
    // The host's player is seated before anyone else can see the game, which makes the check of
    // seat 0 below dependable.
    g.me.client->connect("game-1", [&](const std::error_code& ec) { g.me.failures.push(ec); });
    ASSERT_TRUE(g.everybodySeated(g.me, 1));

    for (Player* p : {&g.p1, &g.p2})
        p->client->startBrowsing();
    // Gives both browsers time to set their callbacks, since advertise() skips one that has none.
    std::this_thread::sleep_for(50ms);
    g.advertise();
    ASSERT_TRUE(g.p1.servers.waitSize(1));
    const auto listed = g.p1.servers.items().back();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].uuid, "game-1");
    EXPECT_EQ(listed[0].opaque, (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(listed[0].status, 1);
    EXPECT_EQ(listed[0].version, "3.0.6");
    EXPECT_EQ(listed[0].name, "Hosty");
    EXPECT_TRUE(listed[0].compatible);

    for (Player* p : {&g.p1, &g.p2})
        p->client->connect("game-1", [p](const std::error_code& ec) { p->failures.push(ec); });
    for (Player* p : {&g.me, &g.p1, &g.p2})
        ASSERT_TRUE(g.everybodySeated(*p, 3)) << p;
    const auto table = g.p2.tables.items().back();
    // The table has an entry for each of the four seats, not for each of the three players.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].name, "Hosty");
    EXPECT_TRUE(table[0].master);
    EXPECT_EQ(table[2].colorIndex, 2);
    EXPECT_EQ(g.p1.client->getServerColorIndex(), 0);
    EXPECT_EQ(g.p2.client->getMyColorIndex(), 2);

    g.host->commitSetup();
    for (Player* p : {&g.me, &g.p1, &g.p2}) {
        ASSERT_TRUE(p->started.waitSize(1));
        EXPECT_EQ(p->started.items()[0], "options");
    }

    // A message reaches everyone but its sender: p2 gets both, while me and p1 get only each
    // other's.
    g.p1.client->sendOpaqueData(bytes("a1"));
    g.me.client->sendOpaqueData(bytes("h1"));
    ASSERT_TRUE(g.p2.reactions.waitSize(2));
    ASSERT_TRUE(g.me.reactions.waitSize(1));
    ASSERT_TRUE(g.p1.reactions.waitSize(1));
    auto p2got = g.p2.reactions.items();
    // The two messages come from different senders, so their order of arrival at p2 is not fixed;
    // sorting makes the comparison independent of it. The index is 0 for both, so it does not tell
    // who sent what.
    std::sort(p2got.begin(), p2got.end());
    EXPECT_EQ(p2got, (std::vector<std::string>{"a1#0", "h1#0"}));
    EXPECT_EQ(g.me.reactions.items(), std::vector<std::string>{"a1#0"});
    EXPECT_EQ(g.p1.reactions.items(), std::vector<std::string>{"h1#0"});

    g.p1.client->sendTrophyUnlocked(-3);
    ASSERT_TRUE(g.hostOutgame.waitSize(1));
    // The number travels as decimal text, and the uuid beside it names the sender, here p1.
    EXPECT_EQ(g.hostOutgame.items()[0].first, (OutgameMessages{{"TrophyUnlocked", "-3"}}));
    EXPECT_EQ(g.hostOutgame.items()[0].second, "u1");

    // A player who leaves the started game is expected back.
    g.p2.client->disconnect();
    // The host learns of the departure some time later, hence the polling. Its state is read on
    // the io thread, where it changes.
    ASSERT_TRUE(
        waitFor([&] { return g.io.run([&] { return g.host->expectedPlayers(); }) == std::vector<std::string>{"u2"}; }));
    // Leaving on one's own account is reported to one's own listener too, with its own error code.
    ASSERT_TRUE(g.p2.disconnections.waitSize(1));
    EXPECT_EQ(g.p2.disconnections.items()[0], make_local_error_code(kLocalClientDisconnected));
    // Declared after `g`, so it is released before the game's destructor takes the host down.
    std::lock_guard<std::mutex> lock(g.hostMdns->fMutex);
    bool advertised = false;
    // In the advertisement each expected uuid is followed by a semicolon, so a single one reads
    // "u2;".
    for (const auto& kv : g.hostMdns->publication.txt)
        advertised |= kv.first == "expectedPlayers" && kv.second == "u2;";
    EXPECT_TRUE(advertised);
    // The connect handler is called only on failure, so a successful join leaves this queue empty.
    for (Player* p : {&g.me, &g.p1, &g.p2})
        EXPECT_EQ(p->failures.size(), 0u);
}

// The host's own player asks for its seat the moment its game starts, as the
// service does, before its list of one game has come: it is seated first,
// not a second later behind a joiner who was quick to see the game.
TEST(LocalGameProtocolTest, TheHostsOwnPlayerSitsFirstWhateverTheSpeedOfAJoiner)
{
    LocalGame g;
    g.p1.client->startBrowsing();
    g.me.client->startBrowsing();
    // There is no wait for the seat here, unlike in the test above: the joiner is let in while
    // this request may still be pending.
    g.me.client->connect("game-1", [&](const std::error_code& ec) { g.me.failures.push(ec); });
    g.advertise();
    ASSERT_TRUE(g.p1.servers.waitSize(1));
    g.p1.client->connect("game-1", [&](const std::error_code& ec) { g.p1.failures.push(ec); });
    ASSERT_TRUE(g.everybodySeated(g.p1, 2));
    const auto table = g.p1.tables.items().back();
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0].name, "Hosty");
    EXPECT_EQ(table[1].name, "Pat");
    EXPECT_EQ(g.me.failures.size(), 0u);
}

TEST(LocalGameProtocolTest, UnknownHostIsRetriedUntilCancelled)
{
    // Declared before the game so that it outlives it.
    LogCapture log;
    LocalGame g;
    g.p1.client->startBrowsing();
    g.p1.client->connect("no-such-game", [&](const std::error_code& ec) { g.p1.failures.push(ec); });
    // Every attempt logs this line, so a second one proves a retry. The limit leaves room for the
    // delay between attempts.
    ASSERT_TRUE(waitFor(
        [&] { return log.count("LocalGame LocalVRNClientImpl::connect iServerUid = no-such-game") >= 2; }, 3000ms));
    g.p1.client->disconnect();
    ASSERT_TRUE(waitFor([&] { return log.has("LocalGame LocalVRNClientImpl::_connect[completion] cancelled"); }));
    // Neither an unknown host nor the cancellation counts as a failure for the caller.
    EXPECT_EQ(g.p1.failures.size(), 0u);
}

TEST(LocalVRNClientTest, GameStatusAndAdvertisedHosts)
{
    // Leading blanks and trailing text are tolerated, so " 1abc" gives 1. Anything outside 1 to 3,
    // text without a number, and a value too big for int32_t such as 99999999999 all give 0, as
    // does a missing key.
    const struct {
        const char* value;
        int32_t status;
    } cases[] = {{"1", 1}, {" 1abc", 1}, {"2", 2}, {"3", 3}, {"7", 0}, {"abc", 0}, {"99999999999", 0}, {"-1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LocalVRNClientImpl::getGameStatus({{"gameStatus", c.value}}), c.status) << c.value;
    EXPECT_EQ(LocalVRNClientImpl::getGameStatus({}), 0);

    IoThread io;
    auto mdns = std::make_shared<FakeMdns>();
    auto transport =
        io.run([&] { return LocalClientImpl::create(io.io(), LocalFactory::create(1, mdns), "kv2vornhale", "Me"); });
    auto client = LocalVRNClientImpl::create(io.io());
    client->setLocalClient(transport);
    client->setMyUuid("me-1");
    Events<std::vector<LocalVRNClient::AdvertizedInfo>> reports;
    client->setAvailableServersChangeListener(
        [&](const std::vector<LocalVRNClient::AdvertizedInfo>& l, const std::error_code&) { reports.push(l); });
    client->startBrowsing();
    io.run([&] {
        auto host = [](const char* name, uint64_t v) { return LocalPeerIDGeneric::fromValue(name, v); };
        // Hex digits of either case are accepted: "0aFF" becomes the bytes 0A FF.
        transport->onPeerAdded(host("Open", 1),
                               {{"uuid", "g1"}, {"gameStatus", "1"}, {"opaque", "0aFF"}, {"platform", "generic"}});
        transport->onPeerAdded(host("Started", 2), {{"uuid", "g2"}, {"gameStatus", "2"}, {"platform", "generic"}});
        // A started game is still listed for a player it expects: "me-1" is the second entry of
        // the semicolon list.
        transport->onPeerAdded(
            host("Mine", 3),
            {{"uuid", "g3"}, {"gameStatus", "2"}, {"expectedPlayers", "x;me-1;"}, {"platform", "generic"}});
        // Three hex digits do not make whole bytes, so this host is dropped rather than listed
        // with partial data.
        transport->onPeerAdded(host("Broken", 4),
                               {{"uuid", "g4"}, {"gameStatus", "1"}, {"opaque", "ABC"}, {"platform", "generic"}});
        return 0;
    });
    // Each added peer causes a report, even one that is left out of the list, so the fourth covers
    // all the hosts.
    ASSERT_TRUE(reports.waitSize(4));
    const auto last = reports.items().back();
    ASSERT_EQ(last.size(), 2u); // newest first; the started game and the malformed one are left out
    EXPECT_EQ(last[0].uuid, "g3");
    EXPECT_TRUE(last[0].expected);
    EXPECT_EQ(last[0].status, 2);
    EXPECT_EQ(last[1].uuid, "g1");
    EXPECT_EQ(last[1].opaque, (Bytes{0x0A, 0xFF}));
    // The listener refers to the local `reports`, so the client is dropped, on the io thread,
    // before that goes out of scope.
    io.run([&] {
        client.reset();
        transport.reset();
        return 0;
    });
}
