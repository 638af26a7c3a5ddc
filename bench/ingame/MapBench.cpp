// The map's two hot paths while a stack is dragged: the region hit test
// (detection image lookup) and one drag move (hit test, the rules' attack
// plan for the region under the pointer and its highlight), on a five-player
// board from a kvplay save. The hit test is measured alone and through the
// view's coordinate conversion; nothing outside does the same lookup, so
// there is no peer to compare with.
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "kvdm/Token.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScene.h"
#include "gxplatform/GXEGLView.h"

#include <VRN/Library.h>
#include <VRN/RandomGenerator.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Builds one shared game and map on first use, then times region lookups and drag moves against
// it. Each benchmark calls world(), which returns the same World, so the cost of loading, playing
// ahead and laying out the map stays outside the timed loops. The hit tests only read from that
// World, while the drag benchmark picks up the stack in hand and must put it back before it
// returns. The X server is the first member because the GL view made later in world() needs a
// running display.
struct World {
    testsupport::PrivateXServer xserver{"1280x800x24"};
    std::unique_ptr<VRN::LibraryBase> library;
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameMap* map = nullptr;
    kvapp::TokenGroupLayer* hand = nullptr;
    std::vector<gx::GXPoint> points; // world points over every region
};

// Handling events can give the engine work, and the engine's work can queue new events, so one
// pass is not enough. Each round drains the queue, returns if the engine is idle with nothing
// queued, and otherwise waits for the engine and drains again. A game whose engine is of another
// type returns after the first drain. The 1000 rounds keep a game that never comes to rest from
// hanging the benchmark.
void settle(kvdm::Game& game)
{
    auto* engine = dynamic_cast<kvdm::SingleDeviceGameEngine*>(game.getEngine());
    for (int i = 0; i < 1000; ++i) {
        while (game.processNextEvent()) {}
        if (!engine || (engine->isIdle() && game.queuedEventCount() == 0))
            return;
        engine->waitUntilIdle(std::chrono::seconds(30));
    }
}

World& world()
{
    // The World is built by the first caller and never deleted, so its window, game and nodes
    // outlive every benchmark run.
    static World* w = [] {
        auto* out = new World();
        gx::GXDirector* director = gx::GXDirector::sharedDirector();
        gx::GXEGLView* view = gx::GXEGLView::create("map bench", 1024, 768);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1024, 768, gx::kResolutionNoBorder);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths(
            {std::string(KV_RESOURCES_DIR) + "/", std::string(KV_GENERATED_RESOURCES_DIR) + "/"});
        // The resource root is global to the library class. It is switched only while this library
        // is constructed and then put back, so later users see the earlier value.
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        VRN::LibraryBase::setResourceRoot(KV_GENERATED_RESOURCES_DIR);
        out->library = std::make_unique<VRN::LibraryBase>("Kestrevale");
        VRN::LibraryBase::setResourceRoot(previous);
        const std::string save = testsupport::tempPath("map-bench") + ".pbbin";
        testsupport::runCommand(std::string(KV_KVPLAY) + " --players 5 --seed 3 --quiet --save " + save +
                                " --save-at-turn 2 --stop-after-save");
        out->game = kvdm::Game::loadFromFile(save);
        settle(*out->game);
        // Onwards to a moment with race tokens in hand to attack with.
        VRN::LCGRandomGenerator random(3);
        kvdm::GameState& state = out->game->getGameState();
        // Gives the current player's hand token of the active combo if it can attack at least one
        // region right now, and null if there is no player, combo, token or such region. It is
        // asked again after each action because every action can change the answer.
        auto attacker = [&]() -> const kvdm::Token* {
            kvdm::Player* p = out->game->currentPlayer();
            const kvdm::Token* t = p && state.activeCombo() ? p->handTokenOfCombo(*state.activeCombo()) : nullptr;
            for (const kvdm::Region* r : out->game->getGameBox()->board().regions())
                if (t && kvapp::attacksNow(*out->game, t, r))
                    return t;
            return nullptr;
        };
        // Fixed seeds for the save and for these actions aim at the same position on each run. The
        // search ends at the first attacker, when no action can be played, or after 400 actions.
        // Without an attacker the hand stays null and only the drag benchmark is skipped.
        for (int i = 0; i < 400 && !attacker(); ++i) {
            if (!kvdm::RandomPlayDriver::playOneAction(*out->game, random))
                break;
            settle(*out->game);
        }
        gx::GXScene* scene = gx::GXScene::create();
        director->runWithScene(scene);
        out->map = kvapp::GameMap::create(out->game, gx::GXSize(1024, 768), *out->library);
        scene->addChild(out->map);
        director->mainLoop();
        if (const kvdm::Token* token = attacker()) {
            out->hand = kvapp::TokenGroupLayer::create(out->game.get(), token->typeName());
            out->hand->setTokens({token});
            // World keeps a plain pointer, so this extra reference keeps the layer alive even when
            // it is taken off its parent node.
            out->hand->retain();
            out->map->getTokenNode()->addChild(out->hand);
            out->hand->setDelegate(out->map->getTokenGroupLayerManager());
            out->map->getTokenGroupLayerManager()->setDragFilter([](kvapp::TokenGroupLayer*) { return true; });
        }
        // Highlight positions are in the token node's space, while the hit test and the drag calls
        // take world points. There is one point per region, in board order.
        for (const kvdm::Region* r : out->game->getGameBox()->board().regions())
            out->points.push_back(out->map->getTokenNode()->convertToWorldSpace(out->map->getHighlightPosition(r)));
        return out;
    }();
    return *w;
}

void BM_RegionHitTest(benchmark::State& state)
{
    World& w = world();
    const kvapp::RegionHitDetector& detector = w.map->getHitDetector();
    VRN::LCGRandomGenerator random(1);
    // The points are drawn before the timed loop so that the generator's cost is not measured.
    // They cover x from 0 to 1599 and y from 0 to 1199.
    std::vector<gx::GXPoint> points;
    for (int i = 0; i < 4096; ++i)
        points.emplace_back(static_cast<float>(random.next() % 1600), static_cast<float>(random.next() % 1200));
    size_t i = 0, found = 0;
    for (auto _ : state) {
        // 4096 is a power of two, so the mask wraps the index without a division: 4095 stays 4095
        // and 4096 becomes 0. Summing the hits gives every lookup a used result, which keeps the
        // compiler from dropping it.
        found += detector.regionAt(points[i++ & 4095]) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RegionHitTest);

void BM_RegionHitTestThroughTheView(benchmark::State& state)
{
    World& w = world();
    size_t i = 0, found = 0;
    for (auto _ : state)
        found += w.map->regionAtWorldPoint(w.points[i++ % w.points.size()]) != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RegionHitTestThroughTheView);

void BM_DragMove(benchmark::State& state)
{
    World& w = world();
    kvapp::TokenGroupLayerManager* manager = w.map->getTokenGroupLayerManager();
    // The drag is begun once, outside the timing, and every measured move belongs to that one
    // drag.
    if (!w.hand || !manager->tokenGroupLayerDragBegan(w.hand, w.hand->getWorldPosition())) {
        state.SkipWithError("no race token in hand to drag");
        return;
    }
    size_t i = 0;
    // Each move goes to the next region's point, so with several regions the pointer enters a new
    // one each time and the work for a changed region is included.
    for (auto _ : state)
        manager->tokenGroupLayerDragMoved(w.hand, w.points[i++ % w.points.size()]);
    manager->tokenGroupLayerDragCancelled(w.hand);
    // The stack flies home over a few frames before the next run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The library may call this function several times with growing iteration counts, and each
    // call needs the stack back in hand to begin a drag. Frames are run by hand here because
    // nothing else drives the director, and the five-second limit ends the wait if the stack does
    // not return.
    while (w.hand->count() == 0 && std::chrono::steady_clock::now() < limit) {
        gx::GXDirector::sharedDirector()->mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
