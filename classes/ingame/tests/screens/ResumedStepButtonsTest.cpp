// The step buttons and the die chip of a resumed game, in the test window:
// kvplay saves loaded as the program resumes them (the rules replace the
// state as a whole, with new players), shown on the small face-to-face
// screen, whose first player's buttons are the screen's own. The buttons
// come on for the player to act with no player-state change in between, also
// when they were bound while the screen took no input; the rolled die stands
// beside the hand; the pick reads as laid out whatever the last step left.
#include "InGameTestSupport.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/docks/StackedPlayerController.h"
#include "kvingame/screens/F2FGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "gxext/controls/GXControlButton.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXUserDefault.h"

#include "testsupport/Processes.h"

#include <string>

using namespace gx;
using namespace gx::extension;
using namespace kvapp;

namespace {

std::string titleOf(GXControlButton* button)
{
    GXString* title = button ? button->getTitleForState(GXControlState::Normal) : nullptr;
    return title ? title->getCString() : std::string();
}

class ResumedStepButtonsTest : public ingametest::EnglishScreenSceneTest {
protected:
    // kvplay's game saved as asked ("--players 2 --seed 2 --save-at-turn 2"),
    // loaded and shown on the small face-to-face screen until it waits for
    // the player to act.
    void resume(const std::string& kvplay)
    {
        const std::string save = root + "/resumed.pbbin";
        std::string out;
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " " + kvplay + " --quiet --save " + save +
                                                 " --stop-after-save 2>&1",
                                             &out))
            << out;
        game = kvdm::Game::loadFromFile(save);
        ASSERT_TRUE(game && game->hasEngine());
        GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 0);
        auto made = GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(1));
        screen = GameScreen::ScreenPtr(dynamic_cast<GameScreen*>(made.get()));
        small = dynamic_cast<GameScreen_F2FSmall*>(screen.get());
        ASSERT_TRUE(small) << "not the small face-to-face screen";
        small->setFastForwardOnAppear(true);
        director->replaceScene(small);
        ASSERT_TRUE(pumpUntil([&] {
            return game->queuedEventCount() == 0 && game->isReadyForAction() &&
                   !small->getAnimationQueue()->getCurrentAnimation() && small->isUserInteractionEnabled();
        }));
        pump(5);
    }
    PlayerDockController* dockOf(int seat) const
    {
        for (const auto& dock : small->getDocks())
            if (auto* d = dynamic_cast<PlayerDockController*>(dock.get());
                d && d->getPlayer() && d->getPlayer()->seat() == seat)
                return d;
        return nullptr;
    }

    std::shared_ptr<kvdm::Game> game;
    GameScreen_F2FSmall* small = nullptr;
};

// The first player's buttons (the screen's) at the first player's turn 2:
// the state the screen bound them to was replaced by the resumed one.
TEST_F(ResumedStepButtonsTest, TheScreensOwnButtonsComeOnForTheResumedFirstPlayer)
{
    resume("--players 2 --seed 2 --save-at-turn 2");
    if (HasFatalFailure())
        return;
    kvdm::Player* first = game->getGameState().player(0);
    ASSERT_EQ(game->getGameState().currentPlayer(), first) << "the save is not at the first player's turn";
    ActionButtonsController* buttons = small->getActionButtons();
    ASSERT_TRUE(buttons && buttons->getFinishButton() && buttons->getDeclineButton());
    ASSERT_TRUE(game->canFinishCurrentState());
    EXPECT_TRUE(buttons->getFinishButton()->isEnabled()) << "the finish button is greyed";
    EXPECT_EQ(titleOf(buttons->getFinishButton()), GXStringPool::sharedInstance()->stdStringForKey(
                                                       "NextActionLabel_" + game->getFinishStateActionName(*first)));
    EXPECT_EQ(buttons->getDeclineButton()->isEnabled(), game->canGoInDecline());
    // A press moves the step on.
    const kvdm::EPlayerState before = game->getGameState().playerState();
    buttons->onFinish(nullptr, 0);
    EXPECT_TRUE(pumpUntil([&] { return game->getGameState().playerState() != before; })) << "the press did nothing";
}

// Bound while the screen takes no input, the buttons come on once it takes
// it again, with no player-state change in between.
TEST_F(ResumedStepButtonsTest, ButtonsBoundWhileTheScreenTakesNoInputComeOnWhenItDoes)
{
    resume("--players 2 --seed 2 --save-at-turn 2");
    if (HasFatalFailure())
        return;
    ActionButtonsController* buttons = small->getActionButtons();
    ASSERT_TRUE(buttons && buttons->getFinishButton());
    kvdm::Player* first = game->getGameState().player(0);
    small->setEnabled(false);
    buttons->setPlayer(nullptr, nullptr, nullptr);
    buttons->setPlayer(game.get(), small, first);
    EXPECT_FALSE(buttons->getFinishButton()->isEnabled()) << "enabled while the screen takes no input";
    small->setEnabled(true);
    pump(2);
    EXPECT_TRUE(buttons->getFinishButton()->isEnabled()) << "still greyed once the screen takes input";
    EXPECT_EQ(buttons->getDeclineButton()->isEnabled(), game->canGoInDecline());
}

// A save whose Berserk die was rolled (1) shows that die beside the hand at
// once; a save without a die shows none.
TEST_F(ResumedStepButtonsTest, TheRolledDieStandsBesideTheResumedHand)
{
    struct Case {
        const char* kvplay;
        int die; // 4: none
    };
    const Case cases[] = {
        {"--players 2 --seed 9 --save-at-state Conquer --save-with kvdm::BerserkPower", 1},
        {"--players 2 --seed 2 --save-at-turn 2", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kvplay);
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        resume(c.kvplay);
        if (HasFatalFailure())
            return;
        const kvdm::GameState& state = game->getGameState();
        ASSERT_EQ(state.dieValue(), c.die);
        PlayerDockController* dock = dockOf(state.activePlayer()->seat());
        ASSERT_NE(dock, nullptr);
        auto* die = dynamic_cast<GXSprite*>(dock->getBonusIndicator());
        if (c.die == 4) {
            EXPECT_EQ(die, nullptr) << "a die without a roll";
            continue;
        }
        ASSERT_NE(die, nullptr) << "no die beside the hand";
        EXPECT_TRUE(ingametest::isShown(die));
        EXPECT_TRUE(die->isFrameDisplayed(GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
            ("bonusIndicator" + std::to_string(c.die) + ".png").c_str())))
            << "the die shows another face";
    }
}

// In the player's pick the finish button reads as laid out, also when the
// player's last turn ended on another step (a decline from Roll die).
TEST_F(ResumedStepButtonsTest, ThePickReadsAsLaidOutWhateverTheLastStepLeft)
{
    resume("--players 2 --seed 2 --save-at-state PickCombo");
    if (HasFatalFailure())
        return;
    const kvdm::GameState& state = game->getGameState();
    ASSERT_EQ(state.playerState(), kvdm::EPlayerState::PickCombo);
    kvdm::Player* picking = state.currentPlayer();
    ASSERT_NE(picking, nullptr);
    ActionButtonsController* buttons = picking->seat() == 0 ? small->getActionButtons() : nullptr;
    if (!buttons)
        if (auto* dock = dynamic_cast<StackedPlayerControllerWithActionButtonController*>(dockOf(picking->seat())))
            buttons = dock->getActionButtons();
    ASSERT_TRUE(buttons && buttons->getFinishButton());
    GXControlButton* finish = buttons->getFinishButton();
    const std::string laidOut = GXStringPool::sharedInstance()->stdStringForKey("NextActionLabel_FinishTurn");
    EXPECT_EQ(titleOf(finish), laidOut) << "the game's first pick";
    // What a decline from the die's step leaves on the button.
    buttons->setNextAction("MayRollDie");
    ASSERT_NE(titleOf(finish), laidOut);
    buttons->updateButtons();
    EXPECT_EQ(titleOf(finish), laidOut) << "the last step's words stay in the pick";
    EXPECT_EQ(finish->getTooltip(), nullptr) << "the last step's tooltip stays in the pick";
    EXPECT_FALSE(finish->isEnabled());
}

} // namespace
