// Frame time of every scene transition half-way through, and of a 3-D grid
// effect over a full-window scene, at 1280 x 720 on a real GL window (a private
// Xvfb with Mesa's software renderer when no display is set). Each figure is
// also given as a ratio to the frame time of the plain scene the transition
// leaves ("vs_plain").

#include "../WindowBenchMain.h"
#include "gx/GXDirector.h"
#include "gx/GXEffects3D.h"
#include "gx/GXScene.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTransitionFade.h"
#include "gx/GXTransitionFlip.h"
#include "gx/GXTransitionGrid.h"
#include "gx/GXTransitionMoveZoom.h"
#include "gx/GXTransitionProgress.h"
#include "gxplatform/GXEGLView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Times the repeated drawing of one frozen frame. A benchmark puts a scene or transition on the
// shared director, pushes the scheduler by hand to a chosen moment, then draws that moment again
// and again with a time step of zero. The plain scene is measured once and its frame time kept, so
// the other results can be divided by it. Because that first measurement puts its own scene on the
// director, the transition and wave benchmarks ask for it before installing theirs. Without a
// window the benchmarks skip themselves rather than draw.
constexpr int kWidth = 1280, kHeight = 720;

// The window is made on the first call and found again on later ones. If creation gives null, the
// director stays without a view, which is what the benchmarks test before they draw, and the next
// call tries again.
gx::GXDirector* director()
{
    gx::GXDirector* d = gx::GXDirector::sharedDirector();
    if (!d->getOpenGLView()) {
        if (gx::GXEGLView* view = gx::GXEGLView::create("gx transitions bench", kWidth, kHeight)) {
            d->setOpenGLView(view);
            view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
            d->setProjection(gx::kGXDirectorProjection2D);
        }
    }
    return d;
}

// A screen-like scene: a full-window picture and a grid of smaller sprites over it.
gx::GXScene* screen(unsigned char tint)
{
    // Four bytes per pixel; the cast comes first so that the product is computed in size_t rather
    // than int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            // Integer scaling turns the position into a gradient: x = 640 gives 640 * 255 / 1280 =
            // 127, and the last column, 1279, gives 254. Only the blue byte depends on tint, so
            // two screens differ in colour but cost the same kind of drawing.
            p[0] = static_cast<unsigned char>(x * 255 / kWidth), p[1] = static_cast<unsigned char>(y * 255 / kHeight);
            p[2] = tint, p[3] = 255;
        }
    auto* texture = new gx::GXTexture2D();
    texture->initWithData(pixels.data(), gx::kGXTexture2DPixelFormat_RGBA8888, kWidth, kHeight,
                          gx::GXSize(kWidth, kHeight));
    gx::GXScene* scene = gx::GXScene::create();
    gx::GXSprite* background = gx::GXSprite::createWithTexture(texture);
    background->setAnchorPoint(gx::GXPoint(0, 0));
    scene->addChild(background);
    for (int i = 0; i < 40; ++i) {
        gx::GXSprite* tile = gx::GXSprite::createWithTexture(texture, gx::GXRect(0, 0, 96, 96));
        // Ten columns by four rows: i = 27 is column 7 of row 2, at x = 80 + 7 * 120 = 920 and y =
        // 100 + 2 * 150 = 400.
        tile->setPosition(gx::GXPoint(80.0f + (i % 10) * 120, 100.0f + (i / 10) * 150));
        scene->addChild(tile);
    }
    // Gives up the reference that came with new, after the sprites that go on using the texture
    // have been created.
    texture->release();
    return scene;
}

// One frame drawn without time passing, so the scene stays where it is.
void still()
{
    // The request covers the next frame only, so it is repeated before each pass of the main loop.
    director()->setNextDeltaTimeZero(true);
    director()->mainLoop();
}

// The static initialiser runs the measurement on the first call alone; later calls return the
// stored number and leave the current scene in place. A window must exist by then.
double plainFrameSeconds()
{
    static double seconds = [] {
        gx::GXScene* plain = screen(40);
        director()->replaceScene(plain, gx::GXDirector::kNoStats);
        // Two untimed frames, so that what a newly installed scene costs at first stays out of the
        // average.
        still();
        still();
        const int frames = 40;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            still();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    }();
    return seconds;
}

// The start time must be taken right before the benchmark loop, since everything after it is
// divided among the iterations.
void report(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    // Worked out before plainFrameSeconds is called, because a first call there draws 42 frames of
    // its own. With 12 ms per frame against a plain 5 ms, vs_plain is 2.4.
    const double perFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["vs_plain"] = perFrame / plainFrameSeconds();
    state.counters["plain_ms"] = plainFrameSeconds() * 1000;
}

using Make = std::function<gx::GXScene*(gx::GXScene* in)>;

// The factory receives the incoming scene and returns the transition wrapping it. The outgoing
// scene has the same tint as the baseline scene, so the ratio compares against the very picture
// being left.
void transitionFrames(benchmark::State& state, const Make& make)
{
    if (!director()->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    // Called for its effect, not its value: the baseline has to be taken before the two scenes of
    // this benchmark go up.
    plainFrameSeconds();
    gx::GXScene* out = screen(40);
    director()->replaceScene(out, gx::GXDirector::kNoStats);
    still();
    gx::GXScene* in = screen(200);
    director()->replaceScene(make(in), gx::GXDirector::kNoStats);
    still();
    // Half-way through a one-second transition.
    director()->getScheduler()->update(0);
    // Follows a step of zero length, so what the transition has just started sees its beginning
    // before time moves on. The frames after this add no time and stay at the midpoint.
    director()->getScheduler()->update(0.5f);
    still();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        still();
    report(state, start);
}

// Compares the plain scene with the stored baseline, so vs_plain near 1 shows how far the figures
// repeat.
void BM_PlainScene(benchmark::State& state)
{
    if (!director()->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    director()->replaceScene(screen(40), gx::GXDirector::kNoStats);
    still();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        still();
    report(state, start);
}
BENCHMARK(BM_PlainScene)->Unit(benchmark::kMillisecond);

void BM_Waves3DOverFullWindow(benchmark::State& state)
{
    if (!director()->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    plainFrameSeconds();
    gx::GXScene* scene = screen(40);
    // The effect is attached before the scene is shown; the scheduler steps below then carry it
    // 0.3 s in, away from its start, where it is held.
    scene->runAction(gx::GXWaves3D::create(1000, gx::GXSize(32, 24), 5, 40));
    director()->replaceScene(scene, gx::GXDirector::kNoStats);
    still();
    director()->getScheduler()->update(0);
    director()->getScheduler()->update(0.3f);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        still();
    report(state, start);
}
BENCHMARK(BM_Waves3DOverFullWindow)->Unit(benchmark::kMillisecond);

// Defines and registers one benchmark per use. The expression is pasted into a lambda without
// captures, so it must refer to the incoming scene by the name "in". Its commas must sit inside
// parentheses, or the preprocessor would split the argument.
#define TRANSITION_BENCH(Name, expr)                                                                                   \
    void BM_##Name(benchmark::State& state)                                                                            \
    {                                                                                                                  \
        transitionFrames(state, [](gx::GXScene* in) -> gx::GXScene* { return expr; });                                 \
    }                                                                                                                  \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond);

// The leading 1 is the duration that transitionFrames takes for granted: with 2 instead, its
// half-second step would stop a quarter of the way through.
TRANSITION_BENCH(CrossFade, gx::GXTransitionCrossFade::create(1, in))
TRANSITION_BENCH(ColourFade, gx::GXTransitionFade::create(1, in))
TRANSITION_BENCH(SlideInL, gx::GXTransitionSlideInL::create(1, in))
TRANSITION_BENCH(SlideInR, gx::GXTransitionSlideInR::create(1, in))
TRANSITION_BENCH(MoveInL, gx::GXTransitionMoveInL::create(1, in))
TRANSITION_BENCH(ShrinkGrow, gx::GXTransitionShrinkGrow::create(1, in))
TRANSITION_BENCH(RotoZoom, gx::GXTransitionRotoZoom::create(1, in))
TRANSITION_BENCH(JumpZoom, gx::GXTransitionJumpZoom::create(1, in))
TRANSITION_BENCH(PageTurn, gx::GXTransitionPageTurn::create(1, in, false))
TRANSITION_BENCH(PageTurnBack, gx::GXTransitionPageTurn::create(1, in, true))
TRANSITION_BENCH(FadeTR, gx::GXTransitionFadeTR::create(1, in))
TRANSITION_BENCH(FadeUp, gx::GXTransitionFadeUp::create(1, in))
TRANSITION_BENCH(TurnOffTiles, gx::GXTransitionTurnOffTiles::create(1, in))
TRANSITION_BENCH(SplitCols, gx::GXTransitionSplitCols::create(1, in))
TRANSITION_BENCH(FlipX, gx::GXTransitionFlipX::create(1, in))
TRANSITION_BENCH(ZoomFlipAngular, gx::GXTransitionZoomFlipAngular::create(1, in))
TRANSITION_BENCH(ProgressRadialCCW, gx::GXTransitionProgressRadialCCW::create(1, in))
TRANSITION_BENCH(ProgressInOut, gx::GXTransitionProgressInOut::create(1, in))

} // namespace

// The size in the text repeats kWidth and kHeight by hand, followed by the colour depth; change
// them together.
int main(int argc, char** argv) { return windowbench::runOnPrivateDisplay(argc, argv, "1280x720x24"); }
