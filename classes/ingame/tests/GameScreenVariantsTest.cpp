// The game screen a game gets: its variant by player count and display mode,
// its combo picker by the window's shape (the window resized with xdotool),
// and the stacked docks of five players.
#include "InGameTestSupport.h"

#include "kvingame/GameScreen.h"
#include "kvingame/StackedPlayerController.h"
#include "kvingame/StandardGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXUserDefault.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

namespace {

class GameScreenVariantsTest : public ingametest::SceneTest {
protected:
    std::shared_ptr<kvdm::Game> kvplayGame(int players)
    {
        // The file is named by player count, so a later case with the same count writes over the
        // earlier save.
        const std::string file = saves.file("game-" + std::to_string(players) + ".pbbin");
        // A failed run is noted without ending the helper; the load goes ahead and show() checks
        // what it answers.
        EXPECT_EQ(0,
                  testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(players) +
                                          " --seed 5 --save " + file + " --save-at-turn 2 --stop-after-save --quiet"));
        return kvdm::Game::loadFromFile(file);
    }
    void resize(int width, int height)
    {
        xdotool("windowsize %1 " + std::to_string(width) + " " + std::to_string(height));
        // The tool's return does not mean that the director has the new size yet, so the wait is
        // on the director. Sizes are cut to whole pixels before comparing.
        ASSERT_TRUE(pumpUntil([&] {
            const gx::GXSize size = director->getWinSize();
            return int(size.width) == width && int(size.height) == height;
        })) << "the window did not become "
            << width << "x" << height;
    }
    // Shows the screen made for the game and answers the UI map's class of "gameScreen".
    gx::GXObjectPtr<kvapp::GameScreen> show(int players, int mode)
    {
        // The mode is stored before the screen is made, because it takes part in choosing the
        // variant. Each call sets it again, so none depends on the mode of the case before.
        gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", mode);
        auto game = kvplayGame(players);
        EXPECT_TRUE(game);
        auto screen = kvapp::GameScreen::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        EXPECT_TRUE(screen) << kvapp::StandardGameScreen::lastError();
        if (screen)
            director->replaceScene(screen.get());
        // The answer is empty when no screen was made or it is of another class, so callers assert
        // on it before use.
        return gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(screen.get()));
    }
    bool mapShows(const std::string& name, const std::string& cls = "")
    {
        gftest::UIRect found;
        // An empty class accepts whatever rectangle has the name.
        return waitForRect(name, &found, [&](const gftest::UIRect& r) { return cls.empty() || r.cls == cls; });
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
    // In mode 2 the wide window (1280 by 720, about 1.78 to 1) gets the permanent picker. The 1024
    // by 768 window (1.33 to 1) gets the horizontal one for two or three players and the vertical
    // one for four. Mode 0 gives two players the small screen but leaves four players with the
    // same screen and picker.
    const Case cases[] = {
        {2, 2, 1280, 720, "GameScreen_2Or3Players", "PermanentPickComboController"},
        {2, 2, 1024, 768, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        {2, 0, 1280, 720, "GameScreen_2Or3PlayersSmall", "VerticalPickComboController"},
        {3, 2, 1024, 768, "GameScreen_2Or3Players", "HorizontalPickComboController"},
        {4, 2, 1280, 720, "GameScreen_MoreThan3Players", "PermanentPickComboController"},
        {4, 2, 1024, 768, "GameScreen_MoreThan3Players", "VerticalPickComboController"},
        {4, 0, 1280, 720, "GameScreen_MoreThan3Players", "PermanentPickComboController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, mode " + std::to_string(c.mode) + ", " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        // The window gets its shape before the screen is made, since the picker is chosen by that
        // shape.
        resize(c.width, c.height);
        auto screen = show(c.players, c.mode);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(mapShows("gameScreen", c.screen));
        EXPECT_TRUE(mapShows(c.picker));
        EXPECT_EQ(size_t(c.players), screen->getDocks().size());
        // The whole name is compared, which leaves out the small variant whose name merely begins
        // the same way. With three players both nodes must show; with two, neither may.
        if (std::string(c.screen) == "GameScreen_2Or3Players") {
            EXPECT_EQ(c.players == 3, mapShows("smallController2Container"));
            EXPECT_EQ(c.players == 3, mapShows("controllerSeparator"));
        }
    }
}

TEST_F(GameScreenVariantsTest, FivePlayersStackTheOtherDocksFromZOrderFiveDown)
{
    resize(1024, 768);
    auto screen = show(5, 2);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(mapShows("gameScreen", "GameScreen_MoreThan3Players"));
    // The container of the stacked docks is reached through this class, so the general screen
    // pointer is not enough.
    auto* more = dynamic_cast<kvapp::GameScreen_MoreThan3Players*>(screen.get());
    ASSERT_NE(nullptr, more);
    const auto& docks = screen->getDocks();
    ASSERT_EQ(5u, docks.size());
    EXPECT_NE(nullptr, dynamic_cast<kvapp::StackedPlayerController*>(docks[0].get()));
    float previousY = -1e9f;
    // Dock 0 is left out: only the other four are checked for the container, their order and their
    // spacing.
    for (size_t i = 1; i < docks.size(); ++i) {
        gx::GXNode* node = docks[i]->getRootNode();
        EXPECT_EQ(more->getStackedControllersContainer(), node->getParent());
        // Dock 1 has z-order 5 and dock 4 has 2, so an earlier dock is drawn over a later one
        // where they overlap.
        EXPECT_EQ(int(6 - i), node->getZOrder()) << "dock " << i;
        // The next player in turn order is the lowest; a gap never goes below -5.
        if (i > 1) {
            // The rise from one dock to the next is at least the lower one's height less 5. Above
            // a dock 100 high at y 0, the next must be at 94.99 or higher; the 0.01 allows for
            // float rounding.
            EXPECT_GE(node->getPositionY() - previousY,
                      -5.0f + docks[i - 1]->getRootNode()->getContentSize().height - 0.01f);
        }
        previousY = node->getPositionY();
    }
}

} // namespace
