// The game screen as a player meets it, through the developer launcher in a
// private X server: bots moving on the map, the final stacks against the
// saved record (decoded by protoc), the leave box, the resume offer, and the
// picker's combos picked by their pictures and their names.
// Positions come from the program's UI map; clicks and keys from xdotool.
#include "KvScreenLauncher.h"

#include "testsupport/DecodedSave.h"
#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

// Tokens per region of the decoded record's game state.
std::map<int, int> regionTokens(const std::string& decoded)
{
    std::map<int, int> counts;
    std::istringstream lines(decoded);
    std::string line;
    int region = -1;
    while (std::getline(lines, line)) {
        if (line == "  region_states {")
            region = -2;
        else if (region == -2 && line.rfind("    region_index: ", 0) == 0)
            counts[region = std::stoi(line.substr(18))] = 0;
        else if (line == "  }")
            region = -1;
        else if (region >= 0 && line == "      token {")
            ++counts[region];
    }
    return counts;
}

int turnOf(const std::string& decoded)
{
    std::smatch m;
    return std::regex_search(decoded, m, std::regex("\n  turn: ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

class KvScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        for (const char* tool : {"xdotool", "import", "convert", "compare"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
    }
    // A kvplay game saved at turn 2 (every seat a person), as the mode's file.
    void writeKvplaySave(const std::string& file)
    {
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 8 --save " + quote(file) +
                                             " --save-at-turn 2 --stop-after-save --quiet"));
    }
    testsupport::TempDir dir;
};

TEST_F(KvScreenTest, FiveBotsMoveOnTheMapAndTheFinalStacksAreTheSavedOnes)
{
    const std::string finalSave = dir.file("final.pbbin");
    // One turn of five bots proves it; the full-length run plays two.
    const std::string turns = testsupport::fullLength() ? "2" : "1";
    Launcher app(dir.path(),
                 "--players 5 --seed 3 --max-turn " + turns + " --final-save " + finalSave + " --exit-at-end");
    Rect map;
    ASSERT_TRUE(app.waitFor("mapContainer", map)) << app.errors();
    const std::string first = app.shoot("a.png", map);
    // The bots pick their combos first: the map changes once the first one enters it.
    std::string metric;
    const bool moved = testsupport::waitFor(
        [&] {
            const std::string later = app.shoot("b.png", map);
            metric.clear();
            testsupport::runCommand("compare -metric AE " + quote(first) + " " + quote(later) + " null: 2>&1", &metric);
            return std::atof(metric.c_str()) > 0.0;
        },
        60s);
    EXPECT_TRUE(moved) << "nothing moved on the map: " << metric;

    // The rest hurried through by Skip, as a player in a hurry does: nothing shown is dropped on the way.
    int code = -1;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            Rect skip;
            if (app.find("skipAnimationButton", skip))
                app.tryClick(skip);
            code = app.waitExit(1s);
            return code != -1;
        },
        300s))
        << app.errors();
    ASSERT_EQ(0, code) << app.errors();
    const std::string out = app.output();
    // Each turn's end once, in order, the last one's before the end of the game.
    std::string ends;
    for (int turn = 1; turn <= std::stoi(turns); ++turn)
        ends += "kvscreen: turn " + std::to_string(turn) + " ended\n";
    const std::regex turnEnd("kvscreen: turn [0-9]+ ended\n");
    std::string printed;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), turnEnd); it != std::sregex_iterator(); ++it)
        printed += it->str();
    EXPECT_EQ(ends, printed) << out;
    EXPECT_LT(out.find(ends), out.find("kvscreen: game over")) << out;
    std::map<int, int> shown;
    std::istringstream lines(out);
    std::string word;
    int region = 0, count = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> word >> region >> count && word == "region")
            shown[region] = count;
    }
    const std::map<int, int> saved = regionTokens(decode(finalSave));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, shown);
}

TEST_F(KvScreenTest, EscapeAsksNoGoesOnYesLeavesWithADecodableSave)
{
    Launcher app(dir.path(), "--players 3 --humans 1 --seed 4");
    Rect map, no, yes;
    ASSERT_TRUE(app.waitFor("mapContainer", map)) << app.errors();
    // The picker opens for the first player as the screen appears; the box waits for the screen to take input.
    ASSERT_TRUE(app.openLeaveBox("leftButton", no)) << "the leave box did not open";
    app.click(no);
    ASSERT_TRUE(app.waitGone("leftButton")) << "No did not close the box";
    app.key("Escape");
    ASSERT_TRUE(app.waitFor("rightButton", yes)) << "the leave box did not open again";
    app.click(yes);
    ASSERT_EQ(0, app.waitExit()) << app.errors();
    EXPECT_NE(std::string::npos, app.output().find("kvscreen: left the game"));
    const std::string decoded = decode(dir.file("Solo_SavedGame.pbbin"));
    EXPECT_NE(std::string::npos, decoded.find("game_state {"));
    EXPECT_NE(std::string::npos, decoded.find("play_mode: 1"));
}

// A game started straight away takes its first key in the picker, whose ring
// is the program's one ring; the in-game menu takes the focus while open and
// Escape closes it before Escape offers to leave the game; on that question
// Escape stays and Return leaves.
TEST_F(KvScreenTest, KeysStartInThePickerAndEscapeClosesTheMenuBeforeItOffersToLeave)
{
    Launcher app(dir.path(), "--mode solo --players 3 --humans 1 --seed 7");
    Rect confirm, combo, ring;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << app.errors();
    ASSERT_TRUE(app.waitSettled());
    ASSERT_TRUE(testsupport::waitFor([&] { return app.press("Tab") && !app.focused().empty(); }, 60s))
        << slurp(app.uiMap());
    EXPECT_EQ(app.focused(), "comboLayer") << "the first key did not land in the picker";
    ASSERT_TRUE(app.find("focusRing", ring)) << slurp(app.uiMap());
    ASSERT_TRUE(app.find("comboLayer", combo));
    // Around the combo, as wide as the buttons' ring (about 3 window pixels at 720p): not the 1 px of a scaled frame.
    EXPECT_GE((ring.w - combo.w) / 2, 2.0) << "ring " << ring.w << " around " << combo.w;
    EXPECT_LE((ring.w - combo.w) / 2, 4.5) << "ring " << ring.w << " around " << combo.w;

    // The menu by keys: it takes the focus, keeps it, and Escape closes it.
    const std::set<std::string> entries = {"closeButton", "rulesButton", "settingsButton", "quitButton"};
    for (int i = 0; i < 60 && app.focused() != "menuButton"; ++i)
        ASSERT_TRUE(app.press("Tab"));
    ASSERT_EQ(app.focused(), "menuButton") << slurp(app.uiMap());
    ASSERT_TRUE(app.press("Return"));
    Rect quit;
    ASSERT_TRUE(app.waitFor("quitButton", quit)) << "the menu did not open";
    ASSERT_TRUE(app.waitSettled());
    EXPECT_EQ(entries.count(app.focused()), 1u) << "the open menu has not the focus: " << app.focused();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(app.press(i % 2 ? "Down" : "Tab"));
        EXPECT_EQ(entries.count(app.focused()), 1u) << "the focus left the open menu: " << app.focused();
    }
    ASSERT_TRUE(app.press("Escape"));
    ASSERT_TRUE(app.waitGone("quitButton")) << "Escape did not close the menu";
    ASSERT_TRUE(app.waitSettled());
    Rect box;
    EXPECT_FALSE(app.find("rightButton", box)) << "Escape offered to leave instead of closing the menu";
    EXPECT_EQ(app.focused(), "menuButton") << "the focus is not back on the menu's button";

    // With nothing open, Escape offers to leave; Escape on that question stays.
    ASSERT_TRUE(app.press("Escape"));
    ASSERT_TRUE(app.waitFor("rightButton", box)) << "Escape did not offer to leave";
    ASSERT_TRUE(app.press("Escape"));
    ASSERT_TRUE(app.waitGone("rightButton"));
    ASSERT_TRUE(app.waitSettled());
    EXPECT_TRUE(app.find("confirmSelectionButton", confirm)) << "the game stays";
    EXPECT_EQ(app.output().find("kvscreen: left the game"), std::string::npos);

    // Asked again, the question has the focus on Yes, and Return, Yes, leaves.
    ASSERT_TRUE(app.press("Escape"));
    ASSERT_TRUE(app.waitFor("rightButton", box)) << "Escape did not offer to leave again";
    ASSERT_TRUE(app.waitSettled());
    EXPECT_EQ(app.focused(), "rightButton");
    app.key("Return");
    ASSERT_EQ(0, app.waitExit()) << app.errors();
    EXPECT_NE(app.output().find("kvscreen: left the game"), std::string::npos) << app.output();
}

TEST_F(KvScreenTest, ResumeReopensTheSavedGameAtItsTurn)
{
    const std::string file = dir.file("PnP_SavedGame.pbbin");
    writeKvplaySave(file);
    const int turn = turnOf(decode(file));
    ASSERT_GT(turn, 0);
    Launcher app(dir.path(), "--mode pnp --resume");
    Rect resume;
    ASSERT_TRUE(app.waitFor("rightButton", resume)) << app.errors();
    app.click(resume);
    ASSERT_TRUE(app.waitOutput("kvscreen: resumed at turn ")) << app.output() << app.errors();
    EXPECT_NE(std::string::npos, app.output().find("kvscreen: resumed at turn " + std::to_string(turn) + "\n"))
        << app.output();
    Rect map;
    EXPECT_TRUE(app.waitFor("mapContainer", map)) << "the game screen did not open";
}

TEST_F(KvScreenTest, NoRemovesTheSaveAndADamagedFileIsReportedWithoutAnOffer)
{
    const std::string file = dir.file("Solo_SavedGame.pbbin");
    writeKvplaySave(file);
    {
        Launcher app(dir.path(), "--resume");
        Rect no;
        ASSERT_TRUE(app.waitFor("leftButton", no)) << app.errors();
        app.click(no);
        ASSERT_EQ(0, app.waitExit()) << app.errors();
        EXPECT_NE(std::string::npos, app.output().find("kvscreen: nothing resumed"));
        EXPECT_FALSE(std::filesystem::exists(file)) << "No keeps the file";
    }
    const std::string damaged("\xff\xff\xff\xff\x0f garbage", 14);
    testsupport::writeFile(file, damaged);
    std::filesystem::remove(dir.file("ui.json"));
    Launcher app(dir.path(), "--resume");
    EXPECT_EQ(1, app.waitExit()) << "a damaged save is never offered, so no box waits for an answer";
    EXPECT_NE(std::string::npos, app.errors().find("kvscreen: the saved game could not be resumed"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testsupport::readFile(file + ".unreadable"), damaged);
}

} // namespace

namespace {

// The coins a pick would spend, one stack on each slot above the selected combo.
size_t coinsToSpend(const Launcher& app)
{
    const std::string map = slurp(app.uiMap());
    size_t n = 0;
    for (size_t at = map.find("\"coinsToSpend\""); at != std::string::npos; at = map.find("\"coinsToSpend\"", at + 1))
        ++n;
    return n;
}

// A node of that name inside the picker's slot (the first after the slot's own entry in the UI map).
bool inSlot(const Launcher& app, int slot, const std::string& name, Rect& r)
{
    const std::string map = slurp(app.uiMap());
    const size_t at = map.find("\"name\":\"comboSlot" + std::to_string(slot) + "\"");
    std::smatch m;
    const std::string tail = at == std::string::npos ? std::string() : map.substr(at);
    if (!std::regex_search(tail, m,
                           std::regex("\"name\":\"" + name +
                                      "\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                                      "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)")))
        return false;
    r = Rect{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    return true;
}

} // namespace

// The decoded record's pile (race and power class ids with the coins on each) and seat 0.
struct Decoded {
    std::vector<std::array<int, 3>> pile; // race, power, coins
    int seat0Race = -1, seat0Power = -1, seat0Coins = -1;
};

Decoded decodePileAndSeat0(const std::string& text)
{
    Decoded d;
    std::smatch m;
    const std::regex entry("available_combo \\{\n    combo_id \\{\n      race_class_id: ([0-9]+)\n      "
                           "power_class_id: ([0-9]+)\n    \\}\n(    nbrCoins: ([0-9]+)\n)?");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        d.pile.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[4].matched ? std::stoi((*it)[4]) : 0});
    const std::string rest = testsupport::playerBlock(text, 0);
    if (std::regex_search(rest, m, std::regex("race_class_id: ([0-9]+)\n        power_class_id: ([0-9]+)"))) {
        d.seat0Race = std::stoi(m[1]);
        d.seat0Power = std::stoi(m[2]);
    }
    if (std::regex_search(rest, m, std::regex("coins_count: ([0-9]+)")))
        d.seat0Coins = std::stoi(m[1]);
    return d;
}

TEST_F(KvScreenTest, OneHumanPicksTheFourthComboAndPaysForTheThreeAbove)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    Rect confirm;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << app.errors();
    // The save of the turn's start is the position the pick is made from.
    const std::string save = dir.path() + "/Solo_SavedGame.pbbin";
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(save); }, 30s));
    const Decoded before = decodePileAndSeat0(decode(save));
    ASSERT_GE(before.pile.size(), 4u);
    ASSERT_GE(before.seat0Coins, 0);

    // The 4th slot's banner follows its slot in the UI map; the column settles after the preselection.
    Rect banner;
    ASSERT_TRUE(app.waitSettled()) << "the picker never settled";
    ASSERT_TRUE(inSlot(app, 4, "comboLayer", banner)) << slurp(app.uiMap());
    // The rules took the unconfirmed pick when the coins to spend lie on the three slots above.
    auto threeCoins = [&] { return coinsToSpend(app) == 3; };
    // The picker opens as the screen appears; a click before the screen takes input is tried again.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            app.click(banner);
            return testsupport::waitFor(threeCoins, 5s);
        },
        60s))
        << "no coins to spend on the slots above the 4th";
    // The coins fly over the panel: the button is pressed once the screen has stopped moving.
    ASSERT_TRUE(app.waitSettled()) << "the coins never settled";
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm));
    app.click(confirm);
    ASSERT_TRUE(app.waitGone("comboInspectionPanel")) << "the picker did not close";
    // The pick reaches the rules at the end of the closing sequence; the leave box waits for the screen to take input.
    Rect yes;
    ASSERT_TRUE(app.openLeaveBox("rightButton", yes)) << "the leave box did not open";
    app.click(yes);
    ASSERT_EQ(0, app.waitExit()) << app.errors();

    const Decoded now = decodePileAndSeat0(decode(save));
    EXPECT_EQ(before.pile[3][0], now.seat0Race);
    EXPECT_EQ(before.pile[3][1], now.seat0Power);
    // Every skipped combo of the standard box costs one coin.
    EXPECT_EQ(before.seat0Coins - 3 + before.pile[3][2], now.seat0Coins);
    ASSERT_GE(now.pile.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(before.pile[size_t(i)][2] + 1, now.pile[size_t(i)][2]) << "skipped entry " << i + 1;
}

// The name written beside a combo's picture picks the combo as the picture does.
TEST_F(KvScreenTest, AClickOnAComboNameInThePickerSelectsThatCombo)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    Rect confirm;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << app.errors();
    ASSERT_TRUE(app.waitSettled()) << "the picker never settled";
    ASSERT_EQ(coinsToSpend(app), 0u) << "the first combo is not the one preselected";
    for (int slot : {2, 3}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        Rect name;
        ASSERT_TRUE(inSlot(app, slot, "comboNameLabel", name)) << slurp(app.uiMap());
        // A click before the screen takes input is tried again.
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                app.click(name);
                return testsupport::waitFor([&] { return coinsToSpend(app) == size_t(slot - 1); }, 5s);
            },
            60s))
            << "a click on the name did not pick the combo: " << coinsToSpend(app) << " coins to spend";
        ASSERT_TRUE(app.waitSettled());
    }
}

// A face-to-face game passes from one person to the other with no box
// between them: the second person's first pick opens as the first one's
// did, the first combo of the column chosen and offered to take with no
// press on the column, and taking it gives that person that combo.
struct FaceToFacePick {
    const char* name;
    const char* arguments; // of kvscreen
    int displayMode;
};

void PrintTo(const FaceToFacePick& pick, std::ostream* out) { *out << pick.name; }

class FaceToFacePicks : public KvScreenTest, public ::testing::WithParamInterface<FaceToFacePick> {};

TEST_P(FaceToFacePicks, TheSecondPersonsFirstPickOffersTheFirstComboAsTheFirstPersonsDid)
{
    Launcher::presetDisplayMode(dir.path(), GetParam().displayMode);
    Launcher app(dir.path(), GetParam().arguments);
    Rect confirm;
    ASSERT_TRUE(app.waitForPersonsPick(confirm)) << app.errors();
    ASSERT_TRUE(app.waitSettled()) << "the picker never settled";
    ASSERT_TRUE(app.clickUntil("confirmSelectionButton", [&] { return actingStep(app) == "End conquests"; }))
        << "the first person's offered combo was not taken";
    ASSERT_TRUE(finishActingStepTo(app, "End turn"));
    // The first person ends the turn by the finish button of their own dock.
    Rect firstPersons;
    ASSERT_TRUE(app.find("bannerActive", firstPersons));
    const auto firstActs = [&] {
        for (const Rect& lit : app.findAll("bannerActive"))
            if (std::abs(lit.x - firstPersons.x) < 1 && std::abs(lit.y - firstPersons.y) < 1)
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            if (!firstActs())
                return true;
            if (const std::optional<Rect> button = actingFinishButton(app)) {
                const long before = app.inputs();
                app.click(*button);
                app.waitSettled(before, 20s);
            }
            return !firstActs();
        },
        90s))
        << "the first person's turn never ended";

    Rect slot;
    ASSERT_TRUE(testsupport::waitFor([&] { return app.find("comboSlot1", slot) && slot.x >= 0; }, 60s))
        << "the second person's pick never came";
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm, 60s))
        << "the second person's pick offers no combo to take:\n"
        << slurp(app.uiMap());
    Rect name;
    ASSERT_TRUE(inSlot(app, 1, "comboNameLabel", name)) << slurp(app.uiMap());
    const std::string first = textIn(app, name);
    ASSERT_FALSE(first.empty()) << slurp(app.uiMap());
    ASSERT_TRUE(app.waitSettled());
    ASSERT_TRUE(app.clickUntil("confirmSelectionButton", [&] { return actingStep(app) == "End conquests"; }))
        << "the second person's offered combo was not taken";
    const std::optional<Rect> taken = actingDockNode(app, "activeComboNameLabel");
    ASSERT_TRUE(taken);
    EXPECT_EQ(first, textIn(app, *taken)) << "the second person's dock shows another combo than the first offered";
}

INSTANTIATE_TEST_SUITE_P(BothDisplayModes, FaceToFacePicks,
                         ::testing::Values(FaceToFacePick{"Large", "--mode f2f --players 2 --humans 2 --seed 2", 2},
                                           // The far seat picks first: the near seat's pick comes second.
                                           FaceToFacePick{"Small", "--mode f2f --players 2 --humans 2 --seed 5", 0}),
                         [](const ::testing::TestParamInfo<FaceToFacePick>& info) { return info.param.name; });

namespace {

// One region of kvboard's listing.
struct BoardRegion {
    std::string id;
    int index = -1;
    std::string terrain;
    bool lostTribe = false, edge = false;
};

std::vector<BoardRegion> boardRegions(int players)
{
    std::string json;
    EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVBOARD) + " " + std::to_string(players), &json));
    std::vector<BoardRegion> out;
    const std::regex entry("\\{\"id\": \"([^\"]+)\", \"index\": ([0-9]+), \"terrain\": \"([a-z]+)\"[^}]*\"lostTribe\": "
                           "(true|false), \"edge\": (true|false)\\}");
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it)
        out.push_back({(*it)[1], std::stoi((*it)[2]), (*it)[3], (*it)[4] == "true", (*it)[5] == "true"});
    return out;
}

} // namespace

TEST_F(KvScreenTest, PassAndPlayHandsOverThenAHandStackDraggedToTheEdgeConquersIt)
{
    Launcher app(dir.path(), "--mode pnp --players 2 --humans 2 --seed 5");
    // The device goes to the first player before anything else can be touched.
    Rect play;
    ASSERT_TRUE(app.waitFor("centerButton", play)) << "no pass-the-device box: " << app.errors();
    const std::string save = dir.path() + "/PnP_SavedGame.pbbin";
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(save); }, 30s));
    const std::string start = decode(save);
    const std::map<int, std::multiset<int>> before = testsupport::regionTokenTypes(start);
    app.click(play);
    ASSERT_TRUE(app.waitGone("centerButton")) << "Play did not close the box";
    Rect confirm;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << "the picker stayed empty";
    // The preselection settles the panel before the button is pressed.
    auto settle = [&] { return app.waitSettled(); };
    ASSERT_TRUE(settle());
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm));
    app.click(confirm);
    ASSERT_TRUE(app.waitGone("comboInspectionPanel")) << "the picker did not close";

    // The new race's stack in the hand, and an empty edge region it may enter.
    std::string type;
    Rect hand;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            std::smatch m;
            const std::string map = slurp(app.uiMap());
            if (!std::regex_search(map, m, std::regex("\"name\":\"handTokens_([^\"]+)\"")))
                return false;
            type = m[1];
            return app.find("handTokens_" + type, hand);
        },
        60s))
        << "no stack in the hand";
    // The keyboard's focus lists the regions the rules let the stack enter; one of them empty, without a tribe.
    const std::vector<BoardRegion> regions = boardRegions(2);
    const BoardRegion* target = nullptr;
    Rect region;
    auto findTarget = [&] {
        for (const BoardRegion& r : regions)
            if (r.edge && !r.lostTribe && (r.terrain == "farm" || r.terrain == "forest" || r.terrain == "hill") &&
                before.count(r.index) && before.at(r.index).empty() && app.find("mapTarget:" + r.id, region)) {
                target = &r;
                return true;
            }
        return false;
    };
    // Each Tab is taken in and settled before the next, as a player presses again
    // when the focus went elsewhere (a busy machine may still be turning the state).
    int tabs = 0;
    for (; tabs < 8 && !findTarget(); ++tabs) {
        const long inputsBefore = app.inputs();
        app.key("Tab");
        ASSERT_TRUE(app.waitSettled(inputsBefore)) << "the program never took in Tab " << tabs + 1;
    }
    ASSERT_NE(target, nullptr) << "no empty edge region among the map's targets after " << tabs << " Tabs:\n"
                               << slurp(app.uiMap());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(app.find("handTokens_" + type, hand));
    ASSERT_TRUE(app.find("mapTarget:" + target->id, region));

    const int fx = int(hand.x + hand.w / 2), fy = int(hand.y + hand.h / 2);
    const int tx = int(region.x + region.w / 2), ty = int(region.y + region.h / 2);
    std::string steps =
        "mousemove --window %1 " + std::to_string(fx) + " " + std::to_string(fy) + " sleep 0.2 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 8; ++i)
        steps += " mousemove --window %1 " + std::to_string(fx + (tx - fx) * i / 8) + " " +
                 std::to_string(fy + (ty - fy) * i / 8) + " sleep 0.1";
    steps += " sleep 0.3 mouseup 1";
    const long inputsBefore = app.inputs();
    ASSERT_EQ(0, testsupport::runCommand("xdotool search --name Kestrevale " + steps));
    // The drop is read once the program has taken the drag in and come to rest.
    ASSERT_TRUE(app.waitSettled(inputsBefore)) << "the drop never settled: " << slurp(app.uiMap());
    Rect yes;
    ASSERT_TRUE(app.openLeaveBox("rightButton", yes)) << "the leave box did not open";
    app.click(yes);
    ASSERT_EQ(0, app.waitExit()) << app.errors();

    // The mover's race tokens: those of its hand plus those now on the map.
    const std::string after = decode(save);
    const std::map<int, std::multiset<int>> now = testsupport::regionTokenTypes(after);
    ASSERT_TRUE(now.count(target->index));
    const std::multiset<int>& held = now.at(target->index);
    ASSERT_FALSE(held.empty()) << "the drop did not conquer " << target->id;
    const int race = *held.begin();
    EXPECT_EQ(held.count(race), held.size()) << "one race holds the conquered region";
    // An empty region without mountain or tribe costs two tokens; a race or power may take one off.
    EXPECT_GE(held.size(), 1u);
    EXPECT_LE(held.size(), 2u);
    for (const auto& [index, types] : now) {
        if (index != target->index) {
            EXPECT_EQ(before.count(index) ? before.at(index) : std::multiset<int>(), types)
                << "region " << index << " changed";
        }
    }
    // The conquest takes only what it costs: the rest of the race stays in the mover's hand, the other's is empty.
    const std::multiset<int> hand0 = testsupport::handTokenTypes(after, 0),
                             hand1 = testsupport::handTokenTypes(after, 1);
    const std::multiset<int>& mover = hand0.count(race) ? hand0 : hand1;
    const std::multiset<int>& other = hand0.count(race) ? hand1 : hand0;
    EXPECT_FALSE(mover.empty()) << "the whole stack went onto the region";
    EXPECT_EQ(mover.count(race), mover.size());
    EXPECT_TRUE(other.empty()) << "the waiting player holds tokens";
}

// At 720p no text of the game screen is drawn under 12 px (the UI map gives each label's drawn size).
TEST_F(KvScreenTest, NoLabelIsUnderTwelvePixelsAt720p)
{
    for (const char* players : {"3", "5"}) {
        SCOPED_TRACE(std::string(players) + " players");
        const std::string folder = dir.path() + "/" + players;
        std::filesystem::create_directories(folder);
        Launcher app(folder, std::string("--players ") + players + " --humans 1 --seed 1");
        Rect confirm;
        ASSERT_TRUE(app.waitForPersonsPick(confirm)) << app.errors();
        // The window of the case before may still be going away: resize until this one's is.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                const std::string id = app.window();
                return testsupport::runCommand("xdotool windowmove " + id + " 0 0 windowsize " + id + " 1280 720") == 0;
            },
            30s))
            << "no window to resize";
        Rect screen;
        ASSERT_TRUE(testsupport::waitFor([&] { return app.find("gameScreen", screen) && screen.w > 1279; }, 60s))
            << "the screen never took the window's new width; last " << screen.w;
        ASSERT_TRUE(app.waitSettled()) << "the resized screen never settled";
        const std::string map = slurp(app.uiMap());
        const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),");
        size_t labels = 0;
        for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it, ++labels)
            EXPECT_GE(std::stod((*it)[2]), 11.95) << "\"" << (*it)[1] << "\" is drawn at " << (*it)[2] << " px";
        EXPECT_GT(labels, 3u) << "the map lists no labels: " << map;
    }
}
