#pragma once
// The display settings the board keeps per region and per token type, made
// from the game box's display messages ("gameBoxUIConfig.proto"), and the
// shadow texture a token type names.
//
// Contract:
// - Positions are board-image points, y counted downwards, as in the messages.
// - makeRegionUISettings throws VRN::Exception "Region %s not found" for a
//   message naming no board region; nothing else throws.
// - Main thread only for getShadowTexture (texture cache).
#include "gx/GXGeometry.h"

#include <memory>
#include <optional>
#include <string>

namespace gx {
class GXTexture2D;
}
namespace kvdm {
class Board;
class Region;
} // namespace kvdm
namespace pb {
class RegionUIConfig;
class TokenUIConfig;
} // namespace pb

namespace kvapp {

struct RegionUISettings {
    const kvdm::Region* region = nullptr;
    gx::GXPoint dropPosition;      // highlight position plus drop offset
    gx::GXPoint highlightPosition; // the message's highlight position
    int hitDetectionId = 0;
};

struct TokenUISettings {
    struct StandAlone {
        gx::GXPoint dropOffset;
        float scale = 1.0f;
    };
    std::string tokenType;
    gx::GXPoint dropOffset;
    std::optional<StandAlone> standAlone;
    int zPosition = 0;
    float scale = 1.0f;
    bool canBeRotated = true;
    std::string shadowTextureName;

    // The shadow image's texture (retained for the caller), or null when the
    // settings name none.
    gx::GXTexture2D* getShadowTexture() const;
};

std::unique_ptr<RegionUISettings> makeRegionUISettings(const kvdm::Board& board, const pb::RegionUIConfig& message);
// Logs the five settings it read at information level.
std::unique_ptr<TokenUISettings> makeTokenUISettings(const pb::TokenUIConfig& message);

} // namespace kvapp
