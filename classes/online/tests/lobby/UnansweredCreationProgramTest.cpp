// Games created while the game server is frozen, as two players meet them
// with the real programs: the server process is stopped (SIGSTOP) before
// Alice's Create and let run again (SIGCONT) later, so her heartbeat gives
// the connection up before the creation's own time-out and its answer never
// comes. One box tells her; wherever the server is let go, the game it made
// then stands as hers (in the arena her pending game, which she can leave;
// with buddies her game, which she can cancel), and Bob brings both into it.
#include "OnlineProgramFixture.h"

#include "GameServerProcess.h"

#include "testsupport/LongRuns.h"

namespace onlineprogram {
namespace {

enum class Kind { Arena, Buddies };
// When the server runs again: while her box is up, after its OK, or once she has gone back to the arena (her
// games, with buddies).
enum class Release { WhileTheBoxIsUp, AfterOK, AfterReEntering };

struct Case {
    Kind kind;
    Release release;
    // Whether Bob enters the lobby only after Alice is back, or was there before her.
    bool newcomer;
};

std::string caseName(const Case& c)
{
    const char* releases[] = {"WhileTheBoxIsUp", "AfterOK", "AfterReEntering"};
    return std::string(c.kind == Kind::Arena ? "Arena" : "Buddies") + releases[static_cast<int>(c.release)] +
           (c.newcomer ? "ThenANewcomer" : "");
}
std::string nameOf(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }
void PrintTo(const Case& c, std::ostream* out) { *out << caseName(c); }

// Every order at full length; in ./test the arena's first order with Bob already in the lobby (where the game
// stood joinable by its own creator) and the buddies' box after its OK.
std::vector<Case> cases()
{
    if (!testsupport::fullLength())
        return {{Kind::Arena, Release::WhileTheBoxIsUp, false}, {Kind::Buddies, Release::AfterOK, true}};
    std::vector<Case> all;
    for (Kind kind : {Kind::Arena, Kind::Buddies})
        for (Release release : {Release::WhileTheBoxIsUp, Release::AfterOK, Release::AfterReEntering})
            for (bool newcomer : {false, true})
                all.push_back({kind, release, newcomer});
    return all;
}

class UnansweredCreationProgramTest : public OnlineProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        if (gameServer)
            gameServer->stop();
    }
    ::testing::AssertionResult startServerAndBoth(Machine& alice, Machine& bob)
    {
        buddiesOf[kAlice] = {kBob};
        gameServer = std::make_unique<asyncclient::test::GameServerProcess>(
            ASYNCCLIENT_GAMESERVER, wstest::certificates().serverCert(), wstest::certificates().serverKey(),
            onlineworld::worldText({}, 0, buddiesOf), dir.path());
        if (!gameServer->started())
            return ::testing::AssertionFailure() << gameServer->error();
        gamePort = gameServer->port();
        if (auto launched = launchBoth(alice, bob); !launched)
            return launched;
        // Bob waits on the play screen: a sign-in to the frozen server would give up within its time-out.
        if (!bob.navigate("playButton", "onlineArenaButton"))
            return ::testing::AssertionFailure() << "no play screen for Bob\n" << bob.uiMap();
        return ::testing::AssertionSuccess();
    }
    void shot(Machine& machine, const std::string& who, const std::string& step)
    {
        machine.screenshot("unanswered-" + caseName(GetParam()) + "-" + who + "-" + step);
    }
    // Clicks until the effect shows, soon again when it does not: with the server frozen, a click lost in a
    // screen's entrance must not keep the server stopped past the sign-ins' patience.
    static bool clickSoonUntil(Machine& machine, const std::string& button, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            machine.click(button);
            if (testsupport::waitFor(effect, 3s))
                return true;
        }
        return false;
    }
    static int boxes(Machine& machine) { return int(nodesNamed(machine.uiMap(), "messageLabel").size()); }
    bool showsText(Machine& machine, const std::string& text)
    {
        return hasLabel(machine.uiMap(), [&](const std::string& t) { return t == text; });
    }
    // Alice on the screen where she creates the game: the arena's create panel, or the settings of a game
    // with Bob.
    ::testing::AssertionResult aliceReadyToCreate(Machine& alice)
    {
        if (GetParam().kind == Kind::Arena) {
            if (!alice.navigate("playButton", "onlineArenaButton") ||
                !alice.navigate("onlineArenaButton", "createButton"))
                return ::testing::AssertionFailure() << "no create panel\n" << alice.uiMap() << alice.log();
            return ::testing::AssertionSuccess();
        }
        if (auto invited = inviteBob(alice); !invited)
            return invited;
        if (!alice.clickUntil("goToSettingsButton", [&] { return shows(alice, "goBackToBuddyListButton"); }))
            return ::testing::AssertionFailure() << "no game settings\n" << alice.uiMap();
        return ::testing::AssertionSuccess();
    }
    // The server freezes and Alice creates: the box that tells her, once the screen has settled with it.
    ::testing::AssertionResult aliceCreatesWhileTheServerIsFrozen(Machine& alice)
    {
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        if (!gameServer->freeze())
            return ::testing::AssertionFailure() << "the server did not stop";
        const char* button = GetParam().kind == Kind::Arena ? "createButton" : "playButton";
        const long before = testsupport::uiMapInputs(alice.uiMap());
        alice.click(button);
        if (!testsupport::waitFor([&] { return testsupport::uiMapInputs(alice.uiMap()) > before; }, 20s))
            return ::testing::AssertionFailure() << "the click was not taken";
        std::string map;
        if (!testsupport::waitFor(
                [&] {
                    map = alice.uiMap();
                    return !nodesNamed(map, "messageLabel").empty() && testsupport::uiMapSettled(map);
                },
                90s))
            return ::testing::AssertionFailure() << "no box came to rest\n" << map << alice.log();
        return ::testing::AssertionSuccess();
    }
    // Every box closed by its button; Alice is back on the play screen.
    ::testing::AssertionResult aliceClosesTheBoxes(Machine& alice)
    {
        for (int closed = 0; closed < 4 && boxes(alice) > 0; ++closed) {
            const int shown = boxes(alice);
            alice.clickUntil("centerButton", [&] { return boxes(alice) < shown; });
        }
        if (boxes(alice) > 0 || !alice.waitForNode("onlineArenaButton"))
            return ::testing::AssertionFailure() << "not back on the play screen\n" << alice.uiMap();
        return ::testing::AssertionSuccess();
    }
    // Alice goes back where her game stands: the arena, or her games.
    bool aliceGoesBack(Machine& alice)
    {
        const bool arena = GetParam().kind == Kind::Arena;
        const std::string button = arena ? "onlineArenaButton" : "gamesInProgressButton";
        return clickSoonUntil(alice, button, [&] { return gone(alice, button); });
    }
    // The game seating Alice as she meets it: in the arena her pending game with its leave button, and
    // neither Create nor Join beside it; with buddies her game's row with its cancel.
    bool aliceSeesHerGame(Machine& alice)
    {
        if (GetParam().kind == Kind::Buddies)
            return showsText(alice, "Cancel the game") && shows(alice, "cancelInvitationButton");
        const std::string map = alice.uiMap();
        return !nodesNamed(map, "leaveGameButton").empty() && nodesNamed(map, "createButton").empty() &&
               nodesNamed(map, "joinButton").empty() &&
               hasLabel(map, [](const std::string& t) { return t == "Leave the game"; });
    }
    // Alice finds her game soon after she is back: in the arena it shows by itself; among her games she
    // chooses its row.
    bool aliceFindsHerGame(Machine& alice)
    {
        if (GetParam().kind == Kind::Buddies &&
            testsupport::waitFor([&] { return aliceSeesHerGame(alice) || shows(alice, "idlePanel"); }, 20s) &&
            !aliceSeesHerGame(alice))
            alice.clickUntil("idlePanel", [&] { return aliceSeesHerGame(alice); });
        return testsupport::waitFor([&] { return aliceSeesHerGame(alice); }, 20s);
    }
    // Bob, on the play screen, opens the arena; once the server answers he is in the lobby, on its join or its
    // create panel.
    ::testing::AssertionResult bobOpensTheArena(Machine& bob)
    {
        if (!clickSoonUntil(bob, "onlineArenaButton", [&] { return gone(bob, "onlineArenaButton"); }))
            return ::testing::AssertionFailure() << "no arena for Bob\n" << bob.uiMap() << bob.log();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult bobInTheLobby(Machine& bob)
    {
        if (!testsupport::waitFor([&] { return shows(bob, "idlePanel") || shows(bob, "createButton"); }, 60s))
            return ::testing::AssertionFailure() << "Bob is not in the lobby\n" << bob.uiMap() << bob.log();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult bobEntersTheLobby(Machine& bob)
    {
        auto opened = bobOpensTheArena(bob);
        return opened ? bobInTheLobby(bob) : opened;
    }
    // Bob joins the one game listed; both programs open it.
    ::testing::AssertionResult bobJoinsAndBothPlay(Machine& alice, Machine& bob)
    {
        if (auto inside = bobInTheLobby(bob); !inside)
            return inside;
        if (!shows(bob, "idlePanel") && !bob.clickUntil("otherPanelTab", [&] { return shows(bob, "idlePanel"); }))
            return ::testing::AssertionFailure() << "no game listed for Bob\n" << bob.uiMap();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
        shot(bob, "bob", "lobby");
        const auto rows = nodesNamed(bob.uiMap(), "idlePanel").size();
        if (rows != 1)
            return ::testing::AssertionFailure() << rows << " games listed for Bob\n" << bob.uiMap();
        if (!bob.clickUntil("idlePanel", [&] { return shows(bob, "selectedPanel"); }))
            return ::testing::AssertionFailure() << "the game's row was not chosen\n" << bob.uiMap();
        if (!bob.clickUntil("joinButton", [&] { return shows(alice, "mapBoard"); }))
            return ::testing::AssertionFailure() << "Alice's game did not open\n"
                                                 << alice.uiMap() << alice.log() << bob.uiMap();
        if (!bob.waitForNode("mapBoard"))
            return ::testing::AssertionFailure() << "Bob's game did not open\n" << bob.uiMap() << bob.log();
        return ::testing::AssertionSuccess();
    }
    // On the machine's games, the game's row chosen until its details offer this operation, which is then
    // clicked until the effect shows.
    ::testing::AssertionResult operateTheGame(Machine& machine, const std::string& operation,
                                              const std::function<bool()>& effect)
    {
        if (!shows(machine, operation) &&
            !machine.clickUntil(shows(machine, "idlePanel") ? "idlePanel" : "selectedPanel",
                                [&] { return shows(machine, operation); }))
            return ::testing::AssertionFailure() << "the game offers no " << operation << "\n" << machine.uiMap();
        if (!machine.clickUntil(operation, effect))
            return ::testing::AssertionFailure() << operation << " did nothing\n" << machine.uiMap() << machine.log();
        return ::testing::AssertionSuccess();
    }
    // Bob accepts the invitation on his games; both resume the game.
    ::testing::AssertionResult bobAcceptsAndBothPlay(Machine& alice, Machine& bob)
    {
        // From the arena, or the main screen.
        if (!shows(bob, "gamesInProgressButton"))
            bob.navigate(shows(bob, "backButton") ? "backButton" : "playButton", "gamesInProgressButton");
        if (!bob.navigate("gamesInProgressButton", "idlePanel"))
            return ::testing::AssertionFailure() << "no game listed for Bob\n" << bob.uiMap() << bob.log();
        if (auto accepted = operateTheGame(bob, "acceptButton", [&] { return gone(bob, "acceptButton"); }); !accepted)
            return accepted;
        if (!testsupport::waitFor([&] { return gone(alice, "cancelInvitationButton"); }, 60s))
            return ::testing::AssertionFailure() << "Alice's game does not show Bob's answer\n" << alice.uiMap();
        for (Machine* m : {&alice, &bob})
            if (auto played = openTheGame(*m); !played)
                return played;
        return ::testing::AssertionSuccess();
    }
    // From the games, the game resumed: by its Resume, or by the Play of the prompt that it is the player's
    // turn, when that prompt comes over the games first.
    ::testing::AssertionResult openTheGame(Machine& machine)
    {
        const auto opened = [&] { return shows(machine, "mapBoard"); };
        for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
            if (boxes(machine) > 0 && showsText(machine, "Your turn"))
                machine.clickUntil("rightButton", opened);
            else
                operateTheGame(machine, "resumeButton", [&] { return opened() || boxes(machine) > 0; });
        }
        if (!machine.waitForNode("mapBoard", nullptr, 60s))
            return ::testing::AssertionFailure() << "no game screen\n" << machine.uiMap() << machine.log();
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<asyncclient::test::GameServerProcess> gameServer;
};

TEST_P(UnansweredCreationProgramTest, OneBoxThenTheGameStandsAsTheCreatorsAndTheSecondPlayerBringsBothIn)
{
    const Case c = GetParam();
    const bool arena = c.kind == Kind::Arena;
    Machine alice, bob;
    ASSERT_TRUE(startServerAndBoth(alice, bob));
    ASSERT_TRUE(aliceReadyToCreate(alice));
    shot(alice, "alice", "before");
    ASSERT_TRUE(aliceCreatesWhileTheServerIsFrozen(alice));
    shot(alice, "alice", "box");
    EXPECT_EQ(boxes(alice), 1) << "one failure, one box\n" << alice.uiMap();
    EXPECT_TRUE(showsText(alice, "No answer from the server")) << alice.uiMap();
    EXPECT_FALSE(showsText(alice, "The game could not be created")) << "the game may well be made";

    if (c.release == Release::WhileTheBoxIsUp) {
        ASSERT_TRUE(gameServer->thaw());
    }
    ASSERT_TRUE(aliceClosesTheBoxes(alice));
    if (c.release == Release::AfterOK) {
        ASSERT_TRUE(gameServer->thaw());
    }
    // Bob goes to the lobby before Alice is back (with the server still frozen, he waits for it as she does);
    // a newcomer enters it once she is.
    if (!c.newcomer) {
        ASSERT_TRUE(bobOpensTheArena(bob));
    }
    if (!c.newcomer && c.release != Release::AfterReEntering) {
        ASSERT_TRUE(bobInTheLobby(bob));
    }
    ASSERT_TRUE(aliceGoesBack(alice)) << alice.uiMap();
    if (c.release == Release::AfterReEntering) {
        // Once she is there: the arena's lobby table, or her games' table, has come in, the play screen gone.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return shows(alice, arena ? "playersInLobbyTableView" : "resumableGamesTableView") &&
                       gone(alice, "onlineArenaButton");
            },
            10s))
            << alice.uiMap();
        ASSERT_TRUE(gameServer->thaw());
    }
    EXPECT_TRUE(aliceFindsHerGame(alice)) << "the game made is not shown as Alice's\n" << alice.uiMap() << alice.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    shot(alice, "alice", "back");
    if (c.newcomer) {
        ASSERT_TRUE(bobEntersTheLobby(bob));
        // In the arena, the lobby's new lists reach her: Bob among its players.
        if (arena) {
            EXPECT_TRUE(testsupport::waitFor([&] { return showsText(alice, "Bob"); }, 30s)) << alice.uiMap();
        }
        EXPECT_TRUE(aliceSeesHerGame(alice)) << "a newcomer changed Alice's game\n" << alice.uiMap();
    }
    EXPECT_EQ(boxes(alice), 0) << alice.uiMap();

    ASSERT_TRUE(arena ? bobJoinsAndBothPlay(alice, bob) : bobAcceptsAndBothPlay(alice, bob));
    shot(alice, "alice", "game");
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

INSTANTIATE_TEST_SUITE_P(Orders, UnansweredCreationProgramTest, ::testing::ValuesIn(cases()), nameOf);

} // namespace
} // namespace onlineprogram
