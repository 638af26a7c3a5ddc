// CPU of the program while nobody touches it, in % of one core, against two
// peers in the same run (this program started again): a bare SDL2 + OpenGL
// window that clears and swaps at the program's 60 Hz (--bare-window), and
// an event-only window that draws once and then only waits for events, the
// floor of a still screen (--event-only-window): the main screen (also with
// no route out of the machine, the others' route dropping every packet), a game
// screen waiting for the person's pick, each of the two again after one Tab
// (its focused control pulsing), the box of a pass-and-play game asking to
// pass the device, the screen after a game, and the
// main screen again after a solo game played to its end and left from its
// end screen (played by the automation server with Debian's cucumber: a seed
// and two turns, so the same game every run); then, signed in as Bob through
// his store partner on the loopback account service and the test game
// server, the online lists ("Your online games", the arena, the games with
// buddies) and an online game of his waiting for Alice to play, each again
// after one Tab. Every subject runs at a
// 1280x720 and at a 1920x1080 window (the program's window is 85 % of the
// screen, so each size has its own private Xvfb; the peers open a window of
// that size). Each is left to settle, then its user and system time are read
// from /proc over the measured seconds. KV_IDLE_PROGRAM and KV_IDLE_KVSCREEN name
// another build's programs to measure instead. Run it pinned, as the
// machines the game is measured on: taskset -c 0,1 bench/app_idle_bench
#include "../BareWindow.h"
#include "FakeGameServer.h"
#include "OnlineWorld.h"
#include "support/TestServer.h"
#include "testsupport/Files.h"
#include "testsupport/LoopbackPorts.h"
#include "testsupport/NetNamespace.h"
#include "testsupport/Processes.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Waiting.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string g_self;
// By window size ("1280x720"), then by subject.
std::map<std::string, std::map<std::string, double>> g_percent;

// The window sizes measured, and the screen whose 85 % each one is.
struct WindowSize {
    int width, height;
    const char* screen;
};
constexpr WindowSize kSizes[] = {{1280, 720, "1506x848x24"}, {1920, 1080, "2259x1271x24"}};

std::string sizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The program measured: the one built beside this bench, or another build's
// (KV_IDLE_PROGRAM, KV_IDLE_KVSCREEN) to compare against.
std::string programPath(const char* variable, const char* built)
{
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}
const std::string& kestrevale()
{
    static const std::string path = programPath("KV_IDLE_PROGRAM", KV_PROGRAM);
    return path;
}
const std::string& kvscreen()
{
    static const std::string path = programPath("KV_IDLE_KVSCREEN", KV_KVSCREEN);
    return path;
}

// User plus system time of a process and its threads, in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Presses a key in the program's window, as a person does before leaving
// the screen alone again: false when the window is not found.
bool pressKey(pid_t pid, const std::string& key)
{
    std::string found;
    testsupport::runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null", &found);
    const size_t from = found.find_first_of("0123456789");
    if (from == std::string::npos)
        return false;
    const std::string window = found.substr(from, found.find_first_not_of("0123456789", from) - from);
    return testsupport::runCommand("xdotool windowfocus --sync " + window + " key " + key) == 0;
}

// Starts the program, waits for `ready` (or the settle time), presses `key`
// when one is named, then measures.
void measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& args,
             const std::function<bool()>& ready = nullptr, const std::string& key = {}, const std::string& netns = {})
{
    for (auto _ : state) {
        testsupport::ProgramOptions options;
        options.netns = netns;
        testsupport::ProgramUnderTest program(args, options);
        const pid_t pid = program.pid();
        if (!program.started()) {
            state.SkipWithError(("cannot start " + args[0] + ": " + program.error()).c_str());
            return;
        }
        bool alive = true;
        const auto start = std::chrono::steady_clock::now();
        while (alive && ready && !ready() && std::chrono::steady_clock::now() - start < 180s) {
            std::this_thread::sleep_for(200ms);
            alive = program.running();
        }
        // Entrances, falling banners and first loads are over by then.
        std::this_thread::sleep_for(8s);
        if (!key.empty()) {
            if (!pressKey(pid, key)) {
                state.SkipWithError((name + ": no window took the key").c_str());
                return;
            }
            // What the key brought (a focus ring sliding in) is still by then.
            std::this_thread::sleep_for(2s);
        }
        const double before = cpuSeconds(pid);
        const auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
        const double after = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        program.wait(0s);
        if (before < 0 || after < 0) {
            state.SkipWithError((name + " ended before it was measured").c_str());
            return;
        }
        const WindowSize& size = kSizes[state.range(1)];
        double& percent = g_percent[sizeName(size.width, size.height)][name];
        percent = 100.0 * (after - before) / wall;
        state.counters["cpu_percent_of_a_core"] = percent;
        state.SetIterationTime(wall);
    }
}

// The private X server of the size measured now: the one of the other size
// is stopped first, so that DISPLAY names this one.
void useScreenFor(const WindowSize& size)
{
    static std::unique_ptr<testsupport::PrivateXServer> server;
    static const char* screen = nullptr;
    if (screen == size.screen)
        return;
    server.reset();
    server = std::make_unique<testsupport::PrivateXServer>(size.screen);
    screen = size.screen;
}

void setUp(benchmark::State& state, testsupport::TempDir& home)
{
    useScreenFor(kSizes[state.range(1)]);
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

void BM_BareSDLGLWindow(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    const WindowSize& size = kSizes[state.range(1)];
    measure(state, "bare", {g_self, "--bare-window", std::to_string(size.width), std::to_string(size.height)});
}

void BM_EventOnlyWindow(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    const WindowSize& size = kSizes[state.range(1)];
    measure(state, "event-only",
            {g_self, "--event-only-window", std::to_string(size.width), std::to_string(size.height)});
}

void BM_MainScreen(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    measure(state, "main screen", {kestrevale(), "--window"});
}

// The same in a namespace whose network ends at loopback and a link with no
// peer: no route leaves the machine, so the program never offers its online
// services (the other subjects have a route, into a device that drops every packet).
void BM_MainScreenWithoutARoute(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    testsupport::NetnsPair network;
    if (!network.ready()) {
        state.SkipWithError("no network namespace for the program");
        return;
    }
    measure(state, "main, no route out", {kestrevale(), "--window"}, nullptr, {}, network.a());
}

void BM_MainScreenAfterAKey(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    measure(state, "main, a key pressed", {kestrevale(), "--window"}, nullptr, "Tab");
}

std::vector<std::string> waitingForThePick(const testsupport::TempDir& home)
{
    return {kvscreen(), "--saves", home.path(), "--players", "3", "--humans", "1", "--seed", "4"};
}

void BM_GameScreenWaitingForThePick(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    measure(state, "game screen waiting", waitingForThePick(home));
}

void BM_GameScreenWaitingAfterAKey(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    measure(state, "waiting, a key pressed", waitingForThePick(home), nullptr, "Tab");
}

// Two people on one machine: the box asking to hand the device to the first of them.
void BM_PassTheDeviceBox(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    measure(state, "pass the device",
            {kvscreen(), "--saves", home.path(), "--mode", "pnp", "--players", "2", "--humans", "2", "--seed", "4"});
}

void BM_ScreenAfterTheGame(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    const std::string save = home.file("final.pbbin");
    measure(
        state, "after the game",
        {kvscreen(), "--saves", home.path(), "--players", "2", "--seed", "3", "--max-turn", "1", "--final-save", save},
        [&] { return std::filesystem::exists(save); });
}

// A solo game of two turns from the main screen to its end, then back to the main screen.
const char* const kGameThenMainScreen = R"(Feature: a game, then the main screen
  Scenario: a solo game of two turns to its end, and back to the main screen
    Given I set the random seed to 42 and the max turn to 2
    And I clean players for a Solo game
    And I set player 0 as the first player for a Solo game
    And I am on the MainScreen
    When I press playButton
    And I press soloButton
    Then I am on the SingleDeviceGameSetupScreen
    When I press playButton
    Then I am on the GameScreen_2Or3Players
    And I must choose combo
    When I choose the combo 1
    And I attack region farm1
    And I attack region forest1
    And I attack region hill2
    And I press finishCurrentStateButton
    And I redeploy from location hand to farm1
    And I press finishCurrentStateButton
    And I wait until it's my turn
    And I attack region mount1
    And I press finishCurrentStateButton
    And I press finishCurrentStateButton
    Then the game ends
    When I wait 300 frames
    And I press mainMenuButton
    Then I am on the MainScreen
)";

// The program's settings with the automation server's and the debug console's ports (free ones), and a
// feature the runner plays against it once its automation server listens: the `ready` of measure().
class Automation {
public:
    Automation(const testsupport::TempDir& home, const std::string& feature)
        : _port(testsupport::freeLoopbackPort()), _console(testsupport::freeLoopbackPort()),
          _features(home.file("features"))
    {
        std::filesystem::create_directories(_features);
        std::filesystem::copy_file(KV_WIRE_FILE, _features + "/kestrevale.wire");
        testsupport::writeFile(_features + "/run.feature", feature);
        std::filesystem::create_directories(settingsFolder(home));
    }
    static std::string settingsFolder(const testsupport::TempDir& home) { return home.path() + "/Vornhale/kestrevale"; }
    int console() const { return _console; }
    // The settings' lines naming the automation server's port.
    std::string settingLines() const { return "    <cucumberPort>" + std::to_string(_port) + "</cucumberPort>\n"; }
    void writeSettings(const testsupport::TempDir& home) const
    {
        testsupport::writeFile(settingsFolder(home) + "/UserDefault.xml",
                               "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n" + settingLines() + "    <consolePort>" +
                                   std::to_string(_console) + "</consolePort>\n</userDefaultRoot>\n");
    }
    std::function<bool()> ready()
    {
        return [this] {
            if (testsupport::tcpListeners(_port).empty())
                return false;
            std::string output;
            _played = testsupport::runCommand("cd '" + _features + "' && KV_CUCUMBER_PORT=" + std::to_string(_port) +
                                                  " timeout 600 cucumber --strict --no-color -r . run.feature 2>&1",
                                              &output) == 0;
            if (!_played)
                std::fprintf(stderr, "the feature did not pass:\n%s\n", output.c_str());
            return true;
        };
    }
    bool played() const { return _played; }

private:
    int _port, _console;
    std::string _features;
    bool _played = false;
};

void BM_MainScreenAfterAGame(benchmark::State& state)
{
    testsupport::TempDir home;
    setUp(state, home);
    Automation automation(home, kGameThenMainScreen);
    automation.writeSettings(home);
    measure(state, "main after a game", {kestrevale(), "--window", "console"}, automation.ready());
    if (!automation.played())
        state.SkipWithError("the game was not played to its end");
}

// Bob, signed in through his store partner on the loopback account service and the test game server,
// with a game of his and Alice's where Alice is to play (she never comes): from the main screen to one of
// the online screens.
struct OnlineScreen {
    const char* name;
    const char* steps;
    bool game = false;
};
constexpr OnlineScreen kOnlineScreens[] = {
    {"your online games",
     "    When I press playButton\n    And I press gamesInProgressButton\n"
     "    Then I am on the ResumeOnlineGamesScreen\n    And the resumableGamesTableView is visible\n"},
    {"the arena", "    When I press playButton\n    And I press onlineArenaButton\n"
                  "    Then I am on the OnlineArenaScreen\n    And the createButton is visible\n"},
    {"games with buddies", "    When I press playButton\n    And I press inviteBuddiesButton\n"
                           "    Then I am on the PlayOnlineWithBuddiesScreen\n"},
    {"online game waiting",
     "    When I press playButton\n    And I press gamesInProgressButton\n"
     "    Then I am on the ResumeOnlineGamesScreen\n"
     "    When I select the cell 1 of resumableGamesTableView\n"
     "    And I press resumeButton\n    Then the mapBoard is visible\n",
     true}};

// The settings of Alice's or Bob's program: signed in on both services, and the automation's ports.
void writeOnlineSettings(const testsupport::TempDir& home, const Automation& automation, bool alice,
                         const wstest::TestServer& accounts, const asyncclient::test::FakeGameServer& server)
{
    testsupport::writeFile(Automation::settingsFolder(home) + "/UserDefault.xml",
                           onlineworld::userDefaults(alice ? onlineworld::kAliceSteam : onlineworld::kBobSteam,
                                                     alice ? "a1a1" : "b2b2", accounts.host(),
                                                     wstest::certificates().caFile(), server.port(),
                                                     automation.console(), automation.settingLines()));
}

std::string onlineFeature(const OnlineScreen& screen)
{
    return std::string("Feature: an online screen\n  Scenario: to ") + screen.name +
           "\n    Given I go back to the MainScreen\n" + screen.steps;
}

void measureOnline(benchmark::State& state, const OnlineScreen& screen, const std::string& name, const std::string& key)
{
    testsupport::TempDir home, dir;
    setUp(state, home);
    wstest::TestServer accounts;
    accounts.addFile("state.json", onlineworld::accountState());
    const std::string options = onlineworld::optionsBytes(dir.path());
    if (options.empty()) {
        state.SkipWithError("protoc wrote no game options");
        return;
    }
    asyncclient::test::FakeGameServer server(wstest::certificates().serverCert(), wstest::certificates().serverKey(),
                                             onlineworld::worldText({onlineworld::friendsGame(42, options)}));
    // The game screen shows a game its first player's screen has started: Alice opens it, then leaves.
    if (screen.game) {
        testsupport::TempDir aliceHome;
        Automation opening(aliceHome, onlineFeature(screen));
        writeOnlineSettings(aliceHome, opening, true, accounts, server);
        testsupport::ProgramOptions options;
        options.environment = {"XDG_DATA_HOME=" + aliceHome.path(), "HOME=" + aliceHome.path()};
        testsupport::ProgramUnderTest alice({kestrevale(), "--window", "console"}, options);
        const auto ready = opening.ready();
        const bool started = alice.started() && testsupport::waitFor(ready, 180s) && opening.played() &&
                             testsupport::waitFor(
                                 [&] {
                                     com::vornhale::async::StatusReport game;
                                     return server.game(42, game) && game.turn_index() >= 1;
                                 },
                                 60s);
        if (!started) {
            state.SkipWithError((name + ": Alice's screen did not start the game").c_str());
            return;
        }
    }
    Automation automation(home, onlineFeature(screen));
    writeOnlineSettings(home, automation, false, accounts, server);
    measure(state, name, {kestrevale(), "--window", "console"}, automation.ready(), key);
    if (!automation.played())
        state.SkipWithError((name + ": the screen was not reached").c_str());
}

template <int screen, bool afterAKey>
void BM_OnlineScreen(benchmark::State& state)
{
    const OnlineScreen& subject = kOnlineScreens[screen];
    measureOnline(state, subject, std::string(subject.name) + (afterAKey ? ", a key pressed" : ""),
                  afterAKey ? "Tab" : "");
}

// Every subject at one size, then every subject at the next: one X server each.
void registerAll()
{
    const std::pair<const char*, void (*)(benchmark::State&)> subjects[] = {
        {"BM_BareSDLGLWindow", BM_BareSDLGLWindow},
        {"BM_EventOnlyWindow", BM_EventOnlyWindow},
        {"BM_MainScreen", BM_MainScreen},
        {"BM_MainScreenWithoutARoute", BM_MainScreenWithoutARoute},
        {"BM_MainScreenAfterAKey", BM_MainScreenAfterAKey},
        {"BM_GameScreenWaitingForThePick", BM_GameScreenWaitingForThePick},
        {"BM_GameScreenWaitingAfterAKey", BM_GameScreenWaitingAfterAKey},
        {"BM_PassTheDeviceBox", BM_PassTheDeviceBox},
        {"BM_ScreenAfterTheGame", BM_ScreenAfterTheGame},
        {"BM_MainScreenAfterAGame", BM_MainScreenAfterAGame},
        {"BM_YourOnlineGames", BM_OnlineScreen<0, false>},
        {"BM_YourOnlineGamesAfterAKey", BM_OnlineScreen<0, true>},
        {"BM_OnlineArena", BM_OnlineScreen<1, false>},
        {"BM_OnlineArenaAfterAKey", BM_OnlineScreen<1, true>},
        {"BM_GamesWithBuddies", BM_OnlineScreen<2, false>},
        {"BM_GamesWithBuddiesAfterAKey", BM_OnlineScreen<2, true>},
        {"BM_OnlineGameWaitingForTheOther", BM_OnlineScreen<3, false>},
        {"BM_OnlineGameWaitingAfterAKey", BM_OnlineScreen<3, true>}};
    for (long size = 0; size < long(std::size(kSizes)); ++size)
        for (const auto& [name, function] : subjects)
            benchmark::RegisterBenchmark(name, function)
                ->Args({10, size})
                ->ArgNames({"seconds", "size"})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
}

void print()
{
    for (const WindowSize& size : kSizes) {
        const std::string window = sizeName(size.width, size.height);
        if (!g_percent.count(window))
            continue;
        std::map<std::string, double>& percent = g_percent[window];
        const double bare = percent["bare"], still = percent["event-only"];
        std::printf("idle CPU in %% of one core at a %s window (a bare SDL2 + GL window at 60 Hz: %.1f %%; an "
                    "event-only window: %.1f %%):\n",
                    window.c_str(), bare, still);
        std::vector<std::string> names = {"main screen",         "main, no route out",     "main, a key pressed",
                                          "game screen waiting", "waiting, a key pressed", "pass the device",
                                          "after the game",      "main after a game"};
        for (const OnlineScreen& screen : kOnlineScreens)
            names.insert(names.end(), {screen.name, std::string(screen.name) + ", a key pressed"});
        for (const std::string& name : names)
            if (percent.count(name))
                std::printf("  %-36s %5.1f %%, %.2fx the bare window, %+.1f points over the event-only window\n",
                            name.c_str(), percent[name], bare > 0 ? percent[name] / bare : 0.0, percent[name] - still);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool peer =
        argc > 1 && (std::strcmp(argv[1], "--bare-window") == 0 || std::strcmp(argv[1], "--event-only-window") == 0);
    if (peer) {
        const int width = argc > 3 ? std::atoi(argv[2]) : 1280, height = argc > 3 ? std::atoi(argv[3]) : 720;
        return std::strcmp(argv[1], "--bare-window") == 0 ? barewindow::bareWindow(width, height)
                                                          : barewindow::eventOnlyWindow(width, height);
    }
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    unsetenv("DISPLAY");
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print();
    return 0;
}
