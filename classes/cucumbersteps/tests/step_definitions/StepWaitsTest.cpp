// How the steps wait: at which interval each wait polls, how often, and
// which line it logs. The step runs on a thread of its own whose sleeps are
// recorded and pass at once; this thread runs the work the step hands to the
// main thread, and draws a frame only when the step's sleep asks for one, so
// a scene set to replace the running one waits exactly as many sleeps as a
// case says. One test runs the transition waits with their real sleeps.
#include "GroundfloorTestSupport.h"
#include "StepDriving.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/CukeEngine.h"
#include "cucumbersteps/kit/ScenarioScope.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/step_definitions/ScreenContext.h"
#include "cucumbersteps/step_definitions/StepContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "groundfloor/GXScreen.h"

#include "gx/GXActionInterval.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace std::chrono_literals;
using cucumber::internal::InvokeResult;
using cucumber::internal::StepClock;
using CucumberSteps::MainThread;
using CucumberSteps::NodeRef;
using CucumberSteps::StepContext;

const std::string kStillNull = "waitUntilScreenTransitionBegins : isSwitchingScenes is still NULL";
const std::string kNotTrue = "waitUntilScreenTransitionBegins : isSwitchingScenes is not true";
const std::string kDidNotSwitch = "waitUntilScreenTransitionIsComplete : screen did NOT switch";

// A screen without a layout.
struct NamedScreen : gx::GXScreen {
    explicit NamedScreen(const std::string& name) : gx::GXScreen(name) { gx::GXScene::init(); }
    void _performBack(const std::error_code&) override {}
};

gx::GXObjectPtr<gx::GXScene> screenNamed(const std::string& name)
{
    return gx::GXObjectPtr<gx::GXScene>::adopt(new NamedScreen(name));
}

// The base context, with the screen name it keeps.
struct SeenContext : StepContext {
    const std::string& screenName() const { return _screenName; }
};

class StepWaits : public cucumbertest::StepWindowTest {
protected:
    void SetUp() override
    {
        StepWindowTest::SetUp();
        first = screenNamed("FirstScreen");
        second = screenNamed("SecondScreen");
        director->runWithScene(first.get());
        view->show();
        pump(2);
    }
    // Back to the first screen with nothing waiting to replace it, and no scenario context.
    void restart()
    {
        cucumber::ContextManager::purgeContexts();
        if (director->isSwitchingScenes())
            pump(2);
        if (director->getRunningScene() != first.get()) {
            director->replaceScene(first.get());
            pump(2);
        }
    }

    // Runs `wait` as a step would, its sleeps recorded in milliseconds; after the i-th
    // sleep (from 1) `afterSleep(i)` runs on the step thread.
    std::vector<long long> recordSleeps(const std::function<void()>& wait,
                                        const std::function<void(int)>& afterSleep = {})
    {
        std::vector<long long> sleeps;
        auto step = std::async(std::launch::async, [&] {
            StepClock::SleeperForThisThread recorder([&](std::chrono::milliseconds slept) {
                sleeps.push_back(slept.count());
                if (afterSleep)
                    afterSleep(static_cast<int>(sleeps.size()));
            });
            wait();
        });
        serveUntilReady(step);
        step.get();
        return sleeps;
    }

    // Main-thread work, and a frame whenever the step asks for one, until the step ends (at most 2 minutes).
    void serveUntilReady(std::future<void>& step)
    {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (step.wait_for(0ms) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > deadline && !StepClock::interrupted()) {
                ADD_FAILURE() << "the step went on for 2 minutes";
                StepClock::interrupt();
            }
            if (frameWanted || framesAlways) {
                pump(1);
                frameWanted = false;
            } else {
                gx::GXOperationPool::instance()->drain();
                std::this_thread::sleep_for(1ms);
            }
        }
    }

    // Step thread: one frame, drawn by the main thread.
    void frame()
    {
        frameWanted = true;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (frameWanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    // Step thread: the step text invoked as the runner would; "passed" or the failure.
    std::string invoke(const std::string& text)
    {
        const InvokeResult result = cucumbertest::invokeText(engine, text);
        return result.isSuccess() ? "passed" : "failed: " + result.description();
    }

    static std::string outcome(const NodeRef& node) { return node ? "found" : "null"; }

    cucumber::internal::CukeEngine engine;
    gx::GXObjectPtr<gx::GXScene> first;
    gx::GXObjectPtr<gx::GXScene> second;
    std::atomic<bool> frameWanted{false};
    bool framesAlways = false;
};

TEST_F(StepWaits, TransitionWaitsSleepInWholeSecondsAndLogTheirLines)
{
    using Wait = std::function<std::string()>;
    const Wait begins = [] {
        CucumberSteps::ScreenSteps::Context context;
        context.waitUntilScreenTransitionBegins();
        return context.currentScreenName;
    };
    const Wait complete = [] {
        CucumberSteps::ScreenSteps::Context context;
        context.waitUntilScreenTransitionIsComplete();
        return context.currentScreenName;
    };
    const Wait base = [] {
        SeenContext context;
        context.waitUntilScreenTransitionIsComplete();
        return context.screenName();
    };
    const Wait step = [this] { return invoke("I wait until screen transition is complete"); };
    constexpr int kNone = 0, kNever = -1;
    struct Case {
        std::string what;
        Wait wait;
        int waitingFor; // sleeps after which the waiting scene runs; kNone: none waits; kNever: it never runs
        int sleeps;     // of 1 s each
        int stillNull, notTrue, didNotSwitch;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"the screen steps' begin, nothing waiting", begins, kNone, 1, 1, 0, 0, "FirstScreen"},
        {"the screen steps' begin, a scene waiting", begins, kNever, 0, 0, 0, 0, "FirstScreen"},
        {"the screen steps' end, nothing waiting", complete, kNone, 1, 0, 1, 1, "FirstScreen"},
        {"the screen steps' end, a scene waiting 3 s", complete, 3, 3, 0, 3, 0, "SecondScreen"},
        {"the screen steps' end, a scene never running", complete, kNever, 60, 0, 60, 1, "FirstScreen"},
        {"the transition step, nothing waiting", step, kNone, 2, 1, 1, 1, "passed"},
        {"the transition step, a scene waiting 2 s", step, 2, 2, 0, 2, 0, "passed"},
        {"the context's end, nothing waiting", base, kNone, 1, 0, 0, 1, "FirstScreen"},
        {"the context's end, a scene waiting 2 s", base, 2, 2, 0, 0, 0, "SecondScreen"},
        {"the context's end, a scene never running", base, kNever, 50, 0, 0, 1, "FirstScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        if (c.waitingFor != kNone)
            director->replaceScene(second.get());
        testsupport::LogCapture logs;
        std::string result;
        const std::vector<long long> sleeps = recordSleeps([&] { result = c.wait(); },
                                                           [&](int sleep) {
                                                               if (sleep == c.waitingFor)
                                                                   frame();
                                                           });
        EXPECT_EQ(sleeps, std::vector<long long>(static_cast<std::size_t>(c.sleeps), 1000));
        EXPECT_EQ(logs.count(kStillNull), c.stillNull);
        EXPECT_EQ(logs.count(kNotTrue), c.notTrue);
        EXPECT_EQ(logs.count(kDidNotSwitch), c.didNotSwitch);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(StepWaits, SearchesTestsAndFramesPollEvery10MsAndTheScreenStepEvery100Ms)
{
    gx::GXNode* present = gx::GXNode::create();
    present->setAssignedName("presentNode");
    first->addChild(present);
    const auto button = [this](const std::string& name) {
        cucumbertest::CountingButton* made = cucumbertest::CountingButton::create();
        made->setAssignedName(name);
        made->setContentSize(gx::GXSize(80, 40));
        first->addChild(made);
        return made;
    };
    cucumbertest::CountingButton* late = button("lateButton");
    cucumbertest::CountingButton* hidden = button("hiddenButton");
    hidden->setVisible(false);
    cucumbertest::CountingButton* stuck = button("stuckButton");
    stuck->setEnabled(false);
    pump(2);
    // A press's outcome: passed or the check that failed it, and the presses the button heard.
    const auto press = [this](cucumbertest::CountingButton* pressed, const std::string& name) {
        std::string result = invoke("I press " + name);
        for (const char* check : {"button->isVisibleOnScreen()", "the button stayed disabled"})
            if (result.find(check) != std::string::npos)
                result = std::string("failed on ") + check;
        return result + ", " + std::to_string(MainThread::call([pressed] { return pressed->presses; })) + " press";
    };
    const NodeRef presentRef = StepContext::refOf(present);
    int tests = 0;
    const auto testedUntil = [&tests](int holdsAt) {
        return [&tests, holdsAt](gx::GXNode*) { return ++tests >= holdsAt; };
    };
    using Wait = std::function<std::string()>;
    using AfterSleep = std::function<void(int)>;
    const AfterSleep noFrames = [](int) {};
    const AfterSleep framePerSleep = [this](int) { frame(); };
    struct Case {
        std::string what;
        Wait wait;
        AfterSleep afterSleep;
        int sleeps;
        long long interval;
        std::string result;
        std::string failure = {}; // the one check that fails the step, in googletest's report
    };
    const std::vector<Case> cases = {
        {"a name not found within 50 ms", [] { return outcome(StepContext::waitForNodeByName("absentNode", 50)); },
         noFrames, 5, 10, "null"},
        {"a time-out below 10 ms searches once",
         [] { return outcome(StepContext::waitForNodeByName("presentNode", 9)); }, noFrames, 0, 10, "found"},
        {"a name that appears after the 3rd poll",
         [] { return outcome(StepContext::waitForNodeByName("addedNode", 10000)); },
         [this](int sleep) {
             if (sleep == 3)
                 MainThread::run([this] {
                     gx::GXNode* added = gx::GXNode::create();
                     added->setAssignedName("addedNode");
                     first->addChild(added);
                 });
         },
         3, 10, "found"},
        {"a test that holds at its 4th look",
         [&] {
             tests = 0;
             StepContext::waitUntil(presentRef, 10000, testedUntil(4));
             return std::to_string(tests) + " tests";
         },
         noFrames, 3, 10, "4 tests"},
        {"a test that never holds within 50 ms",
         [&] {
             tests = 0;
             StepContext::waitUntil(presentRef, 50, testedUntil(1000));
             return std::to_string(tests) + " tests";
         },
         noFrames, 5, 10, "5 tests"},
        {"3 frames",
         [] {
             const auto frames = [] { return gx::GXDirector::sharedDirector()->getTotalFrames(); };
             const unsigned int before = MainThread::call(frames);
             StepContext::waitFrames(3);
             return std::to_string(MainThread::call(frames) - before) + " frames";
         },
         framePerSleep, 3, 10, "3 frames"},
        {"a press of a button enabled after the 2nd poll: 2 polls, then 3 frames and 1 frame",
         [late, press] {
             MainThread::run([late] { late->setEnabled(false); });
             return press(late, "lateButton");
         },
         [this, late](int sleep) {
             if (sleep == 2)
                 MainThread::run([late] { late->setEnabled(true); });
             frame();
         },
         6, 10, "passed, 1 press"},
        {"a press of a button never shown fails once a search's 10 s have passed",
         [hidden, press] { return press(hidden, "hiddenButton"); }, noFrames, 1000, 10,
         "failed on button->isVisibleOnScreen(), 0 press", "button->isVisibleOnScreen()"},
        {"a press of a button shown but never enabled waits for it a minute, then fails",
         [stuck, press] { return press(stuck, "stuckButton"); }, noFrames, 6000, 10,
         "failed on the button stayed disabled, 0 press", "the button stayed disabled"},
        {"the screen step, for a screen that runs after the 2nd poll",
         [this] {
             MainThread::run([this] { director->replaceScene(second.get()); });
             return invoke("I am on the SecondScreen");
         },
         [this](int sleep) {
             if (sleep == 2)
                 frame();
         },
         2, 100, "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        std::string result;
        std::vector<long long> sleeps;
        const auto run = [&] {
            sleeps = recordSleeps([&] { result = c.wait(); }, [&](int sleep) { c.afterSleep(sleep); });
        };
        if (c.failure.empty())
            run();
        else
            EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(run(), c.failure);
        EXPECT_EQ(sleeps, std::vector<long long>(static_cast<std::size_t>(c.sleeps), c.interval))
            << sleeps.size() << " sleeps";
        EXPECT_EQ(result, c.result);
    }
}

// Going back to the main screen passes only once a screen runs: while a
// scene that is no screen runs (the start, a transition) it looks again
// every 100 ms.
TEST_F(StepWaits, GoingBackToTheMainScreenWaitsWhileNoScreenRuns)
{
    gx::GXObjectPtr<gx::GXScene> plain(gx::GXScene::create());
    director->replaceScene(plain.get());
    pump(2);
    gx::GXObjectPtr<gx::GXScene> mainScreen = screenNamed("MainScreen");
    std::string result;
    const std::vector<long long> sleeps =
        recordSleeps([&] { result = invoke("I go back to the MainScreen"); },
                     [&](int sleep) {
                         if (sleep == 3)
                             MainThread::run([&] { director->replaceScene(mainScreen.get()); });
                         frame();
                     });
    EXPECT_EQ(result, "passed");
    EXPECT_EQ(sleeps, (std::vector<long long>{100, 100, 100}));
    EXPECT_EQ(director->getRunningScene(), mainScreen.get());
}

// While the node runs actions its name is searched again at once, with no
// sleep between the looks.
TEST_F(StepWaits, TheActionsWaitSearchesAgainWithoutAPause)
{
    gx::GXNode* moving = gx::GXNode::create();
    moving->setAssignedName("movingNode");
    first->addChild(moving);
    moving->runAction(gx::GXDelayTime::create(0.3f));
    pump(1);
    ASSERT_GT(moving->numberOfRunningActions(), 0u);
    framesAlways = true;
    NodeRef found;
    const std::vector<long long> sleeps =
        recordSleeps([&] { found = StepContext::waitUntilNoRunningActions("movingNode"); });
    EXPECT_EQ(StepContext::resolve(found), moving);
    EXPECT_EQ(moving->numberOfRunningActions(), 0u);
    EXPECT_EQ(sleeps, std::vector<long long>{});
}

// With its real sleeps: the transition step with no transition under way
// takes a second in each of its two waits while the frames go on.
TEST_F(StepWaits, TheTransitionStepWithNothingWaitingTakesAtLeastTwoRealSeconds)
{
    testsupport::LogCapture logs;
    const auto start = std::chrono::steady_clock::now();
    auto step = std::async(std::launch::async, [&] { return invoke("I wait until screen transition is complete"); });
    ASSERT_TRUE(pumpUntil([&] { return step.wait_for(0ms) == std::future_status::ready; }, 120s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), 2000) << "milliseconds";
    EXPECT_EQ(step.get(), "passed");
    EXPECT_EQ(logs.count(kStillNull), 1);
    EXPECT_EQ(logs.count(kNotTrue), 1);
    EXPECT_EQ(logs.count(kDidNotSwitch), 1);
}

} // namespace
