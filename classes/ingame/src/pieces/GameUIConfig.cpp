/*
 * Turns the board and token messages of a game box into lookup tables for regions, highlight
 * pictures and tokens. The create function loads both messages, checks that the whole board is
 * covered and fills the object; the getters then answer from these tables. Tokens without an entry
 * are normal and get defaults, whereas a region without one stops creation with an exception. The
 * global token scale and the display mode factor are stored once and applied when a scale or an
 * offset is asked for.
 */
#include "kvingame/pieces/GameUIConfig.h"

#include "kvdm/Board.h"
#include "kvdmdata/BoardDisplayConfig.h"

#include "gx/GXFileUtils.h"

#include <VRN/Exception.h>
#include <VRN/StringUtils.h>

#include "gameBoxUIConfig.pb.h"

namespace kvapp {

namespace {
// Display mode 0 of the settings enlarges offsets and unconfigured scales.
constexpr float kModeZeroFactor = 1.2f;
// Z order of race tokens that have no entry, which lifts them above other unconfigured tokens at
// 0.
constexpr int kUnconfiguredRaceZ = 10;
const std::string kRaceShadow = "RaceTokenShadows.png";
} // namespace

std::unique_ptr<GameUIConfig> GameUIConfig::create(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName,
                                                   int nbPlayers, const kvdm::Board& board, bool displayModeZero)
{
    auto boardMessage = kvdm::loadBoardUIConfig(gameLibrary, gameBoxName, nbPlayers);
    auto tokenMessages = kvdm::loadTokenUIConfigs(gameLibrary, gameBoxName);
    std::unique_ptr<GameUIConfig> config(new GameUIConfig());
    // Sized from the board and filled by region index, so the order of the entries in the message
    // does not matter.
    config->_regions.resize(board.regionCount());
    std::vector<bool> seen(board.regionCount(), false);
    for (const auto& entry : boardMessage->region_ui_config()) {
        auto settings = makeRegionUISettings(board, entry);
        const size_t index = static_cast<size_t>(settings->region->index());
        // Cut to eight bits before the settings are copied, so the table and the highlight names
        // use the same id. An id of 300 becomes 44.
        settings->hitDetectionId = static_cast<int>(static_cast<unsigned>(settings->hitDetectionId) & 0xFFu);
        // Id 0 stands for no region and gets no slot, which matches the null answer of
        // regionForDetectionValue. If two regions share an id, the later entry takes the slot.
        if (settings->hitDetectionId != 0)
            config->_byDetection[static_cast<size_t>(settings->hitDetectionId)] = settings->region;
        config->_regions[index] = *settings;
        seen[index] = true;
    }
    // A region skipped by the message would otherwise keep default settings with nothing to show
    // for it. The exception names the first one missing, and the half-filled config is freed with
    // its pointer.
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw VRN::Exception("Region UI State for region %s is missing",
                                 board.regionAt(static_cast<int>(i))->name());
    config->_boardImage = boardMessage->board_image_name();
    config->_detectionImage = boardMessage->region_detection_image_name();
    // The slot numbers 0, 1 and 2 must agree with the choice made in highlightImageName.
    config->_highlightFormats[0] = boardMessage->region_highlight_ok_image_name_format();
    config->_highlightFormats[1] = boardMessage->region_highlight_ko_image_name_format();
    config->_highlightFormats[2] = boardMessage->region_highlight_solid_image_name_format();
    config->_tokensScale = boardMessage->global_tokens_scale();
    config->_countLabelScale = boardMessage->global_count_label_scale();
    // Zero or negative limits count as not set: the minimum falls to 0 and the maximum to the
    // default.
    config->_minZoom = boardMessage->min_map_zoom_scale() > 0 ? boardMessage->min_map_zoom_scale() : 0.0f;
    config->_maxZoom = boardMessage->max_map_zoom_scale() > 0 ? boardMessage->max_map_zoom_scale() : kDefaultMaxZoom;
    config->_initialOffset =
        gx::GXPoint(boardMessage->initial_scroll_offset().x(), boardMessage->initial_scroll_offset().y());
    config->_modeFactor = displayModeZero ? kModeZeroFactor : 1.0f;
    // A token type listed twice keeps its last entry.
    for (const auto& entry : tokenMessages->token_ui_config())
        config->_tokens[entry.token_type()] = makeTokenUISettings(entry);
    return config;
}

const RegionUISettings& GameUIConfig::getRegionUIConfig(int regionIndex) const
{
    // The checked access throws for an index off the board; a negative one turns into a huge
    // unsigned value and throws too.
    return _regions.at(static_cast<size_t>(regionIndex));
}

const kvdm::Region* GameUIConfig::regionForDetectionValue(unsigned value) const
{
    // Bits above the lowest eight are ignored, as in create, so 0x105 finds the region stored
    // under 5.
    return value == 0 ? nullptr : _byDetection[value & 0xFFu];
}

std::string GameUIConfig::highlightImageName(RegionHighlightKind kind, const kvdm::Region* region) const
{
    const int slot = kind == kHighlightOK ? 0 : kind == kHighlightKO ? 1 : 2;
    const unsigned value = static_cast<unsigned>(getRegionUIConfig(region->index()).hitDetectionId);
    // The configured format has to take one unsigned number. With "hl_%u.png" and id 7 the name is
    // hl_7.png.
    return VRN::StringUtils::format(_highlightFormats[slot].c_str(), value);
}

const TokenUISettings* GameUIConfig::getTokenUIConfig(const std::string& tokenType) const
{
    auto it = _tokens.find(tokenType);
    return it == _tokens.end() ? nullptr : it->second.get();
}

float GameUIConfig::tokenScale(const std::string& tokenType, bool, bool standAlone) const
{
    const TokenUISettings* settings = getTokenUIConfig(tokenType);
    if (!settings)
        return _tokensScale * _modeFactor;
    // Stand-alone values apply only when asked for and configured; otherwise the common ones do.
    // With a token scale of 0.5 and a global scale of 2 the result is 1, and the mode factor plays
    // no part.
    const float scale = standAlone && settings->standAlone ? settings->standAlone->scale : settings->scale;
    return scale * _tokensScale;
}

gx::GXPoint GameUIConfig::tokenDropOffset(const std::string& tokenType, bool standAlone) const
{
    const TokenUISettings* settings = getTokenUIConfig(tokenType);
    if (!settings)
        return gx::GXPoint(0, 0);
    const gx::GXPoint offset =
        standAlone && settings->standAlone ? settings->standAlone->dropOffset : settings->dropOffset;
    // Offsets follow the global scale and the mode, but not the token's own scale. For (10, -5), a
    // global scale of 0.5 and factor 1.2, the result is (6, -3).
    const float factor = _tokensScale * _modeFactor;
    return gx::GXPoint(offset.x * factor, offset.y * factor);
}

int GameUIConfig::tokenZOrder(const std::string& tokenType, bool raceToken) const
{
    const TokenUISettings* settings = getTokenUIConfig(tokenType);
    if (!settings)
        return raceToken ? kUnconfiguredRaceZ : 0;
    return settings->zPosition;
}

bool GameUIConfig::tokenCanBeRotated(const std::string& tokenType) const
{
    const TokenUISettings* settings = getTokenUIConfig(tokenType);
    // Without an entry a token may be rotated; an entry has to forbid it.
    return !settings || settings->canBeRotated;
}

std::vector<std::string> GameUIConfig::pictureNames(const kvdm::Board& board) const
{
    // Names are built by pattern without looking for the files, so some may not exist and a shadow
    // can be listed twice. Two token types without their own shadow texture and ten regions give 2
    // + 6 + 30 = 38 names.
    std::vector<std::string> names{_boardImage, kRaceShadow};
    for (const auto& [type, settings] : _tokens) {
        names.insert(names.end(), {type + ".png", type + "InDecline.png", type + "Shadows.png"});
        if (settings && !settings->shadowTextureName.empty())
            names.push_back(settings->shadowTextureName);
    }
    for (size_t i = 0; i < board.regionCount(); ++i)
        for (RegionHighlightKind kind : {kHighlightOK, kHighlightKO, kHighlightSolid})
            names.push_back(highlightImageName(kind, board.regionAt(static_cast<int>(i))));
    return names;
}

const std::string& GameUIConfig::tokenShadowName(const std::string& tokenType, bool raceToken) const
{
    static const std::string none;
    auto cached = _shadowNames.find(tokenType);
    if (cached != _shadowNames.end())
        return cached->second;
    std::string name;
    const TokenUISettings* settings = getTokenUIConfig(tokenType);
    // The configured texture comes first, then a file named after the type, then the shared race
    // shadow for race tokens. If none applies the name stays empty.
    if (settings && !settings->shadowTextureName.empty())
        name = settings->shadowTextureName;
    else if (gx::GXFileUtils::sharedFileUtils()->isFileExist(
                 gx::GXFileUtils::sharedFileUtils()->fullPathForFilename((tokenType + "Shadows.png").c_str())))
        name = tokenType + "Shadows.png";
    else if (raceToken)
        name = kRaceShadow;
    // An empty name is stored as well, so the file search is not repeated for a type without a
    // shadow.
    return _shadowNames.emplace(tokenType, name).first->second;
}

} // namespace kvapp
