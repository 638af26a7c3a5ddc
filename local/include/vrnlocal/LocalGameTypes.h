#pragma once
// Plain records that the local-network service and its callers share: a
// player's picture as sent between devices, a seated player of a saved game,
// and the key-value outgame messages. No behaviour; copied freely.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VRN {

// A player's picture as it travels between the devices of a local game.
struct PlayerPicture {
    std::string data;
    int32_t length = -1;
    std::string format;
    int32_t width = -1;
    int32_t height = -1;
};

// A player of a saved game, seated again when the game is resumed.
struct CommitedPlayer {
    std::string name;
    std::string uuid;
    std::string botType;
    uint16_t seatIndex = 0;
    int32_t colorIndex = -1;
    PlayerPicture picture;
    std::vector<std::string> variantVersions;
    // The key the host gave the seat's player; empty when it was given none.
    std::string key;
};

using OutgameMessages = std::map<std::string, std::string>;

} // namespace VRN
