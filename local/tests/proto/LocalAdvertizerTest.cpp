// The host's accept loop when the process has no file descriptor left: it
// waits between tries instead of spinning, logs once, and accepts again
// when descriptors are free.
#include "vrnlocal/LocalAdvertizer.h"

#include "FakeMdns.h"
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace VRN;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Takes every descriptor the process may still open (under a lowered limit), and gives them back.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit low = _saved;
        low.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, 1024);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            _taken.push_back(fd);
        _exhausted = errno == EMFILE;
    }
    ~DescriptorsExhausted() { release(); }
    bool exhausted() const { return _exhausted; }
    void release()
    {
        for (int fd : _taken)
            ::close(fd);
        _taken.clear();
        setrlimit(RLIMIT_NOFILE, &_saved);
    }

private:
    rlimit _saved{};
    std::vector<int> _taken;
    bool _exhausted = false;
};

} // namespace

TEST(LocalAdvertizerTest, RunningOutOfDescriptorsSlowsTheAcceptLoopAndLogsOnce)
{
    LogCapture log;
    IoThread io;
    auto mdns = std::make_shared<localtest::FakeMdns>();
    auto advertizer = std::make_shared<LocalAdvertizerGeneric>(io.io(), mdns, LocalPeerIDGeneric::createRandom("Host"),
                                                               std::map<std::string, std::string>{}, "kv2vornhale");
    const uint16_t port = io.run([&] {
        advertizer->start();
        return advertizer->port();
    });
    ASSERT_NE(port, 0);
    const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); // made while descriptors are free
    ASSERT_GE(peer, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    DescriptorsExhausted full;
    ASSERT_TRUE(full.exhausted());
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Several tries fail while the peer waits in the backlog ...
    const bool retried = waitFor([&] { return advertizer->failedAccepts() >= 4; }, 60000ms);
    const int logged = log.count("cannot accept peer: ");
    const std::size_t tries = advertizer->failedAccepts();
    full.release();
    ASSERT_TRUE(retried) << "failed accepts seen: " << tries;
    EXPECT_EQ(logged, 1) << "failed accepts: " << tries;
    // ... and once descriptors are free again the peer is accepted.
    EXPECT_TRUE(waitFor([&] { return log.has("accepting peers again after "); }, 60000ms))
        << "failed accepts: " << advertizer->failedAccepts();
    EXPECT_EQ(log.count("cannot accept peer: "), 1);
    ::close(peer);
    io.run([&] {
        advertizer->stop();
        advertizer.reset();
        return 0;
    });
}
