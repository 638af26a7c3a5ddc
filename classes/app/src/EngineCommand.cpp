/*
 * Keeps two optional overrides for the game engine, a turn limit and a random seed, which a text
 * command sets and the apply functions copy into a game. A mutex guards the shared values, since
 * the command may run on another thread than the game.
 */
#include "kvapp/EngineCommand.h"

#include "kvdm/GameEngine.h"
#include "kvdm/GameOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace kvapp {

namespace {

// An empty optional means no override, so a seed of 0 remains a real choice.
struct State {
    std::mutex mutex;
    std::optional<int> maxTurn;
    std::optional<int> seed;
};

State& state()
{
    static State s;
    return s;
}

// Accepts only a whole number within the bounds, which must fit an int for the cast below: "12"
// passes, "12x" does not.
bool parseInt(const std::string& text, long long low, long long high, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

std::string describe(const std::optional<int>& value) { return value ? std::to_string(*value) : "unset"; }

} // namespace

std::string EngineCommand::run(const std::string& args)
{
    std::istringstream in(args);
    std::string option, value, extra;
    in >> option >> value >> extra;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int number = 0;
    if (option.empty())
        return "maxTurn: " + describe(s.maxTurn) + ", seed: " + describe(s.seed) + "\n";
    // "clear" takes no value; "clear seed" falls through to the usage text and changes nothing.
    if (option == "clear" && value.empty()) {
        s.maxTurn.reset();
        s.seed.reset();
        return "engine options cleared\n";
    }
    if (option == "maxTurn" && extra.empty() && parseInt(value, 1, INT_MAX, number)) {
        s.maxTurn = number;
        return "maxTurn: " + value + "\n";
    }
    if (option == "seed" && extra.empty() && parseInt(value, INT_MIN, INT_MAX, number)) {
        s.seed = number;
        return "seed: " + value + "\n";
    }
    return std::string("Unsupported argument: '") + args + "'. Usage: " + kHelp + "\n";
}

std::optional<int> EngineCommand::getMaxTurn()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().maxTurn;
}

std::optional<int> EngineCommand::getSeed()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().seed;
}

// Must not hold the mutex when calling run, which locks it itself; a std::mutex cannot be locked
// twice by one thread.
void EngineCommand::clear() { run("clear"); }

void EngineCommand::applyMaxTurn(const std::shared_ptr<kvdm::GameOptions>& options)
{
    // Without an override, or without options, the game keeps its own limit.
    if (auto turns = getMaxTurn(); turns && options)
        options->setMaxNbrTurns(*turns);
}

void EngineCommand::applySeed(const std::shared_ptr<kvdm::GameEngine>& engine)
{
    if (auto seed = getSeed(); seed && engine)
        engine->setRandomSeed(*seed);
}

} // namespace kvapp
