// Lifting stacks and keyboard focus over the map of a real game screen: a
// pressed race stack shows the corner marker of its owner's colour (pixels
// read back), a whole stack lifts whole only in the states where the rules
// conquer or move tokens, Tab, Shift+Tab and the arrows walk the screen's
// map targets, and Return on them conquers from the hand or lifts a stack; a
// computer player's turn takes the focus off the map, a greyed Decline hands
// its focus on, and a lifted stack keeps the finish button greyed.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/StandardGameScreen.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "kvdm/Token.h"

#include "groundfloor/ScreenFocusController.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusRing.h"

#include "gx/GXLayerColor.h"
#include "gx/GXSprite.h"

#include "testsupport/Files.h"
#include "testsupport/NewGame.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include <VRN/Library.h>
#include <VRN/RandomGenerator.h>

#include <cstdlib>
#include <set>
#include <typeinfo>

namespace {

using kvapp::TokenGroupLayer;

using ingametest::engineOf;
using ingametest::settle;

std::shared_ptr<kvdm::Game> loadSaved(const std::string& file) { return ingametest::loadSettled(file); }

// The local player may attack somewhere with a token of the hand now.
bool canConquerFromHand(kvdm::Game& game)
{
    kvdm::Player* player = game.currentPlayer();
    if (!player || !game.isLocalPlayerTurn() || !game.isReadyForAction() || player->handTokens().empty())
        return false;
    const kvdm::Token* token = *player->handTokens().begin();
    int regions = 0;
    for (const kvdm::Region* region : game.getGameBox()->board().regions())
        regions += kvapp::attacksNow(game, token, region) ? 1 : 0;
    return regions >= 2;
}

// The local player may take a token standing on the map now.
bool canTakeFromMap(kvdm::Game& game)
{
    if (!game.isLocalPlayerTurn() || !game.isReadyForAction())
        return false;
    for (const kvdm::Region* region : game.getGameBox()->board().regions())
        for (const kvdm::Token* t : game.getGameState().regionTokens(region))
            if (game.getGameState().canTakeToken(t))
                return true;
    return false;
}

class MapTargetsAndLiftTest : public ingametest::MapInputSceneTest {
protected:
    void TearDown() override
    {
        screen = nullptr;
        ingametest::MapInputSceneTest::TearDown();
    }
    std::string kvplaySave(int players, int turn = 2)
    {
        const std::string file = saves.file("game-" + std::to_string(players) + "-" + std::to_string(turn) + ".pbbin");
        EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(players) +
                                             " --seed 11 --save " + file + " --save-at-turn " + std::to_string(turn) +
                                             " --stop-after-save --quiet"));
        return file;
    }
    // A save, by random legal play from turn 2, of the first state where `wanted` holds.
    std::string saveWhere(bool (*wanted)(kvdm::Game&), unsigned seed, const std::string& name)
    {
        auto game = loadSaved(kvplaySave(2));
        VRN::LCGRandomGenerator random(seed);
        for (int actions = 0; actions < 600 && !wanted(*game); ++actions) {
            if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
                break;
            settle(*game);
        }
        EXPECT_TRUE(wanted(*game)) << "no " << name << " state within 600 random actions";
        const std::string file = saves.file(name + ".pbbin");
        game->saveToFile(file);
        return file;
    }
    // The local player can conquer from the hand.
    std::string conquestSave() { return saveWhere(canConquerFromHand, 23, "conquest"); }
    // The local player may take a stack from the map.
    std::string stackSave() { return saveWhere(canTakeFromMap, 31, "stack"); }
    // Shows the standard screen of the saved game and waits for its map.
    kvapp::StandardGameScreen* show(const std::string& file) { return show(loadSaved(file)); }
    kvapp::StandardGameScreen* show(std::shared_ptr<kvdm::Game> shown)
    {
        game = std::move(shown);
        return showOnStandardScreen(game, screen);
    }
    std::pair<int, int> windowPixel(const gx::GXPoint& world)
    {
        return {int(world.x + 0.5f), int(768 - world.y + 0.5f)};
    }
    // The race stack on the map that the press lifts, with its owner.
    TokenGroupLayer* ownedRaceStack(kvapp::GameMap& map, const kvdm::Player** owner)
    {
        TokenGroupLayer* found = nullptr;
        for (const kvdm::Region* region : game->getGameBox()->board().regions())
            if (map.getRegionLayers(region)->any([&](TokenGroupLayer* layer) {
                    const kvdm::Token* first = layer->getFirstToken();
                    if (!first || !first->isRaceToken())
                        return false;
                    *owner = game->getGameState().ownerOfRaceToken(first);
                    return *owner != nullptr && (found = layer) != nullptr;
                }))
                break;
        return found;
    }
    // Whether the board's frame shows the words of a refusal.
    static bool showsRefusal(kvapp::GameMap& map)
    {
        gx::GXArray* children = map.getParent() ? map.getParent()->getChildren() : nullptr;
        if (children)
            for (gx::GXObject* child : *children)
                if (static_cast<gx::GXNode*>(child)->getAssignedName() == "dropRefusal")
                    return true;
        return false;
    }
    // The action buttons of the large dock (the player whose turn it is) of a screen for two or three.
    static kvapp::ActionButtonsController* largeDockButtons(kvapp::StandardGameScreen* standard)
    {
        auto* twoOrThree = dynamic_cast<kvapp::GameScreen_2Or3Players*>(standard);
        auto* dock =
            twoOrThree ? dynamic_cast<kvapp::LargePlayerDockController*>(twoOrThree->getLargePlayerDock()) : nullptr;
        return dock ? dock->getActionButtons() : nullptr;
    }
    // Wakes the keyboard navigation and focuses a stack the screen offers as a map target.
    void focusAStack(kvapp::StandardGameScreen& standard, kvapp::MapFocusTarget& stack)
    {
        ASSERT_TRUE(pumpUntil([&] {
            // Read again each time: the opening animations rebuild the stacks' nodes.
            stack = {};
            for (const auto& target : standard.getMapTargets())
                if (stack.objects.empty() && target.identifier.rfind("tokens:", 0) == 0)
                    stack = target;
            return takesInput() && !stack.objects.empty();
        })) << "the screen offers no stack";
        xdotool("key --window %1 Tab");
        ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
        focusEngine()->focusNode(stack.objects[0]);
        ASSERT_EQ(focused(), stack.objects[0]);
    }
    gx::extension::FocusEngine* focusEngine() { return gx::extension::focusNavigationEngine(); }
    gx::GXNode* focused() { return focusEngine() ? focusEngine()->getFocusedNode() : nullptr; }
    static std::string describe(gx::GXNode* node)
    {
        return node ? typeid(*node).name() + std::string(" '") + node->getAssignedName() + "'" : "nothing";
    }
    // The screen takes keys: no animation plays (the screen ignores input while one does).
    bool takesInput()
    {
        return !screen || (!screen->getAnimationQueue()->getCurrentAnimation() && screen->isUserInteractionEnabled());
    }
    // Presses a key once the screen takes keys and waits until the focus has moved off `from`.
    void pressUntilMoved(const std::string& key, gx::GXNode* from)
    {
        ASSERT_TRUE(pumpUntil([&] { return takesInput(); })) << "an animation never ended";
        xdotool("key --window %1 " + key);
        EXPECT_TRUE(pumpUntil([&] { return focused() != from; })) << key << " did not move the focus";
    }

    testsupport::TempDir saves;
    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<kvapp::GameScreen> screen;
};

TEST_F(MapTargetsAndLiftTest, PressedRaceStackShowsTheCornerOfItsOwnersColour)
{
    kvapp::StandardGameScreen* standard = show(kvplaySave(2));
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    EXPECT_TRUE(manager->areOwnerCornersEnabled()) << "the standard screens mark lifted stacks";
    // Whether the rules would let it move is not the point here.
    manager->setDragFilter([](TokenGroupLayer*) { return true; });
    const kvdm::Player* owner = nullptr;
    TokenGroupLayer* stack = ownedRaceStack(*map, &owner);
    ASSERT_NE(stack, nullptr) << "no race stack on the board";
    kvapp::PlayerDockController* dock = standard->getPlayerDockController(*owner);
    ASSERT_NE(dock, nullptr);

    const auto at = windowPixel(stack->getWorldPosition());
    xdotool("mousemove --window %1 " + std::to_string(at.first) + " " + std::to_string(at.second) +
            " sleep 0.2 mousedown 1 sleep 0.2 mousemove --window %1 " + std::to_string(at.first + 30) + " " +
            std::to_string(at.second + 20));
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() != nullptr; })) << "the press lifted nothing";
    TokenGroupLayer* lifted = manager->getDraggedLayer();
    const bool right = lifted->isCornerMarkerOnRight();
    const std::string picture =
        std::string(right ? "corner-tokenRight_" : "corner-tokenLeft_") + dock->getPlayerColorName() + ".png";
    EXPECT_EQ(lifted->getCornerMarker(), picture);
    gx::GXSprite* corner = lifted->getCornerMarkerSprite();
    ASSERT_NE(corner, nullptr);
    // Held over an empty corner of the window (no region, no dock) the stack is drawn opaque.
    xdotool("mousemove --window %1 960 700");
    ASSERT_TRUE(pumpUntil([&] { return !manager->getHoveredRegion() && lifted->getGroupOpacity() == 255; }));
    corner = lifted->getCornerMarkerSprite();
    ASSERT_NE(corner, nullptr);
    pump(20); // the lift's scale has run

    // Deep inside the marker's triangle, the screen shows the picture's own colour.
    const gx::GXSize size = corner->getContentSize();
    const gx::GXPoint inside(right ? size.width * 0.8f : size.width * 0.2f, size.height * 0.8f);
    const gx::GXPoint world = corner->convertToWorldSpace(inside);
    const std::string shot = screenshot();
    const auto shown = rgbOf(probe(shot, world.x, world.y));
    std::string own;
    testsupport::runCommand("convert " + std::string(KV_GENERATED_RESOURCES_DIR) + "/" + picture +
                                " -format '%[pixel:p{" + std::to_string(int(inside.x)) + "," +
                                std::to_string(int(size.height - inside.y)) + "}]' info:",
                            &own);
    // ImageMagick answers "srgba(...)" for a picture with alpha.
    const auto expected = rgbOf(own.rfind("srgba(", 0) == 0 ? "srgb(" + own.substr(6) : own);
    ASSERT_GE(expected[0], 0) << own;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], expected[c], 24) << picture << " channel " << c;
    xdotool("mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() == nullptr; }));

    // Switched off, a lifted stack carries no marker.
    manager->setOwnerCornersEnabled(false);
    pump(20);
    stack = ownedRaceStack(*map, &owner);
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(stack, stack->getWorldPosition()));
    EXPECT_EQ(manager->getDraggedLayer()->getCornerMarker(), "");
    manager->tokenGroupLayerDragCancelled(stack);
}

// The player states in which the rules conquer or let tokens move.
bool liftsWhole(const kvdm::GameState& state)
{
    using S = kvdm::EPlayerState;
    static const std::set<S> whole = {S::ConquerOrDeclineOrAbandon, S::ConquerOrAbandon, S::Conquer, S::ExtraConquer,
                                      S::BeforeEndConquer,          S::Redeploy};
    const S now = state.playerState();
    return whole.count(now) || (now == S::DefeatedRedeploy && state.explicitCurrentPlayer());
}

TEST_F(MapTargetsAndLiftTest, WholeStackLiftsWholeOnlyWhileConqueringOrMovingTokens)
{
    // From the first turn: the combo picks come before any conquest.
    auto played = loadSaved(kvplaySave(2, 1));
    std::unique_ptr<VRN::LibraryBase> library = [] {
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        VRN::LibraryBase::setResourceRoot(KV_GENERATED_RESOURCES_DIR);
        auto made = std::make_unique<VRN::LibraryBase>("Kestrevale");
        VRN::LibraryBase::setResourceRoot(previous);
        return made;
    }();
    kvapp::GameMap* map = kvapp::GameMap::create(played, gx::GXSize(1024, 768), *library);
    scene->addChild(map);
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    manager->setDragFilter([](TokenGroupLayer*) { return true; });
    VRN::LCGRandomGenerator random(29);
    std::set<bool> seen;
    std::string states;
    for (int actions = 0; actions < 400 && seen.size() < 2; ++actions) {
        // A stack of several tokens of one type, dragged as a whole stack.
        TokenGroupLayer::Tokens tokens;
        for (const kvdm::Token* t : played->getGameBox()->tokens())
            if (tokens.size() < 2 && (tokens.empty() || t->typeName() == tokens.front()->typeName()))
                tokens.push_back(t);
            else if (tokens.size() < 2)
                tokens = {t};
        if (tokens.size() >= 2) {
            TokenGroupLayer* stack = TokenGroupLayer::create(played.get(), tokens.front()->typeName());
            stack->setTokens(tokens);
            stack->setWholeStack(true);
            stack->setPosition(gx::GXPoint(100, 100));
            scene->addChild(stack, 5);
            stack->setDelegate(manager);
            ASSERT_TRUE(manager->tokenGroupLayerDragBegan(stack, stack->getWorldPosition()));
            const bool whole = liftsWhole(played->getGameState());
            EXPECT_EQ(manager->getDraggedLayer()->count(), whole ? tokens.size() : 1u)
                << "in player state " << int(played->getGameState().playerState());
            seen.insert(whole);
            states += std::to_string(int(played->getGameState().playerState())) + " ";
            manager->tokenGroupLayerDragCancelled(stack);
            stack->removeFromParentAndCleanup(true);
        }
        if (!kvdm::RandomPlayDriver::playOneAction(*played, random))
            break;
        settle(*played);
        pump(1);
    }
    EXPECT_EQ(seen, (std::set<bool>{false, true})) << "both kinds of state were met: " << states;
    pump(30); // the returning flights end
}

TEST_F(MapTargetsAndLiftTest, TabAndArrowsWalkTheScreensMapTargets)
{
    kvapp::StandardGameScreen* standard = show(conquestSave());
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    std::vector<kvapp::MapFocusTarget> targets;
    // Once the opening animations have rebuilt the stacks, their nodes stay.
    gx::AnimationQueue* queue = standard->getAnimationQueue();
    ASSERT_TRUE(pumpUntil([&] {
        return !queue->getCurrentAnimation() && queue->pendingCount() == 0 &&
               (targets = standard->getMapTargets()).size() >= 2;
    })) << "the screen offers fewer than two map targets";
    pump(5);
    targets = standard->getMapTargets();
    // Regions come first, then stacks; every target has a focus node on the map.
    bool stacks = false;
    for (const auto& target : targets) {
        ASSERT_EQ(target.objects.size(), 1u) << target.identifier;
        EXPECT_TRUE(map->isAncestor(target.objects[0])) << target.identifier;
        const bool stack = target.identifier.rfind("tokens:", 0) == 0;
        EXPECT_TRUE(stack || target.identifier.rfind("region:", 0) == 0) << target.identifier;
        EXPECT_FALSE(stacks && !stack) << "a region after a stack: " << target.identifier;
        stacks = stacks || stack;
    }

    // The first key wakes the navigation; then the map takes the focus, on
    // its first target: never on the map as a whole, where nothing shows it.
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    focusEngine()->focusNode(map);
    ASSERT_EQ(focused(), targets.front().objects[0]) << describe(focused());

    // Tab walks the targets in the screen's order, each lighting its region...
    for (const auto& target : targets) {
        if (&target != &targets.front())
            xdotool("key --window %1 Tab");
        ASSERT_TRUE(pumpUntil([&] { return focused() == target.objects[0]; }))
            << target.identifier << " got " << describe(focused());
        const auto lit = map->getRegionHighlights().highlightedRegions();
        ASSERT_EQ(lit.size(), 1u) << target.identifier;
        const std::string& id = target.identifier;
        EXPECT_TRUE(id == "region:" + lit[0]->name() || id.rfind("tokens:" + lit[0]->name() + ":", 0) == 0) << id;
    }
    // ...and past the last one leaves the map, its highlights gone.
    pressUntilMoved("Tab", focused());
    ASSERT_NE(focused(), nullptr);
    EXPECT_FALSE(focused() == map || map->isAncestor(focused())) << describe(focused());
    EXPECT_TRUE(map->getRegionHighlights().highlightedRegions().empty());

    // Shift+Tab comes back in on the last target and walks them in reverse, then leaves the map.
    for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
        xdotool("key --window %1 shift+Tab");
        ASSERT_TRUE(pumpUntil([&] { return focused() == target->objects[0]; }))
            << target->identifier << " got " << describe(focused());
    }
    pressUntilMoved("shift+Tab", focused());
    EXPECT_FALSE(focused() == map || map->isAncestor(focused())) << describe(focused());

    // Right from the leftmost target lands on a target further right.
    auto leftmost = std::min_element(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
        return a.objects[0]->convertToWorldSpace(gx::GXPoint()).x < b.objects[0]->convertToWorldSpace(gx::GXPoint()).x;
    });
    focusEngine()->focusNode(leftmost->objects[0]);
    ASSERT_EQ(focused(), leftmost->objects[0]);
    const float startX = leftmost->objects[0]->convertToWorldSpace(gx::GXPoint()).x;
    pressUntilMoved("Right", focused());
    gx::GXNode* now = focused();
    ASSERT_TRUE(std::any_of(targets.begin(), targets.end(), [&](const auto& t) { return t.objects[0] == now; }));
    EXPECT_GT(now->convertToWorldSpace(gx::GXPoint()).x, startX);
}

// The focus ring drawn around a focused map target, or null.
gx::GXNode* ringOf(gx::GXNode* target)
{
    return target ? target->getChildByTag(kvapp::GameMap::kFocusRingTag) : nullptr;
}

bool ownedBy(kvdm::Game& game, const kvdm::Region* region, const kvdm::Player* player)
{
    for (const kvdm::Token* t : game.getGameState().regionTokens(region))
        if (t->isRaceToken() && game.getGameState().ownerOfRaceToken(t) == player)
            return true;
    return false;
}

TEST_F(MapTargetsAndLiftTest, ReturnOnAFocusedRegionConquersItFromTheHandAndItsRingGoesWithTheFocus)
{
    kvapp::StandardGameScreen* standard = show(conquestSave());
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    const kvdm::Player* player = game->currentPlayer();
    ASSERT_NE(player, nullptr);
    const kvdm::Token* handToken = *player->handTokens().begin();
    // A region the hand can attack, among the targets the screen offers.
    std::vector<kvapp::MapFocusTarget> targets;
    const kvdm::Region* region = nullptr;
    gx::GXNode* node = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        targets = standard->getMapTargets();
        for (const auto& target : targets)
            for (const kvdm::Region* r : game->getGameBox()->board().regions())
                if (!node && target.identifier == "region:" + r->name() && kvapp::attacksNow(*game, handToken, r))
                    region = r, node = target.objects[0];
        return node != nullptr;
    })) << "no region target the hand can attack";
    const size_t handBefore = player->handTokens().size();

    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    focusEngine()->focusNode(node);
    ASSERT_EQ(focused(), node);
    // Focused: the one ring of every focus around it (a deep blue band, a
    // pale blue line inside), its region lit, and it stands inside the map's view.
    gx::GXNode* ring = ringOf(node);
    ASSERT_NE(ring, nullptr) << "no focus ring";
    ASSERT_EQ(ring->getChildrenCount(), 8u);
    for (unsigned i : {0u, 4u}) {
        auto* strip = dynamic_cast<gx::GXLayerColor*>(static_cast<gx::GXNode*>(ring->getChildren()->objectAtIndex(i)));
        ASSERT_NE(strip, nullptr);
        const gx::gxColor3B colour = strip->getColor();
        EXPECT_EQ(colour, i == 0 ? gx::extension::FocusRing::kOuterColour : gx::extension::FocusRing::kInnerColour);
    }
    // Three points wide on screen whatever the map's zoom.
    const float ringWidth = ring->convertToWorldSpace(gx::GXPoint(ring->getContentSize().width, 0)).x -
                            ring->convertToWorldSpace(gx::GXPoint(0, 0)).x;
    const float boxWidth = node->convertToWorldSpace(gx::GXPoint(node->getContentSize().width, 0)).x -
                           node->convertToWorldSpace(gx::GXPoint(0, 0)).x;
    EXPECT_NEAR((ringWidth - boxWidth) / 2, 3.0f, 0.05f);
    ASSERT_TRUE(pumpUntil([&] {
        const gx::GXPoint in = map->convertToNodeSpace(node->convertToWorldSpace(gx::GXPoint()));
        return in.x >= 0 && in.y >= 0 && in.x <= map->getViewSize().width && in.y <= map->getViewSize().height;
    })) << "the focused region was not brought into view";

    // Return drops the hand's stack there: the region is conquered, the hand smaller.
    xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil([&] {
        settle(*game);
        return ownedBy(*game, region, player);
    })) << region->name()
        << " was not conquered";
    EXPECT_LT(player->handTokens().size(), handBefore);
    EXPECT_EQ(manager->getLastDropResult(), kvapp::TokenGroupLayerManager::DropResult::Attack);
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() == nullptr && game->isReadyForAction(); }));

    // Focus moved off the map: the ring and the region's light go with it.
    targets = standard->getMapTargets();
    ASSERT_FALSE(targets.empty()) << "nothing left to act on after one conquest";
    node = targets.front().objects[0];
    focusEngine()->focusNode(node);
    ASSERT_NE(ringOf(node), nullptr);
    for (int step = 0; step < 80 && focused() && (focused() == map || map->isAncestor(focused())); ++step)
        pressUntilMoved("Tab", focused());
    ASSERT_FALSE(focused() == map || map->isAncestor(focused())) << describe(focused());
    EXPECT_EQ(ringOf(node), nullptr) << "the ring stayed on the map";
    EXPECT_TRUE(map->getRegionHighlights().highlightedRegions().empty());
}

TEST_F(MapTargetsAndLiftTest, ReturnOnAFocusedStackLiftsItAndReturnAgainPutsItBack)
{
    kvapp::StandardGameScreen* standard = show(stackSave());
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    kvapp::MapFocusTarget stack;
    ASSERT_NO_FATAL_FAILURE(focusAStack(*standard, stack));
    EXPECT_NE(ringOf(stack.objects[0]), nullptr);
    xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() != nullptr; })) << "Return lifted nothing";
    const std::string type = manager->getDraggedLayer()->getTypeName();
    EXPECT_NE(stack.identifier.find(":" + type), std::string::npos) << stack.identifier << " lifted " << type;
    // Lifted where it stands, the stack may go back there: no refusal, no refused light.
    TokenGroupLayer* source = manager->getSourceLayer();
    ASSERT_NE(source, nullptr);
    const kvdm::Region* home = map->regionOfLayer(source);
    ASSERT_NE(home, nullptr);
    pump(10);
    EXPECT_FALSE(showsRefusal(*map)) << "the lift refuses the stack's own region";
    EXPECT_TRUE(map->getRegionHighlights().highlightedRegions().empty());
    focusEngine()->focusNode(stack.objects[0]);
    xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() == nullptr; })) << "the stack stayed lifted";
    EXPECT_EQ(manager->getLastDropResult(), kvapp::TokenGroupLayerManager::DropResult::Returned);
    EXPECT_FALSE(showsRefusal(*map)) << "putting the stack back is refused";
    pump(30); // the returning flight ends

    // The same by the pointer: pressed, held over its region and let go there, it goes back without a word.
    TokenGroupLayer* shown = map->getRegionLayers(home)->find(type);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return takesInput() && manager->canDrag(shown); })) << "the stack cannot be taken";
    const auto at = windowPixel(shown->getWorldPosition());
    // Past the drag's threshold and back over the region.
    const std::string to = std::to_string(at.first + 2) + " " + std::to_string(at.second + 2);
    xdotool("mousemove --window %1 " + std::to_string(at.first) + " " + std::to_string(at.second) +
            " sleep 0.2 mousedown 1 sleep 0.2 mousemove --window %1 " + std::to_string(at.first + 30) + " " +
            std::to_string(at.second + 20) + " sleep 0.2 mousemove --window %1 " + to);
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() != nullptr; })) << "the press lifted nothing";
    ASSERT_TRUE(pumpUntil([&] { return manager->getHoveredRegion() == home; }))
        << "the stack is not held over " << home->name() << " but "
        << (manager->getHoveredRegion() ? manager->getHoveredRegion()->name() : "nothing");
    pump(10);
    EXPECT_FALSE(showsRefusal(*map)) << "the held stack refuses its own region";
    xdotool("mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() == nullptr; }));
    EXPECT_EQ(manager->getLastDropResult(), kvapp::TokenGroupLayerManager::DropResult::Returned);
    EXPECT_FALSE(showsRefusal(*map)) << "letting the stack go on its own region is refused";
    pump(30);
}

// Once the turn is a computer player's, nothing on the map is the person's: the focus goes to a control off it.
TEST_F(MapTargetsAndLiftTest, AComputerPlayersTurnTakesTheFocusOffTheMap)
{
    // A resumed game against a computer player, at the person's first conquests.
    auto played = testsupport::newGame({0, 1}, 7, "Seat");
    for (int round = 0; round < 50 && !(played->isLocalPlayerTurn() && played->isReadyForAction() &&
                                        played->getGameState().playerState() == kvdm::EPlayerState::PickCombo);
         ++round)
        settle(*played);
    ASSERT_EQ(played->getGameState().playerState(), kvdm::EPlayerState::PickCombo) << "the person never came to pick";
    played->pickCombo(*played->getGameState().pile().front(), true);
    settle(*played);
    const std::string file = saves.file("against-a-computer.pbbin");
    played->saveToFile(file);
    played.reset();
    kvapp::StandardGameScreen* standard = show(file);
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    ASSERT_TRUE(game->isLocalPlayerTurn());
    std::vector<kvapp::MapFocusTarget> targets;
    ASSERT_TRUE(pumpUntil([&] { return takesInput() && !(targets = standard->getMapTargets()).empty(); }))
        << "the picked race offers nothing on the map";
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    focusEngine()->focusNode(map);
    ASSERT_TRUE(map->isAncestor(focused())) << describe(focused());

    // The person ends the turn without playing: the conquests, then the redeployment.
    for (int steps = 0; steps < 4 && game->isLocalPlayerTurn(); ++steps) {
        ASSERT_TRUE(pumpUntil([&] { return game->isReadyForAction(); }));
        game->finishCurrentState();
        pumpUntil([&] { return !game->isLocalPlayerTurn() || game->isReadyForAction(); });
    }
    ASSERT_FALSE(game->isLocalPlayerTurn());
    EXPECT_TRUE(pumpUntil([&] { return focused() && !map->isAncestor(focused()); }))
        << "the focus stayed on " << describe(focused());
}

// Return on a greyed Decline would do nothing: once the rules take the decline
// away, a focus on it goes where the turn goes on.
TEST_F(MapTargetsAndLiftTest, AFocusOnDeclineMovesOnOnceDeclineGreys)
{
    kvapp::StandardGameScreen* standard = show(kvplaySave(2));
    ASSERT_NE(standard, nullptr);
    kvapp::ActionButtonsController* buttons = largeDockButtons(standard);
    ASSERT_NE(buttons, nullptr);
    gx::extension::GXControlButton* decline = buttons->getDeclineButton();
    ASSERT_NE(decline, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return takesInput() && decline->isEnabled(); })) << "the turn offers no decline";
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    ASSERT_TRUE(focusEngine()->focusNode(decline));
    ASSERT_EQ(focused(), decline);

    // The player ends the conquests: this turn's decline is gone.
    for (int steps = 0; steps < 4 && decline->isEnabled(); ++steps) {
        ASSERT_TRUE(pumpUntil([&] { return game->isReadyForAction() && takesInput(); }));
        ASSERT_TRUE(game->isLocalPlayerTurn());
        game->finishCurrentState();
        pumpUntil([&] { return game->isReadyForAction() && takesInput() && game->queuedEventCount() == 0; });
    }
    ASSERT_FALSE(decline->isEnabled()) << "the decline stayed";
    ASSERT_TRUE(game->isLocalPlayerTurn());
    kvapp::GameMap* map = standard->getMap();
    EXPECT_TRUE(pumpUntil([&] {
        gx::GXNode* now = focused();
        return now && (map->isAncestor(now) || now == buttons->getFinishButton());
    })) << "the focus stayed on "
        << describe(focused());
}

// A lifted stack is the player's move under way: the finish button stays
// greyed while it is lifted, whatever the screen recomputes meanwhile (an
// overlay taking and giving back the input); a look at the combos puts the
// stack back first, and the button comes back with it.
TEST_F(MapTargetsAndLiftTest, TheFinishButtonStaysGreyedWhileAStackIsLiftedAndTheDrawerPutsItBack)
{
    kvapp::StandardGameScreen* standard = show(stackSave());
    ASSERT_NE(standard, nullptr);
    kvapp::ActionButtonsController* buttons = largeDockButtons(standard);
    ASSERT_NE(buttons, nullptr);
    gx::extension::GXControlButton* finish = buttons->getFinishButton();
    kvapp::PickComboController* drawer = standard->getPickComboController();
    ASSERT_NE(drawer, nullptr);
    kvapp::TokenGroupLayerManager* manager = standard->getMap()->getTokenGroupLayerManager();
    kvapp::MapFocusTarget stack;
    ASSERT_NO_FATAL_FAILURE(focusAStack(*standard, stack));
    ASSERT_TRUE(finish->isEnabled());
    xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() != nullptr; })) << "Return lifted nothing";
    EXPECT_FALSE(finish->isEnabled());
    standard->setUserInteractionEnabled(false);
    standard->setUserInteractionEnabled(true);
    pump(5);
    ASSERT_NE(manager->getDraggedLayer(), nullptr);
    EXPECT_FALSE(finish->isEnabled()) << "the input given back enabled the button under the lifted stack";

    drawer->_expandOrClose();
    EXPECT_EQ(manager->getDraggedLayer(), nullptr) << "the drawer opened over a lifted stack";
    ASSERT_TRUE(pumpUntil([&] { return drawer->isOpenForChecking() && takesInput(); })) << "the drawer did not open";
    ASSERT_TRUE(drawer->closeIfChecking());
    ASSERT_TRUE(pumpUntil([&] { return !drawer->isExpanded() && takesInput(); })) << "the drawer did not close";
    EXPECT_TRUE(pumpUntil([&] { return finish->isEnabled(); }));
    pump(30); // the returning flight ends
}

} // namespace
