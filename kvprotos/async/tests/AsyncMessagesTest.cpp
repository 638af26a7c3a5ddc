/*
 * Pins down how the protobuf messages exchanged with the game server look on the wire and how they
 * read back. A typical test fills a message through its setters, serializes it and compares the
 * bytes as hex text, or feeds hand-written bytes to the parser and checks values, presence and
 * completeness. Similar cases share a table and one loop, with reflection where the message types
 * differ. The rules under test are those of proto2: explicit presence, required fields, defaults,
 * and unknown data that survives a round trip.
 */
#include "ProtoTestSupport.h"

#include <async.pb.h>
#include <push.pb.h>

#include <gtest/gtest.h>

// These tests exercise deprecated fields on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace com::vornhale::async;
using com::vornhale::mm::Message;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;
namespace pb = google::protobuf;

namespace {

// Sets the three fields that make a Player complete. Tests that need an incomplete one build it by
// hand and leave a field out. The seat argument goes into id as given, so callers count from 1.
com::vornhale::Player player(const std::string& name, int seat, int account)
{
    com::vornhale::Player p;
    p.set_name(name);
    p.set_id(seat);
    p.set_w_w_w_id(account);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Sign-in and session

TEST(ConnectionMessages, PartnerSignInCarriesTokenAndNoPassword)
{
    AsyncAuthRequest auth;
    auth.set_name("ann");
    auth.mutable_partner_token()->set_sessiontoken("ticket");
    auth.set_game_type("KV");
    auth.mutable_user_agent()->set_user_agent("kv");
    auth.mutable_user_agent()->set_full_user_agent("kv 3.0.6");
    AsyncAuthRequest back;
    ASSERT_TRUE(back.ParseFromString(serialized(auth)));
    EXPECT_TRUE(back.has_partner_token());
    EXPECT_FALSE(back.has_pass());
    EXPECT_FALSE(back.has_session());
    EXPECT_EQ(back.partner_token().sessiontoken(), "ticket");
    // Fields are written by number, not in the order they were set: 0A is field 1 (name), 1A field
    // 3 (partner token), 22 field 4 (user agent) and 32 field 6 (game type). The user agent's
    // length 0E is 14: 4 bytes for "kv" with its tag and length, 10 for "kv 3.0.6". The game type
    // is written although it equals the default, because it was set explicitly.
    EXPECT_EQ(hex(serialized(auth)), hex(bytes("0A 03") + "ann" + bytes("1A 08 1A 06") + "ticket"
                                         + bytes("22 0E 0A 02") + "kv" + bytes("12 08") + "kv 3.0.6"
                                         + bytes("32 02") + "KV"));
}

TEST(ConnectionMessages, GameTypeDefaultsToKvAndClearRestoresIt)
{
    AsyncAuthRequest auth;
    EXPECT_FALSE(auth.has_game_type());
    EXPECT_EQ(auth.game_type(), "KV");
    auth.set_game_type("XX");
    // Clear has to bring back the declared default "KV", not an empty string, and drop the
    // presence bit as well.
    auth.Clear();
    EXPECT_FALSE(auth.has_game_type());
    EXPECT_EQ(auth.game_type(), "KV");
}

// Completeness is checked down through submessages, so a required field missing in the device
// makes the request around it incomplete.
TEST(ConnectionMessages, DeviceWithoutTokenMakesTheRequestIncomplete)
{
    AsyncUnlinkDeviceRequest unlink;
    unlink.mutable_device()->set_type(com::vornhale::game::push::Devices::STEAM);
    EXPECT_FALSE(unlink.IsInitialized());
    unlink.mutable_device()->set_token("1");
    EXPECT_TRUE(unlink.IsInitialized());

    // The mirror case: this device has its token but no type.
    AsyncAuthRequest auth;
    auth.mutable_device()->set_token("1");
    Message envelope;
    envelope.set_request_number(400);
    *envelope.MutableExtension(AsyncAuthRequest::async_auth_request) = auth;
    Message parsed;
    // ParseFromString also checks required fields inside extensions, so the gap in the carried
    // request fails the whole envelope.
    EXPECT_FALSE(parsed.ParseFromString(serialized(envelope)));
}

// The bytes 08 08 put value 8 in field 1. The enum does not declare 8, so the parser moves it to
// the unknown fields: the getter falls back to the default, has_code() stays false, and writing
// the message gives the same bytes back.
TEST(ConnectionMessages, UndeclaredConnectionErrorIsKept)
{
    AsyncConnectionErrorRequest error;
    EXPECT_EQ(error.code(), AsyncConnectionErrorRequest::UNKNOWN);
    ASSERT_TRUE(error.ParseFromString(bytes("08 08")));
    EXPECT_FALSE(error.has_code());
    EXPECT_EQ(error.code(), AsyncConnectionErrorRequest::UNKNOWN);
    EXPECT_EQ(hex(serialized(error)), "08 08");
}

TEST(ConnectionMessages, ConnectedNeedsCompletePlayerAndAchievements)
{
    AsyncConnectedRequest connected;
    *connected.mutable_player() = player("ann", 1, 7);
    EXPECT_TRUE(connected.IsInitialized());
    // The achievement sits two levels down, inside a list entry, and lacks a required field. An
    // empty achievement list, as above, is complete.
    connected.add_achievements()->mutable_achievement()->set_name("no id");
    EXPECT_FALSE(connected.IsInitialized());
}

// ---------------------------------------------------------------------------
// Requests the client builds

TEST(ClientRequests, WorkedEncodings)
{
    // The name is printed when a comparison fails, since the loop below gives no other hint of
    // which row it was.
    struct Case {
        const char* name;
        std::string wire;
        std::string expected;
    };

    // With no game id set, field 1 is absent from the bytes: 10 01 is field 2 with true.
    WhatsNewRovuvuveRequest resumable;
    resumable.set_summary_data_only(true);
    WhatsNewRovuvuveRequest inGame;
    inGame.set_game_id(12);
    // An explicit false is still written, as 10 00; leaving it unset would drop those two bytes.
    inGame.set_summary_data_only(false);

    // 08 01 is the operation; 12 02 opens the buddy with a length of 2, and 08 2A inside it is
    // player id 42.
    AsyncBuddyManagementRequest addBuddy;
    addBuddy.set_operation(AsyncBuddyManagementRequest::ADD);
    addBuddy.mutable_buddy()->set_player_id(42);

    // Player ids on the wire are the seat index plus 1. The two next players give 20 02 20 03, one
    // tag per value because the field is not packed, and the empty summary still travels as 2A 00.
    CommitActionRequest commit;
    commit.set_game_id(1);
    commit.set_player_id(1); // seat index 0
    commit.set_next_state("s");
    commit.add_next_player_ids(2);
    commit.add_next_player_ids(3);
    commit.set_next_summary_data("");

    EngageGameWithFriendsRequest friends;
    for (int id : {11, 12, 13})
        friends.add_friends(id);
    // Calling the mutable accessor is enough to make the submessage present. It is empty, so it
    // travels as 1A 00.
    friends.mutable_configuration();
    friends.set_user_data("");

    // 300 is 2 * 128 + 44, so its varint is the low seven bits with the continuation bit, AC,
    // followed by 02.
    GameForfeitRequest forfeit;
    forfeit.set_game_id(300);

    SubscribeToObservableGameListRequest unsubscribe;
    unsubscribe.set_subscribe(false);

    UpdateUserDataRequest userData;
    userData.set_game_id(4);
    userData.set_user_data("u");
    userData.set_player_id(1);
    userData.set_expect_more_data(false);

    // The setter ends in an underscore because private is a C++ keyword. Inside the configuration
    // the flag is field 2, giving 0A 02 10 01.
    LobbyCreateGameRequest privateGame;
    privateGame.mutable_configuration()->set_private_(true);
    privateGame.set_password("pw");

    PauseClockRequest pause;
    pause.set_game_id(2);
    pause.set_need_game_clocks(true);

    const Case cases[] = {
        {"resumable games", serialized(resumable), "10 01"},
        {"status of one game", serialized(inGame), "08 0C 10 00"},
        {"add buddy 42", serialized(addBuddy), "08 01 12 02 08 2A"},
        {"commit", serialized(commit), "08 01 10 01 1A 01 73 20 02 20 03 2A 00"},
        {"friends", serialized(friends), "08 0B 08 0C 08 0D 1A 00 22 00"},
        {"forfeit", serialized(forfeit), "08 AC 02"},
        {"unsubscribe", serialized(unsubscribe), "08 00"},
        {"user data", serialized(userData), "08 04 12 01 75 18 01 20 00"},
        {"private lobby game", serialized(privateGame), "0A 02 10 01 12 02 70 77"},
        {"pause clocks", serialized(pause), "08 02 10 01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(c.wire), c.expected) << c.name;
}

// The extension's presence alone tells the receiver which request arrived. For 560 the tag is 560
// * 8 + 2 = 4482, or 35 * 128 + 2, hence 82 23, followed by the length 00.
TEST(ClientRequests, EmptyRequestsStillTravelAsZeroLengthExtensions)
{
    struct Case {
        int number;
        std::string expected; // envelope bytes
    };
    Message envelope;
    const Case cases[] = {
        {560, "82 23 00"},
        {532, "A2 21 00"},
        {533, "AA 21 00"},
        {600, "C2 25 00"},
        {602, "D2 25 00"},
    };
    for (const auto& c : cases) {
        // The envelope is reused, and without this the extensions of earlier rows would still be
        // set and add their bytes.
        envelope.Clear();
        // The lookup by number finds extensions registered by the generated code linked into the
        // test; an unknown number gives null, which the assertion below catches before it is used.
        const auto* ext =
            pb::DescriptorPool::generated_pool()->FindExtensionByNumber(Message::descriptor(), c.number);
        ASSERT_NE(ext, nullptr) << c.number;
        // Asking for the mutable message creates it, and that makes the extension present although
        // it has no content.
        auto* carried = envelope.GetReflection()->MutableMessage(&envelope, ext);
        EXPECT_EQ(carried->ByteSizeLong(), 0u) << c.number;
        EXPECT_EQ(hex(serialized(envelope)), c.expected) << c.number;
    }
    // A game id of 0 is left unset: nothing on the wire.
    EXPECT_EQ(serialized(SwitchedToGameRequest()), "");
    EXPECT_EQ(serialized(AsyncDisconnectRequest()), "");
}

// A proto2 parser must take a repeated number in both forms, whichever one the field declares.
// These fields are declared unpacked, so the packed input is written back unpacked.
TEST(ClientRequests, PackedRepeatedNumbersParseLikeUnpacked)
{
    struct Case {
        const char* name;
        pb::Message* message;
        std::string packed;
        std::string unpacked;
    };
    // The table holds pointers to these messages, so they have to outlive it; gameOver is also
    // read after the loop.
    CommitActionRequest commit;
    EngageGameWithFriendsRequest friends;
    AsyncBuddyList buddies;
    GameOverRequest gameOver;
    PlayerPresenceUpdateRequest presence;
    // In the first row, 22 is field 4 with a length, here 2 bytes holding 2 and 3, while 20 is the
    // same field as a single varint. The scores are little-endian doubles: 12 10 announces 16
    // bytes for two of them, and 11 tags one at a time.
    const Case cases[] = {
        {"next_player_ids", &commit, bytes("22 02 02 03"), bytes("20 02 20 03")},
        {"friends", &friends, bytes("0A 03 0B 0C 0D"), bytes("08 0B 08 0C 08 0D")},
        {"present", &buddies, bytes("1A 02 07 09"), bytes("18 07 18 09")},
        {"scores", &gameOver, bytes("12 10 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 40"),
         bytes("11 00 00 00 00 00 00 F8 3F 11 00 00 00 00 00 00 00 40")},
        {"in_game", &presence, bytes("22 01 05"), bytes("20 05")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.message->ParseFromString(c.packed)) << c.name;
        EXPECT_EQ(hex(serialized(*c.message)), hex(c.unpacked)) << c.name;
    }
    EXPECT_EQ(gameOver.scores(0), 1.5);
    EXPECT_EQ(gameOver.scores(1), 2.0);
}

TEST(ClientRequests, GameOverListsOneFinalScorePerSeat)
{
    GameOverRequest over;
    over.set_game_id(8);
    over.set_data("end");
    over.set_is_ranked(true);
    // Seat 0 gets id 1, rank 2 and score 10; seat 1 gets id 2, rank 1 and score 20. Rank and score
    // run in opposite directions, so swapped fields would show in the data.
    for (int seat = 0; seat < 2; ++seat) {
        auto* score = over.add_finalscores();
        score->set_player_id(seat + 1);
        score->set_game_rank(2 - seat);
        score->set_game_score(10.0f * static_cast<float>(seat + 1));
    }
    GameOverRequest back;
    ASSERT_TRUE(back.ParseFromString(serialized(over)));
    ASSERT_EQ(back.finalscores_size(), 2);
    EXPECT_EQ(back.finalscores(0).player_id(), 1);
    EXPECT_EQ(back.finalscores(1).player_id(), 2);
    EXPECT_TRUE(back.finalscores(0).has_game_rank() && back.finalscores(0).has_game_score());
    // Fields that were not filled in must stay absent after the round trip rather than arrive as
    // zeros.
    EXPECT_FALSE(back.finalscores(0).has_winner() || back.finalscores(0).has_nb_games());

    EXPECT_FALSE(GameOverRequest().is_ranked());
    EXPECT_FALSE(GameAbortRequest().is_ranked());
}

// ---------------------------------------------------------------------------
// Messages the client receives

TEST(ServerMessages, UndeclaredEnumValuesAreKeptAndReadTheFirstValue)
{
    // Here reads is the enum number the getter must return, and field is the name under which
    // reflection looks the field up.
    struct Case {
        const char* name;
        pb::Message* message;
        std::string wire;
        const char* field;
        int reads;
    };
    ErrorRequest error;
    ClockPausedRequest paused;
    ClockResumedRequest resumed;
    AsyncBuddyManagementRequest buddy;
    AsyncIgnoreManagementRequest ignore;
    LobbyJoinDeniedRequest denied;
    GameObservedRequest observed;
    PlayerTimeoutRequest timeout;
    PlayerReplacedRequest replaced;
    GameNotification notification;
    // In the first row 10 12 is field 2 with value 18. The ignore row shows that the fallback is
    // the first declared value and not zero: 0 itself is undeclared there, and ADD is read. In the
    // replaced row -1 takes ten bytes, because a negative enum value is sign-extended to 64 bits
    // before it is encoded.
    const Case cases[] = {
        {"ErrorRequest.code 18", &error, bytes("10 12"), "code", NOT_YOUR_TURN},
        {"ClockPausedRequest.error 18", &paused, bytes("18 12"), "error", NOT_YOUR_TURN},
        {"ClockResumedRequest.error 18", &resumed, bytes("18 12"), "error", NOT_YOUR_TURN},
        {"AsyncBuddyManagementRequest.operation 3", &buddy, bytes("08 03"), "operation",
         AsyncBuddyManagementRequest::ADD},
        {"AsyncIgnoreManagementRequest.operation 0", &ignore, bytes("08 00"), "operation",
         AsyncIgnoreManagementRequest::ADD},
        {"LobbyJoinDeniedRequest.cause 12", &denied, bytes("10 0C"), "cause",
         LobbyJoinDeniedRequest::SERVER_ERROR},
        {"GameObservedRequest.status 8", &observed, bytes("10 08"), "status", GameObservedRequest::OK},
        {"PlayerTimeoutRequest.game_status 10", &timeout, bytes("48 0A"), "game_status", IN_PROGRESS},
        {"PlayerReplacedRequest.status -1", &replaced, bytes("20 FF FF FF FF FF FF FF FF FF 01"), "status",
         PlayerTimeoutRequest::TIMEOUT},
        {"GameNotification.event 6", &notification, bytes("10 06"), "event", GameNotification::YOUR_TURN},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.message->ParseFromString(c.wire)) << c.name;
        // Reflection lets one loop serve ten message types. A misspelt field name gives null and
        // stops the test here.
        const auto* field = c.message->GetDescriptor()->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr) << c.name;
        const auto* reflection = c.message->GetReflection();
        // The three checks belong together: the field counts as absent, the getter gives the
        // fallback, and the original number is still written out, so passing the message on loses
        // nothing.
        EXPECT_FALSE(reflection->HasField(*c.message, field)) << c.name;
        EXPECT_EQ(reflection->GetEnumValue(*c.message, field), c.reads) << c.name;
        EXPECT_EQ(hex(serialized(*c.message)), hex(c.wire)) << c.name;
    }
}

TEST(ServerMessages, AbsentEnumFieldsReadTheirFirstValues)
{
    EXPECT_EQ(PlayerTimeoutRequest().status(), PlayerTimeoutRequest::TIMEOUT);
    EXPECT_EQ(PlayerTimeoutRequest().game_status(), IN_PROGRESS);
    // This status uses the enum of PlayerTimeoutRequest, not one of its own.
    EXPECT_EQ(PlayerReplacedRequest().status(), PlayerTimeoutRequest::TIMEOUT);
    EXPECT_EQ(ErrorRequest().code(), NOT_YOUR_TURN);
    EXPECT_EQ(ClockPausedRequest().error(), NOT_YOUR_TURN);
    EXPECT_EQ(LobbyJoinDeniedRequest().cause(), LobbyJoinDeniedRequest::SERVER_ERROR);
    EXPECT_EQ(GameObservedRequest().status(), GameObservedRequest::OK);
    EXPECT_EQ(AsyncBuddyManagementRequest().operation(), AsyncBuddyManagementRequest::ADD);
    // A default that can be read is not a value that was set, so nothing is written, and a
    // receiver cannot tell an intended ADD from a missing operation unless it checks presence.
    EXPECT_EQ(serialized(AsyncBuddyManagementRequest()), "");
    EXPECT_EQ(serialized(AsyncIgnoreManagementRequest()), "");

    // Setting the first value explicitly still marks the field as present, which tells a real OK
    // from no status at all.
    GameObservedRequest ok;
    ok.set_status(GameObservedRequest::OK);
    EXPECT_TRUE(ok.has_status());
    EXPECT_FALSE(GameObservedRequest().has_status());
}

// Values differing from the defaults are set first, so that a field Clear missed would be noticed.
TEST(ServerMessages, ClearRestoresDefaultsInPlace)
{
    LobbyJoinDeniedRequest denied;
    denied.set_game_id(4);
    denied.set_cause(LobbyJoinDeniedRequest::GAME_FULL);
    denied.Clear();
    EXPECT_EQ(denied.game_id(), 0);
    EXPECT_EQ(denied.cause(), LobbyJoinDeniedRequest::SERVER_ERROR);

    GameObservedRequest observed;
    observed.set_status(GameObservedRequest::FORBIDDEN_ERROR);
    observed.mutable_game_status()->set_game_id(3);
    observed.Clear();
    EXPECT_EQ(observed.status(), GameObservedRequest::OK);
    // Clear must also drop the presence of a submessage; reading it afterwards would give its
    // defaults either way.
    EXPECT_FALSE(observed.has_game_status());

    ChatHistoryEntry entry;
    entry.set_from("a");
    entry.set_timestamp(5);
    entry.Clear();
    EXPECT_EQ(entry.from(), "");
    EXPECT_EQ(entry.timestamp(), 0);
    EXPECT_EQ(serialized(entry), "");

    AsyncBuddyManagementRequest buddy;
    buddy.set_operation(AsyncBuddyManagementRequest::REMOVE);
    buddy.mutable_buddy()->set_player_id(3);
    buddy.Clear();
    EXPECT_EQ(buddy.operation(), AsyncBuddyManagementRequest::ADD);
    EXPECT_FALSE(buddy.has_buddy());
}

// An absent optional player does no harm, but one that is present must have its required fields,
// wherever it is nested.
TEST(ServerMessages, CarriedPlayersDecideCompleteness)
{
    com::vornhale::Player noName;
    noName.set_id(1);
    noName.set_w_w_w_id(2);
    com::vornhale::Player noId;
    noId.set_name("a");
    noId.set_w_w_w_id(2);

    AsyncBuddyAddedRequest added;
    EXPECT_TRUE(added.IsInitialized());
    *added.mutable_added_buddy() = noName;
    EXPECT_FALSE(added.IsInitialized());

    ClientChatRequest chat;
    EXPECT_TRUE(chat.IsInitialized());
    *chat.mutable_sender() = noId;
    EXPECT_FALSE(chat.IsInitialized());

    LobbyPlayerLeftGameRequest left;
    *left.mutable_leaving_player() = noName;
    EXPECT_FALSE(left.IsInitialized());

    InvitationAnsweredRequest answered;
    *answered.mutable_invitee() = noName;
    EXPECT_FALSE(answered.IsInitialized());

    GameCreatedRequest created;
    created.set_local_player_id(2);
    *created.mutable_details()->add_players() = player("a", 1, 5);
    EXPECT_TRUE(created.IsInitialized());
    EXPECT_EQ(created.players_size(), 0);
    *created.mutable_details()->add_players() = noId;
    EXPECT_FALSE(created.IsInitialized());

    // The lists in bytes are not looked into.
    LobbyPlayerListRequest list;
    // 0A 00 is an empty entry, and FF begins a tag that never ends. Parsing these bytes as a
    // player list would fail, yet the request holding them is complete.
    list.set_player_list(bytes("0A 00 FF"));
    EXPECT_TRUE(list.IsInitialized());
}

TEST(ServerMessages, PushContextIsCheckedAndKeptWithItsExtension)
{
    UserDataUpdateRequiredRequest required;
    required.set_game_id(5);
    // The context carries its Steam part as an extension, so the completeness check has to pass
    // through it to reach the players.
    auto* steam = required.mutable_context()->MutableExtension(
        com::vornhale::game::push::SteamPushContext::steam);
    steam->set_context(77);
    steam->add_players()->set_name("no ids");
    EXPECT_FALSE(required.IsInitialized());
    steam->mutable_players(0)->set_id(1);
    steam->mutable_players(0)->set_w_w_w_id(2);
    EXPECT_TRUE(required.IsInitialized());

    Message envelope;
    envelope.set_request_number(565);
    *envelope.MutableExtension(UserDataUpdateRequiredRequest::user_update_data_required_request) = required;
    Message back;
    ASSERT_TRUE(back.ParseFromString(serialized(envelope)));
    const auto& read = back.GetExtension(UserDataUpdateRequiredRequest::user_update_data_required_request);
    EXPECT_EQ(read.context().GetExtension(com::vornhale::game::push::SteamPushContext::steam).context(), 77);
    // Two extensions are nested here, one in the envelope and one in the context. Equal bytes show
    // that both were recognised and written back in full.
    EXPECT_EQ(serialized(back), serialized(envelope));
}

TEST(ServerMessages, WaitingMessagesNeedTheirRequiredFlag)
{
    WaitingMessagesRequest waiting;
    EXPECT_FALSE(waiting.IsInitialized());
    // For a required field presence counts, not the value: false completes the message and is
    // written as 10 00.
    waiting.set_do_not_use_deprecated(false);
    EXPECT_TRUE(waiting.IsInitialized());
    EXPECT_EQ(hex(serialized(waiting)), "10 00");

    // An incomplete envelope among the waiting ones makes the whole incomplete.
    waiting.add_messages()->add_messages()->MutableExtension(com::vornhale::mm::PingRequest::ping_request);
    EXPECT_FALSE(waiting.IsInitialized());
    WaitingMessagesRequest parsed;
    EXPECT_FALSE(parsed.ParseFromString(serialized(waiting)));
    // The same bytes pass the partial parse, so they are well formed and the refusal above comes
    // from the missing required field alone.
    EXPECT_TRUE(parsed.ParsePartialFromString(serialized(waiting)));
}

// ---------------------------------------------------------------------------
// Chat and lobby

TEST(ChatMessages, BlockedChatKeepsAnUnknownFieldThree)
{
    // The input holds field 1, then field 3 with the text "x", then field 5. Field 3 is not
    // declared, so it is kept aside and written after the known fields, which is why the output
    // below has another order.
    const std::string wire = bytes("08 01 1A 01 78 28 01");
    ClientChatBlockedRequest blocked;
    ASSERT_TRUE(blocked.ParseFromString(wire));
    EXPECT_TRUE(blocked.muted());
    EXPECT_EQ(blocked.GetReflection()->GetUnknownFields(blocked).field_count(), 1);
    EXPECT_EQ(hex(serialized(blocked)), "08 01 28 01 1A 01 78");
}

TEST(ChatMessages, NegativeTimestampReadsBack)
{
    ChatHistoryEntry entry;
    // Nine FF bytes give 63 one bits and the final 01 the 64th, which as a signed 64-bit number is
    // -1.
    ASSERT_TRUE(entry.ParseFromString(bytes("20 FF FF FF FF FF FF FF FF FF 01")));
    EXPECT_EQ(entry.timestamp(), -1);
}

TEST(ChatMessages, TextIsNotCheckedForUtf8)
{
    MulticastChatRequest chat;
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. Proto2 parsing accepts
    // the text as it is and leaves checking to whoever displays it.
    ASSERT_TRUE(chat.ParseFromString(bytes("12 02 C3 28")));
    EXPECT_EQ(chat.text(), bytes("C3 28"));
    EXPECT_FALSE(chat.has_game_id());
}

TEST(LobbyMessages, PlayerListTravelsAsBytes)
{
    LobbyPlayerListRequest empty;
    LobbyPlayerListRequest_PlayerList none;
    // An absent list reads as empty bytes, which parse as a list without players, so a reader
    // needs no special case.
    ASSERT_TRUE(none.ParseFromString(empty.player_list()));
    EXPECT_EQ(none.players_size(), 0);

    LobbyPlayerListRequest::PlayerList list;
    auto* p = list.add_players();
    p->set_w_w_w_id(12);
    p->set_name("ann");
    p->set_rank_score(1510.25);
    p->mutable_partner_user()->set_partner_display_name("Ann S");
    // The second entry carries just an id and the list still parses below, so the other fields are
    // optional in this player type.
    list.add_players()->set_w_w_w_id(13);
    LobbyPlayerListRequest request;
    // The list is serialized on its own and stored as opaque bytes, so the receiver has to parse
    // twice: the request first, then its player_list.
    request.set_player_list(serialized(list));

    LobbyPlayerListRequest back;
    ASSERT_TRUE(back.ParseFromString(serialized(request)));
    LobbyPlayerListRequest_PlayerList read;
    ASSERT_TRUE(read.ParseFromString(back.player_list()));
    ASSERT_EQ(read.players_size(), 2);
    EXPECT_EQ(read.players(0).rank_score(), 1510.25);
    EXPECT_EQ(read.players(0).partner_user().partner_display_name(), "Ann S");
    EXPECT_EQ(read.players(1).w_w_w_id(), 13);
}
