#pragma once
// The terminal game, the program's main job until it has a window: reads the
// command line, plays one whole game between computer players and prints it
// turn by turn with the final outcome. Exit codes: 0 for a clean game (and
// --help), 1 when the game fails or reports problems, 2 for a command line
// it refuses. Messages go to the error stream, the game to the output stream.
#include "kvbots/BotGame.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kvapp {

// What a game on the terminal is played with.
struct TerminalGameOptions {
    kvdm::BotGameOptions game; // seats, packs, seed and turn limit
    std::string resourceRoot;  // empty: the resources beside the program
    bool quiet = false;        // print only the outcome
};

// A command line, read.
struct CommandLine {
    enum class Action {
        Play,     // options hold the game to play
        ShowHelp, // --help: print the usage and stop
        Refuse    // a bad command line: exit code 2
    };
    Action action = Action::Play;
    TerminalGameOptions options;
    std::string error; // why it was refused; empty when the usage says it
};

// Reads the arguments after the program name, left to right; the first
// --help or bad argument decides.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

void printUsage(std::ostream& out);

// Plays the game and prints it; returns the exit code.
int playTerminalGame(const TerminalGameOptions& options, std::ostream& out, std::ostream& err);

// What main does: reads the arguments, then plays or explains. Returns the exit code.
int runTerminalGame(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace kvapp
