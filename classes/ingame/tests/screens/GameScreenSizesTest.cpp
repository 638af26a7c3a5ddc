// Every game screen variant at a window size of its own (in ./test; at
// every size the program accepts at full length, `ctest -L long`), through
// the developer launcher in a private X server: the person's pick
// (the combo picker open, its details shown) and the turn after it, each
// named node of the UI map inside the window and the board, the docks, the
// combo column and the Menu button apart. Prints the table of variants by sizes.
#include "KvScreenLauncher.h"

#include "testsupport/Files.h"
#include "testsupport/LayoutFaults.h"
#include "testsupport/LongRuns.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;

std::string quote(const std::string& s) { return "'" + s + "'"; }

struct Variant {
    std::string name;
    std::string arguments; // of kvscreen
    int displayMode;
    // The size it is looked at in ./test: the screens share the layout rules, so between them every size is seen.
    std::pair<int, int> size;
};

std::ostream& operator<<(std::ostream& out, const Variant& v) { return out << v.name; }

class GameScreenSizesTest : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        _x = std::make_unique<testsupport::PrivateXServer>("1920x1080x24");
        ASSERT_FALSE(_x->display().empty()) << _x->error();
        // The display mode is a user default; a settings file gives it before the start.
        kvscreentest::writeDisplayMode(_home.path(), GetParam().displayMode);
        const auto argv = testsupport::withArguments({KV_KVSCREEN, "--saves", _home.path()}, GetParam().arguments);
        testsupport::ProgramOptions options;
        options.environment = {"DISPLAY=" + _x->display(), "XDG_DATA_HOME=" + _home.path(),
                               "XDG_STATE_HOME=" + _home.path(), "SDL_AUDIODRIVER=dummy",
                               "KV_TEST_UI_MAP=" + mapFile()};
        options.errorFile = _home.file("err.txt");
        _program = std::make_unique<testsupport::ProgramUnderTest>(argv, options);
        ASSERT_TRUE(_program->started()) << _program->error();
    }
    void TearDown() override
    {
        if (_program)
            _program->wait(0s);
    }

    std::string mapFile() const { return _home.file("ui.json"); }
    std::string map() const
    {
        std::error_code error;
        return std::filesystem::exists(mapFile(), error) ? testsupport::readFile(mapFile()) : std::string();
    }
    bool shows(const std::string& name) const { return map().find("{\"name\":\"" + name + "\"") != std::string::npos; }

    int x(const std::string& command) { return testsupport::runCommand("DISPLAY=" + _x->display() + " " + command); }

    std::string window() { return layoutcheck::programWindow(_x->display(), 60s); }

    // The map once the program has taken in the resize and settled since
    // (one that only changed may predate the resize).
    std::string resize(int width, int height)
    {
        return layoutcheck::resize(
            _x->display(), width, height, [this] { return map(); }, 60s);
    }

    // Clicks the middle of the first node of that name; false when none shows.
    bool click(const std::string& name)
    {
        for (const auto& [named, box] : layoutcheck::namedBoxes(map()))
            if (named == name)
                return x("xdotool mousemove --window " + window() + " " + std::to_string(int(box.x + box.w / 2)) + " " +
                         std::to_string(int(box.y + box.h / 2)) + " click 1") == 0;
        return false;
    }

    // One row of the table: the screen in its state at every size.
    void walkSizes(const std::string& state, const std::vector<std::string>& panels, layoutcheck::Table& table)
    {
        SCOPED_TRACE(state);
        table.row(GetParam().name + ", " + state);
        for (const auto& [w, h] : layoutcheck::kWindowSizes) {
            if (!testsupport::fullLength() && std::make_pair(w, h) != GetParam().size) {
                table.skip();
                continue;
            }
            const std::string now = resize(w, h);
            const std::string faults = layoutcheck::layoutFaults(now, w, h, panels);
            EXPECT_EQ(faults, "") << w << "x" << h << "\n" << now;
            // What to do next reads at every size: the turn counter, the acting
            // player's lit banner, and no Skip while the person picks.
            const auto has = [&now](const std::string& name) {
                return now.find("{\"name\":\"" + name + "\"") != std::string::npos;
            };
            EXPECT_TRUE(has("turnLabel")) << w << "x" << h << ": no turn counter";
            EXPECT_TRUE(has("bannerActive")) << w << "x" << h << ": no dock marks the acting player";
            if (state == "picking") {
                EXPECT_FALSE(has("skipAnimationButton")) << w << "x" << h << ": Skip shows during the pick";
            }
            table.cell(faults.empty());
            if (w == 1280)
                if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
                    x(testsupport::kImport + " -window " + window() + " " +
                      quote(std::string(keep) + "/game-" + GetParam().name + "-" + state + ".png"));
        }
    }

    testsupport::TempDir _home;
    std::unique_ptr<testsupport::PrivateXServer> _x;
    std::unique_ptr<testsupport::ProgramUnderTest> _program;
};

TEST_P(GameScreenSizesTest, EveryNodeStaysInsideTheWindowAndThePanelsApartAtEverySize)
{
    // The person's pick opens the picker with its details (a game on one
    // device first hands the device over: its box's button). The computer
    // players who come first are hurried through by Skip, as a player in a
    // hurry does: their turns end in the same state.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // Once, then until the button has gone: a click more would land on
            // what lies under it, the picker's own button among them.
            for (const char* button : {"centerButton", "skipAnimationButton"})
                if (shows(button) && !shows("confirmSelectionButton")) {
                    click(button);
                    testsupport::waitFor([&] { return !shows(button); }, 20s);
                }
            return shows("confirmSelectionButton") && testsupport::uiMapSettled(map());
        },
        180s))
        << map() << testsupport::readFile(_home.file("err.txt"));
    layoutcheck::Table table;
    walkSizes("picking", {}, table);

    // Picked, the turn goes on with the board, the docks and the Menu button apart.
    for (int attempt = 0; attempt < 6 && shows("confirmSelectionButton"); ++attempt) {
        click("confirmSelectionButton");
        testsupport::waitFor([&] { return !shows("confirmSelectionButton"); }, 20s);
    }
    ASSERT_FALSE(shows("confirmSelectionButton")) << "the pick was never taken";
    std::vector<std::string> panels = {"mapContainer", "menuButton", "finishCurrentStateButton"};
    if (shows("permanentPickComboControllerContainer"))
        panels.push_back("combosListPanel");
    walkSizes("playing", panels, table);
    std::cout << table;
}

std::string variantName(const ::testing::TestParamInfo<Variant>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Variants, GameScreenSizesTest,
    ::testing::Values(Variant{"solo2", "--mode solo --players 2 --humans 1 --seed 2", 2, {800, 600}},
                      Variant{"solo3", "--mode solo --players 3 --humans 1 --seed 2", 2, {1920, 1080}},
                      Variant{"solo3small", "--mode solo --players 3 --humans 1 --seed 2", 0, {1024, 768}},
                      Variant{"passandplay3", "--mode pnp --players 3 --humans 3 --seed 2", 2, {1600, 900}}),
    variantName);

// The board screens of four and five players and face to face: their drawers
// closed are only their handles, their docks inside the window.
INSTANTIATE_TEST_SUITE_P(
    BoardScreens, GameScreenSizesTest,
    ::testing::Values(Variant{"solo4", "--mode solo --players 4 --humans 1 --seed 2", 2, {800, 600}},
                      Variant{"solo5", "--mode solo --players 5 --humans 1 --seed 2", 2, {1920, 1080}},
                      Variant{"facetoface2", "--mode f2f --players 2 --humans 2 --seed 2", 2, {1280, 720}},
                      // The far seat picks first: the drawer turns toward it.
                      Variant{"facetoface2far", "--mode f2f --players 2 --humans 2 --seed 5", 2, {800, 600}},
                      Variant{"facetoface2small", "--mode f2f --players 2 --humans 2 --seed 5", 0, {1024, 768}}),
    variantName);

} // namespace
