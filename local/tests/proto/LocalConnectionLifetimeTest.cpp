// How long a framed connection lives: its own reads, writes and timer keep it
// alive until their handlers ran, whatever order failures, answers and the
// owner's release come in; the owner letting go closes it quietly; frames
// queued while a write is in flight leave in order, byte for byte.
#include "vrnlocal/LocalConnection.h"
#include "FrameBytes.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalPeerID.h"

#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <set>
#include <thread>

using namespace VRN;
using namespace localtest;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// The 17 bytes that made the host use a freed connection: an empty data frame
// (answered by the host), a header announcing 32 MiB, one byte of it.
const std::string kAnsweredThenCut = frame(1, "") + be32(0) + be32(32u << 20) + "x";

// Descriptors open in this process. The I/O context's own (made with its
// first socket) must exist before the count is taken.
std::size_t openDescriptors()
{
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

// Owns connections as the game host owns its peers': every message is
// answered, and only the error listener lets a connection go.
class HostLikeOwner {
public:
    explicit HostLikeOwner(IoThread& io) : fIo(io) {}
    ~HostLikeOwner()
    {
        fIo.run([this] {
            fLive.clear();
            return 0;
        });
    }

    // On the I/O thread.
    void adopt(asio::ip::tcp::socket&& socket)
    {
        auto connection = LocalConnection::create(std::move(socket));
        std::weak_ptr<LocalConnection> weak = connection;
        fLive.insert(connection);
        connection->setReceiveListener([this, weak](std::vector<uint8_t>) {
            ++fAnswered;
            if (auto c = weak.lock())
                c->sendData(std::vector<uint8_t>(64, 0x42));
        });
        connection->setErrorListener([this, weak](const std::error_code&) {
            if (auto c = weak.lock())
                fLive.erase(c);
        });
        ++fAdopted;
    }

    std::size_t live()
    {
        return fIo.run([this] { return fLive.size(); });
    }
    int answered()
    {
        return fIo.run([this] { return fAnswered; });
    }
    int adopted()
    {
        return fIo.run([this] { return fAdopted; });
    }

private:
    IoThread& fIo;
    std::set<std::shared_ptr<LocalConnection>> fLive;
    int fAnswered = 0;
    int fAdopted = 0;
};

// A connected socket pair: the connection's side as a TCP socket of `io`
// (the stream calls are the same), and the peer's raw descriptor.
std::pair<asio::ip::tcp::socket, int> socketPair(asio::io_context& io)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::system_error(errno, std::system_category(), "socketpair");
    asio::ip::tcp::socket s(io);
    s.assign(asio::ip::tcp::v4(), fds[0]);
    return {std::move(s), fds[1]};
}

bool writeAll(int fd, const std::string& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

} // namespace

TEST(LocalConnectionLifetimeTest, AnsweredThenCutOverSocketPairs)
{
    LogCapture log;
    IoThread io;
    asio::ip::tcp::socket(io.io(), asio::ip::tcp::v4());
    const std::size_t before = openDescriptors();
    {
        HostLikeOwner host(io);
        constexpr int kRounds = 500;
        for (int i = 0; i < kRounds; ++i) {
            // Half the peers are gone before the host reads, half while it reads.
            auto pair = socketPair(io.io());
            ASSERT_TRUE(writeAll(pair.second, kAnsweredThenCut));
            if (i % 2 == 0)
                ::close(pair.second);
            io.run([&] {
                host.adopt(std::move(pair.first));
                return 0;
            });
            if (i % 2 == 1)
                ::close(pair.second);
        }
        ASSERT_TRUE(waitFor([&] { return host.live() == 0; }, 60s)) << host.live() << " still open";
        EXPECT_EQ(host.adopted(), kRounds);
        EXPECT_EQ(host.answered(), kRounds);
    }
    // Every socket is closed once the connections' last handlers ran.
    EXPECT_TRUE(waitFor([&] { return openDescriptors() <= before; }, 60s)) << openDescriptors() << " > " << before;
}

TEST(LocalConnectionLifetimeTest, AnsweredThenCutOverLoopback)
{
    LogCapture log;
    IoThread io;
    asio::ip::tcp::socket(io.io(), asio::ip::tcp::v4());
    const std::size_t before = openDescriptors();
    {
        HostLikeOwner host(io);
        asio::ip::tcp::acceptor acceptor(io.io(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        const auto port = acceptor.local_endpoint().port();
        std::function<void()> accept = [&] {
            acceptor.async_accept([&](const std::error_code& ec, asio::ip::tcp::socket s) {
                if (ec)
                    return;
                host.adopt(std::move(s));
                accept();
            });
        };
        // Closed on the I/O thread however the test ends, before what the accept handler uses goes.
        std::shared_ptr<void> closeAcceptor(nullptr, [&](void*) {
            io.run([&] {
                acceptor.close();
                return 0;
            });
            io.run([] { return 0; });
        });
        io.run([&] {
            accept();
            return 0;
        });
        constexpr int kRounds = 500;
        asio::io_context peers;
        for (int i = 0; i < kRounds; ++i) {
            asio::ip::tcp::socket peer(peers);
            peer.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            asio::write(peer, asio::buffer(kAnsweredThenCut));
            peer.close();
        }
        ASSERT_TRUE(waitFor([&] { return host.adopted() == kRounds && host.live() == 0; }, 60s))
            << host.adopted() << " adopted, " << host.live() << " still open";
        EXPECT_EQ(host.answered(), kRounds);
    }
    EXPECT_TRUE(waitFor([&] { return openDescriptors() <= before; }, 60s)) << openDescriptors() << " > " << before;
}

TEST(LocalConnectionLifetimeTest, OwnerLettingGoClosesWithoutReports)
{
    IoThread io;
    Events<std::error_code> errors;
    auto pair = socketPair(io.io());
    auto connection = io.run([&] {
        auto c = LocalConnection::create(std::move(pair.first));
        c->setErrorListener([&](const std::error_code& ec) { errors.push(ec); });
        return c;
    });
    // A write larger than the socket buffers stays in flight, and a read waits.
    connection->sendData(std::vector<uint8_t>(8u << 20, 0x33));
    io.run([] { return 0; });
    std::weak_ptr<LocalConnection> weak = connection;
    connection.reset();
    EXPECT_TRUE(weak.expired());
    // The peer drains what was written and then sees the end of the stream.
    std::vector<char> sink(1 << 16);
    std::size_t total = 0;
    ssize_t n;
    struct timeval limit = {60, 0};
    ::setsockopt(pair.second, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    while ((n = ::recv(pair.second, sink.data(), sink.size(), 0)) > 0)
        total += static_cast<std::size_t>(n);
    EXPECT_EQ(n, 0) << "the stream did not end";
    EXPECT_LT(total, std::size_t(8u << 20) + 64u);
    ::close(pair.second);
    io.run([] { return 0; });
    EXPECT_EQ(errors.size(), 0u);
}

TEST(LocalConnectionLifetimeTest, CloseCancelsOutstandingReadAndWrite)
{
    IoThread io;
    Events<std::error_code> errors;
    auto pair = socketPair(io.io());
    auto connection = io.run([&] {
        auto c = LocalConnection::create(std::move(pair.first));
        c->setErrorListener([&](const std::error_code& ec) { errors.push(ec); });
        return c;
    });
    connection->sendData(std::vector<uint8_t>(8u << 20, 0x33));
    connection->close();
    // The close first, then the outstanding read and write, each with its failure.
    ASSERT_TRUE(errors.waitSize(3, 60s));
    const auto got = errors.items();
    EXPECT_EQ(got[0].value(), 0);
    for (std::size_t i = 1; i < got.size(); ++i)
        EXPECT_TRUE(got[i]) << i;
    ::close(pair.second);
    io.run([&] {
        connection.reset();
        return 0;
    });
}

TEST(LocalConnectionLifetimeTest, FramesQueuedDuringAWriteKeepBytesAndOrder)
{
    // No keep-alive may slip in between the messages on a slow machine.
    LocalConnection::setTimingForTesting(1h, 2h);
    IoThread io;
    auto pair = socketPair(io.io());
    auto connection = io.run([&] { return LocalConnection::create(std::move(pair.first)); });
    // Small messages with large ones (fragmented) between them, sent faster
    // than the peer reads, so that many wait behind the write in flight.
    std::string expected;
    std::thread sender([&] {
        for (int i = 0; i < 3000; ++i) {
            const std::size_t size = i % 500 == 7 ? 250000 : static_cast<std::size_t>(i % 97);
            std::vector<uint8_t> m(size);
            for (std::size_t k = 0; k < size; ++k)
                m[k] = static_cast<uint8_t>(i + k);
            connection->sendData(m);
        }
    });
    sender.join();
    uint32_t id = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t size = i % 500 == 7 ? 250000 : static_cast<std::size_t>(i % 97);
        std::string m(size, '\0');
        for (std::size_t k = 0; k < size; ++k)
            m[k] = static_cast<char>(i + k);
        if (size < LocalConnection::kFragmentThreshold) {
            expected += frame(LocalConnection::kData, m);
            continue;
        }
        ++id;
        for (std::size_t at = 0; at < size; at += LocalConnection::kFragmentThreshold)
            expected += frame(LocalConnection::kFragment,
                              be32(id) + be32(uint32_t(size)) + m.substr(at, LocalConnection::kFragmentThreshold));
    }
    std::string got(expected.size(), '\0');
    std::size_t at = 0;
    struct timeval limit = {60, 0};
    ::setsockopt(pair.second, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    while (at < got.size()) {
        const ssize_t n = ::recv(pair.second, &got[at], got.size() - at, 0);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(at, expected.size());
    EXPECT_TRUE(got == expected) << "the bytes on the wire differ";
    ::close(pair.second);
    io.run([&] {
        connection.reset();
        return 0;
    });
    LocalConnection::resetTiming();
}

TEST(LocalConnectionLifetimeTest, OwnersLoopRunsOutOnceThePeerHasClosed)
{
    // Single-threaded, as a fuzz target owns a connection: the loop ends by
    // itself when the peer is gone, so nothing is left outstanding.
    const std::string inputs[] = {kAnsweredThenCut, frame(7, "") + frame(1, "a"), frame(1, "hi") + frame(2, ""),
                                  be32(4) + be32(9) + be32(1) + be32(99) + "z", ""};
    for (const auto& input : inputs) {
        LogCapture log;
        asio::io_context io;
        auto pair = socketPair(io);
        ASSERT_TRUE(input.empty() || writeAll(pair.second, input));
        ::close(pair.second);
        std::set<std::shared_ptr<LocalConnection>> live;
        auto connection = LocalConnection::create(std::move(pair.first));
        std::weak_ptr<LocalConnection> weak = connection;
        connection->setReceiveListener([weak](std::vector<uint8_t> m) {
            if (auto c = weak.lock())
                c->sendData(m);
        });
        connection->setErrorListener([&live, weak](const std::error_code&) {
            if (auto c = weak.lock())
                live.erase(c);
        });
        live.insert(std::move(connection));
        auto ran = std::async(std::launch::async, [&io] { return io.run(); });
        ASSERT_EQ(ran.wait_for(60s), std::future_status::ready) << "the loop did not run out";
        EXPECT_TRUE(live.empty());
        EXPECT_TRUE(weak.expired());
    }
}
