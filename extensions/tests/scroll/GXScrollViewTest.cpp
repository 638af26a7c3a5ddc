// Scroll views and scroll bars driven through the scene-graph touch
// dispatcher of a real window under Xvfb, with the scheduler stepped frame
// by frame (no sleeps) for deceleration, animations and timers.
#include "ControlTestSupport.h"

#include "gxext/scroll/GXScrollBar.h"
#include "gxext/scroll/GXScrollView.h"

#include "gx/GXAmbientChanges.h"
#include "gx/GXDamage.h"
#include "gx/GXLayerColor.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/kazmath.h"

#include <cmath>
#include <vector>

using namespace gx;
using namespace gx::extension;

namespace {

// One scheduler step in seconds. The step counts in the tests translate through it: 15 steps are a
// quarter of a second, 33 are 0.55 seconds.
constexpr float kFrame = 1.0f / 60.0f;

// Records the touches a content control receives.
class TouchProbe : public GXLayer {
public:
    // Returns an autoreleased probe, so it lives on only if it is added to a parent or retained.
    static TouchProbe* create(float w, float h)
    {
        auto* p = new TouchProbe();
        p->init();
        p->setContentSize(GXSize(w, h));
        p->setTouchEnabled(true);
        p->setTouchMode(kGXTouchesOneByOne);
        p->autorelease();
        return p;
    }
    void registerWithTouchDispatcher() override
    {
        // Registers for touches one at a time, which is what makes one letter in phases stand for
        // one callback.
        GXDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
    }
    bool gxTouchBegan(GXTouch* touch, GXEvent*) override
    {
        // The bounding box is given in the parent's space, so the touch is converted to that space
        // too. A touch outside is refused and leaves no letter.
        if (!boundingBox().containsPoint(getParent()->convertTouchToNodeSpace(touch)))
            return false;
        phases.push_back('B');
        return true;
    }
    void gxTouchMoved(GXTouch*, GXEvent*) override { phases.push_back('M'); }
    void gxTouchEnded(GXTouch*, GXEvent*) override { phases.push_back('E'); }
    void gxTouchCancelled(GXTouch*, GXEvent*) override { phases.push_back('C'); }
    // The history of the touch as letters in order of arrival: "BME" is a touch that began, moved
    // once and ended, and an empty string means that nothing reached the probe.
    std::string phases;
};

class ScrollViewTest : public gxctest::ControlTest {
protected:
    // A 200 x 100 view at (60, 70) over a container of the given size.
    GXScrollView* makeView(GXSize content, int direction = Vertical)
    {
        // The container is a solid, opaque red, which lets the clipping test recognise it in the
        // pixels that were drawn.
        GXLayerColor* container = GXLayerColor::create(gxColor4B{255, 0, 0, 255}, content.width, content.height);
        GXScrollView* view = GXScrollView::create(GXSize(200, 100), container);
        view->setPosition(GXPoint(60, 70));
        view->setDirection(direction);
        scene->addChild(view);
        return view;
    }
    // Advances the scheduler directly, so the time that passes is exactly the number of frames
    // divided by 60, however long the test really takes.
    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            director->getScheduler()->update(kFrame);
    }
    // Scene distance of the drag start threshold.
    float threshold(GXScrollView* view) { return GXScrollView::kDragThresholdInches / view->distanceInInches(1); }
    // For content 400 high in the view of 100 the offset runs from 100 - 400 = -300, with the top
    // of the content showing, up to 0, with the bottom showing.
    float y(GXScrollView* view) { return view->getContentOffset().y; }
    // Draws the running scene into the back buffer as a frame does, without swapping.
    void drawNow()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Push and pop bracket the visit, so the matrix that was current before the drawing is
        // current again after it.
        kmGLPushMatrix();
        scene->visit();
        kmGLPopMatrix();
        // Waits until the drawing is complete, so the pixels read next belong to it.
        glFinish();
    }
};

TEST_F(ScrollViewTest, DragStartsPastTheThresholdAndAbsorbsItsFirstStep)
{
    GXScrollView* view = makeView(GXSize(200, 400));
    view->setContentOffset(GXPoint(0, -150));
    const float t = threshold(view);
    // Makes sure the threshold is a real distance, as the moves below are fractions and multiples
    // of it.
    ASSERT_GT(t, 0.5f);
    // The first argument is the phase of the touch: 0 begins it, 1 moves it and 2 ends it.
    touch(0, 160, 120);
    touch(1, 160, 120 + t * 0.5f);
    EXPECT_FLOAT_EQ(y(view), -150);
    EXPECT_FALSE(view->isTouchMoved());
    touch(1, 160, 120 + t * 1.5f);
    EXPECT_FLOAT_EQ(y(view), -150) << "the first accepted step is absorbed";
    EXPECT_TRUE(view->isTouchMoved());
    // Counted from the accepted step, not from where the touch began: 10 further gives -150 + 10 =
    // -140, and going back by 5 gives -145.
    touch(1, 160, 120 + t * 1.5f + 10);
    EXPECT_NEAR(y(view), -140, 0.01);
    touch(1, 160, 120 + t * 1.5f + 5);
    EXPECT_NEAR(y(view), -145, 0.01);
    // Sideways on a vertical view: nothing moves.
    touch(1, 200, 120 + t * 1.5f + 5);
    EXPECT_NEAR(y(view), -145, 0.01);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
    touch(3, 200, 120 + t * 1.5f + 5);
}

// Recomputes the slowing flick next to the view and compares the two after each frame, then checks
// that the lock is given back once the movement ends.
TEST_F(ScrollViewTest, FlickDeceleratesByFivePercentPerFrameThenReleasesItsLock)
{
    // A static switch that affects scenes in general, so the test turns it off again at its end.
    // With it on, the scene's own lock count can be checked.
    GXScene::enableAdaptativeFPS(true);
    // The content is long enough for the flick to end by itself: the offset may run from -4900 to
    // 0, and the whole movement stays far from either end.
    GXScrollView* view = makeView(GXSize(200, 5000));
    view->setContentOffset(GXPoint(0, -3000));
    const float t = threshold(view);
    touch(0, 160, 100);
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    touch(1, 160, 100 + t * 2);
    touch(1, 160, 100 + t * 2 + 20);
    touch(2, 160, 100 + t * 2 + 20);
    // The last move before the release was 20, and this becomes the speed of the flick.
    EXPECT_NEAR(view->getScrollDistance().y, 20, 0.01);
    float expected = y(view), d = 20;
    step(); // a newly scheduled step first runs on the next tick
    ASSERT_NEAR(y(view), expected, 0.05);
    int frames = 0;
    // Each frame moves by d and then shrinks it by five percent. From 20 it takes 59 frames until
    // d is at most 1, and the content travels about 381 in that time, from -2980 to about -2599.
    while (std::fabs(d) > 1) {
        expected += d;
        d *= 0.95f;
        step();
        ++frames;
        ASSERT_NEAR(y(view), expected, 0.05) << "frame " << frames;
        // Keeps a view that does not slow down as expected from holding the test in the loop.
        ASSERT_LT(frames, 200);
    }
    EXPECT_EQ(view->getScrollDistance().y, 0) << "stopped once both components were at most 1";
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
    step(30);
    EXPECT_NEAR(y(view), expected, 0.05) << "no further movement";
    GXScene::enableAdaptativeFPS(false);
}

TEST_F(ScrollViewTest, BouncesBackPastTheEdgeUnlessBouncingIsOff)
{
    struct Case {
        bool bounceable;
        float duringDrag;
    };
    // Both cases drag 30 beyond the top edge. A bouncing view follows to -330, the other stays at
    // -300, and after the release both must rest at -300.
    for (Case c : {Case{true, -330}, Case{false, -300}}) {
        SCOPED_TRACE(c.bounceable);
        GXScrollView* view = makeView(GXSize(200, 400));
        view->setBounceable(c.bounceable);
        view->setContentOffset(GXPoint(0, -300)); // the top of the content
        EXPECT_FLOAT_EQ(view->minContainerOffset().y, -300);
        const float t = threshold(view);
        touch(0, 160, 120);
        // This step of twice the threshold starts the drag and is absorbed, so only the 30 of the
        // next move counts.
        touch(1, 160, 120 - t * 2);
        touch(1, 160, 120 - t * 2 - 30);
        EXPECT_NEAR(y(view), c.duringDrag, 0.01);
        touch(2, 160, 120 - t * 2 - 30);
        // 40 frames are two thirds of a second, time enough for the way back to finish.
        step(40);
        EXPECT_NEAR(y(view), -300, 0.01) << "back at the edge";
        EXPECT_EQ(view->heldFrameRateLocks(), 0u);
        // The next round puts its view in the same place. Removing this one leaves the new view
        // alone under the touch.
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ShortContentRestsAgainstTheTopEdge)
{
    GXScrollView* view = makeView(GXSize(200, 40));
    view->relocateContainer(false);
    // The content is 40 high in a view of 100, so its top meets the view's top at 100 - 40 = 60.
    EXPECT_FLOAT_EQ(y(view), 60);
    // Moves the content to the bottom first, so the second call has to bring it back and the check
    // does not merely find the earlier position.
    view->setContentOffset(GXPoint(0, 0));
    view->relocateContainer(false);
    EXPECT_FLOAT_EQ(y(view), 60);
}

TEST_F(ScrollViewTest, WheelMovesByItsSpeedAndEndsItsBurstAfterHalfASecond)
{
    GXScrollView* view = makeView(GXSize(200, 400));
    view->setContentOffset(GXPoint(0, -150));
    view->setWheelScrollSpeed(2);
    // The wheel event takes its position in window coordinates, so the scene point is converted.
    const GXPoint inside = director->convertToUI(GXPoint(160, 120));
    // With speed 2 and dy 3 the offset falls by 6, from -150 to -156. The dy of -1 sent later
    // raises it by 2, to -154.
    dispatcher->wheel(inside, 5, 3, 0);
    EXPECT_NEAR(y(view), -156, 0.01) << "y lowered by speed x factor x dy; dx ignored";
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
    EXPECT_TRUE(view->isWheelScrolling());
    EXPECT_EQ(view->heldFrameRateLocks(), 1u);
    dispatcher->wheel(inside, 0, -1, 0);
    EXPECT_NEAR(y(view), -154, 0.01);
    EXPECT_EQ(view->heldFrameRateLocks(), 1u) << "one lock per burst";
    // 33 frames are 0.55 seconds, just past the half second after which the burst counts as over.
    step(33);
    EXPECT_FALSE(view->isWheelScrolling());
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
    // Outside the view nothing moves.
    EXPECT_FALSE(view->wheel(GXPoint(10, 10), 0, 3, 0));
    EXPECT_NEAR(y(view), -154, 0.01);
}

// Starts a second scroll while the first is under way and checks that both completions run, one
// time each, and that the view given to the callback is the right one.
TEST_F(ScrollViewTest, AnimatedScrollCallsItsCompletionExactlyOnce)
{
    GXScrollView* view = makeView(GXSize(200, 400));
    view->setContentOffset(GXPoint(0, -300));
    int first = 0, second = 0;
    GXScrollView* seen = nullptr;
    view->setContentOffsetInDuration(GXPoint(0, -100), 0.15f, [&](GXScrollView* v) {
        ++first;
        seen = v;
    });
    // 3 frames are 0.05 of the 0.15 seconds, so the first scroll is still running when the second
    // one replaces it.
    step(3);
    // The view's count does not include an animated scroll. That lock shows in the scene's count,
    // as the test that removes a view in the middle of an animation checks.
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
    EXPECT_EQ(first, 0);
    // A second scroll interrupts the first: its completion still runs, once.
    view->setContentOffsetInDuration(GXPoint(0, -200), 0.15f, [&](GXScrollView*) { ++second; });
    // The interrupted scroll's completion is checked after a whole frame, not directly after the
    // call that replaced it.
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(seen, view);
    // A quarter of a second, more than the 0.15 the second scroll takes.
    step(15);
    frame();
    EXPECT_NEAR(y(view), -200, 0.01);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ScrollViewTest, ZoomClampsAndKeepsTheViewCentreInPlace)
{
    GXScrollView* view = makeView(GXSize(1000, 1000), Both);
    view->setContentOffset(GXPoint(-300, -300));
    view->setMinScale(0.5f);
    view->setMaxScale(2);
    // (100, 50) is the middle of the 200 x 100 view, which is (160, 120) in the scene.
    const GXPoint centre = view->convertToWorldSpace(GXPoint(100, 50));
    // The content point under the centre, (400, 350) at this offset and scale 1. The zoom has to
    // leave the same point there.
    const GXPoint before = view->getContainer()->convertToNodeSpace(centre);
    // Beyond the largest scale, so 2 is taken. The 0.1 further down is likewise raised to the
    // smallest, 0.5.
    view->setZoomScale(3);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    const GXPoint after = view->getContainer()->convertToNodeSpace(centre);
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
    view->setZoomScale(0.1f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 0.5f);
    int done = 0;
    view->setZoomScaleInDuration(1, 0.1f, [&](GXScrollView*) { ++done; });
    // 12 frames are 0.2 seconds, twice the length of the zoom. The frame after them gives the
    // completion its chance to run.
    step(12);
    frame();
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_EQ(done, 1);
}

TEST_F(ScrollViewTest, ClipsItsContentToItsBounds)
{
    GXScrollView* view = makeView(GXSize(320, 240), Both);
    // Puts the content's corner at the scene's origin, 60 - 60 and 70 - 70. The red then reaches
    // far beyond the view on every side, so a point outside that is not red can only be the work
    // of the clipping.
    view->setContentOffset(GXPoint(-60, -70));
    auto red = [](const std::vector<unsigned char>& px, int x, int y) {
        // Four bytes per pixel, rows of kWidth pixels counted from the bottom. The limits in the
        // next line leave room for small differences in the colour drawn.
        const unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    };
    drawNow();
    std::vector<unsigned char> px = readPixels();
    EXPECT_TRUE(red(px, 100, 100)) << "inside the view";
    // This point and the next lie just inside two opposite corners of the view, which covers 60 to
    // 260 by 70 to 170. A clip that is a few pixels too small would fail here.
    EXPECT_TRUE(red(px, 61, 71));
    EXPECT_TRUE(red(px, 258, 168));
    EXPECT_FALSE(red(px, 58, 100)) << "left of the view";
    EXPECT_FALSE(red(px, 100, 172)) << "above the view";
    EXPECT_FALSE(red(px, 262, 100)) << "right of the view";
    // The same outside points turn red without clipping, which proves that content was there to be
    // cut off.
    view->setClippingToBounds(false);
    drawNow();
    px = readPixels();
    EXPECT_TRUE(red(px, 58, 100));
    EXPECT_TRUE(red(px, 100, 172));
}

// The inset rectangle narrows where the view takes touches: x from the left
// edge, y from the bottom, width from the right, height from the top.
TEST_F(ScrollViewTest, ItsInsetsNarrowWhereItTakesTouches)
{
    GXScrollView* view = makeView(GXSize(200, 400)); // 60..260 by 70..170
    const struct {
        GXPoint at;
        bool plain, inset;
    } points[] = {
        {{62, 120}, true, false},  {{72, 120}, true, true},  {{258, 120}, true, false},
        {{238, 120}, true, true},  {{160, 72}, true, false}, {{160, 82}, true, true},
        {{160, 168}, true, false}, {{160, 150}, true, true}, {{40, 120}, false, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(view->hitTest(p.at), p.plain) << p.at.x << "," << p.at.y << " without insets";
    // Leaves 70 to 240 by 75 to 155 of the view. So x 62 and 258 and y 72 and 168 drop out, while
    // their neighbours 72, 238, 82 and 150 stay in. The last point, at x 40, is outside in both
    // rounds.
    view->setHitTestInsets(GXRect(10, 5, 20, 15));
    for (const auto& p : points)
        EXPECT_EQ(view->hitTest(p.at), p.inset) << p.at.x << "," << p.at.y << " with insets";
}

// Installs a scroll bar factory as the default for scroll views, so the views made in these tests
// can have bars.
class ScrollBarTest : public ScrollViewTest {
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        factory = new GXScrollBarFactory();
        GXScrollView::setDefaultScrollBarFactory(factory);
        // Gives up the reference from new once the factory is installed. Releasing it before that
        // call would destroy it first.
        factory->release();
    }
    void TearDown() override
    {
        // The default is static and would otherwise stay in force for the tests that follow.
        GXScrollView::setDefaultScrollBarFactory(nullptr);
        ScrollViewTest::TearDown();
    }
    GXScrollBarFactory* factory = nullptr;
};

TEST_F(ScrollBarTest, ThumbShowsTheVisiblePartAndHidesWhenTheContentFits)
{
    GXScrollView* view = makeView(GXSize(200, 200));
    // The unknown name is skipped and the known one still takes effect: there is a vertical bar
    // and no horizontal one.
    view->setScrollBarFlags("fVerticalScrollBar|unknown");
    GXScrollBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    // Fixes the width at 8 and keeps the height, so the bar's expected place at the right edge is
    // 200 - 8 = 192.
    bar->setContentSize(GXSize(8, bar->getContentSize().height));
    view->setContentOffset(view->minContainerOffset()); // the top
    EXPECT_TRUE(bar->isVisible());
    // The view shows 100 of 200, so the thumb takes the same half of the 100 long bar, which is
    // 50.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 50) << "half the view for twice the content";
    EXPECT_FLOAT_EQ(bar->getPositionY() + bar->getContentSize().height, 100) << "touches the top";
    EXPECT_FLOAT_EQ(bar->getPositionX(), 192) << "right edge";
    view->setContentOffset(view->maxContainerOffset());
    EXPECT_FLOAT_EQ(bar->getPositionY(), 0);

    view->getContainer()->setContentSize(GXSize(200, 100));
    // The container was resized directly, so the test asks for the bars to be brought up to date
    // itself.
    view->updateScrollBars();
    EXPECT_FALSE(bar->isVisible()) << "content exactly as long as the view";
    // Changes two things at once: the bar stays although nothing can be scrolled, and it moves to
    // the left edge. No further update call is needed after setting the flags.
    view->setScrollBarFlags(fAlwaysVisibleVerticalScrollBar | fLeftVerticalScrollBar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 100) << "the thumb fills the bar";
    EXPECT_FLOAT_EQ(bar->getPositionX(), 0) << "left bar";
    // Switching scrolling off takes the bar away, so the local pointer is not used after this
    // line.
    view->setScrollingEnabled(false);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
}

TEST_F(ScrollBarTest, DraggingTheThumbScrollsWithinTheContent)
{
    GXScene::enableAdaptativeFPS(true);
    GXScrollView* view = makeView(GXSize(200, 200));
    view->setScrollBarFlags(fVerticalScrollBar);
    GXScrollBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    bar->setContentSize(GXSize(10, bar->getContentSize().height));
    // The middle of the range from -100 to 0. The thumb of 50 has 50 free to travel and therefore
    // stands at 25.
    view->setContentOffset(GXPoint(0, -50));
    // The thumb covers view y 25..75, x 190..200: scene (250..260, 95..145).
    touch(0, 255, 120);
    EXPECT_TRUE(bar->isDragging());
    EXPECT_EQ(scene->fullSpeedLockCount(), 1) << "the bar swallows the touch and holds one lock";
    touch(1, 255, 130); // thumb up 10: content twice the view, so 20 towards the top
    EXPECT_NEAR(y(view), -70, 0.01);
    // Far above the bar: the thumb stops at its end and the offset at -100. The next move goes far
    // below and stops at 0 in the same way.
    touch(1, 255, 200);
    EXPECT_NEAR(y(view), -100, 0.01) << "stops at the first position";
    touch(1, 255, 0);
    EXPECT_NEAR(y(view), 0, 0.01) << "stops at the last position";
    touch(2, 255, 0);
    EXPECT_FALSE(bar->isDragging());
    // The lock is checked a third of a second after the release, not at once.
    step(20);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    GXScene::enableAdaptativeFPS(false);
}

// A view that holds back touches for its content, with a probe in it that records what arrives and
// when.
class DelayedTouchTest : public ScrollViewTest {
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        view = makeView(GXSize(200, 400));
        view->setDelayContentTouches(true);
        view->setContentOffset(GXPoint(0, -300));
        // As large as the content, so a touch within the view meets the probe wherever the content
        // stands.
        probe = TouchProbe::create(200, 400);
        view->addChild(probe);
    }
    GXScrollView* view = nullptr;
    TouchProbe* probe = nullptr;
};

TEST_F(DelayedTouchTest, QuickTapReachesTheContentAtRelease)
{
    touch(0, 160, 120);
    EXPECT_EQ(probe->phases, "");
    // The release comes before the delay is over, so the content gets the beginning and the end
    // together and a quick tap is not lost.
    touch(2, 160, 120);
    EXPECT_EQ(probe->phases, "BE");
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

TEST_F(DelayedTouchTest, HeldTouchReachesTheContentAfterAQuarterSecond)
{
    touch(0, 160, 120);
    // 10 frames are 0.17 seconds, still inside the quarter second. The 8 after them bring it to
    // 0.3, and the touch is handed on.
    step(10);
    EXPECT_EQ(probe->phases, "");
    step(8);
    EXPECT_EQ(probe->phases, "B");
    // After the handover the moves go to the content, and the view itself stays at -300 to the
    // end.
    touch(1, 160, 122);
    EXPECT_EQ(probe->phases, "BM");
    touch(2, 160, 122);
    EXPECT_EQ(probe->phases, "BME");
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
    EXPECT_FLOAT_EQ(y(view), -300);
}

TEST_F(DelayedTouchTest, DragScrollsAndTheContentNeverSeesTheTouch)
{
    const float t = threshold(view);
    touch(0, 160, 120);
    touch(1, 160, 120 + t * 2);
    EXPECT_TRUE(view->isDragging());
    // Dragging has begun with the move before, yet this step of 15 does not scroll. The 10 of the
    // next one do, giving -290.
    touch(1, 160, 120 + t * 2 + 15);
    EXPECT_NEAR(y(view), -300, 0.01) << "the first step of the drag is absorbed";
    touch(1, 160, 120 + t * 2 + 25);
    EXPECT_NEAR(y(view), -290, 0.01);
    touch(2, 160, 120 + t * 2 + 25);
    // The release leaves a flick of 10 per frame, which at five percent less each frame needs 45
    // frames to fall to 1. 120 frames cover that easily.
    step(120);
    EXPECT_EQ(probe->phases, "");
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

TEST_F(DelayedTouchTest, AHeldTouchEndingWhereTheViewNoLongerTakesItGivesItsLockBack)
{
    touch(0, 160, 120);
    // The lock is taken as soon as the touch is held back, before anyone knows whether it becomes
    // a tap or a drag.
    EXPECT_EQ(view->heldFrameRateLocks(), 1u);
    view->setVisible(false);
    touch(2, 160, 120);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u) << "the held touch kept its lock";
    EXPECT_EQ(probe->phases, "");
    // Visible again, the view must treat a new tap as usual. A remainder of the earlier touch
    // would show in the letters or in the lock count.
    view->setVisible(true);
    touch(0, 160, 120);
    touch(2, 160, 120);
    EXPECT_EQ(probe->phases, "BE");
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

TEST_F(ScrollViewTest, LeavingTheStageReleasesEveryLock)
{
    GXScene::enableAdaptativeFPS(true);
    GXScrollView* view = makeView(GXSize(200, 400));
    // Removal from the parent drops the scene's reference, and the checks after it still use the
    // view. The release at the end balances this.
    view->retain();
    touch(0, 160, 120);
    view->wheel(GXPoint(160, 120), 0, 1, 0);
    // One lock belongs to the touch and one to the wheel burst. Removing the view has to give back
    // both.
    EXPECT_EQ(scene->fullSpeedLockCount(), 2);
    view->removeFromParent();
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
    touch(3, 160, 120);
    view->release();
    GXScene::enableAdaptativeFPS(false);
}

TEST_F(ScrollViewTest, ATouchEndingWhileHiddenStillGivesItsLockBack)
{
    GXScene::enableAdaptativeFPS(true);
    GXScrollView* view = makeView(GXSize(200, 400));
    touch(0, 160, 120);
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    view->setVisible(false);
    // Calls the view directly with the touch the fixture holds, so the ending arrives even though
    // the view is hidden.
    view->gxTouchEnded(current.get(), nullptr);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    current = nullptr;
    view->setVisible(true);
    touch(0, 160, 120);
    // The second half repeats this with scrolling switched off during the touch instead of the
    // view being hidden.
    view->setScrollingEnabled(false);
    touch(3, 160, 120);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    GXScene::enableAdaptativeFPS(false);
}

TEST_F(ScrollViewTest, PinchZoomsAroundTheFingersMidpoint)
{
    GXScrollView* view = makeView(GXSize(1000, 1000), Both);
    view->setContentOffset(GXPoint(-300, -300));
    view->setMaxScale(3);
    auto a = GXObjectPtr<GXTouch>::adopt(new GXTouch());
    auto b = GXObjectPtr<GXTouch>::adopt(new GXTouch());
    // The touch's position is given with y from the top, so kHeight - 120 is y 120 in the scene.
    // The ids 21 and 22 tell the fingers apart.
    a->setTouchInfo(21, 140, kHeight - 120);
    b->setTouchInfo(22, 180, kHeight - 120);
    const GXPoint mid(160, 120);
    const GXPoint before = view->getContainer()->convertToNodeSpace(mid);
    ASSERT_TRUE(view->gxTouchBegan(a.get(), nullptr));
    ASSERT_TRUE(view->gxTouchBegan(b.get(), nullptr));
    // One finger drags, two zoom: the second touch ends the state in which the content follows a
    // finger.
    EXPECT_FALSE(view->isDragging());
    b->setTouchInfo(22, 220, kHeight - 120); // fingers 40 apart, now 80
    view->gxTouchMoved(b.get(), nullptr);
    // The distance between the fingers doubles from 40 to 80, so the scale goes from 1 to 2, well
    // below the limit of 3.
    EXPECT_NEAR(view->getZoomScale(), 2, 0.01);
    // Measured at x 160, the middle when the pinch began, although the middle has since moved to
    // 180. The content point under the old middle must have stayed.
    const GXPoint after = view->getContainer()->convertToNodeSpace(mid);
    EXPECT_NEAR(after.x, before.x, 0.5);
    EXPECT_NEAR(after.y, before.y, 0.5);
    view->gxTouchEnded(a.get(), nullptr);
    view->gxTouchEnded(b.get(), nullptr);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

TEST_F(ScrollViewTest, LeavingTheStageEndsAnAnimatedScrollAndItsLock)
{
    GXScene::enableAdaptativeFPS(true);
    GXScrollView* view = makeView(GXSize(200, 400));
    int done = 0;
    view->setContentOffsetInDuration(GXPoint(0, -100), 1, [&](GXScrollView*) { ++done; });
    // 3 frames out of a scroll that lasts a second, so it is still running when the view is
    // removed.
    step(3);
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    view->removeFromParent();
    frame();
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    // The completion also runs for a scroll that was cut short, and does so once.
    EXPECT_EQ(done, 1);
    GXScene::enableAdaptativeFPS(false);
}

TEST_F(ScrollViewTest, RealMouseDragScrollsThroughTheWindow)
{
    GXScrollView* view = makeView(GXSize(200, 400));
    // Starts at the top of the content, from where an upward drag has room to scroll.
    view->setContentOffset(GXPoint(0, -300));
    // Window y grows downwards: the pointer moves up 60 points inside the view.
    const std::string out = xdotool("mousemove --window %1 160 160 mousedown 1 mousemove --window %1 160 150 "
                                    "sleep 0.05 mousemove --window %1 160 130 sleep 0.05 mousemove --window %1 160 110 "
                                    "sleep 0.05 mousemove --window %1 160 100 sleep 0.05 mouseup 1",
                                    [&] {
                                        // Until the window's events arrived: moved and released.
                                        return y(view) > -300 && !view->isDragging() && view->heldFrameRateLocks() == 0;
                                    });
    // Asks for more than 15 of the 60 points, because the threshold and the first accepted step
    // take their share of the way.
    EXPECT_GT(y(view), -300 + 15) << out;
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

TEST_F(ScrollViewTest, AFourthTouchIsRefusedAndAThirdNeitherDragsNorZooms)
{
    GXScrollView* view = makeView(GXSize(1000, 1000), Both);
    view->setContentOffset(GXPoint(-300, -300));
    std::vector<GXObjectPtr<GXTouch>> touches;
    // Four touches with ids 10 to 13, standing 20 apart in a row inside the view.
    for (int i = 0; i < 4; ++i) {
        touches.push_back(GXObjectPtr<GXTouch>::adopt(new GXTouch()));
        touches.back()->setTouchInfo(10 + i, 100 + i * 20, kHeight - 120);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(view->gxTouchBegan(touches[i].get(), nullptr)) << i;
    EXPECT_FALSE(view->gxTouchBegan(touches[3].get(), nullptr));
    EXPECT_EQ(view->trackedTouchCount(), 3u);
    // A long move of one finger. With two touches it would change the scale and with one the
    // offset, but with three down neither may change.
    touches[0]->setTouchInfo(10, 50, kHeight - 40);
    view->gxTouchMoved(touches[0].get(), nullptr);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -300);
    // Only the three accepted touches are cancelled, as the fourth was refused at its beginning.
    for (int i = 0; i < 3; ++i)
        view->gxTouchCancelled(touches[i].get(), nullptr);
    EXPECT_EQ(view->heldFrameRateLocks(), 0u);
}

// A list lying on an opaque panel of a screen, a row at its top edge pulsing
// as a focused control does: each step redraws only what shows of the row in
// the list, which the panel covers, so the table under the panel is left out;
// the window shows what a full redraw shows.
TEST_F(ScrollViewTest, ARowPulsingAtTheEdgeOfAListOnAnOpaquePanelLeavesOutWhatThePanelHides)
{
    scene->addChild(GXLayerColor::create(gxColor4B{90, 50, 20, 255}, kWidth, kHeight));
    auto* screen = GXNode::create();
    scene->addChild(screen);
    // The panel reaches 4 points past the list on every side.
    std::vector<unsigned char> texels(208 * 108 * 4);
    // Alpha is 255 throughout, so the panel hides what lies under it. The green value runs from
    // 200 to 236 and repeats after ten pixels, which makes a wrongly placed redraw visible.
    for (std::size_t i = 0; i < texels.size(); i += 4)
        texels[i] = 230, texels[i + 1] = GLubyte(200 + i % 40), texels[i + 2] = 160, texels[i + 3] = 255;
    auto* parchment = new GXTexture2D();
    parchment->initWithData(texels.data(), kGXTexture2DPixelFormat_RGBA8888, 208, 108, GXSize(208, 108));
    parchment->autorelease();
    auto* panel = GXSprite::createWithTexture(parchment);
    // With the anchor at the corner the position is the lower left: 60 - 4 and 70 - 4, in keeping
    // with the size of 208 x 108.
    panel->setAnchorPoint(GXPoint());
    panel->setPosition(GXPoint(56, 66));
    screen->addChild(panel);
    auto* rows = GXNode::create();
    rows->setContentSize(GXSize(200, 100));
    GXScrollView* list = GXScrollView::create(GXSize(200, 100), rows);
    list->setPosition(GXPoint(60, 70));
    screen->addChild(list);
    // Its top already past the list's edge; grown, past the panel's too.
    auto* row = GXLayerColor::create(gxColor4B{60, 120, 200, 255}, 180, 24);
    // Makes the layer use its anchor, so that the position is the row's centre and scaling grows
    // it evenly on both sides.
    row->ignoreAnchorPointForPosition(false);
    row->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // The row is 24 high and centred at 96, so its top is at 108 in a list that ends at 100.
    row->setPosition(GXPoint(100, 96));
    rows->addChild(row);
    const auto pulse = [&](int k) {
        AmbientChanges ambient;
        // The scale goes through 1, 1.05 and 1.1 and depends on k alone. Successive steps differ,
        // so each has something to redraw, and the same k brings back the same picture later.
        row->setScale(1.0f + 0.05f * float(k % 3));
    };
    const auto shownNow = [] {
        std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the front buffer, which is what the window shows after the frame, and then selects
        // the back buffer again for other readers.
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glReadBuffer(GL_BACK);
        return pixels;
    };
    // Two frames are drawn before anything is counted, so the first full drawing of the scene
    // stays out of the numbers.
    frame();
    pulse(1);
    frame();
    std::vector<std::vector<unsigned char>> shown;
    for (int k = 2; k < 7; ++k) {
        SCOPED_TRACE(k);
        // The counters keep adding up, so their values are taken before the step and the
        // difference is what this one frame did.
        const unsigned int limited = GXDamage::limitedFrames(), covered = GXDamage::coveredSubtrees();
        pulse(k);
        frame();
        shown.push_back(shownNow());
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the step was drawn in full";
        EXPECT_GT(GXDamage::coveredSubtrees(), covered) << "the table under the panel was drawn";
    }
    for (int k = 6; k >= 2; --k) {
        SCOPED_TRACE(k);
        pulse(k);
        // Forces the whole window to be redrawn. In the first round k is 6 again, the scale
        // already set, so the pulse alone would change nothing.
        director->setNeedsRedraw();
        frame();
        // The pictures were stored from k = 2 on, hence the index k - 2. Comparing inside
        // EXPECT_TRUE keeps a failure from printing two whole screens of bytes.
        EXPECT_TRUE(shownNow() == shown[std::size_t(k - 2)]) << "the step differs from a full redraw";
    }
}

} // namespace
