#pragma once
// The replay of a networked game (start snapshot, seed and every action since)
// and the checks made before a received one is used. Shared by the engines in
// which the acting device runs the rules and the next one rebuilds them.
#include "kvdm/ServerRulesEngine.h"

#include <memory>
#include <vector>

namespace pb {
class ClientReplay;
class GameEvent;
class GameStatistics;
}

namespace kvdm {

class GameStatistics;

// Refuse, with std::system_error "Game data is corrupted", anything in a
// received replay that the replay would otherwise read out of bounds: a
// missing start state, a seed wider than the generator, an action without
// its event, out of order or for a seat outside the game, a per-seat entry
// list of the wrong size or an entry beyond the recorded actions.
void validateReplay(const pb::ClientReplay& replay, int playerCount);
// Same refusal for statistics sized beyond the game.
void validateStatistics(const pb::GameStatistics& statistics, int playerCount);
// Same refusal for an event of an unknown kind, or a wait without its seat or
// for a seat outside the game.
void validateServerEvent(const pb::GameEvent& event, int playerCount);

// Same refusal for a received replay that does not continue the one this
// device already knows: another start, another seed, or earlier actions
// changed or dropped. A known replay without a start state checks nothing.
void validateReplayContinues(const pb::ClientReplay& known, const pb::ClientReplay& received);

// Appends the action applied for the player and notes that actingSeat acted.
void recordReplayAction(pb::ClientReplay& replay, const pb::GameEvent& action, int player, int actingSeat);

// Rebuilds the rules from the replay and returns the events to show: when
// visible, the players, the state and everything since localSeat last
// acted; when hidden, only the final wait, so the client learns whose turn
// it is. The replay must have passed validateReplay. An action the rules
// refuse makes the whole replay refused as corrupted data.
ServerRulesEngine::Events replayGame(ServerRulesEngine& rules, const pb::ClientReplay& replay,
                                     const std::vector<PlayerInfo>& players, int localSeat, bool visible,
                                     std::shared_ptr<GameStatistics> statistics);

} // namespace kvdm
