// The stacks of a hand on a real game screen: a new game of two persons
// and a computer player, at the first person's conquests. A person's stack
// that cannot be used now is drawn faded, as one picture (no token shows
// through the one above it: the screenshot's pixel is halfway between the
// stack drawn whole and the dock behind it); the computer player's never
// fade. The stacks take the scale of the hand (the local player's in display
// mode 0 full, every other 0.7) and stay inside their container; a stack
// dragged whole, and one flying back into the hand, take theirs.
#include "InGameTestSupport.h"

#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/map/MapGameScreen.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/Token.h"
#include "kvdm/Tokens.h"

#include "gx/GXUserDefault.h"

#include "testsupport/NewGame.h"
#include "testsupport/Processes.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gx;
using namespace kvapp;

namespace {

class HandStacksTest : public ingametest::GameOnMapSceneTest {
protected:
    void TearDown() override
    {
        GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 2);
        ingametest::GameOnMapSceneTest::TearDown();
    }
    bool atRest()
    {
        auto* map = dynamic_cast<MapGameScreen*>(screen.get());
        return map && map->isAtRest();
    }
    // Seats 0 and 1 are persons, seat 2 a computer player: until a person
    // conquers, at rest (the offered combo taken, the computer player hurried).
    void startConquests()
    {
        game = testsupport::newGame({0, 0, 1}, 4, "Seat");
        ASSERT_NE(showOnStandardScreen(game, screen), nullptr);
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (!game->isLocalPlayerTurn() && !screen->isHurrying())
                    screen->skipAnimations();
                if (!atRest())
                    return false;
                kvdm::GameState& state = game->getGameState();
                if (game->isLocalPlayerTurn() && state.playerState() == kvdm::EPlayerState::PickCombo) {
                    game->pickCombo(*state.pile().front(), true);
                    return false;
                }
                return game->isLocalPlayerTurn() && state.isInConquestPhase();
            },
            std::chrono::seconds(180)))
            << "no person came to conquer";
        kvdm::GameState& state = game->getGameState();
        acting = state.currentPlayer();
        other = state.player(acting->seat() == 0 ? 1 : 0);
        computer = state.player(2);
        ASSERT_TRUE(game->isLocalPlayer(*other));
        ASSERT_FALSE(game->isLocalPlayer(*computer));
        // A race in the box (no one plays it): three of its tokens go to each hand.
        game->getGameBox()->tokens().anyTypeGroup([&](const std::string& type, const kvdm::Tokens::List& group) {
            if (group.size() < 9 || !group.front()->isRaceToken() ||
                state.tokenLocation(group.front()).kind() != kvdm::Location::None)
                return false;
            foreign = type;
            size_t next = 0;
            for (kvdm::Player* player : {acting, other, computer})
                for (int i = 0; i < 3; ++i)
                    state.moveToken(group[next++], kvdm::Location::makePlayerHand(player));
            return true;
        });
        ASSERT_FALSE(foreign.empty()) << "no race left in the box";
        for (kvdm::Player* player : {acting, other, computer})
            ASSERT_TRUE(refresh(player));
    }
    PlayerDockController* dock(kvdm::Player* player) { return PlayerDockController::dockOf(*screen, *player); }
    bool refresh(kvdm::Player* player)
    {
        PlayerDockController* shown = dock(player);
        if (!shown)
            return false;
        shown->refreshTokenLayers(player->handTokens());
        return true;
    }
    // The mean colour of 5 x 5 pixels around a point of the scene.
    static std::array<int, 3> meanAround(const std::string& shot, const GXPoint& at)
    {
        std::string colour;
        testsupport::runCommand("convert " + shot + " -crop 5x5+" + std::to_string(int(at.x) - 2) + "+" +
                                    std::to_string(int(768 - at.y) - 2) + " -scale 1x1! -depth 8 -format " +
                                    "'%[pixel:p{0,0}]' info:",
                                &colour);
        return rgbOf(colour);
    }

    kvdm::Player* acting = nullptr;
    kvdm::Player* other = nullptr;
    kvdm::Player* computer = nullptr;
    std::string foreign; // a race no one plays, some of its tokens in each hand
};

TEST_F(HandStacksTest, APersonsStacksThatCannotBeUsedNowFadeAsOnePicture)
{
    startConquests();
    if (HasFatalFailure())
        return;
    const std::string race = acting->liveComboNotInDecline()->raceTokenType();
    struct Case {
        const char* what;
        kvdm::Player* player;
        std::string type;
        unsigned char opacity;
    };
    const Case cases[] = {
        {"the acting person's race", acting, race, 255},
        {"a stack the acting person cannot use", acting, foreign, 128},
        {"the other person's, in the acting one's turn", other, foreign, 128},
        {"the computer player's", computer, foreign, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TokenGroupLayer* stack = dock(c.player)->getHandLayer(c.type);
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->getGroupOpacity(), c.opacity);
    }

    // The faded stack as the screen draws it, whole, and not at all.
    TokenGroupLayer* faded = dock(acting)->getHandLayer(foreign);
    ASSERT_GE(faded->count(), 3u);
    GXSprite* top = faded->getTopPicture();
    ASSERT_NE(top, nullptr);
    const GXPoint at = top->getParent()->convertToWorldSpace(top->getPosition());
    const auto shown = meanAround(screenshot(), at);
    faded->setGroupOpacity(255);
    const auto whole = meanAround(screenshot(), at);
    faded->setVisible(false);
    const auto behind = meanAround(screenshot(), at);
    // Each token faded on its own: the ones below show through the top one.
    faded->setVisible(true);
    faded->setDrawnAsOnePicture(false);
    faded->setGroupOpacity(128);
    const auto seeThrough = meanAround(screenshot(), at);
    int apart = 0;
    for (size_t i = 0; i < 3; ++i) {
        const int halfway = (whole[i] + behind[i]) / 2;
        EXPECT_NEAR(shown[i], halfway, 6)
            << "channel " << i << ": drawn " << shown[i] << ", whole " << whole[i] << ", behind " << behind[i];
        apart = std::max(apart, std::abs(seeThrough[i] - halfway));
    }
    EXPECT_GT(apart, 10) << "the stack's tokens faded one by one look the same: the check sees nothing";
}

TEST_F(HandStacksTest, StacksTakeTheHandsScaleInsideTheirContainerAndTheirsWhenDraggedOrFlown)
{
    startConquests();
    if (HasFatalFailure())
        return;
    struct Case {
        const char* what;
        kvdm::Player* player;
        int displayMode;
        float hand, dragged;
    };
    const Case cases[] = {
        {"local, display mode 0", acting, 0, 1.0f, 1.5f},
        {"local, display mode 2", acting, 2, 0.7f, 1.0f},
        {"remote, display mode 0", computer, 0, 0.7f, 1.0f},
        {"remote, display mode 2", computer, 2, 0.7f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", c.displayMode);
        PlayerDockController* shown = dock(c.player);
        shown->refreshTokenLayers(c.player->handTokens());
        const float room = shown->getTokensContainer()->getContentSize().height;
        for (TokenGroupLayer* stack : shown->handStacks()) {
            EXPECT_FLOAT_EQ(stack->getScale(), c.hand) << stack->getTypeName();
            EXPECT_LE(stack->getTokenSize().height * stack->getScale(), room + 0.5f)
                << stack->getTypeName() << " is drawn past its container";
        }
        // Dragged whole while no tokens are lifted.
        TokenGroupLayer* stack = shown->getHandLayer(foreign);
        ASSERT_NE(stack, nullptr);
        stack->setWholeStack(true);
        shown->showLiftedTokens(stack, {});
        EXPECT_FLOAT_EQ(stack->getScale(), c.dragged);
        stack->setWholeStack(false);
        // A copy of it flies into the hand.
        GXObjectPtr<TokenGroupLayer> flying(stack->copy());
        flying->setScale(1.25f);
        screen->getOverlayNode()->addChild(flying.get());
        AnimationPtr flight = shown->makeTokenGroupLayerAnimation(flying.get(), true, 0.05f);
        ASSERT_TRUE(flight);
        flight->start();
        ASSERT_TRUE(pumpUntil([&] { return flight->isFinished(); }));
        EXPECT_FLOAT_EQ(flying->getScale(), c.hand) << "the flight lands at another scale";
    }
}

} // namespace
