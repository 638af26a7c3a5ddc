#pragma once
// Shared by the end-of-game tests: a two-player game between local people,
// played by the random driver to its outcome. Answers null when the game
// stalls or does not end within its step limit.
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "testsupport/RandomPlayDriver.h"

#include <VRN/RandomGenerator.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ingametest {

using EngineMaker = std::function<std::shared_ptr<kvdm::SingleDeviceGameEngine>(const std::shared_ptr<kvdm::Game>&)>;

// makeEngine gives the game an engine of the test's own kind.
inline std::shared_ptr<kvdm::Game> finishedGame(uint32_t seed, int maxTurns, const EngineMaker& makeEngine = nullptr)
{
    kvdm::RandomPlayOptions o;
    o.players = 2;
    o.seed = seed;
    auto options = kvdm::RandomPlayDriver::makeOptions(o);
    options->setMaxNbrTurns(maxTurns);
    auto game = kvdm::Game::create();
    auto engine = makeEngine ? makeEngine(game) : std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    engine->setRandomSeed(int(seed));
    game->start();
    VRN::LCGRandomGenerator random(seed);
    for (int i = 0; i < 20000; ++i) {
        while (game->processNextEvent()) {}
        if (!engine->isIdle() || game->queuedEventCount() > 0) {
            if (game->queuedEventCount() == 0 && !engine->waitUntilIdle(std::chrono::seconds(30)))
                return nullptr;
            continue;
        }
        if (game->getGameState().endOfGameOutcome())
            return game;
        if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
            return nullptr;
    }
    return nullptr;
}

} // namespace ingametest
