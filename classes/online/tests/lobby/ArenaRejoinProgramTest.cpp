// Games joined in the arena, as players meet them with the real programs
// and the test game server: Bob creates an open game for three.
// - Alice joins it, leaves it (Bob's card drops her seat) and joins it
//   again, at once, after switching the panel twice, or after leaving the
//   arena and coming back. The rejoined game is her pending game with its
//   leave button and no Create beside it, the server seats her in that one
//   game alone, and Carol's join brings all three into it.
// - The server lists Alice seated before it answers her join: once the
//   answer comes, with no list after it, the game is her pending game.
#include "OnlineProgramFixture.h"

#include "testsupport/LongRuns.h"

namespace onlineprogram {
namespace {

using onlineworld::kCarol;
using onlineworld::kCarolSteam;

enum class Rejoin { AtOnce, AfterSwitchingThePanelTwice, AfterReEnteringTheArena };

std::string nameOf(const ::testing::TestParamInfo<Rejoin>& info)
{
    const char* names[] = {"AtOnce", "AfterSwitchingThePanelTwice", "AfterReEnteringTheArena"};
    return names[static_cast<int>(info.param)];
}

// In ./test the rejoin at once; every way under the long label.
std::vector<Rejoin> ways()
{
    if (!testsupport::fullLength())
        return {Rejoin::AtOnce};
    return {Rejoin::AtOnce, Rejoin::AfterSwitchingThePanelTwice, Rejoin::AfterReEnteringTheArena};
}

class ArenaProgramTest : public OnlineProgramTest {
protected:
    // Whether a label with this text stands inside the first node of that name.
    static bool labelInNode(const std::string& map, const std::string& text, const std::string& node)
    {
        const auto boxes = nodesNamed(map, node);
        const auto labels = boxes.empty() ? std::vector<std::string>() : labelsInside(map, boxes.front());
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    // The player's pending game as it shows: its card with "Leave the game", and neither Create nor Join (nor
    // the tab to them) beside it.
    bool showsPendingGame(Machine& machine)
    {
        const std::string map = machine.uiMap();
        return !nodesNamed(map, "leaveGameButton").empty() && nodesNamed(map, "createButton").empty() &&
               nodesNamed(map, "joinButton").empty() && nodesNamed(map, "otherPanelTab").empty() &&
               hasLabel(map, [](const std::string& t) { return t == "Leave the game"; });
    }
    // The open games on the server that seat the account.
    std::vector<std::int64_t> gamesSeating(int account) const
    {
        std::vector<std::int64_t> out;
        for (std::int64_t id : server->openLobbyGames()) {
            cva::StatusReport game;
            if (!server->game(id, game))
                continue;
            for (const auto& player : game.players())
                if (player.w_w_w_id() == account)
                    out.push_back(id);
        }
        return out;
    }
    // From the play screen (or the arena's join panel), the one listed game's row chosen and joined.
    ::testing::AssertionResult joinTheListedGame(Machine& machine)
    {
        if (!shows(machine, "idlePanel") && !shows(machine, "selectedPanel") &&
            !machine.navigate("onlineArenaButton", "idlePanel") &&
            !machine.clickUntil("otherPanelTab", [&] { return shows(machine, "idlePanel"); }))
            return ::testing::AssertionFailure() << "no game listed\n" << machine.uiMap() << machine.log();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 20s);
        if (!shows(machine, "selectedPanel") &&
            !machine.clickUntil("idlePanel", [&] { return shows(machine, "selectedPanel"); }))
            return ::testing::AssertionFailure() << "the game's row was not chosen\n" << machine.uiMap();
        return ::testing::AssertionSuccess();
    }
    // Alice, back on the join panel, joins Bob's game: her pending game.
    ::testing::AssertionResult aliceJoins(Machine& alice, std::int64_t gameId)
    {
        if (auto chosen = joinTheListedGame(alice); !chosen)
            return chosen;
        if (!alice.clickUntil("joinButton", [&] { return gamesSeating(kAlice) == std::vector<std::int64_t>{gameId}; }))
            return ::testing::AssertionFailure() << "the server did not seat Alice\n" << alice.uiMap() << alice.log();
        if (!testsupport::waitFor([&] { return showsPendingGame(alice); }, 30s))
            return ::testing::AssertionFailure() << "the game seating Alice is not her pending game\n"
                                                 << alice.uiMap() << alice.log();
        return ::testing::AssertionSuccess();
    }
    // Bob, with the game for three of the settings, creates his open game from the arena: its id (0: none).
    std::int64_t bobCreates(Machine& bob)
    {
        if (!bob.navigate("playButton", "onlineArenaButton") || !bob.navigate("onlineArenaButton", "createButton")) {
            ADD_FAILURE() << bob.uiMap() << bob.log();
            return 0;
        }
        testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
        if (!bob.clickUntil("createButton", [&] { return showsPendingGame(bob); }) || gamesSeating(kBob).size() != 1) {
            ADD_FAILURE() << "Bob's game is not his pending game\n" << bob.uiMap() << bob.log();
            return 0;
        }
        return gamesSeating(kBob).front();
    }
};

class ArenaRejoinProgramTest : public ArenaProgramTest, public ::testing::WithParamInterface<Rejoin> {
protected:
    void shot(Machine& machine, const std::string& who, const std::string& step)
    {
        machine.screenshot("rejoin-" + nameOf({GetParam(), 0}) + "-" + who + "-" + step);
    }
};

TEST_P(ArenaRejoinProgramTest, TheRejoinedGameIsThePendingGameAndTheThirdPlayerStartsItForAll)
{
    writeAccountState("", true);
    startGameServer({});
    // Bob's game is for three.
    extraSettings = "    <OnlineArenaCreate_NbPlayers>3</OnlineArenaCreate_NbPlayers>\n";
    Machine alice, bob, carol;
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(launch(carol, kCarolSteam, "c3c3"));

    const std::int64_t gameId = bobCreates(bob);
    ASSERT_NE(gameId, 0);

    ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton"));
    ASSERT_TRUE(aliceJoins(alice, gameId));
    EXPECT_TRUE(
        testsupport::waitFor([&] { return labelInNode(bob.uiMap(), "Alice", "pendingGameControllerRoot"); }, 30s))
        << "Bob's card does not show Alice seated\n"
        << bob.uiMap();

    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    ASSERT_TRUE(alice.clickUntil("leaveGameButton",
                                 [&] { return gamesSeating(kAlice).empty() && shows(alice, "otherPanelTab"); }))
        << "Alice did not leave\n"
        << alice.uiMap();
    EXPECT_TRUE(
        testsupport::waitFor([&] { return !labelInNode(bob.uiMap(), "Alice", "pendingGameControllerRoot"); }, 30s))
        << "Bob's card still shows Alice seated\n"
        << bob.uiMap();
    shot(bob, "bob", "left");

    switch (GetParam()) {
    case Rejoin::AtOnce:
        break;
    case Rejoin::AfterSwitchingThePanelTwice:
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        ASSERT_TRUE(alice.clickUntil("otherPanelTab", [&] { return shows(alice, "createButton"); }));
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        ASSERT_TRUE(alice.clickUntil("otherPanelTab", [&] { return shows(alice, "joinButton"); }));
        break;
    case Rejoin::AfterReEnteringTheArena:
        ASSERT_TRUE(alice.navigate("backButton", "onlineArenaButton")) << alice.uiMap();
        break;
    }
    ASSERT_TRUE(aliceJoins(alice, gameId));
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    shot(alice, "alice", "rejoined");
    EXPECT_TRUE(showsPendingGame(alice)) << alice.uiMap();
    EXPECT_EQ(gamesSeating(kAlice), std::vector<std::int64_t>{gameId}) << "one game seats Alice";
    EXPECT_EQ(server->openLobbyGames(), std::set<std::int64_t>{gameId}) << "one open game";

    ASSERT_TRUE(carol.navigate("playButton", "onlineArenaButton"));
    ASSERT_TRUE(joinTheListedGame(carol));
    EXPECT_EQ(nodesNamed(carol.uiMap(), "selectedPanel").size() + nodesNamed(carol.uiMap(), "idlePanel").size(), 1u)
        << "Carol sees more than the one game\n"
        << carol.uiMap();
    ASSERT_TRUE(carol.clickUntil("joinButton", [&] { return shows(carol, "mapBoard"); }))
        << carol.uiMap() << carol.log();
    for (Machine* machine : {&alice, &bob})
        EXPECT_TRUE(machine->waitForNode("mapBoard", nullptr, 60s)) << machine->uiMap() << machine->log();
    cva::StatusReport started;
    ASSERT_TRUE(server->game(gameId, started));
    EXPECT_EQ(started.players_size(), 3);
    shot(alice, "alice", "game");
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
    EXPECT_EQ(carol.stop(), 0) << carol.log();
}

INSTANTIATE_TEST_SUITE_P(Ways, ArenaRejoinProgramTest, ::testing::ValuesIn(ways()), nameOf);

TEST_F(ArenaProgramTest, AJoinAnsweredAfterTheListThatSeatsThePlayerShowsHisPendingGame)
{
    startGameServer({});
    extraSettings = "    <OnlineArenaCreate_NbPlayers>3</OnlineArenaCreate_NbPlayers>\n";
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    const std::int64_t gameId = bobCreates(bob);
    ASSERT_NE(gameId, 0);

    // The server seats Alice and lists her seated, and keeps the join's answer.
    asyncclient::test::Behaviour held;
    held.set_request_number(cva::LobbyJoinGameRequest::lobby_join_game_request.number());
    held.set_hold(true);
    server->setBehaviour(held);
    ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton"));
    ASSERT_TRUE(joinTheListedGame(alice));
    ASSERT_TRUE(
        alice.clickUntil("joinButton", [&] { return gamesSeating(kAlice) == std::vector<std::int64_t>{gameId}; }))
        << "the server did not seat Alice\n"
        << alice.uiMap() << alice.log();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return labelInNode(alice.uiMap(), "Alice", "joinedPlayerControllersContainer"); }, 30s))
        << "the list seating Alice did not reach her\n"
        << alice.uiMap();
    EXPECT_FALSE(showsPendingGame(alice)) << "her pending game before her join's answer";
    alice.screenshot("join-answered-late-before");

    held.set_hold(false);
    server->setBehaviour(held);
    server->releaseHeld();
    const auto released = std::chrono::steady_clock::now();
    EXPECT_TRUE(testsupport::waitFor([&] { return showsPendingGame(alice); }, 10s))
        << "the game seating Alice is not her pending game\n"
        << alice.uiMap() << alice.log();
    std::cerr
        << "the pending card showed "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released).count()
        << " ms after the answer went\n";
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("join-answered-late-after");
    EXPECT_TRUE(showsPendingGame(alice)) << alice.uiMap();
    EXPECT_EQ(gamesSeating(kAlice), std::vector<std::int64_t>{gameId}) << "one game seats Alice";
    EXPECT_EQ(server->openLobbyGames(), std::set<std::int64_t>{gameId}) << "one open game";
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

} // namespace
} // namespace onlineprogram
