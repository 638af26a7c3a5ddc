// The offline screens as a player meets them: the real program under a
// private Xvfb, clicked with xdotool at the rectangles its UI map reports,
// its user defaults read back with xmllint and its screens photographed.
#include "../../app/tests/AppTestSupport.h"
#include "TestServer.h"

#include "testsupport/DecodedSave.h"
#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/LoopbackPorts.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramLogs.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include "webservices/OAuthGate.h"

#include <VRN/SystemUtils.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// Every named rectangle of the UI map, in tree order.
std::vector<std::pair<std::string, Rect>> namedNodes(const std::string& map)
{
    std::vector<std::pair<std::string, Rect>> found;
    const std::regex entry("\\{\"name\":\"([^\"]*)\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        found.push_back(
            {(*it)[1], {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])}});
    return found;
}

// Every rectangle the UI map gives a name, in tree order.
std::vector<Rect> nodesNamed(const std::string& map, const std::string& name)
{
    std::vector<Rect> found;
    for (const auto& [named, rect] : namedNodes(map))
        if (named == name)
            found.push_back(rect);
    return found;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class OfflineProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        setenv("XDG_STATE_HOME", _home.file("state").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("KV_TEST_UI_MAP", _home.file("ui.json").c_str(), 1);
        unsetenv("DISPLAY");
    }
    void TearDown() override
    {
        unsetenv("KV_TEST_UI_MAP");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_STATE_HOME");
        unsetenv("DISPLAY");
    }

    std::string settingsFile() const { return _home.path() + "/Vornhale/kestrevale/UserDefault.xml"; }

    // A player signed in as that account, as the sign-in leaves them: the
    // account in the settings and the private token's refresh data in the
    // token file, from a password grant of the loopback account service the
    // settings name (launch refreshes the token there, and keeps an account
    // only with its token).
    void signedInAs(int vrnId)
    {
        _accounts = std::make_unique<wstest::TestServer>();
        std::string answer;
        ASSERT_EQ(testsupport::runCommand("curl -sS -m 60 --cacert " + quoted(wstest::certificates().caFile()) +
                                              " -d grant_type=password -d username=alice -d password=pw"
                                              " -d client_id=kv-win -d client_secret=test-secret " +
                                              quoted(_accounts->url("main/v2/oauth/token")),
                                          &answer),
                  0);
        std::smatch access, refresh;
        ASSERT_TRUE(std::regex_search(answer, access, std::regex("\"access_token\": \"([^\"]+)\"")) &&
                    std::regex_search(answer, refresh, std::regex("\"refresh_token\": \"([^\"]+)\"")))
            << answer;
        const std::string folder = _home.path() + "/Vornhale/kestrevale";
        std::filesystem::create_directories(folder);
        std::string settings = "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n";
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"vrnId", std::to_string(vrnId)},
                                                              {"VRNlogin", "alice"},
                                                              {"accountApiHost", _accounts->host()},
                                                              {"oauthClientSecret", "test-secret"},
                                                              {"caFilePath", wstest::certificates().caFile()}})
            settings += "    <" + key + ">" + value + "</" + key + ">\n";
        testsupport::writeFile(settingsFile(), settings + "</userDefaultRoot>\n");
        VRN::OAuthGate gate(std::make_shared<VRN::OAuthTokenFile>(folder + "/AuthTokens"));
        gate.addToken(std::make_shared<VRN::OAuthToken>(
                          std::vector<VRN::OAuthToken::Scope>{VRN::OAuthToken::Public, VRN::OAuthToken::Private},
                          access[1].str(), VRN::OAuthToken::Bearer, 3600.0, refresh[1].str(), 0),
                      true);
    }

    std::string logFile() const { return _home.file("program.log"); }

    void startX()
    {
        _x = std::make_unique<testsupport::PrivateXServer>("1280x800x24");
        ASSERT_FALSE(_x->display().empty()) << _x->error();
        setenv("DISPLAY", _x->display().c_str(), 1);
    }
    // An X tool's command on the test's own display, whatever the process's DISPLAY says by then.
    int onX(const std::string& line, std::string* out = nullptr) const
    {
        return testsupport::runCommand("DISPLAY=" + (_x ? _x->display() : std::string()) + " " + line, out);
    }

    // The program with its error stream (its log) in logFile(), started in the folder when one is given.
    std::unique_ptr<testsupport::ProgramUnderTest> start(const std::string& arguments, const std::string& folder = "")
    {
        std::filesystem::remove(_home.file("ui.json"));
        testsupport::ProgramOptions options;
        options.errorFile = logFile();
        options.workingDirectory = folder;
        return std::make_unique<testsupport::ProgramUnderTest>(testsupport::withArguments({kProgram}, arguments),
                                                               options);
    }

    std::string uiMap() const
    {
        std::error_code error;
        return std::filesystem::exists(_home.file("ui.json"), error) ? testsupport::readFile(_home.file("ui.json"))
                                                                     : std::string();
    }

    // Waits until a settled map shows a label of exactly that text; its rectangle.
    bool settledLabel(const std::string& text, Rect* out, std::chrono::seconds limit = 120s)
    {
        const std::regex entry("\\{\"text\":\"" + text +
                               "\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                               "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
        return testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                std::smatch m;
                if (!testsupport::uiMapSettled(map) || !std::regex_search(map, m, entry))
                    return false;
                *out = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
                return true;
            },
            limit);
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

    // A click that lands while a transition runs is ignored: a click waits,
    // bounded, for the screen to settle first; briefly the first time (a
    // screen's own entrance may last seconds and takes clicks), longer
    // when a click before was not taken.
    void settleBeforeClick(int attempt)
    {
        testsupport::waitFor([&] { return testsupport::uiMapSettled(uiMap()); }, attempt == 0 ? 1s : 5s);
    }

    // Clicks a button that leads to another screen until that screen shows.
    bool navigate(const std::string& button, const std::string& arrival)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            settleBeforeClick(attempt);
            click(button);
            if (waitForNode(arrival, nullptr, 0, 20s))
                return true;
        }
        return false;
    }

    bool clickUntil(const std::string& name, std::size_t index, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            settleBeforeClick(attempt);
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
                onX("xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
                std::istringstream(out) >> id;
                return !id.empty();
            },
            120s);
        return id;
    }

    // Clicks the first node of that name where the given map shows it; false
    // when the map shows none.
    bool clickShown(const std::string& map, const std::string& name)
    {
        const std::vector<Rect> nodes = nodesNamed(map, name);
        if (nodes.empty())
            return false;
        const Rect& r = nodes.front();
        onX("xdotool mousemove --window " + window() + " " + std::to_string(int(r.x + r.w / 2)) + " " +
            std::to_string(int(r.y + r.h / 2)) + " click 1");
        return true;
    }

    void click(const std::string& name, std::size_t index = 0)
    {
        Rect r;
        ASSERT_TRUE(waitForNode(name, &r, index)) << name << " never showed:\n" << uiMap();
        const std::string command = "xdotool mousemove --window " + window() + " " +
                                    std::to_string(int(r.x + r.w / 2)) + " " + std::to_string(int(r.y + r.h / 2)) +
                                    " click 1";
        ASSERT_EQ(onX(command), 0) << command;
    }

    void key(const std::string& name)
    {
        const std::string id = window();
        ASSERT_EQ(onX("xdotool windowfocus --sync " + id + " key --clearmodifiers " + name), 0);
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
    // The colours of the screen once it has more than a flat fill's few (a
    // transition or a first frame may still be on screen), or after 30 s.
    int screenshotColours(const std::string& name)
    {
        const std::string file = _home.file(name + ".png");
        int colours = 0;
        testsupport::waitFor(
            [&] {
                onX(testsupport::kImport + " -window root " + file);
                std::string out;
                testsupport::runCommand("convert " + file + " -format %k info:", &out);
                colours = std::atoi(out.c_str());
                return colours > 50;
            },
            std::chrono::seconds(30));
        return colours;
    }

    testsupport::TempDir _home;
    std::unique_ptr<testsupport::PrivateXServer> _x;
    std::unique_ptr<wstest::TestServer> _accounts;
};

// The main screen's pictures are decoded on a worker while the window opens:
// its first frame is drawn without a picture decoded on the main thread.
TEST_F(OfflineProgram, TheMainScreenShowsItsFirstFrameWithoutAPictureDecodedOnTheMainThread)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window --frames 1");
    ASSERT_EQ(program->wait(300s), 0) << testsupport::readFile(logFile());
    const std::string log = testsupport::programLog(_home.file("state"));
    const std::string line = "pictures decoded on the main thread before it: ";
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(std::atol(log.c_str() + at + line.size()), 0) << log.substr(at, 80);
}

// The glow passing from button to button is a decoration: the still main
// screen reads as settled while it moves, whatever the machine's speed.
TEST_F(OfflineProgram, TheStillMainScreenStaysSettledWhileItsGlowMovesFromButtonToButton)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(uiMap()); }, 120s)) << uiMap();
    // Each map the glow's moves write (the glow is named) is still a settled one.
    const auto glowAt = [](const std::string& map) {
        const std::vector<Rect> glows = nodesNamed(map, "glowButtons");
        return glows.empty() ? -1.0f : glows.front().y;
    };
    float last = glowAt(uiMap());
    int moves = 0;
    std::string unsettled;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = uiMap();
            const float at = glowAt(map);
            if (at == last)
                return false;
            last = at;
            ++moves;
            if (!testsupport::uiMapSettled(map))
                unsettled = map;
            return moves >= 3;
        },
        120s))
        << moves << " moves seen\n"
        << uiMap();
    EXPECT_EQ(unsettled, "") << "a map written as the glow moved is not settled";
    program->stop();
}

// Where no browser can be started, so that How to play shows its box at once.
TEST_F(OfflineProgram, WithADisplayTheProgramOpensOnTheMainScreenAndEscapeClosesABoxThenQuits)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    std::filesystem::remove(_home.file("ui.json"));
    testsupport::ProgramOptions options;
    options.errorFile = logFile();
    options.wrapper = {"env", "PATH=/nonexistent"};
    auto program = std::make_unique<testsupport::ProgramUnderTest>(std::vector<std::string>{kProgram}, options);
    ASSERT_TRUE(program->started()) << program->error();
    // The first map that shows the menu has it in place: the screen is laid out in the window from its first frame.
    Rect play;
    ASSERT_TRUE(waitForNode("playButton", &play)) << uiMap();
    const std::vector<Rect> safe = nodesNamed(uiMap(), "safeArea");
    ASSERT_FALSE(safe.empty()) << uiMap();
    EXPECT_GT(safe[0].w, 800);
    EXPECT_GT(safe[0].h, 600);
    EXPECT_GE(play.x, safe[0].x);
    EXPECT_GE(play.y, safe[0].y);
    EXPECT_LE(play.x + play.w, safe[0].x + safe[0].w);
    EXPECT_LE(play.y + play.h, safe[0].y + safe[0].h);
    EXPECT_FALSE(nodesNamed(uiMap(), "versionLabel").empty()) << uiMap();
    EXPECT_FALSE(nodesNamed(uiMap(), "settingsButton").empty()) << uiMap();
    EXPECT_GT(screenshotColours("main"), 50);
    // An open box takes the Escape first: it closes, and the program goes on.
    ASSERT_TRUE(clickUntil("tutorialButton", 0, [&] { return !nodesNamed(uiMap(), "centerButton").empty(); }))
        << uiMap();
    key("Escape");
    ASSERT_TRUE(waitForGone("centerButton")) << uiMap();
    EXPECT_EQ(program->waitUpTo(1s), -1) << "the Escape that closed the box quit";
    EXPECT_FALSE(nodesNamed(uiMap(), "playButton").empty()) << "the main screen stays";
    // Escape on the main screen quits, asking nothing (a key that arrives while the screen still enters is
    // ignored: press until it quits).
    int code = -1;
    for (int attempt = 0; attempt < 6 && code == -1; ++attempt) {
        key("Escape");
        code = program->waitUpTo(20s);
        EXPECT_TRUE(nodesNamed(uiMap(), "rightButton").empty()) << "Escape asks a question\n" << uiMap();
    }
    EXPECT_EQ(code, 0);
}

// The left channel of what SDL's disk audio driver wrote so far (signed 16-bit stereo at 44.1 kHz).
std::vector<int> capturedSamples(const std::string& path)
{
    std::error_code error;
    const std::string bytes = std::filesystem::exists(path, error) ? testsupport::readFile(path) : std::string();
    std::vector<int> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int16_t>(uint8_t(bytes[4 * i]) | (uint8_t(bytes[4 * i + 1]) << 8));
    return left;
}

// The first frame from `from` on whose level passes the threshold; -1 when there is none.
long firstLoud(const std::vector<int>& samples, long from, int threshold)
{
    for (long i = std::max(from, 0L); i < static_cast<long>(samples.size()); ++i)
        if (std::abs(samples[i]) > threshold)
            return i;
    return -1;
}

// The music that loops is heard within the main screen's first seconds, and a click on a button adds its
// effect on top: the captured sound less the same music one loop earlier is silence until the click and the
// effect after it. The program runs from a folder of its own, with and without resources named on its
// command line: it finds its sounds where it finds its pictures.
TEST_F(OfflineProgram, TheMainScreenPlaysItsMusicAndAClickAddsItsEffectWhereverTheProgramStarts)
{
    constexpr long kRate = 44100;
    std::string frames;
    ASSERT_EQ(testsupport::runCommand("soxi -s " + quoted(std::string(KV_GENERATED_RESOURCES_DIR) + "/MenuMusic.ogg"),
                                      &frames),
              0);
    const long loop = std::atol(frames.c_str()); // the music's length in frames: its period once it loops
    ASSERT_GT(loop, kRate);
    ASSERT_NO_FATAL_FAILURE(startX());
    int run = 0;
    for (const std::string& arguments : {std::string(), "--resources " + quoted(KV_RESOURCES_DIR)}) {
        SCOPED_TRACE("arguments \"" + arguments + "\"");
        testsupport::TempDir elsewhere;
        const std::string output = _home.file("sound-" + std::to_string(++run) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        auto program = start(arguments, elsewhere.path());
        ASSERT_TRUE(waitForNode("playButton")) << uiMap();
        const long shown = static_cast<long>(capturedSamples(output).size());

        long music = -1;
        ASSERT_TRUE(
            testsupport::waitFor([&] { return (music = firstLoud(capturedSamples(output), 0, 1000)) >= 0; }, 120s))
            << "silence: " << capturedSamples(output).size() << " frames\n"
            << testsupport::readFile(logFile());
        EXPECT_LT(music - shown, 10 * kRate) << "the music came " << (music - shown) / kRate << " s after the screen";

        // One whole loop and a second more, without a click: the music repeats itself exactly.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return static_cast<long>(capturedSamples(output).size()) > music + loop + kRate; }, 120s));
        const long clicked = static_cast<long>(capturedSamples(output).size());
        click("playButton");
        std::vector<int> samples;
        std::vector<int> added; // what the click added: the sound less the same music one loop earlier
        long effect = -1;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                samples = capturedSamples(output);
                added.assign(samples.size(), 0);
                for (std::size_t i = static_cast<std::size_t>(music + loop); i < samples.size(); ++i)
                    added[i] = samples[i] - samples[i - loop];
                effect = firstLoud(added, clicked, 1000);
                return effect >= 0 && static_cast<long>(samples.size()) > effect + kRate / 4;
            },
            60s))
            << "the click added nothing";
        const long before = firstLoud(added, music + loop, 16);
        EXPECT_GE(before, clicked) << "something was heard " << (clicked - before) << " frames before the click";
        EXPECT_LT(effect - clicked, 5 * kRate) << "the effect came late";
        double energy = 0;
        for (long i = effect; i < effect + kRate / 4; ++i)
            energy += double(added[i]) * added[i];
        EXPECT_GT(std::sqrt(energy / (kRate / 4)), 1000.0) << "the effect is hardly heard";
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "the program wrote where it was started";
        program->stop();
    }
    unsetenv("SDL_DISKAUDIOFILE");
}

// "How to play" opens the video's page in the browser when the machine has
// a connection; without one (a network namespace of its own, with no route
// out) it does nothing and says nothing; where no browser opener can be
// found, a box says so with the page's address. The opener is a script that
// records its arguments, found first on the program's PATH.
TEST_F(OfflineProgram, HowToPlayOpensTheVideoOnlyWithAConnectionAndSaysWhenNoBrowserCan)
{
    ASSERT_TRUE(testsupport::haveCommand("unshare"));
    const std::string bin = _home.file("bin"), calls = _home.file("opener-calls");
    std::filesystem::create_directories(bin);
    testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + calls + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string withOpener = "PATH=" + bin + ":/usr/bin:/bin";
    // The starter's video host is a loopback port.
    const std::string page = "https://127.0.0.1:9/embed/kestrevale-tutorial?";
    struct Case {
        std::string name;
        std::vector<std::string> wrapper;
        bool opened;     // the opener gets the page
        std::string box; // the title of the box that says why; empty: no box
    };
    const Case cases[] = {
        {"a connection and a browser", {"env", withOpener}, true, ""},
        {"no connection", {"unshare", "-n", "env", withOpener}, false, ""},
        {"no browser", {"env", "PATH=/nonexistent"}, false, "The video could not open"},
    };
    ASSERT_NO_FATAL_FAILURE(startX());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(_home.file("ui.json"));
        std::filesystem::remove(calls);
        testsupport::ProgramOptions options;
        options.errorFile = logFile();
        options.wrapper = c.wrapper;
        testsupport::ProgramUnderTest program({kProgram, "--window"}, options);
        ASSERT_TRUE(program.started()) << program.error();
        // The glow starts once the screen has entered: from then on a click is taken.
        ASSERT_TRUE(waitForNode("glowButtons")) << uiMap();
        click("tutorialButton");
        if (c.opened) {
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return std::filesystem::exists(calls) && !testsupport::readFile(calls).empty(); }, 60s))
                << "the browser never got the page";
            EXPECT_EQ(testsupport::readFile(calls).rfind(page, 0), 0u) << testsupport::readFile(calls);
        }
        if (!c.box.empty()) {
            ASSERT_TRUE(waitForNode("centerButton", nullptr, 0, 60s)) << "nothing was said\n" << uiMap();
            const std::string map = uiMap();
            EXPECT_NE(map.find("{\"text\":\"" + c.box + "\""), std::string::npos) << map;
            EXPECT_NE(map.find("127.0.0.1:9/embed/kestrevale-tutorial"), std::string::npos)
                << "the box does not give the address\n"
                << map;
            const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),");
            for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it)
                EXPECT_GE(std::stod((*it)[2]), 11.95) << "\"" << (*it)[1] << "\" is drawn at " << (*it)[2] << " px";
        } else {
            // No box waits for an answer: the next click leads on to the play screen.
            ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
            EXPECT_TRUE(nodesNamed(uiMap(), "centerButton").empty()) << uiMap();
        }
        if (!c.opened) {
            std::error_code error;
            EXPECT_FALSE(std::filesystem::exists(calls, error)) << testsupport::readFile(calls);
        }
        EXPECT_EQ(program.stop(), 0);
    }
}

TEST(TerminalFallback, WithoutADisplayAndWithTerminalAWholeGameIsPrinted)
{
    testsupport::TempDir home;
    testsupport::StateHome logs;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string outcome = "#1 Player";
    // The game's output, its errors in the named file.
    const auto play = [&](const std::string& arguments, const std::string& errors, int& code) {
        testsupport::ProgramOptions options;
        options.outputFile = home.file("out-" + errors);
        options.errorFile = home.file(errors);
        testsupport::ProgramUnderTest program(testsupport::withArguments({kProgram}, arguments), options);
        code = program.started() ? program.wait(300s) : -2;
        return testsupport::readFile(options.outputFile);
    };
    int code = -1;
    const std::string plain = play("--seed 3 --players 3", "err", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(plain.find(outcome), std::string::npos) << plain;
    EXPECT_EQ(testsupport::readFile(home.file("err")),
              "kestrevale: no display here, so the game is played on the terminal\n");
    testsupport::PrivateXServer x("640x480x24");
    ASSERT_FALSE(x.display().empty()) << x.error();
    setenv("DISPLAY", x.display().c_str(), 1);
    const std::string terminal = play("--terminal --seed 3 --players 3", "err-terminal", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(terminal, plain);
    unsetenv("DISPLAY");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(OfflineProgram, PassAndPlaySeatsAndExpansionsAreRememberedAndReopened)
{
    ASSERT_NO_FATAL_FAILURE(startX());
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
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "disabledBanner_Blue")) << uiMap();
    ASSERT_TRUE(navigate("playButton", "mapBoard")) << uiMap();
    EXPECT_GT(screenshotColours("game"), 50);
    EXPECT_EQ(program->stop(), 0);
}

// A damaged save: the badge marks its mode only; choosing the mode never
// offers it but says it is damaged, keeps its bytes aside and opens the
// set-up, and the exit writes no copy of it back.
TEST_F(OfflineProgram, ADamagedSaveIsNotOfferedButReportedKeptAsideAndTheSetUpOpens)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    const std::string save = folder + "/Solo_SavedGame.pbbin";
    const std::string damaged("\x0a\xff\xff\xff not a game", 16);
    std::filesystem::create_directories(folder);
    testsupport::writeFile(save, damaged);
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(waitForNode("soloBadgeHost")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "passAndPlayBadgeHost").empty()) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "faceToFaceBadgeHost").empty()) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "centerButton")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "rightButton").empty()) << "the damaged save is never offered\n" << uiMap();
    EXPECT_GT(screenshotColours("damaged-save"), 50);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_EQ(testsupport::readFile(save + ".unreadable"), damaged);
    ASSERT_TRUE(navigate("centerButton", "disabledBanner_Blue")) << uiMap();
    EXPECT_EQ(program->stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(save)) << "no copy written back at exit";
    EXPECT_EQ(testsupport::readFile(save + ".unreadable"), damaged);
}

// A damaged settings file is kept aside at start and replaced by what could
// be read of it; files the player changes while the program runs are not
// overwritten at exit from the copies read at start.
TEST_F(OfflineProgram, ADamagedSettingsFileIsKeptAsideAndFilesChangedWhileRunningStay)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    std::filesystem::create_directories(folder);
    // It names the loopback hosts itself: the starter cannot add them to a file without its end.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n" + testsupport::loopbackHostSettings() +
                                "    <deviceUUID>6f1c1b6e-5d0b-4f7e-9a43-2f3a0c9e1d11</deviceUUID>\n"
                                "    <Tamsvel_IAPEnabled>1</Tamsvel_IAPEnabled>\n"
                                "    <LayoutIphoneX>0</LayoutIphoneX>\n    <broken>a < b";
    testsupport::writeFile(settingsFile(), damaged);
    const std::string kept = folder + "/kv-Solo-2Players.leaderboard";
    const std::string removed = folder + "/kv-Solo-3Players.leaderboard";
    testsupport::writeFile(kept, "\x0a\x03one");
    testsupport::writeFile(removed, "\x0a\x03two");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    EXPECT_EQ(testsupport::readFile(settingsFile() + ".unreadable"), damaged);
    EXPECT_TRUE(logHas("damaged " + settingsFile() + " kept as " + settingsFile() + ".unreadable"))
        << testsupport::readFile(logFile());
    EXPECT_EQ(setting("deviceUUID"), "6f1c1b6e-5d0b-4f7e-9a43-2f3a0c9e1d11");
    EXPECT_EQ(setting("Tamsvel_IAPEnabled"), "1");

    // A table restored from a backup, one deleted and the settings edited by
    // hand while the program runs (it stores only values it already has).
    testsupport::writeFile(kept, "\x0a\x08restored");
    std::filesystem::remove(removed);
    std::string settings = testsupport::readFile(settingsFile());
    const std::size_t end = settings.find("</userDefaultRoot>");
    ASSERT_NE(end, std::string::npos) << settings;
    settings.insert(end, "    <editedByHand>yes</editedByHand>\n");
    testsupport::writeFile(settingsFile(), settings);
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(testsupport::readFile(kept), "\x0a\x08restored");
    EXPECT_FALSE(std::filesystem::exists(removed));
    EXPECT_EQ(setting("editedByHand"), "yes") << testsupport::readFile(settingsFile());
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + quoted(settingsFile())), 0);
    EXPECT_EQ(testsupport::readFile(settingsFile() + ".unreadable"), damaged);
}

// Tracker files nested deeper than their readers take made every start
// crash: they are kept aside, the program starts, and the next start finds
// nothing more to keep.
TEST_F(OfflineProgram, DeeplyNestedTrackerFilesAreKeptAsideAndTheProgramStarts)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    std::filesystem::create_directories(folder);
    const std::string cache = folder + "/TrackerCache.json";
    const std::string activity = folder + "/CacheTracking.json";
    const std::string deepCache = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepActivity(1000000, '[');
    testsupport::writeFile(cache, deepCache);
    testsupport::writeFile(activity, deepActivity);
    ASSERT_NO_FATAL_FAILURE(startX());
    for (int run = 0; run < 2; ++run) {
        auto program = start("--window");
        ASSERT_TRUE(waitForNode("playButton")) << "run " << run << "\n" << testsupport::readFile(logFile());
        EXPECT_GT(screenshotColours("trackers-kept-aside"), 50);
        EXPECT_EQ(program->stop(), 0);
        EXPECT_EQ(testsupport::readFile(cache + ".unreadable"), deepCache);
        EXPECT_EQ(testsupport::readFile(activity + ".unreadable"), deepActivity);
        EXPECT_FALSE(std::filesystem::exists(cache + ".unreadable-2"));
        EXPECT_FALSE(std::filesystem::exists(activity + ".unreadable-2"));
    }
}

// A leaderboard whose file cannot be read says so instead of "No scores yet".
TEST_F(OfflineProgram, AnUnreadableLeaderboardSaysSoWhereAMissingOneHasNoScoresYet)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder + "/kv-Solo-3Players.leaderboard", "\xff\xff\xff not a leaderboard");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("leaderboardsButton", "otherButton")) << uiMap();
    // Two players: no file, nothing to read.
    ASSERT_TRUE(navigate("soloButton", "emptyLeaderboardLabel")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "unreadableLeaderboardLabel").empty()) << uiMap();
    // Three players: a damaged file.
    ASSERT_TRUE(clickUntil("tabButton_0", 0, [&] {
        return !nodesNamed(uiMap(), "unreadableLeaderboardLabel").empty();
    })) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "emptyLeaderboardLabel").empty()) << uiMap();
    EXPECT_GT(screenshotColours("leaderboard-unreadable"), 50);
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(testsupport::readFile(folder + "/kv-Solo-3Players.leaderboard"), "\xff\xff\xff not a leaderboard");
}

// A stored first player outside the seats reads as random and is stored so.
TEST_F(OfflineProgram, AFirstPlayerOutsideTheSeatsReadsAsRandom)
{
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "    <SoloGameSetupScreen_FirstPlayerToPlayIndex>9"
                                           "</SoloGameSetupScreen_FirstPlayerToPlayIndex>\n</userDefaultRoot>\n");
    ASSERT_NO_FATAL_FAILURE(startX());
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
    ASSERT_NO_FATAL_FAILURE(signedInAs(42));
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window --resources " + resources.path());
    ASSERT_TRUE(navigate("creditsButton", "spinner")) << uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return logCount("CreditsScreen - could not load") >= 2; }, 120s))
        << testsupport::readFile(logFile());
    EXPECT_TRUE(waitForNode("webView")) << "the view shows once the plain load has failed";
    EXPECT_EQ(logCount("CreditsScreen - loading"), 2u);
    EXPECT_EQ(logCount("CreditsScreen - loading file://"), 2u);
    EXPECT_EQ(logCount("credits.html?vrn_id=42\n"), 1u) << "first with the account's query";
    EXPECT_EQ(logCount("credits.html\n"), 1u) << "then plain";
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(setting("vrnId"), "42") << "launch kept the signed-in account";
}

TEST_F(OfflineProgram, CreditsPageLoadsWithTheAccountQuery)
{
    ASSERT_NO_FATAL_FAILURE(signedInAs(42));
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("creditsButton", "webView")) << uiMap();
    EXPECT_EQ(logCount("CreditsScreen - loading"), 1u);
    EXPECT_TRUE(logHas("credits.html?vrn_id=42"));
    EXPECT_FALSE(logHas("CreditsScreen - could not load"));
    EXPECT_GT(screenshotColours("credits"), 50);
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(setting("vrnId"), "42") << "launch kept the signed-in account";
}

// The same clicks start the automation server beside the console.
TEST_F(OfflineProgram, TheHiddenSettingsButtonStartsTheConsoleAndTheAutomationOnceOnLoopback)
{
    const int port = testsupport::freeLoopbackPort();
    const int automation = testsupport::freeLoopbackPort();
    ASSERT_GT(port, 0);
    ASSERT_GT(automation, 0);
    ASSERT_NE(port, automation);
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" +
                                               std::to_string(port) + "</consolePort>\n    <cucumberPort>" +
                                               std::to_string(automation) + "</cucumberPort>\n</userDefaultRoot>\n");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    // The first maps come before the window's first layout, with the buttons off the window.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::vector<Rect> buttons = nodesNamed(uiMap(), "settingsButton");
            return !buttons.empty() && buttons[0].x >= 0 && buttons[0].y >= 0;
        },
        120s))
        << uiMap();
    ASSERT_TRUE(navigate("settingsButton", "activatedConsoleButton")) << uiMap();
    // The button slides in with its screen: click it once it has come to rest.
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(uiMap()); }, 60s)) << uiMap();
    for (int i = 1; i < 5; ++i)
        click("activatedConsoleButton");
    EXPECT_EQ(testsupport::tcpListeners(port), "") << "four clicks start nothing";
    EXPECT_EQ(testsupport::tcpListeners(automation), "") << "four clicks start no automation";
    // A click that lands in the slide is lost, so click on until it listens.
    int clicks = 4;
    while (clicks < 15 && !testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 5s)) {
        click("activatedConsoleButton");
        ++clicks;
    }
    ASSERT_FALSE(testsupport::tcpListeners(port).empty()) << "nothing listens on " << port;
    EXPECT_GE(clicks, 5);
    for (int i = 0; i < 3; ++i)
        click("activatedConsoleButton");
    EXPECT_EQ(testsupport::tcpListeners(port), "127.0.0.1:" + std::to_string(port) + "\n");
    EXPECT_EQ(testsupport::tcpListeners(automation), "127.0.0.1:" + std::to_string(automation) + "\n");
    EXPECT_EQ(program->stop(), 0);
}

// Sends a line to the debug console on the port; its answer, once it holds `until` (at most a minute).
std::string askConsole(int port, const std::string& line, const std::string& until)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string text = line + "\n";
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()))
        testsupport::waitFor(
            [&] {
                char chunk[4096];
                const ssize_t n = recv(s, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(chunk, static_cast<std::size_t>(n));
                return n == 0 || answer.find(until) != std::string::npos;
            },
            60s);
    close(s);
    return answer;
}

// The debug console's "infraStatusTest" reads the status page's test page of
// a level from a loopback server: with the infrastructure unavailable the
// play screen's online entries show it under their buttons, and so does the
// login banner, where before they showed nothing.
TEST_F(OfflineProgram, TheConsolesInfraStatusTestShowsTheInfrastructureRestrictionOnThePlayScreen)
{
    wstest::TestServer status(false);
    status.addFile("tests_status_major_api_v2_status.json",
                   R"({"page":{"id":"kv"},"status":{"indicator":"major","description":"Partial System Outage"}})");
    const int port = testsupport::freeLoopbackPort();
    ASSERT_GT(port, 0);
    std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
    testsupport::writeFile(settingsFile(),
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" + std::to_string(port) +
                               "</consolePort>\n    <statusPageHost>" + status.host() +
                               "</statusPageHost>\n    <statusTestHost>127.0.0.1:" + std::to_string(status.port()) +
                               "</statusTestHost>\n</userDefaultRoot>\n");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("console");
    ASSERT_TRUE(navigate("playButton", "onlineArenaButton")) << uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(uiMap()); }, 60s)) << uiMap();
    ASSERT_TRUE(VRN::hasInternetConnection()) << "the badges would show the missing connection first";
    EXPECT_TRUE(nodesNamed(uiMap(), "noInfraConnectionIcon").empty()) << "nothing reported yet";
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(port).empty(); }, 120s));

    const std::string answer = askConsole(port, "settings set infraStatusTest major", "infraStatusTest = major");
    EXPECT_NE(answer.find("infraStatusTest = major"), std::string::npos) << answer;
    // The four online entries and the login banner.
    ASSERT_TRUE(testsupport::waitFor([&] { return nodesNamed(uiMap(), "noInfraConnectionIcon").size() == 5; }, 120s))
        << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "noInternetConnectionIcon").empty());
    for (const char* host : {"gamesInProgressRestrictionBadge", "onlineArenaRestrictionBadge",
                             "quickGameRestrictionBadge", "inviteBuddiesRestrictionBadge"}) {
        const std::vector<Rect> hosts = nodesNamed(uiMap(), host);
        ASSERT_EQ(hosts.size(), 1u) << host;
        bool shown = false;
        for (const Rect& icon : nodesNamed(uiMap(), "noInfraConnectionIcon"))
            shown = shown || (icon.x >= hosts[0].x - 1 && icon.x <= hosts[0].x + hosts[0].w + 1 &&
                              icon.y >= hosts[0].y - 1 && icon.y <= hosts[0].y + hosts[0].h + 1);
        EXPECT_TRUE(shown) << host << " shows no infrastructure restriction\n" << uiMap();
    }
    std::size_t fetched = 0;
    for (const auto& request : status.requests())
        fetched += request.path == "/tests/status/major/api/v2/status.json";
    EXPECT_EQ(fetched, 1u);
    if (const char* shots = std::getenv("KV_KEEP_SCREENSHOTS"))
        onX(testsupport::kImport + " -window root " + std::string(shots) + "/play-screen-infrastructure.png");
    EXPECT_EQ(program->stop(), 0);
    EXPECT_NE(testsupport::programLog(_home.file("state")).find("infraStatusTest set to major"), std::string::npos);
}

// ---------------------------------------------------------------- window sizes

struct ScreenVisit {
    std::string screen;
    std::vector<std::pair<std::string, std::string>> path; // button, node it leads to
    std::vector<std::string> panels;                       // must not overlap
};

bool overlap(const Rect& a, const Rect& b)
{
    const double slack = 1;
    return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h && b.y + slack < a.y + a.h;
}

// What is wrong with a screen's map in a window of that size; empty when nothing.
std::string layoutFaults(const std::string& map, int width, int height, const std::vector<std::string>& panels)
{
    std::ostringstream faults;
    for (const auto& [name, r] : namedNodes(map))
        if (r.x < -1 || r.y < -1 || r.x + r.w > width + 1 || r.y + r.h > height + 1)
            faults << " " << name << " outside (" << r.x << "," << r.y << " " << r.w << "x" << r.h << ");";
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const std::vector<Rect> a = nodesNamed(map, panels[i]);
        if (a.empty())
            faults << " no " << panels[i] << ";";
        for (std::size_t j = i + 1; j < panels.size() && !a.empty(); ++j)
            for (const Rect& b : nodesNamed(map, panels[j]))
                if (overlap(a.front(), b))
                    faults << " " << panels[i] << " overlaps " << panels[j] << ";";
    }
    return faults.str();
}

// Every offline screen in a window of each size the program accepts: each
// named node inside the window, and the screen's panels apart. The table of
// screens by sizes is printed; a screenshot of each at 1280 x 720 is kept
// in the folder KV_KEEP_SCREENSHOTS names, when set.
TEST_F(OfflineProgram, EveryOfflineScreenKeepsItsPanelsInsideTheWindowAtEverySize)
{
    _x = std::make_unique<testsupport::PrivateXServer>("1920x1080x24");
    ASSERT_FALSE(_x->display().empty()) << _x->error();
    setenv("DISPLAY", _x->display().c_str(), 1);
    auto program = start("");
    ASSERT_TRUE(waitForNode("tutorialButton")) << uiMap();
    const std::vector<std::string> setup = {"avatarControllerHost_1", "firstPlayerRandomButton",
                                            "expansionsPanelControllerContainer", "playButton", "backButton"};
    const std::vector<ScreenVisit> visits = {
        {"main",
         {},
         {"playButton", "tutorialButton", "settingsButton", "rulesButton", "creditsButton", "leaderboardsButton"}},
        {"play",
         {{"playButton", "soloButton"}},
         {"soloButton", "faceToFaceButton", "passNPlayButton", "localNetworkButton", "backButton"}},
        {"solo", {{"playButton", "soloButton"}, {"soloButton", "disabledBanner_Blue"}}, setup},
        {"face to face", {{"playButton", "faceToFaceButton"}, {"faceToFaceButton", "avatarControllerHost_2"}}, setup},
        {"pass and play", {{"playButton", "passNPlayButton"}, {"passNPlayButton", "disabledBanner_Blue"}}, setup},
        {"local network",
         {{"playButton", "localNetworkButton"}, {"localNetworkButton", "createButton"}},
         {"localPlayerAvatarControllerHost", "expansionsPanelControllerContainer", "createButton", "backButton"}},
        {"settings",
         {{"settingsButton", "musicSlider"}},
         {"musicSlider", "soundSlider", "avatarBanner", "previousColorButton", "nextColorButton", "backButton"}},
        {"credits", {{"creditsButton", "webView"}}, {"webView", "backButton"}},
        {"rules", {{"rulesButton", "TOCWebView"}}, {"TOCWebView", "contentWebView", "backButton"}},
        {"leaderboards", {{"leaderboardsButton", "otherButton"}}, {"panelHost", "backButton"}},
    };
    // The smallest, the common and the largest window prove the layouts; the
    // full-length run adds the sizes between.
    const std::vector<std::pair<int, int>> sizes =
        testsupport::fullLength()
            ? std::vector<std::pair<int, int>>{{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}}
            : std::vector<std::pair<int, int>>{{800, 600}, {1280, 720}, {1920, 1080}};
    const char* shots = std::getenv("KV_KEEP_SCREENSHOTS");
    std::ostringstream table;
    table << "screen";
    for (const auto& [w, h] : sizes)
        table << " | " << w << "x" << h;
    table << "\n";
    for (const ScreenVisit& visit : visits) {
        SCOPED_TRACE(visit.screen);
        for (const auto& [button, arrival] : visit.path)
            ASSERT_TRUE(navigate(button, arrival)) << uiMap();
        table << visit.screen;
        for (const auto& [w, h] : sizes) {
            const long before = testsupport::uiMapInputs(uiMap());
            ASSERT_EQ(onX("xdotool windowsize --sync " + window() + " " + std::to_string(w) + " " + std::to_string(h)),
                      0);
            // The new size shows once the program has taken in the resize and
            // settled since: a map that only changed may predate the resize.
            std::string map;
            const bool settled = testsupport::waitFor(
                [&] {
                    map = uiMap();
                    return testsupport::uiMapInputs(map) > before && testsupport::uiMapSettled(map);
                },
                60s);
            EXPECT_TRUE(settled) << w << "x" << h << ": the map never settled on the new size:\n" << map;
            const std::string faults = layoutFaults(map, w, h, visit.panels);
            EXPECT_EQ(faults, "") << w << "x" << h << "\n" << map;
            table << " | " << (faults.empty() ? "ok" : "FAULTS");
            if (shots && w == 1280)
                onX(testsupport::kImport + " -window " + window() + " '" + std::string(shots) + "/" + visit.screen +
                    ".png'");
        }
        table << "\n";
        // One Escape a screen back, each once the program has taken the last in.
        for (int attempt = 0; attempt < 6 && nodesNamed(uiMap(), "tutorialButton").empty(); ++attempt) {
            const long before = testsupport::uiMapInputs(uiMap());
            key("Escape");
            testsupport::waitFor(
                [&] {
                    const std::string map = uiMap();
                    return testsupport::uiMapSettled(map) && testsupport::uiMapInputs(map) > before;
                },
                60s);
        }
        ASSERT_TRUE(waitForNode("tutorialButton", nullptr, 0, 20s)) << "never back on the main screen";
    }
    std::cout << table.str();
    EXPECT_EQ(program->stop(), 0);
}

} // namespace

// The leaderboards from the main screen: the menu, the solo ranks of a
// leaderboard file written by protoc, the player-count tabs, the online
// entry (the rating ranking when the machine is connected, else a box that
// says so), and back through the menu to the main screen.
TEST_F(OfflineProgram, TheLeaderboardsShowTheLocalRanksByPlayerCountAndGoBackThroughTheMenu)
{
    const std::string folder = _home.path() + "/Vornhale/kestrevale";
    std::filesystem::create_directories(folder);
    const std::string text = "id: \"kv-Solo-3Players\" high_scores { player_name: \"Ada\" score: 31 } "
                             "high_scores { player_name: \"Bo\" score: 27 }";
    ASSERT_EQ(testsupport::runCommand("printf '%s' " + quoted(text) + " | " + std::string(KV_PROTOC) +
                                      " --encode=com.vornhale.Leaderboard -I " KV_VRN_PROTO_DIR " " KV_VRN_PROTO_DIR
                                      "/leaderboard.proto > " +
                                      quoted(folder + "/kv-Solo-3Players.leaderboard")),
              0);
    // The online ranking asks a closed loopback port, never an outside host.
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "<accountApiHost>127.0.0.1:9/</accountApiHost>\n</userDefaultRoot>\n");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("leaderboardsButton", "otherButton")) << uiMap();
    EXPECT_GT(screenshotColours("leaderboard-menu"), 50);
    // Two players first: no file, the empty panel and tabs for 3, 4 and 5.
    ASSERT_TRUE(navigate("soloButton", "emptyLeaderboardPanel")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "rankingLabel").empty());
    // The program sees the same network as this test.
    const bool connected = VRN::hasInternetConnection();
    EXPECT_EQ(nodesNamed(uiMap(), "switch").empty(), !connected) << "the worldwide switch needs a connection";
    // The first tab offers three players: the file's two rows, best first.
    ASSERT_TRUE(clickUntil("tabButton_0", 0, [&] { return nodesNamed(uiMap(), "rankingLabel").size() == 2; }))
        << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "emptyLeaderboardPanel").empty());
    const std::vector<Rect> rows = nodesNamed(uiMap(), "rankingLabel");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].y, rows[1].y) << "one row under the other";
    EXPECT_GT(screenshotColours("leaderboard-ranks"), 50);
    // Back from the ranks shows the menu again; the online entry opens the rating or answers with a box.
    ASSERT_TRUE(navigate("backButton", "otherButton")) << uiMap();
    if (connected) {
        ASSERT_TRUE(navigate("onlineButton", "filterGroup")) << uiMap();
        ASSERT_TRUE(navigate("backButton", "otherButton")) << uiMap();
    } else {
        ASSERT_TRUE(navigate("onlineButton", "centerButton")) << uiMap();
        ASSERT_TRUE(clickUntil("centerButton", 0, [&] { return nodesNamed(uiMap(), "centerButton").empty(); }));
        EXPECT_FALSE(nodesNamed(uiMap(), "otherButton").empty()) << "the menu stays";
    }
    ASSERT_TRUE(navigate("backButton", "playButton")) << uiMap();
    EXPECT_EQ(program->stop(), 0);
}

// The rules button opens the rules book on the game rules; Escape goes back.
TEST_F(OfflineProgram, TheRulesButtonOpensTheRulesAndEscapeComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startX());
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

// The names of one pack's races, then its powers, from the English texts.
std::vector<std::string> packComponentNames(const std::string& pack)
{
    std::istringstream in(testsupport::readFile(std::string(KV_SOURCE_ROOT) + "/assets/texts/en/components.yaml"));
    const std::regex entry("^    kvdm::[A-Za-z]+(Race|Power): \\{name: ([^,]+),");
    std::vector<std::string> races, powers;
    bool inPack = false;
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ')
            inPack = line == "  " + pack + ":";
        std::smatch m;
        if (inPack && std::regex_search(line, m, entry))
            (m[1] == "Race" ? races : powers).push_back(m[2]);
    }
    races.insert(races.end(), powers.begin(), powers.end());
    return races;
}

// An expansion box's details button lays the expansion's page over the
// set-up screen: its races, then its powers, top-down; back leaves the
// set-up screen as it was.
TEST_F(OfflineProgram, AnExpansionsPageListsItsRacesAndPowersAndBackLeavesTheSetUp)
{
    const std::vector<std::string> names = packComponentNames("tamsvel");
    ASSERT_EQ(names.size(), 5u);
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "passNPlayButton")) << uiMap();
    ASSERT_TRUE(navigate("passNPlayButton", "detailsButton_Tamsvel")) << uiMap();
    ASSERT_TRUE(navigate("detailsButton_Tamsvel", "component_" + names.front())) << uiMap();
    ASSERT_TRUE(waitForNode("componentWebView")) << "the first page shows:\n" << uiMap();
    const std::string map = uiMap();
    double previous = -1e9;
    for (const std::string& name : names) {
        const std::vector<Rect> cells = nodesNamed(map, "component_" + name);
        ASSERT_EQ(cells.size(), 1u) << name << "\n" << map;
        EXPECT_GT(cells[0].y, previous) << name << " comes below the one before";
        previous = cells[0].y;
    }
    EXPECT_GT(screenshotColours("expansion-page"), 50);
    EXPECT_TRUE(logHas("ExpansionScreen - showing " + names.front())) << "the first one opens selected";
    // A click on another one shows its page.
    for (const std::string& name : {names.back(), names[1]})
        EXPECT_TRUE(clickUntil("component_" + name, 0, [&] { return logHas("ExpansionScreen - showing " + name); }))
            << name << "\n"
            << testsupport::readFile(logFile());
    ASSERT_TRUE(clickUntil("backButton", 0, [&] { return nodesNamed(uiMap(), "component_" + names.front()).empty(); }))
        << uiMap();
    EXPECT_FALSE(nodesNamed(uiMap(), "detailsButton_Tamsvel").empty()) << "the set-up screen stays";
    EXPECT_FALSE(nodesNamed(uiMap(), "disabledButton_Tamsvel").empty()) << "opening the page switches nothing";
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(setting("Tamsvel_IAPEnabled"), "");
}

// In a 4:3 window the expansion's page fills the window edge to edge: its
// backdrop covers it, with no bands above or below.
TEST_F(OfflineProgram, AnExpansionsPageFillsA4To3WindowWithItsBackdrop)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    ASSERT_TRUE(navigate("playButton", "passNPlayButton")) << uiMap();
    ASSERT_TRUE(navigate("passNPlayButton", "detailsButton_Tamsvel")) << uiMap();
    ASSERT_TRUE(navigate("detailsButton_Tamsvel", "componentWebView")) << uiMap();
    ASSERT_EQ(onX("xdotool windowsize --sync " + window() + " 1024 768"), 0);
    Rect backdrop;
    const bool covers = testsupport::waitFor(
        [&] {
            const std::vector<Rect> pictures = nodesNamed(uiMap(), "background");
            if (pictures.empty())
                return false;
            backdrop = pictures.back();
            return backdrop.x <= 0.5 && backdrop.y <= 0.5 && backdrop.x + backdrop.w >= 1023.5 &&
                   backdrop.y + backdrop.h >= 767.5;
        },
        60s);
    EXPECT_TRUE(covers) << "the backdrop stands at (" << backdrop.x << ", " << backdrop.y << ") " << backdrop.w << "x"
                        << backdrop.h << " in a 1024x768 window\n"
                        << uiMap();
    EXPECT_EQ(program->stop(), 0);
}

// ---------------------------------------------------------------- news

TEST_F(OfflineProgram, AnUnreadNewsItemOpensFromItsIndicatorAndIsNotOfferedAgain)
{
    // The feed, served over loopback HTTP by python's own server.
    testsupport::TempDir site;
    testsupport::writeFile(site.file("news-en"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
                           "<title>News</title><item><title>Winter tournament</title>"
                           "<pubDate>Thu, 17 Dec 2026 10:00:00 +0000</pubDate>"
                           "<content:encoded>Bring your best combos!</content:encoded></item></channel></rss>\n");
    apptest::ChildProcess server({"sh", "-c",
                                  "exec " + testsupport::python() +
                                      " -u -m http.server 0 --bind 127.0.0.1 --directory " + quoted(site.path()) +
                                      " >" + quoted(site.file("server.log")) + " 2>&1"});
    std::smatch port;
    const std::regex serving("port ([0-9]+)");
    std::string said;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            std::error_code error;
            said = std::filesystem::exists(site.file("server.log"), error)
                       ? testsupport::readFile(site.file("server.log"))
                       : std::string();
            return std::regex_search(said, port, serving);
        },
        60s))
        << said;
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <newsFeedAddress>"
                                           "http://127.0.0.1:" +
                                               port[1].str() + "/news-</newsFeedAddress>\n</userDefaultRoot>\n");
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("--window");
    // The indicator's button opens the page (its web view); the page's own button closes it.
    ASSERT_TRUE(waitForNode("newsIndicatorHost")) << uiMap();
    ASSERT_TRUE(waitForNode("button")) << "no news indicator:\n" << uiMap() << testsupport::readFile(logFile());
    ASSERT_TRUE(clickUntil("button", 0, [&] { return !nodesNamed(uiMap(), "webView").empty(); })) << uiMap();
    EXPECT_GT(screenshotColours("news-page"), 50);
    ASSERT_TRUE(clickUntil("button", 0, [&] { return nodesNamed(uiMap(), "webView").empty(); })) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "button").empty()) << "the indicator went with the opening";
    EXPECT_EQ(program->stop(), 0);
    EXPECT_EQ(setting("mostRecentItemReadDate"), "1797501600") << "opening the item recorded it as read";

    // Read, the item is not offered again.
    auto again = start("--window");
    ASSERT_TRUE(testsupport::waitFor([&] { return logCount("MainScreen - news: feed loaded, entered") >= 2; }, 120s))
        << testsupport::readFile(logFile());
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "button").empty()) << uiMap();
    EXPECT_EQ(again->stop(), 0);
}

// ---------------------------------------------------------------- a whole solo game by clicks

namespace {

struct BoardRegion {
    std::string id;
    int index = -1;
    bool land = false, edge = false, lostTribe = false;
    double x = 0, y = 0; // on the board picture, from its top-left corner
};

struct BoardMap {
    std::vector<BoardRegion> regions;
    std::vector<std::pair<std::string, std::string>> neighbours;
    double width = 0, height = 0;
    const BoardRegion* byId(const std::string& id) const
    {
        for (const BoardRegion& r : regions)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    bool adjacent(const std::string& a, const std::string& b) const
    {
        for (const auto& pair : neighbours)
            if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a))
                return true;
        return false;
    }
};

// The three-player board as the rules build it (kvboard's JSON) with the
// display's region points (the generated board definition).
BoardMap readBoard(int players = 3)
{
    const std::string count = std::to_string(players);
    BoardMap board;
    std::string json;
    EXPECT_EQ(testsupport::runCommand(quoted(KV_KVBOARD) + " " + count, &json), 0);
    const std::regex region("\\{\"id\": \"([a-z0-9]+)\", \"index\": ([0-9]+), \"terrain\": \"([a-z]+)\"[^}]*"
                            "\"lostTribe\": (true|false), \"edge\": (true|false)\\}");
    for (std::sregex_iterator it(json.begin(), json.end(), region), end; it != end; ++it) {
        BoardRegion r;
        r.id = (*it)[1];
        r.index = std::stoi((*it)[2]);
        r.land = (*it)[3] != "sea" && (*it)[3] != "lake";
        r.lostTribe = (*it)[4] == "true";
        r.edge = (*it)[5] == "true";
        board.regions.push_back(r);
    }
    const std::regex pair("\\[\"([a-z0-9]+)\", \"([a-z0-9]+)\"\\]");
    for (std::sregex_iterator it(json.begin(), json.end(), pair), end; it != end; ++it)
        board.neighbours.push_back({(*it)[1], (*it)[2]});
    const std::string generated = KV_GENERATED_RESOURCES_DIR;
    const std::string display =
        testsupport::readFile(generated + "/Kestrevale.bundle/BoardUI-kv-" + count + ".protoxml");
    const std::regex point("region_id=\"([a-z0-9]+)\"[^>]*><highlight_pos x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    for (std::sregex_iterator it(display.begin(), display.end(), point), end; it != end; ++it)
        for (BoardRegion& r : board.regions)
            if (r.id == (*it)[1]) {
                r.x = std::stod((*it)[2]);
                r.y = std::stod((*it)[3]);
            }
    std::string size;
    testsupport::runCommand("identify -format '%w %h' " + quoted(generated + "/board-kv-" + count + ".png"), &size);
    std::istringstream(size) >> board.width >> board.height;
    return board;
}

// Seat 0's turn and whether it is the active player, from the save.
struct SavedTurn {
    int turn = -1;
    int active = -1;
    bool humanActive = false;
    std::string text;
};

SavedTurn readSave(const std::string& file)
{
    SavedTurn saved;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return saved;
    // Waits read the save every few milliseconds while it mostly stays the
    // same: protoc decodes each version of it once.
    static std::map<std::string, std::pair<std::string, SavedTurn>> decoded;
    const std::string bytes = testsupport::readFile(file);
    auto known = decoded.find(file);
    if (known != decoded.end() && known->second.first == bytes)
        return known->second.second;
    testsupport::runCommand(std::string(KV_PROTOC) +
                                " --decode=pb.Game -I " KV_DM_PROTO_DIR " " KV_DM_PROTO_DIR "/gameObjects.proto < " +
                                quoted(file) + " 2>/dev/null",
                            &saved.text);
    std::smatch m;
    if (std::regex_search(saved.text, m, std::regex("\n  turn: ([0-9]+)")))
        saved.turn = std::stoi(m[1]);
    if (std::regex_search(saved.text, m, std::regex("\n  active_player_id: ([0-9]+)")))
        saved.active = std::stoi(m[1]);
    saved.humanActive = saved.active == 0;
    if (testsupport::readFile(file) == bytes) // not saved anew while protoc read it
        decoded[file] = {bytes, saved};
    return saved;
}

} // namespace

class SoloGameByClicks : public OfflineProgram {
protected:
    std::string folder() const { return _home.path() + "/Vornhale/kestrevale"; }
    std::string saveFile() const { return folder() + "/Solo_SavedGame.pbbin"; }

    // The window events the program has taken in so far (-1 before its first map).
    long inputs() { return testsupport::uiMapInputs(uiMap()); }

    // Waits until the program has taken in input past `inputsBefore` and its
    // UI map has stayed put for a number of the program's own turns since.
    bool waitSteady(long inputsBefore = -1)
    {
        return testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                return testsupport::uiMapSettled(map) && testsupport::uiMapInputs(map) > inputsBefore;
            },
            60s);
    }

    // The program on its main screen with its console on a free loopback port.
    void startWithConsole(std::unique_ptr<testsupport::ProgramUnderTest>& program)
    {
        ASSERT_TRUE(testsupport::haveCommand("socat"));
        _consolePort = testsupport::freeLoopbackPort();
        ASSERT_GT(_consolePort, 0);
        std::filesystem::create_directories(folder());
        testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" +
                                                   std::to_string(_consolePort) +
                                                   "</consolePort>\n</userDefaultRoot>\n");
        ASSERT_NO_FATAL_FAILURE(startX());
        program = start("console");
        ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    }

    // Through the console: the next game ends after maxTurn turns and deals from the seed.
    void setEngine(int maxTurn, int seed)
    {
        const std::string turns = std::to_string(maxTurn), dealt = std::to_string(seed);
        std::string engine;
        testsupport::runCommand("printf 'engine maxTurn " + turns + "\\nengine seed " + dealt +
                                    "\\nengine\\n' | socat -t 2 - TCP:127.0.0.1:" + std::to_string(_consolePort) +
                                    " | tr -d '\\000'",
                                &engine);
        ASSERT_NE(engine.find("maxTurn: " + turns + ", seed: " + dealt), std::string::npos) << engine;
    }

    // A board point in the window, through the map's picture as the UI map shows it.
    bool onScreen(const BoardRegion& region, const BoardMap& board, Rect* point)
    {
        const std::string map = uiMap();
        const std::vector<Rect> pictures = nodesNamed(map, "mapBoard");
        const std::vector<Rect> frames = nodesNamed(map, "mapContainer");
        if (pictures.empty() || frames.empty() || board.width <= 0 || board.height <= 0)
            return false;
        const Rect& p = pictures[0];
        const Rect& f = frames[0];
        point->x = p.x + region.x * p.w / board.width;
        point->y = p.y + region.y * p.h / board.height;
        // Clear of the frame's edges, where docks and bars may lie over the map.
        return point->x > f.x + 40 && point->x < f.x + f.w - 40 && point->y > f.y + 40 && point->y < f.y + f.h - 40;
    }

    void drag(double fromX, double fromY, double toX, double toY)
    {
        const std::string id = window();
        auto at = [&](double x, double y) { return " " + std::to_string(int(x)) + " " + std::to_string(int(y)); };
        std::string command = "xdotool mousemove --window " + id + at(fromX, fromY) + " mousedown 1";
        for (int step = 1; step <= 12; ++step)
            command += " sleep 0.05 mousemove --window " + id +
                       at(fromX + (toX - fromX) * step / 12, fromY + (toY - fromY) * step / 12);
        command += " sleep 0.3 mouseup 1";
        ASSERT_EQ(onX(command), 0) << command;
    }

    // A region for the person's stack: with nothing taken yet an edge region
    // of land without a lost tribe; later a land neighbour of a region taken.
    const BoardRegion* target(const BoardMap& board, const std::set<std::string>& taken, Rect* point)
    {
        for (const BoardRegion& r : board.regions) {
            if (!r.land || r.lostTribe || taken.count(r.id))
                continue;
            bool reachable = taken.empty() && r.edge;
            for (const std::string& mine : taken)
                reachable = reachable || board.adjacent(mine, r.id);
            if (reachable && onScreen(r, board, point))
                return &r;
        }
        return nullptr;
    }

    // Presses the key until the effect shows, each press once the program
    // has taken it in and its screen has settled.
    bool keyUntil(const std::string& name, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 12; ++attempt) {
            const long before = inputs();
            key(name);
            if (!waitSteady(before))
                return false;
            if (effect())
                return true;
        }
        return false;
    }

    // The end-of-game screen's logged outcome ("seat S score N rank R;" by rank).
    std::string soloOutcome() const
    {
        const std::string log = testsupport::readFile(logFile());
        const std::size_t at = log.rfind("EndOfGameScreen: outcome");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }

    // Seat 0, the person, ranked first and nobody beside it.
    static bool personWonAlone(const std::string& outcome)
    {
        const std::regex result(" seat (-?[0-9]+) score -?[0-9]+ rank ([0-9]+);");
        std::vector<std::pair<int, int>> seats; // seat, rank
        for (std::sregex_iterator it(outcome.begin(), outcome.end(), result), end; it != end; ++it)
            seats.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
        return seats.size() >= 2 && seats[0].first == 0 && seats[0].second == 1 && seats[1].second != 1;
    }

    // From the set-up, into the game and through it by clicks to its final
    // scores: the person picks and ends each turn without a conquest, the
    // computer players conquer, and the falling banners are skipped.
    void playToTheFinalScores()
    {
        ASSERT_TRUE(navigate("playButton", "mapBoard")) << uiMap();
        testsupport::ProgressWatch progress("the end of the game", 5min);
        while (nodesNamed(uiMap(), "finalTitle").empty()) {
            const SavedTurn saved = readSave(saveFile());
            ASSERT_TRUE(progress.moving("turn " + std::to_string(saved.turn) + ", player " +
                                        std::to_string(saved.active) + " to act"))
                << progress.report() << "\n"
                << uiMap();
            const std::string map = uiMap();
            if (!clickShown(map, "confirmSelectionButton") && !clickShown(map, "plainChoice_0") &&
                !clickShown(map, "skipAnimationButton") && saved.humanActive)
                clickShown(map, "finishCurrentStateButton");
            std::this_thread::sleep_for(500ms); // the pace of the clicks, not a wait for an event
        }
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                if (nodesNamed(map, "skipButton").empty())
                    return true;
                clickShown(map, "skipButton");
                return false;
            },
            120s))
            << uiMap();
    }

    void clickIfShown(const std::string& name)
    {
        if (!nodesNamed(uiMap(), name).empty())
            click(name);
    }

    // Screens in the order their landmark first showed in the UI map.
    void noteScreens(std::vector<std::string>& order)
    {
        const std::string map = uiMap();
        for (const char* landmark :
             {"tutorialButton", "soloButton", "disabledBanner_Blue", "mapBoard", "finalTitle", "panelHost"})
            if (!nodesNamed(map, landmark).empty() && std::find(order.begin(), order.end(), landmark) == order.end())
                order.push_back(landmark);
    }

    int _consolePort = 0;
};

TEST_F(SoloGameByClicks, AWholeSoloGameIsPlayedByClicksToTheLeaderboardsAndEscapeQuits)
{
    ASSERT_TRUE(testsupport::haveCommand("identify"));
    const BoardMap board = readBoard();
    ASSERT_GE(board.regions.size(), 20u);
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(startWithConsole(program));
    std::vector<std::string> screens;
    noteScreens(screens);
    // Two of the person's turns prove the game carries a conquest into the next turn.
    const int turns = 2;
    const std::string maxTurn = std::to_string(turns);
    ASSERT_NO_FATAL_FAILURE(setEngine(turns, 5));

    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    noteScreens(screens);
    ASSERT_TRUE(navigate("soloButton", "disabledBanner_Blue")) << uiMap();
    noteScreens(screens);
    ASSERT_TRUE(clickUntil("disabledBanner_Yellow", 0, [&] {
        return nodesNamed(uiMap(), "disabledBanner_Yellow").empty();
    })) << "seat 3 never took a computer player";
    ASSERT_TRUE(navigate("playButton", "mapBoard")) << uiMap();
    noteScreens(screens);

    std::map<int, std::string> taken; // turn -> region the first stack went to
    std::set<std::string> tried;      // every region a stack went to
    // One stack a turn proves the conquest; the full-length run places a few.
    const int stacksPerTurn = testsupport::fullLength() ? 4 : 1;
    std::string firstConquestSave;
    // The game moves on as long as the turn, the player to act or the person's
    // stacks change; a machine under load only slows that down.
    testsupport::ProgressWatch progress("the end of the game", 5min);
    while (nodesNamed(uiMap(), "finalTitle").empty()) {
        const SavedTurn saved = readSave(saveFile());
        ASSERT_TRUE(progress.moving("turn " + std::to_string(saved.turn) + " of " + maxTurn + ", player " +
                                    std::to_string(saved.active) + " to act, " + std::to_string(tried.size()) +
                                    " stacks placed"))
            << progress.report() << "\n"
            << uiMap();
        if (saved.humanActive && !taken.count(saved.turn)) {
            if (saved.turn == 2)
                firstConquestSave = saved.text;
            ASSERT_TRUE(waitSteady());
            if (!nodesNamed(uiMap(), "confirmSelectionButton").empty()) {
                ASSERT_TRUE(clickUntil("confirmSelectionButton", 0,
                                       [&] { return nodesNamed(uiMap(), "comboInspectionPanel").empty(); }));
                ASSERT_TRUE(waitSteady());
            }
            // A few stacks, each to another region, as far as the hand goes.
            for (int stack = 0; stack < stacksPerTurn; ++stack) {
                Rect point, hand;
                const BoardRegion* region = target(board, tried, &point);
                if (!region)
                    break;
                // The person's hand: the bar in the main dock (the opponents' docks have bars too).
                ASSERT_TRUE(testsupport::waitFor(
                    [&] {
                        const std::string map = uiMap();
                        const std::vector<Rect> docks = nodesNamed(map, "largePlayerDock");
                        for (const Rect& bar : nodesNamed(map, "tokensContainer"))
                            if (!docks.empty() && bar.x >= docks[0].x && bar.y >= docks[0].y &&
                                bar.x + bar.w <= docks[0].x + docks[0].w && bar.y + bar.h <= docks[0].y + docks[0].h) {
                                hand = bar;
                                return true;
                            }
                        return false;
                    },
                    120s))
                    << uiMap();
                const long inputsBefore = inputs();
                drag(hand.x + hand.w / 2, hand.y + hand.h / 2, point.x, point.y);
                tried.insert(region->id);
                if (stack == 0)
                    taken[saved.turn] = region->id;
                ASSERT_TRUE(waitSteady(inputsBefore)) << "the drop never settled:\n" << uiMap();
            }
            continue;
        }
        // These buttons come and go with the animations: each is clicked where
        // this map shows it, or left for the next pass.
        const std::string map = uiMap();
        if (!clickShown(map, "plainChoice_0") && !clickShown(map, "skipAnimationButton") && saved.humanActive &&
            taken.count(saved.turn))
            clickShown(map, "finishCurrentStateButton");
        std::this_thread::sleep_for(500ms); // the pace of the clicks, not a wait for an event
    }
    noteScreens(screens);
    ASSERT_EQ(taken.size(), size_t(turns)) << "both of the person's turns";

    // The save of the second turn shows the first turn's conquest.
    ASSERT_FALSE(firstConquestSave.empty());
    const BoardRegion* first = board.byId(taken[1]);
    ASSERT_NE(first, nullptr);
    const std::multiset<int> mine = testsupport::tokenTypes(testsupport::playerBlock(firstConquestSave, 0));
    const std::multiset<int> there = testsupport::regionTokenTypes(firstConquestSave)[first->index];
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(std::any_of(there.begin(), there.end(), [&](int t) { return mine.count(t) > 0; }))
        << "no token of the person's race in " << first->id << "\n"
        << firstConquestSave;

    // The banners are skipped; a person who won is asked for a name, which
    // goes into the solo leaderboard that the end-of-game screen then opens.
    const std::string board3 = folder() + "/kv-Solo-3Players.leaderboard";
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = uiMap();
            if (!nodesNamed(map, "rightButton").empty() || nodesNamed(map, "skipButton").empty())
                return true;
            click("skipButton");
            return false;
        },
        120s))
        << uiMap();
    // The box comes with the scores when the person won alone; the logged
    // outcome says whether that is so.
    ASSERT_TRUE(waitForNode("finalTitle")) << uiMap();
    const std::string outcome = soloOutcome();
    ASSERT_FALSE(outcome.empty()) << testsupport::readFile(logFile());
    const bool asked = personWonAlone(outcome);
    if (asked) {
        ASSERT_TRUE(waitForNode("rightButton")) << outcome << "\n" << uiMap();
    }
    EXPECT_FALSE(std::filesystem::exists(saveFile())) << "a finished game leaves no save";
    if (asked) {
        ASSERT_TRUE(clickUntil("rightButton", 0, [&] { return nodesNamed(uiMap(), "rightButton").empty(); }));
        ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(board3); }, 60s));
        std::string scores;
        testsupport::runCommand(std::string(KV_PROTOC) +
                                    " --decode=com.vornhale.Leaderboard -I " KV_VRN_PROTO_DIR " " KV_VRN_PROTO_DIR
                                    "/leaderboard.proto < " +
                                    quoted(board3),
                                &scores);
        EXPECT_NE(scores.find("score: "), std::string::npos) << scores;
        ASSERT_TRUE(navigate("leaderboardButton", "rankingLabel")) << uiMap();
        noteScreens(screens);
        EXPECT_GT(screenshotColours("leaderboard"), 50);
        EXPECT_EQ(nodesNamed(uiMap(), "rankingLabel").size(), 1u) << uiMap();
        ASSERT_TRUE(navigate("backButton", "leaderboardButton")) << uiMap();
    } else {
        // A computer player won: no name is asked and nothing is recorded;
        // the leaderboards are reached from the main screen instead.
        EXPECT_FALSE(std::filesystem::exists(board3));
        EXPECT_TRUE(nodesNamed(uiMap(), "leaderboardButton").empty()) << uiMap();
        ASSERT_TRUE(keyUntil("Escape", [&] { return !nodesNamed(uiMap(), "leaderboardsButton").empty(); })) << uiMap();
        ASSERT_TRUE(navigate("leaderboardsButton", "soloButton")) << uiMap();
        noteScreens(screens);
        ASSERT_TRUE(navigate("soloButton", "emptyLeaderboardPanel")) << uiMap();
        EXPECT_GT(screenshotColours("leaderboard"), 50);
        EXPECT_TRUE(nodesNamed(uiMap(), "rankingLabel").empty()) << uiMap();
        ASSERT_TRUE(navigate("backButton", "otherButton")) << "back shows the menu";
    }
    const std::vector<std::string> expected = {"tutorialButton", "soloButton", "disabledBanner_Blue",
                                               "mapBoard",       "finalTitle", "panelHost"};
    EXPECT_EQ(screens, expected);
    int code = -1;
    for (int attempt = 0; attempt < 12 && code == -1; ++attempt) {
        key("Escape");
        code = program->waitUpTo(10s);
    }
    EXPECT_EQ(code, 0);
}

// A solo game the person loses writes no score (only a winner on this device
// does) and its final scores offer no way to the leaderboards; the screen's
// Main menu button leads to the main screen, from where the empty table says
// so in words that fit an empty table after a finished game.
TEST_F(SoloGameByClicks, ALostGameLeavesItsTableEmptyWithWordsThatSayWhyAndTheMainMenuIsOneClickAway)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(startWithConsole(program));
    ASSERT_NO_FATAL_FAILURE(setEngine(1, 5));
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "disabledBanner_Blue")) << uiMap();
    ASSERT_TRUE(clickUntil("disabledBanner_Yellow", 0, [&] {
        return nodesNamed(uiMap(), "disabledBanner_Yellow").empty();
    })) << "seat 3 never took a computer player";
    ASSERT_NO_FATAL_FAILURE(playToTheFinalScores());
    ASSERT_TRUE(waitForNode("mainMenuButton")) << uiMap();
    const std::string outcome = soloOutcome();
    ASSERT_FALSE(outcome.empty()) << testsupport::readFile(logFile());
    ASSERT_FALSE(personWonAlone(outcome)) << "the person was to lose: " << outcome;
    EXPECT_FALSE(std::filesystem::exists(folder() + "/kv-Solo-3Players.leaderboard"));
    EXPECT_TRUE(nodesNamed(uiMap(), "leaderboardButton").empty()) << "no score stored, no way to the leaderboards\n"
                                                                  << uiMap();

    ASSERT_TRUE(navigate("mainMenuButton", "tutorialButton")) << uiMap();
    ASSERT_TRUE(navigate("leaderboardsButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "emptyLeaderboardLabel")) << uiMap();
    const std::string table = uiMap();
    EXPECT_NE(table.find("{\"text\":\"No scores yet. Win a game on this device to write the first one.\""),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find("Finish a game"), std::string::npos) << "a game was just finished\n" << table;
    int code = -1;
    for (int attempt = 0; attempt < 12 && code == -1; ++attempt) {
        key("Escape");
        code = program->waitUpTo(10s);
    }
    EXPECT_EQ(code, 0);
}

// A long name typed into a seat: the field stops at 64 letters and says
// nothing of the letters it drops; on the final banner the name that does
// not fit shows from its start, cut at the banner's right edge only.
TEST_F(SoloGameByClicks, ALongNameStopsAt64LettersSilentlyAndShowsFromItsStartOnTheFinalBanner)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(startWithConsole(program));
    ASSERT_NO_FATAL_FAILURE(setEngine(1, 5));
    ASSERT_TRUE(navigate("playButton", "soloButton")) << uiMap();
    ASSERT_TRUE(navigate("soloButton", "playerName_EditBoxLabel")) << uiMap();
    ASSERT_TRUE(clickUntil("playerName_EditBoxLabel", 0, [&] { return !nodesNamed(uiMap(), "textInputPage").empty(); }))
        << uiMap();
    // One word: the seat's name taken away, then 64 letters, then 6 more.
    long before = inputs();
    ASSERT_EQ(onX("xdotool windowfocus --sync " + window() +
                  " key --delay 40 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                  "BackSpace BackSpace"),
              0);
    ASSERT_TRUE(testsupport::waitFor([&] { return inputs() >= before + 16; }, 120s));
    // The words the window shows once it has taken the letters in.
    auto wordsAfterTyping = [&](int letters) {
        const long typedFrom = inputs();
        EXPECT_EQ(onX("xdotool windowfocus --sync " + window() + " type --delay 40 " + std::string(letters, 'W')), 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return inputs() >= typedFrom + letters; }, 120s));
        EXPECT_TRUE(waitSteady());
        std::vector<std::string> words;
        const std::string map = uiMap();
        const std::regex text("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\"");
        for (std::sregex_iterator it(map.begin(), map.end(), text), end; it != end; ++it)
            words.push_back((*it)[1]);
        std::sort(words.begin(), words.end());
        return words;
    };
    const std::vector<std::string> full = wordsAfterTyping(64);
    EXPECT_EQ(wordsAfterTyping(6), full) << "the dropped letters changed the words shown\n" << uiMap();
    key("Return");
    const std::string name(64, 'W');
    ASSERT_TRUE(testsupport::waitFor([&] { return setting("SoloGameSetupScreen_PlayerName_1") == name; }, 60s))
        << setting("SoloGameSetupScreen_PlayerName_1");

    ASSERT_NO_FATAL_FAILURE(playToTheFinalScores());
    // The banner's name label, where the map shows it.
    Rect label;
    ASSERT_TRUE(settledLabel(name, &label)) << uiMap();
    // The label's box cut out of the window's picture, its ink (dark on the
    // light pennants of two players) trimmed.
    const std::string shot = _home.file("banner.png");
    ASSERT_EQ(onX(testsupport::kImport + " -window " + window() + " " + shot), 0);
    const std::string box = std::to_string(int(label.w)) + "x" + std::to_string(int(label.h)) + "+" +
                            std::to_string(int(label.x)) + "+" + std::to_string(int(label.y));
    std::string trimmed;
    ASSERT_EQ(testsupport::runCommand("convert " + shot + " -crop " + box +
                                          " +repage -colorspace gray -negate -threshold 60% -format '%@' info:",
                                      &trimmed),
              0);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(trimmed.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << trimmed;
    EXPECT_LE(x, 2) << "the name does not start at the banner's left edge: " << trimmed;
    EXPECT_GE(x + w, int(label.w) - 2) << "the name stops short of the banner's right edge: " << trimmed;
    EXPECT_EQ(program->stop(), 0);
}

// ---------------------------------------------------------------- a solo turn by keys alone

// The attacks other seats made on a seat, from the game's statistics (one
// player_statistics block per seat in seat order, each listing its attacks
// by defending seat).
int attacksOnSeat(const std::string& decoded, int defender)
{
    const std::string open = "player_statistics {";
    int seat = 0, total = 0;
    for (std::size_t at = decoded.find(open); at != std::string::npos; at = decoded.find(open, at + 1), ++seat) {
        // The block ends where its braces balance.
        std::size_t end = at + open.size();
        for (int depth = 1; end < decoded.size() && depth > 0; ++end)
            depth += decoded[end] == '{' ? 1 : decoded[end] == '}' ? -1 : 0;
        const std::string block = decoded.substr(at, end - at);
        const std::regex attack("nb_attacks_per_player: ([0-9]+)");
        int index = 0;
        for (std::sregex_iterator it(block.begin(), block.end(), attack), stop; it != stop; ++it, ++index)
            if (index == defender && seat != defender)
                total += std::stoi((*it)[1]);
    }
    return total;
}

int playersIn(const std::string& save)
{
    int players = 0;
    for (size_t at = save.find("\n  players {\n"); at != std::string::npos; at = save.find("\n  players {\n", at + 1))
        ++players;
    return players;
}

class SoloTurnByKeys : public SoloGameByClicks {
protected:
    // How long a focus that stays put is taken as where the keys left it
    // when its screen goes on moving (a bound: the screen normally tells).
    static constexpr std::chrono::milliseconds kFocusSteady{1500};

    static std::string focusedIn(const std::string& map)
    {
        std::smatch m;
        return std::regex_search(map, m, std::regex("\"focused\":\"([^\"]*)\"")) ? m[1].str() : std::string();
    }

    std::string focusedNow() { return focusedIn(uiMap()); }

    static bool still(const std::string& map)
    {
        return testsupport::uiMapSettled(map) || testsupport::uiMapStillButFocus(map);
    }

    // Presses the key and waits, bounded, for what it does, as a person
    // looks before the next key: the program has taken it in (a key is two
    // window events, and the first to arrive may still be the release of the
    // key before), then the focus has moved or nothing on the screen moves
    // but the focus's pulse (or, on a screen that goes on moving, the focus
    // stayed put for a while). A key that came before the screen took keys
    // did nothing: the callers look at the screen again rather than count
    // keys.
    void press(const std::string& name)
    {
        const std::string focused = focusedNow();
        const long before = inputs();
        key(name);
        const bool arrived = testsupport::waitFor([&] { return inputs() >= before + 2; }, 60s);
        EXPECT_TRUE(arrived) << name << " never arrived";
        if (!arrived)
            return;
        const auto taken = std::chrono::steady_clock::now();
        testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                return focusedIn(map) != focused || still(map) ||
                       std::chrono::steady_clock::now() - taken >= kFocusSteady;
            },
            10s);
    }

    // Nothing on the screen moves but the focus's pulse (a focused control
    // pulses endlessly, so its screen never settles), or its focus has
    // stayed put for a while on a screen that goes on moving. The keys sent
    // were all taken in, so only a focus that moves after it was read could
    // mislead.
    void waitFocusSteady()
    {
        std::string focused = focusedNow();
        auto since = std::chrono::steady_clock::now();
        testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                if (still(map))
                    return true;
                if (focusedIn(map) != focused) {
                    focused = focusedIn(map);
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= kFocusSteady;
            },
            20s);
    }

    // Presses Return on the turn's button until `passed` (the save shows the
    // turn passed). The step after the conquest (the redeploy) asks for the
    // button again: once the screen settles with it back, the key taken in
    // and the turn not passed. A loaded machine is slow to save: it looks
    // before pressing again, which would play the next turn.
    bool endTheTurnByKeys(const std::function<bool()>& passed)
    {
        return testsupport::waitFor(
            [&] {
                if (passed())
                    return true;
                if (nodesNamed(uiMap(), "finishCurrentStateButton").empty() || !seek("finishCurrentStateButton"))
                    return false;
                const long before = inputs();
                press("Return");
                const auto askedAgain = [&] {
                    const std::string map = uiMap();
                    return testsupport::uiMapSettled(map) && testsupport::uiMapInputs(map) >= before + 2 &&
                           !nodesNamed(map, "finishCurrentStateButton").empty();
                };
                return testsupport::waitFor([&] { return passed() || askedAgain(); }, 30s) && passed();
            },
            300s);
    }

    // Presses Tab, then the arrows, until the focus is on what is wanted, and
    // stays there once the screen has settled (a key taken late would move
    // it after it was read, and Return would then press something else).
    bool seek(const std::function<bool(const std::string&)>& wanted, std::string* found = nullptr)
    {
        for (const char* name : {"Tab", "Down", "Right", "Up", "Left"})
            for (int step = 0; step < 40; ++step) {
                // A screen that does not settle soon (a long animation) is taken as it is.
                const bool there = wanted(focusedNow());
                if (there)
                    waitFocusSteady();
                if (there && wanted(focusedNow())) {
                    if (found)
                        *found = focusedNow();
                    return true;
                }
                press(name);
            }
        return false;
    }

    bool seek(const std::string& name)
    {
        return seek([&](const std::string& focused) { return focused == name; });
    }

    // Moves the focus to the button and presses Return until the effect
    // shows: Return again only once the screen has settled without it, with
    // the button still there (a Return taken late must not press twice).
    bool activate(const std::string& button, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt > 0 && effect())
                return true;
            if (!seek(button))
                return effect();
            const long before = inputs();
            press("Return");
            if (testsupport::waitFor(effect, 20s) || (waitSteady(before + 1) && testsupport::waitFor(effect, 10s)))
                return true;
        }
        return false;
    }

    // What the focus steps through now: Tab once round the whole cycle.
    std::set<std::string> focusCycle()
    {
        std::set<std::string> seen;
        std::string first;
        for (int step = 0; step < 80; ++step) {
            press("Tab");
            const std::string map = uiMap();
            // A stop is its name where it stands: two docks both hold an "avatarPortrait".
            std::smatch path;
            std::regex_search(map, path, std::regex("\"focusedIn\":\\[[^\\]]*\\]"));
            const std::string focused = focusedIn(map), stop = focused + " in " + path.str();
            if (!first.empty() && stop == first)
                break;
            if (first.empty())
                first = stop;
            seen.insert(focused);
        }
        return seen;
    }

    // The picker has closed on the combo taken (not just hidden to show the map, "Back to combos").
    bool comboTaken()
    {
        const std::string map = uiMap();
        return nodesNamed(map, "comboInspectionPanel").empty() && nodesNamed(map, "hideMapButton").empty();
    }

    // Waits until the map has settled with the turn's buttons back (no
    // animation left to skip): the rules have played out what was asked.
    bool waitForButtons()
    {
        return testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                return testsupport::uiMapSettled(map) && nodesNamed(map, "skipAnimationButton").empty() &&
                       !nodesNamed(map, "finishCurrentStateButton").empty();
            },
            60s);
    }

    // The program started on the main menu and led by keys to the solo set-up.
    void openSoloSetUpByKeys(std::unique_ptr<testsupport::ProgramUnderTest>& program)
    {
        ASSERT_NO_FATAL_FAILURE(startX());
        program = start("");
        ASSERT_TRUE(waitForNode("playButton")) << uiMap();
        ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "soloButton").empty(); })) << uiMap();
        ASSERT_TRUE(activate("soloButton", [&] { return !nodesNamed(uiMap(), "disabledBanner_Blue").empty(); }))
            << uiMap();
    }

    // From there by keys into the game, to the person's first turn; `start`
    // is the save written as the turn came to the person.
    void startSoloTurnByKeys(std::unique_ptr<testsupport::ProgramUnderTest>& program, SavedTurn& start)
    {
        ASSERT_NO_FATAL_FAILURE(openSoloSetUpByKeys(program));
        ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "mapBoard").empty(); })) << uiMap();
        // The person's turn opens on the picker: its button takes the combo.
        ASSERT_TRUE(waitForNode("confirmSelectionButton", nullptr, 0, 300s)) << uiMap();
        ASSERT_TRUE(waitSteady());
        // The save shows the board as it stands.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                start = readSave(saveFile());
                return start.humanActive && playersIn(start.text) >= 2;
            },
            60s))
            << start.text;
    }
};

// A region's stand-in on the map, as the focus names it.
const std::string kRegionTarget = "FocusableNode:mapTarget:";

bool isRegionTarget(const std::string& focused)
{
    return focused.rfind(kRegionTarget, 0) == 0 && focused.find(':', kRegionTarget.size()) == std::string::npos;
}

// Land that holds no token at all in the save (no lost tribe, mountain or
// other player): any hand takes it for the fewest tokens, without the die.
std::set<std::string> bareLand(const std::string& save, const BoardMap& board)
{
    const auto tokens = testsupport::regionTokenTypes(save);
    std::set<std::string> bare;
    for (const BoardRegion& r : board.regions) {
        const auto there = tokens.find(r.index);
        if (r.land && (there == tokens.end() || there->second.empty()))
            bare.insert(r.id);
    }
    return bare;
}

TEST_F(SoloTurnByKeys, FromTheMainMenuASoloTurnConquersTwoRegionsAndIsSavedByKeysAlone)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    SavedTurn start;
    ASSERT_NO_FATAL_FAILURE(startSoloTurnByKeys(program, start));
    const int firstTurn = std::max(1, start.turn);
    const BoardMap startBoard = readBoard(playersIn(start.text));
    const std::set<std::string> bare = bareLand(start.text, startBoard);
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    ASSERT_TRUE(waitSteady());

    // Two regions of bare land, the second next to the first, each focused
    // on the map and taken with Return; a conquest counts once the region is
    // no longer offered and, after the first, the map still offers others
    // (a conquest that needed the die would have ended the conquests).
    std::vector<std::string> conquered;
    auto regionOf = [](const std::string& target) { return target.substr(kRegionTarget.size()); };
    auto wanted = [&](const std::string& focused) {
        if (!isRegionTarget(focused) || !bare.count(regionOf(focused)) ||
            std::find(conquered.begin(), conquered.end(), focused) != conquered.end())
            return false;
        if (!conquered.empty())
            return startBoard.adjacent(regionOf(conquered[0]), regionOf(focused));
        return std::any_of(bare.begin(), bare.end(), [&](const std::string& next) {
            return next != regionOf(focused) && startBoard.adjacent(next, regionOf(focused));
        });
    };
    for (int region = 0; region < 2; ++region) {
        std::string target;
        ASSERT_TRUE(seek(wanted, &target)) << "no bare region took the focus; last focused: " << focusedNow() << "\n"
                                           << uiMap();
        // The focused region is in the map's view: its ring lies inside the map's frame.
        Rect frame, ring;
        ASSERT_TRUE(waitForNode("mapContainer", &frame));
        ASSERT_TRUE(waitForNode("mapFocusRing", &ring)) << uiMap();
        EXPECT_TRUE(ring.x >= frame.x - 4 && ring.y >= frame.y - 4 && ring.x + ring.w <= frame.x + frame.w + 4 &&
                    ring.y + ring.h <= frame.y + frame.h + 4)
            << target << " stands outside the map's view";
        // A loaded machine may settle the map before the rules have taken the
        // press up, or drop a press that came during an animation: the region
        // is looked for again, and pressed again only while it is offered.
        std::set<std::string> offered;
        bool took = false;
        for (int attempt = 0; attempt < 3 && !took; ++attempt) {
            if (attempt > 0 && !seek([&](const std::string& focused) { return focused == target; })) {
                took = true;
                offered = focusCycle();
                break;
            }
            press("Return");
            ASSERT_TRUE(waitSteady()) << "the conquest never settled:\n" << uiMap();
            ASSERT_TRUE(waitForButtons()) << "the conquest never played out:\n" << uiMap();
            offered = focusCycle();
            took = offered.count(target) == 0;
        }
        EXPECT_TRUE(took) << target << " is still offered: the conquest did not take";
        if (region == 0) {
            EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), isRegionTarget))
                << "no region offered after the first conquest";
        }
        conquered.push_back(target);
    }

    // Then the turn ends through its button (once more when the redeploy
    // asks for it); the save written once the turn has passed is read.
    SavedTurn saved;
    auto passed = [&] {
        saved = readSave(saveFile());
        return saved.turn > firstTurn || (saved.active >= 0 && !saved.humanActive);
    };
    ASSERT_TRUE(endTheTurnByKeys(passed)) << "the turn never passed; save: " << saved.text.substr(0, 400) << "\n"
                                          << uiMap();
    // While the computer players move, nothing on the map holds the focus or shows its ring.
    EXPECT_TRUE(nodesNamed(uiMap(), "mapFocusRing").empty()) << uiMap();
    EXPECT_NE(focusedNow().rfind(kRegionTarget, 0), 0u) << focusedNow();

    // The save shows the person's race in both regions taken.
    const int players = playersIn(saved.text);
    ASSERT_GE(players, 2) << saved.text;
    const BoardMap board = readBoard(players);
    const std::multiset<int> mine = testsupport::tokenTypes(testsupport::playerBlock(saved.text, 0));
    ASSERT_FALSE(mine.empty()) << saved.text;
    const auto regions = testsupport::regionTokenTypes(saved.text);
    int held = 0;
    for (const std::string& target : conquered) {
        const BoardRegion* region = board.byId(target.substr(kRegionTarget.size()));
        ASSERT_NE(region, nullptr) << target;
        const auto there = regions.find(region->index);
        if (there != regions.end() &&
            std::any_of(there->second.begin(), there->second.end(), [&](int t) { return mine.count(t) > 0; }))
            ++held;
    }
    // The rules play the computer players' turns before the save is written:
    // a region they took back counts among their attacks on the person's
    // seat (who held no region before this first turn).
    const int retaken = attacksOnSeat(saved.text, 0);
    EXPECT_GE(held + retaken, 2) << "tokens of the person's race in " << conquered[0] << " and " << conquered[1] << ", "
                                 << retaken << " attacks on the person\n"
                                 << saved.text;
    EXPECT_EQ(program->stop(), 0);
}

// ---------------------------------------------------------------- a whole solo game by keys alone

namespace {

// Keys alone through a solo game of three players and three turns: a conquest
// on the first, a decline on the second, a new combo and a conquest on the
// third, to the end-of-game screen (./test stops at the third turn's picker;
// the full length, `ctest -L long`, plays to the end). After each step that takes the focused
// control away (a seat added, a combo picked, a dialog answered) the focus is
// on a visible control and Tab moves it; on the turn after the decline the
// picker takes every key and nothing on the map shows a ring behind it.
class SoloGameByKeys : public SoloTurnByKeys {
protected:
    // The focus ring the map shows (a control's or the map's), when it shows one.
    bool ringShown(Rect* out = nullptr)
    {
        const std::string map = uiMap();
        for (const char* name : {"focusRing", "mapFocusRing"}) {
            const std::vector<Rect> rings = nodesNamed(map, name);
            if (!rings.empty()) {
                if (out)
                    *out = rings.front();
                return true;
            }
        }
        return false;
    }

    // The focus is on a control shown inside the window, and Tab takes it elsewhere.
    void expectVisibleFocusThatTabMoves(const std::string& after)
    {
        SCOPED_TRACE(after);
        Rect ring, window, moved;
        ASSERT_TRUE(waitForNode("safeArea", &window));
        ASSERT_TRUE(waitSteady());
        EXPECT_FALSE(focusedNow().empty()) << "no focus\n" << uiMap();
        ASSERT_TRUE(ringShown(&ring)) << "no focus ring\n" << uiMap();
        EXPECT_TRUE(ring.w > 0 && ring.h > 0 && ring.x >= window.x - 4 && ring.y >= window.y - 4 &&
                    ring.x + ring.w <= window.x + window.w + 4 && ring.y + ring.h <= window.y + window.h + 4)
            << "the ring stands outside the window\n"
            << uiMap();
        // A Tab the screen did not take yet is pressed again once it has settled without moving anything.
        EXPECT_TRUE(keyUntil("Tab", [&] { return ringShown(&moved) && (moved.x != ring.x || moved.y != ring.y); }))
            << "Tab did not move the focus\n"
            << uiMap();
        ASSERT_TRUE(ringShown()) << "Tab lost the focus\n" << uiMap();
    }

    // The map's targets now, walked from one of them with Shift+Tab to the
    // first and from it again with Tab to the last (past either end the focus
    // leaves the map); each key is waited for until the focus has moved.
    std::set<std::string> mapTargets()
    {
        std::set<std::string> seen;
        const auto onMap = [](const std::string& focused) { return focused.rfind(kRegionTarget, 0) == 0; };
        std::string from;
        if (!seek(onMap, &from))
            return seen;
        for (const char* key : {"shift+Tab", "Tab"}) {
            std::string at;
            if (!seek([&](const std::string& focused) { return focused == from; }, &at))
                break;
            for (int step = 0; step < 80 && onMap(at); ++step) {
                seen.insert(at);
                press(key);
                testsupport::waitFor([&] { return focusedNow() != at; }, 10s);
                at = focusedNow();
            }
        }
        return seen;
    }

    // Takes a region of bare land offered on the map with Return: true once
    // it is no longer offered (a loaded machine may drop a press during an
    // animation: the region is looked for and pressed again while offered);
    // `taken` names the region.
    bool conquerBareRegion(const std::set<std::string>& bare, std::string* taken = nullptr)
    {
        auto wanted = [&](const std::string& focused) {
            return isRegionTarget(focused) && bare.count(focused.substr(kRegionTarget.size())) > 0;
        };
        std::string target;
        if (!seek(wanted, &target))
            return false;
        if (taken)
            *taken = target.substr(kRegionTarget.size());
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && !seek([&](const std::string& focused) { return focused == target; }))
                return true;
            press("Return");
            if (!waitSteady() || !waitForButtons())
                return false;
            if (focusCycle().count(target) == 0)
                return true;
        }
        return false;
    }

    // Presses the turn's button (again when the redeploy asks) until the save shows the turn passed.
    bool endTurn(int turn)
    {
        return endTheTurnByKeys([&] {
            const SavedTurn saved = readSave(saveFile());
            return saved.turn > turn || (saved.active >= 0 && !saved.humanActive);
        });
    }

    // Waits for the person's turn after `turn` (the save written as it came),
    // with the picker open on it when a combo is to be picked, else the turn's buttons.
    SavedTurn waitForOwnTurnAfter(int turn, bool picking)
    {
        SavedTurn saved;
        testsupport::waitFor(
            [&] {
                saved = readSave(saveFile());
                const std::string map = uiMap();
                return saved.humanActive && saved.turn > turn &&
                       !nodesNamed(map, picking ? "confirmSelectionButton" : "declineButton").empty();
            },
            300s);
        EXPECT_TRUE(waitSteady());
        return saved;
    }

    // The computer players' turns after the person's hurried by Skip, as a
    // player in a hurry does by keys: their turns open with the focus on
    // Skip, and Return there while something plays, pressed as they begin
    // (long before their turns could play out), hurries them on to the
    // person's next turn, which they reach in the same state. Without the
    // focus on Skip they play on at their pace.
    void skipTheComputerPlayersByKeys()
    {
        const auto onSkip = [&] {
            const std::string map = uiMap();
            return focusedIn(map) == "skipAnimationButton" && !nodesNamed(map, "skipAnimationButton").empty() &&
                   !testsupport::uiMapSettled(map);
        };
        if (testsupport::waitFor(onSkip, 10s))
            press("Return");
    }

    // The picker of the person's pick has the keys: the combo shown holds the focus.
    bool pickerHasTheFocus()
    {
        return testsupport::waitFor([&] { return focusedNow() == "comboLayer" && ringShown(); }, 60s);
    }
};

} // namespace

TEST_F(SoloGameByKeys, ASoloGameOfThreeTurnsWithADeclineIsPlayedByKeysAloneToItsEnd)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(startWithConsole(program));
    ASSERT_NO_FATAL_FAILURE(setEngine(3, 7));

    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "soloButton").empty(); })) << uiMap();
    ASSERT_TRUE(activate("soloButton", [&] { return !nodesNamed(uiMap(), "disabledBanner_Yellow").empty(); }))
        << uiMap();
    // A third player: the banner that added it goes, and the focus stays with the seats.
    ASSERT_TRUE(activate("disabledBanner_Yellow", [&] { return nodesNamed(uiMap(), "disabledBanner_Yellow").empty(); }))
        << uiMap();
    expectVisibleFocusThatTabMoves("Add a player");
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "mapBoard").empty(); })) << uiMap();

    const BoardMap board = readBoard(3);
    // Turn 1: a combo picked and a region taken.
    SavedTurn start = waitForOwnTurnAfter(0, true);
    ASSERT_TRUE(start.humanActive) << start.text.substr(0, 400) << "\n" << uiMap();
    ASSERT_EQ(playersIn(start.text), 3) << start.text;
    ASSERT_TRUE(pickerHasTheFocus()) << focusedNow() << "\n" << uiMap();
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    expectVisibleFocusThatTabMoves("Pick this combo");
    ASSERT_TRUE(waitForButtons()) << uiMap();
    EXPECT_TRUE(conquerBareRegion(bareLand(start.text, board)))
        << "no bare region taken by keys; focused " << focusedNow() << "\n"
        << uiMap();
    ASSERT_TRUE(endTurn(start.turn)) << "the turn never passed\n" << uiMap();
    skipTheComputerPlayersByKeys();

    // Turn 2: it does not open on Decline. The question opens on Yes, the
    // answer Return gives; Escape answers No and keeps the turn, and Return
    // answers Yes even with the focus moved onto No.
    start = waitForOwnTurnAfter(start.turn, false);
    ASSERT_TRUE(start.humanActive) << uiMap();
    ASSERT_TRUE(waitForButtons()) << uiMap();
    EXPECT_NE(focusedNow(), "declineButton") << "the turn opens on Decline";
    auto asked = [&] { return !nodesNamed(uiMap(), "rightButton").empty(); };
    ASSERT_TRUE(activate("declineButton", asked)) << uiMap();
    ASSERT_TRUE(waitSteady());
    EXPECT_EQ(focusedNow(), "rightButton") << "the question does not open on Yes";
    ASSERT_TRUE(keyUntil("Escape", [&] { return !asked(); })) << uiMap();
    EXPECT_EQ(focusedNow(), "declineButton") << "No gives the focus back to Decline";
    const SavedTurn kept = readSave(saveFile());
    EXPECT_TRUE(kept.humanActive && kept.turn == start.turn) << "Escape on the question ended the turn";
    ASSERT_TRUE(activate("declineButton", asked)) << uiMap();
    ASSERT_TRUE(seek("leftButton")) << uiMap();
    ASSERT_TRUE(keyUntil("Return", [&] { return !asked(); })) << uiMap();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const SavedTurn now = readSave(saveFile());
            return now.turn > start.turn || (now.active >= 0 && !now.humanActive);
        },
        300s))
        << "the decline did not end the turn\n"
        << uiMap();
    skipTheComputerPlayersByKeys();

    // Turn 3, after the decline: the picker takes every key, and no ring stays on the map behind it.
    start = waitForOwnTurnAfter(start.turn, true);
    ASSERT_TRUE(start.humanActive) << uiMap();
    ASSERT_TRUE(pickerHasTheFocus()) << focusedNow() << "\n" << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "mapFocusRing").empty()) << "a ring behind the picker\n" << uiMap();
    Rect ring, moved;
    ASSERT_TRUE(ringShown(&ring)) << uiMap();
    for (const char* name : {"Tab", "shift+Tab", "Down", "Up"}) {
        // Pressed again only once the screen has settled with nothing moved.
        EXPECT_TRUE(keyUntil(name, [&] { return ringShown(&moved) && moved.y != ring.y; }))
            << name << " did not move the focus\n"
            << uiMap();
        ASSERT_TRUE(ringShown(&moved)) << name << " lost the focus\n" << uiMap();
        EXPECT_EQ(focusedNow(), "comboLayer") << name;
        ring = moved;
    }
    press("space");
    ASSERT_TRUE(waitSteady());
    EXPECT_EQ(focusedNow(), "comboLayer") << "Space chose the focused combo and kept the focus";
    // ./test stops at the picker after the decline; the full length plays on to the end of the game.
    if (!testsupport::fullLength()) {
        EXPECT_EQ(program->stop(), 0);
        return;
    }
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    ASSERT_TRUE(waitForButtons()) << uiMap();
    EXPECT_TRUE(conquerBareRegion(bareLand(start.text, board)))
        << "no bare region taken by keys; focused " << focusedNow() << "\n"
        << uiMap();
    ASSERT_TRUE(endTurn(start.turn)) << "the turn never passed\n" << uiMap();

    // Three turns played: the game ends, its save gone; the end-of-game
    // screen's banners are skipped and its question, if any, answered by keys.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = uiMap();
            if (!nodesNamed(map, "finalTitle").empty() && nodesNamed(map, "skipButton").empty())
                return true;
            if (!nodesNamed(map, "skipButton").empty() && seek("skipButton"))
                press("Return");
            return false;
        },
        300s))
        << uiMap();
    EXPECT_FALSE(soloOutcome().empty()) << testsupport::readFile(logFile());
    EXPECT_FALSE(std::filesystem::exists(saveFile())) << "a finished game leaves no save";
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            if (!nodesNamed(uiMap(), "soloButton").empty())
                return true;
            press(nodesNamed(uiMap(), "rightButton").empty() ? "Escape" : "Return");
            return waitSteady() && !nodesNamed(uiMap(), "soloButton").empty();
        },
        120s))
        << "Escape never left the end-of-game screen\n"
        << uiMap();
    EXPECT_EQ(program->stop(), 0);
}

// After "End conquests" (its button then reads "End turn") the keys offer
// the person's own regions alone, with nothing lifted and with a stack lifted
// from a region taken: no free or other player's region is among the map's
// targets; Return on another region of the person's puts the lifted stack's
// token there; the save written as the turn passes shows the person's tokens
// in the regions taken alone. KV_KEEP_SCREENSHOTS=<folder> keeps the screen
// of the step and of the lifted stack.
TEST_F(SoloGameByKeys, TheRedeploymentOffersTheKeysOnlyThePersonsRegionsAndConquersNothing)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(startWithConsole(program));
    ASSERT_NO_FATAL_FAILURE(setEngine(3, 7)); // the same combos every time
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "soloButton").empty(); })) << uiMap();
    ASSERT_TRUE(activate("soloButton", [&] { return !nodesNamed(uiMap(), "disabledBanner_Blue").empty(); })) << uiMap();
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "mapBoard").empty(); })) << uiMap();
    const SavedTurn start = waitForOwnTurnAfter(0, true);
    ASSERT_TRUE(start.humanActive) << start.text.substr(0, 400) << "\n" << uiMap();
    const BoardMap board = readBoard(playersIn(start.text));
    std::set<std::string> bare = bareLand(start.text, board);
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    ASSERT_TRUE(waitForButtons()) << uiMap();
    const auto buttonReads = [&](const std::string& text) {
        return uiMap().find("{\"text\":\"" + text + "\"") != std::string::npos;
    };
    // Two regions taken while the conquests last (a conquest the die helped ends them).
    std::vector<std::string> mine;
    for (int region = 0; region < 2 && buttonReads("End conquests"); ++region) {
        std::string taken;
        ASSERT_TRUE(conquerBareRegion(bare, &taken)) << "no bare region taken by keys; focused " << focusedNow() << "\n"
                                                     << uiMap();
        mine.push_back(taken);
        bare.erase(taken);
    }
    ASSERT_FALSE(mine.empty()) << "the conquests never offered a region\n" << uiMap();
    if (!buttonReads("End turn")) {
        ASSERT_TRUE(activate("finishCurrentStateButton", [&] { return buttonReads("End turn"); }))
            << "the conquests did not end\n"
            << uiMap();
    }
    ASSERT_TRUE(waitForButtons()) << uiMap();
    const char* shots = std::getenv("KV_KEEP_SCREENSHOTS");
    const auto keepScreen = [&](const std::string& name) {
        if (shots)
            onX(testsupport::kImport + " -window " + window() + " '" + std::string(shots) + "/" + name + ".png'");
    };
    keepScreen("redeployment");

    const auto regionOf = [](const std::string& target) { return target.substr(kRegionTarget.size()); };
    const auto isMine = [&](const std::string& region) {
        return std::find(mine.begin(), mine.end(), region) != mine.end();
    };
    // The regions the keys offer now: the person's, and the others.
    const auto regionsOffered = [&](std::set<std::string>& own, std::set<std::string>& others) {
        own.clear();
        others.clear();
        for (const std::string& target : mapTargets())
            if (isRegionTarget(target))
                (isMine(regionOf(target)) ? own : others).insert(regionOf(target));
    };
    std::set<std::string> own, others;
    regionsOffered(own, others);
    EXPECT_TRUE(others.empty()) << "offered with nothing lifted: " << *others.begin();

    // A stack of a region taken, lifted by Return where it stands; a region
    // of one token first gets one of the hand (Return on the region).
    const auto isMyStack = [&](const std::string& focused) {
        return focused.rfind(kRegionTarget, 0) == 0 && !isRegionTarget(focused) &&
               isMine(regionOf(focused).substr(0, regionOf(focused).find(':')));
    };
    for (int placed = 0; placed < 3; ++placed) {
        const std::set<std::string> cycle = mapTargets();
        if (std::any_of(cycle.begin(), cycle.end(), isMyStack))
            break;
        const auto to = std::find_if(mine.begin(), mine.end(),
                                     [&](const std::string& r) { return cycle.count(kRegionTarget + r); });
        ASSERT_TRUE(to != mine.end()) << "nothing to lift or to place on the regions taken\n" << uiMap();
        ASSERT_TRUE(seek(kRegionTarget + *to)) << uiMap();
        press("Return");
        ASSERT_TRUE(waitForButtons()) << uiMap();
    }
    std::string stack;
    ASSERT_TRUE(seek(isMyStack, &stack)) << "no stack of the regions taken is offered\n" << uiMap();
    press("Return");
    ASSERT_TRUE(waitForNode("liftedTokens", nullptr, 0, 60s)) << "Return lifted nothing\n" << uiMap();
    keepScreen("redeployment-lifted");
    regionsOffered(own, others);
    EXPECT_TRUE(others.empty()) << "offered to the lifted stack: " << *others.begin();
    // Return on such a region, were one offered, would act there.
    for (const std::string& other : others)
        if (!nodesNamed(uiMap(), "liftedTokens").empty() && seek(kRegionTarget + other)) {
            press("Return");
            waitForButtons();
            keepScreen("redeployment-dropped-on-" + other);
        }
    // Return on another region taken, offered to the stack, puts its token there.
    const std::string from = regionOf(stack).substr(0, regionOf(stack).find(':'));
    for (const std::string& to : own)
        if (to != from && !nodesNamed(uiMap(), "liftedTokens").empty()) {
            ASSERT_TRUE(seek(kRegionTarget + to)) << uiMap();
            press("Return");
            EXPECT_TRUE(waitForGone("liftedTokens")) << "the stack stayed lifted over " << to;
            ASSERT_TRUE(waitForButtons()) << uiMap();
            EXPECT_TRUE(nodesNamed(uiMap(), "dropRefusal").empty()) << "the drop on " << to << " was refused";
            keepScreen("redeployment-moved-to-" + to);
        }
    // A stack still lifted goes back by Return on its own region.
    if (!nodesNamed(uiMap(), "liftedTokens").empty() && seek(kRegionTarget + from)) {
        press("Return");
        EXPECT_TRUE(waitForGone("liftedTokens")) << "the stack stayed lifted over " << from;
    }

    // The person's tokens lie in the regions taken alone once the turn has passed.
    SavedTurn saved;
    ASSERT_TRUE(endTheTurnByKeys([&] {
        saved = readSave(saveFile());
        return saved.turn > start.turn || (saved.active >= 0 && !saved.humanActive);
    })) << "the turn never passed\n"
        << uiMap();
    const std::multiset<int> types = testsupport::tokenTypes(testsupport::playerBlock(saved.text, 0));
    ASSERT_FALSE(types.empty()) << saved.text;
    for (const auto& [index, there] : testsupport::regionTokenTypes(saved.text)) {
        const auto region = std::find_if(board.regions.begin(), board.regions.end(),
                                         [&](const BoardRegion& r) { return r.index == index; });
        if (region != board.regions.end() &&
            std::any_of(there.begin(), there.end(), [&](int type) { return types.count(type) > 0; })) {
            EXPECT_TRUE(isMine(region->id)) << "the person's tokens in " << region->id << ", taken in the redeployment";
        }
    }
    EXPECT_EQ(program->stop(), 0);
}

// ---------------------------------------------------------------- the menus by keys alone

namespace {

class KeysOnTheMenus : public SoloTurnByKeys {
protected:
    // Colours of a screenshot of the whole screen, with their pixel counts ("(r,g,b)" → count).
    std::map<std::string, int> screenColours(const std::string& name)
    {
        const std::string file = _home.file(name + ".png");
        onX(testsupport::kImport + " -window root " + file);
        std::string histogram;
        testsupport::runCommand("convert " + file + " -format %c histogram:info:-", &histogram);
        std::map<std::string, int> colours;
        const std::regex line("([0-9]+): \\(([0-9]+),([0-9]+),([0-9]+)\\)");
        std::istringstream in(histogram);
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (std::regex_search(text, m, line))
                colours["(" + m[2].str() + "," + m[3].str() + "," + m[4].str() + ")"] += std::stoi(m[1]);
        }
        return colours;
    }

    // The focus ring of a control, when the map shows one.
    bool ring(Rect* out)
    {
        const std::vector<Rect> rings = nodesNamed(uiMap(), "focusRing");
        if (rings.empty())
            return false;
        *out = rings.front();
        return true;
    }

    // Entered by keys, a screen shows the focus on one of its controls at once.
    void expectFocusOnEntry(const std::string& screen)
    {
        Rect r;
        EXPECT_TRUE(testsupport::waitFor([&] { return !focusedNow().empty() && ring(&r); }, 60s))
            << screen << " shows no focus on entry\n"
            << uiMap();
    }
};

} // namespace

// Escape on "Resume your game?" is a cancel: the box closes, the saved game
// stays as it was and the play screen with it; Return, on the default
// answer, resumes it.
TEST_F(KeysOnTheMenus, EscapeOnTheResumeOfferKeepsTheSavedGameAndReturnResumesIt)
{
    std::filesystem::create_directories(folder());
    ASSERT_EQ(testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 7 --quiet --save " +
                                      quoted(saveFile()) + " --save-at-turn 2 --stop-after-save"),
              0);
    const std::string saved = testsupport::readFile(saveFile());
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "soloButton").empty(); })) << uiMap();
    ASSERT_TRUE(waitForNode("soloBadgeHost")) << "the solo save is marked\n" << uiMap();
    ASSERT_TRUE(activate("soloButton", [&] { return !nodesNamed(uiMap(), "rightButton").empty(); })) << uiMap();
    ASSERT_TRUE(waitSteady());
    EXPECT_EQ(focusedNow(), "rightButton") << "Resume, the answer Return means, has the focus";
    ASSERT_TRUE(keyUntil("Escape", [&] { return nodesNamed(uiMap(), "rightButton").empty(); })) << uiMap();
    ASSERT_TRUE(waitSteady());
    ASSERT_TRUE(std::filesystem::exists(saveFile())) << "Escape deleted the saved game";
    EXPECT_EQ(testsupport::readFile(saveFile()), saved);
    EXPECT_FALSE(nodesNamed(uiMap(), "soloButton").empty()) << "the play screen stays\n" << uiMap();
    EXPECT_TRUE(nodesNamed(uiMap(), "disabledBanner_Blue").empty()) << "no set-up opened\n" << uiMap();
    EXPECT_EQ(focusedNow(), "soloButton") << "the focus is back on the button that asked";
    ASSERT_TRUE(keyUntil("Return", [&] { return !nodesNamed(uiMap(), "rightButton").empty(); })) << "the offer again\n"
                                                                                                 << uiMap();
    ASSERT_TRUE(waitSteady());
    ASSERT_TRUE(keyUntil("Return", [&] { return nodesNamed(uiMap(), "rightButton").empty(); })) << uiMap();
    ASSERT_TRUE(waitForNode("mapBoard")) << "Return resumed nothing\n" << uiMap();
    EXPECT_TRUE(std::filesystem::exists(saveFile()));
    EXPECT_EQ(program->stop(), 0);
}

// Tab after Tab, faster than the focus pulse: every button the focus has
// left is back at its size, and the one that has it grows by 5 % at most.
TEST_F(KeysOnTheMenus, ButtonsComeBackToTheirRestSizeHoweverFastTheKeysCome)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "soloButton").empty(); })) << uiMap();
    const std::vector<std::string> buttons = {"soloButton", "faceToFaceButton", "passNPlayButton",
                                              "localNetworkButton"};
    ASSERT_TRUE(seek("backButton")) << uiMap();
    ASSERT_TRUE(waitSteady());
    std::map<std::string, Rect> rest;
    for (const std::string& name : buttons)
        ASSERT_TRUE(waitForNode(name, &rest[name])) << name << "\n" << uiMap();
    const long before = inputs();
    std::string keys;
    for (int i = 0; i < 60; ++i)
        keys += " Tab";
    ASSERT_EQ(onX("xdotool windowfocus --sync " + window() + " key --clearmodifiers --delay 60" + keys), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return inputs() >= before + 60; }, 120s)) << "the keys never arrived";
    ASSERT_TRUE(waitSteady());
    const std::string focused = focusedNow();
    for (const std::string& name : buttons) {
        Rect now;
        ASSERT_TRUE(waitForNode(name, &now)) << name;
        const double grown = name == focused ? 0.05 * rest[name].w + 1 : 0.5;
        EXPECT_NEAR(now.w, rest[name].w, grown) << name << (name == focused ? " (focused)" : "");
        EXPECT_NEAR(now.x + now.w / 2, rest[name].x + rest[name].w / 2, 0.5) << name << " moved";
    }
    ASSERT_TRUE(seek("backButton")) << uiMap();
    ASSERT_TRUE(waitSteady());
    for (const std::string& name : buttons) {
        Rect now;
        ASSERT_TRUE(waitForNode(name, &now)) << name;
        EXPECT_NEAR(now.w, rest[name].w, 0.5) << name << " is not back at its size";
        EXPECT_NEAR(now.h, rest[name].h, 0.5) << name << " is not back at its size";
    }
    EXPECT_EQ(program->stop(), 0);
}

// Every screen entered by keys shows the focus at once, on a visible control,
// as the one blue ring of the program; Tab never stops on something that
// shows nothing (the hidden hot spots, the login banner's tab).
TEST_F(KeysOnTheMenus, ScreensEnteredByKeysShowTheBlueRingAtOnceAndHiddenThingsAreNoStops)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(seek("playButton")) << uiMap();
    ASSERT_TRUE(waitSteady());
    Rect play, r;
    ASSERT_TRUE(waitForNode("playButton", &play));
    ASSERT_TRUE(ring(&r)) << uiMap();
    // The ring lies just outside the button, 2 to 4 window pixels wide, in the blues.
    EXPECT_TRUE(r.x < play.x && r.y < play.y && r.x + r.w > play.x + play.w && r.y + r.h > play.y + play.h)
        << "the ring is not around the button";
    EXPECT_GE((r.w - play.w) / 2, 2.0);
    EXPECT_LE((r.w - play.w) / 2, 4.5);
    const std::map<std::string, int> colours = screenColours("main-focus");
    // The buttons themselves are gold: only the ring shows the deep blue.
    EXPECT_GT(colours.count("(24,151,211)") ? colours.at("(24,151,211)") : 0, 200) << "no blue ring";
    const std::set<std::string> mainStops = focusCycle();
    for (const char* hidden : {"trackingFindMeButton", "loginBannerContainer", ""})
        EXPECT_EQ(mainStops.count(hidden), 0u) << "Tab stops on " << hidden;
    EXPECT_EQ(mainStops.count("loginButton"), 1u) << "the banner's button is a stop";

    const std::vector<std::pair<std::string, std::string>> screens = {
        {"creditsButton", "webView"}, {"leaderboardsButton", "otherButton"}, {"settingsButton", "musicSlider"}};
    for (const auto& [button, landmark] : screens) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(activate(button, [&, landmark = landmark] { return !nodesNamed(uiMap(), landmark).empty(); }))
            << uiMap();
        expectFocusOnEntry(button);
        if (button == "settingsButton") {
            EXPECT_EQ(focusCycle().count("activatedConsoleButton"), 0u) << "Tab stops on the hidden hot spot";
        }
        ASSERT_TRUE(keyUntil("Escape", [&] { return !nodesNamed(uiMap(), "playButton").empty(); })) << uiMap();
        expectFocusOnEntry("the main screen");
    }
    EXPECT_EQ(program->stop(), 0);
}

// A seat's name by keys alone, edited as in a desktop field: Return opens the
// field without typing and does not close it as it comes up, Home, End and
// the arrows move the caret, Backspace and Delete work at it, Space in the
// open field is text and Return keeps the name; Space opens the field without
// typing too, and a name stops growing at 64 characters.
TEST_F(SoloTurnByKeys, ASeatsNameIsEditedByKeysAsInADesktopField)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(openSoloSetUpByKeys(program));
    const std::string key = "SoloGameSetupScreen_PlayerName_1";
    auto typeText = [&](const std::string& text) {
        const long before = inputs();
        ASSERT_EQ(onX("xdotool windowfocus --sync " + window() + " type --delay 60 " + quoted(text)), 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return inputs() >= before + long(text.size()); }, 60s));
    };
    auto editing = [&] { return !nodesNamed(uiMap(), "textInputPage").empty(); };
    auto saved = [&](const std::string& name) {
        return testsupport::waitFor([&] { return setting(key) == name; }, 60s);
    };
    // The name the field shows while it is open.
    auto shown = [&] {
        const std::string map = uiMap();
        const std::vector<Rect> pages = nodesNamed(map, "textInputPage");
        std::smatch m;
        const std::regex label("\\{\"text\":\"([^\"]*)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+)");
        for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it)
            if (!pages.empty() && std::abs(std::stod((*it)[3]) - pages[0].y) < pages[0].h)
                return (*it)[1].str();
        return std::string();
    };

    ASSERT_TRUE(seek("playerName_EditBoxLabel")) << uiMap();
    press("Return");
    ASSERT_TRUE(testsupport::waitFor(editing, 60s)) << "Return did not open the field\n" << uiMap();
    ASSERT_TRUE(waitSteady());
    EXPECT_TRUE(editing()) << "the Return that opened the field closed it";
    EXPECT_EQ(shown(), "Player 1") << "the Return typed into the field";
    press("Home");
    typeText("X");
    press("Right");
    press("Delete");
    press("End");
    press("BackSpace");
    press("BackSpace");
    typeText(" Ann");
    press("Return");
    ASSERT_TRUE(saved("XPayer Ann")) << setting(key) << "\n" << uiMap();
    EXPECT_TRUE(testsupport::waitFor([&] { return !editing(); }, 60s));

    ASSERT_TRUE(seek("playerName_EditBoxLabel")) << uiMap();
    press("space");
    ASSERT_TRUE(testsupport::waitFor(editing, 60s)) << "Space did not open the field\n" << uiMap();
    ASSERT_TRUE(waitSteady());
    EXPECT_EQ(shown(), "XPayer Ann") << "the Space typed into the field";
    for (int i = 0; i < 4; ++i)
        press("BackSpace");
    press("Return");
    ASSERT_TRUE(saved("XPayer")) << setting(key);

    // 88 letters typed: the name keeps 64 characters, the bound of every
    // player's name, and the field shows the part where the typing goes on.
    ASSERT_TRUE(seek("playerName_EditBoxLabel")) << uiMap();
    press("Return");
    ASSERT_TRUE(testsupport::waitFor(editing, 60s)) << uiMap();
    typeText(std::string(88, 'm'));
    std::string part;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            part = shown();
            return part.size() > 3 && part.find_first_not_of('m') == std::string::npos;
        },
        60s))
        << part << "\n"
        << uiMap();
    EXPECT_LT(part.size(), 64u) << "the whole name shows in the field: it runs past the field";
    press("Return");
    ASSERT_TRUE(saved("XPayer" + std::string(58, 'm'))) << setting(key).size() << " " << setting(key);
    EXPECT_EQ(program->stop(), 0);
}

// The music slider by keys alone: the arrows pass it by until Return starts
// adjusting it; then each Left steps it further than the one before (1, 2,
// 3 steps of three points), and Escape ends adjusting on the settings
// screen, the next arrow moving the focus on and the volume staying.
TEST_F(SoloTurnByKeys, ReturnStartsAdjustingTheSliderTheArrowsStepItAndEscapeEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(activate("settingsButton", [&] { return !nodesNamed(uiMap(), "musicSlider").empty(); })) << uiMap();
    ASSERT_TRUE(seek("musicSlider")) << uiMap();
    auto volume = [&] {
        const std::string v = setting("musicVolume");
        return v.empty() ? 1.0 : std::atof(v.c_str());
    };
    const double start = volume();
    press("Left");
    EXPECT_NE(focusedNow(), "musicSlider") << "Left without Return kept the focus on the slider";
    ASSERT_TRUE(seek("musicSlider")) << uiMap();

    press("Return");
    std::vector<double> values;
    for (int i = 0; i < 3; ++i) {
        const double before = values.empty() ? start : values.back();
        press("Left");
        EXPECT_TRUE(testsupport::waitFor([&] { return volume() < before; }, 60s)) << "step " << i << ": " << volume();
        values.push_back(volume());
        EXPECT_EQ(focusedNow(), "musicSlider") << "step " << i;
    }
    // The first step is the smallest (three points of a slider some 300 wide), and no arrow moved it before.
    const double step = start - values[0];
    EXPECT_GT(step, 0.002);
    EXPECT_LT(step, 0.02);
    EXPECT_NEAR(start - values[1], 3 * step, 0.002);
    EXPECT_NEAR(start - values[2], 6 * step, 0.002);

    press("Escape");
    EXPECT_FALSE(nodesNamed(uiMap(), "musicSlider").empty()) << "Escape left the settings screen";
    EXPECT_EQ(focusedNow(), "musicSlider");
    press("Left");
    EXPECT_NE(focusedNow(), "musicSlider") << "after Escape, Left still steps the slider";
    EXPECT_NEAR(volume(), values[2], 1e-6);
    EXPECT_EQ(program->stop(), 0) << testsupport::readFile(logFile()).substr(testsupport::readFile(logFile()).size() -
                                                                             2000);
}

// A long rules list by keys alone: its scroll bar shows, End brings its last
// entry into view, Home its first, Page Down and Page Up a view at a time.
TEST_F(SoloTurnByKeys, ALongRulesListScrollsWithHomeEndAndThePageKeys)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(activate("rulesButton", [&] { return !nodesNamed(uiMap(), "racesSectionButton").empty(); })) << uiMap();
    ASSERT_TRUE(activate("racesSectionButton",
                         [&] {
                             const std::string map = uiMap();
                             return !nodesNamed(map, "scrollThumb").empty() && !nodesNamed(map, "scrollTrack").empty();
                         }))
        << "the races list shows no scroll bar\n"
        << uiMap();
    ASSERT_TRUE(seek("TOCWebView")) << uiMap();
    // The thumb's top and bottom against the track's, in window pixels.
    auto bar = [&](double* top, double* bottom) {
        const std::string map = uiMap();
        const std::vector<Rect> thumbs = nodesNamed(map, "scrollThumb"), tracks = nodesNamed(map, "scrollTrack");
        if (thumbs.empty() || tracks.empty())
            return false;
        *top = thumbs[0].y - tracks[0].y;
        *bottom = tracks[0].y + tracks[0].h - (thumbs[0].y + thumbs[0].h);
        return true;
    };
    double top = 0, bottom = 0;
    ASSERT_TRUE(bar(&top, &bottom));
    EXPECT_LT(top, 2) << "the list opens at its top";
    press("End");
    EXPECT_TRUE(testsupport::waitFor([&] { return bar(&top, &bottom) && bottom < 2 && top > 10; }, 60s))
        << "End did not reach the list's end: " << top << " " << bottom;
    press("Home");
    EXPECT_TRUE(testsupport::waitFor([&] { return bar(&top, &bottom) && top < 2; }, 60s))
        << "Home did not reach the list's top: " << top;
    press("Next");
    double afterOne = 0;
    EXPECT_TRUE(testsupport::waitFor([&] { return bar(&afterOne, &bottom) && afterOne > 2; }, 60s))
        << "Page Down did not move the list";
    press("Next");
    EXPECT_TRUE(testsupport::waitFor([&] { return bar(&top, &bottom) && (top > afterOne + 2 || bottom < 2); }, 60s));
    press("Prior");
    press("Prior");
    EXPECT_TRUE(testsupport::waitFor([&] { return bar(&top, &bottom) && top < 2; }, 60s))
        << "Page Up did not come back to the top: " << top;
    EXPECT_EQ(focusedNow(), "TOCWebView");
    EXPECT_EQ(program->stop(), 0);
}

// The long rules lists end whole: after End, and after the Down that
// reaches the end, the list stays at its end (its last entry, "Slingmen" or
// "Soul-touch", whole above the frame) while the focused list pulses.
TEST_F(SoloTurnByKeys, TheRulesListsShowTheirLastEntryWholeAfterEndAndTheLastDown)
{
    ASSERT_NO_FATAL_FAILURE(startX());
    auto program = start("");
    ASSERT_TRUE(waitForNode("playButton")) << uiMap();
    ASSERT_TRUE(activate("rulesButton", [&] { return !nodesNamed(uiMap(), "racesSectionButton").empty(); })) << uiMap();
    // How far the thumb stops short of the track's end, in window pixels.
    auto shortOfEnd = [](const std::string& map, double* gap) {
        const std::vector<Rect> thumbs = nodesNamed(map, "scrollThumb"), tracks = nodesNamed(map, "scrollTrack");
        if (thumbs.empty() || tracks.empty())
            return false;
        *gap = tracks[0].y + tracks[0].h - (thumbs[0].y + thumbs[0].h);
        return true;
    };
    // The list reaches its end, then stays there through two pulses of the focus.
    auto staysAtEnd = [&](const std::string& after) {
        double gap = 0;
        EXPECT_TRUE(testsupport::waitFor([&] { return shortOfEnd(uiMap(), &gap) && gap < 2; }, 60s))
            << after << " did not reach the list's end: " << gap;
        double worst = 0;
        std::string last, seen;
        for (const auto until = std::chrono::steady_clock::now() + 1600ms; std::chrono::steady_clock::now() < until;) {
            const std::string map = uiMap();
            if (map != last && shortOfEnd(map, &gap)) {
                worst = std::max(worst, gap);
                seen += " " + std::to_string(gap);
            }
            last = map;
            std::this_thread::sleep_for(20ms); // the pace of the looks over the pulse, not a wait for an event
        }
        // The thumb lies on whole pixels of the scaled window: while the list
        // pulses it may round one pixel either way of where it reached.
        EXPECT_LT(worst, 3) << "after " << after << " the list left its end: its last entry is cut;" << seen;
    };
    // A key the program has taken in (the pulsing list never settles).
    auto tap = [&](const char* name) {
        const long before = inputs();
        key(name);
        return testsupport::waitFor([&] { return inputs() >= before + 2; }, 60s);
    };
    for (const char* section : {"racesSectionButton", "powersSectionButton"}) {
        SCOPED_TRACE(section);
        ASSERT_TRUE(activate(section, [&] { return !nodesNamed(uiMap(), "scrollThumb").empty(); })) << uiMap();
        ASSERT_TRUE(seek("TOCWebView")) << uiMap();
        ASSERT_TRUE(tap("End"));
        staysAtEnd("End");
        ASSERT_TRUE(tap("Home"));
        double gap = 0;
        ASSERT_TRUE(testsupport::waitFor([&] { return shortOfEnd(uiMap(), &gap) && gap > 10; }, 60s)) << gap;
        // Down after Down: the one that reaches the end shows it whole.
        for (int step = 0; step < 120 && focusedNow() == "TOCWebView" && !(shortOfEnd(uiMap(), &gap) && gap < 2);
             ++step)
            ASSERT_TRUE(tap("Down"));
        staysAtEnd("the last Down");
    }
    EXPECT_EQ(program->stop(), 0);
}

// The arrows on the map by keys alone: from a region each arrow leads to the
// offered neighbour whose bearing is nearest the arrow (within 60 degrees),
// else to the nearest offered region within 60 degrees of it, else to any
// ahead; with a region ahead an arrow always leads somewhere.
TEST_F(SoloTurnByKeys, TheArrowsOnTheMapLeadToTheNeighbourNearestTheirDirection)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    SavedTurn start;
    ASSERT_NO_FATAL_FAILURE(startSoloTurnByKeys(program, start));
    const BoardMap board = readBoard(playersIn(start.text));
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    ASSERT_TRUE(waitSteady());
    std::set<std::string> offered;
    for (const std::string& focused : focusCycle())
        if (isRegionTarget(focused))
            offered.insert(focused.substr(kRegionTarget.size()));
    ASSERT_GT(offered.size(), 3u) << "too few regions offered to walk over";

    const double pi = 3.14159265358979;
    struct Arrow {
        const char* key;
        double ux, uy; // on screen, y up
    };
    const Arrow arrows[] = {{"Up", 0, 1}, {"Right", 1, 0}, {"Down", 0, -1}, {"Left", -1, 0}};
    int judged = 0, wrong = 0;
    std::string faults;
    for (int press = 0; press < 24; ++press) {
        std::string focused = focusedNow();
        if (!isRegionTarget(focused)) {
            ASSERT_TRUE(seek(isRegionTarget, &focused)) << uiMap();
            ASSERT_TRUE(waitSteady());
        }
        const std::string from = focused.substr(kRegionTarget.size());
        const BoardRegion* origin = board.byId(from);
        ASSERT_NE(origin, nullptr) << from;
        const Arrow& arrow = arrows[press % 4];
        // Every offered region's bearing off the arrow and distance, as the map shows them now.
        Rect o;
        onScreen(*origin, board, &o);
        std::string bestNeighbour, bestNear, bestAhead;
        double neighbourBearing = 181, nearCost = 1e18, aheadCost = 1e18;
        std::set<std::string> neighbourTies;
        for (const std::string& id : offered) {
            if (id == from)
                continue;
            Rect c;
            onScreen(*board.byId(id), board, &c);
            const double dx = c.x - o.x, dy = o.y - c.y, distance = std::hypot(dx, dy);
            const double along = dx * arrow.ux + dy * arrow.uy;
            if (along <= 0.5 || distance <= 0)
                continue;
            const double cosine = along / distance, bearing = std::acos(std::min(1.0, cosine)) * 180 / pi;
            const double cost = distance / (cosine * cosine);
            if (bearing <= 60 && board.adjacent(from, id)) {
                if (bearing < neighbourBearing - 0.5)
                    neighbourTies.clear();
                if (bearing < neighbourBearing + 0.5)
                    neighbourTies.insert(id);
                if (bearing < neighbourBearing)
                    bestNeighbour = id, neighbourBearing = bearing;
            }
            if (bearing <= 60 && cost < nearCost)
                bestNear = id, nearCost = cost;
            if (cosine >= 0.01 && cost < aheadCost)
                bestAhead = id, aheadCost = cost;
        }
        this->press(arrow.key);
        ASSERT_TRUE(waitSteady());
        const std::string now = focusedNow();
        const std::string to = isRegionTarget(now) ? now.substr(kRegionTarget.size()) : std::string();
        const std::string expected = !bestNeighbour.empty() ? bestNeighbour : !bestNear.empty() ? bestNear : bestAhead;
        if (expected.empty())
            continue;
        ++judged;
        const bool right = bestNeighbour.empty() ? to == expected : neighbourTies.count(to) > 0;
        if (!right) {
            ++wrong;
            faults += std::string(arrow.key) + " from " + from + " went to '" + to + "', not " + expected + "\n";
        }
    }
    EXPECT_GE(judged, 12);
    EXPECT_EQ(wrong, 0) << faults;
    EXPECT_EQ(program->stop(), 0);
}

// A name in Chinese shows in its seat as its two characters, drawn from the
// installed CJK font: two inked glyphs that differ, not two empty boxes.
TEST_F(SoloTurnByKeys, ANameInChineseShowsItsTwoCharactersInTheSeat)
{
    const std::string name = "\xE4\xB8\xAD\xE6\x96\x87";
    std::filesystem::create_directories(folder());
    testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                           "    <SoloGameSetupScreen_PlayerName_1>" +
                                               name + "</SoloGameSetupScreen_PlayerName_1>\n</userDefaultRoot>\n");
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(openSoloSetUpByKeys(program));
    Rect label;
    ASSERT_TRUE(settledLabel(name, &label, 60s)) << uiMap();
    // The window's picture, the label's box cut out and trimmed to its ink.
    const std::string shot = _home.file("seat.png"), ink = _home.file("ink.png");
    ASSERT_EQ(onX(testsupport::kImport + " -window " + window() + " " + shot), 0);
    // The label's middle: its centred text, clear of the field's rounded ends.
    const std::string box = std::to_string(int(label.w * 0.7)) + "x" + std::to_string(int(label.h * 0.9)) + "+" +
                            std::to_string(int(label.x + label.w * 0.15)) + "+" +
                            std::to_string(int(label.y + label.h * 0.05));
    ASSERT_EQ(testsupport::runCommand("convert " + shot + " -crop " + box +
                                      " +repage -colorspace gray -threshold 50% -trim +repage " + ink),
              0);
    auto dark = [&](const std::string& file) {
        std::string out;
        testsupport::runCommand("convert " + file + " -format '%[fx:round(w*h*(1-mean))]' info:", &out);
        return std::atoi(out.c_str());
    };
    std::string size;
    testsupport::runCommand("identify -format '%w %h' " + ink, &size);
    int w = 0, h = 0;
    std::istringstream(size) >> w >> h;
    ASSERT_GT(w, 20) << "no text in the seat's name: " << size;
    EXPECT_GT(h, 10) << size;
    const std::string left = _home.file("left.png"), right = _home.file("right.png");
    testsupport::runCommand("convert " + ink + " -crop " + std::to_string(w / 2) + "x" + std::to_string(h) +
                            "+0+0 +repage " + left);
    testsupport::runCommand("convert " + ink + " -crop " + std::to_string(w / 2) + "x" + std::to_string(h) + "+" +
                            std::to_string(w - w / 2) + "+0 +repage " + right);
    EXPECT_GT(dark(left), 15) << "the first character drew no ink";
    EXPECT_GT(dark(right), 15) << "the second character drew no ink";
    std::string differing;
    testsupport::runCommand("compare -metric AE " + left + " " + right + " null: 2>&1", &differing);
    // Two missing glyphs are two like empty boxes.
    EXPECT_GT(std::atoi(differing.c_str()), 20) << "the two characters look alike";
    EXPECT_EQ(program->stop(), 0);
}

// ---------------------------------------------------------------- overlays keep the keys

namespace {

// Overlays (a page, a panel, a menu, a box) by keys alone: while one is
// shown the focus never leaves it, and once it closes the focus is back on
// the control that opened it.
class OverlaysByKeys : public SoloTurnByKeys {
protected:
    // The names the map gives around the focus, outermost first.
    std::vector<std::string> focusedInNow()
    {
        const std::string map = uiMap();
        std::smatch m;
        std::vector<std::string> names;
        if (!std::regex_search(map, m, std::regex("\"focusedIn\":\\[([^\\]]*)\\]")))
            return names;
        const std::string list = m[1];
        const std::regex name("\"([^\"]*)\"");
        for (std::sregex_iterator it(list.begin(), list.end(), name), end; it != end; ++it)
            names.push_back((*it)[1]);
        return names;
    }

    bool focusInside(const std::string& root)
    {
        const std::vector<std::string> around = focusedInNow();
        return focusedNow() == root || std::find(around.begin(), around.end(), root) != around.end();
    }

    std::string where()
    {
        std::string path;
        for (const std::string& name : focusedInNow())
            path += name + "/";
        return path + focusedNow();
    }

    // Every stop of Tab, Shift+Tab and the arrows lies inside the overlay.
    void expectKeysStayInside(const std::string& root)
    {
        std::set<std::string> seen;
        for (int step = 0; step < 24; ++step) {
            press("Tab");
            const std::string stop = where();
            EXPECT_TRUE(focusInside(root)) << "Tab left " << root << " for " << stop;
            if (!seen.insert(stop).second)
                break;
        }
        for (const char* name : {"shift+Tab", "Down", "Right", "Up", "Left"}) {
            press(name);
            EXPECT_TRUE(focusInside(root)) << name << " left " << root << " for " << where();
        }
    }
};

struct OverlayCase {
    const char* what;
    // Each opener opens the overlay of the same rank, inside the one before.
    std::vector<std::string> openers, roots;
};

} // namespace

TEST_F(OverlaysByKeys, EveryOverlayKeepsTheKeysInsideAndGivesTheFocusBackToWhatOpenedIt)
{
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    ASSERT_NO_FATAL_FAILURE(openSoloSetUpByKeys(program));
    auto check = [&](const OverlayCase& overlay) {
        SCOPED_TRACE(overlay.what);
        for (std::size_t level = 0; level < overlay.openers.size(); ++level) {
            const std::string& root = overlay.roots[level];
            ASSERT_TRUE(seek(overlay.openers[level])) << where() << "\n" << uiMap();
            ASSERT_TRUE(keyUntil("Return", [&] { return focusInside(root); }))
                << root << " did not take the focus, " << where() << "\n"
                << uiMap();
        }
        expectKeysStayInside(overlay.roots.back());
        for (std::size_t level = overlay.openers.size(); level-- > 0;) {
            const std::string& root = overlay.roots[level];
            ASSERT_TRUE(keyUntil("Escape", [&] { return !focusInside(root); })) << "Escape kept " << root << "\n"
                                                                                << uiMap();
            EXPECT_EQ(focusedNow(), overlay.openers[level]) << "the focus did not go back to what opened " << root;
            if (level > 0) {
                EXPECT_TRUE(focusInside(overlay.roots[level - 1])) << "Escape closed more than " << root;
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(check({"the expansion's page", {"detailsButton_Ashgrove"}, {"expansionPage"}}));
    // The set-up screen takes the keys again: on by keys into the game.
    ASSERT_TRUE(activate("playButton", [&] { return !nodesNamed(uiMap(), "mapBoard").empty(); })) << uiMap();
    ASSERT_TRUE(waitForNode("confirmSelectionButton", nullptr, 0, 300s)) << uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return focusedNow() == "comboLayer"; }, 60s)) << where();
    const OverlayCase withThePicker[] = {
        {"the rules of the picker's race", {"leftMoreInfoButton"}, {"inGameRulesPanel"}},
        {"the in-game menu", {"menuButton"}, {"inGameMenu"}},
        {"the menu's rules", {"menuButton", "rulesButton"}, {"inGameMenu", "inGameRulesPanel"}},
        {"the menu's settings", {"menuButton", "settingsButton"}, {"inGameMenu", "inGameSettingsPanel"}},
        {"the question before leaving", {"menuButton", "quitButton"}, {"inGameMenu", "backMenuRoot"}},
    };
    // At the size ./test runs, one of each kind: a panel, a panel in the menu, a box; the rest at full length.
    const std::set<std::string> shortRun = {"the rules of the picker's race", "the menu's settings",
                                            "the question before leaving", "the combo's details"};
    auto runs = [&](const OverlayCase& overlay) { return testsupport::fullLength() || shortRun.count(overlay.what); };
    for (const OverlayCase& overlay : withThePicker)
        if (runs(overlay)) {
            ASSERT_NO_FATAL_FAILURE(check(overlay));
        }
    ASSERT_TRUE(activate("confirmSelectionButton", [&] { return comboTaken(); })) << uiMap();
    ASSERT_TRUE(waitForButtons()) << uiMap();
    const OverlayCase withTheCombo[] = {
        {"the combo's details", {"selectedCombosContainer"}, {"comboDetailsPanel"}},
        {"the rules from the details",
         {"selectedCombosContainer", "leftMoreInfoButton"},
         {"comboDetailsPanel", "inGameRulesPanel"}},
    };
    for (const OverlayCase& overlay : withTheCombo)
        if (runs(overlay)) {
            ASSERT_NO_FATAL_FAILURE(check(overlay));
        }
    EXPECT_EQ(program->stop(), 0);
}
