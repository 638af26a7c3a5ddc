/*
 * Runs Pack::AmplitudeREST against a test server and checks both the JSON it posts and what its
 * upload queue does when it is offline, full, without a key or refused. encode() gives the body
 * without sending it, pack() queues an event, and pump() waits until the queue's counters meet a
 * condition, as uploads run in the background. Bodies are read mainly through jq, which compares
 * parsed members instead of raw text. Key, host and retry delay are global settings shared by all
 * packs.
 */
#include "UploadFixture.h"

#include "analytics/AmplitudeREST.h"

#include "testsupport/LogCapture.h"

#include <cmath>

using namespace Tracking;
using antest::UploadTest;
using wstest::pump;

namespace {

// Uses a Tracker of its own, not the shared instance, so the header holds just what initialize()
// sets: the non-unity SDK version and the $remote address.
HeaderRecord initializedHeader()
{
    Tracker tracker;
    tracker.initialize();
    return tracker.header;
}

class JSONUploadTest : public UploadTest {
protected:
    std::string encode(const Event& event) { return pack.encode(event); }
    // Built before SetUp() runs. FailingUploadTest sets its host there, so it depends on the host
    // being read later than this.
    Pack::AmplitudeREST pack{"0123456789abcdef0123456789abcdef"};
};

// Builds the event the way Tracker::_send does, but without beginEvent, so no event number, type
// or local time is stamped on the header.
TEST_F(JSONUploadTest, OneEventIsPostedAsExactlyItsJSONText)
{
    pack.open();
    Tracker tracker;
    tracker.initialize();
    tracker.header.get<Header::device_id_field>() = "dev";
    tracker.events.get<Match::match_session_id_field>() = "4711";
    tracker.events.get<Match::mode_field>() = Mode::online;
    tracker.events.get<Match::is_online_field>() = FlagYes;
    MatchStartEvent event;
    event.header = tracker.header;
    event.group.fill_from(tracker.events);
    const std::string expected = encode(event);
    pack.pack(event);
    auto requests = waitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    const auto& r = requests[0];
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/2/httpapi", r.path);
    EXPECT_EQ("application/json", r.header("Content-Type"));
    EXPECT_EQ("*/*", r.header("Accept"));
    // The same text but for the time stamp taken when it was encoded.
    EXPECT_EQ(jq("del(.events[0].time)", expected), jq("del(.events[0].time)", r.body));
    // Position 0 means that the body starts with this text, which fixes the order and spelling of
    // the envelope as well.
    EXPECT_EQ(0u, r.body.find("{\"api_key\":\"0123456789abcdef0123456789abcdef\",\"min_id_length\":1,\"events\":[{"));
    EXPECT_EQ("[\"api_key\",\"min_id_length\",\"events\"]", jq("keys_unsorted", r.body));
    EXPECT_EQ("1", jq(".events | length", r.body));
    EXPECT_EQ("dev|4711|online|true", jq(".events[0] | [.device_id, .event_properties.match_session_id, "
                                         ".event_properties.mode, .event_properties.is_online] | join(\"|\")",
                                         r.body));
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().sentCount() == 1; }));
}

// Fields left at their defaults are missing, apart from the members listed here: app_version and
// dlc_owned appear though empty. The one ip_address field is sent as both ip and ip_address, which
// is why $remote comes twice.
TEST_F(JSONUploadTest, ADefaultHeaderGivesOnlyTheFixedMembers)
{
    HeartbeatEvent event;
    event.header = initializedHeader();
    const std::string body = encode(event);
    EXPECT_EQ("[\"time\",\"ip\",\"app_version\",\"ip_address\",\"user_properties\",\"event_properties\"]",
              jq(".events[0] | keys_unsorted", body));
    EXPECT_EQ("{\"unity_sdk_version\":\"non-unity\"}", jq(".events[0].event_properties", body));
    EXPECT_EQ("{\"dlc_owned\":\"\"}", jq(".events[0].user_properties", body));
    EXPECT_EQ("$remote|$remote|", jq(".events[0] | [.ip, .ip_address, .app_version] | join(\"|\")", body));
    EXPECT_EQ("number", jq(".events[0].time | type", body));
}

TEST_F(JSONUploadTest, FieldsGoToTheirPlacesWithTheirEncodings)
{
    AppBootEvent boot;
    boot.header = initializedHeader();
    // Needs more than 32 bits, so a narrowed session id would show.
    boot.header.get<Header::session_id_field>() = 1700000000123;
    // Expected twice below, as app_version and as version_name, while the build number goes under
    // event_properties.
    boot.header.get<Header::version_name_field>() = "3.0.6-2456-1afe5fe5";
    boot.header.get<Header::version_build_number_field>() = "2456";
    boot.header.get<Header::os_name_field>() = Platform::windows;
    boot.header.get<Header::karma_field>() = 12;
    boot.header.get<Header::dlc_owned_field>() = {"b", "a", "C"};
    boot.group.get<AppBoot::launch_method_field>() = LaunchMethod::boot;
    const std::string body = encode(boot);
    struct Case {
        std::string filter, expected;
    };
    const std::vector<Case> cases = {
        {".events[0].session_id", "1700000000123"},
        {".events[0].app_version", "3.0.6-2456-1afe5fe5"},
        {".events[0].version_name", "3.0.6-2456-1afe5fe5"},
        {".events[0].os_name", "windows"},
        {".events[0].event_properties.version_build_number", "2456"},
        {".events[0].event_properties.karma", "12"},
        {".events[0].event_properties.launch_method", "boot"},
        {".events[0].user_properties.dlc_owned", "C,a,b"},
        {".events[0] | has(\"event_id\")", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, jq(c.filter, body)) << c.filter;

    // The same event again with the method unset: the member has to disappear, not stay as an
    // empty text.
    boot.group.get<AppBoot::launch_method_field>() = LaunchMethod::unset;
    EXPECT_EQ("false", jq(".events[0].event_properties | has(\"launch_method\")", encode(boot)));

    // is_private is set to no and has to arrive as false, while the untouched is_ranked has to be
    // missing: an explicit no and a value that was not set are told apart.
    MatchStopEvent stop;
    stop.group.get<Match::is_online_field>() = FlagYes;
    stop.group.get<Match::is_private_field>() = FlagNo;
    stop.group.get<Match::time_active_sec_field>() = 12.5f;
    const std::string stopBody = encode(stop);
    // tostring writes a missing member as null, so the empty end of the expected text shows that
    // match_session_id is present and empty. turn_count and end_reason are reported though nothing
    // here set them.
    EXPECT_EQ("true|false|false|12.5|0|match_completed|",
              jq(".events[0].event_properties | [.is_online, .is_private, has(\"is_ranked\"), .time_active_sec, "
                 ".turn_count, .end_reason, .match_session_id] | map(tostring) | join(\"|\")",
                 stopBody));
    EXPECT_EQ("false", jq(".events[0].event_properties | has(\"player_result\")", stopBody));
}

// Each value strains the encoder in its own way: quote, backslash, line break, tab and control
// character, invalid bytes, and a number JSON has no form for, which is expected as null. The two
// bad bytes have to become two replacement characters. Python's parser has to accept the same body
// that jq reads.
TEST_F(JSONUploadTest, HostileTextsAndNumbersStillMakeValidJSON)
{
    MatchStopEvent event;
    event.header.get<Header::device_id_field>() = "q\"b\\s\nl\tt\x01";
    event.header.get<Header::user_id_field>() = std::string("bad \xff\xfe utf8");
    event.group.get<Match::time_active_sec_field>() = std::nanf("");
    event.group.get<Match::activated_dlc_field>() = {"x\"y"};
    const std::string body = encode(event);
    const std::string file = save("hostile.json", body);
    EXPECT_EQ(0, testsupport::runCommand(testsupport::python() +
                                         " -c 'import json,sys; json.load(open(sys.argv[1]))' '" + file + "'"));
    EXPECT_EQ("q\"b\\s\nl\tt\x01", jq(".events[0].device_id", body));
    EXPECT_EQ("bad \xEF\xBF\xBD\xEF\xBF\xBD utf8", jq(".events[0].user_id", body));
    EXPECT_EQ("null", jq(".events[0].event_properties.time_active_sec", body));
    EXPECT_EQ("x\"y", jq(".events[0].event_properties.activated_dlc", body));
}

TEST_F(JSONUploadTest, NothingIsSentBeforeOpenOrAfterClose)
{
    wstest::online() = false; // anything queued would stay visible
    pack.pack(HeartbeatEvent());
    EXPECT_EQ(0u, pack.uploadQueue().pendingCount());
    pack.open();
    pack.pack(HeartbeatEvent());
    EXPECT_EQ(1u, pack.uploadQueue().pendingCount());
    // The count stays at 1 from here on: closing keeps the event queued before, and the one packed
    // afterwards is not added.
    pack.close();
    pack.pack(HeartbeatEvent());
    EXPECT_EQ(1u, pack.uploadQueue().pendingCount());
}

TEST_F(JSONUploadTest, AFullQueueRefusesTheNextEventAndSendsTheRestWhenOnline)
{
    wstest::online() = false;
    pack.open();
    testsupport::LogCapture log;
    // One more than the queue takes: 1000 stay pending and the last is refused, which logs the
    // message once.
    for (int i = 0; i < 1001; ++i)
        pack.pack(HeartbeatEvent());
    EXPECT_EQ(1000u, pack.uploadQueue().pendingCount());
    EXPECT_EQ(1, log.count("WebServicesStreamer::push - queue max size reached - push is ignored"));
    // Taken before going online, so the measured span includes the whole run of uploads. The bound
    // of 950 ms leaves 50 ms of slack below the expected 1000.
    const auto online = std::chrono::steady_clock::now();
    wstest::online() = true;
    // At most five starts a second: six uploads take five gaps of 200 ms.
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().sentCount() >= 6; }));
    EXPECT_GE(std::chrono::steady_clock::now() - online, std::chrono::milliseconds(950));
}

// The placeholder key or none: nothing is queued or sent; the key a
// deployment sets turns the uploads on.
TEST_F(UploadTest, NothingLeavesWithoutADeploymentKey)
{
    ASSERT_TRUE(VRN::AnalyticsSettings::isPlaceholderKey(VRN::AnalyticsSettings::apiKey()));
    // Kept alive to the end, so that an upload started late by one of them would still show in the
    // counters checked last.
    std::vector<std::unique_ptr<Pack::AmplitudeREST>> unkeyed;
    for (const std::string& key : {VRN::AnalyticsSettings::apiKey(), std::string()}) {
        unkeyed.push_back(std::make_unique<Pack::AmplitudeREST>(key));
        unkeyed.back()->open();
        unkeyed.back()->pack(HeartbeatEvent());
        EXPECT_EQ(0u, unkeyed.back()->uploadQueue().pendingCount()) << "key \"" << key << "\"";
    }
    VRN::AnalyticsSettings::setApiKey("fedcba9876543210fedcba9876543210");
    Pack::AmplitudeREST keyed(VRN::AnalyticsSettings::apiKey());
    keyed.open();
    keyed.pack(HeartbeatEvent());
    ASSERT_TRUE(pump([&] { return keyed.uploadQueue().sentCount() == 1; }));
    const auto requests = server.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("fedcba9876543210fedcba9876543210", jq(".api_key", requests[0].body));
    for (const auto& pack : unkeyed)
        EXPECT_EQ(0u, pack->uploadQueue().sentCount() + pack->uploadQueue().failedAttempts());
}

// An empty host turns analytics off: even a deployment's key queues nothing.
TEST_F(UploadTest, NothingLeavesWithoutAHost)
{
    VRN::AnalyticsSettings::setApiKey("fedcba9876543210fedcba9876543210");
    VRN::AnalyticsSettings::setHost("");
    Pack::AmplitudeREST pack(VRN::AnalyticsSettings::apiKey());
    pack.open();
    pack.pack(HeartbeatEvent());
    EXPECT_EQ(0u, pack.uploadQueue().pendingCount());
    // An empty queue alone could also mean that the event had already gone out, so sent and failed
    // attempts have to be 0 too.
    EXPECT_EQ(0u, pack.uploadQueue().sentCount() + pack.uploadQueue().failedAttempts());
    EXPECT_TRUE(server.requests().empty());
}

TEST(AnalyticsSettingsTest, PlaceholderKeys)
{
    for (const char* key : {"", "0", "00000000000000000000000000000000"})
        EXPECT_TRUE(VRN::AnalyticsSettings::isPlaceholderKey(key)) << key;
    // Blanks are not trimmed: a single space counts as a key.
    for (const char* key : {"fedcba9876543210fedcba9876543210", "00000000000000000000000000000001", " "})
        EXPECT_FALSE(VRN::AnalyticsSettings::isPlaceholderKey(key)) << key;
}

TEST(AnalyticsSettingsTest, DefaultsAreTheProductionHostAndAPlaceholderKey)
{
    // Values other than the defaults are set first, so the checks show that reset() really puts
    // the defaults back.
    VRN::AnalyticsSettings::setApiKey("x");
    VRN::AnalyticsSettings::setHost("127.0.0.1:1/");
    VRN::AnalyticsSettings::reset();
    const std::string key = VRN::AnalyticsSettings::apiKey();
    EXPECT_EQ(32u, key.size());
    EXPECT_EQ(std::string::npos, key.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ("api.amplitude.com/", VRN::AnalyticsSettings::host());
    EXPECT_EQ(std::chrono::seconds(30), VRN::AnalyticsSettings::retryDelay());
    VRN::AnalyticsSettings::setApiKey("fedcba9876543210fedcba9876543210");
    EXPECT_EQ("fedcba9876543210fedcba9876543210", VRN::AnalyticsSettings::apiKey());
    // This test has no fixture, so it clears the key it set by itself.
    VRN::AnalyticsSettings::reset();
}

// The collection service answers with a fixture: its status decides.
class FailingUploadTest : public JSONUploadTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so that its settings are replaced here and not the other way
        // round. The added file/ makes the request path /file/2/httpapi, where the server answers
        // with what answer() stored.
        JSONUploadTest::SetUp();
        VRN::AnalyticsSettings::setHost(server.host() + "file/");
        VRN::AnalyticsSettings::setRetryDelay(std::chrono::milliseconds(300));
    }
    void answer(int status, const std::string& body = "{}") const { server.addFile("httpapi", body, status); }
    // A status file the server cannot read: it drops the connection unanswered.
    void dropConnections() const { testsupport::writeFile(server.fixtureDir() + "/httpapi.status", "x"); }
};

TEST_F(FailingUploadTest, AnHTTPErrorKeepsTheEventUntilItIsTaken)
{
    answer(503);
    pack.open();
    pack.pack(HeartbeatEvent());
    // Two failures mean the first attempt and one retry. However often it fails, the event counts
    // once in pendingCount.
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().failedAttempts() >= 2; }));
    EXPECT_EQ(0u, pack.uploadQueue().sentCount());
    EXPECT_EQ(1u, pack.uploadQueue().pendingCount());
    answer(200);
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().sentCount() == 1; }));
    EXPECT_EQ(0u, pack.uploadQueue().pendingCount());
    auto requests = server.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ("/file/2/httpapi", requests.back().path);
    // A retry sends the text encoded the first time, time stamp included.
    EXPECT_EQ(requests.front().body, requests.back().body);
}

TEST_F(FailingUploadTest, ARefusingServerIsAskedLessAndLessOften)
{
    VRN::AnalyticsSettings::setRetryDelay(std::chrono::milliseconds(400));
    answer(503);
    pack.open();
    pack.pack(HeartbeatEvent());
    auto& queue = pack.uploadQueue();
    ASSERT_TRUE(pump([&] { return queue.failedAttempts() >= 1; }));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump([&] { return queue.failedAttempts() >= 4; }));
    // Waits of 400, 800 and 1600 ms; a fixed delay would retry after 1200.
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(2500));
    EXPECT_EQ(0u, queue.sentCount());
}

TEST_F(FailingUploadTest, ADroppedConnectionKeepsTheEventToo)
{
    testsupport::LogCapture log;
    answer(200);
    // Comes after answer(200) because it spoils the status file; the answer(200) further down
    // makes the server respond again.
    dropConnections();
    pack.open();
    pack.pack(HeartbeatEvent());
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().failedAttempts() >= 1; }));
    EXPECT_TRUE(log.has("WebServicesStreamer::processNextAvailableWebService() - execute failed: "));
    EXPECT_TRUE(log.has("AnalyticsUploadQueue - upload failed, kept for a later try: "));
    answer(200);
    ASSERT_TRUE(pump([&] { return pack.uploadQueue().sentCount() == 1; }));
}

TEST_F(FailingUploadTest, AnyAnswerIsSurvivedAndOnlySuccessCountsAsSent)
{
    VRN::AnalyticsSettings::setRetryDelay(std::chrono::minutes(10)); // failures stay held
    struct Case {
        int status;
        std::string body;
        bool sent;
    };
    // The explicit length of 10 keeps the zero byte and what follows it, which a plain literal
    // would cut off. Bodies that are not JSON still count as sent with a 2xx status, because
    // processResponse looks at the status alone.
    const std::vector<Case> cases = {
        {200, std::string("\xff\xfe\0garbage", 10), true},
        {202, "", true},
        {200, std::string(200000, '{'), true},
        {301, "moved without a location", false},
        {404, "missing", false},
        {429, "slow down", false},
        {500, "<html>oops</html>", false},
    };
    for (const auto& c : cases) {
        answer(c.status, c.body);
        // A new pack for each case starts its counters at 0 and leaves behind the failures held by
        // earlier cases.
        Pack::AmplitudeREST fresh("0123456789abcdef0123456789abcdef");
        fresh.open();
        fresh.pack(HeartbeatEvent());
        auto& queue = fresh.uploadQueue();
        // Either counter ends the wait, so a wrong outcome fails in the checks below and not by
        // running out of time.
        ASSERT_TRUE(pump([&] { return queue.sentCount() + queue.failedAttempts() > 0; })) << c.status;
        EXPECT_EQ(c.sent ? 1u : 0u, queue.sentCount()) << c.status;
        EXPECT_EQ(c.sent ? 0u : 1u, queue.heldCount()) << c.status;
    }
}

} // namespace
