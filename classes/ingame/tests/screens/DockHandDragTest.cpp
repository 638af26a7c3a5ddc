// The local player's hand in the dock of a real game screen: a kvplay save
// at the start of seat 0's second turn. Stacks dragged from the hand onto
// the map (by the manager's touch calls and by xdotool at the UI map's
// rectangles) conquer as the rules say (the save decoded by protoc), the
// hand count drops as soon as the tokens leave, refused drops change
// nothing; token flights, the split of a dragged hand stack and the combo
// drop target.
#include "InGameTestSupport.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/pickers/AssignedTokensOnComboDropTarget.h"
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/StandardGameScreen.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "kvapp/GXWebView.h"

#include "gx/GXTouchDispatcher.h"

#include "testsupport/DecodedSave.h"
#include "testsupport/Processes.h"

#include <optional>
#include <regex>
#include <set>
#include <sstream>

using namespace gx;
using namespace kvapp;
using DropResult = TokenGroupLayerManager::DropResult;

namespace {

// A drag from the hand that the rules allow (or refuse) onto a region.
struct HandDrag {
    std::string type;
    // Stays null unless findDrag fills it; both places that build a HandDrag there set type and
    // region together.
    const kvdm::Region* region = nullptr;
    // Filled for an attack and left empty for a refused drop, so a test may subtract its size from
    // the hand count only after advanceToDrag(true).
    std::vector<int> taken; // ids of the tokens the attack takes
};

// Fixture around one running game. A test calls startGame first, since every helper reads the
// pointers it sets, then advanceToDrag to get a stack and a region that suit the moment. Two views
// of the hand are kept apart: handCount reads the layers drawn in the dock, rulesHandCount the
// player's tokens in the game state. They differ while a drag or a drop is under way and must
// agree again after settled().
class DockHandDragTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        TokenGroupLayer::setDesktopPointerMode(true);
    }
    void TearDown() override
    {
        // The screen lets go of the game while both still exist; the reference to the screen is
        // dropped after that. It is null when startGame stopped before the cast.
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        // The mode is set through a static call, so it would outlast this fixture and reach the
        // next test in the process. It is undone before the base class tears down, the reverse of
        // SetUp.
        TokenGroupLayer::setDesktopPointerMode(false);
        ingametest::SceneTest::TearDown();
    }

    void startGame()
    {
        kvapp::GameScreen::ScreenPtr shown;
        showKvplayTurnTwo(game, shown, savePath);
        // A fatal assertion leaves just the function it stands in, so a failure inside
        // showKvplayTurnTwo would otherwise run on into the cast with nothing shown.
        if (HasFatalFailure())
            return;
        screen = GXObjectPtr<StandardGameScreen>(dynamic_cast<StandardGameScreen*>(shown.get()));
        ASSERT_TRUE(screen);
        // Runs before manager is set, which manager_dragging allows for. The player and the dock
        // are looked up after the resumed game has come to rest.
        ASSERT_TRUE(settled());
        player = game->getGameState().player(0);
        dock = screen->getPlayerDockController(*player);
        ASSERT_NE(dock, nullptr) << "the docks follow the players of the resumed game's state";
        manager = screen->getTokenGroupLayerManager();
        ASSERT_NE(manager, nullptr);
    }
    // The rules answered everything and the screen has shown it.
    bool settled()
    {
        // No single condition is enough: the rules may have an empty queue while the screen still
        // plays what they answered, and an animation may be over while others wait behind it. A
        // stack still held by the manager also counts as unrest.
        return pumpUntil(
            [&] {
                return game->queuedEventCount() == 0 && game->isReadyForAction() &&
                       !screen->getAnimationQueue()->getCurrentAnimation() &&
                       screen->getAnimationQueue()->pendingCount() == 0 && !manager_dragging();
            },
            std::chrono::seconds(60));
    }
    // A null manager counts as no drag, because startGame waits on settled() before it has one.
    bool manager_dragging() { return manager && manager->getDraggedLayer(); }

    // A hand stack and a region where dropping it attacks without a die (or, legal false, does nothing).
    std::optional<HandDrag> findDrag(bool legal)
    {
        std::optional<HandDrag> found;
        // The walk ends at the first group for which the callback returns true, so the first
        // fitting stack and region are taken. A stack that has no layer in the dock or cannot be
        // dragged returns false and passes the search on to the next type.
        player->handTokens().anyTypeGroup([&](const std::string& type, const std::vector<const kvdm::Token*>& group) {
            TokenGroupLayer* layer = dock->getHandLayer(type);
            if (!layer || !manager->canDrag(layer))
                return false;
            const kvdm::Token* token = group.back();
            for (const kvdm::Region* region : game->getGameBox()->board().regions()) {
                const bool attack = kvapp::attacksNow(*game, token, region);
                // A redeployment is looked for just where no attack is possible. A region counts
                // as refused when both are false; testing the attack alone would pick regions
                // where the drop moves the token instead.
                const bool move = !attack && game->canRedeployToken(token, kvdm::Location::makeRegion(region));
                if (legal && attack) {
                    kvdm::AttackPlan plan = game->getGameState().attackPlan(token, region);
                    // Missing strength would bring in the die and leave the result open. Plans of
                    // fewer than two tokens are passed over because nothing would be lifted beside
                    // a single dragged token: a plan of 3 with 1 dragged lifts 2, a plan of 1
                    // lifts none.
                    if (!plan || plan->missing > 0 || plan->tokens.size() < 2)
                        continue;
                    HandDrag drag{type, region, {}};
                    // Ids are copied instead of token pointers, so the list does not depend on the
                    // tokens once the attack has been played.
                    for (const kvdm::Token* t : plan->tokens)
                        drag.taken.push_back(t->id());
                    found = drag;
                    return true;
                }
                if (!legal && !attack && !move) {
                    found = HandDrag{type, region, {}};
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Seat 0 gets through its first phases until a drag of that kind exists.
    std::optional<HandDrag> advanceToDrag(bool legal)
    {
        // At most four states are searched, the present one first. The search gives up early when
        // the state cannot be finished or the turn has passed to another seat, as the hand would
        // then no longer be the one to drag from.
        for (int step = 0; step < 4; ++step) {
            if (auto drag = findDrag(legal))
                return drag;
            if (!game->canFinishCurrentState() || game->getGameState().currentPlayer() != player)
                return std::nullopt;
            game->finishCurrentState();
            // Finishing a state sets off events and animations; findDrag reads both the rules and
            // the dock's layers, so it must not look before they are done.
            if (!settled())
                return std::nullopt;
        }
        return std::nullopt;
    }
    GXPoint regionPoint(const kvdm::Region* region)
    {
        GameMap* map = screen->getMap();
        // The highlight position is given in the token node's own space. The manager's touch calls
        // and windowPixel both work from world coordinates, hence the conversion.
        return map->getTokenNode()->convertToWorldSpace(map->getHighlightPosition(region));
    }
    static std::pair<int, int> windowPixel(const GXPoint& world)
    {
        // World y grows upwards and window y downwards, in a window 768 high. Adding a half before
        // the cut to int rounds to the nearest pixel: world (100.9, 700) becomes (101, 68).
        return {int(world.x + 0.5f), int(768 - world.y + 0.5f)};
    }
    size_t handCount(const std::string& type)
    {
        // The dock has no layer for a type once its whole stack has been dragged away, which
        // counts as zero here.
        TokenGroupLayer* layer = dock->getHandLayer(type);
        return layer ? layer->count() : 0;
    }
    size_t rulesHandCount(const std::string& type) { return player->handTokens().ofType(type).size(); }
    // The one-argument name hides the base class's function of the same name, so the call has to
    // be qualified.
    std::string decodedSave(const std::string& name) { return SceneTest::decodedSave(*game, name); }
    void xdotoolDrag(std::pair<int, int> from, std::pair<int, int> to)
    {
        // In xdotool's chained commands %1 names the first window of its window stack, so the
        // coordinates are relative to that window. The pauses give the program time to take in the
        // press before the pointer moves.
        std::string steps = "mousemove --window %1 " + std::to_string(from.first) + " " + std::to_string(from.second) +
                            " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 8; ++i) {
            // Multiplying before dividing makes the eighth step land exactly on the target. From
            // 100 to 105 the steps give 100, 101, 101, 102, 103, 103, 104, 105; dividing first
            // would give 0 each time and never move.
            const int x = from.first + (to.first - from.first) * i / 8;
            const int y = from.second + (to.second - from.second) * i / 8;
            steps += " mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1";
        }
        steps += " sleep 0.3 mouseup 1";
        xdotool(steps);
    }
    gftest::UIRect handRect(const std::string& type)
    {
        // A function that returns a value cannot use ASSERT, so a failed wait is recorded and the
        // rectangle is returned as it is; the drag that follows then starts from a meaningless
        // point.
        gftest::UIRect rect;
        // A stack layer has no size of its own: its origin is the token's centre.
        EXPECT_TRUE(waitForRect("handTokens_" + type, &rect));
        return rect;
    }

    std::shared_ptr<kvdm::Game> game;
    GXObjectPtr<StandardGameScreen> screen;
    // This pointer and the two below are borrowed from game and screen by startGame. They are null
    // before it, and the fixture never deletes them.
    kvdm::Player* player = nullptr;
    PlayerDockController* dock = nullptr;
    TokenGroupLayerManager* manager = nullptr;
    std::string savePath;
};

// Drives the manager's three touch calls directly, so the counts can be read between them with no
// frame in between. With 6 in hand, an attack taking 3 and 1 token dragged, the hand shows 3 over
// the region with 2 lifted, 5 once the drag leaves it, and 3 from the drop on.
TEST_F(DockHandDragTest, AConquestFromTheHandLiftsWhatItTakesAndTheCountDropsAtTheDrop)
{
    startGame();
    const auto drag = advanceToDrag(true);
    ASSERT_TRUE(drag) << "no attack from the hand in seat 0's turn";
    const size_t before = rulesHandCount(drag->type);
    ASSERT_EQ(handCount(drag->type), before);
    TokenGroupLayer* layer = dock->getHandLayer(drag->type);
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, layer->getWorldPosition()));
    manager->tokenGroupLayerDragMoved(layer, regionPoint(drag->region));
    ASSERT_EQ(manager->getHoveredRegion(), drag->region);
    // Over the region: the hand shows what stays, the rest is lifted above it.
    const size_t taken = drag->taken.size();
    EXPECT_EQ(handCount(drag->type), before - taken);
    TokenGroupLayer* lifted = dock->getLiftedLayer(drag->type);
    ASSERT_NE(lifted, nullptr);
    // Dragged and lifted tokens together make up the attack, however many of them the pointer
    // itself carries.
    EXPECT_EQ(lifted->count() + manager->getDraggedLayer()->count(), taken);
    EXPECT_EQ(lifted->getParent(), dock->getHandLayer(drag->type)) << "lifted above the hand stack";
    screenshot(); // the lifted tokens, for a look (KV_TEST_SHOT_DIR)
    // Back over nothing: the lifted tokens go back to the hand.
    manager->tokenGroupLayerDragMoved(layer, GXPoint(2, 2));
    EXPECT_EQ(dock->getLiftedLayerCount(), 0u);
    EXPECT_EQ(handCount(drag->type), before - manager->getDraggedLayer()->count());

    // The last move was to an empty spot, so the end of the drag has to find the region from its
    // own point and take the tokens out of the hand again.
    manager->tokenGroupLayerDragEnded(layer, regionPoint(drag->region));
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Attack);
    // Read before settled(), so it shows that the dock does not wait for the rules; the rules' own
    // count is compared after they have answered.
    EXPECT_EQ(handCount(drag->type), before - taken) << "the count drops as soon as the tokens leave";
    ASSERT_TRUE(settled());
    EXPECT_EQ(rulesHandCount(drag->type), before - taken);
    EXPECT_EQ(handCount(drag->type), before - taken);
    EXPECT_EQ(dock->getLiftedLayerCount(), 0u);
}

TEST_F(DockHandDragTest, XdotoolDragFromTheHandConquersAndTheSaveShowsTheRegionHeld)
{
    startGame();
    const auto drag = advanceToDrag(true);
    ASSERT_TRUE(drag) << "no attack from the hand in seat 0's turn";
    const size_t before = rulesHandCount(drag->type);
    // Taken before the drag, because afterwards the hand no longer holds the tokens that went to
    // the region and their race could not be compared.
    const std::multiset<int> handTypesBefore = testsupport::handTokenTypes(decodedSave("before"), 0);
    const auto target = windowPixel(regionPoint(drag->region));
    const std::string emptyShot = screenshot();
    const auto from = handRect(drag->type);
    xdotoolDrag({int(from.cx()), int(from.cy())}, target);
    // The pointer events come from another process and are handled while frames are pumped. The
    // result stays None until the manager has dealt with the release.
    ASSERT_TRUE(pumpUntil([&] { return manager->getLastDropResult() != DropResult::None; }));
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Attack);
    ASSERT_TRUE(settled());
    const size_t taken = drag->taken.size();
    EXPECT_EQ(handCount(drag->type), before - taken);
    EXPECT_EQ(rulesHandCount(drag->type), before - taken);
    // A token is drawn where the stack was dropped.
    const std::string shot = screenshot();
    const GXPoint at = regionPoint(drag->region);
    // The same point is read in the shot from before the drag and in the one after it, so a change
    // there comes from what the drop put on the map.
    EXPECT_NE(probe(emptyShot, at.x, at.y), probe(shot, at.x, at.y)) << "nothing drawn at the drop point";

    // The finish clicks that end the turn.
    auto* large = dynamic_cast<LargePlayerDockController*>(dock);
    ASSERT_NE(large, nullptr) << "a three-player screen shows seat 0 in a large dock";
    ActionButtonsController* buttons = large->getActionButtons();
    ASSERT_NE(buttons, nullptr);
    for (int click = 0; click < 6 && game->getGameState().currentPlayer() == player; ++click) {
        ASSERT_TRUE(pumpUntil([&] { return buttons->getFinishButton()->isEnabled(); }, std::chrono::seconds(60)));
        // Remembered so that one click is seen to have worked before the next is sent. The seat is
        // compared as well, since the next player may start in an equal state.
        const auto stateBefore = game->getGameState().playerState();
        const GXRect box = GXUITestMap::windowRect(buttons->getFinishButton());
        xdotool("mousemove --window %1 " + std::to_string(int(box.getMidX())) + " " +
                std::to_string(int(box.getMidY())) + " click 1");
        ASSERT_TRUE(pumpUntil(
            [&] {
                return game->getGameState().playerState() != stateBefore ||
                       game->getGameState().currentPlayer() != player;
            },
            std::chrono::seconds(60)))
            << "click " << click << " changed nothing";
        // The next seat's hand-over box holds the screen's queue: only the rules are waited for.
        ASSERT_TRUE(pumpUntil([&] { return game->queuedEventCount() == 0 && game->isReadyForAction(); },
                              std::chrono::seconds(60)));
    }
    EXPECT_NE(game->getGameState().currentPlayer(), player) << "the finish clicks did not end the turn";
    // The region holds the dragged count of the race whose tokens seat 0 had in hand.
    const auto regions = testsupport::regionTokenTypes(decodedSave("after"));
    ASSERT_TRUE(regions.count(drag->region->index()));
    const std::multiset<int>& held = regions.at(drag->region->index());
    EXPECT_EQ(held.size(), taken);
    ASSERT_FALSE(held.empty());
    // All tokens are of one type when the first type's count equals the size: {7, 7, 7} gives 3 of
    // 3, {7, 7, 9} gives 2 of 3. The check for an empty set above keeps begin() valid.
    EXPECT_EQ(held.count(*held.begin()), held.size()) << "one race only";
    EXPECT_GT(handTypesBefore.count(*held.begin()), 0u) << "the race of seat 0's hand";
    // The save shows token types but not whose they are; the owner is read from the live state.
    const kvdm::RacePowerCombo* holder = game->getGameState().occupyingCombo(drag->region);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->player(), player);
}

TEST_F(DockHandDragTest, ADropTheRulesRefuseReturnsTheStackAndChangesNothing)
{
    startGame();
    const auto drag = advanceToDrag(false);
    ASSERT_TRUE(drag) << "no refused drop from the hand";
    const std::string before = decodedSave("before");
    const size_t count = handCount(drag->type);
    const auto from = handRect(drag->type);
    xdotoolDrag({int(from.cx()), int(from.cy())}, windowPixel(regionPoint(drag->region)));
    ASSERT_TRUE(pumpUntil([&] { return manager->getLastDropResult() != DropResult::None; }));
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Returned);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pumpUntil([&] { return handCount(drag->type) == count; })) << "the stack comes back whole";
    EXPECT_EQ(dock->getLiftedLayerCount(), 0u);
    // The whole decoded save is compared, so a change anywhere in the saved game would show, not
    // just one in the hand or on the region.
    EXPECT_EQ(decodedSave("after"), before);
}

// Over a region the attack takes more of the stack's tokens: with one token
// dragged, the others are lifted at the middle of the hand stack's top edge;
// with the stack dragged whole, at its centre. Either lift runs under the
// stacks' action tag.
TEST_F(DockHandDragTest, TokensAnAttackWouldTakeAreLiftedWhereTheirStackIs)
{
    startGame();
    const auto drag = advanceToDrag(true);
    ASSERT_TRUE(drag) << "no attack from the hand in seat 0's turn";
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the stack dragged whole" : "one token dragged");
        // Fetched anew in each pass, because after a drop the hand may show its stack in a
        // different layer.
        TokenGroupLayer* layer = dock->getHandLayer(drag->type);
        ASSERT_NE(layer, nullptr);
        // With 5 in hand, 3 taken and 1 dragged, 2 are lifted and 2 stay to carry them. Without a
        // remainder there would be no hand stack for the lifted layer to hang on.
        ASSERT_GT(layer->count(), drag->taken.size()) << "the attack takes the whole stack";
        layer->setWholeStack(whole);
        ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, layer->getWorldPosition()));
        TokenGroupLayer* dragged = manager->getDraggedLayer();
        ASSERT_NE(dragged, nullptr);
        manager->tokenGroupLayerDragMoved(layer, regionPoint(drag->region));
        ASSERT_EQ(manager->getHoveredRegion(), drag->region);
        TokenGroupLayer* lifted = dock->getLiftedLayer(drag->type);
        ASSERT_NE(lifted, nullptr);
        TokenGroupLayer* base = whole ? dragged : dock->getHandLayer(drag->type);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(lifted->getParent(), base);
        EXPECT_FLOAT_EQ(lifted->getPosition().x, 0);
        // A stack's origin is its token's centre, so half the height up is the middle of the top
        // edge: a token 60 high gives y 30. On the dragged stack the lifted layer shares the
        // centre.
        EXPECT_FLOAT_EQ(lifted->getPosition().y, whole ? 0 : base->getTokenSize().height / 2);
        // No frame is pumped between the move and this line, so the action has had no time to
        // finish and must still be found.
        EXPECT_NE(lifted->getActionByTag(TokenGroupLayer::kActionTag), nullptr) << "the lift runs under another tag";
        // Let go over nothing: the tokens go back to the hand.
        manager->tokenGroupLayerDragEnded(layer, GXPoint(2, 2));
        ASSERT_TRUE(settled());
        EXPECT_EQ(dock->getLiftedLayerCount(), 0u);
    }
}

// The die the rules hold stands on the stack asked for; else on the stack
// being dragged; else on the hand's stack of the race. It goes once the
// rules hold no die.
TEST_F(DockHandDragTest, TheDieStandsOnTheStackAskedForElseTheDraggedOneElseTheRaces)
{
    startGame();
    ASSERT_TRUE(advanceToDrag(true)) << "no attack from the hand in seat 0's turn";
    kvdm::GameState& state = game->getGameState();
    ASSERT_NE(state.activeCombo(), nullptr);
    const std::string race = state.activeCombo()->raceTokenType();
    TokenGroupLayer* stack = dock->getHandLayer(race);
    ASSERT_NE(stack, nullptr);
    ASSERT_GT(stack->count(), 1u) << "one token dragged leaves none in the hand";
    // Gives the layer the die hangs on, or null when the dock shows none, so each check below
    // compares one pointer.
    auto dieOn = [&]() -> GXNode* {
        return dock->getBonusIndicator() ? dock->getBonusIndicator()->getParent() : nullptr;
    };
    // The value is written straight into the state, without a roll, and the dock shows it when
    // updateBonusIndicator is called.
    state.setDieValue(2);
    dock->updateBonusIndicator(nullptr);
    EXPECT_EQ(dieOn(), stack) << "without a drag: not on the race's stack";
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(stack, stack->getWorldPosition()));
    TokenGroupLayer* dragged = manager->getDraggedLayer();
    // Looked up again after the drag began: the hand's layer must now be the one with the
    // remaining tokens, different from the dragged layer, or the next two checks could not tell
    // them apart.
    TokenGroupLayer* rest = dock->getHandLayer(race);
    ASSERT_TRUE(dragged && rest && dragged != rest);
    dock->updateBonusIndicator(nullptr);
    EXPECT_EQ(dieOn(), dragged) << "a drag under way: not on the dragged stack";
    dock->updateBonusIndicator(rest);
    EXPECT_EQ(dieOn(), rest) << "not on the stack asked for";
    manager->tokenGroupLayerDragEnded(dragged, GXPoint(2, 2));
    ASSERT_TRUE(settled());
    state.setDieValue(4);
    dock->updateBonusIndicator(nullptr);
    EXPECT_EQ(dock->getBonusIndicator(), nullptr) << "a die stays without one";
}

TEST_F(DockHandDragTest, DetachingADraggedHandStackLeavesTheRestInTheHand)
{
    startGame();
    std::string type;
    size_t count = 0;
    player->handTokens().anyTypeGroup([&](const std::string& t, const std::vector<const kvdm::Token*>& group) {
        // Both variables are overwritten for each group visited and keep the values of the one
        // that ends the walk. If no group has two tokens, the last count is at most 1 and the
        // assertion below stops the test.
        type = t;
        count = group.size();
        return group.size() > 1;
    });
    ASSERT_GT(count, 1u) << "no hand stack of two or more";
    struct Case {
        size_t count;
        bool restStays;
    };
    // One token and the whole stack are the two ends of the split: with 4 in hand, taking 1 leaves
    // a layer of 3, taking 4 leaves none and the hand forgets the type.
    for (const Case& c : {Case{1, true}, Case{count, false}}) {
        SCOPED_TRACE(c.count);
        // Detaching changes the layers but not the player's tokens, so the hand is drawn afresh
        // from the rules before each case.
        dock->refreshTokenLayers(player->handTokens());
        TokenGroupLayer* layer = dock->getHandLayer(type);
        ASSERT_NE(layer, nullptr);
        // Detaching takes the layer out of its parent, which may have held the last reference;
        // this one keeps it alive for the checks that follow.
        GXObjectPtr<TokenGroupLayer> keep(layer);
        TokenGroupLayer* rest = dock->detachDraggedTokens(layer, c.count);
        EXPECT_EQ(layer->count(), c.count);
        EXPECT_EQ(layer->getParent(), nullptr);
        EXPECT_EQ(rest != nullptr, c.restStays);
        EXPECT_EQ(dock->getHandLayer(type), rest);
        if (rest) {
            EXPECT_EQ(rest->count(), count - c.count);
            EXPECT_EQ(rest->getParent(), dock->getTokensContainer());
        }
    }
    // A layer that is not a hand stack is left alone.
    GXObjectPtr<TokenGroupLayer> stranger(TokenGroupLayer::create(game.get(), type));
    // The stranger has the same type as a hand stack, so it must be turned down for being another
    // layer, not for its type.
    EXPECT_EQ(dock->detachDraggedTokens(stranger.get(), 1), nullptr);
    dock->refreshTokenLayers(player->handTokens());
}

TEST_F(DockHandDragTest, AHandStackDraggedWholeAndDroppedNowhereFliesBackToItsSlot)
{
    startGame();
    const auto drag = advanceToDrag(true);
    ASSERT_TRUE(drag) << "no attack from the hand in seat 0's turn";
    const size_t inHand = rulesHandCount(drag->type);
    // A hand stack of one token: the drag takes all of it.
    TokenGroupLayer* layer = dock->getHandLayer(drag->type);
    ASSERT_NE(layer, nullptr);
    // Cuts down just what the layer shows; the rules still hold inHand tokens. That is why the
    // hand must show inHand, not 1, after the stack has flown back.
    layer->setTokens({layer->getFirstToken()});
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, layer->getWorldPosition()));
    EXPECT_EQ(manager->getDraggedLayer(), layer) << "the hand's own stack is the one dragged";
    // Nothing was split off, so there is no second layer left behind to act as the source.
    EXPECT_EQ(manager->getSourceLayer(), nullptr);
    EXPECT_EQ(dock->getHandLayer(drag->type), nullptr) << "the hand let it go";
    manager->tokenGroupLayerDragEnded(layer, GXPoint(2, 2));
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Returned);
    ASSERT_TRUE(settled());
    // Landed, the hand shows the rules' hand again.
    EXPECT_TRUE(pumpUntil([&] { return handCount(drag->type) == inHand; }));
    EXPECT_EQ(rulesHandCount(drag->type), inHand);
    ASSERT_NE(dock->getHandLayer(drag->type), nullptr);
    EXPECT_EQ(dock->getHandLayer(drag->type)->getParent(), dock->getTokensContainer());
}

TEST_F(DockHandDragTest, TokenFlightsPopFlyOrEndAtOnce)
{
    startGame();
    const auto drag = advanceToDrag(true);
    ASSERT_TRUE(drag);
    const kvdm::Token* token = player->handTokens().firstOfType(drag->type);
    ASSERT_NE(token, nullptr);
    const kvdm::Location hand = kvdm::Location::makePlayerHand(player);
    const kvdm::Location region = kvdm::Location::makeRegion(drag->region);
    GXNode* overlay = screen->getOverlayNode();
    GXNode* dragNode = manager->getDragNode();
    auto childCount = [](GXNode* node) { return node ? node->getChildrenCount() : 0u; };
    struct Case {
        const char* name;
        kvdm::Location from, to;
        bool flies;
    };
    const kvdm::Region* empty = nullptr;
    // The region must be bare in the rules and also have no stack of this type drawn on the map,
    // so a flight from there has no piece to start with.
    for (const kvdm::Region* r : game->getGameBox()->board().regions())
        if (game->getGameState().regionTokens(r).empty() && !screen->getMap()->getRegionLayers(r)->find(drag->type)) {
            empty = r;
            break;
        }
    ASSERT_NE(empty, nullptr);
    const Case cases[] = {
        {"from nowhere pops at the target", kvdm::Location::makeNone(), region, true},
        {"from the hand flies a piece", hand, region, true},
        {"from a region without that stack ends at once", kvdm::Location::makeRegion(empty), hand, false},
        {"to nowhere ends at once", hand, kvdm::Location::makeNone(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t handBefore = handCount(drag->type);
        // A flying piece may be hung on either node, so the two counts are added and compared as
        // one sum.
        const unsigned overlayBefore = childCount(overlay), dragBefore = childCount(dragNode);
        AnimationPtr flight = dock->moveTokenAnimation(c.from, c.to, token);
        ASSERT_TRUE(flight);
        screen->getAnimationQueue()->queueAnimation(flight, true);
        pump(2);
        if (c.flies) {
            EXPECT_FALSE(flight->isFinished());
            EXPECT_GT(childCount(overlay) + childCount(dragNode), overlayBefore + dragBefore) << "nothing flies";
            ASSERT_TRUE(pumpUntil([&] { return flight->isFinished(); }));
        } else {
            EXPECT_TRUE(flight->isFinished());
        }
        pump(2);
        EXPECT_EQ(childCount(overlay) + childCount(dragNode), overlayBefore + dragBefore) << "the flying token is gone";
        if (c.from.kind() == kvdm::Location::PlayerHand && c.flies) {
            // The hand gives up one token for the flight although the rules have not moved it, for
            // instance 6 shown becomes 5. The refresh at the end of the loop puts it back for the
            // next case.
            EXPECT_EQ(handCount(drag->type), handBefore - 1) << "the stack shows the rest";
        }
        dock->refreshTokenLayers(player->handTokens());
    }
    // A skipped flight takes its token away at once.
    const unsigned before = childCount(dragNode);
    AnimationPtr flight = dock->moveTokenAnimation(hand, region, token);
    screen->getAnimationQueue()->queueAnimation(flight, true);
    pump(2);
    // The piece must be in the air before the skip; otherwise an unchanged count afterwards would
    // prove nothing.
    ASSERT_GT(childCount(dragNode), before);
    screen->getAnimationQueue()->skip();
    ASSERT_TRUE(pumpUntil([&] { return flight->isFinished(); }));
    EXPECT_EQ(childCount(dragNode), before);
    dock->refreshTokenLayers(player->handTokens());
}

TEST_F(DockHandDragTest, TheComboTargetTakesOnlyStacksOverACombo)
{
    startGame();
    PickComboController* picker = screen->getPickComboController();
    ASSERT_NE(picker, nullptr);
    AssignedTokensOnComboDropTarget* target = picker->getAssignedTokensTarget();
    ASSERT_NE(target, nullptr);
    // Returns the first slot whose layer hangs in the scene, or null. It is called again after the
    // refresh because the slots may then hold other layers.
    const auto firstCombo = [&]() -> RacePowerComboLayer* {
        for (const auto& slot : picker->getSlots())
            if (slot && slot->comboLayer && slot->comboLayer->getParent())
                return slot->comboLayer.get();
        return nullptr;
    };
    const auto inPile = [&](const RacePowerComboLayer* layer) {
        // Compares addresses without reading through the layer's combo, which matters while the
        // slots still name combos of the replaced state.
        for (const auto& combo : game->getGameState().pile())
            if (combo.get() == layer->getCombo())
                return true;
        return false;
    };
    const kvdm::Token* raceToken = nullptr;
    player->handTokens().anyOf([&](const kvdm::Token* t) { return (raceToken = t)->isRaceToken(); });
    ASSERT_NE(raceToken, nullptr);
    GXObjectPtr<TokenGroupLayer> layer(TokenGroupLayer::create(game.get(), raceToken->typeName()));
    layer->setTokens({raceToken});
    screen->addChild(layer.get(), 5000);
    const auto over = [&](RacePowerComboLayer* combo) {
        const GXRect box = combo->boundingBox();
        // A bounding box is in the space of the combo's parent, so the parent does the conversion.
        // The test's own layer hangs directly on the screen and is placed at the resulting world
        // point.
        layer->setPosition(combo->getParent()->convertToWorldSpace(box.getCenter()));
    };
    // The resumed game's state came whole after the closed picker made its slots: they name freed combos,
    // and the target reads none of them.
    RacePowerComboLayer* stale = firstCombo();
    ASSERT_NE(stale, nullptr);
    ASSERT_FALSE(inPile(stale)) << "the slots already follow the resumed state";
    over(stale);
    EXPECT_FALSE(target->tokenGroupDidEnter(layer.get()));
    EXPECT_EQ(target->getHoveredCombo(), nullptr) << "a slot of the replaced state was taken";
    picker->refresh();
    ASSERT_TRUE(settled());
    RacePowerComboLayer* first = firstCombo();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(inPile(first));
    // Far from any combo: not taken, nothing hovered.
    layer->setPosition(GXPoint(-500, -500));
    EXPECT_FALSE(target->tokenGroupDidEnter(layer.get()));
    EXPECT_EQ(target->getHoveredCombo(), nullptr);
    // Over the first combo: found, but a race token never goes on a power.
    over(first);
    EXPECT_FALSE(target->tokenGroupDidEnter(layer.get()));
    // Entering reports two things separately: the return value says whether the stack would be
    // taken, the hovered combo what lies under it. Here the first is false and the second is set;
    // the drop then clears it.
    EXPECT_EQ(target->getHoveredCombo(), first);
    EXPECT_FALSE(target->tokenGroupDidDrop(layer.get()));
    EXPECT_EQ(target->getHoveredCombo(), nullptr);
    EXPECT_EQ(layer->getParent(), screen.get()) << "a refused stack stays with the manager";
    layer->removeFromParentAndCleanup(true);
}

TEST_F(DockHandDragTest, ATapOnADockComboShowsItsDetailsUntilClosed)
{
    startGame();
    ASSERT_FALSE(dock->getComboLayers().empty());
    RacePowerComboLayer* combo = dock->getComboLayers().front().get();
    // A plain tap (released before the hold time, whatever the frame rate).
    GXTouch touch;
    const GXRect box = combo->boundingBox();
    // Node positions count y from the bottom and touches from the top of the view, so the point is
    // turned into UI coordinates before it is put into the touch.
    const GXPoint inView =
        GXDirector::sharedDirector()->convertToUI(combo->getParent()->convertToWorldSpace(box.getCenter()));
    touch.setTouchInfo(1, inView.x, inView.y);
    ASSERT_TRUE(combo->gxTouchBegan(&touch, nullptr));
    combo->gxTouchEnded(&touch, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dock->getComboDetails() != nullptr; })) << "no details after a tap";
    EXPECT_EQ(dock->getComboDetails()->getCombo(), combo->getCombo());
    screenshot(); // a look for a reviewer (KV_TEST_SHOT_DIR)
    // Its close button takes a click once it has faded in (it lies in the screen's overlay).
    ASSERT_TRUE(pumpUntil([&] {
        // The details count as ready at full opacity, 255. A root node without an opacity keeps
        // the wait going instead of passing it.
        auto* root = dynamic_cast<GXRGBAProtocol*>(dock->getComboDetails()->getRootNode());
        return root && root->getOpacity() == 255;
    }));
    gftest::UIRect close;
    // The filter waits for a rectangle with a width, since a button listed before it has a size
    // would give no usable middle to click.
    ASSERT_TRUE(waitForRect("closePanelButton", &close, [](const gftest::UIRect& r) { return r.w > 0; }));
    xdotool("mousemove --window %1 " + std::to_string(int(close.cx())) + " " + std::to_string(int(close.cy())) +
            " click 1");
    EXPECT_TRUE(pumpUntil([&] { return dock->getComboDetails() == nullptr; })) << "the close button left them open";
}

} // namespace
