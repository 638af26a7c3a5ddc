// A host and one remote player on loopback TCP, each device on its own
// service thread, the host's own player echoing every action: round trips of
// small actions stay short, peers that answer-then-cut by the thousand do
// not stop the host serving the player, and peers that announce huge frames
// and send nothing cost the host little memory.
#include "vrnlocal/LocalClient.h"
#include "FrameBytes.h"
#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalServer.h"
#include "vrnlocal/LocalVRNClient.h"
#include "vrnlocal/LocalVRNServer.h"

#include "FakeMdns.h"
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <thread>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;
using namespace localtest;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Messages handed over by a listener; the test blocks on them without polling.
class Mailbox {
public:
    void push(Bytes b)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fItems.push_back(std::move(b));
        }
        fChanged.notify_all();
    }
    bool pop(Bytes& out, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        if (!fChanged.wait_for(lock, limit, [&] { return !fItems.empty(); }))
            return false;
        out = std::move(fItems.front());
        fItems.pop_front();
        return true;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<Bytes> fItems;
};

struct HostAndPlayer {
    IoThread hostIo, playerIo;
    std::shared_ptr<FakeMdns> hostMdns = std::make_shared<FakeMdns>();
    std::shared_ptr<FakeMdns> playerMdns = std::make_shared<FakeMdns>();
    std::shared_ptr<LocalServerImpl> transport;
    std::shared_ptr<LocalVRNServerImpl> host;
    std::shared_ptr<LocalVRNClientImpl> me, player;
    std::shared_ptr<LocalClientImpl> playerTransport;
    Mailbox echoes;
    Events<std::error_code> playerLeft;

    HostAndPlayer()
    {
        hostIo.run([&] {
            auto factory = LocalFactory::create(1, hostMdns);
            transport = LocalServerImpl::create(hostIo.io(), factory);
            transport->setPeerID(factory->createPeerID("Hosty"));
            transport->setServiceName("kv2vornhale");
            return 0;
        });
        playerTransport = playerIo.run([&] {
            return LocalClientImpl::create(playerIo.io(), LocalFactory::create(1, playerMdns), "kv2vornhale", "Pat");
        });
        host = LocalVRNServerImpl::create(hostIo.io());
        host->setLocalServer(transport);
        host->setNbrSeats(2);
        host->setServerUuid("game-1");
        host->setServerVersion("3.0.6");
        host->setAvailableColorIndexes({0, 1});
        host->startLoopback();
        me = join(hostIo, transport->getLoopbackClient(), "Hosty", 0);
        player = join(playerIo, playerTransport, "Pat", 1);
        player->setDisconnectionListener([this](const std::error_code& ec) { playerLeft.push(ec); });
        echoBack();
        takeEchoes();
        me->startBrowsing();
        host->startServer([](const std::error_code&) {});
    }
    ~HostAndPlayer()
    {
        playerIo.run([&] {
            player.reset();
            playerTransport.reset();
            return 0;
        });
        hostIo.run([&] {
            me.reset();
            host.reset();
            transport.reset();
            return 0;
        });
        playerIo.stop();
        hostIo.stop();
    }

    std::shared_ptr<LocalVRNClientImpl> join(IoThread& io, std::shared_ptr<LocalClient> link, const std::string& name,
                                             int colour)
    {
        auto c = LocalVRNClientImpl::create(io.io());
        c->setLocalClient(std::move(link));
        c->setMyName(name);
        c->setMyUuid("u-" + name);
        c->setMyColorIndex(colour);
        return c;
    }
    void echoBack()
    {
        me->receiveOpaqueData([this](const Bytes& d, uint32_t) {
            me->sendOpaqueData(d);
            echoBack();
        });
    }
    void takeEchoes()
    {
        player->receiveOpaqueData([this](const Bytes& d, uint32_t) {
            echoes.push(d);
            takeEchoes();
        });
    }
    std::size_t seated()
    {
        return hostIo.run([&] {
            std::size_t n = 0;
            for (const auto& s : host->seats())
                n += s.taken && s.connected ? 1 : 0;
            return n;
        });
    }
    uint16_t hostPort()
    {
        std::lock_guard<std::mutex> lock(hostMdns->fMutex);
        return hostMdns->publication.port;
    }

    // The host's own player and the remote one take their seats.
    bool seatBoth()
    {
        me->connect("game-1", [](const std::error_code&) {});
        if (!waitFor([&] { return seated() == 1 && hostPort() != 0; }, 30s))
            return false;
        player->startBrowsing();
        mdns::MdnsAddedInfo info = hostMdns->seenOnLoopback();
        // The player's browser is set up on its thread; hand the host over once it is.
        if (!waitFor(
                [&] {
                    return playerIo.run([&] {
                        std::lock_guard<std::mutex> lock(playerMdns->fMutex);
                        if (!playerMdns->onAdded)
                            return false;
                        playerMdns->onAdded(info);
                        return true;
                    });
                },
                30s))
            return false;
        player->connect("game-1", [](const std::error_code&) {});
        return waitFor([&] { return seated() == 2; }, 30s);
    }

    // One action from the player, and the time until the host's player's
    // echo of it arrived; a negative time when it did not within the limit.
    std::chrono::microseconds roundTrip(int n, std::size_t size = 32)
    {
        Bytes action(size, 0x5A);
        std::memcpy(action.data(), &n, sizeof n);
        const auto start = Clock::now();
        player->sendOpaqueData(action);
        Bytes echo;
        if (!echoes.pop(echo, 30s) || echo != action)
            return std::chrono::microseconds(-1);
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }
};

// This process's resident memory in bytes (VmRSS), 0 when unknown.
uint64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The slowest of 200 round trips, in milliseconds (-1 when one was lost).
double slowestOf200(HostAndPlayer& g)
{
    double slowest = 0;
    for (int n = 0; n < 200; ++n) {
        const auto t = g.roundTrip(n);
        if (t.count() < 0)
            return -1;
        slowest = std::max(slowest, t.count() / 1000.0);
    }
    return slowest;
}

} // namespace

TEST(LocalHostTrafficTest, SmallActionsMakeQuickRoundTrips)
{
    LogCapture log;
    // A stall of Nagle's algorithm against the delayed acknowledgement takes
    // 40 ms, every time. A busy machine can make one round of 200 slow now
    // and then, never three in a row: one quick round is enough.
    std::vector<double> rounds;
    for (int attempt = 0; attempt < 3; ++attempt) {
        HostAndPlayer g;
        ASSERT_TRUE(g.seatBoth());
        const double slowest = slowestOf200(g);
        ASSERT_GE(slowest, 0) << "an action was not echoed";
        rounds.push_back(slowest);
        if (slowest <= 20.0)
            break;
    }
    EXPECT_LE(*std::min_element(rounds.begin(), rounds.end()), 20.0)
        << "slowest round trip of each round: " << ::testing::PrintToString(rounds);
}

TEST(LocalHostTrafficTest, HostKeepsServingThroughAFloodOfCutConnections)
{
    LogCapture log;
    HostAndPlayer g;
    ASSERT_TRUE(g.seatBoth());
    const uint16_t port = g.hostPort();

    // Flooding peers say who they are and hello (both answered), start a
    // 32 MiB frame and leave.
    auto cut = [](uint64_t id) {
        com::vornhale::local::LocalGameGenericConnect record;
        record.set_display_name("Flood");
        record.set_peer_id(id);
        record.set_context("");
        com::vornhale::local::LocalQuery hello;
        hello.mutable_hello()->set_my_name("Flood");
        hello.mutable_hello()->set_uuid("u-flood-" + std::to_string(id));
        hello.mutable_hello()->set_vrn_proto_version(1);
        return frame(LocalConnection::kConnect, record.SerializeAsString()) +
               frame(LocalConnection::kData, hello.SerializeAsString()) + be32(0) + be32(32u << 20) + "x";
    };
    constexpr int kThreads = 4, kPerThread = 500;
    std::atomic<int> flooded{0}, refused{0};
    std::atomic<bool> flooding{true};
    std::vector<std::thread> flood;
    for (int t = 0; t < kThreads; ++t)
        flood.emplace_back([&, t] {
            asio::io_context io;
            for (int i = 0; i < kPerThread; ++i) {
                // Every fourth peer leaves without a word.
                const std::string bytes = i % 4 == 3 ? std::string() : cut(1000 + t * kPerThread + i);
                asio::ip::tcp::socket s(io);
                std::error_code ec;
                s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
                if (!ec && !bytes.empty())
                    asio::write(s, asio::buffer(bytes), ec);
                ++(ec ? refused : flooded);
            }
        });
    // The player keeps playing all along, until the host has answered and
    // let go of every flooding peer, and a little more after that.
    std::thread watcher([&] {
        for (auto& f : flood)
            f.join();
        flooding = false;
    });
    const int total = kThreads * kPerThread * 3 / 4;
    auto hostTookAll = [&] {
        return log.count("LocalGame LocalVRNServerImpl::_sendWelcome error") >= total &&
               log.count("LocalGame LocalServerImpl::fClientDisconnectedListener") >= total;
    };
    int played = 0, lost = 0;
    const auto end = Clock::now() + 300s;
    while (Clock::now() < end) {
        lost += g.roundTrip(played++).count() < 0 ? 1 : 0;
        if (!flooding && played % 20 == 0 && hostTookAll())
            break;
        std::this_thread::sleep_for(1ms);
    }
    watcher.join();
    EXPECT_TRUE(hostTookAll()) << "the host did not take every flooding peer in time";
    EXPECT_EQ(flooded.load(), kThreads * kPerThread);
    EXPECT_EQ(refused.load(), 0);
    for (int n = 0; n < 20; ++n)
        lost += g.roundTrip(played++).count() < 0 ? 1 : 0;
    EXPECT_EQ(lost, 0) << "of " << played << " actions";
    EXPECT_EQ(g.playerLeft.size(), 0u);
    EXPECT_EQ(g.seated(), 2u);
}

TEST(LocalHostTrafficTest, SilentPeersAnnouncingHugeFramesCostTheHostLittle)
{
    LogCapture log;
    HostAndPlayer g;
    g.me->connect("game-1", [](const std::error_code&) {});
    ASSERT_TRUE(waitFor([&] { return g.seated() == 1 && g.hostPort() != 0; }, 30s));
    const uint64_t heldBefore = LocalConnection::heldByAll();
    const uint64_t before = residentBytes();
    ASSERT_GT(before, 0u);

    // Sixteen peers each announce a 64 MiB data frame and send nothing more.
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> silent;
    for (int i = 0; i < 16; ++i) {
        silent.emplace_back(io);
        silent.back().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), g.hostPort()));
        asio::write(silent.back(), asio::buffer(be32(LocalConnection::kData) + be32(64u << 20)));
    }
    // The host has started every one of those frames.
    ASSERT_TRUE(
        waitFor([&] { return LocalConnection::heldByAll() >= heldBefore + 16 * LocalConnection::kFirstBodyStep; }, 60s))
        << LocalConnection::heldByAll() << " held";
    const uint64_t grown = residentBytes() - before;
    EXPECT_LT(grown, 16u << 20) << grown << " bytes more after the headers";

    // A good player is still welcomed and served, the silent peers still connected.
    ASSERT_TRUE(g.seatBoth());
    EXPECT_GE(g.roundTrip(1).count(), 0);
    for (auto& s : silent) {
        // Keep-alives may be waiting; the end of the stream must not.
        s.non_blocking(true);
        std::error_code ec;
        char sink[256];
        while (!ec)
            s.read_some(asio::buffer(sink), ec);
        EXPECT_EQ(ec, asio::error::would_block) << ec.message();
    }
    const uint64_t after = residentBytes() - before;
    EXPECT_LT(after, 16u << 20) << after << " bytes more with the player seated";
}
