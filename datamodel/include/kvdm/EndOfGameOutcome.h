/*
 * Keeps the result of a finished game as a shared, read-only list of per-player records, built
 * from finished records or decoded from a message, and written back to a message for transport.
 */
#pragma once
// Final scores and ranks of a game.
#include <cstdint>
#include <memory>
#include <vector>

namespace pb {
class EndOfGameOutcome;
}

namespace kvdm {

class Player;

struct PlayerOutcome {
    // Not owned, so the player has to outlive the record.
    const Player* player = nullptr;
    int32_t score = 0;
    uint32_t ranking = 0;
    int32_t raceTokensOnBoard = 0;
    bool hasLeft = false;

    static std::unique_ptr<PlayerOutcome> make(const Player* player, int score, int raceTokensOnBoard, bool hasLeft);
};

class EndOfGameOutcome {
public:
    static std::shared_ptr<const EndOfGameOutcome> create(std::vector<std::unique_ptr<PlayerOutcome>> results);
    // VRN::Exception when a player id names none of the players.
    static std::shared_ptr<const EndOfGameOutcome> fromMessage(const std::vector<const Player*>& players,
                                                               const pb::EndOfGameOutcome& message);
    void toMessage(pb::EndOfGameOutcome& message) const;

    // The outcome keeps owning the records, so a pointer taken from here lasts only as long as
    // some shared_ptr to the outcome.
    const std::vector<std::unique_ptr<PlayerOutcome>>& results() const { return _results; }

private:
    std::vector<std::unique_ptr<PlayerOutcome>> _results;
};

} // namespace kvdm
