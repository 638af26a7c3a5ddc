// Definition files read through the XML reader into the game's messages.
#include "kvdmdata/BoardDisplayConfig.h"
#include "kvdmdata/GameBoxDefinitions.h"

#include "VRN/Data.h"
#include "VRN/Exception.h"
#include "VRN/Library.h"
#include "VRN/MessageLoader.h"

#include "dataModel.pb.h"
#include "gameBoxUIConfig.pb.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using VRN::ProtobufParser;

// KV_TEST_SOURCE_DIR has to be a string macro supplied by the build. Wrapping it in std::string
// first makes the + a string join.
const std::string kFixtures = std::string(KV_TEST_SOURCE_DIR) + "/tests/fixtures";

// A library whose bundle is the fixture folder.
std::unique_ptr<VRN::LibraryBase> makeLibrary(const std::string& root, const std::string& name)
{
    // The resource root is one static setting shared by the whole process, so it is saved here and
    // put back below. The library must be constructed between the two setResourceRoot calls,
    // otherwise it would not be built under the requested root.
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    VRN::LibraryBase::setResourceRoot(root);
    auto library = std::make_unique<VRN::LibraryBase>(name);
    VRN::LibraryBase::setResourceRoot(previous);
    return library;
}

// Built on the first call and then shared by the tests, so the reference stays valid for the rest
// of the run.
VRN::LibraryBase& fixtures()
{
    // The name goes with the folder Fixtures.bundle under kFixtures, where the definition files
    // used below live.
    static auto library = makeLibrary(kFixtures, "Fixtures");
    return *library;
}

// Loads one fixture by its resource name, without the extension. With allowPartial left at false,
// a message that lacks a required field makes the load throw. Tests hold on to the returned list
// while they use the message pointers taken from it.
std::shared_ptr<ProtobufParser::Messages> load(const std::string& name, bool allowPartial = false)
{
    return ProtobufParser::parseResource(fixtures(), name, allowPartial, VRN::URL());
}

// Runs f and turns the outcome into text, so a test can compare the full wording of an error with
// one EXPECT_EQ. If f returns normally the result is "no exception", which then shows up in the
// failure output. Exceptions of other types pass through to gtest.
template <class F>
std::string failureOf(F&& f)
{
    try {
        f();
    } catch (const VRN::Exception& e) {
        return e.message();
    }
    return "no exception";
}

// Reads the whole file in binary mode, so that encoded bytes arrive unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// protoc --encode of a hand-written text version.
std::string protocEncode(const std::string& type, const std::string& textFile)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kvencode.XXXXXX";
    const int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    // Only the unique name is needed from here on. The shell redirection below opens the file
    // again and fills it.
    close(fd);
    const std::string cmd = std::string(KV_PROTOC) + " --encode=" + type + " -I'" + KV_SOURCE_ROOT +
                            "/datamodel/datamodelprotos' dataModel.proto < '" + textFile + "' > '" + tmpl + "'";
    // EXPECT rather than ASSERT: the function returns a value, which ASSERT does not allow, and
    // after a failure it still goes on to remove the temporary file.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string bytes = readFile(tmpl);
    std::remove(tmpl);
    return bytes;
}

// Uses the shipped definition under resources, not a fixture. A change to the shipped "kv" game
// box therefore needs the same change in the hand-written GameBox-kv.txtpb.
TEST(DefinitionReader, GameBoxMatchesProtocBytes)
{
    auto library = makeLibrary(std::string(KV_SOURCE_ROOT) + "/resources", "KVDataModel");
    auto box = kvdm::loadGameBoxDefinition(*library, "kv");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->requiredcomponentpackname(0), "kvdm::KestrevaleClassicComponentPack");
    // Comparing bytes is stricter than comparing values: a field explicitly set to its default is
    // written while an unset one is not, and the order of repeated entries counts.
    EXPECT_EQ(box->SerializeAsString(), protocEncode("pb.GameBox", kFixtures + "/GameBox-kv.txtpb"));
}

TEST(DefinitionReader, TestBoardMatchesProtocBytes)
{
    auto list = load("Board-test");
    ASSERT_EQ(list->size(), 1u);
    auto* board = dynamic_cast<pb::Board*>(list->at(0));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->SerializeAsString(), protocEncode("pb.Board", kFixtures + "/Fixtures.bundle/Board-test.txtpb"));
}

// Checks how the text of elements and attributes becomes field values, with one message type per
// group of rules.
TEST(DefinitionReader, ValueTexts)
{
    auto list = load("Reader-values");
    ASSERT_EQ(list->size(), 3u);
    auto* region = dynamic_cast<pb::Region*>(list->at(0));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->region_id(), "casing");
    EXPECT_EQ(region->terrain(), pb::Region::FARM);
    ASSERT_EQ(region->adjacentregionid_size(), 1);  // the empty element adds nothing
    // String text is kept as it stands, with its leading blank, line break and trailing blank. A
    // reader that trimmed the text would fail here.
    EXPECT_EQ(region->adjacentregionid(0), " spaced\n    text ");
    EXPECT_TRUE(region->has_mine());
    // The field itself is named has_cavern, so has_has_cavern() asks whether it was set and
    // has_cavern() reads its value. An explicit false must stay distinguishable from a field that
    // was never given.
    EXPECT_TRUE(region->has_has_cavern());
    EXPECT_FALSE(region->has_cavern());

    auto* descriptor = dynamic_cast<pb::BoardDescriptor*>(list->at(1));
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->nbplayers(), 12);
    EXPECT_TRUE(descriptor->has_filename());
    EXPECT_EQ(descriptor->filename(), "");

    auto* border = dynamic_cast<pb::RiverBorder*>(list->at(2));
    ASSERT_TRUE(border);
    EXPECT_EQ(border->other_river_id(), "c");  // text split by a comment: the last piece
}

// Covers inheritance in three positions: on a root message, on entries of a repeated field, and on
// a singular message field.
TEST(DefinitionReader, Inheritance)
{
    auto list = load("Inherits");
    ASSERT_EQ(list->size(), 3u);
    auto* derived = dynamic_cast<pb::Region*>(list->at(0));
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->region_id(), "derived");
    EXPECT_EQ(derived->terrain(), pb::Region::HILL);
    ASSERT_EQ(derived->adjacentregionid_size(), 2);
    EXPECT_EQ(derived->adjacentregionid(1), "second");

    auto* board = dynamic_cast<pb::Board*>(list->at(1));
    ASSERT_TRUE(board);
    ASSERT_EQ(board->region_size(), 3);
    EXPECT_EQ(board->region(1).region_id(), "base");
    ASSERT_EQ(board->region(1).adjacentregionid_size(), 2);
    EXPECT_EQ(board->region(1).adjacentregionid(1), "third");
    // A partial base completed by the inheriting element.
    EXPECT_EQ(board->region(2).region_id(), "partial");
    // Both region_id and terrain are required in pb.Region. The load uses the default allowPartial
    // of false, so the finished entry has to be complete even though its base was not.
    EXPECT_EQ(board->region(2).terrain(), pb::Region::SWAMP);
    EXPECT_TRUE(board->region(2).has_magic());

    // Inheriting on a singular field discards what it held.
    auto* subtile = dynamic_cast<pb::Subtile*>(list->at(2));
    ASSERT_TRUE(subtile);
    EXPECT_EQ(subtile->region().region_id(), "base");
    // This is the presence test of the has_mine field. After the base has replaced the earlier
    // content the field must be unset, not merely false.
    EXPECT_FALSE(subtile->region().has_has_mine());
}

TEST(DefinitionReader, ReaderErrors)
{
    // Parser that yields no list at all.
    auto saved = ProtobufParser::parsers();
    ProtobufParser::registerParser("nullfmt", [](VRN::LibraryBase&, bool) -> std::unique_ptr<ProtobufParser> {
        // Returns null from both entry points, whichever one the reader uses. The
        // err-inherits-null row expects that to be reported as a file that was not found, so the
        // reader must check the list before using it.
        struct NullParser : ProtobufParser {
            std::shared_ptr<Messages> parse(std::shared_ptr<VRN::Data>) override { return nullptr; }
            std::shared_ptr<Messages> parseFile(const std::string&) override { return nullptr; }
        };
        return std::make_unique<NullParser>();
    });

    // Each row pairs a fixture with the complete message it must produce, so changing the wording
    // in the reader means changing it here. Values are matched strictly: an enum given as "1", a
    // bool written "True" and a bool with a leading blank are all errors. Inherited names may not
    // leave the bundle, either through ".." or through an absolute path, and an inheritance loop
    // ends in an error about nesting depth.
    const struct {
        const char* resource;
        const char* message;
    } cases[] = {
        {"err-malformed", "Unable to read protobuf xml"},
        {"err-unknown-field", "Field colour not Found in message pb.Region"},
        {"err-unknown-attribute", "Field colour not Found in message pb.Region"},
        {"err-message-attribute", "Field region cannot be set as attribute in message pb.Board"},
        {"err-unknown-type", "Could not find type for message pb.Regio"},
        {"err-no-class", "Could not create message"},
        {"err-inherits-two", "file two-messages.protoxml should only contain one message"},
        {"err-inherits-null", "Could not find file null.nullfmt"},
        {"err-inherits-missing", "Could not find resource nowhere"},
        {"err-inherits-escape", "Inherited definition ../Escape.protoxml is outside the bundle"},
        {"err-inherits-absolute", "Inherited definition /etc/passwd.protoxml is outside the bundle"},
        {"err-inherits-loop-a", "Inherited definition err-inherits-loop-b is nested too deeply (an inheritance loop?)"},
        {"err-inherits-type",
         "file two-messages-one.protoxml holds a pb.RiverBorder, not the pb.Region of field pb.Board.region"},
        {"err-enum-number", "Field pb.Region.terrain with erroneous value \"1\""},
        {"err-bool-case", "Field pb.Region.has_mine with erroneous value \"True\""},
        {"err-bool-blank", "Field pb.Region.has_mine with erroneous value \" true\""},
        {"err-number", "Field pb.BoardDescriptor.nbPlayers with erroneous value \"abc\""},
        {"err-not-initialized", "Message not initialized pb.Region (required fields:terrain)"},
        {"err-sub-not-initialized", "Message not initialized pb.Region (required fields:terrain)"},
        {"err-empty-required", "Message not initialized pb.Region (required fields:region_id)"},
    };
    // The resource name is streamed into the failure text to tell which row broke. EXPECT lets the
    // remaining rows run.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { load(c.resource); }), c.message) << c.resource;
    // saved is a copy, because auto drops the reference that parsers() returns. Assigning it back
    // removes nullfmt from the shared table, so later tests see the original parsers. The loop
    // uses no ASSERT, which could return early and skip this step.
    ProtobufParser::parsers() = saved;
}

// Several root messages in one file are fine for a plain load and keep their order. The same file
// is refused as a base to inherit from, see err-inherits-two above.
TEST(DefinitionReader, PackageWithTwoMessages)
{
    auto list = load("two-messages");
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(dynamic_cast<pb::RiverBorder*>(list->at(0))->river_id(), "a");
    EXPECT_EQ(dynamic_cast<pb::RiverBorder*>(list->at(1))->river_id(), "c");
}

// The same fixture throws in ReaderErrors when loaded with the default flag. Here it must come
// back as a message that is still incomplete.
TEST(DefinitionReader, PartialLoadsSkipTheRequiredCheck)
{
    auto list = load("err-not-initialized", true);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_FALSE(list->at(0)->IsInitialized());
}

// The number of root elements is checked before their type: "two" and "none" share one message,
// while "board" has a single root of the wrong type. The last case shows that the name is prefixed
// with "GameBox-" to form the resource name.
TEST(GameBoxDefinitions, DefinitionMustHoldOneGameBox)
{
    EXPECT_EQ(failureOf([] { kvdm::loadGameBoxDefinition(fixtures(), "two"); }),
              "invalid GameBox definition file: it should only contain the gameBox as root element");
    EXPECT_EQ(failureOf([] { kvdm::loadGameBoxDefinition(fixtures(), "none"); }),
              "invalid GameBox definition file: it should only contain the gameBox as root element");
    EXPECT_EQ(failureOf([] { kvdm::loadGameBoxDefinition(fixtures(), "board"); }),
              "invalid GameBox definition file: the root element should be a pb::GameBox");
    EXPECT_EQ(failureOf([] { kvdm::loadGameBoxDefinition(fixtures(), "absent"); }),
              "Could not find resource GameBox-absent");
}

// Follows the path from a game box to a board: chooseBoardDescriptor picks a descriptor for the
// player count, and loadBoardDescription turns it into a board, from a file if it names one and
// from the standard maps if not.
TEST(GameBoxDefinitions, BoardChoiceAndLoading)
{
    auto box = kvdm::loadGameBoxDefinition(fixtures(), "files");

    pb::BoardDescriptor three = kvdm::chooseBoardDescriptor(*box, 3, false);
    EXPECT_EQ(three.filename(), "Board-test");  // the first of two for 3 players
    auto board = kvdm::loadBoardDescription(fixtures(), three);
    EXPECT_EQ(board->region_size(), 5);

    // With the last argument true, the descriptor for 3 players carries no file name. Loading then
    // yields the standard board with 30 regions instead of the 5 regions of Board-test.
    pb::BoardDescriptor builtIn = kvdm::chooseBoardDescriptor(*box, 3, true);
    EXPECT_FALSE(builtIn.has_filename());
    EXPECT_EQ(kvdm::loadBoardDescription(fixtures(), builtIn)->region_size(), 30);

    // Even with the last argument false, the choice for 2 players has no file name here, so the
    // standard map with 23 regions is used.
    pb::BoardDescriptor two = kvdm::chooseBoardDescriptor(*box, 2, false);
    EXPECT_EQ(two.nbplayers(), 2);
    EXPECT_FALSE(two.has_filename());
    EXPECT_EQ(kvdm::loadBoardDescription(fixtures(), two)->region_size(), 23);

    // Both steps run inside the lambda, so an exception from either is caught. The expected text
    // names the board file for 4 players, and the missing standard map for 6.
    EXPECT_EQ(failureOf([&] { kvdm::loadBoardDescription(fixtures(), kvdm::chooseBoardDescriptor(*box, 4, false)); }),
              "Board Description Board-two should only store one board message");
    EXPECT_EQ(failureOf([&] { kvdm::loadBoardDescription(fixtures(), kvdm::chooseBoardDescriptor(*box, 6, false)); }),
              "No standard map available for 6 players");

    // A standard map exists for 2 players, so falling back to it would not throw. The errors below
    // therefore show that a given file name is used even when its content is unsuitable.
    pb::BoardDescriptor notABoard;
    notABoard.set_nbplayers(2);
    notABoard.set_filename("GameBox-board");
    EXPECT_EQ(failureOf([&] { kvdm::loadGameBoxDefinition(fixtures(), "kv"); }), "Could not find resource GameBox-kv");
    notABoard.set_filename("Reader-values");
    // Reader-values holds three messages and fails on the count. The next file holds a single
    // pb.RiverBorder, so it passes the count and fails on the type.
    EXPECT_EQ(failureOf([&] { kvdm::loadBoardDescription(fixtures(), notABoard); }),
              "Board Description Reader-values should only store one board message");
    notABoard.set_filename("two-messages-one");
    EXPECT_EQ(failureOf([&] { kvdm::loadBoardDescription(fixtures(), notABoard); }),
              "Board Description two-messages-one does not store a board message");
    // An empty name is a name: no fallback to the standard board.
    notABoard.set_filename("");
    EXPECT_EQ(failureOf([&] { kvdm::loadBoardDescription(fixtures(), notABoard); }), "Could not find resource ");
}

// Joins display entries to the regions of Board-test by region id. The player count is part of the
// resource name: "test" with 3 players reads BoardUI-test-3.
TEST(BoardDisplayConfig, JoinsEntriesToRegions)
{
    auto board = kvdm::loadBoardDescription(fixtures(), kvdm::chooseBoardDescriptor(
                                                            *kvdm::loadGameBoxDefinition(fixtures(), "files"), 3, false));
    auto config = kvdm::loadBoardUIConfig(fixtures(), "test", 3);
    EXPECT_FLOAT_EQ(config->global_tokens_scale(), 1.0f);
    EXPECT_FLOAT_EQ(config->max_map_zoom_scale(), 2.5f);
    EXPECT_FALSE(config->has_min_map_zoom_scale());

    // byRegion is indexed by the region's position on the board. byDetectionValue leads from the
    // low byte of a detection id back to that position, with -1 for no region; an id of 257 lands
    // in slot 1 because 257 & 255 is 1.
    kvdm::BoardRegionsUI regions = kvdm::matchBoardUIConfig(*board, *config);
    // ASSERT, because the lines below index into this list and must not run if it is shorter.
    ASSERT_EQ(regions.byRegion.size(), 5u);
    EXPECT_FLOAT_EQ(regions.byRegion[0]->highlight_pos().y(), 20.0f);
    EXPECT_EQ(regions.byRegion[1]->hit_detection_id(), 5);  // the later entry wins
    EXPECT_EQ(regions.byDetectionValue[1], 3);              // 257 & 255, the later region
    EXPECT_EQ(regions.byDetectionValue[5], 1);
    EXPECT_EQ(regions.byDetectionValue[4], 4);
    EXPECT_EQ(regions.byDetectionValue[0], -1);             // 0 is never a region

    // The join has to be complete in both directions. Here the board region "lake" has no display
    // entry; in the next case an entry names "volcano", which the board does not have.
    auto missing = kvdm::loadBoardUIConfig(fixtures(), "missing", 3);
    EXPECT_EQ(failureOf([&] { kvdm::matchBoardUIConfig(*board, *missing); }),
              "Region UI State for region lake is missing");
    auto extra = kvdm::loadBoardUIConfig(fixtures(), "extra", 3);
    EXPECT_EQ(failureOf([&] { kvdm::matchBoardUIConfig(*board, *extra); }), "Region volcano not found");
}

// As with game boxes, the count is checked before the type. Token files take no player count, so
// their resource name is just "TokensUI-" plus the name.
TEST(BoardDisplayConfig, FilesMustHoldOneMessageOfTheirType)
{
    EXPECT_EQ(failureOf([] { kvdm::loadBoardUIConfig(fixtures(), "two", 3); }), "Incorrect format for BoardUI-two-3");
    EXPECT_EQ(failureOf([] { kvdm::loadBoardUIConfig(fixtures(), "tokens", 3); }),
              "contents of for BoardUI-tokens-3 not storing a BoardUIConfig");
    EXPECT_EQ(failureOf([] { kvdm::loadTokenUIConfigs(fixtures(), "board"); }),
              "contents of for TokensUI-board not storing a TokenUIConfigs");
    EXPECT_EQ(failureOf([] { kvdm::loadBoardUIConfig(fixtures(), "test", 9); }), "Could not find resource BoardUI-test-9");
}

TEST(BoardDisplayConfig, TokenDefaults)
{
    auto tokens = kvdm::loadTokenUIConfigs(fixtures(), "test");
    ASSERT_EQ(tokens->token_ui_config_size(), 2);
    // The two tokens differ in rotation, z position and scale, so mixing up their entries would be
    // noticed.
    const auto& mountain = tokens->token_ui_config(0);
    EXPECT_EQ(mountain.z_pos(), -1);
    EXPECT_FALSE(mountain.can_be_rotated());
    EXPECT_FLOAT_EQ(mountain.scale(), 1.0f);
    const auto& amazon = tokens->token_ui_config(1);
    EXPECT_TRUE(amazon.can_be_rotated());
    EXPECT_EQ(amazon.z_pos(), 0);
    EXPECT_FLOAT_EQ(amazon.scale(), 0.8f);
    // The nested stand-alone settings have a scale of their own: 1.1 here, next to 0.8 on the
    // token itself.
    EXPECT_FLOAT_EQ(amazon.stand_alone_config().scale(), 1.1f);
    EXPECT_FLOAT_EQ(amazon.stand_alone_config().drop_offset().y(), -2.0f);
}

TEST(ShippedDefinitions, PassXmllint)
{
    // The names are passed separated by zero bytes, so blanks in paths do no harm. The exit status
    // of the pipeline is that of xargs, which is non-zero as soon as xmllint rejects a file. With
    // -r nothing is run when no file is found, and the command succeeds.
    const std::string cmd = std::string("find '") + KV_SOURCE_ROOT +
                            "/resources' -name '*.protoxml' -print0 | xargs -0 -r xmllint --noout";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Needed because the command above also succeeds on an empty list: a wrong path would
    // otherwise pass unnoticed. The inner double quotes keep many file names together as one
    // argument for test.
    const std::string count = std::string("test -n \"$(find '") + KV_SOURCE_ROOT + "/resources' -name '*.protoxml')\"";
    EXPECT_EQ(std::system(count.c_str()), 0) << "no shipped definition found";
}

} // namespace
