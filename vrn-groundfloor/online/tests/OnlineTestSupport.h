/*
 * Lets the test thread stand in for the main thread: work queued to the operation pool runs when
 * drainUntil drains it, so a test waits by looping there until a flag set in a completion turns
 * true. OnlineTest ties the helpers together. Its SetUp makes the pool and a temporary folder,
 * then a test calls startServer, and after that connect or installAuthentication, which both need
 * the server's port. TearDown closes the session while the pool and the server still exist,
 * because closing needs both. Tests steer and observe the authentication side through the shared
 * services pointer.
 */
#pragma once
// Shared by the online layer's tests: the online client's loopback TLS game
// server, UI sessions signed in to it, the main-thread work of the
// operation pool run by the test, and the authentication manager installed
// over real sessions to that server (tokens handed out at once).
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"
#include "webservices/VRNWebService.h"

#include "asyncclient/AsyncSession.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"

#include "SessionFixture.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace onlinetest {

using asyncclient::test::sessionCertificates;
using asyncclient::test::TestTlsServer;
namespace cva = com::vornhale::async;

// Runs the main-thread work of the pool until the condition holds.
inline bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    // A steady clock keeps the limit right even if the system time is set while a test runs.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each drain, so one that holds already returns true at once
    // without running any queued work.
    while (!done()) {
        // The limit is looked at only between drains; a long task inside the pool can stretch the
        // wait beyond it.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The pool is looked up on every turn, and without one the loop simply polls the condition
        // until the limit.
        if (auto pool = gx::GXOperationPool::instance())
            pool->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The default answer time-out of 15 seconds is shorter than drainUntil's 20, which leaves room for
// a time-out to be reported before the waiting test gives up.
inline async::SessionSettings sessionSettings(std::chrono::milliseconds answerTimeout = std::chrono::seconds(15))
{
    async::SessionSettings settings;
    settings.client.answerTimeout = answerTimeout;
    // The servers started by OnlineTest use a certificate from this same set, so the client has to
    // be given its CA file.
    settings.client.tls.caFile = sessionCertificates().caFile();
    return settings;
}

inline std::shared_ptr<async::AsyncSession> makeAsyncSession(unsigned short port,
                                                             const async::SessionSettings& settings)
{
    // The port is appended to the host name, so port 40123 gives "localhost:40123".
    return async::AsyncSession::create("localhost:" + std::to_string(port), "KV", true, false, settings);
}

// Connects a UI session; empty after the limit or on an error (kept in *error).
inline std::shared_ptr<gx::extension::UISession> connectSession(const std::shared_ptr<async::AsyncSession>& online,
                                                                const std::string& token = "tok-me",
                                                                std::error_code* error = nullptr)
{
    bool done = false;
    std::shared_ptr<gx::extension::UISession> made;
    gx::extension::UISession::create(online, "me", token, 0, nullptr,
                                     [&](const std::error_code& e, const std::shared_ptr<gx::extension::UISession>& s) {
                                         done = true;
                                         made = s;
                                         if (error)
                                             *error = e;
                                     },
                                     {"kv", "kv full"});
    // Only the callback writes *error, so after the limit it still holds what the caller put
    // there: an empty result with an untouched error means that no answer came.
    if (!drainUntil([&] { return done; }))
        return nullptr;
    return made;
}

// Disconnects and lets the IO thread finish, so that nothing arrives for a
// test that has ended.
inline void closeSession(std::shared_ptr<gx::extension::UISession>& session)
{
    // An empty pointer is accepted, which lets TearDown call this for tests that never connected.
    if (!session)
        return;
    bool closed = false;
    session->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
    drainUntil([&] { return closed; }, std::chrono::seconds(10));
    // Fetched before the reset, because the session is the only way to the IO service here.
    auto io = session->getAsyncSession()->getIOService();
    session.reset();
    // One marker runs after the handlers queued before it, but those may have posted more. Each
    // further round waits for the handlers that the round before left behind, so three rounds
    // cover short chains of follow-up work.
    for (int i = 0; i < 3; ++i) {
        // The handler shares ownership of the promise, so it can still set it after a wait that
        // gave up at 10 seconds.
        auto drained = std::make_shared<std::promise<void>>();
        asio::post(*io, [drained]() { drained->set_value(); });
        drained->get_future().wait_for(std::chrono::seconds(10));
    }
}

// A pushed packet carrying one message.
template <typename T, typename Ext>
cva::Packet pushed(const Ext& extension, const T& message)
{
    cva::Packet packet;
    // The extension's field number serves as the request number too, so the number and the content
    // of the packet cannot disagree.
    packet.mutable_payload()->set_request_number(extension.number());
    *packet.mutable_payload()->MutableExtension(extension) = message;
    return packet;
}

// Every received packet of one request type, in arrival order.
inline std::vector<cva::Packet> requestsOf(const TestTlsServer& server, int number)
{
    // The packets are copied as they stand now; those arriving later need another call.
    std::vector<cva::Packet> out;
    for (const auto& packet : server.received())
        if (packet.payload().request_number() == number)
            out.push_back(packet);
    return out;
}

// Authentication over sessions to the test server: tokens at once, no
// version check, dialogs only counted, session hooks to the online games
// manager when one is installed.
class TestAuthServices : public authentication::AuthenticationServices {
public:
    explicit TestAuthServices(unsigned short port) : _port(port) {}
    void createSession(const authentication::SessionRequest& request, SessionCompletion completion) override
    {
        // Counted before the attempt, so sessions that fail to connect are included.
        ++sessionsMade;
        gx::extension::UISession::create(
            makeAsyncSession(_port, settings), request.login, request.accessToken, request.sessionId, request.device,
            [completion](const std::error_code& e, const std::shared_ptr<gx::extension::UISession>& s) {
                completion(e, s);
            },
            {request.userAgent, request.fullUserAgent});
    }
    std::shared_ptr<authentication::SignInFlow> createSignInFlow(const std::string&, VRN::OAuthGate::ResolutionMode,
                                                                 TokenCompletion completion) override
    {
        // The token text matches connectSession's default, so both ways of signing in present the
        // same token.
        auto token = std::make_shared<VRN::OAuthToken>(std::vector<VRN::OAuthToken::Scope>{VRN::OAuthToken::Private},
                                                       "tok-me", VRN::OAuthToken::Bearer, 3600, "", 0);
        // The gate gets the token before the completion runs, so whatever the completion starts
        // can already find it there.
        if (auto gate = authentication::AuthenticationManager::getOAuthGate())
            gate->addToken(token, true);
        completion(token);
        // The completion has run by now, so there is no flow left for the caller to hold.
        return nullptr;
    }
    std::shared_ptr<authentication::MessageBox> showMessageBox(const authentication::MessageBoxRequest&,
                                                               std::function<void()>) override
    {
        // The callback is dropped and no box is returned, so a test sees a dialog only through
        // this counter.
        ++dialogs;
        return nullptr;
    }
    void installSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session) override
    {
        // Does nothing without an online games manager, or for a session that is not a UISession.
        if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
            if (auto ui = std::dynamic_pointer_cast<gx::extension::UISession>(session))
                manager->registerSessionHandlers(*ui);
    }
    void removeSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session) override
    {
        if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
            if (auto ui = std::dynamic_pointer_cast<gx::extension::UISession>(session))
                manager->unregisterSessionHandlers(*ui);
    }
    void sessionDidChange(const std::shared_ptr<authentication::OnlineSession>& session) override
    {
        // Unlike in the two hooks above, the result of the cast is passed on unchecked: an empty
        // session reaches the manager as null, so it also hears that there is none.
        if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
            manager->sessionDidChange(std::dynamic_pointer_cast<gx::extension::UISession>(session));
    }
    void setAnalyticsPlayer(const std::string&, int16_t, int16_t) override {}
    std::unique_ptr<VRN::GetAppLatestVersionWebService> createLatestVersionRequest() override { return nullptr; }

    int sessionsMade = 0;
    int dialogs = 0;
    // The sessions made from now on: their heartbeat and answer time-outs.
    async::SessionSettings settings = sessionSettings();

private:
    unsigned short _port;
};

// Keeps the account in memory only. Each installation starts from a new object with the login
// "me", the one connectSession uses, so nothing carries over between tests.
class TestAccountSettings : public authentication::AccountSettings {
public:
    std::string getVrnLogin() const override { return login; }
    void setVrnLogin(const std::string& value) override { login = value; }
    int32_t getVrnId() const override { return id; }
    void setVrnId(int32_t value) override { id = value; }
    int64_t getSessionId() const override { return sessionId; }
    void setSessionId(int64_t value) override { sessionId = value; }
    void setUserSkippedAskEmailPanel(int64_t) override {}
    std::string getVersionOverride() const override { return std::string(); }
    std::string login = "me";
    int32_t id = 0;
    int64_t sessionId = 0;
};

// Installs the authentication manager over sessions to the test server on
// that port (its token file in the folder), keeping the last session for
// holdTime after each request; answers its services.
inline std::shared_ptr<TestAuthServices>
installTestAuthentication(unsigned short port, const std::string& folder,
                          std::chrono::milliseconds holdTime = std::chrono::seconds(15))
{
    auto services = std::make_shared<TestAuthServices>(port);
    authentication::AuthenticationManager::install(services, std::make_shared<TestAccountSettings>(),
                                                   std::make_shared<VRN::OAuthTokenFile>(folder + "/tokens"), holdTime);
    // The gate is reached through the manager, so this has to follow install.
    authentication::AuthenticationManager::getOAuthGate()->credentialsProvider = [](std::string& id,
                                                                                    std::string& secret) {
        id = "kv-test";
        secret = "unused";
    };
    return services;
}

// A test that talks to the loopback game server from a UI session.
class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thread that runs the test becomes the main thread, the one on which drainUntil later
        // runs the pool's work.
        gx::setMainThreadId();
        gx::GXOperationPool::createInstance();
        // Makes the outcome independent of the machine's own connection; TearDown takes the probe
        // out again.
        VRN::setInternetConnectionProbe([] { return true; });
        ASSERT_TRUE(sessionCertificates().ok());
        // mkdtemp writes the unique name over the X characters, hence a writable array and not a
        // string constant. Tests running side by side get separate token files this way.
        char folder[] = "/tmp/onlineui-test.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
    }
    void TearDown() override
    {
        // Has to come first: the disconnect is answered through the pool and the server, which are
        // both destroyed below.
        closeSession(session);
        authentication::AuthenticationManager::destroyInstance();
        drainUntil([] { return true; });
        server.reset();
        gx::GXOperationPool::destroyInstance();
        VRN::setInternetConnectionProbe(nullptr);
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void startServer(const std::string& rules = "")
    {
        // The sign-in rule stands before the test's own rules, so a test passes only what it needs
        // beyond signing in.
        server = std::make_unique<TestTlsServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                 std::string(asyncclient::test::kSignInRule) + rules);
    }
    // Needs startServer first, for the port. A failed assertion leaves only this method, so a
    // caller that must stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
    void connect(std::chrono::milliseconds answerTimeout = std::chrono::seconds(15))
    {
        session = connectSession(makeAsyncSession(server->port(), sessionSettings(answerTimeout)));
        ASSERT_TRUE(session) << "no session signed in to the test server";
    }
    // Needs startServer first. The token file goes into the test's folder and is removed with it.
    void installAuthentication(std::chrono::milliseconds holdTime = std::chrono::seconds(15))
    {
        services = installTestAuthentication(server->port(), dir, holdTime);
    }

    std::string dir;
    std::unique_ptr<TestTlsServer> server;
    std::shared_ptr<gx::extension::UISession> session;
    std::shared_ptr<TestAuthServices> services;
};

} // namespace onlinetest
