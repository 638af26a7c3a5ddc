// Transitions drawn under Xvfb with fixed frame times: the cross-fade's
// half-way frame, touches held back while a transition runs, the fallback of
// a cross-fade without pictures, and a page turn whose first frame equals the
// plain scene.

#include "TransitionTestSupport.h"

#include "gx/GXTransitionFade.h"
#include "gx/GXTransitionFlip.h"
#include "gx/GXTransitionGrid.h"
#include "gx/GXTransitionMoveZoom.h"
#include "gx/GXTransitionProgress.h"

#include <algorithm>

using namespace gx;
using gxtest::RGBA;

namespace {

// Each test follows one path: build scenes, make one the running scene with runFirst, create a
// transition and hand it to replaceScene, call frame once so the director switches to it, then
// tick(0) to start its actions at time zero. From there only tick moves time, so a frame rendered
// after tick(0.125f) shows exactly that moment. finishInto then carries the transition to its end.
// The scene pointers stay valid throughout because the base fixture keeps a reference to every
// scene it makes.
class TransitionDrawingTest : public gxtest::TransitionGLTest {
protected:
    // Runs scene a alone until it is the running scene.
    void runFirst(GXScene* a)
    {
        // runWithScene only names the scene; the switch happens inside the frame that follows, so
        // the check has to come after it.
        director()->runWithScene(a);
        frame();
        ASSERT_EQ(director()->getRunningScene(), a);
    }
    // Ticks until the director runs scene b (the hand-over takes a tick and a frame).
    void finishInto(GXScene* b)
    {
        // Ten rounds of 0.05 s give at most 0.5 s, and one round goes on the hand-over. A test
        // with a longer transition must tick most of it away first: the 1 s colour fade arrives
        // here with 0.25 s left, which takes five rounds and one more for the hand-over.
        for (int i = 0; i < 10 && director()->getRunningScene() != b; ++i) {
            tick(0.05f);
            frame();
        }
        ASSERT_EQ(director()->getRunningScene(), b);
    }
};

TEST_F(TransitionDrawingTest, CrossFadeIsHalfRedHalfBlueAtHalfTimeAndRefusesTouchesUntilItEnds)
{
    GXScene* red = solidScene("red", RGBA{255, 0, 0, 255});
    GXScene* blue = solidScene("blue", RGBA{0, 0, 255, 255});
    runFirst(red);
    // The first call registers the counter with the dispatcher, so it must come before the first
    // tap or that tap goes uncounted.
    touches();
    tap();
    ASSERT_EQ(touches().began, 1) << "touches reach the scene before the transition";

    // The transition takes the running scene as its outgoing one when it is created, so create
    // must come after runFirst.
    director()->replaceScene(GXTransitionCrossFade::create(0.25f, blue));
    frame();
    tick(0); // the actions' first tick: time 0
    double r, g, b;
    average(render(), &r, &g, &b);
    EXPECT_GT(r, 240);
    EXPECT_LT(b, 15);

    // 0.125 s is half of 0.25 s, so each scene contributes half of 255, or 127.5, in its own
    // channel. Neither scene has any green, so green must stay near zero.
    tick(0.125f);
    average(render(), &r, &g, &b);
    EXPECT_NEAR(r, 127.5, 12) << "red half";
    EXPECT_NEAR(b, 127.5, 12) << "blue half";
    EXPECT_LT(g, 2);
    tap();
    EXPECT_EQ(touches().began, 1) << "a touch during the transition reaches no scene";

    // This brings the time to 0.225 s, still short of 0.25 s, so the second tap must be held back
    // as well.
    tick(0.1f);
    tap();
    EXPECT_EQ(touches().began, 1);
    finishInto(blue);
    average(render(), &r, &g, &b);
    EXPECT_LT(r, 2);
    EXPECT_GT(b, 253);
    tap();
    EXPECT_EQ(touches().began, 2) << "touches come back when the transition is over";
}

TEST_F(TransitionDrawingTest, CrossFadePicturesAreUpright)
{
    GXScene* out = pictureScene("out", [](int, int y) {
        return y < kHeight / 2 ? RGBA{255, 0, 0, 255} : RGBA{0, 255, 0, 255};
    });
    GXScene* in = pictureScene("in", [](int, int y) {
        return y < kHeight / 2 ? RGBA{0, 0, 255, 255} : RGBA{255, 255, 255, 255};
    });
    runFirst(out);
    const std::vector<RGBA> plain = render();
    // render returns the bottom row first and the pictures are painted with y upwards, so row 30
    // lies in the lower half (y below 120) and row 200 in the upper half.
    EXPECT_EQ(plain[30 * kWidth + 160].r, 255);
    director()->replaceScene(GXTransitionCrossFade::create(0.25f, in));
    frame();
    tick(0);
    std::vector<RGBA> px = render();
    EXPECT_GT(px[30 * kWidth + 160].r, 250);
    EXPECT_LT(px[30 * kWidth + 160].g, 5);
    EXPECT_GT(px[200 * kWidth + 160].g, 250);
    // The full duration has passed but no frame has run since, so the transition is still the
    // running scene and render draws the end of the fade, not the incoming scene by itself.
    tick(0.25f);
    px = render();
    // The lower half of the incoming picture is blue and the upper half white. Upside down, row 30
    // would be white and its green 255, which the next check rules out.
    EXPECT_GT(px[30 * kWidth + 160].b, 250) << "the end shows the incoming picture upright";
    EXPECT_LT(px[30 * kWidth + 160].g, 5);
    EXPECT_GT(px[200 * kWidth + 160].g, 250);
    finishInto(in);
}

TEST_F(TransitionDrawingTest, ColourFadeCoversTheWindowAtHalfTimeWhereTheScenesChangePlaces)
{
    GXScene* red = solidScene("red", RGBA{255, 0, 0, 255});
    GXScene* blue = solidScene("blue", RGBA{0, 0, 255, 255});
    runFirst(red);
    director()->replaceScene(GXTransitionFade::create(1.0f, blue, gxColor3B{255, 255, 255}));
    frame();
    tick(0);
    double r, g, b;
    // The fade to white takes the first half of the 1 s, so 0.25 s is half-way there. Green climbs
    // from 0 to about 127.5, while red is 255 in both the scene and the white and does not move.
    tick(0.25f);
    average(render(), &r, &g, &b);
    EXPECT_NEAR(g, 127.5, 12) << "half-way to white over red";
    EXPECT_GT(r, 250);
    EXPECT_FALSE(blue->isVisible());
    tick(0.25f);
    average(render(), &r, &g, &b);
    EXPECT_GT(std::min({r, g, b}), 253) << "fully white at the midpoint";
    // The swap is checked just past the midpoint, at 0.51 s. At 0.5 s itself the white cover hides
    // whichever scene lies below, so the picture cannot tell.
    tick(0.01f);
    EXPECT_TRUE(blue->isVisible());
    EXPECT_FALSE(red->isVisible());
    // At 0.75 s the white is half gone. Blue is full in both layers, so green again measures the
    // cover.
    tick(0.24f);
    average(render(), &r, &g, &b);
    EXPECT_NEAR(g, 127.5, 12) << "white fading away over blue";
    EXPECT_GT(b, 250);
    finishInto(blue);
    // This transition is never run; it is created only to read its default colour.
    EXPECT_EQ(GXTransitionFade::create(1.0f, red)->getColor().r, 0) << "without a colour it fades through black";
}

TEST_F(TransitionDrawingTest, CrossFadeWithoutPicturesStillHandsOverAndGivesTouchesBack)
{
    GXScene* red = solidScene("red", RGBA{255, 0, 0, 255});
    GXScene* blue = solidScene("blue", RGBA{0, 0, 255, 255});
    runFirst(red);
    touches();
    // No render texture can be as wide as this window.
    const GXSize real = director()->getWinSize();
    // The oversized window has to stay in force through the next frame, because that is where the
    // transition is entered and would make its pictures.
    director()->setWinSizeInPoints(GXSize(1.0e6f, real.height));
    GXTransitionCrossFade* fade = GXTransitionCrossFade::create(0.25f, blue);
    ASSERT_NE(fade, nullptr);
    director()->replaceScene(fade);
    frame();
    EXPECT_EQ(fade->getChildByTag(kGXSceneFade), nullptr) << "no pictures were made";
    tap();
    EXPECT_EQ(touches().began, 0);
    // The real size comes back before the hand-over, so the incoming scene takes over in a normal
    // window.
    director()->setWinSizeInPoints(real);
    finishInto(blue);
    tap();
    EXPECT_EQ(touches().began, 1);
}

TEST_F(TransitionDrawingTest, PageTurnAtTimeZeroMatchesThePlainScene)
{
    // A picture with detail everywhere, so any shift or filtering shows.
    GXScene* page = pictureScene("page", [](int x, int y) {
        // Red rises with x and green with y, each from 0 to 255 (x = 160 gives 127, x = 319 gives
        // 255). Blue switches between 20 and 220 every 8 pixels, which gives sharp edges that
        // filtering would blur.
        return RGBA{static_cast<unsigned char>(x * 255 / (kWidth - 1)),
                    static_cast<unsigned char>(y * 255 / (kHeight - 1)),
                    static_cast<unsigned char>(((x / 8 + y / 8) % 2) * 200 + 20), 255};
    });
    GXScene* next = solidScene("next", RGBA{0, 255, 0, 255});
    runFirst(page);
    const std::vector<RGBA> plain = render();

    auto* turn = GXTransitionPageTurn::create(0.5f, next, false);
    ASSERT_NE(turn, nullptr);
    director()->replaceScene(turn);
    frame();
    tick(0); // first tick: the page turn at t = 0
    // In this direction the outgoing page carries the grid. The fatal check guards the calls
    // through the pointer below.
    ASSERT_NE(page->getGrid(), nullptr);
    EXPECT_TRUE(page->getGrid()->isActive());
    const std::vector<RGBA> turning = render();
    ASSERT_EQ(turning.size(), plain.size());
    std::size_t differing = 0;
    // All four bytes of a pixel must match with no tolerance, so drawing through the grid at time
    // zero must reproduce the picture exactly.
    for (std::size_t i = 0; i < plain.size(); ++i)
        differing += std::memcmp(&plain[i], &turning[i], sizeof(RGBA)) != 0;
    EXPECT_EQ(differing, 0u);

    tick(0.25f);
    const std::vector<RGBA> curling = render();
    differing = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        differing += std::memcmp(&plain[i], &curling[i], sizeof(RGBA)) != 0;
    // The window has 76800 pixels, so more than 3840 of them, one in twenty, must have changed.
    EXPECT_GT(differing, plain.size() / 20) << "half-way the page has moved";
    finishInto(next);
    EXPECT_FALSE(page->getGrid()->isActive()) << "the grid is switched off after the turn";
}

TEST_F(TransitionDrawingTest, EveryTransitionHandsOverAndGivesTouchesBack)
{
    using Make = GXScene* (*)(GXScene*);
    // Each lambda spells out its GXScene* return type because a plain function pointer needs an
    // exact match; without it the lambda would return the derived pointer and not convert.
    const std::vector<std::pair<const char*, Make>> cases = {
        {"cross-fade", [](GXScene* s) -> GXScene* { return GXTransitionCrossFade::create(0.3f, s); }},
        {"fade", [](GXScene* s) -> GXScene* { return GXTransitionFade::create(0.3f, s); }},
        {"move in L", [](GXScene* s) -> GXScene* { return GXTransitionMoveInL::create(0.3f, s); }},
        {"move in B", [](GXScene* s) -> GXScene* { return GXTransitionMoveInB::create(0.3f, s); }},
        {"slide in T", [](GXScene* s) -> GXScene* { return GXTransitionSlideInT::create(0.3f, s); }},
        {"shrink-grow", [](GXScene* s) -> GXScene* { return GXTransitionShrinkGrow::create(0.3f, s); }},
        {"roto-zoom", [](GXScene* s) -> GXScene* { return GXTransitionRotoZoom::create(0.3f, s); }},
        {"jump-zoom", [](GXScene* s) -> GXScene* { return GXTransitionJumpZoom::create(0.3f, s); }},
        {"page turn back", [](GXScene* s) -> GXScene* { return GXTransitionPageTurn::create(0.3f, s, true); }},
        {"fade BL", [](GXScene* s) -> GXScene* { return GXTransitionFadeBL::create(0.3f, s); }},
        {"fade down", [](GXScene* s) -> GXScene* { return GXTransitionFadeDown::create(0.3f, s); }},
        {"split rows", [](GXScene* s) -> GXScene* { return GXTransitionSplitRows::create(0.3f, s); }},
        {"flip Y", [](GXScene* s) -> GXScene* { return GXTransitionFlipY::create(0.3f, s); }},
        {"zoom flip X", [](GXScene* s) -> GXScene* { return GXTransitionZoomFlipX::create(0.3f, s); }},
        {"progress CW", [](GXScene* s) -> GXScene* { return GXTransitionProgressRadialCW::create(0.3f, s); }},
        {"progress horizontal", [](GXScene* s) -> GXScene* { return GXTransitionProgressHorizontal::create(0.3f, s); }},
        {"progress out-in", [](GXScene* s) -> GXScene* { return GXTransitionProgressOutIn::create(0.3f, s); }},
    };
    // The counter is registered once and never reset. Every tap in the loop falls inside a
    // transition, so the count must stay at 0 through all the cases.
    touches();
    GXScene* from = solidScene("first", RGBA{255, 0, 0, 255});
    runFirst(from);
    // The cases are chained: the scene one transition brings in is the outgoing scene of the next,
    // so each starts from whatever state the one before it left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        GXScene* to = solidScene(c.first, RGBA{0, 0, 255, 255});
        GXScene* transition = c.second(to);
        ASSERT_NE(transition, nullptr);
        director()->replaceScene(transition);
        frame();
        tick(0);
        tap();
        EXPECT_EQ(touches().began, 0);
        // At 0.05 s a round, the 0.3 s transition needs six rounds and the hand-over one more,
        // within the ten allowed.
        finishInto(to);
        EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
        EXPECT_FALSE(from->isRunning());
        EXPECT_TRUE(to->isVisible());
        // Position, scale and rotation are compared exactly, so a transition has to put them back
        // to their defaults; ending close to them is not enough.
        EXPECT_EQ(to->getPosition(), GXPoint(0, 0));
        EXPECT_EQ(to->getScale(), 1.0f);
        EXPECT_EQ(to->getRotation(), 0.0f);
        // Either scene may have been given a grid, depending on the transition, and one without a
        // grid returns null here.
        for (GXScene* s : {from, to}) {
            if (s->getGrid()) {
                EXPECT_FALSE(s->getGrid()->isActive());
            }
        }
        double r, g, b;
        average(render(), &r, &g, &b);
        EXPECT_GT(b, 250) << "the incoming scene alone is drawn";
        // Reusing the pointer is fine after the director has let go of the scene, since the
        // fixture still holds it.
        from = to;
    }
}

} // namespace
