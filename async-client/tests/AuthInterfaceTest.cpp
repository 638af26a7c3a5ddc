/*
 * Exercises sign-in, sign-out, player look-ups and the heartbeat of a session against a loopback
 * TLS server that answers by text rules. A test starts the server, creates and signs in a session,
 * then compares what the callbacks reported with the requests the server received. Callbacks
 * arrive later than the calls, so tests wait on the shared log or a future before they compare.
 * The last argument of waitForRequest picks which request of that number is meant, counted from 0.
 */
#include "SessionFixture.h"

#include <testsupport/LogCapture.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace asyncclient::test;
namespace cva = com::vornhale::async;

TEST_F(SessionFixture, SignInSendsTheCredentialsTheCallerGave)
{
    startServer("");
    session = makeSession(settings());
    struct Case {
        std::string token;
        std::int64_t previous;
        bool device;
    };
    // The first case leaves out every optional part, the second gives them all. An empty token
    // makes the client send the password, any other token takes its place.
    const std::vector<Case> cases = {{"", 0, false}, {"partner-token", 12345, true}};
    // Both sign-ins use the same session and server, so the index also picks the request: at i = 1
    // the test must read the second 400, not the first again.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        com::vornhale::game::push::DeviceType device;
        device.set_token("dev");
        device.set_type(static_cast<decltype(device.type())>(1));
        // The parentheses around the expected pair keep the comma inside its template arguments
        // from splitting the macro's arguments.
        ASSERT_EQ(signIn(session, c.token, c.previous, c.device ? &device : nullptr),
                  (std::pair<long long, int>{777, 0}));
        cva::Packet packet;
        ASSERT_TRUE(waitForRequest(400, packet, i));
        const auto& auth = packet.payload().GetExtension(cva::AsyncAuthRequest::async_auth_request);
        EXPECT_EQ(auth.name(), "me");
        EXPECT_EQ(auth.game_type(), "KV");
        EXPECT_EQ(auth.user_agent().full_user_agent(), "kv full");
        if (c.token.empty()) {
            // Presence is checked apart from the value, since an unset string field also reads as
            // empty.
            EXPECT_TRUE(auth.has_pass());
            EXPECT_EQ(auth.pass(), "secret");
            EXPECT_FALSE(auth.has_partner_token());
        } else {
            EXPECT_FALSE(auth.has_pass());
            EXPECT_EQ(auth.partner_token().sessiontoken(), c.token);
        }
        // A previous id of 0 means no earlier session, so the field must be absent. Reading the id
        // of an absent message gives 0, so the next check holds in both cases.
        EXPECT_EQ(auth.has_session(), c.previous != 0);
        EXPECT_EQ(auth.session().id(), c.previous);
        EXPECT_EQ(auth.has_device(), c.device);
    }
    auto* auth = session->getAuthInterface();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->getSessionId(), 777);
    EXPECT_EQ(auth->getLocalPlayerId(), 42);
    EXPECT_EQ(auth->getLocalPlayerName(), "me");
}

TEST_F(SessionFixture, RefusedOrFailedSignInsReportTheirCode)
{
    // The sign-in answer of the fixture is replaced by a refusal or a
    // session id of 0; a closed port fails the connection.
    struct Case {
        std::string rule;
        std::pair<long long, int> expected;
        bool authenticated;
    };
    // A refusal with code BANNED is reported as 35 and one without a code as 5. The third case
    // connects without a session id: its error code is 0, yet the session is not authenticated, so
    // code 0 alone does not prove a sign-in.
    const std::vector<Case> cases = {
        {"rule { request_number: 400 answer { request_number: 407 "
         "[com.vornhale.async.AsyncConnectionErrorRequest.async_connection_error_request] { code: BANNED } } }",
         {0, 35},
         false},
        {"rule { request_number: 400 answer { request_number: 407 "
         "[com.vornhale.async.AsyncConnectionErrorRequest.async_connection_error_request] { } } }",
         {0, 5},
         false},
        {"rule { request_number: 400 answer { request_number: 406 "
         "[com.vornhale.async.AsyncConnectedRequest.async_connected_request] { player { name: \"zero\" id: 1 w_w_w_id: "
         "8 } } } }",
         {0, 0},
         false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sessionCertificates().ok());
        // First matching rule wins, so the case's rule goes before the fixture's.
        server = std::make_unique<TestTlsServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                 c.rule + kSignInRule);
        // Server and session are both replaced in each pass, so no sign-in state carries over from
        // the case before.
        session = makeSession(settings());
        EXPECT_EQ(signIn(session), c.expected) << c.rule;
        EXPECT_EQ(session->getAuthInterface()->isAuthenticated(), c.authenticated);
    }
    // The session left by the loop is that of the last case. Its player name was stored although
    // the sign-in gave no session id.
    EXPECT_EQ(session->getAuthInterface()->getLocalPlayerName(), "zero");

    testsupport::LogCapture capture;
    auto closedPort = async::AsyncSession::create("localhost:1", "KV", true, false, settings());
    EXPECT_EQ(signIn(closedPort), (std::pair<long long, int>{0, 57}));
    EXPECT_TRUE(capture.has("AsyncSession::authenticate cannot connect: ", "AsyncSession"));
    // A port out of range is refused, not truncated.
    auto badPort = async::AsyncSession::create("localhost:70000", "KV", true, false, settings());
    // Cut to 16 bits, 70000 would become port 4464 and the client might reach some other listener.
    // It must end with the same 57 as the closed port.
    EXPECT_EQ(signIn(badPort), (std::pair<long long, int>{0, 57}));
}

namespace {
// A loopback listener that never speaks TLS: it leaves connections unanswered, or closes each one it takes.
class SilentListener {
public:
    // Listens on a port the system picks. If any socket call fails, the constructor returns early
    // and port() stays 0, which the test checks before it uses the listener.
    explicit SilentListener(bool closeEach) : _closeEach(closeEach)
    {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system for a free one;
        // getsockname then tells which it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_socket, 4) != 0 ||
            ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        // Without this thread nobody accepts, but the system still completes TCP connections into
        // the backlog. The client therefore connects and then waits in vain for a TLS answer.
        if (_closeEach)
            _thread = std::thread([this] {
                while (!_stop) {
                    pollfd ready{_socket, POLLIN, 0};
                    // The 50 ms limit lets the loop look at _stop regularly. A blocking accept
                    // would keep the destructor waiting in join.
                    if (::poll(&ready, 1, 50) == 1)
                        ::close(::accept(_socket, nullptr, nullptr));
                }
            });
    }
    // The thread is told to stop and joined before the socket is closed, because it polls and
    // accepts on that socket until its loop ends.
    ~SilentListener()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        ::close(_socket);
    }
    int port() const { return _port; }

private:
    bool _closeEach;
    int _socket = -1;
    int _port = 0;
    // Set by the destroying thread while the accepting thread reads it, hence atomic.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
} // namespace

// A connection that fails below the protocol says why: nobody listens, nobody answers, the stream is closed,
// the trust store is missing or did not sign the server. None of these is a refusal by the server.
TEST_F(SessionFixture, AFailedConnectionReportsItsCause)
{
    startServer("");
    SilentListener mute(false), closing(true);
    ASSERT_GT(mute.port(), 0);
    ASSERT_GT(closing.port(), 0);
    struct Case {
        std::string what;
        std::string address;
        std::string caFile;
        int expected;
    };
    // This local hides the fixture's member of the same name, so the member is reached through
    // this.
    const std::string server = "localhost:" + std::to_string(this->server->port());
    // The last two cases go to the real server, so only the trust store can fail them. A missing
    // file and a certificate that did not sign the server's both give 60.
    const std::vector<Case> cases = {
        {"nobody listens", "localhost:1", sessionCertificates().caFile(), 57},
        {"nobody answers", "localhost:" + std::to_string(mute.port()), sessionCertificates().caFile(), 58},
        {"the stream is closed", "localhost:" + std::to_string(closing.port()), sessionCertificates().caFile(), 59},
        {"no trust store", server, sessionCertificates().dir() + "/missing.pem", 60},
        {"another authority", server, sessionCertificates().secondCert(), 60},
    };
    for (const auto& c : cases) {
        auto s = settings();
        s.client.tls.caFile = c.caFile;
        // Bounds the case where nobody answers, which ends only when this time has passed.
        s.client.tls.connectTimeout = std::chrono::milliseconds(500);
        auto failing = async::AsyncSession::create(c.address, "KV", true, false, s);
        EXPECT_EQ(signIn(failing), (std::pair<long long, int>{0, c.expected})) << c.what;
    }
}

TEST_F(SessionFixture, DisconnectKeepsTheLastPlayerAndASecondOneAnswersCode1)
{
    start();
    auto* auth = session->getAuthInterface();
    std::promise<int> first;
    auth->disconnect([&first](const std::error_code& e) { first.set_value(e.value()); });
    auto f = first.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(f.get(), 0);
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->getSessionId(), 0);
    // Only the session id is cleared; the player id from the sign-in stays readable.
    EXPECT_EQ(auth->getLocalPlayerId(), 42);
    int second = -1;
    auth->disconnect([&second](const std::error_code& e) { second = e.value(); });
    // Read without any wait, so the callback of a second disconnect must run before the call
    // returns.
    EXPECT_EQ(second, 1);
    cva::Packet goodbye;
    EXPECT_TRUE(waitForRequest(401, goodbye));
}

TEST_F(SessionFixture, PlayerRecordsArriveConvertedOrEmpty)
{
    // The first answer has a w_w_w_id of 0 and must arrive as a null record, logged as "none". The
    // second has 5 and must arrive as a record with the name "y".
    start(
        "rule { request_number: 605 answer { request_number: 606 "
        "[com.vornhale.async.LobbyPlayerInfoRequest.lobby_player_info_request] { player { name: \"x\" id: 1 w_w_w_id: "
        "0 } } } }"
        "rule { request_number: 630 answer { request_number: 631 "
        "[com.vornhale.async.PlayerInfoRequest.player_info_request] { player { name: \"y\" id: 1 w_w_w_id: 5 } } } }");
    auto* auth = session->getAuthInterface();
    auth->askPlayerInfo(3, [this](const std::shared_ptr<async::OnlinePlayer>& p) { log.add(p ? p->name : "none"); });
    auth->askAnyPlayerInfo(5, [this](const std::shared_ptr<async::OnlinePlayer>& p) { log.add(p ? p->name : "none"); });
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"none", "y"}));
    cva::Packet ask;
    ASSERT_TRUE(waitForRequest(605, ask));
    EXPECT_EQ(ask.payload().GetExtension(cva::AskPlayerInfoRequest::ask_player_info_request).player_id(), 3);
}

TEST_F(SessionFixture, HeartBeatReportsLatePongsAndTheirReturn)
{
    startServer("");
    session = makeSession(settings(std::chrono::milliseconds(50), std::chrono::milliseconds(2000)));
    auto* auth = session->getAuthInterface();
    // If this handler ran, its "early" entry would break the check for an empty log below.
    auth->setHeartBeatHandler([this](int status) { log.add("early " + std::to_string(status)); }); // no heartbeat yet
    ASSERT_EQ(signIn(session), (std::pair<long long, int>{777, 0}));
    auth->setHeartBeatHandler([this](int status) { log.add(std::to_string(status)); });

    // Pongs answered: several pings go by and nothing is reported.
    cva::Packet ping;
    // Index 5 is the sixth ping. Here 777 is the request number of a ping, while the 777 in the
    // sign-in result is the session id.
    ASSERT_TRUE(waitForRequest(777, ping, 5));
    EXPECT_TRUE(log.entries().empty());

    // Pongs stop: late reports follow each ping once the pong time-out passed.
    server->setWithheld(777, true);
    ASSERT_TRUE(log.waitFor(2));
    server->setWithheld(777, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // More late reports may come before the pongs return, so the loop waits for one entry beyond
    // those it has seen until the last is "0". Two entries are already there, so back() has
    // something to read.
    while (std::chrono::steady_clock::now() < deadline) {
        auto entries = log.entries();
        if (entries.back() == "0")
            break;
        log.waitFor(entries.size() + 1, std::chrono::milliseconds(200));
    }
    auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "0");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "0"), 1);
    // With the entries 1, 1, 1, 0 there are four in all and three ones: every report but the final
    // return is a late one.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "1"), static_cast<long>(entries.size()) - 1);
}

TEST_F(SessionFixture, HeartBeatPingsEveryThreeSecondsInRealTime)
{
    start();
    cva::Packet second;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForRequest(777, second, 1));
    // The clock starts only after the sign-in, when the first ping may have left already, so the
    // bound is 500 ms below the interval.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(2500));
    cva::Packet first;
    ASSERT_TRUE(waitForRequest(777, first, 0));
    // These stamps travel in the pings themselves, so their difference does not depend on when the
    // test looks.
    const auto gap = second.payload().GetExtension(com::vornhale::mm::PingRequest::ping_request).timestamp() -
                     first.payload().GetExtension(com::vornhale::mm::PingRequest::ping_request).timestamp();
    EXPECT_GE(gap, 3000);
}

TEST_F(SessionFixture, AFailedPingStopsTheHeartBeatWithStatus2)
{
    startServer("");
    session = makeSession(settings(std::chrono::milliseconds(40), std::chrono::seconds(10)));
    ASSERT_EQ(signIn(session), (std::pair<long long, int>{777, 0}));
    session->getAuthInterface()->setHeartBeatHandler([this](int status) { log.add(std::to_string(status)); });
    server->dropConnections();
    ASSERT_TRUE(log.waitFor(1));
    // After the failure no further ping leaves and nothing more is reported.
    std::promise<void> later;
    // 300 ms covers about seven intervals of 40 ms, so a heartbeat still running would have added
    // entries by then. The timer is held until it fires, since destroying it would cancel the
    // wait.
    auto timer = std::make_shared<asio::steady_timer>(*session->getIOService(), std::chrono::milliseconds(300));
    timer->async_wait([&later](const std::error_code&) { later.set_value(); });
    later.get_future().wait();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"2"}));
}
