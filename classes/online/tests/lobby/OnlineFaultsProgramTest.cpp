// The online screens when something goes wrong, as two players meet it with
// the real programs, the loopback account service and the test game server:
// cancelled invitations, computer players invited, a server that is down,
// killed or not trusted, an arena game whose start it refuses, an account
// service that does not answer, a refused sign-in and quitting while others
// watch.
#include "OnlineProgramFixture.h"

#include "testsupport/LongRuns.h"
#include "testsupport/Screenshots.h"

#include "gx/GXStringPool.h"

namespace onlineprogram {
namespace {

class OnlineFaultsProgramTest : public OnlineProgramTest {
protected:
    // Play, then the games in progress: the player's games (or the word that there are none).
    ::testing::AssertionResult toOwnGames(Machine& machine)
    {
        if (!machine.navigate("playButton", "gamesInProgressButton"))
            return ::testing::AssertionFailure() << "no play screen\n" << machine.uiMap();
        if (!machine.clickUntil("gamesInProgressButton", [&] {
                return shows(machine, "resumableGamesTableView") || shows(machine, "noOpenGamesMessage");
            }))
            return ::testing::AssertionFailure() << "no games screen\n" << machine.uiMap() << machine.log();
        return ::testing::AssertionSuccess();
    }
    bool showsText(Machine& machine, const std::string& text)
    {
        return hasLabel(machine.uiMap(), [&](const std::string& t) { return t == text; });
    }
    bool showsTextContaining(Machine& machine, const std::string& part)
    {
        return hasLabel(machine.uiMap(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // The screen comes to rest with no waiting wheel turning on it: a wait that ended, however it ended,
    // stopped its wheel (one that turns, even where nobody sees it, keeps the screen busy).
    ::testing::AssertionResult restsWithoutAWheel(Machine& machine)
    {
        std::string map;
        if (!testsupport::waitFor([&] { return testsupport::uiMapSettled(map = machine.uiMap()); }, 20s))
            return ::testing::AssertionFailure() << "the screen never settles\n" << map;
        if (map.find("\"class\":\"GXSpinner\"") != std::string::npos)
            return ::testing::AssertionFailure() << "a waiting wheel is shown\n" << map;
        return ::testing::AssertionSuccess();
    }
    // The English text table's text of the key, as the programs read it.
    static std::string tableText(const std::string& key)
    {
        static gx::GXStringPool* const table = [] {
            auto* pool = new gx::GXStringPool();
            pool->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/localizedStrings.xml");
            return pool;
        }();
        const std::string* text = table->findStringForKey(key);
        if (!text || text->empty())
            ADD_FAILURE() << "the text table has no " << key;
        return text ? *text : std::string();
    }
    int countText(Machine& machine, const std::string& text)
    {
        int n = 0;
        for (const std::string& label : labelsOf(machine.uiMap()))
            n += label == text;
        return n;
    }
    // Alice and her buddy Bob signed in, Bob on his games; Alice invites him
    // and a computer player, and his pop-up shows. `game` gets the game's id.
    ::testing::AssertionResult bobInvitedOnHisGames(Machine& alice, Machine& bob, std::int64_t& game)
    {
        buddiesOf[kAlice] = {kBob};
        startGameServer({});
        if (::testing::AssertionResult step = launchBoth(alice, bob); !step)
            return step;
        if (::testing::AssertionResult step = toOwnGames(bob); !step)
            return step;
        if (::testing::AssertionResult step = inviteBobAndAComputer(alice); !step)
            return step;
        if ((game = newestGame()) <= 0)
            return ::testing::AssertionFailure() << "no game invited\n" << alice.uiMap();
        if (!bob.waitForNode("acceptInviteButton"))
            return ::testing::AssertionFailure() << "no invitation\n" << bob.uiMap() << bob.log();
        return ::testing::AssertionSuccess();
    }
    // Alice cancels the game from her games, until the server has it aborted.
    ::testing::AssertionResult aliceCancelsFromHerGames(Machine& alice, std::int64_t game)
    {
        if (alice.clickUntil("cancelInvitationButton", [&] {
                cva::StatusReport report;
                return server->game(game, report) && report.status() == cva::ABORTED;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the game was not cancelled\n" << alice.uiMap();
    }
    // Alice invites Bob and a computer player again from her games; Bob takes
    // the new game's pop-up up with its Accept. `second` gets the new game's id.
    ::testing::AssertionResult bobAcceptsTheNextInvitation(Machine& alice, Machine& bob, std::int64_t first,
                                                           std::int64_t& second)
    {
        if (!alice.navigate("backButton", "inviteBuddiesButton"))
            return ::testing::AssertionFailure() << "no invitation screen\n" << alice.uiMap();
        if (::testing::AssertionResult step = inviteBobAndAComputer(alice); !step)
            return step;
        if ((second = newestGame(first)) <= first)
            return ::testing::AssertionFailure() << "no new game invited\n" << alice.uiMap();
        if (!bob.waitForNode("acceptInviteButton"))
            return ::testing::AssertionFailure() << "no second invitation\n" << bob.uiMap() << bob.log();
        if (!bob.clickUntil("acceptInviteButton", [&] { return gone(bob, "acceptInviteButton"); }))
            return ::testing::AssertionFailure() << "the pop-up stays\n" << bob.uiMap();
        return ::testing::AssertionSuccess();
    }
    // Alice signed in on the play screen, where nobody listens for the game server.
    ::testing::AssertionResult aliceOnThePlayScreenWithTheGameServerDown(Machine& alice)
    {
        startGameServer({});
        server.reset();
        if (const auto started = launch(alice, kAliceSteam, "a1a1"); !started)
            return started;
        if (!alice.navigate("playButton", "onlineArenaButton"))
            return ::testing::AssertionFailure() << "no play screen\n" << alice.uiMap();
        return ::testing::AssertionSuccess();
    }
    // Alice, with Bob among her buddies, on the buddy management of the games with buddies.
    ::testing::AssertionResult aliceManagesHerBuddies(Machine& alice)
    {
        buddiesOf[kAlice] = {kBob};
        startGameServer({});
        if (const auto started = launch(alice, kAliceSteam, "a1a1"); !started)
            return started;
        if (!alice.navigate("playButton", "inviteBuddiesButton") ||
            !alice.navigate("inviteBuddiesButton", "manageBuddiesButton") ||
            !alice.navigate("manageBuddiesButton", "goBackToPlayOnlineButton"))
            return ::testing::AssertionFailure() << "no buddy management\n" << alice.uiMap() << alice.log();
        return ::testing::AssertionSuccess();
    }
    // Alice signs in; the service then revokes her token and refuses its
    // refresh, and the account settings opened from her banner learn it.
    ::testing::AssertionResult signAliceInThenOutByARefusedRefresh(Machine& alice)
    {
        if (!launch(alice, kAliceSteam, "a1a1") ||
            !testsupport::waitFor([&] { return showsText(alice, "alice") || showsText(alice, "Alice"); }, 120s))
            return ::testing::AssertionFailure() << "not signed in\n" << alice.uiMap();
        testsupport::writeFile(accounts->recordFile() + ".revoked", "tok-alice\n");
        testsupport::writeFile(accounts->recordFile() + ".refuse-refresh", "");
        const auto opened = [&] {
            return showsText(alice, "Account settings") || showsText(alice, "You were signed out");
        };
        clickTheBannerUntil(alice, opened);
        if (!opened())
            return ::testing::AssertionFailure() << "the settings did not open\n" << alice.uiMap() << alice.log();
        if (!testsupport::waitFor([&] { return showsText(alice, "You were signed out"); }, 60s))
            return ::testing::AssertionFailure() << "not told\n" << alice.uiMap() << alice.log();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(OnlineFaultsProgramTest, AnInvitationAcceptedFromThePopUpAfterACancelledOneOpensTheGames)
{
    Machine alice, bob;
    // Alice invites Bob and a computer player, then cancels the game from her games.
    std::int64_t first = 0;
    ASSERT_TRUE(bobInvitedOnHisGames(alice, bob, first));
    ASSERT_TRUE(aliceCancelsFromHerGames(alice, first));
    // Her own screen shows the game gone.
    EXPECT_TRUE(testsupport::waitFor([&] { return shows(alice, "noOpenGamesMessage"); }, 30s))
        << "the cancelled game stays on Alice's screen\n"
        << alice.uiMap();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("cancel-alice-after");
    // Bob left the pop-up up: it goes with the cancelled game, so no Accept answers a game that is gone.
    EXPECT_TRUE(testsupport::waitFor([&] { return gone(bob, "acceptInviteButton"); }, 30s))
        << "the pop-up of the cancelled game stays\n"
        << bob.uiMap();
    // A new invitation shows its own pop-up, whose Accept opens his games with the game selected.
    std::int64_t second = 0;
    ASSERT_TRUE(bobAcceptsTheNextInvitation(alice, bob, first, second));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->invitationAnswers().size() >= 2; }, 60s));
    EXPECT_TRUE(server->invitationAnswers().back().accept());
    EXPECT_EQ(server->invitationAnswers().back().game_id(), second);
    EXPECT_TRUE(bob.waitForNode("resumableGamesTableView")) << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("invite-bob-after-cancel");
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

// Bob waits in the arena, where no screen listens for invitations that end: Alice invites him and a computer
// player, then cancels the game from her games. His pop-up goes with the game; a new invitation shows its own,
// whose Accept reaches the server and opens his games.
TEST_F(OnlineFaultsProgramTest, ThePopUpOfAnInvitationCancelledWhileBobIsInTheArenaGoesAndTheNextAcceptWorks)
{
    Machine alice, bob;
    buddiesOf[kAlice] = {kBob};
    startGameServer({});
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "createButton")) << bob.uiMap() << bob.log();
    ASSERT_TRUE(inviteBobAndAComputer(alice));
    const std::int64_t first = newestGame();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(bob.waitForNode("acceptInviteButton")) << "no invitation in the arena\n" << bob.uiMap() << bob.log();
    ASSERT_TRUE(aliceCancelsFromHerGames(alice, first));
    EXPECT_TRUE(testsupport::waitFor([&] { return gone(bob, "acceptInviteButton"); }, 30s))
        << "the pop-up of the cancelled game stays in the arena\n"
        << bob.uiMap();
    EXPECT_TRUE(shows(bob, "createButton")) << "Bob left the arena\n" << bob.uiMap();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("arena-bob-after-cancel");
    std::int64_t second = 0;
    ASSERT_TRUE(bobAcceptsTheNextInvitation(alice, bob, first, second));
    ASSERT_TRUE(testsupport::waitFor([&] { return !server->invitationAnswers().empty(); }, 60s));
    // The first game has Alice's cancel alone; the second, Bob's one Accept.
    std::vector<cva::AnswerInvitationRequest> toFirst, toSecond;
    for (const auto& answer : server->invitationAnswers())
        (answer.game_id() == first ? toFirst : toSecond).push_back(answer);
    EXPECT_EQ(toFirst.size(), 1u) << "the pop-up of the cancelled game answered it";
    ASSERT_EQ(toSecond.size(), 1u);
    EXPECT_EQ(toSecond[0].game_id(), second);
    EXPECT_TRUE(toSecond[0].accept());
    EXPECT_TRUE(bob.waitForNode("resumableGamesTableView")) << bob.uiMap() << bob.log();
    EXPECT_FALSE(showsTextContaining(bob, "no longer available")) << bob.uiMap();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// Each Accept of a pop-up replaces Bob's games screen by a new one; his lists are held, so the second Accept
// comes while the screen before still waits for its list, and every list then answers at once.
TEST_F(OnlineFaultsProgramTest, InvitationsAcceptedWhileTheGamesScreenIsReplacedByItselfOpenTheGames)
{
    Machine alice, bob;
    std::int64_t first = 0;
    ASSERT_TRUE(bobInvitedOnHisGames(alice, bob, first));
    asyncclient::test::Behaviour lists;
    lists.set_request_number(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number());
    lists.set_hold(true);
    server->setBehaviour(lists);
    ASSERT_TRUE(bob.clickUntil("acceptInviteButton", [&] { return gone(bob, "acceptInviteButton"); })) << bob.uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return server->invitationAnswers().size() >= 1; }, 60s));
    // The second invitation, accepted while the games screen the first opened still waits.
    std::int64_t second = 0;
    ASSERT_TRUE(bobAcceptsTheNextInvitation(alice, bob, first, second));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->invitationAnswers().size() >= 2; }, 60s));
    EXPECT_EQ(server->invitationAnswers().back().game_id(), second);
    lists.set_hold(false);
    server->setBehaviour(lists);
    server->releaseHeld();
    EXPECT_TRUE(testsupport::waitFor([&] { return shows(bob, "resumableGamesTable"); }, 60s))
        << bob.uiMap() << bob.log();
    EXPECT_TRUE(bob.waitForNode("backButton")) << bob.uiMap();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

TEST_F(OnlineFaultsProgramTest, APlayerWhoQuitsTellsTheServerHeLeaves)
{
    startGameServer({});
    Machine bob;
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    // Online: his games signed him in to the game server.
    ASSERT_TRUE(toOwnGames(bob));
    const int signIn = cva::AsyncAuthRequest::async_auth_request.number();
    const int leave = cva::AsyncDisconnectRequest::async_disconnect_request.number();
    ASSERT_TRUE(testsupport::waitFor([&] { return !receivedRequests(signIn).empty(); }, 120s)) << bob.log();
    EXPECT_TRUE(receivedRequests(leave).empty());
    EXPECT_EQ(bob.stop(), 0) << bob.log();
    EXPECT_EQ(receivedRequests(leave).size(), 1u) << "Quit said nothing to the server\n" << bob.log();
}

TEST_F(OnlineFaultsProgramTest, AGameServerKilledMidGameIsToldAndTheGameOpensAgainWhenItIsBack)
{
    const cva::StatusReport game = friendsGame(42, optionsBytes(dir.path()));
    startGameServer({game});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(resume(bob));
    ASSERT_TRUE(alice.waitForNode("confirmSelectionButton")) << "Alice's turn did not start\n" << alice.uiMap();
    const unsigned short port = server->port();
    server.reset();
    // Both are told, once: Alice in her turn and Bob waiting for her.
    const std::string gone = "The game server is gone";
    for (Machine* m : {&alice, &bob})
        EXPECT_TRUE(testsupport::waitFor([&] { return showsText(*m, gone); }, 60s)) << m->uiMap() << m->log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("server-gone-alice");
    EXPECT_EQ(countText(alice, gone), 1);
    EXPECT_TRUE(shows(alice, "mapBoard")) << "the game stays on screen";
    // The server comes back where it was: the game opens again, Alice's turn with it.
    try {
        startGameServer({game}, 0, port);
    } catch (const std::exception& e) {
        std::string sockets;
        testsupport::runCommand("ss -tanp | grep ':" + std::to_string(port) + " '", &sockets);
        FAIL() << e.what() << "\n" << sockets;
    }
    EXPECT_TRUE(
        testsupport::waitFor([&] { return !showsText(alice, gone) && shows(alice, "confirmSelectionButton"); }, 120s))
        << alice.uiMap() << alice.log();
    EXPECT_TRUE(testsupport::waitFor([&] { return !showsText(bob, gone) && shows(bob, "mapBoard"); }, 120s))
        << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("server-back-alice");
    EXPECT_FALSE(receivedRequests(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number()).empty());
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

TEST_F(OnlineFaultsProgramTest, AGameServerThatStopsAnsweringIsToldOnceAndTheFirstClickAfterItIsBackWorks)
{
    const cva::StatusReport game = friendsGame(42, optionsBytes(dir.path()));
    startGameServer({game});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(toOwnGames(bob));
    ASSERT_TRUE(bob.waitForNode("idlePanel")) << bob.uiMap();
    ASSERT_TRUE(alice.waitForNode("confirmSelectionButton")) << "Alice's turn did not start\n" << alice.uiMap();
    // The server hangs: its connections stay open, but no pong and no sign-in is answered any more.
    server->tls().setWithheld(777, true);
    server->tls().setWithheld(cva::AsyncAuthRequest::async_auth_request.number(), true);
    const std::string gone = "The game server is gone";
    const std::string noAnswer = "No answer from the server";
    EXPECT_TRUE(testsupport::waitFor([&] { return showsText(alice, gone); }, 90s)) << alice.uiMap() << alice.log();
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(bob, noAnswer); }, 90s)) << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("server-silent-bob");
    EXPECT_EQ(countText(bob, noAnswer), 1);
    EXPECT_EQ(countText(alice, gone), 1);
    ASSERT_TRUE(bob.clickUntil("centerButton", [&] { return !showsText(bob, noAnswer); })) << bob.uiMap();
    ASSERT_TRUE(bob.waitForNode("gamesInProgressButton")) << bob.uiMap();
    // The server is started anew where it was.
    const unsigned short port = server->port();
    server.reset();
    startGameServer({game}, 0, port);
    EXPECT_TRUE(
        testsupport::waitFor([&] { return !showsText(alice, gone) && shows(alice, "confirmSelectionButton"); }, 120s))
        << alice.uiMap() << alice.log();
    // Bob's first click on his games opens them: no box left over from the server before.
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    ASSERT_TRUE(bob.clickUntil("gamesInProgressButton", [&] {
        return showsText(bob, noAnswer) || shows(bob, "resumableGamesTableView") || shows(bob, "noOpenGamesMessage");
    })) << bob.uiMap();
    EXPECT_TRUE(bob.waitForNode("idlePanel", nullptr, 60s)) << bob.uiMap() << bob.log();
    EXPECT_FALSE(testsupport::waitFor([&] { return showsText(bob, noAnswer); }, 10s)) << "a stale box\n"
                                                                                      << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("server-back-bob");
    // Alice's first move after it is back goes through.
    ASSERT_TRUE(alice.clickUntil("confirmSelectionButton", [&] {
        return nodesNamed(alice.uiMap(), "comboInspectionPanel").empty();
    })) << alice.uiMap();
    EXPECT_FALSE(showsText(alice, noAnswer)) << alice.uiMap();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

TEST_F(OnlineFaultsProgramTest, AGameServerThatIsDownIsToldInOneBoxThatSaysSo)
{
    Machine alice;
    ASSERT_TRUE(aliceOnThePlayScreenWithTheGameServerDown(alice));
    const std::string title = "No connection to the game server";
    ASSERT_TRUE(alice.clickUntil("onlineArenaButton", [&] { return showsText(alice, title); }))
        << alice.uiMap() << alice.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("server-down-alice");
    EXPECT_EQ(countText(alice, title), 1) << "one box at a time";
    EXPECT_TRUE(showsTextContaining(alice, "cannot be reached")) << alice.uiMap();
    EXPECT_FALSE(showsTextContaining(alice, "Access Denied")) << alice.uiMap();
    EXPECT_FALSE(showsTextContaining(alice, "ConnectionError_")) << alice.uiMap();
    // Its button closes it, and no second one is left behind.
    ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !showsText(alice, title); })) << alice.uiMap();
    EXPECT_TRUE(alice.waitForNode("onlineArenaButton")) << "back on the play screen\n" << alice.uiMap();
    EXPECT_FALSE(showsText(alice, title)) << alice.uiMap() << alice.log();
    EXPECT_FALSE(alice.logHas("English fallback NOT find for key ConnectionError")) << alice.log();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// The server refuses the state of the arena game that Bob's join filled, being under maintenance: each player
// is told in one box, in the program's words ("OnlineError_27") and not the error's own ("Maintenance Mode").
TEST_F(OnlineFaultsProgramTest, AnArenaGameWhoseStartTheServerRefusesIsToldInThePlayersWords)
{
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(launchBothWithAliceOnTheCreatePanel(alice, bob));
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    asyncclient::test::Behaviour refused;
    refused.set_request_number(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number());
    refused.set_refuse(true);
    refused.set_error(cva::MAINTENANCE_MODE);
    server->setBehaviour(refused);
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "idlePanel")) << "no open game listed\n" << bob.uiMap();
    ASSERT_TRUE(bob.clickUntil("idlePanel", [&] { return shows(bob, "selectedPanel"); }))
        << "the game's row was not chosen\n"
        << bob.uiMap();
    const std::string title = tableText("GameError_Title");
    const std::string words = tableText("OnlineError_27");
    ASSERT_TRUE(bob.clickUntil("joinButton", [&] { return showsText(alice, title); }))
        << alice.uiMap() << alice.log() << bob.uiMap();
    EXPECT_TRUE(testsupport::waitFor([&] { return showsText(bob, title); }, 60s)) << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("arena-start-refused-alice");
    for (Machine* machine : {&alice, &bob}) {
        EXPECT_EQ(countText(*machine, title), 1) << "one box\n" << machine->uiMap();
        EXPECT_EQ(countText(*machine, words), 1) << machine->uiMap();
        EXPECT_FALSE(showsTextContaining(*machine, "Maintenance Mode")) << machine->uiMap();
    }
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

// A trust store that did not sign the servers, or a missing one: one box says so at launch, and every
// online button pressed after it says so again, in one box that one click closes.
TEST_F(OnlineFaultsProgramTest, AWrongTrustStoreIsToldAtLaunchAndAgainByEveryOnlineButton)
{
    startGameServer({});
    const std::string title = "Secure connection failed";
    // Every button with a missing store; with a foreign one, one button (every one at full length).
    const std::vector<const char*> every = {"gamesInProgressButton", "onlineArenaButton", "inviteBuddiesButton"};
    for (const std::string& store : {dir.file("missing.pem"), wstest::certificates().secondCert()}) {
        SCOPED_TRACE(store);
        const bool missing = store == dir.file("missing.pem");
        const std::vector<const char*> buttons =
            missing || testsupport::fullLength() ? every : std::vector<const char*>{every.front()};
        caFile = store;
        Machine alice;
        ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
        ASSERT_TRUE(testsupport::waitFor([&] { return showsText(alice, title); }, 120s))
            << "the failure was not told\n"
            << alice.uiMap() << alice.log();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        alice.screenshot("secure-failed-alice");
        EXPECT_EQ(countText(alice, title), 1);
        ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !showsText(alice, title); })) << alice.uiMap();
        ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton")) << alice.uiMap();
        EXPECT_TRUE(restsWithoutAWheel(alice)) << "on the play screen";
        for (const char* button : buttons) {
            SCOPED_TRACE(button);
            ASSERT_TRUE(alice.clickUntil(button, [&] { return showsText(alice, title); }))
                << "the button said nothing\n"
                << alice.uiMap() << alice.log();
            EXPECT_TRUE(restsWithoutAWheel(alice)) << "with the box";
            alice.screenshot(std::string("secure-failed-") + button);
            EXPECT_EQ(countText(alice, title), 1) << alice.uiMap();
            ASSERT_TRUE(clickLabelUntil(alice, "OK", [&] { return !showsText(alice, title); })) << alice.uiMap();
            EXPECT_FALSE(testsupport::waitFor([&] { return showsText(alice, title); }, 5s)) << "a second box\n"
                                                                                            << alice.uiMap();
            EXPECT_TRUE(restsWithoutAWheel(alice)) << "after the box";
            if (gone(alice, "onlineArenaButton")) {
                ASSERT_TRUE(alice.navigate("backButton", "onlineArenaButton")) << alice.uiMap();
                EXPECT_TRUE(restsWithoutAWheel(alice)) << "back on the play screen";
            }
        }
        EXPECT_EQ(alice.stop(), 0) << alice.log();
    }
}

TEST_F(OnlineFaultsProgramTest, AnAccountServiceThatIsDownIsSaidToBeUnreachable)
{
    Machine alice;
    ASSERT_TRUE(aliceManagesHerBuddies(alice));
    Rect field;
    ASSERT_TRUE(clickLabelUntil(alice, "Find players", [&] {
        return nearestNode(alice.uiMap(), "editBoxRootNode", "buddyManagementControllerHost", 0, 0, field);
    })) << alice.uiMap();
    accounts->stop();
    pointAt(alice, field, "click 1");
    type(alice, "bob");
    key(alice, "Return");
    EXPECT_TRUE(testsupport::waitFor([&] { return showsText(alice, "Account service unavailable"); }, 60s))
        << alice.uiMap() << alice.log();
    EXPECT_FALSE(showsText(alice, "Player not found"));
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("accounts-down-alice");
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// Her recent opponents with the account service down: the panel says the service cannot be reached, not
// that she has met nobody yet.
TEST_F(OnlineFaultsProgramTest, RecentOpponentsTheAccountServiceCannotGiveSayItCannotBeReached)
{
    Machine alice;
    ASSERT_TRUE(aliceManagesHerBuddies(alice));
    accounts->stop();
    ASSERT_TRUE(clickLabelUntil(alice, "Recent opponents", [&] {
        return showsTextContaining(alice, "cannot be reached") || showsText(alice, "You have no recent opponents yet.");
    })) << alice.uiMap();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("recent-opponents-accounts-down-alice");
    EXPECT_TRUE(showsTextContaining(alice, "The account service cannot be reached")) << alice.uiMap();
    EXPECT_FALSE(showsText(alice, "You have no recent opponents yet.")) << alice.uiMap();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

TEST_F(OnlineFaultsProgramTest, ARefusedTokenRefreshTellsThePlayerHeWasSignedOut)
{
    startGameServer({});
    Machine alice;
    // The service ends the sign-in: her token is revoked and its refresh refused.
    ASSERT_TRUE(signAliceInThenOutByARefusedRefresh(alice));
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("signed-out-alice");
    EXPECT_EQ(countText(alice, "You were signed out"), 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return alice.setting("VRNlogin").empty(); }, 30s));
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

TEST_F(OnlineFaultsProgramTest, TheRankingOpenedAfterARefusedTokenRefreshShowsThatItWaitsThenTheRanks)
{
    writeAccountState(", \"ranks\": [{\"id\": 102, \"name\": \"bob\", \"rank\": 1, \"score\": 1510}, "
                      "{\"id\": 103, \"name\": \"carol\", \"rank\": 2, \"score\": 1490}]");
    startGameServer({});
    Machine alice;
    // Signed out by the service, as the account settings learn it.
    ASSERT_TRUE(signAliceInThenOutByARefusedRefresh(alice));
    ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !showsText(alice, "You were signed out"); }));
    ASSERT_TRUE(clickLabelUntil(alice, "Cancel", [&] { return !showsText(alice, "Account settings"); }))
        << alice.uiMap();
    // The service is slow to give the ranking: the panel shows its wheel meanwhile.
    const std::string hold = accounts->recordFile() + ".hold-ranks";
    testsupport::writeFile(hold, "");
    ASSERT_TRUE(alice.navigate("leaderboardsButton", "onlineButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineButton", "filterGroup")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.waitForNode("spinner")) << "no waiting wheel\n" << alice.uiMap();
    EXPECT_FALSE(showsText(alice, "Previous") || showsText(alice, "Next")) << "no pages to turn yet";
    // The wheel turns for ever (the screen never settles) while the panel slides in: photographs until one
    // taken with the wheel in the same place before and after shows it drawn there.
    const std::string shot = dir.file("ranking-waits.png");
    Rect wheel;
    int colours = 0;
    const bool drawn = testsupport::waitFor(
        [&] {
            const auto before = nodesNamed(alice.uiMap(), "spinner");
            if (before.empty() || before.front().y < 0 ||
                alice.x(testsupport::kImport + " -window " + alice.window() + " " + shot))
                return false;
            const auto after = nodesNamed(alice.uiMap(), "spinner");
            if (after.empty() || after.front().x != before.front().x || after.front().y != before.front().y)
                return false;
            wheel = after.front();
            std::string out;
            testsupport::runCommand("convert " + shot + " -crop " + std::to_string(int(wheel.w)) + "x" +
                                        std::to_string(int(wheel.h)) + "+" + std::to_string(int(wheel.x)) + "+" +
                                        std::to_string(int(wheel.y)) + " +repage -format %k info:",
                                    &out);
            colours = std::atoi(out.c_str());
            return colours > 8;
        },
        60s);
    EXPECT_TRUE(drawn) << "the wheel's place is blank: " << colours << " colours at " << wheel.x << "," << wheel.y;
    alice.screenshot("ranking-waits-alice");
    // The answer comes: the ranks, and the wheel goes.
    std::filesystem::remove(hold);
    EXPECT_TRUE(testsupport::waitFor([&] { return showsText(alice, "bob") && showsText(alice, "carol"); }, 60s))
        << alice.uiMap();
    EXPECT_TRUE(testsupport::waitFor([&] { return gone(alice, "spinner"); }, 20s)) << alice.uiMap();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

TEST_F(OnlineFaultsProgramTest, ARankingWhoseServiceNeverAnswersSaysItCouldNotBeLoaded)
{
    startGameServer({});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(alice, "alice") || showsText(alice, "Alice"); }, 120s))
        << alice.uiMap();
    // The service takes the ranking's requests and never answers them.
    testsupport::writeFile(accounts->recordFile() + ".hold-ranks", "");
    ASSERT_TRUE(alice.navigate("leaderboardsButton", "onlineButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineButton", "filterGroup")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.waitForNode("spinner")) << "no waiting wheel\n" << alice.uiMap();
    EXPECT_TRUE(testsupport::waitFor([&] { return showsTextContaining(alice, "cannot be reached"); }, 150s))
        << "still waiting\n"
        << alice.uiMap() << alice.log();
    EXPECT_TRUE(gone(alice, "spinner")) << alice.uiMap();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("ranking-unanswered-alice");
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

TEST_F(OnlineFaultsProgramTest, ARankingOpenWhenARefusedRefreshSignsThePlayerOutDropsHisBanner)
{
    writeAccountState(", \"ranks\": [{\"id\": 101, \"name\": \"alice\", \"rank\": 1, \"score\": 1510}, "
                      "{\"id\": 102, \"name\": \"bob\", \"rank\": 2, \"score\": 1490}]");
    startGameServer({});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(alice, "alice") || showsText(alice, "Alice"); }, 120s))
        << alice.uiMap();
    ASSERT_TRUE(alice.navigate("leaderboardsButton", "onlineButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineButton", "filterGroup")) << alice.uiMap() << alice.log();
    // Her banner: her name and score.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return shows(alice, "bannerButton") && countText(alice, "1510") == 2; }, 60s))
        << alice.uiMap();
    // The service ends the sign-in; the other tab's requests learn it.
    testsupport::writeFile(accounts->recordFile() + ".revoked", "tok-alice\n");
    testsupport::writeFile(accounts->recordFile() + ".refuse-refresh", "");
    ASSERT_TRUE(clickLabelUntil(alice, "Established", [&] { return showsText(alice, "You were signed out"); }))
        << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !showsText(alice, "You were signed out"); }));
    // Signed out, the panel shows no banner: no name, no score, nothing half-filled.
    EXPECT_TRUE(testsupport::waitFor([&] { return gone(alice, "bannerButton"); }, 30s)) << alice.uiMap();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
    alice.screenshot("ranking-signed-out-alice");
    EXPECT_FALSE(showsText(alice, "N/A")) << alice.uiMap();
    EXPECT_FALSE(showsText(alice, "Alice")) << alice.uiMap();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// The play screen's other online buttons: one box each, closed by one click, and nothing asked again after it.
TEST_F(OnlineFaultsProgramTest, TheOtherOnlineButtonsWithTheGameServerDownShowOneBoxThatOneClickCloses)
{
    Machine alice;
    ASSERT_TRUE(aliceOnThePlayScreenWithTheGameServerDown(alice));
    const std::string title = "No connection to the game server";
    for (const char* button : {"inviteBuddiesButton", "gamesInProgressButton"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(alice.waitForNode(button)) << alice.uiMap();
        ASSERT_TRUE(alice.clickUntil(button, [&] { return showsText(alice, title); })) << alice.uiMap() << alice.log();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        alice.screenshot(std::string("server-down-") + button);
        EXPECT_EQ(countText(alice, title), 1);
        ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !showsText(alice, title); })) << alice.uiMap();
        EXPECT_FALSE(testsupport::waitFor([&] { return showsText(alice, title); }, 10s))
            << "a second box\n"
            << alice.uiMap() << alice.log();
        if (gone(alice, "onlineArenaButton")) {
            ASSERT_TRUE(alice.navigate("backButton", "onlineArenaButton")) << alice.uiMap();
        }
    }
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// The game server takes sign-ins and never answers them. Bob opens his games while the play screen's own
// silent sign-in still waits: his request joins that silent attempt, whose failure says nothing, and his
// games screen, left without a session, goes back to the play screen.
TEST_F(OnlineFaultsProgramTest, HisGamesOpenedWhileAFrozenServerHoldsASilentSignInGoBackWithoutABox)
{
    startGameServer({});
    const int signIn = cva::AsyncAuthRequest::async_auth_request.number();
    server->tls().setWithheld(signIn, true);
    Machine bob;
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    ASSERT_TRUE(bob.navigate("playButton", "gamesInProgressButton")) << bob.uiMap();
    // A sign-in is under way (it waits for the server's answer): his click joins it.
    ASSERT_TRUE(testsupport::waitFor([&] { return !receivedRequests(signIn).empty(); }, 60s)) << bob.log();
    ASSERT_TRUE(bob.clickUntil("gamesInProgressButton", [&] { return gone(bob, "gamesInProgressButton"); }))
        << bob.uiMap();
    const std::string title = "No connection to the game server";
    bool told = false;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            told = told || showsText(bob, title);
            return shows(bob, "gamesInProgressButton");
        },
        120s))
        << "not back on the play screen\n"
        << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("frozen-server-games-bob");
    EXPECT_FALSE(told || showsText(bob, title)) << "a box for a silent sign-in\n" << bob.uiMap();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

TEST_F(OnlineFaultsProgramTest, AGameServerKilledWhileThePlayerIsOnHisGamesIsToldAsALostConnection)
{
    const cva::StatusReport game = friendsGame(42, optionsBytes(dir.path()));
    startGameServer({game});
    Machine bob;
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    ASSERT_TRUE(toOwnGames(bob));
    ASSERT_TRUE(bob.waitForNode("idlePanel")) << bob.uiMap();
    const unsigned short port = server->port();
    server.reset();
    const std::string lost = "Connection to the game server lost";
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(bob, lost); }, 60s)) << bob.uiMap() << bob.log();
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    bob.screenshot("server-killed-games-bob");
    EXPECT_EQ(countText(bob, lost), 1);
    EXPECT_TRUE(showsTextContaining(bob, "closed the connection")) << bob.uiMap();
    EXPECT_FALSE(showsText(bob, "No answer from the server")) << bob.uiMap();
    // Back on the play screen; once the server is back his games open at the first click.
    ASSERT_TRUE(bob.clickUntil("centerButton", [&] { return !showsText(bob, lost); })) << bob.uiMap();
    ASSERT_TRUE(bob.waitForNode("gamesInProgressButton")) << bob.uiMap();
    startGameServer({game}, 0, port);
    testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 20s);
    ASSERT_TRUE(bob.clickUntil("gamesInProgressButton", [&] { return gone(bob, "gamesInProgressButton"); }))
        << bob.uiMap();
    EXPECT_TRUE(bob.waitForNode("idlePanel", nullptr, 60s)) << bob.uiMap() << bob.log();
    EXPECT_FALSE(showsText(bob, lost)) << bob.uiMap();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

} // namespace
} // namespace onlineprogram
