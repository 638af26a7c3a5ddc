#pragma once
// The display configuration of the board in play: "BoardUI-<box>-<players>"
// and "TokensUI-<box>" read from the game library's resources and checked
// against the game's board, with the derived values the map needs (region
// records, the detection table, highlight image names, zoom limits, each
// token type's offset, scale, z order and shadow with their fallbacks).
//
// Contract:
// - create throws VRN::Exception with the definition reader's message for a
//   bad definition ("Incorrect format for %s", "contents of for %s not
//   storing a BoardUIConfig", "... TokenUIConfigs", "Region %s not found",
//   "Region UI State for region %s is missing"); nothing is kept then.
// - Positions are board-image points, y down (as in the definitions).
// - Immutable after create but for the shadow names it remembers; main
//   thread only for tokenShadowName.
#include "kvingame/pieces/RegionUISettings.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class LibraryBase;
}
namespace kvdm {
class Board;
class Region;
class Token;
} // namespace kvdm

namespace kvapp {

enum RegionHighlightKind : unsigned { kHighlightOK = 1, kHighlightKO = 2, kHighlightSolid = 4 };

class GameUIConfig {
public:
    static constexpr float kDefaultMaxZoom = 1.5f;

    // displayModeZero: the settings' display mode 0 enlarges offsets and
    // unconfigured token scales by 1.2.
    static std::unique_ptr<GameUIConfig> create(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName,
                                                int nbPlayers, const kvdm::Board& board, bool displayModeZero = false);

    const RegionUISettings& getRegionUIConfig(int regionIndex) const;
    size_t regionCount() const { return _regions.size(); }
    // The region painted with this detection value (low 8 bits), or null.
    const kvdm::Region* regionForDetectionValue(unsigned value) const;

    const std::string& boardImageName() const { return _boardImage; }
    const std::string& detectionImageName() const { return _detectionImage; }
    // The board's format for one kind, filled with the region's detection value.
    std::string highlightImageName(RegionHighlightKind kind, const kvdm::Region* region) const;

    // Not above 0: fit the whole board (the caller knows the view).
    float minZoomScale() const { return _minZoom; }
    float maxZoomScale() const { return _maxZoom; }
    gx::GXPoint initialScrollOffset() const { return _initialOffset; }
    float globalTokensScale() const { return _tokensScale; }
    float globalCountLabelScale() const { return _countLabelScale; }

    // The token type's record, or null when the definition has none.
    const TokenUISettings* getTokenUIConfig(const std::string& tokenType) const;
    // Effective values with the fallbacks of the definition's rules.
    float tokenScale(const std::string& tokenType, bool raceToken, bool standAlone) const;
    gx::GXPoint tokenDropOffset(const std::string& tokenType, bool standAlone) const;
    int tokenZOrder(const std::string& tokenType, bool raceToken) const;
    bool tokenCanBeRotated(const std::string& tokenType) const;
    // Empty: "<type>Shadows.png" when that file exists, else
    // "RaceTokenShadows.png" for race tokens, else no shadow.
    // Found once per type, then remembered (main thread).
    const std::string& tokenShadowName(const std::string& tokenType, bool raceToken) const;

    // Every picture the board and its tokens may show, the likeliest first:
    // the board, each token type's pictures and shadows, then each region's
    // highlights, shown as a player acts (names of files that may not exist
    // among them).
    std::vector<std::string> pictureNames(const kvdm::Board& board) const;

private:
    GameUIConfig() = default;

    std::vector<RegionUISettings> _regions;
    std::array<const kvdm::Region*, 256> _byDetection{};
    std::string _boardImage, _detectionImage;
    std::string _highlightFormats[3];
    float _minZoom = 0, _maxZoom = kDefaultMaxZoom;
    gx::GXPoint _initialOffset;
    float _tokensScale = 1, _countLabelScale = 1, _modeFactor = 1;
    std::map<std::string, std::unique_ptr<TokenUISettings>> _tokens;
    mutable std::map<std::string, std::string> _shadowNames;
};

} // namespace kvapp
