/*
 * Exercises the VRN platform helpers against real system state: temporary folders, environment
 * variables, child programs and /proc. The plain tests prepare files or variables, call a helper
 * and compare its answer with a worked-out value. The OpenURLTest fixture swaps the browser
 * command for a script that leaves its findings in files, and the tests poll for those files
 * because the opener runs as a separate process. The connectivity tests play their scenario inside
 * a child process and hand back an exit code, where 0 is success and another number tells which
 * check failed. Environment variables and the browser command belong to the whole process, so they
 * are put back after use.
 */
#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include "VRN/Data.h"
#include "VRN/SystemUtils.h"
#include "VRN/URL.h"

#include <atomic>
#include <boost/filesystem.hpp>
#include <dirent.h>
#include <fcntl.h>
#include "VRN/StringUtils.h"
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

using namespace testsupport;

namespace {

TEST(Data, ReadsWholeFilesAndReportsMissingOnes)
{
    TempDir dir;
    VRN::Data data;
    // Old content makes the next check meaningful: a successful read of an empty file has to
    // replace these four bytes, not add to them.
    data.append("junk", 4);
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(data.readFile(dir.file("empty")));
    EXPECT_EQ(data.getSize(), 0u);

    std::string bytes;
    // Because 7 is odd, i * 7 runs through all 256 byte values before it repeats, so zero bytes,
    // line breaks and values above 127 are covered. The 70000 bytes also exceed 64 KiB, so reading
    // a single block of that size would not be enough.
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    writeFile(dir.file("bytes"), bytes);
    ASSERT_TRUE(data.readFile(dir.file("bytes")));
    EXPECT_EQ(data.toString(), bytes);

    // A failed read also clears the object: the 70000 bytes from the read before are gone.
    EXPECT_FALSE(data.readFile(dir.file("missing")));
    EXPECT_EQ(data.getSize(), 0u);
    // Filled again so that the emptiness checked below comes from the failed folder read and not
    // from the failure before it.
    data.append("abc", 3);
    EXPECT_FALSE(data.readFile(dir.path())); // a folder is no file
    EXPECT_TRUE(data.isEmpty());
}

TEST(Data, AppendsChunks)
{
    VRN::Data data;
    data.append("ab", 2);
    // A length of zero and a null pointer both add nothing, even though the null comes with a
    // length of 5. What remains is "ab" followed by "cd".
    data.append("c", 0);
    data.append(nullptr, 5);
    data.append("cd", 2);
    EXPECT_EQ(data.toString(), "abcd");
}

TEST(Files, ExistAndRemove)
{
    TempDir dir;
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(VRN::fileExists(dir.path()));
    EXPECT_FALSE(VRN::fileExists(dir.file("cache.json")));
    writeFile(dir.file("cache.json"), "{}");
    EXPECT_TRUE(VRN::fileExists(dir.file("cache.json")));
    VRN::removeFile(dir.file("cache.json"));
    EXPECT_FALSE(VRN::fileExists(dir.file("cache.json")));
    VRN::removeFile(dir.file("cache.json")); // a second removal is silently ignored
}

TEST(Time, DayNumbersAreDistinctAndIncreasingAcrossYearEnds)
{
    struct Case {
        int y1, m1, d1, y2, m2, d2;
    };
    // The two dates of a row are neighbouring days, so their numbers must differ by exactly 1. The
    // year 2100 is divisible by 100 but not by 400, so it has no 29 February and the 28th is
    // followed by 1 March.
    const Case consecutive[] = {
        {2024, 12, 31, 2025, 1, 1}, // end of a leap year
        {2023, 12, 31, 2024, 1, 1}, {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1},
        {1999, 12, 31, 2000, 1, 1}, {2099, 12, 31, 2100, 1, 1}, {2100, 2, 28, 2100, 3, 1},
    };
    for (const Case& c : consecutive)
        EXPECT_EQ(VRN::getDayNumber(c.y2, c.m2, c.d2) - VRN::getDayNumber(c.y1, c.m1, c.d1), 1)
            << c.y1 << "-" << c.m1 << "-" << c.d1;
    // Day 0 is 1 January 1900. That year has 365 days, so 1901 starts at 365. The century up to
    // 2000 holds 24 leap days (1904 to 1996), which gives 100 * 365 + 24 = 36524.
    EXPECT_EQ(VRN::getDayNumber(1900, 1, 1), 0);
    EXPECT_EQ(VRN::getDayNumber(1901, 1, 1), 365);
    EXPECT_EQ(VRN::getDayNumber(2000, 1, 1), 36524);

    // Works out today's number independently through localtime_r, whose years count from 1900 and
    // whose months count from 0, hence the two corrections.
    auto todayByCalendar = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return VRN::getDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    };
    const int before = todayByCalendar();
    const int today = VRN::getLocalDayNumber();
    const int after = todayByCalendar();
    EXPECT_TRUE(today == before || today == after) << today; // midnight may pass in between
}

TEST(Time, IsoTextAndSeconds)
{
    // The fraction may be absent, but when it is there it must have exactly six digits. No zone
    // suffix is accepted.
    const std::regex iso("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?");
    for (int i = 0; i < 3; ++i) {
        const std::string text = VRN::currentTimeISOString();
        EXPECT_TRUE(std::regex_match(text, iso)) << text;
    }
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    const int32_t seconds = VRN::getCurrentTimeSeconds();
    EXPECT_GE(seconds, before);
    // The upper bound leaves two seconds for a clock tick or a slow machine between the two
    // readings.
    EXPECT_LE(seconds, before + 2);
}

TEST(Device, LargestMonitorFromConnectorFolders)
{
    TempDir dir;
    // Builds one connector the way Linux lays them out under /sys/class/drm: a folder with a
    // one-line status file and a modes file that holds one size per line.
    auto connector = [&](const std::string& name, const std::string& status, const std::string& modes) {
        boost::filesystem::create_directories(dir.file(name));
        writeFile(dir.file(name + "/status"), status + "\n");
        writeFile(dir.file(name + "/modes"), modes);
    };
    // The value -1 shows that a search without a result leaves the output alone.
    int width = -1, height = -1;
    EXPECT_FALSE(VRN::getLargestMonitorSizeFrom(dir.path(), width, height));
    EXPECT_EQ(width, -1);
    // The disconnected panel has the biggest mode of this test, so ignoring the status would show
    // up at once as a width of 3840.
    connector("card0-eDP-1", "disconnected", "3840x2160\n");
    connector("card0-HDMI-A-1", "connected", "1920x1200\n1920x1080\n");
    connector("card0-DP-1", "connected", "2400x960\n"); // same area as HDMI, reported first
    connector("card0-DP-2", "connected", "");           // nothing usable
    ASSERT_TRUE(VRN::getLargestMonitorSizeFrom(dir.path(), width, height));
    // 2400 x 960 and 1920 x 1200 are both 2304000 pixels. On this tie the connector whose name
    // sorts first wins, although its folder was created later.
    EXPECT_EQ(width, 2400);
    EXPECT_EQ(height, 960);
    // 2560 x 1440 is 3686400 pixels and beats the earlier 2304000, which also shows that
    // connectors of a second card are taken into account.
    connector("card1-DP-3", "connected", "2560x1440\n");
    ASSERT_TRUE(VRN::getLargestMonitorSizeFrom(dir.path(), width, height));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);
}

TEST(Device, OsVersionLocaleAndUserAgent)
{
    // The whole text has to match, so "6.8" would pass while "6.8.0" or a trailing suffix would
    // not.
    EXPECT_TRUE(std::regex_match(VRN::getOSVersion(), std::regex("\\d+\\.\\d+")));
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // A non-empty LC_ALL wins over LANG, and an empty one counts as not set. The part from the dot
    // on is cut and the underscore becomes a dash, so "fr_CA.UTF-8@euro" gives "fr-CA". The C
    // locale, no locale and a value with a line break in it give "N/A".
    const Case cases[] = {
        {"", "en_US.UTF-8", "en-US"}, {"fr_CA.UTF-8@euro", "en_US.UTF-8", "fr-CA"},
        {"", "C.UTF-8", "N/A"},       {"", "", "N/A"},
        {"", "de_DE", "de-DE"},       {"", "x\r\ny", "N/A"},
    };
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedMessages = std::getenv("LC_MESSAGES");
    const char* savedLang = std::getenv("LANG");
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the raw
    // pointers serve just to tell whether a variable was set at all.
    const std::string keepAll = savedAll ? savedAll : "", keepMessages = savedMessages ? savedMessages : "",
                      keepLang = savedLang ? savedLang : "";
    ::unsetenv("LC_MESSAGES");
    // LC_MESSAGES has been removed so that a value from the machine running the test cannot
    // influence the cases.
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(VRN::getLocaleName(), c.expected) << c.lcAll << " / " << c.lang;
    }
    ::setenv("LC_ALL", "", 1);
    ::setenv("LANG", "en_GB.UTF-8", 1);
    EXPECT_EQ(VRN::getUserAgent("Kestrevale", "3.0.6"),
              "Kestrevale/3.0.6 (X11; U; Linux " + VRN::getOSVersion() + "; en-GB)");
    // A variable that was absent is removed again instead of being left empty. The checks above
    // are EXPECTs because an ASSERT would return early and leave the changed environment to later
    // tests.
    savedAll ? ::setenv("LC_ALL", keepAll.c_str(), 1) : ::unsetenv("LC_ALL");
    savedMessages ? ::setenv("LC_MESSAGES", keepMessages.c_str(), 1) : ::unsetenv("LC_MESSAGES");
    savedLang ? ::setenv("LANG", keepLang.c_str(), 1) : ::unsetenv("LANG");
}

// The opener is replaced by a script that records its arguments.
class OpenURLTest : public ::testing::Test {
protected:
    // The script writes the argument count and then one argument per line to args.tmp, lists its
    // descriptors in fds, and renames args.tmp to args last. A rename within a folder is atomic,
    // so a test that sees args can read it complete and finds fds written as well. Keep that order
    // when changing the script.
    void SetUp() override
    {
        // It also records which of our descriptors above 2 it inherited.
        writeFile(dir.file("opener"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dir.file("args.tmp") +
                                          "\"\nls /proc/self/fd > \"" + dir.file("fds") + "\"\nmv \"" +
                                          dir.file("args.tmp") + "\" \"" + dir.file("args") + "\"\n");
        ::chmod(dir.file("opener").c_str(), 0755);
        VRN::setBrowserCommand(dir.file("opener"));
    }
    // The command outlives the fixture, so without this a later test would be pointed at a script
    // whose folder is gone.
    void TearDown() override { VRN::setBrowserCommand("xdg-open"); }

    // Looks for the renamed file every 10 ms until the limit. An empty result means that the
    // opener did not report in time; it cannot be confused with a real report, which starts with
    // the argument count.
    std::string waitForArgs(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (boost::filesystem::exists(dir.file("args")))
                return readFile(dir.file("args"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

    // As a member, the folder lives until the test object is destroyed, which is after TearDown,
    // so the script stays in place during the whole test.
    TempDir dir;
};

TEST_F(OpenURLTest, PassesTheAddressAsOneArgumentWithoutAShell)
{
    VRN::URL url;
    // Holds characters that a shell would act on: a space, a semicolon, a command substitution,
    // quotes and a backtick. If a shell saw this text, the touch command could create the file
    // whose absence is checked below.
    url.parse("https://example.com/a b;touch " + dir.file("pwned") + "?q=$(id)&x='\"`#frag");
    // Without the close-on-exec flag this descriptor passes into a started program unless openURL
    // prevents it, which the fds list then reveals.
    const int leaked = ::open(dir.file("marker").c_str(), O_CREAT | O_WRONLY, 0600); // no close-on-exec
    ASSERT_GE(leaked, 3);
    VRN::openURL(url);
    ::close(leaked);
    const std::string args = waitForArgs(std::chrono::seconds(10));
    // The "1" is the argument count: the space in the address has not split it, and the text
    // arrives exactly as toString() gives it.
    EXPECT_EQ(args, "1\n" + url.toString() + "\n");
    EXPECT_FALSE(boost::filesystem::exists(dir.file("pwned")));
    // Only 0, 1, 2 and the folder ls itself reads.
    for (const std::string& fd : StringUtils::split(readFile(dir.file("fds")), "\n")) {
        // The piece after the final line break is empty.
        if (!fd.empty()) {
            // Even a marker inherited as number 3 would be noticed, since ls would then have to
            // open its folder as 4.
            EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2" || fd == "3") << fd;
        }
    }
}

TEST_F(OpenURLTest, OnlyWebAddressesAreOpened)
{
    // The last one has an accepted scheme but nothing behind it, so the scheme alone is not
    // enough.
    for (const char* text : {"file:///etc/passwd", "javascript://alert(1)", "ftp://host/file", "https://"}) {
        VRN::URL url;
        url.parse(text);
        VRN::openURL(url);
    }
    // Absence can be shown just by waiting, so this limit is short: a passing run spends all of
    // it.
    EXPECT_EQ(waitForArgs(std::chrono::milliseconds(300)), "");
    VRN::URL web;
    // The scheme is accepted regardless of case, and the address is passed on as written, not in
    // lower case.
    web.parse("HTTP://example.com/");
    VRN::openURL(web);
    EXPECT_EQ(waitForArgs(std::chrono::seconds(10)), "1\nHTTP://example.com/\n");
}

TEST_F(OpenURLTest, TheCallerHearsWhetherTheOpenerWorked)
{
    // Success takes an accepted address and an exit code of 0. A different exit code, death by a
    // signal, a program that does not exist and a refused address are all reported as false.
    struct Case {
        std::string opener; // script body; empty: no such program
        std::string address;
        bool opened;
    } cases[] = {{"exit 0", "https://example.com/", true},
                 {"echo 'no browser' >&2; exit 3", "https://example.com/", false},
                 {"kill -9 $$", "https://example.com/", false},
                 {"", "https://example.com/", false},
                 {"exit 0", "file:///etc/passwd", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener + " " + c.address);
        const std::string program = dir.file("verdict");
        ::unlink(program.c_str());
        // For an empty body nothing is written, and the unlink above has removed the script of the
        // round before, so the command leads to no file.
        if (!c.opener.empty()) {
            writeFile(program, "#!/bin/sh\n" + c.opener + "\n");
            ::chmod(program.c_str(), 0755);
        }
        VRN::setBrowserCommand(program);
        std::promise<bool> verdict;
        VRN::URL url;
        url.parse(c.address);
        // The lambda refers to locals of this round, which is why the loop waits for the verdict
        // before going on. The future may be taken after the call, because a promise keeps a value
        // that was set earlier.
        VRN::openURL(url, [&](bool opened) { verdict.set_value(opened); });
        auto heard = verdict.get_future();
        ASSERT_EQ(heard.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "no verdict in 60 s";
        EXPECT_EQ(heard.get(), c.opened);
    }
}

// Each folder in /proc/self/task is one thread of this process, and its comm file holds the
// thread's name followed by a line break, which is why the comparison includes one. The name has
// 12 characters, so the system's limit of 15 does not cut it.
int countConnectivityThreads()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.')
                continue;
            std::string comm = readFile(std::string("/proc/self/task/") + item->d_name + "/comm");
            if (comm == "Connectivity\n")
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// Connectivity tests run in a child process: the watcher is once per process.
TEST(Connectivity, WatcherReportsChangesOnly)
{
    // The shared variables are static because the watcher thread keeps running after this lambda
    // has returned. Static storage also lets the probe and the callback use them without capturing
    // anything.
    const int code = runInChild([] {
        static std::atomic<bool> online{true};
        static std::atomic<int> polls{0};
        static std::mutex mutex;
        static std::vector<bool> reports;
        // Interval, probe and callback are set before the first hasInternetConnection() call,
        // since that call starts the watcher.
        VRN::setInternetConnectionPollInterval(std::chrono::milliseconds(40));
        VRN::setInternetConnectionProbe([] {
            ++polls;
            return online.load();
        });
        VRN::setInternetConnectionCallback([](bool state) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(state);
        });
        auto reportCount = [] {
            std::lock_guard<std::mutex> lock(mutex);
            return reports.size();
        };
        // Tries for about five seconds (500 steps of 10 ms) and checks once more at the end, so a
        // change during the last sleep still counts.
        auto waitFor = [](const std::function<bool()>& condition) {
            for (int i = 0; i < 500 && !condition(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return condition();
        };
        // Setting the probe and the callback alone must not start a thread.
        if (countConnectivityThreads() != 0)
            return 10;
        // First calls from several threads start exactly one watcher.
        std::vector<std::thread> callers;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([] { VRN::hasInternetConnection(); });
        for (auto& t : callers)
            t.join();
        if (!VRN::hasInternetConnection())
            return 11;
        if (!waitFor([] { return countConnectivityThreads() == 1; }))
            return 12;
        // No change, no report.
        const int seen = polls;
        // Three further polls with the same answer give the watcher ample chance to send a wrong
        // report.
        if (!waitFor([&] { return polls >= seen + 3; }) || reportCount() != 0)
            return 13;
        // A drop that comes back between two polls goes unnoticed.
        const int before = polls;
        // Waiting for a fresh poll places the short drop at the beginning of an interval, with
        // most of the 40 ms left before the next probe.
        if (!waitFor([&] { return polls > before; }))
            return 14;
        online = false;
        online = true;
        const int after = polls;
        if (!waitFor([&] { return polls >= after + 2; }) || reportCount() != 0)
            return 15;
        // A lasting change is reported once, and so is the way back.
        online = false;
        // The report has to arrive before the state goes back, otherwise this drop could also fall
        // between two polls.
        if (!waitFor([&] { return reportCount() == 1; }))
            return 16;
        online = true;
        if (!waitFor([&] { return reportCount() == 2; }))
            return 17;
        std::lock_guard<std::mutex> lock(mutex);
        // The callback writes the list on the watcher's thread, hence the lock for reading it
        // here.
        if (reports != std::vector<bool>{false, true})
            return 18;
        if (countConnectivityThreads() != 1)
            return 19;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(Connectivity, DefaultPollIsTwoSeconds)
{
    const int code = runInChild([] {
        static std::atomic<bool> online{false};
        static std::atomic<long long> reportedAfterMs{-1};
        const auto start = std::chrono::steady_clock::now();
        VRN::setInternetConnectionProbe([] { return online.load(); });
        // Runs on the watcher's thread, so the time is kept in an atomic. Its start value of -1
        // means that no report has come yet.
        VRN::setInternetConnectionCallback([start](bool) {
            reportedAfterMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        });
        if (VRN::hasInternetConnection())
            return 20;
        // The first call has taken "offline" as the starting state, so this change can be noticed
        // at the next poll at the earliest.
        online = true;
        for (int i = 0; i < 400 && reportedAfterMs < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The nominal 2000 ms may come 100 ms early or 1500 ms late. The loop above lasts at least
        // four seconds, and a report that never came leaves -1, which fails the lower bound.
        if (reportedAfterMs < 1900 || reportedAfterMs > 3500)
            return 21;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(Connectivity, SystemProbeAnswers)
{
    // Whatever the machine's network, the real probe answers at once.
    const int code = runInChild([] {
        const auto start = std::chrono::steady_clock::now();
        // No probe has been set in this child, so the built-in one answers.
        const bool first = VRN::hasInternetConnection();
        const bool second = VRN::hasInternetConnection();
        const auto took = std::chrono::steady_clock::now() - start;
        return (first == second && took < std::chrono::seconds(1)) ? 0 : 30;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
