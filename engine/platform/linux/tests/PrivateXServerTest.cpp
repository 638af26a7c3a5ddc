// The private X server every drawing test starts: processes starting at the
// same moment each get a display of their own, served by their own Xvfb, and
// a stopped server leaves nothing behind for the next one to trip over.

#include "testsupport/PrivateXServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    ::setenv("DISPLAY", ":97", 1);
    {
        PrivateXServer server;
        EXPECT_FALSE(server.started());
        EXPECT_EQ(server.display(), ":97");
        EXPECT_TRUE(server.isOwnDisplay(":97.0"));
    }
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    EXPECT_STREQ(std::getenv("DISPLAY"), ":97");
}
