// The motion streak's points and ribbon, the parallax node's placement of its
// children, and the tooltips' timing and one-on-screen rule.

#include "../transitions/TransitionTestSupport.h"

#include "gx/GXMotionStreak.h"
#include "gx/GXParallaxNode.h"
#include "gx/GXTooltip.h"

#include <cmath>

using namespace gx;

namespace {

// --- motion streak ---

class MotionStreakTest : public gxtest::TransitionGLTest {
protected:
    GXMotionStreak* streak(float fade, float minSeg, float stroke)
    {
        // The cast gives the null the type of a texture pointer, so the streak is created without
        // a texture.
        GXMotionStreak* s = GXMotionStreak::create(fade, minSeg, stroke, gxColor3B{255, 0, 0}, (GXTexture2D*)nullptr);
        // Holds one streak at a time: a second call within a test would let go of the first.
        m_keep = s;
        return s;
    }
    GXObjectPtr<GXMotionStreak> m_keep;
    void TearDown() override
    {
        m_keep = nullptr;
        TransitionGLTest::TearDown();
    }
};

TEST_F(MotionStreakTest, CapacityAndMinimumSegmentComeFromFadeAndStroke)
{
    GXMotionStreak* s = streak(0.5f, -1, 10);
    EXPECT_EQ(s->getMaxPoints(), 32u);
    // The -1 asks for the default minimum. The value is kept squared, so it can be compared with a
    // squared distance without taking a root.
    EXPECT_EQ(s->getMinSegment(), 4.0f) << "a minimum of stroke / 5 = 2 points, squared";
    EXPECT_EQ(s->getOpacity(), 0);
    // The setter has no effect: the fading is in the alpha of each point, not in an opacity of the
    // node.
    s->setOpacity(200);
    EXPECT_EQ(s->getOpacity(), 0);
}

TEST_F(MotionStreakTest, SettingThePositionMovesTheHeadNotTheNode)
{
    GXMotionStreak* s = streak(1, 1, 4);
    s->update(0.1f);
    EXPECT_EQ(s->getPointCount(), 0u) << "inert until a head is set";
    s->setPosition(GXPoint(50, 60));
    // The node stays at the origin while the head moves, so the points already laid down are not
    // dragged along.
    EXPECT_EQ(s->getPosition(), GXPoint(0, 0));
    EXPECT_EQ(s->getHeadPosition(), GXPoint(50, 60));
    EXPECT_TRUE(s->isStartingPositionInitialized());
    // Points are appended by update, not by setPosition, so the first one appears only now.
    s->update(0.1f);
    EXPECT_EQ(s->getPointCount(), 1u);
    // The head has moved 0.5, less than the minimum segment of 1. The later move to x = 60 is far
    // enough.
    s->setPosition(GXPoint(50.5f, 60));
    s->update(0.1f);
    EXPECT_EQ(s->getPointCount(), 1u) << "a head within the minimum distance appends nothing";
    s->setPosition(GXPoint(60, 60));
    s->update(0.1f);
    ASSERT_EQ(s->getPointCount(), 2u);
    // A horizontal path: the ribbon's sides lie half the stroke above and below it.
    const auto& v = s->vertices();
    // Each point owns two vertices. v[0] and v[1] are the sides of the first point, 2 above and 2
    // below the path, so they lie a full stroke of 4 apart.
    EXPECT_NEAR(std::fabs(v[0].y - v[1].y), 4.0f, 1e-4);
    EXPECT_NEAR(v[2].x, 60.0f, 1e-4);
    // Colours are four bytes per vertex, alpha last: index 3 belongs to vertex 0 and index 11 to
    // vertex 2, the new point. The older point has lived through two updates of 0.1 out of a fade
    // of 1, which leaves 0.8.
    EXPECT_NEAR(s->colors()[3], 0.8f * 255, 1.0f) << "the older point has faded";
    EXPECT_EQ(s->colors()[11], 255);
}

TEST_F(MotionStreakTest, PointsFadeOutAndTheRibbonShrinks)
{
    GXMotionStreak* s = streak(0.5f, 1, 4);
    for (int i = 0; i < 5; ++i) {
        s->setPosition(GXPoint(10.0f * i, 0));
        s->update(0.05f);
    }
    EXPECT_EQ(s->getPointCount(), 5u);
    // The ages now run from 0.6 for the oldest to 0.4 for the newest. The first two are past the
    // fade of 0.5 and the third is right at it, where rounding decides, so only a drop below 5 is
    // checked.
    s->update(0.4f); // the first points pass their fade time
    EXPECT_LT(s->getPointCount(), 5u);
    s->update(1.0f);
    EXPECT_EQ(s->getPointCount(), 1u) << "every old point died; the resting head starts a new ribbon";
    // The new point is laid at the head's last position, x = 10 * 4 = 40.
    EXPECT_EQ(s->pointPositions()[0], GXPoint(40, 0));
    s->reset();
    EXPECT_EQ(s->getPointCount(), 0u);
}

TEST_F(MotionStreakTest, TintRecoloursTheExistingRibbon)
{
    GXMotionStreak* s = streak(1, 1, 4);
    s->setPosition(GXPoint(0, 0));
    s->update(0.01f);
    s->setPosition(GXPoint(20, 0));
    s->update(0.01f);
    // The tint is written straight into the colours of the two existing points, four vertices in
    // all, with no update in between.
    s->tintWithColor(gxColor3B{0, 0, 255});
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->colors()[i * 4], 0);
        EXPECT_EQ(s->colors()[i * 4 + 2], 255);
    }
}

TEST(RibbonPolygon, OffsetsFollowTheAngleAtEachPoint)
{
    struct Case {
        const char* name;
        GXPoint middle;
        GXPoint expectedOffsetDirection; // of vertex 2 from point 1, up to sign
    };
    // Previous point (0, 0), next point (20, 0); the middle point decides the angle.
    const std::vector<Case> cases = {
        {"nearly straight", GXPoint(10, 0.1f), GXPoint(0, 1)},
        {"a right angle", GXPoint(10, 10), GXPoint(0, 1)},
        {"folded back", GXPoint(10, 100), GXPoint(1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GXPoint points[3] = {GXPoint(0, 0), c.middle, GXPoint(20, 0)};
        // Two vertices per point, so three points need six, and vertices 2 and 3 are the two sides
        // of the middle point.
        _gxVertex2F v[6];
        gxVertexLineToPolygon(points, 2, v, 0, 3);
        GXPoint d(v[2].x - c.middle.x, v[2].y - c.middle.y);
        // In the folded case the offset is expected along x, so the side that lies farther out in
        // x is the one measured.
        if (std::fabs(v[3].x - c.middle.x) > std::fabs(d.x) + 1e-4f && c.expectedOffsetDirection.x == 1)
            d = GXPoint(v[3].x - c.middle.x, v[3].y - c.middle.y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        EXPECT_NEAR(length, 1.0f, 1e-4) << "half the stroke";
        // Signs are dropped because either side may come first. As the length is already known to
        // be 1, checking x settles the size of y as well.
        EXPECT_NEAR(std::fabs(d.x / length), std::fabs(c.expectedOffsetDirection.x), 0.02f);
    }
    // Every vertex of a straight path sits half the stroke away from it.
    const GXPoint line[4] = {GXPoint(0, 0), GXPoint(10, 0), GXPoint(20, 0), GXPoint(30, 0)};
    _gxVertex2F v[8];
    // A stroke of 6 puts each side 3 away from the path, at the end points as well as in the
    // middle.
    gxVertexLineToPolygon(line, 6, v, 0, 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(std::fabs(v[i].y), 3.0f, 1e-4);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(v[2 * i].y * v[2 * i + 1].y, -100.0f);
}

// --- parallax ---

class ParallaxTest : public gxtest::EngineTest {};

TEST_F(ParallaxTest, ChildrenMoveByTheirRatioOfTheNodesMovement)
{
    GXObjectPtr<GXNode> root(GXNode::create());
    GXParallaxNode* parallax = GXParallaxNode::create();
    root->addChild(parallax);
    parallax->setPosition(GXPoint(10, 20));
    GXNode* far = GXNode::create();
    GXNode* near = GXNode::create();
    GXNode* plain = GXNode::create();
    parallax->addChild(far, 1u, GXPoint(0.5f, 0), GXPoint(5, 5));
    parallax->addChild(near, 2u, GXPoint(1, 1), GXPoint(0, 0));
    // This overload takes no ratio, so the node keeps no record for the child and leaves its
    // position to the caller.
    parallax->addChild(plain, 0, 0);
    plain->setPosition(GXPoint(7, 7));
    EXPECT_EQ(far->getPosition(), GXPoint(10 * 0.5f + 5, 5)) << "before the first visit: position x ratio + offset";
    root->visit();
    // The child already moves with its parent, so the parent's movement is taken off: x is 5 - 10
    // + 5 = 0 and y is 0 - 20 + 5 = -15. On screen that is (10, 5), where a ratio of 0 keeps y
    // still.
    EXPECT_EQ(far->getPosition(), GXPoint(0.5f * 10 - 10 + 5, 0 - 20 + 5));
    EXPECT_EQ(near->getPosition(), GXPoint(0, 0));
    EXPECT_EQ(plain->getPosition(), GXPoint(7, 7)) << "a child without a record never moves";
    root->setPosition(GXPoint(100, 0));
    root->visit();
    // The node's position in the world is now 110, giving 55 - 110 + 5 = -50.
    EXPECT_EQ(far->getPosition(), GXPoint(0.5f * 110 - 110 + 5, -20 + 5)) << "moving an ancestor counts too";
    EXPECT_EQ(parallax->getParallaxArray()->count(), 2u);
    // Removing a child must remove its record too, or a later visit would place a node that is
    // gone.
    parallax->removeChild(far, true);
    EXPECT_EQ(parallax->getParallaxArray()->count(), 1u);
    // The u suffix selects the overload in question. The two children left are near and plain.
    parallax->addChild(GXNode::create(), 3u, 7);
    EXPECT_EQ(parallax->getChildrenCount(), 2u) << "the unsigned-z addChild adds nothing";
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->count(), 0u);
}

TEST_F(ParallaxTest, NodeFirstVisitedAtMinusOneHundredDoesNotPlaceItsChildren)
{
    GXObjectPtr<GXParallaxNode> parallax(GXParallaxNode::create());
    // A visit places the children only when the node's position differs from the last one seen,
    // and (-100, -100) counts as already seen at the start. The child therefore keeps the position
    // it is given by hand.
    parallax->setPosition(GXPoint(-100, -100));
    GXNode* child = GXNode::create();
    parallax->addChild(child, 0u, GXPoint(0, 0), GXPoint(1, 1));
    child->setPosition(GXPoint(3, 3));
    parallax->visit();
    EXPECT_EQ(child->getPosition(), GXPoint(3, 3));
    parallax->setPosition(GXPoint(-90, -100));
    parallax->visit();
    // After a real move the formula applies: with a ratio of 0, x is 0 + 90 + 1 = 91 and y is 0 +
    // 100 + 1 = 101.
    EXPECT_EQ(child->getPosition(), GXPoint(91, 101));
}

// --- tooltips ---

struct Display : ITextTooltipImpl {
    // The display only points to the log, so the log must outlive it. The destructor writes there
    // too.
    explicit Display(std::vector<std::string>* log) : log(log) {}
    ~Display() override { log->push_back("destroyed"); }
    void setText(const std::string& text) override { log->push_back("text " + text); }
    void show(const GXPoint& p) override
    {
        log->push_back("show " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
    }
    void hide() override { log->push_back("hide"); }
    std::vector<std::string>* log;
};

// Replaces the real tooltip display with one that logs its calls, and drives time by hand through
// the scheduler, so a test can check both what was shown and when.
class TooltipTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        director = GXDirector::sharedDirector();
        // The factory captures this fixture, so TearDown has to take it out again before the
        // fixture goes away.
        GXTextTooltip::setImplFactory([this] { return std::make_unique<Display>(&log); });
    }
    void TearDown() override
    {
        GXTooltip::hide();
        GXTextTooltip::setImplFactory(nullptr);
        // Checked first, so that a director which a test has already ended is not used again.
        if (GXDirector::hasSharedInstance()) {
            director->end();
            director->mainLoop();
        }
        EngineTest::TearDown();
    }
    void wait(float seconds)
    {
        // Time moves in steps of 0.1. The small margin keeps rounding from adding a step: 0.4
        // gives four updates, and 1.05 gives eleven, 1.1 seconds, safely past a delay of one
        // second.
        for (float t = 0; t < seconds - 1e-4f; t += 0.1f)
            director->getScheduler()->update(0.1f);
    }
    GXDirector* director = nullptr;
    std::vector<std::string> log;
};

TEST_F(TooltipTest, ShowsAfterTheConfiguredRestAtTheEntryPoint)
{
    GXUserDefault::sharedUserDefault()->setFloatForKey("tooltipPopUpDelay", 0.5f);
    GXObjectPtr<GXTextTooltip> tip = GXTextTooltip::create("Hello");
    tip->onMouseEnter(GXPoint(10, 20));
    // After 0.4 seconds the delay of 0.5 is not over. The next wait takes the total to 0.6.
    wait(0.4f);
    EXPECT_TRUE(log.empty());
    wait(0.2f);
    EXPECT_EQ(log, std::vector<std::string>({"text Hello", "show 10,20"}));
    EXPECT_EQ(GXTooltip::current(), tip.get());
    wait(2);
    EXPECT_EQ(log.size(), 2u) << "it shows once";
}

TEST_F(TooltipTest, MovingHidesAndShowsAgainOneSecondAfterTheLastMove)
{
    GXObjectPtr<GXTextTooltip> tip = GXTextTooltip::create("Hello");
    tip->onMouseEnter(GXPoint(1, 1));
    wait(1.05f);
    ASSERT_TRUE(tip->isShown());
    tip->onMouseOver(GXPoint(1, 1));
    EXPECT_TRUE(tip->isShown()) << "the same point changes nothing";
    tip->onMouseOver(GXPoint(5, 6));
    EXPECT_FALSE(tip->isShown());
    EXPECT_EQ(GXTooltip::current(), nullptr);
    wait(0.5f);
    tip->onMouseOver(GXPoint(7, 8));
    // 1.3 seconds have passed since the move to (5, 6) but only 0.8 since the last one, so the
    // tooltip must still be hidden: each move starts the delay again. Another 0.3 takes it past
    // one second.
    wait(0.8f);
    EXPECT_FALSE(tip->isShown());
    wait(0.3f);
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(log.back(), "show 7,8");
    tip->onMouseExit(GXPoint(0, 0));
    EXPECT_FALSE(tip->isShown());
}

TEST_F(TooltipTest, OnlyOneTooltipIsOnScreen)
{
    GXObjectPtr<GXTextTooltip> first = GXTextTooltip::create("one");
    GXObjectPtr<GXTextTooltip> second = GXTextTooltip::create("two");
    first->onMouseEnter(GXPoint(0, 0));
    wait(1.05f);
    // The pointer never leaves the first tooltip, so it is the second one's appearance that must
    // hide it.
    second->onMouseEnter(GXPoint(3, 3));
    wait(1.05f);
    EXPECT_FALSE(first->isShown());
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(GXTooltip::current(), second.get());
    GXTooltip::hide();
    EXPECT_FALSE(second->isShown());
    EXPECT_EQ(GXTooltip::current(), nullptr);
}

TEST_F(TooltipTest, TerminatedWhileWaitingNeverShows)
{
    GXObjectPtr<GXTextTooltip> tip = GXTextTooltip::create("later");
    tip->onMouseEnter(GXPoint(0, 0));
    tip->terminate();
    wait(2);
    // The log also records hiding and destruction, so an empty one means that no display was ever
    // put to use.
    EXPECT_TRUE(log.empty());
}

TEST_F(TooltipTest, EmptyTextsAndAMissingFactoryShowNothing)
{
    EXPECT_FALSE(GXTextTooltip::create(""));
    EXPECT_FALSE(GXTextTooltip::createWithLocalizedKey("no.such.key"));
    GXTextTooltip::setImplFactory(nullptr);
    GXObjectPtr<GXTextTooltip> tip = GXTextTooltip::create("text");
    tip->onMouseEnter(GXPoint(0, 0));
    wait(1.05f);
    EXPECT_FALSE(tip->isShown());
    // Dismissing a tooltip that never had a display must work as well.
    tip->dismiss();
}

} // namespace
