// The server as a runner meets it: loopback only, requests answered line by
// line in order, one runner after another, and a shut-down that never hangs.
#include "cucumbersteps/kit/BasicStep.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/server/CucumberServerImpl.h"

#include "testsupport/LoopbackPorts.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using namespace cucumber::internal;

// Talks to a real CucumberServerImpl over loopback TCP. The fixture registers three steps, listens
// on a port the system picks and starts serving, while Runner plays the client: it sends raw bytes
// and cuts what comes back into lines. Step bodies run on the server's thread and the test waits
// on its own, so two atomic counters tell the test which bodies were reached. The counters belong
// to the whole process, and a test that relies on one sets it to zero before sending anything.
std::atomic<int> s_sleeping{0};
std::atomic<int> s_marked{0};

class ServerPassingStep : public BasicStep {
protected:
    void body() override {}
};

class MarkingStep : public BasicStep {
protected:
    void body() override { ++s_marked; }
};

class SleepingStep : public BasicStep {
protected:
    void body() override
    {
        // Counted before the sleep, so that a waiting test knows the body is under way.
        ++s_sleeping;
        // Ten minutes is far beyond the 30 seconds the shut-down test allows, so ending in time
        // proves that the sleep was interrupted.
        StepClock::sleepFor(600s);
    }
};

// A runner's connection: send bytes, read answer lines (each read bounded).
class Runner {
public:
    explicit Runner(std::uint16_t port)
    {
        _socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is kept, not asserted, because a constructor cannot end the test; callers ask
        // connected().
        _connected = connect(_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval limit{60, 0};
        setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~Runner() { close(_socket); }
    bool connected() const { return _connected; }
    // The server may close while bytes are still going out. Without MSG_NOSIGNAL the resulting
    // SIGPIPE would end the test program.
    void send(const std::string& bytes) { ::send(_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Closes only the sending half: the server sees the end of the input, and its answers can
    // still be read.
    void finishSending() { shutdown(_socket, SHUT_WR); }
    // The next answer line; empty when the connection closed or nothing came within a minute.
    std::string line()
    {
        for (;;) {
            // The buffer is searched before reading, since one recv may bring several answers; the
            // rest stays for the next call.
            const std::size_t end = _buffer.find('\n');
            if (end != std::string::npos) {
                std::string l = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return l;
            }
            char chunk[4096];
            const ssize_t n = recv(_socket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return "";
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bool closedByServer()
    {
        char c;
        // Only an orderly close gives 0. An unread answer, a time-out or a reset connection makes
        // this false, so true also means that nothing more was answered.
        return _buffer.empty() && recv(_socket, &c, 1, 0) == 0;
    }

private:
    int _socket = -1;
    bool _connected = false;
    std::string _buffer;
};

class CucumberServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        steps.add(std::make_shared<StepInvoker<ServerPassingStep>>("^I pass$", "t.cpp:1"));
        steps.add(std::make_shared<StepInvoker<SleepingStep>>("^I sleep$", "t.cpp:2"));
        steps.add(std::make_shared<StepInvoker<MarkingStep>>("^I mark$", "t.cpp:3"));
        server = std::make_unique<cucumber::CucumberServerImpl>(steps);
        // Port 0 lets the system choose a free port, which port() then reports; the tests connect
        // to that one.
        server->listen(0);
        server->start();
    }
    // Declared before the server, so it is destroyed after it.
    StepManager steps;
    std::unique_ptr<cucumber::CucumberServerImpl> server;
};

const std::string kMatch = R"(["step_matches",{"name_to_match":"I pass"}])";
const std::string kMatchAnswer = R"(["success",[{"id":"1","args":[],"source":"t.cpp:1","regexp":"^I pass$"}]])";

TEST_F(CucumberServer, ListensOnLoopbackOnly)
{
    EXPECT_EQ(testsupport::tcpListeners(server->port()), "127.0.0.1:" + std::to_string(server->port()) + "\n");
}

TEST_F(CucumberServer, TwoRequestsInOnePacketGetTwoAnswersInOrder)
{
    Runner runner(server->port());
    ASSERT_TRUE(runner.connected());
    // Both requests go out in one send, and the second ends in \r\n to show that the carriage
    // return does no harm.
    runner.send(kMatch + "\n[\"begin_scenario\"]\r\n");
    EXPECT_EQ(runner.line(), kMatchAnswer);
    EXPECT_EQ(runner.line(), R"(["success"])");
}

TEST_F(CucumberServer, ALastLineWithoutItsNewlineIsAnsweredBeforeTheConnectionCloses)
{
    Runner runner(server->port());
    runner.send("garbage\n" + kMatch);
    // Nothing else marks the end of the second request, which has no newline.
    runner.finishSending();
    EXPECT_EQ(runner.line(), R"(["fail"])");
    EXPECT_EQ(runner.line(), kMatchAnswer);
    EXPECT_TRUE(runner.closedByServer());
}

TEST_F(CucumberServer, TheNextRunnerIsServedAfterTheFirstLeaves)
{
    {
        // The inner block ends the first connection before the second one is opened.
        Runner first(server->port());
        first.send(kMatch + "\n");
        EXPECT_EQ(first.line(), kMatchAnswer);
    }
    Runner second(server->port());
    second.send(kMatch + "\n");
    EXPECT_EQ(second.line(), kMatchAnswer);
}

TEST_F(CucumberServer, AnOversizedLineIsRefusedAndTheConnectionClosed)
{
    Runner runner(server->port());
    // No newline is sent, so the refusal has to come from the length alone.
    runner.send(std::string(cucumber::CucumberServerImpl::kMaxLineBytes + 10, 'x'));
    EXPECT_EQ(runner.line(), R"(["fail"])");
    EXPECT_TRUE(runner.closedByServer());
}

const std::string kMark = R"(["invoke",{"id":"3","args":[]}])";

TEST_F(CucumberServer, AnHttpRequestClosesTheConnectionBeforeAnyOfItsLinesRuns)
{
    s_marked = 0;
    // What a web page (or curl) sends: the body's wire lines must never run.
    const std::string body = testing::TempDir() + "cucumber-http-body";
    {
        // The block closes the stream, so the line is on disk before curl reads it.
        std::ofstream out(body);
        out << kMark << "\n";
    }
    const std::string port = std::to_string(server->port());
    std::string out;
    // With --http0.9 curl accepts a reply without a status line, so a wire answer would show up in
    // the output instead of being rejected by curl.
    const int status = testsupport::runCommand("curl -sS --http0.9 -m 60 -X POST -H 'Content-Type: text/plain' "
                                               "--data-binary @" +
                                                   body + " http://127.0.0.1:" + port + "/ 2>&1",
                                               &out);
    EXPECT_NE(status, 28) << out; // not a time-out: the server closed the connection
    EXPECT_EQ(out.find("success"), std::string::npos) << out;
    // Besides usual request lines these cover one without a version, bare headers, and a valid
    // wire request with " HTTP/1.1" behind it.
    const std::string firstLines[] = {
        "POST / HTTP/1.1",      "GET / HTTP/1.0",           "PUT /steps",
        "OPTIONS * HTTP/1.1",   "PRI * HTTP/2.0",           kMatch + " HTTP/1.1",
        "Host: 127.0.0.1:8889", "Content-Type: text/plain", "Origin: http://example.org",
    };
    for (const std::string& line : firstLines) {
        Runner runner(server->port());
        // One marker line ends in a newline and the other only at the end of the data, so both
        // ways of finishing a line are tried.
        runner.send(line + "\r\n" + kMark + "\n" + kMark);
        EXPECT_TRUE(runner.closedByServer()) << line;
    }
    EXPECT_EQ(s_marked, 0);
    // A runner's own lines still run, and the marker with them.
    Runner runner(server->port());
    runner.send(kMark + "\n");
    EXPECT_EQ(runner.line(), R"(["success"])");
    EXPECT_EQ(s_marked, 1);
}

TEST_F(CucumberServer, ShuttingDownWakesASleepingStepAndJoinsTheThread)
{
    Runner runner(server->port());
    // Must precede the send, or the step's increment could be wiped out.
    s_sleeping = 0;
    runner.send(R"(["invoke",{"id":"2","args":[]}])"
                "\n");
    ASSERT_TRUE(testsupport::waitFor([] { return s_sleeping > 0; }, 60s)) << "the step never started";
    const auto start = std::chrono::steady_clock::now();
    // Destroying the server has to wake the step and join the thread. The step's answer is read
    // only afterwards, from what had already reached the client's socket.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(runner.line(), R"(["fail",{"message":"the automation server is shutting down"}])");
    StepClock::resume();
}

TEST(CucumberServerStart, ListeningTwiceIsAlreadyOpen)
{
    StepManager steps;
    {
        cucumber::CucumberServerImpl server(steps);
        server.listen(0);
        const std::uint16_t port = server.port();
        // Tries a free choice and the port already held. Both must fail at "open", before any bind
        // could report the address as taken.
        for (std::uint16_t again : {std::uint16_t(0), port}) {
            SCOPED_TRACE(again);
            try {
                server.listen(again);
                FAIL() << "a listening server listened again";
            } catch (const std::system_error& e) {
                EXPECT_STREQ(e.code().category().name(), "asio.misc");
                EXPECT_EQ(e.code().message(), "Already open");
                EXPECT_STREQ(e.what(), "open: Already open");
            }
            EXPECT_EQ(server.port(), port) << "the first listening goes on";
        }
        // start() was not called: the system completes connections to a listening socket by
        // itself, so connecting proves that it still listens.
        Runner runner(port);
        EXPECT_TRUE(runner.connected());
    }
    StepClock::resume(); // the server's end interrupted the step clock
}

TEST(CucumberServerStart, ATakenPortFailsAtBind)
{
    StepManager steps;
    cucumber::CucumberServerImpl first(steps);
    first.listen(0);
    cucumber::CucumberServerImpl second(steps);
    try {
        second.listen(first.port());
        FAIL() << "the second server listened on a taken port";
    } catch (const std::system_error& e) {
        // Only the prefix is compared, which names the step that failed; the rest of the text is
        // printed if it differs.
        EXPECT_EQ(std::string(e.what()).rfind("bind: ", 0), 0u) << e.what();
    }
}

} // namespace
