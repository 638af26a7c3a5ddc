// Two local-network services that meet again: a second game after a first,
// joins that fail, and saved games that a host and its player resume. Each
// service runs its thread inside a network namespace of a pair made here;
// stale adverts come from the multicast-DNS probe in the host's namespace.
#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalService.h"
#include "vrnlocal/LocalVRNClient.h"

#include <testsupport/Files.h>
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/NetNamespace.h>
#include <testsupport/Waiting.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::function<void()> enterNamespace(const std::string& netns)
{
    return [netns]() {
        int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::setns(fd, CLONE_NEWNET);
            ::close(fd);
        }
    };
}

struct SeatsHeard {
    LocalSeatList seats;
    std::error_code error;
};

// One machine: its service and what its listeners heard.
struct Machine {
    Machine(const std::string& netns, const std::string& uuid)
        : service(createLocalServiceForTesting("kv2vornhale", uuid, Version(3, 0, 6), Version(2, 0, 15),
                                               enterNamespace(netns)))
    {
        service->setSeatAssignmentListener([this](const LocalSeatList& s, int16_t, const std::error_code& ec) {
            seats.push({s, ec});
        });
        service->setAvailableServersListener([this](LocalServerList l, const std::error_code&) { games.push(l); });
    }
    ~Machine()
    {
        service->resetService();
        service.reset();
    }

    // The game of that uuid as last listed, or nothing.
    std::shared_ptr<const LocalServerInfo> listed(const std::string& uuid)
    {
        const auto lists = games.items();
        if (!lists.empty())
            for (const auto& game : lists.back())
                if (game && game->getUuid() == uuid)
                    return game;
        return nullptr;
    }
    std::shared_ptr<const LocalServerInfo> waitListed(const std::string& uuid)
    {
        std::shared_ptr<const LocalServerInfo> found;
        waitFor([&] { return (found = listed(uuid)) != nullptr; }, 30s);
        return found;
    }
    std::shared_ptr<const LocalGamePlayer> seatOf(const std::string& uuid)
    {
        for (const auto& p : service->getSeatPlayers())
            if (p && p->getUuid() == uuid)
                return p;
        return nullptr;
    }
    bool waitConnected(const std::string& uuid)
    {
        return waitFor(
            [&] {
                auto p = seatOf(uuid);
                return p && p->isConnected();
            },
            30s);
    }
    std::error_code firstError()
    {
        for (const auto& e : seats.items())
            if (e.error)
                return e.error;
        return {};
    }

    std::unique_ptr<LocalService> service;
    Events<SeatsHeard> seats;
    Events<LocalServerList> games;
};

std::string seatNames(LocalService& service)
{
    std::string names;
    for (const auto& p : service.getSeatPlayers())
        names += (p ? p->getName() + (p->isConnected() ? "+" : "-") : std::string("_")) + " ";
    return names;
}

// The saved service of a two-seat game hosted by "host-uuid" (Hosty) with
// "guest-uuid" (Guesty), as the host or the guest saved it.
Bytes savedService(bool host)
{
    com::vornhale::local::LocalService record;
    record.set_is_server(host);
    record.set_server_uuid("host-uuid");
    record.set_my_player_uuid(host ? "host-uuid" : "guest-uuid");
    record.set_platform_specific(false);
    record.set_opaque_options("options");
    record.set_opaque_summary("");
    record.set_server_color_index(0);
    record.set_server_nbr_seats(5);
    for (int i = 0; i < 5; ++i) {
        auto* seat = record.add_seat();
        if (i == 0) {
            seat->set_name("Hosty");
            seat->set_uuid("host-uuid");
        } else if (i == 1) {
            seat->set_name("Guesty");
            seat->set_uuid("guest-uuid");
        }
    }
    const std::string bytes = record.SerializeAsString();
    return Bytes(bytes.begin(), bytes.end());
}

// The peer id text of the adverts made by StaleAdvert.
const std::string kAdvertisedPeer = "0abcdefghijkl";

// Runs the probe in the background: it publishes an advert until the stop
// file appears (or at most two minutes).
class StaleAdvert {
public:
    StaleAdvert(const std::string& netns, uint16_t port, const std::vector<std::string>& records)
    {
        std::string command = "timeout 150 ip netns exec " + netns + " " LOCAL_MDNS_PROBE " --stop-file " +
                              _dir.file("stop") + " publish 120 " + kAdvertisedPeer + " " + std::to_string(port) +
                              " Zed platform=generic version=3.0.6";
        for (const auto& record : records)
            command += " '" + record + "'";
        command += " >" + _dir.file("out") + " 2>&1";
        _done = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
        _ready = waitFor([&] { return readFile(_dir.file("out")).find("PUBLISHING") != std::string::npos; }, 60s);
    }
    ~StaleAdvert()
    {
        writeFile(_dir.file("stop"), "");
        _done.wait();
    }
    bool ready() const { return _ready; }

private:
    TempDir _dir;
    std::future<int> _done;
    bool _ready = false;
};

// A TCP port in a namespace that misbehaves as a host: nothing listens,
// the connection is taken and nothing is said, it is answered with junk,
// another peer than the one advertised answers, or the advertised peer
// says who it is (the connect record) and then never welcomes.
class FakeHost {
public:
    enum Kind { kNothingListens, kSilent, kJunk, kSomeoneElse, kNoWelcome };

    FakeHost(const std::string& netns, Kind kind) : _io(netns), _kind(kind)
    {
        _port = _io.run([&] {
            _acceptor = std::make_unique<asio::ip::tcp::acceptor>(
                _io.io(), asio::ip::tcp::endpoint(asio::ip::address_v4::any(), 0));
            const uint16_t port = _acceptor->local_endpoint().port();
            if (_kind == kNothingListens)
                _acceptor.reset();
            else
                _accept();
            return port;
        });
    }
    ~FakeHost()
    {
        _io.run([&] {
            _acceptor.reset();
            _sockets.clear();
            _connections.clear();
            return 0;
        });
        _io.stop();
    }
    uint16_t port() const { return _port; }

private:
    void _accept()
    {
        _acceptor->async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec)
                return;
            if (_kind == kNoWelcome || _kind == kSomeoneElse) {
                auto connection = LocalConnection::create(std::move(socket));
                connection->sendConnectRecord(_kind == kNoWelcome ? LocalPeerIDGeneric::fromText("Zed", kAdvertisedPeer)
                                                                  : LocalPeerIDGeneric::createRandom("Mute"),
                                              "");
                _connections.push_back(connection);
            } else {
                auto kept = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
                if (_kind == kJunk) {
                    static const std::string junk = "HTTP/1.0 200 OK\r\n\r\nnot a game at all, not a game at all";
                    asio::async_write(*kept, asio::buffer(junk), [kept](const std::error_code&, std::size_t) {});
                }
                _sockets.push_back(kept);
            }
            _accept();
        });
    }

    IoThread _io;
    Kind _kind;
    uint16_t _port = 0;
    std::unique_ptr<asio::ip::tcp::acceptor> _acceptor;
    std::vector<std::shared_ptr<asio::ip::tcp::socket>> _sockets;
    std::vector<std::shared_ptr<LocalConnection>> _connections;
};

#define REQUIRE_MEETING_NETNS(pair)                                                                                    \
    if (!(pair).ready())                                                                                               \
        GTEST_SKIP() << "needs root and ip netns";

} // namespace

// The receiver of the last game's engine must not swallow the first data
// of the next game, which its own engine asks for a moment later.
TEST(LocalServiceMeetingTest, ANewGamesFirstDataWaitsForItsOwnEngine)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    LogCapture log;
    Machine host(net.a(), "host-uuid"), guest(net.b(), "guest-uuid");
    host.service->setPlayerName("Hosty");
    guest.service->setPlayerName("Guesty");
    Events<std::string> earlier, next;

    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        host.service->startServer(bytesOf("options"), {}, nullptr, 5);
        guest.service->startBrowsing();
        auto found = guest.waitListed("host-uuid");
        ASSERT_NE(found, nullptr);
        guest.service->connectToServer(found);
        ASSERT_TRUE(host.waitConnected("guest-uuid")) << seatNames(*host.service) << [&] {
            std::string t;
            for (const auto& r : log.records())
                if (r.find("Mdns|") != 0 && r.find("MDNS") == std::string::npos)
                    t += r + "\n";
            return t;
        }();
        ASSERT_TRUE(guest.waitConnected("guest-uuid")) << seatNames(*guest.service);
        if (game == 1) {
            guest.service->receiveOpaqueData(
                [&](const Bytes& d, uint32_t) { earlier.push(std::to_string(game) + ":" + textOf(d)); });
            host.service->sendOpaqueData(bytesOf("first game"), 0);
            ASSERT_TRUE(earlier.waitSize(1));
            // The game ends; both players go back to the list.
            host.service->resetService();
            guest.service->resetService();
            continue;
        }
        const int reactions = log.count("LocalGame LocalVRNClientImpl::_onGameReaction");
        host.service->sendOpaqueData(bytesOf("second game"), 0);
        ASSERT_TRUE(waitFor([&] { return log.count("LocalGame LocalVRNClientImpl::_onGameReaction") > reactions; }));
        guest.service->receiveOpaqueData([&](const Bytes& d, uint32_t) { next.push(textOf(d)); });
        EXPECT_TRUE(next.waitSize(1));
    }
    EXPECT_EQ(next.items(), std::vector<std::string>{"second game"});
    EXPECT_EQ(earlier.items(), std::vector<std::string>{"1:first game"});
}

// The hello carries the name the player has when he joins, whatever the
// name was when the list of games was opened.
TEST(LocalServiceMeetingTest, TheJoinersNameIsTheOneHeHasWhenHeJoins)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    Machine host(net.a(), "host-uuid"), guest(net.b(), "guest-uuid");
    host.service->setPlayerName("Hosty");
    host.service->startServer(bytesOf("options"), {}, nullptr, 5);
    guest.service->setPlayerName("Local Player Name");
    guest.service->startBrowsing();
    auto found = guest.waitListed("host-uuid");
    ASSERT_NE(found, nullptr);
    guest.service->setPlayerName("First");
    guest.service->setPlayerName("Second");
    guest.service->connectToServer(found);
    ASSERT_TRUE(host.waitConnected("guest-uuid")) << seatNames(*host.service);
    EXPECT_EQ(host.seatOf("guest-uuid")->getName(), "Second") << seatNames(*host.service);
}

// A listed game whose host does not answer as a host fails the join within
// seconds, with an error the player is shown; it then leaves the list.
TEST(LocalServiceMeetingTest, AJoinThatIsNotAnsweredFailsWithinSeconds)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    LocalVRNClientImpl::setWelcomeTimeoutForTesting(3000ms);
    LogCapture log;
    const struct {
        const char* what;
        FakeHost::Kind kind;
    } cases[] = {{"nothing listens", FakeHost::kNothingListens},
                 {"a listener that says nothing", FakeHost::kSilent},
                 {"a listener answering junk", FakeHost::kJunk},
                 {"another peer than the one advertised", FakeHost::kSomeoneElse},
                 {"a peer that never welcomes", FakeHost::kNoWelcome}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t logged = log.lines().size();
        FakeHost fake(net.a(), c.kind);
        StaleAdvert advert(net.a(), fake.port(), {"uuid=zed-1", "gameStatus=1", "opaque="});
        ASSERT_TRUE(advert.ready());
        Machine guest(net.b(), "guest-uuid");
        guest.service->setPlayerName("Guesty");
        guest.service->startBrowsing();
        auto found = guest.waitListed("zed-1");
        ASSERT_NE(found, nullptr);
        const auto asked = std::chrono::steady_clock::now();
        guest.service->connectToServer(found);
        // Connecting is bounded by 2 s, the welcome by 3 s here: a loaded machine has room up to 20 s.
        ASSERT_TRUE(waitFor([&] { return bool(guest.firstError()); }, 20s));
        const auto error = guest.firstError();
        EXPECT_TRUE(error == make_local_error_code(kLocalNotConnected) ||
                    error == make_local_error_code(kLocalTimedOut))
            << error.message();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s);
        int reports = 0;
        for (const auto& e : guest.seats.items())
            reports += e.error ? 1 : 0;
        EXPECT_EQ(reports, 1) << "one failure, told once";
        // The failed peer is a warning or an error in the log.
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end(), [](const LogLine& l) {
            return l.hasSeverity && l.severity >= boost::log::trivial::warning;
        }));
    }
    LocalVRNClientImpl::setWelcomeTimeoutForTesting(5000ms);
}

// Both programs restarted and resumed their saves: the host takes its
// saved players back in their seats, the guest returns to its own seat
// under its saved name, and gets the host's state of the game.
TEST(LocalServiceMeetingTest, AResumedHostAndItsResumedPlayerMeetInTheirSeats)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    LogCapture log;
    // The programs were started afresh: no name was given to either service.
    Machine host(net.a(), "another-device"), guest(net.b(), "yet-another-device");
    host.service->loadService(savedService(true), bytesOf("host's state"));
    guest.service->loadService(savedService(false), bytesOf("guest's older state"));
    ASSERT_TRUE(host.waitConnected("guest-uuid")) << seatNames(*host.service);
    ASSERT_TRUE(guest.waitConnected("guest-uuid")) << seatNames(*guest.service);
    EXPECT_EQ(seatNames(*host.service), "Hosty+ Guesty+ _ _ _ ");
    EXPECT_EQ(seatNames(*guest.service), "Hosty+ Guesty+ _ _ _ ");
    ASSERT_NE(guest.service->getMyPlayer(), nullptr);
    EXPECT_EQ(guest.service->getMyPlayer()->getUuid(), "guest-uuid");
    std::promise<Bytes> state;
    guest.service->getOpaqueState([&](const Bytes& b) { state.set_value(b); });
    auto got = state.get_future();
    ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(textOf(got.get()), "host's state");
    // Nobody new sits down in a resumed game.
    EXPECT_EQ(log.count("LocalGame LocalVRNServerImpl::_processHello refused"), 0);
    EXPECT_FALSE(guest.firstError()) << guest.firstError().message();
}

// The host was killed (no goodbye): its advert outlives it. When it comes
// back under the same game uuid with a new peer, its player, still in the
// game and joining again as the in-game controller does on every loss,
// reaches the host that answers, not the dead advert.
TEST(LocalServiceMeetingTest, APlayerLeftInTheGameFindsItsRestartedHost)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    FakeHost dead(net.a(), FakeHost::kNothingListens);
    StaleAdvert advert(net.a(), dead.port(), {"uuid=host-uuid", "gameStatus=2", "expectedPlayers=guest-uuid;"});
    ASSERT_TRUE(advert.ready());
    Machine guest(net.b(), "guest-uuid");
    guest.service->loadService(savedService(false), bytesOf("guest's state"));
    // The dead advert is tried first, and refused.
    ASSERT_TRUE(waitFor([&] { return bool(guest.firstError()); }, 30s));
    Machine host(net.a(), "host-uuid");
    host.service->loadService(savedService(true), bytesOf("host's state"));
    // What the in-game controller does each time its host is out of reach: join again.
    std::size_t handled = 0;
    const bool met = waitFor(
        [&] {
            const auto events = guest.seats.items();
            for (; handled < events.size(); ++handled)
                if (events[handled].error) {
                    guest.service->pauseNetwork();
                    guest.service->resumeNetwork();
                }
            auto p = host.seatOf("guest-uuid");
            return p && p->isConnected();
        },
        60s);
    EXPECT_TRUE(met) << seatNames(*host.service);
    EXPECT_TRUE(guest.waitConnected("guest-uuid")) << seatNames(*guest.service);
}

// A host that leaves its game withdraws it (its goodbye): a player who
// opens the list again does not find it, while another game on the
// network, asked by the same queries, is listed.
TEST(LocalServiceMeetingTest, AGameItsHostLeftIsNotListedWhenTheListIsOpenedAgain)
{
    NetnsPair net;
    REQUIRE_MEETING_NETNS(net);
    FakeHost other(net.a(), FakeHost::kSilent);
    Machine host(net.a(), "host-uuid"), guest(net.b(), "guest-uuid");
    host.service->setPlayerName("Hosty");
    host.service->startServer(bytesOf("options"), {}, nullptr, 5);
    guest.service->setPlayerName("Guesty");
    guest.service->startBrowsing();
    ASSERT_NE(guest.waitListed("host-uuid"), nullptr);
    // The host leaves and goes on to other screens: it browses no more.
    host.service->resetService();
    EXPECT_TRUE(waitFor([&] { return guest.listed("host-uuid") == nullptr; }, 30s)) << "the goodbye was heard";
    StaleAdvert another(net.a(), other.port(), {"uuid=other-game", "gameStatus=1"});
    ASSERT_TRUE(another.ready());
    // The list is opened again.
    guest.service->resetService();
    guest.service->startBrowsing();
    ASSERT_TRUE(waitFor([&] { return guest.listed("other-game") != nullptr; }, 30s));
    EXPECT_EQ(guest.listed("host-uuid"), nullptr);
}
