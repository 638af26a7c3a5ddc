#include "gx/GXNode.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
class NodeGeometryTest : public ::testing::Test {
protected:
    void TearDown() override { GXPoolManager::purgePoolManager(); }
};
} // namespace

TEST_F(NodeGeometryTest, ConversionsBetweenSpaces) {
    GXNode* root = GXNode::create();
    GXNode* parent = GXNode::create();
    GXNode* child = GXNode::create();
    root->addChild(parent);
    parent->addChild(child);
    parent->setPosition(GXPoint(100, 50));
    parent->setScale(2);
    child->setPosition(GXPoint(10, 10));
    child->setContentSize(GXSize(20, 10));
    child->setAnchorPoint(GXPoint(0.5f, 0.5f));

    GXPoint world = child->convertToWorldSpace(GXPoint(0, 0));
    EXPECT_EQ(world, GXPoint(100, 60));  // (10 - 10, 10 - 5) scaled by 2, moved by (100, 50)
    EXPECT_EQ(child->convertToNodeSpace(world), GXPoint(0, 0));
    EXPECT_EQ(child->convertToNodeSpaceAR(world), GXPoint(-10, -5));
    EXPECT_EQ(child->convertToWorldSpaceAR(GXPoint(0, 0)), GXPoint(120, 70));
    EXPECT_EQ(child->worldBoundingBox(), GXRect(100, 60, 40, 20));
    EXPECT_EQ(child->globalScale(), GXSize(2, 2));
    EXPECT_EQ(GXNode::convertToNodeSpace(root, child, GXSize(5, 5)), GXSize(10, 10));
    EXPECT_EQ(GXNode::convertToNodeSpace(parent, child, GXPoint(0, 0)), GXPoint(0, 5));
}

TEST_F(NodeGeometryTest, RotationVisibilityAndReparenting) {
    GXNode* a = GXNode::create();
    GXNode* b = GXNode::create();
    GXNode* c = GXNode::create();
    a->addChild(b);
    a->setRotation(300);
    b->setRotation(100);
    EXPECT_FLOAT_EQ(b->globalRotation(), 40);
    EXPECT_FALSE(b->isVisibleOnScreen());  // not running
    a->onEnter();
    EXPECT_TRUE(b->isVisibleOnScreen());
    a->setVisible(false);
    EXPECT_FALSE(b->isVisibleOnScreen());
    a->setVisible(true);

    // Moving b under c keeps where it is and how it is turned on screen.
    c->setPosition(GXPoint(5, 5));
    a->addChild(c);
    b->setPosition(GXPoint(10, 0));
    a->setRotation(0);
    GXPoint before = b->convertToWorldSpace(GXPoint(0, 0));
    c->addChildByPreservingGlobalTransform(b, 0, 7);
    EXPECT_EQ(b->getParent(), c);
    GXPoint after = b->convertToWorldSpace(GXPoint(0, 0));
    EXPECT_NEAR(after.x, before.x, 1e-4);
    EXPECT_NEAR(after.y, before.y, 1e-4);
    EXPECT_FLOAT_EQ(b->getRotation(), 100);

    GXNode* copy = GXNode::create();
    copy->copyTransformFrom(b);
    EXPECT_EQ(copy->getPosition(), b->getPosition());
    EXPECT_FLOAT_EQ(copy->getRotation(), b->getRotation());

    GXNode* box = GXNode::create();
    box->setContentSize(GXSize(50, 20));
    box->setBoundingBoxWidth(100);
    EXPECT_FLOAT_EQ(box->getScaleX(), 2);
    EXPECT_FLOAT_EQ(box->getScaleY(), 2);
    box->setAnchorPoint(GXPoint(0.5f, 0.5f));
    box->setBottomLeftOfBoundingBox(GXPoint(0, 0));
    EXPECT_EQ(box->getPosition(), GXPoint(50, 20));
    EXPECT_EQ(box->boundingBox().origin, GXPoint(0, 0));
}
