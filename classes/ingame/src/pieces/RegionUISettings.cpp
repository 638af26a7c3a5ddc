/*
 * Converts the region and token messages of the game box into plain settings structs.
 * GameUIConfig::create calls the two make functions for the entries it has loaded and stores the
 * results. Region entries are matched to the board by name and fail if there is no match, while
 * token entries are taken as they come and written to the log. Shadow textures are named here but
 * loaded only on request.
 */
#include "kvingame/pieces/RegionUISettings.h"

#include "kvdm/Board.h"

#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>

#include "gameBoxUIConfig.pb.h"

namespace kvapp {

namespace {
gx::GXPoint pointOf(const pb::Point& p) { return gx::GXPoint(p.x(), p.y()); }
} // namespace

gx::GXTexture2D* TokenUISettings::getShadowTexture() const
{
    if (shadowTextureName.empty())
        return nullptr;
    gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addImage(shadowTextureName.c_str());
    // The extra reference goes to the caller, who has to release it. The result is null for an
    // empty name or a picture that cannot be loaded.
    if (texture)
        texture->retain();
    return texture;
}

std::unique_ptr<RegionUISettings> makeRegionUISettings(const kvdm::Board& board, const pb::RegionUIConfig& message)
{
    const kvdm::Region* region = board.regionByName(message.region_id());
    // An unknown name ends here, so returned settings have a region. It is a plain pointer to the
    // board's object and does not keep the board alive.
    if (!region)
        throw VRN::Exception("Region %s not found", message.region_id());
    auto settings = std::make_unique<RegionUISettings>();
    settings->region = region;
    settings->highlightPosition = pointOf(message.highlight_pos());
    // Without a drop offset, pieces land on the highlight position. With one it is added: (100,
    // 50) and (5, -10) give (105, 40).
    settings->dropPosition = settings->highlightPosition;
    if (message.has_drop_offset()) {
        settings->dropPosition.x += message.drop_offset().x();
        settings->dropPosition.y += message.drop_offset().y();
    }
    // Passed on uncut; GameUIConfig::create reduces it to eight bits.
    settings->hitDetectionId = message.hit_detection_id();
    return settings;
}

std::unique_ptr<TokenUISettings> makeTokenUISettings(const pb::TokenUIConfig& message)
{
    auto settings = std::make_unique<TokenUISettings>();
    settings->tokenType = message.token_type();
    if (message.has_drop_offset())
        settings->dropOffset = pointOf(message.drop_offset());
    settings->shadowTextureName = message.shadow_texture_name();
    // Fields read without a presence check take the message's default when they are absent.
    settings->zPosition = message.z_pos();
    settings->scale = message.scale();
    settings->canBeRotated = message.can_be_rotated();
    BOOST_LOG_TRIVIAL(info) << "fShadowTextureName: " << settings->shadowTextureName;
    BOOST_LOG_TRIVIAL(info) << "fZPos: " << settings->zPosition;
    BOOST_LOG_TRIVIAL(info) << "fScale: " << settings->scale;
    BOOST_LOG_TRIVIAL(info) << "fCanBeRotated: " << (settings->canBeRotated ? 1 : 0);
    BOOST_LOG_TRIVIAL(info) << "fDropOffset: (" << settings->dropOffset.x << "," << settings->dropOffset.y << ")";
    // Leaving standAlone empty is what makes tokenScale and tokenDropOffset fall back to the
    // common values.
    if (message.has_stand_alone_config()) {
        const auto& standAlone = message.stand_alone_config();
        TokenUISettings::StandAlone alone;
        // A stand-alone part without an offset keeps the struct's default and does not inherit the
        // common drop offset.
        if (standAlone.has_drop_offset())
            alone.dropOffset = pointOf(standAlone.drop_offset());
        alone.scale = standAlone.scale();
        settings->standAlone = alone;
    }
    return settings;
}

} // namespace kvapp
