#pragma once
// What the steps share to find controls by their layout names, press,
// select and switch them, and wait for frames, visibility, actions,
// animations and screen changes; the base of the scenario contexts.
//
// Contract:
// - Names are layout names (assigned names), compared exactly; searches go
//   depth first in child order below the root (the running scene when none
//   is given), and do not look inside a node that matched.
// - NodeRef only refers to a node: it is made and followed on the main
//   thread (resolve), never dereferenced on the step thread, and follows to
//   null once the node is gone.
// - The find* operations are main-thread code; every other operation is
//   called from the step thread and does its reads and actions on the main
//   thread (MainThread). Failed checks are googletest checks (thrown).
// - A wait with a time-out T (milliseconds) tests at most T / 10 times,
//   sleeping 10 ms after each failed test, for no longer than T (each test
//   runs on the main thread); a named look-up searches once more at the end
//   (null when nothing is found). Frames and animations are looked at
//   every 10 ms; waitUntilNoRunningActions searches again at once while the
//   node runs actions. Waits without a time-out of their own end after the
//   step limit, failing.
// - waitUntilScreenTransitionIsComplete sleeps 1 s, then again while a
//   scene waits to replace the running one (50 sleeps at most); it then
//   takes the running screen's name when that changed, else it logs
//   "waitUntilScreenTransitionIsComplete : screen did NOT switch". It never
//   fails.
// - A press waits (up to a minute) until its control is shown and enabled,
//   as a player waits for a grey button, and fails on one still disabled:
//   a press sent to it would be dropped without a word.
// - waitFrames holds the running scene at full frame rate while it waits,
//   so frames come even on a still screen.
#include "gx/GXNode.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace gx {
class GXScene;
namespace extension {
class GXControl;
class GXTableView;
class GXPopupRadioButtonGroup;
} // namespace extension
} // namespace gx

namespace CucumberSteps {

using NodeRef = gx::GXNode::WeakSentinel;

class StepContext {
public:
    StepContext();
    virtual ~StepContext() = default;

    // Main thread.
    static gx::GXNode* findNthNodeByName(const std::string& name, gx::GXNode* root, int& counter);
    static gx::GXNode* findNodeByName(const std::string& name, gx::GXNode* root = nullptr);
    static gx::extension::GXControl* findFirstButton(gx::GXNode* root);
    static gx::extension::GXTableView* findFirstTableView(gx::GXNode* root);
    static gx::extension::GXPopupRadioButtonGroup* findFirstPopupRadioButtonGroup(gx::GXNode* root);
    static gx::GXNode* resolve(const NodeRef& ref);
    static NodeRef refOf(gx::GXNode* node);
    static gx::GXScene* runningScene();
    // The running scene's screen name; empty when no screen runs.
    static std::string runningScreenName();

    // Step thread.
    static NodeRef waitForNodeByName(const std::string& name, long long timeoutMs, const NodeRef& root = {});
    static void waitUntil(const NodeRef& node, long long timeoutMs, const std::function<bool(gx::GXNode*)>& predicate);
    static void waitUntilVisible(const NodeRef& node, long long timeoutMs);
    static void waitUntilNotVisible(const NodeRef& node, long long timeoutMs);
    static void waitFrames(unsigned int frames);
    static void waitOneFrame() { waitFrames(1); }
    static void pressButton(const NodeRef& control);
    static void pressButtonNamed(const std::string& name);
    static void selectTableViewCell(int number, const NodeRef& tableView);
    static void selectTableViewCellNamed(int number, const std::string& name);
    static void setSwitchNamed(const std::string& name, bool on);
    static NodeRef waitUntilNoRunningActions(const std::string& name);
    static void waitForAnimation(const std::string& nodeName, const std::string& sequenceName);
    void waitUntilScreenTransitionIsComplete();
    // On the main thread: a scene waits to replace the running one.
    static bool sceneIsWaitingToRun();

    static constexpr long long kNamedTimeoutMs = 10000;
    static constexpr long long kPressableTimeoutMs = 60000;
    static constexpr std::chrono::milliseconds kPollInterval{10};
    static constexpr std::chrono::seconds kTransitionSleep{1};
    static constexpr int kTransitionSleeps = 50;

protected:
    // Hands an action to the main thread, waits for it, then for 3 frames.
    static void handOver(const std::function<void()>& action);

    std::string _screenName;
};

} // namespace CucumberSteps
