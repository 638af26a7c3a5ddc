/*
 * Pins down how the action manager steps actions and when it lets them go. Recorder keeps the
 * progress values it receives and Instant counts its runs, so the tests read timing from what
 * update was given. The actions are autoreleased or held by hand, and tests that look at one after
 * the manager has dropped it retain it first. Other tests cover pausing through a node's enter and
 * exit, cleanup, and what a copy carries.
 */
#include "gx/GXAction.h"
#include "gx/GXNode.h"
#include "gx/GXScheduler.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
struct Recorder : GXActionInterval {
    std::vector<float> updates;
    bool removeSelf = false;
    GXActionManager* manager = nullptr;
    void update(float t) override {
        updates.push_back(t);
        // Removes the action from inside its own update, while the manager is still stepping it.
        if (removeSelf) manager->removeAction(this);
    }
};

struct Instant : GXActionInstant {
    int runs = 0;
    void update(float) override { ++runs; }
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { GXNode::setDefaultActionManager(&manager); }
    void TearDown() override {
        GXNode::setDefaultActionManager(nullptr);
        manager.removeAllActions();
        GXPoolManager::purgePoolManager();
    }
    // The autorelease pool keeps one reference until TearDown purges it, so a retained recorder
    // has a count of 2 once the manager is done with it.
    Recorder* recorder(float d) {
        auto* r = new Recorder();
        r->initWithDuration(d);
        r->manager = &manager;
        r->autorelease();
        return r;
    }
    GXActionManager manager;
};
} // namespace

TEST_F(ActionTest, FirstTickIsZeroAndDurationIsReachedBySummedDeltas) {
    GXNode* node = GXNode::create();
    Recorder* r = recorder(1.0f);
    r->retain();
    manager.addAction(r, node, false);
    // The first delta is swallowed and reported as 0. The next three add up to 0.25, 0.5 and 1.0,
    // and the fifth finds the action gone.
    for (float dt : {0.5f, 0.25f, 0.25f, 0.5f, 0.5f}) manager.update(dt);
    EXPECT_EQ(r->updates, std::vector<float>({0.0f, 0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(r->getTarget(), nullptr);  // stopped when done
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(node), 0u);
    r->release();
}

TEST_F(ActionTest, ZeroDurationAndInstantActionsFinishInTheirFirstFrame) {
    GXNode* node = GXNode::create();
    Recorder* zero = recorder(0.0f);
    // A zero duration becomes the float epsilon, which keeps elapsed time over duration defined.
    EXPECT_FLOAT_EQ(zero->getDuration(), 1.1920929e-7f);
    auto* instant = new Instant();
    // One reference comes from new and one from here. The release after addAction gives up the
    // first; the second keeps runs readable once the manager has finished with the action.
    instant->retain();
    zero->retain();
    manager.addAction(zero, node, false);
    manager.addAction(instant, node, false);
    instant->release();
    manager.update(0.1f);
    EXPECT_EQ(zero->updates, std::vector<float>({0.0f}));
    manager.update(0.1f);
    // 0.1 over the tiny duration is far above 1 and is clamped to 1.
    EXPECT_EQ(zero->updates, std::vector<float>({0.0f, 1.0f}));
    EXPECT_EQ(instant->runs, 1);
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(node), 0u);
    instant->release();
    zero->release();
}

TEST_F(ActionTest, RemovingTheSteppedActionDuringItsStepIsSafe) {
    GXNode* node = GXNode::create();
    Recorder* a = recorder(5.0f);
    Recorder* b = recorder(5.0f);
    a->removeSelf = true;
    a->retain();
    b->retain();
    manager.addAction(a, node, false);
    manager.addAction(b, node, false);
    manager.update(0.1f);
    manager.update(0.1f);
    EXPECT_EQ(a->updates.size(), 1u);
    EXPECT_EQ(b->updates.size(), 2u);  // the next action still ran in the same frame
    EXPECT_EQ(a->retainCount(), 2u);  // ours and the autorelease pool's: the manager let go
    a->release();
    b->release();
}

TEST_F(ActionTest, NodesRunActionsPausedUntilTheyEnterAndCleanupStopsThem) {
    GXNode* node = GXNode::create();
    Recorder* r = recorder(1.0f);
    node->runAction(r);
    manager.update(0.1f);
    EXPECT_TRUE(r->updates.empty());  // paused: the node is not running
    node->onEnter();
    manager.update(0.1f);
    EXPECT_EQ(r->updates.size(), 1u);
    r->setTag(7);
    EXPECT_EQ(node->getActionByTag(7), r);
    node->onExit();
    manager.update(0.1f);
    // After onExit the action is paused but still held; cleanup is what removes it.
    EXPECT_EQ(r->updates.size(), 1u);
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    GXNode* keeper = GXNode::create();
    // With this flag set, cleanup leaves the running action in place.
    keeper->setKeepActions(true);
    keeper->runAction(recorder(1.0f));
    keeper->cleanup();
    EXPECT_EQ(keeper->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, CopiesCarryTagAndDurationOnly) {
    Recorder* r = recorder(2.0f);
    r->setTag(3);
    // Naming the base class in the call bypasses virtual dispatch, so this checks
    // GXActionInterval's own copy.
    auto* c = static_cast<GXActionInterval*>(static_cast<GXActionInterval*>(r)->GXActionInterval::copyWithZone(nullptr));
    EXPECT_EQ(c->getTag(), 3);
    EXPECT_FLOAT_EQ(c->getDuration(), 2.0f);
    EXPECT_EQ(c->getTarget(), nullptr);
    c->release();
    EXPECT_EQ(GXAction::create()->description(), "<GXAction | Tag = -1>");
}
