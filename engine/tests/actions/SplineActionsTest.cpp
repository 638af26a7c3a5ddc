/*
 * Checks that spline actions pass through their control points, run relative to the start,
 * reverse, carry on after outside moves and cope with an empty list. Each action is started on a
 * node and given progress from 0 to 1 directly, without a manager. Point lists are built by
 * points() and read back by list(); the pool pushed in SetUp holds the created objects until
 * TearDown.
 */
#include "gx/GXActionCatmullRom.h"
#include "gx/GXNode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace gx;

namespace {
class SplineActionsTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { GXPoolManager::purgePoolManager(); }
    static std::vector<GXPoint> list(GXPointArray* a) {
        std::vector<GXPoint> r;
        for (unsigned int i = 0; i < a->count(); ++i) r.push_back(a->getControlPointAtIndex(i));
        return r;
    }
    static GXPointArray* points(std::vector<GXPoint> list) {
        // The number passed to create does not limit the list, which grows as points are added.
        auto* a = GXPointArray::create(0);
        for (auto& p : list) a->addControlPoint(p);
        return a;
    }
};

void expectNear(const GXPoint& got, const GXPoint& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}
} // namespace

TEST_F(SplineActionsTest, CardinalSplinePassesThroughItsPoints) {
    GXNode* node = GXNode::create();
    auto* spline = GXCardinalSplineTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 0);
    spline->startWithTarget(node);
    spline->update(0);
    expectNear(node->getPosition(), GXPoint(0, 0));
    // Three points make two segments of equal time, so 0.5 falls exactly on the middle point.
    spline->update(0.5f);
    expectNear(node->getPosition(), GXPoint(100, 0));
    spline->update(1);
    expectNear(node->getPosition(), GXPoint(100, 100));
    // the first segment's leading neighbour is the last point
    spline->update(0.25f);
    // Progress 0.25 is the middle of the first segment, hence 0.5 here. Going back from 1 to 0.25
    // works because the position follows from the progress, not from the previous step.
    GXPoint want = gxCardinalSplineAt(GXPoint(100, 100), GXPoint(0, 0), GXPoint(100, 0), GXPoint(100, 100), 0, 0.5f);
    expectNear(node->getPosition(), want);
}

TEST_F(SplineActionsTest, CatmullRomByIsRelativeToTheStart) {
    GXNode* node = GXNode::create();
    node->setPosition(GXPoint(50, 50));
    auto* by = GXCatmullRomBy::create(1, points({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_FLOAT_EQ(by->getTension(), 0.5f);
    by->startWithTarget(node);
    by->update(1);
    // The last point (10, 10) is an offset from the start at (50, 50).
    expectNear(node->getPosition(), GXPoint(60, 60));
}

TEST_F(SplineActionsTest, ReverseOfASplineByRetracesItsSteps) {
    auto* by = GXCardinalSplineBy::create(1, points({{0, 0}, {10, 0}, {10, 10}}), 0.2f);
    auto* rev = dynamic_cast<GXCardinalSplineBy*>(by->reverse());
    ASSERT_NE(rev, nullptr);
    // The forward steps are (10, 0) and (0, 10). Taken backwards and negated they are (0, -10) and
    // (-10, 0), which add up from (0, 0) to this list.
    EXPECT_EQ(list(rev->getPoints()), (std::vector<GXPoint>{{0, 0}, {0, -10}, {-10, -10}}));
    EXPECT_FLOAT_EQ(rev->getTension(), 0.2f);
    auto* to = GXCatmullRomTo::create(1, points({{1, 1}, {2, 2}, {3, 3}}));
    auto* back = static_cast<GXCardinalSplineTo*>(to->reverse());
    // Absolute points only change their order; nothing is negated.
    EXPECT_EQ(list(back->getPoints()), (std::vector<GXPoint>{{3, 3}, {2, 2}, {1, 1}}));
}

TEST_F(SplineActionsTest, OutsideMovesShiftTheRestOfThePath) {
    GXNode* node = GXNode::create();
    auto* spline = GXCatmullRomTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}));
    spline->startWithTarget(node);
    spline->update(0.25f);
    // The 5 added by hand stays in every later position: the middle point (100, 0) becomes (105,
    // 0) and the end (100, 100) becomes (105, 100).
    node->setPosition(node->getPosition() + GXPoint(5, 0));
    spline->update(0.5f);
    expectNear(node->getPosition(), GXPoint(105, 0));
    spline->update(1);
    expectNear(node->getPosition(), GXPoint(105, 100));
}

TEST_F(SplineActionsTest, EmptyPointListLeavesTheNodeAlone) {
    auto* empty = GXPointArray::create(4);
    GXNode* node = GXNode::create();
    node->setPosition(GXPoint(4, 4));
    auto* spline = GXCardinalSplineTo::create(1, empty, 0);
    spline->startWithTarget(node);
    spline->update(0.5f);
    EXPECT_EQ(node->getPosition(), GXPoint(4, 4));
    // With no points there is nothing to reverse, so the result is null.
    EXPECT_EQ(GXCardinalSplineBy::create(1, empty, 0)->reverse(), nullptr);
}
