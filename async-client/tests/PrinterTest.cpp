/*
 * Checks the text that Printer makes of a message envelope, which it lays out according to the
 * request number and the extension set on it. Some types have a compact layout of their own,
 * others fall back to protobuf's text format, and an envelope without a request number gives an
 * empty string. The expected strings are compared whole where the layout is fixed, so a change of
 * spacing or punctuation in the printer shows up here.
 */
#include "asyncclient/Printer.h"

#include <async.pb.h>

#include <gtest/gtest.h>

namespace cva = com::vornhale::async;
using Envelope = com::vornhale::mm::Message;

TEST(Printer, ShortBodies)
{
    async::Printer printer;
    Envelope data;
    data.set_request_number(503);
    auto* client = data.MutableExtension(cva::ClientDataRequest::client_data_request);
    client->set_game_id(5);
    client->set_data(std::string(12, 'x'));
    // With no dataHook set, the bytes are only counted, and the unset sender id prints as its
    // default 0.
    EXPECT_EQ(printer(data), "client_data_request {\ngame_id=5 data size=12 sender_id=0,data=(12 opaque bytes)}\n");

    Envelope created;
    created.set_request_number(404);
    created.MutableExtension(cva::GameCreatedRequest::game_created_request)->mutable_details()->set_game_id(9);
    // Here an unset field is shown as UNSET instead of a default number, and an empty player list
    // keeps its brackets.
    EXPECT_EQ(printer(created), "game_created_request {\nlocal_player_id=UNSET , game_id=9 , players=[\n]\n}\n");

    cva::GameConfiguration configuration;
    EXPECT_EQ(printer.printConfiguration(configuration),
              "{name=,private=0,first_player=0,lurkable=0,observable_by=1,game_mode=}");
}

TEST(Printer, StatusReportDataAndGameListInHex)
{
    async::Printer printer;
    Envelope reports;
    reports.set_request_number(512);
    auto* answer = reports.MutableExtension(cva::GameStatusReportRequest::game_status_report_request);
    answer->add_reports()->set_game_id(1);
    // Setting an empty string still marks the field as present, which is how EMPTY is told from
    // the NONE of the first report.
    answer->add_reports()->set_data("");
    const std::string text = printer(reports);
    EXPECT_NE(text.find(", data=NONE"), std::string::npos);
    EXPECT_NE(text.find(", data=EMPTY"), std::string::npos);

    cva::GameList list;
    list.add_games()->set_game_id(26);
    list.add_games()->set_game_id(27);
    Envelope games;
    games.set_request_number(609);
    games.MutableExtension(cva::LobbyGameListRequest::lobby_game_list_request)->set_game_list(list.SerializeAsString());
    // Game ids are printed in hexadecimal: 26 becomes 1a and 27 becomes 1b.
    EXPECT_EQ(printer(games), "lobby_game_list_request {\n #1a  nbr players: 0\n #1b  nbr players: 0\n}\n");
}

TEST(Printer, OtherTypesAsTextFormat)
{
    async::Printer printer;
    // The hook's result takes the place of the byte count, so "abc" prints as decoded3 below.
    printer.dataHook = [](const std::vector<unsigned char>& bytes) { return "decoded" + std::to_string(bytes.size()); };
    Envelope auth;
    auth.set_request_number(400);
    auth.MutableExtension(cva::AsyncAuthRequest::async_auth_request)->set_name("bob");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(printer(auth).rfind("request_number: 400", 0), 0u);
    Envelope unset;
    EXPECT_EQ(printer(unset), "");
    Envelope multicast;
    multicast.set_request_number(502);
    multicast.MutableExtension(cva::MulticastDataRequest::multicast_data_request)->set_data("abc");
    EXPECT_EQ(printer(multicast), "multicast_data_request {\ngame_id=0 data size=3recipient_ids=[],data=decoded3}\n");
}
