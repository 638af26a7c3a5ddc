// The combo picker by keyboard, on the screen the factory makes for a game
// whose person picks first: Return on a combo of "Available combos" shows
// that combo's short pages in the details panel, as a tap on it does.
#include "InGameTestSupport.h"

#include "kvingame/panels/ComboDetailsController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/BoardGameScreen.h"

#include "kvdm/RacePowerCombo.h"

#include "groundfloor/ScreenFocusController.h"
#include "gxext/focus/FocusEngine.h"
#include "gxplatform/WebViewHost.h"

#include "gx/GXUserDefault.h"

#include "testsupport/Files.h"

namespace {

std::string pageOf(gx::GXNode* view)
{
    auto* web = dynamic_cast<gx::extension::GXWebView*>(view);
    auto* impl = web ? dynamic_cast<gx::extension::WebViewWebkit*>(web->getImpl()) : nullptr;
    return impl ? impl->host()->currentURL() : std::string();
}

class PickerKeyboardTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        gx::extension::installFocusNavigation();
        ingametest::SceneTest::SetUp();
    }
    void TearDown() override
    {
        screen = nullptr;
        ingametest::SceneTest::TearDown();
        gx::extension::uninstallFocusNavigation();
    }

    testsupport::TempDir saves;
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameScreen::ScreenPtr screen;
};

TEST_F(PickerKeyboardTest, ReturnOnAComboShowsItInTheDetailsPanel)
{
    // kvplay's two-player game (seed 2) at its first turn, where seat 0 picks first.
    const std::string file = saves.file("pick.pbbin");
    ASSERT_EQ(testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed 2 --save " + file +
                                      " --save-at-turn 1 --stop-after-save --quiet"),
              0);
    gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 2);
    game = kvdm::Game::loadFromFile(file);
    ASSERT_TRUE(game && game->hasEngine());
    auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
    screen = kvapp::GameScreen::ScreenPtr(dynamic_cast<kvapp::GameScreen*>(made.get()));
    auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
    ASSERT_NE(board, nullptr);
    director->replaceScene(board);
    kvapp::PickComboController* picker = nullptr;
    auto open = [&] {
        picker = board->getPickComboController();
        if (!picker || !picker->isPickMode() || picker->getSlots().size() < 3)
            return false;
        // The slots show the game's pile as it is now.
        kvdm::Game* shown = picker->getGame();
        if (!shown)
            return false;
        const auto& pile = shown->getGameState().pile();
        for (std::size_t i = 0; i < picker->getSlots().size(); ++i)
            if (i >= pile.size() || pile[i].get() != picker->getSlots()[i]->combo)
                return false;
        return true;
    };
    // The hand-over box of a game on one device waits for its OK (Return).
    ASSERT_TRUE(pumpUntil([&] { return game->queuedEventCount() == 0 && board->isRunning(); }));
    pump(10);
    if (board->getAnimationQueue()->getCurrentAnimation() && !open())
        xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil(open, std::chrono::seconds(60))) << "the picker never offered the person its combos";
    // The screen takes keys once the drawer or column has come in (the pick itself holds the queue).
    ASSERT_TRUE(pumpUntil([&] { return board->isUserInteractionEnabled(); })) << "the screen took no input";
    pump(30);
    ASSERT_TRUE(open()) << "the pile changed under the picker";

    // A combo other than the one shown first takes the focus; Return shows it.
    const auto slot = picker->getSlots()[2];
    const kvdm::RacePowerCombo* combo = slot->combo;
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo, picker->getSelectedCombo());
    const std::string race = kvapp::ComboDetailsController::shortPagePath(*combo->race());
    const std::string power = kvapp::ComboDetailsController::shortPagePath(*combo->power());
    xdotool("key --window %1 Tab");
    auto* focus = gx::extension::focusNavigationEngine();
    ASSERT_TRUE(pumpUntil([&] { return focus && focus->isFocusActive(); }));
    focus->focusNode(slot->comboLayer.get());
    ASSERT_EQ(focus->getFocusedNode(), slot->comboLayer.get());
    xdotool("key --window %1 Return");

    gx::GXNode* root = picker->getRootNode();
    auto shows = [&](const std::string& page) {
        for (const char* side : {"leftWebView", "rightWebView"})
            if (pageOf(gftest::firstNamed(root, side)).find(page) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] { return picker->getSelectedCombo() == combo && shows(race) && shows(power); }))
        << "selected " << (picker->getSelectedCombo() == combo ? "" : "another combo; pages ")
        << pageOf(gftest::firstNamed(root, "leftWebView")) << " and "
        << pageOf(gftest::firstNamed(root, "rightWebView"));
}

} // namespace
