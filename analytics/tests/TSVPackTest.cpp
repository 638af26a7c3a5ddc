/*
 * Exercises the pack that stores analytics events as tab-separated files, one per event table,
 * beside a schema.sql that defines those tables. A test opens a store in the fixture's temporary
 * folder, packs events, then splits the files back into lines and cells. The files are read while
 * the pack is still open, so a row has to reach the disk within pack() itself. Many checks go by
 * column number: the shared header columns take cells 0 to 29 and a table's own start at 30, so
 * adding or moving a column shifts the expected numbers.
 */
#include "analytics/TSVPack.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using namespace Tracking;
using testsupport::readFile;

namespace {

// A line break ends a line instead of starting another, so "a\nb\n" gives two entries and an empty
// text none, while a blank line in the middle stays as an empty entry.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Keeps empty cells, the last one included: the result has one entry more than the line has tabs,
// so "a\t" gives two cells and an empty line gives one. The cell counts checked below rely on
// that.
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

HeaderRecord tsvTestHeader()
{
    Tracker tracker;
    tracker.initialize();
    return tracker.header;
}

class TSVTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.file("store/" + name); }
    // The one data row of a table.
    std::vector<std::string> row(const std::string& table) const
    {
        auto all = lines(readFile(file(table + ".tsv")));
        // EXPECT, since the ASSERT macros cannot be used in a function that returns a value. The
        // empty result then fails the caller's size check before a cell is indexed.
        EXPECT_EQ(2u, all.size());
        return all.size() < 2 ? std::vector<std::string>() : cells(all[1]);
    }
    // Runs sqlite3 on a database in the store folder; what it printed,
    // errors and warnings included.
    std::string sqlite(const std::string& commands) const
    {
        std::string output;
        // The cd lets commands name the table files without a path. They reach the shell
        // unescaped, so each caller brings its own quoting. test.db stays in the folder between
        // calls, which lets a query see what an earlier call imported.
        testsupport::runCommand("cd '" + dir.file("store") + "' && sqlite3 -batch test.db " + commands + " 2>&1",
                                &output);
        return output;
    }

    testsupport::TempDir dir;
};

TEST_F(TSVTest, OpenWritesTheSchemaAndOneHeaderLinePerTable)
{
    Pack::TSV store(dir.file("store/a/b"));
    EXPECT_FALSE(testsupport::readFile(dir.file("store/a/b/schema.sql")).size());
    store.open();
    const std::string schema = readFile(dir.file("store/a/b/schema.sql"));
    const auto statements = lines(schema);
    ASSERT_EQ(21u, statements.size()); // seven statements of three lines
    EXPECT_EQ("CREATE TABLE FIND_ME(", statements[0]);
    EXPECT_EQ(0u, statements[1].find("device_id TEXT,user_id TEXT,client_event_time TEXT,"));
    EXPECT_NE(std::string::npos, statements[1].find(",event_id INTEGER,session_id INTEGER,"));
    // 17 is the length of the searched text, so the match has to end the line: this table has the
    // header columns and nothing after them.
    EXPECT_EQ(statements[1].size() - 17, statements[1].rfind(",dlc_owned TEXT);"));
    EXPECT_EQ("", statements[2]);
    EXPECT_EQ("CREATE TABLE APP_BOOT(", statements[3]);
    EXPECT_NE(std::string::npos, statements[4].find(",dlc_owned TEXT,launch_method TEXT);"));
    EXPECT_EQ("CREATE TABLE MATCH_STOP(", statements[18]);
    EXPECT_NE(std::string::npos,
              statements[19].find(",player_playorder INTEGER,time_active_sec REAL,end_reason TEXT,"));
    EXPECT_NE(std::string::npos, statements[10].find(",step_sequence_number REAL,step_status TEXT,"
                                                     "time_on_step INTEGER,is_tuto_complete INTEGER);"));

    for (const char* table : {"FIND_ME", "APP_BOOT", "HEARTBEAT", "TUTORIAL_STEP", "CREATE_PELLUCORNET_ACCOUNT",
                              "MATCH_START", "MATCH_STOP"}) {
        const auto content = lines(readFile(dir.file(std::string("store/a/b/") + table + ".tsv")));
        ASSERT_EQ(1u, content.size()) << table;
        EXPECT_EQ(0u, content[0].find("device_id\tuser_id\t")) << table;
    }
    // 30 header columns plus 15 of the table's own for the start, and plus 22 for the stop.
    EXPECT_EQ(45u, cells(lines(readFile(dir.file("store/a/b/MATCH_START.tsv")))[0]).size());
    EXPECT_EQ(52u, cells(lines(readFile(dir.file("store/a/b/MATCH_STOP.tsv")))[0]).size());
}

TEST_F(TSVTest, DefaultHeaderGivesNullsEmptyNamesAndTheFixedTexts)
{
    Pack::TSV store(file(""));
    store.open();
    HeartbeatEvent event;
    event.header = tsvTestHeader();
    store.pack(event);
    const auto values = row("HEARTBEAT");
    ASSERT_EQ(30u, values.size());
    const auto names = cells(lines(readFile(file("HEARTBEAT.tsv")))[0]);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& name = names[i];
        if (name == "ip_address")
            EXPECT_EQ("$remote", values[i]);
        else if (name == "unity_sdk_version")
            EXPECT_EQ("non-unity", values[i]);
        else if (name == "os_name" || name == "first_party" || name == "connection_type" || name == "dlc_owned")
            EXPECT_EQ("", values[i]) << name;
        else
            EXPECT_EQ("NULL", values[i]) << name;
    }
}

TEST_F(TSVTest, CellsFollowTheirKinds)
{
    Pack::TSV store(file(""));
    store.open();
    MatchStopEvent event;
    event.header.get<Header::event_id_field>() = 7;
    event.header.get<Header::session_id_field>() = 1700000000123;
    event.header.get<Header::os_name_field>() = Platform::windows;
    event.header.get<Header::dlc_owned_field>() = {"b", "a", "C"};
    auto& g = event.group;
    g.get<Match::is_online_field>() = FlagYes;
    g.get<Match::is_private_field>() = FlagNo;
    g.get<Match::time_active_sec_field>() = 1234567.0f;
    g.get<Match::player_count_human_field>() = 3;
    g.get<Match::end_reason_field>() = EndReason::time_up;
    store.pack(event);
    const auto values = row("MATCH_STOP");
    ASSERT_EQ(52u, values.size());
    EXPECT_EQ("7", values[4]);
    EXPECT_EQ("1700000000123", values[5]);
    EXPECT_EQ("windows", values[9]);
    // The list is joined in byte order, where capitals precede small letters. The next check shows
    // that the sorting leaves the event's own list alone.
    EXPECT_EQ("C,a,b", values[29]);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "C"}), event.header.get<Header::dlc_owned_field>());
    EXPECT_EQ("", values[30]);     // match_session_id is never NULL
    EXPECT_EQ("solo", values[31]); // mode
    EXPECT_EQ("3", values[33]);    // player_count_human
    EXPECT_EQ("NULL", values[34]); // player_count_ai at its default
    EXPECT_EQ("0", values[35]);    // player_playorder is never NULL
    // 1234567 is written with six significant digits and would read back as 1234570.
    EXPECT_EQ("1.23457e+06", values[36]);
    EXPECT_EQ("time_up", values[37]);
    EXPECT_EQ("", values[38]);     // player_result unset
    EXPECT_EQ("1", values[40]);    // is_online yes
    EXPECT_EQ("NULL", values[41]); // is_tutorial not applicable
    EXPECT_EQ("0", values[43]);    // is_private no
    EXPECT_EQ("0", values[49]);    // turn_count is never NULL
    EXPECT_EQ("NULL", values[50]); // player_score at its default

    TutorialStepEvent tutorial;
    tutorial.group.get<TutorialStep::step_sequence_number_field>() = 12.5f;
    store.pack(tutorial);
    const auto t = row("TUTORIAL_STEP");
    ASSERT_EQ(36u, t.size());
    EXPECT_EQ("0", t[30]);
    EXPECT_EQ("", t[31]);
    EXPECT_EQ("12.5", t[32]);
    EXPECT_EQ("NULL", t[34]);
}

TEST_F(TSVTest, TabsAndLineBreaksInTextsNeverSplitARow)
{
    Pack::TSV store(file(""));
    store.open();
    FindMeEvent event;
    // Tab, line break, carriage return and backslash each become a backslash and one more
    // character. Doubling the backslash keeps a real one apart from an escape.
    event.header.get<Header::device_id_field>() = "a\tb\nc\r\\d";
    event.header.get<Header::user_id_field>() = "say \"hi\"";
    store.pack(event);
    store.pack(event);
    const auto all = lines(readFile(file("FIND_ME.tsv")));
    ASSERT_EQ(3u, all.size());
    const auto values = cells(all[1]);
    ASSERT_EQ(30u, values.size());
    EXPECT_EQ("a\\tb\\nc\\r\\\\d", values[0]);
    // A text with quotes is wrapped in quotes and its inner ones are doubled, so say "hi" becomes
    // "say ""hi""".
    EXPECT_EQ("\"say \"\"hi\"\"\"", values[1]);
    EXPECT_EQ(all[1], all[2]);
}

TEST_F(TSVTest, AnExistingTableKeepsItsRowsAndGetsNoSecondHeader)
{
    // This first line is no real header, yet it is kept and none is added: content already in the
    // file is enough.
    testsupport::writeFile(file("MATCH_STOP.tsv"), "old header\nold row\n");
    testsupport::writeFile(file("schema.sql"), "stale");
    Pack::TSV store(file(""));
    store.open();
    store.pack(MatchStopEvent());
    store.pack(MatchStopEvent());
    const auto all = lines(readFile(file("MATCH_STOP.tsv")));
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("old header", all[0]);
    EXPECT_EQ("old row", all[1]);
    EXPECT_EQ(all[2], all[3]);
    // Position 0 means the new schema replaced the old text; had it been appended, the statement
    // would start at 5.
    EXPECT_EQ(0u, readFile(file("schema.sql")).find("CREATE TABLE FIND_ME("));
}

TEST_F(TSVTest, AFolderThatCannotBeMadeLosesRowsQuietly)
{
    testsupport::writeFile(dir.file("blocker"), "a file where the folder should go");
    Pack::TSV store(dir.file("blocker/store"));
    store.open();
    store.pack(HeartbeatEvent());
    EXPECT_TRUE(store.isEnabled());
    EXPECT_EQ("", readFile(dir.file("blocker/store/schema.sql")));
}

TEST_F(TSVTest, ATableThatCouldNotBeOpenedIsTriedAgain)
{
    Pack::TSV store(file(""));
    store.open();
    // A folder in the file's place makes the open fail, even for root.
    ASSERT_EQ(0, std::remove(file("HEARTBEAT.tsv").c_str()));
    ASSERT_EQ(0, ::mkdir(file("HEARTBEAT.tsv").c_str(), 0700));
    store.pack(HeartbeatEvent());
    // rmdir takes only an empty folder, so this also shows that the failed pack left nothing
    // inside.
    ASSERT_EQ(0, ::rmdir(file("HEARTBEAT.tsv").c_str()));
    // There is no second open(): pack() itself has to try the file again.
    store.pack(HeartbeatEvent());
    const auto all = lines(readFile(file("HEARTBEAT.tsv")));
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(30u, cells(all[0]).size());
}

TEST_F(TSVTest, SqliteLoadsTheTablesWithTheSchemaAndAMatchStartReadsBack)
{
    // Two packs write to this folder: the tracker's own takes the sent events, this one the two
    // handed over directly. Both open the same files, which must still get a single header line,
    // as the import skips just one.
    Pack::TSV store(file(""));
    store.open();
    Tracker tracker;
    tracker.addPacker(std::make_unique<Pack::TSV>(file("")));
    tracker.initialize();
    tracker.header.get<Header::device_id_field>() = "dev-1";
    tracker.header.get<Header::dlc_owned_field>() = {"necromancer", "cursed"};
    tracker.events.get<Match::match_session_id_field>() = "4711";
    tracker.events.get<Match::mode_field>() = Mode::passandplay;
    tracker.events.get<Match::player_count_human_field>() = 2;
    tracker.events.get<Match::player_count_ai_field>() = 1;
    tracker.events.get<Match::launch_method_field>() = LobbyAction::create;
    tracker.events.get<Match::is_online_field>() = FlagNo;
    tracker.clearOnlineMatchFlags();
    tracker.events.get<Match::activated_dlc_field>() = {"b", "a"};
    tracker.events.get<AppBoot::launch_method_field>() = LaunchMethod::boot;
    tracker.sendAppBoot();
    tracker.sendMatchStart();
    tracker.header.get<Header::user_id_field>() = "tab\there \"quoted\"";
    tracker.sendMatchStop();
    tracker.sendFindMe();
    tracker.sendHeartbeat();
    store.pack(TutorialStepEvent());
    store.pack(CreatePellucorAccountEvent());

    // Each quoted piece reaches sqlite3 as one command, run in order. The schema has to come
    // first, since .import would otherwise create a missing table with columns of its own making.
    std::string commands = "\".read schema.sql\" \".mode tabs\"";
    for (const char* table : {"FIND_ME", "APP_BOOT", "HEARTBEAT", "TUTORIAL_STEP", "CREATE_PELLUCORNET_ACCOUNT",
                              "MATCH_START", "MATCH_STOP"})
        commands += std::string(" \".import --skip 1 ") + table + ".tsv " + table + "\"";
    // Any column mismatch makes .import print a warning.
    EXPECT_EQ("", sqlite(commands));

    // is_private prints NULL because the cell's four letters are loaded as plain text; a real SQL
    // null would print as nothing. event_id is 2 because the boot event took 1.
    EXPECT_EQ("dev-1|4711|passandplay|2|1|create|0|NULL|a,b|2\n",
              sqlite("\"SELECT device_id, match_session_id, mode, player_count_human, player_count_ai, "
                     "launch_method, is_online, is_private, activated_dlc, event_id FROM MATCH_START\""));
    // The import undoes the quoting but not the backslash escapes, so the tab comes back as a
    // backslash and a t.
    EXPECT_EQ("tab\\there \"quoted\"\n", sqlite("\"SELECT user_id FROM MATCH_STOP\""));
    EXPECT_EQ("1\n1\n1\n1\n1\n1\n1\n", sqlite("\"SELECT count(*) FROM FIND_ME UNION ALL SELECT count(*) FROM APP_BOOT "
                                              "UNION ALL SELECT count(*) FROM HEARTBEAT UNION ALL SELECT count(*) FROM "
                                              "TUTORIAL_STEP UNION ALL SELECT count(*) FROM CREATE_PELLUCORNET_ACCOUNT "
                                              "UNION ALL SELECT count(*) FROM MATCH_START UNION ALL SELECT count(*) "
                                              "FROM MATCH_STOP\""));
    EXPECT_EQ("boot|cursed,necromancer\n", sqlite("\"SELECT launch_method, dlc_owned FROM APP_BOOT\""));
}

TEST_F(TSVTest, CloseThenAnotherRowReopensTheTable)
{
    Pack::TSV store(file(""));
    store.open();
    store.pack(HeartbeatEvent());
    store.close();
    store.pack(HeartbeatEvent());
    // One header and two rows: reopening appends and adds no second header.
    EXPECT_EQ(3u, lines(readFile(file("HEARTBEAT.tsv"))).size());
}

} // namespace
