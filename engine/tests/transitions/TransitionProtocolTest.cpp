// The transition protocol without drawing: what each scene is told and when,
// touch dispatch while a transition runs, push against replace, the log
// lines, the drawing order of the two scenes and where the moving
// transitions put them.

#include "TestSupport.h"

#include "gx/GXCamera.h"
#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXTransitionFlip.h"
#include "gx/GXTransitionMoveZoom.h"

#include <algorithm>

using namespace gx;

namespace {

// Shared by all traced scenes. It points at the fixture's list only between SetUp and TearDown;
// while it is null, record does nothing.
std::vector<std::string>* g_events = nullptr;

// Writes "name.event" for each lifecycle call before passing it to GXScene, so entries stand in
// the order the calls arrive, ahead of anything the base call sets off.
struct TracedScene : GXScene {
    explicit TracedScene(const std::string& name) : GXScene(name) {}
    void record(const std::string& e)
    {
        if (g_events)
            g_events->push_back(getName() + "." + e);
    }
    void onEnter() override
    {
        record("onEnter");
        GXScene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("didFinish");
        GXScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("didStart");
        GXScene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        GXScene::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        GXScene::cleanup();
    }
    void visit() override
    {
        record("visit");
        GXScene::visit();
    }
};

// Drives the director without a window. frame lets it switch scenes with no time passing, tick
// moves the actions, and the tests compare the traced events, log lines and positions between the
// two.
class TransitionProtocolTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_events = &events;
        director = GXDirector::sharedDirector();
        // The expected positions rest on this width: a slide covers 1280 less half a point, or
        // 1279.5.
        director->setWinSizeInPoints(GXSize(1280, 720));
    }
    void TearDown() override
    {
        // Recording stops first, so the calls scenes receive while the director shuts down do not
        // reach the list.
        g_events = nullptr;
        kept.clear();
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
    TracedScene* scene(const std::string& name)
    {
        auto* s = new TracedScene(name);
        s->init();
        // adopt takes over the reference that new created. Holding it until TearDown keeps the raw
        // pointers usable after the director has dropped a scene.
        kept.push_back(GXObjectPtr<GXScene>::adopt(s));
        return s;
    }
    void frame()
    {
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
    }
    void tick(float dt) { director->getScheduler()->update(dt); }
    bool dispatching() { return director->getTouchDispatcher()->isDispatchEvents(); }
    // Matches only at the start of an entry and leaves out visits, whose number depends on the
    // frames drawn. From "A.visit", "B.onEnter", "A.didStart" the prefix "A" yields just
    // "A.didStart". A scene named "AB" would match too, so names within a test should not begin
    // alike.
    std::vector<std::string> eventsOf(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e.rfind(prefix, 0) == 0 && e.find(".visit") == std::string::npos)
                out.push_back(e);
        return out;
    }

    std::vector<std::string> events;
    std::vector<GXObjectPtr<GXScene>> kept;
    GXDirector* director = nullptr;
};

TEST_F(TransitionProtocolTest, ReplaceRunsTheWholeHandOverAndHoldsTouchesMeanwhile)
{
    TracedScene* a = scene("A");
    TracedScene* b = scene("B");
    director->runWithScene(a);
    frame();
    // Drops what A recorded while starting up, so the lists below hold only the transition's
    // calls.
    events.clear();
    gxtest::LogCapture logs;

    // The test holds its own reference so that the pointer can still be compared after the
    // transition has ended.
    GXObjectPtr<GXTransitionSlideInL> slide = GXTransitionSlideInL::create(0.5f, b);
    ASSERT_TRUE(slide);
    EXPECT_EQ(logs.count("GXTransitionScene::initWithDuration: 'A' -> 'B' (t=0.5)"), 1);
    director->replaceScene(slide.get());
    frame();
    // While the transition runs, A has been told that it is leaving but has not exited, and B has
    // entered but not been told that the transition is over.
    EXPECT_EQ(eventsOf("A"), std::vector<std::string>({"A.didStart"}));
    EXPECT_EQ(eventsOf("B"), std::vector<std::string>({"B.onEnter"}));
    EXPECT_FALSE(dispatching());
    // B starts one slide length to the left: -(1280 - 0.5) = -1279.5.
    EXPECT_EQ(b->getPosition(), GXPoint(-1279.5f, 0));

    tick(0);
    // The end comes in three steps: this tick finishes the slide, the next one calls setNewScene,
    // and the frame after that makes B the running scene. Touches stay held until the last step.
    tick(0.5f); // the slide ends and calls finish
    EXPECT_EQ(logs.count("GXTransitionScene::finish: 'A' -> 'B'"), 1);
    EXPECT_EQ(logs.count("GXTransitionScene::setNewScene"), 0) << "the hand-over waits for the next tick";
    EXPECT_EQ(a->getPosition(), GXPoint(0, 0)) << "finish resets both scenes";
    EXPECT_FALSE(a->isVisible());
    tick(0);
    EXPECT_EQ(logs.count("GXTransitionScene::setNewScene: 'A' -> 'B'"), 1);
    // finish hid A; the hand-over shows it again, so a scene that is used later does not stay
    // invisible.
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(director->getRunningScene(), slide.get());
    EXPECT_FALSE(dispatching());
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(dispatching());
    // Replacing ends with cleanup after onExit; the pushed transition in the next test must leave
    // cleanup out.
    EXPECT_EQ(eventsOf("A"), std::vector<std::string>({"A.didStart", "A.onExit", "A.cleanup"}));
    EXPECT_EQ(eventsOf("B"), std::vector<std::string>({"B.onEnter", "B.didFinish"}));
}

TEST_F(TransitionProtocolTest, PushedTransitionLeavesTheOutgoingSceneUncleaned)
{
    TracedScene* a = scene("A");
    TracedScene* b = scene("B");
    director->runWithScene(a);
    frame();
    director->pushScene(GXTransitionMoveInR::create(0.2f, b));
    frame();
    // Four rounds leave room for a first tick at time zero, two of 0.1 s for the move and one for
    // the hand-over.
    for (int i = 0; i < 4 && director->getRunningScene() != b; ++i) {
        tick(0.1f);
        frame();
    }
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(std::count(events.begin(), events.end(), "A.cleanup"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "A.onExit"), 1);
    // A stays on the stack beneath B, which is why it exits without being cleaned up.
    EXPECT_EQ(director->sceneStackSize(), 2u);
}

TEST_F(TransitionProtocolTest, WithoutARunningSceneTheTransitionStartsFromAnEmptyOne)
{
    gxtest::LogCapture logs;
    // No scene has been run, so there is no outgoing scene to take. The log names it as null,
    // while outScene returns an empty scene put in its place.
    GXObjectPtr<GXTransitionScene> t = GXTransitionScene::create(0.25f, scene("B"));
    ASSERT_TRUE(t);
    EXPECT_EQ(logs.count("GXTransitionScene::initWithDuration: '<null scene>' -> 'B' (t=0.25)"), 1);
    ASSERT_NE(t->outScene(), nullptr);
    EXPECT_EQ(t->outScene()->getChildrenCount(), 0u);
    EXPECT_EQ(t->supportedScreenOrientationFlags(), 1);
}

TEST_F(TransitionProtocolTest, AMissingIncomingSceneIsRefused)
{
    gxtest::LogCapture logs;
    EXPECT_EQ(GXTransitionScene::create(0.25f, nullptr), nullptr);
    EXPECT_EQ(GXTransitionFlipX::create(0.25f, nullptr), nullptr);
    // The log line is written even when creation is refused, once for the base class and once for
    // the flip.
    EXPECT_EQ(logs.count("-> '<null scene>'"), 2);
}

TEST_F(TransitionProtocolTest, SceneOrderDecidesWhichSceneIsDrawnOnTop)
{
    struct Case {
        const char* name;
        // std::function accepts lambdas that return a derived transition pointer, so the cases
        // need no explicit return type.
        std::function<GXTransitionScene*(GXScene*)> make;
        bool inOnTop;
    };
    const std::vector<Case> cases = {
        {"slide left", [](GXScene* s) { return GXTransitionSlideInL::create(1, s); }, false},
        {"slide right", [](GXScene* s) { return GXTransitionSlideInR::create(1, s); }, true},
        {"slide top", [](GXScene* s) { return GXTransitionSlideInT::create(1, s); }, false},
        {"slide bottom", [](GXScene* s) { return GXTransitionSlideInB::create(1, s); }, true},
        {"move in", [](GXScene* s) { return GXTransitionMoveInL::create(1, s); }, true},
    };
    TracedScene* a = scene("A");
    // A must be running before the loop, since each transition takes it as its outgoing scene.
    director->runWithScene(a);
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GXObjectPtr<GXTransitionScene> t = c.make(scene("B"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->isInSceneOnTop(), c.inOnTop);
        events.clear();
        // draw is called directly and the transition is never handed to the director, so visits
        // are all that gets recorded. The scene visited last covers the other, and comparing the
        // whole list also proves that each is visited just once.
        t->draw();
        const std::vector<std::string> expected =
            c.inOnTop ? std::vector<std::string>{"A.visit", "B.visit"} : std::vector<std::string>{"B.visit", "A.visit"};
        EXPECT_EQ(events, expected);
    }
}

TEST_F(TransitionProtocolTest, SlideInLeftMovesBothScenesByTheWidthLessHalfAPoint)
{
    TracedScene* a = scene("A");
    TracedScene* b = scene("B");
    director->runWithScene(a);
    frame();
    director->replaceScene(GXTransitionSlideInL::create(0.5f, b));
    frame();
    tick(0);
    // Stopping 0.0001 s early matters: at 0.5 s finish would put A back at 0, and its distance
    // could no longer be measured.
    tick(0.4999f); // eased: just short of the end
    EXPECT_NEAR(a->getPositionX(), 1279.5f, 0.25f);
    EXPECT_NEAR(b->getPositionX(), 0.0f, 0.25f);
    // Still left of zero, which shows that the slide was measured before its end.
    EXPECT_LT(b->getPositionX(), 0.0f);
}

TEST_F(TransitionProtocolTest, FlipShowsTheIncomingSceneOnlyFromHalfTime)
{
    TracedScene* a = scene("A");
    TracedScene* b = scene("B");
    director->runWithScene(a);
    frame();
    director->replaceScene(GXTransitionFlipX::create(1.0f, b));
    frame();
    tick(0);
    tick(0.25f);
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(a->isVisible());
    // The two ticks add up to 0.55 s, just past the middle of the 1 s flip; the checks above were
    // made at 0.25 s.
    tick(0.3f);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    // 0.45 s remain, so two rounds end the flip and a third hands over; six is only an upper
    // limit.
    for (int i = 0; i < 6 && director->getRunningScene() != b; ++i) {
        tick(0.25f);
        frame();
    }
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(a->isVisible()) << "the out-scene is visible again after the hand-over";
    EXPECT_FALSE(b->getCamera()->isDirty());
}

} // namespace
