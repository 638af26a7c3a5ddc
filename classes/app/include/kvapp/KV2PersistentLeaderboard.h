#pragma once
// The game's local leaderboards: one table per family of game modes and per
// player count, and the online leaderboard a solo table publishes to.
//
// Contract:
// - Mode 0 (solo) keeps "kv-Solo-<n>Players"; modes 1-3 (face to face, pass
//   and play, local network) share "kv-PassAndPlay-<n>Players"; any other
//   mode has the empty id, hence the file ".leaderboard".
// - Only mode 0 has an online name, "com.vornhale.kv-solo-<n>-Players";
//   every other mode's is empty, so its scores are never published.
// - create makes the table and loads its file (an empty table when there is
//   none or it does not parse).
#include "leaderboards/PersistentLeaderboard.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kvapp {

class KV2PersistentLeaderboard : public gx::PersistentLeaderboard {
public:
    KV2PersistentLeaderboard(int32_t gameMode, int32_t playerCount);

    static std::shared_ptr<KV2PersistentLeaderboard> create(int32_t gameMode, int32_t playerCount);
    // The table id of (mode, player count); empty for modes outside 0-3.
    static std::string leaderboardId(int32_t gameMode, int32_t playerCount);
    static std::string onlineLeaderboardName(int32_t gameMode, int32_t playerCount);
    // Registers the files of every table (two to five players, and the
    // empty id's) with gx::WrittenFiles: called once at start-up.
    static void registerWrittenFiles();

    std::string getOnlineLeaderboardName() const { return onlineLeaderboardName(_gameMode, _playerCount); }
    std::string getOnlineLeaderboardId() const override { return getOnlineLeaderboardName(); }
    int32_t getGameMode() const { return _gameMode; }
    int32_t getPlayerCount() const { return _playerCount; }

protected:
    std::string getGameCode() const override;

private:
    int32_t _gameMode;
    int32_t _playerCount;
};

} // namespace kvapp
