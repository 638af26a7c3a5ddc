/*
 * Describes each tracking event as a compile-time list of field types, so outputs can write any
 * event without looking fields up by name. Vocabularies turn enumeration codes into texts, field
 * types pair a value with its key, default and reporting rules, and records combine field types
 * through inheritance. EventRecord keeps the latest values of all groups; an event takes its own
 * copy of the header and of its group's fields, then travels to the packs as one alternative of
 * the Event variant. A pack walks that alternative, header first, and decides from each field's
 * static members how to write it.
 */
#pragma once
// The tracking pipeline's vocabularies, field types, records and the seven
// event records (a copy of the header plus the fields of the event's group).
//
// Contract:
// - Every field type carries its declared default, its JSON place (event
//   object, event properties or user properties) and whether the outputs
//   report it even at its default (always_reported); packs read these from
//   the type.
// - A vocabulary maps codes 0..N to texts; its last code (unset) has the
//   empty text, and so has any code outside the table. Tables are built
//   once, on first use, safely from any thread.
// - Event records number their fields from 0 across header and group, so
//   the group's first field is 30.
#include "analytics/Records.h"

#include <string>
#include <variant>

namespace Tracking {

// Where a field lands in the JSON upload: directly in the event object, or in one of its two
// nested property objects. The field macros paste their PLACE argument after "Place::", so
// renaming an enumerator means changing the field declarations too.
enum class Place { event, eventProperties, userProperties };

// The enum is unscoped, so its codes convert to the int32 value of an enumeration field without a
// cast, while the enclosing struct keeps equal names apart: LaunchMethod::resume is 1 but
// LobbyAction::resume is 3. Codes follow the order written, so the table behind text() must list
// its texts in the same order, and a new code belongs before unset.
#define TRACKING_VOCABULARY(NAME, ...)                                                                                 \
    struct NAME {                                                                                                      \
        enum : std::int32_t { __VA_ARGS__ };                                                                           \
        static const std::string& text(std::int32_t code);                                                             \
    }

// The order is tied to connectionTypeForReachability() in Tracker.h, which returns bare numbers:
// status 3 gives 0 (carrier_data_network), 2 gives 1, 1 gives 2, and any other status gives 3
// (unset). Reordering the names would silently change what is reported.
TRACKING_VOCABULARY(ConnectionType, carrier_data_network, local_area_network, no_connection, unset);
TRACKING_VOCABULARY(EndReason, match_completed, network_error, time_up, quit, resign, unset);
TRACKING_VOCABULARY(FirstParty, Steam, AppStore, GooglePlay, Mac_AppStore, Standelone, Standelone_Humble_Bundle, Epic,
                    Amazon_AppStore, Nintendo, Microsoft_windowsstore, Microsoft_xbla, Microsoft_gamepass, Sony,
                    Sony_PSNow, unset);
TRACKING_VOCABULARY(LaunchMethod, boot, resume, notification, unset);
TRACKING_VOCABULARY(LobbyAction, create, join, join_invite, resume, unset);
// solo is code 0 and also the declared default of the mode field, so unset is only reported when a
// producer stores it.
TRACKING_VOCABULARY(Mode, solo, facetoface, passandplay, local, online, tutorial, unset);
TRACKING_VOCABULARY(ObserverAccess, friends_only, everyone, unset);
// Supplies the texts of the os_name field. The header field called platform is free text and does
// not use this vocabulary.
TRACKING_VOCABULARY(Platform, ios, android, uwp_pc, uwp_xbox, windows, macos, Linux, Switch, ps4, unset);
TRACKING_VOCABULARY(PlayerResult, victory, defeat, draw, unset);
TRACKING_VOCABULARY(SignupPath, organic, enter_online, unset);
TRACKING_VOCABULARY(StepStatus, completed, failed, quit, unset);

#undef TRACKING_VOCABULARY

// Flags are tri-state: producers store the negation of a boolean.
enum : std::int32_t { FlagYes = 0, FlagNo = 1, FlagNotApplicable = 2 };
// Yes is 0 and no is 1, the reverse of a C++ bool: toFlag(true) gives 0 and toFlag(false) gives 1.
// Assigning a bool straight to a flag field would compile and report the opposite.
inline std::int32_t toFlag(bool value) { return value ? FlagYes : FlagNo; }

// One field type. ALWAYS: reported even when the value equals the default.
#define TRACKING_FIELD(NAME, KIND, DEFAULT, PLACE, ALWAYS)                                                             \
    struct NAME##_field : ::mpxx::field<::mpxx::kind::KIND> {                                                          \
        static constexpr const char* name = #NAME;                                                                     \
        static constexpr Place place = Place::PLACE;                                                                   \
        static constexpr bool always_reported = ALWAYS;                                                                \
        NAME##_field() : field(DEFAULT) {}                                                                             \
    }
// Differs from the plain field macro in the vocabulary alias, through which generic code can turn
// the stored code into text. The value itself is a bare int32, so the compiler does not stop a
// code of another vocabulary from being stored.
#define TRACKING_ENUM_FIELD(NAME, VOCABULARY, DEFAULT, PLACE, ALWAYS)                                                  \
    struct NAME##_field : ::mpxx::field<::mpxx::kind::enumeration> {                                                   \
        using vocabulary = VOCABULARY;                                                                                 \
        static constexpr const char* name = #NAME;                                                                     \
        static constexpr Place place = Place::PLACE;                                                                   \
        static constexpr bool always_reported = ALWAYS;                                                                \
        NAME##_field() : field(DEFAULT) {}                                                                             \
    }

namespace Header {
TRACKING_FIELD(device_id, string, "", event, false);
TRACKING_FIELD(user_id, string, "", event, false);
TRACKING_FIELD(client_event_time, string, "", event, false);
TRACKING_FIELD(client_upload_time, string, "", event, false);
// Counting starts after the default: beginEvent() adds 1 first, so the first event after
// initialize() carries 1 and differs from the default 0.
TRACKING_FIELD(event_id, sint32, 0, event, false);
// The default is -1 so that 0 still counts as a set value.
TRACKING_FIELD(session_id, sint64, -1, event, false);
TRACKING_FIELD(event_type, string, "", event, false);
TRACKING_FIELD(version_name, string, "", event, false);
TRACKING_FIELD(version_build_number, string, "", eventProperties, false);
TRACKING_ENUM_FIELD(os_name, Platform, Platform::unset, event, false);
TRACKING_FIELD(os_version, string, "", event, false);
TRACKING_FIELD(device_brand, string, "", event, false);
TRACKING_FIELD(device_manufacturer, string, "", event, false);
TRACKING_FIELD(device_family, string, "", event, false);
TRACKING_FIELD(device_type, string, "", event, false);
TRACKING_FIELD(device_carrier, string, "", event, false);
// Reported even when empty; initialize() gives it "$remote", so that is what goes out unless a
// producer overwrites it.
TRACKING_FIELD(ip_address, string, "", event, true);
TRACKING_FIELD(language, string, "", event, false);
TRACKING_FIELD(platform, string, "", event, false);
TRACKING_FIELD(library, string, "", event, false);
TRACKING_FIELD(app_boot_session_id, string, "", eventProperties, false);
TRACKING_FIELD(user_id_first_party, string, "", eventProperties, false);
TRACKING_FIELD(client_local_time, string, "", eventProperties, false);
TRACKING_ENUM_FIELD(first_party, FirstParty, FirstParty::unset, eventProperties, false);
TRACKING_FIELD(screen_resolution, string, "", eventProperties, false);
// An unknown reachability status maps to unset, which equals the default, so the field then counts
// as not set.
TRACKING_ENUM_FIELD(connection_type, ConnectionType, ConnectionType::unset, eventProperties, false);
TRACKING_FIELD(unity_sdk_version, string, "", eventProperties, true);
// Stored in 16 bits, so values must fit -32768 to 32767. -1 marks "not set", which lets a karma of
// 0 be reported; elo_rating works the same way.
TRACKING_FIELD(karma, sint16, -1, eventProperties, false);
TRACKING_FIELD(elo_rating, sint16, -1, eventProperties, false);
// The one field placed in the user properties. It is always reported, so an empty list is still
// sent when nothing is owned.
TRACKING_FIELD(dlc_owned, list, {}, userProperties, true);
} // namespace Header

namespace AppBoot {
// Shares its reported key with the launch_method of the Match namespace but is a separate type
// with another vocabulary. EventRecord holds both, so code must name the namespace to reach the
// right one.
TRACKING_ENUM_FIELD(launch_method, LaunchMethod, LaunchMethod::unset, eventProperties, false);
} // namespace AppBoot

namespace TutorialStep {
TRACKING_FIELD(tutorial_version, sint16, 0, eventProperties, true);
TRACKING_FIELD(step_id, string, "", eventProperties, true);
// Compared exactly with -1.0f to decide whether it is set; a sequence number of 0 therefore counts
// as set.
TRACKING_FIELD(step_sequence_number, flt, -1.0f, eventProperties, false);
TRACKING_ENUM_FIELD(step_status, StepStatus, StepStatus::unset, eventProperties, false);
TRACKING_FIELD(time_on_step, sint32, -1, eventProperties, false);
TRACKING_FIELD(is_tuto_complete, flag, FlagNotApplicable, eventProperties, false);
} // namespace TutorialStep

namespace CreatePellucorAccount {
TRACKING_FIELD(signin_session_id, string, "", eventProperties, true);
TRACKING_FIELD(is_email_opt_in, flag, FlagNotApplicable, eventProperties, false);
// The default is organic rather than unset, and it is always reported, so an account event says
// organic until a producer stores another path.
TRACKING_ENUM_FIELD(signup_path, SignupPath, SignupPath::organic, eventProperties, true);
} // namespace CreatePellucorAccount

namespace Match {
TRACKING_FIELD(match_session_id, string, "", eventProperties, true);
TRACKING_ENUM_FIELD(mode, Mode, Mode::solo, eventProperties, true);
TRACKING_FIELD(activated_dlc, list, {}, eventProperties, true);
// A count of 0 equals the default and so counts as not set, for human and AI players alike.
TRACKING_FIELD(player_count_human, sint16, 0, eventProperties, false);
TRACKING_FIELD(player_count_ai, sint16, 0, eventProperties, false);
TRACKING_ENUM_FIELD(launch_method, LobbyAction, LobbyAction::unset, eventProperties, false);
TRACKING_FIELD(player_clock_sec, sint32, -1, eventProperties, false);
TRACKING_FIELD(is_online, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(is_tutorial, flag, FlagNotApplicable, eventProperties, false);
// Field values outlive an event, because only initialize() resets them. clearOnlineMatchFlags()
// puts this flag, is_private and is_ranked back to not applicable, so that a match without these
// notions does not carry over the values of an earlier online one.
TRACKING_FIELD(is_asynchronous, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(is_private, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(is_ranked, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(is_observable, flag, FlagNotApplicable, eventProperties, false);
TRACKING_ENUM_FIELD(obs_access, ObserverAccess, ObserverAccess::unset, eventProperties, false);
TRACKING_FIELD(obs_show_hidden_info, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(is_observer, flag, FlagNotApplicable, eventProperties, false);
TRACKING_FIELD(player_playorder, sint16, 0, eventProperties, true);
TRACKING_FIELD(time_active_sec, flt, 0.0f, eventProperties, true);
// Always reported, with match_completed (code 0) as its default; a match that ended otherwise
// needs its reason stored before the stop event is sent.
TRACKING_ENUM_FIELD(end_reason, EndReason, EndReason::match_completed, eventProperties, true);
TRACKING_ENUM_FIELD(player_result, PlayerResult, PlayerResult::unset, eventProperties, false);
TRACKING_FIELD(turn_count, sint16, 0, eventProperties, true);
// A score of 0 is a real result and counts as set, since -1 is the marker for no score;
// player_rank follows the same rule.
TRACKING_FIELD(player_score, sint16, -1, eventProperties, false);
TRACKING_FIELD(player_rank, sint16, -1, eventProperties, false);
} // namespace Match

#undef TRACKING_FIELD
#undef TRACKING_ENUM_FIELD

namespace H = Header;
using HeaderRecord =
    mpxx::mstruct<H::device_id_field, H::user_id_field, H::client_event_time_field, H::client_upload_time_field,
                  H::event_id_field, H::session_id_field, H::event_type_field, H::version_name_field,
                  H::version_build_number_field, H::os_name_field, H::os_version_field, H::device_brand_field,
                  H::device_manufacturer_field, H::device_family_field, H::device_type_field, H::device_carrier_field,
                  H::ip_address_field, H::language_field, H::platform_field, H::library_field,
                  H::app_boot_session_id_field, H::user_id_first_party_field, H::client_local_time_field,
                  H::first_party_field, H::screen_resolution_field, H::connection_type_field,
                  H::unity_sdk_version_field, H::karma_field, H::elo_rating_field, H::dlc_owned_field>;

using AppBootRecord = mpxx::mstruct<AppBoot::launch_method_field>;

namespace T = TutorialStep;
using TutorialStepRecord = mpxx::mstruct<T::tutorial_version_field, T::step_id_field, T::step_sequence_number_field,
                                         T::step_status_field, T::time_on_step_field, T::is_tuto_complete_field>;

namespace C = CreatePellucorAccount;
using CreatePellucorAccountRecord =
    mpxx::mstruct<C::signin_session_id_field, C::is_email_opt_in_field, C::signup_path_field>;

namespace M = Match;
using MatchStartRecord =
    mpxx::mstruct<M::match_session_id_field, M::mode_field, M::activated_dlc_field, M::player_count_human_field,
                  M::player_count_ai_field, M::launch_method_field, M::player_clock_sec_field, M::is_online_field,
                  M::is_asynchronous_field, M::is_private_field, M::is_ranked_field, M::is_observable_field,
                  M::obs_access_field, M::obs_show_hidden_info_field, M::is_observer_field>;

using MatchStopRecord =
    mpxx::mstruct<M::match_session_id_field, M::mode_field, M::activated_dlc_field, M::player_count_human_field,
                  M::player_count_ai_field, M::player_playorder_field, M::time_active_sec_field, M::end_reason_field,
                  M::player_result_field, M::player_clock_sec_field, M::is_online_field, M::is_tutorial_field,
                  M::is_asynchronous_field, M::is_private_field, M::is_ranked_field, M::is_observable_field,
                  M::obs_access_field, M::obs_show_hidden_info_field, M::is_observer_field, M::turn_count_field,
                  M::player_score_field, M::player_rank_field>;

// The latest value of every event field of every group.
using EventRecord =
    mpxx::mstruct<AppBoot::launch_method_field, T::tutorial_version_field, T::step_id_field,
                  T::step_sequence_number_field, T::step_status_field, T::time_on_step_field, T::is_tuto_complete_field,
                  C::signin_session_id_field, C::is_email_opt_in_field, C::signup_path_field, M::match_session_id_field,
                  M::mode_field, M::activated_dlc_field, M::player_count_human_field, M::player_count_ai_field,
                  M::launch_method_field, M::player_clock_sec_field, M::is_online_field, M::is_tutorial_field,
                  M::is_asynchronous_field, M::is_private_field, M::is_ranked_field, M::is_observable_field,
                  M::obs_access_field, M::obs_show_hidden_info_field, M::is_observer_field, M::player_playorder_field,
                  M::time_active_sec_field, M::end_reason_field, M::player_result_field, M::turn_count_field,
                  M::player_score_field, M::player_rank_field>;

using NoGroupRecord = mpxx::mstruct<>;

// An event: a header copy and the group record of its kind. Tag gives the
// name and keeps FIND_ME and HEARTBEAT distinct types.
template <class Tag, class Group>
struct EventRecordOf {
    using group_type = Group;
    // Taken from the tag, so the text that outputs see does not depend on the C++ name of the
    // event type.
    static constexpr const char* name = Tag::name;
    // The header contributes 30 fields: FIND_ME and HEARTBEAT have 30 in all, MATCH_START 30 + 15
    // = 45 and MATCH_STOP 30 + 22 = 52.
    static constexpr std::size_t field_count = HeaderRecord::field_count + Group::field_count;

    // A copy, so later changes to the tracker's header do not reach an event already built.
    HeaderRecord header;
    Group group;

    // A field's number holds only within one event type: player_clock_sec is the seventh group
    // field of MATCH_START, number 36, but the tenth of MATCH_STOP, number 39.
    template <class Visitor>
    void walk(Visitor&& visitor) const
    {
        // The visitor is passed on as an lvalue in both calls, not forwarded, so one object sees
        // the header and then the group and may keep state between them, such as whether a
        // separator is due.
        header.walk(visitor, 0);
        // For an event without a group this makes no calls, as the record has no fields to expand.
        group.walk(visitor, static_cast<int>(HeaderRecord::field_count));
    }
    // Depends on names and kinds only, never on values, so two events of one type give the same
    // text. Groups of the same fields do too: FIND_ME and HEARTBEAT share one signature.
    std::string signature() const
    {
        std::string groupText = group.signature();
        // An empty group has an empty signature, and the check avoids a trailing comma. For
        // APP_BOOT the header's text is followed by ",launch_method:unknown".
        return groupText.empty() ? header.signature() : header.signature() + "," + groupText;
    }
};

struct FindMeTag {
    static constexpr const char* name = "FIND_ME";
};
struct AppBootTag {
    static constexpr const char* name = "APP_BOOT";
};
struct HeartbeatTag {
    static constexpr const char* name = "HEARTBEAT";
};
struct TutorialStepTag {
    static constexpr const char* name = "TUTORIAL_STEP";
};
struct CreatePellucorAccountTag {
    // Spelled differently from the type names around it. This text is what names the event in the
    // outputs, so changing it changes the reported name, while renaming the types does not.
    static constexpr const char* name = "CREATE_PELLUCORNET_ACCOUNT";
};
struct MatchStartTag {
    static constexpr const char* name = "MATCH_START";
};
struct MatchStopTag {
    static constexpr const char* name = "MATCH_STOP";
};

using FindMeEvent = EventRecordOf<FindMeTag, NoGroupRecord>;
using AppBootEvent = EventRecordOf<AppBootTag, AppBootRecord>;
using HeartbeatEvent = EventRecordOf<HeartbeatTag, NoGroupRecord>;
using TutorialStepEvent = EventRecordOf<TutorialStepTag, TutorialStepRecord>;
using CreatePellucorAccountEvent = EventRecordOf<CreatePellucorAccountTag, CreatePellucorAccountRecord>;
using MatchStartEvent = EventRecordOf<MatchStartTag, MatchStartRecord>;
using MatchStopEvent = EventRecordOf<MatchStopTag, MatchStopRecord>;

// The packs dispatch on the alternative held; their tables follow this order.
using Event = std::variant<FindMeEvent, AppBootEvent, HeartbeatEvent, TutorialStepEvent, CreatePellucorAccountEvent,
                           MatchStartEvent, MatchStopEvent>;

// The event's name ("MATCH_START", ...).
const char* eventName(const Event& event);

// Sorted in ascending byte order and joined with "," (how outputs write a list).
std::string joinSorted(const std::vector<std::string>& texts);

} // namespace Tracking
