/*
 * Checks how the tracker turns its current header and group values into numbered events and hands
 * them to its packs. Recording packs write their calls to one log shared by the test, which shows
 * the order across packs, and keep the events for a closer look. Tests that call initialize() set
 * the values they want sent after it, because it resets them. The last tests cover the session id,
 * the reachability mapping and the single program-wide tracker.
 */
#include "analytics/Tracker.h"

#include <gtest/gtest.h>

#include <regex>

using namespace Tracking;

namespace {

// Records what the tracker hands it.
class RecordingPack : public Packer {
public:
    RecordingPack(std::vector<std::string>& log, std::string name) : _log(log), _name(std::move(name)) {}
    void open() override { _log.push_back(_name + ":open"); }
    void close() override { _log.push_back(_name + ":close"); }
    void pack(const Event& event) override
    {
        _log.push_back(_name + ":" + eventName(event));
        // Stores a copy, so what the tracker changes or sends later does not alter the events
        // already recorded.
        events.push_back(event);
    }
    std::vector<Event> events;

private:
    std::vector<std::string>& _log;
    std::string _name;
};

class TrackerTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move and stays usable only as long as the tracker holds
    // the pack.
    RecordingPack* add(const std::string& name)
    {
        auto pack = std::make_unique<RecordingPack>(log, name);
        auto* raw = pack.get();
        tracker.addPacker(std::move(pack));
        return raw;
    }
    // Declared before the tracker and so destroyed after it: the packs keep a reference to this
    // log, which has to outlive them.
    std::vector<std::string> log;
    Tracker tracker;
};

TEST_F(TrackerTest, InitializeResetsFieldsSetsTheFixedTextsAndOpensEveryPack)
{
    add("a");
    // Being disabled keeps events away from a pack but not open(), as the expected "b:open" shows.
    add("b")->setEnabled(false);
    tracker.header.get<Header::karma_field>() = 5;
    tracker.events.get<Match::turn_count_field>() = 3;
    tracker.initialize();
    EXPECT_EQ((std::vector<std::string>{"a:open", "b:open"}), log);
    EXPECT_EQ(-1, tracker.header.get<Header::karma_field>());
    EXPECT_EQ(0, tracker.events.get<Match::turn_count_field>());
    EXPECT_EQ("$remote", tracker.header.get<Header::ip_address_field>());
    EXPECT_EQ("non-unity", tracker.header.get<Header::unity_sdk_version_field>());
}

TEST_F(TrackerTest, EventsGoToEnabledPacksInOrderWithCountingIds)
{
    auto* a = add("a");
    auto* off = add("off");
    auto* c = add("c");
    off->setEnabled(false);
    tracker.initialize();
    log.clear();
    tracker.sendAppBoot();
    tracker.sendHeartbeat();
    EXPECT_EQ((std::vector<std::string>{"a:APP_BOOT", "c:APP_BOOT", "a:HEARTBEAT", "c:HEARTBEAT"}), log);
    EXPECT_TRUE(off->events.empty());
    ASSERT_EQ(2u, a->events.size());
    const auto& boot = std::get<AppBootEvent>(a->events[0]);
    EXPECT_EQ(1, boot.header.get<Header::event_id_field>());
    EXPECT_EQ("APP_BOOT", boot.header.get<Header::event_type_field>());
    EXPECT_EQ(2, std::get<HeartbeatEvent>(a->events[1]).header.get<Header::event_id_field>());
    // The tracker's header holds the id last given out, not the next one.
    EXPECT_EQ(2, tracker.header.get<Header::event_id_field>());
    // Counted from 0, this is AppBootEvent's place in the Event variant; reordering the
    // alternatives would break the check.
    EXPECT_EQ(1u, c->events[0].index());
}

TEST_F(TrackerTest, SendersCopyTheHeaderAndTheirGroupsLatestValues)
{
    auto* pack = add("p");
    tracker.initialize();
    tracker.header.get<Header::device_id_field>() = "device";
    tracker.events.get<Match::match_session_id_field>() = "m1";
    tracker.events.get<Match::mode_field>() = Mode::online;
    tracker.events.get<Match::launch_method_field>() = LobbyAction::join_invite;
    tracker.events.get<Match::player_score_field>() = 40;
    tracker.sendMatchStart();
    tracker.sendMatchStop();
    tracker.sendFindMe();
    const auto& start = std::get<MatchStartEvent>(pack->events[0]);
    EXPECT_EQ("device", start.header.get<Header::device_id_field>());
    EXPECT_EQ("m1", start.group.get<Match::match_session_id_field>());
    EXPECT_EQ(LobbyAction::join_invite, start.group.get<Match::launch_method_field>());
    const auto& stop = std::get<MatchStopEvent>(pack->events[1]);
    EXPECT_EQ(40, stop.group.get<Match::player_score_field>());
    EXPECT_EQ(Mode::online, stop.group.get<Match::mode_field>());
    // One counter serves all kinds of event, so the third one sent gets 3 although it is the first
    // of its kind.
    EXPECT_EQ(3, std::get<FindMeEvent>(pack->events[2]).header.get<Header::event_id_field>());
    // Values persist until a producer overwrites them.
    tracker.sendMatchStart();
    EXPECT_EQ("m1", std::get<MatchStartEvent>(pack->events[3]).group.get<Match::match_session_id_field>());
}

TEST_F(TrackerTest, OfflineSetUpClearsTheOnlineMatchFlags)
{
    tracker.events.get<Match::is_asynchronous_field>() = FlagYes;
    tracker.events.get<Match::is_private_field>() = FlagNo;
    tracker.events.get<Match::is_ranked_field>() = FlagYes;
    tracker.events.get<Match::is_online_field>() = FlagYes;
    tracker.clearOnlineMatchFlags();
    EXPECT_EQ(FlagNotApplicable, tracker.events.get<Match::is_asynchronous_field>());
    EXPECT_EQ(FlagNotApplicable, tracker.events.get<Match::is_private_field>());
    EXPECT_EQ(FlagNotApplicable, tracker.events.get<Match::is_ranked_field>());
    // Being online is not among the flags that are cleared, so the value set above has to survive.
    EXPECT_EQ(FlagYes, tracker.events.get<Match::is_online_field>());
}

TEST_F(TrackerTest, EventsBeforeAnyPackReachNobodyAndStillCount)
{
    tracker.initialize();
    tracker.sendHeartbeat();
    auto* pack = add("late");
    tracker.sendHeartbeat();
    ASSERT_EQ(1u, pack->events.size());
    // The first heartbeat used up id 1 with no pack there to see it.
    EXPECT_EQ(2, std::get<HeartbeatEvent>(pack->events[0]).header.get<Header::event_id_field>());
}

TEST_F(TrackerTest, BeginEventStampsTheLocalTime)
{
    tracker.beginEvent("X");
    const std::string time = tracker.header.get<Header::client_local_time_field>();
    // regex_match has to cover the whole text, so a time zone suffix would fail, while the
    // six-digit fraction may be there or not.
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{6})?)"))) << time;
}

TEST(TrackingIds, SessionIdIsAVersion4UuidFollowedByUnixSeconds)
{
    // The fixed 4 and the [89ab] are the UUID's version and variant digits. The seconds follow
    // with no separator, so only the count of twelve tells where they begin.
    const std::regex form(R"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}(\d+))");
    const std::string a = makeSessionId(), b = makeSessionId();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(a, match, form)) << a;
    const long long seconds = std::stoll(match[1].str());
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(seconds), 5.0);
    // Compares just the 36 characters of the UUID, since differing seconds could otherwise hide a
    // repeated one.
    EXPECT_NE(a.substr(0, 36), b.substr(0, 36));
}

TEST(TrackingIds, ConnectionTypeFollowsTheReachabilityStatus)
{
    EXPECT_EQ(ConnectionType::no_connection, connectionTypeForReachability(1));
    EXPECT_EQ(ConnectionType::local_area_network, connectionTypeForReachability(2));
    EXPECT_EQ(ConnectionType::carrier_data_network, connectionTypeForReachability(3));
    // Statuses outside 1 to 3 give unset, whether below or above the range.
    EXPECT_EQ(ConnectionType::unset, connectionTypeForReachability(0));
    EXPECT_EQ(ConnectionType::unset, connectionTypeForReachability(7));
}

TEST(TrackingIds, TheProgramsTrackerIsOne) { EXPECT_EQ(&Tracker::getInstance(), &Tracker::getInstance()); }

} // namespace
