/*
 * Pins the messages exchanged in local games and the saved service record. Requests and responses
 * are envelopes whose present submessage tells the reader what was sent, so the tests check
 * presence as well as values. Others feed in field numbers and enum values that the schema doesn't
 * declare and expect them to be written back, or round-trip full records to check that seats, ids
 * and binary options survive.
 */
#include "ProtoTestSupport.h"

#include <localGame.pb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace com::vornhale::local;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(LocalGameSchema, KickOutAloneIsAnEmptyFieldSix)
{
    LocalResponse response;
    // Calling the mutable accessor is enough to make the submessage present. With no content it is
    // still written as tag 32 (field 6, length-delimited) and length 00, and that presence is the
    // whole signal.
    response.mutable_kick_out();
    EXPECT_EQ(hex(serialized(response)), "32 00");

    LocalResponse back;
    ASSERT_TRUE(back.ParseFromString(bytes("32 00")));
    EXPECT_TRUE(back.has_kick_out());
    EXPECT_FALSE(back.has_welcome() || back.has_game_started() || back.has_connected_players()
                 || back.has_action() || back.has_outgame_messages() || back.has_game_updated()
                 || back.has_game_state());
}

TEST(LocalGameSchema, WelcomeErrorReadsOkUnlessSet)
{
    WelcomeEvent welcome;
    EXPECT_FALSE(welcome.has_error());
    EXPECT_EQ(welcome.error(), WelcomeEvent::OK);

    welcome.set_error(WelcomeEvent::NO_MORE_SEAT);
    EXPECT_EQ(hex(serialized(welcome)), "08 02");
}

TEST(LocalGameSchema, UndeclaredWelcomeErrorIsKeptAndWrittenBack)
{
    const std::string wire = bytes("08 07 30 01");
    WelcomeEvent welcome;
    ASSERT_TRUE(welcome.ParseFromString(wire));
    EXPECT_FALSE(welcome.has_error());
    EXPECT_EQ(welcome.error(), WelcomeEvent::OK);
    EXPECT_EQ(welcome.vrn_proto_version(), 1u);
    // Known fields first, then the unknown error value.
    EXPECT_EQ(hex(serialized(welcome)), "30 01 08 07");
}

TEST(LocalGameSchema, NumberingGapsAreUnknownFieldsThatSurvive)
{
    // Holds a base-class pointer so that three unrelated message types can go through one loop.
    // The pointers are not owning; the messages are locals declared before the table and must
    // outlive it.
    struct Case {
        const char* name;
        google::protobuf::Message* message;
        std::string wire;
    };
    LocalResponse response;
    LocalService service;
    LocalGameGenericConnect connect;
    const Case cases[] = {
        {"LocalResponse field 4", &response, bytes("22 02 08 01")},
        {"LocalService field 5", &service, bytes("28 01")},
        {"LocalGameGenericConnect field 1", &connect, bytes("0A 01 41")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.message->ParseFromString(c.wire)) << c.name;
        // The generic Message interface reaches unknown fields through reflection. A count of 1
        // shows that the parser kept the field instead of dropping it or matching it to a declared
        // one.
        EXPECT_EQ(c.message->GetReflection()->GetUnknownFields(*c.message).field_count(), 1) << c.name;
        EXPECT_EQ(hex(serialized(*c.message)), hex(c.wire)) << c.name;
    }
}

TEST(LocalGameSchema, LargestPeerIdRoundTripsAsTenByteVarint)
{
    LocalGameGenericConnect connect;
    connect.set_display_name("host");
    connect.set_peer_id(std::numeric_limits<uint64_t>::max());
    connect.set_context("myContext");
    const std::string wire = serialized(connect);
    // 64 set bits need ten varint bytes: nine FF bytes carry 63 bits and the closing 01 carries
    // the last. The text is appended as plain characters, with its tag and length in hex before
    // it: 12 04 for four letters, 22 09 for nine.
    EXPECT_EQ(hex(wire), hex(bytes("12 04") + "host" + bytes("18 FF FF FF FF FF FF FF FF FF 01 22 09")
                             + "myContext"));

    LocalGameGenericConnect back;
    ASSERT_TRUE(back.ParseFromArray(wire.data(), static_cast<int>(wire.size())));
    EXPECT_EQ(back.peer_id(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(back.display_name(), "host");
}

TEST(LocalGameSchema, ConnectedPlayersOfFiveSeatsWithTwoPlayers)
{
    ConnectedPlayersEvent event;
    event.set_nbr_seats(5);
    event.set_modified_seat(3);
    // Only seats 0 and 3 get an entry, although the table has five.
    for (int seat : {0, 3}) {
        auto* p = event.add_connected_player();
        p->set_uuid("uuid-" + std::to_string(seat));
        p->set_name("player" + std::to_string(seat));
        p->set_connected(true);
        p->set_seat_index(seat);
    }
    // The assignment below copies the event into the response, so the two are independent
    // afterwards.
    LocalResponse response;
    *response.mutable_connected_players() = event;

    LocalResponse back;
    ASSERT_TRUE(back.ParseFromString(serialized(response)));
    const auto& players = back.connected_players();
    EXPECT_EQ(players.nbr_seats(), 5);
    ASSERT_EQ(players.connected_player_size(), 2);
    // The player of seat 3 is at list position 1. Position and seat differ as soon as a seat is
    // empty, so look players up by seat_index.
    EXPECT_EQ(players.connected_player(1).seat_index(), 3);
    EXPECT_FALSE(players.connected_player(0).has_color_index());
    EXPECT_FALSE(players.connected_player(0).has_picture_data());
}

TEST(LocalGameSchema, ZeroFieldsAreWrittenWhenSet)
{
    // The host always sets action_index, even to 0.
    FromServerAction action;
    action.set_data("abc");
    action.set_action_index(0);
    // The trailing 10 00 is field 2 holding zero; presence, not the value, decides whether it is
    // written.
    EXPECT_EQ(hex(serialized(action)), hex(bytes("0A 03") + "abc" + bytes("10 00")));
}

TEST(LocalGameSchema, HelloAndOutgameMessagesRoundTrip)
{
    LocalQuery query;
    auto* hello = query.mutable_hello();
    hello->set_my_name("Ann");
    hello->set_uuid("u-1");
    hello->set_my_color_index(2);
    hello->set_vrn_proto_version(1);
    // The outer length 0E is 14: five bytes for the name field, five for the uuid, and two each
    // for the color index and the version.
    EXPECT_EQ(hex(serialized(query)),
              hex(bytes("0A 0E 0A 03") + "Ann" + bytes("12 03") + "u-1" + bytes("18 02 20 01")));

    LocalQuery out;
    auto* messages = out.mutable_outgame_messages();
    messages->set_uuid("u-1");
    auto* m = messages->add_outgame_message();
    m->set_key("PlayerName");
    m->set_value("Bob");
    LocalQuery back;
    ASSERT_TRUE(back.ParseFromString(serialized(out)));
    // Only the submessage that was filled is present after parsing, so a reader can tell the kinds
    // of query apart with the has_ calls.
    EXPECT_FALSE(back.has_hello());
    ASSERT_EQ(back.outgame_messages().outgame_message_size(), 1);
    EXPECT_EQ(back.outgame_messages().outgame_message(0).key(), "PlayerName");
}

TEST(LocalGameSchema, SavedServiceRoundTripsWithFreeSeats)
{
    LocalService service;
    service.set_is_server(true);
    service.set_server_uuid("host");
    service.add_seat()->set_name("Ann");
    // An entry with no fields is still written, as a tag and a zero length. It holds its position,
    // so the bot after it stays at index 2; leaving it out would shift the later seats.
    service.add_seat(); // free seat
    auto* bot = service.add_seat();
    bot->set_name("Bot");
    bot->set_bot_type("kv1bot");
    service.set_my_player_uuid("host");
    // The options start with a zero byte, so they must travel as a string with a length; treated
    // as a C string they would end up empty.
    service.set_opaque_options(bytes("00 01 02"));
    service.set_server_color_index(4);
    service.set_server_nbr_seats(3);

    LocalService back;
    ASSERT_TRUE(back.ParseFromString(serialized(service)));
    ASSERT_EQ(back.seat_size(), 3);
    // A missing name is how the free seat is recognised after loading.
    EXPECT_FALSE(back.seat(1).has_name());
    EXPECT_TRUE(back.seat(2).has_bot_type());
    EXPECT_EQ(back.opaque_options(), bytes("00 01 02"));
    EXPECT_EQ(back.server_nbr_seats(), 3);
}
