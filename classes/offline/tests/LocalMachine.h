#pragma once
// One machine of the local-network checks: the real program with its own
// home, private Xvfb and (optionally) network namespace, driven by clicks at
// the rectangles of its UI map and read through its log. Shared by the
// program tests and the game-start benchmark; needs KV_BINARY_ROOT.
#include "../../app/tests/AppTestSupport.h"

#include "testsupport/Files.h"
#include "testsupport/LayoutFaults.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace localmachine {

using namespace std::chrono_literals;

inline const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

inline std::vector<Rect> nodesNamed(const std::string& map, const std::string& name)
{
    std::vector<Rect> found;
    const std::regex entry("\\{\"name\":\"([^\"]*)\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        if ((*it)[1] == name)
            found.push_back({std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])});
    return found;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// One machine: its own home, X server and (optionally) network namespace.
class Machine {
public:
    static constexpr int kWidth = 1280, kHeight = 800;
    explicit Machine(std::string netns = "") : _netns(std::move(netns)) {}

    // The screen is kWidth x kHeight unless another geometry ("WxHxD") is given.
    bool startX(const std::string& screen = "")
    {
        unsetenv("DISPLAY");
        _x = std::make_unique<testsupport::PrivateXServer>(
            screen.empty() ? std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24" : screen);
        unsetenv("DISPLAY");
        return !_x->display().empty();
    }

    void start(const std::string& arguments = "--window")
    {
        testsupport::ProgramOptions options;
        options.environment = {"XDG_DATA_HOME=" + _home.path(), "XDG_STATE_HOME=" + _home.file("state"),
                               "SDL_AUDIODRIVER=dummy", "KV_TEST_UI_MAP=" + _home.file("ui.json"),
                               "DISPLAY=" + _x->display()};
        options.netns = _netns;
        options.errorFile = logFile();
        _program =
            std::make_unique<testsupport::ProgramUnderTest>(testsupport::withArguments({kProgram}, arguments), options);
    }

    // Before start: the console listens on a port the system picked inside
    // this machine's namespace (start the program with "console").
    bool useConsole()
    {
        std::string out;
        testsupport::runCommand(inNamespace(testsupport::python() +
                                            " -c 'import socket; s=socket.socket(); "
                                            "s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])'"),
                                &out);
        _consolePort = std::atoi(out.c_str());
        if (_consolePort <= 0)
            return false;
        std::filesystem::create_directories(folder());
        testsupport::writeFile(folder() + "/UserDefault.xml",
                               "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <consolePort>" +
                                   std::to_string(_consolePort) + "</consolePort>\n</userDefaultRoot>\n");
        return true;
    }

    int consolePort() const { return _consolePort; }
    // Sends console lines and returns the answers.
    std::string console(const std::string& lines)
    {
        std::string out;
        testsupport::runCommand("printf " + quoted(lines) + " | " +
                                    inNamespace("socat -t 2 - TCP:127.0.0.1:" + std::to_string(_consolePort)) +
                                    " | tr -d '\\000'",
                                &out);
        return out;
    }

    int stop() { return _program ? _program->stop() : -1; }
    bool running() { return _program && _program->running(); }
    // Stops or continues the program as a frozen machine would (SIGSTOP, SIGCONT).
    bool signal(int number) { return _program && _program->pid() > 0 && ::kill(_program->pid(), number) == 0; }

    std::string folder() const { return _home.path() + "/Vornhale/kestrevale"; }
    std::string logFile() const { return _home.file("program.log"); }
    std::string log() const { return readIfThere(logFile()); }
    // The program's own log file, which also holds what its libraries log.
    std::string infoLog() const { return readIfThere(_home.file("state") + "/Vornhale/kestrevale/info.log"); }
    std::string uiMap() const { return readIfThere(_home.file("ui.json")); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
    bool waitForLog(const std::string& text, std::chrono::seconds limit = 120s) const
    {
        return testsupport::waitFor([&] { return logHas(text); }, limit);
    }

    bool waitForNode(const std::string& name, Rect* out = nullptr, std::chrono::seconds limit = 120s)
    {
        return testsupport::waitFor(
            [&] {
                const std::vector<Rect> nodes = nodesNamed(uiMap(), name);
                if (nodes.empty())
                    return false;
                if (out)
                    *out = nodes.front();
                return true;
            },
            limit);
    }

    // Whether the map shows a label whose text holds this; waitForLabel waits for one.
    bool hasLabel(const std::string& text) const
    {
        const std::string map = uiMap();
        const std::size_t labels = map.find("\"labels\":");
        return labels != std::string::npos && map.find("{\"text\":\"", labels) != std::string::npos &&
               map.find(text, labels) != std::string::npos;
    }
    bool waitForLabel(const std::string& text, std::chrono::seconds limit = 120s) const
    {
        return testsupport::waitFor([&] { return hasLabel(text); }, limit);
    }

    bool click(const std::string& name)
    {
        Rect r;
        if (!waitForNode(name, &r))
            return false;
        return x("xdotool mousemove --window " + window() + " " + std::to_string(int(r.x + r.w / 2)) + " " +
                 std::to_string(int(r.y + r.h / 2)) + " click 1") == 0;
    }

    // Clicks until the effect shows. A click during a transition is ignored:
    // the click again waits, bounded, for the screen to settle first.
    bool clickUntil(const std::string& name, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (attempt > 0)
                testsupport::waitFor([&] { return testsupport::uiMapSettled(uiMap()); }, 5s);
            click(name);
            if (testsupport::waitFor(effect, 20s))
                return true;
        }
        return false;
    }

    bool navigate(const std::string& button, const std::string& arrival)
    {
        return clickUntil(button, [&] { return !nodesNamed(uiMap(), arrival).empty(); });
    }

    // From the main screen; a machine on the local screen already stays there.
    bool toLocalScreen()
    {
        if (!nodesNamed(uiMap(), "createButton").empty())
            return true;
        return navigate("playButton", "soloButton") && navigate("localNetworkButton", "createButton");
    }

    // What has the keyboard focus, by the UI map ("" for nothing).
    std::string focused() const
    {
        const std::string map = uiMap();
        std::smatch m;
        return std::regex_search(map, m, std::regex("\"focused\":\"([^\"]*)\"")) ? m[1].str() : std::string();
    }

    // Presses a key; true once the program has taken it in (its press and
    // release) and nothing moves but the focus's pulse.
    bool press(const std::string& key)
    {
        const long before = testsupport::uiMapInputs(uiMap());
        if (x("xdotool key --window " + window() + " " + key) != 0)
            return false;
        return testsupport::waitFor(
            [&] {
                const std::string map = uiMap();
                return testsupport::uiMapInputs(map) >= before + 2 &&
                       (testsupport::uiMapSettled(map) || testsupport::uiMapStillButFocus(map));
            },
            30s);
    }

    // Tab until the focus is on a node whose name matches, at most `tabs`
    // presses; every place the focus stopped at goes into stops.
    bool tabTo(const std::regex& name, int tabs, std::vector<std::string>* stops = nullptr)
    {
        for (int i = 0; i <= tabs; ++i) {
            const std::string now = focused();
            if (stops && i > 0)
                stops->push_back(now);
            if (std::regex_match(now, name))
                return true;
            if (i < tabs && !press("Tab"))
                return false;
        }
        return false;
    }

    int x(const std::string& command) { return testsupport::runCommand("DISPLAY=" + _x->display() + " " + command); }
    const std::string& display() const { return _x->display(); }

    std::string window() { return layoutcheck::programWindow(_x->display(), 120s); }

    std::string setting(const std::string& key) const
    {
        std::string value;
        testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/" + key + ")' " + folder() +
                                    "/UserDefault.xml 2>/dev/null",
                                &value);
        return value.substr(0, value.find('\n'));
    }

    // Photographs the screen into the home; the number of its colours.
    int screenshot(const std::string& name)
    {
        const std::string file = shotFile(name);
        x(testsupport::kImport + " -window root " + file);
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        std::string out;
        testsupport::runCommand("convert " + file + " -format %k info:", &out);
        return std::atoi(out.c_str());
    }

    std::string shotFile(const std::string& name) const { return _home.file(name + ".png"); }

    // Gives the window a new size; the UI map once the program has taken in
    // the resize and settled since (a map that merely changed and settled
    // may still show the old size: the resize can wait in its queue).
    std::string resize(int width, int height)
    {
        return layoutcheck::resize(
            _x->display(), width, height, [this] { return uiMap(); }, 120s);
    }

    // Photographs the window alone into KV_KEEP_SCREENSHOTS, when that names a folder.
    void keepWindowShot(const std::string& name)
    {
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            x(testsupport::kImport + " -window " + window() + " " + quoted(std::string(keep) + "/" + name + ".png"));
    }

private:
    std::string inNamespace(const std::string& command) const
    {
        return _netns.empty() ? command : "ip netns exec " + _netns + " " + command;
    }

    static std::string readIfThere(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::exists(path, error) ? testsupport::readFile(path) : std::string();
    }

    std::string _netns;
    int _consolePort = 0;
    testsupport::TempDir _home;
    std::unique_ptr<testsupport::PrivateXServer> _x;
    std::unique_ptr<testsupport::ProgramUnderTest> _program;
};

// Host creates a game and the client joins it: the host's Start is usable.
inline bool gatherForAGame(Machine& host, Machine& client, std::string* why)
{
    auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!host.toLocalScreen() || !client.toLocalScreen())
        return fail("local screen not reached\n" + host.log() + client.log());
    if (!host.clickUntil("createButton", [&] { return host.waitForNode("startButton", nullptr, 5s); }))
        return fail("no waiting panel\n" + host.uiMap());
    if (!client.waitForLog("JoinableGameCell::setPeer: ") || !client.waitForNode("joinButton"))
        return fail("game not listed\n" + client.log());
    if (!client.clickUntil("joinButton", [&] { return client.waitForNode("avatarControllerHost_1", nullptr, 5s); }))
        return fail("not joined\n" + client.log());
    return true;
}

} // namespace localmachine
