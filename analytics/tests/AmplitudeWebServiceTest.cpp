/*
 * Checks how analytics events become form posts, first as text and then over the wire. The
 * FormEventText tests call AmplitudeWebService directly and compare the event text, the encoded
 * body and the request settings. The FormUploadTest cases go through the static StatsTracker
 * front: create installs a tracker, a track or send call makes an event, the upload queue posts
 * it, and the fixture's server hands the request back for Python and jq to parse. The tracker and
 * AnalyticsSettings are shared state, so settings are made before create and one tracker is shut
 * down before the next is created.
 */
#include "UploadFixture.h"

#include "analytics/AmplitudeWebService.h"
#include "analytics/StatsTrackerGeneric.h"

#include <cmath>
#include <regex>

using namespace VRN;
using antest::UploadTest;
using wstest::pump;

namespace {

StatsTracker::ApplicationInfo application()
{
    // The third member is the key that ends up as api_key in the body. The version text appears
    // twice in an event, as version_name and as app_version.
    return {"kv", "com.vornhale.kv", "0123456789abcdef0123456789abcdef", "kv", "3.0.6-2456-1afe5fe5", "steam", ""};
}

StatsTracker::DeviceInfo device() { return {"en-US", "1920x1080", "dev-1", "6.1", "windows"}; }

// The event text with its time stamp replaced by T.
std::string withoutTime(const std::string& text)
{
    // The time differs from run to run and cannot be compared. The pattern takes a bare run of
    // digits, so a quoted or negative time would stay in the text and fail the comparison.
    return std::regex_replace(text, std::regex("\"time\":[0-9]+"), "\"time\":T");
}

TEST(FormEventText, MembersInOrderWithoutUserIdOrUserPropertiesWhenEmpty)
{
    auto service = AmplitudeWebService::create(application(), device(), "", 1700000000123, 0);
    service->appendEvent("APP_BOOT", {}, {});
    // The whole text is compared, so the member order and the space after the commas between
    // members count too. With nothing given, user_id and user_properties are left out, while
    // event_properties stays as {}.
    EXPECT_EQ("[{\"device_id\":\"dev-1\", \"version_name\":\"3.0.6-2456-1afe5fe5\", "
              "\"app_version\":\"3.0.6-2456-1afe5fe5\", \"os_version\":\"6.1\", \"os_name\":\"windows\", "
              "\"platform\":\"windows\", \"language\":\"en-US\", \"carrier\":\"not_available\", "
              "\"country\":\"not_available\", \"ip\":\"$remote\", \"session_id\":1700000000123, \"event_id\":0, "
              "\"device_brand\":\"not_available\", \"device_manufacturer\":\"not_available\", "
              "\"device_model\":\"not_available\", \"event_type\":\"APP_BOOT\", \"time\":T, "
              "\"event_properties\":{}}]",
              withoutTime(service->getEventText()));
    EXPECT_EQ("application/x-www-form-urlencoded", service->getHeaders().at("Content-Type"));
}

TEST(FormEventText, UserIdAndPropertiesByType)
{
    auto service = AmplitudeWebService::create(application(), device(), "42", 5, 7);
    StatsProperties properties, user;
    setStatsProperty(properties, "b", true);
    setStatsProperty(properties, "d", "abc");
    properties["e"] = 2.5; // a double: not a handled type
    setStatsProperty(properties, "f", 1.0f / 3.0f);
    setStatsProperty(properties, "i", std::int32_t(-3));
    // 2^40 is 1099511627776, which does not fit in 32 bits, so a narrowed value would show in the
    // text.
    setStatsProperty(properties, "l", std::int64_t(1) << 40);
    // This is above the int32 maximum of 2147483647; read as signed it would come out as
    // -294967296.
    properties["u"] = std::uint32_t(4000000000u);
    setStatsProperty(properties, "z", std::nanf(""));
    setStatsProperty(user, "time_ltd", std::int64_t(90));
    service->appendEvent("TABLE_START", properties, user);
    const std::string text = withoutTime(service->getEventText());
    EXPECT_NE(std::string::npos,
              text.find("\"ip\":\"$remote\", \"user_id\":\"42\", \"session_id\":5, \"event_id\":7, "));
    // The unhandled e is dropped without leaving a gap between d and f, the float is written as
    // 0.333333, and NaN, which JSON cannot express, becomes null.
    EXPECT_NE(std::string::npos,
              text.find("\"event_properties\":{\"b\":true, \"d\":\"abc\", \"f\":0.333333, \"i\":-3, "
                        "\"l\":1099511627776, \"u\":4000000000, \"z\":null}, \"user_properties\":{\"time_ltd\":90}}]"))
        << text;
}

TEST(FormEventText, TheBodyIsTheTwoParametersPercentEncoded)
{
    auto service = AmplitudeWebService::create(application(), device(), "", 1, 0);
    service->appendEvent("HEARTBEAT", {}, {});
    const std::string body = service->buildURL(true).getQuery();
    // Decoded, the event value begins with [{"device_id":"dev-1", and a space: %5B%7B is the
    // opening [{, %22 a quote, %3A a colon and %2C%20 the comma with its space.
    EXPECT_EQ(0u, body.find("api_key=0123456789abcdef0123456789abcdef&event=%5B%7B%22device_id%22%3A%22dev-1%22%2C%20"))
        << body;
    EXPECT_EQ(std::string::npos, body.find_first_of("[]{}\" "));
    EXPECT_EQ("httpapi", service->getPath());
    EXPECT_EQ(Download::POST, service->getMethod());
    EXPECT_TRUE(service->isSecure());
}

// Adds a Python reader for request bodies to the upload fixture, so that the body is judged by a
// parser that shares no code with the encoder being tested.
class FormUploadTest : public UploadTest {
protected:
    void TearDown() override
    {
        // The tracker is static and would outlive the test, so it goes first, before the base
        // fixture is torn down.
        StatsTracker::shutdown();
        UploadTest::TearDown();
    }
    // parse_qs of the body, then Python's JSON reader on "event": one line
    // per argument expression.
    std::string python(const std::string& body, const std::string& expressions) const
    {
        // strict_parsing makes parse_qs raise on a malformed body, and keep_blank_values keeps an
        // empty parameter visible to the assertion on the two names. The comma added after the
        // expressions makes a tuple even of a single one: json.dumps(e) runs as (json.dumps(e),).
        const std::string script = "import sys, json, urllib.parse\n"
                                   "q = urllib.parse.parse_qs(open(sys.argv[1]).read(), keep_blank_values=True, "
                                   "strict_parsing=True)\n"
                                   "assert sorted(q) == ['api_key', 'event'], sorted(q)\n"
                                   "e = json.loads(q['event'][0])\n"
                                   "for x in (" +
                                   expressions + ",): print(x)\n";
        // Standard error is merged into the result, so a Python traceback shows up in the failed
        // comparison.
        return testsupport::runTool(testsupport::python() + " '" + save("check.py", script) + "' '" +
                                    save("body.txt", body) + "' 2>&1");
    }
};

TEST_F(FormUploadTest, AnEventReachesTheServerAsParseQsAndJSONReadThem)
{
    // The server sees the application's key as api_key, not the "key" passed here.
    StatsTrackerGeneric::create(application(), device(), "key");
    StatsTracker::trackUserId("42");
    StatsProperties properties;
    setStatsProperty(properties, "launch_method", "resume");
    // The quote, the backslash and the tab need JSON escapes, which are then percent-encoded; they
    // must come back unchanged once both layers are undone.
    setStatsProperty(properties, "odd", "quote \" back \\ tab \t end");
    StatsTracker::trackEvent("app_boot", properties);
    auto requests = waitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    const auto& r = requests[0];
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/httpapi", r.path);
    EXPECT_EQ("application/x-www-form-urlencoded", r.header("Content-Type"));
    // One printed line per expression, in the order asked. The name went in as app_boot and
    // arrives in capitals; environment was not set by this test and comes from the header
    // properties.
    EXPECT_EQ("0123456789abcdef0123456789abcdef\n"
              "APP_BOOT\n42\n0\nresume\nprod\nquote \" back \\ tab \t end\nTrue\nTrue\n",
              python(r.body, "q['api_key'][0], e[0]['event_type'], e[0]['user_id'], e[0]['event_id'], "
                             "e[0]['event_properties']['launch_method'], e[0]['event_properties']['environment'], "
                             "e[0]['event_properties']['odd'], "
                             "isinstance(e[0]['user_properties']['time_ltd'], int), len(e) == 1"));
    // jq reads the same event text.
    const std::string event = python(r.body, "json.dumps(e)");
    EXPECT_EQ("APP_BOOT|not_applicable", jq(".[0] | [.event_type, .event_properties.playfab_id] | join(\"|\")", event));
    auto* tracker = static_cast<StatsTrackerGeneric*>(StatsTracker::getInstance());
    // The server can hold the request before the client has handled the reply, so the count is
    // waited for.
    ASSERT_TRUE(pump([&] { return tracker->uploadQueue().sentCount() == 1; }));
}

TEST_F(FormUploadTest, EventsAreNumberedFromZeroInOrder)
{
    StatsTrackerGeneric::create(application(), device(), "key");
    StatsTracker::sendHeartbeatStat();
    StatsTracker::sendAppBootStat("resume");
    auto requests = waitForRequests(2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("0\nHEARTBEAT\n", python(requests[0].body, "e[0]['event_id'], e[0]['event_type']"));
    EXPECT_EQ("1\nAPP_BOOT\n", python(requests[1].body, "e[0]['event_id'], e[0]['event_type']"));
}

// The placeholder key or none: no event is made into an upload; the key a
// deployment sets turns the uploads on.
TEST_F(FormUploadTest, NothingLeavesWithoutADeploymentKey)
{
    // The first pass below depends on this: with a real key as the default it would make an
    // upload.
    ASSERT_TRUE(AnalyticsSettings::isPlaceholderKey(AnalyticsSettings::apiKey()));
    for (const std::string& key : {AnalyticsSettings::apiKey(), std::string()}) {
        SCOPED_TRACE("key \"" + key + "\"");
        auto info = application();
        info.analyticsKey = key;
        StatsTrackerGeneric::create(info, device(), key);
        auto* tracker = static_cast<StatsTrackerGeneric*>(StatsTracker::getInstance());
        EXPECT_FALSE(tracker->sendEvent("app_boot", {}));
        StatsTracker::sendHeartbeatStat();
        // Both events are counted, the direct one and the heartbeat, although neither became an
        // upload.
        EXPECT_EQ(2, tracker->getEventCount());
        EXPECT_EQ(0u, tracker->uploadQueue().pendingCount());
        EXPECT_EQ(0u, tracker->uploadQueue().sentCount() + tracker->uploadQueue().failedAttempts());
        // Ends this pass's tracker, so that the next create finds none installed.
        StatsTracker::shutdown();
    }
    AnalyticsSettings::setApiKey("fedcba9876543210fedcba9876543210");
    auto info = application();
    info.analyticsKey = AnalyticsSettings::apiKey();
    StatsTrackerGeneric::create(info, device(), info.analyticsKey);
    StatsTracker::sendHeartbeatStat();
    auto requests = waitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("fedcba9876543210fedcba9876543210\n", python(requests[0].body, "q['api_key'][0]"));
}

// An empty host turns analytics off: even a deployment's key makes no upload.
TEST_F(FormUploadTest, NothingLeavesWithoutAHost)
{
    AnalyticsSettings::setApiKey("fedcba9876543210fedcba9876543210");
    // The key is one that uploads in the test above, so the empty host alone accounts for the
    // missing upload.
    AnalyticsSettings::setHost("");
    auto info = application();
    info.analyticsKey = AnalyticsSettings::apiKey();
    StatsTrackerGeneric::create(info, device(), info.analyticsKey);
    auto* tracker = static_cast<StatsTrackerGeneric*>(StatsTracker::getInstance());
    EXPECT_FALSE(tracker->sendEvent("app_boot", {}));
    StatsTracker::sendHeartbeatStat();
    EXPECT_EQ(0u, tracker->uploadQueue().pendingCount());
    EXPECT_EQ(0u, tracker->uploadQueue().sentCount() + tracker->uploadQueue().failedAttempts());
    EXPECT_TRUE(server.requests().empty());
    StatsTracker::shutdown();
}

TEST_F(FormUploadTest, AFailedUploadIsKeptAndSentLater)
{
    // Uploads now go to file/httpapi on the test server, which answers with what addFile
    // registered as httpapi: 502 at first, 200 later.
    VRN::AnalyticsSettings::setHost(server.host() + "file/");
    VRN::AnalyticsSettings::setRetryDelay(std::chrono::milliseconds(300));
    server.addFile("httpapi", "down", 502);
    StatsTrackerGeneric::create(application(), device(), "key");
    StatsTracker::sendHeartbeatStat();
    auto* tracker = static_cast<StatsTrackerGeneric*>(StatsTracker::getInstance());
    auto& queue = tracker->uploadQueue();
    // At least one, because a retry may also have failed by the time the count is looked at.
    ASSERT_TRUE(pump([&] { return queue.failedAttempts() >= 1; }));
    EXPECT_EQ(0u, queue.sentCount());
    server.addFile("httpapi", "ok", 200);
    ASSERT_TRUE(pump([&] { return queue.sentCount() == 1; }));
    auto requests = server.requests();
    // The retry sends the kept body with its event_id and time; an event built anew could carry a
    // later time stamp.
    EXPECT_EQ(requests.front().body, requests.back().body);
}

} // namespace
