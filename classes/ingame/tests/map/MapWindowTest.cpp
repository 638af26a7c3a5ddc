// The map in a real window under the test's private X server: clicks at
// every region's highlight position (from the UI map and "BoardUI-kv-2"),
// drags with xdotool from a kvplay save compared with the rules' own action
// through protoc, refused drops, a drop the rules refuse after hovering, and
// every reason of a refused drop written whole in its tip.
#include "GroundfloorTestSupport.h"
#include "SettledGame.h"

#include "kvingame/core/ComponentUIController.h"
#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/MapFocusManager.h"
#include "gxext/focus/FocusEngine.h"
#include "kvdm/ExpansionUtil.h"
#include "kvingame/core/TokenGroupLayerController.h"
#include "kvingame/map/TokenGroupLayerDropTarget.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Board.h"
#include "kvdm/ComboComponent.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "kvdm/Token.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"
#include "testsupport/Screenshots.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/RandomGenerator.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace {

using kvapp::GameMap;
using kvapp::TokenGroupLayer;
using DropResult = kvapp::TokenGroupLayerManager::DropResult;

// The size of the board image whose points the definitions use; windowPoint divides by it to bring
// such a point onto the board as shown in the window.
constexpr float kBoardWidth = 1600, kBoardHeight = 1200;

// Opens the generated bundle with the static resource root changed only during construction, so
// other libraries made in this program keep the root they expect.
std::unique_ptr<VRN::LibraryBase> generatedLibrary()
{
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    VRN::LibraryBase::setResourceRoot(KV_GENERATED_RESOURCES_DIR);
    auto library = std::make_unique<VRN::LibraryBase>("Kestrevale");
    VRN::LibraryBase::setResourceRoot(previous);
    return library;
}

// A two-player game saved by kvplay at the start of turn 2 (made once).
const std::string& turnTwoSave()
{
    // Made once per test program, in a folder removed when the program exits.
    static const testsupport::TempDir folder;
    // The lambda runs on the first call only, and later calls return the same path. The folder is
    // declared before the path because the lambda writes into it. The fixed seed makes kvplay play
    // the same game in each run.
    static const std::string path = [] {
        const std::string file = folder.file("map-turn2.pbbin");
        testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed 11 --quiet --save " + file +
                                " --save-at-turn 2 --stop-after-save");
        return file;
    }();
    return path;
}

// Turns a binary save into protobuf text, so that two saves can be compared as strings and a
// failed comparison shows which fields differ. Error output is merged in, so a complaint from
// protoc appears in the compared text.
std::string decode(const std::string& file)
{
    std::string out;
    testsupport::runCommand(std::string(KV_PROTOC) + " -I " + KV_PROTO_DIR + " --decode=pb.Game gameObjects.proto < " +
                                file + " 2>&1",
                            &out);
    return out;
}

using ingametest::engineOf;
using ingametest::settle;

std::shared_ptr<kvdm::Game> load(const std::string& file) { return ingametest::loadSettled(file); }

// A drag the rules allow (or refuse) from a map stack to another region,
// by indexes so that it applies to any game loaded from the same save.
struct MapDrag {
    int from = -1, to = -1; // region indexes
    int tokenId = 0;        // the token the drag lifts
    // Together with the from region this finds the stack again in another loaded game, where the
    // layer and token objects are different ones.
    std::string typeName;
    // Tells an attack from a redeployment for a drag the rules allow; for a refused drag it is
    // false, as neither applies.
    bool attack = false;
};

// Puts the map of a loaded game into a real window. The drag tests share one scheme: advanceToDrag
// plays until a suitable drag exists and saves there, the save is loaded anew for the map, and the
// result is compared as decoded text with the starting save or with what expectedAfter gets from
// the rules alone.
class MapWindowTest : public gftest::WindowFrameworkTest {
protected:
    // The saves a test writes, removed when it ends.
    testsupport::TempDir scratch;
    void SetUp() override
    {
        // The base class comes first because it provides the view and the director used below.
        WindowFrameworkTest::SetUp();
        ASSERT_NE(view, nullptr);
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
        library = generatedLibrary();
        // A static switch for all layers, so TearDown sets it back for the tests that follow.
        TokenGroupLayer::setDesktopPointerMode(true);
    }
    void TearDown() override
    {
        // Only the pointer is dropped here; the map hangs in the scene, which holds it.
        map = nullptr;
        // Observers registered under this fixture would otherwise stay in the process-wide centre
        // and refer to a test that is gone. This also covers a test that an ASSERT ended before
        // its own removal.
        VRN::NotificationCenter::getInstance().removeObserver(this);
        WindowFrameworkTest::TearDown();
        TokenGroupLayer::setDesktopPointerMode(false);
    }
    void show(const std::shared_ptr<kvdm::Game>& game)
    {
        // Sends the game's notifications to the process-wide centre, which is how the map's stacks
        // learn of changes made by the rules. Without it the map would go on showing the state it
        // was created with.
        game->setNotificationHandler(kvdm::notificationCenterSink(VRN::NotificationCenter::getInstance()));
        map = GameMap::create(game, gx::GXSize(1024, 768), *library);
        // The map joins the scene before any frame is pumped, so the scene already holds it when
        // the first frame runs.
        scene->addChild(map);
        pump(3);
    }
    gftest::UIRect boardRect()
    {
        gftest::UIRect rect;
        // Waits until the UI map lists the board with a real width. It is an EXPECT because ASSERT
        // cannot be used in a function that returns a value; on a timeout the check fails and the
        // test goes on.
        EXPECT_TRUE(waitForRect("mapBoard", &rect, [](const gftest::UIRect& r) { return r.w > 0; }));
        return rect;
    }
    // Window pixel of a board-image point (y down).
    std::pair<int, int> windowPoint(const gftest::UIRect& board, gx::GXPoint p)
    {
        // Scales from image to window size and rounds to the nearest pixel. With the board 800
        // pixels wide at x 100, image x 400 gives 100 + 400 * 800 / 1600 = 300.
        return {static_cast<int>(board.x + p.x * board.w / kBoardWidth + 0.5f),
                static_cast<int>(board.y + p.y * board.h / kBoardHeight + 0.5f)};
    }
    std::pair<int, int> highlightPixel(const kvdm::Region* region)
    {
        // The board's rectangle is asked for on each call, so a map that has been moved or zoomed
        // since the last one still yields the right pixel.
        return windowPoint(boardRect(), map->getUIConfig().getRegionUIConfig(region->index()).highlightPosition);
    }
    std::pair<int, int> layerPixel(TokenGroupLayer* layer)
    {
        // World points count y from the bottom, window pixels from the top, so world y 200 becomes
        // pixel 568. The 768 has to match the height given to GameMap::create in show.
        const gx::GXPoint world = layer->getWorldPosition();
        return {static_cast<int>(world.x + 0.5f), static_cast<int>(768 - world.y + 0.5f)};
    }
    // A stack that may be dragged now and a region where the drop acts (or,
    // with legal false, a region where it does not).
    std::optional<MapDrag> findDrag(kvdm::Game& game, bool legal)
    {
        // Regions and stacks are searched in their fixed order and the first match is taken, so
        // the same position leads to the same drag.
        for (const kvdm::Region* from : game.getGameBox()->board().regions()) {
            std::optional<MapDrag> found;
            // any() stops at the first layer for which the lambda returns true and itself reports
            // no more than that, so the drag found is carried out through the captured variable.
            map->getRegionLayers(from)->any([&](TokenGroupLayer* layer) {
                if (!map->getTokenGroupLayerManager()->canDrag(layer))
                    return false;
                for (const kvdm::Region* to : game.getGameBox()->board().regions()) {
                    if (to == from)
                        continue;
                    // The last token of the stack stands for the drag here: its id is what
                    // expectedAfter later hands to the rules.
                    const kvdm::Token* token = layer->getTokens().back();
                    const bool attack = kvapp::attacksNow(game, token, to);
                    // Redeployment is asked about only where no attack is possible, so an allowed
                    // drag is one or the other and the attack flag is enough to tell which.
                    const bool move = !attack && game.canRedeployToken(token, kvdm::Location::makeRegion(to));
                    // With legal false this picks a region where both answers are no, while the
                    // stack itself may still be picked up.
                    if ((attack || move) == legal) {
                        found = MapDrag{from->index(), to->index(), token->id(), token->typeName(), attack};
                        return true;
                    }
                }
                return false;
            });
            if (found)
                return found;
        }
        return std::nullopt;
    }
    // Plays random legal actions until a map drag of that kind exists; saves there.
    std::optional<MapDrag> advanceToDrag(const std::string& saveTo, bool legal)
    {
        // The game is shown on a map as well, because findDrag asks the map's stacks and drag
        // manager, not the game alone.
        auto game = load(turnTwoSave());
        show(game);
        // The fixed seed makes the same actions follow from the same save in each run.
        VRN::LCGRandomGenerator random(17);
        for (int actions = 0; actions < 400; ++actions) {
            // The check comes before the next action, so the starting position itself can already
            // supply the drag.
            if (auto drag = findDrag(*game, legal)) {
                game->saveToFile(saveTo);
                // The map is taken out and its frames pumped, so that the test can show a newly
                // loaded game in the same scene. The save is written before this.
                scene->removeChild(map, true);
                map = nullptr;
                pump(2);
                return drag;
            }
            // Ends the search early when no action could be played; the caller then gets nullopt
            // just as after 400 actions.
            if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
                break;
            // Lets the queued events of the action run out before the position is searched again
            // or saved.
            settle(*game);
            pump(1);
        }
        return std::nullopt;
    }
    // Every region's stacks hold exactly the region's tokens.
    void expectStacksMatchState(kvdm::Game& game)
    {
        for (const kvdm::Region* region : game.getGameBox()->board().regions()) {
            // Multisets make the comparison independent of stacking order, yet a token shown twice
            // or missing still makes the two sides differ.
            std::multiset<int> shown, held;
            map->getRegionLayers(region)->any([&](TokenGroupLayer* l) {
                for (const kvdm::Token* t : l->getTokens())
                    shown.insert(t->id());
                // Returning false makes any() go on, so the tokens of all stacks in the region are
                // gathered.
                return false;
            });
            for (const kvdm::Token* t : game.getGameState().regionTokens(region))
                held.insert(t->id());
            EXPECT_EQ(shown, held) << region->name();
        }
    }
    // The decoded save after the rules' own action on a game loaded from start.
    std::string expectedAfter(const std::string& start, const MapDrag& drag)
    {
        // A game of its own, without a map. Tokens and regions are objects of one game's box, so
        // the drag is applied through the token id and the region index.
        auto reference = load(start);
        const kvdm::Token* token = reference->getGameBox()->tokenById(drag.tokenId);
        const kvdm::Region* to = reference->getGameBox()->board().regionAt(drag.to);
        if (drag.attack)
            reference->attackRegion(token, to, nullptr);
        else
            reference->redeployToken(token, kvdm::Location::makeRegion(to));
        settle(*reference);
        // Written beside the starting save, which the callers put into the scratch folder, so it
        // goes away with that folder.
        const std::string file = start + ".expected";
        reference->saveToFile(file);
        return decode(file);
    }
    // Presses at a stack, moves in steps and releases over the target.
    void xdotoolDrag(std::pair<int, int> from, std::pair<int, int> to)
    {
        // The whole drag is one xdotool command. The pauses let the program see the pointer
        // arrive, the press and the motion as separate events.
        std::string steps = "mousemove --window %1 " + std::to_string(from.first) + " " + std::to_string(from.second) +
                            " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 6; ++i) {
            // Multiplying before dividing makes the sixth step land exactly on the target. From
            // 100 to 205 the steps are 117, 135, 152, 170, 187 and 205.
            const int x = from.first + (to.first - from.first) * i / 6;
            const int y = from.second + (to.second - from.second) * i / 6;
            steps += " mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1";
        }
        steps += " sleep 0.2 mouseup 1";
        xdotool(steps);
    }

    gx::GXScene* scene = nullptr;
    // Not owned by the fixture: the scene holds the map. It is null before show and again after
    // advanceToDrag has removed its map.
    GameMap* map = nullptr;
    // Kept as a member because the maps are created from it, so it outlasts each map a test shows.
    std::unique_ptr<VRN::LibraryBase> library;
};

TEST_F(MapWindowTest, ClickAtEveryHighlightPositionHighlightsExactlyThatRegion)
{
    auto game = load(turnTwoSave());
    ASSERT_EQ(game->getGameState().playerCount(), 2u);
    show(game);
    const auto& regions = game->getGameBox()->board().regions();
    // Guards the loop below, which would pass without a single click if the board had no regions.
    ASSERT_GT(regions.size(), 10u);
    pump(5);
    // A look at the board for a reviewer: KV_MAP_SCREENSHOT=<png>.
    if (const char* shot = std::getenv("KV_MAP_SCREENSHOT"))
        testsupport::runCommand("DISPLAY=" + gftest::xserver().display() + " " + testsupport::kImport +
                                " -window root " + shot);
    for (const kvdm::Region* region : regions) {
        const auto p = highlightPixel(region);
        const std::string out =
            xdotool("mousemove --window %1 " + std::to_string(p.first) + " " + std::to_string(p.second) + " click 1");
        // The click travels through the X server, so its effect is awaited over several frames.
        // Requiring exactly one lit region also proves that the highlight of the region clicked
        // before has gone.
        ASSERT_TRUE(pumpUntil([&] {
            const auto lit = map->getRegionHighlights().highlightedRegions();
            return lit.size() == 1 && lit[0] == region;
        })) << region->name()
            << " at " << p.first << "," << p.second;
        // Compares the whole set of kinds, so a further kind lit along with the solid one fails
        // too.
        EXPECT_EQ(map->getRegionHighlights().kindsOf(region), unsigned(kvapp::kHighlightSolid));
    }
}

TEST_F(MapWindowTest, DragTheRulesAllowChangesTheSaveAsTheActionDoes)
{
    const std::string start = scratch.file("map-drag.pbbin");
    const auto drag = advanceToDrag(start, true);
    // The streamed text tells a search that found nothing from a fault in the drag itself.
    ASSERT_TRUE(drag) << "no legal map drag within 400 random actions";
    const std::string before = decode(start);

    // The rules' own action on a copy of the same save.
    const std::string expected = expectedAfter(start, *drag);
    // If the action left the save as it was, the comparison at the end would prove nothing.
    ASSERT_NE(expected, before);

    // The same through the map with the pointer.
    auto game = load(start);
    show(game);
    const kvdm::Region* from = game->getGameBox()->board().regionAt(drag->from);
    TokenGroupLayer* layer = map->getRegionLayers(from)->find(drag->typeName);
    ASSERT_NE(layer, nullptr);
    xdotoolDrag(layerPixel(layer), highlightPixel(game->getGameBox()->board().regionAt(drag->to)));
    // A newly made map has seen no drop, so its result is None until the release has been handled.
    ASSERT_TRUE(pumpUntil([&] { return map->getTokenGroupLayerManager()->getLastDropResult() != DropResult::None; }));
    EXPECT_EQ(map->getTokenGroupLayerManager()->getLastDropResult(),
              drag->attack ? DropResult::Attack : DropResult::Redeploy);
    settle(*game);
    // After the rules have settled, the extra frames let the map catch up with its stacks before
    // they are compared with the state.
    pump(30);
    const std::string actualFile = start + ".actual";
    game->saveToFile(actualFile);
    // Comparing the complete decoded saves also catches side effects of the drag outside the two
    // regions.
    EXPECT_EQ(decode(actualFile), expected);
    // The stacks follow the rules.
    expectStacksMatchState(*game);
}

TEST_F(MapWindowTest, DropOnARegionTheRulesRefuseReturnsTheStackAndChangesNothing)
{
    const std::string start = scratch.file("map-refused.pbbin");
    const auto drag = advanceToDrag(start, false);
    ASSERT_TRUE(drag) << "no draggable stack within 400 random actions";
    const std::string before = decode(start);

    auto game = load(start);
    show(game);
    const kvdm::Region* from = game->getGameBox()->board().regionAt(drag->from);
    TokenGroupLayer* layer = map->getRegionLayers(from)->find(drag->typeName);
    ASSERT_NE(layer, nullptr);
    // Taken before the drag, since picking up moves tokens out of this layer.
    const size_t count = layer->count();
    xdotoolDrag(layerPixel(layer), highlightPixel(game->getGameBox()->board().regionAt(drag->to)));
    ASSERT_TRUE(pumpUntil([&] { return map->getTokenGroupLayerManager()->getLastDropResult() != DropResult::None; }));
    EXPECT_EQ(map->getTokenGroupLayerManager()->getLastDropResult(), DropResult::Returned);
    // The stack flies back whole.
    EXPECT_TRUE(pumpUntil([&] {
        // The stack is looked up by type on each try, because the layer object for it may be
        // missing or another one while tokens are dragged or flying back.
        TokenGroupLayer* back = map->getRegionLayers(from)->find(drag->typeName);
        return back && back->count() == count && !map->getTokenGroupLayerManager()->getDraggedLayer();
    }));
    settle(*game);
    // An empty queue shows that the refused drop sent no action to the rules.
    EXPECT_EQ(game->queuedEventCount(), 0u);
    const std::string afterFile = start + ".after";
    game->saveToFile(afterFile);
    // Compared with the save the drag started from, so nothing in the game may have changed, not
    // only the two regions.
    EXPECT_EQ(decode(afterFile), before);
}

TEST_F(MapWindowTest, ActionThatTurnsIllegalBetweenHoverAndDropReturnsTheStack)
{
    const std::string start = scratch.file("map-turned.pbbin");
    const auto drag = advanceToDrag(start, true);
    ASSERT_TRUE(drag);
    // Worked out on a separate game before the map is shown. The same text serves at the end to
    // show that the action took effect a single time.
    const std::string expected = expectedAfter(start, *drag);
    auto game = load(start);
    show(game);
    // The drag is played by calling the manager directly instead of through xdotool, because the
    // rules have to be changed at an exact moment between hover and release.
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    const kvdm::Region* from = game->getGameBox()->board().regionAt(drag->from);
    const kvdm::Region* to = game->getGameBox()->board().regionAt(drag->to);
    TokenGroupLayer* layer = map->getRegionLayers(from)->find(drag->typeName);
    ASSERT_NE(layer, nullptr);
    // Engine touches: press, hover over the target...
    const gx::GXPoint press = layer->getWorldPosition();
    // The highlight position is given in the token node's coordinates, while the drag calls take
    // world points.
    const gx::GXPoint over = map->getTokenNode()->convertToWorldSpace(map->getHighlightPosition(to));
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, press));
    manager->tokenGroupLayerDragMoved(layer, over);
    EXPECT_EQ(manager->getHoveredRegion(), to);
    // While hovering, the drop is still allowed and the region is lit as such. This is the answer
    // that must not be reused at the release.
    EXPECT_EQ(map->getRegionHighlights().kindsOf(to), unsigned(kvapp::kHighlightOK));
    pump(3);
    if (const char* shot = std::getenv("KV_MAP_SCREENSHOT"))
        testsupport::runCommand("DISPLAY=" + gftest::xserver().display() + " " + testsupport::kImport +
                                " -window root " + shot + "-drag.png");
    // ...meanwhile the same action went to the rules by another road, so the
    // game takes no further action until it is answered.
    const kvdm::Token* token = game->getGameBox()->tokenById(drag->tokenId);
    // The action is started but deliberately not settled, so it is still pending when the drop
    // arrives.
    if (drag->attack)
        game->attackRegion(token, to, nullptr);
    else
        game->redeployToken(token, kvdm::Location::makeRegion(to));
    // The manager has to ask the rules again here; acting on the answer from the hover would send
    // the action a second time.
    manager->tokenGroupLayerDragEnded(layer, over);
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Returned);
    EXPECT_EQ(map->getRegionHighlights().kindsOf(to), 0u);
    // Only now does the pending action run to its end, after the drop has been turned down.
    settle(*game);
    pump(30);
    EXPECT_EQ(manager->getDraggedLayer(), nullptr);
    // The stacks followed the rules' notifications of the other road.
    expectStacksMatchState(*game);
    // The action happened once, not twice.
    const std::string afterFile = start + ".after";
    game->saveToFile(afterFile);
    EXPECT_EQ(decode(afterFile), expected);
}

// Controllers registered under the names the manager builds, recording what
// happens to them.
std::vector<std::string> gEvents;

// The origin names the creator a controller came from, which lets a test see which source the
// manager chose.
struct RecordingLayerController : kvapp::TokenGroupLayerController {
    std::string origin;
};

// The number makes separate classes out of one body, each with its own label, make function and
// offers switch. That is needed because the manager creates controllers from a registered static
// function, which has no instance to read such things from.
template <int N>
struct RecordingUIController : kvapp::ComponentUIController {
    static std::string label() { return "ui" + std::to_string(N); }
    static VRN::DynObject* make() { return new RecordingUIController<N>(); }
    // Each event names the label, so the order of attach, detach and delete can be compared as a
    // list of strings.
    ~RecordingUIController() override { gEvents.push_back("delete " + label()); }
    void didAttach() override { gEvents.push_back("attach " + label()); }
    void willDetach() override { gEvents.push_back("detach " + label()); }
    kvapp::TokenGroupLayerController* createTokenGroupLayerController(TokenGroupLayer*) override
    {
        // Null means that this component offers no controller for the layer, and the manager may
        // then turn to another component.
        if (!offers)
            return nullptr;
        auto* controller = new RecordingLayerController();
        controller->origin = label();
        return controller;
    }
    // Static, so it can be switched while the manager holds the controller, and it stays as set
    // until switched again, even across tests.
    static bool offers;
};
template <int N>
bool RecordingUIController<N>::offers = true;

// Registered under a name built from the token type and not from a component, to show which of the
// two the manager prefers.
struct NamedLayerController : RecordingLayerController {
    static VRN::DynObject* make()
    {
        auto* c = new NamedLayerController();
        c->origin = "named";
        return c;
    }
};

// Registers a creator under a name for the rest of the test program.
void registerAs(const std::string& name, VRN::DynObjectClass::Creator creator)
{
    (new VRN::DynObjectClass(name, creator))->registerClass();
}

TEST_F(MapWindowTest, ComponentControllersAreMadeByNameReplacedAndFoundForADraggedLayer)
{
    const std::string start = scratch.file("map-components.pbbin");
    const auto drag = advanceToDrag(start, true);
    ASSERT_TRUE(drag);
    auto game = load(start);
    show(game);
    kvdm::RacePowerCombo* combo = game->getGameState().activeCombo();
    ASSERT_NE(combo, nullptr);
    // A component's controller is found by name: the class name loses its scope and is put between
    // "kvapp::" and "UIController", so kvdm::AmazonRace would lead to
    // kvapp::AmazonRaceUIController.
    const std::string race = kvapp::ComponentUIControllerManager::shortName(combo->race()->getDynClass().name());
    const std::string power = kvapp::ComponentUIControllerManager::shortName(combo->power()->getDynClass().name());
    // The list is global and may hold events of an earlier test.
    gEvents.clear();
    {
        // The manager lives in an inner block, so that its destruction and the events this causes
        // can be checked after the block.
        kvapp::ComponentUIControllerManager manager(game.get(), nullptr);
        registerAs("kvapp::" + race + "UIController", &RecordingUIController<1>::make);
        manager.addControllerForComponent(combo->race());
        // The same class again: the old one is detached and deleted first.
        registerAs("kvapp::" + race + "UIController", &RecordingUIController<2>::make);
        manager.addControllerForComponent(combo->race());
        // The order matters: the old controller has to be detached and gone before the new one
        // attaches, so two never serve one class at the same time.
        EXPECT_EQ(gEvents, (std::vector<std::string>{"attach ui1", "detach ui1", "delete ui1", "attach ui2"}));
        EXPECT_EQ(manager.size(), 1u);
        // A power without a controller class has none, silently.
        manager.addControllerForComponent(combo->power());
        EXPECT_EQ(manager.size(), 1u);

        const kvdm::Region* from = game->getGameBox()->board().regionAt(drag->from);
        TokenGroupLayer* layer = map->getRegionLayers(from)->find(drag->typeName);
        ASSERT_NE(layer, nullptr);
        // The components asked are the race and power of the active combo, so the stack has to
        // hold race tokens for them to be the ones responsible.
        ASSERT_TRUE(layer->getFirstToken()->isRaceToken());
        // The returned controller belongs to the caller, hence the unique_ptr here and the reset
        // calls further on.
        std::unique_ptr<kvapp::TokenGroupLayerController> found(manager.createTokenGroupLayerController(layer));
        ASSERT_NE(found, nullptr);
        // The cast holds because the creators registered by these tests make
        // RecordingLayerController objects or a type derived from it.
        EXPECT_EQ(static_cast<RecordingLayerController*>(found.get())->origin, "ui2");
        EXPECT_EQ(found->getLayer(), layer);

        // The race offers none, the power does: the power's is used.
        RecordingUIController<2>::offers = false;
        registerAs("kvapp::" + power + "UIController", &RecordingUIController<3>::make);
        manager.addControllerForComponent(combo->power());
        found.reset(manager.createTokenGroupLayerController(layer));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(static_cast<RecordingLayerController*>(found.get())->origin, "ui3");

        // A class named after the token type wins over the components.
        RecordingUIController<2>::offers = true;
        // Wins although ui2 offers a controller again, which is why offers is set back first:
        // otherwise only ui3 would be there to lose.
        registerAs("kvapp::" + layer->getTypeName() + "Controller", &NamedLayerController::make);
        found.reset(manager.createTokenGroupLayerController(layer));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(static_cast<RecordingLayerController*>(found.get())->origin, "named");
        // From here on only the events of the manager's destruction are recorded.
        gEvents.clear();
    }
    // Destruction detaches every controller exactly once, then deletes it.
    std::sort(gEvents.begin(), gEvents.end());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"delete ui2", "delete ui3", "detach ui2", "detach ui3"}));
}

// Of two combos sharing a class, the later one's controller replaces the
// first one's: a power another combo copies comes into play after its own
// combo and takes its class's controller over; following the combos in play
// again keeps that controller, also once the copy has gone.
TEST_F(MapWindowTest, OfTwoCombosSharingAClassTheLaterOnesControllerReplacesTheFirstOnes)
{
    auto game = load(turnTwoSave());
    show(game);
    kvdm::GameState& state = game->getGameState();
    ASSERT_GE(state.players().size(), 2u);
    kvdm::RacePowerCombo* first = state.players()[0]->liveComboNotInDecline();
    kvdm::RacePowerCombo* later = state.players()[1]->liveComboNotInDecline();
    // Both players need a combo in play that is not in decline; without them there is no power to
    // copy or nobody to copy it.
    ASSERT_TRUE(first && later);
    const kvdm::Power* power = first->power();
    registerAs("kvapp::" + kvapp::ComponentUIControllerManager::shortName(power->getDynClass().name()) + "UIController",
               &RecordingUIController<4>::make);
    // What happens to this class's controllers (other classes may have theirs).
    const auto happened = [] {
        // Returns the events of label ui4 since the last call and empties the whole list. The
        // length check keeps the compare from starting before the beginning of a short string.
        std::vector<std::string> mine;
        for (const std::string& event : gEvents)
            if (event.size() > 4 && event.compare(event.size() - 4, 4, " ui4") == 0)
                mine.push_back(event);
        gEvents.clear();
        return mine;
    };
    using Events = std::vector<std::string>;
    kvapp::ComponentUIControllerManager manager(game.get(), nullptr);
    struct Step {
        const char* what;
        std::function<void()> act;
        Events events;
    };
    // The steps build on each other and run in this order: each starts with the controller the one
    // before left behind, so an empty list means that this same controller was kept.
    const Step steps[] = {
        {"the combos in play", [&] { manager.followComponentsInPlay(); }, {"attach ui4"}},
        {"the later combo copies the power",
         [&] {
             // The copied power is handed over explicitly as a component that has just come into
             // play. It makes the manager replace the controller although the class already has
             // one.
             later->setCopiedPower(state, power);
             manager.followComponentsInPlay({later->getCopiedPower()});
         },
         {"detach ui4", "delete ui4", "attach ui4"}},
        {"followed again", [&] { manager.followComponentsInPlay(); }, {}},
        {"the copy goes",
         [&] {
             later->clearCopiedPower();
             manager.followComponentsInPlay();
         },
         {}},
    };
    gEvents.clear();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(happened(), step.events);
        kvapp::ComponentUIController* controller = manager.controllerFor(&power->getDynClass());
        ASSERT_NE(controller, nullptr);
        // Holds after each step, since the copy refers to the same Power object as the first
        // combo.
        EXPECT_EQ(controller->getComponent(), power);
    }
}

TEST_F(MapWindowTest, FocusEntersTheMapOnlyWithTargetsAndLeavingClearsTheHighlights)
{
    auto game = load(turnTwoSave());
    show(game);
    gx::extension::MapFocusManager focus(map);
    // No targets provider is set yet, so there is nothing in the map for the focus to go to.
    EXPECT_FALSE(focus.canTakeFocus());
    std::vector<kvapp::MapFocusTarget> offered = {{"region", {map->getMapContainer()}}};
    // The provider reads the local list by reference each time it is asked, so the list has to
    // outlive its use by the map and the focus manager.
    map->setMapTargetsProvider([&] { return offered; });
    EXPECT_TRUE(focus.canTakeFocus());
    focus.enterFocus(gx::extension::Direction(), nullptr);
    ASSERT_EQ(focus.getTargets().size(), 1u);
    EXPECT_EQ(focus.getTargets()[0].identifier, "region");
    gx::extension::FocusButtonEvent activate, back;
    back.button = 1;
    // Activating is used up by the map, while button 1 is reported as not handled and so is left
    // to whoever comes next.
    EXPECT_TRUE(focus.handleButtonEvent(activate));
    EXPECT_FALSE(focus.handleButtonEvent(back));
    // Lit directly and not by the focus, so that the clearing below is tested on a highlight the
    // focus manager did not set.
    map->getRegionHighlights().highlightRegion(game->getGameBox()->board().regionAt(0), kvapp::kHighlightOK,
                                               gx::gxColor4B{255, 255, 255, 255}, false);
    focus.clearFocus(); // nothing was focused: the highlights go all the same
    EXPECT_TRUE(map->getRegionHighlights().highlightedRegions().empty());
}

// Arrows over every region of a real board: an arrow with a region ahead
// always leads somewhere; to a neighbour of the region when one lies within
// 60 degrees of the arrow, the one whose bearing is nearest the arrow; never
// further off the arrow than 60 degrees while some region lies within them.
TEST_F(MapWindowTest, ArrowsLeadToTheNeighbouringRegionNearestTheirDirection)
{
    auto game = load(turnTwoSave());
    show(game);
    gx::extension::FocusEngine engine;
    pump(1); // the engine's key handler leaves the frame's autorelease pool before the engine goes
    auto focus = std::make_shared<gx::extension::MapFocusManager>(map);
    // The map is given the same shared manager that the test goes on driving.
    map->setMapFocusManager(focus);
    std::vector<kvapp::MapFocusTarget> offered;
    // Regions for which the map has no focus node are left out; they can be neither start nor goal
    // of an arrow.
    for (const kvdm::Region* region : game->getGameBox()->board().regions())
        if (gx::GXNode* node = map->getRegionFocusNode(region))
            offered.push_back({"region:" + region->name(), {node}, region});
    ASSERT_GT(offered.size(), 10u);
    map->setMapTargetsProvider([&] { return offered; });
    focus->enterFocus(gx::extension::Direction(), nullptr);
    auto centre = [](gx::GXNode* n) {
        return n->convertToWorldSpace(gx::GXPoint(n->getContentSize().width / 2, n->getContentSize().height / 2));
    };
    using Code = gx::extension::Direction::Code;
    const std::vector<std::pair<Code, gx::extension::Direction>> arrows = {{Code::Left, {-1, 0, 0.2f}},
                                                                           {Code::Right, {1, 0, 0.2f}},
                                                                           {Code::Up, {0, 1, 0.2f}},
                                                                           {Code::Down, {0, -1, 0.2f}}};
    const float pi = 3.14159265f;
    int moves = 0;
    for (const kvapp::MapFocusTarget& from : offered) {
        for (const auto& [code, arrow] : arrows) {
            // Each arrow starts from the region under test, not from where the previous arrow led.
            focus->clearFocus();
            // A region that cannot take the focus as the map stands is skipped as a starting
            // point, and further down as a possible goal.
            if (!engine.canTakeFocus(from.objects[0], map) ||
                !focus->setFocus(from.objects[0], map, false, gx::extension::Direction::none()))
                continue;
            // Bearings off the arrow of every other region shown, as the map stands now.
            const gx::GXPoint o = centre(from.objects[0]);
            const gx::GXPoint axis = code == Code::Left    ? gx::GXPoint(-1, 0)
                                     : code == Code::Right ? gx::GXPoint(1, 0)
                                     : code == Code::Up    ? gx::GXPoint(0, 1)
                                                           : gx::GXPoint(0, -1);
            std::map<gx::GXNode*, float> bearing;
            std::set<gx::GXNode*> neighbours;
            for (const kvapp::MapFocusTarget& to : offered) {
                gx::GXNode* n = to.objects[0];
                if (n == from.objects[0] || !engine.canTakeFocus(n, map))
                    continue;
                const gx::GXPoint c = centre(n);
                const float dx = c.x - o.x, dy = c.y - o.y;
                // The angle between the arrow and the line to the other region. For the right
                // arrow, dx 100 and dy 100 give 45 degrees and dx -100 with dy 0 gives 180. The
                // clamp is needed because rounding can push the quotient just past 1, where acos
                // gives no number.
                bearing[n] =
                    std::acos(std::clamp((dx * axis.x + dy * axis.y) / std::hypot(dx, dy), -1.0f, 1.0f)) * 180 / pi;
                if (kvdm::expansion::adjacent(game->getGameState(), from.region, to.region))
                    neighbours.insert(n);
            }
            // Starts at the largest angle possible, so with no region or no neighbour to measure
            // the conditions below stay false.
            float nearestNeighbour = 180, nearest = 180;
            for (const auto& [n, b] : bearing) {
                nearest = std::min(nearest, b);
                if (neighbours.count(n))
                    nearestNeighbour = std::min(nearestNeighbour, b);
            }
            // Moved only after the bearings are taken, because a change of focus may shift the map
            // and with it the centres.
            const bool moved = focus->moveFocus(arrow, map);
            gx::GXNode* to = focus->getFocused();
            const std::string what = from.identifier + " arrow " + std::to_string(int(code));
            // Only a region clearly ahead obliges the arrow to move. Between 80 degrees and a
            // right angle a move may happen but is not demanded.
            if (nearest < 80) {
                ASSERT_TRUE(moved && to && to != from.objects[0]) << what << ": a region lies ahead";
                ++moves;
            }
            if (!moved || !to || !bearing.count(to))
                continue;
            if (nearest <= 60) {
                // The half degree allows for rounding between this calculation and the engine's
                // own.
                EXPECT_LE(bearing[to], 60.5f) << what;
            }
            if (nearestNeighbour <= 60) {
                // Neighbours come before nearer bearings: with a neighbour at 40 degrees and
                // another region at 5, the arrow has to lead to the neighbour.
                EXPECT_TRUE(neighbours.count(to)) << what << " left the region's neighbours";
                EXPECT_NEAR(bearing[to], nearestNeighbour, 0.5f) << what;
            }
        }
    }
    // More moves than regions are required, so the test cannot pass because nearly all starting
    // points were skipped.
    EXPECT_GT(moves, int(offered.size()));
}

// Every reason a refused drop gives, as the program's texts write it (names
// and numbers filled in), fits whole in its tip: the label needs no more room
// than it has, and the tip stays inside the board's frame.
TEST_F(MapWindowTest, EveryRefusalReasonFitsWholeInItsTip)
{
    auto game = load(turnTwoSave());
    show(game);
    // The texts come from the generated English file, so a newly written reason is measured here
    // without a change to this test.
    const std::string strings =
        testsupport::readFile(std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/localizedStrings.xml");
    // Matches by the beginning of the key and captures the text up to the next tag. A reason whose
    // key holds anything but letters after the prefix would not be found.
    const std::regex entry("<string key=\"DropRefused_[A-Za-z]+\">([^<]*)</string>");
    std::vector<std::string> reasons;
    // The placeholders are filled before measuring, %1% with a name and %2% with a number of two
    // digits, because the filled text is longer or shorter than the template.
    for (std::sregex_iterator it(strings.begin(), strings.end(), entry), end; it != end; ++it)
        reasons.push_back(std::regex_replace(
            std::regex_replace(std::string((*it)[1]), std::regex("%1%"), "Dragon Master"), std::regex("%2%"), "12"));
    ASSERT_GE(reasons.size(), 15u) << "the refusal texts were not found";
    const auto& regions = game->getGameBox()->board().regions();
    // Regions near every side of the board: the tip is kept inside its frame.
    for (const kvdm::Region* region : {regions.front(), regions[regions.size() / 2], regions.back()})
        for (const std::string& reason : reasons) {
            SCOPED_TRACE(region->name() + ": " + reason);
            kvapp::showRefusalTip(*map, region, reason, 0);
            gx::GXNode* tip = nullptr;
            // The tip is searched among the scene's children, as it hangs there and not inside the
            // map.
            for (gx::GXObject* child : *scene->getChildren())
                if (static_cast<gx::GXNode*>(child)->getAssignedName() == "dropRefusal")
                    tip = static_cast<gx::GXNode*>(child);
            ASSERT_NE(tip, nullptr);
            gx::GXLabelTTF* label = nullptr;
            for (gx::GXObject* child : *tip->getChildren())
                if (auto* l = dynamic_cast<gx::GXLabelTTF*>(child))
                    label = l;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(std::string(label->getString()), reason);
            // The room the label was given. The reason is measured anew against it with the
            // label's own font, size and smallest size, so the comparison uses the settings the
            // label draws with.
            const gx::GXSize box = label->getDimensions();
            gx::GXSize measured;
            int fitted = 0;
            gx::GXImage::calculateStringSize(reason.c_str(), label->getFontName().c_str(), int(label->getFontSize()),
                                             measured, fitted, int(label->minimumFontSize()), int(box.width),
                                             int(box.height));
            EXPECT_LE(measured.height, box.height) << "the words need " << measured.height << " of " << box.height;
            EXPECT_LE(measured.width, box.width);
            // The tip is a child of the scene, so its bounding box is in the scene's coordinates
            // and can be held against the scene's size; half a point is left for rounding.
            const gx::GXRect area = tip->boundingBox();
            const gx::GXSize frame = scene->getContentSize();
            EXPECT_GE(area.origin.x, -0.5f);
            EXPECT_GE(area.origin.y, -0.5f);
            EXPECT_LE(area.origin.x + area.size.width, frame.width + 0.5f);
            EXPECT_LE(area.origin.y + area.size.height, frame.height + 0.5f);
        }
    kvapp::hideRefusalTip(*map);
}

TEST_F(MapWindowTest, ABadBoardDefinitionMakesNoMap)
{
    auto game = load(turnTwoSave());
    const std::string root = testsupport::tempPath("map-bad");
    std::filesystem::create_directories(root + "/Kestrevale.bundle");
    // A well-formed definition of the wrong class under the board's name, so it is the board
    // definition that is refused; the tokens file beside it has the right class.
    testsupport::writeFile(root + "/Kestrevale.bundle/BoardUI-kv-2.protoxml",
                           "<package name=\"pb\"><message class=\"TokenUIConfigs\"/></package>");
    testsupport::writeFile(root + "/Kestrevale.bundle/TokensUI-kv.protoxml",
                           "<package name=\"pb\"><message class=\"TokenUIConfigs\"/></package>");
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    VRN::LibraryBase::setResourceRoot(root);
    VRN::LibraryBase bad("Kestrevale");
    VRN::LibraryBase::setResourceRoot(previous);
    std::string message;
    // If create succeeded, the message would stay empty and the comparison below would fail.
    try {
        GameMap::create(game, gx::GXSize(1024, 768), bad);
    } catch (const VRN::Exception& e) {
        message = e.message();
    }
    std::filesystem::remove_all(root);
    EXPECT_EQ(message, "contents of for BoardUI-kv-2 not storing a BoardUIConfig");
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(MapWindowTest, StacksTurnTowardTheirOwnersSideWhenTheirTypeAllows)
{
    auto game = load(turnTwoSave());
    show(game);
    kvdm::GameState& state = game->getGameState();
    // Seat 0 looks from the far side and gets half a turn; the other seat stays upright, so both
    // cases occur on one board.
    map->setPlayerRotation([](const kvdm::Player* p) { return p->seat() == 0 ? 180.0f : 0.0f; });
    int turned = 0, upright = 0;
    for (const kvdm::Region* region : game->getGameBox()->board().regions()) {
        map->getRegionLayers(region)->any([&](TokenGroupLayer* layer) {
            const kvdm::Token* first = layer->getFirstToken();
            // Race tokens belong to their race's owner. For other tokens, or when no owner is
            // known, the player whose combo occupies the region counts, and in a region nobody
            // occupies the stack stays upright.
            const kvdm::Player* owner = first->isRaceToken() ? state.ownerOfRaceToken(first) : nullptr;
            if (!owner)
                if (kvdm::RacePowerCombo* combo = state.occupyingCombo(region))
                    owner = combo->player();
            const bool turns =
                owner && owner->seat() == 0 && map->getUIConfig().tokenCanBeRotated(layer->getTypeName());
            EXPECT_EQ(layer->getRotation(), turns ? 180.0f : 0.0f) << region->name() << " " << layer->getTypeName();
            // A turned stack's offset is taken the other way round (checked
            // where the stack stands alone).
            if (map->getRegionLayers(region)->size() == 1) {
                // The offset's y counts downwards and the layer's upwards, hence the opposite
                // signs. With a drop position of (300, 200) and an offset of (4, 6), an upright
                // stack stands at (304, 194) and a turned one at (296, 206).
                const gx::GXPoint drop = map->getDropPosition(region);
                const gx::GXPoint offset = map->getUIConfig().tokenDropOffset(layer->getTypeName(), true);
                const float sign = turns ? -1.0f : 1.0f;
                EXPECT_FLOAT_EQ(layer->getPositionX(), drop.x + sign * offset.x) << region->name();
                EXPECT_FLOAT_EQ(layer->getPositionY(), drop.y - sign * offset.y) << region->name();
            }
            (turns ? turned : upright)++;
            return false;
        });
    }
    // Both kinds have to occur, or half of the checks above would have tested nothing.
    EXPECT_GT(turned, 0);
    EXPECT_GT(upright, 0);
}

// A place outside the map that takes every stack, or none.
struct FakeDropTarget : kvapp::TokenGroupLayerDropTarget {
    bool accepts = true;
    int entered = 0, exited = 0, dropped = 0, cancelled = 0;
    // Counts only the entries it accepts: with accepts false the increment is not reached and the
    // answer is false.
    bool tokenGroupDidEnter(TokenGroupLayer*) override { return accepts && ++entered; }
    bool tokenGroupDidExit(TokenGroupLayer*) override { return ++exited > 0; }
    // A target that accepts takes charge of the layer, so this one removes it from the scene
    // itself; a refusal leaves the layer to the manager.
    bool tokenGroupDidDrop(TokenGroupLayer* layer) override
    {
        ++dropped;
        if (accepts)
            layer->removeFromParentAndCleanup(true);
        return accepts;
    }
    bool tokenGroupDidCancel(TokenGroupLayer*) override
    {
        ++cancelled;
        return false;
    }
};

TEST_F(MapWindowTest, DropTargetsAndTheThreeDragNotifications)
{
    auto game = load(turnTwoSave());
    show(game);
    kvapp::TokenGroupLayerManager* manager = map->getTokenGroupLayerManager();
    // Lets all stacks be picked up whatever the rules say, so the test does not depend on reaching
    // a suitable position first.
    manager->setDragFilter([](TokenGroupLayer*) { return true; });
    TokenGroupLayer* layer = nullptr;
    // The lambda stores the layer and returns true at once, so this takes the first stack on the
    // board.
    for (const kvdm::Region* region : game->getGameBox()->board().regions())
        if (map->getRegionLayers(region)->any([&](TokenGroupLayer* l) { return (layer = l) != nullptr; }))
            break;
    ASSERT_NE(layer, nullptr);
    std::vector<std::string> posted;
    std::vector<void*> senders;
    bool accepted = false;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    for (const std::string* name :
         {&kvapp::TokenGroupLayerDidStartDrag, &kvapp::TokenGroupLayerDidDrop, &kvapp::TokenGroupLayerDidCancelDrag})
        center.addObserver(this, *name, [&](void*, const VRN::Notification& n) {
            posted.push_back(n.getName());
            senders.push_back(n.getSender());
            // Only the drop notification tells whether the target took the stack; for the other
            // two the cast gives null and the flag stays as it was.
            if (auto* drop = dynamic_cast<const kvapp::TokenGroupLayerDidDropNotification*>(&n))
                accepted = drop->wasAcceptedByDropTarget();
        });
    FakeDropTarget target;
    manager->addDropTarget(&target);
    const size_t count = layer->count();
    const gx::GXPoint at = layer->getWorldPosition();

    // Taken by the target.
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, at));
    TokenGroupLayer* dragged = manager->getDraggedLayer();
    ASSERT_NE(dragged, nullptr);
    // The dragged layer and the one left in the region share the tokens between them; none is lost
    // or doubled by picking up.
    EXPECT_EQ(dragged->count() + layer->count(), count);
    EXPECT_GT(target.entered, 0);
    EXPECT_EQ(dragged->getGroupOpacity(), 128);
    manager->tokenGroupLayerDragEnded(layer, at);
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Target);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(posted, (std::vector<std::string>{"TokenGroupLayerDidStartDrag", "TokenGroupLayerDidDrop"}));
    // Both notifications name the dragged layer as sender, not the one the drag began on. The
    // pointers are only compared, since the target has already removed that layer.
    EXPECT_EQ(senders, (std::vector<void*>{dragged, dragged}));

    // Refused by the target, then cancelled: the stack comes back whole.
    map->refreshAllRegions();
    // The target took the tokens off the screen without the rules knowing, so the refresh brings
    // them back from the unchanged game state.
    ASSERT_EQ(layer->count(), count);
    target.accepts = false;
    posted.clear();
    ASSERT_TRUE(manager->tokenGroupLayerDragBegan(layer, at));
    manager->tokenGroupLayerDragCancelled(layer);
    EXPECT_EQ(target.cancelled, 1);
    EXPECT_EQ(manager->getLastDropResult(), DropResult::Returned);
    EXPECT_EQ(posted, (std::vector<std::string>{"TokenGroupLayerDidStartDrag", "TokenGroupLayerDidCancelDrag"}));
    // The result is set at once, but the tokens are back in their stack only after some frames.
    EXPECT_TRUE(pumpUntil([&] { return layer->count() == count; }));
    // The target and the lists the observers write to are locals of this test, so both are
    // unregistered before they go out of scope.
    manager->removeDropTarget(&target);
    center.removeObserver(this);
}

} // namespace

// A region lit while its picture is neither a texture nor decoded ahead: the
// picture is decoded off the main thread and the highlight drawn once it came.
TEST_F(MapWindowTest, AHighlightWhosePictureIsNotAtHandIsDecodedOffTheMainThreadAndThenDrawn)
{
    auto game = load(turnTwoSave());
    show(game);
    pump(2);
    gx::GXTextureCache* cache = gx::GXTextureCache::sharedTextureCache();
    const kvdm::Region* region = game->getGameBox()->board().regionAt(0);
    // The highlights go first so that they no longer use their textures; only then can the cache
    // drop the region's picture and force the loading this test is about.
    map->getRegionHighlights().removeAll();
    cache->removeUnusedTextures();
    // The counter runs on through the whole program, so the value before the highlight is kept for
    // comparison.
    const unsigned long decoded = cache->mainThreadDecodeCount();
    map->getRegionHighlights().highlightRegion(region, kvapp::kHighlightOK, gx::gxColor4B{255, 255, 255, 255}, true);
    // The region counts as lit at once, even though its picture is still to come.
    EXPECT_EQ(map->getRegionHighlights().kindsOf(region), unsigned(kvapp::kHighlightOK));
    auto* sprite = dynamic_cast<gx::GXSprite*>(gftest::firstNamed(scene, "regionHighlight:" + region->name()));
    ASSERT_NE(sprite, nullptr) << "the lit region has no highlight in the scene";
    // The sprite is in the scene from the start without its picture, so a real size is the sign
    // that the picture has arrived.
    ASSERT_TRUE(pumpUntil([&] { return sprite->getContentSize().width > 10.0f; })) << "the picture never came";
    EXPECT_GT(sprite->getContentSize().height, 10.0f);
    // The size alone could come from any texture, so the cache's key is checked for the beginning
    // shared by the board's picture names.
    EXPECT_TRUE(sprite->getTexture() && cache->keyForTexture(sprite->getTexture()).find("board-") != std::string::npos)
        << "the highlight shows another picture";
    EXPECT_EQ(cache->mainThreadDecodeCount(), decoded) << "the highlight was decoded on the main thread";
}
