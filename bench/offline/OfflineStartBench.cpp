// The start of a solo game as the set-up screen makes it: one person and
// four default bots, every expansion, a single-device engine on its worker
// thread; the main thread drains the game's events until a player is active
// (when the set-up screen turns the page). Reports the events drained.
#include "kvbots/BotGame.h"
#include "kvbots/BotManager.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <VRN/VRNObject.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

std::shared_ptr<kvdm::GameOptions> soloOptions()
{
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    kvdm::SingleDeviceGameOptions::PlayerList players;
    for (int seat = 0; seat < 5; ++seat) {
        auto player = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
        player->setName(seat == 0 ? "Player 1" : "Bot " + std::to_string(seat + 1));
        if (seat > 0)
            player->setBotType(0);
        players.push_back(player);
    }
    options->nbrPlayers = 5;
    options->playMode = 1;
    auto single = std::make_unique<kvdm::SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = 0;
    options->setSingleDeviceOptions(std::move(single));
    for (const std::string& name : kvdm::allPackNames())
        if (const VRN::DynObjectClass* pack = VRN::DynObjectClass::findByName(name))
            options->addOptionalComponentPack(pack);
    options->automaticDefeatedRedeploy = false;
    return options;
}

void BM_PlayClickToPageTurn(benchmark::State& state)
{
    kvdm::KVDataModelLib::getInstance();
    kvdm::registerBotManager();
    double events = 0;
    for (auto _ : state) {
        auto game = kvdm::Game::create();
        auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
        game->setEngine(engine);
        game->setup(soloOptions());
        game->start();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(game->hasEngine() && game->getGameState().hasActivePlayer())) {
            if (game->processNextEvent()) {
                ++events;
                continue;
            }
            // Asleep until the worker queues the next event: a spin here would take a core from it.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !game->waitForServerEvent(left)) {
                state.SkipWithError("no player became active within 60 s");
                break;
            }
        }
    }
    state.counters["events_drained"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayClickToPageTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
