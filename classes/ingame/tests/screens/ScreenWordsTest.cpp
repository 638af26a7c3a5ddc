// What the game screen tells a player, through the developer launcher in a
// private X server, resumed from kvplay saves made in the state to look at:
// the plain chooser's question, its names of regions and the region each
// lights, the chips lying on the picker's combos, what a refused drop and
// a die say (whole, at every window size), what each step the player must
// take asks for, what the Fireball and the Berserk say, and a Decline that
// has nothing to do faded.
#include "testsupport/Files.h"
#include "testsupport/LayoutFaults.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Label {
    std::string text;
    double px = 0, x = 0, y = 0, w = 0, h = 0;
};

struct Region {
    std::string id, terrain;
    int index = -1;
    bool edge = false;
};

// The board's regions as kvboard lists them.
std::vector<Region> boardRegions(int players)
{
    std::string json;
    EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVBOARD) + " " + std::to_string(players), &json));
    std::vector<Region> out;
    const std::regex entry("\\{\"id\": \"([^\"]+)\", \"index\": ([0-9]+), \"terrain\": \"([a-z]+)\"[^}]*"
                           "\"edge\": (true|false)\\}");
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it)
        out.push_back({(*it)[1], (*it)[3], std::stoi((*it)[2]), (*it)[4] == "true"});
    return out;
}

// The regions' points on the board picture (the display's highlight
// positions) and the picture's size, for drops at a region.
struct BoardPoints {
    std::map<std::string, std::pair<double, double>> at;
    double width = 0, height = 0;
};

BoardPoints boardPoints(int players)
{
    BoardPoints points;
    const std::string generated = KV_GENERATED_RESOURCES_DIR;
    const std::string count = std::to_string(players);
    const std::string display =
        testsupport::readFile(generated + "/Kestrevale.bundle/BoardUI-kv-" + count + ".protoxml");
    const std::regex point("region_id=\"([a-z0-9]+)\"[^>]*><highlight_pos x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    for (std::sregex_iterator it(display.begin(), display.end(), point), end; it != end; ++it)
        points.at[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
    std::string size;
    testsupport::runCommand("identify -format '%w %h' " + quoted(generated + "/board-kv-" + count + ".png"), &size);
    std::istringstream(size) >> points.width >> points.height;
    return points;
}

bool inside(const layoutcheck::Box& inner, const layoutcheck::Box& outer)
{
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.w <= outer.x + outer.w + 1 &&
           inner.y + inner.h <= outer.y + outer.h + 1;
}

class ScreenWordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _x = std::make_unique<testsupport::PrivateXServer>("1920x1080x24");
        ASSERT_FALSE(_x->display().empty()) << _x->error();
    }
    void TearDown() override
    {
        if (_program)
            _program->wait(0s);
    }

    // kvplay's game of that set-up saved at the first quiet point in the
    // state, as the pass-and-play save the launcher offers.
    void saveInState(const std::string& setUp, const std::string& state)
    {
        std::string out;
        const std::string save = _home.file("PnP_SavedGame.pbbin");
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " " + setUp + " --save " + quoted(save) +
                                                 " --save-at-state " + state + " --stop-after-save",
                                             &out))
            << out;
        ASSERT_NE(out.find("Saved in state " + state), std::string::npos) << "never in " << state << ":\n" << out;
    }
    void launch(const std::string& arguments, int width, int height)
    {
        const auto argv = testsupport::withArguments({KV_KVSCREEN, "--saves", _home.path()}, arguments);
        testsupport::ProgramOptions options;
        options.environment = {"DISPLAY=" + _x->display(), "XDG_DATA_HOME=" + _home.path(), "SDL_AUDIODRIVER=dummy",
                               "KV_TEST_UI_MAP=" + mapFile()};
        options.errorFile = _home.file("err.txt");
        _program = std::make_unique<testsupport::ProgramUnderTest>(argv, options);
        ASSERT_TRUE(_program->started()) << _program->error();
        ASSERT_FALSE(resize(width, height).empty()) << "the window never took its size";
    }
    // The saved game resumed, the device handed to the player to act.
    void resumeSaved(int width, int height)
    {
        launch("--mode pnp --resume", width, height);
        for (const char* button : {"rightButton", "centerButton"}) {
            ASSERT_TRUE(testsupport::waitFor([&] { return shows(button); }, 120s)) << button << "\n" << map();
            ASSERT_TRUE(clickUntilGone(button)) << button << " stayed\n" << map();
        }
    }

    std::string mapFile() const { return _home.file("ui.json"); }
    std::string map() const
    {
        std::error_code error;
        return std::filesystem::exists(mapFile(), error) ? testsupport::readFile(mapFile()) : std::string();
    }
    std::vector<layoutcheck::Box> all(const std::string& name) const
    {
        std::vector<layoutcheck::Box> found;
        for (const auto& [named, box] : layoutcheck::namedBoxes(map()))
            if (named == name)
                found.push_back(box);
        return found;
    }
    bool shows(const std::string& name) const { return !all(name).empty(); }
    // The name of a stack in the main dock's hand (the acting person's); empty when none shows.
    std::string mainDockHand() const
    {
        const std::vector<layoutcheck::Box> docks = all("largePlayerDock");
        for (const auto& [named, box] : layoutcheck::namedBoxes(map()))
            if (named.rfind("handTokens_", 0) == 0 && !docks.empty() && inside(box, docks.front()))
                return named;
        return "";
    }
    std::vector<Label> labels() const
    {
        const std::string text = map();
        const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),\"x\":([-0-9.e]+),"
                               "\"y\":([-0-9.e]+),\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
        std::vector<Label> found;
        for (std::sregex_iterator it(text.begin(), text.end(), label), end; it != end; ++it)
            found.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                             std::stod((*it)[5]), std::stod((*it)[6])});
        return found;
    }
    // The texts drawn inside a node's box.
    std::vector<std::string> textsIn(const layoutcheck::Box& box) const
    {
        std::vector<std::string> found;
        for (const Label& l : labels())
            if (inside({l.x, l.y, l.w, l.h}, box))
                found.push_back(l.text);
        return found;
    }

    int x(const std::string& command) { return testsupport::runCommand("DISPLAY=" + _x->display() + " " + command); }
    std::string window() { return layoutcheck::programWindow(_x->display(), 60s); }
    std::string resize(int width, int height)
    {
        return layoutcheck::resize(
            _x->display(), width, height, [this] { return map(); }, 60s);
    }
    bool moveTo(const layoutcheck::Box& box, const std::string& then = "")
    {
        return x("xdotool mousemove --window " + window() + " " + std::to_string(int(box.x + box.w / 2)) + " " +
                 std::to_string(int(box.y + box.h / 2)) + then) == 0;
    }
    bool click(const std::string& name)
    {
        const auto boxes = all(name);
        return !boxes.empty() && moveTo(boxes.front(), " click 1");
    }
    // Clicks, then waits for the node to go, again while it stays (a click in
    // a box's entrance is lost).
    bool clickUntilGone(const std::string& name)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            click(name);
            if (testsupport::waitFor([&] { return !shows(name); }, 15s))
                return true;
        }
        return false;
    }

    // Presses at the box's middle, moves to the point in steps and lets go there.
    bool drag(const layoutcheck::Box& from, double tx, double ty)
    {
        const double fx = from.x + from.w / 2, fy = from.y + from.h / 2;
        std::string steps = "mousemove --window %1 " + std::to_string(int(fx)) + " " + std::to_string(int(fy)) +
                            " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 8; ++i)
            steps += " mousemove --window %1 " + std::to_string(int(fx + (tx - fx) * i / 8)) + " " +
                     std::to_string(int(fy + (ty - fy) * i / 8)) + " sleep 0.1";
        return x("xdotool search --name Kestrevale " + steps + " sleep 0.3 mouseup 1") == 0;
    }
    // Once the program has taken in input past `before` and settled since.
    bool settledAfter(long before)
    {
        return testsupport::waitFor(
            [&] {
                const std::string now = map();
                return testsupport::uiMapInputs(now) > before && testsupport::uiMapSettled(now);
            },
            30s);
    }
    // A key, once taken in and settled.
    bool press(const std::string& key)
    {
        const long before = testsupport::uiMapInputs(map());
        return x("xdotool key --window " + window() + " " + key) == 0 && settledAfter(before);
    }
    // The person's pick: the combo the picker offers, confirmed once it has settled.
    bool pickTheOfferedCombo()
    {
        return testsupport::waitFor([&] { return shows("confirmSelectionButton") && testsupport::uiMapSettled(map()); },
                                    120s) &&
               clickUntilGone("confirmSelectionButton");
    }
    bool clickAndSettle(const std::string& name)
    {
        const long before = testsupport::uiMapInputs(map());
        return click(name) && settledAfter(before);
    }
    std::string focused() const
    {
        std::smatch m;
        const std::string now = map();
        return std::regex_search(now, m, std::regex("\"focused\":\"([^\"]*)\"")) ? m[1].str() : std::string();
    }
    bool tabTo(const std::regex& name)
    {
        for (int i = 0; i < 40; ++i) {
            if (std::regex_match(focused(), name))
                return true;
            if (!press("Tab"))
                return false;
        }
        return std::regex_match(focused(), name);
    }
    // The texts the UI map lists as cut by their boxes (its last list).
    std::vector<std::string> cut() const
    {
        const std::string now = map();
        const size_t at = now.find("\"cut\":["), close = now.rfind(']');
        std::vector<std::string> texts;
        if (at == std::string::npos || close < at + 7)
            return texts;
        const std::string list = now.substr(at + 7, close - at - 7);
        const std::regex text("\"((?:[^\"\\\\]|\\\\.)*)\"");
        for (std::sregex_iterator it(list.begin(), list.end(), text), end; it != end; ++it)
            texts.push_back((*it)[1]);
        return texts;
    }
    bool showsText(const std::regex& text) const
    {
        for (const Label& l : labels())
            if (std::regex_search(l.text, text))
                return true;
        return false;
    }
    // kvplay's game of the set-up saved in the state, with the first seed of 1 to 40 that reaches it.
    void saveInStateWithSomeSeed(const std::string& setUp, const std::string& state)
    {
        const std::string save = _home.file("PnP_SavedGame.pbbin");
        std::filesystem::remove(save);
        std::string out;
        for (int seed = 1; seed <= 40; ++seed) {
            out.clear();
            testsupport::runCommand(std::string(KV_KVPLAY) + " " + setUp + " --seed " + std::to_string(seed) +
                                        " --save " + quoted(save) + " --save-at-state " + state +
                                        " --stop-after-save --quiet",
                                    &out);
            if (std::filesystem::exists(save))
                return;
        }
        FAIL() << "no seed reaches " << state << " with " << setUp;
    }

    // A screenshot of the program's window (window pixels, as the UI map's).
    std::string shot(const std::string& name)
    {
        const std::string file = _home.file(name + ".png");
        EXPECT_EQ(0, x(testsupport::kImport + " -window " + window() + " " + quoted(file)));
        return file;
    }
    static std::array<int, 3> pixel(const std::string& file, double px, double py)
    {
        std::string colour;
        testsupport::runCommand("convert " + quoted(file) + " -format '%[pixel:p{" + std::to_string(int(px)) + "," +
                                    std::to_string(int(py)) + "}]' info:",
                                &colour);
        std::array<int, 3> c{-1, -1, -1};
        std::sscanf(colour.c_str(), "srgb(%d,%d,%d)", &c[0], &c[1], &c[2]);
        return c;
    }
    // The dark (ink) pixels of a box of a screenshot: in its left and its right half.
    static std::pair<int, int> inkHalves(const std::string& file, const layoutcheck::Box& box)
    {
        std::string pixels;
        testsupport::runCommand("convert " + quoted(file) + " -crop " + std::to_string(int(box.w)) + "x" +
                                    std::to_string(int(box.h)) + "+" + std::to_string(int(box.x)) + "+" +
                                    std::to_string(int(box.y)) + " -depth 8 txt:-",
                                &pixels);
        const std::regex entry("\n([0-9]+),([0-9]+): \\(([0-9]+),([0-9]+),([0-9]+)");
        int left = 0, right = 0;
        for (std::sregex_iterator it(pixels.begin(), pixels.end(), entry), end; it != end; ++it) {
            const int x = std::stoi((*it)[1]);
            const int luminance = (std::stoi((*it)[3]) * 3 + std::stoi((*it)[4]) * 6 + std::stoi((*it)[5])) / 10;
            if (luminance < 90)
                ++(x < box.w / 2 ? left : right);
        }
        return {left, right};
    }
    // Every label drawn at 12 px at least; the count of labels seen.
    int expectLabelsOfTwelvePixels(const std::string& where)
    {
        int seen = 0;
        for (const Label& l : labels()) {
            ++seen;
            EXPECT_GE(l.px, 11.95) << where << ": \"" << l.text << "\" is drawn at " << l.px << " px";
        }
        return seen;
    }

    testsupport::TempDir _home;
    std::unique_ptr<testsupport::PrivateXServer> _x;
    std::unique_ptr<testsupport::ProgramUnderTest> _program;
};

// The Amazons must take tokens back: the chooser says who asks and what, names
// each region by its terrain and place on the board (no rules' id), lights
// the region an answer names while the pointer rests on it, and stands over
// the board, clear of every dock.
TEST_F(ScreenWordsTest, ThePlainChooserSaysWhoAsksAndWhatAndNamesRegionsAsTheBoardShowsThem)
{
    saveInState("--players 3 --seed 4", "MustAbandon");
    resumeSaved(1280, 720);
    ASSERT_TRUE(testsupport::waitFor([&] { return shows("plainChoice_0") && testsupport::uiMapSettled(map()); }, 60s))
        << map() << testsupport::readFile(_home.file("err.txt"));
    layoutcheck::Box panel = all("plainChoicePanel").front();
    const std::vector<std::string> texts = textsIn(panel);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Amazons"), texts.end()) << "who asks is not said";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Take one back") != std::string::npos;
    })) << "what is asked is not said";

    const std::vector<Region> regions = boardRegions(3);
    const std::map<std::string, std::string> terrainWords = {
        {"farm", "Farmland"},      {"forest", "Forest"}, {"hill", "Hills"}, {"swamp", "Swamp"},
        {"mountain", "Mountains"}, {"sea", "Sea"},       {"lake", "Lake"}};
    for (int i = 0; shows("plainChoice_" + std::to_string(i)); ++i) {
        const std::string name = "plainChoice_" + std::to_string(i);
        SCOPED_TRACE(name);
        const layoutcheck::Box button = all(name).front();
        const std::vector<std::string> title = textsIn(button);
        ASSERT_EQ(title.size(), 1u) << map();
        for (const Region& r : regions)
            EXPECT_EQ(std::regex_search(title[0], std::regex("\\b" + r.id + "\\b")), false)
                << "\"" << title[0] << "\" names " << r.id;
        // Pointed at, the answer lights the region it names (once the program has taken the move in).
        const long before = testsupport::uiMapInputs(map());
        ASSERT_TRUE(moveTo(button));
        std::vector<std::string> lights;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                const std::string now = map();
                if (testsupport::uiMapInputs(now) <= before || !testsupport::uiMapSettled(now))
                    return false;
                lights.clear();
                const std::regex highlight("\"name\":\"regionHighlight:([a-z]+[0-9]+)\"");
                for (std::sregex_iterator it(now.begin(), now.end(), highlight), end; it != end; ++it)
                    lights.push_back((*it)[1]);
                return true;
            },
            30s))
            << "the move was never taken in";
        ASSERT_EQ(lights.size(), 1u) << "\"" << title[0] << "\" lights " << lights.size() << " regions";
        const std::string lit = lights[0];
        const auto region = std::find_if(regions.begin(), regions.end(), [&](const Region& r) { return r.id == lit; });
        ASSERT_NE(region, regions.end()) << lit;
        ASSERT_TRUE(terrainWords.count(region->terrain)) << region->terrain;
        EXPECT_EQ(title[0].rfind(terrainWords.at(region->terrain), 0), 0u)
            << "\"" << title[0] << "\" lights " << lit << ", a " << region->terrain;
    }
    // Over the board, apart from the docks.
    ASSERT_TRUE(shows("mapContainer"));
    EXPECT_TRUE(inside(panel, all("mapContainer").front())) << map();
    for (const char* dock : {"largePlayerDock", "smallController1Container", "smallController2Container"})
        for (const layoutcheck::Box& box : all(dock))
            EXPECT_FALSE(layoutcheck::overlap(panel, box)) << "the chooser lies over " << dock;
}

// A skipped combo of the Homunculi gathers tokens on it: in the 5-player
// picker at 1920x1080 they show as a chip inside their own row, hiding none.
TEST_F(ScreenWordsTest, TokensLyingOnAPickedOverComboStayInsideTheirRowOfThePicker)
{
    std::string out;
    const std::string save = _home.file("PnP_SavedGame.pbbin");
    // Seed 71 reaches a pick of turn 4 with tokens lying on the Homunculi's combo.
    ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 5 --seed 71 --packs Dunmarrow --save " +
                                             quoted(save) + " --save-at-turn 4 --stop-after-save",
                                         &out))
        << out;
    resumeSaved(1920, 1080);
    ASSERT_TRUE(testsupport::waitFor([&] { return shows("comboSlot6") && testsupport::uiMapSettled(map()); }, 60s))
        << map();
    const std::vector<layoutcheck::Box> chips = all("slotTokens");
    ASSERT_FALSE(chips.empty()) << "no chip lies on a combo\n" << map();
    for (const layoutcheck::Box& chip : chips) {
        int rows = 0;
        for (int slot = 1; slot <= 6; ++slot)
            for (const layoutcheck::Box& row : all("comboSlot" + std::to_string(slot))) {
                if (inside(chip, row))
                    ++rows;
                else
                    EXPECT_FALSE(layoutcheck::overlap(chip, row)) << "a chip reaches into row " << slot;
            }
        EXPECT_EQ(rows, 1) << "a chip outside its row";
        EXPECT_LE(chip.h, all("comboSlot1").front().h / 2) << "a chip of " << chip.h << " px";
    }
}

// The picker's longest combo names (a power of two words, a long race) are
// written whole in their row: power and race, nothing cut off.
TEST_F(ScreenWordsTest, ThePickersLongestComboNamesAreWrittenWhole)
{
    const std::pair<const char*, const char*> cases[] = {
        {"--pile Amazon-0;DragonMaster-0", "Dragon Master Amazons"},
        {"--packs all --pile Leprechaun-0;DragonMaster-0", "Dragon Master Leprechauns"}};
    for (const auto& [pile, name] : cases) {
        SCOPED_TRACE(name);
        launch(std::string("--players 2 --humans 1 --seed 2 ") + pile, 1280, 720);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return shows("confirmSelectionButton") && testsupport::uiMapSettled(map()); }, 120s))
            << map();
        EXPECT_TRUE(showsText(std::regex(name))) << "the picker does not offer " << name << "\n" << map();
        const std::vector<std::string> cutNow = cut();
        EXPECT_TRUE(std::find(cutNow.begin(), cutNow.end(), name) == cutNow.end()) << "the name is cut";
        _program->stop();
        // The next program's map, not this one's, is read next.
        std::filesystem::remove(mapFile());
    }
}

// A race without a region drops its stack on a region inside the board: the
// drop is refused and the reason is written next to the region.
TEST_F(ScreenWordsTest, ARefusedDropSaysWhyNextToTheRegion)
{
    saveInState("--players 3 --seed 2", "Conquer");
    resumeSaved(1280, 720);
    std::string hand;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            std::smatch m;
            const std::string now = map();
            if (!std::regex_search(now, m, std::regex("\"name\":\"(handTokens_[A-Za-z]+)\"")))
                return false;
            hand = m[1];
            return testsupport::uiMapSettled(now);
        },
        60s))
        << map();
    const layoutcheck::Box from = all(hand).front();
    // An inland region of land, away from the board's edge.
    const BoardPoints points = boardPoints(3);
    const layoutcheck::Box board = all("mapBoard").front();
    const Region* target = nullptr;
    double tx = 0, ty = 0;
    const std::vector<Region> regions = boardRegions(3);
    for (const Region& r : regions)
        if (!r.edge && r.terrain != "sea" && r.terrain != "lake" && points.at.count(r.id)) {
            tx = board.x + points.at.at(r.id).first * board.w / points.width;
            ty = board.y + points.at.at(r.id).second * board.h / points.height;
            target = &r;
            break;
        }
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(drag({from.x, from.y, 0, 0}, tx, ty));
    ASSERT_TRUE(testsupport::waitFor([&] { return shows("dropRefusal"); }, 10s))
        << "the refused drop of " << hand << " on " << target->id << " says nothing\n"
        << map();
    const layoutcheck::Box tip = all("dropRefusal").front();
    const std::vector<std::string> words = textsIn(tip);
    ASSERT_EQ(words.size(), 1u) << map();
    EXPECT_EQ(words[0], "Your first conquest must be a region on the board's edge.");
    // Next to the drop, on the board.
    EXPECT_LT(std::abs(tip.x + tip.w / 2 - tx), tip.w) << "the words are far from " << target->id;
    EXPECT_LT(std::abs(tip.y - ty), 2 * tip.h) << "the words are far from " << target->id;
    EXPECT_TRUE(inside(tip, all("mapContainer").front()));
    for (const Label& l : labels())
        if (l.text == words[0]) {
            EXPECT_GE(l.px, 11.95) << "the words are drawn at " << l.px << " px";
        }
}

// The steps a dock's button serves without a word of its own: placing the
// tokens an attacker sent back (Done), and the Berserk's die before each
// conquest (Roll die, whose die then stands beside the hand's chip, clear of
// it and of its count).
TEST_F(ScreenWordsTest, EachStepTheDockButtonServesSaysWhatItWants)
{
    struct Case {
        std::string setUp, state, component, words, button;
    };
    const Case cases[] = {
        {"--players 3 --seed 1 --manual-defeated", "DefeatedRedeploy", "", "took a region from you", "Done"},
        {"--players 3 --seed 5", "RollOrDecline", "kvdm::BerserkPower", "Berserk: a die is rolled", "Roll die"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TearDown();
        std::filesystem::remove(mapFile());
        saveInState(c.setUp + (c.component.empty() ? "" : " --save-with " + c.component), c.state);
        resumeSaved(1280, 720);
        ASSERT_TRUE(testsupport::waitFor([&] { return shows("stepPrompt") && testsupport::uiMapSettled(map()); }, 60s))
            << "the step says nothing\n"
            << map();
        const std::vector<std::string> words = textsIn(all("stepPrompt").front());
        ASSERT_EQ(words.size(), 1u) << map();
        EXPECT_NE(words[0].find(c.words), std::string::npos) << words[0];
        EXPECT_NE(words[0].find(c.button), std::string::npos) << "the words do not name the button: " << words[0];
        ASSERT_TRUE(shows("finishCurrentStateButton"));
        const std::vector<std::string> title = textsIn(all("finishCurrentStateButton").front());
        ASSERT_EQ(title.size(), 1u) << map();
        EXPECT_EQ(title[0], c.button);
        if (c.button != "Roll die")
            continue;
        bool rolled = false;
        for (int attempt = 0; attempt < 6 && !rolled; ++attempt) {
            click("finishCurrentStateButton");
            rolled = testsupport::waitFor([&] { return !shows("stepPrompt"); }, 15s);
        }
        ASSERT_TRUE(rolled) << "Roll die was not taken";
        ASSERT_TRUE(testsupport::waitFor([&] { return shows("bonusIndicator"); }, 30s)) << map();
        const layoutcheck::Box die = all("bonusIndicator").front();
        const std::string hand = mainDockHand();
        ASSERT_FALSE(hand.empty()) << map();
        const layoutcheck::Box chip = all(hand).front();
        const double chipX = chip.x, chipY = chip.y;
        EXPECT_LT(die.x + die.w, chipX) << "the die lies over the chip of the hand";
        EXPECT_GT(chipY, die.y - die.h) << "the die is far from the hand";
    }
}

// A new game of three, at 1024 x 768: every text at 12 px at least, the
// disabled End turn drawn at 40 % (its face near the parchment it stands on,
// not gold), and the leave box dimming the screen by a third, not to black.
TEST_F(ScreenWordsTest, At1024x768ThePickReadsTheDisabledButtonFadesAndTheBoxDimsLightly)
{
    launch("--players 3 --humans 1 --seed 1", 1024, 768);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return shows("confirmSelectionButton") && testsupport::uiMapSettled(map()); }, 120s))
        << map();
    EXPECT_GT(expectLabelsOfTwelvePixels("picking"), 10);
    const layoutcheck::Box finish = all("finishCurrentStateButton").front();
    const std::string before = shot("picking");
    const std::array<int, 3> face = pixel(before, finish.x + finish.w * 0.9, finish.y + finish.h * 0.45);
    // Gold is (224, 176, 74) or so; at 40 % over the dock's parchment its blue comes near the parchment's.
    EXPECT_GT(face[2], 130) << "the disabled End turn is drawn in full: " << face[0] << "," << face[1] << ","
                            << face[2];
    // The leave box over the board: the board's corner keeps two thirds of its light.
    const layoutcheck::Box board = all("mapContainer").front();
    const double cx = board.x + 12, cy = board.y + board.h - 12;
    const std::array<int, 3> lit = pixel(before, cx, cy);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            x("xdotool key --window " + window() + " Escape");
            return testsupport::waitFor([&] { return shows("rightButton"); }, 3s);
        },
        60s))
        << "no leave box";
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::uiMapSettled(map()); }, 30s));
    const std::array<int, 3> dimmed = pixel(shot("leave-box"), cx, cy);
    const double light = lit[0] + lit[1] + lit[2], kept = dimmed[0] + dimmed[1] + dimmed[2];
    ASSERT_GT(light, 60) << "the board's corner is dark already";
    EXPECT_GT(kept / light, 0.6) << "the box darkens the screen to " << kept / light;
    EXPECT_LT(kept / light, 0.9) << "the box does not dim the screen";
}

// Face to face at 1024 x 768: the shared Menu reads upright for the player
// at the bottom, whose turn it is, and the action button's title stays
// inside its button, clear of its icon.
TEST_F(ScreenWordsTest, At1024x768FaceToFaceMenuFacesThePlayerToActAndTitlesStayInTheirButtons)
{
    launch("--mode f2f --players 2 --humans 2 --seed 2", 1024, 768);
    ASSERT_TRUE(pickTheOfferedCombo()) << map();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string now = map();
            return testsupport::uiMapSettled(now) && now.find("\"text\":\"End conquests\"") != std::string::npos;
        },
        60s))
        << map();
    EXPECT_GT(expectLabelsOfTwelvePixels("playing"), 5);
    const std::string picture = shot("face-to-face");
    for (const Label& l : labels())
        if (l.text == "Menu") {
            // Upright, the heavy "Me" stands in the left half, "nu" in the right one.
            const auto [left, right] = inkHalves(picture, {l.x, l.y, l.w, l.h});
            EXPECT_GT(left, right) << "the Menu title stands upside down (ink left " << left << ", right " << right
                                   << ")";
        }
    bool found = false;
    for (const layoutcheck::Box& button : all("finishCurrentStateButton"))
        for (const Label& l : labels())
            if (l.text == "End conquests" && inside({l.x, l.y, l.w, l.h}, button)) {
                found = true;
                // The icon takes the button's first quarter or so.
                EXPECT_GE(l.x, button.x + button.w * 0.3) << "the title runs over the button's icon";
                EXPECT_LE(l.x + l.w, button.x + button.w - 8) << "the title runs to the button's edge";
            }
    EXPECT_TRUE(found) << "no End conquests inside its button\n" << map();
}

// Three players at 1024 x 768, an attacker's turn: the top dock's drawer
// opens inside the window, and no hand count covers a dock's combo name.
TEST_F(ScreenWordsTest, At1024x768TheTopDocksDrawerOpensInsideTheWindowAndCountsLeaveNamesClear)
{
    saveInState("--players 3 --seed 1 --manual-defeated", "DefeatedRedeploy");
    resumeSaved(1024, 768);
    ASSERT_TRUE(testsupport::waitFor([&] { return shows("expandButton") && testsupport::uiMapSettled(map()); }, 60s))
        << map();
    EXPECT_GT(expectLabelsOfTwelvePixels("redeploying"), 5);
    for (const char* dock : {"largePlayerDock", "smallController1Container", "smallController2Container"})
        for (const layoutcheck::Box& box : all(dock)) {
            std::vector<layoutcheck::Box> names, counts;
            for (const auto& [named, b] : layoutcheck::namedBoxes(map())) {
                if (named == "activeComboNameLabel" && inside(b, box))
                    names.push_back(b);
                if (named == "tokenCount" && inside(b, box))
                    counts.push_back(b);
            }
            for (const layoutcheck::Box& name : names)
                for (const layoutcheck::Box& count : counts)
                    EXPECT_FALSE(layoutcheck::overlap(name, count)) << "a hand count covers the combo name in " << dock;
        }
    ASSERT_TRUE(clickAndSettle("expandButton"));
    EXPECT_EQ(layoutcheck::layoutFaults(map(), 1024, 768, {}), "") << map();
}

// The longest reason of a refused drop (a stack dropped in the conquests on
// a region the race holds already) is written whole at every window size,
// inside the board.
TEST_F(ScreenWordsTest, ARefusedDropsWordsAreWrittenWholeAtEveryWindowSize)
{
    launch("--players 2 --humans 1 --seed 1", 1280, 720);
    ASSERT_TRUE(pickTheOfferedCombo()) << map();
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(std::regex("^End conquests$")); }, 60s)) << map();
    // A region conquered from the hand by keys.
    ASSERT_TRUE(tabTo(std::regex("FocusableNode:mapTarget:[a-z]+[0-9]+"))) << "no region to conquer: " << focused();
    const std::string region = focused().substr(std::string("FocusableNode:").size());
    ASSERT_TRUE(press("Return"));
    const std::string words = "You hold this region already: troops move between your regions once the conquests "
                              "are over.";
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_FALSE(resize(w, h).empty()) << "the window never took its size";
        ASSERT_TRUE(testsupport::waitFor([&] { return !shows("dropRefusal"); }, 30s)) << "the last words stay";
        const std::string hand = mainDockHand();
        ASSERT_TRUE(!hand.empty() && shows(region)) << map();
        const layoutcheck::Box held = all(region).front();
        ASSERT_TRUE(drag(all(hand).front(), held.x + held.w / 2, held.y + held.h / 2));
        ASSERT_TRUE(testsupport::waitFor([&] { return shows("dropRefusal") && testsupport::uiMapSettled(map()); }, 30s))
            << "the refused drop says nothing\n"
            << map();
        const layoutcheck::Box tip = all("dropRefusal").front();
        EXPECT_EQ(textsIn(tip), std::vector<std::string>{words});
        const std::vector<std::string> cutNow = cut();
        EXPECT_TRUE(std::find(cutNow.begin(), cutNow.end(), words) == cutNow.end()) << "the words are cut";
        EXPECT_TRUE(inside(tip, all("mapContainer").front())) << "the words leave the board";
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            x(testsupport::kImport + " -window " + window() + " " +
              quoted(std::string(keep) + "/refusal-" + std::to_string(w) + ".png"));
    }
}

// The Fireball says why a fireball will not go after the conquests and what
// it did in one; the Berserk's die says its value and what it does.
TEST_F(ScreenWordsTest, FireballAndBerserkSayInWordsWhatTheyDoAndWhyTheyRefuse)
{
    struct Case {
        std::string setUp, state, hand, words;
    };
    const std::string fireball = "--players 3 --packs Quillspire --save-with kvdm::FireballPower --save-holding "
                                 "FireballToken";
    const Case cases[] = {
        {fireball, "Redeploy", "handTokens_FireballToken",
         "^Fireball: fireballs are thrown during the conquests only; these wait for your next turn\\.$"},
        {fireball, "Conquer", "handTokens_FireballToken",
         "^Fireball: the fireball counted for 2 tokens in this conquest and burned out\\.$"},
        {"--players 3 --save-with kvdm::BerserkPower", "RollOrDecline", "",
         "^Berserk die: ([0-3])\\. (The next conquest costs|No help)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + " " + c.setUp);
        TearDown();
        std::filesystem::remove(mapFile());
        saveInStateWithSomeSeed(c.setUp, c.state);
        resumeSaved(1280, 720);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return shows("finishCurrentStateButton") && testsupport::uiMapSettled(map()); }, 60s))
            << map();
        if (c.hand.empty()) {
            // Roll die: the Berserk's die is thrown, then its words.
            ASSERT_TRUE(click("finishCurrentStateButton"));
        } else {
            // The fireball dropped on a region the race may conquer (the keys list them), or held.
            ASSERT_TRUE(tabTo(std::regex("FocusableNode:mapTarget:[a-z]+[0-9]+(:[A-Za-z]+)?"))) << focused();
            std::smatch m;
            const std::string target = focused().substr(std::string("FocusableNode:").size());
            ASSERT_TRUE(std::regex_match(target, m, std::regex("(mapTarget:[a-z]+[0-9]+).*")));
            const layoutcheck::Box to = all(target).front();
            ASSERT_TRUE(shows(c.hand)) << map();
            ASSERT_TRUE(drag(all(c.hand).front(), to.x + to.w / 2, to.y + to.h / 2));
        }
        EXPECT_TRUE(testsupport::waitFor([&] { return showsText(std::regex(c.words)); }, 30s))
            << "nothing says " << c.words << "\n"
            << map();
        const std::vector<std::string> cutNow = cut();
        for (const Label& l : labels())
            if (std::regex_search(l.text, std::regex(c.words))) {
                EXPECT_TRUE(std::find(cutNow.begin(), cutNow.end(), l.text) == cutNow.end()) << "cut: " << l.text;
            }
    }
}

// A player placing defeated troops in another's turn has no decline: the
// button is drawn faded and asks nothing.
TEST_F(ScreenWordsTest, DeclineIsFadedAndAsksNothingWhilePlacingDefeatedTroops)
{
    // The attacker's Stout power may decline after its conquests: the rules' answer is the attacker's.
    saveInStateWithSomeSeed("--players 3 --manual-defeated --save-with kvdm::StoutPower", "DefeatedRedeploy");
    resumeSaved(1280, 720);
    ASSERT_TRUE(testsupport::waitFor([&] { return shows("stepPrompt") && testsupport::uiMapSettled(map()); }, 60s))
        << map();
    ASSERT_EQ(textsIn(all("finishCurrentStateButton").front()), std::vector<std::string>{"Done"});
    const layoutcheck::Box decline = all("declineButton").front();
    const auto [left, right] = inkHalves(shot("defeated-redeploy"), decline);
    EXPECT_EQ(left + right, 0) << "Decline is drawn in full ink";
    ASSERT_TRUE(clickAndSettle("declineButton"));
    EXPECT_FALSE(shows("rightButton")) << "Decline asks to go into decline";
}

} // namespace
