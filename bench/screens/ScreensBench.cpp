// Frame time of twenty smart layers at opacity 128 (two of them blurred),
// each holding 60 small coloured quads, drawn through the render cache and
// the same scene drawn without it (no cache, no blur), frames of the two
// alternating over 600 frames each, through the director on a GL window (a
// private Xvfb when no display is set). The ratio is printed.

#include "groundfloor/GXSmartLayer.h"

#include "../WindowBenchMain.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gxplatform/GXEGLView.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLayers = 20, kBlurred = 2, kQuads = 60, kFrames = 600;
std::map<bool, double> g_frameSeconds; // by cached

gx::GXDirector* setUpDirector()
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (!director->getOpenGLView()) {
        if (gx::GXEGLView* view = gx::GXEGLView::create("screens bench", kWidth, kHeight)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
            director->setProjection(gx::kGXDirectorProjection2D);
            gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        }
    }
    return director;
}

gx::GXNode* layersOf(bool cached)
{
    gx::GXNode* holder = gx::GXNode::create();
    for (int i = 0; i < kLayers; ++i) {
        gx::GXSmartLayer* layer = gx::GXSmartLayer::create();
        layer->setContentSize(gx::GXSize(180, 140));
        layer->setPosition(gx::GXPoint(static_cast<float>((i % 5) * 200), static_cast<float>((i / 5) * 180)));
        for (int q = 0; q < kQuads; ++q) {
            auto colour = gx::gxColor4B{static_cast<unsigned char>(q * 4), static_cast<unsigned char>(255 - q * 4),
                                        static_cast<unsigned char>(i * 12), 255};
            gx::GXLayerColor* quad = gx::GXLayerColor::create(colour, 30, 20);
            quad->setPosition(gx::GXPoint(static_cast<float>((q * 23) % 150), static_cast<float>((q * 17) % 120)));
            layer->addChild(quad);
        }
        layer->setUseRenderTexture(cached);
        if (cached && i < kBlurred) {
            layer->setBlurRadius(2.6f);
            layer->setBlurRefreshInterval(0.25f);
        }
        layer->setOpacity(128);
        holder->addChild(layer);
    }
    return holder;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames of the two scenes alternate, so that a change of load on the machine weighs on both alike.
void BM_CachedAgainstDirectFrames(benchmark::State& state)
{
    gx::GXDirector* director = setUpDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXScene* scene = gx::GXScene::create();
    gx::GXNode* direct = layersOf(false);
    gx::GXNode* cached = layersOf(true);
    scene->addChild(direct);
    scene->addChild(cached);
    director->replaceScene(scene, gx::GXDirector::kNoStats);
    director->mainLoop();
    double cachedSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        for (bool cache : {false, true}) {
            direct->setVisible(!cache);
            cached->setVisible(cache);
            const auto start = std::chrono::steady_clock::now();
            director->mainLoop();
            glFinish(); // count the drawing, not just its queuing
            (cache ? cachedSeconds : directSeconds) += secondsSince(start);
        }
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        g_frameSeconds[false] = directSeconds / n;
        g_frameSeconds[true] = cachedSeconds / n;
        state.counters["direct ms"] = 1000 * directSeconds / n;
        state.counters["cached ms"] = 1000 * cachedSeconds / n;
        state.counters["cached/direct"] = cachedSeconds / directSeconds;
    }
}
BENCHMARK(BM_CachedAgainstDirectFrames)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The blur shaders are resources.
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_RESOURCES_DIR) + "/"});
    return windowbench::runOnPrivateDisplay(argc, argv, "1024x768x24", [] {
        if (g_frameSeconds.count(false) && g_frameSeconds.count(true) && g_frameSeconds[false] > 0)
            std::printf("cached / direct frame time: %.2f\n", g_frameSeconds[true] / g_frameSeconds[false]);
    });
}
