// The offline screens as a player meets them: the real program under a
// private Xvfb, clicked with xdotool at the rectangles its UI map reports,
// its user defaults read back with xmllint and its screens photographed.
#include "../../app/tests/AppTestSupport.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// Every rectangle the UI map gives a name, in tree order.
std::vector<Rect> nodesNamed(const std::string& map, const std::string& name)
{
    std::vector<Rect> found;
    const std::regex entry("\\{\"name\":\"([^\"]*)\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        if ((*it)[1] == name)
            found.push_back({std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])});
    return found;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class OfflineProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("KV_TEST_UI_MAP", _home.file("ui.json").c_str(), 1);
        unsetenv("DISPLAY");
    }
    void TearDown() override
    {
        unsetenv("KV_TEST_UI_MAP");
        unsetenv("XDG_DATA_HOME");
        unsetenv("DISPLAY");
    }

    std::string settingsFile() const { return _home.path() + "/Vornhale/kestrevale/UserDefault.xml"; }
    std::string logFile() const { return _home.file("program.log"); }

    void startX()
    {
        _x = std::make_unique<testsupport::PrivateXServer>("1280x800x24");
        ASSERT_FALSE(_x->display().empty()) << _x->error();
        setenv("DISPLAY", _x->display().c_str(), 1);
    }

    // The program with its error stream (its log) in logFile().
    std::unique_ptr<apptest::ChildProcess> start(const std::string& arguments)
    {
        std::filesystem::remove(_home.file("ui.json"));
        return std::make_unique<apptest::ChildProcess>(std::vector<std::string>{
            "sh", "-c", "exec " + quoted(kProgram) + " " + arguments + " 2>>" + quoted(logFile())});
    }

    std::string uiMap() const
    {
        std::error_code error;
        return std::filesystem::exists(_home.file("ui.json"), error) ? testsupport::readFile(_home.file("ui.json"))
                                                                     : std::string();
    }

    // Waits until the map shows at least index + 1 nodes of that name.
    bool waitForNode(const std::string& name, Rect* out = nullptr, std::size_t index = 0,
                     std::chrono::seconds limit = 120s)
    {
        return testsupport::waitFor(
            [&] {
                const std::vector<Rect> nodes = nodesNamed(uiMap(), name);
                if (nodes.size() <= index)
                    return false;
                if (out)
                    *out = nodes[index];
                return true;
            },
            limit);
    }

    // Clicks a button that leads to another screen until that screen shows
    // (a click that lands while a transition runs is ignored).
    bool navigate(const std::string& button, const std::string& arrival)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            click(button);
            if (waitForNode(arrival, nullptr, 0, 20s))
                return true;
        }
        return false;
    }

    bool clickUntil(const std::string& name, std::size_t index, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            click(name, index);
            if (testsupport::waitFor(effect, 20s))
                return true;
        }
        return false;
    }

    bool waitForGone(const std::string& name)
    {
        return testsupport::waitFor([&] { return nodesNamed(uiMap(), name).empty(); }, 120s);
    }

    std::string window()
    {
        std::string id;
        testsupport::waitFor(
            [&] {
                std::string out;
                testsupport::runCommand("xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
                std::istringstream(out) >> id;
                return !id.empty();
            },
            120s);
        return id;
    }

    void click(const std::string& name, std::size_t index = 0)
    {
        Rect r;
        ASSERT_TRUE(waitForNode(name, &r, index)) << name << " never showed:\n" << uiMap();
        const std::string command = "xdotool mousemove --window " + window() + " " +
                                    std::to_string(int(r.x + r.w / 2)) + " " + std::to_string(int(r.y + r.h / 2)) +
                                    " click 1";
        ASSERT_EQ(testsupport::runCommand(command), 0) << command;
    }

    void key(const std::string& name)
    {
        const std::string id = window();
        ASSERT_EQ(testsupport::runCommand("xdotool windowfocus --sync " + id + " key --clearmodifiers " + name), 0);
    }

    bool logHas(const std::string& text) const
    {
        std::error_code error;
        return std::filesystem::exists(logFile(), error) &&
               testsupport::readFile(logFile()).find(text) != std::string::npos;
    }

    std::size_t logCount(const std::string& text) const
    {
        std::error_code error;
        if (!std::filesystem::exists(logFile(), error))
            return 0;
        const std::string log = testsupport::readFile(logFile());
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    std::string setting(const std::string& key)
    {
        std::string value;
        testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/" + key + ")' " + settingsFile(), &value);
        return value.substr(0, value.find('\n'));
    }

    // A screenshot of the whole screen; the number of its colours.
    int screenshotColours(const std::string& name)
    {
        const std::string file = _home.file(name + ".png");
        testsupport::runCommand("import -window root " + file);
        std::string out;
        testsupport::runCommand("convert " + file + " -format %k info:", &out);
        return std::atoi(out.c_str());
    }

    testsupport::TempDir _home;
    std::unique_ptr<testsupport::PrivateXServer> _x;
};

TEST_F(OfflineProgram, WithADisplayTheProgramOpensOnTheMainScreenAndEscapeQuits)
{
    startX();
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    EXPECT_FALSE(nodesNamed(uiMap(), "versionLabel").empty()) << uiMap();
    EXPECT_FALSE(nodesNamed(uiMap(), "settingsButton").empty()) << uiMap();
    EXPECT_GT(screenshotColours("main"), 50);
    // A key that arrives while the screen still enters is ignored: press until it quits.
    int code = -1;
    for (int attempt = 0; attempt < 6 && code == -1; ++attempt) {
        key("Escape");
        code = program->waitUpTo(20s);
    }
    EXPECT_EQ(code, 0);
}

TEST(TerminalFallback, WithoutADisplayAndWithTerminalAWholeGameIsPrinted)
{
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string outcome = "#1 Player";
    std::string plain, terminal;
    EXPECT_EQ(testsupport::runCommand(quoted(kProgram) + " --seed 3 --players 3 2>" + home.file("err"), &plain), 0);
    EXPECT_NE(plain.find(outcome), std::string::npos) << plain;
    EXPECT_EQ(testsupport::readFile(home.file("err")),
              "kestrevale: no display here, so the game is played on the terminal\n");
    testsupport::PrivateXServer x("640x480x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    setenv("DISPLAY", x.display().c_str(), 1);
    EXPECT_EQ(testsupport::runCommand(quoted(kProgram) + " --terminal --seed 3 --players 3 2>/dev/null", &terminal), 0);
    EXPECT_EQ(terminal, plain);
    unsetenv("DISPLAY");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(OfflineProgram, PassAndPlaySeatsAndExpansionsAreRememberedAndReopened)
{
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "passNPlayButton")) << uiMap();
    ASSERT_TRUE(navigate("passNPlayButton", "disabledBanner_Yellow")) << uiMap();
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    EXPECT_GT(screenshotColours("pass-and-play"), 50);
    // Seat 3 is the Yellow one: empty, then a person, then a bot. Each click
    // is repeated only while it shows no effect (it may land in the slide).
    ASSERT_TRUE(
        clickUntil("disabledBanner_Yellow", 0, [&] { return setting("PnPGameSetupScreen_PlayerState_3") == "1"; }));
    ASSERT_TRUE(waitForGone("disabledBanner_Yellow")) << uiMap();
    ASSERT_TRUE(clickUntil("avatarButton", 2, [&] { return setting("PnPGameSetupScreen_PlayerState_3") == "2"; }));
    ASSERT_TRUE(clickUntil("disabledButton_Tamsvel", 0, [&] { return setting("Tamsvel_IAPEnabled") == "1"; }));
    ASSERT_TRUE(waitForNode("enabledButton_Tamsvel"));
    for (int attempt = 0; attempt < 6 && !waitForNode("passNPlayButton", nullptr, 0, 20s); ++attempt)
        key("Escape");
    ASSERT_TRUE(waitForNode("passNPlayButton")) << uiMap();
    EXPECT_EQ(program->stop(), 0);

    EXPECT_EQ(setting("PnPGameSetupScreen_PlayerState_3"), "2");
    // The user-default file writes booleans as 1 and 0.
    EXPECT_EQ(setting("Tamsvel_IAPEnabled"), "1");
    EXPECT_EQ(setting("Ashgrove_IAPEnabled"), "");

    auto again = start("--window");
    ASSERT_TRUE(navigate("playButton", "passNPlayButton")) << uiMap();
    ASSERT_TRUE(navigate("passNPlayButton", "disabledBanner_Blue")) << uiMap();
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    const std::string map = uiMap();
    EXPECT_TRUE(nodesNamed(map, "disabledBanner_Yellow").empty()) << map;
    EXPECT_FALSE(nodesNamed(map, "disabledBanner_Blue").empty()) << map;
    EXPECT_FALSE(nodesNamed(map, "enabledButton_Tamsvel").empty()) << map;
    EXPECT_TRUE(nodesNamed(map, "enabledButton_Ashgrove").empty()) << map;
    EXPECT_EQ(again->stop(), 0);
}

TEST_F(OfflineProgram, PlaySoloPlayReachesTheGameScreen)
{
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "disabledBanner_Blue")) << uiMap();
    ASSERT_TRUE(navigate("playButton", "mapBoard")) << uiMap();
    EXPECT_GT(screenshotColours("game"), 50);
    EXPECT_EQ(program->stop(), 0);
}

// A save that cannot be read: the badge marks its mode only; resuming it
// reports the incompatible save, removes the file and opens the set-up.
TEST_F(OfflineProgram, AnUnreadableSaveIsMarkedReportedRemovedAndTheSetUpOpens)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder + "/Solo_SavedGame.pbbin", std::string("\x0a\xff\xff\xff not a game", 16));
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(waitForNode("soloBadgeHost")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "passAndPlayBadgeHost").empty()) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "faceToFaceBadgeHost").empty()) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "rightButton")) << uiMap();
    ASSERT_TRUE(clickUntil("rightButton", 0, [&] { return !nodesNamed(uiMap(), "centerButton").empty(); })) << uiMap();
    EXPECT_FALSE(std::filesystem::exists(folder + "/Solo_SavedGame.pbbin"));
    ASSERT_TRUE(navigate("centerButton", "disabledBanner_Blue")) << uiMap();
    EXPECT_EQ(program->stop(), 0);
}

// A stored first player outside the seats reads as random and is stored so.
TEST_F(OfflineProgram, AFirstPlayerOutsideTheSeatsReadsAsRandom)
{
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "    <SoloGameSetupScreen_FirstPlayerToPlayIndex>9"
                                           "</SoloGameSetupScreen_FirstPlayerToPlayIndex>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "disabledBanner_Blue")) << uiMap();
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    EXPECT_GT(screenshotColours("solo"), 50);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return setting("SoloGameSetupScreen_FirstPlayerToPlayIndex") == "-1"; }, 60s));
    EXPECT_EQ(program->stop(), 0);
}

// A page the web view refuses (larger than it shows): the load with the
// account's query fails, one plain load follows and nothing more.
TEST_F(OfflineProgram, CreditsAreAskedOnceWithTheAccountAndOnceWithoutWhenThatFails)
{
    testsupport::TempDir resources;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KV_SOURCE_ROOT) + "/resources"))
        if (entry.path().filename() != "credits")
            std::filesystem::create_symlink(entry.path(), resources.path() + "/" + entry.path().filename().string());
    std::filesystem::create_directories(resources.path() + "/credits");
    ASSERT_EQ(testsupport::runCommand("truncate -s 17M " + resources.path() + "/credits/credits.html"), 0);
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <vrnId>42</vrnId>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window --resources " + quoted(resources.path()));
    ASSERT_TRUE(navigate("creditsButton", "spinner")) << uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return logCount("CreditsScreen - could not load") >= 2; }, 120s))
        << testsupport::readFile(logFile());
    EXPECT_TRUE(waitForNode("webView")) << "the view shows once the plain load has failed";
    EXPECT_EQ(logCount("CreditsScreen - loading"), 2u);
    EXPECT_EQ(logCount("CreditsScreen - loading file://"), 2u);
    EXPECT_EQ(logCount("credits.html?vrn_id=42\n"), 1u) << "first with the account's query";
    EXPECT_EQ(logCount("credits.html\n"), 1u) << "then plain";
    EXPECT_EQ(program->stop(), 0);
}

TEST_F(OfflineProgram, CreditsPageLoadsWithTheAccountQuery)
{
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <vrnId>42</vrnId>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("creditsButton", "webView")) << uiMap();
    EXPECT_EQ(logCount("CreditsScreen - loading"), 1u);
    EXPECT_TRUE(logHas("credits.html?vrn_id=42"));
    EXPECT_FALSE(logHas("CreditsScreen - could not load"));
    EXPECT_GT(screenshotColours("credits"), 50);
    EXPECT_EQ(program->stop(), 0);
}

// The sockets listening on a port ("ss" lines), local addresses only.
std::string listeners(int port)
{
    std::string out, mine;
    testsupport::runCommand("ss -Hltn", &out);
    std::istringstream in(out);
    const std::string suffix = ":" + std::to_string(port);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string state, recvQ, sendQ, local;
        fields >> state >> recvQ >> sendQ >> local;
        if (local.size() > suffix.size() && local.compare(local.size() - suffix.size(), suffix.size(), suffix) == 0)
            mine += local + "\n";
    }
    return mine;
}

TEST_F(OfflineProgram, TheHiddenSettingsButtonStartsTheConsoleOnceOnLoopback)
{
    // A port nobody listens on now: the system's pick for a socket closed at once.
    int port = 0;
    {
        std::string out;
        testsupport::runCommand("python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\", 0)); "
                                "print(s.getsockname()[1])'",
                                &out);
        port = std::atoi(out.c_str());
    }
    ASSERT_GT(port, 0);
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" +
                                               std::to_string(port) + "</consolePort>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window");
    ASSERT_TRUE(navigate("settingsButton", "activatedConsoleButton")) << uiMap();
    for (int i = 1; i < 5; ++i)
        click("activatedConsoleButton");
    EXPECT_EQ(listeners(port), "") << "four clicks start nothing";
    // A click that lands in the slide is lost, so click on until it listens.
    int clicks = 4;
    while (clicks < 15 && !testsupport::waitFor([&] { return !listeners(port).empty(); }, 5s)) {
        click("activatedConsoleButton");
        ++clicks;
    }
    ASSERT_FALSE(listeners(port).empty()) << "nothing listens on " << port;
    EXPECT_GE(clicks, 5);
    for (int i = 0; i < 3; ++i)
        click("activatedConsoleButton");
    EXPECT_EQ(listeners(port), "127.0.0.1:" + std::to_string(port) + "\n");
    EXPECT_EQ(program->stop(), 0);
}

} // namespace

// The rules button opens the rules book on the game rules; Escape goes back.
TEST_F(OfflineProgram, TheRulesButtonOpensTheRulesAndEscapeComesBack)
{
    startX();
    auto program = start("--window");
    click("rulesButton");
    ASSERT_TRUE(waitForNode("TOCWebView")) << uiMap();
    ASSERT_TRUE(waitForNode("contentWebView")) << uiMap();
    EXPECT_GT(screenshotColours("rules"), 50);
    key("Escape");
    ASSERT_TRUE(waitForGone("TOCWebView")) << uiMap();
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    EXPECT_EQ(program->stop(), 0);
}
