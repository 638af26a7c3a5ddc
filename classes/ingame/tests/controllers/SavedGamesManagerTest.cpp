// The saved-games files: writing, replacing, removing, and what a resume
// reports for files it cannot use.
#include "kvingame/controllers/SavedGamesManager.h"

#include "kvdm/Game.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "gameObjects.pb.h"

namespace {

using kvapp::SavedGamesManager;

// A directory is iterated in no particular order, so the names are sorted to compare with a fixed
// list.
std::vector<std::string> listDir(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

// Calls are counted rather than flagged, so that a callback run twice shows up as an error.
struct Report {
    int calls = 0;
    bool resumed = false;
    bool failed = false;
};

// This fixture starts no scene and pumps no frames, so whatever its tests expect from a callback
// has to happen before the call into the manager returns.
class SavedGamesManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SavedGamesManager::getInstance().setFolder(folder + "/"); }
    void TearDown() override { SavedGamesManager::getInstance().setFolder(""); }
    // The path is asked from the manager each time, so it follows any later setFolder within a
    // test.
    std::string path(int type) { return SavedGamesManager::getInstance().getSavedGamePath(type); }
    void write(int type, const std::string& bytes)
    {
        // Opening truncates an old file, and the stream closes on return, so the bytes are
        // complete on the disk before the manager looks at them.
        std::ofstream out(path(type), std::ios::binary);
        out << bytes;
    }
    // A real single-device game, saved by kvplay at turn 2.
    std::shared_ptr<kvdm::Game> playedGame()
    {
        // The game is saved under a name that no kind uses, so it never counts as a saved game
        // itself, but it does stay in the folder and appears in its listing.
        const std::string file = folder + "/kvplay.pbbin";
        EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 5 --save " + file +
                                             " --save-at-turn 2 --stop-after-save --quiet"));
        return kvdm::Game::loadFromFile(file);
    }
    // The callback writes into the caller's report by reference, so the report must live until the
    // callback has run.
    SavedGamesManager::ResumeCallback recorder(Report& report)
    {
        return [&report](SavedGamesManager*, SavedGamesManager::EGameType, bool resumed, bool failed) {
            ++report.calls;
            report.resumed = resumed;
            report.failed = failed;
        };
    }
    testsupport::TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above folder,
    // which reads its path.
    std::string folder = dir.path();
};

TEST_F(SavedGamesManagerTest, EachKindHasItsFileAndOthersNone)
{
    SavedGamesManager& m = SavedGamesManager::getInstance();
    EXPECT_EQ(folder + "/Solo_SavedGame.pbbin", path(0));
    EXPECT_EQ(folder + "/F2F_SavedGame.pbbin", path(1));
    EXPECT_EQ(folder + "/PnP_SavedGame.pbbin", path(2));
    EXPECT_EQ(folder + "/Local_SavedGame.pbbin", path(3));
    EXPECT_EQ(folder + "/SavedGame.pbbin", path(4));
    // Kind 4 gets a path but is no kind of saved game: even with a file there, it is neither found
    // nor removed.
    write(4, "x");
    EXPECT_FALSE(m.hasSavedGame(4));
    m.removeSavedGame(4);
    EXPECT_TRUE(fileExists(path(4))) << "no operation touches a kind without a file";
}

TEST_F(SavedGamesManagerTest, SaveWritesTheGameWholeAndReplacesTheLastOne)
{
    auto game = playedGame();
    ASSERT_TRUE(game);
    SavedGamesManager& m = SavedGamesManager::getInstance();
    write(0, std::string(100000, 'z')); // a longer old file must not leave a tail
    ASSERT_TRUE(m.saveGame(*game, 0));
    EXPECT_TRUE(m.hasSavedGame(0));
    pb::Game saved, expected;
    // The game has not moved on since it was saved, so writing its state again must give the same
    // record as the file holds.
    game->saveState(&expected);
    ASSERT_TRUE(saved.ParseFromString(testsupport::readFile(path(0))));
    EXPECT_EQ(expected.SerializeAsString(), saved.SerializeAsString());
    // Capitals sort before small letters, so the save comes before kvplay's own file.
    EXPECT_EQ((std::vector<std::string>{"Solo_SavedGame.pbbin", "kvplay.pbbin"}), listDir(folder))
        << "no temporary file is left beside the save";
    // protoc, not our own parser, reads the record.
    std::string decoded;
    ASSERT_EQ(0, testsupport::runCommand(
                     std::string(KV_PROTOC) +
                         " --decode=pb.Game -I " KV_PROTO_DIR " " KV_PROTO_DIR "/gameObjects.proto < " + path(0),
                     &decoded));
    EXPECT_NE(std::string::npos, decoded.find("game_state {"));
    m.removeSavedGame(0);
    EXPECT_FALSE(m.hasSavedGame(0));
}

TEST_F(SavedGamesManagerTest, AFailedWriteIsReportedAndKeepsNothing)
{
    auto game = playedGame();
    ASSERT_TRUE(game);
    SavedGamesManager& m = SavedGamesManager::getInstance();
    // The folder does not exist and the manager is expected to report that rather than create it.
    m.setFolder(folder + "/missing/");
    EXPECT_FALSE(m.saveGame(*game, 2));
    EXPECT_FALSE(m.hasSavedGame(2));
    EXPECT_FALSE(m.saveGame(*game, -1)) << "an undecided mode is never saved";
}

// A damaged save is found before it is offered (no box), and when resumed:
// reported at once as failed and damaged, its bytes kept aside, never lost.
// A local-network save without a positive version is not damaged: resumed,
// it is nothing to resume, and the file stays (offered, it shows the box:
// SavedGameOfferTest).
TEST_F(SavedGamesManagerTest, DamagedSavesAreReportedAtOnceAndKeptAside)
{
    pb::Game whole;
    playedGame()->saveState(&whole);
    // Each call changes a fresh copy of the real game, so a case differs from a good save by that
    // one change alone.
    auto changed = [whole](const std::function<void(pb::Game&)>& change) {
        pb::Game copy = whole;
        change(copy);
        return copy.SerializeAsString();
    };
    auto localOfVersion = [](int version) {
        pb::Game g;
        if (version >= 0)
            g.set_file_version(version);
        g.mutable_game_options()->set_play_mode(3);
        return g.SerializeAsString();
    };
    // Seven cases are damage and two are not. Having no state is damage for kind 2, while the
    // local-network records of kind 3 lack one too and are merely nothing to resume.
    const struct {
        const char* what;
        int type;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"bytes that do not parse", 0, std::string("\xff\xff\xff\xff not a record"), true},
        {"a record of another play mode", 2, changed([](pb::Game& g) { g.mutable_game_options()->set_play_mode(2); }),
         true},
        {"a state without its last player", 0,
         changed([](pb::Game& g) { g.mutable_game_state()->mutable_players()->RemoveLast(); }), true},
        {"a region off the board", 1,
         changed([](pb::Game& g) { g.mutable_game_state()->add_region_states()->set_region_index(9999); }), true},
        {"no state", 2, changed([](pb::Game& g) { g.clear_game_state(); }), true},
        {"an empty local-network save", 3, std::string(), true},
        {"a local-network save that does not parse", 3, std::string("\x0a\xff\xff\xff not a record"), true},
        {"a local-network save without version", 3, localOfVersion(-1), false},
        {"a local-network save of version 0", 3, localOfVersion(0), false},
    };
    SavedGamesManager& m = SavedGamesManager::getInstance();
    // The seven damaged cases run both ways and the two others only when resumed, which makes 16
    // rounds.
    for (const bool offered : {true, false}) {
        for (const auto& c : cases) {
            if (offered && !c.damaged)
                continue;
            const std::string what = std::string(c.what) + (offered ? ", offered" : ", resumed");
            // Saves and set-aside files of the round before are cleared, so that a leftover cannot
            // pass for this round's result. The game from kvplay is spared.
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename() != "kvplay.pbbin")
                    std::filesystem::remove(entry.path());
            write(c.type, c.bytes);
            Report report;
            if (offered)
                m.offerResume(c.type, recorder(report));
            else
                m.resumeGame(c.type, recorder(report));
            EXPECT_EQ(1, report.calls) << what << ": reported at once, not offered";
            EXPECT_FALSE(report.resumed) << what;
            // Three answers hang on the same flag: a damaged save is reported failed, is
            // remembered as damaged and no longer counts as saved; an undamaged one is the reverse
            // on all three.
            EXPECT_EQ(c.damaged, report.failed) << what;
            EXPECT_EQ(c.damaged, m.wasFoundDamaged(c.type)) << what;
            EXPECT_EQ(!c.damaged, m.hasSavedGame(c.type)) << what;
            // Either way the bytes must survive unchanged; only the name they are found under
            // differs.
            if (c.damaged)
                EXPECT_EQ(testsupport::readFile(path(c.type) + ".unreadable"), c.bytes) << what << ": kept aside";
            else
                EXPECT_EQ(testsupport::readFile(path(c.type)), c.bytes) << what << ": the file stays";
            EXPECT_FALSE(m.getPendingGame()) << what;
        }
    }
}

// Whatever takes a saved game's place (a FIFO, a link, a folder, a huge
// file) is damage found at once, never waited on or read without end, and
// is kept aside. Each offer runs in a child that must be done within seconds.
TEST_F(SavedGamesManagerTest, AnythingButARegularFileInASavesPlaceIsDamageKeptAside)
{
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        // Each thing gets a folder of its own, so nothing set aside for one is found by the next.
        // The folder must be set before path(0) is used below.
        testsupport::TempDir own;
        SavedGamesManager& m = SavedGamesManager::getInstance();
        m.setFolder(own.path() + "/");
        ASSERT_TRUE(thing.make(path(0))) << thing.name;
        // The child answers 0 when all three conditions hold and 2 otherwise. They are tested
        // inside it because what the manager remembers there does not reach this process; the
        // checks after it look at the disk.
        const int code = testsupport::runInChild(
            [&] {
                Report report;
                m.offerResume(0, recorder(report));
                return report.calls == 1 && report.failed && m.wasFoundDamaged(0) ? 0 : 2;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << thing.name;
        // symlink_status looks at the link itself, so a link set aside is found even when its
        // target does not exist.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path(0) + ".unreadable"))) << thing.name;
        EXPECT_FALSE(m.hasSavedGame(0)) << thing.name;
    }
}

TEST_F(SavedGamesManagerTest, NothingToOfferReportsAtOnceWithoutABox)
{
    Report report;
    // Kind 1 is a real kind whose file was never written: the report comes at once and is neither
    // a resume nor a failure.
    SavedGamesManager::getInstance().offerResume(1, recorder(report));
    EXPECT_EQ(1, report.calls);
    EXPECT_FALSE(report.resumed);
    EXPECT_FALSE(report.failed);
    EXPECT_FALSE(SavedGamesManager::getInstance().wasFoundDamaged(1));
    Report outside;
    // Kind 7 has no file at all, yet the caller still gets its one report and is not left waiting.
    SavedGamesManager::getInstance().offerResume(7, recorder(outside));
    EXPECT_EQ(1, outside.calls);
    EXPECT_FALSE(SavedGamesManager::getInstance().wasFoundDamaged(7));
}

} // namespace
