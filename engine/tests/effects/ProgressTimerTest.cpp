// The progress timer's vertex lists and drawing, the progress actions, and
// the progress transitions drawn with fixed frame times.

#include "../transitions/TransitionTestSupport.h"

#include "gx/GXActionInterval.h"
#include "gx/GXProgressTimer.h"
#include "gx/GXTransitionProgress.h"

using namespace gx;
using gxtest::RGBA;

namespace {

// Builds timers around a plain white sprite and checks them in two ways: through their vertex
// list, or by drawing them on black and counting lit pixels. The fixture holds a reference to each
// timer until TearDown, so a timer outlives the scenes it is drawn in.
class ProgressTimerTest : public gxtest::TransitionGLTest {
protected:
    // A 100 x 100 white sprite.
    GXSprite* whiteSprite()
    {
        // Four bytes per pixel, all 255: opaque white, so any pixel the timer covers is far
        // brighter than the black scene behind it.
        std::vector<unsigned char> white(100 * 100 * 4, 255);
        auto* texture = new GXTexture2D();
        texture->initWithData(white.data(), kGXTexture2DPixelFormat_RGBA8888, 100, 100, GXSize(100, 100));
        GXSprite* sprite = GXSprite::createWithTexture(texture);
        // The sprite keeps its own reference to the texture, so the one that came with new is
        // given back here.
        texture->release();
        return sprite;
    }
    GXProgressTimer* timer()
    {
        GXProgressTimer* t = GXProgressTimer::create(whiteSprite());
        // adopt does not add a reference, so the one taken here is the one the list owns and later
        // releases.
        t->retain();
        m_timers.push_back(GXObjectPtr<GXProgressTimer>::adopt(t));
        return t;
    }
    // Alpha-space positions of the timer's vertex list.
    static std::vector<std::pair<float, float>> alphaPoints(GXProgressTimer* t)
    {
        std::vector<std::pair<float, float>> out;
        // The sprite is 100 x 100, so dividing by 100 gives 0 to 1 on both axes, with y = 1 at the
        // top.
        for (auto& v : t->vertexData())
            out.emplace_back(v.vertices.x / 100.0f, v.vertices.y / 100.0f);
        return out;
    }
    // Lit pixels in each quarter of a 100 x 100 timer drawn at the window's lower-left corner:
    // top-left, top-right, bottom-left, bottom-right.
    std::vector<int> litQuarters(GXProgressTimer* t)
    {
        GXScene* scene = solidScene("black", RGBA{0, 0, 0, 255});
        t->setAnchorPoint(GXPoint(0, 0));
        t->setPosition(GXPoint(0, 0));
        scene->addChild(t);
        director()->replaceScene(scene);
        frame();
        std::vector<RGBA> px = render();
        // The timer leaves the scene without cleanup, so it can still be used and later released
        // by the fixture.
        scene->removeChild(t, false);
        std::vector<int> lit(4, 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                if (px[static_cast<std::size_t>(y) * kWidth + x].r < 128)
                    continue;
                const bool top = y >= 50, right = x >= 50;
                // Rows count from the bottom. A pixel at x = 70, y = 20 is not top but right, so
                // it goes to 2 + 1 = 3, the bottom right quarter.
                ++lit[(top ? 0 : 2) + (right ? 1 : 0)];
            }
        return lit;
    }
    std::vector<GXObjectPtr<GXProgressTimer>> m_timers;
    void TearDown() override
    {
        // The timers and their textures are released while the base class's set-up still stands.
        m_timers.clear();
        TransitionGLTest::TearDown();
    }
};

TEST_F(ProgressTimerTest, NewTimerHasNoVertexListUntilItsPercentageChanges)
{
    GXProgressTimer* t = timer();
    EXPECT_TRUE(t->vertexData().empty());
    // Setting the value the timer already has is no change, so no list is built.
    t->setPercentage(0);
    EXPECT_TRUE(t->vertexData().empty());
    t->setPercentage(150);
    // Values above 100 are held at 100.
    EXPECT_EQ(t->getPercentage(), 100);
    EXPECT_EQ(alphaPoints(t).size(), 7u) << "a full fan: midpoint, top, four corners, back to top";
    // Each coordinate is limited to 0 to 1 on its own: 2 becomes 1 and -1 becomes 0.
    t->setMidpoint(GXPoint(2, -1));
    EXPECT_EQ(t->getMidpoint(), GXPoint(1, 0));
}

TEST_F(ProgressTimerTest, RadialQuarterShowsTheTopRightOrTopLeftQuarter)
{
    GXProgressTimer* forward = timer();
    // A quarter turn starts at the top and runs clockwise, so it fills the top right 50 x 50 =
    // 2500 pixels. The limits of 2400 and 100 leave room for pixels along the edges.
    forward->setPercentage(25);
    std::vector<int> lit = litQuarters(forward);
    EXPECT_GT(lit[1], 2400);
    EXPECT_LT(lit[0] + lit[2] + lit[3], 100);

    GXProgressTimer* reversed = timer();
    // Reversed, the same quarter turn runs the other way from the top and fills the top left
    // instead.
    reversed->setReverseDirection(true);
    reversed->setPercentage(25);
    lit = litQuarters(reversed);
    EXPECT_GT(lit[0], 2400);
    EXPECT_LT(lit[1] + lit[2] + lit[3], 100);
}

TEST_F(ProgressTimerTest, BarsGrowFromTheirMidpointAlongTheirRate)
{
    GXProgressTimer* left = timer();
    left->setType(kGXProgressTimerTypeBar);
    left->setMidpoint(GXPoint(0, 0));
    // Only the width follows the percentage: 50 of 100 columns at full height are 5000 lit pixels,
    // growing from the left edge because the midpoint's x is 0.
    left->setBarChangeRate(GXPoint(1, 0));
    left->setPercentage(50);
    std::vector<int> lit = litQuarters(left);
    EXPECT_GT(lit[0] + lit[2], 4900) << "the left half at full height";
    EXPECT_LT(lit[1] + lit[3], 100);

    GXProgressTimer* whole = timer();
    whole->setType(kGXProgressTimerTypeBar);
    // With no change on either axis the percentage has no effect on the size, so even at 10 all
    // 10000 pixels are expected.
    whole->setBarChangeRate(GXPoint(0, 0));
    whole->setPercentage(10);
    lit = litQuarters(whole);
    EXPECT_GT(lit[0] + lit[1] + lit[2] + lit[3], 9900) << "a rate of 0 always shows everything";
}

TEST_F(ProgressTimerTest, ReversedBarShowsTheTwoSideTrapezoids)
{
    GXProgressTimer* t = timer();
    t->setType(kGXProgressTimerTypeBar);
    t->setReverseDirection(true);
    // Unreversed, the bar would be a box of 40 percent around the middle, from 0.5 - 0.2 = 0.3 to
    // 0.7. Reversed, that range stays empty: the first four points enclose the left side and the
    // last four the right. The order of the points matters, as they are compared one by one.
    t->setPercentage(40);
    const auto points = alphaPoints(t);
    ASSERT_EQ(points.size(), 8u);
    const std::vector<std::pair<float, float>> expected = {{0, 1},       {0, 0},       {0.3f, 0.7f}, {0.3f, 0.3f},
                                                           {0.7f, 0.7f}, {0.7f, 0.3f}, {1, 1},       {1, 0}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(points[i].first, expected[i].first, 1e-5) << i;
        EXPECT_NEAR(points[i].second, expected[i].second, 1e-5) << i;
    }
}

TEST_F(ProgressTimerTest, ProgressToOneHundredStartsAgainFromZero)
{
    GXProgressTimer* t = timer();
    // A timer that is already at 100 would have nowhere to go, so the action starts from 0 and is
    // at 50 halfway.
    t->setPercentage(100);
    GXProgressTo* to = GXProgressTo::create(1, 100);
    to->startWithTarget(t);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 50);
    t->setPercentage(30);
    GXProgressTo* from30 = GXProgressTo::create(1, 100);
    from30->startWithTarget(t);
    // Any other start value is kept: at time 0 the timer still shows 30.
    from30->update(0);
    EXPECT_FLOAT_EQ(t->getPercentage(), 30);
    GXProgressFromTo* fromTo = GXProgressFromTo::create(2, 10, 90);
    GXObjectPtr<GXFiniteTimeAction> back(fromTo->reverse());
    back->startWithTarget(t);
    // Reversed, the action runs from 90 to 10, and a quarter of the way is 90 - 0.25 * 80 = 70.
    // update takes a fraction, so the duration of 2 plays no part.
    back->update(0.25f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 70);
    // An action that knows only its target has no reverse and returns null.
    EXPECT_EQ(GXProgressTo::create(1, 5)->reverse(), nullptr);
}

TEST_F(ProgressTimerTest, VerticalTransitionKeepsTheBottomOfTheOutgoingPicture)
{
    // The outgoing picture is red below the middle and green above it.
    GXScene* out = pictureScene("out", [](int, int y) {
        return y < kHeight / 2 ? RGBA{255, 0, 0, 255} : RGBA{0, 255, 0, 255};
    });
    GXScene* in = solidScene("in", RGBA{0, 0, 255, 255});
    director()->runWithScene(out);
    frame();
    director()->replaceScene(GXTransitionProgressVertical::create(1.0f, in));
    frame();
    tick(0);
    // Half of the one-second transition has passed, so the outgoing picture is cut off at half
    // height.
    tick(0.5f);
    std::vector<RGBA> px = render();
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * kWidth + x]; };
    EXPECT_GT(at(160, 30).r, 200) << "the bottom quarter still shows the picture's bottom";
    EXPECT_GT(at(160, 90).r, 200);
    EXPECT_GT(at(160, 200).b, 200) << "above half height the incoming scene shows";
    // Blue is high and green is low here, so the picture's green upper half has really been
    // replaced and not blended.
    EXPECT_LT(at(160, 200).g, 50);
    // Half a second is left, and ten ticks of 0.25 are ample. The limit lets a transition that
    // never finishes fail the check below instead of looping forever.
    for (int i = 0; i < 10 && director()->getRunningScene() != in; ++i) {
        tick(0.25f);
        frame();
    }
    EXPECT_EQ(director()->getRunningScene(), in);
}

TEST_F(ProgressTimerTest, BaseProgressTransitionHandsOverAtOnce)
{
    GXScene* out = solidScene("out", RGBA{255, 0, 0, 255});
    GXScene* in = solidScene("in", RGBA{0, 0, 255, 255});
    director()->runWithScene(out);
    frame();
    director()->replaceScene(GXTransitionProgress::create(1.0f, in));
    frame();
    // Only ticks of 0 are given, so no time passes. The scene must change although the transition
    // was created with a duration of one second.
    for (int i = 0; i < 3 && director()->getRunningScene() != in; ++i) {
        tick(0);
        frame();
    }
    EXPECT_EQ(director()->getRunningScene(), in);
    // Touches must be delivered again once the transition has handed over.
    EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
}

} // namespace
