// The game screen's small panels in a real window: the sliding message,
// the turn counter and the popup bubble; and a game whose play mode has no
// in-game controller.
#include "GroundfloorTestSupport.h"

#include "kvingame/core/InGameController.h"
#include "kvingame/core/ModalMessageController.h"
#include "TestGameScreen.h"
#include "kvingame/core/TurnCounterController.h"

#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"

#include "testsupport/Files.h"

namespace {

// Runs the panels on a live director: SetUp starts an empty scene that the tests hang root nodes
// on, and pump lets frames pass so that slides and delays can run. Completions are seen through
// callbacks that raise local counters, so a test waits for a counter, then checks what the
// finished animation left behind. Tests that need rules data get a game from the kvplay program,
// which plays to turn 2, saves into a temporary directory and has the save loaded back.
class InGameWidgetsTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        gftest::WindowFrameworkTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the director is used.
        if (HasFatalFailure())
            return;
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        pump(2);
    }
    std::shared_ptr<kvdm::Game> kvplayGame(int players)
    {
        const std::string file = saves.file("game.pbbin");
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. The callers check
        // the returned pointer themselves. The file name is the same on each call, so a game must
        // be loaded before the next one is made.
        EXPECT_EQ(0,
                  testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(players) +
                                          " --seed 5 --save " + file + " --save-at-turn 2 --stop-after-save --quiet"));
        return kvdm::Game::loadFromFile(file);
    }
    static std::string text(gx::GXNode* label)
    {
        auto* l = dynamic_cast<gx::GXLabelTTF*>(label);
        return l && l->getString() ? l->getString() : "";
    }
    gx::GXScene* scene = nullptr;
    testsupport::TempDir saves;
};

TEST_F(InGameWidgetsTest, TheMessageSlidesInOnceAndLeavesItsParentWhenHidden)
{
    auto message = kvapp::ModalMessageController::create(false);
    ASSERT_TRUE(message->getRootNode());
    EXPECT_FALSE(message->getRootNode()->isVisible());
    int hidden = 0;
    // The counter is read with no frame in between, so this catches a callback made directly from
    // hide.
    message->hide([&](kvapp::ModalMessageController*) { ++hidden; });
    EXPECT_EQ(0, hidden) << "hiding a message never shown does nothing";
    scene->addChild(message->getRootNode());
    message->setText("Pick a combo");
    EXPECT_EQ("Pick a combo", text(message->getMessageLabel()));
    int first = 0, second = 0;
    // Both calls come before any frame has run, so the second finds the first slide under way. The
    // extra 20 frames after the first callback give a wrongly started second slide time to report
    // itself.
    message->show([&](kvapp::ModalMessageController*) { ++first; });
    message->show([&](kvapp::ModalMessageController*) { ++second; });
    ASSERT_TRUE(pumpUntil([&] { return first == 1; }));
    pump(20);
    EXPECT_EQ(0, second) << "a second show while shown runs no slide";
    // Height 0 is where the contents rest once the slide is done.
    EXPECT_EQ(0.0f, message->getContents()->getPosition().y);
    message->hide([&](kvapp::ModalMessageController*) { ++hidden; });
    ASSERT_TRUE(pumpUntil([&] { return hidden == 1; }));
    EXPECT_EQ(nullptr, message->getRootNode()->getParent());
    EXPECT_FALSE(message->getRootNode()->isVisible());
}

TEST_F(InGameWidgetsTest, TheTurnCounterShowsTheLastTurnAndBlinksOnce)
{
    struct Case {
        int players;
        int last;
    };
    // The last turn depends on the number of players: a game of four at turn 2 must read "2/9",
    // one of five "2/8".
    for (const Case& c : {Case{2, 10}, Case{4, 9}, Case{5, 8}}) {
        auto game = kvplayGame(c.players);
        ASSERT_TRUE(game);
        auto counter = kvapp::TurnCounterController::create();
        counter->updateTurn(game->getGameState());
        EXPECT_EQ(std::to_string(game->getGameState().turn()) + "/" + std::to_string(c.last),
                  text(counter->getTurnLabel()))
            << c.players << " players";
    }
    auto counter = kvapp::TurnCounterController::create();
    scene->addChild(counter->getRootNode());
    EXPECT_FALSE(counter->getGlowSprite()->isVisible());
    counter->setGlowing(true);
    // Repeating the call must not stack a second blink on the sprite; the count of running actions
    // below stays at 1.
    counter->setGlowing(true);
    EXPECT_TRUE(counter->getGlowSprite()->isVisible());
    EXPECT_EQ(1u, counter->getGlowSprite()->numberOfRunningActions());
    counter->setGlowing(false);
    EXPECT_FALSE(counter->getGlowSprite()->isVisible());
    EXPECT_EQ(0u, counter->getGlowSprite()->numberOfRunningActions());
}

TEST_F(InGameWidgetsTest, ASecondPopupTextKeepsTheBubbleAndRestartsTheDelay)
{
    auto popup = kvapp::PopupMessageController::create();
    int removed = 0;
    popup->setCallback([&](kvapp::PopupMessageController*) { ++removed; });
    popup->showInNode(scene, "Blue is back", 0.3f);
    gx::GXNode* parent = popup->getRootNode()->getParent();
    EXPECT_EQ(scene, parent);
    const auto firstShown = std::chrono::steady_clock::now();
    pump(5);
    popup->showInNode(scene, "Blue was replaced by a robot", 0.3f);
    // The clock starts at the second text. Had the first text's 0.3 s gone on running, the bubble
    // would leave less than 300 ms after this point and the check below would fail.
    const auto secondShown = std::chrono::steady_clock::now();
    EXPECT_EQ(parent, popup->getRootNode()->getParent());
    EXPECT_EQ("Blue was replaced by a robot", text(popup->getLabel()));
    ASSERT_TRUE(pumpUntil([&] { return removed == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - secondShown, std::chrono::milliseconds(300))
        << "the delay restarts from the second text";
    (void)firstShown;
    EXPECT_EQ(nullptr, popup->getRootNode()->getParent());
}

TEST_F(InGameWidgetsTest, AGameOfAnotherPlayModeRunsWithoutController)
{
    auto game = kvplayGame(3);
    ASSERT_TRUE(game);
    // The mode is changed on the loaded game before the screen is built, since the screen is
    // created from these options. The map and its tokens must still appear although the controller
    // is null.
    game->getGameOptions()->playMode = 7;
    auto made = kvapp::TestGameScreen::create(game, std::make_shared<kvapp::GameModeData>(-1));
    ASSERT_TRUE(made) << kvapp::TestGameScreen::lastError();
    auto* screen = dynamic_cast<kvapp::TestGameScreen*>(made.get());
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(nullptr, screen->getInGameController());
    ASSERT_NE(nullptr, screen->getMap());
    EXPECT_EQ(int(game->getGameState().regionStates()[1]->tokens().size()), screen->shownTokenCount(1));
}

} // namespace
