/*
 * Gives each test a client session talking over loopback to a server of its own. start() chains
 * the usual steps: the server first, since the session needs its port, then the session, then the
 * sign-in. Completions reach the test thread through promises, with every wait bounded so that a
 * lost answer fails a test instead of hanging it. TearDown() takes things apart in the opposite
 * order, session before server.
 */
#pragma once
// A session signed in to the test TLS server: the server answers the
// sign-in (session 777, account 42 unless the rules say otherwise) and
// echoes pings; the heartbeat and answer time-outs are short seams.
// Helpers build pushed packets and wait for what the server received.
#include "asyncclient/Interfaces.h"

#include "ClientTestSupport.h"
#include "TestTlsServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace asyncclient::test {

// The caller's rules are appended to this text, so they must be further rule entries in the same
// format. The 777 of the echo rule is a request number and has nothing to do with the session id
// 777.
inline const char* kSignInRule = R"(
rule { request_number: 400 answer { request_number: 406 [com.vornhale.async.AsyncConnectedRequest.async_connected_request] { session { id: 777 } player { name: "me" id: 1 w_w_w_id: 42 } } } }
rule { request_number: 777 echo: true }
)";

class SessionFixture : public ::testing::Test {
protected:
    void startServer(const std::string& rules)
    {
        ASSERT_TRUE(sessionCertificates().ok());
        server = std::make_unique<TestTlsServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                 std::string(kSignInRule) + rules);
    }
    async::SessionSettings settings(std::chrono::milliseconds pingInterval = std::chrono::seconds(3),
                                    std::chrono::milliseconds pongTimeout = std::chrono::seconds(10))
    {
        // The 5 s answer time-out is below the 20 s and 30 s waits of the helpers here, so a
        // missing answer can surface as the client's own error first.
        async::SessionSettings s;
        s.client.answerTimeout = std::chrono::seconds(5);
        s.client.tls.caFile = sessionCertificates().caFile();
        s.pingInterval = pingInterval;
        s.pongTimeout = pongTimeout;
        return s;
    }
    std::shared_ptr<async::AsyncSession> makeSession(const async::SessionSettings& s)
    {
        // Needs startServer() to have run, as the port is read from the running server.
        return async::AsyncSession::create("localhost:" + std::to_string(server->port()), "KV", true, false, s);
    }
    // Connects and signs in; returns the completion's (session id, code).
    std::pair<long long, int> signIn(const std::shared_ptr<async::AsyncSession>& s, const std::string& token = "",
                                     std::int64_t previous = 0,
                                     const com::vornhale::game::push::DeviceType* device = nullptr)
    {
        // Shared with the completion, which may still run after this function has given up
        // waiting; a promise on the stack would be gone by then.
        auto done = std::make_shared<std::promise<std::pair<long long, int>>>();
        s->authInterface->connect("me", token, "secret", previous, device,
                                  [done](long long id, const std::error_code& e) {
                                      done->set_value({id, e.value()});
                                  },
                                  {"kv", "kv full"});
        auto future = done->get_future();
        // {-1, -1} means that no completion came within 30 s, unlike a refused sign-in, which
        // carries the error's own code.
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return {-1, -1};
        return future.get();
    }
    void start(const std::string& rules = "")
    {
        startServer(rules);
        session = makeSession(settings());
        ASSERT_EQ(signIn(session), (std::pair<long long, int>{777, 0}));
    }
    void TearDown() override
    {
        // Close first, so that nothing more arrives for handlers that point
        // into this fixture, then let the IO thread finish what it holds.
        if (session) {
            auto closed = std::make_shared<std::promise<void>>();
            session->authInterface->disconnect([closed](const std::error_code&) { closed->set_value(); });
            closed->get_future().wait_for(std::chrono::seconds(10));
            // Fetched before the session is released, because the draining below still needs it.
            auto io = session->getIOService();
            session.reset();
            // One marker runs only after the handlers queued before it. Those may queue others,
            // which land ahead of the next round's marker, so three rounds also cover short chains
            // of follow-ups.
            for (int i = 0; i < 3; ++i) {
                auto drained = std::make_shared<std::promise<void>>();
                asio::post(*io, [drained]() { drained->set_value(); });
                drained->get_future().wait_for(std::chrono::seconds(10));
            }
        }
        server.reset();
    }
    // The first received packet of that type after `skip` of them.
    bool waitForRequest(int number, com::vornhale::async::Packet& out, std::size_t skip = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::size_t seen = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each pass scans the whole list again, so the count restarts. Only packets of the
            // wanted type raise it: with skip 1 the first match compares 0 with 1 and is passed
            // over, the second compares 1 with 1 and is returned.
            seen = 0;
            for (const auto& packet : server->received())
                if (packet.payload().request_number() == number && seen++ == skip) {
                    out = packet;
                    return true;
                }
            // A packet arriving between the scan and this size() is already counted, so the wait
            // would be for yet another one; the 200 ms limit brings the loop back to find it.
            server->waitForPackets(server->received().size() + 1, std::chrono::milliseconds(200));
        }
        return false;
    }
    // The extension's field number doubles as the request number, so the type and the content of
    // the packet cannot disagree. An id of 0 leaves the field unset.
    template <typename T, typename Ext>
    static com::vornhale::async::Packet pushed(const Ext& extension, const T& message, int id = 0)
    {
        com::vornhale::async::Packet packet;
        if (id)
            packet.set_id(id);
        packet.mutable_payload()->set_request_number(extension.number());
        *packet.mutable_payload()->MutableExtension(extension) = message;
        return packet;
    }

    std::unique_ptr<TestTlsServer> server;
    // TearDown() closes only this session; one kept elsewhere is for the test to close.
    std::shared_ptr<async::AsyncSession> session;
    Log log;
};

} // namespace asyncclient::test
