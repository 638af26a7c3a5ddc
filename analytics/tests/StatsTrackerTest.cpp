/*
 * Tests the static StatsTracker front with a recording tracker in place of one that uploads. init
 * takes ownership of the tracker; trackEvent and the send calls then merge header and caller
 * properties, set the user properties and pass the event to sendEvent, which stores it in the
 * fixture's vector. Caches and stored lifetime counters need the cache file given to setupCaches,
 * here a JSON file in a temporary folder. The installed tracker is static, so the fixture shuts it
 * down after each test.
 */
#include "analytics/PartnerSessionManager.h"
#include "analytics/StatsTracker.h"

#include "VRN/TrackerCacheFileManager.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <fstream>

#include <regex>
#include <set>

using namespace VRN;

namespace {

// One event as the tracker received it: the name already in capitals, the merged properties, and
// the user properties in force at that moment.
struct Sent {
    std::string name;
    StatsProperties properties;
    StatsProperties user;
};

// Records what the static front hands to the installed tracker.
class RecordingTracker : public StatsTracker {
public:
    // Holds a reference, so the vector must outlive the tracker, which the static front owns and
    // destroys.
    explicit RecordingTracker(std::vector<Sent>& sent) : _sent(sent) {}
    void startSession(const std::string& key) override { session = key; }
    void endSession() override { ended = true; }
    bool sendEvent(const std::string& name, const StatsProperties& properties) override
    {
        // The user properties arrive through a separate call, so the event gets those set last;
        // the front has to set them before it sends.
        _sent.push_back({name, properties, _user});
        return true;
    }
    void setUserProperties(const StatsProperties& properties) override { _user = properties; }
    void setUserId(const std::string& id) override { userId = id; }
    std::string session, userId;
    bool ended = false;

private:
    std::vector<Sent>& _sent;
    StatsProperties _user;
};

// any_cast wants the exact stored type: asking for int32 where an int64 is held throws. A lookup
// therefore checks the type along with the value, and a missing key fails the test with its name.
template <class T>
T value(const StatsProperties& map, const std::string& key)
{
    auto it = map.find(key);
    if (it == map.end())
        throw std::runtime_error("no property " + key);
    return boost::any_cast<T>(it->second);
}

// The cache as a plain JSON file; the program's own store is the engine's.
class PlainCacheFile : public TrackerCacheFileManager {
public:
    void restore() override
    {
        // Cleared first, so that a file that does not exist yet leaves an empty cache and not the
        // former content.
        _cache.clear();
        std::ifstream in(_filePath);
        if (in)
            boost::property_tree::read_json(in, _cache);
    }
    void flush() override
    {
        std::ofstream out(_filePath);
        // write_json puts the values in quotes, numbers too; get<T> converts them back from text
        // when they are read.
        boost::property_tree::write_json(out, _cache);
    }
};

class StatsTrackerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the vector that the tracker refers to and the
    // folder that shutdown may write to still exist.
    void TearDown() override { StatsTracker::shutdown(); }
    RecordingTracker* install()
    {
        auto tracker = std::make_unique<RecordingTracker>(sent);
        // Taken before the move, since the unique_ptr is empty afterwards. The pointer is valid
        // until shutdown.
        auto* raw = tracker.get();
        StatsTracker::init(std::move(tracker), "the key");
        return raw;
    }
    // Without a text the file on disk is left as it is, so a later call gives a second object that
    // reads what an earlier one wrote.
    std::shared_ptr<TrackerCacheFileManager> cacheFile(const std::string& json = "")
    {
        if (!json.empty())
            testsupport::writeFile(dir.file("TrackerCache.json"), json);
        auto file = std::make_shared<PlainCacheFile>();
        file->setFilePath(dir.file("TrackerCache.json"));
        return file;
    }
    std::vector<Sent> sent;
    testsupport::TempDir dir;
};

TEST_F(StatsTrackerTest, WithoutATrackerNothingHappensAndNothingIsLogged)
{
    testsupport::LogCapture log;
    // These calls come before any install, so each has to cope with there being no tracker.
    StatsTracker::trackEvent("heartbeat", {});
    StatsTracker::trackUserId("1");
    StatsTracker::sendTableStart(5, "l", "create", {});
    StatsTracker::setupCaches(cacheFile());
    StatsTracker::pauseCaches();
    StatsTracker::shutdown();
    EXPECT_EQ(nullptr, StatsTracker::getCache("match"));
    EXPECT_EQ(0, log.count("", "StatsTracker"));
    EXPECT_TRUE(sent.empty());
}

TEST_F(StatsTrackerTest, InitInstallsOnceAndStartsTheSession)
{
    testsupport::LogCapture log;
    auto* first = install();
    EXPECT_EQ("the key", first->session);
    EXPECT_TRUE(log.has("StatsTracker - Init", "StatsTracker"));
    std::vector<Sent> other;
    // The second tracker is not installed and its session is not started: the instance stays the
    // first one and the log line appears once.
    StatsTracker::init(std::make_unique<RecordingTracker>(other), "again");
    EXPECT_EQ(first, StatsTracker::getInstance());
    EXPECT_EQ(1, log.count("StatsTracker - Init"));
}

TEST_F(StatsTrackerTest, EventsCarryHeaderPropertiesUnderTheCallersValues)
{
    install();
    testsupport::LogCapture log;
    StatsProperties properties;
    // A header property has the same name; the caller's value must win in the event.
    setStatsProperty(properties, "connection_type", "mine");
    setStatsProperty(properties, "n", 3);
    StatsTracker::trackEvent("app_boot", properties);
    ASSERT_EQ(1u, sent.size());
    // A copy, because the second event below grows the vector and could leave a reference
    // dangling, and p is read again after it.
    const StatsProperties p = sent[0].properties;
    EXPECT_EQ("APP_BOOT", sent[0].name);
    EXPECT_EQ("mine", value<std::string>(p, "connection_type"));
    // The merge works on the event's own properties; the shared header map keeps its value.
    EXPECT_EQ("not_available",
              value<std::string>(StatsTracker::getInstance()->getHeaderProperties(), "connection_type"));
    EXPECT_EQ("not_applicable", value<std::string>(p, "playfab_id"));
    EXPECT_EQ("prod", value<std::string>(p, "environment"));
    EXPECT_FALSE(value<bool>(p, "is_trial"));
    EXPECT_EQ("non-unity", value<std::string>(p, "unity_sdk_version"));
    EXPECT_EQ(3, value<std::int32_t>(p, "n"));
    EXPECT_GE(value<std::int32_t>(p, "time_session"), 0);
    EXPECT_EQ(0, value<std::int32_t>(p, "time_session_gameplay"));
    // A version 4 UUID in lower case, with the fixed 4 and one of 8, 9, a or b in their places,
    // followed directly by one or more digits.
    EXPECT_TRUE(
        std::regex_match(value<std::string>(p, "app_boot_session_id"),
                         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}[0-9]+")));
    EXPECT_GE(value<std::int64_t>(sent[0].user, "time_ltd"), 0);
    EXPECT_EQ(0, value<std::int64_t>(sent[0].user, "time_ltd_gameplay"));
    // The line shows the name as the caller wrote it and the caller's properties alone, with a
    // letter for the type; the header properties are logged on a line of their own.
    EXPECT_TRUE(log.has("StatsTracker - Send event: app_boot -  [connection_type:(s)mine] [n:(i)3]", "StatsTracker"));
    EXPECT_TRUE(log.has("StatsTracker - Header properties:  [app_boot_session_id:(s)", "StatsTracker"));

    StatsTracker::trackEvent("heartbeat", {});
    // The id belongs to the run of the program and not to the event, so it is the same in both.
    EXPECT_EQ(value<std::string>(p, "app_boot_session_id"),
              value<std::string>(sent[1].properties, "app_boot_session_id"));
}

TEST_F(StatsTrackerTest, DescriptionsSkipUnhandledTypesWithAnError)
{
    testsupport::LogCapture log;
    StatsProperties properties;
    setStatsProperty(properties, "a", 1.5f);
    properties["b"] = 2.5; // double
    setStatsProperty(properties, "c", true);
    properties["d"] = std::uint32_t(7);
    // The double b is skipped and the others still appear; a uint32 has the same (i) mark as an
    // int32.
    EXPECT_EQ(" [a:(f)1.5] [c:(b)true] [d:(i)7]", StatsTracker::describe(properties));
    bool found = false;
    for (const auto& line : log.lines())
        if (line.text.find("StatsTracker - Unhandled property b of type ") == 0) {
            found = true;
            EXPECT_EQ(boost::log::trivial::error, line.severity);
            EXPECT_NE(std::string::npos, line.text.find(" -> only bool | int32 | float | string"));
        }
    EXPECT_TRUE(found);
}

TEST_F(StatsTrackerTest, UserIdsAndShutdown)
{
    auto* tracker = install();
    testsupport::LogCapture log;
    StatsTracker::trackUserId("42");
    StatsTracker::setUserFirstPartyId("steam-7");
    EXPECT_EQ("42", tracker->userId);
    EXPECT_EQ("steam-7", tracker->getUserFirstPartyId());
    EXPECT_TRUE(log.has("StatsTracker - Set user id: 42"));
    EXPECT_TRUE(log.has("StatsTracker - Set user first party id: steam-7"));
    // The front destroys the tracker here, so the tracker pointer must not be used after this
    // line.
    StatsTracker::shutdown();
    EXPECT_EQ(nullptr, StatsTracker::getInstance());
    EXPECT_TRUE(log.has("StatsTracker - Shutdown"));
    StatsTracker::trackEvent("heartbeat", {});
    EXPECT_TRUE(sent.empty());
}

TEST_F(StatsTrackerTest, CachesAreRegisteredOnceAndLearnPausedTime)
{
    install();
    StatsTracker::setupCaches(cacheFile());
    auto* tutorial = dynamic_cast<TutorialStepEventCacheData*>(StatsTracker::getCache("tutorial_step"));
    auto* match = StatsTracker::getCache("match");
    ASSERT_NE(nullptr, tutorial);
    ASSERT_NE(nullptr, dynamic_cast<MatchEventCacheData*>(match));
    // The key is taken, so the new cache is not registered and pointers to the first one stay
    // valid.
    StatsTracker::addCache("match", std::make_unique<TutorialStepEventCacheData>());
    EXPECT_EQ(match, StatsTracker::getCache("match"));
    EXPECT_EQ(nullptr, StatsTracker::getCache("other"));

    StatsTracker::pauseCaches();
    // The pause start is a time while paused and 0 otherwise. The bound of 5 seconds below leaves
    // room for a slow machine.
    EXPECT_GT(tutorial->getPauseStart(), 0);
    StatsTracker::resumeCaches();
    EXPECT_EQ(0, tutorial->getPauseStart());
    EXPECT_GE(tutorial->getPausedSeconds(), 0);
    EXPECT_LE(tutorial->getPausedSeconds(), 5);

    TutorialStepEventCacheData never;
    // The pause start is still 0, so the time added is now minus 0, which is more than 1600000000
    // seconds.
    never.resume(); // never paused: the whole time since 1970
    EXPECT_GT(never.getPausedSeconds(), 1600000000);
}

TEST_F(StatsTrackerTest, AbGroupIsStableAndWithinTheCount)
{
    auto* tracker = install();
    auto file = cacheFile();
    StatsTracker::setupCaches(file);
    std::set<std::int32_t> groups;
    // 200 different ids, so that both groups turn up; the group numbers start at 1, and the count
    // is 2 until it is set.
    for (int i = 0; i < 200; ++i) {
        const std::string id = "device-" + std::to_string(i);
        const std::int32_t group = tracker->computeAbGroup(id);
        EXPECT_EQ(group, tracker->computeAbGroup(id));
        EXPECT_TRUE(group == 1 || group == 2) << group;
        groups.insert(group);
    }
    EXPECT_EQ(2u, groups.size());
    StatsTracker::setAbGroupCount(5);
    EXPECT_EQ(tracker->computeAbGroup("same"), tracker->computeAbGroup("same"));
    // The group of the last id is also kept in the cache as text. It was already computed on the
    // line above, so the order in which the two arguments are evaluated does not matter.
    EXPECT_EQ(std::to_string(tracker->computeAbGroup("same")), file->getCache().get<std::string>("ab_test_group"));
    // A count of 0 has no groups to choose from and gives group 1.
    StatsTracker::setAbGroupCount(0);
    EXPECT_EQ(1, tracker->computeAbGroup("same"));
}

TEST_F(StatsTrackerTest, HeaderPropertiesGainTheRecordsAndTheGroupOnlyWithACacheFile)
{
    install();
    StatsTracker::ApplicationInfo application{"p", "b", "k", "p", "v", "steam", ""};
    StatsTracker::DeviceInfo device{"en-US", "800x600", "dev", "6.1", "windows"};
    StatsTracker::updateHeaderProperties(application, device);
    // A reference to the tracker's own map, so the second update below is seen through it without
    // asking again.
    const auto& header = StatsTracker::getInstance()->getHeaderProperties();
    EXPECT_EQ("800x600", value<std::string>(header, "screen_resolution"));
    EXPECT_EQ("steam", value<std::string>(header, "first_party"));
    // An empty member is still added, with an empty text as its value.
    EXPECT_EQ("", value<std::string>(header, "subscription_program"));
    EXPECT_EQ(0u, header.count("ab_test_group"));
    StatsTracker::setupCaches(cacheFile());
    StatsTracker::updateHeaderProperties(application, device);
    const std::int32_t group = value<std::int32_t>(header, "ab_test_group");
    EXPECT_TRUE(group == 1 || group == 2);
}

TEST_F(StatsTrackerTest, LifetimeCountersLoadAndAreWrittenBackAtShutdown)
{
    install();
    StatsTracker::loadLifetimeCounters(); // no cache file: stays 0
    EXPECT_EQ(0, StatsTracker::getInstance()->getLifetimeTime());
    // 6000000000 is above the int32 range and must survive as 64 bits; "oops" is not a number and
    // loads as 0.
    StatsTracker::setupCaches(cacheFile(R"({"time_ltd":"6000000000","time_ltd_gameplay":"oops"})"));
    StatsTracker::loadLifetimeCounters();
    EXPECT_EQ(6000000000LL, StatsTracker::getInstance()->getLifetimeTime());
    EXPECT_EQ(0, StatsTracker::getInstance()->getLifetimeGameplay());
    StatsTracker::trackEvent("heartbeat", {});
    // The session's own seconds are added to the loaded total, so the exact value is not known.
    EXPECT_GE(value<std::int64_t>(sent[0].user, "time_ltd"), 6000000000LL);
    StatsTracker::shutdown();
    auto reread = cacheFile();
    // Read through a new object, so the value comes from the file that shutdown wrote. The 60
    // seconds allowed below cover the run time of the test.
    const auto stored = reread->getCache().get<std::int64_t>("time_ltd");
    EXPECT_GE(stored, 6000000000LL);
    EXPECT_LE(stored, 6000000000LL + 60);
    // The unreadable text has been replaced by a number.
    EXPECT_EQ(0, reread->getCache().get<std::int64_t>("time_ltd_gameplay"));
}

TEST_F(StatsTrackerTest, SessionGameplaySumsTheMatchCache)
{
    auto* tracker = install();
    StatsTracker::setupCaches(cacheFile());
    auto* match = dynamic_cast<MatchEventCacheData*>(StatsTracker::getCache("match"));
    // Match 1 lasts 1100 - 1000 = 100 seconds and match 2 lasts 2050 - 2000 = 50, which makes 150.
    match->startTimes[1] = 1000;
    match->endTimes[1] = 1100;
    match->startTimes[2] = 2000;
    match->endTimes[2] = 2050;
    EXPECT_EQ(150, tracker->computeSessionGameplay());
    StatsTracker::trackEvent("heartbeat", {});
    EXPECT_EQ(150, value<std::int32_t>(sent[0].properties, "time_session_gameplay"));
    // The lifetime value is the stored total, 0 here, plus the session's 150; it is an int64,
    // while the session value is an int32.
    EXPECT_EQ(150, value<std::int64_t>(sent[0].user, "time_ltd_gameplay"));
}

TEST_F(StatsTrackerTest, TheProgramsEvents)
{
    install();
    auto file = cacheFile();
    StatsTracker::setupCaches(file);
    StatsTracker::sendAppBootStat("resume");
    StatsTracker::sendHeartbeatStat();
    StatsProperties extra;
    // Collides with the name argument, which must win, while context is taken over from the extra
    // properties.
    setStatsProperty(extra, "name", "not this");
    setStatsProperty(extra, "context", "ingame");
    StatsTracker::sendScreenDisplay("", &extra); // nothing
    StatsTracker::sendScreenDisplay("Lobby", &extra);
    // The name is what follows the last slash or backslash, so MainScreen here and Rules below; an
    // empty context becomes outgame.
    StatsTracker::sendSceneDisplay("screens/MainScreen", "");
    StatsTracker::sendSceneDisplay("screens\\Rules", "help");
    // Nothing follows the slash, so the whole text is kept as the name.
    StatsTracker::sendSceneDisplay("ends/", "");
    StatsProperties table;
    // This and the match id collide with arguments of sendTableStart, which take precedence;
    // player_count_ai does not and is passed on.
    setStatsProperty(table, "launch_method", "other");
    setStatsProperty(table, "match_session_id", "other");
    setStatsProperty(table, "player_count_ai", 2);
    StatsTracker::sendTableStart(987654321012LL, "not_available", "join_invite", table);

    // Eight calls were made, but the screen without a name sent nothing.
    ASSERT_EQ(7u, sent.size());
    EXPECT_EQ("APP_BOOT", sent[0].name);
    EXPECT_EQ("resume", value<std::string>(sent[0].properties, "launch_method"));
    EXPECT_EQ("HEARTBEAT", sent[1].name);
    EXPECT_EQ("SCREEN_DISPLAY", sent[2].name);
    EXPECT_EQ("Lobby", value<std::string>(sent[2].properties, "name"));
    EXPECT_EQ("ingame", value<std::string>(sent[2].properties, "context"));
    EXPECT_EQ("MainScreen", value<std::string>(sent[3].properties, "name"));
    EXPECT_EQ("outgame", value<std::string>(sent[3].properties, "context"));
    EXPECT_EQ("Rules", value<std::string>(sent[4].properties, "name"));
    EXPECT_EQ("ends/", value<std::string>(sent[5].properties, "name"));
    EXPECT_EQ("TABLE_START", sent[6].name);
    // The id is passed as a 64-bit number and sent as text.
    EXPECT_EQ("987654321012", value<std::string>(sent[6].properties, "match_session_id"));
    EXPECT_EQ("join_invite", value<std::string>(sent[6].properties, "launch_method"));
    EXPECT_EQ("not_available", value<std::string>(sent[6].properties, "lobby_session_id"));
    EXPECT_EQ(2, value<std::int32_t>(sent[6].properties, "player_count_ai"));
    // The table start went into the cache file, and the file was written.
    EXPECT_EQ("join_invite", file->getCache().get<std::string>("987654321012"));
    EXPECT_EQ("join_invite", cacheFile()->getCache().get<std::string>("987654321012"));
}

TEST(PartnerSessions, ThePlaceholderIsOneObjectThatDoesNothing)
{
    auto& manager = SessionManagerFake::getInstance();
    EXPECT_EQ(&manager, &SessionManagerFake::getInstance());
    // The calls go through the base class, as a caller that does not know the placeholder would
    // make them.
    PartnerSessionManager& partner = manager;
    partner.startSession();
    partner.joinSession("s");
    partner.updateSession("s", 2, 5);
    partner.addPlayer("p");
    partner.setJoinable(true);
    partner.setActivity("playing");
    partner.leaveSession();
    partner.endSession();
    EXPECT_EQ(&manager, &SessionManagerFake::getInstance());
}

} // namespace
