#include "testsupport/NewGame.h"

#include "kvbots/BotManager.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"
#include "kvdm/SingleDeviceGameEngine.h"

namespace testsupport {

std::shared_ptr<kvdm::Game> newGame(const std::vector<int>& botTypes, int seed, const std::string& name, int maxTurns)
{
    kvdm::KVDataModelLib::getInstance();
    kvdm::registerBotManager();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = int(botTypes.size());
    options->seed = seed;
    options->playMode = 1;
    if (maxTurns > 0)
        options->setMaxNbrTurns(maxTurns);
    kvdm::SingleDeviceGameOptions::PlayerList seats;
    for (std::size_t i = 0; i < botTypes.size(); ++i) {
        auto seat = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
        seat->setName(name + " " + std::to_string(i + 1));
        if (botTypes[i] != 0)
            seat->setBotType(botTypes[i]);
        seats.push_back(seat);
    }
    options->setSingleDeviceOptions(std::make_unique<kvdm::SingleDeviceGameOptions>(seats));
    auto game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    engine->setRandomSeed(seed);
    game->start();
    return game;
}

} // namespace testsupport
