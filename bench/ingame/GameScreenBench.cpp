// Frame time of the game screen during a five-player game between computer
// players (one server event applied per frame, stacks refreshed through the
// animation queue), and of the same screen once the game is over, through
// the director on a GL window (a private Xvfb when no display is set). The
// ratio is printed.
#include "kvingame/GameScreen.h"
#include "kvingame/TestGameScreen.h"

#include "kvbots/BotManager.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/GXNodeLoader.h"
#include "testsupport/PrivateXServer.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gxplatform/GXEGLView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

std::map<bool, double> g_frameSeconds; // by game over

gx::GXDirector* setUpDirector()
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (!director->getOpenGLView()) {
        if (gx::GXEGLView* view = gx::GXEGLView::create("game screen bench", 1280, 720)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(1280, 720, gx::kResolutionShowAll);
            director->setProjection(gx::kGXDirectorProjection2D);
            gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        }
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths(
            {std::string(KV_GENERATED_RESOURCES_DIR) + "/", std::string(KV_RESOURCES_DIR) + "/"});
        gx::extension::registerFrameworkNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }
    return director;
}

std::shared_ptr<kvdm::Game> botGame(int seed)
{
    kvdm::KVDataModelLib::getInstance();
    kvdm::registerBotManager();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = 5;
    options->seed = seed;
    options->playMode = 1;
    options->setMaxNbrTurns(3);
    kvdm::SingleDeviceGameOptions::PlayerList players;
    for (int i = 0; i < 5; ++i) {
        auto a = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
        a->setName("Bot " + std::to_string(i + 1));
        a->setBotType(1 + i % 2);
        players.push_back(a);
    }
    options->setSingleDeviceOptions(std::make_unique<kvdm::SingleDeviceGameOptions>(players));
    auto game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    engine->setRandomSeed(seed);
    game->start();
    return game;
}

// Frames while the bots play (150, fewer than a three-turn game takes), or as many after it.
void frames(benchmark::State& state, bool over)
{
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = setUpDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    auto screen = kvapp::GameScreen::createForGame(botGame(7), std::make_shared<kvapp::GameModeData>(-1));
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
    int64_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        director->mainLoop();
        ++count;
    }
    if (!over && screen->isGameOver())
        state.SetLabel("the game ended during the run");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_frameSeconds[over] = count ? seconds / double(count) : 0;
    state.counters["frame_ms"] = g_frameSeconds[over] * 1000.0;
}

void BM_GameScreenDuringBotPlay(benchmark::State& state) { frames(state, false); }
void BM_GameScreenAfterTheGame(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_GameScreenDuringBotPlay)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameScreenAfterTheGame)->Iterations(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_frameSeconds[false] > 0 && g_frameSeconds[true] > 0)
        std::printf("frame time during bot play / after the game: %.2f\n",
                    g_frameSeconds[false] / g_frameSeconds[true]);
    return 0;
}
