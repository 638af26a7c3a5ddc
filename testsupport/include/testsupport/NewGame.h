#pragma once
// A new game on one machine, started, with its seats named and typed as the
// caller asks: what screen tests and benchmarks show when a save will not do.
//
// Contract:
// - botTypes has one entry per seat: 0 is a person, any other value that
//   computer player type; seats are named "<name> <seat + 1>".
// - The options and the engine's dice take the same seed; a positive turn
//   limit ends the game after that many turns. The game is started.
// - packs names the expansions in play as the program's options do
//   ("ashgrove"); pile puts races and powers at places of their piles
//   ("HordesOf-0": the first combo offered has that power). A name that
//   is neither is refused with std::invalid_argument.
// - Registers the computer players once per process. Main thread only.
#include "kvdm/Game.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

std::shared_ptr<kvdm::Game> newGame(const std::vector<int>& botTypes, int seed, const std::string& name = "Bot",
                                    int maxTurns = 0, const std::vector<std::string>& packs = {},
                                    const std::string& pile = {});

} // namespace testsupport
