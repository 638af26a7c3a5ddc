#pragma once
// The debug console's "engine" command: a maximum number of turns and a
// random seed for the games created afterwards. The console thread sets
// them and the main thread reads them, so they are guarded by a mutex.
//
// "engine" shows the values; "engine maxTurn N" (N ≥ 1) and "engine seed S"
// set one; "engine clear" forgets both. Anything else is refused with a
// message and changes nothing.
#include <memory>
#include <optional>
#include <string>

namespace kvdm {
class GameEngine;
class GameOptions;
} // namespace kvdm

namespace kvapp {

class EngineCommand {
public:
    // The command's answer to one argument line.
    static std::string run(const std::string& args);
    static std::optional<int> getMaxTurn();
    static std::optional<int> getSeed();
    static void clear();

    // Stores the maximum turn in the options when one was set.
    static void applyMaxTurn(const std::shared_ptr<kvdm::GameOptions>& options);
    // Gives the seed to the engine when one was set.
    static void applySeed(const std::shared_ptr<kvdm::GameEngine>& engine);

    static constexpr const char* kHelp = "engine [maxTurn N | seed S | clear]: options of the next games";
};

} // namespace kvapp
