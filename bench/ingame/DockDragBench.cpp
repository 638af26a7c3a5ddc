// One drag move of a stack taken from the current player's dock over a
// five-player game screen: the region hit test, the rules' attack plan and
// the dock's lifted tokens rebuilt for the region under the pointer, 10,000
// moves over every region in turn. Its peer, measured in the same run on
// the same screen and drag, is the move without the dock's preview (hit
// test, plan and highlight only); the ratio is printed.
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/StandardGameScreen.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "kvdm/Token.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gxplatform/GXEGLView.h"

#include <VRN/RandomGenerator.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

// Builds one game screen on first use and drags the same hand stack over it in both benchmarks,
// which differ in whether the manager has an attack preview. The setup plays a saved game on until
// the hand can attack, opens a screen on it, runs frames until the docks are up and stores one
// world point per region. A run begins a drag, times the moves alone, cancels the drag and waits
// for the stack to refill. Setup failures travel as text in World::error and become skipped
// benchmarks; main turns the two stored averages into the ratio.
constexpr int kMoves = 10000;

struct World {
    testsupport::PrivateXServer xserver{"1280x800x24"};
    gx::GXObjectPtr<kvapp::StandardGameScreen> screen;
    std::shared_ptr<kvdm::Game> game;
    kvapp::PlayerDockController* dock = nullptr;
    std::string type; // the hand stack dragged
    std::vector<gx::GXPoint> points;
    // Empty when the setup went through. Otherwise the fields filled after the failing step keep
    // their defaults, so dock may be null and points empty: check this first.
    std::string error;
};

// A run overwrites its entry, so with repetitions the last one counts.
std::map<bool, double> g_microseconds; // by preview

// Alternates between draining the queue and waiting for the engine, since an engine that was still
// working may queue more events after a drain. Gives up silently after 1000 rounds.
void settle(kvdm::Game& game)
{
    auto* engine = dynamic_cast<kvdm::SingleDeviceGameEngine*>(game.getEngine());
    for (int i = 0; i < 1000; ++i) {
        while (game.processNextEvent()) {}
        // Idle alone is not enough: the engine may have queued its last events between the drain
        // above and this check. With another kind of engine there is nothing to wait for, so one
        // drain ends it.
        if (!engine || (engine->isIdle() && game.queuedEventCount() == 0))
            return;
        engine->waitUntilIdle(std::chrono::seconds(30));
    }
}

// A race token of the current player in hand that can attack somewhere.
const kvdm::Token* attacker(kvdm::Game& game)
{
    kvdm::GameState& state = game.getGameState();
    kvdm::Player* p = game.currentPlayer();
    // Stays null without a current player or an active combo; the loop below then finds nothing
    // and the result is null.
    const kvdm::Token* t = p && state.activeCombo() ? p->handTokenOfCombo(*state.activeCombo()) : nullptr;
    for (const kvdm::Region* r : game.getGameBox()->board().regions())
        if (t && kvapp::attacksNow(game, t, r))
            return t;
    return nullptr;
}

// A five-player kvplay save played on to a moment with an attack from the hand.
std::string attackSave()
{
    const std::string save = testsupport::tempPath("dock-bench") + ".pbbin";
    testsupport::runCommand(std::string(KV_KVPLAY) + " --players 5 --seed 3 --quiet --save " + save +
                            " --save-at-turn 2 --stop-after-save");
    auto game = kvdm::Game::loadFromFile(save);
    settle(*game);
    // Fixed seeds here and in the kvplay command keep the choice of moves repeatable from run to
    // run.
    VRN::LCGRandomGenerator random(3);
    for (int i = 0; i < 400 && !attacker(*game); ++i) {
        if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
            break;
        // The next attacker check must see the action's full outcome, not a state with events
        // still queued.
        settle(*game);
    }
    const std::string ready = save + ".attack";
    // Saved even when no attack turned up in 400 actions; world() looks for the attacker again and
    // reports that case.
    game->saveToFile(ready);
    return ready;
}

World& world()
{
    // Built once and never deleted, so a failed setup is not retried: both benchmarks get the same
    // error.
    static World* w = [] {
        // Comes before the window is created, because constructing the World starts the display.
        auto* out = new World();
        gx::GXDirector* director = gx::GXDirector::sharedDirector();
        gx::GXEGLView* view = gx::GXEGLView::create("dock drag bench", 1280, 720);
        if (!view) {
            out->error = "no GL window";
            return out;
        }
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1280, 720, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths(
            {std::string(KV_GENERATED_RESOURCES_DIR) + "/", std::string(KV_RESOURCES_DIR) + "/"});
        gx::extension::registerFrameworkNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        out->game = kvdm::Game::loadFromFile(attackSave());
        const kvdm::Token* token = attacker(*out->game);
        if (!token) {
            out->error = "no attack from the hand within 400 random actions";
            return out;
        }
        out->type = token->typeName();
        auto made = kvapp::GameScreenFlow::createForGame(out->game, std::make_shared<kvapp::GameModeData>(2));
        out->screen = gx::GXObjectPtr<kvapp::StandardGameScreen>(dynamic_cast<kvapp::StandardGameScreen*>(made.get()));
        if (!out->screen) {
            out->error = "no standard game screen";
            return out;
        }
        director->runWithScene(out->screen.get());
        // The resumed game's first events replace its state: the players are taken once they are in.
        for (int i = 0; i < 3000 && (out->game->queuedEventCount() > 0 || !out->game->isReadyForAction() ||
                                     out->screen->getDocks().size() < 5);
             ++i) {
            // Frames apply the queued events; the pauses leave time for work outside this thread.
            // The 3000 rounds allow at least six seconds, and running out is caught by the checks
            // below.
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 30; ++i)
            director->mainLoop();
        // Looked up afresh, as the token found before the screen opened belongs to the replaced
        // state. The type is refreshed with it.
        token = attacker(*out->game);
        kvdm::Player* current = out->game->getGameState().currentPlayer();
        out->dock = token && current ? out->screen->getPlayerDockController(*current) : nullptr;
        if (token)
            out->type = token->typeName();
        if (!out->dock || !out->dock->getHandLayer(out->type) || !out->screen->getMap()) {
            out->error = "the current player's dock shows no hand stack to drag";
            return out;
        }
        // Accepts every stack, so the filter cannot refuse the benchmark's drag.
        out->screen->getTokenGroupLayerManager()->setDragFilter([](kvapp::TokenGroupLayer*) { return true; });
        kvapp::GameMap* map = out->screen->getMap();
        // Converted once, outside the timed loop. The points hold as long as the board is neither
        // panned nor zoomed. A dock was found only if some region can be attacked, so there is at
        // least one point.
        for (const kvdm::Region* r : out->game->getGameBox()->board().regions())
            out->points.push_back(map->getTokenNode()->convertToWorldSpace(map->getHighlightPosition(r)));
        return out;
    }();
    return *w;
}

void dragMoves(benchmark::State& state, bool preview)
{
    World& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    kvapp::TokenGroupLayerManager* manager = w.screen->getTokenGroupLayerManager();
    // Set on each run, because both benchmarks share this manager and would otherwise inherit the
    // other's preview.
    if (preview)
        kvapp::PlayerDockController::installLiftedTokensPreview(w.screen.get(), manager);
    else
        manager->setAttackPreview(nullptr);
    kvapp::TokenGroupLayer* hand = w.dock->getHandLayer(w.type);
    if (!hand || !manager->tokenGroupLayerDragBegan(hand, hand->getWorldPosition())) {
        state.SkipWithError("the hand stack cannot be dragged");
        return;
    }
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    // Cycles through the regions: with 30 points, 10,000 moves make 333 full rounds and 10 moves
    // more. No frame is run in between, so drawing is not in the figure.
    for (auto _ : state)
        manager->tokenGroupLayerDragMoved(hand, w.points[i++ % w.points.size()]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cancelled, not dropped, so no attack is made and the game stays as it was for the other
    // benchmark.
    manager->tokenGroupLayerDragCancelled(hand);
    // The stack flies home over a few frames before the next run.
    const size_t whole = w.game->getGameState().currentPlayer()->handTokens().ofType(w.type).size();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The layer's count is below the player's real hand count until the stack is back. The
    // five-second limit keeps a stack that never returns from hanging the run.
    while (hand->count() != whole && std::chrono::steady_clock::now() < limit) {
        gx::GXDirector::sharedDirector()->mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // For example, 0.05 s over 10,000 moves gives 0.05 * 1e6 / 10000 = 5 us per move.
    g_microseconds[preview] = i ? seconds * 1e6 / double(i) : 0;
    state.counters["us_per_move"] = g_microseconds[preview];
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DockDragMoveWithLiftedTokens(benchmark::State& state) { dragMoves(state, true); }
void BM_DockDragMoveWithoutPreview(benchmark::State& state) { dragMoves(state, false); }
// The fixed count makes both benchmarks time the same sequence of moves.
BENCHMARK(BM_DockDragMoveWithLiftedTokens)->Iterations(kMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DockDragMoveWithoutPreview)->Iterations(kMoves)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark that was filtered out or skipped leaves no entry; the lookup then yields 0 and
    // no ratio is printed, which also avoids dividing by zero.
    if (g_microseconds[false] > 0 && g_microseconds[true] > 0)
        std::printf("dock drag move: %.1f us with the lifted tokens, %.1f us without, ratio %.2f\n",
                    g_microseconds[true], g_microseconds[false], g_microseconds[true] / g_microseconds[false]);
    benchmark::Shutdown();
    return 0;
}
