// Frame time of the game screen during a five-player game between computer
// players (one server event applied per frame, stacks refreshed through the
// animation queue), and of the same screen once the game is over, through
// the director on a GL window (a private Xvfb when no display is set). The
// ratio is printed.
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "BotGameBench.h"

#include "kvbots/BotManager.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/layout/GXNodeLoader.h"
#include "testsupport/PrivateXServer.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gxplatform/GXEGLView.h"

#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/screens/StandardGameScreen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <map>

namespace {

std::map<bool, double> g_frameSeconds; // by game over

// Frames while the bots play (150, fewer than a three-turn game takes), or as many after it.
void frames(benchmark::State& state, bool over)
{
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = ingamebench::benchDirector("game screen bench", 1280, 720);
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXObjectPtr<kvapp::GameScreen> screen(dynamic_cast<kvapp::GameScreen*>(
        kvapp::GameScreenFlow::createForGame(ingamebench::fiveBotGame(7, 3), std::make_shared<kvapp::GameModeData>(-1))
            .get()));
    if (!screen) {
        state.SkipWithError("no game screen");
        return;
    }
    if (director->getRunningScene())
        director->replaceScene(screen.get());
    else
        director->runWithScene(screen.get());
    if (over)
        for (int i = 0; i < 20000 && !screen->isGameOver(); ++i)
            director->mainLoop();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!over && screen->isGameOver())
        state.SetLabel("the game ended during the run");
    if (ms.empty())
        return;
    // A few stalls (a bot's search, a texture made) would rule a mean: the
    // median is the usual frame, p99 the worst but one in a hundred.
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    g_frameSeconds[over] = median / 1000.0;
    state.counters["median_frame_ms"] = median;
    state.counters["p99_frame_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["over_16.7ms"] =
        double(std::count_if(ms.begin(), ms.end(), [](double f) { return f > 1000.0 / 60; }));
}

// Frame times of a five-player screen while its picker opens for a look at
// the six combos and 20 coin stacks fly from the docks to the slots.
void BM_PickerOpeningWithTwentyCoinFlights(benchmark::State& state)
{
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = ingamebench::benchDirector("game screen bench", 1280, 720);
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    auto made = kvapp::GameScreenFlow::createForGame(ingamebench::fiveBotGame(11, 3),
                                                     std::make_shared<kvapp::GameModeData>(-1));
    auto* screen = dynamic_cast<kvapp::StandardGameScreen*>(made.get());
    if (!screen) {
        state.SkipWithError("no standard game screen");
        return;
    }
    if (director->getRunningScene())
        director->replaceScene(made.get());
    else
        director->runWithScene(made.get());
    for (int i = 0; i < 2000 && (!screen->getPickComboController() || screen->getDocks().size() < 5); ++i)
        director->mainLoop();
    kvapp::PickComboController* picker = screen->getPickComboController();
    if (!picker) {
        state.SkipWithError("no picker");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        picker->openFor(false);
        for (int f = 0; f < 3 && picker->getSlots().empty(); ++f)
            director->mainLoop();
        auto flights = gx::SpawnAnimation::create();
        const auto& slots = picker->getSlots();
        for (int i = 0; i < 20 && !slots.empty(); ++i) {
            auto coin = kvapp::CoinLayer::create(1 + i % 5, 1);
            gx::GXNode* from = screen->getDocks()[size_t(i) % screen->getDocks().size()]->getRootNode();
            gx::GXNode* to = slots[size_t(i) % slots.size()]->coinsToWinLayerContainer;
            from->addChild(coin.get());
            flights->addAnimation(picker->createCoinFlight(coin, from, to, true, 180,
                                                           [coin] { coin->removeFromParentAndCleanup(true); }));
        }
        auto queue = gx::AnimationQueue::create();
        queue->queueAnimation(flights, true);
        for (int f = 0; f < 30; ++f) {
            const auto start = std::chrono::steady_clock::now();
            director->mainLoop();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        picker->queueClose();
        for (int f = 0; f < 40 && picker->isExpanded(); ++f)
            director->mainLoop();
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_frame_ms"] = ms[ms.size() / 2];
    state.counters["p99_frame_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
}

void BM_GameScreenDuringBotPlay(benchmark::State& state) { frames(state, false); }
void BM_GameScreenAfterTheGame(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_PickerOpeningWithTwentyCoinFlights)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameScreenDuringBotPlay)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameScreenAfterTheGame)->Iterations(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_frameSeconds[false] > 0 && g_frameSeconds[true] > 0)
        std::printf("median frame time during bot play / after the game: %.2f\n",
                    g_frameSeconds[false] / g_frameSeconds[true]);
    return 0;
}
