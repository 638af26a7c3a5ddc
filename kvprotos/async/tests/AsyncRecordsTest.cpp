/*
 * Checks the records that the game messages are built from, such as status reports, configurations
 * and game lists, against the proto2 rules for parsing and writing. Hand-written bytes show how
 * odd but legal input is read: undeclared enum values, packed numbers, wrong wire types and
 * repeated fields. Other tests round-trip filled records, look for missing required fields through
 * several holders, and probe reuse, self-copy and the nesting limit.
 */
#include "ProtoTestSupport.h"

#include <async.pb.h>
#include <push.pb.h>

#include <gtest/gtest.h>

// These tests exercise deprecated fields on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace com::vornhale::async;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

// Zero bytes are a valid encoding of a message without required fields. ListFields reports fields
// that are set, so an empty result proves that defaults were not stored.
TEST(AsyncRecords, EmptyInputGivesAnEmptyMessage)
{
    StatusReport report;
    ASSERT_TRUE(report.ParseFromString(""));
    EXPECT_EQ(report.ByteSizeLong(), 0u);
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    report.GetReflection()->ListFields(report, &fields);
    EXPECT_TRUE(fields.empty());
}

TEST(AsyncRecords, UndeclaredGameStatusIsKeptAndReadsInProgress)
{
    // Game id 3, then status 10, which is undeclared. Unknown data is written last, and here it
    // also came last, so the bytes match the input exactly.
    const std::string wire = bytes("08 03 10 0A");
    StatusReport report;
    ASSERT_TRUE(report.ParseFromString(wire));
    EXPECT_FALSE(report.has_status());
    EXPECT_EQ(report.status(), IN_PROGRESS);
    EXPECT_EQ(report.game_id(), 3);
    EXPECT_EQ(hex(serialized(report)), hex(wire));
}

TEST(AsyncRecords, PackedAndUnpackedNextPlayersReadTheSame)
{
    StatusReport packed;
    // 2A is field 5 with a length, here 2 bytes; 28 below is the same field as one varint per tag.
    // Output uses the unpacked form whichever arrived.
    ASSERT_TRUE(packed.ParseFromString(bytes("2A 02 02 03")));
    StatusReport unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(bytes("28 02 28 03")));
    ASSERT_EQ(packed.next_player_ids_size(), 2);
    EXPECT_EQ(packed.next_player_ids(1), 3);
    EXPECT_EQ(hex(serialized(packed)), "28 02 28 03");
    EXPECT_EQ(serialized(packed), serialized(unpacked));
}

TEST(AsyncRecords, KnownNumberWithAnotherWireTypeIsKeptUnknown)
{
    // turn_id (4) arrives length-delimited instead of as a varint.
    const std::string wire = bytes("22 01 41 08 01");
    StatusReport report;
    ASSERT_TRUE(report.ParseFromString(wire));
    EXPECT_FALSE(report.has_turn_id());
    EXPECT_EQ(report.game_id(), 1);
    // The mismatched field is kept as unknown data and written after the known ones, so the game
    // id moves to the front.
    EXPECT_EQ(hex(serialized(report)), "08 01 22 01 41");
}

TEST(AsyncRecords, RepeatedSingularFieldsKeepTheLastValueOrMerge)
{
    // name twice, then configuration twice with different fields.
    GameDetails details;
    // Field 3 arrives four times: with name "a", with name "b", with minimum 2 and with maximum 5.
    // The occurrences merge into one configuration, where the later name replaces the earlier one
    // and the other fields add up.
    ASSERT_TRUE(details.ParseFromString(bytes("1A 03 0A 01 61 1A 03 0A 01 62 1A 02 28 02 1A 02 30 05")));
    EXPECT_EQ(details.configuration().name(), "b");
    EXPECT_EQ(details.configuration().min_players(), 2);
    EXPECT_EQ(details.configuration().max_players(), 5);
}

TEST(AsyncRecords, FreshRecordsReadTheirEnumsFirstValues)
{
    GameConfiguration config;
    EXPECT_EQ(config.game_mode(), GameConfiguration::SYNCHRONOUS);
    EXPECT_EQ(config.observable_by(), GameConfiguration::ALL);
    // Reading a default does not set it, so the sender's silence stays distinguishable from a
    // chosen first value.
    EXPECT_FALSE(config.has_game_mode() || config.has_observable_by());

    AutomatchGameData::Requirement requirement;
    EXPECT_EQ(requirement.function(), AutomatchGameData_Requirement::NOT_EQUAL);
    EXPECT_EQ(requirement.type(), AutomatchGameData_Requirement::INT);

    EXPECT_EQ(GameNotification().event(), GameNotification::YOUR_TURN);
}

TEST(AsyncRecords, ExtraRankingVariantsKeepTheirOrder)
{
    GameConfiguration config;
    for (const char* v : {"kv", "kv-5p", "all"})
        config.add_extra_ranking_variants(v);
    GameConfiguration back;
    ASSERT_TRUE(back.ParseFromString(serialized(config)));
    ASSERT_EQ(back.extra_ranking_variants_size(), 3);
    EXPECT_EQ(back.extra_ranking_variants(0), "kv");
    EXPECT_EQ(back.extra_ranking_variants(2), "all");
}

TEST(AsyncRecords, GameListsTravelAsBytes)
{
    GameList empty;
    EXPECT_EQ(serialized(empty), "");
    ASSERT_TRUE(empty.ParseFromString(""));
    EXPECT_EQ(empty.games_size(), 0);

    GameList list;
    list.add_games()->set_game_id(11);
    list.add_games()->set_game_id(12);
    LobbyGameListRequest request;
    // The list is a serialized message inside a bytes field, so parsing the request leaves it
    // untouched and the reader parses it separately.
    request.set_game_list(serialized(list));
    LobbyGameListRequest back;
    ASSERT_TRUE(back.ParseFromString(serialized(request)));
    GameList games;
    ASSERT_TRUE(games.ParseFromString(back.game_list()));
    ASSERT_EQ(games.games_size(), 2);
    EXPECT_EQ(games.games(0).game_id(), 11);
    EXPECT_EQ(games.games(1).game_id(), 12);
}

// The check has to descend through lists: game list to game to player, and report to ranking
// update or achievements.
TEST(AsyncRecords, IncompletePlayersAreFoundThroughEveryHolder)
{
    GameList list;
    auto* player = list.add_games()->add_players();
    player->set_id(1);
    player->set_w_w_w_id(9);
    EXPECT_FALSE(list.IsInitialized());
    player->set_name("a");
    EXPECT_TRUE(list.IsInitialized());

    StatusReport report;
    report.add_ranking_update()->set_delta(1.5f);
    EXPECT_FALSE(report.IsInitialized());
    report.mutable_ranking_update(0)->set_player_id(1);
    EXPECT_TRUE(report.IsInitialized());
    // An entry added without content is present, so its required fields count as missing and the
    // report that was complete becomes incomplete again.
    report.add_achievements_awarded()->add_achievements();
    EXPECT_FALSE(report.IsInitialized());

    StatusReport partial;
    EXPECT_FALSE(partial.ParseFromString(serialized(report)));
    EXPECT_TRUE(partial.ParsePartialFromString(serialized(report)));

    PlayerJoinedRequest joined;
    EXPECT_TRUE(joined.IsInitialized());
    // The mutable call by itself creates an empty player, and that is enough to make the request
    // incomplete.
    joined.mutable_player();
    EXPECT_FALSE(joined.IsInitialized());
}

TEST(AsyncRecords, ClockOfSeatTwo)
{
    StatusReport report;
    auto* clock = report.add_clock();
    clock->set_player_id(2);
    clock->mutable_clock()->set_remaining(45000);
    clock->mutable_clock()->set_armed(true);
    StatusReport back;
    ASSERT_TRUE(back.ParseFromString(serialized(report)));
    EXPECT_EQ(back.clock(0).player_id(), 2);
    EXPECT_EQ(back.clock(0).clock().remaining(), 45000);
    EXPECT_TRUE(back.clock(0).clock().armed());
    // An unset clock reads the default instance.
    EXPECT_EQ(StatusReport_PlayerClock().clock().remaining(), 0);
}

TEST(AsyncRecords, ClearThenParseMatchesAFreshMessage)
{
    // Game 5, status 4, the text "ab" and next players 1 and 2, while the second input sets just
    // field 4. The two share no field, so a value left over from the first would show up in the
    // comparison.
    const std::string first = bytes("08 05 10 04 1A 02 61 62 28 01 28 02");
    const std::string second = bytes("20 03");
    StatusReport reused;
    ASSERT_TRUE(reused.ParseFromString(first));
    reused.Clear();
    EXPECT_EQ(reused.ByteSizeLong(), 0u);
    ASSERT_TRUE(reused.ParseFromString(second));
    StatusReport fresh;
    ASSERT_TRUE(fresh.ParseFromString(second));
    EXPECT_EQ(serialized(reused), serialized(fresh));
    EXPECT_FALSE(reused.has_status());
    EXPECT_EQ(reused.next_player_ids_size(), 0);
}

TEST(AsyncRecords, CopyFromItselfChangesNothing)
{
    GameConfiguration config;
    config.set_name("g");
    config.add_extra_ranking_variants("x");
    const std::string before = serialized(config);
    // Copying clears the target before merging the source. Without a check for self-assignment the
    // message would be wiped before it was read.
    config.CopyFrom(config);
    EXPECT_EQ(serialized(config), before);
}

// The two types name their fields differently but agree in numbers and wire types, so bytes
// written as one parse as the other. Renumbering a field in one of them would break this.
TEST(AsyncRecords, NotificationDataAndPushNotificationShareTheirBytes)
{
    NotificationData data;
    data.set_action_key("open");
    data.set_localized_key("YourTurn");
    data.add_localized_arg("ann");
    data.set_payload("p");
    com::vornhale::game::push::Notification push;
    ASSERT_TRUE(push.ParseFromString(serialized(data)));
    EXPECT_EQ(push.actionkey(), "open");
    EXPECT_EQ(push.key(), "YourTurn");
    EXPECT_EQ(push.values(0), "ann");
    EXPECT_EQ(serialized(push), serialized(data));
}

TEST(AsyncRecords, NestingBeyondTheRecursionLimitFailsToParse)
{
    // Envelopes nest through WaitingMessagesRequest.GameMessages.messages,
    // three levels per step.
    auto nested = [](int steps) {
        com::vornhale::mm::Message envelope;
        envelope.set_request_number(1);
        for (int i = 0; i < steps; ++i) {
            com::vornhale::mm::Message outer;
            outer.set_request_number(510);
            auto* waiting = outer.MutableExtension(WaitingMessagesRequest::waiting_messages_request);
            // The required flag and the request numbers are set at each step, so that a failure
            // can come from the depth alone.
            waiting->set_do_not_use_deprecated(true);
            *waiting->add_messages()->add_messages() = envelope;
            envelope = std::move(outer);
        }
        return serialized(envelope);
    };
    com::vornhale::mm::Message parsed;
    // The parser's default limit is 100 levels. 30 steps make 90 and pass; 40 make 120 and are
    // refused, even by the partial parse, which ignores missing required fields.
    EXPECT_TRUE(parsed.ParseFromString(nested(30)));
    EXPECT_FALSE(parsed.ParsePartialFromString(nested(40)));
}
