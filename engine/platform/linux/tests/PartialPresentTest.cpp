// Frames that change only a small box reach the window as that box alone (a
// copy of part of the back buffer), and the window then shows exactly what a
// whole present of a full redraw shows. The window is read from the X server
// with ImageMagick's import: what a player sees, not what GL holds.
#include <GL/glew.h>
// After GLEW, which must come before gl.h.
#include "GXTextureTestSupport.h"
#include "testsupport/Processes.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include "gx/GXDamage.h"
#include "gx/GXDirector.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gxplatform/GXEGLView.h"

#include <SDL.h>

#include <array>
#include <vector>
#include <string>

using namespace gx;

namespace {

constexpr int kWidth = 320, kHeight = 240;
const char* const kTitle = "gx partial present test";

using Rgb = std::array<int, 3>;

class PartialPresentTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        gxtest::textureXServer();
        EngineTest::SetUp();
        for (const char* tool : {"import", "xdotool"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool << " is missing (scripts/install-deps)";
        view = GXEGLView::create(kTitle, kWidth, kHeight);
        ASSERT_NE(view, nullptr) << "no GL window: " << gxtest::textureXServer().error();
        ASSERT_TRUE(gxtest::textureXServer().isOwnDisplay(testsupport::windowDisplay(view)));
        director = GXDirector::sharedDirector();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, kResolutionShowAll);
        director->setProjection(kGXDirectorProjection2D);
        GXScene* scene = GXScene::create();
        scene->addChild(GXLayerColor::create(gxColor4B{30, 60, 90, 255}, kWidth, kHeight));
        // Tokens all over the window, so that a box shown in the wrong place shows.
        for (int i = 0; i < 6; ++i) {
            auto* token = GXLayerColor::create(gxColor4B{GLubyte(40 * i), 200, 80, 255}, 24, 24);
            token->setPosition(GXPoint(float(15 + 50 * i), float(20 + 30 * i)));
            scene->addChild(token);
        }
        // The changing light, well above the window's middle: a box mirrored in y misses it.
        light = GXLayerColor::create(gxColor4B{250, 230, 10, 255}, 40, 30);
        light->setPosition(GXPoint(230, 170));
        scene->addChild(light);
        director->runWithScene(scene);
        view->show();
    }
    void TearDown() override
    {
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
    // One frame, after the window's events.
    void frame()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            view->handleEvent(e);
        director->mainLoop();
    }
    // The window as the X server shows it: rows from the top, RGB.
    std::string grab() const
    {
        std::string rgb;
        testsupport::runCommand("DISPLAY=" + gxtest::textureXServer().display() + " timeout 30 " +
                                    testsupport::kImport + " -window \"$(xdotool search --name '" + kTitle +
                                    "' | head -1)\" -depth 8 rgb:- 2>/dev/null",
                                &rgb);
        return rgb;
    }
    // A pixel of a grab of a window of that size, y up as GL has it.
    static Rgb at(const std::string& shot, int x, int y, int width = kWidth, int height = kHeight)
    {
        const std::size_t i = (std::size_t(height - 1 - y) * width + x) * 3;
        if (shot.size() != std::size_t(width) * height * 3)
            return Rgb{-1, -1, -1};
        return Rgb{(unsigned char)shot[i], (unsigned char)shot[i + 1], (unsigned char)shot[i + 2]};
    }
    // Waits until the window shows the light in this colour; the grab then.
    std::string showingLight(const Rgb& colour)
    {
        std::string shot;
        testsupport::waitFor(
            [&] {
                shot = grab();
                return at(shot, 250, 185) == colour;
            },
            std::chrono::seconds(30));
        return shot;
    }
    // Drawn in full until the mapped window shows the light in this colour; its events taken in.
    std::string settled(const Rgb& colour)
    {
        setLight(colour);
        std::string shot;
        testsupport::waitFor(
            [&] {
                director->setNeedsRedraw();
                frame();
                return at(shot = grab(), 250, 185) == colour;
            },
            std::chrono::seconds(30));
        director->setNeedsRedraw();
        frame();
        return shot;
    }
    // What the back buffer holds after a swap is undefined: here, magenta.
    static void spoilBackBuffer()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    // The window event as the window would send it, taken in by the next frame().
    void pushWindowEvent(Uint8 event) const
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = view->getWindowID();
        SDL_PushEvent(&e);
    }
    // The X server resizes the window, and has once this answers 0; the program takes in no event.
    static int resizeWindow(int width, int height)
    {
        return testsupport::runCommand(
            "DISPLAY=" + gxtest::textureXServer().display() + " timeout 10 xdotool search --sync --name '" + kTitle +
            "' windowsize --sync %@ " + std::to_string(width) + " " + std::to_string(height));
    }
    void setLight(const Rgb& c) { light->setColor(gxColor3B{GLubyte(c[0]), GLubyte(c[1]), GLubyte(c[2])}); }
    static std::size_t differing(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return std::max(a.size(), b.size());
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    GXEGLView* view = nullptr;
    GXDirector* director = nullptr;
    GXLayerColor* light = nullptr;
};

} // namespace

TEST_F(PartialPresentTest, ALimitedFrameShowsOnlyItsBoxAndTheWindowMatchesAWholePresentOfAFullRedraw)
{
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    const Rgb finalColour{250, 40, 200};
    // The reference: the final colour drawn in full and presented whole.
    const std::string whole = settled(finalColour);
    ASSERT_EQ(at(whole, 250, 185), finalColour) << "the window never showed the light";
    spoilBackBuffer();

    // Another colour and back, each frame drawing and showing only the light's box.
    const unsigned int limited = GXDamage::limitedFrames(), partial = view->partialPresents();
    setLight(Rgb{20, 20, 240});
    frame();
    EXPECT_EQ(at(showingLight(Rgb{20, 20, 240}), 250, 185), (Rgb{20, 20, 240}));
    setLight(finalColour);
    frame();
    EXPECT_EQ(GXDamage::limitedFrames(), limited + 2) << "the changes were drawn in full";
    EXPECT_EQ(view->partialPresents(), partial + 2) << "the window was presented whole";
    // The window between: the last box reached it, and nothing else differs.
    std::string shown;
    testsupport::waitFor([&] { return at(shown = grab(), 250, 185) == finalColour; }, std::chrono::seconds(30));
    EXPECT_EQ(differing(shown, whole), 0u) << "bytes of the window that differ from a whole present";
}

TEST_F(PartialPresentTest, AfterTheWindowIsExposedOrShownAgainTheNextFrameIsPresentedWhole)
{
    ASSERT_TRUE(view->partialPresentOffered());
    ASSERT_EQ(at(settled(Rgb{10, 250, 10}), 250, 185), (Rgb{10, 250, 10})) << "the window never showed the light";
    // A whole frame once the window showed one goes as a copy of all of it.
    EXPECT_TRUE(view->presentKeptBackBuffer()) << "the whole frame was swapped";
    const unsigned int first = view->partialPresents();
    setLight(Rgb{200, 0, 0});
    frame();
    showingLight(Rgb{200, 0, 0});
    ASSERT_EQ(view->partialPresents(), first + 1);
    for (const Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN}) {
        SCOPED_TRACE(event == SDL_WINDOWEVENT_EXPOSED ? "exposed" : "shown");
        const unsigned int partial = view->partialPresents(), limited = GXDamage::limitedFrames();
        spoilBackBuffer();
        pushWindowEvent(event);
        const Rgb colour{Uint8(event * 20), 100, 30};
        setLight(colour);
        frame();
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the director still redrew the box alone";
        EXPECT_EQ(view->partialPresents(), partial) << "presented in part after the window lost what it showed";
        EXPECT_FALSE(view->presentKeptBackBuffer()) << "a swap left the back buffer";
        // The whole window went, the put-back frame around the new light.
        const std::string shown = showingLight(colour);
        EXPECT_EQ(at(shown, 250, 185), colour);
        EXPECT_EQ(at(shown, 5, 5), (Rgb{30, 60, 90}));
        EXPECT_EQ(at(shown, 27, 32), (Rgb{0, 200, 80}));
        // Then boxes again.
        setLight(Rgb{0, 0, 0});
        frame();
        EXPECT_EQ(view->partialPresents(), partial + 1);
    }
}

TEST_F(PartialPresentTest, CoinsFlyingOverTheKeptWindowReachItAsTheirBoxesAndTheWindowMatchesAWholePresentOfAFullRedraw)
{
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    // Coins over the scene, on a layer as large as the window that draws nothing itself.
    auto* flying = GXNode::create();
    flying->setContentSize(GXSize(kWidth, kHeight));
    flying->setAnimationLayer(true);
    std::vector<GXLayerColor*> coins;
    for (int i = 0; i < 3; ++i) {
        coins.push_back(GXLayerColor::create(gxColor4B{200, GLubyte(40 * i), 250, 255}, 20, 20));
        flying->addChild(coins.back());
    }
    light->getParent()->addChild(flying);
    auto place = [&](int k) {
        for (int i = 0; i < 3; ++i)
            coins[i]->setPosition(GXPoint(float(20 + 50 * i + 9 * k), float(60 + 6 * k)));
    };
    constexpr int kSteps = 6;
    const Rgb finalColour{250, 40, 200}, coinColour{200, 0, 250};
    // The reference: the last step drawn in full and presented whole.
    place(kSteps);
    const std::string whole = settled(finalColour);
    ASSERT_EQ(at(whole, 84, 106), coinColour) << "the window never showed the coin";

    // The flight from the start, the light under the coins changing on the first step.
    place(0);
    settled(Rgb{20, 20, 240});
    // The whole frame went to the window as a copy, which leaves the back buffer.
    EXPECT_TRUE(view->presentKeptBackBuffer()) << "a whole frame over the kept window was swapped";
    const unsigned int partial = view->partialPresents(), inPart = GXDamage::framesPutBackInPart();
    setLight(finalColour);
    for (int k = 1; k <= kSteps; ++k) {
        place(k);
        frame();
    }
    EXPECT_EQ(view->partialPresents(), partial + kSteps) << "steps presented whole";
    EXPECT_EQ(GXDamage::framesPutBackInPart(), inPart + kSteps) << "steps that put back only part of it";
    std::string shown;
    testsupport::waitFor(
        [&] {
            shown = grab();
            return at(shown, 84, 106) == coinColour && at(shown, 250, 185) == finalColour;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(differing(shown, whole), 0u) << "bytes of the window that differ from a whole present";
}

TEST_F(PartialPresentTest, TwoDistantBoxesReachTheWindowAndNothingBetweenThem)
{
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    const std::string before = settled(Rgb{10, 250, 10});
    ASSERT_EQ(at(before, 250, 185), (Rgb{10, 250, 10})) << "the window never showed the light";
    // A new frame everywhere in the back buffer, of which only two corners are presented.
    spoilBackBuffer();
    const GXRect low(10, 10, 20, 20), high(280, 200, 30, 30);
    const unsigned int partial = view->partialPresents(), copied = view->boxesCopied();
    view->presentParts({low, high});
    EXPECT_EQ(view->partialPresents(), partial + 1);
    EXPECT_EQ(view->boxesCopied(), copied + 2) << "the boxes went as one copy";
    const Rgb magenta{255, 0, 255};
    std::string shown;
    testsupport::waitFor([&] { return at(shown = grab(), 20, 20) == magenta && at(shown, 295, 215) == magenta; },
                         std::chrono::seconds(30));
    // Each pixel: the new frame inside the boxes, the window as it was everywhere else.
    std::size_t wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const GXPoint p(x + 0.5f, y + 0.5f);
            const bool inBox = low.containsPoint(p) || high.containsPoint(p);
            wrong += at(shown, x, y) != (inBox ? magenta : at(before, x, y));
        }
    EXPECT_EQ(wrong, 0u) << "pixels that are not the new frame in the boxes and the old one elsewhere";
}

// Xlib last: its macros (None, Bool, Status) stay out of the headers above.
#include <GL/glx.h>

namespace {
// X errors reported to the program; Xlib's own handler would end it.
int xErrors = 0;
int countError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
} // namespace

// The X server may resize the window before its events reach the program
// (here by xdotool, while no event is taken in). The driver draws the next
// frame at the new size; a copy of a box of the old size would reach outside
// its buffer, an X error that ends the program. The frame goes whole instead,
// and the program goes on once it takes the window's events in.
TEST_F(PartialPresentTest, AFrameDrawnAfterTheWindowWasResizedBehindItsBackGoesWholeWithNoError)
{
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    struct Case {
        const char* what;
        bool whole;
    };
    for (const Case& c : {Case{"a box of the old size", false}, Case{"the whole window of the old size", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(at(settled(Rgb{10, 250, 10}), 250, 185), (Rgb{10, 250, 10})) << "the window never showed the light";
        // The driver takes the window's size afresh after a swap.
        pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        frame();
        ASSERT_FALSE(view->presentKeptBackBuffer()) << "the exposed window was not swapped";
        ASSERT_EQ(resizeWindow(kWidth, kHeight / 2), 0);
        Display* display = glXGetCurrentDisplay();
        ASSERT_NE(display, nullptr);
        XSync(display, False);
        xErrors = 0;
        auto* previous = XSetErrorHandler(countError);
        const unsigned int partial = view->partialPresents();
        if (c.whole)
            director->setNeedsRedraw();
        else
            setLight(Rgb{200, 0, 0});
        director->mainLoop();
        XSync(display, False);
        XSetErrorHandler(previous);
        EXPECT_EQ(xErrors, 0) << "X errors while presenting";
        EXPECT_EQ(view->partialPresents(), partial) << "a part of the old size was copied";
        EXPECT_FALSE(view->presentKeptBackBuffer()) << "the frame was not swapped";
        // Its events taken in, the program draws at the new size.
        frame();
        EXPECT_EQ(view->getFrameSize().height, kHeight / 2) << "the new size was never taken in";
        ASSERT_EQ(resizeWindow(kWidth, kHeight), 0);
        frame();
        ASSERT_EQ(view->getFrameSize().height, kHeight) << "the window never took its size back";
    }
}

// A still screen whose last frames reached the window as copies, resized: the
// first frame after the window's events shows the whole window at the new
// size and layout, as a full redraw after it does, not the old picture.
TEST_F(PartialPresentTest, TheFirstFrameAfterTheWindowsResizeShowsTheWholeWindowAtItsNewSize)
{
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    Display* display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    // What the window shows once the X server has drawn every frame presented.
    auto shown = [&] {
        XSync(display, False);
        return grab();
    };
    auto takeSize = [&](int width, int height) {
        return testsupport::waitFor([&] {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                view->handleEvent(e);
            return view->getFrameSize().width == width && view->getFrameSize().height == height;
        });
    };
    struct Case {
        const char* what;
        int width, height;
    };
    const Rgb red{200, 0, 0};
    for (const Case& c : {Case{"grown", 400, 300}, Case{"shrunk", 240, 180}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(at(settled(Rgb{10, 250, 10}), 250, 185), (Rgb{10, 250, 10})) << "the window never showed the light";
        setLight(red);
        frame();
        ASSERT_EQ(at(showingLight(red), 250, 185), red);
        ASSERT_TRUE(view->presentKeptBackBuffer()) << "the last frame was swapped, not copied";
        ASSERT_EQ(resizeWindow(c.width, c.height), 0);
        ASSERT_TRUE(takeSize(c.width, c.height)) << "the window's new size never came in";
        // A window event has the whole window drawn.
        director->setNeedsRedraw();
        director->mainLoop();
        const std::string first = shown();
        director->setNeedsRedraw();
        director->mainLoop();
        const std::string redrawn = shown();
        EXPECT_EQ(at(redrawn, 235, 175, c.width, c.height), red) << "the full redraw shows no light";
        EXPECT_EQ(differing(first, redrawn), 0u) << "bytes of the first frame that differ from a full redraw";
        ASSERT_EQ(resizeWindow(kWidth, kHeight), 0);
        ASSERT_TRUE(takeSize(kWidth, kHeight)) << "the window never took its size back";
    }
}
