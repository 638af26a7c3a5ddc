/*
 * Checks how JSON and XML answers are decoded into hook calls, how a web-service request gets from
 * execute() to its completion, and how strings are quoted for JSON. The decoder tests run a
 * processor directly on text in memory and compare the recorded calls, order included. The service
 * tests send requests to the fixture's loopback server, pump the main-thread queue until the
 * completion has run, and then compare the outcome, the decoded hooks and what the server
 * recorded. Requests refused before any transfer complete inside execute(), so their tests do not
 * pump.
 */
#include "WebFixture.h"

#include "webservices/ResponseProcessor.h"
#include "webservices/WebService.h"

#include "testsupport/Processes.h"

#include <boost/property_tree/json_parser.hpp>

using namespace VRN;
using wstest::pump;

namespace {

using Call = std::vector<std::string>;

// Records every hook call as {hook, args...}.
struct Recorder : ResponseProcessorOwner {
    std::vector<Call> calls;
    void beginDecodingKey(const std::string& k, const std::string& p) override { calls.push_back({"begin", k, p}); }
    void endDecodingKey(const std::string& k, const std::string& p, const std::string& v) override
    {
        calls.push_back({"end", k, p, v});
    }
    void endDecodingAttribute(const std::string& e, const std::string& n, const std::string& v) override
    {
        calls.push_back({"attribute", e, n, v});
    }
};

// Copies just the characters; no terminating zero is added to the buffer.
std::shared_ptr<std::vector<char>> body(const std::string& text)
{
    return std::make_shared<std::vector<char>>(text.begin(), text.end());
}

// Decodes the text in one synchronous call, so the owner only has to live until this returns. The
// result tells whether the text could be decoded, not whether any hook was called.
bool run(int format, const std::string& text, Recorder& owner)
{
    return ResponseProcessor::create(format, &owner, body(text))->process();
}

TEST(ResponseProcessor, JSONMembersInDocumentOrder)
{
    Recorder owner;
    ASSERT_TRUE(run(WebService::JSON, R"({"a":{"b":"1"},"c":[2,3]})", owner));
    // The second argument is the key of the direct parent, not a whole path. Array elements have
    // an empty key: [2,3] under "c" gives a begin and end pair for 2, then one for 3, both with
    // parent "c". Objects and arrays end with an empty value.
    std::vector<Call> expected = {
        {"begin", "a", ""}, {"begin", "b", "a"},   {"end", "b", "a", "1"}, {"end", "a", "", ""},  {"begin", "c", ""},
        {"begin", "", "c"}, {"end", "", "c", "2"}, {"begin", "", "c"},     {"end", "", "c", "3"}, {"end", "c", "", ""}};
    EXPECT_EQ(expected, owner.calls);
}

TEST(ResponseProcessor, JSONValuesKeepTheirWrittenForm)
{
    Recorder owner;
    // Values arrive as text: null becomes "null", 2.50 keeps its last zero, and the repeated key
    // "d" is reported twice in document order instead of being merged.
    ASSERT_TRUE(run(WebService::JSON, R"({"n":null,"x":2.50,"d":1,"d":2})", owner));
    std::vector<Call> ends;
    for (auto& c : owner.calls)
        if (c[0] == "end")
            ends.push_back(c);
    std::vector<Call> expected = {
        {"end", "n", "", "null"}, {"end", "x", "", "2.50"}, {"end", "d", "", "1"}, {"end", "d", "", "2"}};
    EXPECT_EQ(expected, ends);
}

TEST(ResponseProcessor, BadJSONCallsNothingAndFails)
{
    // The last text breaks only after the key "a" has been read, so an empty call list shows that
    // the hooks wait until the whole text has been parsed.
    for (std::string text : {"", "{", "not json", R"({"a":})"}) {
        Recorder owner;
        EXPECT_FALSE(run(WebService::JSON, text, owner)) << text;
        EXPECT_TRUE(owner.calls.empty());
    }
    // An empty object is a success without calls, so a caller must go by the result and not by the
    // absence of hooks.
    Recorder empty;
    EXPECT_TRUE(run(WebService::JSON, "{}", empty));
    EXPECT_TRUE(empty.calls.empty());
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Answers nested far beyond any real one are refused before anything is
// decoded, in both formats; each runs in a child so that a crash fails the
// case. A hundred levels of JSON, ninety of XML still decode.
TEST(ResponseProcessor, DeeplyNestedAnswersFailAndCallNothing)
{
    // The first two cases sit on either side of the JSON limit: 99 objects around one array are
    // 100 levels and decode, 100 objects around it are 101 and are refused.
    struct Case {
        int format;
        std::string text;
        bool decodes;
    } cases[] = {
        {WebService::JSON, repeated(R"({"a":)", 99) + "[1]" + repeated("}", 99), true},
        {WebService::JSON, repeated(R"({"a":)", 100) + "[1]" + repeated("}", 100), false},
        {WebService::JSON, repeated(R"({"a":)", 70000) + "1" + repeated("}", 70000), false},
        {WebService::JSON, repeated("[", 1000000), false},
        {WebService::XML, repeated("<a>", 90) + repeated("</a>", 90), true},
        {WebService::XML, repeated("<a>", 200000) + repeated("</a>", 200000), false},
    };
    for (const Case& c : cases) {
        const int status = testsupport::runInChild([&] {
            Recorder owner;
            const bool decoded = run(c.format, c.text, owner);
            // Exits with 0 only if the result is the expected one and hooks were called exactly in
            // the cases that decode.
            return decoded == c.decodes && owner.calls.empty() != c.decodes ? 0 : 1;
        });
        // Only the first 40 characters are printed, since the longest texts exceed a million
        // bytes.
        EXPECT_EQ(status, 0) << c.format << " " << c.text.substr(0, 40) << " (" << c.text.size() << " bytes)";
    }
}

TEST(ResponseProcessor, XMLElementsAttributesAndFirstText)
{
    Recorder owner;
    ASSERT_TRUE(run(WebService::XML, R"(<r x="1"><k>v</k><m>t1<c/>t2</m></r>)", owner));
    // Attributes come right after their element's begin and before its children. An element's
    // value is its first text: "m" ends with "t1", and the "t2" after its child is not reported.
    // "r" has no text of its own and ends empty.
    std::vector<Call> expected = {{"begin", "r", ""},     {"attribute", "r", "x", "1"}, {"begin", "k", "r"},
                                  {"end", "k", "r", "v"}, {"begin", "m", "r"},          {"begin", "c", "m"},
                                  {"end", "c", "m", ""},  {"end", "m", "r", "t1"},      {"end", "r", "", ""}};
    EXPECT_EQ(expected, owner.calls);
}

TEST(ResponseProcessor, XMLLatin1BecomesUTF8OnlyForTheExactDeclaration)
{
    struct Case {
        std::string encoding;
        std::string expected;
    };
    // The spelling of the encoding decides: with the lower-case name the byte E9 becomes C3 A9,
    // with the upper-case name it reaches the hooks unchanged.
    for (const Case& c : {Case{"iso-8859-1", "caf\xC3\xA9"}, Case{"ISO-8859-1", "caf\xE9"}}) {
        Recorder owner;
        ASSERT_TRUE(run(WebService::XML,
                        "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?><r a=\"\xE9\">caf\xE9</r>", owner));
        // Call 0 is the begin of "r", so its attribute is call 1; the last call is the end of "r"
        // with the text.
        EXPECT_EQ((Call{"attribute", "r", "a", c.encoding == "iso-8859-1" ? "\xC3\xA9" : "\xE9"}), owner.calls[1]);
        EXPECT_EQ((Call{"end", "r", "", c.expected}), owner.calls.back());
    }
}

TEST(ResponseProcessor, MalformedXMLFails)
{
    for (std::string text : {"", "<r>", "<r></s>", "plain text"}) {
        Recorder owner;
        EXPECT_FALSE(run(WebService::XML, text, owner)) << text;
    }
}

// A service of the tests: host and path are the test server's.
class TestService : public WebService {
public:
    TestService(std::string host, std::string path, int method = Download::GET, int format = JSON)
        : _host(std::move(host)), _path(std::move(path)), _method(method), _format(format)
    {}
    int getMethod() const override { return _method; }
    int getResponseFormat() const override { return _format; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override { return _host; }
    const std::string& getPath() const override { return _path; }
    // Keeps key, parent and value without a leading hook name, unlike Recorder; begin and
    // attribute hooks are not recorded.
    void endDecodingKey(const std::string& k, const std::string& p, const std::string& v) override
    {
        hooks.push_back({k, p, v});
    }
    std::vector<Call> hooks;

private:
    std::string _host, _path;
    int _method, _format;
};

// A default error code means success, so an outcome says something only once calls is above zero.
struct ServiceOutcome {
    int calls = 0;
    boost::system::error_code error;
};

// The completion holds a reference, so the outcome must outlive the request, or the service must
// be destroyed or cancelled first.
WebService::Completion record(ServiceOutcome& outcome)
{
    return [&outcome](WebService*, const boost::system::error_code& e) {
        ++outcome.calls;
        outcome.error = e;
    };
}

class WebServiceTest : public wstest::WebTest {
protected:
    ServiceOutcome runService(WebService& service)
    {
        ServiceOutcome outcome;
        service.execute(record(outcome));
        EXPECT_TRUE(pump([&] { return outcome.calls > 0; }));
        return outcome;
    }
    wstest::TestServer server;
};

TEST_F(WebServiceTest, GetSendsParametersSortedAndEscaped)
{
    TestService service(server.host(), "echo");
    // Set in the order b, a, flag but sent sorted by name. In "a b&c~" the space becomes %20, the
    // ampersand %26 and the tilde %7E. A parameter without a value is sent without an equals sign.
    service.setParameter("b", 2);
    service.setParameter("a", "a b&c~");
    service.setEmptyParameter("flag");
    ServiceOutcome outcome = runService(service);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(200, service.getHTTPStatus());
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ("/echo?a=a%20b%26c%7E&b=2&flag", server.requests()[0].path);
    // The method is the first member of the echoed answer; its parent is empty because it stands
    // at the top level.
    EXPECT_EQ((Call{"method", "", "GET"}), service.hooks.at(0));
}

TEST_F(WebServiceTest, PostSendsParametersAsBodyWithoutQuery)
{
    TestService service(server.host(), "echo", Download::POST);
    service.setParameter("b", "2");
    service.setParameter("a", "1");
    runService(service);
    ASSERT_EQ(1u, server.requests().size());
    // The same sorted "a=1&b=2" that a GET would put behind a question mark travels in the body,
    // so the path stays bare.
    EXPECT_EQ("/echo", server.requests()[0].path);
    EXPECT_EQ("a=1&b=2", server.requests()[0].body);
    EXPECT_EQ("POST", server.requests()[0].method);
}

TEST_F(WebServiceTest, TwoExecutesShareOneTransfer)
{
    TestService service(server.host(), "json");
    ServiceOutcome first, second;
    int h1 = 0, h2 = 0;
    std::vector<int> order;
    service.execute([&](WebService*, const boost::system::error_code&) { order.push_back(1); }, &h1);
    // Nothing has been pumped yet, so the first run is still open and this call joins it: it gets
    // its own handle, 2, but causes no second request.
    service.execute([&](WebService*, const boost::system::error_code&) { order.push_back(2); }, &h2);
    EXPECT_EQ(1, h1);
    EXPECT_EQ(2, h2);
    ASSERT_TRUE(pump([&] { return order.size() == 2; }));
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    EXPECT_EQ(1u, server.requests().size());
    // A second run registers only its own completion.
    ServiceOutcome again = runService(service);
    EXPECT_EQ(1, again.calls);
    // Still two entries: the completions of the first run were dropped with it and are not called
    // again.
    EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST_F(WebServiceTest, HttpErrorIsReportedWithItsStatus)
{
    TestService service(server.host(), "file/missing.json");
    server.addFile("missing.json", R"({"why":"gone"})", 404);
    ServiceOutcome outcome = runService(service);
    ASSERT_TRUE(outcome.error);
    // Error categories are compared by address, as each exists once. This one marks an answer that
    // did arrive, whose value is the HTTP status itself.
    EXPECT_EQ(&httpErrorCategory(), &outcome.error.category());
    EXPECT_EQ(404, outcome.error.value());
    EXPECT_EQ(404, service.getHTTPStatus());
}

TEST_F(WebServiceTest, UndecodableAnswerIsAParseErrorNeverSuccess)
{
    // The status is 200, so the error can come only from decoding, not from the transfer.
    server.addFile("broken.json", "this is not json", 200);
    TestService service(server.host(), "file/broken.json");
    ServiceOutcome outcome = runService(service);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ("Response Parse Error", outcome.error.message());
}

TEST_F(WebServiceTest, TransferFailureIsNeverSuccess)
{
    TestService service(server.host(), "json");
    // Stopping the server before execute() leaves nobody listening on the port the service was
    // given, so the transfer fails without an HTTP status and the error belongs to the download
    // category.
    server.stop();
    ServiceOutcome outcome = runService(service);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(&downloadErrorCategory(), &outcome.error.category());
}

// An endless answer is not read past the web services' bound: the request
// fails with "Answer Too Large" and nothing of it is decoded.
TEST_F(WebServiceTest, AnAnswerOverTheBoundFailsUndecoded)
{
    TestService service(server.host(), "stream");
    // Asks for 64 * 1024 * 1024 = 67108864 bytes.
    service.setParameter("bytes", std::to_string(64 * 1024 * 1024));
    ServiceOutcome outcome;
    service.execute(record(outcome));
    // Twice the usual limit of 30 seconds, because much data may pass before the request is cut
    // off.
    ASSERT_TRUE(pump([&] { return outcome.calls > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(makeErrorCode(DownloadError::AnswerTooLarge), outcome.error);
    EXPECT_TRUE(service.hooks.empty());
    EXPECT_EQ(kMaxWebServiceAnswerBytes, service.getMaxAnswerBytes());
}

TEST_F(WebServiceTest, NoContentSkipsDecoding)
{
    // An empty text is not valid JSON, so decoding this answer would turn a good 204 into a parse
    // error.
    TestService service(server.host(), "empty");
    ServiceOutcome outcome = runService(service);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(204, service.getHTTPStatus());
    EXPECT_TRUE(service.hooks.empty());
}

TEST_F(WebServiceTest, DestroyedOrCancelledServiceCallsNothing)
{
    // Both outcomes are declared outside the inner block because the completions refer to them,
    // and they are read after the first service is gone.
    ServiceOutcome destroyed, cancelled;
    {
        TestService service(server.host(), "json");
        service.execute(record(destroyed));
    }
    TestService other(server.host(), "json");
    other.execute(record(cancelled));
    other.cancel();
    EXPECT_FALSE(other.isRunning());
    // A count of zero proves something only after everything that could deliver a completion is
    // over: no live transfer, both requests seen by the server, and the operation pool drained
    // once more.
    ASSERT_TRUE(pump([] { return DownloadManagerCurl::getInstance().liveCount() == 0; }));
    ASSERT_TRUE(pump([&] { return server.requests().size() == 2; }));
    if (auto pool = gx::GXOperationPool::instance())
        pool->drain();
    EXPECT_EQ(0, destroyed.calls);
    EXPECT_EQ(0, cancelled.calls);
}

TEST_F(WebServiceTest, RefusedRequestCompletesAtOnceWithItsError)
{
    wstest::online() = false;
    TestService service(server.host(), "json");
    ServiceOutcome outcome;
    service.execute(record(outcome));
    // There is no pump before this check, so the completion must have run inside execute().
    ASSERT_EQ(1, outcome.calls);
    EXPECT_EQ("No Internet Connection", outcome.error.message());
    EXPECT_FALSE(service.isRunning());
}

// A service turned off (an empty host) is not sent: no lookup, no transfer.
TEST_F(WebServiceTest, AServiceWithoutAHostIsRefusedAtOnce)
{
    for (int method : {Download::GET, Download::POST}) {
        // The server is up and the connection probe says yes, so only the empty host can cause the
        // refusal.
        TestService service("", "json", method);
        ServiceOutcome outcome;
        service.execute(record(outcome));
        ASSERT_EQ(1, outcome.calls);
        EXPECT_EQ(makeErrorCode(WebServiceError::NoHost), outcome.error);
        EXPECT_EQ("No Host", outcome.error.message());
        EXPECT_FALSE(service.isRunning());
        EXPECT_EQ(0u, DownloadManagerCurl::getInstance().liveCount());
    }
    EXPECT_TRUE(server.requests().empty());
}

// The XML hook of a live answer sees UTF-8 for a Latin-1 document.
TEST_F(WebServiceTest, Latin1XMLAnswerReachesTheHookAsUTF8)
{
    server.addFile("latin.xml", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r><name>Andr\xE9</name></r>", 200,
                   "text/xml; charset=iso-8859-1");
    TestService service(server.host(), "file/latin.xml", Download::GET, WebService::XML);
    ServiceOutcome outcome = runService(service);
    EXPECT_FALSE(outcome.error);
    ASSERT_FALSE(service.hooks.empty());
    // "name" closes before "r" does, so it is the first recorded end. Its byte E9 arrives as C3
    // A9.
    EXPECT_EQ((Call{"name", "r", "Andr\xC3\xA9"}), service.hooks[0]);
}

TEST(JsonQuote, EscapesEverythingThatWouldLeaveTheString)
{
    // Holds a quote, a backslash, a line break and a control character, followed by text that
    // would close the string and add a member "admin" if it were copied as it is.
    std::string nasty = "a\"b\\c\n\x01\",\"admin\":\"true";
    std::string doc = "{\"name\":" + jsonQuote(nasty) + "}";
    boost::property_tree::ptree tree;
    std::istringstream in(doc);
    boost::property_tree::read_json(in, tree);
    // One member shows that the text stayed inside its string; the next check shows that it comes
    // back unchanged.
    EXPECT_EQ(1u, tree.size());
    EXPECT_EQ(nasty, tree.get<std::string>("name"));
}

} // namespace
