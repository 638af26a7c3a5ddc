// Frame time of scenes of plain nodes (visit + draw, through the director on
// a real GL window; a private Xvfb when no display is set), and mouse moves
// dispatched through the scene graph.

#include "../WindowBenchMain.h"
#include "gx/GXDirector.h"
#include "gxplatform/GXEGLView.h"
#include "gx/GXLayer.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Both benchmarks draw through one shared director, whose window and touch dispatcher are set up
// by the first call that finds no view. Each benchmark then builds its own scene, makes it current
// and runs one frame before timing starts. One times whole main loops, the other only the
// dispatcher's handling of a moving pointer.
gx::GXDirector* setUpDirector()
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (!director->getOpenGLView()) {
        director->setTouchDispatcher(gx::GXSceneGraphTouchDispatcher::create());
        if (gx::GXEGLView* view = gx::GXEGLView::create("gx bench", 1024, 768)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(1024, 768, gx::kResolutionShowAll);
        }
    }
    return director;
}

// Builds count nodes, the first touchLayers of them touch-enabled layers. Nodes 0, 10, 20 and so
// on hang from the scene and the nine after each hang from it, so 1000 nodes make 100 groups.
// Positions and rotations are relative to the group's first node.
gx::GXScene* sceneOf(int count, int touchLayers)
{
    gx::GXScene* scene = gx::GXScene::create();
    gx::GXNode* parent = scene;
    for (int i = 0; i < count; ++i) {
        gx::GXNode* node;
        if (i < touchLayers) {
            auto* layer = new gx::GXLayer();
            layer->init();
            layer->setContentSize(gx::GXSize(50, 50));
            layer->setTouchMode(gx::kGXTouchesOneByOne);
            layer->setTouchEnabled(true);
            node = layer;
        } else {
            node = new gx::GXNode();
        }
        node->setPosition(gx::GXPoint(static_cast<float>(i % 1000), static_cast<float>(i % 700)));
        node->setRotation(static_cast<float>(i % 360));
        // Groups of 10 nested one level deep, like a layout of panels.
        if (i % 10 == 0) {
            scene->addChild(node);
            parent = node;
        } else {
            parent->addChild(node);
        }
        // The tree holds the node once it is added, so the reference from new is given back here.
        node->release();
    }
    return scene;
}

void BM_FrameTime(benchmark::State& state)
{
    gx::GXDirector* director = setUpDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    director->replaceScene(sceneOf(static_cast<int>(state.range(0)), 0), gx::GXDirector::kNoStats);
    // An untimed frame keeps the one-time cost of the scene switch out of the measurement.
    director->mainLoop();
    for (auto _ : state)
        director->mainLoop();
    state.SetLabel(std::to_string(state.range(0)) + " nodes");
}
BENCHMARK(BM_FrameTime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MouseMoves(benchmark::State& state)
{
    gx::GXDirector* director = setUpDirector();
    director->replaceScene(sceneOf(5000, 100), gx::GXDirector::kNoStats);
    director->mainLoop();
    // The cast is unchecked and relies on setUpDirector having installed a dispatcher of this very
    // type.
    auto* dispatcher = static_cast<gx::GXSceneGraphTouchDispatcher*>(director->getTouchDispatcher());
    int i = 0;
    for (auto _ : state) {
        // Successive points jump about the window: move 200 is at (200, 632), as 1400 % 768 is
        // 632. The path repeats after 3072 moves.
        dispatcher->mouseMoved(gx::GXPoint(static_cast<float>(i % 1024), static_cast<float>((i * 7) % 768)));
        ++i;
    }
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MouseMoves)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return windowbench::runOnPrivateDisplay(argc, argv, "1024x768x24"); }
