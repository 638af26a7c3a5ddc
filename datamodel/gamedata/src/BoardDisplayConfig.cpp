/*
 * Loads the display messages of a board and its tokens by resource name, and joins a board's
 * display entries to its regions. Both loaders build a name and leave the parsing and type checks
 * to one shared template, which hands ownership to the caller. The join goes through region names
 * once and then works with indexes, so its result can be read by region or by detection value.
 */
#include "kvdmdata/BoardDisplayConfig.h"

#include "VRN/Exception.h"
#include "VRN/MessageLoader.h"
#include "VRN/StringUtils.h"

#include "dataModel.pb.h"
#include "gameBoxUIConfig.pb.h"

#include <unordered_map>

namespace kvdm {

namespace {

// wrongTypeFormat must contain exactly one %s, which receives the resource name.
template <class T>
std::unique_ptr<T> loadSingle(VRN::LibraryBase& library, const std::string& name, const char* wrongTypeFormat)
{
    auto messages = VRN::ProtobufParser::parseResource(library, name, false, VRN::URL());
    if (!messages || messages->size() != 1)
        throw VRN::Exception("Incorrect format for %s", name);
    // The type is checked while the list still owns the message, so a throw here leaks nothing.
    // After it, the static_cast on the released pointer is sound.
    if (!dynamic_cast<T*>(messages->at(0)))
        throw VRN::Exception(wrongTypeFormat, name);
    return std::unique_ptr<T>(static_cast<T*>(messages->take(0).release()));
}

} // namespace

std::unique_ptr<pb::BoardUIConfig> loadBoardUIConfig(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName,
                                                     int nbPlayers)
{
    const std::string name = VRN::StringUtils::format("BoardUI-%s-%d", gameBoxName, nbPlayers);
    return loadSingle<pb::BoardUIConfig>(gameLibrary, name, "contents of for %s not storing a BoardUIConfig");
}

std::unique_ptr<pb::TokenUIConfigs> loadTokenUIConfigs(VRN::LibraryBase& gameLibrary, const std::string& gameBoxName)
{
    const std::string name = VRN::StringUtils::format("TokensUI-%s", gameBoxName);
    return loadSingle<pb::TokenUIConfigs>(gameLibrary, name, "contents of for %s not storing a TokenUIConfigs");
}

BoardRegionsUI matchBoardUIConfig(const pb::Board& board, const pb::BoardUIConfig& config)
{
    std::unordered_map<std::string, int> indexByName;
    // emplace keeps the first index if two regions share a name.
    for (int i = 0; i < board.region_size(); ++i)
        indexByName.emplace(board.region(i).region_id(), i);

    BoardRegionsUI result;
    result.byRegion.assign(static_cast<size_t>(board.region_size()), nullptr);
    result.byDetectionValue.fill(-1);
    for (const auto& entry : config.region_ui_config()) {
        auto it = indexByName.find(entry.region_id());
        if (it == indexByName.end())
            throw VRN::Exception("Region %s not found", entry.region_id());
        result.byRegion[static_cast<size_t>(it->second)] = &entry;
        // Only the low byte counts: 0x0134 is stored under 0x34, which is 52, and 0x0100 gives 0
        // and is skipped. If two entries share a low byte, the later one takes the slot.
        const unsigned value = static_cast<unsigned>(entry.hit_detection_id()) & 0xFFu;
        if (value != 0)
            result.byDetectionValue[value] = it->second;
    }
    // Runs after all entries are joined, so an unknown region name is reported before a missing
    // entry.
    for (size_t i = 0; i < result.byRegion.size(); ++i) {
        if (!result.byRegion[i])
            throw VRN::Exception("Region UI State for region %s is missing", board.region(static_cast<int>(i)).region_id());
    }
    return result;
}

} // namespace kvdm
