// Whole games through the game object and the single-device engine, driven by
// random legal actions: every game ends with an outcome, the server and both
// replicas agree at every quiet point, runs repeat exactly, and a game saved
// at turn 3 finishes in a fresh process.
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameEvent.h"

#include <VRN/VRNObject.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

struct WholeGameCase {
    int players;
    uint32_t seed;
    bool fixes;
    // Left out of a case's braces this stays true, so only the cases that spell out a fourth value
    // of false turn it off.
    bool automaticDefeated = true;
};

// Gives each case a readable name built from all its fields, since the test framework needs names
// that are unique within the suite and made of letters, digits and underscores. For example {4,
// 12, true, false} becomes 4players_seed12_fixes_manualdefeated; the last suffix appears only when
// the default is overridden.
std::string wholeGameName(const testing::TestParamInfo<WholeGameCase>& info)
{
    return std::to_string(info.param.players) + "players_seed" + std::to_string(info.param.seed) +
           (info.param.fixes ? "_fixes" : "_nofixes") + (info.param.automaticDefeated ? "" : "_manualdefeated");
}

// Uses EXPECT, because the ASSERT macros cannot stand in a function that returns a value. Bytes
// that do not parse therefore record a failure, and the caller still gets an id to compare.
int eventIdOf(const std::string& bytes)
{
    pb::GameEvent e;
    EXPECT_TRUE(e.ParseFromString(bytes));
    return e.eventid();
}

class WholeGameTest : public testing::TestWithParam<WholeGameCase> {};

} // namespace

TEST_P(WholeGameTest, EndsWithAnOutcomeAndEveryCopyAgrees)
{
    RandomPlayOptions o;
    o.players = GetParam().players;
    o.seed = GetParam().seed;
    o.allFixes = GetParam().fixes;
    o.automaticDefeatedRedeploy = GetParam().automaticDefeated;
    o.checkQuietPoints = true;
    RandomPlayResult r = RandomPlayDriver(o).playNewGame();
    for (const std::string& p : r.problems)
        ADD_FAILURE() << p;
    EXPECT_TRUE(r.finished);
    EXPECT_GT(r.actions, 10);
    // One quiet point more than there are actions: a game of 200 actions must report 201. A run
    // that skipped some of its checks fails here even when its problem list is empty.
    EXPECT_EQ(r.quietPoints, r.actions + 1);
}

// Player counts 2 to 5 each run with the third field both true and false, and two more cases turn
// the automatic redeploy off.
INSTANTIATE_TEST_SUITE_P(Games, WholeGameTest,
                         testing::Values(WholeGameCase{2, 1, true}, WholeGameCase{2, 2, false},
                                         WholeGameCase{3, 3, true}, WholeGameCase{3, 4, false},
                                         WholeGameCase{4, 5, true}, WholeGameCase{4, 6, false},
                                         WholeGameCase{5, 7, true}, WholeGameCase{5, 8, false},
                                         WholeGameCase{5, 9, true}, WholeGameCase{4, 12, true, false},
                                         WholeGameCase{5, 13, false, false},
                                         // Seeds whose games once moved other players' tokens into a hand.
                                         WholeGameCase{3, 3014, true}, WholeGameCase{3, 3008, false}),
                         wholeGameName);

TEST(WholeGameStreamTest, StartsWithTheSetUpAndEndsWithTheOutcome)
{
    RandomPlayOptions o;
    o.players = 4;
    o.seed = 11;
    RandomPlayResult r = RandomPlayDriver(o).playNewGame();
    ASSERT_TRUE(r.finished);
    // Guards the fixed indexes below. With at least six events, the first three and the last two
    // cannot overlap.
    ASSERT_GT(r.serverEvents.size(), 5u);
    EXPECT_EQ(eventIdOf(r.serverEvents[0]), EventId::PlayersAdded);
    EXPECT_EQ(eventIdOf(r.serverEvents[1]), EventId::GameState);
    EXPECT_EQ(eventIdOf(r.serverEvents[2]), EventId::WaitingForPlayer);
    const size_t n = r.serverEvents.size();
    EXPECT_EQ(eventIdOf(r.serverEvents[n - 2]), EventId::PlayerStateChanged);
    EXPECT_EQ(eventIdOf(r.serverEvents[n - 1]), EventId::EndOfGameOutcome);
    pb::GameEvent last;
    ASSERT_TRUE(last.ParseFromString(r.serverEvents[n - 1]));
    // Reading an extension that is not set yields an empty default message of size 0, so a size
    // above 0 shows that the outcome was really filled in.
    EXPECT_EQ(last.GetExtension(pb::EndOfGameOutcomeEvent::extensionID).end_of_game_outcome().ByteSizeLong() > 0, true);
}

TEST(WholeGameDeterminismTest, SameSeedSameEventBytes)
{
    RandomPlayOptions o;
    o.players = 5;
    o.seed = 21;
    RandomPlayResult a = RandomPlayDriver(o).playNewGame();
    // A new driver with the same options, but in the same process, so process-wide state left
    // behind by the first game would show up as a difference.
    RandomPlayResult b = RandomPlayDriver(o).playNewGame();
    ASSERT_TRUE(a.finished);
    EXPECT_EQ(a.serverEvents, b.serverEvents);
    EXPECT_EQ(a.clientActions, b.clientActions);
    o.seed = 22;
    RandomPlayResult c = RandomPlayDriver(o).playNewGame();
    // Without this, the comparisons above would also pass if the seed had no effect at all.
    EXPECT_NE(a.serverEvents, c.serverEvents);
}

TEST(WholeGameDeterminismTest, ReplayingTheActionsGivesTheSameServerEvents)
{
    for (bool fixes : {true, false}) {
        RandomPlayOptions o;
        o.players = 3;
        o.seed = 31;
        o.allFixes = fixes;
        RandomPlayResult r = RandomPlayDriver(o).playNewGame();
        ASSERT_TRUE(r.finished);
        // Feeds back the recorded actions, each with the seat that sent it, under the same
        // options. The server's events must match byte for byte, not just in number or kind.
        std::vector<std::string> replayed = replayActions(o, r.clientActions, r.actionSeats);
        EXPECT_EQ(replayed, r.serverEvents) << "fixes " << fixes;
    }
}

namespace {
// Folds a failed exit into the output text, so callers look for "[exit status" to detect any
// failure, or for "[exit status 2]" to pin the code. Callers that want error text add 2>&1 to the
// command themselves.
std::string run(const std::string& command)
{
    std::string out;
    const int status = testsupport::runCommand(command, &out);
    if (status != 0)
        out += "\n[exit status " + std::to_string(status) + "]";
    return out;
}
} // namespace

// The steps share one path and depend on their order: the good save is decoded and resumed first,
// then damaged in place, then overwritten with plain text.
TEST(WholeGameSaveTest, SavedAtTurnThreeResumesInAFreshProcess)
{
#if defined(KV_KVPLAY)
    const std::string tool = KV_KVPLAY;
    // The process id keeps test processes running at the same time from writing to each other's
    // save.
    const std::string file = testing::TempDir() + "kvplay_saved_" + std::to_string(::getpid()) + ".pbbin";
    std::remove(file.c_str());
    std::string first = run(tool + " --players 4 --seed 5 --save " + file + " --save-at-turn 3 --stop-after-save 2>&1");
    ASSERT_EQ(first.find("[exit status"), std::string::npos) << first;
    ASSERT_NE(first.find("Saved at turn 3"), std::string::npos) << first;
    EXPECT_FALSE(std::ifstream(file + ".tmp").good());

    std::string decoded =
        run(std::string(KV_PROTOC) + " -I " + KV_PROTO_DIR + " --decode=pb.Game gameObjects.proto < " + file);
    // The newlines and the two-space indent match only a field nested one level deep whose value
    // is exactly 3; "turn: 30" or a deeper "turn: 3" does not count.
    EXPECT_NE(decoded.find("\n  turn: 3\n"), std::string::npos) << decoded.substr(0, 400);
    EXPECT_NE(decoded.find("play_mode: 1"), std::string::npos);

    std::string second = run(tool + " --resume " + file + " --check 2>&1");
    EXPECT_EQ(second.find("[exit status"), std::string::npos) << second;
    EXPECT_NE(second.find("Turn 3:"), std::string::npos) << second;
    EXPECT_NE(second.find("Game over"), std::string::npos) << second;
    // A resumed game must not start over. The colon matters, as "Turn 1" alone would also match
    // "Turn 10:".
    EXPECT_EQ(second.find("Turn 1:"), std::string::npos) << second;

    // A damaged save is refused with the documented error, shown, not a crash.
    {
        pb::Game saved;
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(saved.ParseFromIstream(&in));
        // The extra empty entry leaves a file that still parses, so the refusal has to come from a
        // check of the contents and not from the parser.
        saved.mutable_game_options()->mutable_single_device_game_options()->add_player_attributes();
        in.close();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(saved.SerializeToOstream(&out));
    }
    std::string damaged = run(tool + " --resume " + file + " 2>&1");
    EXPECT_NE(damaged.find("[exit status 1]"), std::string::npos) << damaged;
    EXPECT_NE(damaged.find("(Game data is corrupted)"), std::string::npos) << damaged;

    // A file that is not a saved game is refused with a clear error.
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the tool opens the file.
        std::ofstream(file, std::ios::trunc) << "not a game";
    }
    std::string third = run(tool + " --resume " + file + " 2>&1");
    EXPECT_NE(third.find("[exit status"), std::string::npos) << third;
    EXPECT_NE(third.find("not a saved game"), std::string::npos) << third;
    std::remove(file.c_str());
#else
    GTEST_SKIP() << "kvplay not built";
#endif
}

namespace {
// A file that cannot be opened gives an empty string and no error, so callers have to notice
// emptiness themselves.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

// A resumed game's stream names the saved game's player count, as its
// players-added event does; with --seed two resumes of one save play the
// same game, and options that only a new game can use are refused.
TEST(WholeGameSaveTest, ResumedStreamsKeepTheSavedPlayersAndReplayWithASeed)
{
#if defined(KV_KVPLAY)
    const std::string tool = KV_KVPLAY;
    const std::string base = testing::TempDir() + "kvplay_resumed_" + std::to_string(::getpid());
    const std::string save = base + ".pbbin", events = base + "_events.pbbin";
    // Each pass reuses both paths, so a stale two-player stream would fail the count in the
    // four-player pass. The five-player save from the last pass is the one resumed with seeds
    // below.
    for (int players : {2, 4, 5}) {
        SCOPED_TRACE(std::to_string(players) + " players");
        std::string saved = run(tool + " --players " + std::to_string(players) + " --seed 21 --save " + save +
                                " --save-at-turn 3 --stop-after-save --quiet 2>&1");
        ASSERT_EQ(saved.find("[exit status"), std::string::npos) << saved;
        std::string resumed = run(tool + " --resume " + save + " --events " + events + " --quiet 2>&1");
        ASSERT_EQ(resumed.find("[exit status"), std::string::npos) << resumed;
        pb::ReplayEvents stream;
        ASSERT_TRUE(stream.ParseFromString(readFile(events)));
        EXPECT_EQ(stream.nbr_players(), players);
        ASSERT_GT(stream.server_event_size(), 0);
        const pb::GameEvent& first = stream.server_event(0);
        ASSERT_EQ(first.eventid(), EventId::PlayersAdded);
        EXPECT_EQ(first.GetExtension(pb::PlayersAddedEvent::extensionID).player_infos_size(), players);
    }

    auto resumeWithSeed = [&](const std::string& seed) {
        // Removed first, so that a run which writes nothing cannot pass off the previous run's
        // stream as its own.
        std::remove(events.c_str());
        std::string out = run(tool + " --resume " + save + " --seed " + seed + " --events " + events + " --quiet 2>&1");
        EXPECT_EQ(out.find("[exit status"), std::string::npos) << out;
        return readFile(events);
    };
    const std::string a = resumeWithSeed("9");
    // Two runs that both wrote nothing would otherwise compare equal below.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(resumeWithSeed("9"), a) << "the same seed plays the same game";
    EXPECT_NE(resumeWithSeed("10"), a);

    std::string refused = run(tool + " --resume " + save + " --players 3 --quiet 2>&1");
    EXPECT_NE(refused.find("[exit status 2]"), std::string::npos) << refused;
    EXPECT_NE(refused.find("apply to new games only"), std::string::npos) << refused;
    std::remove(save.c_str());
    std::remove(events.c_str());
#else
    GTEST_SKIP() << "kvplay not built";
#endif
}

TEST(WholeGamePacksTest, EveryExpansionInPlay)
{
    KVDataModelLib::getInstance();
    RandomPlayOptions o;
    // Packs are looked up by class name at run time, so the test builds without them. A name with
    // no class, or a class with no creator, is left out, and the games use whatever remains.
    for (const char* pack :
         {"kvdm::AshgroveComponentPack", "kvdm::TamsvelComponentPack", "kvdm::DunmarrowComponentPack",
          "kvdm::QuillspireComponentPack", "kvdm::FenwhiskComponentPack"})
        if (const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(pack))
            if (cls->creator())
                o.packs.push_back(pack);
    if (o.packs.empty())
        GTEST_SKIP() << "no expansion pack is built in";
    for (uint32_t seed : {41u, 42u, 43u}) {
        // Seeds 41, 42 and 43 give 5, 3 and 4 players. The options object is shared by the passes,
        // so every field that varies is set again in each one.
        o.players = 3 + static_cast<int>(seed % 3);
        o.seed = seed;
        o.allFixes = seed != 42;
        o.automaticDefeatedRedeploy = seed != 43;
        o.checkQuietPoints = true;
        RandomPlayResult r = RandomPlayDriver(o).playNewGame();
        for (const std::string& p : r.problems)
            ADD_FAILURE() << "seed " << seed << ": " << p;
        EXPECT_TRUE(r.finished) << seed;
    }
}
