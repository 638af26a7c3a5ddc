/*
 * Pins down how requests travel on the wire: a Packet holds an envelope, and the envelope carries
 * the actual request as a protobuf extension whose number is repeated in request_number. The first
 * tests build packets through wrap() and compare them with hand-checked bytes, including unknown
 * extensions and missing required fields. The EnvelopeNumbering tests then compare the registered
 * extensions with a reference table and look for clashes between the two schemas. The last tests
 * run the external protoc tool on the same packets, so they need that program and both schema
 * directories at run time.
 */
#include "ProtoTestSupport.h"

#include <async.pb.h>

#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace com::vornhale::async;
using com::vornhale::mm::Message;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;
namespace pb = google::protobuf;

namespace {

// How the client wraps a request: packet id = its request number, envelope
// request_number = the extension's number, the request copied into it.
template <typename Request, typename Id>
Packet wrap(int32_t senderIndex, const Id& extension, const Request& request)
{
    Packet packet;
    // The 32-bit index is widened to the packet's 64-bit id field. Setting it marks the field as
    // present even for 0, so wrap(0, ...) still writes an id.
    packet.set_id(senderIndex);
    auto* envelope = packet.mutable_payload();
    // Nothing in protobuf ties request_number to the extension that is set, so both are taken from
    // the same identifier here to keep them in step.
    envelope->set_request_number(extension.number());
    // MutableExtension marks the extension as present before anything is copied, which is what
    // lets an empty request survive serialization. CopyFrom makes a deep copy, so the caller's
    // request may be changed or destroyed afterwards.
    envelope->MutableExtension(extension)->CopyFrom(request);
    return packet;
}

} // namespace

TEST(Packet, AskServerStatisticsAsSecondRequest)
{
    AskServerStatisticsRequest ask;
    ask.set_subscribe(true);
    EXPECT_EQ(hex(serialized(ask)), "08 01");

    // Traced by hand: 408 is 3 * 128 + 24, giving the varint 98 03 after tag 08. The extension's
    // tag is 408 * 8 + 2 = 3266, or 25 * 128 + 66, giving C2 19, followed by length 02 and the
    // request's own bytes 08 01.
    Packet packet = wrap(2, AskServerStatisticsRequest::ask_server_statistics_request, ask);
    EXPECT_EQ(hex(serialized(packet.payload())), "08 98 03 C2 19 02 08 01");
    // The packet adds 08 02 for its own id and 1A 08, which is field 3 with a length of eight
    // bytes, in front of the envelope.
    EXPECT_EQ(hex(serialized(packet)), "08 02 1A 08 08 98 03 C2 19 02 08 01");

    Packet back;
    ASSERT_TRUE(back.ParseFromString(serialized(packet)));
    EXPECT_EQ(back.id(), 2);
    EXPECT_EQ(back.payload().request_number(), 408);
    // The envelope has an id field of its own, which wrap() leaves unset; the sender's index lives
    // in the packet alone.
    EXPECT_FALSE(back.payload().has_id());
    EXPECT_TRUE(back.payload()
                    .GetExtension(AskServerStatisticsRequest::ask_server_statistics_request)
                    .subscribe());
}

// A request without fields has no content, but its tag and a zero length are still written: 8A 19
// 00 for extension 401. Without these three bytes a receiver would see only the number 401 in
// request_number and no extension.
TEST(Packet, EmptyDisconnectStillTravelsAsItsExtension)
{
    Packet packet = wrap(1, AsyncDisconnectRequest::async_disconnect_request, AsyncDisconnectRequest());
    EXPECT_EQ(hex(serialized(packet)), "08 01 1A 06 08 91 03 8A 19 00");

    Packet back;
    ASSERT_TRUE(back.ParseFromString(bytes("08 01 1A 06 08 91 03 8A 19 00")));
    EXPECT_TRUE(back.payload().HasExtension(AsyncDisconnectRequest::async_disconnect_request));
}

// A negative varint is extended to 64 bits before encoding, so it takes ten bytes: -2 becomes FE,
// eight times FF, then 01. A receiver that allows five bytes for a 32-bit number would misread it.
TEST(Packet, NegativeRequestNumberIsSignExtended)
{
    Packet packet;
    packet.set_id(int32_t{-2});
    EXPECT_EQ(hex(serialized(packet)), "08 FE FF FF FF FF FF FF FF FF 01");
}

// Presence and value are separate in proto2: an id left out reads as 0, the same as one that was
// sent as 0, and has_id() is what tells them apart.
TEST(Packet, WithoutIdReadsZero)
{
    Packet packet;
    ASSERT_TRUE(packet.ParseFromString(bytes("1A 06 08 91 03 8A 19 00")));
    EXPECT_FALSE(packet.has_id());
    EXPECT_EQ(packet.id(), 0);
}

// The answer's request_number names the kind of answer, 406, not the kind of request it replies
// to. The link back to the request is the packet id, which is 1 here on both sides.
TEST(Packet, AnswerCarriesItsOwnNumberAndTheRequestsId)
{
    AsyncConnectedRequest connected;
    // 99 is unlike both the packet id and the request number, so a mix-up between the nested
    // session id and either of them would be noticed.
    connected.mutable_session()->set_id(99);
    Packet answer = wrap(1, AsyncConnectedRequest::async_connected_request, connected);

    Packet back;
    ASSERT_TRUE(back.ParseFromString(serialized(answer)));
    EXPECT_EQ(back.id(), 1);
    EXPECT_EQ(back.payload().request_number(), 406);
    EXPECT_EQ(back.payload().GetExtension(AsyncConnectedRequest::async_connected_request).session().id(), 99);
}

// The bytes repeat the layout of a normal packet with another number: FD 03 is 509, and the tag EA
// 1F is 509 * 8 + 2 = 4074. The parse must succeed, keep the two content bytes as an unknown field
// and write them back unchanged, so that forwarding a packet does not lose a request this schema
// does not know.
TEST(Packet, UnregisteredExtensionNumberStaysUnknown)
{
    // 509 lies inside the protocol's range but carries no message.
    const std::string wire = bytes("1A 08 08 FD 03 EA 1F 02 08 01");
    Packet packet;
    ASSERT_TRUE(packet.ParseFromString(wire));
    const auto& envelope = packet.payload();
    EXPECT_EQ(envelope.request_number(), 509);
    // The extension counts as one length-delimited unknown field; its content is not looked into.
    EXPECT_EQ(envelope.GetReflection()->GetUnknownFields(envelope).field_count(), 1);
    std::vector<const pb::FieldDescriptor*> fields;
    // ListFields reports fields that are set and known to the schema, registered extensions
    // included, so an extension that had been recognized would raise the count to 2.
    envelope.GetReflection()->ListFields(envelope, &fields);
    EXPECT_EQ(fields.size(), 1u); // request_number only
    EXPECT_EQ(hex(serialized(packet)), hex(wire));
}

// The parser chooses the message class from the extension's tag, not from request_number. The
// check for 501 at the end makes sure that the similarly named CommitActionRequest has not been
// filled instead of 523.
TEST(Packet, ExtensionNumberPicksTheCarriedMessage)
{
    ActionCommitedRequest committed;
    committed.set_game_id(5);
    committed.set_turn_index(3);
    Packet back;
    ASSERT_TRUE(back.ParseFromString(
        serialized(wrap(0, ActionCommitedRequest::action_commited_request, committed))));
    EXPECT_EQ(back.payload().request_number(), 523);
    const auto& read = back.payload().GetExtension(ActionCommitedRequest::action_commited_request);
    EXPECT_EQ(read.turn_index(), 3);
    EXPECT_FALSE(back.payload().HasExtension(CommitActionRequest::commit_action_request));
}

// The player lacks w_w_w_id, a required field of a message from an imported schema, nested two
// levels below the envelope. Such a gap anywhere in the tree makes ParseFromString return false
// for the whole packet, yet the fields are decoded before that check runs. Callers must therefore
// look at the return value and not judge by whether the packet has content.
TEST(Packet, PlayerWithoutAccountIdFailsTheWholeParseButIsRead)
{
    ActionRequiredRequest action;
    action.set_game_id(7);
    auto* p = action.add_players();
    p->set_name("ann");
    p->set_id(1);
    const std::string wire = serialized(wrap(0, ActionRequiredRequest::action_required_request, action));

    Packet packet;
    EXPECT_FALSE(packet.ParseFromString(wire));
    // What was read stays in the packet.
    const auto& read = packet.payload().GetExtension(ActionRequiredRequest::action_required_request);
    EXPECT_EQ(read.game_id(), 7);
    // The missing field reads as its default, 0, so the value alone does not reveal that it was
    // absent.
    EXPECT_EQ(read.players(0).w_w_w_id(), 0);
    // The partial parse accepts the same bytes because it leaves out the check for required
    // fields; IsInitialized() then makes that check on its own.
    EXPECT_TRUE(packet.ParsePartialFromString(wire));
    EXPECT_FALSE(packet.IsInitialized());
}

// IsInitialized() descends through the extension and both repeated fields, so one incomplete
// player in one report marks the entire packet as incomplete. This is the reverse of the previous
// case: the account id is set, while name and id are missing.
TEST(Packet, StatusReportWithIncompletePlayerMakesThePacketIncomplete)
{
    GameStatusReportRequest reports;
    reports.add_reports()->add_players()->set_w_w_w_id(3);
    Packet packet = wrap(4, GameStatusReportRequest::game_status_report_request, reports);
    EXPECT_FALSE(packet.IsInitialized());
    // The mutable accessors reach the player inside the packet itself. Changing the local reports
    // object would have no effect, since wrap() copied it.
    auto* player = packet.mutable_payload()
                       ->MutableExtension(GameStatusReportRequest::game_status_report_request)
                       ->mutable_reports(0)
                       ->mutable_players(0);
    player->set_name("a");
    player->set_id(1);
    EXPECT_TRUE(packet.IsInitialized());
    // An empty packet is complete, because required fields of submessages count only once those
    // submessages are present.
    EXPECT_TRUE(Packet().IsInitialized());
}

// The setters run in a mixed order on purpose, and the schema itself declares field 5 before field
// 4, yet the bytes follow the numbers 1 to 6. Data "d" is 22 01 64 as field 4 and the karma update
// 2A 02 08 01 as field 5.
TEST(Packet, OutcomeFieldsAreWrittenInNumberOrder)
{
    GameOutcomeRequest outcome;
    // Merely touching the submessage makes it present, which accounts for the closing 32 00: field
    // 6 with length zero.
    outcome.mutable_context();
    outcome.set_data("d");
    auto* karma = outcome.add_karma_update();
    karma->set_player_id(1);
    outcome.add_achievements_awarded()->set_player_id(2);
    outcome.add_ranking_update()->set_player_id(3);
    outcome.set_game_id(9);
    EXPECT_EQ(hex(serialized(outcome)), "08 09 12 02 08 03 1A 02 08 02 22 01 64 2A 02 08 01 32 00");
}

// Each element gets its own tag 20, field 4 as a varint, and the order of insertion is kept. In
// packed form the same list would be 22 02 03 01, so adding the packed option to the schema would
// change the bytes.
TEST(Packet, RepeatedNumbersAreNotPacked)
{
    CommitActionRequest commit;
    commit.add_next_player_ids(3);
    commit.add_next_player_ids(1);
    EXPECT_EQ(hex(serialized(commit)), "20 03 20 01");
}

// The extension numbers of the envelope, across request.proto and async.proto.
TEST(EnvelopeNumbering, EveryAsyncExtensionHasItsNumberNameAndMessage)
{
    // The reference list has gaps that are intended to stay visible, such as 509 and 521. The
    // names are copied as they are in the schema: at 565 the extension says "user_update_data"
    // while its message says "UserDataUpdate", so one cannot be derived from the other.
    const std::map<int, std::pair<std::string, std::string>> table = {
        {400, {"async_auth_request", "AsyncAuthRequest"}},
        {401, {"async_disconnect_request", "AsyncDisconnectRequest"}},
        {402, {"engage_game_request", "EngageGameRequest"}},
        {403, {"game_engaged_request", "GameEngagedRequest"}},
        {404, {"game_created_request", "GameCreatedRequest"}},
        {405, {"engage_game_with_friends_request", "EngageGameWithFriendsRequest"}},
        {406, {"async_connected_request", "AsyncConnectedRequest"}},
        {407, {"async_connection_error_request", "AsyncConnectionErrorRequest"}},
        {408, {"ask_server_statistics_request", "AskServerStatisticsRequest"}},
        {409, {"server_statistics_request", "ServerStatisticsRequest"}},
        {410, {"disengage_game_request", "DisengageGameRequest"}},
        {411, {"game_disengaged_request", "GameDisengagedRequest"}},
        {412, {"async_unlink_device_request", "AsyncUnlinkDeviceRequest"}},
        {413, {"async_device_unlinked_request", "AsyncDeviceUnlinkedRequest"}},
        {414, {"estimate_game_engagement_duration_request", "EstimateGameEngagementDurationRequest"}},
        {415, {"game_engagement_duration_estimation_request", "GameEngagementDurationEstimationRequest"}},
        {500, {"action_required_request", "ActionRequiredRequest"}},
        {501, {"commit_action_request", "CommitActionRequest"}},
        {502, {"multicast_data_request", "MulticastDataRequest"}},
        {503, {"client_data_request", "ClientDataRequest"}},
        {504, {"player_timeout_request", "PlayerTimeoutRequest"}},
        {505, {"error_request", "ErrorRequest"}},
        {506, {"player_presence_update_request", "PlayerPresenceUpdateRequest"}},
        {507, {"game_over_request", "GameOverRequest"}},
        {508, {"game_outcome_request", "GameOutcomeRequest"}},
        {510, {"waiting_messages_request", "WaitingMessagesRequest"}},
        {511, {"whats_new_rovuvuve_request", "WhatsNewRovuvuveRequest"}},
        {512, {"game_status_report_request", "GameStatusReportRequest"}},
        {513, {"game_forfeit_request", "GameForfeitRequest"}},
        {514, {"game_forfeited_request", "GameForfeitedRequest"}},
        {515, {"async_buddy_list_request", "AsyncBuddyListRequest"}},
        {516, {"async_buddy_list_content_request", "AsyncBuddyListContentRequest"}},
        {517, {"async_buddy_presence_partial_update_request", "AsyncBuddyPresencePartialUpdateRequest"}},
        {518, {"async_buddy_management_request", "AsyncBuddyManagementRequest"}},
        {519, {"async_buddy_added_request", "AsyncBuddyAddedRequest"}},
        {520, {"async_buddy_removed_request", "AsyncBuddyRemovedRequest"}},
        {522, {"game_outcome_confirmation_request", "GameOutcomeConfirmationRequest"}},
        {523, {"action_commited_request", "ActionCommitedRequest"}},
        {524, {"multicast_chat_request", "MulticastChatRequest"}},
        {525, {"client_chat_request", "ClientChatRequest"}},
        {526, {"client_chat_blocked_request", "ClientChatBlockedRequest"}},
        {527, {"register_presence_request", "RegisterPresenceRequest"}},
        {528, {"unregister_presence_request", "UnregisterPresenceRequest"}},
        {529, {"game_abort_request", "GameAbortRequest"}},
        {530, {"game_aborted_request", "GameAbortedRequest"}},
        {531, {"game_aborted_confirmation_request", "GameAbortedConfirmationRequest"}},
        {532, {"subscribe_presence_service_request", "SubscribePresenceServiceRequest"}},
        {533, {"unsubscribe_presence_service_request", "UnsubscribePresenceServiceRequest"}},
        {534, {"switched_to_game_request", "SwitchedToGameRequest"}},
        {535, {"get_chat_history_request", "GetChatHistoryRequest"}},
        {536, {"client_chat_history_request", "ClientChatHistoryRequest"}},
        {537, {"player_replaced_request", "PlayerReplacedRequest"}},
        {538, {"leave_sync_game_request", "LeaveSyncGameRequest"}},
        {539, {"resume_sync_game_request", "ResumeSyncGameRequest"}},
        {540, {"answer_invitation_request", "AnswerInvitationRequest"}},
        {541, {"invitation_answered_request", "InvitationAnsweredRequest"}},
        {542, {"pause_clock_request", "PauseClockRequest"}},
        {543, {"clock_paused_request", "ClockPausedRequest"}},
        {544, {"resume_clock_request", "ResumeClockRequest"}},
        {545, {"clock_resumed_request", "ClockResumedRequest"}},
        {546, {"get_clocks_request", "GetClocksRequest"}},
        {547, {"clocks_status_request", "ClocksStatusRequest"}},
        {560, {"async_ignore_list_request", "AsyncIgnoreListRequest"}},
        {561, {"async_ignore_list_content_request", "AsyncIgnoreListContentRequest"}},
        {562, {"async_ignore_management_request", "AsyncIgnoreManagementRequest"}},
        {563, {"async_ignore_added_request", "AsyncIgnoreAddedRequest"}},
        {564, {"async_ignore_removed_request", "AsyncIgnoreRemovedRequest"}},
        {565, {"user_update_data_required_request", "UserDataUpdateRequiredRequest"}},
        {566, {"update_user_data_request", "UpdateUserDataRequest"}},
        {567, {"user_data_updated_request", "UserDataUpdatedRequest"}},
        {600, {"enter_lobby_request", "EnterLobbyRequest"}},
        {601, {"lobby_entered_request", "LobbyEnteredRequest"}},
        {602, {"exit_lobby_request", "ExitLobbyRequest"}},
        {603, {"lobby_exited_request", "LobbyExitedRequest"}},
        {604, {"lobby_player_list_request", "LobbyPlayerListRequest"}},
        {605, {"ask_player_info_request", "AskPlayerInfoRequest"}},
        {606, {"lobby_player_info_request", "LobbyPlayerInfoRequest"}},
        {607, {"lobby_create_game_request", "LobbyCreateGameRequest"}},
        {608, {"lobby_game_created_request", "LobbyGameCreatedRequest"}},
        {609, {"lobby_game_list_request", "LobbyGameListRequest"}},
        {610, {"lobby_join_game_request", "LobbyJoinGameRequest"}},
        {611, {"lobby_new_player_request", "LobbyNewPlayerRequest"}},
        {612, {"lobby_join_denied_request", "LobbyJoinDeniedRequest"}},
        {613, {"lobby_leave_game_request", "LobbyLeaveGameRequest"}},
        {614, {"lobby_player_left_game_request", "LobbyPlayerLeftGameRequest"}},
        {620, {"subscribe_to_observable_game_list_request", "SubscribeToObservableGameListRequest"}},
        {621, {"subscribed_to_observable_game_list_request", "SubscribedToObservableGameListRequest"}},
        {622, {"observable_game_list_request", "ObservableGameListRequest"}},
        {630, {"ask_any_player_info_request", "AskAnyPlayerInfoRequest"}},
        {631, {"player_info_request", "PlayerInfoRequest"}},
        {650, {"start_observe_game_request", "StartObserveGameRequest"}},
        {651, {"stop_observe_game_request", "StopObserveGameRequest"}},
        {652, {"game_observed_request", "GameObservedRequest"}},
    };
    // A map silently drops a second entry with the same key, so a number typed twice in the list
    // above would show up here as a smaller size.
    ASSERT_EQ(table.size(), 93u);

    const auto* file = Packet::descriptor()->file();
    ASSERT_EQ(file->name(), "async.proto");
    // Collected from the schema by number, in the same shape as the table, so that a single
    // comparison finds missing, extra and renamed extensions.
    std::map<int, std::pair<std::string, std::string>> declared;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const auto* m = file->message_type(i);
        // Visits the extensions declared inside the scope of each top-level message, which is
        // where this schema puts them; one declared at file level would not be collected.
        for (int e = 0; e < m->extension_count(); ++e) {
            const auto* ext = m->extension(e);
            // These checks hold the convention that wrap() and its callers build on: each message
            // declares the extension that carries it, extending the envelope, as a single optional
            // field.
            EXPECT_EQ(ext->containing_type(), Message::descriptor()) << ext->full_name();
            EXPECT_EQ(ext->message_type(), m) << ext->full_name();
            EXPECT_EQ(ext->label(), pb::FieldDescriptor::LABEL_OPTIONAL) << ext->full_name();
            EXPECT_FALSE(ext->is_packed()) << ext->full_name();
            declared[ext->number()] = {ext->name(), m->name()};
        }
    }
    EXPECT_EQ(declared, table);

    // Registered for parsing, with the carried class as prototype.
    const auto* pool = pb::DescriptorPool::generated_pool();
    auto* factory = pb::MessageFactory::generated_factory();
    for (const auto& [number, names] : table) {
        // Looks the extension up by envelope type and number, the two things a parser knows when
        // it meets a tag. The assertion that follows must stop the test on a null result, since
        // ext is dereferenced right after it.
        const auto* ext = pool->FindExtensionByNumber(Message::descriptor(), number);
        ASSERT_NE(ext, nullptr) << number;
        EXPECT_EQ(ext->full_name(), "com.vornhale.async." + names.second + "." + names.first);
        EXPECT_NE(factory->GetPrototype(ext->message_type()), nullptr) << number;
    }
}

// Both schemas extend the same envelope and so share one number space. The search covers the
// extensions registered in the generated pool, so linking a further schema that extends Message
// changes the total and this test must then be adapted.
TEST(EnvelopeNumbering, NoNumberIsUsedTwiceAcrossSchemas)
{
    std::vector<const pb::FieldDescriptor*> all;
    pb::DescriptorPool::generated_pool()->FindAllExtensions(Message::descriptor(), &all);
    std::map<int, std::string> byNumber;
    for (const auto* ext : all) {
        // emplace leaves an existing entry alone, so on a clash the iterator points at the first
        // owner and the message can name both.
        auto [it, inserted] = byNumber.emplace(ext->number(), ext->full_name());
        EXPECT_TRUE(inserted) << ext->number() << ": " << it->second << " and " << ext->full_name();
    }
    // 32 of the real-time request schema (with the ping) and 93 of the protocol.
    EXPECT_EQ(byNumber.size(), 125u);
    for (const auto& [number, name] : byNumber) {
        // rfind with start position 0 can match only at the very beginning, which makes it a test
        // for the package prefix.
        const bool async = name.rfind("com.vornhale.async.", 0) == 0;
        // The two schemas keep to separate ranges: 400 to 652 for this one, 100 to 220 plus 777
        // for the other. A new extension outside its range fails here even if its number is still
        // free.
        if (async)
            EXPECT_TRUE(number >= 400 && number <= 652) << name;
        else
            EXPECT_TRUE((number >= 100 && number <= 220) || number == 777) << name;
    }
}

// Packets written as protobuf text, encoded by protoc and by our classes.
struct PacketText {
    // Becomes the last part of the generated test's name, so it must be unique within the list and
    // made of letters, digits or underscores.
    const char* name;
    // Protobuf text format, with an extension written as its full name in square brackets. The
    // same string goes to protoc and to the linked classes.
    const char* text;
};

class PacketWithProtoc : public ::testing::TestWithParam<PacketText> {};

// Compares the two implementations in both directions. Protoc encodes the text, and the result
// must match what the linked classes make of the same text, first as a message and then byte for
// byte. Then protoc decodes the bytes from our side, and its output must equal our own text form,
// spacing included.
TEST_P(PacketWithProtoc, EncodesAndDecodesLikeProtoc)
{
    const std::string text = GetParam().text;
    // The directory macros are string literals, so each joins with the "-I" before it into a
    // single argument. Both directories are given so that the imports of async.proto can be
    // resolved along with the file itself.
    const std::vector<std::string> schema = {"-I" KV_KVPROTOS_DIR, "-I" KV_VRNPROTOS_DIR, "async.proto"};

    auto args = schema;
    // The mode flag is put in front of a copy, so the plain schema list remains available for the
    // decode run.
    args.insert(args.begin(), "--encode=com.vornhale.async.Packet");
    auto encoded = prototest::runProtoc(args, text);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;

    Packet expected;
    // Parsing text also fails if a required field is missing, so each text has to supply them, for
    // instance name, id and w_w_w_id for a player.
    ASSERT_TRUE(pb::TextFormat::ParseFromString(text, &expected));
    Packet fromProtoc;
    ASSERT_TRUE(fromProtoc.ParseFromString(encoded.out));
    // Checked before the bytes because a difference between messages is easier to read; the byte
    // comparison after it also covers field order and encoding.
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(expected, fromProtoc)) << prototest::textOf(fromProtoc);
    EXPECT_EQ(hex(serialized(expected)), hex(encoded.out));

    args = schema;
    args.insert(args.begin(), "--decode=com.vornhale.async.Packet");
    auto decoded = prototest::runProtoc(args, serialized(expected));
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, prototest::textOf(expected));
}

// Each entry aims at a different feature of the format: an extension inside a player, an
// octal-escaped byte string, a game id beyond 32 bits, empty strings that are present, negative
// numbers and enum names. WaitingMessages nests an envelope within an envelope and has to set
// DO_NOT_USE_DEPRECATED, the schema's one required field. Ping carries an extension from the other
// schema through the same packet.
INSTANTIATE_TEST_SUITE_P(
    Packets, PacketWithProtoc,
    ::testing::Values(
        PacketText{"Disconnect",
            "id: 1 payload { request_number: 401 "
            "[com.vornhale.async.AsyncDisconnectRequest.async_disconnect_request] { } }"},
        PacketText{"AuthWithDevice",
            "id: 1 payload { request_number: 400 [com.vornhale.async.AsyncAuthRequest.async_auth_request] { "
            "name: \"ann\" partner_token { sessionToken: \"tok\" } user_agent { user_agent: \"kv\" "
            "full_user_agent: \"kv 3.0.6\" } session { id: 12 } game_type: \"KV\" "
            "device { token: \"76561197960287930\" type: STEAM } } }"},
        PacketText{"Connected",
            "id: 1 payload { request_number: 406 [com.vornhale.async.AsyncConnectedRequest.async_connected_request] { "
            "session { id: 12 } player { name: \"ann\" id: 1 w_w_w_id: 77 karma: -3 "
            "[com.vornhale.async.SteamPlayer.steam] { steam_id: \"7\" } } "
            "achievements { achievement { id: 5 name: \"first\" } game: \"g\" } } }"},
        PacketText{"ConnectionError",
            "payload { request_number: 407 "
            "[com.vornhale.async.AsyncConnectionErrorRequest.async_connection_error_request] { code: BANNED } }"},
        PacketText{"CommitAction",
            "id: 3 payload { request_number: 501 [com.vornhale.async.CommitActionRequest.commit_action_request] { "
            "game_id: 1234567890123 player_id: 1 next_state: \"\\001\\002\" next_player_ids: 2 next_player_ids: 3 "
            "next_summary_data: \"\" } }"},
        PacketText{"StatusReport",
            "id: 4 payload { request_number: 512 "
            "[com.vornhale.async.GameStatusReportRequest.game_status_report_request] { reports { game_id: 8 "
            "status: WAITING_INVITATION turn_id: 2 players { name: \"a\" id: 1 w_w_w_id: 10 } "
            "configuration { name: \"g\" private: true game_mode: ASYNCHRONOUS observable_by: BUDDIES "
            "extra_ranking_variants: \"x\" extra_ranking_variants: \"y\" } "
            "clock { player_id: 2 clock { remaining: 60000 armed: true } } "
            "invitation { invited_by: 1 confirmation { player_id: 2 accepted: true } } "
            "karma_update { player_id: 1 old_karma: 5 new_karma: 4 } } } }"},
        PacketText{"ActionRequiredWithPushContext",
            "payload { request_number: 500 "
            "[com.vornhale.async.ActionRequiredRequest.action_required_request] { game_id: 8 turn_index: 1 "
            "invited_by: 2 context { [com.vornhale.game.push.SteamPushContext.steam] { context: 4 } } "
            "player_clock { paused: true } user_data { player_id: 1 data: \"u\" } } }"},
        PacketText{"GameOver",
            "id: 9 payload { request_number: 507 [com.vornhale.async.GameOverRequest.game_over_request] { "
            "game_id: 8 data: \"end\" finalScores { player_id: 1 game_rank: 2 game_score: 31 } "
            "finalScores { player_id: 2 game_rank: 1 game_score: 40.5 } is_ranked: true } }"},
        PacketText{"Outcome",
            "payload { request_number: 508 [com.vornhale.async.GameOutcomeRequest.game_outcome_request] { "
            "game_id: 8 ranking_update { player_id: 1 delta: 12.5 old_rank_score: 1500 new_rank_score: 1512.5 "
            "variant: \"kv\" } karma_update { player_id: 2 } data: \"\" } }"},
        PacketText{"BuddyManagement",
            "id: 5 payload { request_number: 518 "
            "[com.vornhale.async.AsyncBuddyManagementRequest.async_buddy_management_request] { operation: REMOVE "
            "buddy { player_id: 42 } } }"},
        PacketText{"LobbyJoinDenied",
            "id: 6 payload { request_number: 612 "
            "[com.vornhale.async.LobbyJoinDeniedRequest.lobby_join_denied_request] { game_id: 3 "
            "cause: NOT_ENOUGH_RANKED_GAMES_PLAYED } }"},
        PacketText{"WaitingMessages",
            "payload { request_number: 510 "
            "[com.vornhale.async.WaitingMessagesRequest.waiting_messages_request] { DO_NOT_USE_DEPRECATED: false "
            "messages { game_id: 2 messages { request_number: 777 "
            "[com.vornhale.mm.PingRequest.ping_request] { timestamp: 1 } } } } }"},
        PacketText{"ChatHistory",
            "id: 7 payload { request_number: 536 "
            "[com.vornhale.async.ClientChatHistoryRequest.client_chat_history_request] { game_id: 2 "
            "entry { from: \"ann\" text: \"hello\" player_id: 1 timestamp: -1 } } }"},
        PacketText{"Observed",
            "id: 8 payload { request_number: 652 "
            "[com.vornhale.async.GameObservedRequest.game_observed_request] { game_id: 2 status: GAME_OVER "
            "game_status { game_id: 2 status: OVER } } }"},
        PacketText{"Ping",
            "id: 10 payload { request_number: 777 [com.vornhale.mm.PingRequest.ping_request] { timestamp: 123456 } }"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields unknown to the schema have no name, so both sides must print them by number. The case is
// separate from the list above because such packets are built from raw bytes, not from named text.
TEST(PacketWithProtocUnknowns, UnknownFieldsDecodeToTheSameText)
{
    // Extension 509 (unused), an unknown field 2 of the packet and an undeclared
    // game status inside a status report.
    Packet packet;
    // 10 05 is field 2 of the packet with value 5, the gap between id and payload; the rest is the
    // packet with extension 509 used earlier.
    ASSERT_TRUE(packet.ParseFromString(bytes("08 01 10 05 1A 08 08 FD 03 EA 1F 02 08 01")));
    GameStatusReportRequest reports;
    // 0A 02 opens one report of two bytes, and 10 0A sets its field 2, the status, to 10.
    // GameStatus ends at 9, and proto2 moves an undeclared enum value to the unknown fields
    // instead of storing it in the field.
    ASSERT_TRUE(reports.ParseFromString(bytes("0A 02 10 0A")));
    Packet second;
    second.set_id(2);
    // Assigning the parsed reports copies their unknown fields too, so the status 10 reaches the
    // second packet.
    second.mutable_payload()->set_request_number(512);
    *second.mutable_payload()->MutableExtension(GameStatusReportRequest::game_status_report_request) = reports;

    for (const Packet* p : {&packet, &second}) {
        auto decoded = prototest::runProtoc(
            {"--decode=com.vornhale.async.Packet", "-I" KV_KVPROTOS_DIR, "-I" KV_VRNPROTOS_DIR, "async.proto"},
            serialized(*p));
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_EQ(decoded.out, prototest::textOf(*p));
    }
    // Agreement with protoc would also hold if both had dropped the value, so this looks for the
    // number itself in the text.
    EXPECT_NE(prototest::textOf(second).find("2: 10"), std::string::npos) << prototest::textOf(second);
}
