/*
 * Pins down the typed analytics records: defaults, what counts as set, copying, signatures, field
 * numbering and the texts of coded values. A field is picked by its type, as in
 * get<Header::karma_field>(), and walk visits the fields with a running number. Values gathered in
 * an EventRecord are copied by fill_from into the record of one group, and a match event puts the
 * header fields in front of its group's fields. The tests share no state.
 */
#include "analytics/TrackingEvents.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tracking;

namespace {

TEST(Records, FieldsStartAtTheirDeclaredDefaultsAndAreUnset)
{
    HeaderRecord header;
    EXPECT_EQ(-1, header.get<Header::session_id_field>());
    EXPECT_EQ(Platform::unset, header.get<Header::os_name_field>());
    EXPECT_EQ(-1, header.get<Header::karma_field>());
    EventRecord events;
    EXPECT_EQ(FlagNotApplicable, events.get<Match::is_online_field>());
    EXPECT_EQ(Mode::solo, events.get<Match::mode_field>());
    EXPECT_EQ(-1.0f, events.get<TutorialStep::step_sequence_number_field>());
    // The callable is generic because the fields have different types; the streamed name tells
    // which field failed.
    header.walk([](int, const auto& field) { EXPECT_FALSE(field.is_set()) << field.name; });
    events.walk([](int, const auto& field) { EXPECT_FALSE(field.is_set()) << field.name; });
}

TEST(Records, SetMeansDifferentFromTheDefault)
{
    HeaderRecord header;
    header.get<Header::karma_field>() = 12;
    EXPECT_TRUE(header.is_set<Header::karma_field>());
    header.get<Header::karma_field>() = -1; // back to the default: cannot be told from never written
    EXPECT_FALSE(header.is_set<Header::karma_field>());

    auto& dlc = header.get<Header::dlc_owned_field>();
    dlc = {};
    EXPECT_FALSE(header.is_set<Header::dlc_owned_field>());
    // A list with one empty text is not equal to the empty default list, so it counts as set.
    dlc = {""};
    EXPECT_TRUE(header.is_set<Header::dlc_owned_field>());
}

TEST(Records, AssignmentCopiesValuesAndSelfAssignmentChangesNothing)
{
    MatchStopRecord a;
    a.get<Match::match_session_id_field>() = "77";
    a.get<Match::activated_dlc_field>() = {"b", "a"};
    a.get<Match::time_active_sec_field>() = 3.5f;
    MatchStopRecord b(a);
    EXPECT_EQ("77", b.get<Match::match_session_id_field>());
    // The list keeps the order it was given; sorting is left to joinSorted.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), b.get<Match::activated_dlc_field>());
    // The default is separate from the value: b holds 3.5 here after the copy, yet its default is
    // still 0.
    EXPECT_EQ(0.0f, b.default_of<Match::time_active_sec_field>());

    auto& self = a;
    a = self;
    EXPECT_EQ("77", a.get<Match::match_session_id_field>());
    EXPECT_EQ(3.5f, a.get<Match::time_active_sec_field>());

    a = MatchStopRecord(); // how a record is reset
    EXPECT_FALSE(a.is_set<Match::match_session_id_field>());
}

TEST(Records, SignatureListsNamesAndKindTextsWhateverTheValues)
{
    HeaderRecord empty, filled;
    filled.get<Header::device_id_field>() = "x";
    filled.get<Header::dlc_owned_field>() = {"a"};
    const std::string signature = empty.signature();
    EXPECT_EQ(signature, filled.signature());
    EXPECT_EQ(0u, signature.find("device_id:string,user_id:string,"));
    EXPECT_NE(std::string::npos, signature.find(",event_id:sint32,session_id:sint64,"));
    // os_name, a coded value, and dlc_owned, a list, both have the kind text unknown.
    EXPECT_NE(std::string::npos, signature.find(",os_name:unknown,"));
    EXPECT_NE(std::string::npos, signature.find(",karma:sint16,elo_rating:sint16,dlc_owned:unknown"));
    // The last match must begin exactly its own length before the end, so dlc_owned is the final
    // field and no comma follows it.
    EXPECT_EQ(signature.size() - std::string("dlc_owned:unknown").size(), signature.rfind("dlc_owned:unknown"));

    TutorialStepRecord tutorial;
    EXPECT_EQ("tutorial_version:sint16,step_id:string,step_sequence_number:flt,step_status:unknown,"
              "time_on_step:sint32,is_tuto_complete:unknown",
              tutorial.signature());
    EXPECT_EQ("", NoGroupRecord().signature());
}

TEST(Records, FieldCountsAndNumberingAcrossHeaderAndGroup)
{
    EXPECT_EQ(30u, HeaderRecord::field_count);
    EXPECT_EQ(15u, MatchStartRecord::field_count);
    EXPECT_EQ(22u, MatchStopRecord::field_count);
    EXPECT_EQ(33u, EventRecord::field_count);

    // The 30 header fields come first, so the group's numbers start at 30: 30 + 15 gives 45 names
    // here, and 30 + 22 gives 52 for the match stop.
    MatchStartEvent start;
    std::vector<std::string> names;
    start.walk([&](int number, const auto& field) {
        // The size is read before the push, so it equals the number expected for this field: 0 for
        // the first, 44 for the last.
        EXPECT_EQ(static_cast<int>(names.size()), number);
        names.push_back(field.name);
    });
    ASSERT_EQ(45u, names.size());
    EXPECT_EQ("device_id", names[0]);
    EXPECT_EQ("match_session_id", names[30]);
    EXPECT_EQ("obs_access", names[42]);

    MatchStopEvent stop;
    names.clear();
    stop.walk([&](int, const auto& field) { names.push_back(field.name); });
    ASSERT_EQ(52u, names.size());
    EXPECT_EQ("player_playorder", names[35]);
    EXPECT_EQ("turn_count", names[49]);
    EXPECT_EQ("player_rank", names[51]);
}

TEST(Records, GroupRecordIsFilledFromTheFieldsOfTheSameGroupAndName)
{
    EventRecord events;
    // Two groups have a launch_method, each with its own vocabulary, so the name alone would not
    // say which value to copy. Both are set to different things to show that they do not mix.
    events.get<Match::launch_method_field>() = LobbyAction::join;
    events.get<AppBoot::launch_method_field>() = LaunchMethod::resume;
    events.get<Match::turn_count_field>() = 9;
    MatchStartRecord start;
    start.fill_from(events);
    EXPECT_EQ(LobbyAction::join, start.get<Match::launch_method_field>());
    AppBootRecord boot;
    boot.fill_from(events);
    EXPECT_EQ(LaunchMethod::resume, boot.get<AppBoot::launch_method_field>());
    MatchStopRecord stop;
    stop.fill_from(events);
    EXPECT_EQ(9, stop.get<Match::turn_count_field>());
}

TEST(Records, FindMeAndHeartbeatHoldTheSameFieldsButAreDifferentAlternatives)
{
    FindMeEvent findMe;
    HeartbeatEvent heartbeat;
    EXPECT_EQ(findMe.signature(), heartbeat.signature());
    // With equal signatures the two cannot be told apart by their fields; the alternative held in
    // the Event decides the index and the name.
    Event a = findMe, b = heartbeat;
    EXPECT_NE(a.index(), b.index());
    EXPECT_STREQ("FIND_ME", eventName(a));
    EXPECT_STREQ("HEARTBEAT", eventName(b));
    // The type and the event text are spelled differently, so the text cannot be derived from the
    // type name.
    EXPECT_STREQ("CREATE_PELLUCORNET_ACCOUNT", eventName(Event(CreatePellucorAccountEvent())));
}

TEST(Vocabularies, CodesMapToTheirTextsAndTheLastCodeToNothing)
{
    struct Case {
        std::string text, expected;
    };
    // The unset code comes after the real ones and gives an empty text, for example 6 for Mode and
    // 14 for FirstParty. Codes outside the range, such as -1 and 1000, give the same instead of
    // reading past the table.
    const std::vector<Case> cases = {
        {ConnectionType::text(0), "carrier_data_network"},
        {ConnectionType::text(ConnectionType::unset), ""},
        {EndReason::text(EndReason::resign), "resign"},
        {FirstParty::text(FirstParty::Standelone), "Standelone"},
        {FirstParty::text(FirstParty::Sony_PSNow), "Sony PSNow"},
        {FirstParty::text(14), ""},
        {LaunchMethod::text(LaunchMethod::notification), "notification"},
        {LobbyAction::text(LobbyAction::join_invite), "join_invite"},
        {Mode::text(Mode::passandplay), "passandplay"},
        {Mode::text(6), ""},
        {ObserverAccess::text(ObserverAccess::everyone), "everyone"},
        {Platform::text(Platform::windows), "windows"},
        {Platform::text(Platform::Linux), "Linux"},
        {PlayerResult::text(PlayerResult::draw), "draw"},
        {SignupPath::text(SignupPath::enter_online), "enter_online"},
        {StepStatus::text(StepStatus::quit), "quit"},
        {Mode::text(-1), ""},
        {Mode::text(1000), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.text);
}

TEST(Vocabularies, ListsJoinSortedByBytes)
{
    // By bytes, C (0x43) comes before a (0x61); a sort that ignored case would give a,b,C.
    EXPECT_EQ("C,a,b", joinSorted({"b", "a", "C"}));
    EXPECT_EQ("", joinSorted({}));
    std::vector<std::string> kept = {"b", "a"};
    // The result is dropped because the argument is what matters: it must not be sorted in place,
    // so b stays first.
    joinSorted(kept);
    EXPECT_EQ("b", kept[0]);
}

} // namespace
