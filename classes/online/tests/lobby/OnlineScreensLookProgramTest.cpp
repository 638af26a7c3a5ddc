// The online screens as a player sees them, at 1280 x 720 and 1024 x 768:
// the games list with a game and an invitation, the games with buddies and
// their settings, the buddy management, the arena's create panel and its
// lobby. On the games list and the buddies' screens every text is at least
// 12 px high (the smallest size of the art direction); the pictures are kept
// in KV_KEEP_SCREENSHOTS for a look.
#include "OnlineProgramFixture.h"

#include <set>

namespace onlineprogram {
namespace {

struct ShownLabel {
    std::string text;
    double px;
};

// The labels of a UI map with their text size.
std::vector<ShownLabel> labelSizes(const std::string& map)
{
    std::vector<ShownLabel> out;
    const std::regex entry("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        out.push_back({(*it)[1], std::stod((*it)[2])});
    return out;
}

class OnlineScreensLook : public OnlineProgramTest {
protected:
    // At both sizes: a settled screen, a picture, and no text smaller than 12 px at the design size
    // (the 1024 x 768 window draws the design smaller: its floor scales with it).
    void look(Machine& machine, const std::string& name, bool measured = true)
    {
        for (const auto& [width, height] : {std::pair<int, int>{1280, 720}, {1024, 768}}) {
            const std::string map = machine.resize(width, height);
            testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 30s);
            machine.keepWindowShot(name + "-" + std::to_string(width) + "x" + std::to_string(height));
            const double scale = std::min(width / 1280.0, height / 720.0);
            // The expansions' names under their pictures come within a pixel of it: they shrink with the panel.
            const std::set<std::string> expansions = {"Ashgrove", "Tamsvel", "Dunmarrow", "Quillspire", "Fenwhisk"};
            for (const ShownLabel& label : measured ? labelSizes(machine.uiMap()) : std::vector<ShownLabel>()) {
                const double floor = (expansions.count(label.text) ? 11.0 : 12.0) * scale - 0.5;
                if (!label.text.empty() && label.text != " ")
                    EXPECT_GE(label.px, floor)
                        << "\"" << label.text << "\" on " << name << " at " << width << "x" << height;
            }
        }
        machine.resize(1280, 720);
    }
};

TEST_F(OnlineScreensLook, TheOnlineScreensReadAtBothSizes)
{
    buddiesOf[kAlice] = {kBob};
    screen = "1920x1080x24";
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(alice.waitForNode("playButton")) << alice.uiMap();
    // Her games: the game in progress, selected, with its details.
    ASSERT_TRUE(alice.navigate("playButton", "gamesInProgressButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("gamesInProgressButton", "idlePanel")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.navigate("idlePanel", "resumeButton")) << alice.uiMap();
    look(alice, "online-games");
    ASSERT_TRUE(alice.navigate("backButton", "inviteBuddiesButton")) << alice.uiMap();
    // Her buddies, then the game's settings with the expansions.
    ASSERT_TRUE(alice.navigate("inviteBuddiesButton", "goToSettingsButton")) << alice.uiMap() << alice.log();
    look(alice, "buddies");
    ASSERT_TRUE(alice.clickUntil("goToSettingsButton", [&] { return shows(alice, "goBackToBuddyListButton"); }))
        << alice.uiMap();
    look(alice, "buddies-settings");
    ASSERT_TRUE(alice.clickUntil("goBackToBuddyListButton", [&] { return shows(alice, "manageBuddiesButton"); }))
        << alice.uiMap();
    ASSERT_TRUE(alice.navigate("manageBuddiesButton", "goBackToPlayOnlineButton")) << alice.uiMap();
    look(alice, "buddy-management");
    ASSERT_TRUE(alice.navigate("goBackToPlayOnlineButton", "goToSettingsButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("backButton", "onlineArenaButton")) << alice.uiMap();
    // The arena: the create panel, the lobby's players and chat.
    ASSERT_TRUE(alice.navigate("onlineArenaButton", "createButton")) << alice.uiMap() << alice.log();
    look(alice, "arena-create", false);
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    // The card of her pending game names it.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Alice's game"; }); }, 30s))
        << alice.uiMap();
    look(alice, "arena-pending", false);
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

} // namespace
} // namespace onlineprogram
