/*
 * Runs the TLS connector over loopback against in-process servers, raw TCP listeners and the
 * openssl command, checking certificate and pin decisions, framing, time limits and how sends and
 * sockets fare around the handshake. The fixture keeps an IO context on its own thread; the test
 * thread starts a connect, waits on a future for the result and finds arriving packets and errors
 * in vectors guarded by a mutex. Some tests tear the fixture down and set it up again in mid-body,
 * so both steps must be repeatable.
 */
#include "asyncclient/AsyncClient.h"
#include "asyncclient/AsyncConnector.h"
#include "asyncclient/IOService.h"

#include "ClientTestSupport.h"
#include "TestTlsServer.h"

#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

using asyncclient::test::sessionCertificates;
using asyncclient::test::TestTlsServer;
using Packet = com::vornhale::async::Packet;

namespace {

// Has the connector's own function compute the pin, so the tests carry no second hash that could
// disagree with it. A file that cannot be opened gives the value-initialized digest.
async::PublicKeyDigest digestOf(const std::string& certFile)
{
    async::PublicKeyDigest digest{};
    FILE* file = std::fopen(certFile.c_str(), "r");
    if (!file)
        return digest;
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    async::AsyncConnector::publicKeyDigest(certificate, digest);
    X509_free(certificate);
    return digest;
}

// MutableExtension marks the empty extension as present, so it is serialized with length zero
// instead of being left out. The id lets a test tell packets apart, as with 7 and 8 in
// SendsDuringTheHandshakeWaitForIt.
Packet enterLobby(int senderIndex)
{
    Packet packet;
    packet.set_id(senderIndex);
    packet.mutable_payload()->set_request_number(600);
    packet.mutable_payload()->MutableExtension(com::vornhale::async::EnterLobbyRequest::enter_lobby_request);
    return packet;
}

// A loopback TCP relay to a server that holds the client's first bytes (its
// TLS hello) until released: what a test does meanwhile happens while the
// client's handshake runs.
class HandshakeHold {
public:
    // Port 0 lets the system pick a free port, and the acceptor already listens when the
    // constructor returns, so port() can go to a client at once.
    explicit HandshakeHold(unsigned short upstreamPort)
        : _acceptor(_io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), _client(_io), _upstream(_io),
          _upstreamPort(upstreamPort), _thread([this]() { _run(); })
    {}
    // Unblocks the relay before joining it: release() lets _run past its wait, and shutting the
    // sockets down ends blocking calls on them. _thread is joined before _back is looked at,
    // because _run assigns _back on that thread.
    ~HandshakeHold()
    {
        release();
        for (int fd : {_acceptor.native_handle(), _client.native_handle(), _upstream.native_handle()})
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
        _thread.join();
        if (_back.joinable())
            _back.join();
    }

    unsigned short port() const { return _acceptor.local_endpoint().port(); }
    // Call it once per object, as a promise hands out its future a single time. True means the
    // first read has ended; _run signals after a failed accept or read too.
    bool waitForHello()
    {
        return _helloSeen.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    void release()
    {
        // A second set_value would throw, and the destructor releases again after a test has done
        // so, hence the flag.
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_released) {
            _released = true;
            _release.set_value();
        }
    }

private:
    // Accepts one client, takes its first chunk, signals, and waits for release() before it even
    // connects to the server. The kept bytes then go first, followed by both directions at once:
    // client to server here, server to client on _back.
    void _run()
    {
        std::error_code error;
        _acceptor.accept(_client, error);
        std::vector<char> hello(16384);
        const std::size_t n = error ? 0 : _client.read_some(asio::buffer(hello), error);
        _helloSeen.set_value();
        _release.get_future().wait();
        if (error)
            return;
        _upstream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), _upstreamPort), error);
        if (error || asio::write(_upstream, asio::buffer(hello.data(), n), error) != n)
            return;
        _back = std::thread([this]() { pump(_upstream, _client); });
        pump(_client, _upstream);
    }
    // Copies until end of stream or an error, then half-closes the receiving side: that peer sees
    // the data end while the other pump can still carry bytes the opposite way.
    static void pump(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to)
    {
        std::vector<char> buffer(16384);
        std::error_code error;
        for (;;) {
            const std::size_t n = from.read_some(asio::buffer(buffer), error);
            if (error || asio::write(to, asio::buffer(buffer.data(), n), error) != n)
                break;
        }
        ::shutdown(to.native_handle(), SHUT_WR);
    }

    asio::io_context _io;
    asio::ip::tcp::acceptor _acceptor;
    asio::ip::tcp::socket _client;
    asio::ip::tcp::socket _upstream;
    unsigned short _upstreamPort;
    std::promise<void> _helloSeen;
    std::promise<void> _release;
    std::mutex _mutex;
    bool _released = false;
    std::thread _back;
    // Declared last because members are initialized in declaration order: the sockets, promises
    // and _back must exist before the thread that uses them starts.
    std::thread _thread;
};

// An IO context on a thread of its own, as the client's IO thread.
class ConnectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sessionCertificates().ok()) << "openssl could not make the test certificates";
        _io = std::make_shared<asio::io_context>();
        // Without the guard run() would return at once, as no work is queued yet, and later
        // connects would have no thread to run on.
        _guard = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(_io->get_executor());
        _thread = std::thread([this]() { _io->run(); });
    }
    // Shuts the connector down while the IO thread still runs to serve it, then ends guard,
    // context and thread. A second call finds no connector and no joinable thread. _packets and
    // _errors keep their entries, so a test that restarts the fixture still sees those of earlier
    // connections.
    void TearDown() override
    {
        if (_connector) {
            std::promise<void> done;
            _connector->shutdown([&done](const std::error_code&) { done.set_value(); });
            done.get_future().wait_for(std::chrono::seconds(10));
            _connector.reset();
        }
        _guard.reset();
        _io->stop();
        if (_thread.joinable())
            _thread.join();
    }

    // Blocking form of startConnect. No completion within 30 seconds comes back as timed_out, the
    // code the connector also gives when its own connectTimeout passes.
    std::error_code connect(unsigned short port, const std::string& host, bool pin, async::TlsSettings settings)
    {
        auto future = startConnect(port, host, pin, std::move(settings));
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return std::make_error_code(std::errc::timed_out);
        return future.get();
    }

    // An empty caFile is replaced by the session CA, so settings of {} trust the test servers.
    // Assigning _connector drops the fixture's reference to an earlier one without a shutdown. The
    // callback shares the promise, so a completion after the caller stopped waiting still finds
    // it.
    std::future<std::error_code> startConnect(unsigned short port, const std::string& host, bool pin,
                                              async::TlsSettings settings)
    {
        if (settings.caFile.empty())
            settings.caFile = sessionCertificates().caFile();
        auto result = std::make_shared<std::promise<std::error_code>>();
        _connector = async::AsyncConnector::create(
            _io, host, port, pin,
            [this](const std::error_code& error, std::shared_ptr<Packet> packet) {
                // A null packet marks an error report. Both vectors change under _mutex because
                // the test thread looks at them too.
                std::lock_guard<std::mutex> lock(_mutex);
                if (packet)
                    _packets.push_back(*packet);
                else
                    _errors.push_back(error);
                _changed.notify_all();
            },
            settings);
        auto future = result->get_future();
        _connector->connect([result](const std::error_code& error) { result->set_value(error); });
        return future;
    }

    // Everything posted to the IO thread before this call has run.
    bool ioCaughtUp()
    {
        std::promise<void> reached;
        asio::post(*_io, [&reached]() { reached.set_value(); });
        return reached.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

    // The predicate runs with _mutex held: it may read _packets and _errors but must not lock the
    // mutex itself. Gives false after ten seconds.
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::shared_ptr<asio::io_context> _io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> _guard;
    std::thread _thread;
    std::shared_ptr<async::AsyncConnector> _connector;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Packet> _packets;
    std::vector<std::error_code> _errors;
};

} // namespace

TEST_F(ConnectorFixture, VerificationDecidesTheConnect)
{
    const auto& certs = sessionCertificates();
    const auto rightPin = digestOf(certs.serverCert());
    const auto otherPin = digestOf(certs.secondCert());
    // With equal pins the wrong-pin rows would in fact hold the right one.
    ASSERT_NE(rightPin, otherPin);
    struct Case {
        const char* what;
        std::string cert, key, host;
        bool pin;
        std::vector<async::PublicKeyDigest> pins;
        bool succeeds;
    };
    // One matching pin is enough, as {otherPin, rightPin} shows. Asking for a pin with none
    // configured fails, and configured pins are enforced even when none was asked for. The rows
    // with a wrong name or date are served with serverKey like the good ones, so the key is not
    // what fails them.
    const Case cases[] = {
        {"right host, no pin asked", certs.serverCert(), certs.serverKey(), "localhost", false, {}, true},
        {"right host and right pin",
         certs.serverCert(),
         certs.serverKey(),
         "localhost",
         true,
         {otherPin, rightPin},
         true},
        {"IP address in subjectAltName", certs.serverCert(), certs.serverKey(), "127.0.0.1", false, {}, true},
        {"wrong pin", certs.serverCert(), certs.serverKey(), "localhost", true, {otherPin}, false},
        {"pin asked, none configured", certs.serverCert(), certs.serverKey(), "localhost", true, {}, false},
        {"wrong host name", certs.otherHostCert(), certs.serverKey(), "localhost", false, {}, false},
        {"expired certificate", certs.expiredCert(), certs.serverKey(), "localhost", false, {}, false},
        {"key not pinned, name right", certs.secondCert(), certs.secondKey(), "localhost", true, {rightPin}, false},
        {"name only in the common name", certs.commonNameOnlyCert(), certs.serverKey(), "localhost", false, {}, false},
        {"pins configured, none asked, key pinned",
         certs.serverCert(),
         certs.serverKey(),
         "localhost",
         false,
         {otherPin, rightPin},
         true},
        {"pins configured, none asked, key not pinned",
         certs.secondCert(),
         certs.secondKey(),
         "localhost",
         false,
         {rightPin},
         false},
    };
    for (const auto& c : cases) {
        TestTlsServer server(c.cert, c.key);
        async::TlsSettings settings;
        settings.publicKeyPins = c.pins;
        auto error = connect(server.port(), c.host, c.pin, settings);
        EXPECT_EQ(!error, c.succeeds) << c.what << ": " << error.message();
        // A new context and connector for the next row; this row's server is still up while its
        // connector shuts down.
        TearDown();
        SetUp();
    }
}

TEST_F(ConnectorFixture, UntrustedChainFails)
{
    // The system store does not know our test CA.
    TestTlsServer server(sessionCertificates().serverCert(), sessionCertificates().serverKey());
    async::TlsSettings settings;
    settings.caFile = sessionCertificates().secondCert(); // a leaf that signed nothing
    EXPECT_TRUE(connect(server.port(), "localhost", false, settings));
}

TEST_F(ConnectorFixture, PacketsGoBothWaysFramed)
{
    // The rule gives its answer no id; the check below expects the request's id 5 on it.
    TestTlsServer server(sessionCertificates().serverCert(), sessionCertificates().serverKey(), R"(
        rule { request_number: 600 answer { request_number: 601
               [com.vornhale.async.LobbyEnteredRequest.lobby_entered_request] {} } })");
    ASSERT_FALSE(connect(server.port(), "localhost", false, {}));
    std::promise<std::error_code> written;
    _connector->send(std::make_shared<Packet>(enterLobby(5)),
                     [&written](const std::error_code& error) { written.set_value(error); });
    EXPECT_FALSE(written.get_future().get());
    ASSERT_TRUE(waitFor([this]() { return !_packets.empty(); }));
    EXPECT_EQ(_packets[0].id(), 5);
    EXPECT_EQ(_packets[0].payload().request_number(), 601);
    ASSERT_TRUE(server.waitForPackets(1));
    EXPECT_EQ(server.received()[0].SerializeAsString(), enterLobby(5).SerializeAsString());
}

TEST_F(ConnectorFixture, OversizedFrameBreaksTheConnection)
{
    TestTlsServer server(sessionCertificates().serverCert(), sessionCertificates().serverKey());
    async::TlsSettings settings;
    settings.maxFrameLength = 1024;
    ASSERT_FALSE(connect(server.port(), "localhost", false, settings));
    // The client's connect can complete before the server has counted the connection the raw bytes
    // are pushed to.
    ASSERT_TRUE(testsupport::waitFor([&server]() { return server.connectionCount() == 1; }, std::chrono::seconds(20)));
    // The length is big-endian: 4 * 256 + 1 = 1025, one above the limit of 1024. The explicit size
    // 4 is needed because a plain C string would end at the leading zero byte.
    server.pushRaw(std::string("\x00\x00\x04\x01", 4) + std::string(1025, 'x'));
    ASSERT_TRUE(waitFor([this]() { return !_errors.empty(); }));
    EXPECT_EQ(_errors[0], std::make_error_code(std::errc::message_size));
    EXPECT_TRUE(_packets.empty());
}

TEST_F(ConnectorFixture, ConnectTimesOutOnASilentServer)
{
    // A TCP listener that never speaks TLS: the handshake stalls.
    asio::io_context io;
    // Nobody calls accept, yet the system completes the TCP connection from the listen backlog.
    // The 300 ms limit therefore has to cover the handshake, not just the TCP connect.
    asio::ip::tcp::acceptor silent(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    async::TlsSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(connect(silent.local_endpoint().port(), "127.0.0.1", false, settings),
              std::make_error_code(std::errc::timed_out));
}

TEST_F(ConnectorFixture, OpensslServerReceivesTheFourteenBytes)
{
    ASSERT_TRUE(testsupport::haveCommand("openssl"));
    const auto& certs = sessionCertificates();
    // Pick a free port, then let s_server listen on it and write what it reads.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = probe.local_endpoint().port();
    probe.close();
    const std::string out = certs.dir() + "/s_server.out";
    // The command blocks until s_server exits, so it gets its own thread. This future's destructor
    // waits for that thread, so an early ASSERT return lasts until the command ends, which timeout
    // 60 bounds.
    auto server = std::async(std::launch::async, [&]() {
        // s_server drops the client when its own input ends: keep it open
        // with a writer we stop ourselves.
        const std::string fifo = certs.dir() + "/s_server.in";
        // rc is saved before the kill, so the command reports how s_server ended. -naccept 1 makes
        // s_server exit after one connection.
        return testsupport::runCommand("mkfifo '" + fifo + "' && { sleep 60 > '" + fifo + "' & keep=$!; " +
                                       "timeout 60 openssl s_server -accept 127.0.0.1:" + std::to_string(port) +
                                       " -cert '" + certs.serverCert() + "' -key '" + certs.serverKey() +
                                       "' -naccept 1 -quiet <'" + fifo + "' >'" + out +
                                       "' 2>/dev/null; rc=$?; kill $keep; exit $rc; }");
    });
    // Starting from an error makes the loop run at least once. While s_server is not yet
    // listening, attempts repeat up to 200 times with 100 ms between them, about 20 seconds of
    // sleep.
    std::error_code error = std::make_error_code(std::errc::connection_refused);
    for (int attempt = 0; attempt < 200 && error; ++attempt) {
        error = connect(port, "localhost", false, {});
        if (error)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(error) << error.message();
    std::promise<std::error_code> written;
    _connector->send(std::make_shared<Packet>(enterLobby(1)),
                     [&written](const std::error_code& e) { written.set_value(e); });
    ASSERT_FALSE(written.get_future().get());
    // s_server writes what it read when the connection ends.
    TearDown();
    ASSERT_EQ(server.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first four bytes are the big-endian length 10, and ten bytes of packet follow. The
    // explicit size 14 keeps the zero bytes.
    EXPECT_EQ(bytes, std::string("\x00\x00\x00\x0A\x08\x01\x1A\x06\x08\xD8\x04\xC2\x25\x00", 14));
    SetUp();
}

// Packets sent while the handshake runs wait for it: after a good handshake
// they leave in order, after a failed one they fail and none reaches the
// server. Written into the half-open stream they broke about one handshake
// in five, hence the rounds.
TEST_F(ConnectorFixture, SendsDuringTheHandshakeWaitForIt)
{
    const auto& certs = sessionCertificates();
    for (int round = 0; round < 21; ++round) {
        // Rounds 0 to 19 serve a certificate the client accepts; round 20 serves one for another
        // host, so its handshake fails.
        const bool trusted = round < 20;
        SCOPED_TRACE((trusted ? "trusted server, round " : "server for another host, round ") + std::to_string(round));
        TestTlsServer server(trusted ? certs.serverCert() : certs.otherHostCert(), certs.serverKey());
        HandshakeHold hold(server.port());
        auto connected = startConnect(hold.port(), "localhost", false, {});
        ASSERT_TRUE(hold.waitForHello()) << "the client's hello never came";
        testsupport::Events<std::error_code> written;
        for (int id : {7, 8})
            _connector->send(std::make_shared<Packet>(enterLobby(id)),
                             [&written](const std::error_code& error) { written.push(error); });
        // Both sends must have been dealt with on the IO thread before the handshake may go on;
        // otherwise they could come after it and the waiting would go untested.
        ASSERT_TRUE(ioCaughtUp());
        hold.release();
        ASSERT_EQ(connected.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "no connect completion";
        const std::error_code error = connected.get();
        ASSERT_EQ(!error, trusted) << error.message();
        // Both sends must complete in either kind of round, so a packet that is not sent has to be
        // reported as failed.
        ASSERT_TRUE(written.waitSize(2, std::chrono::seconds(30))) << "send completions seen: " << written.size();
        for (const auto& e : written.items())
            EXPECT_EQ(!e, trusted) << e.message();
        if (trusted) {
            ASSERT_TRUE(server.waitForPackets(2));
            EXPECT_EQ(server.received()[0].id(), 7);
            EXPECT_EQ(server.received()[1].id(), 8);
        } else {
            EXPECT_TRUE(server.received().empty());
        }
        TearDown();
        SetUp();
    }
}

// A server that answers the hello with bytes that are not TLS: the connect
// fails and the client's socket is closed at once, not when the connector
// goes away.
TEST_F(ConnectorFixture, AFailedHandshakeClosesTheSocketAtOnce)
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto connected = startConnect(acceptor.local_endpoint().port(), "localhost", false, {});
    asio::ip::tcp::socket peer(io);
    auto accepted = std::async(std::launch::async, [&]() { acceptor.accept(peer); });
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the client never came";
    accepted.get();
    asio::write(peer, asio::buffer(std::string("HTTP/1.1 400 Bad Request\r\n\r\n")));
    ASSERT_EQ(connected.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "no connect completion";
    EXPECT_TRUE(connected.get());
    ASSERT_TRUE(_connector); // still alive: only the failure may close the socket
    timeval limit{20, 0};
    ::setsockopt(peer.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Reads away what the client sent until the stream ends. A result of 0 means the client
    // closed; -1 is an error, including the 20 second limit set above, so a socket left open fails
    // the test instead of hanging it.
    std::size_t received = 0;
    ssize_t n = 0;
    char buffer[4096];
    while ((n = ::recv(peer.native_handle(), buffer, sizeof buffer, 0)) > 0)
        received += static_cast<std::size_t>(n);
    EXPECT_EQ(n, 0) << "no end of stream after " << received << " bytes: " << std::strerror(errno);
}

// A trust-anchor file that is missing makes the connect complete at once
// with an error, long before its time limit.
TEST_F(ConnectorFixture, AMissingTrustAnchorFileFailsTheConnectAtOnce)
{
    TestTlsServer server(sessionCertificates().serverCert(), sessionCertificates().serverKey());
    async::TlsSettings settings;
    settings.caFile = sessionCertificates().dir() + "/no-such-ca.pem";
    // Far beyond the 30 seconds connect() waits, so a timed_out below would come from connect()
    // giving up and not from the connector.
    settings.connectTimeout = std::chrono::minutes(10);
    const std::error_code error = connect(server.port(), "localhost", false, settings);
    EXPECT_TRUE(error);
    EXPECT_NE(error, std::make_error_code(std::errc::timed_out)) << "the connect never completed";
    EXPECT_EQ(server.connectionCount(), 0u);
}

// The same through the client on the program's IO service, where the
// connector is made on the IO thread.
TEST(ClientTrustAnchors, AMissingFileFailsTheClientsConnect)
{
    async::impl::AsyncClientImpl::Settings settings;
    settings.tls.caFile = sessionCertificates().dir() + "/no-such-ca.pem";
    settings.tls.connectTimeout = std::chrono::minutes(10);
    auto client = async::impl::AsyncClientImpl::create(VRN::IOService::instance().context(), settings);
    auto result = std::make_shared<std::promise<std::error_code>>();
    client->connect("localhost", 9, false, [result](const std::error_code& error) { result->set_value(error); });
    auto future = result->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the connect never completed";
    EXPECT_TRUE(future.get());
}
