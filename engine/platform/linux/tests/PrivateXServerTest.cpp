// The private X server every drawing test starts: processes starting at the
// same moment each get a display of their own, served by their own Xvfb, and
// a stopped server leaves nothing behind for the next one to trip over, and
// a client arriving as another leaves is served.

#include "testsupport/PrivateXServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using testsupport::PrivateXServer;

namespace {

// Restores the test process's DISPLAY afterwards.
class PrivateXServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* d = std::getenv("DISPLAY"))
            _saved = d, _hadDisplay = true;
        ::unsetenv("DISPLAY");
    }
    void TearDown() override
    {
        if (_hadDisplay)
            ::setenv("DISPLAY", _saved.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    std::string _saved;
    bool _hadDisplay = false;
};

// Reads one line from fd within the time limit; empty on time-out or end of file.
std::string readLine(int fd, std::chrono::seconds limit)
{
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char c;
        if (::read(fd, &c, 1) != 1)
            return {};
        line += c;
    }
    return line.substr(0, line.size() - 1);
}

// A connection to a local display's abstract socket, as Xlib opens it first; -1 on failure.
int connectDisplay(int number)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens the X connection as a client does (little-endian setup, protocol 11.0, no
// authorisation) and tells whether the server accepted it within the limit.
bool serverAccepts(int fd, std::chrono::seconds limit)
{
    const char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (::send(fd, setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup))
        return false;
    pollfd p{fd, POLLIN, 0};
    char status = 0;
    // A dropped connection reads as end of file; 1 is "Success".
    return ::poll(&p, 1, static_cast<int>(limit.count() * 1000)) == 1 && ::read(fd, &status, 1) == 1 && status == 1;
}
} // namespace

TEST(PrivateXServerNames, DisplayNumbersOfDisplayNames)
{
    struct Case {
        const char* name;
        int number;
    } cases[] = {{":0", 0}, {":12", 12}, {":3.1", 3}, {"unix:4", 4}, {"host:7.0", 7},
                 {"", -1},  {":", -1},   {":x", -1},  {"7", -1},     {":1a", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PrivateXServer::displayNumber(c.name), c.number) << c.name;
}

TEST_F(PrivateXServerTest, ProcessesStartingTogetherEachGetTheirOwnServedDisplay)
{
    constexpr int kProcesses = 8;
    int results[2], release[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(results[0]);
            ::close(release[1]);
            {
                PrivateXServer server;
                const char* env = std::getenv("DISPLAY");
                bool served = server.started() && env && server.display() == env &&
                              PrivateXServer::serverPid(PrivateXServer::displayNumber(env)) > 0 &&
                              server.isOwnDisplay(env);
                std::string line = (served ? server.display() : "failed " + server.error()) + "\n";
                if (::write(results[1], line.data(), line.size()) < 0)
                    ::_exit(2);
                // Every server stays up until all have reported, so none can reuse another's number.
                char go;
                if (::read(release[0], &go, 1) < 0)
                    ::_exit(2);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(results[1]);
    ::close(release[0]);
    std::set<std::string> displays;
    for (int i = 0; i < kProcesses; ++i) {
        std::string line = readLine(results[0], std::chrono::seconds(60));
        EXPECT_EQ(line.rfind(':', 0), 0u) << "process " << i << ": " << line;
        displays.insert(line);
    }
    ::close(release[1]); // end of file releases every child
    ::close(results[0]);
    for (pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(displays.size(), static_cast<std::size_t>(kProcesses));
}

TEST_F(PrivateXServerTest, StoppedServerIsGoneAndDisplayIsUnset)
{
    int number = -1;
    pid_t xvfb = -1;
    {
        PrivateXServer server("320x240x24");
        ASSERT_TRUE(server.started()) << server.error();
        number = PrivateXServer::displayNumber(server.display());
        xvfb = PrivateXServer::serverPid(number);
        EXPECT_GT(xvfb, 0);
        EXPECT_TRUE(server.isOwnDisplay(server.display() + ".0"));
        EXPECT_FALSE(server.isOwnDisplay(":" + std::to_string(number + 1)));
        EXPECT_FALSE(server.isOwnDisplay("otherhost" + server.display()));
    }
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    // Stopped and reaped: the process is gone, and whoever serves the number now is someone else.
    EXPECT_NE(::kill(xvfb, 0), 0);
    EXPECT_NE(PrivateXServer::serverPid(number), xvfb);
}

TEST_F(PrivateXServerTest, AnInheritedDisplayIsUsedAsItIs)
{
    PrivateXServer own("320x240x24");
    ASSERT_TRUE(own.started()) << own.error();
    const std::string display = own.display();
    {
        PrivateXServer server;
        EXPECT_FALSE(server.started());
        EXPECT_EQ(server.display(), display);
        EXPECT_TRUE(server.isOwnDisplay(display + ".0"));
    }
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("DISPLAY"), display);
}

// An inherited display nobody answers on is no display, at once and with the reason, rather than a test's
// tools failing against it one after another.
TEST_F(PrivateXServerTest, AnInheritedDisplayNobodyAnswersOnIsRefusedWithTheReason)
{
    ::setenv("DISPLAY", ":97", 1);
    ASSERT_LT(PrivateXServer::serverPid(97), 0) << "a server answers on :97 here";
    const auto start = std::chrono::steady_clock::now();
    PrivateXServer server;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(server.display(), "");
    EXPECT_NE(server.error().find("DISPLAY=:97"), std::string::npos) << server.error();
    EXPECT_NE(server.error().find("/tmp/.X11-unix/X97"), std::string::npos) << server.error();
    EXPECT_FALSE(server.isOwnDisplay(":97"));
}

// What happens to a test's window: the start-up check (or a tool that ran) leaves the server
// just after the program connected and before its first words. A server that resets when its
// last client leaves drops that connection, and SDL then quietly falls back to a driver
// drawing nowhere.
TEST_F(PrivateXServerTest, AClientIsServedWhenAnotherLeavesBeforeItSpeaks)
{
    PrivateXServer server("320x240x24");
    ASSERT_TRUE(server.started()) << server.error();
    const int number = PrivateXServer::displayNumber(server.display());
    int dropped = 0;
    for (int round = 0; round < 20; ++round) {
        const int arriving = connectDisplay(number);
        const int leaving = connectDisplay(number);
        ASSERT_GE(arriving, 0) << "round " << round;
        ASSERT_GE(leaving, 0) << "round " << round;
        ::close(leaving);
        dropped += serverAccepts(arriving, std::chrono::seconds(60)) ? 0 : 1;
        ::close(arriving);
    }
    EXPECT_EQ(dropped, 0) << "of 20 clients, each connected as another came and left";
}
