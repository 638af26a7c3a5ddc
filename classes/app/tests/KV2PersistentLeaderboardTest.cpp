// The game's local leaderboards: which file and online name each game mode
// and player count gets, and the tables shared between modes (the modes
// without a name share the empty id's).
#include "kvapp/KV2PersistentLeaderboard.h"

#include <testsupport/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using kvapp::KV2PersistentLeaderboard;

TEST(KV2PersistentLeaderboardTest, IdsAndOnlineNamesPerMode)
{
    // The id carries the player count but not the local mode: modes 1, 2 and 3 share the
    // "kv-PassAndPlay-" prefix, and modes outside 0 to 3, negative ones included, get an empty id.
    // The file name is the id plus ".leaderboard", so an empty id leaves just ".leaderboard". Only
    // mode 0 has an online name.
    struct Case {
        int mode;
        int players;
        const char* id;
        const char* online;
        const char* file; // in the writable folder
    } cases[] = {
        {0, 1, "kv-Solo-1Players", "com.vornhale.kv-solo-1-Players", "kv-Solo-1Players.leaderboard"},
        {0, 5, "kv-Solo-5Players", "com.vornhale.kv-solo-5-Players", "kv-Solo-5Players.leaderboard"},
        {1, 2, "kv-PassAndPlay-2Players", "", "kv-PassAndPlay-2Players.leaderboard"},
        {2, 3, "kv-PassAndPlay-3Players", "", "kv-PassAndPlay-3Players.leaderboard"},
        {3, 4, "kv-PassAndPlay-4Players", "", "kv-PassAndPlay-4Players.leaderboard"},
        {4, 2, "", "", ".leaderboard"},
        {-1, 2, "", "", ".leaderboard"},
        {7, 2, "", "", ".leaderboard"},
    };
    testsupport::TempDir home;
    // Must be set before a table is built, because the path check below expects the file under
    // this temporary folder.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.players));
        KV2PersistentLeaderboard table(c.mode, c.players);
        EXPECT_EQ(table.getId(), c.id);
        const std::string path = table.getFilePath();
        EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file) << path;
        // rfind with position 0 can match only at the start, so a result of 0 means the path
        // begins with the temporary folder.
        EXPECT_EQ(path.rfind(home.path(), 0), 0u) << path;
        EXPECT_EQ(table.getOnlineLeaderboardName(), c.online);
        EXPECT_EQ(table.getOnlineLeaderboardId(), c.online);
        // The static lookup needs no table and must agree with what the instance reports.
        EXPECT_EQ(KV2PersistentLeaderboard::onlineLeaderboardName(c.mode, c.players), c.online);
        EXPECT_EQ(table.getMaxEntries(), 100u);
        // Mode and player count are kept as given even when the id drops them: {7, 2} has an empty
        // id but still reports 7 and 2.
        EXPECT_EQ(table.getGameMode(), c.mode);
        EXPECT_EQ(table.getPlayerCount(), c.players);
    }
    unsetenv("XDG_DATA_HOME");
}

TEST(KV2PersistentLeaderboardTest, LocalModesShareOneTableSoloHasItsOwn)
{
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // Written through modes 1 and 3 only, so mode 2 in the loop below shows that it reads a table
    // it never wrote to.
    KV2PersistentLeaderboard::create(1, 3)->addHighscore(VRN::Highscore("Ann", 30, ""));
    KV2PersistentLeaderboard::create(3, 3)->addHighscore(VRN::Highscore("Bob", 40, ""));
    for (int mode : {1, 2, 3}) {
        auto table = KV2PersistentLeaderboard::create(mode, 3);
        // Fatal on a mismatch, since the next lines index entries 0 and 1. Bob's 40 comes before
        // Ann's 30 although it was added later: the higher score ranks first.
        ASSERT_EQ(table->getHighscoreCount(), 2);
        EXPECT_EQ(table->getEntries()[0]->playerName, "Bob");
        EXPECT_EQ(table->getEntries()[1]->playerName, "Ann");
    }
    // Same player count but solo, then a local mode with another player count: neither may see the
    // two scores.
    EXPECT_EQ(KV2PersistentLeaderboard::create(0, 3)->getHighscoreCount(), 0);
    EXPECT_EQ(KV2PersistentLeaderboard::create(2, 4)->getHighscoreCount(), 0);
    // Every mode without a name of its own shares the one table of the empty id.
    KV2PersistentLeaderboard::create(4, 2)->addHighscore(VRN::Highscore("Cy", 50, ""));
    // Only {4, 2} was written. {4, 5} and {9, 3} differ in player count or mode and still find Cy,
    // as neither value reaches an empty id.
    for (const auto& [mode, players] : std::vector<std::pair<int, int>>{{4, 2}, {4, 5}, {9, 3}}) {
        auto table = KV2PersistentLeaderboard::create(mode, players);
        ASSERT_EQ(table->getHighscoreCount(), 1) << mode << "/" << players;
        EXPECT_EQ(table->getEntries()[0]->playerName, "Cy");
    }
    EXPECT_EQ(KV2PersistentLeaderboard::create(0, 2)->getHighscoreCount(), 0);
    unsetenv("XDG_DATA_HOME");
}

} // namespace
