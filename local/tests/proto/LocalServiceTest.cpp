// The local-network service: two instances, each with its service thread
// inside a network namespace of its own, host and join a game.
#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalService.h"

#include <testsupport/LogCapture.h>
#include <testsupport/NetNamespace.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The returned function has to run on the thread that is to live in the namespace, since setns
// moves just the calling thread and leaves the rest of the process where it was. The name is
// captured by value because the function is called after enter has returned. If the namespace file
// can't be opened, the thread stays in the namespace it is in.
std::function<void()> enter(const std::string& netns)
{
    return [netns]() {
        int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::setns(fd, CLONE_NEWNET);
            ::close(fd);
        }
    };
}

std::unique_ptr<LocalService> makeService(const std::string& netns, const std::string& uuid)
{
    return createLocalServiceForTesting("kv2vornhale", uuid, Version(3, 0, 6), Version(2, 0, 15), enter(netns));
}

// One call of the seat listener, kept as a value so that the test thread can look at it after the
// callback has returned. The entries of the list are pointers, and an empty seat is a null one.
struct SeatEvent {
    LocalSeatList seats;
    int16_t modified;
    std::error_code error;
};

int connectedCount(const LocalSeatList& seats)
{
    int n = 0;
    // Empty seats are null, so the pointer is tested first. The conditional takes the whole of "p
    // && p->isConnected()" as its condition: seats {connected, null, not connected} give 1.
    for (const auto& p : seats)
        n += p && p->isConnected() ? 1 : 0;
    return n;
}

} // namespace

// Checks what a service does with no game running, then loads a hand-built record and saves it
// again to see which fields survive the round trip.
TEST(LocalServiceTest, StateWithoutNetwork)
{
    NetnsPair net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns";
    auto service = makeService(net.a(), "me");
    Events<SeatEvent> events;
    service->setSeatAssignmentListener([&](const LocalSeatList& s, int16_t m, const std::error_code& ec) {
        events.push({s, m, ec});
    });
    // Setting the listener is enough to bring a first event: an empty list, index -1 and no error.
    ASSERT_TRUE(events.waitSize(1));
    EXPECT_TRUE(events.items()[0].seats.empty());
    EXPECT_EQ(events.items()[0].modified, -1);
    EXPECT_FALSE(events.items()[0].error);
    EXPECT_EQ(service->getServerColor(), nullptr);
    // With no game running the flag is not taken over, so it still reads false after being set to
    // true.
    service->setPlatformSpecific(true);
    EXPECT_FALSE(service->isPlatformSpecific());
    // Without a running server these three calls return false, yet the options handed to the last
    // one are stored all the same and can be read back.
    EXPECT_FALSE(service->commitGameUpdate());
    EXPECT_FALSE(service->setOpaqueState(asBytes("s")));
    EXPECT_FALSE(service->updateOpaqueOptionsAndSummary(asBytes("o"), asBytes("m")));
    EXPECT_EQ(service->getOpaqueOptions(), asBytes("o"));
    // The second reset meets a service that is already reset and must cope with having nothing to
    // tear down.
    service->resetService();
    service->resetService();
    EXPECT_EQ(service->getMyPlayer(), nullptr);

    // A joining record: five seats, the second and fifth empty.
    com::vornhale::local::LocalService record;
    record.set_is_server(false);
    record.set_server_uuid("");
    record.set_my_player_uuid("saved-me");
    record.set_opaque_options("opts");
    record.set_opaque_summary("sum");
    record.set_server_color_index(2);
    record.set_server_nbr_seats(5);
    record.set_platform_specific(false);
    record.set_my_seat_key("key-1");
    for (int i = 0; i < 5; ++i) {
        // The seat is added before the test for empty ones, so seats 1 and 4 exist in the record
        // without any field set and the later seats keep their index.
        auto* seat = record.add_seat();
        if (i == 1 || i == 4)
            continue;
        // Seat 2 alone gets extra bytes and a line break after its name, which the saved name is
        // later expected to have lost.
        seat->set_name("p" + std::to_string(i) + (i == 2 ? "\xE2\x80\xAE\n" : ""));
        seat->set_uuid(i == 0 ? "saved-me" : "u" + std::to_string(i));
        seat->set_is_connected(true);
        if (i == 3)
            seat->set_bot_type("bot");
    }
    const std::string saved = record.SerializeAsString();
    service->loadService(Bytes(saved.begin(), saved.end()), asBytes("game-state"));
    // Of the five seats, 0, 2 and 3 are taken. Seat 3 has a bot type, which leaves seats 0 and 2
    // as the humans: 3 players, 2 humans, 1 bot.
    EXPECT_EQ(service->getPlayerCount(), 3);
    EXPECT_EQ(service->getHumanPlayerCount(), 2);
    EXPECT_EQ(service->getBotPlayerCount(), 1);
    ASSERT_NE(service->getMyPlayer(), nullptr);
    EXPECT_EQ(service->getMyPlayer()->getName(), "p0");
    // The record says this seat is connected, but a loaded game has no connection yet, so the
    // saved flag must not be believed.
    EXPECT_FALSE(service->getMyPlayer()->isConnected());
    EXPECT_EQ(service->getSavedOpaqueState(), asBytes("game-state"));
    EXPECT_EQ(service->getOpaqueOptions(), asBytes("opts"));

    const Bytes again = service->saveService();
    com::vornhale::local::LocalService back;
    ASSERT_TRUE(back.ParseFromArray(again.data(), static_cast<int>(again.size())));
    // An assertion rather than an expectation, because the checks below index seats up to 4.
    ASSERT_EQ(back.seat_size(), 5);
    EXPECT_FALSE(back.seat(1).has_name());
    EXPECT_FALSE(back.seat(4).has_uuid());
    EXPECT_EQ(back.seat(3).bot_type(), "bot");
    EXPECT_FALSE(back.seat(2).has_bot_type());
    EXPECT_EQ(back.my_player_uuid(), "saved-me");
    EXPECT_EQ(back.server_nbr_seats(), 5);
    EXPECT_EQ(back.opaque_summary(), "sum");
    EXPECT_EQ(back.my_seat_key(), "key-1"); // kept for the return to the host
    EXPECT_EQ(back.seat(2).name(), "p2");   // a name saved as a peer sent it is shown cleaned
    // These fields hold false or empty values, so comparing values could not tell a written field
    // from a missing one; the has_ calls check that they were really written.
    EXPECT_TRUE(back.has_platform_specific() && back.has_server_uuid() && back.has_is_server());
}

TEST(LocalServiceTest, HostAndJoinAcrossNamespaces)
{
    NetnsPair net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns";
    // The timing belongs to LocalConnection as a whole, not to one service. It is set before
    // either service exists and put back at the end for the tests that follow.
    LocalConnection::setTimingForTesting(200ms, 1500ms);
    auto host = makeService(net.a(), "host-uuid");
    auto guest = makeService(net.b(), "guest-uuid");

    Events<SeatEvent> hostSeats, guestSeats;
    Events<LocalServerList> servers;
    Events<int> committed;
    host->setPlayerName("Hosty");
    host->setSeatAssignmentListener([&](const LocalSeatList& s, int16_t m, const std::error_code& ec) {
        hostSeats.push({s, m, ec});
    });
    host->setAvailableColorIndexes({0, 1, 2, 3, 4});
    host->startServer(asBytes("options-1"), {}, nullptr, 5);

    guest->setPlayerName("Guesty");
    guest->setAvailableServersListener([&](LocalServerList l, const std::error_code&) { servers.push(l); });
    guest->setSeatAssignmentListener([&](const LocalSeatList& s, int16_t m, const std::error_code& ec) {
        guestSeats.push({s, m, ec});
    });
    guest->setSetupCommitedListener([&](const LocalSeatList& s) { committed.push(static_cast<int>(s.size())); });
    guest->startBrowsing();

    // The browser may report empty lists before the host is discovered, so the wait is for any
    // list with an entry and not for a number of events.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& l : servers.items())
                if (!l.empty())
                    return true;
            return false;
        },
        8000ms));
    std::shared_ptr<const LocalServerInfo> found;
    // Keeps the first host of the latest non-empty list. The wait above has made sure there is
    // one, so found is not null when it is read.
    for (const auto& l : servers.items())
        if (!l.empty())
            found = l.front();
    EXPECT_EQ(found->getUuid(), "host-uuid");
    EXPECT_EQ(found->getName(), "Hosty");
    EXPECT_EQ(found->getAvailability(), 0);
    EXPECT_EQ(found->getVersion(), Version(3, 0, 6));
    guest->connectToServer(found);

    // Both sides are polled on their own, since the guest can know of the two connected seats
    // before or after the host does.
    ASSERT_TRUE(waitFor([&] { return connectedCount(guest->getSeatPlayers()) == 2; }, 8000ms));
    ASSERT_TRUE(waitFor([&] { return connectedCount(host->getSeatPlayers()) == 2; }));
    ASSERT_NE(guest->getMyPlayer(), nullptr);
    EXPECT_EQ(guest->getMyPlayer()->getName(), "Guesty");
    EXPECT_EQ(guest->getServerName(), "Hosty");
    // The bot is seated on the host only; the count is read on the guest, which shows that the
    // change travels.
    host->setSeatPlayer(2, "simple-bot");
    ASSERT_TRUE(waitFor([&] { return guest->getBotPlayerCount() == 1; }));

    host->updateOpaqueOptionsAndSummary(asBytes("options-2"), {});
    EXPECT_TRUE(host->commitGameUpdate());
    host->commitSetup();
    // The options are read without a further wait, so the update has to reach the guest ahead of
    // the commit.
    ASSERT_TRUE(committed.waitSize(1, 5000ms));
    EXPECT_EQ(guest->getOpaqueOptions(), asBytes("options-2"));

    // The host's save keeps the key the guest holds for its seat (and not the
    // host's own, taken back over loopback): a resumed game asks for it.
    com::vornhale::local::LocalService hostRecord, guestRecord;
    const Bytes hostSaved = host->saveService(), guestSaved = guest->saveService();
    ASSERT_TRUE(hostRecord.ParseFromArray(hostSaved.data(), static_cast<int>(hostSaved.size())));
    ASSERT_TRUE(guestRecord.ParseFromArray(guestSaved.data(), static_cast<int>(guestSaved.size())));
    EXPECT_EQ(guestRecord.my_seat_key().size(), 16u);
    // Counts the guest's seat, so that the loop can't pass merely because the host's record lacks
    // that seat.
    int keyed = 0;
    for (const auto& seat : hostRecord.seat()) {
        if (seat.uuid() == "guest-uuid") {
            EXPECT_EQ(seat.seat_key(), guestRecord.my_seat_key());
            ++keyed;
        } else {
            EXPECT_FALSE(seat.has_seat_key()) << seat.uuid();
        }
    }
    EXPECT_EQ(keyed, 1);
    // The guest's own record holds its key in my_seat_key alone and not in either of the first two
    // seats.
    EXPECT_FALSE(guestRecord.seat(0).has_seat_key() || guestRecord.seat(1).has_seat_key());

    // The data reaches the other side with the index it was sent with.
    Events<std::string> hostGot, guestGot;
    // Text and index are joined into one string, so a single comparison covers both. The receivers
    // are set on both sides before anything is sent.
    host->receiveOpaqueData([&](const Bytes& d, uint32_t index) {
        hostGot.push(std::string(d.begin(), d.end()) + " #" + std::to_string(index));
    });
    guest->receiveOpaqueData([&](const Bytes& d, uint32_t index) {
        guestGot.push(std::string(d.begin(), d.end()) + " #" + std::to_string(index));
    });
    host->sendOpaqueData(asBytes("from host"), 7);
    guest->sendOpaqueData(asBytes("from guest"), 12);
    ASSERT_TRUE(hostGot.waitSize(1));
    ASSERT_TRUE(guestGot.waitSize(1));
    EXPECT_EQ(hostGot.items()[0], "from guest #12");
    EXPECT_EQ(guestGot.items()[0], "from host #7");

    // The guest falls silent: the host marks its seat not connected once the
    // time-out has passed, and keeps it for the guest's return.
    ASSERT_EQ(std::system(("ip -n " + net.b() + " link set " + net.vethB() + " down").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return connectedCount(host->getSeatPlayers()) == 2; }));
    ASSERT_TRUE(waitFor(
        [&] {
            // The seat is looked up by uuid, and a missing seat gives false. The wait therefore
            // fails if the host removes the seat instead of marking it.
            for (const auto& p : host->getSeatPlayers())
                if (p && p->getUuid() == "guest-uuid")
                    return !p->isConnected();
            return false;
        },
        6000ms))
        << [&] {
               // Runs only if the wait fails, and lists the seats in order: "host-uuid+
               // guest-uuid- _ " would mean host connected, guest not, third seat empty.
               std::string d;
               for (const auto& p : host->getSeatPlayers())
                   d += p ? p->getUuid() + (p->isConnected() ? "+ " : "- ") : std::string("_ ");
               return d;
           }();
    // The silent guest still counts as a human player, because its seat is held.
    EXPECT_EQ(host->getHumanPlayerCount(), 2);

    // Reset, the host's server goes down and neither machine keeps the seats
    // for the next game's set-up.
    auto listenersOfHost = [&] {
        std::string out;
        // Lists listening TCP sockets without a header line, so empty output means that nothing
        // listens. Run inside the host's namespace, it leaves out the sockets of the rest of the
        // machine.
        runCommand("ip netns exec " + net.a() + " ss -ltnH", &out);
        return out;
    };
    EXPECT_FALSE(listenersOfHost().empty()) << "the host listens while its game runs";
    host->resetService();
    guest->resetService();
    EXPECT_TRUE(waitFor([&] { return listenersOfHost().empty(); })) << listenersOfHost();
    EXPECT_TRUE(host->getSeatPlayers().empty());
    EXPECT_TRUE(guest->getSeatPlayers().empty());
    EXPECT_EQ(host->getMyPlayer(), nullptr);
    // Both services go before the Events their listeners push into, which were declared later and
    // would otherwise be destroyed first. The timing is restored once neither service is left.
    host.reset();
    guest.reset();
    LocalConnection::resetTiming();
}
