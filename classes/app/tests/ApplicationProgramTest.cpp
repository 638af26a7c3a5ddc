// The application as a program: "kestrevale --window" under a private Xvfb,
// checked with the tools a user would use: the window's size with xdotool,
// the settings file with xmllint, the debug console's listening socket with ss.
#include "kvapp/WindowGeometry.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/LoopbackPorts.h"
#include "testsupport/OversizedSettings.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramLogs.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";

// One run of "kestrevale --window" with the given arguments.
class Program : public testsupport::ProgramUnderTest {
public:
    explicit Program(std::vector<std::string> args) : testsupport::ProgramUnderTest(withProgram(std::move(args))) {}

private:
    static std::vector<std::string> withProgram(std::vector<std::string> args)
    {
        args.insert(args.begin(), {kProgram, "--window"});
        return args;
    }
};

class ApplicationProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    std::string saveFolder() const { return _home.path() + "/Vornhale/kestrevale/"; }
    std::string settingsFile() const { return saveFolder() + "UserDefault.xml"; }

    testsupport::TempDir _home;
    testsupport::StateHome _state;
};

struct Geometry {
    int width = 0, height = 0;
};

// The program's visible window (or any, shown or not) as xdotool names it; empty when there is none yet.
std::string windowId(bool visibleOnly = true)
{
    std::string out, id;
    testsupport::runCommand(std::string("xdotool search ") + (visibleOnly ? "--onlyvisible " : "") +
                                "--name '^Kestrevale$' 2>/dev/null",
                            &out);
    std::istringstream(out) >> id;
    return id;
}

// The size of the program's window as xdotool reports it; 0 × 0 when none appeared.
Geometry windowGeometry()
{
    std::string id;
    if (!testsupport::waitFor([&] { return !(id = windowId()).empty(); }, 120s))
        return {};
    std::string text;
    testsupport::runCommand("xdotool getwindowgeometry " + id, &text);
    std::smatch m;
    Geometry g;
    if (std::regex_search(text, m, std::regex("Geometry: ([0-9]+)x([0-9]+)"))) {
        g.width = std::stoi(m[1]);
        g.height = std::stoi(m[2]);
    }
    return g;
}

TEST(WindowSize, EightyFivePercentOfTheScreenWithinFourThirdsAndSixteenNinths)
{
    struct Case {
        int screenW, screenH, width, height;
    } cases[] = {
        {1920, 1080, 1632, 918}, // 16:9 already
        {1280, 1024, 1088, 816}, // 5:4 screens lose height
        {2560, 1080, 1632, 918}, // ultra-wide screens lose width
        {1024, 768, 870, 652},   // 4:3 kept
        {800, 600, 800, 600},    // never below the smallest window
        {640, 480, 640, 480},    // nor larger than a smaller screen
        {0, 0, 1280, 720},       // unknown screen: the design size
    };
    for (const Case& c : cases) {
        const kvapp::WindowSize s = kvapp::windowSizeForScreen(c.screenW, c.screenH);
        EXPECT_EQ(s.width, c.width) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(s.height, c.height) << c.screenW << "x" << c.screenH;
    }
}

TEST_F(ApplicationProgram, WindowIsSizedForTheScreen)
{
    struct Case {
        const char* screen;
        int screenW, screenH;
    } cases[] = {{"1920x1080x24", 1920, 1080}, {"1280x1024x24", 1280, 1024}, {"2560x1080x24", 2560, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        unsetenv("DISPLAY");
        testsupport::PrivateXServer x(c.screen);
        ASSERT_FALSE(x.display().empty()) << x.error();
        Program program({});
        ASSERT_TRUE(program.started());
        const Geometry g = windowGeometry();
        ASSERT_GT(g.width, 0) << "no window appeared";
        if (c.screenW == 1920) {
            EXPECT_EQ(g.width, 1632);
            EXPECT_EQ(g.height, 918);
        }
        EXPECT_LE(g.width, c.screenW * 85 / 100);
        EXPECT_LE(g.height, c.screenH * 85 / 100);
        const double aspect = static_cast<double>(g.width) / g.height;
        EXPECT_GE(aspect, 4.0 / 3.0 - 0.01);
        EXPECT_LE(aspect, 16.0 / 9.0 + 0.01);
        EXPECT_EQ(program.stop(), 0) << _state.log("kestrevale");
    }
}

// Stopped while it starts (its window made but not yet shown, the first frame not drawn, as a
// busy machine often finds it): the program ends as asked, with no failure reported.
TEST_F(ApplicationProgram, StoppedBeforeItsFirstFrameItEndsCleanly)
{
    testsupport::PrivateXServer x("1280x1024x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    Program program({});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(testsupport::waitFor([] { return !windowId(false).empty(); }, 120s)) << "no window was made";
    EXPECT_EQ(program.stop(), 0) << _state.log("kestrevale");
}

// SDL would fall back to a driver that draws nowhere: the game would run with no window to see.
TEST_F(ApplicationProgram, WhereNoDisplayAnswersTheWindowIsRefusedInsteadOfRunningUnseen)
{
    int unserved = 65000;
    while (testsupport::PrivateXServer::serverPid(unserved) > 0)
        ++unserved;
    setenv("DISPLAY", (":" + std::to_string(unserved)).c_str(), 1);
    Program program({"--frames", "3"});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(120s), 1) << "on the unserved display :" << unserved;
    unsetenv("DISPLAY");
}

// The logs are the user's: in the state folder, wherever the program was
// started from, with the run before kept as ".old"; never beside the program,
// where every program of the folder would write the same file.
TEST_F(ApplicationProgram, LogsGoToTheUsersStateFolderWhereverTheProgramStarts)
{
    testsupport::TempDir elsewhere, home;
    const std::string game = " --terminal --seed 3 --players 2 --turns 1 --quiet >/dev/null 2>&1";
    struct Case {
        std::string environment, stateHome;
    } cases[] = {
        {"", _state.path()},
        {"env -u XDG_STATE_HOME HOME='" + home.path() + "' ", home.path() + "/.local/state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateHome);
        for (int run = 1; run <= 2; ++run) {
            const std::string command =
                "cd '" + elsewhere.path() + "' && " + c.environment + "'" + kProgram + "'" + game;
            ASSERT_EQ(testsupport::runCommand(command), 0) << command;
            const std::string log = testsupport::programLog(c.stateHome);
            EXPECT_NE(log.find("---- Testing Wide non ASCII"), std::string::npos) << log;
            EXPECT_EQ(testsupport::programLog(c.stateHome, "info.old").empty(), run == 1);
        }
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    }
}

// The mean brightness (0 to 1) of a strip of the window's screenshot: `rows` rows from the top, or from the
// bottom when rows is negative; -1 when no screenshot could be read.
double stripBrightness(const std::string& shot, int rows)
{
    const std::string gravity = rows < 0 ? "South" : "North";
    std::string out;
    if (testsupport::runCommand("convert '" + shot + "' -gravity " + gravity + " -crop 100%x" +
                                    std::to_string(std::abs(rows)) + "+0+0 +repage -format '%[fx:mean]' info:",
                                &out) != 0)
        return -1;
    try {
        return std::stod(out);
    } catch (const std::exception&) {
        return -1;
    }
}

// Letterboxing would leave black rows at the top and bottom (or columns at the sides) of the window.
TEST_F(ApplicationProgram, TheMainScreenFillsTheWindowEdgeToEdge)
{
    for (const char* screen : {"1280x720x24", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        unsetenv("DISPLAY");
        testsupport::PrivateXServer x(screen);
        ASSERT_FALSE(x.display().empty()) << x.error();
        Program program({});
        ASSERT_TRUE(program.started());
        ASSERT_GT(windowGeometry().width, 0) << "no window appeared";
        const std::string id = windowId();
        const std::string shot = _home.path() + "/window.png";
        double middle = -1;
        const bool drawn = testsupport::waitFor(
            [&] {
                testsupport::runCommand(testsupport::kImport + " -window " + id + " '" + shot + "'");
                middle = stripBrightness(shot, 400);
                return middle > 0.05;
            },
            120s);
        ASSERT_TRUE(drawn) << "the window stayed dark; last mean brightness " << middle;
        const double top = stripBrightness(shot, 3), bottom = stripBrightness(shot, -3);
        EXPECT_GT(top, 0.05) << "black band at the top";
        EXPECT_GT(bottom, 0.05) << "black band at the bottom";
        EXPECT_EQ(program.stop(), 0);
    }
}

// The share of a window's pixels that are pure magenta; -1 when it cannot be read.
double magentaShare(const std::string& window)
{
    std::string rgb;
    testsupport::runCommand("timeout 30 " + testsupport::kImport + " -window " + window + " -depth 8 rgb:- 2>/dev/null",
                            &rgb);
    if (rgb.size() < 3 || rgb.size() % 3 != 0)
        return -1;
    std::size_t magenta = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        magenta += (unsigned char)rgb[i] == 255 && rgb[i + 1] == 0 && (unsigned char)rgb[i + 2] == 255;
    return double(magenta) / double(rgb.size() / 3);
}

// While only the main screen's glows change, each frame reaches the window as
// the glows' box alone: painted over from outside, the window gets back that
// box while the rest keeps the paint, until an input shows it whole again.
TEST_F(ApplicationProgram, BetweenInputsOnlyTheBoxOfWhatChangedIsShownAgain)
{
    for (const char* tool : {"xdotool", "import", "display", "convert"})
        ASSERT_TRUE(testsupport::haveCommand(tool)) << tool << " is missing (scripts/install-deps)";
    testsupport::PrivateXServer x("1280x720x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    Program program({});
    ASSERT_TRUE(program.started());
    ASSERT_GT(windowGeometry().width, 0) << "no window appeared";
    const std::string id = windowId();
    const std::string shot = _home.path() + "/window.png", paint = _home.path() + "/paint.png";
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            testsupport::runCommand(testsupport::kImport + " -window " + id + " '" + shot + "'");
            return stripBrightness(shot, 400) > 0.05;
        },
        120s))
        << "the main screen was never drawn";
    ASSERT_EQ(testsupport::runCommand("convert -size 1280x720 xc:'#ff00ff' '" + paint + "'"), 0);
    // A frame drawn in full now and then (a glow's box not known) takes the paint away: painted again.
    double kept = -1;
    for (int attempt = 0; attempt < 5 && !(kept > 0.5 && kept < 1); ++attempt) {
        testsupport::runCommand("timeout 30 display -window " + id + " '" + paint + "' 2>/dev/null");
        double share = -1;
        testsupport::waitFor([&] { return (share = magentaShare(id)) > 0.99; }, 30s);
        if (share > 0.99)
            testsupport::waitFor([&] { return (kept = magentaShare(id)) < 0.99; }, 60s);
    }
    EXPECT_GT(kept, 0.5) << "the window was shown whole again while only a glow changed";
    EXPECT_LT(kept, 0.99) << "nothing was shown again";
    // An input shows the whole window again.
    testsupport::runCommand("xdotool mousemove --window " + id + " 3 3");
    double left = -1;
    EXPECT_TRUE(testsupport::waitFor([&] { return (left = magentaShare(id)) == 0; }, 60s))
        << "after an input " << left << " of the window still shows the paint";
    EXPECT_EQ(program.stop(), 0);
}

TEST_F(ApplicationProgram, DeviceIdentifierIsWrittenOnceAndKept)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const std::string query = "xmllint --xpath 'string(/userDefaultRoot/deviceUUID)' " + settingsFile();
    std::string first, second;
    {
        Program program({"--frames", "3"});
        ASSERT_EQ(program.wait(120s), 0);
    }
    ASSERT_EQ(testsupport::runCommand(query, &first), 0);
    {
        Program program({"--frames", "3"});
        ASSERT_EQ(program.wait(120s), 0);
    }
    ASSERT_EQ(testsupport::runCommand(query, &second), 0);
    first = first.substr(0, first.find('\n'));
    second = second.substr(0, second.find('\n'));
    EXPECT_TRUE(
        std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << first;
    EXPECT_EQ(first, second);
}

using Moves = std::vector<std::pair<std::string, std::string>>;

// A command that moves each file into its place and then runs the rest of
// its arguments: a file the starter must not read (a settings file far past
// what the program writes) takes its place once the starter has added the
// loopback hosts, right before the program starts.
std::vector<std::string> placing(const Moves& moves)
{
    std::vector<std::string> command = {
        "sh", "-c", "while [ \"$1\" != -- ]; do mv -f \"$1\" \"$2\" || exit 1; shift 2; done; shift; exec \"$@\"",
        "sh"};
    for (const auto& [from, to] : moves)
        command.insert(command.end(), {from, to});
    command.push_back("--");
    return command;
}

// What one run of the program to its frames took, as the kernel counts it for a child: its peak
// resident memory in kilobytes and the processor time it used, in seconds (0 when they could not be
// read); its standard error goes to errorFile.
struct RunUsage {
    long peakKb = 0;
    double cpuSeconds = 0;
};

RunUsage usageOfARun(const std::string& usageFile, const std::string& errorFile, const std::vector<std::string>& args,
                     const Moves& moves = {})
{
    testsupport::ProgramOptions options;
    options.errorFile = errorFile;
    options.wrapper = {testsupport::python(), "-c",
                       "import resource, subprocess, sys\n"
                       "code = subprocess.call(sys.argv[2:])\n"
                       "u = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
                       "open(sys.argv[1], 'w').write('%d %f' % (u.ru_maxrss, u.ru_utime + u.ru_stime))\n"
                       "sys.exit(code if code >= 0 else 1)\n",
                       usageFile};
    if (!moves.empty())
        for (const std::string& word : placing(moves))
            options.wrapper.push_back(word);
    std::vector<std::string> argv = {kProgram, "--window"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProgramUnderTest program(argv, options);
    EXPECT_TRUE(program.started()) << program.error();
    EXPECT_EQ(program.wait(300s), 0);
    RunUsage usage;
    std::istringstream(testsupport::readFile(usageFile)) >> usage.peakKb >> usage.cpuSeconds;
    return usage;
}

long peakOfARun(const std::string& peakFile, const std::string& errorFile, const std::vector<std::string>& args,
                const Moves& moves = {})
{
    return usageOfARun(peakFile, errorFile, args, moves).peakKb;
}

// A save folder filled far past what the program writes (forty files just
// under 64 MiB in a three-level tree and 10,000 small uploads; 100,000 at
// full length) starts in about the memory of a clean start, and the
// program's own files come back whole: the settings keep the device's
// identifier and the trackers' file its lifetime play time.
TEST_F(ApplicationProgram, AFullSaveFolderStartsInTheMemoryOfACleanOneWithItsOwnFilesWhole)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const long clean = peakOfARun(_home.file("clean.peak"), _home.file("clean.err"), {"--frames", "3"});
    ASSERT_GT(clean, 0);
    const std::string query = "xmllint --xpath 'string(/userDefaultRoot/deviceUUID)' " + settingsFile();
    std::string device, deviceAfter;
    ASSERT_EQ(testsupport::runCommand(query, &device), 0);
    ASSERT_FALSE(device.empty());
    const std::string trackers = saveFolder() + "TrackerCache.json";
    testsupport::writeFile(trackers,
                           "{\"ab_test_group\": \"1\", \"time_ltd\": \"4242\", \"time_ltd_gameplay\": \"0\"}");

    std::string folder = saveFolder();
    for (int level = 0; level < 4; ++level, folder += "level" + std::to_string(level) + "/") {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 10; ++i) {
            const std::string big = folder + "big" + std::to_string(i) + ".bin";
            testsupport::writeFile(big, "");
            std::filesystem::resize_file(big, 64 * 1024 * 1024 - 1); // sparse: no room taken
        }
    }
    const int uploads = testsupport::fullLength() ? 100000 : 10000;
    for (int i = 0; i < uploads; ++i)
        testsupport::writeFile(saveFolder() + "upload" + std::to_string(i) + ".txt", "uploaded " + std::to_string(i));

    const long full = peakOfARun(_home.file("full.peak"), _home.file("full.err"), {"--frames", "3"});
    EXPECT_LT(full, clean + 48 * 1024) << "a clean start peaked at " << clean << " kB";
    // The engine's own lines go to standard error.
    const std::string log = testsupport::readFile(_home.file("full.err"));
    std::size_t told = 0;
    for (std::size_t at = log.find("SaveComponent::restoreAll leaves "); at != std::string::npos;
         at = log.find("SaveComponent::restoreAll leaves ", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << log;
    ASSERT_EQ(testsupport::runCommand(query, &deviceAfter), 0);
    EXPECT_EQ(deviceAfter, device);
    std::string playTime;
    ASSERT_EQ(testsupport::runCommand("jq -r .time_ltd '" + trackers + "'", &playTime), 0);
    EXPECT_GE(std::stol(playTime), 4242) << "the trackers' file was not read: " << testsupport::readFile(trackers);
}

TEST_F(ApplicationProgram, BrokenDeviceIdentifierIsReplaced)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    std::filesystem::create_directories(saveFolder());
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "    <deviceUUID>not-a-uuid</deviceUUID>\n</userDefaultRoot>\n");
    Program program({"--frames", "3"});
    ASSERT_EQ(program.wait(120s), 0);
    std::string id;
    testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/deviceUUID)' " + settingsFile(), &id);
    id = id.substr(0, id.find('\n'));
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
}

// The threads strace saw named with the prefix, and those of them that ended
// by themselves (an exit call before the process's own end).
struct NamedThreads {
    std::vector<std::string> named, endedAlone;
};

NamedThreads namedThreads(const std::string& trace, const std::string& prefix)
{
    NamedThreads threads;
    std::istringstream lines(testsupport::readFile(trace));
    const std::regex naming("^([0-9]+) +prctl\\(PR_SET_NAME, \"" + prefix), ending("^([0-9]+) +exit\\(");
    std::vector<std::string> ended;
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, m, naming))
            threads.named.push_back(m[1]);
        else if (std::regex_search(line, m, ending))
            ended.push_back(m[1]);
    }
    for (const std::string& tid : threads.named)
        if (std::find(ended.begin(), ended.end(), tid) != ended.end())
            threads.endedAlone.push_back(tid);
    return threads;
}

// Ending after its frames, the program still writes what it writes at its
// end, and the audio device's thread does not hold it up: nothing waits for
// that thread to sleep out its buffers and end.
TEST_F(ApplicationProgram, EndingAfterItsFramesItWritesItsFilesWithoutWaitingOnTheAudioThread)
{
    ASSERT_TRUE(testsupport::haveCommand("strace"));
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const std::string trace = _home.file("program.strace");
    testsupport::ProgramOptions options;
    options.wrapper = {"strace", "-f", "-qq", "-e", "trace=prctl,exit", "-o", trace};
    testsupport::ProgramUnderTest program({kProgram, "--window", "--frames", "1"}, options);
    ASSERT_TRUE(program.started()) << program.error();
    ASSERT_EQ(program.wait(120s), 0);

    const NamedThreads audio = namedThreads(trace, "SDLAudio");
    ASSERT_EQ(audio.named.size(), 1u) << testsupport::readFile(trace);
    EXPECT_TRUE(audio.endedAlone.empty()) << testsupport::readFile(trace);
    // The last words of the log, and the trackers' file, complete and renamed into place.
    EXPECT_NE(_state.log("kestrevale").find("StatsTracker - Shutdown"), std::string::npos) << _state.log("kestrevale");
    EXPECT_EQ(testsupport::runCommand(testsupport::python() + " -m json.tool '" + saveFolder() +
                                      "TrackerCache.json' >/dev/null"),
              0);
    EXPECT_EQ(testsupport::runCommand("xmllint --noout '" + settingsFile() + "'"), 0);
    for (const auto& entry : std::filesystem::directory_iterator(saveFolder()))
        EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
}

// A token file that is a FIFO or a link to /dev/zero holds up nothing: the
// program draws its frames and ends, what stood there kept aside with a
// warning in its log.
TEST_F(ApplicationProgram, StartsWhateverStandsInPlaceOfTheTokenFile)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        if (thing.name != "a FIFO" && thing.name != "a link to /dev/zero")
            continue;
        SCOPED_TRACE(thing.name);
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        const std::string tokens = saveFolder() + "AuthTokens";
        ASSERT_TRUE(thing.make(tokens));
        struct stat before {};
        ASSERT_EQ(::lstat(tokens.c_str(), &before), 0);
        Program program({"--frames", "3"});
        ASSERT_EQ(program.wait(120s), 0) << "the program did not start and end";
        struct stat aside {};
        ASSERT_EQ(::lstat((tokens + ".unreadable").c_str(), &aside), 0);
        EXPECT_EQ(aside.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_NE(_state.log("kestrevale").find("OAuthTokenFile::load - " + tokens + " is "), std::string::npos)
            << _state.log("kestrevale");
    }
}

// The names of the network devices a process sees, in /proc's order.
std::vector<std::string> networkDevices(int pid)
{
    std::vector<std::string> names;
    std::istringstream lines(testsupport::readFile("/proc/" + std::to_string(pid) + "/net/dev"));
    std::string line;
    while (std::getline(lines, line))
        if (const std::size_t colon = line.find(':'); colon != std::string::npos && line.find('|') == std::string::npos)
            names.push_back(line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' ')));
    return names;
}

// The program under test runs where nothing leaves the machine: loopback and
// a device that drops every packet, holding the default route, shared with
// the test; and every host its settings do not name is loopback or off.
TEST_F(ApplicationProgram, TheProgramUnderTestHasLoopbackASinkRouteAndLoopbackHosts)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    std::filesystem::create_directories(saveFolder());
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "    <accountApiHost>127.0.0.1:4242/</accountApiHost>\n"
                                           "</userDefaultRoot>\n");
    Program program({});
    ASSERT_TRUE(program.started()) << program.error();
    const std::string proc = "/proc/" + std::to_string(program.pid());
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/ns/net"), std::filesystem::read_symlink("/proc/self/ns/net"));
    // The runner that started the test stays where it was.
    EXPECT_NE(std::filesystem::read_symlink(proc + "/ns/net"),
              std::filesystem::read_symlink("/proc/" + std::to_string(getppid()) + "/ns/net"));
    const std::vector<std::string> devices = networkDevices(program.pid());
    ASSERT_EQ(devices.size(), 2u) << testsupport::readFile(proc + "/net/dev");
    EXPECT_EQ(devices[0], "lo");
    const std::string routes = testsupport::readFile(proc + "/net/route");
    EXPECT_TRUE(std::regex_search(routes, std::regex("\n" + devices[1] + "\t00000000\t00000000\t0001\t"))) << routes;
    std::istringstream routeLines(routes);
    std::string line;
    std::getline(routeLines, line);
    while (std::getline(routeLines, line))
        EXPECT_EQ(line.rfind(devices[1] + "\t", 0), 0u) << "every route goes into the sink: " << routes;
    auto setting = [&](const std::string& xpath) {
        std::string out;
        testsupport::runCommand("xmllint --xpath '" + xpath + "' " + settingsFile(), &out);
        return out.substr(0, out.find('\n'));
    };
    EXPECT_EQ(setting("string(/userDefaultRoot/accountApiHost)"), "127.0.0.1:4242/") << "the test's own host";
    EXPECT_EQ(setting("count(/userDefaultRoot/accountApiHost)"), "1");
    EXPECT_EQ(setting("string(/userDefaultRoot/siteApiBase)"), "127.0.0.1:9/");
    EXPECT_EQ(setting("string(/userDefaultRoot/asyncServerName)"), "127.0.0.1:9");
    for (const char* off : {"newsFeedAddress", "analyticsHost", "statusPageHost", "statusTestHost"})
        EXPECT_EQ(setting(std::string("count(/userDefaultRoot/") + off + "[string-length(.) = 0])"), "1") << off;
    ASSERT_GT(windowGeometry().width, 0) << "no window appeared";
    EXPECT_EQ(program.stop(), 0);
}

// The private X server runs where the test process started, not in its
// private network: X servers pick their number by an abstract socket, which
// each namespace has its own of, so a server in a private network could take
// the number (and socket file) of a server of another test.
TEST(PrivateNetwork, TheXServerRunsWhereTheTestProcessStarted)
{
    unsetenv("DISPLAY");
    testsupport::PrivateXServer x("640x480x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const pid_t server =
        testsupport::PrivateXServer::serverPid(testsupport::PrivateXServer::displayNumber(x.display()));
    ASSERT_GT(server, 0);
    const auto network = [](pid_t pid) {
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/net");
    };
    EXPECT_EQ(network(server), network(getppid()));
    EXPECT_NE(network(server), network(getpid()));
}

// The files the program writes in its save folder that it reads only when
// they are needed: the four saved games, the private game's password and the
// high-score tables of two to five players and of the modes without a name.
std::vector<std::string> writtenLater()
{
    std::vector<std::string> names = {"Solo_SavedGame.pbbin",  "F2F_SavedGame.pbbin", "PnP_SavedGame.pbbin",
                                      "Local_SavedGame.pbbin", "LobbySecrets",        ".leaderboard"};
    for (const char* family : {"Solo", "PassAndPlay"})
        for (int players = 2; players <= 5; ++players)
            names.push_back(std::string("kv-") + family + "-" + std::to_string(players) + "Players.leaderboard");
    return names;
}

// Sends text to the console on the port and reads until the answer is done (at most a minute).
std::string consoleAnswerWhen(int port, const std::string& text, const std::function<bool(const std::string&)>& done)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        testsupport::waitFor(
            [&] {
                char chunk[4096];
                const ssize_t n = recv(s, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(chunk, static_cast<std::size_t>(n));
                return n == 0 || done(answer);
            },
            60s);
    }
    close(s);
    return answer;
}

// Until the answer holds `until`.
std::string consoleAnswer(int port, const std::string& text, const std::string& until)
{
    return consoleAnswerWhen(port, text,
                             [&](const std::string& answer) { return answer.find(until) != std::string::npos; });
}

// Until every line is answered by the console's own thread: the greeting's
// prompt, then one prompt ending each answer. The prompts are taken out.
std::string consoleReplies(int port, const std::string& lines)
{
    const std::string prompt("> \0", 3);
    const auto wanted = 1 + std::count(lines.begin(), lines.end(), '\n');
    auto prompts = [&](const std::string& answer) {
        long n = 0;
        for (std::size_t at = answer.find(prompt); at != std::string::npos;
             at = answer.find(prompt, at + prompt.size()))
            ++n;
        return n;
    };
    std::string answer = consoleAnswerWhen(port, lines, [&](const std::string& a) { return prompts(a) >= wanted; });
    answer.erase(std::remove(answer.begin(), answer.end(), '\0'), answer.end());
    return answer;
}

TEST_F(ApplicationProgram, ConsoleListensOnLoopbackWithTheApplicationCommands)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const int port = testsupport::freeLoopbackPort();
    std::filesystem::create_directories(saveFolder());
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" + std::to_string(port) +
                               "</consolePort>\n    <oauthClientSecret>s3cret-value</oauthClientSecret>\n"
                               "</userDefaultRoot>\n");
    // Files the program writes but reads only later (a game resumed, a table or the arena shown).
    const std::vector<std::string> kept = writtenLater();
    for (const std::string& name : kept) {
        testsupport::writeFile(saveFolder() + name, "kept " + name);
        ::chmod((saveFolder() + name).c_str(), 0600);
    }
    Program program({"console"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 120s))
        << "nothing listens on " << port;
    const std::string lines = testsupport::tcpListeners(port);
    EXPECT_EQ(lines, "127.0.0.1:" + std::to_string(port) + "\n");

    const std::string help = consoleReplies(port, "help\n");
    EXPECT_NE(help.find("\tsettings"), std::string::npos) << help;
    EXPECT_NE(help.find("\tengine"), std::string::npos) << help;

    const std::string engine = consoleReplies(port, "engine maxTurn 7\nengine seed 42\nengine\nengine maxTurn x\n");
    EXPECT_NE(engine.find("maxTurn: 7, seed: 42"), std::string::npos) << engine;
    EXPECT_NE(engine.find("Unsupported argument: 'maxTurn x'"), std::string::npos) << engine;

    // The settings are read on the main thread: the answer comes after the line's first prompt.
    const std::string settings =
        consoleAnswer(port, "settings get consolePort\n", "consolePort = " + std::to_string(port));
    EXPECT_NE(settings.find("consolePort = " + std::to_string(port)), std::string::npos) << settings;

    // Secrets show as the logs show them, and no file the program writes,
    // nor the copy of one kept aside as damaged, can be replaced by an
    // upload (the base64 text is "planted"), whatever the case of its name.
    const std::string secret = consoleAnswer(port, "settings get oauthClientSecret\n", "\n");
    EXPECT_NE(secret.find("oauthClientSecret = ***"), std::string::npos) << secret;
    EXPECT_EQ(secret.find("s3cret"), std::string::npos) << secret;
    std::vector<std::string> names = kept;
    names.insert(names.end(),
                 {"UserDefault.xml", "TrackerCache.json", "CacheTracking.json", "AuthTokens",
                  "DoneAchievementIDs.protobin", "authtokens", "SOLO_savedgame.PBBIN", "AuthTokens.unreadable",
                  "UserDefault.xml.unreadable-2", "LobbySecrets.unreadable", "Solo_SavedGame.pbbin.UNREADABLE"});
    for (const std::string& name : names) {
        const std::string upload = consoleAnswer(port, "upload " + name + " cGxhbnRlZA==\n", "name!\r\n");
        EXPECT_NE(upload.find("upload: protected file name!"), std::string::npos) << name << ": " << upload;
        EXPECT_EQ(testsupport::readFile(saveFolder() + name).find("planted"), std::string::npos) << name;
    }
    for (const std::string& name : kept)
        EXPECT_EQ(testsupport::readFile(saveFolder() + name), "kept " + name);
    // A name the program does not write is uploaded (the prompt after the greeting's comes once it is).
    const std::string other = consoleAnswer(port, "upload notes.txt cGxhbnRlZA==\n", std::string("> \0> \0", 6));
    EXPECT_EQ(testsupport::readFile(saveFolder() + "notes.txt"), "planted") << other;

    // A web request's body never runs (curl sees the connection closed with
    // no answer but the greeting), and the trust anchors cannot be changed
    // from the console.
    std::string curl;
    testsupport::runCommand("(printf '\\nsettings set caFilePath evil.pem\\n' | curl -sS --http0.9 -m 60 -X POST "
                            "--data-binary @- http://127.0.0.1:" +
                                std::to_string(port) + "/ 2>/dev/null; echo \" curl exit $?\") | tr -d '\\000'",
                            &curl);
    const std::size_t mark = curl.find(" curl exit ");
    ASSERT_NE(mark, std::string::npos) << curl;
    EXPECT_NE(curl.substr(mark), " curl exit 28\n") << "the console left the connection open";
    EXPECT_EQ(curl.substr(0, mark), std::string("> ").substr(0, mark)) << curl;
    const std::string refused = consoleAnswer(port, "settings set caFilePath evil.pem\n", "caFilePath'");
    EXPECT_NE(refused.find("Not writable from the console: 'caFilePath'"), std::string::npos) << refused;
    EXPECT_EQ(program.stop(), 0);
    // Whatever the run wrote is a name refused above.
    for (const auto& entry : std::filesystem::directory_iterator(saveFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "notes.txt" || std::find(names.begin(), names.end(), name) != names.end()) << name;
    }
    std::string stored;
    testsupport::runCommand("xmllint --xpath 'count(/userDefaultRoot/caFilePath)' " + settingsFile(), &stored);
    EXPECT_EQ(stored.substr(0, 1), "0") << stored;
}

// The files the program writes in its save folder, each with the most its
// writer ever writes of it: settings of a few kilobytes, saved games under
// 2 KB, tables of 100 scores, four-line token files, a password, the ids of
// done achievements, and the trackers' files that grow by a line a game.
struct OwnFile {
    std::string name;
    std::size_t maxBytes;
};

std::vector<OwnFile> ownFiles()
{
    const std::size_t kiB = 1024, miB = 1024 * kiB;
    std::vector<OwnFile> files = {{"UserDefault.xml", miB},        {"TrackerCache.json", 4 * miB},
                                  {"CacheTracking.json", 4 * miB}, {"DoneAchievementIDs.protobin", 64 * kiB},
                                  {"AuthTokens", 64 * kiB},        {"LobbySecrets", 64 * kiB}};
    for (const std::string& name : writtenLater())
        if (name != "LobbySecrets")
            files.push_back({name, name.find("SavedGame") != std::string::npos ? miB : 256 * kiB});
    return files;
}

const std::string kDevice = "7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b";

// Settings the program could have written, of that size: the loopback
// hosts, the device's identifier and a long value of its own that fills the rest.
std::string settingsOfSize(std::size_t size)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n" +
                             testsupport::loopbackHostSettings() + "    <deviceUUID>" + kDevice +
                             "</deviceUUID>\n    <localPlayerName>";
    const std::string tail = "</localPlayerName>\n</userDefaultRoot>\n";
    return head + std::string(size - head.size() - tail.size(), 'f') + tail;
}

// A file of that size: the text, padded (with spaces, or zeros that take no room when there is no text).
void writeOfSize(const std::string& path, const std::string& text, std::size_t size)
{
    testsupport::writeFile(path, text.empty() ? text : text + std::string(size - text.size(), ' '));
    std::filesystem::resize_file(path, size);
    ::chmod(path.c_str(), 0600);
}

// Fills the save folder with every file of the program at its bound plus extra bytes: readable
// settings, trackers and activity, the others zeros. The settings wait in staging for their place.
Moves writeOwnFiles(const std::string& folder, const std::string& staging, std::size_t extra)
{
    std::filesystem::create_directories(folder);
    for (const OwnFile& own : ownFiles()) {
        const std::size_t size = own.maxBytes + extra;
        if (own.name == "UserDefault.xml")
            testsupport::writeFile(staging, settingsOfSize(size));
        else if (own.name == "TrackerCache.json")
            writeOfSize(folder + own.name, "{\"time_ltd\": \"4242\"}", size);
        else if (own.name == "CacheTracking.json")
            writeOfSize(folder + own.name, "{\"user_activity_tracking\": []}", size);
        else
            writeOfSize(folder + own.name, "", size);
    }
    return {{staging, folder + "UserDefault.xml"}};
}

long storedPlayTime(const std::string& trackers)
{
    std::string playTime;
    testsupport::runCommand("jq -r .time_ltd '" + trackers + "'", &playTime);
    return playTime.empty() ? -1 : std::atol(playTime.c_str());
}

std::string storedDevice(const std::string& settings)
{
    std::string id;
    testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/deviceUUID)' " + settings, &id);
    return id.substr(0, id.find('\n'));
}

// Each file of the program is read at the start up to the most its writer
// ever writes of it: at that size it is read (the settings keep the device's
// identifier, the trackers the lifetime play time), a byte more and it is
// no file the program wrote, kept aside whole as a damaged one is (the
// settings' entries salvaged) and left out.
TEST_F(ApplicationProgram, EachOwnFileIsReadUpToWhatItsWriterWritesAndKeptAsidePastIt)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    for (const std::size_t extra : {0, 1}) {
        SCOPED_TRACE(extra ? "a byte past each bound" : "each at its bound");
        std::filesystem::remove_all(saveFolder());
        const Moves moves = writeOwnFiles(saveFolder(), _home.file("staged.xml"), extra);
        const std::string errors = _home.file("errors" + std::to_string(extra) + ".log");
        testsupport::ProgramOptions options;
        options.wrapper = placing(moves);
        options.errorFile = errors;
        testsupport::ProgramUnderTest program({kProgram, "--window", "--frames", "3"}, options);
        ASSERT_TRUE(program.started()) << program.error();
        ASSERT_EQ(program.wait(120s), 0);
        const std::string log = testsupport::readFile(errors);
        for (const OwnFile& own : ownFiles()) {
            const std::string path = saveFolder() + own.name;
            std::error_code ec;
            EXPECT_EQ(std::filesystem::file_size(path + ".unreadable", ec),
                      extra ? own.maxBytes + 1 : std::uintmax_t(-1))
                << own.name;
            EXPECT_EQ(log.find("SaveComponent::restoreAll keeps " + path + " aside") != std::string::npos, extra == 1)
                << own.name;
            EXPECT_EQ(log.find("leaves out " + path), std::string::npos) << own.name;
        }
        EXPECT_EQ(storedDevice(settingsFile()), kDevice);
        const long playTime = storedPlayTime(saveFolder() + "TrackerCache.json");
        EXPECT_EQ(playTime >= 4242, extra == 0) << playTime;
    }
}

// All of the program's names just under 64 MiB, the most any restored file
// may hold, start in about the memory of a clean start: each is kept aside
// unread, and the settings still give the device's identifier.
TEST_F(ApplicationProgram, OwnFilesFarPastWhatTheProgramWritesStartInTheMemoryOfACleanStart)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const long clean = peakOfARun(_home.file("clean.peak"), _home.file("clean.err"), {"--frames", "3"});
    ASSERT_GT(clean, 0);
    const std::size_t justUnder = 64 * 1024 * 1024 - 1;
    std::filesystem::remove_all(saveFolder());
    Moves moves = writeOwnFiles(saveFolder(), _home.file("staged.xml"), 0);
    for (const OwnFile& own : ownFiles())
        if (own.name != "UserDefault.xml")
            writeOfSize(saveFolder() + own.name, "", justUnder);
    testsupport::writeFile(moves.front().first, settingsOfSize(justUnder));

    const long full = peakOfARun(_home.file("full.peak"), _home.file("full.err"), {"--frames", "3"}, moves);
    EXPECT_LT(full, clean * 3 / 2) << "a clean start peaked at " << clean << " kB, this one at " << full << " kB";
    for (const OwnFile& own : ownFiles()) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(saveFolder() + own.name + ".unreadable", ec), justUnder) << own.name;
    }
    EXPECT_EQ(storedDevice(settingsFile()), kDevice);
    EXPECT_EQ(testsupport::readFile(_home.file("full.err")).find("SaveComponent::restoreAll leaves"),
              std::string::npos);
    // A second start reads none of the copies kept aside (nor says it leaves them unread).
    const long again = peakOfARun(_home.file("again.peak"), _home.file("again.err"), {"--frames", "3"});
    EXPECT_LT(again, clean * 3 / 2) << "a clean start peaked at " << clean << " kB, this one at " << again << " kB";
    EXPECT_EQ(testsupport::readFile(_home.file("again.err")).find("SaveComponent::restoreAll leaves"),
              std::string::npos);
    EXPECT_EQ(storedDevice(settingsFile()), kDevice);
}

// Settings past what the program writes (a value it once kept and wrote
// back, a longer one, a sparse gigabyte) are kept aside whole and the
// device's identifier is salvaged from them: the program stays the same
// device, and nothing of the old file is lost.
TEST_F(ApplicationProgram, SettingsPastTheirBoundAreKeptAsideAndTheDeviceStaysTheSame)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n" +
                              testsupport::loopbackHostSettings() + "    <deviceUUID>" + kDevice +
                              "</deviceUUID>\n</userDefaultRoot>\n";
    const auto withValue = [&](std::size_t bytes) {
        const std::string big = "    <note>" + std::string(bytes, 'v') + "</note>\n";
        return std::string(small).insert(small.find("    <deviceUUID>"), big);
    };
    const struct {
        const char* shape;
        std::string text;
        std::uintmax_t size;
    } cases[] = {
        {"a 50 MB value", withValue(50000000), 0},
        {"a 70 MB value", withValue(70000000), 0},
        {"a sparse gigabyte", small, 1000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        const std::string staged = _home.file("staged.xml");
        testsupport::writeFile(staged, c.text);
        if (c.size)
            std::filesystem::resize_file(staged, c.size);
        const std::uintmax_t size = std::filesystem::file_size(staged);
        testsupport::ProgramOptions options;
        options.wrapper = placing({{staged, settingsFile()}});
        testsupport::ProgramUnderTest program({kProgram, "--window", "--frames", "3"}, options);
        ASSERT_TRUE(program.started()) << program.error();
        ASSERT_EQ(program.wait(120s), 0);
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(settingsFile() + ".unreadable", ec), size);
        EXPECT_EQ(storedDevice(settingsFile()), kDevice);
        EXPECT_LE(std::filesystem::file_size(settingsFile()), 1024u * 1024);
        EXPECT_EQ(testsupport::runCommand("xmllint --noout " + settingsFile()), 0);
    }
}

// A setting that would take the file past what the restore reads is refused
// (the console says so, the log says why), and the file stays as it was.
TEST_F(ApplicationProgram, ASettingThatWouldTakeTheFilePastItsBoundIsRefused)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const int port = testsupport::freeLoopbackPort();
    std::filesystem::create_directories(saveFolder());
    std::string text = settingsOfSize(1024 * 1024 - 300);
    text.insert(text.find("    <deviceUUID>"), "    <consolePort>" + std::to_string(port) + "</consolePort>\n");
    const std::string staged = _home.file("staged.xml");
    testsupport::writeFile(staged, text);
    testsupport::ProgramOptions options;
    options.wrapper = placing({{staged, settingsFile()}});
    options.errorFile = _home.file("errors.log");
    testsupport::ProgramUnderTest program({kProgram, "--window", "console"}, options);
    ASSERT_TRUE(program.started()) << program.error();
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 120s))
        << "nothing listens on " << port;
    const std::string refused = consoleAnswer(port, "settings set extraNote " + std::string(450, 'n') + "\n", "'\n");
    EXPECT_NE(refused.find("Not stored: 'extraNote'"), std::string::npos) << refused;
    const std::string unset = consoleAnswer(port, "settings get extraNote\n", "\n");
    EXPECT_NE(unset.find("extraNote = (unset)"), std::string::npos) << unset;
    EXPECT_EQ(program.stop(), 0);
    // What the program stores of its own stays; the refused value is nowhere.
    const std::string after = testsupport::readFile(settingsFile());
    EXPECT_LE(after.size(), 1024u * 1024);
    EXPECT_EQ(after.find("extraNote"), std::string::npos);
    const std::size_t filler = text.find("<localPlayerName>");
    EXPECT_NE(after.find(text.substr(filler, text.find("</localPlayerName>") - filler)), std::string::npos);
    EXPECT_EQ(storedDevice(settingsFile()), kDevice);
    EXPECT_NE(testsupport::readFile(_home.file("errors.log")).find("refused the value of 'extraNote'"),
              std::string::npos);
}

// However many values the debug console sets, of the program's own key
// pattern or of other keys (2,300 of 450 bytes, more than the file holds),
// the program's named keys keep their room: the device stays the same, its
// next values are stored and the file stays within its bound.
TEST_F(ApplicationProgram, ValuesSetFromTheConsoleLeaveTheProgramsNamedKeysTheirRoom)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    for (const char* key : {"xGameSetupScreen_", "note_"}) {
        SCOPED_TRACE(key);
        const int port = testsupport::freeLoopbackPort();
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        const std::string staged = _home.file("staged.xml");
        testsupport::writeFile(staged, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n" +
                                           testsupport::loopbackHostSettings() + "    <consolePort>" +
                                           std::to_string(port) + "</consolePort>\n    <deviceUUID>" + kDevice +
                                           "</deviceUUID>\n</userDefaultRoot>\n");
        testsupport::ProgramOptions options;
        options.wrapper = placing({{staged, settingsFile()}});
        testsupport::ProgramUnderTest program({kProgram, "--window", "console"}, options);
        ASSERT_TRUE(program.started()) << program.error();
        ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 120s))
            << "nothing listens on " << port;
        // The main thread answers each line in turn: the last line's answer ends a batch.
        const auto set = [&](const std::vector<std::string>& keys, const std::string& value) {
            std::string lines;
            for (const std::string& k : keys)
                lines += "settings set " + k + " " + value + "\n";
            return consoleAnswerWhen(port, lines, [&](const std::string& answer) {
                return answer.find(keys.back() + " = ") != std::string::npos ||
                       answer.find("Not stored: '" + keys.back() + "'") != std::string::npos;
            });
        };
        std::string answers;
        for (int batch = 0; batch < 23; ++batch) {
            std::vector<std::string> keys;
            for (int i = batch * 100; i < (batch + 1) * 100; ++i)
                keys.push_back(key + std::to_string(i));
            answers += set(keys, std::string(450, 'v'));
        }
        EXPECT_NE(answers.find(key + std::string("0 = ")), std::string::npos);
        EXPECT_NE(answers.find("Not stored: '" + (key + std::string("2299")) + "'"), std::string::npos)
            << "the file took them all";
        const std::string name(450, 'p');
        const std::string stored = set({"localPlayerName"}, name);
        EXPECT_NE(stored.find("localPlayerName = " + name), std::string::npos) << stored;
        EXPECT_EQ(program.stop(), 0);
        const std::string written = testsupport::readFile(settingsFile());
        EXPECT_LE(written.size(), 1024u * 1024);
        EXPECT_EQ(storedDevice(settingsFile()), kDevice);
        EXPECT_NE(written.find("<LayoutIphoneX>0</LayoutIphoneX>"), std::string::npos);
        EXPECT_NE(written.find("<localPlayerName>" + name + "</localPlayerName>"), std::string::npos);
    }
}

// Settings of many short entries past the bound, the identifier the last
// entry of 6 MB, or one compact line within the bound that the program
// prints larger: the start takes about the work of a clean one, the device
// stays the same, the program's own next value is stored, and what it
// writes is read whole at the following start (nothing kept aside again).
TEST_F(ApplicationProgram, OversizedSettingsStartAtOnceWithTheDeviceAndRoomForTheProgramsValues)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const double clean = usageOfARun(_home.file("clean.use"), _home.file("clean.err"), {"--frames", "3"}).cpuSeconds;
    ASSERT_GT(clean, 0);
    const auto cases =
        testsupport::oversizedSettings(testsupport::loopbackHostSettings(), "<deviceUUID>" + kDevice + "</deviceUUID>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        const std::string staged = _home.file("staged.xml"), errors = _home.file("salvage.err");
        testsupport::writeFile(staged, c.text);
        const RunUsage run =
            usageOfARun(_home.file("salvage.use"), errors, {"--frames", "3"}, {{staged, settingsFile()}});
        EXPECT_LT(run.cpuSeconds, 4 * clean) << "a clean start took " << clean << " s of processor time";
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(settingsFile() + ".unreadable", ec), c.text.size());
        EXPECT_EQ(storedDevice(settingsFile()), kDevice);
        const std::string written = testsupport::readFile(settingsFile());
        EXPECT_LE(written.size(), 1024u * 1024);
        EXPECT_NE(written.find("<LayoutIphoneX>0</LayoutIphoneX>"), std::string::npos);
        EXPECT_EQ(testsupport::readFile(errors).find("refused the value"), std::string::npos);

        const std::string again = _home.file("again.err");
        usageOfARun(_home.file("again.use"), again, {"--frames", "3"});
        EXPECT_EQ(testsupport::readFile(again).find("aside"), std::string::npos) << testsupport::readFile(again);
        EXPECT_FALSE(std::filesystem::exists(settingsFile() + ".unreadable-2"));
        EXPECT_EQ(storedDevice(settingsFile()), kDevice);
    }
}

} // namespace
