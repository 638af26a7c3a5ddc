// The die the Berserk power rolls before each conquest, on the developer
// launcher's small screen of two players: the person takes the Berserk
// Dwarves (the first combo on offer) and plays by clicks and keys at the
// places the program reports. Once the screen has shown a roll (its words,
// "Berserk die: N", have come and gone and the screen is at rest), the
// die's face N stands beside the hand, as ImageMagick finds comparing the
// screen with the four die pictures; once the conquests are over (the die
// back to none) no die stands there. Each roll is checked live and with the
// game left just before it and resumed: the roll after the pick, the roll
// after a conquest and the roll the person asks for with "Roll die" in the
// next turn. The default run checks the roll after a conquest; the
// full-length run every row.
#include "KvScreenLauncher.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

enum class DieRoll { AfterThePick, AfterAConquest, AskedFor };

struct DieRow {
    std::string name;
    DieRoll roll;
    bool resumed; // left just before the roll and resumed in a new program
};

void PrintTo(const DieRow& row, std::ostream* out) { *out << row.name; }

// Two players, the person first (seed 2), the Berserk Dwarves first on offer.
const char* const kBerserkGame = "--mode solo --players 2 --humans 1 --seed 2 --pile Dwarf-0;Berserk-0";
const std::regex kDieWords("^Berserk die: ([0-3])\\..*");

// One number of ImageMagick's output: "(0.123)" after compare's absolute figure.
double rmseOf(const std::string& out)
{
    std::smatch m;
    return std::regex_search(out, m, std::regex("\\(([0-9.e-]+)\\)")) ? std::stod(m[1]) : 1.0;
}

class KvScreenDie : public ::testing::TestWithParam<DieRow> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        for (const char* tool : {"xdotool", "import", "convert", "compare", "identify"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
        Launcher::presetDisplayMode(dir.path(), 0);
    }

    void launch(const std::string& args) { app = std::make_unique<Launcher>(dir.path(), args); }
    // Leaves by the leave box (the game is saved) and resumes it in a new program.
    void leaveAndResume()
    {
        expectLeft();
        if (HasFatalFailure())
            return;
        launch("--mode solo --resume");
        Rect resume;
        ASSERT_TRUE(app->waitFor("rightButton", resume)) << app->errors();
        ASSERT_TRUE(
            app->clickUntil("rightButton", [&] { return app->output().find("resumed at turn") != std::string::npos; }))
            << app->output() << app->errors();
    }
    void expectLeft()
    {
        Rect yes;
        ASSERT_TRUE(app->openLeaveBox("rightButton", yes));
        app->click(yes);
        ASSERT_EQ(app->waitExit(), 0) << app->errors();
        app.reset();
    }
    std::optional<int> wordsOfTheDie() const
    {
        for (const std::string& label : app->labels()) {
            std::smatch m;
            if (std::regex_match(label, m, kDieWords))
                return std::stoi(m[1]);
        }
        return std::nullopt;
    }
    // At rest, with no die's words showing (those of a roll before it gone).
    bool quiet() const
    {
        return testsupport::waitFor([&] { return app->waitSettled(-1, 5s) && !wordsOfTheDie(); }, 60s);
    }
    void pick()
    {
        Rect confirm;
        ASSERT_TRUE(app->waitFor("confirmSelectionButton", confirm)) << "the person never picks first";
        ASSERT_TRUE(quiet());
        ASSERT_TRUE(app->showsLabel("Berserk Dwarves")) << "the Berserk Dwarves are not on offer";
        ASSERT_TRUE(
            app->clickUntil("confirmSelectionButton", [&] { return !app->find("confirmSelectionButton", confirm); }));
    }
    // A region taken from the hand by keys: the first target the map offers.
    void conquer()
    {
        ASSERT_TRUE(app->tabTo(std::regex("FocusableNode:mapTarget:[a-z]+[0-9]+"))) << app->focused();
        ASSERT_TRUE(app->press("Return"));
    }
    // Presses the person's finish button, computer players hurried by Skip, until it offers the step.
    bool stepOffered(const std::string& step)
    {
        return testsupport::waitFor(
            [&] {
                Rect skip;
                if (app->find("skipAnimationButton", skip)) {
                    app->tryClick(skip);
                    app->waitGone("skipAnimationButton", 5s);
                }
                return actingStep(*app) == step && app->waitSettled(-1, 5s);
            },
            180s);
    }
    void finishStep(const std::string& step)
    {
        ASSERT_TRUE(stepOffered(step)) << "the screen shows " << actingStep(*app);
        ASSERT_TRUE(pressActingUntil(*app, [&] { return actingStep(*app) != step; })) << step << " was not taken";
    }
    // The face (0 to 3) of the die picture the crop shows best: each face's
    // picture laid on the crop's background and brought to its size, compared
    // inside their borders; `margin` is how much closer it came than the next.
    int faceShown(const std::string& crop, double& margin) const
    {
        std::string size, background;
        testsupport::runCommand("identify -format '%wx%h' " + quote(crop), &size);
        testsupport::runCommand("convert " + quote(crop) + " -format '%[pixel:p{0,0}]' info:", &background);
        const std::string inner = dir.file("inner.png");
        testsupport::runCommand("convert " + quote(crop) + " -shave 3x3 " + quote(inner));
        int best = -1;
        double bestDistance = 2, next = 2;
        for (int face = 0; face <= 3; ++face) {
            const std::string picture =
                std::string(KV_GENERATED_RESOURCES_DIR) + "/bonusIndicator" + std::to_string(face) + ".png";
            const std::string laid = dir.file("face.png");
            testsupport::runCommand("convert " + quote(picture) + " -background " + quote(background) +
                                    " -flatten -resize " + size + "! -shave 3x3 " + quote(laid));
            std::string out;
            testsupport::runCommand("compare -metric RMSE " + quote(inner) + " " + quote(laid) + " null: 2>&1", &out);
            const double distance = rmseOf(out);
            if (distance < bestDistance) {
                next = bestDistance;
                bestDistance = distance;
                best = face;
            } else {
                next = std::min(next, distance);
            }
        }
        margin = next - bestDistance;
        return best;
    }
    // The roll's words come and go; then the face they name stands beside the hand.
    void expectTheRolledDieBesideTheHand()
    {
        std::optional<int> rolled;
        ASSERT_TRUE(testsupport::waitFor([&] { return (rolled = wordsOfTheDie()).has_value(); }, 60s))
            << "no roll of the Berserk die was shown";
        ASSERT_TRUE(quiet()) << "the screen never came to rest";
        Rect die, hand;
        ASSERT_TRUE(app->find("bonusIndicator", die)) << "no die beside the hand after a roll of " << *rolled;
        ASSERT_TRUE(app->find("handTokens_DwarfToken", hand));
        EXPECT_LT(die.x + die.w, hand.x) << "the die is not beside the Dwarves' chip";
        EXPECT_LT(std::abs(die.y + die.h / 2 - hand.y), die.h) << "the die is not beside the Dwarves' chip";
        double margin = 0;
        EXPECT_EQ(faceShown(app->shoot("die.png", die), margin), *rolled);
        EXPECT_GT(margin, 0.03) << "no face stands out";
        // The conquests over, the die is back to none: no die stands there.
        finishStep("End conquests");
        ASSERT_TRUE(quiet());
        EXPECT_TRUE(app->findAll("bonusIndicator").empty()) << "a die stays once the conquests are over";
    }

    testsupport::TempDir dir;
    std::unique_ptr<Launcher> app;
};

TEST_P(KvScreenDie, TheRolledDieStandsBesideTheHandUntilTheConquestsEnd)
{
    const DieRow& row = GetParam();
    launch(kBerserkGame);
    if (row.roll == DieRoll::AfterThePick && row.resumed) {
        Rect confirm;
        ASSERT_TRUE(app->waitFor("confirmSelectionButton", confirm));
        ASSERT_TRUE(quiet());
        leaveAndResume();
    }
    if (HasFatalFailure())
        return;
    pick();
    if (HasFatalFailure())
        return;
    if (row.roll != DieRoll::AfterThePick) {
        // The roll after the pick is shown first.
        ASSERT_TRUE(quiet());
        if (row.roll == DieRoll::AskedFor) {
            // The next turn offers the roll: the conquests and the turn ended at once.
            finishStep("End conquests");
            if (!HasFatalFailure())
                finishStep("End turn");
            if (!HasFatalFailure()) {
                ASSERT_TRUE(stepOffered("Roll die")) << "the next turn does not offer the roll";
            }
        }
        if (row.resumed && !HasFatalFailure())
            leaveAndResume();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(quiet());
        if (row.roll == DieRoll::AfterAConquest)
            conquer();
        else
            finishStep("Roll die");
    }
    if (HasFatalFailure())
        return;
    expectTheRolledDieBesideTheHand();
}

std::vector<DieRow> everyDieRow()
{
    std::vector<DieRow> rows;
    const std::pair<const char*, DieRoll> rolls[] = {{"AfterThePick", DieRoll::AfterThePick},
                                                     {"AfterAConquest", DieRoll::AfterAConquest},
                                                     {"RollDie", DieRoll::AskedFor}};
    for (const auto& [name, roll] : rolls)
        for (bool resumed : {false, true})
            rows.push_back({std::string(name) + (resumed ? "_Resumed" : "_Live"), roll, resumed});
    return rows;
}

std::vector<DieRow> defaultDieRows()
{
    return {{"AfterAConquest_Live", DieRoll::AfterAConquest, false},
            {"AfterAConquest_Resumed", DieRoll::AfterAConquest, true}};
}

INSTANTIATE_TEST_SUITE_P(Rolls, KvScreenDie,
                         ::testing::ValuesIn(testsupport::fullLength() ? everyDieRow() : defaultDieRows()),
                         [](const ::testing::TestParamInfo<DieRow>& info) { return info.param.name; });

} // namespace
