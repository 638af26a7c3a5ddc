// Local-network play as players meet it: the real program, one instance
// per machine, each under its own private Xvfb and inside its own network
// namespace (two namespaces joined by a veth pair made here, never the
// machine's own interfaces). Clicks land at the rectangles of the UI map;
// python3-zeroconf stands for a browser and a host nobody here wrote.
#include "testsupport/LayoutFaults.h"
#include "LocalMachine.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/NetNamespace.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include "gameObjects.pb.h"
#include "localGame.pb.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kDiscovery = std::string(KV_SOURCE_ROOT) + "/local/tests/discovery/";

using localmachine::Machine;
using localmachine::nodesNamed;
using localmachine::quoted;
using localmachine::Rect;

// Debian's python, where python3-zeroconf lives, ahead of any other on the path.

bool haveZeroconf()
{
    return std::system((testsupport::python() + " -c 'import zeroconf' >/dev/null 2>&1").c_str()) == 0;
}

struct Colour {
    int r = -1, g = -1, b = -1;
};

// The mean colour of the middle of a rectangle of a photograph (ImageMagick).
Colour middleColour(const std::string& file, const Rect& r)
{
    const int w = std::max(2, int(r.w * 0.4)), h = std::max(2, int(r.h * 0.4));
    const int x = int(r.x + (r.w - w) / 2), y = int(r.y + (r.h - h) / 2);
    std::string out;
    testsupport::runCommand(
        "convert " + file + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
            std::to_string(y) +
            " +repage -scale '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:",
        &out);
    Colour c;
    std::istringstream(out) >> c.r >> c.g >> c.b;
    return c;
}

// The UI map gives the game screen's rectangles without the letterbox that
// centres the screen in the window: put them back where the pixels are.
Rect onScreen(const std::string& map, Rect r)
{
    const std::vector<Rect> screens = nodesNamed(map, "gameScreen");
    if (!screens.empty()) {
        const Rect& g = screens.front();
        r.x += (Machine::kWidth - g.w) / 2 - g.x;
        r.y += (Machine::kHeight - g.h) / 2 - g.y;
    }
    return r;
}

// The lit light is green, the dark one grey (the art's two dots).
bool looksLit(const Colour& c) { return c.g - c.r > 50 && c.g - c.b > 40; }
bool looksDark(const Colour& c)
{
    return c.r > 90 && std::abs(c.r - c.g) < 30 && std::abs(c.g - c.b) < 30 && std::abs(c.r - c.b) < 30;
}

std::string describe(const Colour& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Both machines' displays (of that geometry when one is given) and programs.
::testing::AssertionResult startBoth(Machine& host, Machine& client, const std::string& screen = "")
{
    if (!host.startX(screen) || !client.startX(screen))
        return ::testing::AssertionFailure() << "no private X server";
    host.start();
    client.start();
    return ::testing::AssertionSuccess();
}

// The machine led to the local screen; what it shows and logs when it never gets there.
::testing::AssertionResult onLocalScreen(Machine& machine)
{
    if (!machine.toLocalScreen())
        return ::testing::AssertionFailure() << machine.uiMap() << machine.log();
    return ::testing::AssertionSuccess();
}

// Both machines started and led to the local screen.
::testing::AssertionResult startBothOnLocalScreen(Machine& host, Machine& client, const std::string& screen = "")
{
    if (auto started = startBoth(host, client, screen); !started)
        return started;
    if (auto there = onLocalScreen(host); !there)
        return there << "\n(the host)";
    return onLocalScreen(client);
}

// One machine's display and program, on the local screen.
::testing::AssertionResult startOnLocalScreen(Machine& machine)
{
    if (!machine.startX())
        return ::testing::AssertionFailure() << "no private X server";
    machine.start();
    return onLocalScreen(machine);
}

// Runs a python script in the namespace for at most 150 s, its output added to the file.
std::unique_ptr<apptest::ChildProcess> pythonIn(const std::string& netns, const std::string& scriptAndArguments,
                                                const std::string& out)
{
    return std::make_unique<apptest::ChildProcess>(
        std::vector<std::string>{"sh", "-c",
                                 "exec timeout 150 ip netns exec " + netns + " " + testsupport::python() + " " +
                                     scriptAndArguments + " >> " + out + " 2>&1"});
}

// An advert's TXT entries, with those of a game this version joins for the keys it leaves out.
std::string joinableUnlessSaid(const std::string& entries)
{
    std::string all = entries;
    for (const std::string entry : {"version=3.0.6", "gameStatus=1", "platform=generic"})
        if ((" " + entries).find(" " + entry.substr(0, entry.find('=') + 1)) == std::string::npos)
            all += " " + entry;
    return all;
}

// Starts python3-zeroconf publishing a game of the service's type at the
// pair's first address until the stop file appears: the advert is the
// game's label, its port and its TXT entries. Options go first: "--ttl=5"
// lets its records live 5 s, where an answer it queued for a query just
// before its goodbye could list the game again.
std::unique_ptr<apptest::ChildProcess> publishOutsideGame(const testsupport::NetnsPair& net, const std::string& stop,
                                                          const std::string& advert, const std::string& out,
                                                          const std::string& options = "")
{
    const std::size_t label = advert.find(' '), port = advert.find(' ', label + 1);
    return pythonIn(net.a(),
                    kDiscovery + "zc_publish.py " + (options.empty() ? "" : options + " ") + stop + " " +
                        advert.substr(0, label) + " " + net.addrA() + " " + advert.substr(label + 1, port - label - 1) +
                        " " + joinableUnlessSaid(advert.substr(port + 1)),
                    out);
}

// Host creates, client joins, host starts: both machines end on a game screen.
::testing::AssertionResult meetInAGame(Machine& host, Machine& client)
{
    std::string why;
    if (!localmachine::gatherForAGame(host, client, &why))
        return ::testing::AssertionFailure() << why;
    if (!host.clickUntil("startButton", [&] { return host.logHas("_onReadyToStart: 2"); }))
        return ::testing::AssertionFailure() << "not started\n" << host.log();
    if (!host.waitForNode("mapBoard") || !client.waitForNode("mapBoard"))
        return ::testing::AssertionFailure() << "no game screens\n" << host.log() << client.log();
    return ::testing::AssertionSuccess();
}

// The seat (0 or 1: the two people hold those, in the order of play) the
// machine's log says is away, once it says so.
::testing::AssertionResult seatAwayOn(Machine& machine, std::size_t* seat)
{
    const std::regex away("LocalInGameController: seat ([01]) is away");
    std::smatch found;
    std::string log;
    if (!testsupport::waitFor(
            [&] {
                log = machine.log();
                return std::regex_search(log, found, away);
            },
            180s))
        return ::testing::AssertionFailure() << log;
    *seat = found[1] == "1" ? 1 : 0;
    return ::testing::AssertionSuccess();
}

// The waiting panel of a machine with two people seated: one light per
// person (free seats unlit), the away seat's dark, the other lit.
void expectLights(Machine& machine, const std::string& shot, std::size_t awaySeat)
{
    std::vector<Rect> lights;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = machine.uiMap();
            lights = nodesNamed(map, "presenceIndicator");
            for (Rect& light : lights)
                light = onScreen(map, light);
            return lights.size() >= 2;
        },
        60s))
        << machine.uiMap();
    EXPECT_EQ(lights.size(), 2u) << "free seats show no light\n" << machine.uiMap();
    // The panel fades in over 0.25 s: photograph until it has settled.
    Colour hereLight, awayLight;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            machine.screenshot(shot);
            hereLight = middleColour(machine.shotFile(shot), lights[1 - awaySeat]);
            awayLight = middleColour(machine.shotFile(shot), lights[awaySeat]);
            return looksLit(hereLight) && looksDark(awayLight);
        },
        60s))
        << "present light " << describe(hereLight) << ", away light " << describe(awayLight) << "\n"
        << machine.uiMap();
    EXPECT_FALSE(nodesNamed(machine.uiMap(), "awayLabel").empty()) << "the panel says who is away";
}

#define REQUIRE_NETNS(pair)                                                                                            \
    if (!(pair).ready())                                                                                               \
        GTEST_SKIP() << "needs root and ip netns to make private networks";

#define REQUIRE_NETNS_AND_ZEROCONF(pair)                                                                               \
    REQUIRE_NETNS(pair)                                                                                                \
    if (!haveZeroconf())                                                                                               \
        GTEST_SKIP() << "python3-zeroconf is not installed";

TEST(LocalProgram, HostCreatesClientJoinsAndStartTurnsBothIntoTheSameGame)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBothOnLocalScreen(host, client));
    EXPECT_TRUE(client.waitForNode("noOpenGamesMessage")) << client.uiMap();
    EXPECT_GT(client.screenshot("local-setup-empty"), 50);

    ASSERT_TRUE(host.clickUntil("createButton", [&] { return host.waitForNode("startButton", nullptr, 5s); }))
        << host.uiMap();
    EXPECT_GT(host.screenshot("local-host-waiting"), 50);

    // A browser nobody here wrote sees the game with the service's keys.
    testsupport::TempDir tools;
    std::string browsed;
    testsupport::runCommand("timeout 120 ip netns exec " + net.b() + " " + testsupport::python() + " " + kDiscovery +
                                "zc_browse.py 90",
                            &browsed);
    EXPECT_NE(browsed.find("FOUND"), std::string::npos) << browsed;
    for (const char* key : {"uuid=", "version=", "gameStatus=1", "_d="})
        EXPECT_NE(browsed.find(key), std::string::npos) << key << " in " << browsed;
    // And lists the game's type by the service-type enumeration.
    std::string types;
    testsupport::runCommand("timeout 120 ip netns exec " + net.b() + " " + testsupport::python() + " " + kDiscovery +
                                "zc_types.py 60",
                            &types);
    EXPECT_NE(types.find("FOUND _kv2vornhale._tcp.local."), std::string::npos) << types;

    ASSERT_TRUE(client.waitForLog("JoinableGameCell::setPeer: ")) << client.log();
    ASSERT_TRUE(client.waitForNode("joinButton")) << client.uiMap();
    EXPECT_GT(client.screenshot("local-setup-listed"), 50);
    // The listed game's cell lies inside its table.
    Rect table;
    ASSERT_TRUE(client.waitForNode("joinableGamesTable", &table)) << client.uiMap();
    for (const char* part : {"banner", "label", "selectionBackground"})
        for (const Rect& r : nodesNamed(client.uiMap(), part))
            EXPECT_TRUE(r.x >= table.x - 1 && r.y >= table.y - 1 && r.x + r.w <= table.x + table.w + 1 &&
                        r.y + r.h <= table.y + table.h + 1)
                << part << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << " outside the table at "
                << table.x << "," << table.y << " " << table.w << "x" << table.h;
    ASSERT_TRUE(
        client.clickUntil("joinButton", [&] { return client.waitForNode("avatarControllerHost_1", nullptr, 5s); }))
        << client.uiMap() << client.log();

    // The host's Start is usable once the second seat is filled.
    ASSERT_TRUE(host.clickUntil("startButton", [&] { return host.logHas("_onReadyToStart: 2"); }))
        << host.log() << host.uiMap();
    ASSERT_TRUE(client.waitForLog("_onReadyToStart: 2")) << client.log();
    ASSERT_TRUE(host.waitForLog("_switchToInGame: ")) << host.log();
    ASSERT_TRUE(client.waitForLog("_switchToInGame: ")) << client.log();
    EXPECT_TRUE(host.waitForNode("mapBoard")) << host.uiMap();
    EXPECT_TRUE(client.waitForNode("mapBoard")) << client.uiMap();
    EXPECT_GT(host.screenshot("local-host-game"), 50);

    // The host's kind-3 save holds the service's own record.
    const std::string save = host.folder() + "/Local_SavedGame.pbbin";
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(save); }, 120s));
    host.stop();
    client.stop();
    std::string decoded;
    const std::string local = tools.file("local.bin");
    const std::string extract = testsupport::python() + " " + std::string(KV_SOURCE_ROOT) +
                                "/classes/offline/tests/extract_field.py " + save + " 4 " + local;
    ASSERT_EQ(testsupport::runCommand(extract), 0) << extract;
    ASSERT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " -I" + KV_VRN_PROTO_DIR +
                                          " --decode=com.vornhale.local.LocalService localGame.proto < " + local,
                                      &decoded),
              0)
        << decoded;
    EXPECT_NE(decoded.find("is_server: true"), std::string::npos) << decoded;
}

// The outcome line of the end-of-game screen: seats, scores and ranks.
std::string outcomeOf(const std::string& log)
{
    const std::regex line("EndOfGameScreen: outcome([^\n]*)");
    std::smatch found;
    return std::regex_search(log, found, line) ? std::string(found[1]) : std::string();
}

// How far a machine's game went: the lines of its log and the buttons it offers.
std::string gameProgress(Machine& machine, const std::string& name)
{
    const std::string log = machine.log();
    std::string shown;
    for (const char* button :
         {"leftButton", "plainChoice_0", "confirmSelectionButton", "skipAnimationButton", "finishCurrentStateButton"})
        if (!nodesNamed(machine.uiMap(), button).empty())
            shown += std::string(" ") + button;
    return name + " " + std::to_string(std::count(log.begin(), log.end(), '\n')) + " lines logged, offering" +
           (shown.empty() ? std::string(" nothing") : shown);
}

// Plays whatever this machine's person is asked for: the first choice, the
// first combo, skipping animations and finishing each step of the turn. A
// click read from the map just before the dock rises can land on Decline:
// its question is answered No, as a player who did not mean it would.
void playAStep(Machine& machine)
{
    const std::string map = machine.uiMap();
    for (const char* button :
         {"leftButton", "plainChoice_0", "confirmSelectionButton", "skipAnimationButton", "finishCurrentStateButton"})
        if (!nodesNamed(map, button).empty()) {
            machine.click(button);
            return;
        }
}

TEST(LocalProgram, WithOneTurnSetThroughEachConsoleBothMachinesEndWithTheSameOutcome)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    ASSERT_TRUE(testsupport::haveCommand("socat"));
    Machine host(net.a()), client(net.b());
    for (Machine* machine : {&host, &client}) {
        ASSERT_TRUE(machine->useConsole());
        ASSERT_TRUE(machine->startX());
        machine->start("--window console");
    }
    for (Machine* machine : {&host, &client}) {
        std::string answer;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                answer = machine->console("engine maxTurn 1\\nengine\\n");
                return answer.find("maxTurn: 1, seed: ") != std::string::npos;
            },
            120s))
            << answer << machine->log();
    }
    ASSERT_TRUE(meetInAGame(host, client));

    std::string hostOutcome, clientOutcome;
    // The game moves on while either machine logs or shows something new; a
    // machine under load only slows that down.
    testsupport::ProgressWatch progress("the end of the game on both machines", 4min);
    while (hostOutcome.empty() || clientOutcome.empty()) {
        ASSERT_TRUE(progress.moving(gameProgress(host, "host") + ", " + gameProgress(client, "client")))
            << progress.report() << "\n"
            << host.log() << client.log() << "\nhost's screen: " << host.uiMap()
            << "\nclient's screen: " << client.uiMap();
        for (Machine* machine : {&host, &client})
            playAStep(*machine);
        std::this_thread::sleep_for(500ms); // the pace of the clicks, not a wait for an event
        hostOutcome = outcomeOf(host.log());
        clientOutcome = outcomeOf(client.log());
    }
    EXPECT_NE(hostOutcome.find(" seat 0 "), std::string::npos) << hostOutcome;
    EXPECT_NE(hostOutcome.find(" seat 1 "), std::string::npos) << hostOutcome;
    EXPECT_NE(hostOutcome.find(" rank 1;"), std::string::npos) << hostOutcome;
    EXPECT_EQ(hostOutcome, clientOutcome);
    EXPECT_TRUE(host.waitForNode("finalTitle")) << host.uiMap();
    EXPECT_TRUE(client.waitForNode("finalTitle")) << client.uiMap();
    host.stop();
    client.stop();
}

// A damaged local-network save is never offered: the player is told it is
// damaged, its bytes are kept aside, and the local set-up opens.
TEST(LocalProgram, ADamagedSaveIsReportedKeptAsideAndTheSetUpOpens)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine machine(net.a());
    const std::string save = machine.folder() + "/Local_SavedGame.pbbin";
    const std::string damaged("\x0a\xff\xff\xff not a game", 16);
    std::filesystem::create_directories(machine.folder());
    testsupport::writeFile(save, damaged);
    ASSERT_TRUE(machine.startX());
    machine.start();
    ASSERT_TRUE(machine.navigate("playButton", "localBadgeHost")) << machine.uiMap();
    ASSERT_TRUE(machine.navigate("localNetworkButton", "centerButton")) << machine.uiMap() << machine.log();
    EXPECT_TRUE(nodesNamed(machine.uiMap(), "rightButton").empty()) << "never offered\n" << machine.uiMap();
    EXPECT_GT(machine.screenshot("local-damaged-save"), 50);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_EQ(testsupport::readFile(save + ".unreadable"), damaged);
    ASSERT_TRUE(machine.navigate("centerButton", "createButton")) << machine.uiMap();
    EXPECT_EQ(machine.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(save)) << "no copy written back at exit";
}

// A local-network save without a version is offered as any save that
// reads; "No" removes it, and the play screen's badge for it goes.
TEST(LocalProgram, ASaveWithoutVersionIsOfferedAndNoTakesItAndItsBadgeAway)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine machine(net.a());
    const std::string save = machine.folder() + "/Local_SavedGame.pbbin";
    // game_options { play_mode: 3 }, and no file_version.
    std::filesystem::create_directories(machine.folder());
    testsupport::writeFile(save, std::string("\x12\x02\x60\x03", 4));
    ASSERT_TRUE(machine.startX());
    machine.start();
    ASSERT_TRUE(machine.navigate("playButton", "localBadgeHost")) << machine.uiMap();
    ASSERT_TRUE(machine.navigate("localNetworkButton", "rightButton")) << "not offered\n" << machine.uiMap();
    EXPECT_GT(machine.screenshot("local-unversioned-offer"), 50);
    ASSERT_TRUE(machine.navigate("leftButton", "createButton")) << "No opens the local set-up\n" << machine.uiMap();
    EXPECT_FALSE(std::filesystem::exists(save)) << "No removes the save";
    EXPECT_FALSE(std::filesystem::exists(save + ".unreadable")) << "it is no damaged save";
    ASSERT_TRUE(machine.navigate("backButton", "localNetworkButton")) << machine.uiMap();
    EXPECT_TRUE(nodesNamed(machine.uiMap(), "localBadgeHost").empty()) << "the badge stays\n" << machine.uiMap();
    EXPECT_EQ(machine.stop(), 0);
}

TEST(LocalProgram, AHostWithANewerVersionIsListedAndJoiningItSaysBadVersion)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    testsupport::TempDir tools;
    const std::string stop = tools.file("stop");
    auto publisher = publishOutsideGame(net, stop, "0abcdefghijkl 4343 uuid=zed-1 version=9.0.0 opaque= _d=Zed",
                                        tools.file("publish.txt"));
    Machine client(net.b());
    ASSERT_TRUE(startOnLocalScreen(client));
    ASSERT_TRUE(client.waitForLog("JoinableGameCell::setPeer: Zed"))
        << client.log() << testsupport::readFile(tools.file("publish.txt"));
    ASSERT_TRUE(client.clickUntil("joinButton", [&] { return client.logHas("Bad version"); })) << client.log();
    EXPECT_TRUE(client.logHas("LocalGameSetupScreen::_onError: 16 : Bad version")) << client.log();
    EXPECT_GT(client.screenshot("local-bad-version"), 50);
    // Dismissed, the screen is Idle again: Create is offered.
    ASSERT_TRUE(client.clickUntil("centerButton", [&] { return client.waitForNode("createButton", nullptr, 5s); }))
        << client.uiMap();
    EXPECT_TRUE(nodesNamed(client.uiMap(), "startButton").empty());
    testsupport::writeFile(stop, "");
    publisher->wait(60s);
    client.stop();
}

// A machine that stops answering (SIGSTOP) is away for the others: the
// host's game stops behind the waiting panel with that seat's light off,
// and the panel closes once the machine runs again (SIGCONT).
TEST(LocalProgram, AFrozenClientIsAwayOnTheHostUntilItRunsAgain)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBoth(host, client));
    ASSERT_TRUE(meetInAGame(host, client));
    EXPECT_TRUE(nodesNamed(host.uiMap(), "presenceIndicator").empty());

    ASSERT_TRUE(client.signal(SIGSTOP));
    // The connection's time-out is 20 s: the host notices well within the limit.
    std::size_t clientSeat = 0;
    ASSERT_TRUE(seatAwayOn(host, &clientSeat));
    EXPECT_FALSE(host.logHas("seat " + std::to_string(1 - clientSeat) + " is away")) << "the host is never away here";
    expectLights(host, "local-host-away", clientSeat);

    ASSERT_TRUE(client.signal(SIGCONT));
    ASSERT_TRUE(host.waitForLog("LocalInGameController: every person is back", 180s)) << host.log();
    EXPECT_TRUE(testsupport::waitFor([&] { return nodesNamed(host.uiMap(), "presenceIndicator").empty(); }, 60s))
        << host.uiMap();
    EXPECT_TRUE(host.waitForNode("mapBoard"));
    host.stop();
    client.stop();
}

// The other way round: with the host frozen, the client's own seat stays
// lit and only the host's goes dark.
TEST(LocalProgram, AFrozenHostIsAwayOnTheClientWhoseOwnSeatStaysLit)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBoth(host, client));
    ASSERT_TRUE(meetInAGame(host, client));

    ASSERT_TRUE(host.signal(SIGSTOP));
    // The seats follow the order of play: the host holds either.
    std::size_t hostSeat = 0;
    ASSERT_TRUE(seatAwayOn(client, &hostSeat));
    expectLights(client, "local-client-away", hostSeat);
    EXPECT_FALSE(client.logHas("seat " + std::to_string(1 - hostSeat) + " is away"))
        << "the client is never away for itself\n"
        << client.log();
    ASSERT_TRUE(host.signal(SIGCONT));
    host.stop();
    client.stop();
}

// Walks a machine's screen through every window size: each named node
// inside the window, the panels apart and the screen's own check met; one
// row of the table, and the window kept at 1280 x 720 when screenshots are kept.
void walkSizes(Machine& machine, const std::string& screen, const std::vector<std::string>& panels,
               layoutcheck::Table& table, const std::function<std::string(const std::string&)>& more = {})
{
    SCOPED_TRACE(screen);
    table.row(screen);
    for (const auto& [w, h] : layoutcheck::kWindowSizes) {
        const std::string map = machine.resize(w, h);
        std::string faults = layoutcheck::layoutFaults(map, w, h, panels);
        if (more)
            faults += more(map);
        EXPECT_EQ(faults, "") << w << "x" << h << "\n" << map;
        table.cell(faults.empty());
        if (w == 1280)
            machine.keepWindowShot("sizes-" + screen);
    }
}

// The listed game's cell, banner, label and selection bar, inside its table.
std::string cellOutsideItsTable(const std::string& map)
{
    const std::vector<Rect> tables = nodesNamed(map, "joinableGamesTable");
    if (tables.empty())
        return " no joinableGamesTable;";
    const Rect& t = tables.front();
    std::ostringstream faults;
    for (const char* part : {"banner", "label", "selectionBackground"})
        for (const Rect& r : nodesNamed(map, part))
            if (r.x < t.x - 1 || r.y < t.y - 1 || r.x + r.w > t.x + t.w + 1 || r.y + r.h > t.y + t.h + 1)
                faults << " " << part << " outside the table;";
    return faults.str();
}

// Every local-network screen, on the machine that shows it, at every size
// the program accepts; the table of screens by sizes is printed.
TEST(LocalProgram, EveryLocalScreenKeepsItsPanelsInsideTheWindowAtEverySize)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBothOnLocalScreen(host, client, "1920x1080x24"));
    const std::vector<std::string> setUp = {"localPlayerAvatarControllerHost", "openGamesPanel",
                                            "expansionsPanelControllerContainer", "createButton", "backButton"};
    const std::vector<std::string> seats = {"avatarControllerHost_1", "avatarControllerHost_2",
                                            "avatarControllerHost_3", "avatarControllerHost_4",
                                            "avatarControllerHost_5", "cancelButton"};
    layoutcheck::Table table;
    ASSERT_TRUE(client.waitForNode("noOpenGamesMessage")) << client.uiMap();
    std::vector<std::string> empty = setUp;
    empty[1] = "noOpenGamesMessage";
    walkSizes(client, "local set-up, no game listed", empty, table);

    ASSERT_TRUE(host.clickUntil("createButton", [&] { return host.waitForNode("startButton", nullptr, 5s); }))
        << host.uiMap();
    std::vector<std::string> hostPanel = seats;
    hostPanel.push_back("startButton");
    walkSizes(host, "host waiting for players", hostPanel, table);

    ASSERT_TRUE(client.waitForLog("JoinableGameCell::setPeer: ")) << client.log();
    ASSERT_TRUE(client.waitForNode("joinButton")) << client.uiMap();
    std::vector<std::string> listed = setUp;
    listed.push_back("joinButton");
    walkSizes(client, "local set-up, a game listed", listed, table, cellOutsideItsTable);

    ASSERT_TRUE(
        client.clickUntil("joinButton", [&] { return client.waitForNode("avatarControllerHost_1", nullptr, 5s); }))
        << client.uiMap() << client.log();
    walkSizes(client, "joined, waiting for the host", seats, table);
    // Without a Start of its own, the client's Cancel stands in the middle of the panel.
    const std::vector<Rect> cancel = nodesNamed(client.uiMap(), "cancelButton");
    const std::vector<Rect> middle = nodesNamed(client.uiMap(), "avatarControllerHost_3");
    ASSERT_FALSE(cancel.empty());
    ASSERT_FALSE(middle.empty());
    EXPECT_NEAR(cancel[0].x + cancel[0].w / 2, middle[0].x + middle[0].w / 2, 3) << client.uiMap();
    std::cout << table;
    host.stop();
    client.stop();
}

TEST(LocalProgram, TheNameFieldSwitchesTheTextSuperSamplingWithinBounds)
{
    Machine machine;
    ASSERT_TRUE(startOnLocalScreen(machine));
    EXPECT_TRUE(machine.waitForLog("LocalGameSetupScreen: browsing", 60s)) << machine.log();
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"supersampling=2", 2.0}, {"supersampling=1e30", 4.0}};
    std::string erase;
    for (int i = 0; i < 40; ++i)
        erase += " BackSpace";
    for (const auto& c : cases) {
        ASSERT_TRUE(machine.click("playerName_EditBoxRootNode")) << machine.uiMap();
        // The field keeps its text on desktop: clear it first.
        machine.x("xdotool key --delay 20 End" + erase);
        machine.x("xdotool type --delay 30 " + quoted(c.typed));
        machine.x("xdotool key Return");
        ASSERT_TRUE(testsupport::waitFor([&] { return machine.setting("localPlayerName") == c.typed; }, 60s))
            << c.typed << " " << machine.setting("localPlayerName") << machine.log();
        EXPECT_DOUBLE_EQ(std::atof(machine.setting("textSuperSamplingRatio").c_str()), c.stored) << c.typed;
        // The confirmation box goes.
        machine.clickUntil("centerButton", [&] { return nodesNamed(machine.uiMap(), "centerButton").empty(); });
    }
    machine.stop();
}

// Types a name into the local seat's field of the set-up screen (again
// when a busy machine missed the click that gives the field the keys).
::testing::AssertionResult typeName(Machine& machine, const std::string& name)
{
    std::string erase;
    for (int i = 0; i < 40; ++i)
        erase += " BackSpace";
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!machine.click("playerName_EditBoxRootNode"))
            return ::testing::AssertionFailure() << "no name field\n" << machine.uiMap();
        machine.x("xdotool key --delay 20 End" + erase);
        machine.x("xdotool type --delay 30 " + quoted(name));
        machine.x("xdotool key Return");
        if (testsupport::waitFor([&] { return machine.setting("localPlayerName") == name; }, 20s))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "name not taken: " << machine.setting("localPlayerName");
}

// From the main screen, or the Play screen it already shows: Local network,
// Resume, until the game is back.
::testing::AssertionResult resumeOnScreen(Machine& machine)
{
    if (!machine.waitForNode("localBadgeHost", nullptr, 5s) && !machine.navigate("playButton", "localBadgeHost"))
        return ::testing::AssertionFailure() << "no saved local game offered\n" << machine.uiMap();
    if (!machine.navigate("localNetworkButton", "rightButton"))
        return ::testing::AssertionFailure() << "no resume box\n" << machine.uiMap();
    // Resume is clicked again only while its box still shows (a click in its fade is lost); a game that
    // never comes back fails within the bound, not at the test's limit.
    const auto gameShown = [&] { return !nodesNamed(machine.uiMap(), "mapBoard").empty(); };
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (!gameShown() && std::chrono::steady_clock::now() < deadline) {
        if (!nodesNamed(machine.uiMap(), "rightButton").empty())
            machine.click("rightButton");
        testsupport::waitFor(gameShown, 20s);
    }
    if (!gameShown())
        return ::testing::AssertionFailure() << "the game did not come back\n" << machine.uiMap() << machine.log();
    return ::testing::AssertionSuccess();
}

// The program started again on the same home: Play, Local network, Resume.
::testing::AssertionResult resumeLocalGame(Machine& machine)
{
    machine.start();
    return resumeOnScreen(machine);
}

// The last line of a log, after a point, matching the pattern (its first group).
std::string lastMatch(const std::string& log, const std::regex& pattern, std::size_t from = 0)
{
    std::string found;
    const std::string tail = from < log.size() ? log.substr(from) : std::string();
    for (std::sregex_iterator it(tail.begin(), tail.end(), pattern), end; it != end; ++it)
        found = (*it)[1];
    return found;
}

const std::regex kGoesOn("the game goes on at (turn [0-9]+, seat [0-9]+ to play, after [0-9]+ actions)");
const std::regex kTurn("LocalInGameController: (turn [0-9]+, seat [0-9]+) plays");

// Both machines play on until the turn passes, each seeing the same next
// turn, other than resumedAt ("turn T, seat S").
::testing::AssertionResult playOnToAnotherTurn(Machine& host, Machine& client, std::size_t hostFrom,
                                               std::size_t clientFrom, const std::string& resumedAt)
{
    testsupport::ProgressWatch progress("the next turn on both machines", 4min);
    std::string hostTurn, clientTurn;
    while (hostTurn.empty() || hostTurn != clientTurn || hostTurn == resumedAt) {
        if (!progress.moving(gameProgress(host, "host") + ", " + gameProgress(client, "client"))) {
            host.screenshot("local-stalled-host");
            client.screenshot("local-stalled-client");
            return ::testing::AssertionFailure()
                   << progress.report() << "\nhost " << hostTurn << ", client " << clientTurn << "\n"
                   << host.log() << client.log() << "\nhost's screen: " << host.uiMap()
                   << "\nclient's screen: " << client.uiMap();
        }
        for (Machine* machine : {&host, &client})
            playAStep(*machine);
        std::this_thread::sleep_for(500ms); // the pace of the clicks, not a wait for an event
        hostTurn = lastMatch(host.log(), kTurn, hostFrom);
        clientTurn = lastMatch(client.log(), kTurn, clientFrom);
    }
    // The engine's refusals go to the program's own log, not to its output.
    for (Machine* machine : {&host, &client})
        for (const char* refused : {"LocalGameEngine - packet refused", "committed state refused"})
            if (machine->infoLog().find(refused) != std::string::npos)
                return ::testing::AssertionFailure() << "refused data\n" << machine->infoLog();
    return ::testing::AssertionSuccess();
}

// Both machines show the same turn after the return, then play on until
// the turn passes, each seeing the same next turn.
::testing::AssertionResult playOnTogether(Machine& host, Machine& client, std::size_t hostFrom, std::size_t clientFrom)
{
    std::string hostAt, clientAt;
    if (!testsupport::waitFor(
            [&] {
                hostAt = lastMatch(host.log(), kGoesOn, hostFrom);
                clientAt = lastMatch(client.log(), kGoesOn, clientFrom);
                return !hostAt.empty() && hostAt == clientAt;
            },
            120s))
        return ::testing::AssertionFailure()
               << "not at the same turn: host " << hostAt << ", client " << clientAt << "\n"
               << host.log() << client.log();
    // "turn T, seat S" where the game went on: the next one must be another.
    return playOnToAnotherTurn(host, client, hostFrom, clientFrom, hostAt.substr(0, hostAt.find(" to play")));
}

std::string extracted(const std::string& save, int field, const std::string& out)
{
    const std::string extract = testsupport::python() + " " + std::string(KV_SOURCE_ROOT) +
                                "/classes/offline/tests/extract_field.py " + save + " " + std::to_string(field) + " " +
                                out;
    return testsupport::runCommand(extract) == 0 ? testsupport::readFile(out) : std::string();
}

// Both machines' saves come to hold the same commit of the game (each save
// follows its machine's commits).
::testing::AssertionResult saveTheSameCommit(Machine& host, Machine& client)
{
    testsupport::TempDir tools;
    std::string hostState, clientState;
    if (testsupport::waitFor(
            [&] {
                hostState = extracted(host.folder() + "/Local_SavedGame.pbbin", 5, tools.file("host.bin"));
                clientState = extracted(client.folder() + "/Local_SavedGame.pbbin", 5, tools.file("client.bin"));
                return !hostState.empty() && hostState == clientState;
            },
            120s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the saves hold other commits (" << hostState.size() << " and "
                                         << clientState.size() << " bytes)\n"
                                         << host.log() << client.log();
}

// Both machines hold the same commit after a return, play on from it to
// another turn without refusing anything the other sent, and hold the same
// commit again.
::testing::AssertionResult goOnFromTheSameCommit(Machine& host, Machine& client, std::size_t hostFrom,
                                                 std::size_t clientFrom)
{
    auto same = saveTheSameCommit(host, client);
    if (!same)
        return same << " after the return";
    std::string resumedAt;
    if (!testsupport::waitFor([&] { return !(resumedAt = lastMatch(client.log(), kTurn, clientFrom)).empty(); }, 60s))
        return ::testing::AssertionFailure() << "no turn shown after the return\n" << client.log();
    auto played = playOnToAnotherTurn(host, client, hostFrom, clientFrom, resumedAt);
    if (!played)
        return played;
    same = saveTheSameCommit(host, client);
    return same ? same : same << " after the next turn";
}

// The host quits (killed, so nothing is said) in the middle of the game.
// The player who stays is told that the host left and may wait or leave;
// the host starts again and resumes its save, which holds the game's
// state; both machines go on from the same turn.
TEST(LocalProgram, AHostThatQuitsComesBackAndBothGoOnFromTheSameTurn)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBothOnLocalScreen(host, client));
    ASSERT_TRUE(typeName(host, "Hosty"));
    ASSERT_TRUE(typeName(client, "Guesty"));
    ASSERT_TRUE(meetInAGame(host, client));
    const std::string save = host.folder() + "/Local_SavedGame.pbbin";
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(save); }, 120s));

    // The save holds the game itself, the last commit of its rules.
    testsupport::TempDir tools;
    const std::string state = extracted(save, 5, tools.file("state.bin"));
    ASSERT_FALSE(state.empty()) << "no game state in the save";
    std::string decoded;
    ASSERT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " -I" + KV_DM_PROTO_DIR +
                                          " --decode=pb.KV2Commit gameEvent.proto < " + tools.file("state.bin"),
                                      &decoded),
              0)
        << decoded;
    EXPECT_NE(decoded.find("client_replay {"), std::string::npos) << decoded.substr(0, 2000);
    ASSERT_TRUE(client.waitForLog("LocalInGameController: turn ")) << client.log();
    // Into the game a little: the save follows.
    for (int i = 0; i < 4; ++i)
        playAStep(host), playAStep(client);

    ASSERT_TRUE(host.signal(SIGKILL));
    host.stop();
    ASSERT_TRUE(client.waitForLog("left the game: wait for them to come back, or leave.", 120s)) << client.log();
    EXPECT_TRUE(client.waitForNode("cancelButton")) << "the player may leave\n" << client.uiMap();
    EXPECT_GT(client.screenshot("local-host-left"), 50);

    const std::size_t hostFrom = host.log().size(), clientFrom = client.log().size();
    ASSERT_TRUE(resumeLocalGame(host));
    ASSERT_TRUE(client.waitForLog("LocalInGameController: every person is back", 180s)) << client.log();
    EXPECT_TRUE(playOnTogether(host, client, hostFrom, clientFrom));
    host.stop();
    client.stop();
}

// The joiner is killed in the middle of the game and resumes its save: the
// host's room names it while it is away and when it is back, the joiner
// comes back into the game without an error, and both machines go on from
// the same turn and play on together.
TEST(LocalProgram, AJoinerKilledInTheGameResumesUnderItsName)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBoth(host, client));
    ASSERT_TRUE(onLocalScreen(client));
    ASSERT_TRUE(typeName(client, "Guesty"));
    ASSERT_TRUE(meetInAGame(host, client));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return std::filesystem::exists(client.folder() + "/Local_SavedGame.pbbin"); }, 120s));
    for (int i = 0; i < 3; ++i)
        playAStep(host), playAStep(client);

    ASSERT_TRUE(client.signal(SIGKILL));
    client.stop();
    ASSERT_TRUE(host.waitForLog("LocalPlayWaitingPanel: Guesty left the game", 120s)) << host.log();

    const std::size_t hostFrom = host.log().size(), clientFrom = client.log().size();
    ASSERT_TRUE(resumeLocalGame(client));
    const std::regex back("LocalInGameController: seat [0-9] \\(([^)]*)\\) is back");
    std::string name;
    ASSERT_TRUE(testsupport::waitFor([&] { return !(name = lastMatch(host.log(), back, hostFrom)).empty(); }, 180s))
        << host.log();
    EXPECT_EQ(name, "Guesty");
    ASSERT_TRUE(host.waitForLog("LocalInGameController: every person is back", 180s)) << host.log();
    EXPECT_FALSE(client.logHas("LocalGameSetupScreen::_onError")) << client.log();
    EXPECT_TRUE(client.waitForLog("LocalGameSetupScreen: the game goes on at turn ")) << client.log();
    EXPECT_TRUE(client.waitForNode("mapBoard")) << client.uiMap();
    EXPECT_TRUE(goOnFromTheSameCommit(host, client, hostFrom, clientFrom));
    host.stop();
    client.stop();
}

// The host withdraws a game and opens another: a player who opens the list
// again finds the withdrawn one no more (another game on the network, made
// by python3-zeroconf, shows the list was read), his first Join into the
// new game seats him, and the host shows him under the name last typed.
TEST(LocalProgram, AWithdrawnGameIsGoneAndTheFirstJoinIntoTheNextSeatsTheNameLastTyped)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    Machine host(net.a()), client(net.b());
    ASSERT_TRUE(startBothOnLocalScreen(host, client));
    ASSERT_TRUE(typeName(host, "Hosty"));
    ASSERT_TRUE(typeName(client, "First"));

    // The first game is listed, then withdrawn by its host.
    ASSERT_TRUE(host.clickUntil("createButton", [&] { return host.waitForNode("startButton", nullptr, 5s); }))
        << host.uiMap();
    ASSERT_TRUE(client.waitForLog("JoinableGameCell::setPeer: Hosty")) << client.log();
    std::size_t mark = client.log().size();
    ASSERT_TRUE(host.clickUntil("cancelButton", [&] { return !nodesNamed(host.uiMap(), "createButton").empty(); }))
        << host.uiMap();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return client.log().find("_onAvailableGamesChanged: 0", mark) != std::string::npos; }, 60s))
        << "the goodbye was not heard\n"
        << client.log().substr(mark);

    // The list is opened again while another game is on the network.
    testsupport::TempDir tools;
    const std::string stop = tools.file("stop");
    // Its records live 5 s: the goodbye, or their expiry, takes it off the list.
    auto outside = publishOutsideGame(net, stop, "0zedzedzedzed 4412 uuid=zed-1 opaque=0AFF _d=Zed",
                                      tools.file("publish.txt"), "--ttl=5");
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return testsupport::readFile(tools.file("publish.txt")).find("REGISTERED") != std::string::npos; }, 60s));
    ASSERT_TRUE(client.navigate("backButton", "localNetworkButton")) << client.uiMap();
    mark = client.log().size();
    ASSERT_TRUE(client.navigate("localNetworkButton", "createButton")) << client.uiMap();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return client.log().find("JoinableGameCell::setPeer: Zed", mark) != std::string::npos; }, 60s))
        << client.log().substr(mark);
    EXPECT_EQ(client.log().find("JoinableGameCell::setPeer: Hosty", mark), std::string::npos)
        << "the withdrawn game is listed\n"
        << client.log().substr(mark);
    // The outside game leaves the list before the next game is made.
    testsupport::writeFile(stop, "");
    outside->wait(60s);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string log = client.log();
            const std::size_t last = log.rfind("_onAvailableGamesChanged: ");
            return last != std::string::npos && last > mark &&
                   log.compare(last, 28, "_onAvailableGamesChanged: 0\n") == 0;
        },
        60s))
        << client.log().substr(mark);

    // The next game: one Join seats the player under the name in his field,
    // typed while the list was open.
    ASSERT_TRUE(typeName(client, "Second"));
    mark = client.log().size();
    const std::size_t hostMark = host.log().size();
    ASSERT_TRUE(host.clickUntil("createButton", [&] { return host.waitForNode("startButton", nullptr, 5s); }))
        << host.uiMap();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return client.log().find("JoinableGameCell::setPeer: Hosty", mark) != std::string::npos; }, 60s))
        << client.log().substr(mark);
    ASSERT_TRUE(client.navigate("joinButton", "avatarControllerHost_1")) << client.uiMap();
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return host.log().find("LocalPlayWaitingPanel: seated Hosty, Second\n", hostMark) != std::string::npos; },
        60s))
        << "host:\n"
        << host.log().substr(hostMark) << "client:\n"
        << client.log().substr(mark);
    EXPECT_EQ(client.log().find("_onError", mark), std::string::npos) << client.log().substr(mark);
    EXPECT_GT(host.screenshot("local-second-game-joined"), 50);
    EXPECT_TRUE(host.clickUntil("startButton", [&] { return host.logHas("_onReadyToStart: 2"); })) << host.log();
    EXPECT_TRUE(client.waitForNode("mapBoard")) << client.log();
    host.stop();
    client.stop();
}

// A listener in a namespace that takes every connection and answers it
// with junk, or a port nobody listens on; prints its port on the first line.
const char* const kJunkListener = R"(import os, socket, sys, time
stop, junk = sys.argv[1], sys.argv[2] == "junk"
s = socket.socket()
s.bind(("0.0.0.0", 0))
if junk:
    s.listen(8)
print(s.getsockname()[1], flush=True)
if junk:
    s.settimeout(0.2)
else:
    s.close()
end = time.monotonic() + 150
kept = []
while not os.path.exists(stop) and time.monotonic() < end:
    if not junk:
        time.sleep(0.2)
        continue
    try:
        c, _ = s.accept()
        c.sendall(b"HTTP/1.0 200 OK\r\n\r\nthis is not a game")
        kept.append(c)
    except socket.timeout:
        pass
)";

// A listed game that does not answer as a host (it answers junk, or
// nothing listens where it says): Join fails within seconds with the error
// box over the waiting room, its code and text in the message, logged as a
// warning; its button brings the player back to the list, where the game is
// listed again while its advert goes on.
TEST(LocalProgram, JoiningAGameThatDoesNotAnswerFailsWithAMessageAndReturnsToTheList)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    testsupport::TempDir tools;
    testsupport::writeFile(tools.file("listener.py"), kJunkListener);
    Machine client(net.b());
    ASSERT_TRUE(startOnLocalScreen(client));
    const struct {
        const char* what;
        const char* mode;
        const char* name;
        const char* label;
    } cases[] = {{"a host answering junk", "junk", "Junky", "0junkjunkjunk"},
                 {"a host nobody listens for", "closed", "Ghost", "0ghostghostgh"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each game is offered until its own stop file appears.
        const std::string stop = tools.file(std::string(c.mode) + ".stop");
        const std::string portFile = tools.file(std::string(c.mode) + ".port");
        auto listener = pythonIn(net.a(), tools.file("listener.py") + " " + stop + " " + c.mode, portFile);
        std::string port;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                port = testsupport::readFile(portFile);
                return port.find('\n') != std::string::npos;
            },
            60s));
        port = port.substr(0, port.find('\n'));
        ASSERT_GT(std::atoi(port.c_str()), 0) << port;
        auto publisher = publishOutsideGame(
            net, stop, std::string(c.label) + " " + port + " uuid=" + c.label + " opaque= _d=" + c.name,
            tools.file(std::string(c.mode) + ".txt"));
        ASSERT_TRUE(client.waitForLog(std::string("JoinableGameCell::setPeer: ") + c.name))
            << client.log() << testsupport::readFile(tools.file(std::string(c.mode) + ".txt"));
        // The game is the only one listed, hence selected: Join.
        const std::size_t before = client.log().size();
        ASSERT_TRUE(client.clickUntil("joinButton", [&] {
            return client.waitForNode("avatarControllerHost_1", nullptr, 5s) ||
                   client.log().find("_onError", before) != std::string::npos;
        })) << client.uiMap();
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return client.log().find("[info] LocalGameSetupScreen::_onError: 9 : Not Connected", before) !=
                       std::string::npos;
            },
            60s))
            << client.log().substr(before);
        EXPECT_TRUE(client.waitForLabel("Error 9: Not Connected")) << client.uiMap();
        // The box as the player sees it, once it has faded in.
        testsupport::waitFor([&] { return testsupport::uiMapSettled(client.uiMap()); }, 20s);
        EXPECT_GT(client.screenshot(std::string("local-join-failed-") + c.mode), 50);
        // The box is over the waiting room: its button is the one clicked, and the list is back.
        const std::size_t dismissed = client.log().size();
        ASSERT_TRUE(client.clickUntil("centerButton", [&] {
            const std::string map = client.uiMap();
            return nodesNamed(map, "centerButton").empty() && nodesNamed(map, "avatarControllerHost_1").empty() &&
                   !nodesNamed(map, "createButton").empty();
        })) << client.uiMap();
        // Its advert goes on: the game is listed again.
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                return client.log().find(std::string("JoinableGameCell::setPeer: ") + c.name, dismissed) !=
                       std::string::npos;
            },
            60s))
            << "the game is not listed again\n"
            << client.log().substr(dismissed);
        // Withdrawn, it leaves the list before the next case offers its own.
        const std::size_t withdrawn = client.log().size();
        testsupport::writeFile(stop, "");
        publisher->wait(60s);
        listener->wait(60s);
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return client.log().find("_onAvailableGamesChanged: 0\n", withdrawn) != std::string::npos; }, 60s))
            << client.log().substr(withdrawn);
    }
    client.stop();
}

// Without any network the local-network screen says so in one box, and its
// OK leaves the screen for the play screen: no box comes back.
TEST(LocalProgram, WithoutANetworkOneBoxSaysSoAndItsOKLeavesTheScreen)
{
    testsupport::NetnsWithoutNetwork net;
    if (!net.ready())
        GTEST_SKIP() << "needs root and ip netns to make a machine without a network";
    Machine machine(net.name());
    ASSERT_TRUE(machine.startX());
    machine.start();
    ASSERT_TRUE(machine.navigate("playButton", "localNetworkButton")) << machine.uiMap();
    ASSERT_TRUE(machine.navigate("localNetworkButton", "centerButton")) << machine.uiMap() << machine.log();
    EXPECT_TRUE(machine.waitForLabel("Error 100: Network is down")) << machine.uiMap();
    // However often the network fails meanwhile, one box.
    ASSERT_TRUE(machine.waitForLog("LocalGameSetupScreen::_onError: 100"));
    EXPECT_EQ(nodesNamed(machine.uiMap(), "centerButton").size(), 1u) << machine.uiMap();
    EXPECT_GT(machine.screenshot("local-no-network"), 50);
    ASSERT_TRUE(machine.clickUntil("centerButton",
                                   [&] {
                                       const std::string map = machine.uiMap();
                                       return !nodesNamed(map, "localNetworkButton").empty() &&
                                              nodesNamed(map, "createButton").empty();
                                   }))
        << "OK did not leave the screen\n"
        << machine.uiMap();
    EXPECT_FALSE(testsupport::waitFor([&] { return !nodesNamed(machine.uiMap(), "centerButton").empty(); }, 5s))
        << "a box came back\n"
        << machine.uiMap();
    EXPECT_EQ(machine.stop(), 0);
}

// Outside adverts of the game's type, made by python3-zeroconf: a well-formed
// one is listed, one whose summary is not hexadecimal is not.
TEST(LocalProgram, AWellFormedOutsideAdvertIsListedAndAMalformedOneIsNot)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS_AND_ZEROCONF(net);
    testsupport::TempDir tools;
    const std::string stop = tools.file("stop");
    std::vector<std::unique_ptr<apptest::ChildProcess>> publishers;
    for (const std::string& advert : {std::string("0badbadbadbad 4411 uuid=bad-1 opaque=XYZ _d=Broken"),
                                      std::string("0zedzedzedzed 4412 uuid=zed-1 opaque=0AFF _d=Zed")})
        publishers.push_back(publishOutsideGame(net, stop, advert, tools.file("publish.txt")));
    // Both registered before the list opens: the queries of its browsing find both.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string text = testsupport::readFile(tools.file("publish.txt"));
            return text.find("REGISTERED") != text.rfind("REGISTERED");
        },
        60s))
        << testsupport::readFile(tools.file("publish.txt"));
    Machine client(net.b());
    ASSERT_TRUE(startOnLocalScreen(client));
    ASSERT_TRUE(client.waitForLog("JoinableGameCell::setPeer: Zed"))
        << client.log() << testsupport::readFile(tools.file("publish.txt"));
    EXPECT_FALSE(client.logHas("JoinableGameCell::setPeer: Broken")) << client.log();
    EXPECT_GT(client.screenshot("local-outside-adverts"), 50);
    testsupport::writeFile(stop, "");
    for (auto& publisher : publishers)
        publisher->wait(60s);
    client.stop();
}

// The save of a host whose service describes the game to its players with
// options naming an expansion (the set-up reads them as a joiner reads the
// host's): two seats, the host's own and a computer player's.
std::string hostSaveNamingAnExpansion(const std::string& pack)
{
    pb::Game record;
    pb::GameOptions* options = record.mutable_game_options();
    options->set_game_family_id("kv");
    options->set_nbr_players(2);
    options->set_play_mode(3);
    record.set_file_version(1);
    pb::GameOptions described = *options;
    described.add_optional_component_pack_ids(pack);
    com::vornhale::local::LocalService service;
    service.set_is_server(true);
    service.set_server_uuid("saved-game");
    service.set_my_player_uuid("saved-host");
    service.set_server_nbr_seats(2);
    auto* host = service.add_seat();
    host->set_name("Hosty");
    host->set_uuid("saved-host");
    host->set_is_connected(true);
    auto* bot = service.add_seat();
    bot->set_name("Robot");
    bot->set_uuid("saved-robot");
    bot->set_bot_type("kv1");
    service.set_opaque_options(described.SerializeAsString());
    record.set_opaque_local(service.SerializeAsString());
    record.set_opaque_state("never read: the options are refused first");
    return record.SerializeAsString();
}

// Options naming an expansion this program lacks (a newer program's host)
// are refused where the set-up reads them: resuming such a game says the
// game data is corrupted (20), the box leads back to the local set-up, and
// the program goes on to its normal end.
TEST(LocalProgram, OptionsNamingAnUnknownExpansionAreToldCorruptedAndThePlayerGoesOn)
{
    testsupport::NetnsPair net;
    REQUIRE_NETNS(net);
    Machine machine(net.a());
    std::filesystem::create_directories(machine.folder());
    testsupport::writeFile(machine.folder() + "/Local_SavedGame.pbbin",
                           hostSaveNamingAnExpansion("kvdm::NoSuchComponentPack"));
    ASSERT_TRUE(machine.startX());
    machine.start();
    ASSERT_TRUE(machine.navigate("playButton", "localBadgeHost")) << machine.uiMap();
    ASSERT_TRUE(machine.navigate("localNetworkButton", "rightButton")) << "no resume box\n" << machine.uiMap();
    ASSERT_TRUE(machine.clickUntil("rightButton", [&] {
        return machine.logHas("LocalGameSetupScreen::_onError: 20 : ") || !machine.running();
    })) << machine.log();
    ASSERT_TRUE(machine.running()) << "the program ended\n" << machine.log();
    EXPECT_TRUE(machine.logHas("Could find expansion kvdm::NoSuchComponentPack")) << machine.log();
    ASSERT_TRUE(machine.waitForNode("centerButton")) << "no error box\n" << machine.uiMap();
    EXPECT_GT(machine.screenshot("local-unknown-expansion"), 50);
    ASSERT_TRUE(machine.navigate("centerButton", "createButton")) << machine.uiMap();
    EXPECT_EQ(machine.stop(), 0);
}

// ---------------------------------------------------------------- behind the waiting panel

enum class Behind { Host, Joiner };
enum class Aim { AConquestTarget, AnOwnRegionInTheRedeployment, TheStepsButton };

std::string nameOf(Behind side) { return side == Behind::Host ? "TheHost" : "TheJoiner"; }
std::string nameOf(Aim aim)
{
    switch (aim) {
    case Aim::AConquestTarget:
        return "AConquestTarget";
    case Aim::AnOwnRegionInTheRedeployment:
        return "AnOwnRegionInTheRedeployment";
    case Aim::TheStepsButton:
        return "TheStepsButton";
    }
    return "?";
}

const std::regex kRegionTarget("FocusableNode:mapTarget:[a-z]+[0-9]+");
const std::regex kStepButton("finishCurrentStateButton");
// The waiting panel's one button in a game: Leave.
const std::string kLeave = "cancelButton";

const std::string& targetOf(Aim aim, const std::regex** pattern)
{
    static const std::string region = "a region", button = "the step's button";
    *pattern = aim == Aim::TheStepsButton ? &kStepButton : &kRegionTarget;
    return aim == Aim::TheStepsButton ? button : region;
}

std::string savedCommit(Machine& machine, const std::string& scratch)
{
    return extracted(machine.folder() + "/Local_SavedGame.pbbin", 5, scratch);
}

// Two saved commits alike, told by their sizes when they are not (they are binary).
::testing::AssertionResult sameCommit(const std::string& saved, const std::string& expected)
{
    if (saved == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a commit of " << saved.size() << " bytes, not the " << expected.size()
                                         << " of before";
}

// The names of the seats the save's local record holds.
std::string savedSeats(Machine& machine, const testsupport::TempDir& tools)
{
    const std::string local = tools.file("local.bin");
    if (extracted(machine.folder() + "/Local_SavedGame.pbbin", 4, local).empty())
        return "";
    std::string decoded;
    testsupport::runCommand(std::string(KV_PROTOC) + " -I" + KV_VRN_PROTO_DIR +
                                " --decode=com.vornhale.local.LocalService localGame.proto < " + local,
                            &decoded);
    std::string names;
    const std::regex seat("seat \\{\\s*name: \"([^\"]*)\"");
    for (std::sregex_iterator it(decoded.begin(), decoded.end(), seat), end; it != end; ++it)
        names += (names.empty() ? "" : ",") + (*it)[1].str();
    return names;
}

// Both machines play on until this one's person is in the step of the aim,
// with its target offered to the keys (the redeployment after one region
// taken by keys). The person's keys are left where they found the target.
::testing::AssertionResult playOnTo(Machine& machine, Machine& other, Aim aim)
{
    testsupport::ProgressWatch progress("the step of " + nameOf(aim), 5min);
    const std::regex* target = nullptr;
    targetOf(aim, &target);
    bool conquered = aim != Aim::AnOwnRegionInTheRedeployment;
    for (;;) {
        if (!progress.moving(gameProgress(machine, "machine") + ", " + gameProgress(other, "other")))
            return ::testing::AssertionFailure() << progress.report() << "\n" << machine.log() << machine.uiMap();
        if (machine.hasLabel("End conquests") && !conquered && machine.tabTo(kRegionTarget, 24)) {
            machine.press("Return");
            conquered = true;
            continue;
        }
        if (machine.hasLabel("End conquests") && conquered && aim == Aim::AnOwnRegionInTheRedeployment) {
            machine.click("finishCurrentStateButton");
            testsupport::waitFor([&] { return !machine.hasLabel("End conquests"); }, 20s);
            continue;
        }
        const bool inStep = aim == Aim::AnOwnRegionInTheRedeployment
                                ? conquered && (machine.hasLabel("End turn") || machine.hasLabel("Done"))
                                : machine.hasLabel("End conquests");
        if (inStep && machine.tabTo(*target, 24))
            return ::testing::AssertionSuccess();
        playAStep(other);
        // The person under test picks and plays on, but never ends the step it waits for.
        if (!machine.hasLabel("End conquests"))
            playAStep(machine);
        std::this_thread::sleep_for(500ms); // the pace of the clicks, not a wait for an event
    }
}

// One machine behind its waiting panel: the other killed in the game.
::testing::AssertionResult cutOff(Machine& behind, Machine& other)
{
    if (!other.signal(SIGKILL))
        return ::testing::AssertionFailure() << "the other machine could not be stopped";
    other.stop();
    if (!behind.waitForLog("left the game: wait for them to come back, or leave.", 180s))
        return ::testing::AssertionFailure() << "no waiting panel\n" << behind.log();
    if (!behind.waitForNode(kLeave, nullptr, 60s))
        return ::testing::AssertionFailure() << "no Leave\n" << behind.uiMap();
    return ::testing::AssertionSuccess();
}

struct BehindThePanelCase {
    Behind side;
    Aim aim;
};

void PrintTo(const BehindThePanelCase& row, std::ostream* out) { *out << nameOf(row.side) << " " << nameOf(row.aim); }

// The two machines of a game on a private network, the row's side the one left behind its waiting panel.
template <typename Row>
class TwoMachines : public ::testing::TestWithParam<Row> {
protected:
    TwoMachines()
        : host(net.a()), client(net.b()), behind(this->GetParam().side == Behind::Host ? host : client),
          other(this->GetParam().side == Behind::Host ? client : host)
    {}
    testsupport::NetnsPair net;
    Machine host, client;
    Machine& behind;
    Machine& other;
};

class BehindTheWaitingPanel : public TwoMachines<BehindThePanelCase> {};

// The keys of a person behind the waiting panel walk its Leave alone: the
// board's targets and the step's button are out of their reach, so the
// game stands as it was when the other machine went, on both machines
// once it is back.
TEST_P(BehindTheWaitingPanel, TheKeysReachNeitherTheBoardNorTheRules)
{
    const BehindThePanelCase row = GetParam();
    REQUIRE_NETNS(net);
    ASSERT_TRUE(startBoth(host, client));
    ASSERT_TRUE(meetInAGame(host, client));
    ASSERT_TRUE(playOnTo(behind, other, row.aim));
    testsupport::TempDir tools;
    const std::string before = savedCommit(behind, tools.file("before.bin"));
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(cutOff(behind, other));
    EXPECT_TRUE(sameCommit(savedCommit(behind, tools.file("panel.bin")), before))
        << "the panel keeps the game as it stood";
    const std::regex* target = nullptr;
    const std::string aimed = targetOf(row.aim, &target);
    std::vector<std::string> stops;
    const bool reached = behind.tabTo(*target, 16, &stops);
    if (reached)
        behind.press("Return"); // as the player did: Return on what the keys reached
    EXPECT_FALSE(reached) << "the keys reached " << aimed << " behind the panel";
    for (const std::string& stop : stops)
        EXPECT_EQ(stop, kLeave) << "Tab left the panel";
    EXPECT_FALSE(stops.empty());
    behind.keepWindowShot("local-behind-the-panel-" + nameOf(row.side) + "-" + nameOf(row.aim));
    EXPECT_TRUE(sameCommit(savedCommit(behind, tools.file("after.bin")), before)) << "the game moved behind the panel";

    // The other machine comes back: both go on from the commit of before.
    const std::size_t from = behind.log().size();
    ASSERT_TRUE(resumeLocalGame(other));
    ASSERT_TRUE(behind.waitForLog("LocalInGameController: every person is back", 180s)) << behind.log().substr(from);
    EXPECT_TRUE(saveTheSameCommit(host, client));
    EXPECT_TRUE(sameCommit(savedCommit(behind, tools.file("back.bin")), before));
    EXPECT_TRUE(sameCommit(savedCommit(other, tools.file("other.bin")), before));
    host.stop();
    client.stop();
}

// Every side and aim at full length; in ./test the host's keys on a conquest target.
std::vector<BehindThePanelCase> behindThePanelCases()
{
    if (!testsupport::fullLength())
        return {{Behind::Host, Aim::AConquestTarget}};
    std::vector<BehindThePanelCase> all;
    for (Behind side : {Behind::Host, Behind::Joiner})
        for (Aim aim : {Aim::AConquestTarget, Aim::AnOwnRegionInTheRedeployment, Aim::TheStepsButton})
            all.push_back({side, aim});
    return all;
}

INSTANTIATE_TEST_SUITE_P(LocalProgram, BehindTheWaitingPanel, ::testing::ValuesIn(behindThePanelCases()),
                         [](const ::testing::TestParamInfo<BehindThePanelCase>& info) {
                             return nameOf(info.param.side) + "_" + nameOf(info.param.aim);
                         });

enum class Way { ByPointer, ByKeys };

struct LeaveCase {
    Behind side;
    Way way;
};

void PrintTo(const LeaveCase& row, std::ostream* out)
{
    *out << nameOf(row.side) << (row.way == Way::ByKeys ? " by keys" : " by the pointer");
}

class LeavingThroughTheWaitingPanel : public TwoMachines<LeaveCase> {};

// The panel's Leave keeps the game with both seats: Resume on the Play
// screen offers it as it offers a game left by the menu, and once the other
// machine resumes too, both go on at the turn the game stood at.
TEST_P(LeavingThroughTheWaitingPanel, KeepsTheGameWithItsSeatsToResumeAtItsTurn)
{
    const LeaveCase row = GetParam();
    REQUIRE_NETNS(net);
    ASSERT_TRUE(startBothOnLocalScreen(host, client));
    ASSERT_TRUE(typeName(host, "Hosty"));
    ASSERT_TRUE(typeName(client, "Guesty"));
    ASSERT_TRUE(meetInAGame(host, client));
    ASSERT_TRUE(behind.waitForLog("LocalInGameController: turn ")) << behind.log();
    for (int i = 0; i < 4; ++i)
        playAStep(host), playAStep(client);
    testsupport::TempDir tools;
    ASSERT_TRUE(cutOff(behind, other));
    const std::string stoodAt = lastMatch(behind.log(), kTurn);
    const std::string commit = savedCommit(behind, tools.file("before.bin"));
    ASSERT_FALSE(stoodAt.empty()) << behind.log();

    if (row.way == Way::ByPointer) {
        ASSERT_TRUE(behind.click(kLeave));
    } else {
        ASSERT_TRUE(behind.press("Tab"));
        EXPECT_EQ(behind.focused(), kLeave);
        ASSERT_TRUE(behind.press("Return"));
    }
    ASSERT_TRUE(behind.waitForNode("localBadgeHost", nullptr, 60s)) << "not back on the Play screen with the game\n"
                                                                    << behind.uiMap() << behind.log();
    EXPECT_EQ(savedSeats(behind, tools), "Hosty,Guesty");
    EXPECT_TRUE(sameCommit(savedCommit(behind, tools.file("left.bin")), commit));

    // The host's Resume first (it waits for the joiner), then the joiner's.
    const std::size_t hostFrom = host.log().size(), clientFrom = client.log().size();
    if (row.side == Behind::Joiner)
        host.start();
    auto hostBack = std::async(std::launch::async, [&] { return resumeOnScreen(host); });
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return host.log().find("LocalPlayWaitingPanel: seated", hostFrom) != std::string::npos ||
                   hostBack.wait_for(0s) == std::future_status::ready;
        },
        120s))
        << host.log();
    if (row.side == Behind::Host)
        client.start();
    const auto clientBack = resumeOnScreen(client);
    EXPECT_TRUE(hostBack.get());
    ASSERT_TRUE(clientBack);
    const std::regex goesOn("the game goes on at (turn [0-9]+, seat [0-9]+)");
    std::string hostAt, clientAt;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            hostAt = lastMatch(host.log(), goesOn, hostFrom);
            clientAt = lastMatch(client.log(), goesOn, clientFrom);
            return !hostAt.empty() && !clientAt.empty();
        },
        120s))
        << host.log() << client.log();
    EXPECT_EQ(hostAt, stoodAt);
    EXPECT_EQ(clientAt, stoodAt);
    EXPECT_FALSE(behind.logHas("Cannot create Gamebox")) << behind.log();
    behind.keepWindowShot("local-resumed-after-leave-" + nameOf(row.side));
    host.stop();
    client.stop();
}

// Every side and way at full length; in ./test the joiner's Leave by keys.
std::vector<LeaveCase> leaveCases()
{
    if (!testsupport::fullLength())
        return {{Behind::Joiner, Way::ByKeys}};
    std::vector<LeaveCase> all;
    for (Behind side : {Behind::Host, Behind::Joiner})
        for (Way way : {Way::ByPointer, Way::ByKeys})
            all.push_back({side, way});
    return all;
}

INSTANTIATE_TEST_SUITE_P(LocalProgram, LeavingThroughTheWaitingPanel, ::testing::ValuesIn(leaveCases()),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return nameOf(info.param.side) +
                                    (info.param.way == Way::ByKeys ? "_ByKeys" : "_ByPointer");
                         });

} // namespace
