/*
 * Drives DownloadManagerCurl with real transfers against local test servers and compares what the
 * caller gets with what the server heard. The usual path is a URL whose parameters become request
 * headers, a completion from recorder(), and request(), which starts the transfer and pumps until
 * that completion has run; the test then reads the Result and the server's list of requests. Each
 * test has a server of its own, but the manager and WebServiceSettings belong to the whole
 * process, so a changed trust store must be put back before other transfers need it. Two larger
 * tests at the end measure memory under an endless answer and run a child process that exits in
 * mid-transfer.
 */
#include "WebFixture.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "testsupport/Memory.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace VRN;
using wstest::pump;

namespace {

// Holds what the completion reported. The shared pointer keeps the Download alive, so status,
// error and body can still be read after the transfer has ended. The counter, rather than a flag,
// lets a test require exactly one call.
struct Result {
    std::shared_ptr<Download> download;
    Download::EState state = Download::NotStarted;
    int calls = 0;
    bool onMainThread = false;
    std::string body() const
    {
        // Received data may be absent, and that reads as an empty string here. A test that must
        // tell absent data from an empty answer has to look at getReceivedData() itself.
        auto& data = download->getReceivedData();
        return data ? std::string(data->begin(), data->end()) : std::string();
    }
};

// The completion writes through a reference, so the Result must stay alive until the transfer has
// ended. Callers therefore pump until `calls` is above zero before they leave the scope that owns
// it.
Download::Completion recorder(Result& result)
{
    return [&result](std::shared_ptr<Download> d, Download::EState state) {
        result.download = d;
        result.state = state;
        result.onMainThread = gx::isMainThread();
        ++result.calls;
    };
}

// Goes through parse() so that tests can write addresses as plain text. Headers are added
// afterwards with setParameter().
URL urlOf(const std::string& text)
{
    URL url;
    url.parse(text);
    return url;
}

std::vector<char> bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// What the process wrote to standard error while `run` ran.
std::string standardErrorOf(const std::function<void()>& run)
{
    testsupport::TempDir dir;
    // Text already buffered belongs to the real standard error and must leave before the
    // descriptor is switched.
    fflush(stderr);
    // The redirection is made on descriptor 2 and not on the stream, so it also catches output
    // from libraries and from other threads, such as the one driving the transfers. The duplicate
    // keeps the original target for restoring it later.
    int saved = dup(2);
    int fd = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the file by itself, so the descriptor from open() can be closed
    // at once.
    dup2(fd, 2);
    close(fd);
    run();
    // Flushed before descriptor 2 is switched back; otherwise the tail of the output would go to
    // the real standard error and be lacking in the file read below.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return testsupport::readFile(dir.file("stderr"));
}

// googletest builds a new fixture for each test, so the server's request list starts empty and
// tests can compare it with absolute counts.
class DownloadManagerTest : public wstest::WebTest {
protected:
    // Runs one transfer to its end and hands back what was recorded. It uses EXPECT since ASSERT
    // cannot return from a function with a result; if the pump gives up, the state is still
    // NotStarted and the download pointer is null.
    Result request(const URL& url, int method = Download::GET, const std::string* body = nullptr)
    {
        Result result;
        std::vector<char> data = body ? bytes(*body) : std::vector<char>();
        // A null body pointer means no body at all, while a pointer to an empty string would pass
        // an empty vector. The vector lives until the pump has returned, so it is valid for the
        // whole transfer.
        DownloadManagerCurl::getInstance().startRequest(url, recorder(result), method, body ? &data : nullptr);
        EXPECT_TRUE(pump([&] { return result.calls > 0; }));
        return result;
    }
    wstest::TestServer server;
};

// The parameters are set in the order X-Zeta, Accept, User-Agent, Authorization, so an
// implementation that kept the order of insertion would fail here.
TEST_F(DownloadManagerTest, SendsSortedHeadersWithoutUserAgentAndClosesLast)
{
    URL url = urlOf(server.url("json"));
    url.setParameter("X-Zeta", "z");
    url.setParameter("Accept", "application/json");
    url.setParameter("User-Agent", "not-sent");
    url.setParameter("Authorization", "Bearer abc");
    Result result = request(url);
    ASSERT_EQ(Download::Succeeded, result.state);
    EXPECT_TRUE(result.onMainThread);
    EXPECT_EQ(200, result.download->getHTTPStatus());
    EXPECT_EQ("{\"ok\":\"1\"}", result.body());
    EXPECT_FALSE(result.download->getError());

    auto requests = server.requests();
    // Asserted before requests[0] is read, since indexing an empty list is undefined.
    ASSERT_EQ(1u, requests.size());
    // Keeps just the four headers whose order matters, in the order of arrival; headers that
    // libcurl adds on its own do not disturb the comparison.
    std::vector<std::string> ours;
    for (const auto& h : requests[0].headers)
        if (h.first == "Accept" || h.first == "Authorization" || h.first == "X-Zeta" || h.first == "Connection")
            ours.push_back(h.first);
    EXPECT_EQ((std::vector<std::string>{"Accept", "Authorization", "X-Zeta", "Connection"}), ours);
    EXPECT_EQ("close", requests[0].header("Connection"));
    // Checks that the caller's value is dropped, and leaves open what the header holds instead.
    EXPECT_NE("not-sent", requests[0].header("User-Agent"));
}

// Our status and body against the curl tool's for the same addresses.
TEST_F(DownloadManagerTest, StatusAndBodyMatchTheCurlTool)
{
    // The paths cover a plain answer, two error statuses, a redirect and a success other than 200.
    for (std::string path : {"json", "status/404", "status/500", "redirect", "status/201"}) {
        SCOPED_TRACE(path);
        Result result = request(urlOf(server.url(path)));
        ASSERT_EQ(Download::Succeeded, result.state);
        testsupport::TempDir dir;
        // With -o the body goes to a file and -w prints the code alone, so the tool's output can
        // be compared directly as the status. -L makes it follow redirects as the manager does:
        // for "redirect" both report the final answer's status, not the 3xx.
        std::string status = testsupport::runTool("curl -s -L --cacert " + wstest::certificates().caFile() + " -o " +
                                                  dir.file("body") + " -w '%{http_code}' '" + server.url(path) + "'");
        EXPECT_EQ(status, std::to_string(result.download->getHTTPStatus()));
        EXPECT_EQ(testsupport::readFile(dir.file("body")), result.body());
    }
}

// Succeeded means that an answer arrived, not that its status is a good one. Callers have to read
// getHTTPStatus() to notice the 404, and the error page is still available as the body.
TEST_F(DownloadManagerTest, HTTPErrorsAreAnswersWithTheirStatus)
{
    Result result = request(urlOf(server.url("status/404")));
    EXPECT_EQ(Download::Succeeded, result.state);
    EXPECT_EQ(404, result.download->getHTTPStatus());
    EXPECT_EQ("status 404", result.body());
}

TEST_F(DownloadManagerTest, RedirectsAreFollowedToTheFinalAnswer)
{
    Result result = request(urlOf(server.url("redirect")));
    EXPECT_EQ(Download::Succeeded, result.state);
    EXPECT_EQ(200, result.download->getHTTPStatus());
    EXPECT_EQ("{\"ok\":\"1\"}", result.body());
    // The server hears two requests, the redirecting one and then /json, while the caller gets one
    // completion with the status and body of the second.
    auto requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/json", requests[1].path);
}

// A secret posted to an https address never follows a redirect to plain
// http, nor one from plain http to https elsewhere; redirects that stay on
// their own host are followed with the body resent as 307 and 308 ask.
TEST_F(DownloadManagerTest, RedirectsFromHttpsNeverLeadToPlainHttp)
{
    // Passing false gives a server that speaks plain http, next to the https one of the fixture.
    wstest::TestServer plain(false);
    const std::string secret = "login=alice&password=hunter2&client_secret=s3cret";
    struct Case {
        const wstest::TestServer* from;
        int code;
        const wstest::TestServer* to;
        DownloadError refusal; // Unknown: followed
    };
    // Going down from https to http is reported as InvalidScheme. Going up from http to https is
    // refused too, but as RedirectRefused, since the body would reach another origin. The two
    // cases that stay on one server are followed.
    const Case cases[] = {
        {&server, 307, &plain, DownloadError::InvalidScheme}, {&server, 308, &plain, DownloadError::InvalidScheme},
        {&server, 307, &server, DownloadError::Unknown},      {&server, 308, &server, DownloadError::Unknown},
        {&plain, 307, &plain, DownloadError::Unknown},        {&plain, 308, &server, DownloadError::RedirectRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from->url("") + " " + std::to_string(c.code) + " to " + c.to->url(""));
        // Requests pile up on both servers over the loop, so each case compares with the count
        // just before it. In the refused cases sender and receiver are different servers, so the
        // redirecting request is not in this count and it must not change at all.
        const std::size_t before = c.to->requests().size();
        Result result =
            request(urlOf(c.from->url("redirect-to?code=" + std::to_string(c.code) + "&to=" + c.to->url("echo"))),
                    Download::POST, &secret);
        const auto reached = c.to->requests();
        if (c.refusal == DownloadError::Unknown) {
            ASSERT_EQ(Download::Succeeded, result.state);
            EXPECT_EQ(200, result.download->getHTTPStatus());
            ASSERT_FALSE(reached.empty());
            EXPECT_EQ("/echo", reached.back().path);
            // 307 and 308 keep method and body, so the final address must receive the very bytes
            // that were posted first.
            EXPECT_EQ(secret, reached.back().body);
        } else {
            EXPECT_EQ(Download::Failed, result.state);
            EXPECT_EQ(makeErrorCode(c.refusal), result.download->getError());
            EXPECT_EQ(before, reached.size()) << "the other port was reached";
        }
    }
}

// A redirect is followed to the final answer unless following it would take
// a secret (an authorisation header, a body, a token in the query) to another
// scheme, host or port,
// or lead from https to plain http: those fail before the other server hears
// anything, without their secrets in the log.
TEST_F(DownloadManagerTest, RedirectsAreFollowedUnlessTheyWouldTakeASecretElsewhere)
{
    std::string why;
    ASSERT_TRUE(testsupport::inPrivateNetwork(&why)) << why; // "localhost" stays on loopback
    wstest::TestServer other;
    wstest::TestServer plain(false);
    const std::string secret = "grant_type=password&username=alice&password=hunter2&client_secret=s3cret";
    // A place the redirect leads to. The receiver is the server whose request list shows whether
    // the redirect was followed, which for "another host" is the redirecting server itself.
    struct Target {
        const char* name;
        const wstest::TestServer* from;
        std::string url;
        const wstest::TestServer* receiver;
    };
    const Target targets[] = {
        {"same origin", &server, server.url("echo"), &server},
        {"another port", &server, other.url("echo"), &other},
        {"another host", &server, "https://localhost:" + std::to_string(server.port()) + "/echo", &server},
        {"http to https", &plain, server.url("echo"), &server},
        {"https to http", &server, plain.url("echo"), &plain},
    };
    // A sort of request, with the expected result for each target. The refusals are looked up by
    // the target's index, so a target added or moved needs the same change in every row.
    struct Kind {
        const char* name;
        int method;
        bool authorised;
        const char* query; // added to the redirecting request's
        // By target, in the order above: Unknown where the redirect is followed.
        DownloadError refusals[5];
    };
    // Short names that keep the table readable. Unknown serves as the mark for "followed", because
    // no refusal in this table uses it.
    constexpr DownloadError kFollowed = DownloadError::Unknown, kElsewhere = DownloadError::RedirectRefused,
                            kPlain = DownloadError::InvalidScheme;
    // Two columns are the same in every row: the same origin is followed, and https to http is
    // refused even for a request that carries no secret. The three between depend on the secret,
    // so the bare GET may go to another port while the same GET with a token in its query may not.
    const Kind kinds[] = {
        {"GET without credentials", Download::GET, false, "", {kFollowed, kFollowed, kFollowed, kFollowed, kPlain}},
        {"GET with Authorization", Download::GET, true, "", {kFollowed, kElsewhere, kElsewhere, kElsewhere, kPlain}},
        {"GET with a token in its query",
         Download::GET,
         false,
         "&access_token=SECRET-TOKEN-42",
         {kFollowed, kElsewhere, kElsewhere, kElsewhere, kPlain}},
        {"POST with a body", Download::POST, false, "", {kFollowed, kElsewhere, kElsewhere, kElsewhere, kPlain}},
    };
    // Has to exist before the first transfer, or the refusals checked after the loops would not be
    // in it.
    testsupport::LogCapture log;
    for (const Kind& kind : kinds)
        for (std::size_t t = 0; t < std::size(targets); ++t)
            for (int code : {302, 307}) {
                const Target& target = targets[t];
                const DownloadError refusal = kind.refusals[t];
                SCOPED_TRACE(std::string(kind.name) + ", " + target.name + ", " + std::to_string(code));
                URL url = urlOf(
                    target.from->url("redirect-to?code=" + std::to_string(code) + "&to=" + target.url + kind.query));
                // The token travels either in this header or in the query added above. Both use
                // the same text, so one search of the log covers both.
                if (kind.authorised)
                    url.setParameter("Authorization", "Bearer SECRET-TOKEN-42");
                // Both servers are used by many cases, so the count is taken anew for each one.
                const std::size_t before = target.receiver->requests().size();
                Result result = request(url, kind.method, kind.method == Download::POST ? &secret : nullptr);
                // The redirecting request itself, when the receiver is the server that answered it.
                const std::size_t own = target.receiver == target.from ? 1 : 0;
                const auto reached = target.receiver->requests();
                if (refusal != kFollowed) {
                    EXPECT_EQ(Download::Failed, result.state);
                    EXPECT_EQ(makeErrorCode(refusal), result.download->getError());
                    EXPECT_TRUE(result.body().empty());
                    // A refused redirect leaves just the redirecting request. For "another host"
                    // that gives before + 1, as the receiver also answered the redirect; for
                    // "another port" it stays at before.
                    EXPECT_EQ(before + own, reached.size()) << "the redirect was followed";
                    continue;
                }
                ASSERT_EQ(Download::Succeeded, result.state);
                EXPECT_EQ(200, result.download->getHTTPStatus());
                // A followed redirect adds one more request: before + 2 for the same origin,
                // before + 1 when another server receives it.
                ASSERT_EQ(before + own + 1, reached.size()) << "the redirect was not followed";
                EXPECT_EQ("/echo", reached.back().path);
                // After 302 a POST arrives as a GET without its body, while 307 repeats it
                // unchanged. A GET stays a GET under both codes.
                const bool keepsPost = kind.method == Download::POST && code == 307;
                EXPECT_EQ(keepsPost ? "POST" : "GET", reached.back().method);
                EXPECT_EQ(keepsPost ? secret : "", reached.back().body);
                // Within one origin the header must survive the redirect, or the final address
                // would see an unauthorised request.
                if (kind.authorised) {
                    EXPECT_EQ("Bearer SECRET-TOKEN-42", reached.back().header("Authorization"));
                }
            }
    // The refusal is logged with scheme, host and port of both ends, enough to find the cause
    // without the path or query that could hold a secret.
    EXPECT_TRUE(log.has("DownloadCurl - redirect from https://127.0.0.1:" + std::to_string(server.port()) +
                        " to https://localhost:" + std::to_string(server.port()) + " refused"));
    EXPECT_EQ("Redirect Refused", makeErrorCode(DownloadError::RedirectRefused).message());
    // Searches each captured record, not just the refusals: the first two words come from the
    // posted body, the last from the header and the query.
    for (const std::string& record : log.records())
        for (const char* leak : {"hunter2", "s3cret", "SECRET-TOKEN-42"})
            EXPECT_EQ(std::string::npos, record.find(leak)) << record;
}

// On its own host a redirect is followed as browsers do: a POST becomes a
// GET after 301, 302 and 303, keeps its body after 307 and 308; a loop ends
// after ten redirects.
TEST_F(DownloadManagerTest, RedirectsOnTheSameHostAreFollowedAsBrowsersDo)
{
    const std::string body = "a=1";
    struct Case {
        int code;
        std::string method, body;
    };
    // The expected method and body stand next to each code. The redirect leads back to the same
    // origin, so the posted body is no reason to refuse it.
    for (const Case& c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""}, Case{307, "POST", body},
                          Case{308, "POST", body}}) {
        SCOPED_TRACE(c.code);
        Result result =
            request(urlOf(server.url("redirect-to?code=" + std::to_string(c.code) + "&to=" + server.url("echo"))),
                    Download::POST, &body);
        ASSERT_EQ(Download::Succeeded, result.state);
        EXPECT_EQ(200, result.download->getHTTPStatus());
        const auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("/echo", requests.back().path);
        EXPECT_EQ(c.method, requests.back().method);
        EXPECT_EQ(c.body, requests.back().body);
    }
    // The requests of the cases above are still in the list, so the loop is counted from here.
    const std::size_t before = server.requests().size();
    Result loop = request(urlOf(server.url("redirect-loop")));
    EXPECT_EQ(Download::Failed, loop.state);
    EXPECT_EQ(makeErrorCode(DownloadError::TransferFailed), loop.download->getError());
    // Eleven is the first request plus the ten redirects followed. The next redirect is not
    // followed, and the transfer fails with the general TransferFailed, not with a refusal.
    EXPECT_EQ(before + 11, server.requests().size());
}

// Only 301, 302, 303, 307 and 308 send the request elsewhere; a Location on
// any other 3xx answer (300 choices, 304 not modified, 305, 306) is not
// followed, and that answer is the result, also for a request with a
// bearer whose redirect elsewhere would be refused.
TEST_F(DownloadManagerTest, OnlyRedirectStatusesAreFollowed)
{
    wstest::TestServer other;
    struct Kind {
        const char* name;
        bool bearer;
    };
    const Kind kinds[] = {{"GET without a secret", false}, {"GET with a bearer", true}};
    for (int code = 300; code <= 308; ++code) {
        // Spelt out instead of taken from the code under test, so the test has its own idea of
        // which statuses redirect.
        const bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
        for (const Kind& kind : kinds)
            for (const wstest::TestServer* target : {&server, &other}) {
                SCOPED_TRACE(std::to_string(code) + ", " + kind.name + (target == &server ? ", same" : ", other") +
                             " origin");
                // The same address form is used for all nine codes, so each answer names a target
                // and the status alone decides whether it is followed.
                URL url = urlOf(server.url("redirect-to?code=" + std::to_string(code) + "&to=" + target->url("echo")));
                if (kind.bearer)
                    url.setParameter("Authorization", "Bearer SECRET-TOKEN-42");
                const std::size_t before = target->requests().size();
                Result result = request(url);
                // Counts what the target heard because of the redirect. When the target is the
                // redirecting server, the first request is taken off: a count going from 5 to 7
                // gives 7 - 5 - 1 = 1, which means followed.
                const std::size_t heard = target->requests().size() - before - (target == &server ? 1 : 0);
                // The one refused combination: a status that redirects, a bearer, and another
                // origin. Without the bearer the same redirect is followed, and with it the same
                // origin is still allowed.
                if (redirect && kind.bearer && target == &other) {
                    EXPECT_EQ(Download::Failed, result.state);
                    EXPECT_EQ(makeErrorCode(DownloadError::RedirectRefused), result.download->getError());
                    EXPECT_EQ(0u, heard);
                } else if (redirect) {
                    ASSERT_EQ(Download::Succeeded, result.state);
                    EXPECT_EQ(200, result.download->getHTTPStatus());
                    ASSERT_EQ(1u, heard) << "the redirect was not followed";
                    EXPECT_EQ("/echo", target->requests().back().path);
                } else {
                    ASSERT_EQ(Download::Succeeded, result.state) << result.download->getError().message();
                    // The 3xx answer itself is handed to the caller as a success without an error,
                    // so callers can receive statuses such as 304.
                    EXPECT_EQ(code, result.download->getHTTPStatus());
                    EXPECT_FALSE(result.download->getError());
                    EXPECT_TRUE(result.body().empty());
                    EXPECT_EQ(0u, heard) << "a " << code << " was followed";
                }
            }
    }
}

// The scheme rule holds for the target of a redirect too, with the same error as for an address
// that starts out with an unsupported scheme.
TEST_F(DownloadManagerTest, RedirectToAnotherSchemeFailsWithInvalidScheme)
{
    Result result = request(urlOf(server.url("redirect-ftp")));
    EXPECT_EQ(Download::Failed, result.state);
    EXPECT_TRUE(result.download->getError());
    EXPECT_EQ(makeErrorCode(DownloadError::InvalidScheme), result.download->getError());
}

TEST_F(DownloadManagerTest, OnlyHttpAndHttpsAreFetched)
{
    for (std::string text : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", "gopher://x/"}) {
        SCOPED_TRACE(text);
        // Both ways to start a transfer have to apply the check, so each address goes through
        // startDownload and startRequest.
        for (bool plain : {false, true}) {
            Result result;
            if (plain)
                DownloadManagerCurl::getInstance().startDownload(urlOf(text), recorder(result));
            else
                DownloadManagerCurl::getInstance().startRequest(urlOf(text), recorder(result), Download::GET, nullptr);
            ASSERT_EQ(1, result.calls); // at once, on the calling thread
            EXPECT_EQ(Download::Failed, result.state);
            EXPECT_TRUE(result.download->getError());
            EXPECT_EQ("Invalid Scheme", result.download->getError().message());
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadManagerTest, OfflineCompletesAtOnceWithAnError)
{
    // Makes the fixture's connection probe answer "offline"; the server itself is up, so a
    // transfer that was started regardless would succeed.
    wstest::online() = false;
    Result result;
    DownloadManagerCurl::getInstance().startDownload(urlOf(server.url("json")), recorder(result));
    // There is no pump before this line, so the completion must have run inside startDownload.
    ASSERT_EQ(1, result.calls);
    EXPECT_EQ(Download::Failed, result.state);
    EXPECT_TRUE(result.download->getError());
    EXPECT_EQ("No Internet Connection", result.download->getError().message());
    // A start refused for lack of a connection must not leave an entry behind among the live
    // transfers.
    EXPECT_EQ(0u, DownloadManagerCurl::getInstance().liveCount());
}

// The times the thread named `name` of this process went to sleep (-1: no such thread).
long sleepsOfThread(const std::string& name)
{
    // Linux lists one directory per thread here. The name in "comm" ends with a newline, hence the
    // one added for the comparison.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (testsupport::readFile(task.path().string() + "/comm") != name + "\n")
            continue;
        const std::string status = testsupport::readFile(task.path().string() + "/status");
        // The searched text is 24 characters long, so at + 24 is just past the colon, and stol
        // skips the white space before the number. The line for involuntary switches contains the
        // same text but comes later in the file, so the first match is the right one.
        const std::size_t at = status.find("voluntary_ctxt_switches:");
        return at == std::string::npos ? -1 : std::stol(status.substr(at + 24));
    }
    return -1;
}

// With nothing in flight the thread driving the transfers sleeps (it woke
// 50 times a second), and the next transfer still wakes it at once.
TEST_F(DownloadManagerTest, WithNothingInFlightTheDownloadsThreadSleepsUntilTheNextTransfer)
{
    // A transfer comes first so that the thread has been at work; the test is about its going back
    // to sleep.
    ASSERT_EQ(Download::Succeeded, request(urlOf(server.url("json"))).state);
    // The completion may run while the manager still holds the transfer, so the test waits until
    // none is live before it takes the first count.
    ASSERT_TRUE(pump([] { return DownloadManagerCurl::getInstance().liveCount() == 0; }));
    const long before = sleepsOfThread("Downloads");
    ASSERT_GE(before, 0) << "no thread named Downloads";
    // Half a second of nothing to do (a busy machine only wakes it less often).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // One switch is allowed, for a thread that was just going to sleep when the first count was
    // read. Waking 50 times a second would add about 25 in this half second.
    EXPECT_LE(sleepsOfThread("Downloads") - before, 1) << "the thread woke with nothing to do";
    const Result next = request(urlOf(server.url("json")));
    ASSERT_EQ(Download::Succeeded, next.state);
    EXPECT_EQ(200, next.download->getHTTPStatus());
}

TEST_F(DownloadManagerTest, MethodsSendTheirBodies)
{
    struct Case {
        int method;
        std::string name;
    };
    // The body holds percent escapes to show that it is sent as given, neither decoded nor escaped
    // a second time.
    std::string body = "a=1&b=%22x%22";
    for (const Case& c : {Case{Download::POST, "POST"}, Case{Download::PUT, "PUT"}, Case{Download::DELETE, "DELETE"}}) {
        SCOPED_TRACE(c.name);
        Result result = request(urlOf(server.url("echo")), c.method, &body);
        ASSERT_EQ(Download::Succeeded, result.state);
        auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(c.name, requests.back().method);
        EXPECT_EQ(body, requests.back().body);
    }
    // Without a body the method must still be DELETE; setting it must not depend on there being
    // data to send.
    Result result = request(urlOf(server.url("echo")), Download::DELETE);
    EXPECT_EQ("DELETE", server.requests().back().method);
    EXPECT_EQ("", server.requests().back().body);
}

// A 204 has no content, yet the data pointer must be set, so that callers can read the vector
// after a success without a case of their own for it.
TEST_F(DownloadManagerTest, EmptyBodyIsAnEmptyVector)
{
    Result result = request(urlOf(server.url("empty")));
    ASSERT_EQ(Download::Succeeded, result.state);
    EXPECT_EQ(204, result.download->getHTTPStatus());
    ASSERT_TRUE(result.download->getReceivedData());
    EXPECT_TRUE(result.download->getReceivedData()->empty());
}

TEST_F(DownloadManagerTest, TransfersTimeOut)
{
    // Set before the request starts, with limits short enough that the slow address cannot answer
    // within them. The failure must come out as TimedOut and not as the general TransferFailed.
    WebServiceSettings::setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(700));
    Result result = request(urlOf(server.url("slow")));
    EXPECT_EQ(Download::Failed, result.state);
    EXPECT_EQ(makeErrorCode(DownloadError::TimedOut), result.download->getError());
}

TEST_F(DownloadManagerTest, ConnectionFailureIsAnError)
{
    // The address is taken while the server is up; after stop() nothing answers there.
    std::string url = server.url("json");
    server.stop();
    Result result = request(urlOf(url));
    EXPECT_EQ(Download::Failed, result.state);
    EXPECT_TRUE(result.download->getError());
    // Zero is the status when no answer came, which tells this failure from an HTTP error.
    EXPECT_EQ(0, result.download->getHTTPStatus());
}

TEST_F(DownloadManagerTest, UntrustedServerIsRefused)
{
    // The platform store does not know the test CA.
    DownloadManagerCurl::getInstance().setCAFilePath("");
    Result result = request(urlOf(server.url("json")));
    // Put back before the expectations, because the manager is shared by the whole process and
    // later https transfers need the test CA.
    DownloadManagerCurl::getInstance().setCAFilePath(wstest::certificates().caFile());
    EXPECT_EQ(Download::Failed, result.state);
    EXPECT_EQ(makeErrorCode(DownloadError::SecureConnectionFailed), result.download->getError());
}

// A trust store that does not load, or that did not sign the server: the TLS layer failed, not the transfer.
TEST_F(DownloadManagerTest, AWrongTrustStoreIsASecureConnectionFailure)
{
    // The first store does not exist; the second is a certificate that loads but did not sign the
    // server's. Both must give the same error.
    for (const std::string& store :
         {wstest::certificates().dir() + "/missing.pem", wstest::certificates().secondCert()}) {
        DownloadManagerCurl::getInstance().setCAFilePath(store);
        Result result = request(urlOf(server.url("json")));
        EXPECT_EQ(Download::Failed, result.state) << store;
        EXPECT_EQ(makeErrorCode(DownloadError::SecureConnectionFailed), result.download->getError()) << store;
    }
    // The right store is back before the next part, so the failure below can come only from the
    // stopped server.
    DownloadManagerCurl::getInstance().setCAFilePath(wstest::certificates().caFile());
    // A server that is not there is not a TLS failure.
    std::string url = server.url("json");
    server.stop();
    Result down = request(urlOf(url));
    EXPECT_EQ(makeErrorCode(DownloadError::TransferFailed), down.download->getError());
}

TEST_F(DownloadManagerTest, CancelledTransferStillReportsItsEnd)
{
    Result result;
    std::shared_ptr<Download> download;
    // The last argument hands out the Download at the start, which gives the test something to
    // cancel before the completion has run.
    DownloadManagerCurl::getInstance().startDownload(urlOf(server.url("json")), recorder(result), &download);
    ASSERT_TRUE(download);
    download->cancel();
    ASSERT_TRUE(pump([&] { return result.calls > 0; }));
    // cancel() does not swallow the completion: a caller waiting for the end still gets its call,
    // here even with Succeeded.
    EXPECT_EQ(Download::Succeeded, result.state);
}

// libcurl's trace stays off unless the setting asks for it.
TEST_F(DownloadManagerTest, NoTransferDiagnosticsByDefault)
{
    // Another test may have changed the settings, so the defaults are restored before they are
    // checked.
    WebServiceSettings::reset();
    EXPECT_FALSE(WebServiceSettings::verboseTransfers());
    Result result;
    const std::string output = standardErrorOf([&] { result = request(urlOf(server.url("cookie"))); });
    ASSERT_EQ(Download::Succeeded, result.state);
    // libcurl marks received headers with "<", sent ones with ">" and its own remarks with "*", so
    // these texts cover each kind of trace line.
    for (const char* trace : {"< HTTP/1", "> GET /cookie", "Set-Cookie", "* Connected"})
        EXPECT_EQ(std::string::npos, output.find(trace)) << trace << " in:\n" << output;
}

// Asked for, the diagnostics go to standard error without the bearer token,
// a password from the query or a cookie the server sets.
TEST_F(DownloadManagerTest, VerboseOutputHidesCredentials)
{
    WebServiceSettings::setVerboseTransfers(true);
    URL url = urlOf(server.url("cookie?login=bob&password=hunter2"));
    url.setParameter("Authorization", "Bearer SECRET-TOKEN-42");
    Result result;
    const std::string output = standardErrorOf([&] { result = request(url); });
    // Switched off before the assertion below, which leaves the test on failure and would
    // otherwise keep the trace on for later tests.
    WebServiceSettings::setVerboseTransfers(false);
    ASSERT_EQ(Download::Succeeded, result.state);
    EXPECT_NE(std::string::npos, output.find("< HTTP/1"));
    // The names must stay in the trace with their values masked. Searching for the secrets alone
    // would also pass if nothing had been written.
    EXPECT_NE(std::string::npos, output.find("Authorization: ***"));
    EXPECT_NE(std::string::npos, output.find("password=***"));
    EXPECT_NE(std::string::npos, output.find("Set-Cookie: ***"));
    EXPECT_EQ(std::string::npos, output.find("SECRET-TOKEN-42"));
    EXPECT_EQ(std::string::npos, output.find("hunter2"));
    EXPECT_EQ(std::string::npos, output.find("COOKIE-SECRET-77"));
    // Masking touches just the trace; the server must still receive the real token.
    EXPECT_EQ("Bearer SECRET-TOKEN-42", server.requests().back().header("Authorization"));
}

// Names are matched without regard to case, as Client_Secret shows. A value ends at the next "&"
// or at "#", so the harmless parameter a=1 and the fragment are kept, and the escapes inside a
// masked value disappear with it.
TEST(RedactURLForLog, HidesPasswordAndSecretValues)
{
    EXPECT_EQ("https://h/p?a=1&password=***&Client_Secret=***#f",
              redactURLForLog("https://h/p?a=1&password=x%20y&Client_Secret=s#f"));
    EXPECT_EQ("https://h/p", redactURLForLog("https://h/p"));
    // An e-mail address counts as private as well, though it is no credential.
    EXPECT_EQ("https://h/main/v1/users?email=***", redactURLForLog("https://h/main/v1/users?email=a%40b.test"));
}

} // namespace

// An endless answer, chunked or announced, ends as an error once it passes
// its bound; the process does not grow by what the server keeps sending.
TEST_F(DownloadManagerTest, AnswersOverTheirBoundFailAndCostNoMoreMemoryThanTheBound)
{
    // The server offers 64 MiB against a bound of 4 MiB, sixteen times as much, so buffering the
    // whole answer would stand out clearly in the measure.
    const std::size_t bound = 4u * 1024 * 1024;
    const std::size_t streamed = 64u * 1024 * 1024;
    // libcurl and its libraries open with the manager's first transfer: not
    // what an answer costs, so that one is over before the measure.
    Result first;
    DownloadManagerCurl::getInstance().startRequest(urlOf(server.url("stream?bytes=16")), recorder(first),
                                                    Download::GET, nullptr, nullptr, bound);
    ASSERT_TRUE(pump([&] { return first.calls > 0; }, std::chrono::seconds(60)));
    for (const std::string length : {"0", "1"}) {
        SCOPED_TRACE("announced length: " + length);
        // A peak never falls by itself. Without the reset, growth in the second round could hide
        // under the peak of the first.
        testsupport::resetResidentPeak();
        const std::size_t before = testsupport::residentPeakBytes();
        Result result;
        DownloadManagerCurl::getInstance().startRequest(
            urlOf(server.url("stream?bytes=" + std::to_string(streamed) + "&length=" + length)), recorder(result),
            Download::GET, nullptr, nullptr, bound);
        ASSERT_TRUE(pump([&] { return result.calls > 0; }, std::chrono::seconds(60)));
        const std::size_t grown = testsupport::residentPeakBytes() - before;
        EXPECT_EQ(Download::Failed, result.state);
        EXPECT_EQ(makeErrorCode(DownloadError::AnswerTooLarge), result.download->getError());
        EXPECT_STREQ("Download Error", result.download->getError().category().name());
        EXPECT_EQ("Answer Too Large", result.download->getError().message());
        // The part received before the bound was passed is not handed out, so callers cannot take
        // a cut answer for a whole one.
        EXPECT_TRUE(result.body().empty());
        // The limit is 12 MiB: room for a buffer that is copied as it grows, but far below the 64
        // MiB streamed.
        EXPECT_LT(grown, 3 * bound) << grown;
    }
    // Up to the bound an answer is whole.
    Result fits;
    DownloadManagerCurl::getInstance().startRequest(urlOf(server.url("stream?bytes=" + std::to_string(bound))),
                                                    recorder(fits), Download::GET, nullptr, nullptr, bound);
    ASSERT_TRUE(pump([&] { return fits.calls > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(Download::Succeeded, fits.state);
    // The bound is inclusive: an answer of exactly 4 MiB succeeds and arrives complete.
    EXPECT_EQ(std::string(bound, 'x'), fits.body());
}

// A program that ends through exit() while https transfers are under way
// (an answer awaited, connections still being made): the TLS library's
// own clean-up, registered when libcurl first set it up, must not run while
// the downloads thread still works through it.
TEST(DownloadManagerExitTest, AProgramEndedByExitWhileTransfersAreUnderWayExitsCleanly)
{
    // In this style googletest starts the test program anew for the child instead of carrying on
    // in a bare fork, which matters because threads of earlier tests may exist by now.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child, which must end itself. Handlers registered with atexit run in reverse
    // order, so the server's stop(), registered before the manager is first used, comes after
    // whatever is registered later. The dispatcher runs completions directly, since nothing pumps
    // a main thread here. There are 101 transfers, one slow and 100 quick; exit code 3 means that
    // fewer than two requests were heard within a minute or that all had ended, so the situation
    // was not reached. A crash at exit is no ExitedWithCode(0) either.
    EXPECT_EXIT(
        {
            // Made before the transfers, so that it stops after them at exit.
            static wstest::TestServer* server = new wstest::TestServer;
            std::atexit([] { server->stop(); });
            VRN::setInternetConnectionProbe([] { return true; });
            DownloadManagerCurl& downloads = DownloadManagerCurl::getInstance();
            downloads.setCAFilePath(wstest::certificates().caFile());
            static std::atomic<int> ended{0};
            const auto count = [](std::shared_ptr<Download>, Download::EState) { ++ended; };
            downloads.setDispatcher([](std::shared_ptr<Download> d, Download::EState state,
                                       Download::Completion completion) { completion(d, state); });
            downloads.startDownload(urlOf(server->url("slow")), count);
            for (int i = 0; i < 100; ++i)
                downloads.startDownload(urlOf(server->url("json")), count);
            // Some answers are in, the others still under way.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (server->requests().size() < 2 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::exit(server->requests().size() >= 2 && ended < 101 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
