#pragma once
// A new game on one machine, started, with its seats named and typed as the
// caller asks: what screen tests and benchmarks show when a save will not do.
//
// Contract:
// - botTypes has one entry per seat: 0 is a person, any other value that
//   computer player type; seats are named "<name> <seat + 1>".
// - The options and the engine's dice take the same seed; a positive turn
//   limit ends the game after that many turns. The game is started.
// - Registers the computer players once per process. Main thread only.
#include "kvdm/Game.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

std::shared_ptr<kvdm::Game> newGame(const std::vector<int>& botTypes, int seed, const std::string& name = "Bot",
                                    int maxTurns = 0);

} // namespace testsupport
