// The client protocol against a host it cannot trust: a fake transport
// plays the host and the test reads what the client sends and shows.
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalVRNClient.h"

#include <testsupport/IoThread.h>
#include <testsupport/Waiting.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

using namespace VRN;
using namespace testsupport;
namespace pbl = com::vornhale::local;

namespace {

using Bytes = std::vector<uint8_t>;

// The transport as the host drives it; everything runs on the I/O thread.
class TrustFakeHost : public LocalClient {
public:
    void startBrowsing() override {}
    void stopBrowsing() override {}
    void setAvailableChangeListener(const AvailableChangeListener& l) override { available = l; }
    // The connection succeeds inside the call itself, so the client can go on to its hello without
    // a network or a delay.
    void connectToServer(std::shared_ptr<LocalPeerID> host, const Completion& done) override
    {
        connectedTo = host->getDisplayName();
        done(std::error_code());
    }
    void disconnect() override {}
    void setDisconnectedListener(const DisconnectedListener&) override {}
    // Messages are parsed back into queries and kept in sending order, so a test reads fields
    // instead of raw bytes.
    std::error_code sendDataToServer(const Bytes& m) override
    {
        pbl::LocalQuery q;
        q.ParseFromArray(m.data(), static_cast<int>(m.size()));
        queries.push_back(q);
        return {};
    }
    void setReceiveFromServerListener(const ReceiveListener& l) override { receive = l; }

    // The response crosses as serialized bytes, so the client has to parse it like a message from
    // the wire. It is dropped when no receive listener is set.
    void deliver(const pbl::LocalResponse& r)
    {
        const std::string bytes = r.SerializeAsString();
        if (receive)
            receive(Bytes(bytes.begin(), bytes.end()));
    }

    AvailableChangeListener available;
    ReceiveListener receive;
    std::vector<pbl::LocalQuery> queries;
    std::string connectedTo;
};

// A client wired to the fake host, with two games already announced when the constructor returns.
// The listeners push into the Events queues, which the tests read after waiting for the expected
// number of entries.
struct Joiner {
    IoThread io;
    std::shared_ptr<TrustFakeHost> host = std::make_shared<TrustFakeHost>();
    std::shared_ptr<LocalVRNClientImpl> client = LocalVRNClientImpl::create(io.io());
    Events<std::vector<LocalVRNClient::AdvertizedInfo>> servers;
    Events<std::vector<LocalVRNClient::PlayerInfo>> tables;
    Events<OutgameMessages> news;

    Joiner()
    {
        client->setLocalClient(host);
        client->setMyUuid("me");
        client->setMyName("Me");
        client->setAvailableServersChangeListener(
            [this](const std::vector<LocalVRNClient::AdvertizedInfo>& l, const std::error_code&) { servers.push(l); });
        client->setConnectedPlayersListener(
            [this](const std::vector<LocalVRNClient::PlayerInfo>& t, int16_t) { tables.push(t); });
        client->setOutgameMessagesListener([this](const OutgameMessages& m, const std::string&) { news.push(m); });
        client->startBrowsing();
        // The fake is touched only on the I/O thread. The first name ends with a right-to-left
        // override and a line end, which the listener must not see: it is to read "Host".
        io.run([&] {
            LocalClient::ServerInfo one{LocalPeerIDGeneric::fromValue("Host\xE2\x80\xAE\n", 1),
                                        {{"uuid", "g1"}, {"gameStatus", "1"}}};
            LocalClient::ServerInfo two{LocalPeerIDGeneric::fromValue("Other", 2),
                                        {{"uuid", "g2"}, {"gameStatus", "1"}}};
            host->available({one, two}, std::error_code());
            return 0;
        });
    }
    ~Joiner()
    {
        // The client goes first, on its own thread and while the loop still runs. Its listeners
        // capture this, and the queues they push into would otherwise be destroyed before it.
        io.run([&] {
            client.reset();
            host.reset();
            return 0;
        });
        io.stop();
    }
    // The hello the client sent when it connected to the game.
    pbl::HelloEvent connect(const std::string& game)
    {
        // The count is taken before connecting because queries keeps the earlier hellos. On a
        // second connect, waiting for a non-empty list would return the old one.
        const std::size_t before = io.run([&] { return host->queries.size(); });
        client->connect(game, [](const std::error_code&) {});
        EXPECT_TRUE(waitFor([&] { return io.run([&] { return host->queries.size(); }) > before; }))
            << "no hello sent to " << game;
        return io.run([&] { return host->queries.back().hello(); });
    }
    void deliver(const pbl::LocalResponse& r)
    {
        io.run([&] {
            host->deliver(r);
            return 0;
        });
    }
};

} // namespace

TEST(LocalVRNClientTrustTest, NamesFromTheHostAreCleanedBeforeAnyListenerSeesThem)
{
    Joiner j;
    ASSERT_TRUE(j.servers.waitSize(1));
    EXPECT_EQ(j.servers.items().back()[0].name, "Host");
    j.connect("g1");
    std::string hostile = "Eve\xE2\x80\xAE\n";
    // The NUL is added as a one-character string, since a literal converted to a string would end
    // at it.
    hostile += std::string(1, '\0') + "\xFF" + std::string(8u * 1024 * 1024, 'z');
    pbl::LocalResponse table;
    auto* players = table.mutable_connected_players();
    players->set_nbr_seats(2);
    auto* p = players->add_connected_player();
    p->set_seat_index(1);
    p->set_uuid("ue");
    p->set_name(hostile);
    j.deliver(table);
    // Cleaning drops the override, the line end and the NUL, turns the byte FF into one U+FFFD and
    // cuts at 64 characters: 3 for "Eve", 1 for the replacement and 60 of the 8 Mi letters z.
    const std::string shown = "Eve\xEF\xBF\xBD" + std::string(60, 'z');
    ASSERT_TRUE(j.tables.waitSize(1));
    // The table is indexed by seat, so the player sent with seat index 1 is the second entry.
    EXPECT_EQ(j.tables.items()[0][1].name, shown);
    pbl::LocalResponse news;
    for (const char* key : {"NewHumanPlayer", "NoMoreAvailableSeat", "PlayerName", "TrophyUnlocked"}) {
        auto* m = news.mutable_outgame_messages()->add_outgame_message();
        m->set_key(key);
        // The three other keys carry names and must come out cleaned. The trophy's value is no
        // name and must pass unchanged. Building a string makes the comparison one of text, not of
        // pointers.
        m->set_value(key == std::string("TrophyUnlocked") ? "3" : hostile);
    }
    j.deliver(news);
    ASSERT_TRUE(j.news.waitSize(1));
    EXPECT_EQ(j.news.items()[0], (OutgameMessages{{"NewHumanPlayer", shown},
                                                  {"NoMoreAvailableSeat", shown},
                                                  {"PlayerName", shown},
                                                  {"TrophyUnlocked", "3"}}));
}

TEST(LocalVRNClientTrustTest, TheSeatKeyGoesBackToItsOwnHostOnly)
{
    Joiner j;
    ASSERT_TRUE(j.servers.waitSize(1));
    pbl::HelloEvent hello = j.connect("g1");
    EXPECT_TRUE(hello.has_seat_key()); // "I keep a key", none yet
    EXPECT_EQ(hello.seat_key(), "");
    pbl::LocalResponse welcome;
    welcome.mutable_welcome()->set_vrn_proto_version(1);
    welcome.mutable_welcome()->set_seat_key("key-of-g1");
    j.deliver(welcome);
    // The receive listener has already run when deliver returns, so the key is read without
    // waiting.
    EXPECT_EQ(j.client->getSeatKey("g1"), "key-of-g1");

    j.client->disconnect();
    // The key is kept per game and outlives the disconnection: the next hello to g1 carries it.
    EXPECT_EQ(j.connect("g1").seat_key(), "key-of-g1");
    j.client->disconnect();
    hello = j.connect("g2"); // another host never learns it
    EXPECT_TRUE(hello.has_seat_key());
    EXPECT_EQ(hello.seat_key(), "");
    EXPECT_EQ(j.client->getSeatKey("g2"), "");
}
