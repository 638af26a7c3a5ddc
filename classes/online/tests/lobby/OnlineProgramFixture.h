#pragma once
// The fixture of the program checks of the online screens: two program
// instances (Alice and Bob), each with its own private Xvfb, against the
// loopback account service and the test game server; clicks land at the
// rectangles of their UI maps. Helpers read labels and nodes of the maps.
#include "../../../offline/tests/LocalMachine.h"

#include "FakeGameServer.h"
#include "OnlineWorld.h"
#include "support/TestServer.h"

#include "onlineui/chat/ChatEngine.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <thread>

namespace onlineprogram {

using namespace std::chrono_literals;
using localmachine::Machine;
using localmachine::nodesNamed;
using localmachine::Rect;
namespace cva = com::vornhale::async;

using onlineworld::friendsGame;
using onlineworld::kAlice;
using onlineworld::kAliceSteam;
using onlineworld::kBob;
using onlineworld::kBobSteam;

// The visible labels' texts of a UI map, in tree order, their JSON escapes undone.
inline std::vector<std::string> labelsOf(const std::string& map)
{
    std::vector<std::string> out;
    const std::regex entry("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\"");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it) {
        std::string text = (*it)[1];
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 >= text.size()) {
                plain += text[i];
                continue;
            }
            const char escaped = text[++i];
            if (escaped == 'u' && i + 4 < text.size()) {
                // A control character written as \u00XX: the map writes others as they are.
                plain += static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16));
                i += 4;
                continue;
            }
            plain += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
        }
        out.push_back(plain);
    }
    return out;
}

// Clicks the machine's login banner until `opened` holds. The banner folds to
// its avatar 4 s after it slid in (on a busy machine, before the screen
// settles): a click on the avatar unfolds it, one on its button opens it.
inline bool clickTheBannerUntil(Machine& machine, const std::function<bool()>& opened)
{
    for (int attempt = 0; attempt < 8 && !opened(); ++attempt) {
        std::string map;
        testsupport::waitFor([&] { return testsupport::uiMapSettled(map = machine.uiMap()); }, 20s);
        const auto banner = nodesNamed(map, "loginButton");
        machine.click(!banner.empty() && banner.front().x >= 0 ? "loginButton" : "avatarPortrait");
        testsupport::waitFor(opened, 10s);
    }
    return opened();
}

// Where a label with this text stands (false: none).
inline bool labelRect(const std::string& map, const std::string& text, Rect& out)
{
    const std::regex entry(
        "\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
        "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        if ((*it)[1] == text) {
            out = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])};
            return true;
        }
    return false;
}

inline bool hasLabel(const std::string& map, const std::function<bool(const std::string&)>& wanted)
{
    for (const std::string& label : labelsOf(map))
        if (wanted(label))
            return true;
    return false;
}

// The options of the world's game, as protoc writes them.
inline std::string optionsBytes(const std::string& dir)
{
    const std::string bytes = onlineworld::optionsBytes(dir);
    EXPECT_FALSE(bytes.empty()) << "protoc wrote no options";
    return bytes;
}

class OnlineProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        accounts = std::make_unique<wstest::TestServer>();
        writeAccountState();
    }
    // The account service's users and tickets (Carol's too, for a check of three), and more of its state
    // (JSON members after a comma), read at its first request.
    void writeAccountState(const std::string& more = "", bool carol = false)
    {
        accounts->addFile("state.json", onlineworld::accountState(more, carol));
    }
    // port 0: one the system picks; another: a server started anew where the programs expect it.
    void startGameServer(const std::vector<cva::StatusReport>& games, int turnTimeoutMs = 0, unsigned short port = 0)
    {
        const std::string text = onlineworld::worldText(games, turnTimeoutMs, buddiesOf);
        server = std::make_unique<asyncclient::test::FakeGameServer>(wstest::certificates().serverCert(),
                                                                     wstest::certificates().serverKey(), text, port);
        gamePort = server->port();
    }
    // The machine's settings: its store identity and ticket, the services' hosts and the test CA.
    void configure(Machine& machine, const char* steamId, const char* ticket)
    {
        std::filesystem::create_directories(machine.folder());
        testsupport::writeFile(machine.folder() + "/UserDefault.xml",
                               onlineworld::userDefaults(steamId, ticket, accounts->host(),
                                                         caFile.empty() ? wstest::certificates().caFile() : caFile,
                                                         gamePort, machine.consolePort(), extraSettings));
    }
    ::testing::AssertionResult launch(Machine& machine, const char* steamId, const char* ticket,
                                      const std::string& arguments = "--window")
    {
        if (!machine.startX(screen))
            return ::testing::AssertionFailure() << "no private X server";
        configure(machine, steamId, ticket);
        machine.start(machine.consolePort() > 0 ? arguments + " console" : arguments);
        return ::testing::AssertionSuccess();
    }
    // Alice's and Bob's programs, each with its own store identity.
    ::testing::AssertionResult launchBoth(Machine& alice, Machine& bob)
    {
        auto launched = launch(alice, kAliceSteam, "a1a1");
        return launched ? launch(bob, kBobSteam, "b2b2") : launched;
    }
    // Both programs launched; Alice, who finds no open game in the arena, on its create panel.
    ::testing::AssertionResult launchBothWithAliceOnTheCreatePanel(Machine& alice, Machine& bob)
    {
        if (auto launched = launchBoth(alice, bob); !launched)
            return launched;
        if (!alice.navigate("playButton", "onlineArenaButton"))
            return ::testing::AssertionFailure() << "no play screen\n" << alice.uiMap();
        if (!alice.navigate("onlineArenaButton", "createButton"))
            return ::testing::AssertionFailure() << "no create panel\n" << alice.uiMap() << alice.log();
        return ::testing::AssertionSuccess();
    }
    // Play, the games in progress, the game's row and Resume: the game screen.
    ::testing::AssertionResult resume(Machine& machine)
    {
        if (!machine.navigate("playButton", "gamesInProgressButton"))
            return ::testing::AssertionFailure() << "no play screen\n" << machine.uiMap();
        if (!machine.navigate("gamesInProgressButton", "idlePanel"))
            return ::testing::AssertionFailure() << "no game listed\n" << machine.uiMap() << machine.log();
        if (!machine.navigate("idlePanel", "resumeButton"))
            return ::testing::AssertionFailure() << "the row shows no Resume\n" << machine.uiMap();
        if (!machine.navigate("resumeButton", "mapBoard"))
            return ::testing::AssertionFailure() << "no game screen\n" << machine.uiMap() << machine.log();
        return ::testing::AssertionSuccess();
    }
    void key(Machine& machine, const std::string& keys)
    {
        machine.x("xdotool windowfocus --sync " + machine.window() + " key " + keys);
    }
    void type(Machine& machine, const std::string& text)
    {
        machine.x("xdotool windowfocus --sync " + machine.window() + " type --delay 60 " + localmachine::quoted(text));
    }
    bool pointAt(Machine& machine, const Rect& r, const std::string& then = "")
    {
        return machine.x("xdotool mousemove --window " + machine.window() + " " + std::to_string(int(r.x + r.w / 2)) +
                         " " + std::to_string(int(r.y + r.h / 2)) + " " + then) == 0;
    }
    // Clicks the label with this text until the effect shows.
    bool clickLabelUntil(Machine& machine, const std::string& text, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            Rect r;
            if (testsupport::waitFor([&] { return labelRect(machine.uiMap(), text, r); }, 20s))
                pointAt(machine, r, "click 1");
            if (testsupport::waitFor(effect, 20s))
                return true;
        }
        return false;
    }
    // Of the nodes with this name inside the container, the one nearest the point.
    static bool nearestNode(const std::string& map, const std::string& name, const std::string& container, double x,
                            double y, Rect& out)
    {
        const auto boxes = nodesNamed(map, container);
        double best = 1e12;
        for (const Rect& r : nodesNamed(map, name)) {
            const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
            bool inside = false;
            for (const Rect& box : boxes)
                inside = inside || (cx >= box.x && cx <= box.x + box.w && cy >= box.y && cy <= box.y + box.h);
            const double d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (inside && d < best) {
                best = d;
                out = r;
            }
        }
        return best < 1e12;
    }
    // In the table, the row of the one named (or the row with the named mark) is opened by a click on its
    // banner away from the operation the banner covers; once a settled screen shows the row open (the
    // banner slid clear of its first operation), the operation is clicked until the effect shows. A click
    // while the banner still slides would land on it and close the row again.
    ::testing::AssertionResult operateRow(Machine& machine, const std::string& table,
                                          const std::function<bool(const std::string&, Rect&)>& row,
                                          const std::function<bool()>& effect)
    {
        std::string seen = "no settled screen";
        for (int attempt = 0; attempt < 8; ++attempt) {
            Rect banner, operation;
            bool open = false;
            auto look = [&] {
                const std::string map = machine.uiMap();
                Rect mark;
                if (!testsupport::uiMapSettled(map))
                    return false;
                if (!row(map, mark) ||
                    !nearestNode(map, "bannerButton", table, mark.x + mark.w / 2, mark.y + mark.h / 2, banner)) {
                    seen = "no such row";
                    return false;
                }
                if (!nearestNode(map, "operationButton_0", table, banner.x + banner.w, banner.y + banner.h / 2,
                                 operation) ||
                    std::abs(operation.y + operation.h / 2 - (banner.y + banner.h / 2)) >= banner.h) {
                    seen = "a row without its operation";
                    return false;
                }
                open = banner.x + banner.w <= operation.x + 1;
                seen = open ? "the row open" : "the row closed";
                return true;
            };
            if (!testsupport::waitFor(look, 20s))
                continue;
            if (!open) {
                pointAt(machine, {banner.x, banner.y, banner.w / 3, banner.h}, "click 1");
                testsupport::waitFor([&] { return look() && open; }, 20s);
                continue;
            }
            pointAt(machine, operation, "click 1");
            if (testsupport::waitFor(effect, 20s))
                return ::testing::AssertionSuccess();
            seen = "no effect of the operation";
        }
        return ::testing::AssertionFailure() << "in " << table << ": " << seen;
    }
    // The texts of the labels standing inside the rectangle, left of `before`, in the map's order.
    static std::vector<std::string> labelsInside(const std::string& map, const Rect& box, double before = 1e12)
    {
        const std::regex entry(
            "\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
            "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
        std::vector<std::string> out;
        for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it) {
            const double cx = std::stod((*it)[2]) + std::stod((*it)[4]) / 2;
            const double cy = std::stod((*it)[3]) + std::stod((*it)[5]) / 2;
            if (cx >= box.x && cx <= box.x + box.w && cx < before && cy >= box.y && cy <= box.y + box.h)
                out.push_back((*it)[1]);
        }
        return out;
    }
    // The first of them (empty: none).
    static std::string labelInside(const std::string& map, const Rect& box, double before)
    {
        const auto labels = labelsInside(map, box, before);
        return labels.empty() ? std::string() : labels.front();
    }
    static std::function<bool(const std::string&, Rect&)> labelled(const std::string& text)
    {
        return [text](const std::string& map, Rect& out) { return labelRect(map, text, out); };
    }
    // Into the open password box's field, in place of what it holds.
    void enterPassword(Machine& machine, const std::string& text)
    {
        const long before = testsupport::uiMapInputs(machine.uiMap());
        machine.click("password_EditBoxRootNode");
        testsupport::waitFor([&] { return testsupport::uiMapInputs(machine.uiMap()) > before; }, 10s);
        machine.x("xdotool windowfocus --sync " + machine.window() +
                  " key --delay 100 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
        type(machine, text);
    }
    bool shows(Machine& machine, const std::string& node) { return !nodesNamed(machine.uiMap(), node).empty(); }
    bool gone(Machine& machine, const std::string& node) { return nodesNamed(machine.uiMap(), node).empty(); }
    // The requests of one kind the game server has received, oldest first.
    std::vector<cva::Packet> receivedRequests(int number) const
    {
        std::vector<cva::Packet> out;
        for (const auto& packet : server->tls().received())
            if (packet.payload().request_number() == number)
                out.push_back(packet);
        return out;
    }
    // A game's options read by protoc from their bytes, kept in the named file; protoc's exit code.
    int decodeOptions(const std::string& bytes, const std::string& file, std::string* text)
    {
        testsupport::writeFile(dir.file(file), bytes);
        return testsupport::runCommand(std::string(KV_PROTOC) + " --decode=pb.GameOptions -I " + KV_DM_PROTO_DIR + " " +
                                           KV_DM_PROTO_DIR + "/gameObjects.proto < " + dir.file(file),
                                       text);
    }
    // The number the custom time-out box shows (-1: none).
    int shownTimeout(const std::string& map)
    {
        const auto boxes = nodesNamed(map, "timeLabel");
        if (boxes.empty())
            return -1;
        const std::regex entry("\\{\"text\":\"([0-9]+)[^\"]*\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+)");
        for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
            if (std::abs(std::stod((*it)[2]) - boxes.front().x) < 1 &&
                std::abs(std::stod((*it)[3]) - boxes.front().y) < 1)
                return std::stoi((*it)[1]);
        return -1;
    }
    // Holds the slider's thumb and moves it a pixel at a time until the box shows these minutes.
    bool slideTo(Machine& machine, int minutes, double guess)
    {
        Rect slider;
        if (!machine.waitForNode("slider", &slider))
            return false;
        int x = int(slider.x + slider.w * guess);
        const int y = int(slider.y + slider.h / 2);
        auto moveTo = [&](const std::string& then) {
            const long before = testsupport::uiMapInputs(machine.uiMap());
            machine.x("xdotool mousemove --window " + machine.window() + " " + std::to_string(x) + " " +
                      std::to_string(y) + " " + then);
            return testsupport::waitFor([&] { return testsupport::uiMapInputs(machine.uiMap()) > before; }, 10s);
        };
        moveTo("mousedown 1");
        for (int step = 0; step < 80; ++step) {
            const int shown = shownTimeout(machine.uiMap());
            if (shown == minutes)
                return moveTo("mouseup 1");
            x += shown < minutes ? 1 : -1;
            moveTo("");
        }
        moveTo("mouseup 1");
        return false;
    }
    // From the main or the play screen: Alice, with Bob among her buddies, opens the games with buddies and
    // invites him.
    ::testing::AssertionResult inviteBob(Machine& alice)
    {
        // The play screen has no play button to wait for.
        const bool onThePlayScreen = shows(alice, "inviteBuddiesButton");
        if ((!onThePlayScreen && !alice.navigate("playButton", "inviteBuddiesButton")) ||
            !alice.navigate("inviteBuddiesButton", "goToSettingsButton"))
            return ::testing::AssertionFailure() << "no games with buddies\n" << alice.uiMap() << alice.log();
        auto bobRow = operateRow(alice, "buddiesTableView", labelled("Bob"), [&] {
            Rect r;
            return !labelRect(alice.uiMap(), "Bob", r);
        });
        if (!bobRow)
            return ::testing::AssertionFailure() << "Bob was not invited: " << bobRow.message() << "\n"
                                                 << alice.uiMap();
        return ::testing::AssertionSuccess();
    }
    // From the main or the play screen: Alice, with Bob among her buddies, invites him and a computer player to
    // a game of three and lands on her games; the number of games created so far.
    ::testing::AssertionResult inviteBobAndAComputer(Machine& alice)
    {
        if (auto invited = inviteBob(alice); !invited)
            return invited;
        auto bot = [](const std::string& map, Rect& out) {
            return nearestNode(map, "avatarBotRoundFrame", "buddiesListPanel", 0, 0, out);
        };
        const std::size_t before =
            receivedRequests(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number()).size();
        std::string botName;
        testsupport::waitFor(
            [&] {
                const std::string map = alice.uiMap();
                Rect mark, banner, operation;
                return bot(map, mark) &&
                       nearestNode(map, "bannerButton", "buddiesTableView", mark.x + mark.w / 2, mark.y + mark.h / 2,
                                   banner) &&
                       nearestNode(map, "operationButton_0", "buddiesTableView", banner.x + banner.w,
                                   banner.y + banner.h / 2, operation) &&
                       !(botName = labelInside(map, banner, operation.x)).empty();
            },
            20s);
        auto botRow = operateRow(alice, "buddiesTableView", bot, [&] {
            Rect r;
            return !botName.empty() && !labelRect(alice.uiMap(), botName, r);
        });
        if (!botRow)
            return ::testing::AssertionFailure() << "no computer player invited: " << botRow.message() << "\n"
                                                 << alice.uiMap();
        if (!alice.clickUntil("goToSettingsButton", [&] { return shows(alice, "goBackToBuddyListButton"); }) ||
            !alice.clickUntil("playButton", [&] { return shows(alice, "resumableGamesTableView"); }))
            return ::testing::AssertionFailure() << "the game was not created\n" << alice.uiMap() << alice.log();
        if (!testsupport::waitFor(
                [&] {
                    return receivedRequests(
                               cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number())
                               .size() > before;
                },
                60s))
            return ::testing::AssertionFailure() << "the server got no game";
        return ::testing::AssertionSuccess();
    }
    // The id of the newest game the server holds (0: none).
    std::int64_t newestGame(std::int64_t after = 0) const
    {
        for (std::int64_t id = 1100; id > after; --id) {
            cva::StatusReport game;
            if (server->game(id, game))
                return id;
        }
        return 0;
    }
    // The machine's player picks the offered combo, conquers one region by
    // dragging a hand stack onto it and ends the turn.
    ::testing::AssertionResult playTurn(Machine& machine, Machine& other)
    {
        // A click while the picker still slides in is not taken.
        machine.waitForNode("confirmSelectionButton");
        testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 20s);
        if (!machine.clickUntil("confirmSelectionButton",
                                [&] { return nodesNamed(machine.uiMap(), "comboInspectionPanel").empty(); }))
            return ::testing::AssertionFailure() << "no combo picked\n" << machine.uiMap();
        Rect hand, target;
        const bool found = testsupport::waitFor(
            [&] {
                key(machine, "Tab");
                const std::string map = machine.uiMap();
                std::smatch m;
                if (!std::regex_search(map, m, std::regex("\"name\":\"(handTokens_[^\"]+)\"")))
                    return false;
                const auto hands = nodesNamed(map, m[1]);
                std::smatch t;
                if (hands.empty() || !std::regex_search(map, t, std::regex("\"name\":\"(mapTarget:[^\"]+)\"")))
                    return false;
                hand = hands.front();
                target = nodesNamed(map, t[1]).front();
                return true;
            },
            60s);
        if (!found)
            return ::testing::AssertionFailure() << "no stack or target\n" << machine.uiMap();
        const int fx = int(hand.x + hand.w / 2), fy = int(hand.y + hand.h / 2);
        const int tx = int(target.x + target.w / 2), ty = int(target.y + target.h / 2);
        std::string steps = "mousemove --window " + machine.window() + " " + std::to_string(fx) + " " +
                            std::to_string(fy) + " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 8; ++i)
            steps += " mousemove --window " + machine.window() + " " + std::to_string(fx + (tx - fx) * i / 8) + " " +
                     std::to_string(fy + (ty - fy) * i / 8) + " sleep 0.1";
        machine.x("xdotool " + steps + " sleep 0.3 mouseup 1");
        // Conquest, redeployment, end of turn: until the other player may pick or the game is over. A step
        // asks for the button again once the screen has settled with it back after the click.
        const auto passed = [&] {
            return !nodesNamed(other.uiMap(), "confirmSelectionButton").empty() ||
                   !nodesNamed(other.uiMap(), "finalTitle").empty();
        };
        const auto buttonShown = [&] { return !nodesNamed(machine.uiMap(), "finishCurrentStateButton").empty(); };
        for (int step = 0;
             step < 6 && testsupport::waitFor([&] { return passed() || buttonShown(); }, 60s) && !passed(); ++step) {
            const long before = testsupport::uiMapInputs(machine.uiMap());
            machine.clickUntil("finishCurrentStateButton", [&] {
                const std::string map = machine.uiMap();
                return passed() || (testsupport::uiMapSettled(map) && testsupport::uiMapInputs(map) > before + 1 &&
                                    !nodesNamed(map, "finishCurrentStateButton").empty());
            });
        }
        if (!testsupport::waitFor(passed, 60s))
            return ::testing::AssertionFailure() << "the turn never passed\n" << machine.uiMap() << other.uiMap();
        return ::testing::AssertionSuccess();
    }

    // Before startGameServer: the buddies of each account.
    std::map<int, std::vector<int>> buddiesOf;
    // Before launch: the trust store the programs are given (empty: the test CA), and more settings (XML lines).
    std::string caFile;
    std::string extraSettings;
    // The private X servers' screen ("WxHxD"; empty: the machines' own).
    std::string screen;
    // Where the programs look for the game server (it stays when the server is stopped).
    unsigned short gamePort = 0;
    testsupport::TempDir dir;
    std::unique_ptr<wstest::TestServer> accounts;
    std::unique_ptr<asyncclient::test::FakeGameServer> server;
};

} // namespace onlineprogram
