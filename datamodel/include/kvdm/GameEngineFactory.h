#pragma once
// Chooses the engine of a game by its play mode. The rules library owns this
// registry and every library that provides an engine registers it at
// start-up: the rules library registers the single-device engine itself (it
// is there before the first lookup), the local-network engine library
// registers its engine once the program hands it the local service. So the
// game object never names a concrete engine.
//
// Contract: one provider per mode; a later registration replaces the earlier
// one. Registration and lookups may come from any thread. A mode without a
// provider gets no engine, rebuilds nothing when a saved game is resumed and
// saves no engine state.
#include "kvdm/GameEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pb {
class Game;
}

namespace kvdm {

class Game;
class GameBox;
class GameOptions;

// How a game is played: the wire values of `play_mode` in the options message.
enum class PlayMode : int32_t { SingleDevice = 1, Online = 2, LocalNetwork = 3 };

// What a library registers for its play mode; any part may be left empty.
struct GameEngineProvider {
    // A new engine serving the game; the caller attaches it.
    std::function<std::shared_ptr<GameEngine>(const std::shared_ptr<Game>& game)> create;
    // Rebuilds a saved game of this mode into a new game object. Throws
    // std::system_error for a record it cannot use.
    std::function<void(const std::shared_ptr<Game>& game, const pb::Game& saved,
                       const std::shared_ptr<GameOptions>& options)>
        resume;
    // Whether resume could use the record, given the box made of its options:
    // throws std::system_error for one it could not. Changes nothing anywhere
    // (no service, no engine).
    std::function<void(const pb::Game& saved, const std::shared_ptr<GameBox>& box)> check;
    // Writes the engine's state into the saved game and answers true when the
    // engine is one of this provider's; false leaves the record alone.
    std::function<bool(GameEngine& engine, pb::Game& saved)> save;
};

class GameEngineFactory {
public:
    static void registerProvider(PlayMode mode, GameEngineProvider provider);
    static void unregisterProvider(PlayMode mode);
    static std::optional<GameEngineProvider> provider(PlayMode mode);

    // A new engine for the game, or null when no library provides the mode.
    static std::shared_ptr<GameEngine> createEngine(PlayMode mode, const std::shared_ptr<Game>& game);
    // Offers the engine to each provider's save; false when none claims it.
    static bool saveEngineState(GameEngine& engine, pb::Game& saved);
};

} // namespace kvdm
