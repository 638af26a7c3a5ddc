#include "ProtoTestSupport.h"

#include <game.pb.h>
#include <request.pb.h>

#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

using namespace com::vornhale::mm;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(RequestEnvelope, PingEnvelopeIsEightBytes)
{
    Message envelope;
    envelope.set_request_number(PingRequest::kPingRequestFieldNumber);
    envelope.MutableExtension(PingRequest::ping_request)->set_timestamp(5);
    EXPECT_EQ(hex(serialized(envelope)), "08 89 06 CA 30 02 08 05");

    Message back;
    ASSERT_TRUE(back.ParseFromString(bytes("08 89 06 CA 30 02 08 05")));
    EXPECT_EQ(back.request_number(), 777);
    EXPECT_FALSE(back.has_id());
    ASSERT_TRUE(back.HasExtension(PingRequest::ping_request));
    EXPECT_EQ(back.GetExtension(PingRequest::ping_request).timestamp(), 5);
}

TEST(RequestEnvelope, UndeclaredExtensionNumberIsKeptUnknown)
{
    // Extension number 300 belongs to no schema.
    const std::string wire = bytes("08 AC 02 E2 12 02 08 01");
    Message envelope;
    ASSERT_TRUE(envelope.ParseFromString(wire));
    EXPECT_EQ(envelope.request_number(), 300);
    EXPECT_EQ(envelope.GetReflection()->GetUnknownFields(envelope).field_count(), 1);
    EXPECT_EQ(hex(serialized(envelope)), hex(wire));
}

TEST(RequestEnvelope, FreshEnvelopeIsEmpty)
{
    Message envelope;
    EXPECT_EQ(envelope.request_number(), 0);
    EXPECT_EQ(envelope.id(), 0);
    EXPECT_FALSE(envelope.has_request_number() || envelope.has_id());
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    envelope.GetReflection()->ListFields(envelope, &fields);
    EXPECT_TRUE(fields.empty());
}

TEST(RequestEnvelope, RequestNumberIsWrittenBeforeIdAndNegativesTakeTenBytes)
{
    Message envelope;
    envelope.set_id(3);
    envelope.set_request_number(201);
    EXPECT_EQ(hex(serialized(envelope)), "08 C9 01 10 03");

    envelope.set_id(-1);
    EXPECT_EQ(hex(serialized(envelope)), "08 C9 01 10 FF FF FF FF FF FF FF FF FF 01");
}

TEST(RequestEnvelope, PingWithoutTimestampMakesTheEnvelopeIncomplete)
{
    Message envelope;
    envelope.set_request_number(777);
    envelope.MutableExtension(PingRequest::ping_request);
    EXPECT_FALSE(envelope.IsInitialized());
    Message parsed;
    EXPECT_FALSE(parsed.ParseFromString(serialized(envelope)));
}

TEST(RealTimeRequests, FreshInstancesReadTheirDeclaredDefaults)
{
    ChatRequest chat;
    EXPECT_EQ(chat.player_id(), -1);
    EXPECT_EQ(chat.message(), -1);
    EXPECT_EQ(chat.whisper_id(), -1);
    EXPECT_FALSE(chat.has_player_id() || chat.has_message() || chat.has_whisper_id());
    EXPECT_EQ(DisconnectRequest().player_id(), -1);
    EXPECT_EQ(LeaveGameRequest().player_id(), -1);
    EXPECT_EQ(LurkRequest().player_id(), -1);
    EXPECT_EQ(PlayerInfoRequest().player_id(), -1);
    EXPECT_TRUE(StartGameRequest().ready());
    EXPECT_FALSE(StartGameRequest().has_ready());
    OKRequest ok;
    EXPECT_FALSE(ok.resumable_game());
    EXPECT_FALSE(ok.can_create_table());
    EXPECT_EQ(ok.protocol_version(), 0);
    EXPECT_EQ(TableRequest().type(), TableRequest::CREATE);
    BuddyListRequest buddies;
    EXPECT_EQ(buddies.action(), BuddyListRequest::NONE);
    EXPECT_EQ(buddies.list(), BuddyListRequest::Kind_BUDDY);
    EXPECT_FALSE(buddies.has_action() || buddies.has_list());
}

TEST(RealTimeRequests, WorkedEncodings)
{
    DisconnectRequest disconnect;
    disconnect.set_table_death(false);
    disconnect.set_player_id(-1);
    EXPECT_EQ(hex(serialized(disconnect)), "08 00 10 01");

    LeaveGameRequest leave;
    leave.set_player_id(-1);
    EXPECT_EQ(hex(serialized(leave)), "10 FF FF FF FF FF FF FF FF FF 01");

    FindInfoRequest find;
    find.set_frequency(1.0f);
    EXPECT_EQ(hex(serialized(find)), "0D 00 00 80 3F");

    EXPECT_EQ(serialized(LobbyContentRequest()), "");
    Message envelope;
    envelope.MutableExtension(LobbyContentRequest::lobby_content_request);
    EXPECT_EQ(hex(serialized(envelope)), "C2 0D 00");

    EndMatchRequest end;
    end.mutable_outcome()->add_winner(2);
    end.set_variant("v");
    EXPECT_EQ(hex(serialized(end)), "1A 01 76 2A 02 20 02");
}

TEST(RealTimeRequests, EnvelopeNumberedHundredAndOneParsesIntoTableRequest)
{
    Message envelope;
    envelope.set_request_number(101);
    auto* table = envelope.MutableExtension(TableRequest::table_request);
    table->set_type(TableRequest::JOIN);
    table->set_table_id(12);

    Message back;
    ASSERT_TRUE(back.ParseFromString(serialized(envelope)));
    EXPECT_TRUE(back.HasExtension(TableRequest::table_request));
    EXPECT_EQ(back.GetExtension(TableRequest::table_request).table_id(), 12);
    EXPECT_EQ(back.GetReflection()->GetUnknownFields(back).field_count(), 0);
}

TEST(RealTimeRequests, UndeclaredErrorTypeLeavesTheRequestIncomplete)
{
    const std::string wire = bytes("08 05");
    ErrorRequest error;
    EXPECT_FALSE(error.ParseFromString(wire));
    ASSERT_TRUE(error.ParsePartialFromString(wire));
    EXPECT_FALSE(error.has_error());
    EXPECT_EQ(hex(serialized(error)), "08 05");
}

TEST(RealTimeRequests, RequiredFieldsMakeRequestsIncomplete)
{
    AuthRequest auth;
    auth.set_name("n");
    EXPECT_FALSE(auth.IsInitialized());
    auth.set_pass("p");
    EXPECT_TRUE(auth.IsInitialized());

    CompressedTableListRequest compressed;
    compressed.set_compressed("z");
    compressed.set_nb_tables(1);
    EXPECT_FALSE(compressed.IsInitialized());
    compressed.set_open(true);
    EXPECT_TRUE(compressed.IsInitialized());

    NewPlayerRequest newPlayer;
    newPlayer.mutable_player()->set_name("x");
    EXPECT_FALSE(newPlayer.IsInitialized());
    Message envelope;
    *envelope.MutableExtension(NewPlayerRequest::new_player_request) = newPlayer;
    EXPECT_FALSE(envelope.IsInitialized());
}

// Envelopes written as protobuf text, encoded by protoc and by our classes.
struct EnvelopeText {
    const char* name;
    const char* text;
};

class EnvelopeWithProtoc : public ::testing::TestWithParam<EnvelopeText> {};

TEST_P(EnvelopeWithProtoc, EncodesAndDecodesLikeProtoc)
{
    namespace pb = google::protobuf;
    const std::string text = GetParam().text;
    const std::vector<std::string> schema = {"-I" KV_VRNPROTOS_DIR, "request.proto"};

    auto args = schema;
    args.insert(args.begin(), "--encode=com.vornhale.mm.Message");
    auto encoded = prototest::runProtoc(args, text);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;

    Message expected;
    ASSERT_TRUE(pb::TextFormat::ParseFromString(text, &expected));
    Message fromProtoc;
    ASSERT_TRUE(fromProtoc.ParsePartialFromString(encoded.out));
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(expected, fromProtoc))
        << prototest::textOf(fromProtoc);
    EXPECT_EQ(hex(serialized(expected)), hex(encoded.out));

    args = schema;
    args.insert(args.begin(), "--decode=com.vornhale.mm.Message");
    auto decoded = prototest::runProtoc(args, serialized(expected));
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, prototest::textOf(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeWithProtoc,
    ::testing::Values(
        EnvelopeText{"Ping",
            "request_number: 777 [com.vornhale.mm.PingRequest.ping_request] { timestamp: 5 }"},
        EnvelopeText{"PingNegative",
            "request_number: 777 id: -4 [com.vornhale.mm.PingRequest.ping_request] { timestamp: -9000000000 }"},
        EnvelopeText{"Auth",
            "request_number: 100 [com.vornhale.mm.AuthRequest.auth_request] { name: \"ann\" pass: \"x\" "
            "partnerId: \"steam\" user_agent: \"kv/3\" }"},
        EnvelopeText{"TableWithPlayers",
            "request_number: 101 [com.vornhale.mm.TableRequest.table_request] { type: JOIN_OR_CREATE "
            "players { name: \"a\" id: 1 w_w_w_id: 9 ranks { rank: 3 } partner_user { partner_id: \"p\" } } "
            "game_details { pass: \"secret\" bot_nb: 2 } game_data { last_game_outcome { winner: 1 winner: 2 } } }"},
        EnvelopeText{"Chat",
            "request_number: 105 [com.vornhale.mm.ChatRequest.chat_request] { message: -1 "
            "message_string: \"hi\" in_lobby: true }"},
        EnvelopeText{"BuddyList",
            "request_number: 111 [com.vornhale.mm.BuddyListRequest.buddy_list_request] { action: REMOVE "
            "buddy_id: -7 buddy_list { buddy { id: 1 buddy_id: 2 last_activity: 1099511627776 } } list: Kind_IGNORE }"},
        EnvelopeText{"ErrorType",
            "request_number: 204 [com.vornhale.mm.ErrorRequest.error_request] { error: MAINTENANCE_MODE }"},
        EnvelopeText{"PlayerInfoAchievements",
            "request_number: 107 [com.vornhale.mm.PlayerInfoRequest.player_info_request] { "
            "achievements { achievement { id: 3 type: COMMUNITY unicity: FLOAT } date: \"d\" } }"},
        EnvelopeText{"EmptyLobbyContent",
            "request_number: 216 [com.vornhale.mm.LobbyContentRequest.lobby_content_request] { }"},
        EnvelopeText{"CompressedBytes",
            "request_number: 110 [com.vornhale.mm.CompressedTableListRequest.compressed_table_list_request] { "
            "compressed: \"\\000\\377\" nb_tables: 2 open: false }"},
        EnvelopeText{"EndMatchOutcome",
            "request_number: 202 [com.vornhale.mm.EndMatchRequest.end_match_request] { variant: \"base\" "
            "outcome { ranking_update { update { player_id: 1 delta: -1.5 new_rank_score: 1498.5 } } } }"}),
    [](const auto& info) { return std::string(info.param.name); });
