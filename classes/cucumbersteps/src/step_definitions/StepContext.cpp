/*
 * Finds nodes in the running scene, waits for them to appear, show or come to rest, and works the
 * controls among them for the steps. NodeRefs are held between calls and turned into node pointers
 * only inside calls on the main thread. Searches walk the node tree; waits poll up to a limit. The
 * timed waits for nodes do not report a timeout, so the actions check the control again before
 * touching it, then let frames pass through handOver.
 */
#include "cucumbersteps/step_definitions/StepContext.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/StepClock.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/GXScreen.h"
#include "gxext/layout/GXBAnimationManager.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXControlSwitch.h"
#include "gxext/controls/GXGenericButton.h"
#include "gxext/scroll/GXTableView.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXScene.h"

#include "VRN/Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace CucumberSteps {

namespace {

using namespace std::chrono_literals;
using cucumber::internal::StepClock;
using gx::extension::GXControl;

// Searches depth first: a child is tested before its own children, and its whole subtree before
// its next sibling. The root itself is not tested.
template <class T>
T* firstOfKind(gx::GXNode* root, const std::function<T*(gx::GXNode*)>& cast)
{
    if (!root || !root->getChildren())
        return nullptr;
    for (gx::GXObject* object : *root->getChildren()) {
        auto* child = static_cast<gx::GXNode*>(object);
        if (T* found = cast(child))
            return found;
        if (T* found = firstOfKind<T>(child, cast))
            return found;
    }
    return nullptr;
}

GXControl* asButton(gx::GXNode* node)
{
    if (dynamic_cast<gx::extension::GXGenericButton*>(node) || dynamic_cast<gx::extension::GXControlButton*>(node))
        return static_cast<GXControl*>(node);
    return nullptr;
}

gx::extension::GXControlSwitch* switchAbove(gx::GXNode* node)
{
    // The climb starts at the parent, so the node passed in is not tested; it is expected to lie
    // inside the switch.
    for (gx::GXNode* up = node ? node->getParent() : nullptr; up; up = up->getParent())
        if (auto* found = dynamic_cast<gx::extension::GXControlSwitch*>(up))
            return found;
    return nullptr;
}

// One poll for each 10 ms: 2000 gives 200, and less than 10 gives 0.
long long pollsOf(long long timeoutMs) { return timeoutMs / 10; }

} // namespace

StepContext::StepContext() : _screenName(MainThread::call([] { return runningScreenName(); })) {}

gx::GXScene* StepContext::runningScene()
{
    return gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getRunningScene() : nullptr;
}

std::string StepContext::runningScreenName()
{
    auto* screen = dynamic_cast<gx::GXScreen*>(runningScene());
    return screen ? screen->getName() : std::string();
}

// A NodeRef is the node's shared sentinel and not the node, so callers have to resolve it again on
// each main-thread call and allow for null.
gx::GXNode* StepContext::resolve(const NodeRef& ref) { return ref ? ref->object : nullptr; }

NodeRef StepContext::refOf(gx::GXNode* node) { return node ? node->sharedSentinel() : NodeRef(); }

// The counter is shared by the whole recursion, so matches count in tree order across branches.
// Nodes under a match are not searched, so a nested node with the same name is not counted.
gx::GXNode* StepContext::findNthNodeByName(const std::string& name, gx::GXNode* root, int& counter)
{
    if (!root || !root->getChildren())
        return nullptr;
    for (gx::GXObject* object : *root->getChildren()) {
        auto* child = static_cast<gx::GXNode*>(object);
        if (child->getAssignedName() == name) {
            if (--counter == 0)
                return child;
        } else if (gx::GXNode* found = findNthNodeByName(name, child, counter)) {
            return found;
        }
    }
    return nullptr;
}

gx::GXNode* StepContext::findNodeByName(const std::string& name, gx::GXNode* root)
{
    int counter = 1;
    return findNthNodeByName(name, root ? root : runningScene(), counter);
}

GXControl* StepContext::findFirstButton(gx::GXNode* root) { return firstOfKind<GXControl>(root, asButton); }

gx::extension::GXTableView* StepContext::findFirstTableView(gx::GXNode* root)
{
    return firstOfKind<gx::extension::GXTableView>(
        root, [](gx::GXNode* n) { return dynamic_cast<gx::extension::GXTableView*>(n); });
}

gx::extension::GXPopupRadioButtonGroup* StepContext::findFirstPopupRadioButtonGroup(gx::GXNode* root)
{
    return firstOfKind<gx::extension::GXPopupRadioButtonGroup>(
        root, [](gx::GXNode* n) { return dynamic_cast<gx::extension::GXPopupRadioButtonGroup*>(n); });
}

NodeRef StepContext::waitForNodeByName(const std::string& name, long long timeoutMs, const NodeRef& root)
{
    NodeRef found;
    // Whether a root was given is kept apart from whether it still resolves. If it no longer does,
    // the search finds nothing; findNodeByName would take the null as the running scene and could
    // return a node from elsewhere.
    const bool hasRoot = static_cast<bool>(root);
    auto search = [&] {
        gx::GXNode* start = hasRoot ? resolve(root) : runningScene();
        found = refOf(start ? findNodeByName(name, start) : nullptr);
        return static_cast<bool>(found);
    };
    // One more look follows the last poll. A node still not found gives an empty ref and no
    // exception, so the caller has to test it.
    if (!MainThread::pollTimes(search, pollsOf(timeoutMs), kPollInterval))
        MainThread::call(search);
    return found;
}

void StepContext::waitUntil(const NodeRef& node, long long timeoutMs, const std::function<bool(gx::GXNode*)>& predicate)
{
    try {
        MainThread::pollTimes(
            [&] {
                gx::GXNode* n = resolve(node);
                return n && predicate(n);
            },
            pollsOf(timeoutMs), kPollInterval);
    } catch (const std::exception& e) {
        // An interrupted clock has to end the step, so the exception goes on; other failures are
        // only logged, and the caller carries on as after a timeout.
        if (StepClock::interrupted())
            throw;
        BOOST_LOG_TRIVIAL(debug) << "waitUntil failed : " << e.what();
    }
}

void StepContext::waitUntilVisible(const NodeRef& node, long long timeoutMs)
{
    if (node)
        waitUntil(node, timeoutMs, [](gx::GXNode* n) { return n->isVisibleOnScreen(); });
}

void StepContext::waitUntilNotVisible(const NodeRef& node, long long timeoutMs)
{
    if (node)
        waitUntil(node, timeoutMs, [](gx::GXNode* n) { return !n->isVisibleOnScreen(); });
}

void StepContext::waitFrames(unsigned int frames)
{
    if (frames == 0)
        return;
    // The lock is taken, moved to a new scene and dropped on the main thread only.
    struct Hold {
        unsigned int target = 0;
        gx::GXScene* scene = nullptr;
        std::unique_ptr<gx::FullSpeedFPSLock> lock;
    };
    // The hold is shared because the release posted below can run after this function has
    // returned.
    auto hold = std::make_shared<Hold>();
    auto keepFullSpeed = [hold] {
        if (hold->scene != runningScene()) {
            // A new scene gets a new lock. It is made before the assignment drops the old one, so
            // there is no moment without a lock.
            hold->lock = std::make_unique<gx::FullSpeedFPSLock>();
            hold->scene = runningScene();
        }
    };
    MainThread::run([&] {
        // With a total of 100 frames and 3 asked for, the target is 103.
        hold->target = gx::GXDirector::sharedDirector()->getTotalFrames() + frames;
        keepFullSpeed();
    });
    const bool drawn = MainThread::pollUntil(
        [&] {
            keepFullSpeed();
            return gx::GXDirector::sharedDirector()->getTotalFrames() >= hold->target;
        },
        MainThread::stepLimit(), kPollInterval);
    // The release is posted before the throw, so a wait that gave up drops the lock too.
    MainThread::post([hold] { hold->lock.reset(); });
    if (!drawn)
        throw std::runtime_error("gave up waiting for " + std::to_string(frames) + " frames");
}

void StepContext::handOver(const std::function<void()>& action)
{
    MainThread::run(action);
    // Three frames pass before the next step looks at the screen, so the action's effects have
    // time to show.
    waitFrames(3);
}

namespace {
// On the main thread: the control, there and shown; the step fails at once otherwise.
GXControl* shownControl(const NodeRef& control)
{
    auto* button = dynamic_cast<GXControl*>(StepContext::resolve(control));
    EXPECT_THAT(button, ::testing::NotNull());
    KV_EXPECT_TRUE(button->isVisibleOnScreen());
    return button;
}
} // namespace

void StepContext::pressButton(const NodeRef& control)
{
    MainThread::run([&] {
        auto* button = dynamic_cast<GXControl*>(resolve(control));
        EXPECT_THAT(button, ::testing::NotNull());
    });
    waitUntilVisible(control, kNamedTimeoutMs);
    // The wait above returns on a timeout as well, so a control that is still hidden fails here.
    MainThread::run([&] { shownControl(control); });
    // Shown, the screen may still be showing what came before (a game's buttons turn on once it has).
    waitUntil(control, kPressableTimeoutMs, [](gx::GXNode* n) {
        auto* button = dynamic_cast<GXControl*>(n);
        return button && button->isEnabled() && button->isVisibleOnScreen();
    });
    handOver([&] {
        // The control is resolved and checked again because the screen may have changed since the
        // wait ended. The two events follow the order of a real tap.
        GXControl* button = shownControl(control);
        EXPECT_TRUE(button->isEnabled()) << "the button stayed disabled";
        button->sendActions(gx::extension::GXControlEvent::TouchDown);
        button->sendActions(gx::extension::GXControlEvent::TouchUpInside);
    });
}

void StepContext::pressButtonNamed(const std::string& name)
{
    const NodeRef node = waitForNodeByName(name, kNamedTimeoutMs);
    pressButton(MainThread::call([&] {
        gx::GXNode* n = resolve(node);
        // The named node may be the button or a container around it. If the node is missing, both
        // searches give null and pressButton fails on the empty ref.
        return refOf(asButton(n) ? n : findFirstButton(n));
    }));
}

void StepContext::selectTableViewCell(int number, const NodeRef& table)
{
    MainThread::run([&] {
        auto* tableView = dynamic_cast<gx::extension::GXTableView*>(resolve(table));
        EXPECT_THAT(tableView, ::testing::NotNull());
    });
    waitUntilVisible(table, kNamedTimeoutMs);
    handOver([&] {
        auto* tableView = dynamic_cast<gx::extension::GXTableView*>(resolve(table));
        EXPECT_THAT(tableView, ::testing::NotNull());
        KV_EXPECT_TRUE(tableView->isVisibleOnScreen());
        // Steps number the cells from 1 and the table from 0, so 3 touches index 2.
        tableView->touchCellAtIndex(number - 1);
    });
}

void StepContext::selectTableViewCellNamed(int number, const std::string& name)
{
    const NodeRef node = waitForNodeByName(name, kNamedTimeoutMs);
    selectTableViewCell(number, MainThread::call([&] {
                            gx::GXNode* n = resolve(node);
                            if (dynamic_cast<gx::extension::GXTableView*>(n))
                                return refOf(n);
                            return refOf(findFirstTableView(n));
                        }));
}

void StepContext::setSwitchNamed(const std::string& name, bool on)
{
    const NodeRef node = waitForNodeByName(name, kNamedTimeoutMs);
    const NodeRef switchRef = MainThread::call([&]() -> NodeRef {
        gx::extension::GXControlSwitch* found = switchAbove(resolve(node));
        // The ref stays empty when there is no switch above the node or it already stands as
        // wanted, and the step then ends without touching it.
        return found && found->isOn() != on ? refOf(found) : NodeRef();
    });
    if (!switchRef)
        return;
    waitUntilVisible(switchRef, kNamedTimeoutMs);
    handOver([&] {
        auto* switchButton = dynamic_cast<gx::extension::GXControlSwitch*>(resolve(switchRef));
        EXPECT_THAT(switchButton, ::testing::NotNull());
        KV_EXPECT_TRUE(switchButton->isVisibleOnScreen());
        switchButton->setOn(on);
    });
}

NodeRef StepContext::waitUntilNoRunningActions(const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + MainThread::stepLimit();
    for (;;) {
        // The node is looked up by name on each round, so one that has been replaced is found
        // again. A missing node counts as at rest and gives an empty ref.
        const NodeRef node = waitForNodeByName(name, kNamedTimeoutMs);
        const bool running = MainThread::call([&] {
            gx::GXNode* n = resolve(node);
            return n && n->numberOfRunningActions() > 0;
        });
        if (!running)
            return node;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("gave up after " + std::to_string(MainThread::stepLimit().count() / 1000) +
                                     " s waiting for the actions of " + name + " to end");
    }
}

void StepContext::waitForAnimation(const std::string& nodeName, const std::string& sequenceName)
{
    const NodeRef node = waitForNodeByName(nodeName, kNamedTimeoutMs);
    if (!node)
        return;
    MainThread::waitUntil(
        "for the " + sequenceName + " animation of " + nodeName,
        [&] {
            gx::GXNode* n = resolve(node);
            auto* manager = n ? dynamic_cast<gx::extension::GXBAnimationManager*>(n->getUserObject()) : nullptr;
            // A node that is gone or has no animation manager leaves nothing to wait for.
            if (!manager)
                return true;
            const char* running = manager->getRunningSequenceName();
            return running && sequenceName != running;
        },
        kPollInterval);
}

bool StepContext::sceneIsWaitingToRun() { return gx::GXDirector::sharedDirector()->isSwitchingScenes(); }

void StepContext::waitUntilScreenTransitionIsComplete()
{
    // It sleeps before the first question, so a change of scenes that starts shortly after the
    // call is still seen. kTransitionSleeps limits the wait, and a screen that keeps its name is
    // only logged.
    for (int sleeps = 0; sleeps < kTransitionSleeps; ++sleeps) {
        StepClock::sleepFor(kTransitionSleep);
        if (!MainThread::call(sceneIsWaitingToRun))
            break;
    }
    const std::string name = MainThread::call(runningScreenName);
    if (!name.empty() && name != _screenName) {
        _screenName = name;
        return;
    }
    BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionIsComplete : screen did NOT switch";
}

} // namespace CucumberSteps
