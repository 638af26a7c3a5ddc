// Game boxes whose definition names a board file of the library bundle.
#include "testsupport/RulesFixture.h"

#include <VRN/Data.h>
#include <VRN/Exception.h>
#include <VRN/Library.h>

using namespace kvtest;

namespace {

// Serves board files by name for the data-model library while alive.
class BoardFiles {
public:
    // Installs a process-wide provider that captures this, so the object must stay where it was
    // built and outlive every board lookup made by a test.
    explicit BoardFiles(std::map<std::string, std::string> files) : _files(std::move(files))
    {
        VRN::LibraryBase::setResourceProvider([this](const std::string& library, const std::string& name) {
            std::shared_ptr<VRN::Data> data;
            auto it = _files.find(name);
            // An unlisted name or another library gives a null pointer, which is how the test with
            // Board-missing.protoxml gets its missing file.
            if (library == "KVDataModel" && it != _files.end())
                data = std::make_shared<VRN::Data>(it->second.data(), it->second.size());
            return data;
        });
    }
    // Clearing the hook keeps later tests from calling a lambda whose captured object is gone.
    ~BoardFiles() { VRN::LibraryBase::setResourceProvider(nullptr); }

private:
    std::map<std::string, std::string> _files;
};

// Writes a line of lostTribes + 1 regions, all with a lost tribe except the last. With (2, true),
// r0 and r1 are rivers with tribes and r2 is a plain farm. Each region after r0 names only its
// predecessor as neighbour.
std::string boardXml(int lostTribes, bool rivers)
{
    std::string xml = "<?xml version=\"1.0\"?><package name=\"pb\"><message class=\"Board\">";
    for (int i = 0; i < lostTribes + 1; ++i) {
        xml += "<region region_id=\"r" + std::to_string(i) + "\" terrain=\"" + (rivers && i < 2 ? "river" : "farm") +
               "\" is_on_edge=\"true\"" + (i < lostTribes ? " has_lost_tribe=\"true\"" : "") + ">";
        if (i > 0)
            xml += "<adjacentRegionID>r" + std::to_string(i - 1) + "</adjacentRegionID>";
        xml += "</region>";
    }
    return xml + "</message></package>";
}

std::shared_ptr<GameBox> boxWithFile(int players, const std::string& file, bool standard = false)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = players;
    if (standard)
        options->setSingleDeviceOptions(std::make_unique<SingleDeviceGameOptions>(SingleDeviceGameOptions::PlayerList{}));
    // Starts from the classic definition and adds one board descriptor for exactly this player
    // count, so the file name is the only thing that varies between callers.
    pb::GameBox definition = classicDefinition();
    auto* descriptor = definition.add_boarddescriptor();
    descriptor->set_nbplayers(players);
    descriptor->set_filename(file);
    return GameBox::createFromDefinition(options, definition);
}

} // namespace

TEST(BoardFileTest, BoardFileWithRiversIsBuilt)
{
    BoardFiles files(std::map<std::string, std::string>{{"Board-rivers.protoxml", boardXml(2, true)}});
    auto box = boxWithFile(3, "Board-rivers.protoxml");
    ASSERT_EQ(box->board().regions().size(), 3u);
    const Region* r1 = box->board().regionByName("r1");
    // r0 and r1 are both rivers and touch, so they merge and r1 is represented by r0.
    EXPECT_EQ(box->board().adjacence(r1)->riverRepresentative(), box->board().regionByName("r0"));
    auto state = GameState::create(box);
    EXPECT_TRUE(state->regionTokens(box->board().regionByName("r0")).hasType("LostTribeToken"));

    // The standard-board flag of single-device games ignores the file.
    EXPECT_EQ(boxWithFile(3, "Board-rivers.protoxml", true)->board().regions().size(), 30u);
}

TEST(BoardFileTest, MoreLostTribeRegionsThanTokensFailsSetUp)
{
    // Twenty regions, of which r0 to r18 ask for a lost tribe. The box itself is still built;
    // running out of tokens shows only when GameState::create fills the board.
    BoardFiles files(std::map<std::string, std::string>{{"Board-crowded.protoxml", boardXml(19, false)}});
    auto box = boxWithFile(3, "Board-crowded.protoxml");
    try {
        GameState::create(box);
        FAIL();
    } catch (const VRN::Exception& e) {
        EXPECT_EQ(e.message(), "Could not get enough Lost Tribes tokens to populate board");
    }
}

TEST(BoardFileTest, MissingOrWrongBoardFileIsNested)
{
    // Well-formed XML with a message of another class, so this case gets past the lookup and fails
    // on the content.
    const std::string notABoard = "<?xml version=\"1.0\"?><package name=\"pb\"><message class=\"GameBox\"/></package>";
    BoardFiles files(std::map<std::string, std::string>{{std::string("Board-box.protoxml"), notABoard}});
    for (const char* file : {"Board-missing.protoxml", "Board-box.protoxml"}) {
        SCOPED_TRACE(file);
        try {
            boxWithFile(3, file);
            FAIL();
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can only match at the start, so this checks the
            // prefix and leaves the options and nested cause free to vary.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create Gamebox with options ", 0), 0u);
        }
    }
}
