// Each run of the logging set-up happens in a forked child: the logging
// core and the global locale are process-wide.
#include <testsupport/LogCapture.h>
#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include "VRN/Logging.h"
#include "VRN/StringUtils.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <regex>

using namespace testsupport;

namespace {

// Regular expression for the bracketed date and time, to the second, that starts a line in the
// built-in files.
const std::string kStamp = "<\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d>";

std::vector<std::string> lines(const std::string& text) { return StringUtils::split(text, "\n"); }

// The pattern has to match a whole line, from the stamp to the last character, so extra text at
// either end makes the line fail.
bool matchesLine(const std::string& text, const std::string& pattern)
{
    for (const std::string& line : lines(text))
        if (std::regex_match(line, std::regex(pattern)))
            return true;
    return false;
}

// Returns the child's exit code, 0 when it got through the logging calls. The two lower severities
// are written so that the caller can check they are left out of the file.
int runOnce(const std::string& dir, const std::string& marker)
{
    return runInChild([&] {
        VRN::initLogging(dir);
        BOOST_LOG_TRIVIAL(info) << marker;
        BOOST_LOG_TRIVIAL(debug) << "debug from the global logger";
        BOOST_LOG_TRIVIAL(trace) << "trace from the global logger";
        VRN::flushLog();
        return 0;
    });
}

TEST(Logging, BuiltInInfoLogAndPreviousRunKeptAsOld)
{
    TempDir dir;
    // Left by an imagined earlier run, to show that set-up moves the file away even when the new
    // run writes nothing to replace it.
    writeFile(dir.file("network.log"), "older network\n");
    ASSERT_EQ(runOnce(dir.path(), "first run"), 0);

    const std::string first = readFile(dir.file("info.log"));
    EXPECT_TRUE(
        matchesLine(first, kStamp + " \\{,info\\} ---- Testing Wide non ASCII: \xe2\x80\x9c\xc3\xa9\xe2\x80\x9d"))
        << first;
    // The wide line ends with its own line break: an empty line follows it.
    EXPECT_NE(first.find("\xe2\x80\x9d\n\n"), std::string::npos) << first;
    EXPECT_TRUE(matchesLine(first, kStamp + " \\{,info\\} ---- first run")) << first;
    // flushLog() writes a record of its own, which therefore follows the marker in the file.
    EXPECT_TRUE(matchesLine(first, kStamp + " \\{,info\\} ---- flushLog")) << first;
    EXPECT_EQ(first.find("debug from"), std::string::npos);
    EXPECT_EQ(first.find("trace from"), std::string::npos);
    // No request record was written, so no network.log; the old one moved.
    EXPECT_FALSE(boost::filesystem::exists(dir.file("network.log")));
    EXPECT_EQ(readFile(dir.file("network.old")), "older network\n");

    // The second run in the same folder must move info.log to info.old and start a new one, so
    // each marker is found in exactly one of the two files.
    ASSERT_EQ(runOnce(dir.path(), "second run"), 0);
    const std::string old = readFile(dir.file("info.old"));
    const std::string second = readFile(dir.file("info.log"));
    EXPECT_NE(old.find("first run"), std::string::npos);
    EXPECT_EQ(old.find("second run"), std::string::npos);
    EXPECT_NE(second.find("second run"), std::string::npos);
    EXPECT_EQ(second.find("first run"), std::string::npos);
}

TEST(Logging, RequestChannelsReachNetworkLogWithThreadIds)
{
    TempDir dir;
    ASSERT_EQ(runInChild([&] {
                  VRN::initLogging(dir.path());
                  // The channel name decides the file: records of "SendRequest" reach network.log
                  // from debug upwards, while "Lobby" ones can only reach info.log. Both loggers
                  // write at debug and at a higher severity, so that the channel rule and the
                  // severity rule are tested apart.
                  VRN::ChannelLogger send(boost::log::keywords::channel = "SendRequest");
                  VRN::ChannelLogger other(boost::log::keywords::channel = "Lobby");
                  BOOST_LOG_SEV(send, boost::log::trivial::debug) << "debug request";
                  BOOST_LOG_SEV(send, boost::log::trivial::warning) << "warning request";
                  BOOST_LOG_SEV(other, boost::log::trivial::debug) << "debug other";
                  BOOST_LOG_SEV(other, boost::log::trivial::info) << "info other";
                  BOOST_LOG_TRIVIAL(info) << "odd severity follows";
                  // Past the named levels, yet a value the enum holds (0..7): a larger one is undefined.
                  BOOST_LOG_SEV(send, static_cast<boost::log::trivial::severity_level>(7)) << "severity seven";
                  // Longer than VRNLog() keeps: of the 1500 characters 1023 arrive, which the
                  // whole-line match below checks exactly.
                  VRN::VRNLog("%s", std::string(1500, 'x').c_str());
                  // False on purpose: a soft assertion logs the failed expression and lets the
                  // program go on, so the flush and the return still run.
                  VRN_SOFT_ASSERT(1 + 1 == 3);
                  VRN::flushLog();
                  return 0;
              }),
              0);
    const std::string network = readFile(dir.file("network.log"));
    const std::string info = readFile(dir.file("info.log"));
    // Eight hexadecimal digits in brackets. The patterns for info.log leave this part out, and as
    // they match whole lines they also prove that it is not written there.
    const std::string thread = " \\[0x[0-9a-f]{8}\\]";
    EXPECT_TRUE(matchesLine(network, kStamp + " \\{SendRequest,debug\\}" + thread + " ---- debug request")) << network;
    EXPECT_TRUE(matchesLine(network, kStamp + " \\{SendRequest,warning\\}" + thread + " ---- warning request"))
        << network;
    // A severity without a name is written as its number.
    EXPECT_TRUE(matchesLine(network, kStamp + " \\{SendRequest,7\\}" + thread + " ---- severity seven")) << network;
    EXPECT_EQ(network.find("other"), std::string::npos);
    // The same record is in network.log, so it was dropped by the severity limit of info.log and
    // not lost earlier.
    EXPECT_EQ(info.find("debug request"), std::string::npos);
    EXPECT_TRUE(matchesLine(info, kStamp + " \\{SendRequest,warning\\} ---- warning request")) << info;
    EXPECT_TRUE(matchesLine(info, kStamp + " \\{Lobby,info\\} ---- info other")) << info;
    EXPECT_EQ(info.find("debug other"), std::string::npos);
    EXPECT_TRUE(matchesLine(info, kStamp + " \\{VrnLogger,error\\} ---- x{1023}")) << info;
    // The leading wildcard takes up the folder part of the source path, and the line number is
    // left open so that edits to this test do not break it.
    EXPECT_TRUE(matchesLine(info, kStamp + " \\{VrnLogger,error\\} ---- .*LoggingTest.cpp:\\d+ - this expression: "
                                           "\\[1 \\+ 1 == 3\\] should be TRUE"))
        << info;
}

// A peer that makes the program log without end fills a bounded file and its
// ".old" companion, not the disk; the file being written is never the one
// moved away, neither at a rotation nor at exit.
TEST(Logging, BuiltInFilesRotateBySizeIntoTheirOldCompanion)
{
    TempDir dir;
    // Small enough for many rotations: the 1000 packets below hold over a million bytes, more than
    // fifteen times this bound of 65536.
    const std::uintmax_t bound = 64 * 1024;
    ASSERT_EQ(runInChild([&] {
                  // The sinks are added directly, because this is where a size bound can be passed
                  // in. The channel used below is one that both files accept, so the same checks
                  // serve for both.
                  VRN::addNetworkLogSink(dir.path(), bound);
                  VRN::addInfoLogSink(dir.path(), bound);
                  VRN::ChannelLogger receive(boost::log::keywords::channel = "ReceiveRequest");
                  for (int i = 0; i < 1000; ++i)
                      BOOST_LOG_SEV(receive, boost::log::trivial::info)
                          << "packet " << i << " " << std::string(1000, 'x');
                  BOOST_LOG_SEV(receive, boost::log::trivial::info) << "the last packet";
                  boost::log::core::get()->flush();
                  // Removing the sinks closes the files as an exit would. The last packet must
                  // still be in the ".log" file afterwards, which shows that closing does not move
                  // it.
                  boost::log::core::get()->remove_all_sinks();
                  return 0;
              }),
              0);
    for (const std::string name : {"network", "info"}) {
        SCOPED_TRACE(name);
        const std::string current = readFile(dir.file(name + ".log"));
        const std::string old = readFile(dir.file(name + ".old"));
        EXPECT_LE(current.size(), bound);
        // More than half the bound means that the companion is a file that was filled before it
        // was moved, not a short remainder.
        EXPECT_GT(old.size(), bound / 2);
        EXPECT_LE(old.size(), bound);
        EXPECT_NE(current.find("the last packet"), std::string::npos);
        EXPECT_EQ(old.find("the last packet"), std::string::npos);
        // The companion ends with the packet just before the file's first one.
        const std::size_t first = current.find("packet ");
        ASSERT_NE(first, std::string::npos);
        // The offset 7 is the length of "packet " and leads to the number, where atoi stops at the
        // next space. "the last packet" cannot be found by the search above, as no space follows
        // it.
        const int number = std::atoi(current.c_str() + first + 7);
        // Zero would mean that the file still starts with the first packet, so nothing was rotated
        // and there is no number before it to look for.
        ASSERT_GT(number, 0);
        // The space after the number keeps "packet 12" from matching "packet 120".
        EXPECT_NE(old.find("packet " + std::to_string(number - 1) + " "), std::string::npos);
    }
}

TEST(Logging, SettingsFileIsHonoured)
{
    TempDir dir;
    // If the built-in sinks were set up as well, this file would be moved to info.old, so its
    // unchanged content shows that they were not.
    writeFile(dir.file("info.log"), "from before\n");
    writeFile(dir.file("boostlog.ini"), "[Core]\n"
                                        "DisableLogging=false\n"
                                        "\n"
                                        "[Sinks.Custom]\n"
                                        "Destination=TextFile\n"
                                        "FileName=\"" +
                                            dir.file("custom.txt") +
                                            "\"\n"
                                            "Format=\"%Severity%: %Message%\"\n"
                                            "Filter=\"%Severity% >= warning\"\n"
                                            "AutoFlush=true\n");
    ASSERT_EQ(runInChild([&] {
                  VRN::initLogging(dir.path());
                  BOOST_LOG_TRIVIAL(info) << "filtered out";
                  BOOST_LOG_TRIVIAL(warning) << "kept warning";
                  VRN::flushLog();
                  return 0;
              }),
              0);
    const std::string custom = readFile(dir.file("custom.txt"));
    EXPECT_NE(custom.find("warning: kept warning"), std::string::npos) << custom;
    EXPECT_EQ(custom.find("filtered out"), std::string::npos) << custom;
    // The built-in files are left alone.
    EXPECT_EQ(readFile(dir.file("info.log")), "from before\n");
    EXPECT_FALSE(boost::filesystem::exists(dir.file("info.old")));
    EXPECT_FALSE(boost::filesystem::exists(dir.file("network.log")));
}

TEST(Logging, SettingsFileLoadedRecordGoesToItsSinks)
{
    TempDir dir;
    // This sink has no filter, so records at info severity pass.
    writeFile(dir.file("boostlog.ini"), "[Sinks.All]\nDestination=TextFile\nFileName=\"" + dir.file("all.txt") +
                                            "\"\nFormat=\"[%Severity%] %Message%\"\n");
    ASSERT_EQ(runInChild([&] {
                  VRN::initLogging(dir.path());
                  VRN::flushLog();
                  return 0;
              }),
              0);
    const std::string all = readFile(dir.file("all.txt"));
    // The record naming the settings file is written after its sinks are in place, otherwise it
    // could not appear in the file they write.
    EXPECT_NE(all.find("[info] " + dir.file("boostlog.ini") + " loaded"), std::string::npos) << all;
}

TEST(Logging, RelativeFilesOfTheSettingsFileLandBesideIt)
{
    TempDir dir;
    // The child moves here before set-up, so a file name resolved against the working directory
    // would show up in this folder and not beside the settings file. Only the child changes
    // folder; the test process stays where it was.
    TempDir elsewhere;
    writeFile(dir.file("boostlog.ini"), "[Sinks.Relative]\nDestination=TextFile\nFileName=\"relative.log\"\n"
                                        "Format=\"%Message%\"\nAutoFlush=true\n");
    ASSERT_EQ(runInChild([&] {
                  // Each early return has its own exit code, so a failed run tells which step
                  // stopped it.
                  if (::chdir(elsewhere.path().c_str()) != 0)
                      return 5;
                  VRN::initLogging(dir.path());
                  BOOST_LOG_TRIVIAL(info) << "where am I";
                  VRN::flushLog();
                  return 0;
              }),
              0);
    EXPECT_NE(readFile(dir.file("relative.log")).find("where am I"), std::string::npos);
    EXPECT_FALSE(boost::filesystem::exists(elsewhere.file("relative.log")));
}

TEST(Logging, UnwritableLogFolderDoesNotMakeLoggingThrow)
{
    TempDir dir;
    writeFile(dir.file("plain-file"), "x");
    // A folder below a regular file cannot be created by any user, root included, which makes this
    // more reliable than taking away permissions.
    const std::string impossible = dir.file("plain-file/logs");
    // Exit code 0 is reached only if set-up, both kinds of logging and the flush return normally.
    EXPECT_EQ(runInChild([&] {
                  VRN::initLogging(impossible);
                  BOOST_LOG_TRIVIAL(info) << "nowhere to go";
                  VRN::VRNLog("%s", "still fine");
                  VRN::flushLog();
                  return 0;
              }),
              0);
}

TEST(Logging, RejectedSettingsFileIsReportedAndAddsNoFile)
{
    TempDir dir;
    writeFile(dir.file("boostlog.ini"), "[Sinks.Broken]\nDestination=NoSuchDestination\n");
    const int code = runInChild([&] {
        // Opened in the child and before initLogging(), since the error is logged during set-up
        // and goes to no file.
        LogCapture capture;
        VRN::initLogging(dir.path());
        // Only the start of the message is compared, because the rest is the reason given by the
        // parser.
        for (const std::string& record : capture.records())
            if (record.find("|error|Cannot parse boostlog.ini: ") == 0)
                return 0;
        return 3;
    });
    EXPECT_EQ(code, 0);
    // A rejected settings file does not bring back the built-in files: the program then runs
    // without either of them.
    EXPECT_FALSE(boost::filesystem::exists(dir.file("info.log")));
    EXPECT_FALSE(boost::filesystem::exists(dir.file("network.log")));
}

TEST(Logging, TheExecutablesFolderIsKnown)
{
    const std::string exeDir = VRN::getExecutableDirectory();
    ASSERT_FALSE(exeDir.empty());
    // Ties the test to the name of its own executable, which is also the last part of the state
    // folders expected below.
    EXPECT_TRUE(boost::filesystem::exists(boost::filesystem::path(exeDir) / "foundation_tests"));
}

// The environment of a child: each variable set, or unset when its value is null.
void setEnvironment(const std::vector<std::pair<const char*, const char*>>& variables)
{
    for (const auto& [name, value] : variables) {
        // Null and "" are different cases: null removes the variable, "" leaves it set with an
        // empty value.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

// Without a folder of its own the program logs into the user's state folder,
// wherever it was started from, and keeps the previous run there.
TEST(Logging, EmptyDirectoryWritesToTheUsersStateFolder)
{
    TempDir home, state, elsewhere;
    const std::string stateFolder = state.path() + "/Vornhale/foundation_tests";
    const std::string homeFolder = home.path() + "/.local/state/Vornhale/foundation_tests";
    struct Case {
        const char* stateHome;
        std::string expected;
    } cases[] = {
        {state.path().c_str(), stateFolder},
        {nullptr, homeFolder},
        {"", homeFolder},
        {"relative/state", homeFolder}, // not absolute: ignored, as the data folder ignores it
    };
    const std::string exeLog = VRN::getExecutableDirectory() + "/info.log";
    // Counts on across the cases, because the last three share one folder and find the files of
    // the case before. The eight runs give single-digit numbers, so no marker is the beginning of
    // another.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected + (c.stateHome ? std::string(" from \"") + c.stateHome + "\"" : " from nothing"));
        // The second pass finds the log of the first and must move it to info.old: in the first
        // case run 2 looks there for "state folder run 1".
        for (int again = 0; again < 2; ++again) {
            const std::string marker = "state folder run " + std::to_string(++run);
            ASSERT_EQ(runInChild([&] {
                          // HOME is set in each case, so the first one also shows that an absolute
                          // XDG_STATE_HOME wins over it.
                          setEnvironment({{"XDG_STATE_HOME", c.stateHome}, {"HOME", home.path().c_str()}});
                          if (::chdir(elsewhere.path().c_str()) != 0)
                              return 5;
                          if (VRN::getLogDirectory() != c.expected)
                              return 6;
                          // An empty directory leaves the choice to the program, which must take
                          // the folder that getLogDirectory() has just returned.
                          VRN::initLogging("");
                          BOOST_LOG_TRIVIAL(info) << marker;
                          VRN::flushLog();
                          return 0;
                      }),
                      0);
            EXPECT_NE(readFile(c.expected + "/info.log").find(marker), std::string::npos);
            if (again) {
                EXPECT_NE(readFile(c.expected + "/info.old").find("state folder run " + std::to_string(run - 1)),
                          std::string::npos);
            }
            // Neither the working directory nor the program's folder may receive the log, so both
            // are checked after each run.
            EXPECT_FALSE(boost::filesystem::exists(elsewhere.file("info.log")));
            EXPECT_EQ(readFile(exeLog).find(marker), std::string::npos) << "written beside the program";
        }
    }
}

// With no usable state folder the logs stay beside the program, as before.
TEST(Logging, WithoutAStateFolderTheLogsStayBesideTheProgram)
{
    TempDir dir;
    writeFile(dir.file("plain-file"), "x");
    // An absolute path, but to a regular file, so no state folder can be made below it. The string
    // has to outlive the cases, which keep only a pointer to its characters.
    const std::string blocked = dir.file("plain-file");
    // Three ways to have no state folder: nothing set, only relative paths, and an unusable
    // absolute path with no HOME to fall back on.
    const std::vector<std::vector<std::pair<const char*, const char*>>> cases = {
        {{"XDG_STATE_HOME", nullptr}, {"HOME", nullptr}},
        {{"XDG_STATE_HOME", "state"}, {"HOME", "home"}},
        {{"XDG_STATE_HOME", blocked.c_str()}, {"HOME", nullptr}},
    };
    for (const auto& environment : cases) {
        EXPECT_EQ(runInChild([&] {
                      setEnvironment(environment);
                      // Only the chosen paths are compared and nothing is logged, so the test
                      // leaves no file beside the program.
                      return VRN::getStateDirectory().empty() && VRN::getLogDirectory() == VRN::getExecutableDirectory()
                                 ? 0
                                 : 7;
                  }),
                  0)
            << (environment[0].second ? environment[0].second : "(unset)");
    }
}

} // namespace
