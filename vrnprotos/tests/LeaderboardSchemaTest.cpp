/*
 * Fixes how boards and their highscore entries are encoded: defaults, negative scores, required
 * scores and entry order. Boards are built in memory, serialized and read back.
 */
#include "ProtoTestSupport.h"

#include <leaderboard.pb.h>

#include <gtest/gtest.h>

using namespace com::vornhale;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(LeaderboardSchema, CapacityDefaultsToHundredAndIsWrittenWhenSet)
{
    Leaderboard board;
    EXPECT_FALSE(board.has_nb_max_entries());
    EXPECT_EQ(board.nb_max_entries(), 100);
    // Setting the default value explicitly still marks the field present, so it is written: 10 is
    // field 2, 64 is 100.
    board.set_nb_max_entries(100);
    EXPECT_EQ(hex(serialized(board)), "10 64");
}

TEST(LeaderboardSchema, HighscoreWithoutVariantWritesNoFieldThree)
{
    Highscore score;
    score.set_player_name("abc");
    score.set_score(5);
    EXPECT_EQ(hex(serialized(score)), "0A 03 61 62 63 10 05");
}

TEST(LeaderboardSchema, NegativeScoreTakesTenBytesAndReadsBack)
{
    Highscore score;
    score.set_score(-3);
    // Negative values are written as 64-bit two's complement, seven bits per byte: nine bytes
    // carry 63 bits and the final 01 carries the last. The low bits of -3 are 7D, or FD with the
    // continuation bit.
    EXPECT_EQ(hex(serialized(score)), "10 FD FF FF FF FF FF FF FF FF 01");
    Highscore back;
    ASSERT_TRUE(back.ParseFromString(serialized(score)));
    EXPECT_EQ(back.score(), -3);
}

TEST(LeaderboardSchema, EntryWithoutScoreMakesTheFileUnreadable)
{
    Leaderboard board;
    board.set_id("kv-Solo-2Players");
    auto* first = board.add_high_scores();
    first->set_player_name("a");
    first->set_score(10);
    // One entry without a score is enough to reject the whole board, including the valid entry
    // before it.
    board.add_high_scores()->set_player_name("b");
    EXPECT_FALSE(board.IsInitialized());

    Leaderboard read;
    EXPECT_FALSE(read.ParseFromString(serialized(board)));
}

TEST(LeaderboardSchema, EqualScoresKeepTheirOrder)
{
    Leaderboard board;
    board.set_nb_max_entries(100);
    // A repeated field keeps insertion order and nothing sorts it, so ties stay as they were
    // added.
    for (const char* name : {"first", "second", "third"}) {
        auto* h = board.add_high_scores();
        h->set_player_name(name);
        h->set_score(7);
    }
    Leaderboard back;
    ASSERT_TRUE(back.ParseFromString(serialized(board)));
    ASSERT_EQ(back.high_scores_size(), 3);
    EXPECT_EQ(back.high_scores(0).player_name(), "first");
    EXPECT_EQ(back.high_scores(2).player_name(), "third");
}
