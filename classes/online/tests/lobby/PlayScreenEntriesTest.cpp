// The play screen's online entries and the server's turn messages as a
// player meets them: the resume entry opens the resume screen, the arena
// entry the lobby, an
// action-required message for another game prompts on the play screen and
// its OK opens that game; inside a game the same message only refreshes the
// next-game panel.
#include "OnlineScreensTestSupport.h"

#include "kvonline/arena/OnlineArenaScreen.h"
#include "kvonline/ingame/OnlineGamePanels.h"
#include "kvonline/ingame/OnlineInGameController.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "kvoffline/PlayScreen.h"

#include "gxext/controls/GXControl.h"

namespace onlinescreens {
namespace {

using kvapp::GameScreen;

// Fixture for the play screen tests. Each test starts a server with a fixed set of games, shows a
// screen and pumps until the expected state appears, since the answers arrive while the loop runs.
// In these worlds kMe is listed first, so a last worldGame argument of 1 means the local player is
// to move, and 2 the opponent.
class PlayScreenEntriesTest : public OnlineScreensTest {
protected:
    // Pushes an action-required message without a request from the client. The game must already
    // be in the world given to startServer, because its player list is copied from the server's
    // held state. An ASSERT that fails here leaves only this helper, so the message is then not
    // sent and the test body goes on.
    void pushYourTurn(std::int64_t gameId)
    {
        cva::ActionRequiredRequest message;
        message.set_game_id(gameId);
        message.set_turn_index(4);
        cva::StatusReport held;
        ASSERT_TRUE(server->game(gameId, held));
        *message.mutable_players() = held.players();
        // Player 1 is the local player in these worlds, which makes this a your-turn message.
        message.add_next_player_ids(1);
        server->tls().push(onlinetest::pushed(cva::ActionRequiredRequest::action_required_request, message));
    }
    // Returns once both the player record and the games info are set, so tests may read
    // manager->gamesInfo right after it. startServer has to come first.
    void openPlayScreen()
    {
        auto play = kvapp::PlayScreen::create();
        show(play.get());
        // The play screen counts the games, which signs in to the game server.
        ASSERT_TRUE(pumpUntil([&] { return manager->localPlayerRecord && manager->gamesInfo; }))
            << "the play screen did not sign in";
    }
};

TEST_F(PlayScreenEntriesTest, TheResumeEntryOpensTheResumeScreenWithTheGames)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    openPlayScreen();
    gx::GXNode* entry = findNamed("gamesInProgressButton");
    ASSERT_NE(entry, nullptr);
    auto* control = dynamic_cast<gx::extension::GXControl*>(entry);
    ASSERT_TRUE(control && control->isEnabled()) << "the online screens registered the entry";
    click(entry);
    auto* resume = waitForScene<kvapp::ResumeOnlineGamesScreen>();
    ASSERT_NE(resume, nullptr);
    // The screen can be running before its list is filled, hence the wait for the one game of the
    // world.
    EXPECT_TRUE(pumpUntil([&] { return resume->getGames().size() == 1; }));
}

TEST_F(PlayScreenEntriesTest, TheOnlineBadgeCountsTheGamesInProgressAndTheMarkThoseToPlay)
{
    // Three games: two wait for me, one for Bob.
    startServer(world({worldGame(1, {kMe, kBob}, 1), worldGame(2, {kMe, kCarol}, 1), worldGame(3, {kMe, kDan}, 2)}));
    openPlayScreen();
    gx::GXNode* badge = nullptr;
    gx::GXNode* toPlay = nullptr;
    // Both nodes must be present in the same pass; the second is looked up only once the first
    // exists.
    ASSERT_TRUE(pumpUntil([&] {
        return (badge = findNamed("onlineBadgeHost")) != nullptr && (toPlay = findNamed("nbActiveOnlineGames"));
    })) << "the play screen shows no count of online games";
    ASSERT_NE(manager->gamesInfo, nullptr);
    // All three games count as active, but only games 1 and 2 have player 1 to move, which gives 3
    // and 2.
    EXPECT_EQ(manager->gamesInfo->activeGameCount, 3);
    EXPECT_EQ(manager->gamesInfo->yourTurnGameCount, 2);
    gx::GXNode* value = findNamed("nbActiveOnlineGamesValue");
    ASSERT_NE(value, nullptr);
    // Checks only that something is drawn under the value node, not which number it shows.
    EXPECT_GT(value->getChildrenCount(), 0u) << "the number of games to play is drawn";
    EXPECT_EQ(findNamed("onlineGamesSpinner"), nullptr) << "the spinner stops with the answer";
}

TEST_F(PlayScreenEntriesTest, WithoutGamesThePlayScreenShowsNoOnlineCount)
{
    startServer(world({}));
    auto play = kvapp::PlayScreen::create();
    show(play.get());
    // Waits for the request itself instead of using openPlayScreen, so the test does not depend on
    // gamesInfo being set when there are no games.
    ASSERT_TRUE(pumpUntil([&] { return manager->localPlayerRecord && !requests(511).empty(); }));
    // The absence checks below mean something only after the answer; before it the badge would be
    // missing in any case.
    ASSERT_TRUE(pumpUntil([&] { return findNamed("onlineGamesSpinner") == nullptr; }))
        << "the spinner stops with the answer";
    EXPECT_EQ(findNamed("onlineBadgeHost"), nullptr);
    EXPECT_EQ(findNamed("nbActiveOnlineGames"), nullptr);
}

TEST_F(PlayScreenEntriesTest, TheArenaEntryOpensTheLobbyWithTheLocalPlayerListed)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    openPlayScreen();
    gx::GXNode* entry = findNamed("onlineArenaButton");
    ASSERT_NE(entry, nullptr);
    auto* control = dynamic_cast<gx::extension::GXControl*>(entry);
    ASSERT_TRUE(control && control->isEnabled()) << "the online screens registered the entry";
    click(entry);
    auto* arena = waitForScene<kvapp::OnlineArenaScreen>();
    ASSERT_NE(arena, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return server->lobbyMembers().count(kMe) == 1; })) << "the arena entered the lobby";
    // The size is awaited first because the next line indexes the first player.
    ASSERT_TRUE(pumpUntil([&] { return arena->getDisplayedPlayers() && arena->getDisplayedPlayers()->size() == 1; }));
    EXPECT_EQ(kMe, arena->getDisplayedPlayers()->getPlayers()[0]->id);
    EXPECT_TRUE(pumpUntil([&] { return arena->getCurrentPanel() != nullptr; })) << "no open game: the create panel";
}

// The entries whose screens the online library registered can be clicked
// once the restriction badges have answered: resume, arena and buddies.
TEST_F(PlayScreenEntriesTest, TheRegisteredEntriesAreEnabled)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    openPlayScreen();
    // Looks the node up afresh on each call and yields null for a missing name or another node
    // type, which the ASSERT below relies on.
    auto control = [&](const char* name) { return dynamic_cast<gx::extension::GXControl*>(findNamed(name)); };
    ASSERT_TRUE(control("gamesInProgressButton") && control("onlineArenaButton") && control("inviteBuddiesButton"));
    EXPECT_TRUE(kvapp::PlayScreen::hasOnlineScreen(kvapp::PlayScreen::OnlineEntry::OnlineArena));
    EXPECT_TRUE(kvapp::PlayScreen::hasOnlineScreen(kvapp::PlayScreen::OnlineEntry::PlayWithBuddies));
    ASSERT_TRUE(pumpUntil([&] { return control("gamesInProgressButton")->isEnabled(); }));
    EXPECT_TRUE(control("onlineArenaButton")->isEnabled());
    EXPECT_TRUE(control("inviteBuddiesButton")->isEnabled());
}

TEST_F(PlayScreenEntriesTest, AYourTurnMessageOnThePlayScreenPromptsAndOkOpensThatGame)
{
    // Game 1 waits for Bob and game 2 for the local player, so ending up in game 2 shows that OK
    // follows the id in the message and not the first game listed.
    startServer(world({worldGame(1, {kMe, kBob}, 2), worldGame(2, {kMe, kCarol}, 1)}));
    openPlayScreen();
    pushYourTurn(2);
    gx::GXNode* title = nullptr;
    // The text is compared too, as the node name alone does not tell which prompt is shown.
    ASSERT_TRUE(pumpUntil([&] { return (title = findNamed("titleLabel")) && textOf(title) == "Your turn"; }))
        << "no your-turn prompt";
    click(findNamed("rightButton"));
    GameScreen* shown = waitForScene<GameScreen>();
    ASSERT_NE(shown, nullptr) << "OK did not open the game";
    auto* controller = dynamic_cast<kvapp::OnlineInGameController*>(shown->getInGameController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getGameId(), 2);
}

TEST_F(PlayScreenEntriesTest, InsideAGameTheMessageOnlyRefreshesTheNextGamePanel)
{
    startServer(world({worldGame(1, {kMe, kBob}, 1), worldGame(2, {kMe, kCarol}, 2)}));
    GameScreen* screen = openGameScreen(1);
    auto* controller = screen ? dynamic_cast<kvapp::OnlineInGameController*>(screen->getInGameController()) : nullptr;
    ASSERT_NE(controller, nullptr);
    // The panel already names game 2 as next although it is the opponent's move there; the shown
    // count of -1 is what marks it as not waiting.
    ASSERT_TRUE(pumpUntil(
        [&] { return controller->getNextGamePanel() && controller->getNextGamePanel()->getNextGameId() == 2; }));
    EXPECT_EQ(controller->getNextGamePanel()->getShownCount(), -1) << "game 2 does not wait for the player yet";
    // Game 2 becomes the player's: the server says so.
    cva::StatusReport game2;
    ASSERT_TRUE(server->game(2, game2));
    // The count is taken before the push, so that only a request made after it can satisfy the
    // wait below.
    const std::size_t listed = requests(511).size();
    pushYourTurn(2);
    ASSERT_TRUE(pumpUntil([&] { return requests(511).size() > listed; })) << "the games were not asked again";
    // A prompt that must not come cannot be waited for, so the loop runs on a little to give a
    // late one the chance to appear.
    pump(20);
    EXPECT_EQ(findNamed("titleLabel"), nullptr) << "no prompt inside a game";
    // Comparing the pointers proves that the same screen instance is still running, not a newly
    // opened game.
    EXPECT_EQ(running<GameScreen>(), screen);
}

} // namespace
} // namespace onlinescreens
