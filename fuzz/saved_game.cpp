// Saved games as a player can be handed them: the record is parsed as the
// game's loader does and restored into a game with its single-device engine;
// a record the game cannot use must be refused with std::system_error and
// nothing else. A restored game then takes its events and is saved again.
#include "FuzzTarget.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"

#include <boost/log/core.hpp>

#include <system_error>

#include "gameObjects.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        boost::log::core::get()->set_logging_enabled(false);
        kvdm::KVDataModelLib::getInstance();
        return true;
    }();
    (void)ready;
    pb::Game saved;
    if (!saved.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    std::shared_ptr<kvdm::Game> game;
    try {
        game = kvdm::Game::createFromSavedGame(saved);
    } catch (const std::system_error&) {
        return 0; // the documented refusal
    }
    for (int i = 0; i < 10000 && game->processNextEvent(); ++i) {}
    pb::Game again;
    game->saveState(&again);
    return 0;
}
