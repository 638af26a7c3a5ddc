// Frame time of scenes of plain nodes (visit + draw, through the director on
// a real GL window; a private Xvfb when no display is set), and mouse moves
// dispatched through the scene graph.

#include "gx/GXDirector.h"
#include "gx/GXEGLView.h"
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

pid_t g_xvfb = -1;

void ensureDisplay() {
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    g_xvfb = fork();
    if (g_xvfb == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) {
        std::string display = ":" + std::string(buf, static_cast<std::size_t>(n));
        display.erase(display.find_last_not_of("\n") + 1);
        setenv("DISPLAY", display.c_str(), 1);
    }
}

gx::GXDirector* setUpDirector() {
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

gx::GXScene* sceneOf(int count, int touchLayers) {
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
        node->release();
    }
    return scene;
}

void BM_FrameTime(benchmark::State& state) {
    gx::GXDirector* director = setUpDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    director->replaceScene(sceneOf(static_cast<int>(state.range(0)), 0), gx::GXDirector::kNoStats);
    director->mainLoop();
    for (auto _ : state) director->mainLoop();
    state.SetLabel(std::to_string(state.range(0)) + " nodes");
}
BENCHMARK(BM_FrameTime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MouseMoves(benchmark::State& state) {
    gx::GXDirector* director = setUpDirector();
    director->replaceScene(sceneOf(5000, 100), gx::GXDirector::kNoStats);
    director->mainLoop();
    auto* dispatcher = static_cast<gx::GXSceneGraphTouchDispatcher*>(director->getTouchDispatcher());
    int i = 0;
    for (auto _ : state) {
        dispatcher->mouseMoved(gx::GXPoint(static_cast<float>(i % 1024), static_cast<float>((i * 7) % 768)));
        ++i;
    }
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MouseMoves)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ensureDisplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gx::GXDirector::hasSharedInstance()) {
        gx::GXDirector::sharedDirector()->end();
        gx::GXDirector::sharedDirector()->mainLoop();
    }
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
    return 0;
}
