#include "gx/GXAnimationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace gx;

namespace {

using Trace = std::vector<std::string>;

// Records every delegate call with the animation's name.
struct RecordingDelegate : AnimationQueueDelegate {
    Trace* trace;
    bool allowSkip = true;
    explicit RecordingDelegate(Trace* t) : trace(t) {}
    void animationWillStart(const AnimationPtr& a) override { trace->push_back("willStart " + a->getName()); }
    void animationDidStart(const AnimationPtr& a) override { trace->push_back("didStart " + a->getName()); }
    void animationDidEnd(const AnimationPtr& a, bool completed) override {
        trace->push_back("didEnd " + a->getName() + (completed ? " completed" : " stopped"));
    }
    void setUserInteractionEnabled(bool on) override { trace->push_back(on ? "input on" : "input off"); }
    void queueDidPause(AnimationQueue*) override { trace->push_back("queuePaused"); }
    void queueDidResume(AnimationQueue*) override { trace->push_back("queueResumed"); }
    bool canSkipAnimation(AnimationQueue*, const AnimationPtr&) override { return allowSkip; }
    void animationWillSkip(AnimationQueue*) override { trace->push_back("willSkip"); }
    void animationWasReplaced(const AnimationPtr& o, const AnimationPtr& r) override {
        trace->push_back("replaced " + o->getName() + " by " + r->getName());
    }
    void animationDidSkip(AnimationQueue*) override { trace->push_back("didSkip"); }
};

// A named animation that runs until finish() and records what is done to it.
struct Probe : Animation {
    Trace* trace;
    bool clears = true;
    bool touch = false;
    AnimationPtr replacement;
    Probe(Trace* t, const std::string& name) : trace(t) { setName(name); }
    void start() override { trace->push_back("start " + getName()); }
    void stop() override { trace->push_back("stop " + getName()); }
    bool touchEnabled() override { return touch; }
    bool clearsQueueWhenSkipped() override { return clears; }
    bool _pause() override {
        trace->push_back("pause " + getName());
        return true;
    }
    void _resume() override { trace->push_back("resume " + getName()); }
    AnimationPtr _skip() override { return replacement; }
    void onSkippedEnd(bool completed) override {
        trace->push_back("skippedEnd " + getName() + (completed ? " completed" : " stopped"));
    }
    void terminate() override {
        trace->push_back("terminate " + getName());
        Animation::terminate();
    }
};

GXObjectPtr<Probe> probe(Trace* t, const std::string& name) { return GXObjectPtr<Probe>::adopt(new Probe(t, name)); }

template <class T>
AnimationPtr as(const GXObjectPtr<T>& p) { return AnimationPtr(p.get()); }

class AnimationQueueTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { GXPoolManager::purgePoolManager(); }
    // A queue that reports to `delegate`.
    auto reportingQueue() {
        auto queue = AnimationQueue::create();
        queue->setDelegate(&delegate);
        return queue;
    }
    Trace trace;
    RecordingDelegate delegate{&trace};
};

} // namespace

TEST_F(AnimationQueueTest, SecondSkippedThirdCancelledReportsInQueueOrder) {
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    auto b = probe(&trace, "B");
    auto c = probe(&trace, "C");
    b->clears = false;  // B lets the queue go on after it was skipped
    c->touch = true;
    queue->queueAnimation(as(a), true);
    queue->queueAnimation(as(b), false);
    queue->queueAnimation(as(c), false);
    a->finish();
    queue->skip();  // B: no replacement, keeps running with the skipping flag
    EXPECT_TRUE(b->isSkipping());
    b->finish();
    queue->cancel(true);

    Trace expected = {
        "input off", "willStart A", "start A", "didStart A",
        // A ends: input back, B starts, then A's end is reported
        "input on", "input off", "willStart B", "start B", "didStart B", "didEnd A completed", "terminate A",
        // skipping B without a replacement only marks it
        "willSkip", "didSkip",
        // B ends after the skip
        "skippedEnd B completed", "input on", "input on", "willStart C", "start C", "didStart C",
        "didEnd B completed", "terminate B",
        // cancel stops C, reported as not completed
        "stop C", "didEnd C stopped"};
    EXPECT_EQ(trace, expected);
    EXPECT_FALSE(queue->getCurrentAnimation());
    EXPECT_FALSE(queue->isRunning());
    EXPECT_TRUE(a->isCompleted());
    EXPECT_TRUE(b->isCompleted());
    EXPECT_FALSE(c->isFinished());
}

TEST_F(AnimationQueueTest, SkippedAnimationDropsPendingOnesUnplayedWhenItEnds) {
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    auto b = probe(&trace, "B");
    queue->queueAnimation(as(a), true);
    queue->queueAnimation(as(b), false);
    queue->skip();
    trace.clear();
    a->finish();
    EXPECT_EQ(trace, (Trace{"skippedEnd A completed", "input on", "didEnd A completed", "terminate A"}));
    EXPECT_EQ(queue->pendingCount(), 0u);
    EXPECT_FALSE(queue->getCurrentAnimation());
    EXPECT_FALSE(b->isFinished());
}

TEST_F(AnimationQueueTest, SkipIsRefusedWithoutPermissionAndCallsNothing) {
    delegate.allowSkip = false;
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    queue->queueAnimation(as(a), true);
    trace.clear();
    queue->skip();
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(a->isSkipping());
}

TEST_F(AnimationQueueTest, SkipWithReplacementStopsTheOldOneAndStartsTheReplacement) {
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    auto r = probe(&trace, "R");
    auto b = probe(&trace, "B");
    a->replacement = as(r);
    queue->queueAnimation(as(a), true);
    queue->queueAnimation(as(b), false);
    trace.clear();
    queue->skip();
    EXPECT_EQ(trace, (Trace{"willSkip", "stop A", "replaced A by R", "input off", "willStart R", "start R",
                            "didStart R", "didSkip"}));
    EXPECT_EQ(queue->getCurrentAnimation().get(), r.get());
    EXPECT_EQ(a->getDelegate(), nullptr);
    EXPECT_EQ(queue->pendingCount(), 1u);
}

TEST_F(AnimationQueueTest, InstantAnimationsRunNestedOnlyWhenStarted) {
    auto queue = AnimationQueue::create();
    std::vector<int> runs;
    for (int i = 1; i <= 3; ++i) queue->queueInstant([&runs, i](const AnimationPtr&) { runs.push_back(i); }, false);
    EXPECT_TRUE(runs.empty());
    queue->queueInstant([&runs](const AnimationPtr&) { runs.push_back(4); }, true);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(queue->getCurrentAnimation());
}

TEST_F(AnimationQueueTest, NestedPauseStartsNothingUntilTheLastResume) {
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    auto b = probe(&trace, "B");
    queue->queueAnimation(as(a), true);
    queue->queueAnimation(as(b), false);
    queue->pause();
    queue->pause();
    a->finish();  // ends while paused: nothing follows
    EXPECT_FALSE(queue->getCurrentAnimation());
    queue->resume();
    EXPECT_FALSE(queue->getCurrentAnimation());
    queue->resume();
    EXPECT_EQ(queue->getCurrentAnimation().get(), b.get());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "queuePaused"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "queueResumed"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "pause A"), 1);
    // the paused running animation is resumed, not restarted
    trace.clear();
    queue->pause();
    queue->resume();
    EXPECT_EQ(trace, (Trace{"queuePaused", "pause B", "resume B", "queueResumed"}));
    EXPECT_FALSE(b->isPaused());
}

TEST_F(AnimationQueueTest, CancelDropsPendingAndStopAllowsNoFurtherStarts) {
    auto queue = reportingQueue();
    auto a = probe(&trace, "A");
    auto b = probe(&trace, "B");
    queue->queueAnimation(as(a), true);
    queue->queueAnimation(as(b), false);
    trace.clear();
    queue->cancel(false);
    EXPECT_EQ(trace, (Trace{"terminate B", "stop A", "didEnd A stopped"}));
    int ran = 0;
    queue->queueInstant([&ran](const AnimationPtr&) { ++ran; }, true);
    EXPECT_EQ(ran, 1);
    queue->cancel(true);
    queue->queueInstant([&ran](const AnimationPtr&) { ++ran; }, true);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue->pendingCount(), 1u);
}

TEST_F(AnimationQueueTest, EmptyCompositesFinishInsideTheirStart) {
    auto queue = reportingQueue();
    auto seq = SequenceAnimation::create();
    auto spawn = SpawnAnimation::create();
    seq->setName("seq");
    spawn->setName("spawn");
    queue->queueAnimation(AnimationPtr(seq.get()), true);
    queue->queueAnimation(AnimationPtr(spawn.get()), true);
    EXPECT_TRUE(seq->isCompleted());
    EXPECT_TRUE(spawn->isCompleted());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "didEnd seq completed"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "didEnd spawn completed"), 1);
}

TEST_F(AnimationQueueTest, SequenceReportsItsEndOnceAfterTheLastChild) {
    auto queue = reportingQueue();
    auto seq = SequenceAnimation::create();
    seq->setName("seq");
    AnimationPtr first, second;
    seq->addLambda([&first](const AnimationPtr& a) { first = a; }, [](const AnimationPtr&) {}, false);
    seq->addLambda([&second](const AnimationPtr& a) { second = a; }, [](const AnimationPtr&) {}, true);
    queue->queueAnimation(AnimationPtr(seq.get()), true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(second);
    first->finish();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "didEnd seq completed"), 0);
    second->finish();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "didEnd seq completed"), 1);
    EXPECT_TRUE(seq->isCompleted());
}

TEST_F(AnimationQueueTest, SkippedSequenceWithReplacedChildNoLongerClearsTheQueue) {
    auto queue = reportingQueue();
    auto seq = SequenceAnimation::create();
    seq->setName("seq");
    auto child = probe(&trace, "child");
    auto repl = probe(&trace, "repl");
    child->replacement = as(repl);
    seq->addAnimation(AnimationPtr(child.get()));
    queue->queueAnimation(AnimationPtr(seq.get()), true);
    auto after = probe(&trace, "after");
    queue->queueAnimation(AnimationPtr(after.get()), false);
    EXPECT_TRUE(seq->clearsQueueWhenSkipped());
    queue->skip();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "stop child"), trace.end());
    EXPECT_EQ(seq->getQueue()->getCurrentAnimation().get(), repl.get());
    EXPECT_FALSE(seq->clearsQueueWhenSkipped());
    repl->finish();
    EXPECT_TRUE(seq->isCompleted());
    // the outer queue went on to the next animation
    EXPECT_EQ(queue->getCurrentAnimation().get(), after.get());
}

TEST_F(AnimationQueueTest, SpawnFinishesCompletedAfterItsLastChild) {
    auto queue = reportingQueue();
    auto x = probe(&trace, "x");
    auto y = probe(&trace, "y");
    auto spawn = SpawnAnimation::create({AnimationPtr(x.get()), AnimationPtr(y.get())});
    spawn->setName("spawn");
    int started = 0;
    spawn->setStartCallback([&started](const GXObjectPtr<SpawnAnimation>&) { ++started; });
    queue->queueAnimation(AnimationPtr(spawn.get()), true);
    EXPECT_EQ(started, 1);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "start x"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "start y"), trace.end());
    x->_finish(false);
    EXPECT_FALSE(spawn->isFinished());
    EXPECT_FALSE(x->canBeSkipped());  // a spawn's child cannot be skipped alone
    y->finish();
    EXPECT_TRUE(spawn->isCompleted());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "didEnd spawn completed"), 1);
}

TEST_F(AnimationQueueTest, QueueDestroyedBeforeItsAnimationIsNotCalledLater) {
    auto a = probe(&trace, "A");
    {
        auto queue = AnimationQueue::create();
        queue->queueAnimation(AnimationPtr(a.get()), true);
        EXPECT_NE(a->getDelegate(), nullptr);
    }
    EXPECT_EQ(a->getDelegate(), nullptr);
    a->finish();
    EXPECT_TRUE(a->isCompleted());
}
