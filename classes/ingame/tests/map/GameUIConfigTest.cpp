// The board and token display configuration read from the definitions the
// art pipeline generates, and refused with the definition's own messages
// when a copy of them is damaged.
#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/pieces/GameUIConfig.h"
#include "kvingame/map/RegionHitDetector.h"

#include "kvdm/Board.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "testsupport/RulesFixture.h"

#include "gx/GXFileUtils.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "gameBoxUIConfig.pb.h"

namespace {

const std::string kGenerated = KV_GENERATED_RESOURCES_DIR;

// A library over <root>/<name>.bundle.
std::unique_ptr<VRN::LibraryBase> libraryAt(const std::string& root, const std::string& name)
{
    // The resource root is a static setting shared by all libraries, so it is swapped just for the
    // constructor call and then put back. This relies on the library taking its root while it is
    // constructed, as callers go on reading from it after the old root has returned.
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    VRN::LibraryBase::setResourceRoot(root);
    auto library = std::make_unique<VRN::LibraryBase>(name);
    VRN::LibraryBase::setResourceRoot(previous);
    return library;
}

// Gives the raw text of a generated definition. Tests edit this copy and write it into a bundle of
// their own, so the generated folder stays as the pipeline left it.
std::string generatedDefinition(const std::string& name)
{
    return testsupport::readFile(kGenerated + "/Kestrevale.bundle/" + name + ".protoxml");
}

// Each test gets a fresh two-player box, and the regions reached through board() belong to it. The
// tests either load the generated bundle directly or write a small Case.bundle, load it and
// compare the settings or the exception text.
struct ConfigTest : ::testing::Test {
    void SetUp() override { box = kvtest::makeBox(2); }
    const kvdm::Board& board() { return box->board(); }
    // The message of the exception the configuration raises for a bundle
    // holding these two definitions; empty when it loads.
    std::string failureWith(const std::string& boardUI, const std::string& tokensUI)
    {
        const std::string root = testsupport::tempPath("mapconfig");
        std::filesystem::create_directories(root + "/Case.bundle");
        // The two file names follow from the arguments given to create below: "kv" and 2 lead to
        // BoardUI-kv-2, while the tokens file carries no player count.
        testsupport::writeFile(root + "/Case.bundle/BoardUI-kv-2.protoxml", boardUI);
        testsupport::writeFile(root + "/Case.bundle/TokensUI-kv.protoxml", tokensUI);
        auto library = libraryAt(root, "Case");
        std::string message;
        try {
            kvapp::GameUIConfig::create(*library, "kv", 2, board());
        } catch (const VRN::Exception& e) {
            message = e.message();
        }
        // Reached after a refusal too, since the exception is caught above; each call therefore
        // leaves no bundle behind for the next.
        std::filesystem::remove_all(root);
        return message;
    }
    std::shared_ptr<kvdm::GameBox> box;
};

TEST_F(ConfigTest, GeneratedBoardOfTwoPlayersNamesEveryRegionWithItsPositions)
{
    auto library = libraryAt(kGenerated, "Kestrevale");
    auto config = kvapp::GameUIConfig::create(*library, "kv", 2, board());
    ASSERT_EQ(config->regionCount(), board().regionCount());
    for (const kvdm::Region* region : board().regions()) {
        // Settings are asked for by region index, and the check of the region pointer below shows
        // that index and definition entry belong together.
        const kvapp::RegionUISettings& s = config->getRegionUIConfig(region->index());
        EXPECT_EQ(s.region, region);
        // The art pipeline drops tokens 12 points below the highlight.
        EXPECT_EQ(s.dropPosition.x, s.highlightPosition.x) << region->name();
        // The y of these positions grows downwards, so below means a larger value: a highlight at
        // y 300 goes with a drop position at y 312.
        EXPECT_EQ(s.dropPosition.y, s.highlightPosition.y + 12) << region->name();
        EXPECT_EQ(config->regionForDetectionValue(static_cast<unsigned>(s.hitDetectionId)), region);
        // The picture name is built from the detection id and not from the region index, so the
        // ids in the definition and the numbers in the file names have to change together.
        EXPECT_EQ(config->highlightImageName(kvapp::kHighlightKO, region),
                  "board-kv-2-KO-" + std::to_string(s.hitDetectionId) + ".png");
    }
    EXPECT_EQ(config->boardImageName(), "board-kv-2.png");
    EXPECT_FLOAT_EQ(config->minZoomScale(), 0.5f);
    EXPECT_FLOAT_EQ(config->maxZoomScale(), 1.5f);
}

TEST_F(ConfigTest, EveryHighlightPositionHitsItsOwnRegionInTheDetectionImage)
{
    auto library = libraryAt(kGenerated, "Kestrevale");
    auto config = kvapp::GameUIConfig::create(*library, "kv", 2, board());
    // The detector finds its image through the shared file utilities, so their search path has to
    // name the generated folder before fromImage runs.
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths({kGenerated + "/"});
    // The board image is the detection image's size (the pipeline draws both).
    auto detector = kvapp::RegionHitDetector::fromImage(*config, gx::GXSize(1600, 1200));
    for (const kvdm::Region* region : board().regions()) {
        const gx::GXPoint p = config->getRegionUIConfig(region->index()).highlightPosition;
        // Highlight positions count y from the top, regionAt from the bottom, and the halves aim
        // at the middle of a pixel. A highlight at (400, 300) is asked for as (400.5, 899.5).
        EXPECT_EQ(detector.regionAt(gx::GXPoint(p.x + 0.5f, 1200 - p.y - 0.5f)), region) << region->name();
    }
    // Points beyond the board, here left of it and above its 1200 points, have to give null and
    // not the nearest region.
    EXPECT_EQ(detector.regionAt(gx::GXPoint(-1, 10)), nullptr);
    EXPECT_EQ(detector.regionAt(gx::GXPoint(10, 1201)), nullptr);
    // Drops the shared instance with the search path set above, so later tests start without it.
    // The checks before it are EXPECTs, so a failed one still gets here.
    gx::GXFileUtils::purgeFileUtils();
}

TEST_F(ConfigTest, DetectionValuesCountTheirLowEightBitsAndZeroNeverHits)
{
    // Region 0 gets id 257, region 1 id 0 (the generated ids are index + 1).
    std::string boardUI = generatedDefinition("BoardUI-kv-2");
    const kvdm::Region* first = board().regionAt(0);
    const kvdm::Region* second = board().regionAt(1);
    // The pattern needs hit_detection_id right after region_id, as the generated text has it.
    // regex_replace hands the text back unchanged when nothing matches, so a new attribute order
    // calls for a new pattern here.
    boardUI = std::regex_replace(boardUI, std::regex("region_id=\"" + first->name() + "\" hit_detection_id=\"\\d+\""),
                                 "region_id=\"" + first->name() + "\" hit_detection_id=\"257\"");
    boardUI = std::regex_replace(boardUI, std::regex("region_id=\"" + second->name() + "\" hit_detection_id=\"\\d+\""),
                                 "region_id=\"" + second->name() + "\" hit_detection_id=\"0\"");
    const std::string root = testsupport::tempPath("mapconfig");
    std::filesystem::create_directories(root + "/Case.bundle");
    testsupport::writeFile(root + "/Case.bundle/BoardUI-kv-2.protoxml", boardUI);
    testsupport::writeFile(root + "/Case.bundle/TokensUI-kv.protoxml", generatedDefinition("TokensUI-kv"));
    auto library = libraryAt(root, "Case");
    auto config = kvapp::GameUIConfig::create(*library, "kv", 2, board());
    // The bundle can go as soon as create returns: the lookups below work from what the
    // configuration has already read.
    std::filesystem::remove_all(root);
    // A 3 x 1 detection image over a 3 x 1 board: value 1 (region 0 by its
    // low bits), 2 (region 1's old id, nobody's now) and 3 (region 2).
    kvapp::RegionHitDetector detector(*config, gx::GXSize(3, 1), 3, 1, {1, 2, 3});
    // With one pixel to a point, x 0.5, 1.5 and 2.5 are the middles of the pixels holding 1, 2 and
    // 3. Id 257 is 256 + 1, so its low eight bits match the pixel value 1.
    EXPECT_EQ(detector.regionAt(gx::GXPoint(0.5f, 0.5f)), first);
    EXPECT_EQ(detector.regionAt(gx::GXPoint(1.5f, 0.5f)), nullptr);
    EXPECT_EQ(detector.regionAt(gx::GXPoint(2.5f, 0.5f)), board().regionAt(2));
    // Region 1 carries id 0 in this definition, yet value 0 still leads to no region.
    EXPECT_EQ(config->regionForDetectionValue(0), nullptr);
}

TEST_F(ConfigTest, DamagedDefinitionsAreRefusedWithTheirMessages)
{
    const std::string boardUI = generatedDefinition("BoardUI-kv-2");
    const std::string tokensUI = generatedDefinition("TokensUI-kv");
    // The undamaged pair has to load first; otherwise the messages below could come from something
    // other than the damage done to each copy.
    ASSERT_EQ(failureWith(boardUI, tokensUI), "");

    const std::string lastName = board().regionAt(static_cast<int>(board().regionCount()) - 1)->name();
    // Takes out the entry with the white space before it and everything up to the line's end,
    // which works because an entry stands on a single line.
    const std::regex lastEntry("\\s*<region_ui_config region_id=\"" + lastName + "\"[^\\n]*");
    EXPECT_EQ(failureWith(std::regex_replace(boardUI, lastEntry, ""), tokensUI),
              "Region UI State for region " + lastName + " is missing");
    // Renaming the entry both adds an unknown region and leaves a real one without settings; the
    // message expected is the one about the unknown name.
    EXPECT_EQ(
        failureWith(std::regex_replace(boardUI, std::regex("region_id=\"" + lastName + "\""), "region_id=\"Atlantis\""),
                    tokensUI),
        "Region Atlantis not found");
    // Builds one package with two messages: the first copy loses its closing tag, and the second
    // is appended from its first message on, bringing the closing tag along.
    const std::string second = std::regex_replace(boardUI, std::regex("</package>"), "") +
                               boardUI.substr(boardUI.find("<message"), std::string::npos);
    EXPECT_EQ(failureWith(second, tokensUI), "Incorrect format for BoardUI-kv-2");
    // Each definition is well formed here but stands under the other's name, so the refusal is
    // about the message class and names the file that was read.
    EXPECT_EQ(failureWith(tokensUI, tokensUI), "contents of for BoardUI-kv-2 not storing a BoardUIConfig");
    EXPECT_EQ(failureWith(boardUI, boardUI), "contents of for TokensUI-kv not storing a TokenUIConfigs");
}

TEST_F(ConfigTest, TokenFallbacksFollowTheDefinitionRules)
{
    // Plain sets nothing but its type and so shows the defaults; Alone has one scale and offset
    // for itself and another pair for standing alone. Unlisted, asked for below, has no entry at
    // all.
    const std::string tokensUI = "<package name=\"pb\"><message class=\"TokenUIConfigs\">"
                                 "<token_ui_config token_type=\"Plain\"/>"
                                 "<token_ui_config token_type=\"Alone\" scale=\"0.5\"><drop_offset x=\"4\" y=\"6\"/>"
                                 "<stand_alone_config scale=\"2\"><drop_offset x=\"1\" y=\"1\"/></stand_alone_config>"
                                 "</token_ui_config></message></package>";
    const std::string root = testsupport::tempPath("mapconfig");
    std::filesystem::create_directories(root + "/Case.bundle");
    testsupport::writeFile(root + "/Case.bundle/BoardUI-kv-2.protoxml", generatedDefinition("BoardUI-kv-2"));
    testsupport::writeFile(root + "/Case.bundle/TokensUI-kv.protoxml", tokensUI);
    auto library = libraryAt(root, "Case");
    // Capturing starts before create, so that what is logged while the definitions load is caught
    // as well.
    testsupport::LogCapture logs;
    auto config = kvapp::GameUIConfig::create(*library, "kv", 2, board());
    std::filesystem::remove_all(root);

    EXPECT_EQ(config->tokenZOrder("Plain", true), 0); // configured without z
    // For a type without an entry the flag decides between 10 and 0. Plain has an entry, so it
    // gets 0 even with the flag set.
    EXPECT_EQ(config->tokenZOrder("Unlisted", true), 10);
    EXPECT_EQ(config->tokenZOrder("Unlisted", false), 0);
    EXPECT_TRUE(config->tokenCanBeRotated("Plain"));
    EXPECT_TRUE(config->tokenCanBeRotated("Unlisted"));
    const kvapp::TokenUISettings* plain = config->getTokenUIConfig("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->dropOffset.x, 0);
    EXPECT_FALSE(plain->standAlone.has_value());
    EXPECT_EQ(plain->getShadowTexture(), nullptr);
    EXPECT_FLOAT_EQ(config->tokenScale("Alone", false, false), 0.5f);
    // The last flag picks the stand-alone settings: scale 2 in place of 0.5, and likewise below
    // offset y 1 in place of 6.
    EXPECT_FLOAT_EQ(config->tokenScale("Alone", false, true), 2.0f);
    EXPECT_EQ(config->tokenDropOffset("Alone", false).y, 6);
    EXPECT_EQ(config->tokenDropOffset("Alone", true).y, 1);
    // These are the defaults as logged for Plain; Alone could not supply the scale of 1 or the
    // offset (0,0), since it sets both itself.
    EXPECT_TRUE(logs.has("fShadowTextureName: "));
    EXPECT_TRUE(logs.has("fZPos: 0"));
    EXPECT_TRUE(logs.has("fScale: 1"));
    EXPECT_TRUE(logs.has("fCanBeRotated: 1"));
    EXPECT_TRUE(logs.has("fDropOffset: (0,0)"));
}

TEST(ComponentUIControllerNames, ShortNameIsWhatFollowsTheLastScope)
{
    EXPECT_EQ(kvapp::ComponentUIControllerManager::shortName("kvdm::AmazonRace"), "AmazonRace");
    EXPECT_EQ(kvapp::ComponentUIControllerManager::shortName("a::b::Catapult"), "Catapult");
    // A name without any scope comes back whole.
    EXPECT_EQ(kvapp::ComponentUIControllerManager::shortName("Plain"), "Plain");
}

} // namespace
