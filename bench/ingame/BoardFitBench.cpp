// Frame time of the five-player game screen while its board is panned and
// zoomed, with the board fitted whole into its frame (zooms between the least
// zoom and half as much again) against the same board unscaled (zoom 1, the
// board's own pixels, panned across); median and p99 of each and their
// ratio are printed. The game is held still (its queue paused) so that only
// the board moves. Through the director on a GL window (a private Xvfb).
#include "kvingame/core/GameScreen.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "BotGameBench.h"

#include "testsupport/PrivateXServer.h"

#include "gx/GXAnimationQueue.h"
#include "gx/GXDirector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Figures {
    double median = 0, p99 = 0;
};
std::map<bool, Figures> g_figures; // by fitted

gx::GXObjectPtr<kvapp::GameScreen> shownScreen(gx::GXDirector* director)
{
    static gx::GXObjectPtr<kvapp::GameScreen> screen;
    if (screen)
        return screen;
    screen = gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(
        kvapp::GameScreenFlow::createForGame(ingamebench::fiveBotGame(13, 2), std::make_shared<kvapp::GameModeData>(-1))
            .get()));
    if (!screen)
        return screen;
    if (director->getRunningScene())
        director->replaceScene(screen.get());
    else
        director->runWithScene(screen.get());
    for (int i = 0; i < 600 && (!screen->getMap() || screen->getDocks().size() < 5); ++i)
        director->mainLoop();
    // A few frames of play, then the game holds still.
    for (int i = 0; i < 120; ++i)
        director->mainLoop();
    if (screen->getAnimationQueue())
        screen->getAnimationQueue()->pause();
    return screen;
}

void panAndZoom(benchmark::State& state, bool fitted)
{
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = ingamebench::benchDirector("board fit bench", 1280, 720);
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXObjectPtr<kvapp::GameScreen> screen = shownScreen(director);
    kvapp::GameMap* map = screen ? screen->getMap() : nullptr;
    if (!map) {
        state.SkipWithError("no board");
        return;
    }
    const float least = map->getMinScale();
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        const float t = float(frame++);
        // Fitted: the zoom swings between the whole board and half as much again;
        // unscaled: zoom 1, panned back and forth over the board.
        map->setZoomScale(fitted ? least * (1.25f + 0.25f * std::sin(t * 0.1f)) : 1.0f);
        const gx::GXPoint low = map->minContainerOffset(), high = map->maxContainerOffset();
        const float u = 0.5f + 0.5f * std::sin(t * 0.05f), v = 0.5f + 0.5f * std::cos(t * 0.07f);
        map->setContentOffset(gx::GXPoint(low.x + (high.x - low.x) * u, low.y + (high.y - low.y) * v));
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    map->setZoomScale(least);
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    Figures& f = g_figures[fitted];
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["median_frame_ms"] = f.median;
    state.counters["p99_frame_ms"] = f.p99;
}

void BM_FittedBoardPannedAndZoomed(benchmark::State& state) { panAndZoom(state, true); }
void BM_UnscaledBoardPanned(benchmark::State& state) { panAndZoom(state, false); }

BENCHMARK(BM_FittedBoardPannedAndZoomed)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnscaledBoardPanned)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures fitted = g_figures[true], unscaled = g_figures[false];
    if (fitted.median > 0 && unscaled.median > 0)
        std::printf("fitted / unscaled board frame time: median %.2f, p99 %.2f\n", fitted.median / unscaled.median,
                    fitted.p99 / unscaled.p99);
    return 0;
}
