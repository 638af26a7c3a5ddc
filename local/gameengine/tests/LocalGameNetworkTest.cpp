// Three devices, each with its own local-network service, play a whole game:
// the host in one network namespace, two guests in another, joined by a veth
// pair (needs root; skipped otherwise).
#include "LocalGameDriver.h"
#include <testsupport/NetNamespace.h>
#include <testsupport/Waiting.h>

#include <vrnlocal/LocalService.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace kvdm;
using namespace localengine_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns a callable that moves the thread running it into the named network namespace. setns with
// CLONE_NEWNET affects only the calling thread, so the callable must run on the thread that will
// open the sockets, and before it does. The name is captured by value, so the callable may outlive
// the argument. When the namespace file cannot be opened, the thread stays where it was.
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

// Every service gets the same service name and versions, so the three differ only in uuid and
// namespace.
std::unique_ptr<VRN::LocalService> makeService(const std::string& netns, const std::string& uuid)
{
    return VRN::createLocalServiceForTesting("kv2vornhale", uuid, VRN::Version(3, 0, 6), VRN::Version(2, 0, 15),
                                             enter(netns));
}

int connectedCount(VRN::LocalService& service)
{
    int n = 0;
    // The conditional takes the whole "p && ..." as its test, so an empty seat adds 0 and is never
    // dereferenced.
    for (const auto& p : service.getSeatPlayers())
        n += p && p->isConnected() ? 1 : 0;
    return n;
}

// Gives the index of the first seat marked local, or -1 when there is none; the test asserts on
// that before using the seat.
int localSeatOf(VRN::LocalService& service)
{
    const auto seats = service.getSeatPlayers();
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i] && seats[i]->isLocal())
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(LocalGameNetworkTest, ThreeDevicesPlayAWholeGameThroughTheirServices)
{
    testsupport::NetnsPair net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns";
    auto host = makeService(net.a(), "host-uuid");
    std::vector<std::unique_ptr<VRN::LocalService>> guests;
    guests.push_back(makeService(net.b(), "guest1-uuid"));
    guests.push_back(makeService(net.b(), "guest2-uuid"));

    host->setPlayerName("Ann");
    host->setAvailableColorIndexes({0, 1, 2, 3, 4});
    const Bytes optionBytes = makeLocalGameOptions(3, 17)->serialize();
    host->startServer(optionBytes, {}, nullptr, 3);

    testsupport::Events<std::shared_ptr<const VRN::LocalServerInfo>> found[2];
    testsupport::Events<int> committed[2];
    for (int i = 0; i < 2; ++i) {
        guests[i]->setPlayerName(i == 0 ? "Bob" : "Cid");
        guests[i]->setAvailableServersListener([&found, i](VRN::LocalServerList list, const std::error_code&) {
            // The list may hold null entries or other hosts, so only the expected uuid counts.
            // Each report that contains the host pushes it again; the connecting step takes the
            // first one.
            for (const auto& server : list)
                if (server && server->getUuid() == "host-uuid")
                    found[i].push(server);
        });
        guests[i]->setSetupCommitedListener(
            [&committed, i](const VRN::LocalSeatList& s) { committed[i].push(static_cast<int>(s.size())); });
        guests[i]->startBrowsing();
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(found[i].waitSize(1, 10000ms)) << "guest " << i << " finds the host";
        // The expected count includes the host's own player: with i = 0 the wait below ends at 2,
        // with i = 1 at 3.
        guests[i]->connectToServer(found[i].items().front());
        // One after the other, so the seats follow the order of joining.
        ASSERT_TRUE(testsupport::waitFor([&] { return connectedCount(*host) == i + 2; }, 10000ms));
    }
    // The host's count says nothing about what the guests have received, so each guest's own view
    // must reach three before the setup is committed.
    for (auto& g : guests)
        ASSERT_TRUE(testsupport::waitFor([&] { return connectedCount(*g) == 3; }, 10000ms));
    host->commitSetup();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(committed[i].waitSize(1, 5000ms));

    // Index 0 is the host and 1 and 2 are the guests, the same order as in devices. The pointers
    // do not own the services.
    std::vector<VRN::LocalService*> services = {host.get(), guests[0].get(), guests[1].get()};
    Device devices[3];
    std::set<int> seats;
    for (int i = 0; i < 3; ++i) {
        const int seat = localSeatOf(*services[i]);
        ASSERT_GE(seat, 0);
        seats.insert(seat);
        // Every device reads the options the host published.
        const Bytes options = i == 0 ? optionBytes : services[i]->getOpaqueOptions();
        ASSERT_EQ(options, optionBytes);
        devices[i].setUp(services[i], seat, GameOptions::createFromSerialized(options),
                         500u + static_cast<uint32_t>(i));
    }
    // A set drops duplicates, so a size of 3 proves that the devices hold three different seats.
    ASSERT_EQ(seats.size(), 3u);
    // Only the two guests ask for the state; the host's device starts the game instead.
    devices[1].engine->requestInitialState();
    devices[2].engine->requestInitialState();
    devices[0].game->start();

    const std::string problem = playToEnd({&devices[0], &devices[1], &devices[2]}, nullptr, 90000ms);
    ASSERT_EQ(problem, "");
    expectSameEnd({&devices[0], &devices[1], &devices[2]});
    for (auto& d : devices)
        EXPECT_GT(d.actions, 0) << "seat " << d.seat << " played";

    // Engines go before the services they use.
    for (auto& d : devices) {
        // The array itself lives until the end of the test, after the services are gone, so its
        // members have to be released by hand here.
        d.game.reset();
        d.engine.reset();
    }
    host->resetService();
    for (auto& g : guests)
        g->resetService();
    guests.clear();
    host.reset();
}
