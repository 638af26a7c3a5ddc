/*
 * Builds and starts a single-device game with one seat for each entry of botTypes. The options are
 * filled and checked first, so an unknown pack or pile throws std::invalid_argument before any
 * game is created. Then the game gets its engine, is set up with the options, and starts.
 */
#include "testsupport/NewGame.h"

#include "kvbots/BotManager.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <VRN/VRNObject.h>

#include <stdexcept>

namespace testsupport {

std::shared_ptr<kvdm::Game> newGame(const std::vector<int>& botTypes, int seed, const std::string& name, int maxTurns,
                                    const std::vector<std::string>& packs, const std::string& pile)
{
    kvdm::KVDataModelLib::getInstance();
    kvdm::registerBotManager();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = int(botTypes.size());
    options->seed = seed;
    options->playMode = 1;
    // Zero or a negative number leaves the turn limit of the options as it was.
    if (maxTurns > 0)
        options->setMaxNbrTurns(maxTurns);
    for (const std::string& pack : packs) {
        const std::string className = kvdm::optionalPackClassName(pack);
        const VRN::DynObjectClass* cls = className.empty() ? nullptr : VRN::DynObjectClass::findByName(className);
        if (!cls)
            throw std::invalid_argument("no expansion " + pack);
        options->addOptionalComponentPack(cls);
    }
    // A name that comes back unchanged counts as one in which nothing was recognised.
    if (!pile.empty() && options->parsePlayerName(0, pile) == pile)
        throw std::invalid_argument("no race or power with its place in " + pile);
    kvdm::SingleDeviceGameOptions::PlayerList seats;
    for (std::size_t i = 0; i < botTypes.size(); ++i) {
        auto seat = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
        seat->setName(name + " " + std::to_string(i + 1));
        // Type 0 leaves the seat without a bot type.
        if (botTypes[i] != 0)
            seat->setBotType(botTypes[i]);
        seats.push_back(seat);
    }
    options->setSingleDeviceOptions(std::make_unique<kvdm::SingleDeviceGameOptions>(seats));
    auto game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    // The seed is in the options already; the engine gets it too, after setup and before the
    // start.
    engine->setRandomSeed(seed);
    game->start();
    return game;
}

} // namespace testsupport
