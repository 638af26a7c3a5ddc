// Pictures and labels of the settings and set-up screens as a player sees
// them, in the real program under a private Xvfb: the banner under the
// settings' avatar names its colour, and the first-to-play buttons show
// their icons whole, with no stray mark in a corner, whether on or off.
// Pixels are read from window photographs with ImageMagick.
#include "LocalMachine.h"

#include "testsupport/LayoutFaults.h"
#include "testsupport/Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using localmachine::Machine;

struct Label {
    std::string text;
    localmachine::Rect box;
};

// The labels the UI map lists as shown, with their rectangles.
std::vector<Label> shownLabels(const std::string& map)
{
    std::vector<Label> labels;
    const std::regex entry("\\{\"text\":\"([^\"]*)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        labels.push_back(
            {(*it)[1], {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])}});
    return labels;
}

bool inside(const localmachine::Rect& a, const localmachine::Rect& b)
{
    return a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.w <= b.x + b.w + 1 && a.y + a.h <= b.y + b.h + 1;
}

// An ImageMagick measure (fx expression) of part of a photograph.
double measure(const std::string& file, int x, int y, int w, int h, const std::string& filters)
{
    std::string out;
    testsupport::runCommand("convert " + localmachine::quoted(file) + " -crop " + std::to_string(std::max(1, w)) + "x" +
                                std::to_string(std::max(1, h)) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                " +repage " + filters + " -format '%[fx:mean]' info:",
                            &out);
    return std::atof(out.c_str());
}

// The share of dark pixels (an icon's ink) in the middle half of a button.
double iconInk(const std::string& file, const localmachine::Rect& r)
{
    return measure(file, int(r.x + r.w / 4), int(r.y + r.h / 4), int(r.w / 2), int(r.h / 2),
                   "-colorspace Gray -threshold 45% -negate");
}

// How far apart in brightness each top corner of a button is from the
// other, and each bottom corner: the button's art is the same left and
// right (light falls from above), a stray mark lies in one corner.
double cornerSpread(const std::string& file, const localmachine::Rect& r)
{
    const int side = int(std::min(r.w, r.h) / 4);
    const int left = int(r.x) + 2, top = int(r.y) + 2, right = int(r.x + r.w) - 2 - side,
              bottom = int(r.y + r.h) - 2 - side;
    auto corner = [&](int x, int y) { return measure(file, x, y, side, side, "-colorspace Gray"); };
    return std::max(std::abs(corner(left, top) - corner(right, top)),
                    std::abs(corner(left, bottom) - corner(right, bottom)));
}

class SetUpPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(machine.startX("1920x1080x24"));
        machine.start();
        ASSERT_TRUE(machine.waitForNode("playButton")) << machine.uiMap() << machine.log();
        machine.resize(1280, 720);
    }
    void TearDown() override { machine.stop(); }

    // A photograph of the window alone, the UI map's coordinates.
    std::string photograph(const std::string& name)
    {
        const std::string file = machine.shotFile(name);
        machine.x(testsupport::kImport + " -window " + machine.window() + " " + localmachine::quoted(file));
        return file;
    }

    Machine machine;
};

TEST_F(SetUpPictures, TheBannerUnderTheSettingsAvatarNamesItsColour)
{
    ASSERT_TRUE(machine.navigate("settingsButton", "avatarBanner")) << machine.uiMap();
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 60s));
    const std::string map = machine.uiMap();
    const std::vector<localmachine::Rect> banner = localmachine::nodesNamed(map, "avatarBanner");
    ASSERT_FALSE(banner.empty());
    std::string named;
    for (const Label& label : shownLabels(map))
        if (inside(label.box, banner.front()) && !label.text.empty())
            named = label.text;
    EXPECT_FALSE(named.empty()) << "the banner is drawn empty\n" << map;
    // The colour it names is the one the settings keep.
    const std::string colour = machine.setting("avatarColor");
    if (!colour.empty()) {
        EXPECT_NE(colour.find(named), std::string::npos) << named << " against the setting " << colour;
    }
}

TEST_F(SetUpPictures, TheFirstToPlayButtonsShowTheirIconsWholeOnAndOff)
{
    ASSERT_TRUE(machine.navigate("playButton", "soloButton")) << machine.uiMap();
    ASSERT_TRUE(machine.navigate("soloButton", "firstPlayerRandomButton")) << machine.uiMap();
    for (int state = 0; state < 2; ++state) {
        SCOPED_TRACE(state == 0 ? "as opened" : "toggled");
        ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 60s));
        const std::string map = machine.uiMap();
        const std::string shot = photograph("set-up-" + std::to_string(state));
        const std::vector<localmachine::Rect> random = localmachine::nodesNamed(map, "firstPlayerRandomButton");
        const std::vector<localmachine::Rect> turns = localmachine::nodesNamed(map, "firstToPlayButton");
        ASSERT_FALSE(random.empty());
        ASSERT_FALSE(turns.empty()) << map;
        EXPECT_GT(iconInk(shot, random.front()), 0.04) << "the random box shows no dice";
        EXPECT_LT(cornerSpread(shot, random.front()), 0.08) << "a mark in one corner of the random box";
        EXPECT_GT(iconInk(shot, turns.front()), 0.04) << "the first-to-play button shows no turn arrow";
        EXPECT_LT(cornerSpread(shot, turns.front()), 0.08) << "a mark in one corner of the first-to-play button";
        ASSERT_TRUE(machine.click("firstPlayerRandomButton"));
        testsupport::waitFor([&] { return machine.uiMap() != map; }, 20s);
    }
}

} // namespace
