// The game screen as a player meets it, through the developer launcher in a
// private X server: bots moving on the map, the final stacks against the
// saved record (decoded by protoc), the leave box, and the resume offer.
// Positions come from the program's UI map; clicks and keys from xdotool.
#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// One kvscreen process with its output files and UI map.
class Launcher {
public:
    Launcher(const std::string& folder, const std::string& args) : _folder(folder)
    {
        const std::string command = "exec env KV_TEST_UI_MAP=" + quote(uiMap()) + " " KV_KVSCREEN " --saves " +
                                    quote(folder) + " " + args + " > " + quote(outPath()) + " 2> " + quote(errPath());
        _pid = fork();
        if (_pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Launcher()
    {
        if (_pid > 0 && !_exited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    std::string uiMap() const { return _folder + "/ui.json"; }
    std::string outPath() const { return _folder + "/out.txt"; }
    std::string errPath() const { return _folder + "/err.txt"; }
    std::string output() const { return slurp(outPath()); }
    std::string errors() const { return slurp(errPath()); }

    // The named node's rectangle in window pixels, when the UI map shows it.
    bool find(const std::string& name, Rect& rect) const
    {
        const std::string map = slurp(uiMap());
        const std::regex node("\\{\"name\":\"" + name +
                              "\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),\"w\":([-0-9.e]+),"
                              "\"h\":([-0-9.e]+)\\}");
        std::smatch m;
        if (!std::regex_search(map, m, node))
            return false;
        rect = Rect{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        return true;
    }
    bool waitFor(const std::string& name, Rect& rect, std::chrono::milliseconds limit = 90s) const
    {
        return testsupport::waitFor([&] { return find(name, rect); }, limit);
    }
    bool waitGone(const std::string& name, std::chrono::milliseconds limit = 30s) const
    {
        Rect r;
        return testsupport::waitFor([&] { return !find(name, r); }, limit);
    }
    bool waitOutput(const std::string& text, std::chrono::milliseconds limit = 90s) const
    {
        return testsupport::waitFor([&] { return output().find(text) != std::string::npos; }, limit);
    }
    // The exit code, -1 when it did not end in time.
    int waitExit(std::chrono::milliseconds limit = 120s)
    {
        int status = 0;
        const bool ended = testsupport::waitFor(
            [&] {
                const pid_t r = waitpid(_pid, &status, WNOHANG);
                return r == _pid;
            },
            limit);
        if (!ended)
            return -1;
        _exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string window() const
    {
        std::string id;
        testsupport::runCommand("xdotool search --name Kestrevale | head -n 1", &id);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        return id;
    }
    void click(const Rect& r) const
    {
        ASSERT_EQ(0, testsupport::runCommand("xdotool mousemove --window " + window() + " " +
                                             std::to_string(int(r.x + r.w / 2)) + " " +
                                             std::to_string(int(r.y + r.h / 2)) + " click 1"));
    }
    void key(const std::string& name) const
    {
        ASSERT_EQ(0, testsupport::runCommand("xdotool key --window " + window() + " " + name));
    }
    // A screenshot of the whole screen cropped to a node of the window.
    std::string shoot(const std::string& file, const Rect& r) const
    {
        std::string geometry;
        testsupport::runCommand("xdotool getwindowgeometry --shell " + window(), &geometry);
        std::smatch m;
        int wx = 0, wy = 0;
        if (std::regex_search(geometry, m, std::regex("X=(-?[0-9]+)")))
            wx = std::stoi(m[1]);
        if (std::regex_search(geometry, m, std::regex("Y=(-?[0-9]+)")))
            wy = std::stoi(m[1]);
        const std::string full = _folder + "/full-" + file;
        const std::string crop = _folder + "/" + file;
        EXPECT_EQ(0, testsupport::runCommand("import -window root " + quote(full)));
        EXPECT_EQ(0, testsupport::runCommand("convert " + quote(full) + " -crop " + std::to_string(int(r.w)) + "x" +
                                             std::to_string(int(r.h)) + "+" + std::to_string(wx + int(r.x)) + "+" +
                                             std::to_string(wy + int(r.y)) + " +repage " + quote(crop)));
        return crop;
    }

private:
    std::string _folder;
    pid_t _pid = -1;
    bool _exited = false;
};

std::string decode(const std::string& path)
{
    std::string text;
    EXPECT_EQ(0, testsupport::runCommand(
                     std::string(KV_PROTOC) +
                         " --decode=pb.Game -I " KV_PROTO_DIR " " KV_PROTO_DIR "/gameObjects.proto < " + quote(path),
                     &text));
    return text;
}

// Tokens per region of the decoded record's game state.
std::map<int, int> regionTokens(const std::string& decoded)
{
    std::map<int, int> counts;
    std::istringstream lines(decoded);
    std::string line;
    int region = -1;
    while (std::getline(lines, line)) {
        if (line == "  region_states {")
            region = -2;
        else if (region == -2 && line.rfind("    region_index: ", 0) == 0)
            counts[region = std::stoi(line.substr(18))] = 0;
        else if (line == "  }")
            region = -1;
        else if (region >= 0 && line == "      token {")
            ++counts[region];
    }
    return counts;
}

int turnOf(const std::string& decoded)
{
    std::smatch m;
    return std::regex_search(decoded, m, std::regex("\n  turn: ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

testsupport::PrivateXServer& screenServer()
{
    static testsupport::PrivateXServer server("1280x720x24");
    return server;
}

class KvScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        for (const char* tool : {"xdotool", "import", "convert", "compare"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
    }
    // A kvplay game saved at turn 2 (every seat a person), as the mode's file.
    void writeKvplaySave(const std::string& file)
    {
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 8 --save " + quote(file) +
                                             " --save-at-turn 2 --stop-after-save --quiet"));
    }
    testsupport::TempDir dir;
};

TEST_F(KvScreenTest, FiveBotsMoveOnTheMapAndTheFinalStacksAreTheSavedOnes)
{
    const std::string finalSave = dir.file("final.pbbin");
    Launcher app(dir.path(), "--players 5 --seed 3 --max-turn 2 --final-save " + quote(finalSave) + " --exit-at-end");
    Rect map;
    ASSERT_TRUE(app.waitFor("mapContainer", map)) << app.errors();
    const std::string first = app.shoot("a.png", map);
    std::this_thread::sleep_for(2s); // the interval the check measures, not a wait for an event
    const std::string second = app.shoot("b.png", map);
    std::string metric;
    testsupport::runCommand("compare -metric AE " + quote(first) + " " + quote(second) + " null: 2>&1", &metric);
    EXPECT_GT(std::atof(metric.c_str()), 0.0) << "nothing moved on the map in 2 s: " << metric;

    ASSERT_EQ(0, app.waitExit()) << app.errors();
    const std::string out = app.output();
    std::map<int, int> shown;
    std::istringstream lines(out);
    std::string word;
    int region = 0, count = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> word >> region >> count && word == "region")
            shown[region] = count;
    }
    const std::map<int, int> saved = regionTokens(decode(finalSave));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, shown);
}

TEST_F(KvScreenTest, EscapeAsksNoGoesOnYesLeavesWithADecodableSave)
{
    Launcher app(dir.path(), "--players 3 --humans 1 --seed 4");
    Rect map, no, yes;
    ASSERT_TRUE(app.waitFor("mapContainer", map)) << app.errors();
    app.key("Escape");
    ASSERT_TRUE(app.waitFor("leftButton", no)) << "the leave box did not open";
    app.click(no);
    ASSERT_TRUE(app.waitGone("leftButton")) << "No did not close the box";
    app.key("Escape");
    ASSERT_TRUE(app.waitFor("rightButton", yes)) << "the leave box did not open again";
    app.click(yes);
    ASSERT_EQ(0, app.waitExit()) << app.errors();
    EXPECT_NE(std::string::npos, app.output().find("kvscreen: left the game"));
    const std::string decoded = decode(dir.file("Solo_SavedGame.pbbin"));
    EXPECT_NE(std::string::npos, decoded.find("game_state {"));
    EXPECT_NE(std::string::npos, decoded.find("play_mode: 1"));
}

TEST_F(KvScreenTest, ResumeReopensTheSavedGameAtItsTurn)
{
    const std::string file = dir.file("PnP_SavedGame.pbbin");
    writeKvplaySave(file);
    const int turn = turnOf(decode(file));
    ASSERT_GT(turn, 0);
    Launcher app(dir.path(), "--mode pnp --resume");
    Rect resume;
    ASSERT_TRUE(app.waitFor("rightButton", resume)) << app.errors();
    app.click(resume);
    ASSERT_TRUE(app.waitOutput("kvscreen: resumed at turn ")) << app.output() << app.errors();
    EXPECT_NE(std::string::npos, app.output().find("kvscreen: resumed at turn " + std::to_string(turn) + "\n"))
        << app.output();
    Rect map;
    EXPECT_TRUE(app.waitFor("mapContainer", map)) << "the game screen did not open";
}

TEST_F(KvScreenTest, NoRemovesTheSaveAndABrokenFileIsReported)
{
    const std::string file = dir.file("Solo_SavedGame.pbbin");
    writeKvplaySave(file);
    {
        Launcher app(dir.path(), "--resume");
        Rect no;
        ASSERT_TRUE(app.waitFor("leftButton", no)) << app.errors();
        app.click(no);
        ASSERT_EQ(0, app.waitExit()) << app.errors();
        EXPECT_NE(std::string::npos, app.output().find("kvscreen: nothing resumed"));
        EXPECT_FALSE(std::filesystem::exists(file)) << "No keeps the file";
    }
    testsupport::writeFile(file, std::string("\xff\xff\xff\xff\x0f garbage", 14));
    std::filesystem::remove(dir.file("ui.json"));
    Launcher app(dir.path(), "--resume");
    Rect resume;
    ASSERT_TRUE(app.waitFor("rightButton", resume)) << app.errors();
    app.click(resume);
    EXPECT_EQ(1, app.waitExit());
    EXPECT_NE(std::string::npos, app.errors().find("kvscreen: the saved game could not be resumed"));
}

} // namespace
