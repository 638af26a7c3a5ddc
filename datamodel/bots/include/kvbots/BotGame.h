#pragma once
// A whole single-device game between computer players, from set-up to
// outcome, printed turn by turn: the program's main job until it has a
// window, and the whole-game tests and benchmarks.
#include "kvbots/BotManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {

struct BotGameOptions {
    // Personality of each seat (1 default, 2 simple, 3 first-generation); the size is the player count.
    std::vector<int> bots{3, 2, 3, 2, 3};
    std::vector<std::string> packs; // optional packs by name ("Ashgrove") or class name
    uint32_t seed = 1;
    int maxTurns = 0;                            // 0: the rules' own number
    double timeLimitSeconds = 600.0;             // a game that does not end by then is reported
    std::function<void(const std::string&)> log; // one line per printed step, may be empty
};

struct BotGameResult {
    bool finished = false; // ended with an outcome
    std::string outcomeText;
    std::string savedGame; // the saved game record of the end position
    int actions = 0;       // actions the rules applied
    std::vector<std::string> problems;
    std::shared_ptr<BotManagerStats> stats;
};

// Every optional pack the rules know, by class name.
std::vector<std::string> allPackNames();
// The error for a pack name that names no optional pack, with the valid names.
std::string unknownPackError(const std::string& name);
// The short name of a personality ("kv1", "simple").
std::string botKindName(int personality);

BotGameResult playBotGame(const BotGameOptions& options);

} // namespace kvdm
