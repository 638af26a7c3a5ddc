/*
 * Checks how a node owns its components: names are unique, removal clears the owner, and the
 * scheduler drives their updates through the node. The fixture's scheduler must be the default
 * before a node is created, and the teardown unschedules everything and resets the default before
 * the pool lets the nodes go.
 */
#include "gx/GXComponent.h"
#include "gx/GXNode.h"
#include "gx/GXScheduler.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
// Counts the calls it gets; make() hands it to the pool, so a test that needs one after removal
// retains it.
struct Counter : GXComponent {
    explicit Counter(const std::string& n) { setName(n); }
    int updates = 0, enters = 0;
    void update(float) override { ++updates; }
    void onEnter() override { ++enters; }
    static Counter* make(const std::string& n) {
        auto* c = new Counter(n);
        c->autorelease();
        return c;
    }
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { GXNode::setDefaultScheduler(&scheduler); }
    void TearDown() override {
        scheduler.unscheduleAll();
        GXNode::setDefaultScheduler(nullptr);
        GXPoolManager::purgePoolManager();
    }
    GXScheduler scheduler;
};
} // namespace

TEST_F(ComponentTest, NamesAreUniqueAndRemovalClearsTheOwner) {
    GXNode* node = GXNode::create();
    Counter* a = Counter::make("move");
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_FALSE(node->addComponent(Counter::make("move")));
    EXPECT_EQ(node->getComponent("move"), a);
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_FALSE(node->removeComponent("none"));
    // Our own reference, so that the component can still be questioned once the node has let go.
    a->retain();
    EXPECT_TRUE(node->removeComponent("move"));
    EXPECT_EQ(node->getComponent("move"), nullptr);
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->retainCount(), 2u);  // ours and the pool's
    a->release();
    EXPECT_TRUE(scheduler.isScheduledForUpdate(node));  // remove keeps the update
    node->addComponent(Counter::make("x"));
    node->removeAllComponents();
    EXPECT_FALSE(scheduler.isScheduledForUpdate(node));
}

TEST_F(ComponentTest, UpdatedWithTheNodeButNotEnteredWhenAddedLate) {
    GXNode* node = GXNode::create();
    node->onEnter();
    Counter* c = Counter::make("c");
    node->addComponent(c);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(c->updates, 2);
    EXPECT_EQ(c->enters, 0);
    // Leaving and entering again reaches the component, which was added after the first entry and
    // missed it.
    node->onExit();
    node->onEnter();
    EXPECT_EQ(c->enters, 1);
}
