/*
 * Drives the director one frame at a time and checks which scene runs, what the scenes are told
 * and in what order, when a frame is drawn and what gets released. Traced scenes write their
 * lifecycle calls to a shared event list, which a test clears once its starting state is reached
 * and compares after its steps. Scene changes and the end of the director are requests that the
 * next frame carries out, so tests look at the state on both sides of a frame. Later tests count
 * drawn frames, content stamps and callback ticks, and use weak sentinels to see whether a node
 * has died.
 */
#include "TestSupport.h"

#include "gx/GXActionInterval.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXScheduler.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXTransition.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace gx;

namespace {
// Points at the running fixture's list and is null outside a test, when record() drops the event.
// This lets scenes die during tear-down without writing to it.
std::vector<std::string>* g_events = nullptr;
void record(const std::string& e)
{
    if (g_events)
        g_events->push_back(e);
}

// The overrides record before they call the base method, so a scene's own event stands ahead of
// whatever the base call sets off.
struct TracedScene : GXScene {
    explicit TracedScene(const std::string& name) : GXScene(name) {}
    // Returns an autoreleased scene. The caller has to hand it to an owner before the next frame
    // drains the pool, or the pointer dangles.
    static TracedScene* make(const std::string& name)
    {
        auto* s = new TracedScene(name);
        s->init();
        s->autorelease();
        return s;
    }
    void onEnter() override
    {
        record(getName() + ".onEnter");
        GXScene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record(getName() + ".didFinish");
        GXScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record(getName() + ".didStart");
        GXScene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record(getName() + ".onExit");
        GXScene::onExit();
    }
    void cleanup() override
    {
        record(getName() + ".cleanup");
        GXScene::cleanup();
    }
    void onExitWillStart() override { record(getName() + ".willStart"); }
    void visit() override
    {
        record(getName() + ".visit");
        GXScene::visit();
    }
};

// Counts the two kinds of callback apart: tick is scheduled as a selector with its own interval,
// update comes from scheduleUpdate.
struct Ticker : GXNode {
    int fired = 0;
    int updates = 0;
    void tick(float) { ++fired; }
    void update(float) override { ++updates; }
};

class DirectorTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_events = &events;
        director = GXDirector::sharedDirector();
        // Scenes are expected to take this size as their content size, so tests compare with 1024
        // x 768.
        director->setWinSizeInPoints(GXSize(1024, 768));
    }
    // Recording stops first, so the purge below leaves no events. Some tests have already purged
    // the director; asking hasSharedInstance avoids creating a new one just to end it, and the
    // member pointer is not used because it may be stale.
    void TearDown() override
    {
        g_events = nullptr;
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        // The tracker is static and captures a test's locals by reference, so it must not stay for
        // the next test.
        GXDirector::setScreenDisplayTracker(nullptr);
        EngineTest::TearDown();
    }
    void frame() { director->mainLoop(); }
    std::vector<std::string> events;
    GXDirector* director = nullptr;
};
} // namespace

// runWithScene only stores the scene: nothing is recorded until the frame, which then enters it,
// finishes the entry and draws it in one go.
TEST_F(DirectorTest, RunWithSceneEntersItDuringTheNextFrame)
{
    TracedScene* a = TracedScene::make("A");
    director->runWithScene(a);
    EXPECT_TRUE(director->isSwitchingScenes());
    EXPECT_TRUE(events.empty());
    frame();
    EXPECT_FALSE(director->isSwitchingScenes());
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(events, std::vector<std::string>({"A.onEnter", "A.didFinish", "A.visit"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(a->getContentSize(), GXSize(1024, 768));
}

// The running scene hears onExitWillStart at once, inside replaceScene. The rest waits for the
// frame, where the old scene leaves and is cleaned up before the new one enters.
TEST_F(DirectorTest, ReplacedSceneRunsInTheNextFrameAndIsTracked)
{
    std::vector<std::pair<std::string, std::string>> tracked;
    GXDirector::setScreenDisplayTracker([&](const std::string& name, const std::map<std::string, std::string>& props) {
        tracked.emplace_back(name, props.at("context"));
    });
    TracedScene* a = TracedScene::make("A");
    director->runWithScene(a);
    frame();
    events.clear();
    TracedScene* b = TracedScene::make("screens/B");
    director->replaceScene(b, GXDirector::kScreenDisplay);
    EXPECT_EQ(events, std::vector<std::string>({"A.willStart"}));
    ASSERT_EQ(tracked.size(), 1u);
    // The tracker receives the last part of the scene's path, so "screens/B" is reported as "B",
    // while getName() keeps the whole path.
    EXPECT_EQ(tracked[0], std::make_pair(std::string("B"), std::string("outgame")));
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(director->sceneStackSize(), 1u);
    EXPECT_EQ(events, std::vector<std::string>({"A.willStart", "A.didStart", "A.onExit", "A.cleanup",
                                                "screens/B.onEnter", "screens/B.didFinish", "screens/B.visit"}));
}

// A covered scene exits but is not cleaned up, because it stays on the stack and must be able to
// enter again. The popped scene does get its cleanup.
TEST_F(DirectorTest, PushAndPopKeepTheCoveredSceneWithoutCleanup)
{
    TracedScene* a = TracedScene::make("A");
    director->runWithScene(a);
    frame();
    TracedScene* b = TracedScene::make("B"); // made after the frame: the frame drains unretained objects
    director->pushScene(b);
    frame();
    EXPECT_EQ(std::count(events.begin(), events.end(), "A.cleanup"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "A.onExit"), 1);
    // Stands for a window resized while A was covered. popScene itself restores the size, before
    // the next frame runs.
    a->setContentSize(GXSize(10, 10));
    director->popScene();
    EXPECT_EQ(a->getContentSize(), GXSize(1024, 768));
    events.clear();
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_NE(std::find(events.begin(), events.end(), "B.cleanup"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "A.onEnter"), events.end());
}

// A repeat count of 2 means the first call plus two more, so three in all, after which the timer
// removes itself.
TEST_F(DirectorTest, TimerThroughTheFrameLoopFiresThreeTimes)
{
    TracedScene* a = TracedScene::make("A");
    auto* ticker = new Ticker();
    a->addChild(ticker);
    // addChild holds the ticker, so dropping the reference from new leaves the scene as its owner.
    ticker->release();
    director->runWithScene(a);
    frame();
    ticker->schedule(gxschedule_selector(Ticker::tick), 1.0f, 2, 0.0f);
    director->getScheduler()->setTimeScale(100.0f); // 10 ms of wall time is one second of timer time
    // 80 turns of at least 2 ms are 160 ms, or 16 seconds of timer time. Only about three are
    // needed, so a timer that failed to stop would go well past three.
    for (int i = 0; i < 80; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    EXPECT_EQ(ticker->fired, 3);
    EXPECT_EQ(director->getScheduler()->timerCount(ticker), 0u);
}

// The instance outlives end() until the next frame. That frame takes the scene out and does not
// draw it, hence no visit among the events.
TEST_F(DirectorTest, EndPurgesOnTheNextFrame)
{
    TracedScene* a = TracedScene::make("A");
    director->runWithScene(a);
    frame();
    events.clear();
    director->end();
    EXPECT_TRUE(GXDirector::hasSharedInstance());
    frame();
    EXPECT_FALSE(GXDirector::hasSharedInstance());
    EXPECT_EQ(events, std::vector<std::string>({"A.didStart", "A.onExit", "A.cleanup"}));
}

// A node that left the scenes while it still moves is held by its action only; the purge lets it go.
TEST_F(DirectorTest, ANodeOutsideTheScenesThatStillMovesGoesWithThePurge)
{
    director->runWithScene(TracedScene::make("A"));
    frame();
    GXNode* loose = GXNode::create();
    // The sentinel outlives the node, and its object pointer turns null when the node dies, so it
    // can be read without touching freed memory.
    auto alive = loose->sharedSentinel();
    loose->runAction(GXDelayTime::create(1000.0f));
    // Drains the autorelease pool, which leaves the action manager as the node's holder.
    frame();
    ASSERT_NE(alive->object, nullptr) << "its action holds it";
    director->end();
    frame();
    ASSERT_FALSE(GXDirector::hasSharedInstance());
    EXPECT_EQ(alive->object, nullptr) << "the node and the action manager hold each other for ever";
}

// Popping with nothing left underneath acts like end(): the next frame purges the director.
TEST_F(DirectorTest, PoppingTheLastScenePurges)
{
    director->runWithScene(TracedScene::make("A"));
    frame();
    director->popScene();
    frame();
    EXPECT_FALSE(GXDirector::hasSharedInstance());
}

TEST_F(DirectorTest, DeltaTimeZeroAfterRequestAndResume)
{
    director->runWithScene(TracedScene::make("A"));
    frame();
    // Real time passes here, so a delta of zero can come only from the request and not from two
    // frames close together.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    director->setNextDeltaTimeZero(true);
    frame();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The request counts for one frame only; the next measures time again.
    frame();
    EXPECT_GT(director->getDeltaTime(), 0.0f);
    // Pausing slows the loop to four frames a second. Resuming restores the old interval and
    // zeroes the delta, so the paused time does not reach the scene as one large step.
    director->pause();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    director->resume();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_NEAR(director->getAnimationInterval(), 1.0 / 60, 1e-9);
}

TEST_F(DirectorTest, ProjectionsRoundTripCoordinates)
{
    director->setProjection(kGXDirectorProjection3D);
    EXPECT_NEAR(director->getZEye(), 664.015f, 1e-3);
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    // In a perspective matrix mat[14] is -2fn / (f - n) and mat[10] + 1 is -2n / (f - n), so the
    // quotient is f. The expected 1328.03 is twice the eye distance of 664.015.
    float farPlane = projection.mat[14] / (projection.mat[10] + 1.0f); // far, recovered from the matrix
    EXPECT_NEAR(farPlane, 1328.03f, 0.5f);
    for (auto p : {kGXDirectorProjection2D, kGXDirectorProjection3D}) {
        director->setProjection(p);
        for (GXPoint ui : {GXPoint(0, 0), GXPoint(512, 384), GXPoint(100, 700)}) {
            // UI points count y from the top and GL points from the bottom: (100, 700) becomes
            // (100, 68) in a view 768 high, then returns to 700.
            GXPoint back = director->convertToUI(director->convertToGL(ui));
            // The z = 0 plane sits close to the far end of the depth range, where
            // single-precision clip coordinates lose about a tenth of a point.
            float tolerance = p == kGXDirectorProjection2D ? 0.01f : 0.5f;
            EXPECT_NEAR(back.x, ui.x, tolerance);
            EXPECT_NEAR(back.y, ui.y, tolerance);
        }
    }
    director->setProjection(kGXDirectorProjection2D);
    GXPoint gl = director->convertToGL(GXPoint(0, 0));
    EXPECT_NEAR(gl.y, 768, 0.01f); // top-left of the view is the top of the scene
}

namespace {
// Stands in for the application and keeps the intervals it is told to use; the last entry is the
// rate in force.
struct IntervalRecorder : GXApplicationProtocol {
    std::vector<double> intervals;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(double interval) override { intervals.push_back(interval); }
    LanguageType getCurrentLanguage() override { return kLanguageEnglish; }
    TargetPlatform getTargetPlatform() override { return kTargetWindows; }
};
struct SlowScene : TracedScene {
    SlowScene() : TracedScene("slow") {}
    double preferredAnimationInterval() override { return 1.0 / 20; }
};
} // namespace

// A scene may ask for a slower rate, and full-speed locks override it for as long as at least one
// is held.
TEST_F(DirectorTest, FullSpeedLocksFollowTheRunningScene)
{
    IntervalRecorder app;
    // The application is a local object, so the shared pointer is reset at the end of the test.
    GXApplicationProtocol::setSharedApplication(&app);
    auto* slow = new SlowScene();
    slow->init();
    director->runWithScene(slow);
    // From here the director owns the scene, and the plain pointer is good while the scene runs.
    slow->release();
    frame();
    ASSERT_FALSE(app.intervals.empty());
    EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 20); // entering applies the preferred interval
    {
        FullSpeedFPSLock lock;
        EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 60);
        {
            // Copying a lock takes another one, so the count is 2. When the copy goes it falls to
            // 1 and the rate stays at 60.
            FullSpeedFPSLock second(lock);
            EXPECT_EQ(slow->fullSpeedLockCount(), 2);
        }
        EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 60);
    }
    {
        FullSpeedFPSLock named(slow); // the scene given, not looked up
        EXPECT_EQ(slow->fullSpeedLockCount(), 1);
        // A lock on a null scene holds nothing, and does not fall back to the running scene.
        FullSpeedFPSLock none(static_cast<GXScene*>(nullptr));
        EXPECT_EQ(slow->fullSpeedLockCount(), 1);
    }
    EXPECT_EQ(slow->fullSpeedLockCount(), 0);
    EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 20);
    gxtest::LogCapture logs;
    // With the count already at 0 the call returns false and logs the assertion once, and the test
    // can carry on.
    EXPECT_FALSE(slow->unlockFullSpeedFPS()); // unbalanced
    EXPECT_EQ(logs.count("assert(fFullSpeedCounter > 0)"), 1);
    GXApplicationProtocol::setSharedApplication(nullptr);
}

namespace {
struct ModalScene : TracedScene {
    using TracedScene::TracedScene;
    bool waits = false;
    bool _showModalWait() override { return waits; }
};
} // namespace

// While the modal wait holds, show() neither starts a switch nor reports to the tracker, so two
// calls leave a single "B". The call that goes through also resizes the scene to the window.
TEST_F(DirectorTest, ShowReplacesTheRunningSceneUnlessItWaitsForAModal)
{
    std::vector<std::string> tracked;
    GXDirector::setScreenDisplayTracker(
        [&](const std::string& name, const std::map<std::string, std::string>&) { tracked.push_back(name); });
    director->runWithScene(TracedScene::make("A"));
    frame();
    auto* b = new ModalScene("screens/B");
    b->init();
    b->autorelease();
    b->setContentSize(GXSize(10, 10));
    b->waits = true;
    b->show();
    EXPECT_FALSE(director->isSwitchingScenes());
    b->waits = false;
    b->show();
    EXPECT_EQ(b->getContentSize(), GXSize(1024, 768));
    EXPECT_TRUE(director->isSwitchingScenes());
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(tracked, std::vector<std::string>({"B"}));
    EXPECT_EQ(b->getType(), "GXNode");
}

namespace {
// A scene is visited once per drawn frame, so this counts frames drawn, not turns taken.
int visits(const std::vector<std::string>& events, const std::string& scene)
{
    return static_cast<int>(std::count(events.begin(), events.end(), scene + ".visit"));
}
} // namespace

// step() runs timers and actions on each turn but draws only when there is a reason to, and
// returns whether it drew; frame() draws regardless.
TEST_F(DirectorTest, AStillSceneDrawsNoFrameUntilSomethingChangesALockIsHeldOrInputArrives)
{
    TracedScene* a = TracedScene::make("A");
    auto* ticker = new Ticker();
    a->addChild(ticker);
    ticker->release();
    auto* sprite = GXNode::create();
    a->addChild(sprite);
    director->runWithScene(a);
    EXPECT_TRUE(director->step()) << "the scene coming in is drawn";
    ticker->scheduleUpdate();
    sprite->runAction(GXDelayTime::create(1000.0f)); // an action that changes nothing on screen
    const unsigned int drawn = director->getTotalFrames();
    // Cleared after the first drawn step, so that one is not part of the visit counts below.
    events.clear();
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(director->step()) << "turn " << i << " of a still scene drew a frame";
    EXPECT_EQ(director->getTotalFrames(), drawn);
    EXPECT_EQ(visits(events, "A"), 0);
    EXPECT_EQ(ticker->updates, 50) << "updates go on while nothing is drawn";

    // Input (the window asks for a frame), a change on screen, a change of a
    // value to the value it had, a lock: each draws at once, then all is still.
    const unsigned int inputs = director->inputCount();
    director->noteInput();
    EXPECT_EQ(director->inputCount(), inputs + 1);
    EXPECT_TRUE(director->step());
    EXPECT_FALSE(director->step());
    sprite->setPosition(GXPoint(10, 20));
    EXPECT_TRUE(director->step());
    EXPECT_FALSE(director->step());
    // These setters repeat the values the node already has, and must not count as changes.
    sprite->setPosition(GXPoint(10, 20));
    sprite->setScale(1.0f);
    sprite->setVisible(true);
    EXPECT_FALSE(director->step()) << "nothing changed";
    sprite->setVisible(false);
    EXPECT_TRUE(director->step());
    auto* child = GXNode::create();
    sprite->addChild(child); // under an invisible node, still a change of the tree
    EXPECT_TRUE(director->step());
    {
        FullSpeedFPSLock lock;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(director->step()) << "turn " << i << " under a full-speed lock";
    }
    EXPECT_FALSE(director->step());
    // One for the input, one each for the move, the hiding and the added child, and five under the
    // lock make nine.
    EXPECT_EQ(visits(events, "A"), 9);

    // The plain frame loop still draws every frame (tests and benchmarks use it).
    frame();
    EXPECT_EQ(visits(events, "A"), 10);
}

// Stamps come from one rising counter, so they can be compared between nodes. A content change
// gives the node and its ancestors the same new stamp; a placement change starts at the parent,
// whose picture it alters.
TEST_F(DirectorTest, ContentStampsRiseFromTheChangedNodeToTheRootAndPlacementStampsTheParent)
{
    auto* root = GXNode::create();
    auto* middle = GXNode::create();
    auto* leaf = GXNode::create();
    auto* sibling = GXNode::create();
    root->addChild(middle);
    root->addChild(sibling);
    middle->addChild(leaf);
    const unsigned long long before = root->contentStamp();
    const unsigned long long siblingBefore = sibling->contentStamp();
    const unsigned long long leafBefore = leaf->contentStamp();
    leaf->setRotation(30);
    EXPECT_EQ(leaf->contentStamp(), leafBefore) << "a node's own placement leaves its own picture";
    EXPECT_GT(middle->contentStamp(), before);
    EXPECT_EQ(root->contentStamp(), middle->contentStamp());
    // Stamps travel upwards only: a sibling beside the changed branch keeps its old one.
    EXPECT_EQ(sibling->contentStamp(), siblingBefore);
    const unsigned long long count = GXNode::visualChangeCount();
    const unsigned long long middleBefore = middle->contentStamp();
    leaf->noteContentChanged();
    EXPECT_GT(GXNode::visualChangeCount(), count);
    EXPECT_GT(leaf->contentStamp(), middleBefore);
    EXPECT_EQ(middle->contentStamp(), leaf->contentStamp());
    EXPECT_EQ(root->contentStamp(), leaf->contentStamp());
    const unsigned long long beforeRemoval = middle->contentStamp();
    middle->removeChild(leaf);
    EXPECT_GT(middle->contentStamp(), beforeRemoval) << "a child taken away changes the picture";
}

// Endless actions are counted in AmbientChanges and not in the count that asks for frames at the
// full rate, yet they still raise the content stamps above them.
TEST_F(DirectorTest, ALoopThatNeverEndsChangesAtTheAmbientRateOnly)
{
    TracedScene* root = TracedScene::make("A");
    auto* glow = GXNode::create();
    root->addChild(glow);
    director->runWithScene(root);
    frame(); // running, so its actions run
    // Read after the frame, because building the tree and entering the scene count as changes too.
    const unsigned long long changes = GXNode::visualChangeCount(), ambient = AmbientChanges::count();
    const unsigned long long stamp = root->contentStamp();
    glow->runAction(GXRepeatForever::create(GXRotateBy::create(1.0f, 360.0f)));
    glow->getActionManager()->update(0.25f); // an action's first step starts it
    // The step before only started the action; this one turns the node by a quarter of 360
    // degrees.
    glow->getActionManager()->update(0.25f);
    EXPECT_NE(glow->getRotation(), 0.0f);
    EXPECT_EQ(GXNode::visualChangeCount(), changes) << "a looping decoration asks for no frame at the full rate";
    EXPECT_GT(AmbientChanges::count(), ambient);
    EXPECT_GT(root->contentStamp(), stamp) << "but the picture it is in changed";
    glow->stopAllActions();
    glow->runAction(GXRotateBy::create(1.0f, 90.0f));
    glow->getActionManager()->update(0.25f);
    glow->getActionManager()->update(0.25f);
    EXPECT_GT(GXNode::visualChangeCount(), changes) << "an action that ends draws at the full rate";
}

namespace {
// A touch dispatcher that says when it goes, and a keypad listener, held only
// by its keypad handler, that looks at the director's dispatchers as it goes.
struct TracedTouchDispatcher : GXTouchDispatcher {
    ~TracedTouchDispatcher() override { record("touch.gone"); }
};
struct KeyListener : GXObject, GXKeypadDelegate {
    // Runs in the middle of the purge and records what the getter returns then. The test expects
    // null, so removeDelegate is not called on a dispatcher that is being taken apart.
    ~KeyListener() override
    {
        GXDirector* d = GXDirector::sharedDirector();
        record(std::string("listener.gone keypad=") + (d->getKeypadDispatcher() ? "set" : "cleared"));
        if (GXKeypadDispatcher* keypad = d->getKeypadDispatcher())
            keypad->removeDelegate(this);
    }
};
} // namespace

// Both objects give up their first reference, so the director's dispatchers alone keep them alive
// and the events show the order in which the purge lets go.
TEST_F(DirectorTest, WhatTheKeypadHoldsGoesBeforeTheTouchDispatcherWhenTheDirectorIsPurged)
{
    auto* touch = new TracedTouchDispatcher();
    touch->init();
    director->setTouchDispatcher(touch);
    touch->release();
    auto* listener = new KeyListener();
    director->getKeypadDispatcher()->addDelegate(listener);
    listener->release();
    director->runWithScene(TracedScene::make("A"));
    frame();
    events.clear();
    director->end();
    frame();
    ASSERT_FALSE(GXDirector::hasSharedInstance());
    EXPECT_EQ(events, std::vector<std::string>(
                          {"A.didStart", "A.onExit", "A.cleanup", "listener.gone keypad=cleared", "touch.gone"}));
}

namespace {
// A scene that works before it shows, as a screen loading its pictures does:
// a callback scheduled unpaused from the moment it is made.
struct BusyScene : TracedScene {
    BusyScene(const std::string& name, std::map<std::string, int>& ticks) : TracedScene(name), ticks(ticks) {}
    void tick(float) { ++ticks[getName()]; }
    // Refers to the fixture's map, so the counts can still be read after the scene has died.
    std::map<std::string, int>& ticks;
};

// Follows scenes by name after they may have died: ticks holds callback counts and alive the
// sentinels. A name must therefore be used once per case.
class DroppedSceneTest : public DirectorTest {
public: // the cases' steps drive the fixture
    using DirectorTest::director;
    using DirectorTest::frame;
    GXScene* busy(const std::string& name)
    {
        auto* s = new BusyScene(name, ticks);
        s->init();
        s->autorelease();
        // Interval 0 calls tick on every scheduler update, and the last argument leaves it
        // unpaused although the scene has not entered. Only a cleanup stops it, so a scene dropped
        // without one would go on ticking.
        director->getScheduler()->scheduleSelector(gxschedule_selector(BusyScene::tick), s, 0, false);
        alive[name] = s->sharedSentinel();
        return s;
    }
    GXTransitionScene* transition(GXScene* in)
    {
        // A transition is not a traced scene, so "T" has a sentinel but records no events or
        // ticks.
        GXTransitionScene* t = GXTransitionScene::create(0.5f, in);
        alive["T"] = t->sharedSentinel();
        return t;
    }
    // Tests for the key first, because operator[] would add an entry for an unknown name.
    bool isAlive(const std::string& name) { return alive.count(name) && alive[name]->object != nullptr; }
    int count(const std::string& event) { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
    std::map<std::string, int> ticks;
    std::map<std::string, GXNode::WeakSentinel> alive;
};
} // namespace

// Covers the ways a scene can lose its place before it has settled. A dropped scene must be
// cleaned up once, stop ticking and be freed, and the expected scene must run on a stack of the
// given height.
TEST_F(DroppedSceneTest, ASceneSupersededBeforeItShowsIsCleanedUpAndReleased)
{
    struct Case {
        const char* name;
        std::function<void(DroppedSceneTest&)> steps; // run once A has entered
        std::vector<std::string> dropped;
        const char* running;
        unsigned int stack;
    };
    const std::vector<Case> cases = {
        {"replace twice",
         [](DroppedSceneTest& t) {
             t.director->replaceScene(t.busy("B"));
             t.director->replaceScene(t.busy("C"));
         },
         {"B"},
         "C",
         1},
        {"push then replace",
         [](DroppedSceneTest& t) {
             t.director->pushScene(t.busy("B"));
             // The stack is A, B at this point. Replacing changes the top only, so A, C remains
             // with a height of 2.
             t.director->replaceScene(t.busy("C"));
         },
         {"B"},
         "C",
         2},
        {"a pending transition replaced",
         [](DroppedSceneTest& t) {
             t.director->replaceScene(t.transition(t.busy("B")));
             t.director->replaceScene(t.busy("C"));
         },
         {"T", "B"},
         "C",
         1},
        {"push then pop",
         [](DroppedSceneTest& t) {
             t.director->pushScene(t.busy("B"));
             t.director->popScene();
         },
         {"B"},
         "A",
         1},
        {"a running transition replaced before its hand-over",
         [](DroppedSceneTest& t) {
             t.director->replaceScene(t.transition(t.busy("B")));
             // The frame starts the transition and brings B in, so here B has an entry that needs
             // a matching exit.
             t.frame();
             t.director->replaceScene(t.busy("C"));
         },
         {"T", "B"},
         "C",
         1},
        {"the scene a transition handed over replaced",
         [](DroppedSceneTest& t) {
             GXTransitionScene* slide = t.transition(t.busy("B"));
             t.director->replaceScene(slide);
             t.frame();
             // Ends the transition by hand instead of waiting out its half second.
             slide->finish();
             // The hand-over runs on a later scheduler tick: B becomes the next scene.
             for (int i = 0; i < 3 && !t.director->isSwitchingScenes(); ++i)
                 t.director->getScheduler()->update(0);
             ASSERT_TRUE(t.director->isSwitchingScenes());
             t.director->replaceScene(t.busy("C"));
         },
         {"T", "B"},
         "C",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->runWithScene(busy("A"));
        frame();
        events.clear();
        c.steps(*this);
        // Two snapshots: this one bounds scenes that never entered, the one after the frame bounds
        // those that may work until the switch.
        std::map<std::string, int> atDrop = ticks;
        frame();
        std::map<std::string, int> afterSwitch = ticks;
        // Extra turns give a leftover callback the chance to show itself, and the running scene
        // the time to tick.
        for (int i = 0; i < 5; ++i)
            frame();
        ASSERT_NE(director->getRunningScene(), nullptr);
        EXPECT_EQ(director->getRunningScene()->getName(), c.running);
        EXPECT_EQ(director->sceneStackSize(), c.stack);
        EXPECT_LE(count("A.willStart"), 1) << "the running scene is told once";
        // Counting began after A first entered, so in "push then pop" the single entry is A coming
        // back.
        EXPECT_EQ(count(std::string(c.running) + ".onEnter"), 1) << "the scene that stays entered";
        EXPECT_GT(ticks[c.running], afterSwitch[c.running]);
        for (const std::string& name : c.dropped) {
            EXPECT_FALSE(isAlive(name)) << name << " is still held";
            if (name == "T")
                continue;
            EXPECT_EQ(ticks[name], afterSwitch[name]) << name << "'s callback runs on";
            EXPECT_EQ(count(name + ".cleanup"), 1) << name;
            // Also holds for scenes that never showed, as 0 equals 0.
            EXPECT_EQ(count(name + ".onExit"), count(name + ".onEnter")) << name << " entered and never exited";
            if (count(name + ".onEnter") == 0) {
                EXPECT_EQ(ticks[name], atDrop[name]) << name << " never showed and still worked";
            }
        }
        // Each case gets a new director, so the window size from SetUp has to be set again, and
        // the maps are emptied because the names repeat.
        director->end();
        frame();
        director = GXDirector::sharedDirector();
        director->setWinSizeInPoints(GXSize(1024, 768));
        ticks.clear();
        alive.clear();
    }
}

// replaceScene puts B on the stack at once, and pushScene goes on top of it. B is then covered,
// not dropped: it must live on without cleanup and enter for the first time after the pop.
TEST_F(DroppedSceneTest, ASceneReplacedWhilePendingByAPushIsKeptForThePop)
{
    director->runWithScene(busy("A"));
    frame();
    events.clear();
    director->replaceScene(busy("B"));
    director->pushScene(busy("C"));
    // Two requests came before the frame, but the running scene is told once that it will leave.
    EXPECT_EQ(count("A.willStart"), 1);
    frame();
    EXPECT_EQ(director->getRunningScene()->getName(), "C");
    EXPECT_TRUE(isAlive("B"));
    EXPECT_EQ(count("B.cleanup"), 0);
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene()->getName(), "B");
    EXPECT_EQ(count("B.onEnter"), 1);
    EXPECT_FALSE(isAlive("C"));
}

// Here the pending scene and its replacement are the same object. Treating it as dropped would
// clean up the very scene about to show, so no cleanup may be recorded.
TEST_F(DroppedSceneTest, TheSameSceneReplacedTwiceShowsOnce)
{
    director->runWithScene(busy("A"));
    frame();
    events.clear();
    GXScene* b = busy("B");
    director->replaceScene(b);
    director->replaceScene(b);
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(count("A.willStart"), 1);
    EXPECT_EQ(count("B.cleanup"), 0);
    EXPECT_EQ(count("B.onEnter"), 1);
    // The outgoing scene is still released as usual after the doubled request.
    EXPECT_FALSE(isAlive("A"));
}
