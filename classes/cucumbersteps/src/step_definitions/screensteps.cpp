// Steps that move between screens, check what they show, press, select and
// switch controls, wait, and store display options.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/ScreenContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"
#include "kvingame/core/GameScreen.h"

#include "groundfloor/GXScreen.h"

#include "gx/GXLabelTTF.h"

#include "VRN/Version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace CucumberSteps {

// These steps run on the step thread and reach the scene only through short pieces of work handed
// to the main thread. A node travels between those pieces as a NodeRef that is resolved again in
// each one, and a check that fails there ends the step. What a scenario has to remember, such as
// the current screen, the resolutions and the output names, lives in ScenarioScope objects shared
// by its steps. Steps that start something on screen wait a frame or a transition before they
// return, so that the next step meets the result.
void linkScreenSteps() {}

namespace {

using namespace std::chrono_literals;
using cucumber::ScenarioScope;
using cucumber::internal::StepClock;
using ScreenSteps::Context;

// Hands GXScreen::back of the running game screen to the main thread; false when no game screen runs.
// Game screens are known by their class: their names are those of their layouts.
bool backFromGameScreen()
{
    // The cast and the taking of the reference happen in one main-thread call, so the scene cannot
    // change between them. With no running scene the cast gives null too, and the answer is false.
    return MainThread::call([] {
        auto* screen = dynamic_cast<kvapp::GameScreen*>(StepContext::runningScene());
        if (!screen)
            return false;
        // The counted pointer keeps the screen alive until the posted work has run, even if the
        // scene is replaced meanwhile.
        gx::GXObjectPtr<kvapp::GameScreen> held(screen);
        // Posted rather than run in place, so the step thread gets its answer without waiting for
        // back() and can go on to press the button of the question.
        MainThread::post([held] { held->back(); });
        return true;
    });
}

// Builds the text the version label must show. Version 1.2.3 with build 45 and commit abc gives
// "1.2.3-45-abc"; an empty build number or commit drops out together with its dash.
std::string expectedVersion()
{
    std::string version = VRN::getApplicationVersion().toString();
    if (!VRN::getBuildNumber().empty())
        version += "-" + VRN::getBuildNumber();
    if (!VRN::getCommitId().empty())
        version += "-" + VRN::getCommitId();
    return version;
}

// Reads the leading integer of a table cell, so "1920" gives 1920 and "1920px" does as well. Text
// without a leading number, an empty cell or a number too large for int throws and fails the step.
// The classic locale keeps the machine's own digit grouping out of it.
int tableNumber(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int value = 0;
    if (!(in >> value))
        throw std::invalid_argument("Cannot convert parameter");
    return value;
}

// A column the table lacks throws instead of yielding an empty text. The reference points into the
// row and is good only as long as the row is.
const std::string& cell(const cucumber::internal::Table::Row& row, const std::string& column)
{
    const auto it = row.find(column);
    if (it == row.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

// Modes in use here are 0 for small, 1 for regular and 2 for big. The call returns once the main
// thread has stored the value.
void setDisplayMode(int mode)
{
    MainThread::run([mode] { VRN::ApplicationBaseSettings::sharedSettings()->setDisplayMode(mode); });
}

void setPortraitMode(bool enabled)
{
    MainThread::run(
        [enabled] { VRN::ApplicationBaseSettings::sharedSettings()->setBoolForKey("portraitModeEnabled", enabled); });
}

// Finds the node, waits until it shows (or not) on screen, then checks its own visible flag.
void checkVisibility(const std::string& name, bool visible)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        KV_EXPECT_TRUE(node != NULL);
    });
    if (visible)
        StepContext::waitUntilVisible(ref, StepContext::kNamedTimeoutMs);
    else
        StepContext::waitUntilNotVisible(ref, StepContext::kNamedTimeoutMs);
    // Resolved afresh, since the node may have gone during the wait. Hidden therefore means
    // present with its own flag off: a node that no longer exists fails both forms of the step.
    MainThread::run([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        KV_EXPECT_TRUE(node != NULL);
        if (visible) {
            KV_EXPECT_TRUE(node->isVisible());
        } else {
            KV_EXPECT_FALSE(node->isVisible());
        }
    });
}

} // namespace

KV_CUKE_STEP(ScreenSteps1, "^I reset the settings$")
{
    // The reset needs a GXEnhancedApplication; with another kind of application, or none, nothing
    // is reset and the step still passes.
    MainThread::run([] {
        if (auto* app = dynamic_cast<gx::GXEnhancedApplication*>(gx::GXApplication::sharedApplication()))
            app->resetSettings();
    });
}

KV_CUKE_STEP(ScreenSteps2, "^I am on the (?:screen )*(.*)$")
{
    const std::string wanted = getInvokeArg<std::string>();
    ScenarioScope<Context> context;
    const auto deadline = std::chrono::steady_clock::now() + MainThread::stepLimit();
    // The comma operator refreshes the current screen before every comparison, the first included.
    // The deadline is looked at only after a mismatch, so a screen that arrives at the last poll
    // still passes.
    while (context->updateCurrentScreen(), context->currentScreenName != wanted) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("gave up after " + std::to_string(MainThread::stepLimit().count() / 1000) +
                                     " s waiting for the screen " + wanted + "; the running screen is " +
                                     (context->currentScreenName.empty() ? "none" : context->currentScreenName));
        StepClock::sleepFor(100ms);
    }
}

// From wherever the program is: a game screen is left through its question,
// any other screen by its back button, and a screen still on its way (the
// start, a transition) is waited for.
KV_CUKE_STEP(ScreenSteps3, "^I go back to the MainScreen$")
{
    ScenarioScope<Context> context;
    const auto deadline = std::chrono::steady_clock::now() + MainThread::stepLimit();
    // The name is read anew on each turn, so several screens can be left one after another under
    // one deadline. When the MainScreen already runs, no button is pressed.
    for (std::string name;
         (name = MainThread::call([] { return StepContext::runningScreenName(); })) != "MainScreen";) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("gave up going back to the MainScreen from " +
                                     (name.empty() ? std::string("no screen") : name));
        // An empty name means that no screen runs yet; there is nothing to press, so the loop
        // polls again.
        if (name.empty()) {
            StepClock::sleepFor(100ms);
            continue;
        }
        // For a game screen back() has been handed over by now, and "rightButton" answers the
        // question it brings up. Other screens have their "backButton" pressed directly.
        const bool game = backFromGameScreen();
        StepContext::pressButtonNamed(game ? "rightButton" : "backButton");
        // The start is awaited first: asking for completion straight after the press could be
        // satisfied before the transition had begun, and the loop would then read the old screen's
        // name.
        context->waitUntilScreenTransitionBegins();
        context->waitUntilScreenTransitionIsComplete();
    }
}

KV_CUKE_STEP(ScreenSteps4, "^(?:I |[A-E]Player )*waits? until screen transition is complete$")
{
    ScenarioScope<Context> context;
    context->waitUntilScreenTransitionBegins();
    context->waitUntilScreenTransitionIsComplete();
}

KV_CUKE_STEP(ScreenSteps5, "^(?:the )*(.*) is visible$") { checkVisibility(getInvokeArg<std::string>(), true); }

KV_CUKE_STEP(ScreenSteps6, "^(?:the )*(.*) is hidden$") { checkVisibility(getInvokeArg<std::string>(), false); }

KV_CUKE_STEP(ScreenSteps7, "^the version number is correct$")
{
    const NodeRef ref = StepContext::waitForNodeByName("versionLabel", StepContext::kNamedTimeoutMs);
    const std::string version = expectedVersion();
    MainThread::run([&] {
        // Null when the node is gone and also when it is not a GXLabelTTF. The failed check
        // throws, so the lines below it are not reached with a null label.
        auto* label = dynamic_cast<gx::GXLabelTTF*>(StepContext::resolve(ref));
        EXPECT_THAT(label, ::testing::NotNull());
        EXPECT_STREQ(version.c_str(), label->getString());
        KV_EXPECT_TRUE(label->isVisible());
    });
}

KV_CUKE_STEP(ScreenSteps8, "^the message dialog box pops up$")
{
    // Each part is awaited until its actions have ended, so visibility is judged on the settled
    // dialog and not halfway through its animation.
    for (const char* name : {"backMenuRoot", "titleLabel", "messageLabel"}) {
        const NodeRef ref = StepContext::waitUntilNoRunningActions(name);
        MainThread::run([&] {
            gx::GXNode* node = StepContext::resolve(ref);
            EXPECT_THAT(node, ::testing::NotNull()) << name;
            EXPECT_THAT(node->isVisible(), ::testing::Eq(true));
        });
    }
}

KV_CUKE_STEP(ScreenSteps9, "^(?:I|[A-E]Player) press(?:es)? (?:the )*([0-9a-zA-Z_]*)$")
{
    StepContext::pressButtonNamed(getInvokeArg<std::string>());
    StepContext::waitOneFrame();
}

KV_CUKE_STEP(ScreenSteps10, "^(?:I|[A-E]Player) selects? the cell ([0-9]+) of (?:the )*([0-9a-zA-Z_]*)$")
{
    // Taken in a statement of its own: arguments are handed out in group order, and C++ does not
    // fix the order in which the arguments of one call are evaluated.
    const int number = getInvokeArg<int>();
    StepContext::selectTableViewCellNamed(number, getInvokeArg<std::string>());
    StepContext::waitOneFrame();
}

KV_CUKE_STEP(ScreenSteps11, "^(?:I|[A-E]Player) switch(?:es)? (?:the )*([0-9a-zA-Z_]*) (on|off)$")
{
    // The name is the first group and has to be read before "on" or "off", hence the separate
    // statement.
    const std::string name = getInvokeArg<std::string>();
    StepContext::setSwitchNamed(name, getInvokeArg<std::string>() == "on");
    StepContext::waitOneFrame();
}

// The pattern has no end anchor, so further words after "frames" are accepted.
KV_CUKE_STEP(ScreenSteps12, "^(?:I|[A-E]Player) waits? ([0-9]+) frames?")
{
    StepContext::waitFrames(getInvokeArg<unsigned int>());
}

KV_CUKE_STEP(ScreenSteps13, "^(?:I|[A-E]Player) waits? ([0-9]+) seconds?$")
{
    StepClock::sleepFor(std::chrono::seconds(getInvokeArg<unsigned int>()));
}

KV_CUKE_STEP(ScreenSteps14, "^(?:I|[A-E]Player) waits? ([0-9]+) milliseconds?$")
{
    StepClock::sleepFor(std::chrono::milliseconds(getInvokeArg<unsigned int>()));
}

KV_CUKE_STEP(ScreenSteps15, "^(?:I|[A-E]Player) waits? for the (.+) animations$")
{
    const std::string name = getInvokeArg<std::string>();
    // Ten frames give the animation time to start; without them a node that has not begun to move
    // would count as finished.
    StepContext::waitFrames(10);
    StepContext::waitUntilNoRunningActions(name);
}

KV_CUKE_STEP(ScreenSteps16, "^(?:I|[A-E]Player) waits? for the (.+) animation of (.+)$")
{
    // The sentence names the timeline first and the node second, while waitForAnimation takes them
    // the other way round.
    const std::string timeline = getInvokeArg<std::string>();
    const std::string name = getInvokeArg<std::string>();
    StepContext::waitFrames(10);
    StepContext::waitForAnimation(name, timeline);
}

KV_CUKE_STEP(ScreenSteps17, "^the screen resolutions")
{
    ScenarioScope<ScreenSteps::ScreenResolutions> context;
    // A name that comes twice keeps its last row. A missing column or an unreadable number ends
    // the step, with the rows before it already stored.
    for (const auto& row : getArgTable().hashes())
        context->resolutions[cell(row, "name")] = {tableNumber(cell(row, "width")), tableNumber(cell(row, "height"))};
}

KV_CUKE_STEP(ScreenSteps18, "^I enable the portrait mode$") { setPortraitMode(true); }

KV_CUKE_STEP(ScreenSteps19, "^I disable the portrait mode$") { setPortraitMode(false); }

KV_CUKE_STEP(ScreenSteps20, "^I enable the small display$") { setDisplayMode(0); }

KV_CUKE_STEP(ScreenSteps21, "^I enable the regular display$") { setDisplayMode(1); }

KV_CUKE_STEP(ScreenSteps22, "^I enable the big display$") { setDisplayMode(2); }

KV_CUKE_STEP(ScreenSteps23, "^the output directory is (.+)$")
{
    // Kept in the scenario's shared Context, where later steps of the same scenario can read it.
    ScenarioScope<Context>()->outputDirectory = getInvokeArg<std::string>();
}

KV_CUKE_STEP(ScreenSteps24, "^the output prefix is (.+)$")
{
    ScenarioScope<Context>()->outputPrefix = getInvokeArg<std::string>();
}

} // namespace CucumberSteps
