// Timelines of layouts: keyframes become eased actions, callback and sound
// channels fire at their times, sequences complete, chain and report.
#include "GXBTestSupport.h"

#include "gxext/layout/GXBActions.h"

#include "gx/GXActionInterval.h"
#include <algorithm>
#include "gx/GXPropertyActions.h"
#include "sound/SoundManager.h"

#include "gx/GXDirector.h"
#include "gx/GXScene.h"
#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// Points to the trace of the running fixture, where callbacks, sounds and completions are written
// to one list so that their order can be compared. It is null outside a test.
std::vector<std::string>* g_trace = nullptr;

// Keeps its own list of calls and also adds to the shared trace when there is one. The flags are
// written as digits, so "01" after play means no fade-in and multiple allowed.
struct RecordingSounds : VRN::FakeSoundManager {
    std::vector<std::string> calls;
    void note(const std::string& what)
    {
        calls.push_back(what);
        if (g_trace)
            g_trace->push_back("sound:" + what);
    }
    float play(const std::string& name, const std::string& category, bool fadeIn, bool multiple) override
    {
        note("play " + name + " " + category + " " + std::to_string(fadeIn) + std::to_string(multiple));
        return 0.25f;
    }
    void playLoop(const std::string& name, const std::string& category, bool fadeIn) override
    {
        note("loop " + name + " " + category + " " + std::to_string(fadeIn));
    }
    void stop(const std::string& name, const std::string& category, bool fadeOut) override
    {
        note("stop " + name + " " + category + " " + std::to_string(fadeOut));
    }
};

// Writes to g_trace without a check, so its callbacks may run only while a fixture is set up.
struct Owner : GXObject, GXBSelectorResolver {
    void onHalf(GXNode*) { g_trace->push_back("callback:onHalf"); }
    void onSecond(GXNode*) { g_trace->push_back("callback:onSecond"); }
    SEL_MenuHandler resolveMenuItemSelector(GXObject*, const char*) override { return nullptr; }
    SEL_GXControlHandler resolveControlSelector(GXObject*, const char*) override { return nullptr; }
    // Timeline callbacks are looked up here by their stored name; an unknown one gives null.
    SEL_CallFuncN resolveCallFuncSelector(GXObject*, const char* name) override
    {
        std::string n = name;
        if (n == "onHalf")
            return gxcallfuncN_selector(Owner::onHalf);
        if (n == "onSecond")
            return gxcallfuncN_selector(Owner::onSecond);
        return nullptr;
    }
};

// Writes one sequence record into the layout.
void addSequence(Layout& layout, float duration, const std::string& name, int id, int chained,
                 std::vector<std::pair<float, std::string>> callbacks,
                 std::vector<std::pair<float, std::string>> sounds)
{
    ByteWriter& w = layout.sequences;
    w.f(duration).u(layout.ref(name)).u(id).s(chained);
    // Callback keyframes hold a time, a name and the target, where 2 is the owner. Sound keyframes
    // hold a time, a file and three numbers, of which the last two are pan and gain.
    w.u(static_cast<unsigned int>(callbacks.size()));
    for (auto& [time, callback] : callbacks)
        w.f(time).u(layout.ref(callback)).u(2);
    w.u(static_cast<unsigned int>(sounds.size()));
    for (auto& [time, file] : sounds)
        w.f(time).u(layout.ref(file)).f(1).f(0).f(1);
    // Must go up with each record, as the records in layout.sequences are counted separately.
    ++layout.sequenceCount;
}

// A root with "position" animated in sequence 0 and "rotation" in sequence 1.
Bytes timelineLayout(int autoPlay)
{
    Layout layout;
    // A sequence id to start on loading, or -1 to start none.
    layout.autoPlay = autoPlay;
    // "intro" lasts 1 s and chains to id 1, "second", which lasts 0.5 s and ends the chain.
    // Together they take 1.5 s.
    addSequence(layout, 1.0f, "intro", 0, 1, {{0.25f, "onHalf"}}, {{0.5f, "sounds/ding.ogg"}});
    addSequence(layout, 0.5f, "second", 1, -1, {{0.1f, "onSecond"}}, {});
    ByteWriter n;
    n.u(layout.ref("GXNode")).u(0);
    n.u(2);
    // An animated property is the sequence id, the number of properties, then name, type and
    // keyframe count. The name comes before the type here, the other way round from ordinary
    // properties.
    n.u(0).u(1).u(layout.ref("position")).u(kGXBPropTypePosition).u(2);
    n.f(0).u(kGXBEasingTypeLinear).f(0).f(0);
    n.f(1).u(kGXBEasingTypeLinear).f(100).f(0);
    n.u(1).u(1).u(layout.ref("rotation")).u(kGXBPropTypeDegrees).u(2);
    // A cubic easing has a parameter between its type and the value, here 2, while a linear one
    // has none. Leaving it out would shift the rest of the record.
    n.f(0.1f).u(kGXBEasingTypeCubicIn).f(2).f(0);
    n.f(0.3f).u(kGXBEasingTypeLinear).f(90);
    n.u(2).u(0);
    // These laid-out values become the base values, to which a property returns when the sequence
    // being run does not animate it.
    n.u(kGXBPropTypePosition).u(layout.ref("position")).byte(0).f(5).f(6).u(0);
    n.u(kGXBPropTypeDegrees).u(layout.ref("rotation")).byte(0).f(45);
    n.u(0);
    return layout.file(n.bytes);
}

} // namespace

class GXBTimelineTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        g_trace = &trace;
        // Nodes made from here on use this manager, so time moves only when step() is called and
        // not with the clock. It has to be set before a layout is loaded.
        GXNode::setDefaultActionManager(&actions);
    }
    void TearDown() override
    {
        // Running actions go first, while the manager is still the default one and the trace can
        // still be written.
        actions.removeAllActions();
        GXNode::setDefaultActionManager(nullptr);
        g_trace = nullptr;
        LayoutTest::TearDown();
    }
    // Steps the actions with fixed frame times.
    void step(float seconds, float frame = 1.0f / 60)
    {
        // The small margin absorbs the rounding of repeated additions, which could otherwise add a
        // frame: 0.5 s at 1/60 is meant to be 30 updates.
        for (float t = 0; t < seconds - 1e-6f; t += frame)
            actions.update(frame);
    }
    GXBAnimationManager* managerOf(GXNode* root) { return dynamic_cast<GXBAnimationManager*>(root->getUserObject()); }

    GXActionManager actions;
    std::vector<std::string> trace;
};

TEST_F(GXBTimelineTest, CallbackSoundCompletionAndChainedTimelineFireInOrder)
{
    auto* owner = new Owner();
    // Loaded without automatic start, so the sound manager and the completion handler can be in
    // place before anything runs.
    GXNode* root = load(timelineLayout(-1), owner);
    ASSERT_NE(root, nullptr);
    // No director runs in this test, so the node is entered and left by hand.
    root->onEnter();
    GXBAnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    RecordingSounds sounds;
    manager->setSoundManager(&sounds);
    GXBAnimationManagerDelegateHandler handler;
    handler.initWithAnimationManager(manager, [this](const std::string& name) { trace.push_back("done:" + name); });

    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    EXPECT_EQ(root->getPosition(), GXPoint(0, 0)); // first keyframe at once
    step(0.5f);
    // The position goes from 0 to 100 in 1 s, so half-way is 50. One frame is about 1.7, and the
    // tolerance allows for one frame more or less.
    EXPECT_NEAR(root->getPosition().x, 50, 2.5);
    // Brings the total to 1.7 s, past the 1.5 s of both sequences. "done:intro" has to come before
    // "callback:onSecond", as the chained run starts on completion.
    step(1.2f);
    EXPECT_EQ(trace, (std::vector<std::string>{"callback:onHalf", "sound:play sounds/ding Default 01", "done:intro",
                                               "callback:onSecond", "done:second"}));
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "second");
    // The chained run reset "position" to its base value and animated the rotation.
    EXPECT_EQ(root->getPosition(), GXPoint(5, 6));
    EXPECT_FLOAT_EQ(root->getRotation(), 90);
    root->onExit();
    owner->release();
}

TEST_F(GXBTimelineTest, AutoPlayStartsWhenTheLayoutIsRead)
{
    GXNode* root = load(timelineLayout(1));
    ASSERT_NE(root, nullptr);
    // Already running without any call from the test.
    EXPECT_STREQ(managerOf(root)->getRunningSequenceName(), "second");
    EXPECT_EQ(managerOf(root)->getAutoPlaySequenceId(), 1);
    EXPECT_EQ(managerOf(root)->getSequenceId("intro"), 0);
    EXPECT_EQ(managerOf(root)->getSequenceId("nothing"), -1);
    EXPECT_NE(GXBAnimationManager::findSequence(root, "intro"), nullptr);
}

TEST_F(GXBTimelineTest, ASpeedFactorShortensNodeActionsAndTheCompletion)
{
    auto* owner = new Owner();
    GXNode* root = load(timelineLayout(-1), owner);
    ASSERT_NE(root, nullptr);
    root->onEnter();
    GXBAnimationManager* manager = managerOf(root);
    RecordingSounds sounds;
    manager->setSoundManager(&sounds);
    GXBAnimationManagerDelegateHandler handler;
    handler.initWithAnimationManager(manager, [this](const std::string& name) { trace.push_back("done:" + name); });
    // Sequence 0, no tween time, double speed: the 1 s sequence completes after 0.5 s.
    manager->runAnimationsForSequenceIdTweenDuration(0, 0, 2.0f);
    step(0.45f);
    // The callback keyframe keeps its stored time; the node moves twice as fast.
    EXPECT_EQ(trace, (std::vector<std::string>{"callback:onHalf"}));
    EXPECT_GT(root->getPosition().x, 80);
    step(0.1f);
    // Looks for the entry alone, since at 0.55 s the sound may stand next to it in the trace.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "done:intro"), trace.end());
    root->onExit();
    owner->release();
}

TEST_F(GXBTimelineTest, OneShotCallbacksRunOnceBeforeTheGeneralOne)
{
    GXNode* root = load(timelineLayout(-1));
    ASSERT_NE(root, nullptr);
    GXBAnimationManager* manager = managerOf(root);
    GXBAnimationManagerDelegateHandler handler;
    handler.initWithAnimationManager(manager, [this](const std::string& name) { trace.push_back("general:" + name); });
    // Belongs to one sequence name and is used up by its first completion. The second one reaches
    // just the general callback.
    handler.setSequenceCallback("x", [this](const std::string& name) { trace.push_back("once:" + name); });
    handler.completedAnimationSequenceNamed("x");
    handler.completedAnimationSequenceNamed("x");
    EXPECT_EQ(trace, (std::vector<std::string>{"once:x", "general:x", "general:x"}));
}

TEST_F(GXBTimelineTest, AnUnknownSequenceAnimatesAndCompletesNothing)
{
    GXNode* root = load(timelineLayout(-1));
    ASSERT_NE(root, nullptr);
    root->onEnter();
    managerOf(root)->runAnimationsForSequenceNamed("missing");
    EXPECT_EQ(managerOf(root)->getRunningSequenceName(), nullptr);
    // Longer than both sequences, so anything started by mistake would show in the trace.
    step(2);
    EXPECT_TRUE(trace.empty());
    root->onExit();
}

TEST_F(GXBTimelineTest, RotationsKeepTheirDirectionAndEaseInstantJumps)
{
    GXNode* node = GXNode::create();
    node->onEnter();
    node->setRotation(350);
    auto* rotate = GXBRotateTo::create(1.0f, 10);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    // Half-way from 350 to 10 is 180: the angle runs down through the numbers and does not take
    // the short way across 360.
    EXPECT_FLOAT_EQ(node->getRotation(), 180);
    rotate->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 10);

    GXNode* mover = GXNode::create();
    mover->onEnter();
    auto* ease = GXBEaseInstant::create(GXMoveTo::create(1.0f, GXPoint(30, 40)));
    mover->runAction(ease);
    step(0.05f, 0.05f);
    // After the first frame of 0.05 s the node is at its target, yet the action runs on for its
    // full second. Whatever follows it in a sequence keeps its time.
    EXPECT_EQ(mover->getPosition(), GXPoint(30, 40));
    EXPECT_FALSE(ease->isDone());
    step(1.0f, 0.05f);
    EXPECT_TRUE(ease->isDone());
    node->onExit();
    mover->onExit();
}

TEST_F(GXBTimelineTest, SoundKeyframesChooseTheOperationByPanAndGain)
{
    struct Case {
        const char* file;
        float pan, gain;
        const char* call;
    } cases[] = {
        {"ding.ogg", 0, 1, "play ding Default 01"},
        {"ding.ogg", 0, 0, "play ding Default 00"},
        {"sfx/boom.wav", 1, 1, "loop sfx/boom Default 0"},
        {"a.b/noext", -1, 0, "stop a Default 1"},
    };
    for (const auto& c : cases) {
        RecordingSounds sounds;
        GXNode* node = GXNode::create();
        node->onEnter();
        node->runAction(GXBSoundEffect::create(c.file, 1, c.pan, c.gain, &sounds));
        step(1.0f / 60);
        EXPECT_EQ(sounds.calls, (std::vector<std::string>{c.call})) << c.file;
        node->onExit();
    }
}

TEST_F(GXBTimelineTest, UnderARealDirectorTheTimelineFiresInOrderWithFixedFrameTimes)
{
    // Static, so the display server stays up after the test, for as long as the process runs.
    static testsupport::PrivateXServer server;
    // Undoes the fixture's choice before any node is made, so the nodes use the director's action
    // manager and not the one driven by step().
    GXNode::setDefaultActionManager(nullptr);
    gx::GXEGLViewProtocol* view = testsupport::openGLTestWindow("layout timeline", 320, 240);
    ASSERT_NE(view, nullptr) << "no GL window: " << server.error();
    GXDirector* director = GXDirector::sharedDirector();
    director->setOpenGLView(view);
    auto* owner = new Owner();
    GXNode* root = load(timelineLayout(-1), owner);
    ASSERT_NE(root, nullptr);
    GXScene* scene = GXScene::create();
    scene->addChild(root);
    director->runWithScene(scene);
    GXBAnimationManager* manager = managerOf(root);
    RecordingSounds sounds;
    manager->setSoundManager(&sounds);
    GXBAnimationManagerDelegateHandler handler;
    handler.initWithAnimationManager(manager, [this](const std::string& name) { trace.push_back("done:" + name); });
    // The first frame makes the scene the running one.
    director->setNextDeltaTimeZero(true);
    director->mainLoop();
    manager->runAnimationsForSequenceNamed("intro");
    for (int frame = 0; frame < 120; ++frame) {
        // Time is fed in by hand, 1/60 s per round. The zero delta keeps mainLoop from adding real
        // elapsed time on top, so 120 rounds are 2 s on a machine of any speed.
        director->getScheduler()->update(1.0f / 60);
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"callback:onHalf", "sound:play sounds/ding Default 01", "done:intro",
                                               "callback:onSecond", "done:second"}));
    EXPECT_FLOAT_EQ(root->getRotation(), 90);
    director->end();
    director->mainLoop();
    owner->release();
}

TEST_F(GXBTimelineTest, AVisibleKeyframePairSwitchesAtTheSecondKeyframeOnly)
{
    Layout layout;
    addSequence(layout, 1.0f, "blink", 0, -1, {}, {});
    ByteWriter n;
    n.u(layout.ref("GXNode")).u(0);
    n.u(1).u(0).u(1).u(layout.ref("visible")).u(kGXBPropTypeCheck).u(2);
    // The value of a Check keyframe is a single byte. The second keyframe has a cubic easing with
    // its parameter in front of the byte, although a switch has nothing in between to ease.
    n.f(0).u(kGXBEasingTypeLinear).byte(1);
    n.f(0.6f).u(kGXBEasingTypeCubicOut).f(2).byte(0);
    n.u(1).u(0).u(kGXBPropTypeCheck).u(layout.ref("visible")).byte(0).byte(1);
    n.u(0);
    GXNode* root = load(layout.file(n.bytes));
    ASSERT_NE(root, nullptr);
    root->onEnter();
    managerOf(root)->runAnimationsForSequenceNamed("blink");
    // 0.5 s is before the keyframe at 0.6 s, and the further 0.2 s goes past it. A value blended
    // or switched early would fail the first check.
    step(0.5f);
    EXPECT_TRUE(root->isVisible());
    step(0.2f);
    EXPECT_FALSE(root->isVisible());
    // The laid-out value was recorded as the base value.
    auto* base = dynamic_cast<GXBValue*>(managerOf(root)->getBaseValue(root, "visible"));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->getBoolValue());
    root->onExit();
}
