/*
 * Checks the game records for declared defaults, required fields, extensions, enum handling and
 * numeric precision. Most tests serialize a message and parse it back, or parse handwritten bytes
 * and compare what is written again, so data the schema doesn't know must survive the trip.
 * Required-field checks look at whole message trees, since one incomplete child makes its parents
 * incomplete.
 */
#include "ProtoTestSupport.h"

#include <game.pb.h>
#include <steam.pb.h>

#include <google/protobuf/unknown_field_set.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace com::vornhale;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

namespace {

// Sets the three required fields, so the result can be parsed back as it is; tests then add or
// clear what they examine.
Player makePlayer(const std::string& name, int id, int account)
{
    Player p;
    p.set_name(name);
    p.set_id(id);
    p.set_w_w_w_id(account);
    return p;
}

} // namespace

TEST(GameRecords, EmptyRankReadsItsDeclaredDefaults)
{
    Rank rank;
    EXPECT_EQ(rank.rank(), 1);
    EXPECT_EQ(rank.rank_score(), 1500.0f);
    EXPECT_EQ(rank.nb_games(), 0);
    // The values above come from the schema defaults; reading them doesn't mark the fields as
    // present.
    EXPECT_FALSE(rank.has_rank() || rank.has_rank_score() || rank.has_nb_games());
}

TEST(GameRecords, PlayerNeedsNameIdAndAccountId)
{
    Player p = makePlayer("ann", 1, 77);
    EXPECT_TRUE(p.IsInitialized());
    EXPECT_EQ(hex(serialized(p)), "0A 03 61 6E 6E 10 01 48 4D");

    p.clear_w_w_w_id();
    Player parsed;
    EXPECT_FALSE(parsed.ParseFromString(serialized(p)));
    // The partial variant skips the required-field check and keeps what was read, which is why the
    // name is available although the strict parse returned false.
    EXPECT_TRUE(parsed.ParsePartialFromString(serialized(p)));
    EXPECT_EQ(parsed.name(), "ann");
}

TEST(GameRecords, SteamPlayerExtensionFollowsThePlayersOwnFields)
{
    Player p = makePlayer("ann", 1, 77);
    p.MutableExtension(async::SteamPlayer::steam)->set_steam_id("7");
    const std::string wire = serialized(p);
    // A2 06 is the varint 34 + 6*128 = 802, that is 100*8+2: extension field 100,
    // length-delimited. Fields are written in number order, so it comes after field 9 (48 4D).
    EXPECT_EQ(hex(wire), "0A 03 61 6E 6E 10 01 48 4D A2 06 03 0A 01 37");

    Player back;
    ASSERT_TRUE(back.ParseFromString(wire));
    ASSERT_TRUE(back.HasExtension(async::SteamPlayer::steam));
    EXPECT_EQ(back.GetExtension(async::SteamPlayer::steam).steam_id(), "7");
    EXPECT_EQ(hex(serialized(back)), hex(wire));
}

TEST(GameRecords, UnregisteredPlayerExtensionIsKeptAsUnknown)
{
    // Field 150 lies in the extension range but no schema declares it.
    const std::string wire = bytes("0A 01 61 10 01 48 02 B2 09 02 08 01");
    Player p;
    ASSERT_TRUE(p.ParseFromString(wire));
    // B2 09 decodes to 50 + 9*128 = 1202, or 150*8+2. The two payload bytes stay inside that
    // single unknown field and aren't counted separately.
    EXPECT_EQ(p.GetReflection()->GetUnknownFields(p).field_count(), 1);
    EXPECT_EQ(hex(serialized(p)), hex(wire));
}

TEST(GameRecords, RankScoreIsDoubleInPlayerAndFloatInRank)
{
    Player p = makePlayer("a", 1, 1);
    p.set_rank_score(1500.1);
    Player pb;
    ASSERT_TRUE(pb.ParseFromString(serialized(p)));
    // Exact comparison is right here: the wire carries the double's eight bytes unchanged.
    EXPECT_EQ(pb.rank_score(), 1500.1);

    Rank r;
    r.set_rank_score(1500.1f);
    Rank rb;
    ASSERT_TRUE(rb.ParseFromString(serialized(r)));
    EXPECT_EQ(rb.rank_score(), static_cast<float>(1500.1));
    // 1500.1 has no exact binary form, and the nearest float differs from the nearest double.
    // Widening the float doesn't bring the lost digits back, so scores from the two records
    // mustn't be compared for equality.
    EXPECT_NE(static_cast<double>(rb.rank_score()), 1500.1);
}

TEST(GameRecords, EmptyRankingInfoAndAchievementReadDefaults)
{
    GameRankingInfo info;
    EXPECT_FALSE(info.rated());
    EXPECT_EQ(info.condition(), GameRankingInfo::NO_FORFEITER);
    EXPECT_FALSE(info.has_rated() || info.has_condition());

    Achievement a;
    EXPECT_EQ(a.unicity(), Achievement::ALL);
    EXPECT_EQ(a.type(), Achievement::NORMAL);
    EXPECT_EQ(a.status(), Achievement::NEW);
}

TEST(GameRecords, AchievementTypeTwoIsNotAValueAndIsWrittenBack)
{
    const std::string wire = bytes("08 05 20 02");
    Achievement a;
    ASSERT_TRUE(a.ParseFromString(wire));
    // 20 02 is field 4 with value 2. A proto2 enum is closed, so an unlisted number goes to the
    // unknown fields instead of failing the parse, and the getter falls back to the default.
    EXPECT_FALSE(a.has_type());
    EXPECT_EQ(a.type(), Achievement::NORMAL);
    EXPECT_EQ(hex(serialized(a)), hex(wire));
}

TEST(GameRecords, PackedAndUnpackedForfeitersReadTheSame)
{
    GameRankingInfo unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(bytes("30 02 30 05")));
    GameRankingInfo packed;
    // 32 is field 6 as a length-delimited block of two bytes, while 30 above is field 6 as a
    // single varint.
    ASSERT_TRUE(packed.ParseFromString(bytes("32 02 02 05")));
    ASSERT_EQ(packed.forfeiter_size(), 2);
    EXPECT_EQ(packed.forfeiter(0), 2);
    EXPECT_EQ(packed.forfeiter(1), 5);
    // Written one tag per value whichever way it came.
    EXPECT_EQ(hex(serialized(packed)), "30 02 30 05");
    EXPECT_EQ(serialized(unpacked), serialized(packed));
}

TEST(GameRecords, OutcomeChainParsesUpToTheNestingLimit)
{
    // Builds depth nested outcomes and returns their bytes. The root is the first level, hence the
    // loop starts at 1: chain(100) holds 99 submessages, within protobuf's default recursion limit
    // of 100, and chain(150) holds 149, beyond it.
    auto chain = [](int depth) {
        GameOutcome root;
        GameOutcome* o = &root;
        for (int i = 1; i < depth; ++i)
            o = o->mutable_last_match_outcome();
        o->add_winner(1);
        return serialized(root);
    };
    GameOutcome outcome;
    EXPECT_TRUE(outcome.ParseFromString(chain(100)));
    EXPECT_FALSE(outcome.ParseFromString(chain(150)));
}

TEST(GameRecords, RequiredFieldsReachThroughNestedRecords)
{
    PlayerAchievement earned;
    EXPECT_FALSE(earned.IsInitialized());
    // Touching the submessage makes it present, but its own required id is still missing.
    earned.mutable_achievement();
    EXPECT_FALSE(earned.IsInitialized());
    earned.mutable_achievement()->set_id(4);
    EXPECT_TRUE(earned.IsInitialized());

    Table table;
    table.set_id(1);
    // The generated accessor ends in an underscore because private is a C++ keyword.
    table.set_private_(false);
    table.set_name("t");
    table.set_max_score(10);
    table.set_accept_players(true);
    table.set_lurkable(false);
    table.set_rated(true);
    table.set_max_players(5);
    EXPECT_FALSE(table.IsInitialized());
    // Last of the nine required fields; zero counts as set because presence is tracked apart from
    // the value.
    table.set_min_karma(0);
    EXPECT_TRUE(table.IsInitialized());
    auto* p = table.add_players();
    p->set_name("x");
    p->set_id(1);
    // The new player lacks w_w_w_id, and that alone makes the complete table incomplete again.
    EXPECT_FALSE(table.IsInitialized());

    Invitation invitation;
    EXPECT_TRUE(invitation.IsInitialized());
    // The sender is optional, but once present its own required fields count.
    invitation.mutable_sender()->set_id(1);
    EXPECT_FALSE(invitation.IsInitialized());
}

TEST(GameRecords, UndeclaredExtensionOfPreferencesIsKept)
{
    const std::string wire = bytes("B0 09 2A");
    PlayerPreferences prefs;
    ASSERT_TRUE(prefs.ParseFromString(wire));
    EXPECT_EQ(hex(serialized(prefs)), hex(wire));
}

TEST(GameRecords, BuddyKeepsFullSixtyFourBitActivity)
{
    Buddy buddy;
    buddy.set_id(1);
    buddy.set_buddy_id(2);
    // The one must be 64 bits wide before the shift, as shifting a 32-bit int by 40 is undefined.
    // Cut to 32 bits, the value would read back as 0.
    buddy.set_last_activity(int64_t{1} << 40);
    Buddy back;
    ASSERT_TRUE(back.ParseFromString(serialized(buddy)));
    EXPECT_EQ(back.last_activity(), int64_t{1} << 40);
}
