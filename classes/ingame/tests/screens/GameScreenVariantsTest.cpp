// The game screen a game gets: its variant by player count, display mode and
// game mode, its combo picker by the window's shape (the window resized with
// xdotool), the stacked docks of five players, the face-to-face screens with
// their board, and a table of window sizes over which the docks, the board,
// the picker column and the combo inspection panel never cover one another.
#include "InGameTestSupport.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/screens/F2FGameScreen.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/docks/StackedPlayerController.h"
#include "kvingame/screens/StandardGameScreen.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/core/TurnCounterController.h"
#include "gxext/controls/GXControlButton.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "groundfloor/GXUITestMap.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Tokens.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXDirector.h"
#include "gx/GXStringPool.h"
#include "gx/GXUserDefault.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/NewGame.h"
#include "testsupport/Processes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The node's bounding box in world space, turned nodes included.
gx::GXRect worldRect(gx::GXNode* node)
{
    const gx::GXSize s = node->getContentSize();
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const gx::GXPoint& corner :
         {gx::GXPoint(0, 0), gx::GXPoint(s.width, 0), gx::GXPoint(0, s.height), gx::GXPoint(s.width, s.height)}) {
        const gx::GXPoint p = node->convertToWorldSpace(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return gx::GXRect(minX, minY, maxX - minX, maxY - minY);
}

// Whether two rectangles share more than a hairline.
bool covers(const gx::GXRect& a, const gx::GXRect& b)
{
    const float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return w > 1 && h > 1;
}

bool inside(const gx::GXRect& inner, const gx::GXRect& outer)
{
    return inner.getMinX() >= outer.getMinX() - 1 && inner.getMaxX() <= outer.getMaxX() + 1 &&
           inner.getMinY() >= outer.getMinY() - 1 && inner.getMaxY() <= outer.getMaxY() + 1;
}

std::string text(const gx::GXRect& r)
{
    return "(" + std::to_string(int(r.getMinX())) + "," + std::to_string(int(r.getMinY())) + " " +
           std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height)) + ")";
}

// The world rectangles of every shown, sized node below this one.
void shownRects(gx::GXNode* node, std::vector<gx::GXRect>& out)
{
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* object : *children) {
            auto* child = static_cast<gx::GXNode*>(object);
            if (!child->isVisible())
                continue;
            if (child->getContentSize().width > 0 && child->getContentSize().height > 0)
                out.push_back(worldRect(child));
            shownRects(child, out);
        }
}

// Every shown node of that name below the root.
void findAllNamed(gx::GXNode* node, const std::string& name, std::vector<gx::GXNode*>& out)
{
    if (!node || !node->isVisible())
        return;
    if (node->getAssignedName() == name)
        out.push_back(node);
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* child : *children)
            findAllNamed(static_cast<gx::GXNode*>(child), name, out);
}

using ingametest::isShown;

std::string variantLabelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelTTF*>(node);
    return label && label->getString() ? label->getString() : "";
}

// Named parts of a screen: each lies in the window and none covers another. Stacked docks (all but the
// person's "dock 0") may overlap by the layout's few points when space runs out.
using NamedRects = std::vector<std::pair<std::string, gx::GXRect>>;
void expectInWindowAndApart(const NamedRects& parts, const gx::GXRect& window)
{
    for (const auto& [name, rect] : parts)
        EXPECT_TRUE(inside(rect, window)) << name << " " << text(rect) << " out of the window " << text(window);
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j) {
            const bool stacked = parts[i].first != "dock 0" && parts[i].first.rfind("dock ", 0) == 0 &&
                                 parts[j].first.rfind("dock ", 0) == 0;
            if (!stacked) {
                EXPECT_FALSE(covers(parts[i].second, parts[j].second))
                    << parts[i].first << " " << text(parts[i].second) << " covers " << parts[j].first << " "
                    << text(parts[j].second);
            }
        }
}

// A screen as the players, the display mode and the game mode make it.
struct ScreenVariant {
    int players, mode, gameMode;
    const char* name;
};

const ScreenVariant kScreenVariants[] = {{3, 2, 0, "3 players"},
                                         {5, 2, 0, "5 players"},
                                         {2, 2, 1, "face to face"},
                                         {2, 0, 1, "face to face, small"},
                                         {3, 0, 0, "3 players, small"}};

class GameScreenVariantsTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        // The program's own English texts: the checks read what a player reads.
        gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                         "/en.lproj/localizedStrings.xml");
    }
    std::shared_ptr<kvdm::Game> kvplayGame(int players)
    {
        const std::string file = saves.file("game-" + std::to_string(players) + ".pbbin");
        EXPECT_EQ(0,
                  testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(players) +
                                          " --seed 5 --save " + file + " --save-at-turn 2 --stop-after-save --quiet"));
        return kvdm::Game::loadFromFile(file);
    }
    // Shows the screen made for the game and answers the UI map's class of "gameScreen".
    gx::GXObjectPtr<kvapp::GameScreen> show(int players, int mode, int gameMode = 0)
    {
        gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", mode);
        auto game = kvplayGame(players);
        EXPECT_TRUE(game);
        auto screen = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(gameMode));
        EXPECT_TRUE(screen) << kvapp::StandardGameScreen::lastError();
        if (screen)
            director->replaceScene(screen.get());
        return gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(screen.get()));
    }
    bool mapShows(const std::string& name, const std::string& cls = "")
    {
        gftest::UIRect found;
        return waitForRect(name, &found, [&](const gftest::UIRect& r) { return cls.empty() || r.cls == cls; });
    }
    // Whether the settled screen's UI map shows the node: for parts that may be absent.
    bool settledMapShows(const std::string& name)
    {
        EXPECT_TRUE(pumpUntilSettled()) << "the screen never settled";
        const std::vector<gftest::UIRect> rects = uiMap();
        return std::any_of(rects.begin(), rects.end(), [&](const gftest::UIRect& r) { return r.name == name; });
    }
    testsupport::TempDir saves;
};

TEST_F(GameScreenVariantsTest, PlayersDisplayModeAndWindowShapeChooseTheScreenAndItsPicker)
{
    struct Case {
        int players, mode, width, height;
        const char* screen;
        const char* picker;
    };
    const Case cases[] = {
        // The board as tall as the window leaves no room for the combo column beside the docks' column.
        {2, 2, 1280, 720, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        {3, 2, 1920, 1080, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        {2, 2, 2400, 900, "GameScreen_2Or3Players", "PermanentPickComboController"},
        {2, 2, 1024, 768, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        {2, 0, 1280, 720, "GameScreen_2Or3PlayersSmall", "VerticalPickComboController"},
        {3, 2, 1024, 768, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        // Beside the docks' columns the combo column would shrink the board to a strip.
        {4, 2, 1280, 720, "GameScreen_MoreThan3Players", "VerticalPickComboController"},
        {4, 2, 1024, 768, "GameScreen_MoreThan3Players", "VerticalPickComboController"},
        {4, 0, 1280, 720, "GameScreen_MoreThan3Players", "VerticalPickComboController"},
        {4, 2, 2400, 900, "GameScreen_MoreThan3Players", "PermanentPickComboController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, mode " + std::to_string(c.mode) + ", " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        auto screen = show(c.players, c.mode);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(mapShows("gameScreen", c.screen));
        EXPECT_TRUE(mapShows(c.picker));
        EXPECT_EQ(size_t(c.players), screen->getDocks().size());
        if (std::string(c.screen) == "GameScreen_2Or3Players") {
            // Parts that may be absent are read off the settled screen, not waited for.
            EXPECT_EQ(c.players == 3, settledMapShows("smallController2Container"));
            EXPECT_EQ(c.players == 3, settledMapShows("controllerSeparator"));
        }
    }
}

// The board opens whole at the map's least zoom, filling its view, in the
// window, clear of the docks and the menu button, larger than any dock.
TEST_F(GameScreenVariantsTest, TheWholeBoardOpensInItsFrameAsTheLargestPart)
{
    // The least share of the window the board takes, in a wide window and in a 4:3 one.
    struct BoardShare {
        int players, mode, gameMode;
        const char* name;
        float wide, narrow;
    };
    const BoardShare variants[] = {
        // The board as tall as the window, the docks in one column beside it.
        {2, 2, 0, "2 players solo", 0.7f, 0.51f},
        {3, 2, 0, "3 players solo", 0.7f, 0.51f},
        {3, 2, 2, "3 players pass and play", 0.7f, 0.51f},
        // The other players' docks in rows above the board where two columns would narrow it.
        {3, 0, 0, "3 players, small screen", 0.52f, 0.52f},
        {5, 2, 0, "5 players solo", 0.52f, 0.52f},
        {4, 2, 2, "4 players pass and play", 0.52f, 0.52f},
        // Both narrow docks share the left edge: the board takes all the width beside them.
        {2, 2, 1, "face to face", 0.7f, 0.51f},
    };
    struct Size {
        int width, height;
    };
    const std::vector<Size> sizes = testsupport::fullLength()
                                        ? std::vector<Size>{{1280, 720}, {1920, 1080}, {1024, 768}}
                                        : std::vector<Size>{{1280, 720}, {1024, 768}};
    for (const Size& size : sizes) {
        resize(size.width, size.height);
        for (const BoardShare& v : variants) {
            SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            auto screen = show(v.players, v.mode, v.gameMode);
            ASSERT_TRUE(screen);
            ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == size_t(v.players); }))
                << "the docks never came: " << screen->getDocks().size();
            kvapp::GameMap* map = screen->getMap();
            ASSERT_NE(nullptr, map);
            pump(5);
            EXPECT_FLOAT_EQ(map->getMinScale(), map->getZoomScale()) << "the board does not open at its least zoom";
            const gx::GXRect window(0, 0, float(size.width), float(size.height));
            // The map's view is the board's frame: the screen sizes it to the
            // room the docks and the picker leave.
            const gx::GXRect board = worldRect(map->getMapContainer());
            const gx::GXRect view = worldRect(map);
            EXPECT_TRUE(inside(board, view)) << "board " << text(board) << " cut by its view " << text(view);
            EXPECT_TRUE(inside(board, window)) << "board " << text(board) << " out of the window";
            // Whole at the least zoom: the board fills its view.
            EXPECT_LT(std::abs(board.size.width - view.size.width) + std::abs(board.size.height - view.size.height), 2)
                << "board " << text(board) << " smaller than its view " << text(view);
            const float share = board.size.width * board.size.height / (window.size.width * window.size.height);
            RecordProperty(std::string(v.name) + " " + std::to_string(size.width), std::to_string(share));
            std::printf("board share %s %dx%d: %.2f\n", v.name, size.width, size.height, share);
            EXPECT_GE(share, size.width * 10 >= size.height * 16 ? v.wide : v.narrow)
                << "the board " << text(board) << " takes too little of the window";
            float docksArea = 0;
            for (const auto& dock : screen->getDocks()) {
                const gx::GXRect rect = worldRect(dock->getRootNode());
                EXPECT_FALSE(covers(rect, board)) << "a dock " << text(rect) << " covers the board " << text(board);
                docksArea += rect.size.width * rect.size.height;
            }
            // The board is the largest part of the screen: larger than all the docks together.
            EXPECT_GT(board.size.width * board.size.height, docksArea)
                << "the docks together are larger than the board " << text(board);
            ASSERT_NE(nullptr, screen->getMenuButton());
            const gx::GXRect menu = gx::GXUITestMap::windowRect(screen->getMenuButton());
            const gx::GXRect boardOnScreen = gx::GXUITestMap::windowRect(map->getMapContainer());
            EXPECT_FALSE(covers(menu, boardOnScreen)) << "the menu button " << text(menu) << " lies on the board";
        }
    }
}

// The screen is set up before its first layout pass, and the window may be
// resized under it at any time: the docks, the board and the drawer's handle
// follow the new size and stay in the window, clear of one another.
TEST_F(GameScreenVariantsTest, DocksBoardAndDrawerFollowTheWindowWhenItIsResized)
{
    const std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {1024, 768}, {1280, 720}, {1920, 1080}};
    for (const ScreenVariant& v : kScreenVariants) {
        SCOPED_TRACE(v.name);
        resize(sizes.front().first, sizes.front().second);
        auto screen = show(v.players, v.mode, v.gameMode);
        ASSERT_TRUE(screen);
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        ASSERT_NE(nullptr, board);
        ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == size_t(v.players); }));
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            resize(width, height);
            pump(10);
            const gx::GXSize points = director->getWinSize();
            const gx::GXRect window(0, 0, points.width, points.height);
            NamedRects parts;
            kvapp::GameMap* map = screen->getMap();
            ASSERT_NE(nullptr, map);
            // The map's view is the board's frame (the screen may widen it over an unused column).
            const gx::GXRect boardRect = worldRect(map->getMapContainer());
            EXPECT_TRUE(inside(boardRect, worldRect(map))) << "board " << text(boardRect) << " out of its frame";
            parts.emplace_back("board", boardRect);
            for (size_t i = 0; i < screen->getDocks().size(); ++i)
                parts.emplace_back("dock " + std::to_string(i), worldRect(screen->getDocks()[i]->getRootNode()));
            expectInWindowAndApart(parts, window);
            kvapp::PickComboController* picker = board->getPickComboController();
            ASSERT_NE(nullptr, picker);
            if (gx::GXNode* handle = gftest::firstNamed(picker->getRootNode(), "handleContainer")) {
                EXPECT_TRUE(inside(worldRect(handle), window))
                    << "the drawer's handle " << text(worldRect(handle)) << " out of the window";
            }
        }
    }
}

// The turn counter stands in the dock of the player whose turn it is, with
// that dock's banner lit; it moves on with the turn.
TEST_F(GameScreenVariantsTest, TheActingPlayersDockHoldsTheTurnCounterAndLightsItsBanner)
{
    const ScreenVariant variants[] = {kScreenVariants[0], kScreenVariants[1], kScreenVariants[2], kScreenVariants[4]};
    resize(1280, 720);
    for (const ScreenVariant& v : variants) {
        SCOPED_TRACE(v.name);
        auto screen = show(v.players, v.mode, v.gameMode);
        ASSERT_TRUE(screen);
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == size_t(v.players); }));
        pump(5);
        const kvdm::GameState& state = screen->getGame()->getGameState();
        for (size_t seat = 0; seat < state.playerCount(); ++seat) {
            SCOPED_TRACE("seat " + std::to_string(seat));
            const kvdm::Player* player = state.player(int(seat));
            screen->showCurrentPlayer(int(seat), 3);
            pump(2);
            kvapp::TurnCounterController* counter = screen->getTurnCounter();
            ASSERT_NE(nullptr, counter);
            kvapp::PlayerDockController* acting = board->getPlayerDockController(*player);
            ASSERT_NE(nullptr, acting);
            EXPECT_EQ(acting->getTurnCounterContainer(), counter->getRootNode()->getParent());
            EXPECT_EQ("3/" + std::to_string(state.maxNbrTurns()), variantLabelText(counter->getTurnLabel()));
            EXPECT_TRUE(isShown(counter->getGlowSprite())) << "the counter does not glow";
            EXPECT_TRUE(inside(worldRect(counter->getRootNode()), worldRect(acting->getRootNode())))
                << "the counter " << text(worldRect(counter->getRootNode())) << " sticks out of its dock";
            for (const auto& dock : screen->getDocks()) {
                auto* d = dynamic_cast<kvapp::PlayerDockController*>(dock.get());
                ASSERT_NE(nullptr, d);
                gx::GXNode* banner = gftest::firstNamed(d->getRootNode(), "bannerActive");
                ASSERT_NE(nullptr, banner);
                EXPECT_EQ(d == acting, banner->isVisible()) << d->getPlayer()->name();
            }
        }
    }
}

// A popup (a save that failed, a player replaced) shows over the board,
// above everything else, on every screen.
TEST_F(GameScreenVariantsTest, APopupShowsOverTheBoardAboveEverythingOnEveryVariant)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {1024, 768}}) {
        resize(width, height);
        for (const ScreenVariant& v : kScreenVariants) {
            SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(width) + "x" + std::to_string(height));
            auto screen = show(v.players, v.mode, v.gameMode);
            ASSERT_TRUE(screen);
            ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == size_t(v.players); }));
            pump(5);
            screen->showPopupMessage("The game could not be saved.", nullptr);
            pump(20);
            ASSERT_NE(nullptr, screen->getPopupMessageController());
            gx::GXNode* popup = screen->getPopupMessageController()->getRootNode();
            ASSERT_TRUE(isShown(popup));
            const gx::GXRect rect = worldRect(popup);
            const gx::GXRect boardRect = worldRect(screen->getMap());
            EXPECT_TRUE(boardRect.containsPoint(gx::GXPoint(rect.getMidX(), rect.getMidY())))
                << "popup " << text(rect) << " off the board " << text(boardRect);
            const gx::GXSize points = director->getWinSize();
            EXPECT_TRUE(inside(rect, gx::GXRect(0, 0, points.width, points.height))) << text(rect);
            // Topmost: every node on its way to the scene is drawn after its siblings.
            for (gx::GXNode* node = popup; node->getParent(); node = node->getParent()) {
                gx::GXArray* siblings = node->getParent()->getChildren();
                for (gx::GXObject* o : *siblings) {
                    auto* sibling = static_cast<gx::GXNode*>(o);
                    if (sibling != node && sibling->isVisible()) {
                        EXPECT_LE(sibling->getZOrder(), node->getZOrder())
                            << "a sibling of " << node->getAssignedName() << " is drawn above the popup";
                    }
                }
            }
        }
    }
}

// Each entry of the picker names its combo and the tokens it starts with,
// and stays within the column, for every kind of picker.
TEST_F(GameScreenVariantsTest, ThePickerNamesEveryCombosRaceAndPowerAndItsTokens)
{
    struct Case {
        int players, width, height;
        const char* picker;
    };
    const Case cases[] = {{3, 2400, 900, "PermanentPickComboController"},
                          {3, 1280, 720, "HorizontalPickComboController"},
                          {3, 1024, 768, "HorizontalPickComboController"},
                          {5, 1280, 720, "VerticalPickComboController"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        resize(c.width, c.height);
        auto screen = show(c.players, 2);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(mapShows(c.picker));
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        kvapp::PickComboController* picker = board->getPickComboController();
        ASSERT_NE(nullptr, picker);
        picker->openFor(false);
        ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && !picker->getSlots().empty(); }));
        ASSERT_TRUE(pumpUntil([&] { return picker->getRootNode()->numberOfRunningActions() == 0; }));
        pump(10);
        const gx::GXRect column = worldRect(gftest::firstNamed(picker->getRootNode(), "combosListPanel"));
        for (const auto& slot : picker->getSlots()) {
            SCOPED_TRACE(slot->getRootNode()->getAssignedName());
            EXPECT_EQ(kvapp::RacePowerComboLayer::getComboName(*slot->combo), variantLabelText(slot->comboNameLabel));
            EXPECT_EQ(std::to_string(slot->combo->startingTokenCount()) + " tokens",
                      variantLabelText(slot->tokenCountLabel));
            for (gx::GXNode* part : {slot->comboLayerContainer, slot->comboNameLabel, slot->tokenCountLabel,
                                     slot->coinsToWinLayerContainer, slot->coinsToSpendLayerContainer})
                EXPECT_TRUE(inside(worldRect(part), column))
                    << part->getAssignedName() << " " << text(worldRect(part)) << " out of the column " << text(column);
        }
        picker->queueClose();
        ASSERT_TRUE(pumpUntil([&] { return !picker->isExpanded(); }));
    }
}

// The rules run ahead of the screen's queue: the pick the queue shows is
// that of the player it reached, whoever the rules are at by then, also
// when the next pick opens while the previous one is still closing.
TEST_F(GameScreenVariantsTest, AnotherPlayersPickShowsThatPlayerWhateverTheRulesAreAt)
{
    resize(1280, 720);
    gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 2);
    auto game = testsupport::newGame({0, 1, 2}, 11);
    ASSERT_TRUE(game);
    auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
    auto screen = gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(made.get()));
    ASSERT_TRUE(screen);
    director->replaceScene(screen.get());
    auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
    ASSERT_TRUE(pumpUntil([&] { return board->getPickComboController() && screen->getDocks().size() == 3u; }));
    kvapp::PickComboController* picker = board->getPickComboController();
    gx::GXNode* title = gftest::firstNamed(picker->getRootNode(), "title");
    gx::GXNode* confirm = gftest::firstNamed(picker->getRootNode(), "confirmSelectionButton");
    gx::GXNode* panel = gftest::firstNamed(picker->getRootNode(), "comboInspectionPanel");
    ASSERT_TRUE(title && confirm && panel);
    // The person picks when the game comes to them; the rules then wait for their conquests.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return picker->isExpanded() && picker->isPickMode() && isShown(confirm) && game->isLocalPlayerTurn() &&
                   !screen->getAnimationQueue()->getCurrentAnimation();
        },
        std::chrono::seconds(120)));
    picker->_confirmSelection();
    ASSERT_TRUE(pumpUntil([&] {
        return !picker->isExpanded() && game->isReadyForAction() && game->isLocalPlayerTurn() &&
               game->getGameState().playerState() != kvdm::EPlayerState::PickCombo &&
               !screen->getAnimationQueue()->getCurrentAnimation();
    }));
    const auto pile = game->getGameState().pile().size();
    std::vector<const kvdm::Player*> others;
    for (const auto& p : game->getGameState().players())
        if (!game->isLocalPlayer(*p))
            others.push_back(p.get());
    ASSERT_EQ(2u, others.size());
    picker->openFor(true, others[0]);
    ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && variantLabelText(title).find(others[0]->name()) == 0; }))
        << "the title reads " << variantLabelText(title);
    pump(10);
    EXPECT_FALSE(isShown(confirm)) << "another player's pick offers the person a confirm button";
    EXPECT_FALSE(isShown(panel)) << "another player's pick shows its details";
    // The next pick is asked for while this one is still closing.
    picker->queueClose();
    picker->openFor(true, others[1]);
    ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && variantLabelText(title).find(others[1]->name()) == 0; }))
        << "the title reads " << variantLabelText(title);
    EXPECT_TRUE(picker->isPickMode());
    picker->queueClose();
    EXPECT_TRUE(pumpUntil([&] { return !picker->isExpanded(); }));
    // Closing another player's pick picks nothing for the person.
    pump(10);
    EXPECT_EQ(pile, game->getGameState().pile().size());
    EXPECT_NE(kvdm::EPlayerState::PickCombo, game->getGameState().playerState());
}

// Showing the map fades the column and the combo's details away together,
// and the way back fits its button.
TEST_F(GameScreenVariantsTest, ShowingTheMapLeavesOnlyTheWayBackWhichFitsItsButton)
{
    for (const auto& [players, width, height] :
         std::vector<std::tuple<int, int, int>>{{3, 1280, 720}, {3, 1024, 768}, {5, 1280, 720}}) {
        SCOPED_TRACE(std::to_string(players) + " players at " + std::to_string(width) + "x" + std::to_string(height));
        resize(width, height);
        auto screen = show(players, 2);
        ASSERT_TRUE(screen);
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        ASSERT_TRUE(pumpUntil([&] { return board->getPickComboController() != nullptr; }));
        kvapp::PickComboController* picker = board->getPickComboController();
        picker->openFor(false);
        ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && !picker->getSlots().empty(); }));
        picker->selectCombo(picker->getSlots().front()->combo, false, false);
        gx::GXNode* panel = gftest::firstNamed(picker->getRootNode(), "comboInspectionPanel");
        gx::GXNode* column = gftest::firstNamed(picker->getRootNode(), "combosListPanel");
        auto* back =
            dynamic_cast<gx::extension::GXControlButton*>(gftest::firstNamed(picker->getRootNode(), "hideMapButton"));
        ASSERT_TRUE(panel && column && back);
        ASSERT_TRUE(pumpUntil([&] { return isShown(panel) && panel->numberOfRunningActions() == 0; }));
        picker->_showMap();
        ASSERT_TRUE(pumpUntil([&] { return !isShown(panel) && !isShown(column); }))
            << "the details or the column stay over the map";
        EXPECT_TRUE(isShown(back));
        ASSERT_NE(nullptr, back->getTitleLabel());
        EXPECT_LE(worldRect(back->getTitleLabel()).size.width, worldRect(back).size.width - 8)
            << "the way back runs past its button";
        picker->_hideMap();
        EXPECT_TRUE(pumpUntil([&] { return isShown(panel) && isShown(column) && !isShown(back); }));
        picker->queueClose();
        ASSERT_TRUE(pumpUntil([&] { return !picker->isExpanded(); }));
    }
}

// Where the board between two columns would be the smaller, the other docks
// stand in rows above it, the next player first at the left; elsewhere they
// stack in the right column, the next player lowest.
TEST_F(GameScreenVariantsTest, FivePlayersStackTheOtherDocksFromZOrderFiveDown)
{
    struct Case {
        int width, height;
        bool rows;
    };
    for (const Case& c : {Case{1024, 768, true}, Case{1280, 720, true}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        auto screen = show(5, 2);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(mapShows("gameScreen", "GameScreen_MoreThan3Players"));
        auto* more = dynamic_cast<kvapp::GameScreen_MoreThan3Players*>(screen.get());
        ASSERT_NE(nullptr, more);
        const auto& docks = screen->getDocks();
        ASSERT_EQ(5u, docks.size());
        EXPECT_NE(nullptr, dynamic_cast<kvapp::StackedPlayerController*>(docks[0].get()));
        ASSERT_TRUE(pumpUntilSettled()) << "the screen never settled";
        const gx::GXRect board = worldRect(screen->getMapContainer());
        for (size_t i = 1; i < docks.size(); ++i) {
            SCOPED_TRACE("dock " + std::to_string(i));
            gx::GXNode* node = docks[i]->getRootNode();
            EXPECT_EQ(more->getStackedControllersContainer(), node->getParent());
            EXPECT_EQ(int(6 - i), node->getZOrder());
            const gx::GXRect rect = worldRect(node);
            EXPECT_EQ(c.rows, rect.getMinY() >= board.getMaxY() - 1)
                << "dock " << text(rect) << ", board " << text(board);
            if (i == 1)
                continue;
            const gx::GXRect previous = worldRect(docks[i - 1]->getRootNode());
            if (c.rows) {
                // Right of the previous dock in its row, or in the row below it; never over it.
                const bool sameRow = std::abs(rect.getMaxY() - previous.getMaxY()) < 1;
                EXPECT_TRUE(sameRow ? rect.getMinX() >= previous.getMaxX() : rect.getMaxY() <= previous.getMinY() + 1)
                    << text(rect) << " after " << text(previous);
                EXPECT_FALSE(covers(rect, previous)) << text(rect) << " covers " << text(previous);
            } else {
                // The next player in turn order is the lowest; a gap never goes below -5.
                EXPECT_GE(node->getPositionY() - docks[i - 1]->getRootNode()->getPositionY(),
                          -5.0f + docks[i - 1]->getRootNode()->getContentSize().height - 0.01f);
            }
        }
    }
}

TEST_F(GameScreenVariantsTest, DocksBoardPickerColumnAndInspectionPanelNeverCoverOneAnother)
{
    struct Case {
        int players, mode, width, height;
    };
    // Every player count, both display modes and every window shape; the
    // full-length run tries each count in each shape.
    const std::vector<Case> shortCases = {
        {2, 2, 1280, 720},
        {3, 2, 1024, 768},
        {2, 0, 1600, 900},
        {3, 0, 1024, 768},
        {4, 2, 1600, 900},
        {5, 2, 1280, 720},
        {5, 0, 1024, 768},
        {3, 2, 800, 600},
        {2, 2, 1920, 1080},
        {3, 2, 1600, 900},
        // Wide enough for the combo column between the board and the docks' column.
        {3, 2, 2400, 900},
    };
    const std::vector<Case> fullCases = {
        {2, 2, 800, 600},   {3, 2, 800, 600},   {4, 2, 800, 600},   {5, 2, 800, 600},  {2, 2, 1920, 1080},
        {3, 2, 1920, 1080}, {4, 2, 1920, 1080}, {5, 2, 1920, 1080}, {2, 2, 1600, 900}, {2, 2, 1280, 720},
        {2, 2, 1024, 768},  {3, 2, 1600, 900},  {3, 2, 1280, 720},  {3, 2, 1024, 768}, {2, 0, 1600, 900},
        {3, 0, 1024, 768},  {4, 2, 1600, 900},  {4, 2, 1280, 720},  {4, 2, 1024, 768}, {5, 2, 1600, 900},
        {5, 2, 1280, 720},  {5, 0, 1024, 768},  {3, 2, 2400, 900},
    };
    for (const Case& c : testsupport::fullLength() ? fullCases : shortCases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, mode " + std::to_string(c.mode) + ", " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        auto screen = show(c.players, c.mode);
        ASSERT_TRUE(screen);
        auto* board = dynamic_cast<kvapp::BoardGameScreen*>(screen.get());
        ASSERT_NE(nullptr, board);
        ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == size_t(c.players); }));
        pump(5);
        const gx::GXRect window(0, 0, float(c.width), float(c.height));
        NamedRects parts;
        parts.emplace_back("board", worldRect(screen->getMapContainer()));
        // The board is drawn inside its frame, the view it pans in, once the layout passes are done.
        if (gx::GXNode* drawn = gftest::firstNamed(screen->getMapContainer(), "mapBoard"))
            EXPECT_TRUE(inside(worldRect(drawn), parts.front().second))
                << "the board " << text(worldRect(drawn)) << " runs out of its frame " << text(parts.front().second);
        else
            ADD_FAILURE() << "no board in the frame";
        const auto& docks = screen->getDocks();
        for (size_t i = 0; i < docks.size(); ++i) {
            gx::GXNode* root = docks[i]->getRootNode();
            const gx::GXRect dock = worldRect(root);
            parts.emplace_back("dock " + std::to_string(i), dock);
            // A long player name stays on its banner.
            auto* player = dynamic_cast<gx::GXLabelTTF*>(gftest::firstNamed(root, "playerNameLabel"));
            if (gx::GXNode* banner = gftest::firstNamed(root, "bannerIdle"); player && banner) {
                player->setString("A rather long player name");
                EXPECT_LE(worldRect(player).getMaxX(), worldRect(banner).getMaxX() + 1)
                    << "player name " << text(worldRect(player)) << " runs off its banner " << text(worldRect(banner));
            }
            // The longest combo name stays in its box, clear of the dock's other parts.
            if (auto* name = dynamic_cast<gx::GXLabelTTF*>(gftest::firstNamed(root, "activeComboNameLabel"))) {
                name->setString("Dragon Master White Ladies");
                const gx::GXRect box = worldRect(name);
                EXPECT_TRUE(inside(box, dock)) << "combo name " << text(box) << " out of dock " << i;
                for (const char* other :
                     {"selectedCombosContainer", "notSelectedCombosContainer", "playerNameLabel", "expandButton"}) {
                    std::vector<gx::GXNode*> found;
                    findAllNamed(root, other, found);
                    for (gx::GXNode* node : found)
                        EXPECT_FALSE(covers(box, worldRect(node)))
                            << "combo name " << text(box) << " covers " << other << " " << text(worldRect(node));
                }
            }
            // The tokens in hand stay within their dock.
            for (const char* bar : {"tokensContainer", "openTokensContainer"}) {
                std::vector<gx::GXNode*> bars;
                findAllNamed(root, bar, bars);
                for (gx::GXNode* node : bars) {
                    EXPECT_TRUE(inside(worldRect(node), dock))
                        << bar << " " << text(worldRect(node)) << " sticks out of dock " << i << " " << text(dock);
                    gx::GXArray* layers = node->getChildren();
                    if (!layers)
                        continue;
                    for (gx::GXObject* object : *layers) {
                        auto* layer = dynamic_cast<kvapp::TokenGroupLayer*>(object);
                        std::vector<gx::GXRect> shown;
                        if (layer && layer->isVisible())
                            shownRects(layer, shown);
                        for (const gx::GXRect& r : shown)
                            EXPECT_TRUE(inside(r, dock)) << "the hand's " << layer->getTypeName() << " shows "
                                                         << text(r) << " out of dock " << i << " " << text(dock);
                    }
                }
            }
        }
        kvapp::PickComboController* picker = board->getPickComboController();
        ASSERT_NE(nullptr, picker);
        const bool permanent = dynamic_cast<kvapp::PermanentPickComboController*>(picker) != nullptr;
        if (permanent)
            parts.emplace_back("picker column",
                               worldRect(gftest::firstNamed(picker->getRootNode(), "combosListPanel")));
        // The closed drawer's handle waits off the board, inside the window.
        gx::GXNode* handle = gftest::firstNamed(picker->getRootNode(), "handleContainer");
        gx::GXNode* drawnBoard = gftest::firstNamed(screen->getMapContainer(), "mapBoard");
        if (!permanent && handle && drawnBoard && !picker->isExpanded()) {
            ASSERT_TRUE(pumpUntil([&] { return picker->getRootNode()->numberOfRunningActions() == 0; }));
            const gx::GXRect rect = worldRect(handle);
            EXPECT_TRUE(inside(rect, window)) << "the drawer's handle " << text(rect);
            EXPECT_FALSE(covers(rect, worldRect(drawnBoard)))
                << "the drawer's handle " << text(rect) << " lies on the board " << text(worldRect(drawnBoard));
        }
        expectInWindowAndApart(parts, window);
        // What the person's dock draws keeps clear of the window's bottom edge.
        std::vector<gx::GXRect> drawn;
        shownRects(docks[0]->getRootNode(), drawn);
        for (const gx::GXRect& r : drawn)
            EXPECT_GE(r.getMinY(), 4.0f) << "dock 0 draws " << text(r) << " on the bottom edge";
        if (!permanent) {
            // The drawer, open, shows its whole column and title inside the window.
            picker->openFor(false);
            ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && !picker->getSlots().empty(); }));
            ASSERT_TRUE(pumpUntil([&] { return picker->getRootNode()->numberOfRunningActions() == 0; }));
            for (const char* name : {"combosListPanel", "title"}) {
                const gx::GXRect r = worldRect(gftest::firstNamed(picker->getRootNode(), name));
                EXPECT_TRUE(inside(r, window)) << "the drawer's " << name << " " << text(r) << " leaves the window";
            }
            continue;
        }
        // A combo looked at: its inspection panel lies over the board, clear of every dock.
        picker->openFor(false);
        ASSERT_TRUE(pumpUntil([&] { return picker->isExpanded() && !picker->getSlots().empty(); }));
        picker->selectCombo(picker->getSlots().front()->combo, false, false);
        gx::GXNode* panel = gftest::firstNamed(picker->getRootNode(), "comboInspectionPanel");
        ASSERT_NE(nullptr, panel);
        // It slides in from its hidden place at x 1024 of the picker.
        ASSERT_TRUE(pumpUntil([&] {
            return panel->isVisible() && panel->getPositionX() != 1024 && panel->numberOfRunningActions() == 0;
        }));
        pump(3);
        const gx::GXRect inspection = worldRect(panel);
        EXPECT_TRUE(inside(inspection, window)) << "inspection panel " << text(inspection);
        for (const auto& [name, rect] : parts) {
            if (name != "board") {
                EXPECT_FALSE(covers(inspection, rect))
                    << "the inspection panel " << text(inspection) << " covers " << name << " " << text(rect);
            }
        }
    }
}

TEST_F(GameScreenVariantsTest, FaceToFaceGamesGetTheFaceToFaceScreenOfTheirDisplayMode)
{
    struct Case {
        int mode;
        const char* screen;
    };
    const Case cases[] = {{2, "GameScreen_F2F"}, {1, "GameScreen_F2F"}, {0, "GameScreen_F2FSmall"}};
    resize(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + ", display mode " + std::to_string(c.mode));
        auto screen = show(2, c.mode, 1);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(mapShows("gameScreen", c.screen));
        EXPECT_NE(nullptr, dynamic_cast<kvapp::GameScreen_F2F*>(screen.get()));
        EXPECT_FALSE(screen->isStandardGameScreen());
        EXPECT_EQ(c.mode == 0, screen->usesModalMessagePanel());
        ASSERT_EQ(2u, screen->getDocks().size());
        const auto& players = screen->getGame()->getGameState().players();
        auto* nearDock = dynamic_cast<kvapp::PlayerDockController*>(screen->getDocks()[0].get());
        auto* farDock = dynamic_cast<kvapp::PlayerDockController*>(screen->getDocks()[1].get());
        ASSERT_TRUE(nearDock && farDock);
        EXPECT_EQ(players[0].get(), nearDock->getPlayer());
        EXPECT_EQ(players[1].get(), farDock->getPlayer());
        EXPECT_FALSE(nearDock->isUpsideDown());
        EXPECT_TRUE(farDock->isUpsideDown());
        if (c.mode != 0) {
            // Two large docks of one width: the menu button stands between them, not in either.
            EXPECT_NE(nullptr, dynamic_cast<kvapp::LargePlayerDockController*>(nearDock));
            EXPECT_NE(nullptr, dynamic_cast<kvapp::LargePlayerDockController*>(farDock));
            EXPECT_EQ(farDock->getRootNode()->getContentSize().width, nearDock->getRootNode()->getContentSize().width);
            ASSERT_NE(nullptr, screen->getMenuButton());
            const gx::GXRect menu = worldRect(screen->getMenuButton());
            EXPECT_FALSE(covers(menu, worldRect(nearDock->getRootNode()))) << text(menu);
            EXPECT_FALSE(covers(menu, worldRect(farDock->getRootNode()))) << text(menu);
        } else {
            EXPECT_NE(nullptr, dynamic_cast<kvapp::StackedPlayerController*>(nearDock));
            EXPECT_NE(nullptr, dynamic_cast<kvapp::StackedPlayerControllerWithActionButtonController*>(farDock));
        }
        EXPECT_EQ(180.0f, farDock->getRootNode()->getRotation());
        EXPECT_EQ(0, screen->getRotationForPlayer(*players[0]));
        EXPECT_EQ(180, screen->getRotationForPlayer(*players[1]));
        // The far dock faces the far edge: it lies above the near one, both in the window.
        const gx::GXRect nearRect = worldRect(nearDock->getRootNode()), farRect = worldRect(farDock->getRootNode());
        EXPECT_GT(farRect.getMidY(), nearRect.getMidY());
        EXPECT_FALSE(covers(nearRect, farRect)) << text(nearRect) << " " << text(farRect);
        EXPECT_FALSE(covers(nearRect, worldRect(screen->getMapContainer())));
        EXPECT_FALSE(covers(farRect, worldRect(screen->getMapContainer())));
        // The menu button turns toward the player whose turn is shown, also once the screen has appeared.
        if (gx::GXNode* menu = screen->getMenuButton(); menu && c.mode != 0) {
            menu->setRotation(90);
            const kvdm::GameState& state = screen->getGame()->getGameState();
            screen->showCurrentPlayer(state.currentPlayer() ? state.currentPlayer()->seat() : 0, state.turn());
            EXPECT_NE(90.0f, menu->getRotation()) << "the menu button no longer follows the turn";
        }
        // Nothing rotates to the current player on a shared table.
        screen->rotateDocksToCurrentPlayer();
        EXPECT_EQ(players[0].get(), nearDock->getPlayer());
        if (c.mode != 0) {
            // On the desktop the bar beside the board stays whatever the shape; a narrow handheld loses it.
            auto* f2f = dynamic_cast<kvapp::GameScreen_F2F*>(screen.get());
            f2f->updateForAspectRatio(4.0f / 3.0f, false);
            EXPECT_NE(nullptr, f2f->getVerticalBarOnMap());
            f2f->updateForAspectRatio(4.0f / 3.0f, true);
            EXPECT_EQ(nullptr, f2f->getVerticalBarOnMap());
        } else {
            auto* small = dynamic_cast<kvapp::GameScreen_F2FSmall*>(screen.get());
            ASSERT_NE(nullptr, small->getActionButtons());
        }
    }
}

// The two-or-three-player and face-to-face screens load their docks' layouts
// and seat them where they belong: a large dock's root straight in the
// contents at z-order 10 (the face-to-face near one at the origin, the far
// one turned at the top; the two-or-three-player one in the bottom right
// corner, 8 points in, clear of the combo drawer that slides in from the
// left edge); an opponent's small dock at the top of its container. The
// board keeps its share of the window beside the docks' column.
TEST_F(GameScreenVariantsTest, EachDockLoadsItsLayoutAtItsPlaceAndTheBoardKeepsItsShare)
{
    enum class Place { Origin, BottomRight, Top };
    struct Seat {
        const char* layout;
        const char* parent;
        Place place;
        int zOrder; // -1: whatever its container gives
        float rotation;
    };
    struct Case {
        int players, gameMode;
        const char* name;
        std::vector<Seat> seats;
    };
    const Case cases[] = {
        {3,
         0,
         "3 players",
         {{"LargePlayerDockController", "contentsNode", Place::BottomRight, 10, 0},
          {"SmallPlayerDockController", "smallController1Container", Place::Top, -1, 0},
          {"SmallPlayerDockController", "smallController2Container", Place::Top, -1, 0}}},
        {2,
         1,
         "face to face",
         {{"LargePlayerDockController", "contentsNode", Place::Origin, 10, 0},
          {"LargePlayerDockControllerWithMenuSpace", "contentsNode", Place::Top, 10, 180}}},
    };
    struct Size {
        int width, height;
        float boardShare;
    };
    // The board as tall as the window but its margins, beside the docks' 268 points: 71.7 % of
    // 1280 x 720, 72.8 % of 1920 x 1080.
    const Size sizes[] = {{1280, 720, 0.716f}, {1920, 1080, 0.727f}};
    for (const Size& size : sizes) {
        resize(size.width, size.height);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            auto screen = show(c.players, 2, c.gameMode);
            ASSERT_TRUE(screen);
            ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == c.seats.size(); }));
            pump(5);
            for (size_t i = 0; i < c.seats.size(); ++i) {
                const Seat& seat = c.seats[i];
                SCOPED_TRACE("dock " + std::to_string(i));
                gx::extension::NodeController* dock = screen->getDocks()[i].get();
                EXPECT_EQ(dock->getLayoutName(), seat.layout);
                gx::GXNode* root = dock->getRootNode();
                gx::GXNode* parent = root->getParent();
                ASSERT_NE(parent, nullptr);
                EXPECT_EQ(parent->getAssignedName(), seat.parent);
                const gx::GXSize room = parent->getContentSize(), own = root->getContentSize();
                const float x = seat.place == Place::BottomRight ? room.width - own.width - 8 : 0;
                const float y = seat.place == Place::Top ? room.height - own.height : 0;
                EXPECT_FLOAT_EQ(root->getPositionX(), x);
                EXPECT_FLOAT_EQ(root->getPositionY(), y);
                if (seat.zOrder >= 0) {
                    EXPECT_EQ(root->getZOrder(), seat.zOrder);
                }
                EXPECT_FLOAT_EQ(root->getRotation(), seat.rotation);
            }
            kvapp::GameMap* map = screen->getMap();
            ASSERT_NE(nullptr, map);
            const gx::GXRect board = worldRect(map->getMapContainer());
            const float share = board.size.width * board.size.height / float(size.width * size.height);
            std::printf("board share %s %dx%d: %.4f\n", c.name, size.width, size.height, share);
            EXPECT_GE(share, size.boardShare) << "the board " << text(board);
        }
    }
}

// The docks' token flights and the rule animations find the face-to-face board as they find the others.
TEST_F(GameScreenVariantsTest, ATokenEnteringTheFaceToFaceBoardPopsUpWhereItLands)
{
    resize(1280, 720);
    for (int mode : {2, 0}) {
        SCOPED_TRACE("display mode " + std::to_string(mode));
        auto screen = show(2, mode, 1);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(mapShows("gameScreen"));
        ASSERT_EQ(2u, screen->getDocks().size());
        kvdm::Game* game = screen->getGame().get();
        const kvdm::Region* region = nullptr;
        const kvdm::Token* token = nullptr;
        for (const kvdm::Region* r : game->getGameBox()->board().regions())
            for (const kvdm::Token* t : game->getGameState().regionTokens(r))
                if (!token) {
                    region = r;
                    token = t;
                }
        ASSERT_TRUE(region && token) << "no token stands on the saved game's board";
        auto* dock = dynamic_cast<kvapp::PlayerDockController*>(screen->getDocks()[0].get());
        ASSERT_NE(nullptr, dock);
        gx::AnimationPtr pop =
            dock->moveTokenAnimation(kvdm::Location::makeNone(), kvdm::Location::makeRegion(region), token);
        ASSERT_TRUE(pop);
        pop->start();
        EXPECT_FALSE(pop->isFinished()) << "nothing popped up on the board";
        EXPECT_TRUE(pumpUntil([&] { return pop->isFinished(); })) << "the token popped up but never settled";
    }
}

TEST_F(GameScreenVariantsTest, TheStandardScreensStayForTheOtherGameModes)
{
    resize(1280, 720);
    for (int gameMode : {0, 2, 3}) {
        auto screen = show(2, 2, gameMode);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(mapShows("gameScreen", "GameScreen_2Or3Players")) << "game mode " << gameMode;
        EXPECT_TRUE(screen->isStandardGameScreen());
    }
}

// A picker that outlived its screen would answer the next game's events
// with the dead screen's queue.
TEST_F(GameScreenVariantsTest, AReplacedScreenTakesItsPickerAlong)
{
    struct Case {
        int mode, width, height;
    };
    for (const Case& c : {Case{2, 1280, 720}, Case{2, 1024, 768}, Case{0, 1280, 720}}) {
        SCOPED_TRACE(std::to_string(c.mode) + ", " + std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        decltype(std::declval<kvapp::PickComboController&>().sharedSentinel()) picker;
        decltype(std::declval<kvapp::GameScreen&>().sharedSentinel()) screenAlive;
        {
            auto screen = show(2, c.mode);
            ASSERT_TRUE(screen);
            auto* standard = dynamic_cast<kvapp::StandardGameScreen*>(screen.get());
            ASSERT_NE(standard, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return standard->getPickComboController() != nullptr; }));
            picker = standard->getPickComboController()->sharedSentinel();
            screenAlive = screen->sharedSentinel();
            pump(30);
        }
        director->replaceScene(gx::GXScene::create());
        ASSERT_TRUE(pumpUntil([&] { return !screenAlive->object; })) << "the screen stays";
        EXPECT_TRUE(pumpUntil([&] { return !picker->object; })) << "its picker stays";
    }
}

TEST_F(GameScreenVariantsTest, TheFaceToFaceMenuButtonOpensTheMenuWhenClicked)
{
    resize(1280, 720);
    auto screen = show(2, 2, 1);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(mapShows("gameScreen", "GameScreen_F2F"));
    gftest::UIRect button;
    ASSERT_TRUE(waitForRect("menuButton", &button));
    // Between the two docks, clear of both and of the board, which keeps the rest of the width.
    const gx::GXRect near = gx::GXUITestMap::windowRect(screen->getDocks()[0]->getRootNode());
    const gx::GXRect far = gx::GXUITestMap::windowRect(screen->getDocks()[1]->getRootNode());
    const gx::GXRect board = gx::GXUITestMap::windowRect(screen->getMap()->getMapContainer());
    const gx::GXRect rect(button.x, button.y, button.w, button.h);
    EXPECT_FALSE(covers(rect, near)) << text(rect) << " " << text(near);
    EXPECT_FALSE(covers(rect, far)) << text(rect) << " " << text(far);
    EXPECT_FALSE(covers(rect, board)) << text(rect) << " " << text(board);
    EXPECT_GT(rect.getMinY(), std::min(near.getMaxY(), far.getMaxY()) - 1) << text(rect);
    EXPECT_LT(rect.getMaxY(), std::max(near.getMinY(), far.getMinY()) + 1) << text(rect);
    xdotool("mousemove --window %1 " + std::to_string(int(button.cx())) + " " + std::to_string(int(button.cy())) +
            " click 1");
    ASSERT_TRUE(pumpUntil([&] {
        auto* menu = dynamic_cast<kvapp::InGameMenuController*>(screen->getMenu());
        return menu && menu->isShown();
    })) << "the menu did not open from the face-to-face screen's button";
}

} // namespace
