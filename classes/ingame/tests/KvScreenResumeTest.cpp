// Resumed games on the developer launcher, played by clicks at the
// positions the program reports: kvplay's games of persons saved at a step
// of the first or the second player, resumed on each of the five game
// screens. The acting player's step button says its step and a press moves
// the step on, at the resumed step, in the other players' turns and at the
// acting player's next turn; the die a save rolled stands beside the hand,
// and no die stands there without one. The default run resumes the small
// face-to-face screen (the first player's buttons are the screen's own);
// the full-length run every screen, seat and step.
#include "KvScreenLauncher.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

struct Resumed;
void PrintTo(const Resumed& row, std::ostream* out);

struct Resumed {
    std::string name;
    int players;
    int displayMode;
    bool faceToFace;
    int seat;          // who acts in the save: 0 the first player, 1 the second
    const char* state; // the rules' player state the save is made in
    const char* with;  // a race or power the acting combo has, or ""
    int die;           // the die the save holds, 4 for none
};

void PrintTo(const Resumed& row, std::ostream* out) { *out << row.name; }

// The step's words on the acting player's button.
std::string wordsOf(const std::string& state)
{
    if (std::string(state) == "Redeploy")
        return "End turn";
    if (std::string(state) == "PickCombo")
        return ""; // greyed, without words: the pick has the picker's button
    return "End conquests";
}

// A decoded save's field of the game state ("turn"), 0 when absent (proto2's default).
int stateField(const std::string& decoded, const std::string& field)
{
    std::smatch m;
    return std::regex_search(decoded, m, std::regex("\n  " + field + ": ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

class KvScreenResume : public ::testing::TestWithParam<Resumed> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        ASSERT_TRUE(testsupport::haveCommand("xdotool"));
    }
    std::string savePath() const
    {
        return dir.file(std::string(GetParam().faceToFace ? "F2F_" : "PnP_") + "SavedGame.pbbin");
    }
    // kvplay's game saved in the row's state at the first seed that has the row's seat acting.
    void makeSave()
    {
        const Resumed& r = GetParam();
        const std::string save = savePath();
        for (int seed = 1; seed <= 60; ++seed) {
            std::filesystem::remove(save);
            std::string out;
            testsupport::runCommand(std::string(KV_KVPLAY) + " --players " + std::to_string(r.players) + " --seed " +
                                        std::to_string(seed) + " --quiet --save " + quote(save) + " --save-at-state " +
                                        r.state + (*r.with ? std::string(" --save-with ") + r.with : "") +
                                        " --stop-after-save 2>&1",
                                    &out);
            if (!std::filesystem::exists(save))
                continue;
            const std::string decoded = decode(save);
            const int die = decoded.find("\n  die_value: ") == std::string::npos ? 4 : stateField(decoded, "die_value");
            if (stateField(decoded, "active_player_id") == r.seat && die == r.die) {
                _seed = seed;
                return;
            }
        }
        FAIL() << "no seed saves seat " << r.seat << " in " << r.state;
    }
    // The seat to play and its step (the rules' player state) as the save the program keeps says.
    int savedSeat() const { return stateField(decode(savePath()), "active_player_id"); }
    int savedStep() const
    {
        std::smatch m;
        const std::string decoded = decode(savePath());
        return std::regex_search(decoded, m, std::regex("\n  state \\{\n    state: ([0-9]+)")) ? std::stoi(m[1]) : 0;
    }
    // What the screen says now, for a failure's message.
    static std::string shown(const Launcher& app)
    {
        std::string all;
        for (const std::string& label : app.labels())
            all += "\"" + label + "\" ";
        return all;
    }
    // The pass-the-device box of a pass-and-play game, answered.
    static void passDevice(const Launcher& app)
    {
        Rect box;
        if (app.find("centerButton", box))
            app.clickUntil(
                "centerButton", [&] { return !app.find("centerButton", box); }, 30s);
    }
    // Until the acting player's step shows, the device handed over.
    // A pick waits for the picker's button, which comes in after the dock's.
    bool stepShows(const Launcher& app) const
    {
        return testsupport::waitFor(
            [&] {
                passDevice(app);
                Rect r;
                if (!app.waitSettled(-1, 10s))
                    return false;
                if (savedStep() == kPickStep)
                    return app.find("confirmSelectionButton", r);
                return !actingStep(app).empty();
            },
            120s);
    }
    static constexpr int kPickStep = 3;
    // The acting player's step says what it is and a press moves it on; a pick
    // (the picker's button) goes on into the conquests.
    void serveStep(const Launcher& app, const std::string& words)
    {
        ASSERT_TRUE(stepShows(app)) << "no step to serve";
        Rect confirm;
        if (app.find("confirmSelectionButton", confirm)) {
            // Greyed during the pick, the step button has no words (a drawer may lie over it).
            const std::string words = actingStep(app);
            for (const char* step : {"End turn", "End conquests", "Roll die", "Done", "Conquer", "Next combo"})
                EXPECT_NE(words, step) << "the pick shows a step's words";
            ASSERT_TRUE(app.clickUntil("confirmSelectionButton", [&] {
                return !app.find("confirmSelectionButton", confirm) && actingStep(app) != "End turn" &&
                       !actingStep(app).empty();
            })) << "the pick was not taken";
            return;
        }
        const std::string step = actingStep(app);
        if (!words.empty()) {
            EXPECT_EQ(step, words);
        }
        const int seat = savedSeat();
        ASSERT_TRUE(pressActingUntil(app, [&] { return actingStep(app) != step || savedSeat() != seat; }))
            << "a press on \"" << step << "\" did not move the step on; seat " << savedSeat() << " in step "
            << savedStep() << ", the screen shows " << shown(app);
    }
    // Presses the acting player's finish button, the device handed over first, until the effect shows.
    static bool pressActingUntil(const Launcher& app, const std::function<bool()>& effect,
                                 std::chrono::milliseconds limit = 90s)
    {
        return kvscreentest::pressActingUntil(app, effect, limit, [&app] { passDevice(app); });
    }
    // Presses the acting player's steps on until the save says another seat plays.
    void endTurn(const Launcher& app, int seat)
    {
        ASSERT_TRUE(pressActingUntil(
            app, [&] { return savedSeat() != seat; }, 180s))
            << "seat " << seat << "'s turn did not end";
    }
    testsupport::TempDir dir;
    int _seed = 0;
};

TEST_P(KvScreenResume, TheActingPlayersStepButtonSaysItsStepAndMovesItOn)
{
    const Resumed& r = GetParam();
    makeSave();
    if (HasFatalFailure())
        return;
    SCOPED_TRACE("seed " + std::to_string(_seed));
    Launcher::presetDisplayMode(dir.path(), r.displayMode);
    Launcher app(dir.path(), std::string("--mode ") + (r.faceToFace ? "f2f" : "pnp") + " --resume");
    Rect resume;
    ASSERT_TRUE(app.waitFor("rightButton", resume)) << app.errors();
    ASSERT_TRUE(
        app.clickUntil("rightButton", [&] { return app.output().find("resumed at turn") != std::string::npos; }))
        << app.output() << app.errors();
    ASSERT_TRUE(stepShows(app)) << "the resumed step never showed";
    // The die the save rolled stands beside the hand; none without one.
    EXPECT_EQ(!app.findAll("bonusIndicator").empty(), r.die != 4) << (r.die != 4 ? "no die" : "a die without a roll");
    SCOPED_TRACE("the resumed step");
    serveStep(app, wordsOf(r.state));
    if (HasFatalFailure())
        return;
    // The other players' turns, then the acting player's next one.
    for (int seat = r.seat, turns = 0; turns < r.players; ++turns) {
        endTurn(app, seat);
        if (HasFatalFailure())
            return;
        seat = savedSeat();
        SCOPED_TRACE("seat " + std::to_string(seat) + "'s turn");
        serveStep(app, "");
        if (HasFatalFailure() || seat == r.seat)
            return;
    }
    ADD_FAILURE() << "seat " << r.seat << "'s next turn never came";
}

// The first player's turn start on the small face-to-face screen (the
// screen's own buttons), and a save with the Berserk's die rolled.
const Resumed kRows[] = {
    {"F2FSmall_FirstConquests", 2, 0, true, 0, "ConquerOrDeclineOrAbandon", "", 4},
    {"F2FSmall_FirstBerserkDie", 2, 0, true, 0, "Conquer", "kvdm::BerserkPower", 1},
};

std::vector<Resumed> everyRow()
{
    struct Screen {
        const char* name;
        int players, displayMode;
        bool faceToFace;
    };
    const Screen screens[] = {{"2Or3Players", 2, 2, false},
                              {"2Or3PlayersSmall", 3, 0, false},
                              {"MoreThan3Players", 4, 2, false},
                              {"F2F", 2, 2, true},
                              {"F2FSmall", 2, 0, true}};
    struct Step {
        const char* name;
        const char* state;
    };
    const Step steps[] = {
        {"Pick", "PickCombo"}, {"Conquests", "ConquerOrDeclineOrAbandon"}, {"Redeployment", "Redeploy"}};
    std::vector<Resumed> rows;
    for (const Screen& s : screens)
        for (int seat : {0, 1})
            for (const Step& step : steps) {
                rows.push_back({std::string(s.name) + (seat ? "_Second" : "_First") + step.name, s.players,
                                s.displayMode, s.faceToFace, seat, step.state, "", 4});
            }
    rows.push_back({"2Or3Players_FirstBerserkDie", 2, 2, false, 0, "Conquer", "kvdm::BerserkPower", 1});
    rows.push_back(kRows[1]);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Resumed, KvScreenResume,
                         ::testing::ValuesIn(testsupport::fullLength()
                                                 ? everyRow()
                                                 : std::vector<Resumed>(std::begin(kRows), std::end(kRows))),
                         [](const ::testing::TestParamInfo<Resumed>& info) { return info.param.name; });

} // namespace
