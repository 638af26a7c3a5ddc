#include "gx/GXArray.h"
#include "gx/GXNode.h"
#include "gx/GXScheduler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gx;

namespace {
std::vector<std::string>* g_drawn = nullptr;

struct Drawn : GXNode {
    explicit Drawn(std::string n) : name(std::move(n)) {}
    std::string name;
    int entered = 0, finished = 0, exited = 0, cleaned = 0;
    void draw() override {
        if (g_drawn) g_drawn->push_back(name);
    }
    void onEnter() override { ++entered; GXNode::onEnter(); }
    void onEnterTransitionDidFinish() override { ++finished; GXNode::onEnterTransitionDidFinish(); }
    void onExit() override { ++exited; GXNode::onExit(); }
    void cleanup() override { ++cleaned; GXNode::cleanup(); }
    void tick(float) {}
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_drawn = &drawn;
        GXNode::setDefaultScheduler(&scheduler);
    }
    void TearDown() override {
        g_drawn = nullptr;
        GXNode::setDefaultScheduler(nullptr);
        scheduler.unscheduleAll();
        GXPoolManager::purgePoolManager();
    }
    Drawn* make(const std::string& name) {
        auto* n = new Drawn(name);
        n->autorelease();
        return n;
    }
    std::vector<std::string> drawn;
    GXScheduler scheduler;
};
} // namespace

TEST_F(NodeTest, DrawOrderFollowsZOrderThenArrival) {
    Drawn* parent = make("parent");
    parent->addChild(make("front"), 0);
    parent->addChild(make("back"), -1);
    parent->addChild(make("front2"), 0);
    Drawn* late = make("late");
    parent->addChild(late, 2);
    parent->visit();
    EXPECT_EQ(drawn, std::vector<std::string>({"back", "parent", "front", "front2", "late"}));

    drawn.clear();
    late->setZOrder(-5);
    parent->visit();
    EXPECT_EQ(drawn.front(), "late");

    drawn.clear();
    static_cast<Drawn*>(parent->getChildren()->objectAtIndex(0))->_setZOrder(10);  // no resort by itself
    parent->visit();
    // "late" stays first in the array but no longer counts as behind the parent.
    EXPECT_EQ(drawn, std::vector<std::string>({"parent", "late", "back", "front", "front2"}));
}

TEST_F(NodeTest, InvisibleNodeHidesItsSubtree) {
    Drawn* parent = make("parent");
    Drawn* child = make("child");
    parent->addChild(child);
    parent->setVisible(false);
    parent->visit();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(NodeTest, LifeCycleWhenAddingAndMovingChildren) {
    Drawn* a = make("a");
    Drawn* b = make("b");
    a->onEnter();
    b->onEnter();
    Drawn* child = make("child");
    a->addChild(child);
    EXPECT_EQ(child->entered, 1);
    EXPECT_EQ(child->finished, 1);
    b->addChild(child);  // moved between running parents: neither exit nor enter
    EXPECT_EQ(child->entered, 1);
    EXPECT_EQ(child->exited, 0);
    EXPECT_EQ(child->getParent(), b);
    EXPECT_EQ(a->getChildrenCount(), 0u);

    child->schedule(gxschedule_selector(Drawn::tick), 1.0f);
    b->removeChild(child, false);
    EXPECT_EQ(child->exited, 1);
    EXPECT_EQ(scheduler.timerCount(child), 1u);  // kept, paused
    EXPECT_TRUE(scheduler.isTargetPaused(child));
    b->addChild(child);
    b->removeChild(child, true);
    EXPECT_EQ(child->cleaned, 1);
    EXPECT_EQ(scheduler.timerCount(child), 0u);
}

TEST_F(NodeTest, TransformsAndBoundingBox) {
    Drawn* n = make("n");
    n->setContentSize(GXSize(100, 50));
    n->setAnchorPoint(GXPoint(0.5f, 0.5f));
    n->setRotation(90);
    GXRect box = n->boundingBox();
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
    EXPECT_NEAR(box.getMidX(), 0, 1e-3);
    EXPECT_NEAR(box.getMidY(), 0, 1e-3);

    Drawn* parent = make("p");
    parent->setPosition(GXPoint(10, 20));
    Drawn* child = make("c");
    child->setPosition(GXPoint(1, 2));
    child->setScale(2);
    parent->addChild(child);
    GXPoint world = __GXPointApplyAffineTransform(GXPoint(1, 1), child->nodeToWorldTransform());
    EXPECT_EQ(world, GXPoint(13, 24));
    GXPoint back = __GXPointApplyAffineTransform(world, child->worldToNodeTransform());
    EXPECT_EQ(back, GXPoint(1, 1));
}

TEST_F(NodeTest, RelativeRequestsFollowTheParentSize) {
    Drawn* parent = make("p");
    parent->setContentSize(GXSize(200, 100));
    Drawn* child = make("c");
    parent->addChild(child);
    child->setPositionAttributes(PositionAttributes(GXPoint(50, 50), 4));  // percent
    child->setContentSizeAttributes(SizeAttributes(GXSize(10, 10), 2));    // container minus values
    EXPECT_EQ(child->getPosition(), GXPoint(100, 50));
    EXPECT_EQ(child->getContentSize(), GXSize(190, 90));
    parent->setContentSize(GXSize(400, 300));
    EXPECT_EQ(child->getPosition(), GXPoint(200, 150));
    EXPECT_EQ(child->getContentSize(), GXSize(390, 290));
}

TEST_F(NodeTest, TagsAndDescription) {
    Drawn* root = make("r");
    Drawn* child = make("c");
    Drawn* grand = make("g");
    Drawn* great = make("gg");
    root->addChild(child, 0, 1);
    child->addChild(grand, 0, 2);
    grand->addChild(great, 0, 3);
    EXPECT_EQ(root->getChildByTag(1), child);
    EXPECT_EQ(root->getFirstDescendantByTag(2), grand);
    EXPECT_EQ(root->getFirstDescendantByTag(3), nullptr);
    EXPECT_TRUE(root->isAncestor(great));
    GXNode* plain = GXNode::create();
    EXPECT_EQ(plain->description(), "<GXNode  | Tag = -1>");
    plain->setVisible(false);
    EXPECT_EQ(plain->description(), "<GXNode  | Tag = -1,  HIDDEN>");
}
