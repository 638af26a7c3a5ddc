#include "gx/GXLambdaActions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gx;

namespace {
class LambdaActionsTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override {
        manager.removeAllActions();
        GXPoolManager::purgePoolManager();
    }
    GXActionManager manager;
};
} // namespace

TEST_F(LambdaActionsTest, LambdaActionReceivesTheProgress) {
    std::vector<float> seen;
    GXNode* node = GXNode::create();
    manager.addAction(GXLambdaAction::create(1, [&seen](float t) { seen.push_back(t); }), node, false);
    for (int i = 0; i < 6; ++i) manager.update(i == 0 ? 0.5f : 0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(GXLambdaAction::create(1, nullptr)->reverse(), nullptr);
}

TEST_F(LambdaActionsTest, DeferredMoveEndsOnTheMovingDestination) {
    GXNode* node = GXNode::create();
    float x = 100;
    GXPoint last;
    manager.addAction(GXMoveToDeffer::create(1, [&x, &last] {
                          x += 10;
                          last = GXPoint(x, 20);
                          return last;
                      }),
                      node, false);
    for (int i = 0; i < 5; ++i) manager.update(0.25f);
    EXPECT_EQ(node->getPosition(), last);
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(GXMoveToDeffer::create(1, nullptr)->description(), "GXMoveToDeffer");
}

TEST_F(LambdaActionsTest, DeferredMoveKeepsOutsideDisplacement) {
    GXNode* node = GXNode::create();
    auto* move = GXMoveToDeffer::create(1, [] { return GXPoint(50, 50); });
    move->startWithTarget(node);
    move->update(0.5f);
    node->setPosition(node->getPosition() + GXPoint(5, 0));
    move->update(1);
    EXPECT_EQ(node->getPosition(), GXPoint(55, 50));
}

TEST_F(LambdaActionsTest, AnchorMovesReverseAndCopy) {
    GXNode* node = GXNode::create();
    auto* to = GXMoveAnchorTo::create(1, GXPoint(1, 1));
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_EQ(node->getAnchorPoint(), GXPoint(0.5f, 0.5f));
    to->update(1);
    auto* back = to->reverse();
    back->startWithTarget(node);
    back->update(1);
    EXPECT_EQ(node->getAnchorPoint(), GXPoint(0, 0));
    auto* copy = static_cast<GXMoveAnchorTo*>(to->copy());
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(node->getAnchorPoint(), GXPoint(1, 1));
    copy->release();
    EXPECT_EQ(to->description(), "GXMoveAnchorTo");

    auto* point = GXMoveAnchorPointTo::create(1, GXPoint(0.5f, 0));
    point->startWithTarget(node);
    point->update(0.5f);
    EXPECT_EQ(node->getAnchorPoint(), GXPoint(0.75f, 0.5f));
    EXPECT_EQ(point->reverse(), nullptr);
}

TEST_F(LambdaActionsTest, ResizeInterpolatesTheSizeAttributes) {
    GXNode* node = GXNode::create();
    node->setContentSizeAttributes(SizeAttributes(GXSize(100, 50), 0));
    auto* resize = GXResizeTo::create(1, SizeAttributes(GXSize(200, 150), 0));
    resize->startWithTarget(node);
    resize->update(0.5f);
    EXPECT_EQ(node->getContentSize(), GXSize(150, 100));
    EXPECT_EQ(node->getContentSizeAttributes().value, GXSize(150, 100));
    auto* copy = static_cast<GXResizeTo*>(resize->copy());
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(node->getContentSize(), GXSize(200, 150));
    copy->release();
}
