/*
 * Drives actions that animate a node's position, angles, skew, scale, visibility or a keyed float,
 * and checks the values they leave on it. The move and blink tests hand actions to the fixture's
 * manager and step it by fixed frame times; the others call startWithTarget and then update with a
 * fraction of the duration, so no real clock is involved. Objects from create are not released by
 * the tests: SetUp pushes a pool for them and TearDown purges it.
 */
#include "gx/GXAction.h"
#include "gx/GXNode.h"
#include "gx/GXPropertyActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gx;

namespace {

// Keeps each key and value in call order, so that a test can check both what arrived and how
// often.
struct TweenNode : GXNode, GXActionTweenDelegate {
    std::vector<std::pair<std::string, float>> values;
    void applyTweenValue(float value, const std::string& key) override { values.emplace_back(key, value); }
};

class PropertyActionsTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override {
        // The manager is a fixture member and outlives this call, so it lets go of its actions
        // before the pool is purged.
        manager.removeAllActions();
        GXPoolManager::purgePoolManager();
    }
    void run(GXAction* action, GXNode* node) { manager.addAction(action, node, false); }
    // First tick, then frames of dt.
    void frames(int n, float dt) {
        // The first tick passes 0, so n frames cover only (n - 1) * dt: frames(5, 0.25f) is 4 *
        // 0.25 = 1 second.
        for (int i = 0; i < n; ++i) manager.update(i == 0 ? 0.f : dt);
    }
    GXActionManager manager;
};

} // namespace

TEST_F(PropertyActionsTest, ConcurrentMovesAddUpAndHandMovesAreKept) {
    GXNode* node = GXNode::create();
    node->setPosition(GXPoint(10, 10));
    run(GXMoveBy::create(1, GXPoint(100, 0)), node);
    run(GXMoveBy::create(1, GXPoint(0, 50)), node);
    // Both moves run their full second on the same node. Each must add its own share, giving 10 +
    // 100 and 10 + 50, rather than write an absolute position over the other's.
    frames(5, 0.25f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 110);
    EXPECT_FLOAT_EQ(node->getPosition().y, 60);

    GXNode* other = GXNode::create();
    run(GXMoveTo::create(1, GXPoint(100, 100)), other);
    // Half a second brings the node to (50, 50), and the move by hand to (57, 47). The next frames
    // add a whole second, past the end, yet the node stops at the target plus the hand-made
    // offset.
    frames(3, 0.25f);
    other->setPosition(other->getPosition() + GXPoint(7, -3));
    frames(3, 0.5f);
    EXPECT_FLOAT_EQ(other->getPosition().x, 107);
    EXPECT_FLOAT_EQ(other->getPosition().y, 97);
}

TEST_F(PropertyActionsTest, RotationAndSkewTakeTheShortWay) {
    GXNode* node = GXNode::create();
    node->setRotationX(350);
    node->setRotationY(350);
    // One angle serves both axes. From 350 to 10 the short way is +20, so the middle is 360 and
    // the end 370: the result is not wrapped back below 360.
    auto* rotate = GXRotateTo::create(1, 10);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), 360);
    rotate->update(1);
    EXPECT_FLOAT_EQ(node->getRotationX(), 370);

    node->setRotationX(-350);
    // -350 and 10 are the same direction, a full turn apart, so there is nothing to turn and the
    // stored angle keeps its value.
    auto* still = GXRotateTo::create(1, 10, 10);
    still->startWithTarget(node);
    still->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), -350);
    // An absolute rotation has no reverse, so callers must expect null here.
    EXPECT_EQ(rotate->reverse(), nullptr);

    node->setSkewX(190);
    node->setSkewY(190);
    // The X start is reduced by 180, from 190 to 10, which already shows at update(0), while the Y
    // start stays at 190. X then runs from 10 to 20 and Y from 190 to 200.
    auto* skew = GXSkewTo::create(1, 20, 200);
    skew->startWithTarget(node);
    skew->update(0);
    EXPECT_FLOAT_EQ(node->getSkewX(), 10);
    EXPECT_FLOAT_EQ(node->getSkewY(), 190);
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);

    // The reverse skews by (-15, 5), taking the node from (20, 200) to (5, 205).
    auto* skewBy = GXSkewBy::create(1, 15, -5);
    auto* back = dynamic_cast<GXSkewBy*>(skewBy->reverse());
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    back->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 5);
    EXPECT_FLOAT_EQ(node->getSkewY(), 205);
}

TEST_F(PropertyActionsTest, ScaleByAndItsReverse) {
    GXNode* node = GXNode::create();
    node->setScale(0.5f);
    // The factor multiplies the current scale: 0.5 * 2 = 1, and the reverse halves it again.
    // Checking X on the way out and Y on the way back covers both axes.
    auto* by = GXScaleBy::create(1, 2);
    by->startWithTarget(node);
    by->update(1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    auto* back = by->reverse();
    back->startWithTarget(node);
    back->update(1);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
}

TEST_F(PropertyActionsTest, JumpsTouchTheLineAtEveryLanding) {
    GXNode* node = GXNode::create();
    // Three jumps share the second, so each lasts 1/3. The first peaks at 1/6, where x is 90 / 6 =
    // 15, and the landings between jumps fall at 1/3 and 2/3.
    auto* jump = GXJumpBy::create(1, GXPoint(90, 0), 40, 3);
    jump->startWithTarget(node);
    jump->update(1.0f / 6);
    EXPECT_NEAR(node->getPosition().y, 40, 1e-3);
    EXPECT_NEAR(node->getPosition().x, 15, 1e-3);
    for (float t : {1.0f / 3, 2.0f / 3}) {
        jump->update(t);
        EXPECT_NEAR(node->getPosition().y, 0, 1e-3);
    }
    jump->update(1);
    EXPECT_FLOAT_EQ(node->getPosition().x, 90);

    GXNode* n2 = GXNode::create();
    n2->setPosition(GXPoint(10, 10));
    // The target is absolute: from x = 10 the node ends at 50, not at 60.
    auto* to = GXJumpTo::create(1, GXPoint(50, 10), 5, 1);
    to->startWithTarget(n2);
    to->update(1);
    EXPECT_FLOAT_EQ(n2->getPosition().x, 50);
    EXPECT_FLOAT_EQ(n2->getPosition().y, 10);
}

TEST_F(PropertyActionsTest, BlinkShowsInTheSecondHalfOfEachSliceAndRestoresVisibility) {
    GXNode* node = GXNode::create();
    // Two blinks in one second make slices of 0.5. Exactly half a slice (t = 0.25) is still
    // hidden, 0.375 shows, and 0.5 opens the next slice hidden.
    run(GXBlink::create(1, 2), node);
    std::vector<bool> seen;
    for (int i = 0; i < 8; ++i) {
        manager.update(i == 0 ? 0.f : 0.125f);
        seen.push_back(node->isVisible());
    }
    // t = 0, .125, .25, .375, .5, .625, .75, .875
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true, false, false, false, true}));
    // The last frame left the node visible, so it is hidden by hand first; otherwise the check
    // below would pass without any restoring.
    node->setVisible(false);
    manager.update(0.125f);  // t = 1: done, skipped, then stop restores the start visibility
    EXPECT_TRUE(node->isVisible());
}

TEST_F(PropertyActionsTest, TweenFeedsItsKeyAndReverseSwaps) {
    auto* node = new TweenNode();
    // Hands the reference from new to the pool, as create does for the other nodes.
    node->autorelease();
    auto* tween = GXActionTween::create(1, "sliderPosition", 0, 10);
    tween->startWithTarget(node);
    tween->update(0.25f);
    ASSERT_EQ(node->values.size(), 1u);
    EXPECT_EQ(node->values[0].first, "sliderPosition");
    EXPECT_FLOAT_EQ(node->values[0].second, 2.5f);
    // Reversed, the value runs from 10 to 0, so a quarter of the way is 7.5.
    auto* back = tween->reverse();
    back->startWithTarget(node);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(node->values[1].second, 7.5f);
    // a plain node has no tween delegate and is left alone
    GXNode* plain = GXNode::create();
    tween->startWithTarget(plain);
    tween->update(0.5f);
    // Still two entries: restarted on the plain node, the tween no longer feeds its former target.
    EXPECT_EQ(node->values.size(), 2u);
}

TEST_F(PropertyActionsTest, BezierReverseRetracesAndCopiesKeepParameters) {
    GXNode* node = GXNode::create();
    // The end point comes first, then the two control points. Halfway, y is 3/8 * 100 + 3/8 * 100
    // = 75, as start and end both have y = 0.
    _gxBezierConfig c{GXPoint(100, 0), GXPoint(0, 100), GXPoint(100, 100)};
    auto* to = GXBezierTo::create(1, c);
    to->startWithTarget(node);
    to->update(1);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);
    auto* back = to->reverse();
    back->startWithTarget(node);
    back->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 75);
    back->update(1);
    EXPECT_NEAR(node->getPosition().x, 0, 1e-4);

    auto* move = GXMoveTo::create(2, GXPoint(3, 4));
    move->setTag(7);
    // The copy belongs to the test, hence the release at the end.
    auto* copy = static_cast<GXMoveTo*>(move->copy());
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    EXPECT_EQ(copy->description(), "GXMoveTo");
    GXNode* n2 = GXNode::create();
    copy->startWithTarget(n2);
    // update takes a fraction, so 1 is the end even though the duration is 2 seconds.
    copy->update(1);
    EXPECT_EQ(n2->getPosition(), GXPoint(3, 4));
    copy->release();
}
