#include "asyncclient/AsyncConnector.h"

#include <testsupport/TestCertificates.h>
#include "TestTlsServer.h"

#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

using testsupport::TestCertificates;
using asyncclient::test::TestTlsServer;
using Packet = com::vornhale::async::Packet;

namespace {

const TestCertificates& certificates()
{
    static TestCertificates made;
    return made;
}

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

Packet enterLobby(int senderIndex)
{
    Packet packet;
    packet.set_id(senderIndex);
    packet.mutable_payload()->set_request_number(600);
    packet.mutable_payload()->MutableExtension(com::vornhale::async::EnterLobbyRequest::enter_lobby_request);
    return packet;
}

// An IO context on a thread of its own, as the client's IO thread.
class ConnectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates().ok()) << "openssl could not make the test certificates";
        _io = std::make_shared<asio::io_context>();
        _guard = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(_io->get_executor());
        _thread = std::thread([this]() { _io->run(); });
    }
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

    std::error_code connect(unsigned short port, const std::string& host, bool pin, async::TlsSettings settings)
    {
        if (settings.caFile.empty())
            settings.caFile = certificates().caFile();
        std::promise<std::error_code> result;
        _connector = async::AsyncConnector::create(
            _io, host, port, pin,
            [this](const std::error_code& error, std::shared_ptr<Packet> packet) {
                std::lock_guard<std::mutex> lock(_mutex);
                if (packet)
                    _packets.push_back(*packet);
                else
                    _errors.push_back(error);
                _changed.notify_all();
            },
            settings);
        _connector->connect([&result](const std::error_code& error) { result.set_value(error); });
        auto future = result.get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return std::make_error_code(std::errc::timed_out);
        return future.get();
    }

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
    const auto& certs = certificates();
    const auto rightPin = digestOf(certs.serverCert());
    const auto otherPin = digestOf(certs.secondCert());
    ASSERT_NE(rightPin, otherPin);
    struct Case {
        const char* what;
        std::string cert, key, host;
        bool pin;
        std::vector<async::PublicKeyDigest> pins;
        bool succeeds;
    };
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
    };
    for (const auto& c : cases) {
        TestTlsServer server(c.cert, c.key);
        async::TlsSettings settings;
        settings.publicKeyPins = c.pins;
        auto error = connect(server.port(), c.host, c.pin, settings);
        EXPECT_EQ(!error, c.succeeds) << c.what << ": " << error.message();
        TearDown();
        SetUp();
    }
}

TEST_F(ConnectorFixture, UntrustedChainFails)
{
    // The system store does not know our test CA.
    TestTlsServer server(certificates().serverCert(), certificates().serverKey());
    async::TlsSettings settings;
    settings.caFile = certificates().secondCert(); // a leaf that signed nothing
    EXPECT_TRUE(connect(server.port(), "localhost", false, settings));
}

TEST_F(ConnectorFixture, PacketsGoBothWaysFramed)
{
    TestTlsServer server(certificates().serverCert(), certificates().serverKey(), R"(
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
    TestTlsServer server(certificates().serverCert(), certificates().serverKey());
    async::TlsSettings settings;
    settings.maxFrameLength = 1024;
    ASSERT_FALSE(connect(server.port(), "localhost", false, settings));
    ASSERT_TRUE(testsupport::waitFor([&server]() { return server.connectionCount() == 1; }, std::chrono::seconds(20)));
    server.pushRaw(std::string("\x00\x00\x04\x01", 4) + std::string(1025, 'x'));
    ASSERT_TRUE(waitFor([this]() { return !_errors.empty(); }));
    EXPECT_EQ(_errors[0], std::make_error_code(std::errc::message_size));
    EXPECT_TRUE(_packets.empty());
}

TEST_F(ConnectorFixture, ConnectTimesOutOnASilentServer)
{
    // A TCP listener that never speaks TLS: the handshake stalls.
    asio::io_context io;
    asio::ip::tcp::acceptor silent(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    async::TlsSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(connect(silent.local_endpoint().port(), "127.0.0.1", false, settings),
              std::make_error_code(std::errc::timed_out));
}

TEST_F(ConnectorFixture, OpensslServerReceivesTheFourteenBytes)
{
    ASSERT_TRUE(testsupport::haveCommand("openssl"));
    const auto& certs = certificates();
    // Pick a free port, then let s_server listen on it and write what it reads.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = probe.local_endpoint().port();
    probe.close();
    const std::string out = certs.dir() + "/s_server.out";
    auto server = std::async(std::launch::async, [&]() {
        // s_server drops the client when its own input ends: keep it open
        // with a writer we stop ourselves.
        const std::string fifo = certs.dir() + "/s_server.in";
        return testsupport::runCommand("mkfifo '" + fifo + "' && { sleep 60 > '" + fifo + "' & keep=$!; " +
                                       "timeout 60 openssl s_server -accept 127.0.0.1:" + std::to_string(port) +
                                       " -cert '" + certs.serverCert() + "' -key '" + certs.serverKey() +
                                       "' -naccept 1 -quiet <'" + fifo + "' >'" + out +
                                       "' 2>/dev/null; rc=$?; kill $keep; exit $rc; }");
    });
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
    EXPECT_EQ(bytes, std::string("\x00\x00\x00\x0A\x08\x01\x1A\x06\x08\xD8\x04\xC2\x25\x00", 14));
    SetUp();
}
