// How the docks stack a player's combos in their containers: the large dock
// hangs its stack from the container's top on one column, the stacked dock
// centres its stack, each combo on its own width. Combos of a real game
// (kvplay's save), given sizes of their own.
#include "InGameTestSupport.h"

#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/docks/StackedPlayerController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"

#include <string>
#include <vector>

namespace {

using namespace gx;
using namespace kvapp;

class DockComboStackTest : public ingametest::SceneTest {
protected:
    void TearDown() override
    {
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        ingametest::SceneTest::TearDown();
    }
    // A combo of the game that is not in decline (a declined one is drawn smaller in some docks).
    const kvdm::RacePowerCombo* activeCombo() const
    {
        for (const auto& player : game->getGameState().players())
            for (const auto& combo : player->liveCombos())
                if (!combo->isInDecline())
                    return combo.get();
        return nullptr;
    }
    std::shared_ptr<kvdm::Game> game;
    GameScreen::ScreenPtr screen;
    std::string savePath;
};

TEST_F(DockComboStackTest, TheLargeDockHangsItsStackFromTheTopOnOneColumnTheStackedDockCentresIt)
{
    showKvplayTurnTwo(game, screen, savePath);
    ASSERT_FALSE(HasFatalFailure());
    const kvdm::RacePowerCombo* combo = activeCombo();
    ASSERT_NE(combo, nullptr);

    // Combos 100 points high, in order; the large dock's newest (200 x 100) goes alone
    // into its own container of the same size. The stacks' scale, and each combo's
    // left and top edge in its container.
    struct Stack {
        float scale;
        std::vector<float> lefts, tops;
    };
    struct Case {
        bool large;
        GXSize container;
        std::vector<float> widths;
        Stack older, newest;
    };
    const Case cases[] = {
        // Three 200 wide in 100 x 100: half size, 15 points apart, the first at the top.
        {true, {100, 100}, {200, 200, 200}, {0.5f, {0, 0, 0}, {100, 85, 70}}, {0.5f, {0}, {100}}},
        // Narrowing combos in a tall container: hung from its top, one left edge for all.
        {true, {100, 300}, {200, 160, 120}, {0.5f, {0, 0, 0}, {300, 285, 270}}, {0.5f, {0}, {300}}},
        // A container larger than the stack never enlarges it; the column is centred on the widest.
        {true, {400, 400}, {200, 160, 120}, {1.0f, {100, 100, 100}, {400, 370, 340}}, {1.0f, {100}, {400}}},
        // The stacked dock centres its stack, each combo on its own width.
        {false, {100, 100}, {200, 200, 200}, {0.5f, {0, 0, 0}, {90, 75, 60}}, {}},
        {false, {100, 300}, {200, 160, 120}, {0.5f, {0, 10, 20}, {190, 175, 160}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.large ? "large" : "stacked") + " dock, " + std::to_string(c.widths.size()) +
                     " combos in " + std::to_string(int(c.container.width)) + " x " +
                     std::to_string(int(c.container.height)) + ", the first " + std::to_string(int(c.widths[0])) +
                     " wide");
        GXObjectPtr<LargePlayerDockController> large;
        GXObjectPtr<StackedPlayerController> stacked;
        PlayerDockController* dock = nullptr;
        GXNode* container = nullptr;
        GXNode* newestContainer = nullptr;
        if (c.large) {
            large = LargePlayerDockController::create(false);
            dock = large.get();
            container = large->getNotSelectedCombosContainer();
            newestContainer = large->getSelectedCombosContainer();
            ASSERT_NE(newestContainer, nullptr);
            newestContainer->setContentSize(c.container);
        } else {
            stacked = StackedPlayerController::create(false);
            dock = stacked.get();
            container = stacked->getDrawer();
        }
        ASSERT_NE(container, nullptr);
        container->setContentSize(c.container);
        std::vector<GXObjectPtr<RacePowerComboLayer>> layers;
        std::vector<float> widths = c.widths;
        if (c.large)
            widths.push_back(200);
        for (float width : widths) {
            auto layer = RacePowerComboLayer::create(combo);
            ASSERT_TRUE(layer);
            layer->setContentSize(GXSize(width, 100));
            dock->addComboLayer(layer);
            layers.push_back(layer);
        }
        dock->layoutComboLayers();
        const auto expectStack = [](const std::vector<RacePowerComboLayer*>& stack, GXNode* parent,
                                    const Stack& expected) {
            ASSERT_EQ(stack.size(), expected.lefts.size());
            for (size_t i = 0; i < stack.size(); ++i) {
                SCOPED_TRACE("combo " + std::to_string(i));
                EXPECT_EQ(stack[i]->getParent(), parent);
                EXPECT_NEAR(stack[i]->getScale(), expected.scale, 0.001f);
                const GXRect box = stack[i]->boundingBox();
                EXPECT_NEAR(box.getMinX(), expected.lefts[i], 0.01f);
                EXPECT_NEAR(box.getMaxY(), expected.tops[i], 0.01f);
            }
        };
        std::vector<RacePowerComboLayer*> older;
        for (size_t i = 0; i < c.widths.size(); ++i)
            older.push_back(layers[i].get());
        expectStack(older, container, c.older);
        if (c.large)
            expectStack({layers.back().get()}, newestContainer, c.newest);
    }
}

} // namespace
