// The application as a program: "kestrevale --window" under a private Xvfb,
// checked with the tools a user would use: the window's size with xdotool,
// the settings file with xmllint, the debug console with socat and ss.
#include "kvapp/WindowGeometry.h"

#include "AppTestSupport.h"

#include "testsupport/Files.h"
#include "testsupport/LoopbackPorts.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramLogs.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";

// One run of "kestrevale --window" with the given arguments.
class Program : public apptest::ChildProcess {
public:
    explicit Program(std::vector<std::string> args) : apptest::ChildProcess(withProgram(std::move(args))) {}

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

// The size of the program's window as xdotool reports it; 0 × 0 when none appeared.
Geometry windowGeometry()
{
    std::string id;
    const bool found = testsupport::waitFor(
        [&] {
            std::string out;
            testsupport::runCommand("xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
            std::istringstream in(out);
            in >> id;
            return !id.empty();
        },
        120s);
    if (!found)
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
        EXPECT_EQ(program.stop(), 0);
    }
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
        std::string id;
        testsupport::runCommand("xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &id);
        id = id.substr(0, id.find('\n'));
        const std::string shot = _home.path() + "/window.png";
        double middle = -1;
        const bool drawn = testsupport::waitFor(
            [&] {
                testsupport::runCommand("import -window " + id + " '" + shot + "'");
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

// Sends text to the console on the port and reads until the answer holds `until` (at most a minute).
std::string consoleAnswer(int port, const std::string& text, const std::string& until)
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
                return n == 0 || answer.find(until) != std::string::npos;
            },
            60s);
    }
    close(s);
    return answer;
}

TEST_F(ApplicationProgram, ConsoleListensOnLoopbackWithTheApplicationCommands)
{
    testsupport::PrivateXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    const int port = testsupport::freeLoopbackPort();
    std::filesystem::create_directories(saveFolder());
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" +
                                               std::to_string(port) + "</consolePort>\n</userDefaultRoot>\n");
    Program program({"console"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 120s))
        << "nothing listens on " << port;
    const std::string lines = testsupport::tcpListeners(port);
    EXPECT_EQ(lines, "127.0.0.1:" + std::to_string(port) + "\n");

    const std::string socat = "socat -t 2 - TCP:127.0.0.1:" + std::to_string(port);
    std::string help;
    ASSERT_EQ(testsupport::runCommand("printf 'help\\n' | " + socat + " | tr -d '\\000'", &help), 0);
    EXPECT_NE(help.find("\tsettings"), std::string::npos) << help;
    EXPECT_NE(help.find("\tengine"), std::string::npos) << help;

    std::string engine;
    testsupport::runCommand("printf 'engine maxTurn 7\\nengine seed 42\\nengine\\nengine maxTurn x\\n' | " + socat +
                                " | tr -d '\\000'",
                            &engine);
    EXPECT_NE(engine.find("maxTurn: 7, seed: 42"), std::string::npos) << engine;
    EXPECT_NE(engine.find("Unsupported argument: 'maxTurn x'"), std::string::npos) << engine;

    std::string settings;
    testsupport::runCommand("(printf 'settings get consolePort\\n'; sleep 2) | " + socat + " | tr -d '\\000'",
                            &settings);
    EXPECT_NE(settings.find("consolePort = " + std::to_string(port)), std::string::npos) << settings;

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
    std::string stored;
    testsupport::runCommand("xmllint --xpath 'count(/userDefaultRoot/caFilePath)' " + settingsFile(), &stored);
    EXPECT_EQ(stored.substr(0, 1), "0") << stored;
}

} // namespace
