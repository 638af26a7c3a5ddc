// The online game screen's controller over the test game server: the wait
// panel when the server is slow to answer a commit, the next-game panel and
// its badge, the presence lights of the docks, players replaced by a robot
// (popup and ring), the local player's own time-out and the question before
// leaving a live game.
#include "OnlineScreensTestSupport.h"

#include "kvonline/ingame/OnlineGamePanels.h"
#include "kvonline/ingame/OnlineInGameController.h"

#include "kvingame/core/TurnCounterController.h"
#include "kvingame/docks/PlayerDockController.h"

#include "groundfloor/MessageBoxController.h"
#include "groundfloor/PresenceIndicator.h"
#include "groundfloor/ScreenFocusController.h"
#include "gxext/focus/FocusEngine.h"

#include "testsupport/LogCapture.h"

#include "analytics/Tracker.h"

#include "kvdm/Player.h"

#include "VRN/NotificationCenter.h"

#include "gx/GXSprite.h"

namespace onlinescreens {
namespace {

using kvapp::GameScreen;
using kvapp::OnlineInGameController;

// Fixture for the game screen tests. Its helpers mix two ways of counting seats: serverTurnIs
// takes the server's 1-based turn, dockOf a 0-based index into the game's players. In a game made
// with {kMe, kBob}, Bob is therefore turn 2 but dock 1.
class OnlineInGameControllerTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        // The notification centre is a singleton that outlives the test, and the observer's lambda
        // holds this fixture. It is dropped before the base tears down, so nothing announced
        // during that work can reach the counter.
        VRN::NotificationCenter::getInstance().removeObserver(this);
        OnlineScreensTest::TearDown();
    }
    OnlineInGameController* controllerOf(GameScreen* screen)
    {
        // Null for a null screen as well as for a screen run by another kind of controller, so one
        // ASSERT_NE on the result covers both.
        return screen ? dynamic_cast<OnlineInGameController*>(screen->getInGameController()) : nullptr;
    }
    // Counts the wait panel's appearances.
    void countWaitPanels()
    {
        VRN::NotificationCenter::getInstance().addObserver(
            this, "MessageBoxControllerWillShow", [this](void*, const VRN::Notification& n) {
                // The name checked here is announced for message boxes in general, so the sender's
                // type picks out the wait panel. The sender comes as a void pointer, which
                // dynamic_cast cannot take, hence the static_cast to GXObject first.
                if (dynamic_cast<kvapp::WaitForServerResponseController*>(static_cast<gx::GXObject*>(n.getSender())))
                    ++waitPanels;
            });
    }
    void delayCommits(int milliseconds, bool hold = false)
    {
        asyncclient::test::Behaviour behaviour;
        // Only commits are slowed or held; the sign-in, the lists and the other requests keep
        // their normal answers.
        behaviour.set_request_number(cva::CommitActionRequest::commit_action_request.number());
        behaviour.set_delay_ms(milliseconds);
        behaviour.set_hold(hold);
        server->setBehaviour(behaviour);
    }
    // Waits until the server has handed the turn to the 1-based seat.
    bool serverTurnIs(int seat)
    {
        // Asks the server's own copy of game 42, not the client's, so true means that the commit
        // behind the turn has arrived there. While the server has no such game the pumping goes
        // on.
        return pumpUntil([&] {
            cva::StatusReport held;
            return server->game(42, held) && held.turn_id() == seat;
        });
    }
    kvapp::PlayerDockController* dockOf(GameScreen& screen, int seat)
    {
        // The index is 0-based, and at() throws when the game has no such seat.
        return kvapp::PlayerDockController::dockOf(
            screen, *screen.getGame()->getGameState().players().at(static_cast<std::size_t>(seat)));
    }
    static bool shows(gx::GXNode* node, const std::string& frame)
    {
        auto* sprite = dynamic_cast<gx::GXSprite*>(node);
        // A node that is no sprite, or a frame name the cache does not know, gives false, the same
        // as a sprite showing another frame.
        gx::GXSpriteFrame* wanted = gx::GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame.c_str());
        return sprite && wanted && sprite->isFrameDisplayed(wanted);
    }
    // A game whose next commit the server holds, with the wait panel shown over it; its cancel button.
    void showTheWaitPanel(GameScreen*& screen, gx::GXNode*& cancel)
    {
        // The results go out through references because gtest's fatal assertions need a function
        // returning void. Such an assertion only leaves this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE before they use screen or cancel.
        startServer(world({worldGame(42, {kMe, kBob}, 1)}));
        screen = openGameScreen(42);
        ASSERT_TRUE(serverTurnIs(1));
        // Set only once the server has the turn: the start of the game is a commit too and would
        // otherwise be the one held. With hold the delay of 0 does not matter, the answer stays
        // back until releaseHeld.
        delayCommits(0, true);
        // A fixed seed, so that the driver draws from the same random sequence on every run.
        VRN::LCGRandomGenerator random(3);
        ASSERT_TRUE(kvdm::RandomPlayDriver::playOneAction(*screen->getGame(), random));
        cancel = waitForNamed("cancelButton", std::chrono::seconds(10));
        ASSERT_NE(cancel, nullptr) << "no wait panel while the commit is held";
    }
    int waitPanels = 0;
};

// Plays one action against a commit delay of 1000 ms, then of 2500 ms, and counts the panels
// announced in each round. Together the rounds pin the panel's threshold between those two delays.
// Each round builds its own server and screen and takes them down at its end.
TEST_F(OnlineInGameControllerTest, ACommitAnsweredAfterTwoAndAHalfSecondsShowsTheWaitPanelOneAfterASecondNever)
{
    for (const int delay : {1000, 2500}) {
        SCOPED_TRACE(delay);
        startServer(world({worldGame(42, {kMe, kBob}, 1)}));
        GameScreen* screen = openGameScreen(42);
        ASSERT_NE(controllerOf(screen), nullptr);
        ASSERT_TRUE(serverTurnIs(1)) << "the game's start is committed";
        // The action below needs an engine that is done with the start of the game.
        ASSERT_TRUE(pumpUntil([&] { return screen->getGame()->isReadyForAction(); }));
        waitPanels = 0;
        countWaitPanels();
        delayCommits(delay);
        // One action, one commit, one answer.
        const std::size_t commits = requests(cva::CommitActionRequest::commit_action_request.number()).size();
        VRN::LCGRandomGenerator random(3);
        ASSERT_TRUE(kvdm::RandomPlayDriver::playOneAction(*screen->getGame(), random));
        // The commit must have reached the server before the engine's readiness is read; otherwise
        // the next wait could be met by the state before the commit went out.
        ASSERT_TRUE(pumpUntil(
            [&] { return requests(cva::CommitActionRequest::commit_action_request.number()).size() > commits; }));
        ASSERT_TRUE(pumpUntil([&] { return screen->getGame()->isReadyForAction(); })) << "the engine stays busy";
        EXPECT_TRUE(pumpUntil([&] { return controllerOf(screen)->getWaitPanel() == nullptr; }))
            << "the answer hides the panel";
        // 1000 ms expects 0 panels and 2500 ms expects 1. Counting announcements also catches a
        // panel that came and went between two looks at getWaitPanel.
        EXPECT_EQ(waitPanels, delay > 2000 ? 1 : 0);
        // The next round registers its observer again, so this round's registration goes first.
        VRN::NotificationCenter::getInstance().removeObserver(this);
        // The game screen is replaced, and a few frames pumped, while the manager and the server
        // still exist; only then are those two destroyed.
        director->replaceScene(gx::GXScene::create());
        pump(3);
        authentication::AuthenticationManager::destroyInstance();
        server.reset();
    }
}

TEST_F(OnlineInGameControllerTest, TheWaitPanelsCancelLeavesTheGameWithClientDisconnected)
{
    testsupport::LogCapture logs;
    GameScreen* screen = nullptr;
    gx::GXNode* cancel = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTheWaitPanel(screen, cancel));
    ASSERT_NE(controllerOf(screen)->getWaitPanel(), nullptr);
    click(cancel);
    EXPECT_TRUE(pumpUntil([&] { return running<GameScreen>() == nullptr; })) << "the game screen stayed";
    EXPECT_TRUE(logs.has("OnlineInGameController - leaving the game: Client disconnected"));
    // The answer was still held during the click, so it cannot be what ended the game. It is let
    // go only after the checks.
    server->releaseHeld();
}

// The wait panel holds the keys as a box does: Tab stays on its button and
// Escape presses it, which leaves the game.
TEST_F(OnlineInGameControllerTest, TheWaitPanelHoldsTheKeysAndItsEscapeLeavesTheGame)
{
    testsupport::LogCapture logs;
    GameScreen* screen = nullptr;
    gx::GXNode* cancel = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTheWaitPanel(screen, cancel));
    gx::extension::FocusEngine* engine = gx::extension::focusNavigationEngine();
    ASSERT_NE(engine, nullptr);
    for (int press = 0; press < 3; ++press) {
        xdotool("key --window %1 Tab");
        EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == cancel; }))
            << "Tab " << press + 1 << " left the wait panel";
    }
    xdotool("key --window %1 Escape");
    EXPECT_TRUE(pumpUntil([&] { return running<GameScreen>() == nullptr; })) << "Escape did not leave";
    EXPECT_TRUE(logs.has("OnlineInGameController - leaving the game: Client disconnected"));
    // Escape has to act as the panel's cancel, not open the question that leaving a live game
    // brings.
    EXPECT_TRUE(gx::extension::MessageBoxController::shownMessageBoxes().empty()) << "a question came instead";
    server->releaseHeld();
}

TEST_F(OnlineInGameControllerTest, TheNextGameBadgeCountsTheOtherGamesWaitingForThePlayer)
{
    // The last number is the 1-based seat to play: 42 and 43 wait for the player, 44 waits for
    // Dan. Two waiting games less the one on screen give a badge of 1.
    auto current = worldGame(42, {kMe, kBob}, 1);
    auto waiting = worldGame(43, {kMe, kCarol}, 1);
    auto others = worldGame(44, {kMe, kDan}, 2);
    startServer(world({current, waiting, others}));
    GameScreen* screen = openGameScreen(42);
    auto* panel = controllerOf(screen) ? controllerOf(screen)->getNextGamePanel() : nullptr;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return panel->getRootNode()->isVisible() && panel->getShownCount() >= 0; }))
        << "the next-game panel never showed";
    EXPECT_EQ(panel->getNextGameId(), 43) << "the next game waiting for the player";
    EXPECT_EQ(panel->getShownCount(), 1) << "two games wait, the current one among them";
    EXPECT_TRUE(panel->getBadgeNode()->isVisible());
}

TEST_F(OnlineInGameControllerTest, ASingleSessionGameNeverShowsTheNextGamePanel)
{
    auto current = worldGame(42, {kMe, kBob}, 1, cva::GameConfiguration::SYNCHRONOUS);
    auto waiting = worldGame(43, {kMe, kCarol}, 1);
    startServer(world({current, waiting}));
    GameScreen* screen = openGameScreen(42);
    auto* controller = controllerOf(screen);
    ASSERT_NE(controller, nullptr);
    // Game 43 would be a next game to offer. Waiting until the client knows of it keeps the panel
    // from passing as hidden merely because the list had not come.
    ASSERT_TRUE(pumpUntil([&] { return manager->gamesInfo && manager->gamesInfo->findGame(43); }))
        << "the games were not asked for";
    // An absence cannot be waited for, so the panel gets 30 pumps in which it could still appear.
    pump(30);
    EXPECT_FALSE(controller->getNextGamePanel()->getRootNode()->isVisible());
}

// Leaving a live game asks first; the box's own keys answer it as every
// box's do: Escape (No) keeps the game, Return (Yes) leaves it.
TEST_F(OnlineInGameControllerTest, LeavingALiveGameAsksEscapeStaysAndReturnLeaves)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1, cva::GameConfiguration::SYNCHRONOUS)}));
    GameScreen* screen = openGameScreen(42);
    ASSERT_NE(controllerOf(screen), nullptr);
    // The order matters: Escape keeps the screen, which the second case needs, and Return gives it
    // up.
    const struct {
        const char* key;
        bool leaves;
    } cases[] = {{"Escape", false}, {"Return", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // An empty error code means the player leaves by choice, unlike the wait panel's cancel,
        // which leaves with "Client disconnected".
        controllerOf(screen)->leaveGame(std::error_code());
        gx::GXNode* title = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            title = findNamed("titleLabel");
            return title && textOf(title) == "Leave this live game?";
        })) << "no question";
        xdotool("key --window %1 " + std::string(c.key));
        // The box must be gone before the next case, whose search for the title could otherwise
        // find this one.
        ASSERT_TRUE(pumpUntil([&] { return gx::extension::MessageBoxController::shownMessageBoxes().empty(); }))
            << "the key did not answer";
        if (c.leaves) {
            EXPECT_TRUE(pumpUntil([&] { return running<GameScreen>() == nullptr; })) << "Return did not leave";
        } else {
            pump(10);
            EXPECT_EQ(running<GameScreen>(), screen) << "Escape left the game";
        }
    }
}

TEST_F(OnlineInGameControllerTest, TheDocksLightsFollowTheOtherPlayerCominginAndOut)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    GameScreen* screen = openGameScreen(42);
    auto& light = dockOf(*screen, 1)->getPresenceIndicator();
    // Gives -1 as long as the light has no presence manager, so the waits below can start before
    // it is set.
    auto state = [&] { return light.getPresenceManager() ? light.getPresenceManager()->getPresence(kBob) : -1; };
    ASSERT_TRUE(pumpUntil([&] { return state() == gx::extension::PresenceAbsent; })) << "Bob is away";
    EXPECT_TRUE(light.getNode()->isVisible());
    // Bob is a second client session inside the test process. Signing in, opening the game and
    // closing the session drive his light from absent to present, to in game and back to absent,
    // each awaited before the next.
    auto bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                          "tok-bob");
    ASSERT_TRUE(bob);
    EXPECT_TRUE(pumpUntil([&] { return state() == gx::extension::PresencePresent; })) << "Bob signed in";
    bob->switchedToGame(42);
    EXPECT_TRUE(pumpUntil([&] { return state() == gx::extension::PresenceInGame; })) << "Bob opened the game";
    onlinetest::closeSession(bob);
    EXPECT_TRUE(pumpUntil([&] { return state() == gx::extension::PresenceAbsent; })) << "Bob left";
}

TEST_F(OnlineInGameControllerTest, AnOpponentOutOfTimeBecomesARobotUntilHeComesBack)
{
    // Each commit gives its seat the time again: the local turn is played, then Bob's runs out.
    auto made = world({worldGame(42, {kMe, kBob}, 1)});
    // The limit is part of the world, so it is set before startServer receives it.
    made.set_turn_timeout_ms(6000);
    startServer(made);
    GameScreen* screen = openGameScreen(42);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(serverTurnIs(1));
    ASSERT_TRUE(playLocalTurn(*screen));
    kvapp::PlayerDockController* bobs = dockOf(*screen, 1);
    EXPECT_TRUE(shows(bobs->getAvatarFrame(), "avatar-ring.png"));
    gx::GXNode* popup = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        auto* controller = screen->getPopupMessageController();
        popup = controller ? controller->getLabel() : nullptr;
        // The label can exist without being on screen; having a parent tells that the popup is up.
        return popup && popup->getParent() && textOf(popup).find("ran out of time") != std::string::npos;
    })) << "no robot popup";
    EXPECT_NE(textOf(popup).find("Bob"), std::string::npos) << textOf(popup);
    EXPECT_TRUE(controllerOf(screen)->isPlayerReplacedByRobot(*bobs->getPlayer()));
    EXPECT_TRUE(pumpUntil([&] { return shows(bobs->getAvatarFrame(), "avatarBot-ring.png"); })) << "no robot ring";

    // Bob comes back.
    cva::PlayerReplacedRequest back;
    back.set_game_id(42);
    // The server's 1-based number for Bob, whose dock above is index 1.
    back.set_player_id(2);
    back.set_become_robot(false);
    // No client of Bob's is connected here, so the server pushes the notice of his return itself.
    server->tls().push(onlinetest::pushed(cva::PlayerReplacedRequest::player_replaced_request, back));
    EXPECT_TRUE(pumpUntil([&] { return textOf(popup).find("is back") != std::string::npos; })) << textOf(popup);
    EXPECT_TRUE(pumpUntil([&] { return shows(bobs->getAvatarFrame(), "avatar-ring.png"); })) << "the ring stayed";
    EXPECT_FALSE(controllerOf(screen)->isPlayerReplacedByRobot(*bobs->getPlayer()));
}

TEST_F(OnlineInGameControllerTest, TheLocalPlayersOwnTimeOutShowsOnlyTheBoxWhichLeavesTheGame)
{
    auto made = world({worldGame(42, {kMe, kBob}, 1)});
    // Nobody plays in this test, so the 5 seconds that run out are the local player's, who has the
    // first turn.
    made.set_turn_timeout_ms(5000);
    startServer(made);
    GameScreen* screen = openGameScreen(42);
    ASSERT_NE(screen, nullptr);
    gx::GXNode* title = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        title = findNamed("titleLabel");
        return title && textOf(title) == "Time is up";
    })) << "no time-out box";
    auto* popup = screen->getPopupMessageController();
    EXPECT_TRUE(!popup || !popup->getLabel()->getParent()) << "no popup for the local player";
    // The box may carry its button under either name; the centre one is preferred when present.
    click(findNamed("centerButton") ? findNamed("centerButton") : findNamed("rightButton"));
    EXPECT_TRUE(pumpUntil([&] { return running<GameScreen>() == nullptr; })) << "the button leaves the game";
    EXPECT_EQ(Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>(),
              Tracking::EndReason::time_up);
}

} // namespace
} // namespace onlinescreens
