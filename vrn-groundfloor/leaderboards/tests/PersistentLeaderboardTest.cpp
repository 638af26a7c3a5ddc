// Local high-score tables against the files they keep: insertion cases,
// files written by protobuf's own Python classes, unreadable files kept aside.
#include "leaderboards/PersistentLeaderboard.h"

#include <testsupport/Files.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Processes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

// Fills in the two pure virtual methods so that a table can be made. The online id is empty unless
// a test passes one, which keeps publishing out of the file tests.
class TestTable : public gx::PersistentLeaderboard {
public:
    explicit TestTable(std::string id, std::string onlineId = std::string())
        : gx::PersistentLeaderboard(std::move(id)), _onlineId(std::move(onlineId))
    {}
    std::string getOnlineLeaderboardId() const override { return _onlineId; }

protected:
    std::string getGameCode() const override { return "KV"; }

private:
    std::string _onlineId;
};

// Reads the scores in table order, so one comparison checks both content and ranking.
std::vector<int> scoresOf(const VRN::Leaderboard& table)
{
    std::vector<int> scores;
    for (const auto& entry : table.getEntries())
        scores.push_back(entry->score);
    return scores;
}

// sha256sum prints the digest as 64 hexadecimal characters followed by the file name; only the
// digest is kept. The path is put in single quotes, so it must not contain one.
std::string sha256(const std::string& path)
{
    std::string out;
    EXPECT_EQ(runCommand("sha256sum '" + path + "'", &out), 0);
    return out.substr(0, 64);
}

// Points the writable folder at a temporary folder through XDG_DATA_HOME, so the tables of a test
// start with no files and leave the user's own alone. A table must ask for its path only after
// SetUp has run.
class PersistentLeaderboardTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", home.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    // Python classes of the schema, made by protoc for this test.
    std::string pythonClasses()
    {
        // The folder is made first because protoc does not create its output folder. The LB_
        // macros are string literals from the build, joined to their neighbours by the compiler.
        std::string out = home.file("py");
        std::string command = "mkdir -p '" + out + "' && " LB_PROTOC " -I " LB_PROTO_DIR " --python_out='" + out +
                              "' " LB_PROTO_DIR "/leaderboard.proto";
        EXPECT_EQ(runCommand(command), 0) << command;
        return out;
    }
    // Puts the generated classes on Python's path ahead of the script, and makes them anew on each
    // call. Returns the exit code, so a Python exception shows as a value other than 0.
    int runPython(const std::string& script, std::string* output = nullptr)
    {
        std::string file = home.file("script.py");
        writeFile(file, "import sys\nsys.path.insert(0, '" + pythonClasses() + "')\nimport leaderboard_pb2\n" + script);
        return runCommand(LB_PYTHON " '" + file + "'", output);
    }

    TempDir home;
};

// One insertion: the scores before, the score added, the index expected (-1 when it does not
// enter) and the scores after.
struct InsertCase {
    const char* name;
    std::vector<int> before;
    int added;
    int position;
    std::vector<int> after;
};

// Both ends are included: descending(149, 50) gives 100 scores, exactly a full table.
std::vector<int> descending(int from, int to)
{
    std::vector<int> scores;
    for (int s = from; s >= to; --s)
        scores.push_back(s);
    return scores;
}

TEST_F(PersistentLeaderboardTest, InsertionCasesKeepTableAndFileInStep)
{
    // The full table ends in 50. Adding 50 does not enter, as an equal score ranks after the one
    // already there. Adding 51 drops the 50 and goes behind the existing 51, at index 99, which is
    // why the expected list is 149 to 51 with a second 51.
    std::vector<int> full = descending(149, 50);
    std::vector<int> with51 = descending(149, 51);
    const InsertCase cases[] = {
        {"empty table", {}, 10, 0, {10}},
        {"equal to the best goes second", {30, 20}, 30, 1, {30, 30, 20}},
        {"between two", {30, 20}, 25, 1, {30, 25, 20}},
        {"below the last of a short table", {30, 20}, 5, 2, {30, 20, 5}},
        {"equal to the last of a full table", full, 50, -1, full},
        {"one above the last of a full table", full, 51, 99,
         [&] {
             std::vector<int> v = with51;
             v.push_back(51);
             return v;
         }()},
        {"below a full table", full, 3, -1, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case makes the id, so each case has a file of its own.
        std::string id = std::string("kv-case-") + std::to_string(&c - cases);
        {
            // Writes the starting file through the class itself. The scores go in best first, so
            // each lands at the end, and the block drops this table before the one under test
            // loads the file.
            TestTable seed(id);
            for (int score : c.before)
                ASSERT_GE(seed.addHighscore(VRN::Highscore("p" + std::to_string(score), score, "")), 0);
        }
        TestTable table(id);
        // With no starting scores nothing was saved, so there is no file and load returns false.
        EXPECT_EQ(table.load(), !c.before.empty());
        ASSERT_EQ(scoresOf(table), c.before);
        std::string path = table.getFilePath();
        std::string hashBefore = c.before.empty() ? std::string() : sha256(path);

        EXPECT_EQ(table.addHighscore(VRN::Highscore("new", c.added, "")), c.position);
        EXPECT_EQ(scoresOf(table), c.after);
        EXPECT_LE(table.getHighscoreCount(), 100);
        if (c.position < 0) {
            // Equal digests show that a score that did not enter left the bytes of the file
            // unchanged.
            EXPECT_EQ(sha256(path), hashBefore);
        } else {
            // Scores alone cannot tell equal entries apart. With 30 added to {30, 20}, the name
            // shows that the new one is at index 1, behind the seeded "p30".
            EXPECT_EQ(table.getEntries()[c.position]->playerName, "new");
            // A second table sees only what reached the file, so this checks the save and not the
            // entries in memory.
            TestTable reread(id);
            ASSERT_TRUE(reread.load());
            EXPECT_EQ(scoresOf(reread), c.after);
            EXPECT_TRUE(table.getSaveError().empty());
        }
    }
}

TEST_F(PersistentLeaderboardTest, TableWrittenByPythonLoadsInFileOrder)
{
    TestTable table("kv-Solo-3Players");
    std::string path = table.getFilePath();
    // The id and the maximum differ from the table's on purpose: if the file's maximum of 2 were
    // used, only two of the four entries would load.
    ASSERT_EQ(runPython("t = leaderboard_pb2.Leaderboard(id='elsewhere', nb_max_entries=2)\n"
                        "for n, s, v in [('Ann', 90, ''), ('Bob', 70, 'dragons'), ('Cy', 70, ''), ('Di', 12, '')]:\n"
                        "    h = t.high_scores.add(player_name=n, score=s)\n"
                        "    if v: h.variant = v\n"
                        "open('" +
                        path + "', 'wb').write(t.SerializeToString())\n"),
              0);
    ASSERT_TRUE(table.load());
    ASSERT_EQ(table.getHighscoreCount(), 4);
    // The table keeps its own id and maximum, not "elsewhere" and 2.
    EXPECT_EQ(table.getId(), "kv-Solo-3Players");
    EXPECT_EQ(table.getMaxEntries(), 100u);
    const char* names[] = {"Ann", "Bob", "Cy", "Di"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.getEntries()[i]->playerName, names[i]);
    EXPECT_EQ(scoresOf(table), (std::vector<int>{90, 70, 70, 12}));
    EXPECT_EQ(table.getEntries()[1]->variant, "dragons");

    // Our file read back by the Python classes: own id, our maximum, the
    // new entry after the equal ones.
    EXPECT_EQ(table.addHighscore(VRN::Highscore("Ed", 70, "")), 3);
    std::string out;
    // The last number printed for each entry is HasField: 1 for Bob's "dragons", 0 for the others.
    // It shows that an empty variant is left unset and not written as an empty string.
    ASSERT_EQ(runPython("t = leaderboard_pb2.Leaderboard()\n"
                        "t.ParseFromString(open('" +
                            path +
                            "', 'rb').read())\n"
                            "print(t.id, t.nb_max_entries, ' '.join('%s:%d:%s:%d' % (h.player_name, h.score, h.variant,"
                            " h.HasField('variant')) for h in t.high_scores))\n",
                        &out),
              0);
    EXPECT_EQ(out, "kv-Solo-3Players 100 Ann:90::0 Bob:70:dragons:1 Cy:70::0 Ed:70::0 Di:12::0\n");
}

TEST_F(PersistentLeaderboardTest, UnreadableFileIsKeptAsideBeforeANewTable)
{
    TestTable table("kv-PassAndPlay-2Players");
    std::string path = table.getFilePath();
    const std::string garbage = "\xff\xff\xff not a leaderboard";
    writeFile(path, garbage);
    // There is no load before this, so it is the save itself that finds the broken file and moves
    // it aside.
    ASSERT_TRUE(table.addHighscore(VRN::Highscore("before", 5, "")) == 0);
    EXPECT_EQ(readFile(path + ".unreadable"), garbage);

    // A second broken file never replaces the first one kept.
    writeFile(path, "\x08");
    TestTable again("kv-PassAndPlay-2Players");
    testsupport::LogCapture log;
    EXPECT_FALSE(again.load());
    EXPECT_TRUE(again.isUnreadable());
    EXPECT_TRUE(log.has("PersistentLeaderboard::load - " + path + " does not parse"));
    EXPECT_EQ(again.getHighscoreCount(), 0);
    EXPECT_EQ(again.addHighscore(VRN::Highscore("after", 7, "")), 0);
    // The successful save clears the flag, with no new load needed.
    EXPECT_FALSE(again.isUnreadable());
    EXPECT_EQ(readFile(path + ".unreadable"), garbage);
    EXPECT_EQ(readFile(path + ".unreadable-2"), "\x08");

    TestTable reread("kv-PassAndPlay-2Players");
    ASSERT_TRUE(reread.load());
    EXPECT_FALSE(reread.isUnreadable());
    EXPECT_EQ(scoresOf(reread), std::vector<int>{7});
    // A file that was never there is not a broken one: load fails, but players have nothing to be
    // told.
    TestTable missing("kv-Solo-5Players");
    EXPECT_FALSE(missing.load());
    EXPECT_FALSE(missing.isUnreadable());
}

// A real kill -9 of a process writing a table: its half-written temporary
// goes with the next score written, and the table it was replacing is whole.
TEST_F(PersistentLeaderboardTest, WhatAWriterKilledMidWriteLeftGoesWithTheNextScore)
{
    {
        TestTable first("kv-Solo-2Players");
        ASSERT_EQ(first.addHighscore(VRN::Highscore("Ann", 10, "")), 0);
    }
    const std::string path = TestTable("kv-Solo-2Players").getFilePath();
    const int pid = testsupport::killMidWrite(
        [] {
            TestTable table("kv-Solo-2Players");
            table.load();
            // Each score beats all those before it, so each call enters and writes the whole
            // table, giving many writes in which to be caught. The long names make the file
            // larger, up to more than 20,000 bytes for 100 entries.
            for (int score = 11; score < 111; ++score)
                table.addHighscore(VRN::Highscore(std::string(200, 'n'), score, ""));
        },
        2048);
    ASSERT_GT(pid, 0) << "the writer was not caught half-way";
    // The name of the temporary ends in the process id of its writer, so the one left by the
    // killed child can be told from others.
    const std::string temporary = path + ".tmp" + std::to_string(pid);
    ASSERT_TRUE(std::filesystem::exists(temporary));

    TestTable table("kv-Solo-2Players");
    ASSERT_TRUE(table.load());
    // 1000 is above the 110 the writer could reach at most, so index 0 is right however far it
    // got.
    EXPECT_EQ(table.addHighscore(VRN::Highscore("Bo", 1000, "")), 0);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    TestTable reread("kv-Solo-2Players");
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(scoresOf(reread).front(), 1000);
}

TEST_F(PersistentLeaderboardTest, FailedWriteIsReportedAndEntryKept)
{
    // The writable folder cannot exist below a plain file.
    writeFile(home.file("plain"), "x");
    setenv("XDG_DATA_HOME", home.file("plain").c_str(), 1);
    TestTable table("kv-Solo-2Players");
    testsupport::LogCapture log;
    // The insertion still reports index 0, as the entry is in the table although no file could be
    // written.
    EXPECT_EQ(table.addHighscore(VRN::Highscore("Ann", 40, "")), 0);
    EXPECT_FALSE(table.getSaveError().empty());
    EXPECT_TRUE(log.has("PersistentLeaderboard::save - " + table.getFilePath() + " not written"));
    EXPECT_EQ(table.getHighscoreCount(), 1);
}

// The empty id is a table like another: its file is ".leaderboard" alone.
TEST_F(PersistentLeaderboardTest, TheEmptyIdKeepsItsTableInTheFileNamedLeaderboardAlone)
{
    // Finds the writable folder by cutting the 13 characters of "x.leaderboard" off the path of a
    // table named "x".
    std::string writable = TestTable("x").getFilePath();
    writable.resize(writable.size() - std::string("x.leaderboard").size());
    TestTable table("");
    EXPECT_EQ(table.getFilePath(), writable + ".leaderboard");
    EXPECT_FALSE(table.load()) << "no file yet";
    EXPECT_EQ(table.addHighscore(VRN::Highscore("Ann", 40, "")), 0);
    EXPECT_TRUE(table.getSaveError().empty()) << table.getSaveError();
    ASSERT_TRUE(std::filesystem::exists(writable + ".leaderboard"));
    TestTable again("");
    ASSERT_TRUE(again.load());
    EXPECT_EQ(scoresOf(again), std::vector<int>{40});
}

TEST_F(PersistentLeaderboardTest, PublishWithoutOnlineIdOrSessionCompletesAtOnce)
{
    // The two ids stop at different checks: the empty one for want of an online table, the other
    // because no account is signed in.
    for (std::string onlineId : {"", "com.vornhale.kv-solo-2-Players"}) {
        SCOPED_TRACE(onlineId);
        TestTable table("kv-Solo-2Players", onlineId);
        int calls = 0;
        table.publishScore(42, [&](int rank, const std::string& name, int score) {
            ++calls;
            EXPECT_EQ(rank, -1);
            EXPECT_EQ(name, "");
            EXPECT_EQ(score, 0);
        });
        // Read right after publishScore returns, so the completion must have run inside the call,
        // and just once.
        EXPECT_EQ(calls, 1);
    }
}

} // namespace

namespace {

// Whatever takes a table's place (a FIFO, a link, a folder, a huge file) is
// read at once as a table that does not parse, never waited on or read
// without end, and the next score keeps it aside. Each case runs in a child
// with a save folder of its own, which must be done within seconds.
TEST(PersistentLeaderboardFiles, AnythingButARegularFileInATablesPlaceIsUnreadable)
{
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        TempDir home;
        // The exit code tells which step failed: 2 for the set-up, 3 for the load, 4 for the save
        // or the file kept aside, 5 for reading the new table back. The time limit turns a read
        // that blocks, as on a FIFO, into a failure instead of a hang.
        const int code = testsupport::runInChild(
            [&] {
                setenv("XDG_DATA_HOME", home.path().c_str(), 1);
                TestTable table("kv-Solo-3Players");
                const std::string path = table.getFilePath();
                // Checked before anything is made there, so that nothing is put in a folder
                // outside the temporary one.
                if (path.rfind(home.path(), 0) != 0 || !thing.make(path))
                    return 2;
                if (table.load() || !table.isUnreadable())
                    return 3;
                // symlink_status looks at the link itself, so a link kept aside counts as present
                // even when its target does not exist.
                if (table.addHighscore(VRN::Highscore("after", 4, "")) != 0 ||
                    !std::filesystem::exists(std::filesystem::symlink_status(path + ".unreadable")))
                    return 4;
                TestTable again("kv-Solo-3Players");
                return again.load() && scoresOf(again) == std::vector<int>{4} ? 0 : 5;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << thing.name;
    }
}

} // namespace
