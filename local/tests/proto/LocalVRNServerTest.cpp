/*
 * Drives the host side of the local game protocol through a fake transport and checks its replies,
 * its seats and its log. A test speaks as a peer by handing serialized queries to the listener the
 * host installed; the host's answers are parsed and recorded in order, and take() hands them over
 * and empties the record. Host and transport live on one I/O thread, so calls that only post work
 * need a sync() before their effect is read. The tests go from admission, colours and relaying to
 * the cleaning of names, the bound on refused peers, seat keys and restarts.
 */
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalVRNServer.h"

#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

#include <future>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;
namespace pbl = com::vornhale::local;

namespace {

using Bytes = std::vector<uint8_t>;

// A transport that records what the host protocol sends and lets the test
// speak for any peer.
class FakeLocalServer : public LocalServer {
public:
    // One outgoing message and how it was addressed. For "allBut" the peer is the one that does
    // not receive it, so the same name means the opposite of what it means for "one".
    struct Sent {
        std::string how;  // "one", "allBut", "all"
        std::string peer; // addressed or excluded peer's name
        pbl::LocalResponse response;
    };
    void setServiceName(const std::string&) override {}
    void setPeerID(std::shared_ptr<LocalPeerID>) override {}
    void setDiscoveryInfo(const std::map<std::string, std::string>& r) override { records = r; }
    // The handler is only stored, so a test can tell that this transport was started. No start
    // error is ever reported.
    void start(const ErrorHandler& h) override { startHandler = h; }
    void stopAdvertising() override { stopped = true; }
    void disconnectAll() override { disconnected = true; }
    // Later changes are kept apart from the first records and in order, so back() is the latest
    // change and holds only the keys it touched.
    void modifyDiscovery(const std::map<std::string, std::string>& c) override { modifications.push_back(c); }
    std::error_code sendDataToOneClient(const Bytes& m, std::shared_ptr<LocalPeerID> p) override
    {
        return record("one", p, m);
    }
    std::error_code sendDataToAllButOneClient(const Bytes& m, std::shared_ptr<LocalPeerID> p) override
    {
        return record("allBut", p, m);
    }
    std::error_code sendDataToAllClients(const Bytes& m) override { return record("all", nullptr, m); }
    void setReceiveFromClientListener(const ReceiveListener& l) override { receive = l; }
    void setClientDisconnectedListener(const DisconnectedListener& l) override { left = l; }
    // There is no loopback player here: whoever says hello does so through receive.
    std::shared_ptr<LocalClientLoopback> getLoopbackClient() override { return nullptr; }

    std::error_code record(const std::string& how, const std::shared_ptr<LocalPeerID>& p, const Bytes& m)
    {
        Sent s;
        s.how = how;
        // A broadcast has no peer and is recorded with an empty name.
        s.peer = p ? p->getDisplayName() : "";
        s.response.ParseFromArray(m.data(), static_cast<int>(m.size()));
        sent.push_back(s);
        return {};
    }

    std::map<std::string, std::string> records;
    std::vector<std::map<std::string, std::string>> modifications;
    ErrorHandler startHandler;
    ReceiveListener receive;
    DisconnectedListener left;
    std::vector<Sent> sent;
    bool stopped = false, disconnected = false;
};

// A started host with its fake transport, three seats and three colours unless a test asks
// otherwise. Its helpers return once the host has handled the request, so a test can read the
// results on the next line.
struct HostFixture {
    IoThread io;
    std::shared_ptr<LocalVRNServerImpl> host = LocalVRNServerImpl::create(io.io());
    std::shared_ptr<FakeLocalServer> transport = std::make_shared<FakeLocalServer>();
    std::vector<std::pair<OutgameMessages, std::string>> outgame;

    explicit HostFixture(uint16_t seats = 3, std::vector<int32_t> colours = {0, 1, 2})
    {
        host->setLocalServer(transport);
        host->setNbrSeats(seats);
        host->setServerUuid("game-1");
        host->setServerVersion("3.0.6");
        host->setOpaqueOptions({'o'});
        host->setOpaqueSummary({0x0A, 0xFF});
        host->setOpaqueState({'s'});
        host->setAvailableColorIndexes(colours);
        host->setOutgameMessagesListener(
            [this](const OutgameMessages& m, const std::string& uuid) { outgame.emplace_back(m, uuid); });
        // The transport and the game's settings are in place before the start, because the
        // advertised records are built from them.
        host->startLoopback();
        host->startServer([](const std::error_code&) {});
        sync();
    }
    ~HostFixture()
    {
        // The host is released on the I/O thread before the loop stops, so it does not outlive
        // outgame, which its listener fills.
        io.run([&] {
            host.reset();
            return 0;
        });
        io.stop();
    }
    // Lets posted work (and the work it posts) run.
    void sync()
    {
        // One pass ends when the work queued before it has run. Three passes also cover work
        // posted by that work, and what this posts in turn.
        for (int i = 0; i < 3; ++i)
            io.run([] { return 0; });
    }
    void query(const std::shared_ptr<LocalPeerID>& from, const pbl::LocalQuery& q)
    {
        const std::string bytes = q.SerializeAsString();
        io.run([&] {
            transport->receive(Bytes(bytes.begin(), bytes.end()), from);
            return 0;
        });
        sync();
    }
    void hello(const std::shared_ptr<LocalPeerID>& from, const std::string& name, const std::string& uuid,
               int32_t colour = -1, int version = 1)
    {
        query(from, helloQuery(name, uuid, colour, version));
    }
    // The hello of a player that keeps a seat key (empty before it has one).
    void helloWithKey(const std::shared_ptr<LocalPeerID>& from, const std::string& name, const std::string& uuid,
                      const std::string& key)
    {
        pbl::LocalQuery q = helloQuery(name, uuid, -1, 1);
        // Setting the field, even to an empty string, marks it as present. That is what tells a
        // player that keeps a key from one that sends plain hello().
        q.mutable_hello()->set_seat_key(key);
        query(from, q);
    }
    static pbl::LocalQuery helloQuery(const std::string& name, const std::string& uuid, int32_t colour, int version)
    {
        pbl::LocalQuery q;
        auto* h = q.mutable_hello();
        h->set_my_name(name);
        h->set_uuid(uuid);
        h->set_my_color_index(colour);
        // A negative version leaves the field out altogether, which is not the same as sending
        // version 0.
        if (version >= 0)
            h->set_vrn_proto_version(static_cast<uint32_t>(version));
        return q;
    }
    // The pairs are a list and not a map because their order counts: a seat must be selected by
    // index before a request can name its player.
    void outgameFrom(const std::shared_ptr<LocalPeerID>& from, const std::string& uuid,
                     std::vector<std::pair<std::string, std::string>> pairs)
    {
        pbl::LocalQuery q;
        auto* e = q.mutable_outgame_messages();
        e->set_uuid(uuid);
        for (const auto& kv : pairs) {
            auto* m = e->add_outgame_message();
            m->set_key(kv.first);
            m->set_value(kv.second);
        }
        query(from, q);
    }
    void action(const std::shared_ptr<LocalPeerID>& from, const std::string& data)
    {
        pbl::LocalQuery q;
        q.mutable_action()->set_data(data);
        query(from, q);
    }
    void disconnect(const std::shared_ptr<LocalPeerID>& peer)
    {
        io.run([&] {
            transport->left(peer);
            return 0;
        });
        sync();
    }
    std::vector<LocalVRNServerImpl::Seat> seats()
    {
        // The lambda returns the seats by value, so the test compares a snapshot that later work
        // on the I/O thread cannot change.
        return io.run([&] { return host->seats(); });
    }
    std::vector<FakeLocalServer::Sent> take()
    {
        return io.run([&] {
            // Copying and clearing happen in one step on the I/O thread, so no message is lost or
            // seen twice between two calls.
            auto s = transport->sent;
            transport->sent.clear();
            return s;
        });
    }
};

std::shared_ptr<LocalPeerID> peer(const std::string& name, uint64_t value)
{
    return LocalPeerIDGeneric::fromValue(name, value);
}

// Finds the first welcome addressed to that peer alone, or null. The result points into sent, so
// the vector must be kept in a variable for as long as the welcome is read, and assigning to it
// again invalidates the pointer.
const pbl::WelcomeEvent* welcomeTo(const std::vector<FakeLocalServer::Sent>& sent, const std::string& name)
{
    for (const auto& s : sent)
        if (s.how == "one" && s.peer == name && s.response.has_welcome())
            return &s.response.welcome();
    return nullptr;
}

} // namespace

TEST(LocalVRNServerTest, AdvertisedRecords)
{
    HostFixture h;
    // The whole map is compared, so an extra record fails too. The summary bytes 0x0A and 0xFF
    // appear as two upper-case hex digits each, with the leading zero kept.
    EXPECT_EQ(h.transport->records,
              (std::map<std::string, std::string>{
                  {"gameStatus", "1"}, {"opaque", "0AFF"}, {"uuid", "game-1"}, {"version", "3.0.6"}}));
    EXPECT_EQ(LocalVRNServerImpl::toHex({}), "");
}

TEST(LocalVRNServerTest, AdmissionSeatsColoursAndRefusals)
{
    LogCapture log;
    HostFixture h;
    auto a = peer("A", 1), b = peer("B", 2), c = peer("C", 3), d = peer("D", 4);
    // Ann asks for colour 1 and gets it. Bob asks for the same and gets 0, and the computer player
    // is left with 2.
    h.hello(a, "Ann", "ua", 1);
    auto sent = h.take();
    auto w = welcomeTo(sent, "A");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->has_error());
    EXPECT_EQ(w->state(), "s");
    EXPECT_EQ(w->options(), "o");
    EXPECT_EQ(w->vrn_proto_version(), 1u);
    // Welcome first, then the table, then the news for everybody.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[1].response.has_connected_players());
    EXPECT_EQ(sent[2].response.outgame_messages().outgame_message(0).key(), "NewHumanPlayer");

    h.hello(b, "Bob", "ub", 1); // 1 is taken: gets the first free colour
    h.host->setSeatPlayer(2, "bot-simple");
    h.sync();
    auto seats = h.seats();
    EXPECT_EQ(seats[0].colorIndex, 1);
    // The first player seated becomes the master.
    EXPECT_TRUE(seats[0].master);
    EXPECT_EQ(seats[1].colorIndex, 0);
    EXPECT_FALSE(seats[1].master);
    EXPECT_EQ(seats[2].botType, "bot-simple");
    EXPECT_EQ(seats[2].colorIndex, 2);
    EXPECT_TRUE(log.has("LocalGame LocalVRNServerImpl::_setHumanSeat color index already taken for player Bob"));

    // Full: refused once, then not answered at all.
    h.take();
    h.hello(c, "Cy", "uc");
    sent = h.take();
    w = welcomeTo(sent, "C");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->error(), pbl::WelcomeEvent::NO_MORE_SEAT);
    // A refusal must not carry the game's state.
    EXPECT_FALSE(w->has_state());
    h.hello(c, "Cy", "uc");
    EXPECT_TRUE(h.take().empty());

    // Another connection claiming Ann's uuid while she is connected gets no seat.
    h.hello(d, "Fake Ann", "ua");
    sent = h.take();
    w = welcomeTo(sent, "D");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->error(), pbl::WelcomeEvent::UNKNOW);
    EXPECT_TRUE(h.seats()[0].peer->isEqual(a));
    EXPECT_EQ(h.seats()[0].name, "Ann");
}

TEST(LocalVRNServerTest, ProtocolVersions)
{
    HostFixture h;
    int newer = 0;
    h.host->setNewerProtocolListener([&] { ++newer; });
    // Versions 0 and 2 both leave the player without a seat, so Cy, the third to ask, gets seat 0.
    // The listener is called for only one of the two.
    h.hello(peer("A", 1), "Ann", "ua", -1, 0);
    h.hello(peer("B", 2), "Bob", "ub", -1, 2);
    h.hello(peer("C", 3), "Cy", "uc", -1, -1); // no version: accepted
    auto seats = h.seats();
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(seats[0].uuid, "uc");
    EXPECT_FALSE(seats[1].taken);
}

TEST(LocalVRNServerTest, StartedGameTakesBackOnlyItsPlayers)
{
    HostFixture h;
    auto a = peer("A", 1), b = peer("B", 2);
    h.hello(a, "Ann", "ua");
    h.hello(b, "Bob", "ub");
    // Committing the setup moves the game status from 1 to 2, and the change is advertised on its
    // own, without the other records.
    h.host->commitSetup();
    h.sync();
    EXPECT_EQ(h.io.run([&] { return h.host->gameStatus(); }), 2);
    EXPECT_EQ(h.transport->modifications.back(), (std::map<std::string, std::string>{{"gameStatus", "2"}}));
    // Bob leaves before Ann, and the advertised list keeps that order, not the order of the seats.
    // Each uuid is followed by a semicolon, the last one too.
    h.disconnect(b);
    h.disconnect(a);
    EXPECT_EQ(h.transport->modifications.back(),
              (std::map<std::string, std::string>{{"expectedPlayers", "ub;ua;"}, {"gameStatus", "2"}}));
    h.take();
    h.hello(peer("X", 9), "Xan", "ux");
    auto sent = h.take();
    auto w = welcomeTo(sent, "X");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->error(), pbl::WelcomeEvent::UNKNOW);
    // The listener gets an unsigned seat index, so -1 can only mean that it was not called.
    int returned = -1;
    h.host->setPlayerReturnedListener([&](uint16_t s) { returned = s; });
    // Bob returns on a connection with another name and value. His uuid leads him back to seat 1,
    // and the welcome brings the state again so that he can resume.
    auto b2 = peer("B again", 22);
    h.hello(b2, "Bob", "ub");
    sent = h.take();
    w = welcomeTo(sent, "B again");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->is_resuming());
    EXPECT_EQ(w->state(), "s");
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(h.seats()[1].connected);
}

TEST(LocalVRNServerTest, RelaysOnlyFromSeatedPlayers)
{
    HostFixture h;
    auto a = peer("A", 1), stranger = peer("S", 7);
    h.hello(a, "Ann", "ua");
    h.take();
    h.action(a, "move-1");
    auto sent = h.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].how, "allBut");
    EXPECT_EQ(sent[0].peer, "A");
    EXPECT_EQ(sent[0].response.action().data(), "move-1");
    // The first index is 0, which is also what a missing field reads as, so its presence is
    // checked separately.
    EXPECT_TRUE(sent[0].response.action().has_action_index());
    EXPECT_EQ(sent[0].response.action().action_index(), 0u);
    h.action(stranger, "forged");
    // The message names Ann's uuid but comes from a connection without a seat. The connection
    // decides, so it is neither relayed, nor shown to the listener, nor used to rename her.
    h.outgameFrom(stranger, "ua", {{"PlayerName", "Mallory"}});
    EXPECT_TRUE(h.take().empty());
    EXPECT_TRUE(h.outgame.empty());
    EXPECT_EQ(h.seats()[0].name, "Ann");
    // Once gone, the player's connection no longer speaks for the seat.
    h.disconnect(a);
    // Drops what Ann's departure made the host send, so that the empty list below speaks of the
    // action alone.
    h.take();
    h.action(a, "late");
    EXPECT_TRUE(h.take().empty());
}

TEST(LocalVRNServerTest, SeatAndColourRequestsAreChecked)
{
    // Two colours for three seats: once Ann and Bob are seated no colour is free, and a change of
    // colour has to be a swap.
    HostFixture h(3, {0, 1});
    auto a = peer("A", 1), b = peer("B", 2);
    h.hello(a, "Ann", "ua", 0);
    h.hello(b, "Bob", "ub", 1);
    // Bob is not master: his seat request is ignored; he cannot rename Ann either.
    h.outgameFrom(b, "ub", {{"SeatIndex", "0"}, {"SeatName", "empty"}});
    h.outgameFrom(b, "ua", {{"PlayerName", "Mallory"}});
    EXPECT_EQ(h.seats()[0].name, "Ann");
    EXPECT_TRUE(h.seats()[0].taken);
    EXPECT_TRUE(h.outgame.empty());
    // His own colour: swaps with Ann's when nothing is free.
    h.take();
    // Bob goes from 1 to 0 and Ann from 0 to 1, so no colour is ever shared. One message can
    // change both colour and name.
    h.outgameFrom(b, "ub", {{"PlayerColorIndex", "0"}, {"PlayerName", "Robert"}});
    auto seats = h.seats();
    EXPECT_EQ(seats[0].colorIndex, 1);
    EXPECT_EQ(seats[1].colorIndex, 0);
    EXPECT_EQ(seats[1].name, "Robert");
    auto sent = h.take();
    ASSERT_FALSE(sent.empty());
    // Ann's colour changed too, but the table marks the seat of the player who asked.
    EXPECT_EQ(sent[0].response.connected_players().modified_seat(), 1);
    ASSERT_EQ(h.outgame.size(), 1u);
    EXPECT_EQ(h.outgame[0].second, "ub");
    // Ann, the master, empties Bob's seat: Bob is kicked out first.
    h.outgameFrom(a, "ua", {{"SeatName", "empty"}, {"SeatIndex", "1"}});
    EXPECT_TRUE(h.seats()[1].taken); // name before index: ignored
    h.outgameFrom(a, "ua", {{"SeatIndex", "1"}, {"SeatName", "empty"}});
    sent = h.take();
    // The kick-out must precede the new table, so Bob learns why he is out before he sees his seat
    // empty.
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent[0].response.has_kick_out());
    EXPECT_EQ(sent[0].peer, "B");
    EXPECT_FALSE(h.seats()[1].taken);
    EXPECT_EQ(h.outgame.size(), 1u); // seat requests reach no listener
}

TEST(LocalVRNServerTest, MasterPassesOnAndCommittedPlayers)
{
    HostFixture h;
    auto a = peer("A", 1), b = peer("B", 2);
    h.hello(a, "Ann", "ua");
    h.hello(b, "Bob", "ub");
    // Before the setup is committed a player who leaves gives up the seat, and the master role
    // passes to Bob. In a started game the seat is held for the return.
    h.disconnect(a);
    auto seats = h.seats();
    EXPECT_FALSE(seats[0].taken);
    EXPECT_TRUE(seats[1].master);

    HostFixture r;
    r.take();
    CommitedPlayer human{"Ann", "ua", "", 0, 1, {}, {}, {}};
    CommitedPlayer bot{"", "", "bot", 1, 2, {}, {}, {}};
    // Restoring players puts the game in the started status without commitSetup. The human seat is
    // taken but waits for its player's hello, while the computer seat counts as connected at once.
    r.host->setCommitedPlayers({human, bot});
    r.sync();
    seats = r.seats();
    EXPECT_TRUE(seats[0].taken);
    EXPECT_FALSE(seats[0].connected);
    EXPECT_TRUE(seats[1].connected);
    EXPECT_EQ(r.io.run([&] { return r.host->gameStatus(); }), 2);
    EXPECT_TRUE(r.take().empty());
}

namespace {

// What a hostile peer calls itself: 8 MiB with a right-to-left override,
// line ends, NUL bytes and bytes that are not UTF-8.
std::string hostileName()
{
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the c of "cod" is one.
    std::string name = "Eve\xE2\x80\xAE"
                       "cod.exe\n\r";
    name += std::string(1, '\0') + "\xFF\xC0\xAF";
    // An isolate, a letter, NUL, a line end and an encoded surrogate.
    const std::string piece("\xE2\x81\xA6x\0\n\xED\xA0\x80", 9);
    while (name.size() < 8u * 1024 * 1024)
        name += piece;
    return name;
}

// The first 64 characters of the hostile name once cleaned.
std::string cleanedHostileName()
{
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD for each byte that is not UTF-8
    // This makes 13 characters: 10 letters and dots, then one replacement for each of FF, C0 and
    // AF. The override, the line ends and the NUL leave nothing behind.
    std::string out = "Evecod.exe" + bad + bad + bad;
    // Each piece shrinks to 4 characters, so twelve of them bring the total to 13 + 48 = 61. The
    // last 3 are a letter and two replacements: the cut at 64 falls inside a piece and counts
    // characters, not bytes.
    for (int i = 0; i < 12; ++i)
        out += "x" + bad + bad + bad;
    return out + "x" + bad + bad;
}

// Collects the table names and the news values of each message, in sending order. Messages of
// other kinds add nothing, because an absent field reads as an empty list. News values are taken
// whatever their key.
std::vector<std::string> sentNames(const std::vector<FakeLocalServer::Sent>& sent)
{
    std::vector<std::string> names;
    for (const auto& s : sent) {
        for (const auto& p : s.response.connected_players().connected_player())
            names.push_back(p.name());
        for (const auto& m : s.response.outgame_messages().outgame_message())
            names.push_back(m.value());
    }
    return names;
}

} // namespace

TEST(LocalVRNServerTest, NamesFromPeersAreCleanedBeforeTheyAreKeptOrSentOn)
{
    // Two seats for three peers, so that the last one is refused and the refusal's own news is
    // checked as well.
    HostFixture h(2);
    auto a = peer("A", 1), b = peer("B", 2), c = peer("C", 3);
    const std::string clean = cleanedHostileName();
    h.hello(a, hostileName(), "ua");
    EXPECT_EQ(h.seats()[0].name, clean);
    auto names = sentNames(h.take());
    ASSERT_EQ(names.size(), 2u); // the seat table, then "NewHumanPlayer"
    for (const auto& n : names)
        EXPECT_EQ(n, clean);

    h.hello(b, "Bob", "ub");
    h.take();
    h.outgameFrom(b, "ub",
                  {{"PlayerName", "Rob\xE2\x80\xAE"
                                  "ert\x01"}});
    EXPECT_EQ(h.seats()[1].name, "Robert");
    // Exactly two names go out, those of the new table: the rename itself adds no news with a name
    // in it.
    EXPECT_EQ(sentNames(h.take()), (std::vector<std::string>{clean, "Robert"}));
    ASSERT_EQ(h.outgame.size(), 1u);
    EXPECT_EQ(h.outgame[0].first.at("PlayerName"), "Robert");

    h.hello(c, hostileName(), "uc"); // no seat left: the refusal names it cleaned
    EXPECT_EQ(sentNames(h.take()), (std::vector<std::string>{clean}));
}

TEST(LocalVRNServerTest, RefusedPeersAreRememberedWithinABound)
{
    HostFixture h(1);
    h.hello(peer("A", 1), "Ann", "ua");
    const std::size_t bound = LocalVRNServerImpl::kMaxRefusedPeers;
    // Ten times more peers than the bound, each with a value of its own, so the count can stay at
    // the bound only if older entries make room.
    for (uint64_t i = 0; i < 10 * bound; ++i)
        h.hello(peer("R" + std::to_string(i), 100 + i), "Ray", "ur" + std::to_string(i));
    EXPECT_EQ(h.io.run([&] { return h.host->refusedPeerCount(); }), bound);
    h.take();
    // The latest ones are still not answered again; the first ones were forgotten.
    h.hello(peer("R", 100 + 10 * bound - 1), "Ray", "ur");
    EXPECT_TRUE(h.take().empty());
    // Value 100 was the first to be refused and has been pushed out since, so it is answered like
    // a newcomer. Being refused again, it is remembered again, and the count stays at the bound.
    h.hello(peer("R0", 100), "Ray", "ur0");
    EXPECT_NE(welcomeTo(h.take(), "R0"), nullptr);
    // A refused peer that leaves is forgotten at once.
    h.disconnect(peer("R0", 100));
    EXPECT_EQ(h.io.run([&] { return h.host->refusedPeerCount(); }), bound - 1);
}

TEST(LocalVRNServerTest, ASeatIsTakenBackOnlyWithTheKeyItsPlayerWasGiven)
{
    HostFixture h;
    std::vector<FakeLocalServer::Sent> everything;
    // Used in place of h.take() throughout this test, so that the search for the key at the end
    // covers all the messages taken.
    auto take = [&] {
        auto sent = h.take();
        everything.insert(everything.end(), sent.begin(), sent.end());
        return sent;
    };
    auto a = peer("A", 1), b = peer("B", 2), mallory = peer("M", 6);
    h.helloWithKey(a, "Ann", "ua", "");
    auto sent = take();
    auto w = welcomeTo(sent, "A");
    ASSERT_NE(w, nullptr);
    // Copied out of the welcome, because w points into sent and the next assignment to sent would
    // leave it dangling.
    const std::string key = w->seat_key();
    EXPECT_EQ(key.size(), 16u);
    h.hello(b, "Bob", "ub"); // a player that keeps no key gets none
    sent = take();
    w = welcomeTo(sent, "B");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->has_seat_key());
    h.host->commitSetup();
    h.sync();
    h.disconnect(a);
    h.disconnect(b);
    take();

    // The uuid alone, or with a wrong key, does not give Ann's seat.
    h.hello(mallory, "Ann", "ua");
    h.helloWithKey(mallory, "Ann", "ua", "");
    h.helloWithKey(mallory, "Ann", "ua", std::string(16, 'k'));
    sent = take();
    int refusals = 0;
    for (const auto& s : sent)
        refusals += s.peer == "M" && s.response.welcome().error() == pbl::WelcomeEvent::UNKNOW ? 1 : 0;
    EXPECT_EQ(refusals, 3);
    EXPECT_FALSE(h.seats()[0].connected);
    // Ann comes back with her key on a new connection, and keeps it.
    auto a2 = peer("A again", 11);
    h.helloWithKey(a2, "Ann", "ua", key);
    sent = take();
    w = welcomeTo(sent, "A again");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->has_error());
    EXPECT_TRUE(w->is_resuming());
    // The key is the same as before, so a later return works with the one she already holds.
    EXPECT_EQ(w->seat_key(), key);
    EXPECT_TRUE(h.seats()[0].connected);
    EXPECT_TRUE(h.seats()[0].peer->isEqual(a2));
    // Bob's seat, given without a key, is still taken back by its uuid.
    h.hello(peer("B again", 22), "Bob", "ub");
    EXPECT_TRUE(h.seats()[1].connected);
    take();
    // The key went to Ann alone, never into what others receive.
    for (const auto& s : everything) {
        // The key may appear only in messages to a single client. The search runs over the
        // serialized bytes, so it finds the key in whatever field it might sit.
        if (s.how != "one") {
            EXPECT_EQ(s.response.SerializeAsString().find(key), std::string::npos);
        }
    }
}

// A game resumed from the host's save seats its players with the keys they
// were given: the uuid, which every peer saw, still does not give a seat.
TEST(LocalVRNServerTest, AResumedGameKeepsTheSeatsKeys)
{
    HostFixture h;
    h.helloWithKey(peer("A", 1), "Ann", "ua", "");
    auto sent = h.take();
    const auto* first = welcomeTo(sent, "A");
    ASSERT_NE(first, nullptr);
    const std::string key = first->seat_key();
    ASSERT_EQ(key.size(), 16u);
    // One entry per seat, in seat order, with an empty string where no key was given.
    EXPECT_EQ(h.io.run([&] { return h.host->seatKeys(); }), (std::vector<std::string>{key, "", ""}));

    CommitedPlayer ann;
    ann.name = "Ann";
    ann.uuid = "ua";
    ann.seatIndex = 0;
    // The key has to be saved with the player: Bob is restored without one, and his entry below is
    // empty.
    ann.key = key;
    CommitedPlayer bob;
    bob.name = "Bob";
    bob.uuid = "ub";
    bob.seatIndex = 1;
    // The same host takes over the saved players. Ann's seat is hers again but not connected,
    // although her first connection never left.
    h.host->setCommitedPlayers({ann, bob});
    h.sync();
    h.take();
    EXPECT_EQ(h.host->seatKeys(), (std::vector<std::string>{key, "", ""}));
    // An empty key and a wrong one of the right length are both refused, so neither the field's
    // presence nor its size is enough.
    for (const std::string& wrong : {std::string(), std::string(16, 'x')}) {
        h.helloWithKey(peer("M", 6), "Ann", "ua", wrong);
        sent = h.take();
        const auto* w = welcomeTo(sent, "M");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->error(), pbl::WelcomeEvent::UNKNOW);
    }
    h.hello(peer("M", 6), "Ann", "ua"); // no key at all
    EXPECT_FALSE(h.seats()[0].connected);
    h.take();
    h.helloWithKey(peer("A again", 11), "Ann", "ua", key);
    sent = h.take();
    const auto* back = welcomeTo(sent, "A again");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->has_error());
    EXPECT_TRUE(back->is_resuming());
    EXPECT_EQ(back->seat_key(), key);
    EXPECT_TRUE(h.seats()[0].connected);
}

TEST(LocalVRNServerTest, AHelloWithoutAUuidTakesNoSeat)
{
    HostFixture h(2);
    h.host->setSeatPlayer(0, "bot-simple"); // a computer seat has no uuid
    h.sync();
    h.take();
    // The hello's uuid is as empty as that of the computer seat. It must not be matched with that
    // seat, nor be given seat 1, which is free.
    h.hello(peer("E", 5), "Eve", "");
    const auto sent = h.take();
    auto w = welcomeTo(sent, "E");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->error(), pbl::WelcomeEvent::UNKNOW);
    auto seats = h.seats();
    EXPECT_EQ(seats[0].botType, "bot-simple");
    EXPECT_FALSE(seats[1].taken);
}

// A stop asked before a restart reaches the transport of the game that
// stops, never the new one, however the service thread is busy when they
// are asked (a late stop silenced the next game: nobody could join it).
TEST(LocalVRNServerTest, AStopBeforeARestartStopsTheOldTransportOnly)
{
    HostFixture h;
    auto next = std::make_shared<FakeLocalServer>();
    std::promise<void> release;
    auto busy = release.get_future().share();
    // Blocks the I/O thread until release is set, so the requests below all pile up in its queue
    // before the first one is handled. The future is shared so that the handler can hold a copy.
    asio::post(h.io.io(), [busy] { busy.wait(); });
    // What resetService and then startServer ask, while the thread is busy.
    h.host->stopServer();
    h.host->setLocalServer(nullptr);
    h.host->setLocalServer(next);
    h.host->startLoopback();
    h.host->startServer([](const std::error_code&) {});
    // This must come before sync(), which waits for the blocked thread and would otherwise never
    // return.
    release.set_value();
    h.sync();
    // The stop was asked while the old transport was still set and must stay bound to it, even
    // though it is carried out after the new one was given.
    EXPECT_TRUE(h.transport->stopped);
    EXPECT_TRUE(h.transport->disconnected);
    EXPECT_FALSE(next->stopped) << "the new game stopped advertising";
    EXPECT_FALSE(next->disconnected);
    // The new transport must also have been fully started: its listener and its start handler are
    // set.
    EXPECT_TRUE(next->receive) << "the new game hears its players";
    EXPECT_TRUE(next->startHandler);
}

// A player refused a seat is a warning in the log, with its name and why.
TEST(LocalVRNServerTest, RefusedPlayersAreLoggedAsWarnings)
{
    LogCapture log;
    HostFixture h(1);
    h.hello(peer("A", 1), "Ann", "ua");
    h.hello(peer("B", 2), "Bob", "ub");
    h.host->commitSetup();
    h.sync();
    // The only seat is taken and the game has started, so both reasons hold for Cy. The log gives
    // the start of the game, which is therefore checked first.
    h.hello(peer("C", 3), "Cy", "uc");
    std::vector<std::string> warnings;
    for (const auto& line : log.lines())
        if (line.hasSeverity && line.severity == boost::log::trivial::warning)
            warnings.push_back(line.text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "LocalGame LocalVRNServerImpl::_processHello refused Bob: no seat is free",
                            "LocalGame LocalVRNServerImpl::_processHello refused Cy: the game has already started"}));
}
