#include "WebFixture.h"

#include "webservices/Endpoint.h"
#include "webservices/OAuthGate.h"
#include "webservices/OAuthTokenWebService.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackPorts.h"
#include "testsupport/Processes.h"

#include "VRN/StringUtils.h"

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using namespace VRN;
using wstest::pump;

namespace {

const char* const kSecrets[] = {"pub-", "priv-", "refresh-", "test-secret", "good-assertion"};

// A public request of the account service, for driving the gate through an endpoint.
class UsersProbe : public Endpoint {
public:
    explicit UsersProbe(std::shared_ptr<OAuthGate> gate) : Endpoint(std::move(gate), OAuthGate::Silent) {}
    const std::string& getPath() const override
    {
        static const std::string path = "main/v1/users";
        return path;
    }
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }
};

class OAuthGateTest : public wstest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        WebServiceSettings::setApiHost(server.host());
        WebServiceSettings::setOAuthClientSecret("test-secret");
        server.addFile("main_v1_users", R"({"status":200,"data":{"users":[]}})");
        NotificationCenter::getInstance().addObserver(
            this, "TokensDidChangeNotification", [this](void*, const Notification& n) {
                auto& change = static_cast<const TokensDidChangeNotification&>(n);
                changes.push_back(change.changed);
            });
    }
    void TearDown() override
    {
        NotificationCenter::getInstance().removeObserver(this);
        WebTest::TearDown();
    }
    std::shared_ptr<OAuthGate> makeGate()
    {
        auto gate = std::make_shared<OAuthGate>(std::make_shared<OAuthTokenFile>(tokenPath()));
        gate->credentialsProvider = OAuthGate::settingsCredentials();
        return gate;
    }
    std::string tokenPath() const { return dir.file("oauth-tokens"); }
    std::vector<wstest::Request> tokenRequests() const
    {
        std::vector<wstest::Request> out;
        for (auto& r : server.requests())
            if (r.path == "/main/v2/oauth/token")
                out.push_back(r);
        return out;
    }
    std::shared_ptr<OAuthToken> fetch(OAuthGate& gate, OAuthToken::Scope scope)
    {
        bool called = false;
        std::shared_ptr<OAuthToken> got;
        gate.retrieveTokenForScope(scope, OAuthGate::Silent, [&](std::shared_ptr<OAuthToken> token) {
            called = true;
            got = token;
        });
        EXPECT_TRUE(pump([&] { return called; }));
        return got;
    }
    std::shared_ptr<OAuthToken> login(OAuthGate& gate, const std::string& user, const std::string& password)
    {
        bool called = false;
        std::shared_ptr<OAuthToken> got;
        gate.loginWithPassword(user, password, [&](std::shared_ptr<OAuthToken> token) {
            called = true;
            got = token;
        });
        EXPECT_TRUE(pump([&] { return called; }));
        return got;
    }
    void expectNoSecretIn(const std::vector<std::string>& texts)
    {
        for (const auto& text : texts)
            for (const char* secret : kSecrets)
                EXPECT_EQ(std::string::npos, text.find(secret)) << text;
    }

    testsupport::TempDir dir;
    wstest::TestServer server;
    std::vector<bool> changes;
};

TEST_F(OAuthGateTest, TenPublicRequestsShareOneGrantAndAreServedInOrder)
{
    testsupport::LogCapture log;
    auto gate = makeGate();
    std::vector<int> order;
    std::vector<std::shared_ptr<OAuthToken>> tokens;
    std::size_t changesBeforeFirst = 0;
    for (int i = 0; i < 10; ++i)
        gate->retrieveTokenForScope(OAuthToken::Public, OAuthGate::Silent, [&, i](std::shared_ptr<OAuthToken> t) {
            if (order.empty())
                changesBeforeFirst = changes.size();
            order.push_back(i);
            tokens.push_back(t);
        });
    EXPECT_TRUE(gate->isRetrievingTokenForScope(OAuthToken::Public));
    ASSERT_TRUE(pump([&] { return order.size() == 10; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), order);
    ASSERT_TRUE(tokens[0]);
    for (auto& t : tokens)
        EXPECT_EQ(tokens[0], t);
    EXPECT_EQ(2u, changesBeforeFirst);
    auto posts = tokenRequests();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("POST", posts[0].method);
    EXPECT_EQ("client_credentials", posts[0].body.substr(posts[0].body.find("grant_type=") + 11, 18));
    EXPECT_EQ("application/x-www-form-urlencoded", posts[0].header("Content-Type"));
    EXPECT_FALSE(posts[0].hasHeader("Authorization"));
    // The eleventh is answered at once from the cache.
    EXPECT_EQ(tokens[0], fetch(*gate, OAuthToken::Public));
    EXPECT_EQ(1u, tokenRequests().size());
    expectNoSecretIn(log.records());
}

TEST_F(OAuthGateTest, RefusedTokenIsDroppedAndTheRequestRetriedOnce)
{
    testsupport::LogCapture log;
    auto gate = makeGate();
    auto first = std::make_shared<UsersProbe>(gate);
    boost::system::error_code error(1, webServiceErrorCategory());
    int calls = 0;
    first->execute([&](WebService*, const boost::system::error_code& e) { ++calls, error = e; });
    ASSERT_TRUE(pump([&] { return calls == 1; }));
    EXPECT_FALSE(error);
    server.addFile("revoked", "pub-1\n");
    auto second = std::make_shared<UsersProbe>(gate);
    second->execute([&](WebService*, const boost::system::error_code& e) { ++calls, error = e; });
    ASSERT_TRUE(pump([&] { return calls == 2; }));
    EXPECT_FALSE(error);
    std::vector<std::string> bearers;
    for (auto& r : server.requests())
        if (r.path == "/main/v1/users")
            bearers.push_back(r.header("Authorization"));
    EXPECT_EQ((std::vector<std::string>{"Bearer pub-1", "Bearer pub-1", "Bearer pub-2"}), bearers);
    EXPECT_EQ(2u, tokenRequests().size());
    ASSERT_EQ(1u, gate->getTokens().size());
    EXPECT_EQ("pub-2", gate->getTokens()[0]->accessToken);
    expectNoSecretIn(log.records());
}

TEST_F(OAuthGateTest, KeptRefreshTokenIsUsedAfterARestart)
{
    testsupport::LogCapture log;
    {
        auto gate = makeGate();
        auto token = login(*gate, "alice", "pw");
        ASSERT_TRUE(token);
        EXPECT_EQ((std::vector<OAuthToken::Scope>{OAuthToken::Public, OAuthToken::Private}), token->scopes);
        EXPECT_FALSE(gate->hasTokenForScope(OAuthToken::Private)); // the sign-in flow adds it
        gate->addToken(token, true);
        EXPECT_EQ("refresh-1", token->refreshToken);
    }
    struct stat info {};
    ASSERT_EQ(0, stat(tokenPath().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    std::string kept = testsupport::readFile(tokenPath());
    EXPECT_NE(std::string::npos, kept.find("PrivateScopeToken_RefreshToken="));
    expectNoSecretIn({kept});

    auto gate = makeGate();
    ASSERT_TRUE(gate->hasTokenForScope(OAuthToken::Private));
    EXPECT_FALSE(gate->getTokens()[0]->isValid());
    auto refreshed = fetch(*gate, OAuthToken::Private);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ("priv-2", refreshed->accessToken);
    EXPECT_TRUE(log.has("OAuthGate::retrieveTokenForScope - Refresh expired token", "OAuthGate"));
    auto posts = tokenRequests();
    ASSERT_EQ(2u, posts.size());
    EXPECT_NE(std::string::npos, posts[1].body.find("grant_type=refresh_token"));
    EXPECT_NE(std::string::npos, posts[1].body.find("refresh_token=refresh-1"));
    // The new refresh token replaced the used one in the file.
    EXPECT_EQ("refresh-2", refreshed->refreshToken);
    OAuthTokenFile file(tokenPath());
    EXPECT_EQ("refresh-2", revealObfuscatedString(file.get("PrivateScopeToken_RefreshToken")));
    expectNoSecretIn(log.records());
    expectNoSecretIn({testsupport::readFile(tokenPath())});
}

TEST_F(OAuthGateTest, FailedRefreshForgetsTheKeptTokenAndTheNextRequestGoesToSignOn)
{
    {
        auto gate = makeGate();
        auto token = login(*gate, "alice", "pw");
        ASSERT_TRUE(token);
        gate->addToken(token, true);
    }
    // Used up elsewhere: the server no longer honours it.
    OAuthToken spent({OAuthToken::Private}, "", OAuthToken::Bearer, 10, "refresh-1", 0);
    auto elsewhere = OAuthTokenWebService::createWithRefreshToken("kv-win", "test-secret", spent);
    int used = 0;
    elsewhere->execute([&](WebService*, const boost::system::error_code&) { ++used; });
    ASSERT_TRUE(pump([&] { return used == 1; }));
    ASSERT_TRUE(elsewhere->getToken());
    auto gate = makeGate();
    int ssoCalls = 0;
    gate->ssoHandler = [&](OAuthGate::TokenCompletion done, OAuthGate::ResolutionMode mode) {
        ++ssoCalls;
        EXPECT_EQ(OAuthGate::Interactive, mode);
        done(nullptr);
    };
    // The refusal is told, so that the player can hear he was signed out.
    int refusals = 0;
    NotificationCenter::getInstance().addObserver(
        &refusals, "PrivateTokenRefusedNotification",
        [](void* count, const Notification&) { ++*static_cast<int*>(count); });
    EXPECT_FALSE(fetch(*gate, OAuthToken::Private));
    NotificationCenter::getInstance().removeObserver(&refusals);
    EXPECT_EQ(1, refusals);
    EXPECT_EQ(0, ssoCalls);
    EXPECT_FALSE(gate->hasTokenForScope(OAuthToken::Private));
    EXPECT_FALSE(fileExists(tokenPath()));
    bool called = false;
    gate->retrieveTokenForScope(OAuthToken::Private, OAuthGate::Interactive, [&](std::shared_ptr<OAuthToken> t) {
        called = true;
        EXPECT_FALSE(t);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(1, ssoCalls);
}

// A refresh that could not be answered (the service unreachable, a server
// fault, no client secret) keeps the player's token and so the account; the
// next request refreshes it once the service answers again.
TEST_F(OAuthGateTest, ARefreshTheServiceCouldNotAnswerKeepsTheToken)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"server fault", [&] { server.addFile("oauth.json", R"({"http":503,"body":{"status":503}})"); }},
        {"unreachable",
         [&] { WebServiceSettings::setApiHost("127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort())); }},
        {"no client secret", [&] { WebServiceSettings::setOAuthClientSecret(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tokenPath());
        {
            auto gate = makeGate();
            auto token = login(*gate, "alice", "pw");
            ASSERT_TRUE(token);
            gate->addToken(token, true);
        }
        const std::string kept = testsupport::readFile(tokenPath());
        c.breakIt();
        auto gate = makeGate();
        int refusals = 0;
        NotificationCenter::getInstance().addObserver(
            &refusals, "PrivateTokenRefusedNotification",
            [](void* count, const Notification&) { ++*static_cast<int*>(count); });
        EXPECT_FALSE(fetch(*gate, OAuthToken::Private));
        NotificationCenter::getInstance().removeObserver(&refusals);
        EXPECT_EQ(0, refusals) << "not a refusal";
        EXPECT_TRUE(gate->hasTokenForScope(OAuthToken::Private));
        EXPECT_EQ(kept, testsupport::readFile(tokenPath()));

        server.addFile("oauth.json", "{}");
        WebServiceSettings::setApiHost(server.host());
        WebServiceSettings::setOAuthClientSecret("test-secret");
        auto refreshed = fetch(*gate, OAuthToken::Private);
        ASSERT_TRUE(refreshed);
        EXPECT_TRUE(refreshed->isValid());
    }
}

TEST_F(OAuthGateTest, AnswersWithoutATokenOrWithAnHTTPErrorAreFailures)
{
    struct Case {
        std::string override;
        int status;
    };
    const Case cases[] = {
        {R"({"body":{"status":200,"token_type":"bearer","expires_in":3600,"scope":"public"}})", 200},
        {R"({"http":500,"body":{"status":200,"access_token":"pub-x","expires_in":3600,"scope":"public"}})", 500},
        {R"({"body":{"error":"invalid_client","error_description":"no"}})", 200},
        {R"({"http":401,"body":{"status":401,"error":"invalid_client","error_description":"no"}})", 401},
        {R"({"body":{"status":200,"access_token":"a b\r\nX-Evil: 1","scope":"public","expires_in":9}})", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.override);
        server.addFile("oauth.json", c.override);
        auto service = OAuthTokenWebService::createWithClientCredentials("kv-win", "test-secret");
        int calls = 0;
        boost::system::error_code error;
        service->execute([&](WebService*, const boost::system::error_code& e) { ++calls, error = e; });
        ASSERT_TRUE(pump([&] { return calls == 1; }));
        EXPECT_TRUE(error);
        EXPECT_FALSE(service->getToken());
        EXPECT_EQ(c.status, service->getHTTPStatus());
        auto gate = makeGate();
        EXPECT_FALSE(fetch(*gate, OAuthToken::Public));
        EXPECT_FALSE(gate->hasTokenForScope(OAuthToken::Public));
    }
}

TEST_F(OAuthGateTest, AnswersAreDecodedIntoTokens)
{
    struct Case {
        std::string body;
        std::vector<OAuthToken::Scope> scopes;
        double lifetime;
        std::string refresh;
    };
    const Case cases[] = {
        {R"({"access_token":"A","token_type":"bearer","expires_in":3600,"scope":"public private","refresh_token":"R"})",
         {OAuthToken::Public, OAuthToken::Private},
         3600,
         "R"},
        {R"({"access_token":"A","expires_in":"3600.9","scope":"private public"})",
         {OAuthToken::Private, OAuthToken::Public},
         3600,
         ""},
        {R"({"access_token":"A","expires_in":"-5","scope":"public other"})", {OAuthToken::Public}, 0, ""},
        {R"({"access_token":"A","scope":""})", {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.addFile("oauth.json", R"({"body":)" + c.body + "}");
        auto service = OAuthTokenWebService::createWithClientCredentials("kv-win", "test-secret");
        int calls = 0;
        service->execute([&](WebService*, const boost::system::error_code&) { ++calls; });
        ASSERT_TRUE(pump([&] { return calls == 1; }));
        auto token = service->getToken();
        ASSERT_TRUE(token);
        EXPECT_EQ("A", token->accessToken);
        EXPECT_EQ(c.scopes, token->scopes);
        EXPECT_EQ(c.lifetime, token->lifetime);
        EXPECT_EQ(c.refresh, token->refreshToken);
    }
    // A refresh answer without a refresh token keeps the one sent.
    server.addFile("oauth.json", R"({"body":{"access_token":"B","expires_in":60,"scope":"private"}})");
    OAuthToken old({OAuthToken::Private}, "", OAuthToken::Bearer, 10, "old-refresh", 0);
    auto service = OAuthTokenWebService::createWithRefreshToken("kv-win", "test-secret", old);
    int calls = 0;
    service->execute([&](WebService*, const boost::system::error_code&) { ++calls; });
    ASSERT_TRUE(pump([&] { return calls == 1; }));
    ASSERT_TRUE(service->getToken());
    EXPECT_EQ("old-refresh", service->getToken()->refreshToken);
}

TEST_F(OAuthGateTest, GrantsSendTheirParameters)
{
    auto steam = OAuthTokenWebService::createForSteamPartner("kv-win", "s", 480, {0x0a, 0xff, 0x00});
    EXPECT_EQ("steam_partner", steam->getParameters().at("grant_type"));
    EXPECT_EQ("480", steam->getParameters().at("app_id"));
    EXPECT_EQ("0aff00", steam->getParameters().at("session_ticket"));
    auto assertion = OAuthTokenWebService::createWithAssertion("kv-win", "s", "x");
    EXPECT_EQ("urn:vrn:params:oauth:apiv2-bearer", assertion->getParameters().at("grant_type"));
    EXPECT_EQ("x", assertion->getParameters().at("assertion"));
    auto password = OAuthTokenWebService::createWithPassword("kv-win", "s", "u", "p");
    EXPECT_EQ((std::map<std::string, std::string>{{"client_id", "kv-win"},
                                                  {"client_secret", "s"},
                                                  {"grant_type", "password"},
                                                  {"password", "p"},
                                                  {"username", "u"}}),
              password->getParameters());
    EXPECT_EQ(0u, password->getParameters().count("scope"));
}

TEST_F(OAuthGateTest, LoginWithAssertionAndWithoutCredentials)
{
    auto gate = makeGate();
    bool called = false;
    std::shared_ptr<OAuthToken> got;
    gate->loginWithAssertion("good-assertion", [&](std::shared_ptr<OAuthToken> t) { called = true, got = t; });
    ASSERT_TRUE(pump([&] { return called; }));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->hasScope(OAuthToken::Private));
    EXPECT_FALSE(login(*gate, "alice", "wrong"));

    auto bare = std::make_shared<OAuthGate>(std::make_shared<OAuthTokenFile>(tokenPath()));
    int blocks = 0;
    bare->retrieveTokenForScope(OAuthToken::Public, OAuthGate::Silent, [&](std::shared_ptr<OAuthToken> t) {
        ++blocks;
        EXPECT_FALSE(t);
    });
    bare->loginWithPassword("alice", "pw", [&](std::shared_ptr<OAuthToken> t) {
        ++blocks;
        EXPECT_FALSE(t);
    });
    EXPECT_EQ(2, blocks);
    EXPECT_TRUE(tokenRequests().size() == 2u);
}

// A deployment without its client secret asks for no grant at all: no
// password or assertion leaves, and every ask ends at once without a token.
TEST_F(OAuthGateTest, WithoutAClientSecretNoGrantIsSent)
{
    WebServiceSettings::setOAuthClientSecret("");
    auto gate = makeGate();
    EXPECT_FALSE(fetch(*gate, OAuthToken::Public));
    EXPECT_FALSE(login(*gate, "alice", "pw"));
    bool called = false;
    std::shared_ptr<OAuthToken> got;
    gate->loginWithAssertion("good-assertion", [&](std::shared_ptr<OAuthToken> t) { called = true, got = t; });
    ASSERT_TRUE(pump([&] { return called; }));
    EXPECT_FALSE(got);
    auto service = OAuthTokenWebService::createWithClientCredentials("kv-win", "");
    boost::system::error_code error;
    service->execute([&](WebService*, const boost::system::error_code& e) { error = e; });
    EXPECT_EQ(makeErrorCode(WebServiceError::MissingCredentials), error);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OAuthGateTest, TokenValidityAndKeptTokenRules)
{
    OAuthToken token({OAuthToken::Public}, "A", OAuthToken::Bearer, 3600, "", 1000);
    EXPECT_TRUE(token.isValidAt(1000 + 3600));
    EXPECT_FALSE(token.isValidAt(1000 + 3601));
    OAuthToken empty({OAuthToken::Public}, "", OAuthToken::Bearer, 3600, "R", 0);
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.isRefreshable());
    EXPECT_TRUE(empty.isUsable());
    EXPECT_EQ("Unknown", std::string(OAuthToken::scopeName(static_cast<OAuthToken::Scope>(7))));

    // Kept values that cannot make a token are removed.
    const std::vector<std::map<std::string, std::string>> bad = {
        {{"PrivateScopeToken_Scope", "2"},
         {"PrivateScopeToken_ExpiresIn", "0"},
         {"PrivateScopeToken_RefreshToken", obfuscateString("R")},
         {"PrivateScopeToken_CreationTime", "1000"}},
        {{"PrivateScopeToken_Scope", "2"},
         {"PrivateScopeToken_ExpiresIn", "50"},
         {"PrivateScopeToken_RefreshToken", obfuscateString("R")},
         {"PrivateScopeToken_CreationTime", "0"}},
        {{"PrivateScopeToken_Scope", "2"},
         {"PrivateScopeToken_ExpiresIn", "50"},
         {"PrivateScopeToken_RefreshToken", "@@@"},
         {"PrivateScopeToken_CreationTime", "1000"}},
    };
    for (const auto& values : bad) {
        OAuthTokenFile file(tokenPath());
        for (const auto& v : values)
            file.set(v.first, v.second);
        ASSERT_TRUE(file.flush());
        auto gate = makeGate();
        EXPECT_FALSE(gate->hasTokenForScope(OAuthToken::Private));
        EXPECT_FALSE(fileExists(tokenPath()));
    }
    // A damaged file holds nothing.
    testsupport::writeFile(tokenPath(), "garbage without equals\n");
    EXPECT_FALSE(OAuthTokenFile(tokenPath()).has("PrivateScopeToken_RefreshToken"));
}

TEST_F(OAuthGateTest, RemovingTokensKeepsOrDropsTheKeptKeys)
{
    auto gate = makeGate();
    auto publicToken = fetch(*gate, OAuthToken::Public);
    auto privateToken = login(*gate, "alice", "pw");
    ASSERT_TRUE(publicToken && privateToken);
    gate->addToken(privateToken, true);
    gate->removeToken(publicToken, true);
    EXPECT_TRUE(fileExists(tokenPath()));
    gate->removeTokensForScopes({OAuthToken::Private});
    EXPECT_FALSE(fileExists(tokenPath()));
    EXPECT_TRUE(gate->getTokens().empty());
    // A token holding both scopes serves a waiting Public request too.
    int served = 0;
    gate->ssoHandler = [&](OAuthGate::TokenCompletion done, OAuthGate::ResolutionMode) {
        gate->retrieveTokenForScope(OAuthToken::Public, OAuthGate::Silent,
                                    [&](std::shared_ptr<OAuthToken> t) { served += t == privateToken ? 1 : 0; });
        done(privateToken);
    };
    gate->retrieveTokenForScope(OAuthToken::Private, OAuthGate::Silent,
                                [&](std::shared_ptr<OAuthToken> t) { served += t == privateToken ? 1 : 0; });
    EXPECT_EQ(2, served);
}

} // namespace

namespace {

TEST_F(OAuthGateTest, DestroyingTheGateCancelsItsServicesAndDropsWaitingBlocks)
{
    server.addFile("oauth.json", R"({"expires_in":3600})");
    auto gate = makeGate();
    int blocks = 0;
    gate->retrieveTokenForScope(OAuthToken::Public, OAuthGate::Silent, [&](std::shared_ptr<OAuthToken>) { ++blocks; });
    bool loginCalled = false;
    gate->loginWithPassword("alice", "pw", [&](std::shared_ptr<OAuthToken>) { loginCalled = true; });
    gate.reset();
    EXPECT_TRUE(pump([] { return DownloadManagerCurl::getInstance().liveCount() == 0; }));
    // Give any late completion a chance to run, then check nothing did.
    pump([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(0, blocks);
    EXPECT_FALSE(loginCalled);
}

} // namespace

// A token file writer killed with kill -9 half-way through its write leaves a
// partial copy of the refresh token: owner-only while it exists, taken away
// when the file is next read, and when it is next written or removed by a
// program that had read it before the kill.
TEST(OAuthTokenFileTest, CopiesLeftByAWriterKilledMidWriteDoNotOutliveIt)
{
    const struct {
        const char* what;
        std::function<void(OAuthTokenFile& before, const std::string& path)> next;
    } cases[] = {
        {"read at the next start", [](OAuthTokenFile&, const std::string& path) { OAuthTokenFile again(path); }},
        {"written again",
         [](OAuthTokenFile& before, const std::string&) {
             before.set("PrivateScopeToken_Scope", "2");
             ASSERT_TRUE(before.flush());
         }},
        {"removed at sign-out", [](OAuthTokenFile& before, const std::string&) { ASSERT_TRUE(before.flush()); }},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.file("tokens");
        OAuthTokenFile before(path);
        std::string temporary;
        struct stat seen = {};
        const int pid = testsupport::killMidWrite(
            [&] {
                OAuthTokenFile file(path);
                file.set("PrivateScopeToken_RefreshToken", std::string(256 * 1024, 'r'));
                file.flush();
            },
            4096,
            [&](int child) {
                temporary = path + ".tmp" + std::to_string(child);
                ::stat(temporary.c_str(), &seen);
            });
        ASSERT_GT(pid, 0) << c.what << ": the writer was not caught half-way";
        EXPECT_EQ(seen.st_mode & 07777, 0600u) << c.what;
        ASSERT_NE(testsupport::readFile(temporary).find("PrivateScopeToken_RefreshToken=rrr"), std::string::npos);
        c.next(before, path);
        EXPECT_FALSE(fileExists(temporary)) << c.what;
    }
}

// Whatever takes the token file's name (and a token file others may read),
// the gate's file starts at once without a token, keeps it aside, and keeps
// the next sign-in's token in a new owner-only file. Each case runs in a
// child that must be done within seconds.
TEST(OAuthTokenFileTest, AnythingButAnOwnerOnlyFileIsKeptAsideAndNothingIsRead)
{
    auto cases = testsupport::thingsInPlaceOfAFile();
    cases.push_back({"a token file others may read", [](const std::string& path) {
                         testsupport::writeFile(path, "PrivateScopeToken_Scope=2\n");
                         return ::chmod(path.c_str(), 0644) == 0;
                     }});
    for (const auto& thing : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.file("AuthTokens");
        ASSERT_TRUE(thing.make(path)) << thing.name;
        const int code = testsupport::runInChild(
            [&] {
                OAuthTokenFile file(path);
                if (file.has("PrivateScopeToken_Scope"))
                    return 2;
                file.set("PrivateScopeToken_Scope", "1");
                return file.flush() ? 0 : 3;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << thing.name;
        struct stat aside {
        }, kept{};
        EXPECT_EQ(::lstat((path + ".unreadable").c_str(), &aside), 0) << thing.name;
        ASSERT_EQ(::lstat(path.c_str(), &kept), 0) << thing.name;
        EXPECT_TRUE(S_ISREG(kept.st_mode)) << thing.name;
        EXPECT_EQ(kept.st_mode & 0777, 0600u) << thing.name;
        EXPECT_EQ(OAuthTokenFile(path).get("PrivateScopeToken_Scope"), "1") << thing.name;
    }
}
