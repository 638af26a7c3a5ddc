#pragma once
// The display definitions of a board and of its tokens, read from the game
// library's resources and checked against the board they describe.
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class LibraryBase;
}

namespace pb {
class Board;
class BoardUIConfig;
class RegionUIConfig;
class TokenUIConfigs;
} // namespace pb

namespace kvdm {

// "BoardUI-<gameBoxName>-<nbPlayers>": exactly one pb::BoardUIConfig.
std::unique_ptr<pb::BoardUIConfig> loadBoardUIConfig(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName,
                                                     int nbPlayers);
// "TokensUI-<gameBoxName>": exactly one pb::TokenUIConfigs.
std::unique_ptr<pb::TokenUIConfigs> loadTokenUIConfigs(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName);

// A board's display entries joined to its regions.
struct BoardRegionsUI {
    // By board region index; a later entry for the same region wins.
    std::vector<const pb::RegionUIConfig*> byRegion;
    // Region index under each detection value (low 8 bits of
    // hit_detection_id); -1 for none. Value 0 never names a region.
    std::array<int, 256> byDetectionValue;
};

// Throws VRN::Exception "Region %s not found" for an entry naming no region,
// "Region UI State for region %s is missing" for the first region without
// one. The result points into `config`.
BoardRegionsUI matchBoardUIConfig(const pb::Board& board, const pb::BoardUIConfig& config);

} // namespace kvdm
