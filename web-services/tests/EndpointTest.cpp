/*
 * Checks how an Endpoint turns a token and a path into a request, and the answer into success or
 * an error code. FakeGate supplies the tokens at once, TestEndpoint records the decoded keys the
 * base class passes on, and the fixture points the API host at its own server. A test stores a
 * canned answer with addFile(), lets run() execute the endpoint and pump until its completion is
 * called, then compares the outcome with the tokens used, the requests heard and the number of
 * "EndpointError" notifications.
 */
#include "WebFixture.h"

#include "webservices/Endpoint.h"

#include "testsupport/LogCapture.h"

using namespace VRN;
using wstest::pump;

namespace {

// A gate of the tests: hands out numbered tokens at once and records removals.
class FakeGate : public OAuthGate {
public:
    void retrieveTokenForScope(OAuthToken::Scope scope, ResolutionMode, TokenBlock block) override
    {
        // Recorded before the early return, so a request for a token counts even when none is
        // given.
        scopes.push_back(scope);
        if (noToken)
            return block(nullptr);
        auto token = std::make_shared<OAuthToken>();
        // The number rises with each token that has a text, so the first is "token-1" and a retry
        // can be recognised by "token-2".
        token->accessToken = emptyToken ? "" : "token-" + std::to_string(++issued);
        token->scopes = {scope};
        block(token);
    }
    // Keeps the text of the token, which shows that the refused one was removed and not its
    // successor. Each removal is expected to ask for a notification.
    void removeToken(const std::shared_ptr<OAuthToken>& token, bool notify) override
    {
        removed.push_back(token->accessToken);
        EXPECT_TRUE(notify);
    }
    std::vector<OAuthToken::Scope> scopes;
    std::vector<std::string> removed;
    int issued = 0;
    bool noToken = false;
    bool emptyToken = false;
};

class TestEndpoint : public Endpoint {
public:
    TestEndpoint(std::shared_ptr<OAuthGate> gate, std::string path)
        : Endpoint(std::move(gate), OAuthGate::Silent), _path(std::move(path))
    {}
    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void onEndDecodingKey(const std::string& k, const std::string& p, const std::string& v) override
    {
        // The depth is read during the callback because it changes as decoding goes on. It tells
        // nested keys of the same name apart.
        inner.push_back({k, p, v, std::to_string(getKeyDepth())});
    }
    std::vector<std::vector<std::string>> inner;

private:
    std::string _path;
};

struct Outcome {
    int calls = 0;
    boost::system::error_code error;
};

class EndpointTest : public wstest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // Each test has a new server, so the host has to be set again before an endpoint is
        // executed.
        WebServiceSettings::setApiHost(server.host());
        NotificationCenter::getInstance().addObserver(this, "EndpointError",
                                                      [this](void*, const Notification&) { ++errorPosts; });
    }
    void TearDown() override
    {
        // The observer's callback captures this fixture, so it must be gone before the fixture is
        // destroyed.
        NotificationCenter::getInstance().removeObserver(this);
        WebTest::TearDown();
    }
    // The completion writes to a local variable, so the pump has to see its call before the
    // function returns. The caller's pointer keeps the endpoint alive meanwhile.
    Outcome run(const std::shared_ptr<Endpoint>& endpoint)
    {
        Outcome outcome;
        endpoint->execute([&outcome](WebService*, const boost::system::error_code& e) {
            ++outcome.calls;
            outcome.error = e;
        });
        EXPECT_TRUE(pump([&] { return outcome.calls > 0; }));
        return outcome;
    }
    // Ties an endpoint to a canned answer: endpoint("me") asks for "file/me", which addFile("me",
    // ...) provides.
    std::shared_ptr<TestEndpoint> endpoint(const std::string& file)
    {
        return std::make_shared<TestEndpoint>(gate, "file/" + file);
    }
    wstest::TestServer server;
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    int errorPosts = 0;
};

TEST_F(EndpointTest, SendsTheBearerTokenOverHTTPSAndDecodesTheEnvelope)
{
    server.addFile("me", R"({"status":200,"data":{"user":{"login_name":"bob"}}})");
    auto e = endpoint("me");
    Outcome outcome = run(e);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(e->isSuccessful());
    EXPECT_EQ("SUCCEEDED", e->logResult());
    auto request = server.requests().at(0);
    EXPECT_EQ("Bearer token-1", request.header("Authorization"));
    EXPECT_EQ("application/json", request.header("Accept"));
    EXPECT_EQ((std::vector<OAuthToken::Scope>{OAuthToken::Private}), gate->scopes);
    // Each entry is key, parent, value and depth. Inner keys end first, so login_name at depth 3
    // comes before user at depth 2, and a key that holds an object has an empty value. The
    // top-level keys status and data are handled by the base class and do not show up.
    std::vector<std::vector<std::string>> inner = {{"login_name", "user", "bob", "3"}, {"user", "data", "", "2"}};
    EXPECT_EQ(inner, e->inner);
    EXPECT_EQ(0, errorPosts);
}

TEST_F(EndpointTest, StatusAndErrorCodesDecideTheOutcome)
{
    struct Case {
        std::string body;
        int http;
        bool success;
        int value; // Endpoint Error value; 0 none
    };
    // A status in the body outranks the HTTP one: 200 inside a 500 is a success, 404 inside a 200
    // a failure. Without it the HTTP status decides. Error codes must be "API" in capitals with
    // three digits, so "api021" and "API21" both give -1.
    const Case cases[] = {
        {R"({"status":200})", 500, true, 0},
        {R"({"status":404,"error_code":"API004"})", 200, false, 4},
        {R"({"error_code":"API021"})", 403, false, 21},
        {R"({"error_code":"api021"})", 403, false, -1},
        {R"({"error_code":"API21"})", 403, false, -1},
        {R"({"error":"x"})", 400, false, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string name = "case" + std::to_string(n++);
        server.addFile(name, c.body, c.http);
        auto e = endpoint(name);
        Outcome outcome = run(e);
        EXPECT_EQ(c.success, e->isSuccessful());
        if (c.value == 0) {
            EXPECT_FALSE(outcome.error);
        } else {
            ASSERT_TRUE(outcome.error);
            // Error categories are compared by identity, hence the addresses.
            EXPECT_EQ(&endpointErrorCategory(), &outcome.error.category());
            EXPECT_EQ(c.value, outcome.error.value());
        }
    }
    // Five of the six cases fail, and each failure posts one notification.
    EXPECT_EQ(5, errorPosts);
    EXPECT_EQ("API021 - API_ERR_INSUFFICIENT_SCOPE", endpointErrorCategory().message(21));
    EXPECT_EQ("Unkown Error", endpointErrorCategory().message(-1));
}

TEST(EndpointErrors, CodeTable)
{
    EXPECT_EQ("API001 - API_ERR_BAD_FORMAT", endpointErrorCategory().message(1));
    EXPECT_EQ("API024 - API_ERR_BAD_CONTENT_TYPES", endpointErrorCategory().message(24));
    EXPECT_EQ("Unkown Error", endpointErrorCategory().message(25));
    EXPECT_EQ("Unkown Error", endpointErrorCategory().message(0));
    // The format pads to three digits, so 1 gives "API001" and 24 gives "API024", the two ends of
    // the table.
    for (int i = 1; i <= 24; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "API%03d", i);
        EXPECT_EQ(i, parseEndpointErrorCode(code));
    }
    testsupport::LogCapture log;
    EXPECT_EQ(-1, parseEndpointErrorCode(""));
    EXPECT_TRUE(log.has("Unknown error code \"\""));
}

TEST_F(EndpointTest, UnauthorizedRetriesOnceWithAFreshToken)
{
    // The answer stays 401 whatever token is sent, so the retry fails as well and its error is the
    // one reported.
    server.addFile("secret", R"({"status":401,"error_code":"API021"})", 401);
    auto e = endpoint("secret");
    Outcome outcome = run(e);
    EXPECT_EQ(1, outcome.calls);
    EXPECT_EQ(21, outcome.error.value());
    auto requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("Bearer token-1", requests[0].header("Authorization"));
    EXPECT_EQ("Bearer token-2", requests[1].header("Authorization"));
    EXPECT_EQ((std::vector<std::string>{"token-1"}), gate->removed);
    // Both attempts failed, but the notification is posted once, after the last.
    EXPECT_EQ(1, errorPosts);
    // One retry in the endpoint's whole life.
    Outcome again = run(e);
    EXPECT_EQ(1, again.calls);
    // Two requests from the first run and one from the second, which fails at its first 401.
    EXPECT_EQ(3u, server.requests().size());
    EXPECT_EQ(2, errorPosts);
}

TEST_F(EndpointTest, NoGateOrTokenSendsNothing)
{
    auto noGate = std::make_shared<TestEndpoint>(nullptr, "file/x");
    Outcome outcome;
    noGate->execute([&](WebService*, const boost::system::error_code& e) {
        ++outcome.calls;
        outcome.error = e;
    });
    EXPECT_EQ(1, outcome.calls); // synchronously
    EXPECT_EQ(makeErrorCode(WebServiceError::InvalidArgument), outcome.error);
    // The first round hands out no token at all, the second a token without text; both must stop
    // before anything is sent.
    for (bool emptyToken : {false, true}) {
        gate->noToken = !emptyToken;
        gate->emptyToken = emptyToken;
        Outcome o = run(endpoint("x"));
        EXPECT_EQ(makeErrorCode(WebServiceError::InvalidArgument), o.error);
    }
    EXPECT_TRUE(server.requests().empty());
    // These failures reach the completion alone and post no notification.
    EXPECT_EQ(0, errorPosts);
}

TEST_F(EndpointTest, NotJSONIsAParseErrorAndNoContentIsSuccess)
{
    server.addFile("html", "<html>oops</html>", 200, "text/html");
    auto e = endpoint("html");
    Outcome outcome = run(e);
    // The status decides isSuccessful(), so a page that is not JSON still counts as successful
    // while the completion gets a parse error. Callers need to look at both.
    EXPECT_TRUE(e->isSuccessful());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ("Response Parse Error", outcome.error.message());

    // This path has no "file/" in front and leads to the server's answer without content, where
    // there is nothing to parse and so no error.
    auto empty = std::make_shared<TestEndpoint>(gate, "empty");
    Outcome none = run(empty);
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(empty->isSuccessful());
}

TEST_F(EndpointTest, NoAnswerAtAllIsAnError)
{
    auto e = endpoint("x");
    // Stopped before the endpoint runs, so the failure comes from the transfer and not from an
    // answer; it still has to be notified.
    server.stop();
    Outcome outcome = run(e);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(1, errorPosts);
}

TEST_F(EndpointTest, ReleasedEndpointCallsNothing)
{
    server.addFile("me", R"({"status":200})");
    Outcome outcome;
    {
        auto e = endpoint("me");
        e->execute([&](WebService*, const boost::system::error_code&) { ++outcome.calls; });
    }
    // The endpoint is released while its request is under way. The test waits for the request to
    // arrive, for the transfer to end and for the pool to be drained; checked earlier, a count of
    // zero would prove nothing.
    ASSERT_TRUE(pump([&] { return server.requests().size() == 1; }));
    ASSERT_TRUE(pump([] { return DownloadManagerCurl::getInstance().liveCount() == 0; }));
    if (auto pool = gx::GXOperationPool::instance())
        pool->drain();
    EXPECT_EQ(0, outcome.calls);
}

TEST_F(EndpointTest, UnknownTopLevelKeysAreLoggedAndNestedOnesGoToTheSubclass)
{
    server.addFile("odd", R"({"status":200,"weird":"1","data":{"weird":"2"}})");
    auto e = endpoint("odd");
    testsupport::LogCapture log;
    run(e);
    // Exactly one line, because "weird" occurs twice in the answer and the one inside data must go
    // to the subclass instead of the log.
    EXPECT_EQ(1, log.count("Endpoint::endDecodingKey [#" + std::to_string(e->getInstanceNumber()) +
                           "] - Unknown key: weird"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"weird", "data", "2", "2"}}), e->inner);
}

TEST(EndpointErrors, InstanceNumbersCount)
{
    auto a = std::make_shared<TestEndpoint>(nullptr, "x");
    nextEndpointInstanceNumber(); // a token service in between
    auto b = std::make_shared<TestEndpoint>(nullptr, "x");
    // The counter is shared by the whole process and earlier tests have moved it on, so the test
    // compares the difference: one step for the number taken in between and one for b.
    EXPECT_EQ(2, b->getInstanceNumber() - a->getInstanceNumber());
}

} // namespace
