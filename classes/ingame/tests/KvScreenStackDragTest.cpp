// Stacks on the board lifted by the pointer, on every game screen as a
// person meets it: a press on one of the person's own stacks, on its tokens
// or on its count badge, lifts a token, and the drop onto another of the
// person's regions changes the counts both regions show, whatever lies over
// the board (the other players' docks in a band above it or in a column
// beside it); while the conquests last the rules keep the stacks and say so
// at the drop. Each case is one game screen (its players, game mode and
// display mode), played by one program; each drag, in a window of one size
// at one step of the turn, presses the stack at one point. The program is
// driven by xdotool at the positions its UI map gives, and as the person
// leaves, the counts it shows are those the rules saved. ./test plays each
// screen in the redeployment, once per arrangement of its docks and press
// point; the full-length run plays every window at every step.
#include "KvScreenLauncher.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

struct DragWindow {
    int width, height;
    // The other players' docks: in rows above the board, or in a column beside it.
    bool band;
};

enum class DragStep { Conquest, AfterEndConquests, AfterRulesEndedConquests };

const char* stepName(DragStep step)
{
    switch (step) {
    case DragStep::Conquest:
        return "conquest";
    case DragStep::AfterEndConquests:
        return "redeployment after End conquests";
    default:
        return "redeployment after the rules ended the conquests";
    }
}

// Where the drag's press lands on the stack.
enum class PressAt { Token, Badge };

const char* pressName(PressAt at) { return at == PressAt::Token ? "on its tokens" : "on its count badge"; }

struct DragScreen {
    const char* name;
    const char* arguments; // of kvscreen
    int displayMode;
    // The other players' docks go into a band or a column as the window's shape asks.
    bool rearranges;
    // The windows ./test plays, in the redeployment after End conquests.
    std::vector<DragWindow> short_;
    const char* save; // the mode's saved game as the person leaves
};

// Named by its screen in the test's listing.
void PrintTo(const DragScreen& screen, std::ostream* out) { *out << screen.name; }

const DragWindow k1024{1024, 768, true}, k1280{1280, 720, true}, k1920{1920, 1080, true}, kWide{2000, 900, false};
// Every game screen, one program each; those that arrange their docks by the window play both arrangements.
const std::vector<DragScreen> kScreens = {
    {"TwoOrThreePlayers", "--players 3 --humans 1 --seed 1", 2, false, {k1920}, "Solo_SavedGame.pbbin"},
    {"TwoOrThreePlayersSmall", "--players 2 --humans 1 --seed 1", 0, true, {k1280}, "Solo_SavedGame.pbbin"},
    {"MoreThanThreePlayers", "--players 4 --humans 1 --seed 1", 2, true, {k1280, kWide}, "Solo_SavedGame.pbbin"},
    {"MoreThanThreePlayersSmall", "--players 5 --humans 1 --seed 1", 0, true, {k1024, kWide}, "Solo_SavedGame.pbbin"},
    {"FaceToFace", "--mode f2f --players 2 --humans 2 --seed 1", 2, false, {k1280}, "F2F_SavedGame.pbbin"},
    {"FaceToFaceSmall", "--mode f2f --players 2 --humans 2 --seed 1", 0, false, {k1024}, "F2F_SavedGame.pbbin"},
};

std::string caseName(const DragScreen& screen, const DragWindow& w, DragStep step, PressAt at)
{
    return std::string(screen.name) + ", " + std::to_string(w.width) + "x" + std::to_string(w.height) + ", " +
           stepName(step) + ", pressed " + pressName(at);
}

const std::regex kOwnRegionTarget("FocusableNode:mapTarget:[a-z]+[0-9]+");

bool within(const Rect& point, const Rect& box, double margin)
{
    const double x = point.x + point.w / 2, y = point.y + point.h / 2;
    return x >= box.x - margin && x <= box.x + box.w + margin && y >= box.y - margin && y <= box.y + box.h + margin;
}

// The count bubble of the stack a region's target stands on, when it has one (two tokens or more).
std::optional<Rect> countBubble(const Launcher& app, const Rect& target)
{
    for (const Rect& bubble : app.findAll("tokenCount"))
        if (within(bubble, target, target.w))
            return bubble;
    return std::nullopt;
}

class StackDragByPointer : public ::testing::TestWithParam<DragScreen> {
protected:
    void SetUp() override
    {
        for (const char* tool : {"xdotool", "import", "convert", "compare"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
        // A screen on which the program's window opens at 1920 x 1080 and every window of the table fits.
        if (const char* display = std::getenv("DISPLAY"))
            _display = display;
        unsetenv("DISPLAY");
        _x = std::make_unique<testsupport::PrivateXServer>("2259x1271x24");
        ASSERT_FALSE(_x->display().empty()) << _x->error();
    }
    void TearDown() override
    {
        _x.reset();
        if (!_display.empty())
            setenv("DISPLAY", _display.c_str(), 1);
    }

    // The window resized, once the screen has taken the size and settled.
    static void resize(const Launcher& app, const DragWindow& w)
    {
        const long before = app.inputs();
        const std::string id = app.window();
        ASSERT_EQ(0, testsupport::runCommand("xdotool windowmove " + id + " 0 0 windowsize --sync " + id + " " +
                                             std::to_string(w.width) + " " + std::to_string(w.height)));
        Rect screen;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return app.find("gameScreen", screen) && std::abs(screen.w - w.width) < 1 &&
                       std::abs(screen.h - w.height) < 1 && app.waitSettled(before, 1s);
            },
            60s))
            << "the screen never took " << w.width << "x" << w.height << "; it is " << screen.w << "x" << screen.h;
        // Where the other players' docks stand: a band spans the room right of the person's column.
        Rect docks;
        if (app.find("stackedControllersContainer", docks)) {
            const bool band = GetParam().rearranges && w.band;
            EXPECT_EQ(band, docks.w > docks.h) << "the docks are not in the " << (band ? "band" : "column");
        }
    }

    // The person's pick taken once the players before them have played.
    static void pick(const Launcher& app)
    {
        Rect confirm;
        ASSERT_TRUE(app.waitForPersonsPick(confirm)) << app.errors();
        ASSERT_TRUE(app.waitSettled());
        ASSERT_TRUE(app.clickUntil("confirmSelectionButton", [&] {
            return !app.find("comboInspectionPanel", confirm) && actingStep(app) == "End conquests";
        })) << "the offered combo was not taken";
    }

    // Conquers a region the keys offer that the person does not hold yet; false when none is offered.
    static bool conquerByKeys(const Launcher& app, std::set<std::string>& held)
    {
        const auto fresh = [&held](const std::string& focus) {
            return std::regex_match(focus, kOwnRegionTarget) && !held.count(focus);
        };
        if (!app.tabTo(fresh))
            return false;
        held.insert(app.focused());
        return app.press("Return");
    }

    // The person's regions whose targets the map shows, with or without a count bubble.
    static std::vector<std::pair<std::string, Rect>> ownTargets(const Launcher& app, const std::set<std::string>& held)
    {
        std::vector<std::pair<std::string, Rect>> targets;
        for (const std::string& focus : held) {
            const std::string name = focus.substr(std::string("FocusableNode:").size());
            Rect r;
            if (app.find(name, r))
                targets.emplace_back(name, r);
        }
        return targets;
    }

    // A crop of the screen where the bubble stands, to compare before and after.
    std::string bubblePicture(const Launcher& app, const std::optional<Rect>& bubble, const std::string& file)
    {
        if (!bubble)
            return "";
        // The bubble's dark middle: no ring, no terrain.
        const Rect middle{bubble->x + bubble->w * 0.3, bubble->y + bubble->h * 0.3, bubble->w * 0.4, bubble->h * 0.4};
        return app.shoot(file, middle);
    }
    static bool samePicture(const std::string& a, const std::string& b)
    {
        if (a.empty() || b.empty())
            return a.empty() && b.empty();
        std::string out;
        testsupport::runCommand("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out);
        return std::atof(out.c_str()) == 0;
    }

    // One drag from a stack of the person's (two tokens or more), pressed at `at`, to another region of theirs.
    // expectMove: the rules move what the press lifted; otherwise they refuse it in words.
    void dragOnce(const Launcher& app, const std::set<std::string>& held, bool expectMove, PressAt at,
                  const std::string& label)
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(app.waitSettled());
        const auto targets = ownTargets(app, held);
        ASSERT_GE(targets.size(), 2u) << "fewer than two regions of the person's on the board";
        const std::pair<std::string, Rect>* from = nullptr;
        for (const auto& t : targets)
            if (countBubble(app, t.second) && (!from || t.first < from->first))
                from = &t;
        ASSERT_NE(from, nullptr) << "no stack of two tokens or more";
        const std::pair<std::string, Rect>* to = nullptr;
        for (const auto& t : targets)
            if (t.first != from->first && !to)
                to = &t;
        const std::string shot = std::to_string(++_drags);
        const std::string fromBefore = bubblePicture(app, countBubble(app, from->second), "from-" + shot + "-a.png");
        const std::string toBefore = bubblePicture(app, countBubble(app, to->second), "to-" + shot + "-a.png");
        const long before = app.inputs();
        app.hold(at == PressAt::Badge ? *countBubble(app, from->second) : from->second, to->second);
        // Held over the other region: the press lifted a token of the stack. Where the rules keep the
        // stacks, the drop says so in words.
        Rect lifted, refusal;
        const bool liftedSome = expectMove ? app.waitFor("liftedTokens", lifted, 20s) : false;
        app.letGo();
        if (expectMove) {
            ASSERT_TRUE(liftedSome) << "the press " << pressName(at) << " on " << from->first << " lifted nothing";
        } else {
            ASSERT_TRUE(app.waitFor("dropRefusal", refusal, 20s))
                << "the press " << pressName(at) << " on " << from->first << " lifted nothing and said nothing";
        }
        ASSERT_TRUE(app.waitSettled(before)) << "the drop never settled";
        ASSERT_TRUE(app.waitGone("liftedTokens")) << "the token stayed lifted";
        if (!expectMove)
            return;
        EXPECT_FALSE(app.find("dropRefusal", refusal)) << "the drop on " << to->first << " was refused";
        const std::string fromAfter = bubblePicture(app, countBubble(app, from->second), "from-" + shot + "-b.png");
        const std::string toAfter = bubblePicture(app, countBubble(app, to->second), "to-" + shot + "-b.png");
        EXPECT_FALSE(samePicture(fromBefore, fromAfter)) << from->first << " shows the count it had";
        EXPECT_FALSE(samePicture(toBefore, toAfter)) << to->first << " shows the count it had";
    }

    // The drags of one step: in each window, one pressed at each point of the stack.
    void dragsInEachWindow(const Launcher& app, const std::vector<DragWindow>& windows,
                           const std::set<std::string>& held, DragStep step)
    {
        for (const DragWindow& w : windows) {
            resize(app, w);
            for (const PressAt at : {PressAt::Token, PressAt::Badge}) {
                dragOnce(app, held, step != DragStep::Conquest, at, caseName(GetParam(), w, step, at));
                if (HasFatalFailure())
                    return;
            }
        }
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::PrivateXServer> _x;
    std::string _display;
    int _drags = 0;
};

TEST_P(StackDragByPointer, AStackDraggedOntoAnotherOwnRegionMovesThere)
{
    const DragScreen& screen = GetParam();
    const bool full = testsupport::fullLength();
    const std::vector<DragWindow> windows = full ? std::vector<DragWindow>{k1024, k1280, k1920, kWide} : screen.short_;
    Launcher::presetDisplayMode(dir.path(), screen.displayMode);
    Launcher app(dir.path(), screen.arguments);
    pick(app);
    if (HasFatalFailure())
        return;
    std::set<std::string> held;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(conquerByKeys(app, held)) << "no region to conquer";
    // While the conquests last the rules keep the stacks where they are, and say so.
    if (full)
        dragsInEachWindow(app, windows, held, DragStep::Conquest);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(finishActingStepTo(app, "End turn"));
    dragsInEachWindow(app, windows, held, DragStep::AfterEndConquests);
    if (HasFatalFailure())
        return;
    if (full) {
        // The next turn, conquered until the rules end the conquests; a second person at the
        // device plays the first turn of theirs in between, without conquering.
        // The person's turn: their dock's banner is lit; another player's: another banner is.
        Rect persons;
        ASSERT_TRUE(app.find("bannerActive", persons));
        const auto turnIsPersons = [&](bool person) {
            const std::vector<Rect> lit = app.findAll("bannerActive");
            const bool theirs = std::any_of(lit.begin(), lit.end(), [&](const Rect& r) {
                return std::abs(r.x - persons.x) < 1 && std::abs(r.y - persons.y) < 1;
            });
            return !lit.empty() && theirs == person;
        };
        // The acting player's finish button pressed until the turn is another's (or the person's again).
        const auto passTurnUntil = [&](bool person) {
            return testsupport::waitFor(
                [&] {
                    if (turnIsPersons(person))
                        return true;
                    if (const std::optional<Rect> button = actingFinishButton(app)) {
                        const long before = app.inputs();
                        app.click(*button);
                        app.waitSettled(before, 20s);
                    }
                    return turnIsPersons(person);
                },
                120s);
        };
        ASSERT_TRUE(passTurnUntil(false)) << "the person's turn never ended";
        if (std::string(screen.arguments).find("--humans 2") != std::string::npos) {
            // The other person picks as a person does: a combo of the column pressed, then taken,
            // once the column has come to rest in the window.
            Rect slot;
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return app.find("comboSlot1", slot) && slot.x >= 0 && app.waitSettled(-1, 5s); }, 120s))
                << "the other person's pick never came";
            ASSERT_TRUE(app.clickUntil("comboSlot1", [&] {
                Rect shown;
                return app.find("confirmSelectionButton", shown);
            })) << "the other person's pick offered nothing to take";
            pick(app);
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(finishActingStepTo(app, "End turn"));
            ASSERT_TRUE(passTurnUntil(true)) << "the other person's turn never ended";
        }
        ASSERT_TRUE(
            testsupport::waitFor([&] { return turnIsPersons(true) && actingStep(app) == "End conquests"; }, 300s))
            << "the person's second turn never came";
        while (actingStep(app) == "End conquests")
            ASSERT_TRUE(conquerByKeys(app, held)) << "the conquests never ended";
        ASSERT_TRUE(testsupport::waitFor([&] { return actingStep(app) == "End turn"; }, 60s));
        dragsInEachWindow(app, windows, held, DragStep::AfterRulesEndedConquests);
        if (HasFatalFailure())
            return;
    }
    // As the person leaves, the counts shown are those of the rules' saved state.
    expectLeftWithSavedCounts(app, dir.file(screen.save));
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, StackDragByPointer, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<DragScreen>& info) { return info.param.name; });

} // namespace
