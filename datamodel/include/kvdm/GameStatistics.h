/*
 * Collects figures while a game is played: callers report activations, attacks and scored coins,
 * and each report is booked under a player and, except for attacks, under one of that player's
 * combos. Attacks are counted per attacked player. The whole record converts to and from a
 * protobuf message, so it can travel with a saved game.
 */
#pragma once
// Per player and per combo: coins per turn, active time and attacks.
#include "kvdm/RacePowerCombo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pb {
class GameStatistics;
}

namespace kvdm {

class Player;

struct ComboStatistics {
    RacePowerComboID comboId;
    int32_t firstTurn = 0;
    int32_t lastTurn = 0;
    std::vector<int32_t> scorePerTurn;
    int64_t activationStart = 0;
    int64_t elapsedActivationTime = 0;

    int32_t bestTurnScore() const;
    int32_t worstTurnScore() const;
    int32_t totalScore() const;
    // Both end turns count: firstTurn 3 and lastTurn 5 give 3, and a combo that starts and ends in
    // the same turn gives 1.
    int32_t turnsPlayed() const { return lastTurn - firstTurn + 1; }
    void recordTurn(int turn);
};

struct PlayerStatistics {
    // Each record has its own allocation, so a ComboStatistics pointer stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<ComboStatistics>> combos;
    std::vector<int32_t> attacksPerPlayer;

    // (index, count); (-1, 0) when nobody was attacked.
    std::pair<int, int32_t> mostAttackedPlayer() const;
};

class GameStatistics {
public:
    using TimePredicate = std::function<bool(const Player&)>;

    static std::shared_ptr<GameStatistics> create(int playerCount, TimePredicate predicate);
    // Read as stored; every combo's activation clock starts stopped.
    static std::shared_ptr<GameStatistics> fromMessage(const pb::GameStatistics& message, TimePredicate predicate);
    void toMessage(pb::GameStatistics& message) const;

    std::shared_ptr<PlayerStatistics> playerStatistics(int playerId) const;
    size_t playerCount() const { return _players.size(); }

    void comboActivated(int turn, const RacePowerCombo& combo);
    void comboDeactivated(const RacePowerCombo& combo);
    void attackCounted(const Player& attacker, const Player& defender);
    void scoreAddedToLastCombo(int turn, const Player& player, int coins);
    void scoreAdded(int turn, const RacePowerCombo& combo, int coins);

    // Seam for tests: seconds since 1970.
    static void setClock(std::function<int64_t()> clock);

private:
    ComboStatistics* entryFor(int turn, const RacePowerCombo& combo);
    PlayerStatistics& ensurePlayer(int id);

    // Shared ownership lets a caller keep what playerStatistics returns.
    std::vector<std::shared_ptr<PlayerStatistics>> _players;
    TimePredicate _timePredicate;
};

} // namespace kvdm
