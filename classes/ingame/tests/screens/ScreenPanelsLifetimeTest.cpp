// Panels that something else still holds after their game screen went (an
// animation finishing in the same frame holds the picker, and the picker its
// dock): they see no screen, and letting them go touches nothing of it.
#include "InGameTestSupport.h"

#include "kvingame/docks/PlayerController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/BoardGameScreen.h"

#include "gx/GXDirector.h"
#include "gx/GXNode.h"

#include <memory>

namespace {

class ScreenPanelsLifetimeTest : public ingametest::SceneTest {};

TEST_F(ScreenPanelsLifetimeTest, APickerAndADockKeptAfterTheirScreenWentSeeNoScreen)
{
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameScreen::ScreenPtr screen;
    std::string save;
    showKvplayTurnTwo(game, screen, save);
    ASSERT_FALSE(HasFatalFailure());
    auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
    ASSERT_NE(board, nullptr);
    gx::GXObjectPtr<kvapp::PickComboController> picker(board->getPickComboController());
    ASSERT_TRUE(picker);
    ASSERT_FALSE(board->getDocks().empty());
    gx::GXObjectPtr<kvapp::PlayerController> dock(
        dynamic_cast<kvapp::PlayerController*>(board->getDocks().front().get()));
    ASSERT_TRUE(dock);
    EXPECT_EQ(picker->getScreen(), board);
    EXPECT_EQ(dock->getScreen(), board);

    std::weak_ptr<const gx::GXSentinel<gx::GXNode>> alive = static_cast<gx::GXNode*>(board)->sharedSentinel();
    board = nullptr;
    screen = nullptr;
    director->replaceScene(gx::GXScene::create());
    ASSERT_TRUE(pumpUntil([&] { return alive.expired(); })) << "the game screen was never released";

    EXPECT_EQ(picker->getScreen(), nullptr);
    EXPECT_EQ(dock->getScreen(), nullptr);
    picker = nullptr;
    dock = nullptr;
    pump(3);
}

} // namespace
