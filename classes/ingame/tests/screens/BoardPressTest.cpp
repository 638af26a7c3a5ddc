// Which node a press claims on every game screen, as the touch dispatch
// answers it: each screen in each window shape that arranges its docks in
// another way, with the combo drawer closed and open. A press where a
// region's stacks stand is the board's (the map or a stack on it), or that
// of a control drawn over the board (a button, an open drawer), never a
// container's that merely holds the docks; a press on a button of the
// screen is that button's, whatever else the screen shows.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvingame/docks/SmallPlayerDockController.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/BoardGameScreen.h"

#include "gxext/controls/GXControl.h"

#include "kvdm/Board.h"
#include "kvdm/GameBox.h"

#include "gx/GXDirector.h"
#include "gx/GXTouchDispatcher.h"

#include "testsupport/Files.h"

#include <string>
#include <vector>

namespace {

// One screen in one window: what the game makes it and how its docks stand there.
struct PressScreen {
    const char* name;
    int players, displayMode, gameMode;
    int width, height;
    const char* screenClass;
    // "band": the other players' docks in rows above the board; "column": beside it; "": the screen's own.
    const char* docks;
    bool permanentColumn;
};

void PrintTo(const PressScreen& s, std::ostream* out) { *out << s.name; }

const PressScreen kPressScreens[] = {
    {"TwoOrThree", 2, 2, 0, 1280, 720, "GameScreen_2Or3Players", "", false},
    {"TwoOrThreeWithCombosColumn", 3, 2, 0, 2400, 900, "GameScreen_2Or3Players", "", true},
    {"TwoOrThreeSmallBand", 3, 0, 0, 1280, 720, "GameScreen_2Or3PlayersSmall", "band", false},
    {"TwoOrThreeSmallColumn", 2, 0, 0, 2000, 900, "GameScreen_2Or3PlayersSmall", "column", false},
    {"MoreThanThreeBand", 5, 2, 0, 1024, 768, "GameScreen_MoreThan3Players", "band", false},
    {"MoreThanThreeWithCombosColumn", 4, 2, 0, 2400, 900, "GameScreen_MoreThan3Players", "column", true},
    {"MoreThanThreeSmallBand", 4, 0, 0, 1280, 720, "GameScreen_MoreThan3Players", "band", false},
    {"FaceToFace", 2, 2, 1, 1280, 720, "GameScreen_F2F", "", false},
    {"FaceToFaceSmall", 2, 0, 1, 1280, 720, "GameScreen_F2FSmall", "", false},
};

bool liesWithin(gx::GXNode* node, gx::GXNode* ancestor)
{
    for (; node && ancestor; node = node->getParent())
        if (node == ancestor)
            return true;
    return false;
}

// The node, its class and the names above it, for the failure's words.
std::string pressTakerName(gx::GXNode* node)
{
    if (!node)
        return "nothing";
    std::string out = (node->getAssignedName().empty() ? "an unnamed " : "") + node->getType();
    for (gx::GXNode* n = node; n; n = n->getParent())
        if (!n->getAssignedName().empty()) {
            out += (n == node ? " \"" : " in \"") + n->getAssignedName() + "\"";
            if (n != node)
                break;
        }
    return out;
}

class BoardPressTest : public ingametest::EnglishScreenSceneTest, public ::testing::WithParamInterface<PressScreen> {
protected:
    // kvplay's game saved where `when` says, on the screen the factory makes for it, waiting for the person.
    void showScreen(const PressScreen& s, const std::string& when)
    {
        const std::string file = saves.file("game-" + std::to_string(++_games) + ".pbbin");
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(s.players) +
                                             " --seed 5 --save " + file + " " + when + " --stop-after-save --quiet"));
        gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", s.displayMode);
        auto game = ingametest::loadSettled(file);
        ASSERT_TRUE(game);
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(s.gameMode));
        ASSERT_TRUE(made) << kvapp::StandardGameScreen::lastError();
        screen = gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(made.get()));
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
        ASSERT_EQ(s.screenClass, screen->getType());
        board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        ASSERT_NE(nullptr, board);
        ASSERT_TRUE(pumpUntil([&] {
            return screen->getDocks().size() == size_t(s.players) && screen->getMap() &&
                   screen->getMap()->isRunning() && board->getPickComboController();
        }));
        ASSERT_TRUE(pumpUntil([&] { return game->queuedEventCount() == 0 && game->isReadyForAction(); }));
        ASSERT_TRUE(waitForThePerson(*screen)) << "the screen never waited for the person";
        ASSERT_TRUE(pumpUntilSettled()) << "the screen never settled";
    }

    // Until the drawer has come to rest: open for the person's pick, or closed.
    void drawerAt(bool open)
    {
        kvapp::PickComboController* picker = board->getPickComboController();
        ASSERT_TRUE(pumpUntil([&] {
            return picker->isExpanded() == open && picker->isPickMode() == open &&
                   (!open || !picker->getSlots().empty()) && picker->getRootNode()->numberOfRunningActions() == 0 &&
                   screen->isUserInteractionEnabled();
        })) << "the drawer never came to rest "
            << (open ? "open for the pick" : "closed");
        ASSERT_TRUE(pumpUntilSettled());
    }

    // The delegate the dispatch gives a press beginning at the world point; its touch is cancelled at once.
    gx::GXNode* claimant(const gx::GXPoint& world)
    {
        auto touch = gx::GXObjectPtr<gx::GXTouch>::adopt(new gx::GXTouch());
        const gx::GXPoint inView = director->convertToUI(world);
        touch->setTouchInfo(1, inView.x, inView.y);
        gx::GXTouchDelegate* taker = director->getTouchDispatcher()->simulateTouchDown(touch.get());
        if (taker)
            taker->gxTouchCancelled(touch.get(), nullptr);
        return dynamic_cast<gx::GXNode*>(taker);
    }

    // A drawer that is open: the combo picker's, or a dock's.
    bool withinOpenDrawer(gx::GXNode* node)
    {
        kvapp::PickComboController* picker = board->getPickComboController();
        if (picker->isExpanded() && liesWithin(node, picker->getRootNode()))
            return true;
        for (const auto& dock : screen->getDocks())
            if (auto* d = dynamic_cast<kvapp::SmallPlayerDockController*>(dock.get()))
                if (d->isExpanded() && liesWithin(node, d->getRootNode()))
                    return true;
        return false;
    }

    // Where each region's stacks stand: the board's, or a control's drawn over it.
    void expectRegionPressesReachTheBoard()
    {
        kvapp::GameMap* map = screen->getMap();
        int regions = 0;
        for (const kvdm::Region* region : screen->getGame()->getGameBox()->board().regions()) {
            const gx::GXPoint world = map->getMapContainer()->convertToWorldSpace(map->getDropPosition(region));
            ASSERT_EQ(region, map->regionAtWorldPoint(world)) << "region " << region->index() << " off its place";
            ++regions;
            gx::GXNode* taker = claimant(world);
            const bool board = liesWithin(taker, map);
            const bool control = dynamic_cast<gx::extension::GXControl*>(taker) != nullptr;
            EXPECT_TRUE(board || control || withinOpenDrawer(taker))
                << "a press on region " << region->index() << " at (" << int(world.x) << ", " << int(world.y)
                << ") goes to " << pressTakerName(taker);
        }
        EXPECT_GT(regions, 0);
    }

    // Each shown, enabled button of the screen's own takes a press anywhere on it: its middle and near its corners.
    void expectScreenButtonsTakeTheirPresses()
    {
        std::vector<gx::GXNode*> buttons;
        collectScreenButtons(screen.get(), buttons);
        EXPECT_FALSE(buttons.empty());
        for (gx::GXNode* button : buttons) {
            const gx::GXSize size = button->getContentSize();
            for (const float fx : {0.2f, 0.5f, 0.8f})
                for (const float fy : {0.2f, 0.5f, 0.8f}) {
                    const gx::GXPoint at = button->convertToWorldSpace(gx::GXPoint(size.width * fx, size.height * fy));
                    gx::GXNode* taker = claimant(at);
                    EXPECT_TRUE(liesWithin(taker, button))
                        << pressTakerName(button) << " at (" << int(at.x) << ", " << int(at.y)
                        << "): the press goes to " << pressTakerName(taker);
                }
        }
    }
    // The buttons of the screen's layout: not those of the board, of a dock or of the drawer.
    void collectScreenButtons(gx::GXNode* node, std::vector<gx::GXNode*>& out)
    {
        if (!node->isVisible() || node == screen->getMap() || node == board->getPickComboController()->getRootNode())
            return;
        for (const auto& dock : screen->getDocks())
            if (node == dock->getRootNode())
                return;
        if (auto* control = dynamic_cast<gx::extension::GXControl*>(node)) {
            if (control->isEnabled() && ingametest::isShown(node))
                out.push_back(node);
            return;
        }
        if (gx::GXArray* children = node->getChildren())
            for (gx::GXObject* child : *children)
                collectScreenButtons(static_cast<gx::GXNode*>(child), out);
    }

    testsupport::TempDir saves;
    kvapp::BoardGameScreen* board = nullptr;
    int _games = 0;
};

TEST_P(BoardPressTest, APressOnTheBoardIsTheBoardsAndAPressOnAButtonIsTheButtons)
{
    const PressScreen& s = GetParam();
    resize(s.width, s.height);
    if (HasFatalFailure())
        return;
    // A turn under way, then the first pick of a game: its drawer open.
    for (const bool picking : {false, true}) {
        const std::string state = picking ? "the person picking" : "the person playing";
        SCOPED_TRACE(state);
        showScreen(s, picking ? "--save-at-state PickCombo" : "--save-at-turn 2");
        if (HasFatalFailure())
            return;
        // The case is the arrangement it names.
        EXPECT_EQ(s.permanentColumn,
                  dynamic_cast<kvapp::PermanentPickComboController*>(board->getPickComboController()) != nullptr);
        if (std::string(s.docks) != "") {
            gx::GXNode* docks = gftest::firstNamed(screen.get(), "stackedControllersContainer");
            ASSERT_NE(nullptr, docks);
            const gx::GXSize size = docks->getContentSize();
            EXPECT_EQ(std::string(s.docks) == "band", size.width > size.height)
                << "the other players' docks are not in the " << s.docks;
        }
        drawerAt(picking);
        if (HasFatalFailure())
            return;
        expectRegionPressesReachTheBoard();
        expectScreenButtonsTakeTheirPresses();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGameScreen, BoardPressTest, ::testing::ValuesIn(kPressScreens),
                         [](const ::testing::TestParamInfo<PressScreen>& info) { return info.param.name; });

} // namespace
