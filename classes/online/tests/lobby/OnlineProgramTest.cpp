// Two program instances play an online game through the test game server,
// as new players would: each signs in silently through its configured store
// partner (the loopback account service), opens Play, the games in
// progress, the game's row and Resume, and the two finish the game with the
// mouse and the keyboard; the chat crosses between them; a frozen player
// loses the turn to a robot; the store's launch parameter opens a game; and
// two players meet in the arena, one creating, the other joining.
// Each instance has its own private Xvfb; clicks land at the rectangles of
// its UI map.
#include "../../../offline/tests/LocalMachine.h"

#include "FakeGameServer.h"
#include "support/TestServer.h"
#include <tests/support/testserver.pb.h>

#include "onlineui/chat/ChatEngine.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <google/protobuf/text_format.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using localmachine::Machine;
using localmachine::nodesNamed;
using localmachine::Rect;
namespace cva = com::vornhale::async;

constexpr int kAlice = 101, kBob = 102;
const char* const kAliceSteam = "76561198000000001";
const char* const kBobSteam = "76561198000000002";

// The visible labels' texts of a UI map, in tree order.
std::vector<std::string> labelsOf(const std::string& map)
{
    std::vector<std::string> out;
    const std::regex entry("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\"");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it) {
        std::string text = (*it)[1];
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i)
            plain += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
        out.push_back(plain);
    }
    return out;
}

// Where a label with this text stands (false: none).
bool labelRect(const std::string& map, const std::string& text, Rect& out)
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

bool hasLabel(const std::string& map, const std::function<bool(const std::string&)>& wanted)
{
    for (const std::string& label : labelsOf(map))
        if (wanted(label))
            return true;
    return false;
}

// Options of a two-player online game that ends after one turn each, as
// protoc writes them from their text.
std::string optionsBytes(const std::string& dir)
{
    testsupport::writeFile(dir + "/options.txt",
                           "game_family_id: \"kv\"\nnbr_players: 2\nseed: 7\nplay_mode: 2\nmax_nbr_turns: 1\n");
    std::string bytes;
    EXPECT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " --encode=pb.GameOptions -I " + KV_DM_PROTO_DIR + " " +
                                      KV_DM_PROTO_DIR + "/gameObjects.proto < " + dir + "/options.txt > " + dir +
                                      "/options.bin"),
              0);
    return testsupport::readFile(dir + "/options.bin");
}

// A turn-based game of Alice and Bob as a creation with friends leaves it
// once both accepted: in progress, Alice to play, no state yet.
cva::StatusReport friendsGame(std::int64_t id, const std::string& options)
{
    cva::StatusReport game;
    game.set_game_id(id);
    game.set_status(cva::IN_PROGRESS);
    game.set_turn_id(1);
    game.set_active_player(1);
    game.set_game_created_at(1700000000000);
    const std::pair<int, const char*> players[] = {{kAlice, "Alice"}, {kBob, "Bob"}};
    int seat = 0;
    for (const auto& [account, name] : players) {
        auto* player = game.add_players();
        player->set_name(name);
        player->set_id(++seat);
        player->set_w_w_w_id(account);
        player->set_nb_games(3);
        player->set_karma(70);
    }
    auto* config = game.mutable_configuration();
    config->set_min_players(2);
    config->set_max_players(2);
    config->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
    config->set_timeout(86400);
    config->set_rated(true);
    config->set_private_(true);
    config->set_data(options);
    const std::int64_t remaining[] = {5025000, 7200000};
    for (int i = 0; i < 2; ++i) {
        auto* entry = game.add_clock();
        entry->set_player_id(i + 1);
        entry->mutable_clock()->set_started_at(1700000000000);
        entry->mutable_clock()->set_remaining(remaining[i]);
        entry->mutable_clock()->set_armed(false);
    }
    return game;
}

class OnlineProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        accounts = std::make_unique<wstest::TestServer>();
        accounts->addFile("state.json",
                          std::string("{\"users\": [") +
                              "{\"id\": 101, \"login\": \"alice\", \"email\": \"a@example.test\", \"password\": \"x\", "
                              "\"email_valid\": true, \"partners\": [[\"12\", \"" +
                              kAliceSteam + "\"]], \"access_token\": \"tok-alice\"}," +
                              "{\"id\": 102, \"login\": \"bob\", \"email\": \"b@example.test\", \"password\": \"x\", "
                              "\"email_valid\": true, \"partners\": [[\"12\", \"" +
                              kBobSteam + "\"]], \"access_token\": \"tok-bob\"}], " + "\"tickets\": {\"a1a1\": \"" +
                              kAliceSteam + "\", \"b2b2\": \"" + kBobSteam + "\"}}");
    }
    void startGameServer(const std::vector<cva::StatusReport>& games, int turnTimeoutMs = 0)
    {
        asyncclient::test::World world;
        const std::pair<int, const char*> people[] = {{kAlice, "Alice"}, {kBob, "Bob"}};
        for (const auto& [id, name] : people) {
            auto* account = world.add_account();
            account->set_id(id);
            account->set_name(name);
            account->set_token(id == kAlice ? "tok-alice" : "tok-bob");
        }
        for (const auto& game : games)
            *world.add_game() = game;
        world.set_turn_timeout_ms(turnTimeoutMs);
        std::string text;
        google::protobuf::TextFormat::PrintToString(world, &text);
        server = std::make_unique<asyncclient::test::FakeGameServer>(wstest::certificates().serverCert(),
                                                                     wstest::certificates().serverKey(), text);
    }
    // The machine's settings: its store identity and ticket, the services' hosts and the test CA.
    void configure(Machine& machine, const char* steamId, const char* ticket)
    {
        std::filesystem::create_directories(machine.folder());
        testsupport::writeFile(machine.folder() + "/UserDefault.xml",
                               std::string("<?xml version=\"1.0\"?>\n<userDefaultRoot>\n") + "    <steamId>" + steamId +
                                   "</steamId>\n    <steamTicket>" + ticket + "</steamTicket>\n    <accountApiHost>" +
                                   accounts->host() +
                                   "</accountApiHost>\n    <oauthClientSecret>test-secret</oauthClientSecret>\n"
                                   "    <caFilePath>" +
                                   wstest::certificates().caFile() + "</caFilePath>\n    <asyncServerName>localhost:" +
                                   std::to_string(server->port()) + "</asyncServerName>\n</userDefaultRoot>\n");
    }
    ::testing::AssertionResult launch(Machine& machine, const char* steamId, const char* ticket,
                                      const std::string& arguments = "--window")
    {
        if (!machine.startX())
            return ::testing::AssertionFailure() << "no private X server";
        configure(machine, steamId, ticket);
        machine.start(arguments);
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
    // The machine's player picks the offered combo, conquers one region by
    // dragging a hand stack onto it and ends the turn.
    ::testing::AssertionResult playTurn(Machine& machine, Machine& other)
    {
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
        // Conquest, redeployment, end of turn: until the other player may pick or the game is over.
        const bool passed = machine.clickUntil("finishCurrentStateButton", [&] {
            return !nodesNamed(other.uiMap(), "confirmSelectionButton").empty() ||
                   !nodesNamed(other.uiMap(), "finalTitle").empty();
        });
        if (!passed)
            return ::testing::AssertionFailure() << "the turn never passed\n" << machine.uiMap() << other.uiMap();
        return ::testing::AssertionSuccess();
    }

    testsupport::TempDir dir;
    std::unique_ptr<wstest::TestServer> accounts;
    std::unique_ptr<asyncclient::test::FakeGameServer> server;
};

TEST_F(OnlineProgramTest, TwoPlayersResumeChatAndFinishTheGameWithTheSameRanking)
{
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice, bob;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(resume(bob));
    // The docks' timers show the server's clocks.
    for (Machine* m : {&alice, &bob}) {
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                const std::string map = m->uiMap();
                return hasLabel(map, [](const std::string& t) { return t == "1:23:45"; }) &&
                       hasLabel(map, [](const std::string& t) { return t == "2:00:00"; });
            },
            60s))
            << m->uiMap();
    }
    alice.screenshot("online-alice-game");

    // Alice writes 600 letters of two and three bytes; Bob sees at most 512 bytes, cut between letters.
    ASSERT_TRUE(alice.click("chatButton"));
    ASSERT_TRUE(alice.waitForNode("sendChatButton")) << alice.uiMap();
    std::this_thread::sleep_for(1s); // the editor slides into its place
    ASSERT_TRUE(alice.click("chatTextBoxContainer"));
    std::string letters;
    for (int i = 0; i < 600; ++i)
        letters += i % 2 ? "\xc3\xa9" : "\xe2\x82\xac";
    testsupport::writeFile(dir.file("letters.txt"), letters);
    alice.x("xdotool windowfocus --sync " + alice.window() + " type --delay 4 --file " + dir.file("letters.txt"));
    alice.screenshot("online-alice-typed");
    alice.x("xdotool windowfocus --sync " + alice.window() + " key Return");
    std::vector<cva::ChatHistoryEntry> heard;
    ASSERT_TRUE(testsupport::waitFor([&] { return !(heard = server->chatHistory(42)).empty(); }, 60s))
        << "nothing was sent\n"
        << alice.log();
    const std::string sent = heard.front().text();
    EXPECT_LE(sent.size(), 512u);
    EXPECT_GE(sent.size(), 509u) << "the typed letters arrived";
    EXPECT_EQ(VRN::ChatEngine::repairUtf8(sent), sent) << "cut between letters";
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return hasLabel(bob.uiMap(),
                            [&](const std::string& t) { return !t.empty() && sent.find(t.substr(0, 16)) == 0; });
        },
        60s))
        << "no bubble on Bob's screen\n"
        << bob.uiMap();
    bob.screenshot("online-bob-bubble");
    ASSERT_TRUE(bob.navigate("arrowUp", "historyTable")) << bob.uiMap();
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(bob.uiMap(), [&](const std::string& t) { return t == sent; }); }, 60s))
        << "Bob's drawer does not show the 512 bytes\n"
        << bob.uiMap();
    bob.screenshot("online-bob-history");
    ASSERT_TRUE(bob.click("arrowDown"));

    // Alice plays, Bob sees her moves, then plays; both reach the end with the same ranking.
    ASSERT_TRUE(playTurn(alice, bob));
    std::string aliceCombo;
    for (const std::string& label : labelsOf(alice.uiMap()))
        if (label.find(' ') != std::string::npos && label != "End turn" && label.size() < 40)
            aliceCombo = label;
    ASSERT_TRUE(playTurn(bob, alice));
    for (Machine* m : {&alice, &bob})
        ASSERT_TRUE(m->waitForNode("finalTitle")) << m->uiMap() << m->log();
    auto ranking = [](const std::string& map) {
        std::map<std::string, std::string> scores;
        const auto labels = labelsOf(map);
        for (std::size_t i = 0; i + 1 < labels.size(); ++i)
            if (labels[i] == "Alice" || labels[i] == "Bob")
                scores[labels[i]] = labels[i + 1];
        return scores;
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return ranking(alice.uiMap()).size() == 2; }, 60s)) << alice.uiMap();
    EXPECT_EQ(ranking(alice.uiMap()), ranking(bob.uiMap()));
    alice.screenshot("online-alice-end");
    // The last commit is a commit record protoc reads.
    cva::StatusReport held;
    ASSERT_TRUE(server->game(42, held));
    testsupport::writeFile(dir.file("commit.bin"), held.data());
    std::string decoded;
    ASSERT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " --decode=pb.AsyncCommitData -I " + KV_DM_PROTO_DIR +
                                          " " + KV_DM_PROTO_DIR + "/gameEvent.proto < " + dir.file("commit.bin"),
                                      &decoded),
              0)
        << decoded;
    EXPECT_NE(decoded.find("client_replay"), std::string::npos);
    EXPECT_NE(decoded.find("game_statistics"), std::string::npos);
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, AFrozenPlayerLosesTheTurnToARobotAndLearnsItWhenHeRunsAgain)
{
    startGameServer({friendsGame(43, optionsBytes(dir.path()))}, 12000);
    Machine alice, bob;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    // Alice's turn starts when her game screen starts the game: not before this.
    const auto beforeTurn = std::chrono::steady_clock::now();
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(resume(bob));
    // On Bob's screen, Alice's ring: the avatar frame nearest her name.
    Rect ring, name;
    ASSERT_TRUE(testsupport::waitFor([&] { return labelRect(bob.uiMap(), "Alice", name); }, 60s)) << bob.uiMap();
    double nearest = 1e12;
    for (const Rect& frame : nodesNamed(bob.uiMap(), "avatarFrame")) {
        const double dx = frame.x + frame.w / 2 - (name.x + name.w / 2),
                     dy = frame.y + frame.h / 2 - (name.y + name.h / 2);
        if (dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            ring = frame;
        }
    }
    ASSERT_LT(nearest, 1e12) << bob.uiMap();
    bob.screenshot("robot-before");
    ASSERT_TRUE(alice.signal(SIGSTOP));
    const auto stopped = std::chrono::steady_clock::now();
    auto robotPopup = [&] {
        return hasLabel(bob.uiMap(),
                        [](const std::string& t) { return t.find("ran out of time") != std::string::npos; });
    };
    ASSERT_TRUE(testsupport::waitFor(robotPopup, 60s)) << "no robot popup on Bob's screen\n" << bob.uiMap();
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_GE(shown - beforeTurn, 12s) << "the popup came before the turn's time ran out";
    EXPECT_LE(shown - stopped, 30s);
    bob.screenshot("robot-after");
    EXPECT_TRUE(testsupport::waitFor([&] { return !robotPopup(); }, 10s)) << "the popup stayed";
    EXPECT_GE(std::chrono::steady_clock::now() - shown, 2s) << "the popup shows for 3 s";
    // Alice's ring turned into the robot's (the map's places are the window's; the shots the screen's).
    std::string geometry;
    bob.x("xdotool getwindowgeometry --shell " + bob.window() + " > " + dir.file("geometry.txt"));
    geometry = testsupport::readFile(dir.file("geometry.txt"));
    std::smatch gx, gy;
    ASSERT_TRUE(std::regex_search(geometry, gx, std::regex("X=([0-9]+)")) &&
                std::regex_search(geometry, gy, std::regex("Y=([0-9]+)")))
        << geometry;
    ring.x += std::stod(gx[1]);
    ring.y += std::stod(gy[1]);
    std::string before, after;
    testsupport::runCommand("convert " + bob.shotFile("robot-before") + " -crop " + std::to_string(int(ring.w)) + "x" +
                                std::to_string(int(ring.h)) + "+" + std::to_string(int(ring.x)) + "+" +
                                std::to_string(int(ring.y)) + " +repage -scale 1x1! -format '%[pixel:p{0,0}]' info:",
                            &before);
    testsupport::runCommand("convert " + bob.shotFile("robot-after") + " -crop " + std::to_string(int(ring.w)) + "x" +
                                std::to_string(int(ring.h)) + "+" + std::to_string(int(ring.x)) + "+" +
                                std::to_string(int(ring.y)) + " +repage -scale 1x1! -format '%[pixel:p{0,0}]' info:",
                            &after);
    EXPECT_NE(before, after) << "the ring did not change at " << ring.x << "," << ring.y << " " << ring.w << "x"
                             << ring.h << " (Alice at " << name.x << "," << name.y << ")\n"
                             << bob.uiMap();
    ASSERT_TRUE(alice.signal(SIGCONT));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Time is up"; }); }, 60s))
        << "Alice was not told\n"
        << alice.uiMap();
    alice.screenshot("robot-alice-timeout");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, TwoPlayersMeetInTheArenaAndPlayTheGame)
{
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    // Alice finds no open game: the create panel; Create turns the card to her pending game.
    ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineArenaButton", "createButton")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    alice.screenshot("arena-alice-pending");
    // Bob sees her game in the join panel, chosen as the only one, and joins.
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "idlePanel")) << "no open game listed\n" << bob.uiMap();
    bob.screenshot("arena-bob-join");
    ASSERT_TRUE(bob.clickUntil("idlePanel", [&] { return !nodesNamed(bob.uiMap(), "selectedPanel").empty(); }))
        << "the game's row was not chosen\n"
        << bob.uiMap();
    // The seated game opens for Alice, who plays first, then for Bob once her start reaches him.
    ASSERT_TRUE(bob.clickUntil("joinButton", [&] { return !nodesNamed(alice.uiMap(), "mapBoard").empty(); }))
        << "Alice's game did not open\n"
        << alice.uiMap() << alice.log() << bob.uiMap();
    ASSERT_TRUE(bob.waitForNode("mapBoard")) << "Bob's game did not open\n" << bob.uiMap() << bob.log();
    // The game the server holds is the one Alice configured: two seats, online play.
    std::vector<cva::Packet> created;
    for (const auto& packet : server->tls().received())
        if (packet.payload().request_number() == cva::LobbyCreateGameRequest::lobby_create_game_request.number())
            created.push_back(packet);
    ASSERT_EQ(created.size(), 1u);
    const auto& config =
        created[0].payload().GetExtension(cva::LobbyCreateGameRequest::lobby_create_game_request).configuration();
    EXPECT_EQ(config.max_players(), 2);
    testsupport::writeFile(dir.file("arena-options.bin"), config.data());
    std::string decoded;
    ASSERT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " --decode=pb.GameOptions -I " + KV_DM_PROTO_DIR + " " +
                                          KV_DM_PROTO_DIR + "/gameObjects.proto < " + dir.file("arena-options.bin"),
                                      &decoded),
              0);
    EXPECT_NE(decoded.find("play_mode: 2"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("nbr_players: 2"), std::string::npos) << decoded;
    // Alice plays her turn; then Bob may pick his first combo.
    ASSERT_TRUE(playTurn(alice, bob));
    EXPECT_TRUE(bob.clickUntil("confirmSelectionButton", [&] {
        return nodesNamed(bob.uiMap(), "comboInspectionPanel").empty();
    })) << bob.uiMap();
    alice.screenshot("arena-alice-game");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, TheStoresLaunchParameterOpensThatGame)
{
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1", "--window _context=42"));
    ASSERT_TRUE(alice.waitForNode("rightButton")) << "no your-turn prompt\n" << alice.uiMap() << alice.log();
    EXPECT_TRUE(hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Your turn"; })) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("rightButton", "mapBoard")) << alice.uiMap() << alice.log();
    EXPECT_EQ(alice.stop(), 0);
}

} // namespace
