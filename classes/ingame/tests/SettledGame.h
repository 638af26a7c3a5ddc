#pragma once
// A game read from a save with every answered event applied: what the map
// tests start from.
//
// Contract:
// - settle applies the engine's answers until the engine is idle and no
//   event is queued (each wait bounded at 30 s).
// - loadSettled reads the save, seeds the engine's dice with the seed given,
//   and settles the game.
#include "kvdm/Game.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <chrono>
#include <memory>
#include <string>

namespace ingametest {

inline kvdm::SingleDeviceGameEngine* engineOf(kvdm::Game& game)
{
    return dynamic_cast<kvdm::SingleDeviceGameEngine*>(game.getEngine());
}

inline void settle(kvdm::Game& game)
{
    for (int round = 0; round < 1000; ++round) {
        while (game.processNextEvent()) {}
        kvdm::SingleDeviceGameEngine* engine = engineOf(game);
        if (!engine || (engine->isIdle() && game.queuedEventCount() == 0))
            return;
        engine->waitUntilIdle(std::chrono::seconds(30));
    }
}

inline std::shared_ptr<kvdm::Game> loadSettled(const std::string& file, int seed = 5)
{
    auto game = kvdm::Game::loadFromFile(file);
    engineOf(*game)->runOnWorker([engine = engineOf(*game), seed] { engine->setRandomSeed(seed); });
    settle(*game);
    return game;
}

} // namespace ingametest
