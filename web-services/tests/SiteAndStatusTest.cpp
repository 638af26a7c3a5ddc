#include "WebFixture.h"

#include "webservices/InfraStatus.h"
#include "webservices/VRNWebService.h"

#include "testsupport/LogCapture.h"

using namespace VRN;
using wstest::pump;

namespace {

const char* const kVersionAnswer =
    "<?xml version=\"1.0\"?><version_response><result>%RESULT%</result><result_str>OK</result_str>"
    "<client>%CLIENT%</client></version_response>";

std::string versionAnswer(const std::string& result, const std::string& client)
{
    std::string text = kVersionAnswer;
    text.replace(text.find("%RESULT%"), 8, result);
    text.replace(text.find("%CLIENT%"), 8, client);
    return text;
}

class SiteServiceTest : public wstest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        WebServiceSettings::setSiteApiBase(server.host() + "file/");
    }
    boost::system::error_code run(WebService& service)
    {
        boost::system::error_code error;
        bool done = false;
        service.execute([&](WebService*, const boost::system::error_code& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(pump([&] { return done; }));
        return error;
    }
    wstest::TestServer server;
};

TEST_F(SiteServiceTest, LatestVersionIsAskedWithSortedEscapedParameters)
{
    server.addFile("version.php", versionAnswer("0", "3.1.4"), 200, "text/xml");
    auto service = GetAppLatestVersionWebService::create("KV 2", Version(3, 0, 6), "linux", "steam");
    EXPECT_FALSE(run(*service));
    EXPECT_TRUE(service->isSuccessful());
    EXPECT_EQ(Version(3, 1, 4), service->getLatestVersion());
    auto request = server.requests().at(0);
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ("/file/version.php?app=KV%202&channel=steam&platform=linux&v=2&version=3.0.6", request.path);
    EXPECT_FALSE(request.hasHeader("Content-Type"));
}

TEST_F(SiteServiceTest, ResultCodesAndVersions)
{
    struct Case {
        std::string body;
        bool ok;
        Version version;
    };
    const Case cases[] = {
        {versionAnswer("7", "3.1.4"), false, Version(3, 1, 4)},
        {versionAnswer("0", "3.2"), true, Version(3, 2, 0)},
        {"<?xml version=\"1.0\"?><other><result>0</result></other>", false, Version(0, 0, 0)},
        {"<?xml version=\"1.0\"?><version_response><client>1.0.0</client></version_response>", false, Version(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.addFile("version.php", c.body, 200, "text/xml");
        auto service = GetAppLatestVersionWebService::create("kv", Version(1, 0, 0), "linux", "steam");
        auto error = run(*service);
        EXPECT_EQ(c.ok, service->isSuccessful());
        EXPECT_EQ(c.ok, !error);
        if (!c.ok) {
            EXPECT_EQ("Result Error", error.message());
        }
        EXPECT_EQ(c.version, service->getLatestVersion());
    }
}

// A site POST sends a form body with its content type.
class SitePost : public VRNWebService {
public:
    int getMethod() const override { return Download::POST; }
    const std::string& getPath() const override
    {
        static const std::string path = "version.php";
        return path;
    }
    const std::string& getRootKey() const override
    {
        static const std::string key = "version_response";
        return key;
    }
};

TEST_F(SiteServiceTest, PostSendsAFormBody)
{
    server.addFile("version.php", versionAnswer("0", "1.0.0"), 200, "text/xml");
    SitePost post;
    post.setParameter("name", "A&B");
    post.setParameter("id", 7);
    EXPECT_FALSE(run(post));
    auto request = server.requests().at(0);
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("/file/version.php", request.path);
    EXPECT_EQ("application/x-www-form-urlencoded", request.header("Content-Type"));
    EXPECT_EQ("id=7&name=A%26B", request.body);
}

class InfraStatusTest : public wstest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        WebServiceSettings::setStatusPageHost(server.host() + "file/");
        WebServiceSettings::setStatusTestHost("127.0.0.1:" + std::to_string(server.port()));
        NotificationCenter::getInstance().addObserver(this, "InfraStatusChanged",
                                                      [this](void*, const Notification&) { ++posts; });
    }
    void TearDown() override
    {
        NotificationCenter::getInstance().removeObserver(this);
        WebTest::TearDown();
    }
    void fetch(const std::function<void()>& start)
    {
        std::size_t before = server.requests().size();
        start();
        ASSERT_TRUE(pump([&] { return server.requests().size() > before && !manager.getEndpoint()->isRunning(); }));
    }
    void answer(const std::string& indicator, int status = 200)
    {
        server.addFile("status.json",
                       R"({"page":{"url":"https://status.example"},"status":{"indicator":")" + indicator +
                           R"(","description":"Partial outage"}})",
                       status);
    }
    wstest::TestServer server{false}; // the status page is plain HTTP
    StatusManager manager;
    int posts = 0;
};

TEST_F(InfraStatusTest, IndicatorSetsTheLevelAndPostsOnce)
{
    answer("major");
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_EQ(2, manager.getLevel());
    EXPECT_EQ("Partial outage", manager.getDescription());
    EXPECT_EQ("https://status.example", manager.getURL());
    EXPECT_EQ(1, posts);
    EXPECT_EQ("/file/api/v2/status.json", server.requests().back().path);
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_EQ(2, manager.getLevel());
    EXPECT_EQ(1, posts);
}

TEST_F(InfraStatusTest, UnknownIndicatorKeepsTheLevel)
{
    answer("Major");
    testsupport::LogCapture log;
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_EQ(0, manager.getLevel());
    EXPECT_EQ(0, posts);
    EXPECT_TRUE(log.has("StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint indicator is not valid"));
}

TEST_F(InfraStatusTest, FailedFetchesChangeNothing)
{
    answer("minor");
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    ASSERT_EQ(1, manager.getLevel());
    testsupport::LogCapture log;
    server.addFile("status.json", "Service Unavailable", 503, "text/plain");
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_TRUE(log.has("StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint - Response Parse Error "
                        "[Partial outage]"));
    // 200 that is not JSON: no new status either.
    server.addFile("status.json", "<html>", 200, "text/html");
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_EQ(1, manager.getLevel());
    EXPECT_EQ(1, posts);
}

TEST_F(InfraStatusTest, TestPagesByLevelName)
{
    answer("critical");
    fetch([&] { manager.setInfraStatusOverridenBaseAPI("critical"); });
    EXPECT_EQ("/tests/status/critical/api/v2/status.json", server.requests().back().path);
    fetch([&] { manager.resetInfraStatusOverridenBaseAPI(); });
    EXPECT_EQ("/file/api/v2/status.json", server.requests().back().path);
    std::size_t before = server.requests().size();
    manager.setInfraStatusOverridenBaseAPI("bogus");
    EXPECT_FALSE(manager.getEndpoint()->isRunning());
    EXPECT_EQ(before, server.requests().size());
}

// An empty host turns the status page (or its test pages) off: nothing is
// looked up or sent, and the level stays.
TEST_F(InfraStatusTest, AnEmptyHostFetchesNothing)
{
    answer("major");
    testsupport::LogCapture log;
    WebServiceSettings::setStatusPageHost("");
    manager.resetInfraStatusOverridenBaseAPI();
    WebServiceSettings::setStatusTestHost("");
    manager.setInfraStatusOverridenBaseAPI("critical");
    EXPECT_FALSE(manager.getEndpoint()->isRunning());
    EXPECT_EQ("", manager.getEndpoint()->getHost());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(0u, VRN::DownloadManagerCurl::getInstance().liveCount());
    EXPECT_EQ(0, manager.getLevel());
    EXPECT_EQ(0, posts);
    EXPECT_TRUE(log.has("StatusManager - no status page host: the status is not fetched"));
}

TEST_F(InfraStatusTest, OverlappingRequestsStartOneFetch)
{
    answer("none");
    manager.resetInfraStatusOverridenBaseAPI();
    manager.resetInfraStatusOverridenBaseAPI();
    ASSERT_TRUE(pump([&] { return !manager.getEndpoint()->isRunning(); }));
    EXPECT_EQ(1u, server.requests().size());
}

} // namespace
