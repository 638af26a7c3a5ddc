// The road from the resume screen to an online game on the game screen,
// through the test game server: the list, the row, Resume, then the game
// screen with the server's clocks on the docks' timers and the start of a
// new game committed for the other players.
#include "OnlineScreensTestSupport.h"

#include "kvonline/ingame/OnlineInGameController.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "kvingame/docks/PlayerDockController.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "kvonline/setup/GameDetailsController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "gx/GXTransition.h"

#include "gameEvent.pb.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace onlinescreens {
namespace {

using kvapp::GameScreen;
using kvapp::ResumeOnlineGamesScreen;

using ResumeToGameScreenTest = OnlineScreensTest;

gx::extension::TimerIndicatorController* timerOf(GameScreen& screen, int seat)
{
    auto& players = screen.getGame()->getGameState().players();
    auto* dock = kvapp::PlayerDockController::dockOf(screen, *players.at(static_cast<std::size_t>(seat)));
    return dock ? dock->getTimerIndicator() : nullptr;
}

TEST_F(ResumeToGameScreenTest, ResumeOpensTheGameScreenWhoseDocksShowTheServersClocks)
{
    auto game = worldGame(42, {kMe, kBob}, 1);
    addClock(game, 1, 5025000, true);
    addClock(game, 2, 7200000, false);
    startServer(world({game}));
    ResumeOnlineGamesScreen* screen = openResumeScreen(42);
    ASSERT_EQ(screen->getGames().size(), 1u);
    ASSERT_TRUE(screen->getNode("resumeButton")->isVisible()) << "the initial game is shown";
    click(screen->getNode("resumeButton"));

    GameScreen* shown = waitForScene<GameScreen>();
    ASSERT_NE(shown, nullptr) << "no game screen after Resume";
    auto* controller = dynamic_cast<kvapp::OnlineInGameController*>(shown->getInGameController());
    ASSERT_NE(controller, nullptr) << "an online game gets the online controller";
    EXPECT_EQ(controller->getGameId(), 42);
    EXPECT_EQ(manager->currentGameId, 42);
    gx::extension::TimerIndicatorController* mine = nullptr;
    gx::extension::TimerIndicatorController* bobs = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        mine = timerOf(*shown, 0);
        bobs = timerOf(*shown, 1);
        return mine && bobs && mine->getRemainingTime() > 0 && bobs->getRemainingTime() > 0;
    })) << "the docks' timers never showed the clocks";
    EXPECT_NEAR(mine->getRemainingTime(), 5025, 10);
    EXPECT_TRUE(mine->isCounting()) << "an armed clock counts down";
    // Two units in their short texts while both are there (1 h 23 min 45 s, counting down).
    EXPECT_TRUE(std::regex_match(mine->getShownText(), std::regex("1h 2[0-3]min"))) << mine->getShownText();
    EXPECT_EQ(bobs->getRemainingTime(), 7200);
    EXPECT_FALSE(bobs->isCounting());
    EXPECT_EQ(bobs->getShownText(), "2 hours") << "one unit in its long text";

    // The new game's start is committed, so that the other client resumes from it.
    cva::StatusReport held;
    ASSERT_TRUE(pumpUntil([&] { return server->game(42, held) && held.has_data(); }));
    pb::AsyncCommitData commit;
    ASSERT_TRUE(commit.ParseFromString(held.data()));
    EXPECT_TRUE(commit.has_client_replay());
}

// A resume asked from a game or a prompt that fails leaves nothing pending:
// the next resume, from the resume screen, opens exactly one game screen.
TEST_F(ResumeToGameScreenTest, AResumeAfterAFailedOneOpensExactlyOneGameScreen)
{
    cva::StatusReport broken = worldGame(41, {kMe, kBob}, 1);
    broken.set_data("these bytes are no commit");
    startServer(world({broken, worldGame(42, {kMe, kBob}, 1)}));
    // Started here once, so that the server holds the game's state.
    ASSERT_NE(openGameScreen(42), nullptr);
    cva::StatusReport held;
    ASSERT_TRUE(pumpUntil([&] { return server->game(42, held) && held.has_data(); }));
    show(gx::GXScene::create());

    manager->resumeGame(41, nullptr, false, nullptr, nullptr);
    gx::GXNode* box = waitForNamed("messageLabel");
    ASSERT_NE(box, nullptr) << "no cannot-resume box";
    EXPECT_NE(textOf(box).find("cannot be resumed"), std::string::npos) << textOf(box);

    ResumeOnlineGamesScreen* resume = openResumeScreen(42, 2);
    ASSERT_TRUE(pumpUntil([&] {
        auto shown = resume->getGameDetailsController()->getGameDetails();
        return shown && shown->gameId == 42 && resume->getNode("resumeButton")->isVisible();
    }));
    click(resume->getNode("resumeButton"));
    // Every game screen that runs or is turned to, kept so that none is
    // taken for another; a second screen would cut the page turn short.
    std::vector<gx::GXObjectPtr<GameScreen>> screens;
    GameScreen* turnedTo = nullptr;
    auto note = [&] {
        gx::GXScene* scene = director->getRunningScene();
        if (auto* turn = dynamic_cast<gx::GXTransitionScene*>(scene)) {
            scene = turn->inScene();
            turnedTo = dynamic_cast<GameScreen*>(scene);
        }
        auto* now = dynamic_cast<GameScreen*>(scene);
        if (now && std::none_of(screens.begin(), screens.end(), [&](const auto& s) { return s.get() == now; }))
            screens.emplace_back(now);
        return running<GameScreen>();
    };
    ASSERT_TRUE(pumpUntil([&] {
        GameScreen* now = note();
        return now && now->getGame()->queuedEventCount() == 0 && now->isUserInteractionEnabled();
    })) << "no game screen ready for the player";
    EXPECT_EQ(screens.size(), 1u) << "more than one game screen opened";
    ASSERT_NE(turnedTo, nullptr) << "the game screen did not come through the resume screen's page turn";
    EXPECT_EQ(running<GameScreen>(), turnedTo);
}

} // namespace
} // namespace onlinescreens
