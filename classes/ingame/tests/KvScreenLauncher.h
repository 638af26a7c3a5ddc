#pragma once
// The developer launcher as the program tests drive it: one kvscreen process
// in the tests' private X server, with its output files and its UI map (the
// rectangles of the named nodes and the labels it draws), clicks and keys by
// xdotool at the positions it reports, screenshots, saves decoded by
// protoc, and the region counts a save holds and the program printed.
//
// Contract:
// - Launcher starts kvscreen at once, through the program starter (loopback
//   or empty hosts, a private network), with the saves in its folder; the
//   destructor kills a process that is still running. presetDisplayMode,
//   before the start, gives it the user default "displayMode"; writeDisplayMode
//   does it for a kvscreen started elsewhere, in the folder the program
//   reads its settings from (named after the program).
// - Every wait is bounded; find and the label queries read the UI map as it
//   is now. The acting player's dock is the one nearest the lit banner
//   (actingDockNode); its finish button's words are the step it offers.
#include "testsupport/DecodedSave.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kvscreentest {

using namespace std::chrono_literals;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string quote(const std::string& s) { return "'" + s + "'"; }

// The user default "displayMode" of a kvscreen started later with that data
// home: its settings file (in the folder named after the program), written now.
inline void writeDisplayMode(const std::string& dataHome, int mode)
{
    const std::filesystem::path settings = testsupport::settingsFileOf(dataHome, KV_KVSCREEN);
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <displayMode>" << mode
                            << "</displayMode>\n</userDefaultRoot>\n";
}

// One kvscreen process with its output files and UI map.
class Launcher {
public:
    Launcher(const std::string& folder, const std::string& args) : _folder(folder)
    {
        std::filesystem::remove(outPath());
        std::filesystem::remove(errPath());
        const auto argv = testsupport::withArguments({KV_KVSCREEN, "--saves", folder}, args);
        testsupport::ProgramOptions options;
        options.environment = {"KV_TEST_UI_MAP=" + uiMap(), "XDG_DATA_HOME=" + dataHome(folder),
                               "XDG_STATE_HOME=" + folder};
        options.outputFile = outPath();
        options.errorFile = errPath();
        _program = std::make_unique<testsupport::ProgramUnderTest>(argv, options);
    }
    // Killed, not stopped: nothing of the program's exit is awaited. A test
    // that failed after the program had ended says so, with the end of its errors.
    ~Launcher()
    {
        if (::testing::Test::HasFailure() && !_program->running()) {
            const std::string all = errors();
            ADD_FAILURE() << "the program had ended; the end of its errors:\n"
                          << all.substr(all.size() > kErrorsShown ? all.size() - kErrorsShown : 0);
        }
        _program->wait(0s);
    }
    static constexpr std::size_t kErrorsShown = 2000;
    // The user default "displayMode" of a program started later in the folder.
    static void presetDisplayMode(const std::string& folder, int mode) { writeDisplayMode(dataHome(folder), mode); }
    static std::string dataHome(const std::string& folder) { return folder + "/home"; }
    std::string uiMap() const { return _folder + "/ui.json"; }
    std::string outPath() const { return _folder + "/out.txt"; }
    std::string errPath() const { return _folder + "/err.txt"; }
    std::string output() const { return slurp(outPath()); }
    std::string errors() const { return slurp(errPath()); }

    // The named node's rectangle in window pixels, when the UI map shows it.
    bool find(const std::string& name, Rect& rect) const
    {
        const std::vector<Rect> all = findAll(name);
        if (all.empty())
            return false;
        rect = all.front();
        return true;
    }
    // Every rectangle of the nodes of that name the UI map shows, in tree order.
    std::vector<Rect> findAll(const std::string& name) const
    {
        std::vector<Rect> found;
        for (const auto& named : findNamedLike(name))
            found.push_back(named.second);
        return found;
    }
    // The name and rectangle of every node whose name matches the pattern, in tree order.
    std::vector<std::pair<std::string, Rect>> findNamedLike(const std::string& pattern) const
    {
        std::vector<std::pair<std::string, Rect>> found;
        const std::string map = slurp(uiMap());
        const std::regex node("\\{\"name\":\"(" + pattern +
                              ")\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),\"w\":([-0-9.e]+),"
                              "\"h\":([-0-9.e]+)\\}");
        for (std::sregex_iterator it(map.begin(), map.end(), node), end; it != end; ++it) {
            // The rectangle's four are the last groups, whatever groups the pattern holds.
            const std::size_t x = it->size() - 4;
            found.emplace_back((*it)[1], Rect{std::stod((*it)[x]), std::stod((*it)[x + 1]), std::stod((*it)[x + 2]),
                                              std::stod((*it)[x + 3])});
        }
        return found;
    }
    bool waitFor(const std::string& name, Rect& rect, std::chrono::milliseconds limit = 90s) const
    {
        return testsupport::waitFor([&] { return find(name, rect); }, limit);
    }
    // The window events the program has taken in so far (-1 before its first map).
    long inputs() const { return testsupport::uiMapInputs(slurp(uiMap())); }
    // Until the program has taken in input past `inputsBefore` and says its
    // named nodes have stayed put for a number of its own turns since (so a
    // slow machine never passes for a still screen).
    bool waitSettled(long inputsBefore = -1, std::chrono::milliseconds limit = 60s) const
    {
        return testsupport::waitFor(
            [&] {
                const std::string map = slurp(uiMap());
                return testsupport::uiMapSettled(map) && testsupport::uiMapInputs(map) > inputsBefore;
            },
            limit);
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
    // The person's pick once the computer players who come first have played,
    // Skip pressed whenever it is offered before it, as a player in a hurry
    // does: their turns end in the same state, without a minute of watching.
    // Each press waits for Skip to go before the next, so no press lands
    // where the button was.
    bool waitForPersonsPick(Rect& confirm, std::chrono::milliseconds limit = 120s) const
    {
        return testsupport::waitFor(
            [&] {
                Rect skip;
                if (find("confirmSelectionButton", confirm))
                    return true;
                if (find("skipAnimationButton", skip)) {
                    tryClick(skip);
                    waitGone("skipAnimationButton", 5s);
                }
                return false;
            },
            limit);
    }
    // The exit code, -1 when it did not end in time.
    int waitExit(std::chrono::milliseconds limit = 120s)
    {
        if (!testsupport::waitFor([&] { return !_program->running(); }, limit))
            return -1;
        return _program->waitUpTo(0s);
    }

    // Escape until the leave box shows `button` ("leftButton" No, "rightButton"
    // Yes): the screen takes keys only once its entrance is over.
    bool openLeaveBox(const std::string& button, Rect& rect) const
    {
        return testsupport::waitFor(
            [&] {
                key("Escape");
                return waitFor(button, rect, 2s);
            },
            60s);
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
    // A click that may come after the window has gone (the program ending by itself).
    void tryClick(const Rect& r) const
    {
        testsupport::runCommand("xdotool search --name Kestrevale mousemove --window %1 " +
                                std::to_string(int(r.x + r.w / 2)) + " " + std::to_string(int(r.y + r.h / 2)) +
                                " click 1 2>/dev/null");
    }
    // SIGTERM, as a desktop closes the window; the exit code, -1 when it did not end in time.
    int terminate(std::chrono::milliseconds limit = 60s)
    {
        if (!_program->running())
            return -1;
        kill(-_program->pid(), SIGTERM);
        return waitExit(limit);
    }
    // The texts the screen draws now.
    std::vector<std::string> labels() const
    {
        const std::string map = slurp(uiMap());
        std::vector<std::string> texts;
        const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":");
        for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it)
            texts.push_back((*it)[1]);
        return texts;
    }
    bool showsLabel(const std::string& text) const
    {
        for (const std::string& shown : labels())
            if (shown == text)
                return true;
        return false;
    }
    void key(const std::string& name) const
    {
        ASSERT_EQ(0, testsupport::runCommand("xdotool key --window " + window() + " " + name));
    }
    // Presses a key once the program has taken in the ones before, and waits until it has taken it in and settled.
    bool press(const std::string& name) const
    {
        const long before = inputs();
        key(name);
        return waitSettled(before);
    }
    // What the UI map says has the keyboard focus ("" for nothing).
    std::string focused() const
    {
        const std::string map = slurp(uiMap());
        std::smatch m;
        return std::regex_search(map, m, std::regex("\"focused\":\"([^\"]*)\"")) ? m[1].str() : std::string();
    }
    // Tab until the focus is on a node whose name is wanted (at most `tabs` presses).
    bool tabTo(const std::function<bool(const std::string&)>& wanted, int tabs = 40) const
    {
        for (int i = 0; i <= tabs; ++i) {
            if (wanted(focused()))
                return true;
            if (i < tabs && !press("Tab"))
                return false;
        }
        return false;
    }
    bool tabTo(const std::regex& name, int tabs = 40) const
    {
        return tabTo([&name](const std::string& focus) { return std::regex_match(focus, name); }, tabs);
    }
    // Presses at the middle of one rectangle, moves to the other's in steps and lets go there.
    void drag(const Rect& from, const Rect& to) const
    {
        ASSERT_EQ(0, testsupport::runCommand("xdotool search --name Kestrevale " + dragSteps(from, to) +
                                             " sleep 0.3 mouseup 1"));
    }
    // The same without letting go: the pointer holds what it took over the other rectangle until letGo.
    void hold(const Rect& from, const Rect& to) const
    {
        ASSERT_EQ(0, testsupport::runCommand("xdotool search --name Kestrevale " + dragSteps(from, to)));
    }
    void letGo() const { ASSERT_EQ(0, testsupport::runCommand("xdotool search --name Kestrevale mouseup 1")); }
    // Clicks the node until the effect shows, each click once the program
    // has taken it in and come to rest (a busy machine may still be moving).
    bool clickUntil(const std::string& name, const std::function<bool()>& effect,
                    std::chrono::milliseconds limit = 90s) const
    {
        return testsupport::waitFor(
            [&] {
                Rect r;
                if (effect())
                    return true;
                if (!find(name, r))
                    return false;
                const long before = inputs();
                click(r);
                waitSettled(before, 20s);
                return effect();
            },
            limit);
    }
    // The texts the UI map lists as cut by their boxes.
    std::vector<std::string> cutTexts() const
    {
        const std::string map = slurp(uiMap());
        std::vector<std::string> texts;
        const size_t at = map.find("\"cut\":[");
        if (at == std::string::npos)
            return texts;
        // The list closes the map: its end is the map's last bracket.
        const size_t close = map.rfind(']');
        const std::string list = close > at + 7 ? map.substr(at + 7, close - at - 7) : std::string();
        const std::regex text("\"((?:[^\"\\\\]|\\\\.)*)\"");
        for (std::sregex_iterator it(list.begin(), list.end(), text), end; it != end; ++it)
            texts.push_back((*it)[1]);
        return texts;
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
        EXPECT_EQ(0, testsupport::runCommand(testsupport::kImport + " -window root " + quote(full)));
        EXPECT_EQ(0, testsupport::runCommand("convert " + quote(full) + " -crop " + std::to_string(int(r.w)) + "x" +
                                             std::to_string(int(r.h)) + "+" + std::to_string(wx + int(r.x)) + "+" +
                                             std::to_string(wy + int(r.y)) + " +repage " + quote(crop)));
        return crop;
    }

private:
    static std::string dragSteps(const Rect& from, const Rect& to)
    {
        const double ax = from.x + from.w / 2, ay = from.y + from.h / 2, bx = to.x + to.w / 2, by = to.y + to.h / 2;
        std::string steps = "mousemove --window %1 " + std::to_string(int(ax)) + " " + std::to_string(int(ay)) +
                            " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 8; ++i)
            steps += " mousemove --window %1 " + std::to_string(int(ax + (bx - ax) * i / 8)) + " " +
                     std::to_string(int(ay + (by - ay) * i / 8)) + " sleep 0.1";
        return steps;
    }

    std::string _folder;
    std::unique_ptr<testsupport::ProgramUnderTest> _program;
};

// The words drawn with their middle inside the box, empty when none.
inline std::string textIn(const Launcher& app, const Rect& box)
{
    const std::string map = slurp(app.uiMap());
    const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":[0-9.]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it) {
        const double x = std::stod((*it)[2]) + std::stod((*it)[4]) / 2,
                     y = std::stod((*it)[3]) + std::stod((*it)[5]) / 2;
        if (x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h)
            return (*it)[1];
    }
    return "";
}

// The node of that name in the dock of the player whose turn it is (the one
// nearest the lit banner), when shown.
inline std::optional<Rect> actingDockNode(const Launcher& app, const std::string& name)
{
    const std::vector<Rect> lit = app.findAll("bannerActive");
    std::optional<Rect> nearest;
    double best = 0;
    for (const Rect& node : app.findAll(name))
        for (const Rect& banner : lit) {
            const double dx = node.x + node.w / 2 - banner.x - banner.w / 2;
            const double dy = node.y + node.h / 2 - banner.y - banner.h / 2;
            if (!nearest || dx * dx + dy * dy < best) {
                nearest = node;
                best = dx * dx + dy * dy;
            }
        }
    return nearest;
}

inline std::optional<Rect> actingFinishButton(const Launcher& app)
{
    return actingDockNode(app, "finishCurrentStateButton");
}

// The words on that button ("End conquests", "End turn"), empty when none shows.
inline std::string actingStep(const Launcher& app)
{
    const std::optional<Rect> button = actingFinishButton(app);
    return button ? textIn(app, *button) : std::string();
}

// Presses the acting player's finish button until the effect shows, each
// press once the program has taken the one before and come to rest;
// `beforeEach` runs ahead of each press (a box to answer first).
inline bool pressActingUntil(const Launcher& app, const std::function<bool()>& effect,
                             std::chrono::milliseconds limit = 90s, const std::function<void()>& beforeEach = {})
{
    return testsupport::waitFor(
        [&] {
            if (effect())
                return true;
            if (beforeEach)
                beforeEach();
            const std::optional<Rect> button = actingFinishButton(app);
            if (!button)
                return false;
            const long before = app.inputs();
            app.click(*button);
            app.waitSettled(before, 20s);
            return effect();
        },
        limit);
}

// Presses the acting player's finish button until it offers the next step.
inline bool finishActingStepTo(const Launcher& app, const std::string& next)
{
    return pressActingUntil(app, [&] { return actingStep(app) == next; });
}

inline std::string decode(const std::string& path)
{
    std::string text;
    EXPECT_EQ(0, testsupport::runCommand(
                     std::string(KV_PROTOC) +
                         " --decode=pb.Game -I " KV_PROTO_DIR " " KV_PROTO_DIR "/gameObjects.proto < " + quote(path),
                     &text));
    return text;
}

// Tokens per region of a decoded save's game state.
inline std::map<int, int> savedRegionCounts(const std::string& decoded)
{
    std::map<int, int> counts;
    for (const auto& [region, types] : testsupport::regionTokenTypes(decoded))
        counts[region] = int(types.size());
    return counts;
}

// The counts the program printed as the player left ("region I N").
inline std::map<int, int> shownRegionCounts(const std::string& output)
{
    std::map<int, int> shown;
    std::istringstream lines(output);
    std::string line, word;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int region = 0, count = 0;
        if (fields >> word >> region >> count && word == "region")
            shown[region] = count;
    }
    return shown;
}

// Leaves the game by its leave box and checks the counts the program printed
// as it left are those of the save it wrote.
inline void expectLeftWithSavedCounts(Launcher& app, const std::string& save)
{
    Rect yes;
    ASSERT_TRUE(app.openLeaveBox("rightButton", yes));
    app.click(yes);
    ASSERT_EQ(0, app.waitExit()) << app.errors();
    const std::map<int, int> saved = savedRegionCounts(decode(save));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, shownRegionCounts(app.output()));
}

inline testsupport::PrivateXServer& screenServer()
{
    static testsupport::PrivateXServer server("1280x720x24");
    return server;
}

} // namespace kvscreentest
