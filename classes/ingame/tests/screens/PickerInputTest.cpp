// The combo picker by keyboard and pointer, on the screen the factory makes
// for a game whose person picks first: Return on a combo of "Available
// combos" shows that combo's short pages in the details panel, as a tap on
// it does; a press on a combo chooses it before any release; Show map and
// Back to combos cannot be pressed while the contents fade, which they do as
// one picture.
#include "InGameTestSupport.h"

#include "kvingame/panels/ComboDetailsController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/BoardGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/RacePowerCombo.h"

#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/GXUITestMap.h"
#include "groundfloor/ScreenFocusController.h"
#include "gxext/controls/GXControl.h"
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

class PickerInputTest : public ingametest::SceneTest {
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

    // The slots show the game's pile as it is now, three combos at least.
    static bool showsThePile(kvapp::PickComboController& picker)
    {
        kvdm::Game* shown = picker.getGame();
        if (!shown || picker.getSlots().size() < 3)
            return false;
        const auto& pile = shown->getGameState().pile();
        for (std::size_t i = 0; i < picker.getSlots().size(); ++i)
            if (i >= pile.size() || pile[i].get() != picker.getSlots()[i]->combo)
                return false;
        return true;
    }

    // kvplay's two-player game (seed 2) at its first turn, where seat 0 picks
    // first: the picker offering the person its combos, the screen taking input.
    kvapp::PickComboController* openPick()
    {
        const std::string file = saves.file("pick.pbbin");
        EXPECT_EQ(testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed 2 --save " + file +
                                          " --save-at-turn 1 --stop-after-save --quiet"),
                  0);
        gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 2);
        game = kvdm::Game::loadFromFile(file);
        if (!game || !game->hasEngine())
            return nullptr;
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        screen = kvapp::GameScreen::ScreenPtr(dynamic_cast<kvapp::GameScreen*>(made.get()));
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        if (!board)
            return nullptr;
        director->replaceScene(board);
        kvapp::PickComboController* picker = nullptr;
        auto open = [&] {
            picker = board->getPickComboController();
            return picker && picker->isPickMode() && picker->isExpanded() && picker->getSelectedCombo() &&
                   showsThePile(*picker);
        };
        // The hand-over box of a game on one device waits for its OK (Return).
        if (!pumpUntil([&] { return game->queuedEventCount() == 0 && board->isRunning(); }))
            return nullptr;
        pump(10);
        if (board->getAnimationQueue()->getCurrentAnimation() && !open())
            xdotool("key --window %1 Return");
        if (!pumpUntil(open, std::chrono::seconds(60)) || !pumpUntil([&] {
                return board->isUserInteractionEnabled() && !board->getAnimationQueue()->getCurrentAnimation();
            }))
            return nullptr;
        return picker;
    }

    testsupport::TempDir saves;
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameScreen::ScreenPtr screen;
};

TEST_F(PickerInputTest, ReturnOnAComboShowsItInTheDetailsPanel)
{
    kvapp::PickComboController* picker = openPick();
    ASSERT_NE(picker, nullptr) << "the picker never offered the person its combos";
    pump(30);
    ASSERT_TRUE(showsThePile(*picker)) << "the pile changed under the picker";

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

TEST_F(PickerInputTest, APressOnAPickableComboChoosesItBeforeItsRelease)
{
    kvapp::PickComboController* picker = openPick();
    ASSERT_NE(picker, nullptr) << "the picker never offered the person its combos";
    const auto slot = picker->getSlots()[2];
    ASSERT_NE(slot->combo, picker->getSelectedCombo());
    ASSERT_TRUE(game->canPickCombo(*slot->combo));
    ASSERT_TRUE(
        pumpUntil([&] { return slot->comboLayer->isEnabled() && ingametest::isShown(slot->comboLayer.get()); }));
    const gx::GXRect box = gx::GXUITestMap::windowRect(slot->comboLayer.get());
    xdotool("mousemove --window %1 " + std::to_string(int(box.getMidX())) + " " + std::to_string(int(box.getMidY())) +
            " mousedown 1");
    // Held down: no release comes before the choice.
    EXPECT_TRUE(pumpUntil([&] { return picker->getSelectedCombo() == slot->combo; }, std::chrono::seconds(20)))
        << "the press chose nothing";
    xdotool("mouseup 1");
}

TEST_F(PickerInputTest, BothMapButtonsRestWhileTheContentsFadeAsOnePicture)
{
    kvapp::PickComboController* picker = openPick();
    ASSERT_NE(picker, nullptr) << "the picker never offered the person its combos";
    gx::GXNode* root = picker->getRootNode();
    auto* show = dynamic_cast<gx::extension::GXControl*>(gftest::firstNamed(root, "showMapButton"));
    auto* hide = dynamic_cast<gx::extension::GXControl*>(gftest::firstNamed(root, "hideMapButton"));
    auto* contents = dynamic_cast<gx::GXSmartLayer*>(gftest::firstNamed(root, "contents"));
    ASSERT_TRUE(show && hide && contents);
    ASSERT_TRUE(pumpUntil([&] { return ingametest::isShown(show) && show->isEnabled(); }));
    struct Case {
        const char* what;
        std::function<void()> press;
        gx::extension::GXControl* shownAfter;
        gx::extension::GXControl* hiddenAfter;
        unsigned char startOpacity; // 0: the fade starts where the contents are
        bool renderedAfter;
    };
    const Case cases[] = {
        {"Show map", [&] { picker->_showMap(); }, hide, show, 0, true},
        {"Back to combos", [&] { picker->_hideMap(); }, show, hide, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        EXPECT_FALSE(show->isEnabled());
        EXPECT_FALSE(hide->isEnabled());
        EXPECT_TRUE(contents->isUsingRenderTexture());
        if (c.startOpacity) {
            EXPECT_EQ(contents->getOpacity(), c.startOpacity);
        }
        bool pressable = false;
        int unrendered = -1; // an opacity part way drawn without a render texture
        ASSERT_TRUE(pumpUntil([&] {
            if (contents->numberOfRunningActions() == 0)
                return true;
            pressable = pressable || show->isEnabled() || hide->isEnabled();
            // Part way, the contents are drawn as one picture.
            const unsigned char opacity = contents->getOpacity();
            if (opacity > 0 && opacity < 255 && !contents->isInRenderMode())
                unrendered = opacity;
            return false;
        }));
        EXPECT_FALSE(pressable) << "a map button takes presses during the fade";
        EXPECT_EQ(unrendered, -1) << "faded without a render texture";
        EXPECT_TRUE(c.shownAfter->isVisible());
        EXPECT_TRUE(c.shownAfter->isEnabled());
        EXPECT_FALSE(c.hiddenAfter->isVisible());
        EXPECT_EQ(contents->isUsingRenderTexture(), c.renderedAfter);
    }
}

} // namespace
