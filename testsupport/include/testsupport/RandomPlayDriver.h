#pragma once
// Plays whole single-device games through kvdm::Game with a seeded random
// choice among the legal actions; used by the developer tool, the tests and
// the benchmarks. A second client replica follows the same events, so every
// quiet point can compare the server, the game's replica and that replica.
// Test support only, never linked into the program; the packs the options
// name must be linked in (kvpacks).
#include "kvdm/ClientRulesEngine.h"
#include "kvdm/Game.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <VRN/RandomGenerator.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pb {
class GameState;
}

namespace kvdm {

struct RandomPlayOptions {
    int players = 3;
    uint32_t seed = 1;
    std::vector<std::string> packs; // optional packs by name ("Ashgrove") or class name
    bool allFixes = true;           // every rules fix on, or every one off
    bool automaticDefeatedRedeploy = true;
    bool checkQuietPoints = false; // compare exports and invariants at every quiet point
    bool secondReplica = true;
    int maxActions = 20000;
    int saveAtTurn = 0; // 0: never
    // Saved instead at the first quiet point in this player state (its name,
    // "MustAbandon"), with a combo whose race or power is of that class when
    // one is named ("kvdm::BerserkPower"), and with a token of that type in
    // the acting player's hand when one is named ("FireballToken"); empty: never.
    std::string saveAtState;
    std::string saveWithComponent;
    std::string saveHoldingToken;
    std::string savePath;
    bool stopAfterSave = false;
    std::function<void(const std::string&)> log; // one line per printed step
    // A resumed engine seeds itself afresh, as for players; set, resumeGame
    // seeds it with seed so that a resumed game can be replayed exactly.
    bool seedResumedEngine = false;
    // Set, it makes every action in place of the random legal choice (false:
    // nothing to do, which ends the game as a stall).
    std::function<bool(Game&, VRN::RandomGenerator&)> chooser;
};

struct RandomPlayResult {
    bool finished = false; // ended with an outcome
    bool saved = false;
    int actions = 0;
    int quietPoints = 0;
    std::vector<std::string> problems;      // mismatches and broken invariants
    std::vector<std::string> serverEvents;  // serialised events, in order
    std::vector<std::string> clientActions; // serialised actions, in order
    std::vector<int> actionSeats;
    std::string outcomeText;
    int players = 0; // the game's own count (the saved game's, when resumed)
};

// Token and coin invariants of a state (every race token held by its
// owner's combo), and its look-up indexes against a scan of its lists;
// empty when all hold.
std::string checkStateInvariants(GameState& state);
// The same without the ownership rules, for states a test builds by hand.
std::string checkStateIndexes(GameState& state);
// A move into the current player's hand that the destination test alone
// would allow although the take test refuses it: a race token of another
// player's combo, or of a declined combo.
struct ForbiddenTake {
    const Token* token;
    Location to;   // the current player's hand
    int ownerSeat; // the seat whose combo the token belongs to
    bool declined; // the token's combo is in decline
};
std::vector<ForbiddenTake> forbiddenTakes(GameState& state);

// The export without the server-side statistics (replicas keep none).
std::string comparableExport(const GameState& state);
std::string comparableExport(const pb::GameState& message);

class RandomPlayDriver {
public:
    explicit RandomPlayDriver(RandomPlayOptions options);
    ~RandomPlayDriver();

    // A new game from set-up to outcome (or to the save, when asked to stop).
    RandomPlayResult playNewGame();
    // Resumes a saved game file and plays it to its outcome.
    RandomPlayResult resumeGame(const std::string& path);

    static std::shared_ptr<GameOptions> makeOptions(const RandomPlayOptions& options);
    // Chooses and makes one legal action for the current player; false when
    // none exists.
    static bool playOneAction(Game& game, VRN::RandomGenerator& random);

private:
    RandomPlayResult drive(std::shared_ptr<Game> game, SingleDeviceGameEngine* engine);

    RandomPlayOptions _options;
};

// Applies the recorded actions to a fresh server seeded like the original and
// returns its serialised events (players added, start, then every action).
std::vector<std::string> replayActions(const RandomPlayOptions& options, const std::vector<std::string>& actions,
                                       const std::vector<int>& seats);

} // namespace kvdm
