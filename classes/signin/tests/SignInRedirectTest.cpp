// The account service's redirects as the program's sign-in meets them: the
// password sign-in, the sign-up and an authenticated GET, each redirected by
// 301, 302, 307 and 308 to another port, to "localhost" for a service named
// 127.0.0.1, and to plain http. Every one fails, the other server hears
// nothing, and no secret reaches the log. The password panel says "Wrong
// password." only when the service refused the password, not when the
// request went elsewhere or nowhere.
#include "SignInTestSupport.h"

#include "testsupport/LogCapture.h"
#include "testsupport/ProgramUnderTest.h"

#include "webservices/AccountEndpoints.h"

namespace {

using sitest::SignInTest;

// Both tests steer one server, inherited as server, by writing a file next to its record file. The
// helpers turn callback-style requests into plain return values by pumping until the callback has
// run.
class SignInRedirectTest : public SignInTest {
protected:
    // The account service answers method and path with the redirect from now on.
    void redirect(const std::string& method, const std::string& path, int code, const std::string& to) const
    {
        // Each call replaces the whole list, so one redirect at most is in force, and it stays
        // until the next write; writing "[]" clears it. The arguments go into the JSON unescaped,
        // so they must hold no quotes or backslashes.
        testsupport::writeFile(server->recordFile() + ".redirect", "[{\"method\": \"" + method + "\", \"path\": \"" +
                                                                       path + "\", \"code\": " + std::to_string(code) +
                                                                       ", \"to\": \"" + to + "\"}]");
    }
    // Whether the endpoint's request failed, once it ended.
    bool fails(const std::shared_ptr<VRN::Endpoint>& endpoint)
    {
        // Because failed starts as false, a request that never ends is not mistaken for a refused
        // one: the wait reports it, and so does a caller expecting true.
        bool ended = false, failed = false;
        endpoint->execute([&](VRN::WebService* service, const boost::system::error_code& error) {
            // The order matters: service may be null, so isSuccessful is asked last. A reply that
            // arrived but was unsuccessful counts as a failure too.
            failed = error || !service || !service->isSuccessful();
            ended = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return ended; }));
        return failed;
    }
    // Returns null both when the sign-in fails and when it never ends; the expectation on the wait
    // tells the two apart.
    std::shared_ptr<VRN::OAuthToken> signIn(const std::string& login, const std::string& password)
    {
        bool ended = false;
        std::shared_ptr<VRN::OAuthToken> token;
        authentication::AuthenticationManager::getOAuthGate()->loginWithPassword(
            login, password, [&](std::shared_ptr<VRN::OAuthToken> t) {
                token = std::move(t);
                ended = true;
            });
        EXPECT_TRUE(pumpUntil([&] { return ended; }));
        return token;
    }
};

TEST_F(SignInRedirectTest, RedirectsToAnotherHostFailTheSignInTheSignUpAndAnAuthenticatedGet)
{
    std::string why;
    ASSERT_TRUE(testsupport::inPrivateNetwork(&why)) << why; // "localhost" stays on loopback
    setAccounts(R"([{"id": 7, "login": "alice", "email": "alice@example.test", "password": "alice-pw-31",
        "email_valid": true}])");
    wstest::TestServer other;
    wstest::TestServer plain(false);
    auto gate = authentication::AuthenticationManager::getOAuthGate();
    ASSERT_NE(gate, nullptr);
    // Signed in before any redirect: the GET needs the account's token.
    auto token = signIn("alice", "alice-pw-31");
    // Stops the test here on null, since the token is handed to the gate next and its accessToken
    // is read in the last loop.
    ASSERT_NE(token, nullptr);
    gate->addToken(token, true);

    testsupport::LogCapture log;
    // method and path serve twice, as the key of the redirect and as the key of the count, so they
    // must match what the fails function really sends.
    struct Request {
        const char* method;
        const char* path;
        std::function<bool()> fails;
    };
    const Request requests[] = {
        {"POST", "/main/v2/oauth/token", [&] { return signIn("alice", "alice-pw-31") == nullptr; }},
        {"POST", "/main/v1/user",
         [&] { return fails(VRN::UserSignUpEndpoint::create(gate, "new@example.test", "signup-pw-77")); }},
        {"GET", "/main/v1/user/me",
         [&] { return fails(VRN::UserDetailsEndpoint::createForMe(gate, VRN::OAuthGate::Silent, 0)); }},
    };
    // In order, the targets change the port, the name and port, the name alone, and the scheme and
    // port. The third leads back to the service itself, so other and plain cannot reveal a
    // followed redirect there; the request's result and the count have to.
    const std::string targets[] = {
        "https://127.0.0.1:" + std::to_string(other.port()), "https://localhost:" + std::to_string(other.port()),
        "https://localhost:" + std::to_string(server->port()), "http://127.0.0.1:" + std::to_string(plain.port())};
    for (const Request& request : requests)
        for (const std::string& target : targets)
            for (int code : {301, 302, 307, 308}) {
                SCOPED_TRACE(std::string(request.method) + " " + request.path + " " + std::to_string(code) + " to " +
                             target);
                redirect(request.method, request.path, code, target);
                // The count runs on over all rounds, so only the difference means anything. If it
                // stood at 1 before the request, it must be 2 after: 1 would mean nothing was
                // sent, 3 that it was sent again.
                const int before = countExactly(request.method, request.path);
                EXPECT_TRUE(request.fails());
                EXPECT_EQ(countExactly(request.method, request.path), before + 1) << "the redirect was followed";
                EXPECT_TRUE(other.requests().empty());
                EXPECT_TRUE(plain.requests().empty());
            }
    // Looked for once after all 48 rounds; a single matching record, from the second target, is
    // enough.
    EXPECT_TRUE(log.has("DownloadCurl - redirect from https://127.0.0.1:" + std::to_string(server->port()) +
                        " to https://localhost:" + std::to_string(other.port()) + " refused"));
    for (const std::string& record : log.records())
        for (const std::string& secret :
             {std::string("alice-pw-31"), std::string("signup-pw-77"), std::string("test-secret"), token->accessToken})
            EXPECT_EQ(record.find(secret), std::string::npos) << record;
}

// The password panel names the cause of a failed check: the service's refusal, a refused redirect, no service.
TEST_F(SignInRedirectTest, ThePasswordPanelSaysWrongPasswordOnlyWhenTheServiceRefusedIt)
{
    std::string why;
    ASSERT_TRUE(testsupport::inPrivateNetwork(&why)) << why;
    setAccounts(R"([{"id": 7, "login": "alice", "email": "alice@example.test", "password": "alice-pw-31",
        "email_valid": true}])");
    wstest::TestServer other;
    auto* password = reachPasswordPanel("alice");
    ASSERT_NE(password, nullptr);
    auto* pool = gx::GXStringPool::sharedInstance();
    const std::string wrong = pool->stdStringForKey("PasswordPanel_PasswordInvalid_Message");
    const std::string unreachable = pool->stdStringForKey("SignIn_ServiceUnreachable_Message");
    ASSERT_FALSE(unreachable.empty());
    auto* forgot = findButton(password->getRootNode(), "Send me a new password");
    ASSERT_NE(forgot, nullptr);
    testsupport::LogCapture log;
    // shown is a reference, so the two message strings must outlive the table.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* typed;
        const std::string& shown;
        bool forgotOffered;
    };
    // The order is part of the test, as each case inherits the server's state. The plain http
    // redirect lasts until the fourth case clears it, and stopping the server has to come last.
    const Case cases[] = {
        {"the service refuses the password", [] {}, "not-her-pw", wrong, true},
        {"a redirect to another host",
         [&] { redirect("POST", "/main/v2/oauth/token", 307, "https://localhost:" + std::to_string(other.port())); },
         "alice-pw-31", unreachable, false},
        {"a redirect to plain http",
         [&] { redirect("POST", "/main/v2/oauth/token", 302, "http://127.0.0.1:" + std::to_string(other.port())); },
         "alice-pw-31", unreachable, false},
        {"the service refuses it again", [&] { testsupport::writeFile(server->recordFile() + ".redirect", "[]"); },
         "not-her-pw", wrong, true},
        {"the service down", [&] { server->stop(); }, "alice-pw-31", unreachable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        password->setPasswordText(c.typed);
        password->checkUserCredentials();
        // Each case says something other than the one before.
        EXPECT_TRUE(pumpUntil([&] { return !findLabels(password->getRootNode(), c.shown).empty(); }))
            << "the panel does not say: " << c.shown;
        // Read only after the message has appeared, when the check's outcome has reached the
        // panel. The button is offered after a refusal and hidden when the service was not
        // reached.
        EXPECT_EQ(forgot->isVisible(), c.forgotOffered);
        keepScreenshot(std::string("password-panel-") + c.what);
    }
    EXPECT_TRUE(other.requests().empty());
    // Three of the cases typed the right password, yet none may end in a sign-in.
    EXPECT_EQ(finalToken, nullptr);
    for (const std::string& record : log.records())
        for (const char* secret : {"alice-pw-31", "not-her-pw", "test-secret"})
            EXPECT_EQ(record.find(secret), std::string::npos) << record;
}

} // namespace
