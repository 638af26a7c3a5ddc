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
    bool waitForNode(const std::string& name, Rect* out = nullptr, std::size_t index = 0)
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
            120s);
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
    ASSERT_TRUE(testsupport::waitFor([&] { return logHas("Entered screen MainScreen"); }, 120s));
    key("Escape");
    EXPECT_EQ(program->wait(120s), 0);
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
    click("playButton");
    click("passNPlayButton");
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    EXPECT_GT(screenshotColours("pass-and-play"), 50);
    // Seat 3 is the Yellow one: empty, then a person, then a bot.
    click("disabledBanner_Yellow");
    ASSERT_TRUE(waitForGone("disabledBanner_Yellow")) << uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return setting("PnPGameSetupScreen_PlayerState_3") == "1"; }, 60s));
    click("avatarButton", 2);
    ASSERT_TRUE(testsupport::waitFor([&] { return setting("PnPGameSetupScreen_PlayerState_3") == "2"; }, 60s));
    click("disabledButton_Tamsvel");
    ASSERT_TRUE(testsupport::waitFor([&] { return setting("Tamsvel_IAPEnabled") == "true"; }, 60s));
    ASSERT_TRUE(waitForNode("enabledButton_Tamsvel"));
    key("Escape");
    ASSERT_TRUE(waitForNode("passNPlayButton")) << uiMap();
    EXPECT_EQ(program->stop(), 0);

    EXPECT_EQ(setting("PnPGameSetupScreen_PlayerState_3"), "2");
    EXPECT_EQ(setting("Tamsvel_IAPEnabled"), "true");
    EXPECT_EQ(setting("Ashgrove_IAPEnabled"), "");

    auto again = start("--window");
    click("playButton");
    click("passNPlayButton");
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    const std::string map = uiMap();
    EXPECT_TRUE(nodesNamed(map, "disabledBanner_Yellow").empty()) << map;
    EXPECT_FALSE(nodesNamed(map, "disabledBanner_Blue").empty()) << map;
    EXPECT_FALSE(nodesNamed(map, "enabledButton_Tamsvel").empty()) << map;
    EXPECT_TRUE(nodesNamed(map, "enabledButton_Ashgrove").empty()) << map;
    EXPECT_EQ(again->stop(), 0);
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
    click("playButton");
    click("soloButton");
    ASSERT_TRUE(waitForNode("avatarButton", nullptr, 4)) << uiMap();
    EXPECT_GT(screenshotColours("solo"), 50);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return setting("SoloGameSetupScreen_FirstPlayerToPlayIndex") == "-1"; }, 60s));
    EXPECT_EQ(program->stop(), 0);
}

// Without the page, the load with the account's query fails, one plain load
// follows and nothing more.
TEST_F(OfflineProgram, CreditsAreAskedOnceWithTheAccountAndOnceWithoutWhenThatFails)
{
    testsupport::TempDir resources;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KV_SOURCE_ROOT) + "/resources"))
        if (entry.path().filename() != "credits")
            std::filesystem::create_symlink(entry.path(), resources.path() + "/" + entry.path().filename().string());
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <vrnId>42</vrnId>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window --resources " + quoted(resources.path()));
    click("creditsButton");
    ASSERT_TRUE(testsupport::waitFor([&] { return logCount("CreditsScreen - could not load") >= 2; }, 120s))
        << testsupport::readFile(logFile());
    EXPECT_EQ(logCount("CreditsScreen - loading"), 2u);
    EXPECT_EQ(logCount("vrn_id=42"), 2u) << "one request and its failure";
    EXPECT_EQ(program->stop(), 0);
}

TEST_F(OfflineProgram, CreditsPageLoadsWithTheAccountQuery)
{
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <vrnId>42</vrnId>\n</userDefaultRoot>\n");
    startX();
    auto program = start("--window");
    click("creditsButton");
    ASSERT_TRUE(waitForNode("webView")) << uiMap();
    EXPECT_EQ(logCount("CreditsScreen - loading"), 1u);
    EXPECT_TRUE(logHas("credits.html?vrn_id=42"));
    EXPECT_FALSE(logHas("CreditsScreen - could not load"));
    EXPECT_GT(screenshotColours("credits"), 50);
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
