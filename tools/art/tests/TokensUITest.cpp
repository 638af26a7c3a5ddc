// The generated board and token display settings read back through the
// game's own definition reader: every drawn board's "BoardUI-kv-<N>" names
// each region of the standard board once, and "TokensUI-kv" holds one entry
// for every token type of the rules engine's table, spelled exactly so.
#include <VRN/Library.h>
#include <gameBoxUIConfig.pb.h>
#include <kvdm/DataModelLib.h>
#include <dataModel.pb.h>
#include <kvdmdata/BoardDisplayConfig.h>
#include <kvdmdata/StandardBoards.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// The resource root is a static setting shared by the whole process, so it points at the generated
// files only while the library is built and is then put back for other tests.
std::unique_ptr<VRN::LibraryBase> generatedGameLibrary()
{
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    VRN::LibraryBase::setResourceRoot(KV_GENERATED_RESOURCES_DIR);
    auto library = std::make_unique<VRN::LibraryBase>("Kestrevale");
    VRN::LibraryBase::setResourceRoot(previous);
    return library;
}

TEST(GeneratedBoardUI, EveryStandardBoardLoadsWithEveryRegionConfigured)
{
    auto library = generatedGameLibrary();
    int drawn = 0;
    for (int players = 2; players <= 5; ++players) {
        const std::string map = std::string(KV_SOURCE_DIR) + "/assets/boards/kv-" + std::to_string(players) + ".yaml";
        ASSERT_TRUE(std::filesystem::exists(map)) << map;
        ++drawn;
        std::unique_ptr<pb::BoardUIConfig> config;
        // The variable is declared outside the macro because the assignment runs in a block of its
        // own; the result is needed below.
        ASSERT_NO_THROW(config = kvdm::loadBoardUIConfig(*library, "kv", players)) << players;
        auto board = kvdm::standardBoard(players);
        kvdm::BoardRegionsUI matched;
        ASSERT_NO_THROW(matched = kvdm::matchBoardUIConfig(*board, *config)) << players;
        for (int i = 0; i < board->region_size(); ++i) {
            // Detection values are one ahead of region indexes: region 0 is expected at value 1,
            // region 1 at value 2. Value 0 is not checked here.
            EXPECT_EQ(matched.byDetectionValue[static_cast<size_t>(i + 1)], i) << board->region(i).region_id();
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(KV_GENERATED_RESOURCES_DIR) + "/" +
                                                         config->board_image_name()));
        }
    }
    EXPECT_EQ(drawn, 4);
}

// Compares both ways: each named type must have exactly one entry, and the final size check finds
// entries beyond those types.
TEST(GeneratedTokensUI, LoadsWithOneEntryPerTokenTypeOfTheRules)
{
    auto library = generatedGameLibrary();
    std::unique_ptr<pb::TokenUIConfigs> configs;
    ASSERT_NO_THROW(configs = kvdm::loadTokenUIConfigs(*library, "kv"));
    ASSERT_TRUE(configs);

    std::map<std::string, int> entries;
    // Counting, rather than collecting names in a set, is what lets a doubled entry show up as 2.
    for (const auto& entry : configs->token_ui_config())
        ++entries[entry.token_type()];
    const kvdm::NameTable& types = kvdm::KVDataModelLib::getInstance().tokenTypeTable();
    size_t named = 0;
    for (size_t id = 1; id < types.size(); ++id) {
        const std::string& name = types.nameOf(static_cast<int>(id));
        if (name.empty())
            continue;
        ++named;
        // operator[] adds a missing type with count 0, which fails here and also enlarges the map.
        // So the size check below still speaks only of surplus entries: with types A and B and
        // entries A and C, the map ends with three keys against two named types.
        EXPECT_EQ(entries[name], 1) << name << " needs exactly one entry";
    }
    EXPECT_EQ(entries.size(), named) << "an entry names a token type the rules do not have";
}

// Fixes the drawing order by z_pos: MountainToken below AmazonToken at 10, and DragonToken above
// it.
TEST(GeneratedTokensUI, RaceTokensAreDrawnAboveTheMapAndBelowSpecialTokens)
{
    auto library = generatedGameLibrary();
    auto configs = kvdm::loadTokenUIConfigs(*library, "kv");
    // The pointers lead into configs, which has to stay alive and unchanged while this map is
    // used.
    std::map<std::string, const pb::TokenUIConfig*> byType;
    for (const auto& entry : configs->token_ui_config())
        byType[entry.token_type()] = &entry;
    // Must come before the lookups below: operator[] on a missing type would give a null pointer,
    // and the next line would follow it.
    ASSERT_TRUE(byType.count("AmazonToken") && byType.count("DragonToken") && byType.count("MountainToken"));
    EXPECT_EQ(byType["AmazonToken"]->z_pos(), 10);
    EXPECT_GT(byType["DragonToken"]->z_pos(), byType["AmazonToken"]->z_pos());
    EXPECT_LT(byType["MountainToken"]->z_pos(), byType["AmazonToken"]->z_pos());
    EXPECT_TRUE(byType["AmazonToken"]->shadow_texture_name().empty()) << "race tokens share RaceTokenShadows.png";
}

} // namespace
