// Window, GL drawing and input through a real X server (a private Xvfb when
// the test has no display of its own).

#include "TestSupport.h"
#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"

#include "gxplatform/GXApplication.h"
#include "gx/GXDirector.h"
#include "gxplatform/GXCursorSDL.h"
#include "gxplatform/GXDevice.h"
#include "gx/GXImage.h"
#include "gxplatform/GXEGLView.h"
#include "gx/GXKeyCodes.h"
#include "gxplatform/GXEnhancedApplication.h"
#include "gx/GXUserDefault.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLayer.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXTextFieldTTF.h"
#include "gx/GXTextureCache.h"
#include "gx/FullscreenNotification.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/kazmath.h"

#include <GL/glew.h>
// After GLEW, which must come before gl.h.
#include "GXTextureTestSupport.h"
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

using namespace gx;

namespace {

// The server is a function-local static, so it comes up at the first call and serves every later
// caller until the process ends. The fixtures below call this before the engine is set up or a
// window is opened, so the display exists by then.
testsupport::PrivateXServer& xserver()
{
    static testsupport::PrivateXServer server;
    return server;
}

// Draws a solid quad over its content rectangle, at depth z, with the engine's matrices.
struct QuadNode : GXNode {
    // A new quad is opaque red at depth 0. Tests change these fields between frames, and the next
    // draw() picks the new values up.
    float r = 1, g = 0, b = 0, z = 0;
    void draw() override
    {
        // kazmath keeps the engine's matrices outside GL, while glBegin and glVertex work with
        // GL's own matrix stacks. Each draw therefore copies the current pair across, and without
        // that the quad would not follow the node's position.
        kmMat4 projection, modelview;
        kmGLGetMatrix(KM_GL_PROJECTION, &projection);
        kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.mat);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.mat);
        // With blending off the colour replaces what the buffer holds, so the tests can compare
        // pixels with exact values of 0 and 255.
        glDisable(GL_BLEND);
        glColor3f(r, g, b);
        glBegin(GL_QUADS);
        glVertex3f(0, 0, z);
        glVertex3f(getContentSize().width, 0, z);
        glVertex3f(getContentSize().width, getContentSize().height, z);
        glVertex3f(0, getContentSize().height, z);
        glEnd();
    }
};

// Claims a touch that starts inside its content rectangle and logs what it receives, so a test can
// compare the whole sequence at once. Touches it turns down leave no trace in events.
struct TouchLayer : GXLayer {
    explicit TouchLayer(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<std::string> events;
    std::vector<GXPoint> points;
    bool gxTouchBegan(GXTouch* touch, GXEvent*) override
    {
        // The content rectangle starts at (0, 0) in the layer's own space, so the touch has to be
        // brought there first. For a layer whose origin is at (150, 100), the world point (170,
        // 130) becomes (20, 30).
        GXPoint p = convertToLocal(touch->getLocation());
        if (!GXRect(0, 0, getContentSize().width, getContentSize().height).containsPoint(p))
            return false;
        events.push_back("began");
        // The stored point is the untransformed location, not p, so tests compare it with scene
        // coordinates.
        points.push_back(touch->getLocation());
        return true;
    }
    void gxTouchEnded(GXTouch* touch, GXEvent*) override
    {
        events.push_back("ended");
        points.push_back(touch->getLocation());
    }
    bool keyPressed(GXKeyCode code) override
    {
        // The code becomes part of the entry: the up arrow, 6 in the key table tested below, is
        // logged as "key6".
        events.push_back("key" + std::to_string(code));
        return true;
    }
    GXPoint convertToLocal(const GXPoint& world)
    {
        return __GXPointApplyAffineTransform(world, worldToNodeTransform());
    }
};

// Gives each test a new 320 x 240 window whose design size is the same, so one design point is one
// pixel and node positions can be used directly as pixel positions. TearDown() ends the director
// again, so no scene carries over into the next test.
class WindowTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        // The call is made for its effect: the display has to be up before GXEGLView::create()
        // opens a window on it.
        xserver();
        EngineTest::SetUp();
        view = GXEGLView::create("gx window test", 320, 240);
        // A fatal failure here makes googletest skip the test body but still run TearDown(). The
        // fields may be null by then, which is why TearDown() goes through the shared director and
        // not through them.
        ASSERT_NE(view, nullptr) << "no GL window (DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                 << "): " << xserver().error();
        // Input sent to the test's display must reach this window.
        ASSERT_TRUE(xserver().isOwnDisplay(testsupport::windowDisplay(view)))
            << "window on " << testsupport::windowDisplay(view) << ", test display " << xserver().display() << " "
            << xserver().error();
        director = GXDirector::sharedDirector();
        // The type matters beyond this line: the notification test casts the director's touch
        // dispatcher to this class with static_cast.
        director->setTouchDispatcher(GXSceneGraphTouchDispatcher::create());
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 240, kResolutionShowAll);
        director->setProjection(kGXDirectorProjection2D);
    }
    void TearDown() override
    {
        // A test may have ended the director already, or SetUp() may have stopped before reaching
        // it. Asking first keeps an ended director from being asked for again just to be ended.
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            // end() only requests the end. The purge happens in the next mainLoop() call, so
            // without this frame the director would outlive the test.
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
    // Runs up to the given number of frames. Each one first empties SDL's queue into the view and
    // then runs one main loop turn, so an event already queued is handled before that turn draws.
    // With the 10 ms sleep, pump(3) takes at least 30 ms.
    void pump(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                view->handleEvent(e);
            // An event or an earlier turn may have ended the director. The director field would
            // then point at a purged object, so the check must stay ahead of its use.
            if (!GXDirector::hasSharedInstance())
                return;
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Runs a scene holding one 50x40 quad at (100, 60) in a shown window.
    QuadNode* showQuad()
    {
        GXScene* scene = GXScene::create();
        auto* quad = new QuadNode();
        quad->setContentSize(GXSize(50, 40));
        quad->setPosition(GXPoint(100, 60));
        scene->addChild(quad);
        // The scene holds its own reference after addChild(), so the one from new is given up
        // here. The returned pointer stays good as long as the scene keeps the quad.
        quad->release();
        director->runWithScene(scene);
        view->show();
        return quad;
    }
    // Draws the running scene once more without presenting, ready to be read back.
    void drawAgain()
    {
        // The visit runs between a push and a pop, so whatever it does to the current engine
        // matrix is undone before the next frame.
        kmGLPushMatrix();
        director->getRunningScene()->visit();
        kmGLPopMatrix();
        // Waits until GL has carried out the drawing. As nothing is swapped afterwards, the result
        // is in the back buffer, and that is the one selected for reading.
        glFinish();
        glReadBuffer(GL_BACK);
    }
    // Reads one pixel of the selected read buffer and drops its alpha. GL counts y from the bottom
    // as the engine does, so at a frame zoom of 1 a node's coordinates need no flipping. A read
    // that fails leaves the zeros in place and looks like black.
    static std::array<int, 3> pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
    }
    // The fixture neither retains nor releases these two. Both are set in SetUp(), and director is
    // good only while the shared instance exists.
    GXEGLView* view = nullptr;
    GXDirector* director = nullptr;
};
} // namespace

TEST_F(WindowTest, QuadDrawnByANodeIsReadBackAtItsPlace)
{
    showQuad();
    pump(3);
    // Read what the last frame drew.
    drawAgain();
    // The quad is 50 x 40 at (100, 60), so it covers x from 100 to 150 and y from 60 to 100. The
    // samples keep one or two pixels away from the edges, so rounding at an edge cannot change the
    // result.
    EXPECT_EQ(pixel(125, 80), (std::array<int, 3>{255, 0, 0})); // inside
    EXPECT_EQ(pixel(101, 61), (std::array<int, 3>{255, 0, 0})); // just inside the corner
    EXPECT_EQ(pixel(98, 58), (std::array<int, 3>{0, 0, 0}));    // just outside
    EXPECT_EQ(pixel(152, 102), (std::array<int, 3>{0, 0, 0}));
}

// Depth written while the depth test was on must not reject the next frame's
// drawing: the director clears it again before that frame.
TEST_F(WindowTest, DepthWrittenInOneFrameIsClearedBeforeTheNext)
{
    QuadNode* quad = showQuad();
    // The same check runs for both ways a depth test can come on: through the director, which then
    // knows of it, and by a direct GL call that the director is not told about.
    for (bool throughDirector : {true, false}) {
        SCOPED_TRACE(throughDirector ? "depth test turned on by the director" : "depth test left on by a node");
        // A near red quad writes depth...
        quad->r = 1, quad->g = 0, quad->z = 500;
        // GL's default depth function is GL_LESS, so the direct branch names GL_LEQUAL itself. The
        // comma keeps both calls inside the else.
        if (throughDirector)
            director->setDepthTest(true);
        else
            glEnable(GL_DEPTH_TEST), glDepthFunc(GL_LEQUAL);
        pump(2);
        // ...then a farther green one at the same place must still show.
        quad->r = 0, quad->g = 1, quad->z = 0;
        // A single frame is enough: the red quad at z 500 is nearer than the green one at 0, so if
        // its depth were still in the buffer, the green quad would lose every pixel.
        pump(1);
        drawAgain();
        EXPECT_EQ(pixel(125, 80), (std::array<int, 3>{0, 255, 0}));
        // Runs in both rounds, including the one that enabled the test by a direct GL call, so the
        // following round starts with the test off.
        director->setDepthTest(false);
        pump(1);
    }
    // With the test off again, nothing holds back a far quad either.
    quad->r = 0, quad->g = 0, quad->b = 1, quad->z = -500;
    pump(2);
    drawAgain();
    EXPECT_EQ(pixel(125, 80), (std::array<int, 3>{0, 0, 255}));
}

// A busy program reads the focus its window gained and the click that came
// with it in one go: the click still acts.
TEST_F(WindowTest, AClickReadTogetherWithTheFocusItsWindowGainedActs)
{
    GXScene* scene = GXScene::create();
    auto* layer = new TouchLayer("layer");
    layer->init();
    layer->setTouchMode(kGXTouchesOneByOne);
    layer->setTouchEnabled(true);
    layer->setContentSize(GXSize(320, 240));
    scene->addChild(layer);
    director->runWithScene(scene);
    view->show();
    pump(5);
    // The common start of each command: it names the display, lets timeout stop it after 10
    // seconds, and waits until a window with this title exists. The %1 in the rest of a command
    // stands for the first window the search found.
    const std::string on =
        "DISPLAY=" + xserver().display() + " timeout 10 xdotool search --sync --name 'gx window test' ";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The focus leaves the window, and comes back with a click while nothing is read.
        gxtest::run(on + "windowfocus --sync 0");
        // These frames let the window read the loss of focus by itself, so that only the gain and
        // the click are still to come.
        pump(2);
        layer->events.clear();
        std::string out;
        // No frame is pumped while this command runs, so the focus gain, the mouse move and the
        // click pile up and are read together by the next pump(). Moving the command to a thread,
        // as the overlap test does, would lose that.
        gxtest::run(on + "windowfocus --sync %1 mousemove --window %1 160 120 click 1", &out);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Stops as soon as the press and the release are logged, or after 5 seconds. On a timeout
        // the comparison below fails and prints what the command wrote.
        while (layer->events.size() < 2 && std::chrono::steady_clock::now() < deadline)
            pump(1);
        EXPECT_EQ(layer->events, std::vector<std::string>({"began", "ended"})) << out;
    }
    // The test keeps its own reference until here because it reads the layer's log after each
    // round.
    layer->release();
}

TEST_F(WindowTest, ClickInOverlapReachesOnlyTheTopLayerAndKeysTheNewestDelegate)
{
    GXScene* scene = GXScene::create();
    auto* bottom = new TouchLayer("bottom");
    auto* top = new TouchLayer("top");
    // The order of this loop counts: top enables its keypad last, which makes it the newest key
    // delegate and thus the one expected to log the key. Going through the layers the other way
    // round would change who gets it.
    for (TouchLayer* layer : {bottom, top}) {
        layer->init();
        layer->setTouchMode(kGXTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
    }
    // From its origin bottom reaches 200 points across and 150 up, while top starts at (150, 100).
    // The two share the area from (150, 100) to (200, 150), and the click is aimed into it.
    bottom->setContentSize(GXSize(200, 150));
    top->setContentSize(GXSize(100, 100));
    top->setPosition(GXPoint(150, 100));
    scene->addChild(bottom);
    scene->addChild(top); // drawn last: in front
    director->runWithScene(scene);
    view->show();
    pump(5);

    // Window (170, 110) from the top-left is (170, 130) in the scene: inside both layers.
    std::string title = "gx window test";
    std::atomic<bool> done{false};
    std::string out;
    // The command takes a while and waits on the window, so it runs beside the main thread, which
    // goes on pumping. The lambda uses locals by reference, so the thread must be joined before
    // they go out of scope.
    std::thread clicker([&] {
        // Named display, bounded wait: a stray DISPLAY or a missing window cannot hang or misdirect the click.
        gxtest::run("DISPLAY=" + xserver().display() + " timeout 10 xdotool search --sync --name '" + title +
                        "' windowfocus --sync mousemove --window %1 170 110 click 1 sleep 0.2 key Up",
                    &out);
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both conditions are needed: the command may be finished while its last key is still queued,
    // and the log may be full before the command has returned. The deadline ends the wait if
    // either fails to come.
    while (!(done && top->events.size() >= 3) && std::chrono::steady_clock::now() < deadline)
        pump(1);
    // Joining comes before out is read: it is a plain string written by the other thread, and only
    // done is atomic.
    clicker.join();
    // A few more frames give a surplus event time to show up, which the exact comparison of the
    // log would then catch.
    pump(5);

    EXPECT_EQ(top->events, std::vector<std::string>({"began", "ended", "key6"})) << out;
    // The clicked point lies inside bottom too, and gxTouchBegan() would have logged it there. An
    // empty log therefore means that the touch was not passed on after top claimed it.
    EXPECT_TRUE(bottom->events.empty());
    ASSERT_GE(top->points.size(), 1u);
    EXPECT_NEAR(top->points[0].x, 170, 1.0f);
    EXPECT_NEAR(top->points[0].y, 130, 1.0f); // design coordinates, y up
    bottom->release();
    top->release();
}

TEST(Languages, FromTheLocale)
{
    // The cases cover a full locale name, a bare language and a language with a region. The last
    // two expect English: "C" names no language, and Dutch is answered with the fallback.
    EXPECT_EQ(GXApplication::languageFromLocale("fr_FR.UTF-8"), kLanguageFrench);
    EXPECT_EQ(GXApplication::languageFromLocale("de"), kLanguageGerman);
    EXPECT_EQ(GXApplication::languageFromLocale("pt_BR"), kLanguagePortuguese);
    EXPECT_EQ(GXApplication::languageFromLocale("C.UTF-8"), kLanguageEnglish);
    EXPECT_EQ(GXApplication::languageFromLocale("nl_NL"), kLanguageEnglish);
}

TEST(KeyMap, CodesFollowTheWindowLayersTable)
{
    // One row checks two functions: down is the result of keyCodeFor(), which takes the shift
    // state, and up that of keyMapCode(), which does not. F1 therefore gives 1 or -1 depending on
    // shift, but 84 both times. For runs of keys the table tests both ends, such as digits from 17
    // to 26 and letters from 45 to 70.
    struct Case {
        int key;
        bool shift;
        int down;
        int up;
    } cases[] = {{SDLK_BACKSPACE, false, 1, 5},
                 {SDLK_RETURN, false, 3, 4},
                 {SDLK_ESCAPE, false, 5, 5},
                 {SDLK_UP, false, 6, 6},
                 {SDLK_DOWN, false, 7, 7},
                 {SDLK_LEFT, false, 8, 8},
                 {SDLK_RIGHT, false, 9, 9},
                 {SDLK_F1, true, 1, 84},
                 {SDLK_F1, false, -1, 84},
                 {SDLK_F2, true, 2, 85},
                 {SDLK_0, false, 17, 17},
                 {SDLK_9, false, 26, 26},
                 {SDLK_KP_0, false, 27, 27},
                 {SDLK_KP_9, false, 36, 36},
                 {SDLK_a, false, 45, 45},
                 {SDLK_z, false, 70, 70},
                 {SDLK_F12, false, 95, 95},
                 {SDLK_SPACE, false, 15, 15},
                 {SDLK_TAB, false, 16, 16},
                 {SDLK_PAGEUP, false, 112, 112},
                 {SDLK_INSERT, false, 0, 0},
                 {SDLK_KP_ENTER, false, 4, 4},
                 {SDLK_TAB, true, kGXKeyBackTab, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(GXEGLView::keyCodeFor(c.key, c.shift), c.down) << c.key;
        EXPECT_EQ(GXEGLView::keyMapCode(c.key), c.up) << c.key;
    }
}

// Turns are paced by their starts: work inside the period does not lengthen it, a late turn is
// followed at once (and only once), a still screen turns every third period until input comes.
TEST(FrameTimer, TurnsArePacedByTheirStartsAndALateTurnIsFollowedAtOnce)
{
    // With a period of 15, a turn that worked for 8 leaves a wait of 7, and one that worked for 20
    // leaves none. A turn that was not busy waits for three periods from its start: 45 minus 2 of
    // work is 43.
    constexpr std::uint32_t kPeriod = 15;
    struct Turn {
        std::uint32_t work;
        bool busy;
        int timeoutAfterwards; // from the turn's end
    };
    const struct Case {
        const char* what;
        std::vector<Turn> turns;
    } cases[] = {
        {"work inside the period", {{8, true, 7}, {8, true, 7}, {14, true, 1}}},
        {"work past the period", {{20, true, 0}, {40, true, 0}, {8, true, 7}}},
        {"a still screen", {{2, false, 43}, {2, false, 43}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only 16 ticks are left before the counter wraps to 0, and every case runs longer than
        // that. The pacer has to work with unsigned differences here, because a plain comparison
        // of two tick values would go wrong across the wrap.
        std::uint32_t now = 0xFFFFFFF0u; // the tick count wraps during the case
        GXTurnPacer pacer(now);
        EXPECT_TRUE(pacer.due(now)) << "the first turn runs at once";
        // Each turn starts exactly when the pacer said it would, so the due() check at the top
        // also proves that the returned wait is long enough. In the late case the third turn waits
        // 7 again: lost time is not made up by a burst of short turns.
        for (const Turn& turn : c.turns) {
            ASSERT_TRUE(pacer.due(now));
            pacer.turnStarted(now);
            now += turn.work;
            // turnEnded() is not given the time, so the next turn can only be reckoned from the
            // tick passed to turnStarted().
            pacer.turnEnded(kPeriod, turn.busy);
            EXPECT_EQ(pacer.timeoutMs(now), turn.timeoutAfterwards);
            now += static_cast<std::uint32_t>(pacer.timeoutMs(now));
        }
    }
    // After the idle turn the next one would be due at 1045. Input moves that to 1015, which
    // leaves 10 at tick 1005.
    GXTurnPacer still(1000);
    still.turnStarted(1000);
    still.turnEnded(kPeriod, false);
    still.inputArrived(kPeriod);
    EXPECT_EQ(still.timeoutMs(1005), 10) << "input brings a still screen's wait back to one period";
    // Now the turn counts as busy and is already due at 1015. Input must neither shorten nor
    // lengthen that wait.
    still.turnEnded(kPeriod, true);
    still.inputArrived(kPeriod);
    EXPECT_EQ(still.timeoutMs(1005), 10);
}

TEST(FrameTimer, PeriodRule)
{
    // The period comes out a little shorter than the frame interval: 16.7 ms gives 15, 33.3 ms
    // gives 31 and 100 ms gives 95.
    EXPECT_EQ(GXApplication::timerPeriodMs(1.0 / 60.0), 15u);
    EXPECT_EQ(GXApplication::timerPeriodMs(1.0 / 30.0), 31u);
    EXPECT_EQ(GXApplication::timerPeriodMs(0.1), 95u);
}

namespace {
// Ends the director and notes how many frames the application had run by then.
struct Ender : GXNode {
    // Points at the application's own counter, so it has to be set before finish() can run, and
    // the application has to outlive the node's last use of it.
    const int* ticks = nullptr;
    // Stays at -1 if finish() never runs, which the test checks before it calculates with the
    // value.
    int ticksAtEnd = -1;
    void finish(float)
    {
        // The count is taken before end() is called, so the turns that follow the request can be
        // told apart from those before it.
        ticksAtEnd = *ticks;
        GXDirector::sharedDirector()->end();
    }
};

class TestApp : public GXApplication {
public:
    bool applicationDidFinishLaunching() override
    {
        // Without a window the launch is reported as failed. ender is then still null, which is
        // why the destructor checks it.
        GXEGLView* view = GXEGLView::create("gx app test", 160, 120);
        if (!view)
            return false;
        GXDirector* director = GXDirector::sharedDirector();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(160, 120, kResolutionShowAll);
        GXScene* scene = GXScene::create();
        // There is no release() after addChild() here, unlike with the quads above: the
        // application keeps the first reference. The scene goes away with the director, but the
        // test still reads ticksAtEnd after run() has returned.
        ender = new Ender();
        ender->ticks = &ticks;
        scene->addChild(ender);
        ender->scheduleOnce(gxschedule_selector(Ender::finish), 0.05f);
        director->runWithScene(scene);
        launched = true;
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // The test measures the run by counting these calls, not by the clock.
    void timerCallback() override { ++ticks; }
    ~TestApp() override
    {
        if (ender)
            ender->release();
    }
    bool launched = false;
    int ticks = 0;
    Ender* ender = nullptr;
};

// Opens no window of its own, because each application under test creates one while launching. It
// only makes sure that the display is there first.
class AppTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        xserver();
        EngineTest::SetUp();
    }
};
} // namespace

TEST_F(AppTest, RunDrivesFramesUntilTheDirectorEndsThenReturnsZero)
{
    TestApp app;
    // Blocks on the test's own thread until the ended director has been purged, so everything
    // below looks at the state after the loop.
    int code = app.run();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(app.launched);
    EXPECT_GE(app.ticks, 3); // the first frame, the one that ends after 50 ms, the purge frame
    EXPECT_FALSE(GXDirector::hasSharedInstance());
    // Counted in frames, not seconds, so a loaded machine cannot fail it: run()
    // returns right after the one frame that purges the ended director.
    ASSERT_GE(app.ender->ticksAtEnd, 0) << "the director was never ended";
    EXPECT_EQ(app.ticks - app.ender->ticksAtEnd, 1);
}

namespace {
// Counts the loop's turns and the frames drawn in them; at turn 20 it sends
// the window a mouse move, at turn 25 it ends the director.
struct TurnWatcher : GXNode {
    // Entry i is the director's frame total as read in turn i, counted from 0. The size is checked
    // after the push, so a size of 20 means that the turn with index 19 is running.
    std::vector<unsigned int> framesAtTurn;
    void update(float) override
    {
        GXDirector* director = GXDirector::sharedDirector();
        framesAtTurn.push_back(director->getTotalFrames());
        if (framesAtTurn.size() == 20) {
            // The event goes into SDL's queue and not straight to the view, so the loop itself has
            // to find it, in the turn after this one. It carries the window's id so that it is
            // taken as input to this window.
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = GXEGLView::sharedOpenGLView()->getWindowID();
            motion.motion.x = 10;
            motion.motion.y = 10;
            SDL_PushEvent(&motion);
        }
        if (framesAtTurn.size() == 25)
            director->end();
    }
};

class IdleApp : public GXApplication {
public:
    bool applicationDidFinishLaunching() override
    {
        GXEGLView* view = GXEGLView::create("gx idle test", 160, 120);
        if (!view)
            return false;
        GXDirector* director = GXDirector::sharedDirector();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(160, 120, kResolutionShowAll);
        GXScene* scene = GXScene::create();
        // The application keeps the reference from new, because the test reads the recorded totals
        // after the director and its scene are gone.
        watcher = new TurnWatcher();
        scene->addChild(watcher);
        // update() is called in every turn, whether or not that turn draws. This is what lets the
        // watcher count turns in which the frame total stands still.
        watcher->scheduleUpdate();
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    ~IdleApp() override
    {
        if (watcher)
            watcher->release();
    }
    TurnWatcher* watcher = nullptr;
};
} // namespace

TEST_F(AppTest, AStillWindowDrawsNoFrameAndAnInputEventDrawsOneInTheNextTurn)
{
    IdleApp app;
    ASSERT_EQ(app.run(), 0);
    // The reference points into the watcher, which lives as long as app holds it.
    const std::vector<unsigned int>& frames = app.watcher->framesAtTurn;
    // Must be fatal: the checks below index up to 24.
    ASSERT_EQ(frames.size(), 25u);
    // Counted in turns, not seconds: the scene came in and was drawn, then
    // nothing changed until the event of turn 20.
    EXPECT_GE(frames[1], 1u);
    EXPECT_EQ(frames[19], frames[5]) << "a still window drew frames";
    // frames[i] is read in turn i's update, before that turn draws.
    EXPECT_EQ(frames[21], frames[19] + 1) << "the input event was not drawn in the next turn";
    // The event is pushed while entry 19 is being recorded. Entry 20 is still read before its turn
    // draws, so entry 21 is the first to include the extra frame, and the total must stay there
    // until entry 24.
    EXPECT_EQ(frames[24], frames[21]) << "frames went on after the event";
}

namespace {
// Draws its content rectangle in one colour through the built-in position-colour program.
struct ShaderQuad : GXNode {
    unsigned char rgba[4] = {0, 255, 0, 255};
    void draw() override
    {
        GXGLProgram* program = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionColor);
        // The uniforms are set on the program in use, so use() has to come before
        // setUniformsForBuiltins().
        program->use();
        program->setUniformsForBuiltins();
        gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_Color);
        float w = getContentSize().width, h = getContentSize().height;
        // The corners are in triangle strip order: lower left, lower right, upper left, upper
        // right. The order around the edge that QuadNode uses for GL_QUADS would not fill the
        // rectangle here.
        float vertices[] = {0, 0, w, 0, 0, h, w, h};
        unsigned char colors[16];
        for (int i = 0; i < 4; ++i)
            std::memcpy(colors + 4 * i, rgba, 4);
        // GL gets pointers to the local arrays and reads them during glDrawArrays(), so they only
        // need to live until that call returns. GL_TRUE for the colours maps the bytes 0 to 255
        // onto 0.0 to 1.0.
        glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};
} // namespace

TEST_F(WindowTest, BuiltInProgramsLinkAndDrawThroughTheStateCache)
{
    GXShaderCache* cache = GXShaderCache::sharedShaderCache();
    for (const char* key :
         {kGXShader_PositionTextureColor, kGXShader_PositionTextureColorAlphaTest, kGXShader_PositionColor,
          kGXShader_PositionTexture, kGXShader_PositionTexture_uColor, kGXShader_PositionTextureA8Color,
          kGXShader_Position_uColor, kGXShader_PositionLengthTexureColor, kGXShader_TwoColorTint, kGXShader_Sphere}) {
        GXGLProgram* p = cache->programForKey(key);
        ASSERT_NE(p, nullptr) << key;
        GLint linked = 0;
        // The link status is asked of GL itself, so the check does not depend on what the engine's
        // program object believes.
        glGetProgramiv(p->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key << ": " << p->programLog();
        // GL answers -1 for a uniform that a program does not use, so this shows that every
        // built-in program really takes the combined matrix.
        EXPECT_NE(p->getUniformLocation(kGXUniformMVPMatrix), -1) << key;
        EXPECT_EQ(cache->keyForProgram(p), key);
    }
    EXPECT_TRUE(cache->programForKey(kGXShader_Sphere)->usesTime());

    GXScene* scene = GXScene::create();
    auto* quad = new ShaderQuad();
    quad->setContentSize(GXSize(40, 30));
    quad->setPosition(GXPoint(200, 20));
    scene->addChild(quad);
    quad->release();
    director->runWithScene(scene);
    view->show();
    pump(3);
    drawAgain();
    // The quad covers x from 200 to 240 and y from 20 to 50. The first two checks read its middle
    // and the third a point two pixels to its left.
    EXPECT_EQ(pixel(220, 35)[0], 0);
    EXPECT_EQ(pixel(220, 35)[1], 255);
    EXPECT_EQ(pixel(198, 35)[1], 0);

    // The cache skips calls that would change nothing: GL only sees changes.
    GXGLProgram* colour = cache->programForKey(kGXShader_PositionColor);
    gxGLUseProgram(colour->getProgram());
    glUseProgram(0); // behind the cache's back
    // The cache still remembers this program as current and makes no GL call, so GL goes on
    // reporting 0. That stale answer is the proof that the call was skipped.
    gxGLUseProgram(colour->getProgram());
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // Once the cache has forgotten its state, the same request reaches GL again. Code that changes
    // GL state directly has to do this before it relies on the cached calls.
    gxGLInvalidateStateCache();
    gxGLUseProgram(colour->getProgram());
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<unsigned int>(current), colour->getProgram());

    // GL_ONE with GL_ZERO just replaces the destination, so the cache expresses it by turning
    // blending off. Blending is then enabled behind its back, and it stays enabled because the
    // repeated call is skipped.
    gxGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
    gxGLBlendFunc(GL_ONE, GL_ZERO); // cached: no call
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // The second call has to switch colour off as well as texture coordinates on: the flags are
    // the complete wanted set, not an addition. The queries below read index 1 for colour and
    // index 2 for texture coordinates.
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_Color);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_TexCoords);
    GLint enabled = -1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);

    GXGLProgram* ucolor = cache->programForKey(kGXShader_Position_uColor);
    int loc = ucolor->getUniformLocationForName("u_color");
    float v[4] = {1, 0, 0, 1};
    // The return value says whether the value differs from the one last stored for that location.
    // The first write is new, the same bytes again are not, and changing green to 0.5 makes it new
    // again. A location of -1 is never an update.
    EXPECT_TRUE(ucolor->updateUniformLocation(loc, v, sizeof v));
    EXPECT_FALSE(ucolor->updateUniformLocation(loc, v, sizeof v));
    v[1] = 0.5f;
    EXPECT_TRUE(ucolor->updateUniformLocation(loc, v, sizeof v));
    EXPECT_FALSE(ucolor->updateUniformLocation(-1, v, sizeof v));

    auto* untouched = new GXGLProgram();
    // A type number that the loader does not build leaves the object as it was, with a GL program
    // name of 0.
    cache->loadDefaultShader(untouched, 10);
    EXPECT_EQ(untouched->getProgram(), 0u);
    untouched->release();
}

// A built-in program is built the first time it is asked for, which can be
// in the middle of a draw: the program that draw uses stays in use.
TEST_F(WindowTest, ABuiltInProgramBuiltOnItsFirstAskLeavesTheProgramInUse)
{
    // Other tests may have had these programs built already. Starting from a purged cache makes
    // sure that the sphere program is really built in the middle of this test, while the colour
    // program is in use.
    GXShaderCache::purgeSharedShaderCache();
    GXShaderCache* cache = GXShaderCache::sharedShaderCache();
    GXGLProgram* colour = cache->programForKey(kGXShader_PositionColor);
    ASSERT_NE(colour, nullptr);
    gxGLUseProgram(colour->getProgram());
    GXGLProgram* sphere = cache->programForKey(kGXShader_Sphere);
    ASSERT_NE(sphere, nullptr);
    GLint linked = 0, current = -1;
    glGetProgramiv(sphere->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<unsigned int>(current), colour->getProgram());
    // Getting the same pointer shows that the second request is served from the cache. An unknown
    // key gives null, so callers with a key of their own have to check the result.
    EXPECT_EQ(cache->programForKey(kGXShader_Sphere), sphere); // built once
    EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);
}

namespace {
// Stores nothing in spite of its name: setters drop their value and getters hand back the default
// they were given. A value that a test sets and then reads back has therefore been kept somewhere
// other than in these overrides.
struct MemorySettings : GXEnhancedApplicationSettings {
    bool flush() override { return true; }
    bool forceFlush() override { return true; }
    bool hasKey(const std::string&) override { return false; }
    void removeKey(const std::string&) override {}
    bool getBoolForKey(const std::string&, bool d) override { return d; }
    void setBoolForKey(const std::string&, bool) override {}
    std::string getCheckedStringForKey(const std::string&, const std::string& d) override { return d; }
    void setCheckedStringForKey(const std::string&, const std::string&) override {}
    int getIntegerForKey(const std::string&, int d) override { return d; }
    void setIntegerForKey(const std::string&, int) override {}
    long getLongForKey(const std::string&, long d) override { return d; }
    void setLongForKey(const std::string&, long) override {}
    long long getLongLongForKey(const std::string&, long long d) override { return d; }
    void setLongLongForKey(const std::string&, long long) override {}
    float getFloatForKey(const std::string&, float d) override { return d; }
    void setFloatForKey(const std::string&, float) override {}
    double getDoubleForKey(const std::string&, double d) override { return d; }
    void setDoubleForKey(const std::string&, double) override {}
    std::string getStringForKey(const std::string&, const std::string& d) override { return d; }
    void setStringForKey(const std::string&, const std::string&) override {}
};

// Exists for its settings alone. The test never calls run(), so the launch result is not used.
class SettingsApp : public GXEnhancedApplication {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Counts the settings objects made, so the test can tell a reset that builds a new one from a
    // reset that only clears the old one.
    int created = 0;

protected:
    GXEnhancedApplicationSettings* createSettings() override
    {
        ++created;
        return new MemorySettings();
    }
};
} // namespace

TEST_F(AppTest, SettingsStartWithTheNotchPreviewOffAndResetStartsOver)
{
    // Both values are stored before the application exists, to see what its start makes of them:
    // the notch preview has to come up off although true is stored, while the stored false for the
    // adaptive frame rate has to be taken over.
    GXUserDefault::sharedUserDefault()->setBoolForKey("LayoutIphoneX", true);
    GXUserDefault::sharedUserDefault()->setBoolForKey("AdaptativeFPSEnabled", false);
    SettingsApp app;
    EXPECT_EQ(GXEnhancedApplication::sharedSettings(), app.settings());
    EXPECT_FALSE(app.settings()->isLayoutIphoneX());
    EXPECT_FALSE(GXScene::isAdaptativeFPSEnabled());
    EXPECT_EQ(app.settings()->getDisplayMode(), 2);
    // Differs from the starting value of 2, so a return to 2 after the reset can only come from
    // starting over.
    app.settings()->setDisplayMode(1);
    EXPECT_EQ(app.settings()->getDisplayMode(), 1);
    app.resetSettings();
    EXPECT_EQ(app.created, 2);
    EXPECT_EQ(app.settings()->getDisplayMode(), 2); // the settings file was deleted
    EXPECT_TRUE(GXScene::isAdaptativeFPSEnabled());
}

TEST_F(WindowTest, FullScreenTogglesTellsListenersAndCanBeForced)
{
    std::vector<bool> states;
    // The listener writes to a local by reference, so it must be removed before the test returns.
    // The checks in between are EXPECT and not ASSERT, so a failing one cannot skip the removal at
    // the end.
    GXEGLView::addFullscreenListener([&](bool on) { states.push_back(on); });
    view->show();
    EXPECT_FALSE(view->isFullscreen());
    view->toggleFullscreen();
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_TRUE(GXUserDefault::sharedUserDefault()->getBoolForKey("WindowedAtStartKey"));
    view->toggleFullscreen();
    EXPECT_FALSE(view->isFullscreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    view->forceFullScreen();
    // This call must change nothing and tell nobody, which is why the list of states has three
    // entries and not four.
    view->toggleFullscreen(); // disabled once forced
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_EQ(states, std::vector<bool>({true, false, true}));
    GXEGLView::removeFullscreenListeners();
}

// The window covers the monitor from its corner, one row taller than it, as
// the X server itself reports; the log says the size the window was given.
TEST_F(WindowTest, AFullScreenWindowIsTheMonitorsWidthAndOneRowTallerThanIt)
{
    view->show();
    pump(2);
    SDL_Rect monitor{0, 0, 0, 0};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(view->getWindow()), &monitor), 0) << SDL_GetError();
    // If the monitor were no wider than the window, matching its width would not show that the
    // window had grown.
    ASSERT_GT(monitor.w, 320);
    // For a 1280 x 720 monitor the wanted text is "1280x721".
    const std::string wanted = std::to_string(monitor.w) + "x" + std::to_string(monitor.h + 1);
    // The capture has to start before the toggle, because the size is logged while the mode
    // changes.
    gxtest::LogCapture logs;
    view->toggleFullscreen();
    ASSERT_TRUE(view->isFullscreen());
    EXPECT_EQ(logs.count("Screen size : " + std::to_string(monitor.w) + " x " + std::to_string(monitor.h + 1)), 1);
    // As X has it, once the server has moved and sized the window.
    std::string geometry;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Error output is merged into the answer, so a failure of the tool itself shows up in the
    // test's message.
    const std::string ask = "DISPLAY=" + xserver().display() +
                            " timeout 10 xdotool search --sync --name 'gx window test' getwindowgeometry 2>&1";
    // The server moves and sizes the window in its own time, so it is asked again until both
    // values are right. The space after the position and the line end after the size keep a longer
    // number from matching: "1280x721" must not be found in "1280x7210".
    while (geometry.find("Position: " + std::to_string(monitor.x) + "," + std::to_string(monitor.y) + " ") ==
               std::string::npos ||
           geometry.find("Geometry: " + wanted + "\n") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            break;
        // The window's own events are handled between two questions, so the change of mode can go
        // on while the test waits.
        pump(1);
        geometry.clear();
        gxtest::run(ask, &geometry);
    }
    EXPECT_NE(geometry.find("Geometry: " + wanted + "\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Position: " + std::to_string(monitor.x) + "," + std::to_string(monitor.y) + " "),
              std::string::npos)
        << geometry;
    // SDL's idea of the size has to agree with what the server reported.
    int w = 0, h = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), wanted);
    view->toggleFullscreen();
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

TEST(Device, LanguagePacksAndMessageBoxSwitch)
{
    // Packs are found by type number and by store name. A store name that is not known gives the
    // English pack, not an empty one.
    EXPECT_EQ(Language::packForType(7).storeName, "koreana");
    EXPECT_EQ(Language::packForStoreName("czech").code, "cs");
    EXPECT_EQ(Language::packForStoreName("klingon").code, "en");
    EXPECT_EQ(Language::defaultPack().storeName, "english");
    // With the boxes off, the message goes to the log instead of opening a dialog that would wait
    // for somebody to close it.
    setMessageBoxesEnabled(false);
    gxtest::LogCapture logs;
    GXMessageBox("OpenGL 1.5 or higher is required", "OpenGL version too old");
    EXPECT_EQ(logs.count("OpenGL version too old"), 1);
    EXPECT_GT(GXDevice::getDPI(), 0);
}

TEST_F(WindowTest, CursorFromAnImageBecomesTheSystemCursor)
{
    auto* manager = new GXCursorManagerSDL();
    GXCursorManager::setSharedCursorManager(manager);
    // No cursor has been set yet, so there is nothing to apply. The same call returns true once
    // cursor->set() has chosen one.
    EXPECT_FALSE(manager->updateCursor());
    // 16 x 16 pixels of 4 bytes each make 1024 bytes. With all of them at 255 the image is opaque
    // white.
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    auto* image = new GXImage();
    ASSERT_TRUE(
        image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), GXImage::kFmtRawData, 16, 16, 8));
    GXCursor* cursor = manager->createCursorFromImage(image, GXPoint(0, 0));
    // The image is given up as soon as the cursor is made, so the cursor must not depend on it
    // afterwards.
    image->release();
    ASSERT_NE(cursor, nullptr);
    cursor->set();
    EXPECT_TRUE(manager->updateCursor());
    EXPECT_EQ(SDL_GetCursor(), static_cast<GXCursorSDL*>(cursor)->getHandle());
    EXPECT_EQ(manager->createCursorFromImageFile("/no/such/cursor.png", GXPoint(0, 0)), nullptr);
    cursor->release();
    // The manager belongs to this test, so later tests should not find it as the shared one.
    GXCursorManager::setSharedCursorManager(nullptr);
}

TEST_F(WindowTest, ResizingTheWindowResizesTheDesignAndTheScene)
{
    GXScene* scene = GXScene::create();
    director->runWithScene(scene);
    pump(1);
    // The handler is called directly, without changing the real window, so the test sees only what
    // the view derives from the reported size: one design point for each pixel, and a switch from
    // the fixture's policy to no border.
    view->onWindowResized(400, 300);
    EXPECT_EQ(view->getDesignResolutionSize(), GXSize(400, 300));
    EXPECT_EQ(director->getWinSize(), GXSize(400, 300));
    EXPECT_EQ(director->getRunningScene()->getContentSize(), GXSize(400, 300));
    EXPECT_EQ(view->getResolutionPolicy(), kResolutionNoBorder);
}

// With a design box the whole box shows at every window size, scaled alike
// on both axes, the axis with room to spare gets the extra points, and all
// of the design area is safe to lay screens out in.
TEST_F(WindowTest, ADesignBoxFillsTheWindowWithoutBandsAtEveryAspect)
{
    director->runWithScene(GXScene::create());
    pump(1);
    view->setDesignBox(GXSize(960, 720));
    // The scale is the smaller of width / 960 and height / 720, and the design size is the window
    // divided by it, rounded. For 2560 x 1080 the ratios are 2.67 and 1.5, so the scale is 1.5 and
    // the design 1706.67, rounded to 1707, by 720. For 600 x 800 the width decides: 0.625 gives
    // 960 x 1280.
    struct Case {
        int width, height;
        GXSize design;
        float scale;
    } cases[] = {{800, 600, GXSize(960, 720), 800.0f / 960}, {1024, 768, GXSize(960, 720), 1024.0f / 960},
                 {1280, 720, GXSize(1280, 720), 1.0f},       {1920, 1080, GXSize(1280, 720), 1.5f},
                 {870, 652, GXSize(961, 720), 652.0f / 720}, {600, 800, GXSize(960, 1280), 0.625f},
                 {2560, 1080, GXSize(1707, 720), 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        view->onWindowResized(c.width, c.height);
        EXPECT_EQ(view->getDesignResolutionSize(), c.design);
        EXPECT_EQ(director->getRunningScene()->getContentSize(), c.design);
        EXPECT_EQ(view->getSafeAreaRect(), GXRect(GXPoint(), c.design)) << "the screens lay out in all of it";
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scale);
        const GXRect vp = view->getViewPortRect();
        // Rounding the design size can move the viewport by a fraction of a pixel: 1707 x 1.5 is
        // 2560.5 in a window of 2560. Hence the tolerance of one pixel here and in the two size
        // checks.
        EXPECT_NEAR(vp.origin.x, 0, 1) << "no band at the sides";
        EXPECT_NEAR(vp.origin.y, 0, 1) << "no band above or below";
        EXPECT_GE(vp.size.width + 1, c.width);
        EXPECT_GE(vp.size.height + 1, c.height);
    }
    // An empty size takes the box away again, and the next resize then goes back to one point for
    // each pixel.
    view->setDesignBox(GXSize());
    view->onWindowResized(400, 300);
    EXPECT_EQ(view->getDesignResolutionSize(), GXSize(400, 300)) << "without a box, a point a pixel";
    EXPECT_EQ(view->getSafeAreaRect(), GXRect(0, 0, 400, 300));
}

TEST_F(WindowTest, TypedTextReachesTheTextInputHandlers)
{
    std::string typed;
    int deletions = 0;
    GXEGLView::setTextInputHandlers([&](const std::string& t) { typed += t; }, [&] { ++deletions; });
    director->runWithScene(GXScene::create());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // This is an "h" followed by a two-byte UTF-8 character, so the test also covers text that is
    // longer in bytes than in characters.
    std::strcpy(e.text.text, "h\xC3\xA9");
    view->handleEvent(e);
    SDL_Event key{};
    // Return and Backspace arrive as key presses, not as text. Return is handed to the text
    // handler as a line end, while Backspace goes to the second handler, which only counts here,
    // so typed keeps its full text.
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    view->handleEvent(key);
    key.key.keysym.sym = SDLK_BACKSPACE;
    view->handleEvent(key);
    EXPECT_EQ(typed, "h\xC3\xA9\n");
    EXPECT_EQ(deletions, 1);
    // Both handlers refer to locals of this test and have to be gone before it returns.
    GXEGLView::setTextInputHandlers(nullptr, nullptr);
}

TEST_F(WindowTest, KeysTypedIntoTheWindowReachTheAttachedTextField)
{
    GXScene* scene = GXScene::create();
    director->runWithScene(scene);
    GXTextFieldTTF* field = GXTextFieldTTF::textFieldWithPlaceHolder("Name", "Helvetica", 16);
    ASSERT_NE(field, nullptr);
    // The test reads the field after several frames, so it holds a reference of its own, given
    // back at the end.
    field->retain();
    scene->addChild(field);
    // Keys are sent to the window itself, unmapped and unfocused, so windows of
    // other test processes on the same display are left alone.
    pump(3);
    ASSERT_TRUE(field->attachWithIME());

    // A title of its own: other test processes may share the display.
    std::string title = "gx typing test " + std::to_string(getpid());
    SDL_SetWindowTitle(view->getWindow(), title.c_str());
    std::atomic<bool> done{false};
    std::string out;
    // The keys are sent with a delay between them, so this runs beside the main thread, which
    // pumps the window and handles them as they come.
    std::thread typist([&] {
        gxtest::run("DISPLAY=" + xserver().display() + " timeout 10 xdotool search --sync --name '" + title +
                        "' key --window %1 --delay 20 o k BackSpace Return",
                    &out);
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Return is the last key, and it detaches the field, so a missing delegate means that the keys
    // before it have been handled too. Typing o and k and then deleting one leaves "o".
    while (!(done && GXIMEDispatcher::sharedDispatcher()->attachedDelegate() == nullptr) &&
           std::chrono::steady_clock::now() < deadline)
        pump(1);
    typist.join();
    pump(2);
    EXPECT_STREQ(field->getInputText(), "o") << out;
    EXPECT_EQ(GXIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr) << "Return ends the input";
    field->release();
}

TEST_F(WindowTest, FullScreenAndSceneResizesArePostedThroughTheNotificationCentre)
{
    GXScene* scene = GXScene::create(); // its first size is posted too, before anyone listens here
    VRN::NotificationCenter& centre = VRN::NotificationCenter::getInstance();
    std::vector<std::string> posted;
    int observer = 0;
    // The address of observer serves only as an identity: both callbacks are registered under it,
    // so the one removeObserver() call below takes them away together, before posted goes out of
    // scope.
    centre.addObserver(&observer, "Fullscreen", [&](void*, const VRN::Notification& n) {
        // The notification comes in as its base type. The cast tells apart one that carries the
        // full-screen state, and "other" would make a wrong type visible in the comparison.
        auto* f = dynamic_cast<const FullscreenNotification*>(&n);
        posted.push_back(f ? (f->isFullscreen() ? "full" : "windowed") : "other");
    });
    centre.addObserver(&observer, GXScene::sceneResizedNotification,
                       [&](void*, const VRN::Notification& n) { posted.push_back(n.getName()); });
    auto* dispatcher = static_cast<GXSceneGraphTouchDispatcher*>(director->getTouchDispatcher());
    // The tracker lives on the stack, so the dispatcher must not hold on to it past this test. The
    // toggle is expected to drop it.
    TouchLayer tracker("tracker");
    dispatcher->setMouseTracker(&tracker);
    view->show();
    view->toggleFullscreen();
    EXPECT_EQ(dispatcher->getMouseTracker(), nullptr) << "the dispatcher forgets its tracker";
    view->toggleFullscreen();
    scene->setContentSize(GXSize(100, 50));
    centre.removeObserver(&observer);
    EXPECT_EQ(posted, std::vector<std::string>({"full", "windowed", "sceneResizedNotification"}));
}

class WindowTextFieldTest : public gxtest::GLTest {
protected:
    void TearDown() override
    {
        // The cached textures belong to the GL context, so they are purged before the base class
        // takes its setup down.
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
};

// Typed text and editing keys from the window reach the attached field
// through the dispatcher, with nothing installed beyond the window itself.
TEST_F(WindowTextFieldTest, TextAndEditingKeysReachTheAttachedField)
{
    auto* window = static_cast<GXEGLView*>(view);
    GXTextFieldTTF* field = GXTextFieldTTF::textFieldWithPlaceHolder("Name", "Helvetica", 16);
    ASSERT_TRUE(field->attachWithIME());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "h\xC3\xA9");
    window->handleEvent(text);
    EXPECT_STREQ(field->getInputText(), "h\xC3\xA9");
    SDL_Event back{};
    back.type = SDL_KEYDOWN;
    back.key.keysym.sym = SDLK_BACKSPACE;
    // One Backspace has to remove the whole last character, both of its bytes. Cutting a single
    // byte would leave broken UTF-8 behind the "h".
    window->handleEvent(back);
    EXPECT_STREQ(field->getInputText(), "h");
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    window->handleEvent(enter);
    EXPECT_EQ(GXIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
}

namespace {
// Records every touch it is given, one at a time, with the engine's id of the touch.
struct FingerLayer : GXLayer {
    struct Seen {
        std::string what;
        int id;
        GXPoint at;
    };
    std::vector<Seen> seen;
    bool gxTouchBegan(GXTouch* touch, GXEvent*) override
    {
        seen.push_back({"began", touch->getID(), touch->getLocation()});
        // Accepts a touch wherever it starts. Claiming it is what brings its later moves and its
        // end to this layer.
        return true;
    }
    void gxTouchMoved(GXTouch* touch, GXEvent*) override
    {
        seen.push_back({"moved", touch->getID(), touch->getLocation()});
    }
    void gxTouchEnded(GXTouch* touch, GXEvent*) override
    {
        seen.push_back({"ended", touch->getID(), touch->getLocation()});
    }
};

// Queues one finger event for the view's window, with x and y as fractions of the window, y
// counted from the top. It returns void because ASSERT needs that, so a failed push is recorded
// but does not stop the calling test.
void pushFinger(GXEGLView* view, Uint32 type, SDL_FingerID finger, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    e.tfinger.windowID = view->getWindowID();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}
} // namespace

// Two fingers on a touch screen are two engine touches at once, each keeping
// its own id through its moves and its lift; the mouse press SDL makes from
// a finger is not a third one.
TEST_F(WindowTest, TwoFingersPushedThroughSDLsQueueAreTwoTouchesWithTheirOwnIds)
{
    GXScene* scene = GXScene::create();
    auto* layer = new FingerLayer();
    layer->init();
    layer->setContentSize(GXSize(320, 240));
    layer->setTouchMode(kGXTouchesOneByOne);
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    director->runWithScene(scene);
    view->show();
    pump(3);
    // Runs frames until the layer has logged at least this many entries, and returns false if that
    // takes longer than 20 seconds.
    auto pumpUntil = [&](std::size_t events) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (layer->seen.size() < events && std::chrono::steady_clock::now() < deadline)
            pump(1);
        return layer->seen.size() >= events;
    };

    // In the 320 x 240 window the first finger is at pixel (80, 120), which is also 120 counted
    // from below. The second is at (240, 60), which becomes (240, 180) with y up.
    pushFinger(view, SDL_FINGERDOWN, 7, 0.25f, 0.5f);
    pushFinger(view, SDL_FINGERDOWN, 9, 0.75f, 0.25f);
    SDL_Event fromFinger{};
    fromFinger.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks the mouse events it makes from touches with this id. The press sits at the first
    // finger's place, as SDL's own would, and the view has to drop it.
    fromFinger.button.which = SDL_TOUCH_MOUSEID;
    fromFinger.button.button = SDL_BUTTON_LEFT;
    fromFinger.button.x = 80;
    fromFinger.button.y = 120;
    fromFinger.button.windowID = view->getWindowID();
    SDL_PushEvent(&fromFinger);
    ASSERT_TRUE(pumpUntil(2)) << "the fingers never reached the layer";
    pushFinger(view, SDL_FINGERMOTION, 9, 0.5f, 0.5f);
    pushFinger(view, SDL_FINGERUP, 7, 0.25f, 0.5f);
    pushFinger(view, SDL_FINGERUP, 9, 0.5f, 0.5f);
    ASSERT_TRUE(pumpUntil(5));
    // Extra frames let a third touch turn up late, which the exact count below would then catch.
    pump(3);

    const auto& seen = layer->seen;
    ASSERT_EQ(seen.size(), 5u) << "one touch per finger, none for the mouse press made from a finger";
    std::vector<std::string> order;
    for (const auto& s : seen)
        order.push_back(s.what);
    EXPECT_EQ(order, std::vector<std::string>({"began", "began", "moved", "ended", "ended"}));
    // The ids are the engine's own, so they are compared with each other and not with the finger
    // ids 7 and 9 that were pushed.
    const int first = seen[0].id, second = seen[1].id;
    EXPECT_NE(first, second) << "two fingers down at once are two touches";
    // Normalised points are spread over the window; the layer's points are y up.
    EXPECT_NEAR(seen[0].at.x, 80, 1);
    EXPECT_NEAR(seen[0].at.y, 120, 1);
    EXPECT_NEAR(seen[1].at.x, 240, 1);
    EXPECT_NEAR(seen[1].at.y, 180, 1);
    EXPECT_EQ(seen[2].id, second) << "the second finger moved";
    EXPECT_NEAR(seen[2].at.x, 160, 1);
    EXPECT_NEAR(seen[2].at.y, 120, 1);
    EXPECT_EQ(seen[3].id, first) << "the first finger lifted";
    EXPECT_EQ(seen[4].id, second);
    layer->release();
}

namespace {
// What the view hands on of the mouse: touches and hover moves.
struct PointerRecorder : EGLTouchDelegate {
    std::vector<std::string> seen;
    void touchesBegan(GXSet*, GXEvent*) override { seen.push_back("began"); }
    void touchesMoved(GXSet*, GXEvent*) override { seen.push_back("moved"); }
    void touchesEnded(GXSet*, GXEvent*) override { seen.push_back("ended"); }
    void touchesCancelled(GXSet*, GXEvent*) override { seen.push_back("cancelled"); }
    void mouseMoved(const GXPoint&) override { seen.push_back("hover"); }
};

// Builds one mouse event for the view's window without queueing it. An SDL_Event is a union, so
// only the part that fits the type is filled in: moves carry the mask of held buttons, presses and
// releases carry the one button they are about.
SDL_Event mouseEvent(GXEGLView* view, Uint32 type, int x, int y, Uint32 held = 0, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = view->getWindowID();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = held;
    } else {
        e.button.windowID = view->getWindowID();
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}
} // namespace

// A move with the left button held is a touch's move only when that press
// began inside the viewport and was taken as a touch; one that began in the
// band outside it is no event at all. Any other buttons moving is a hover.
TEST_F(WindowTest, AMoveWithTheLeftButtonHeldMovesOnlyATouchThatBeganInTheViewport)
{
    director->runWithScene(GXScene::create());
    pump(1);
    // A wide design in the 320 x 240 window: bands 60 pixels high above and below the viewport (the events
    // below are handed to the view at once, with no window event between that could lay it out again).
    view->setDesignResolutionSize(320, 120, kResolutionShowAll);
    ASSERT_EQ(view->getViewPortRect(), GXRect(0, 60, 320, 120));
    // Kept so that it can be put back at the end, because recorder is a local and the view must
    // not go on pointing at it.
    EGLTouchDelegate* before = view->getTouchDelegate();
    PointerRecorder recorder;
    view->setTouchDelegate(&recorder);
    constexpr Uint32 left = SDL_BUTTON_LMASK, right = SDL_BUTTON_RMASK;
    struct Case {
        std::string what;
        int pressY;  // window y of the left press; -1: no press
        Uint32 held; // the buttons the moves report
        std::vector<std::string> seen;
    };
    // With a press, the first move goes 10 pixels down and stays in the same area, and the second
    // goes to y 20, in the upper band. A touch that began inside thus has to go on moving and end
    // outside the viewport. In the last case the moves turn into hovers, yet the release still
    // ends the touch.
    const std::vector<Case> cases = {
        {"pressed inside the viewport", 120, left, {"began", "moved", "moved", "ended"}},
        {"pressed in the band above it", 20, left, {}},
        {"pressed in the band below it", 220, left, {}},
        {"no button held", -1, 0, {"hover", "hover"}},
        {"the right button held", -1, right, {"hover", "hover"}},
        {"both held after a press inside", 120, left | right, {"began", "hover", "hover", "ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.seen.clear();
        std::vector<SDL_Event> events;
        if (c.pressY >= 0)
            events.push_back(mouseEvent(view, SDL_MOUSEBUTTONDOWN, 100, c.pressY));
        events.push_back(mouseEvent(view, SDL_MOUSEMOTION, 110, c.pressY >= 0 ? c.pressY + 10 : 130, c.held));
        events.push_back(mouseEvent(view, SDL_MOUSEMOTION, 150, 20, c.held));
        if (c.pressY >= 0)
            events.push_back(mouseEvent(view, SDL_MOUSEBUTTONUP, 150, 20));
        for (const SDL_Event& e : events)
            view->handleEvent(e);
        EXPECT_EQ(recorder.seen, c.seen);
    }
    view->setTouchDelegate(before);
}

namespace {
// A full-frame quad drawn through a scissor of the given rectangle in points.
struct ScissoredQuad : QuadNode {
    GXRect cut;
    // The scissor is pushed before the visit and popped after it, so it cuts this node and its
    // children but nothing that is drawn later.
    void visit() override
    {
        GXEGLViewProtocol* v = GXDirector::sharedDirector()->getOpenGLView();
        v->pushScissorInPoints(cut);
        QuadNode::visit();
        v->popScissorInPoints();
    }
};
} // namespace

// A frame zoom of 2 shows the 320 x 240 frame in a 640 x 480 window: what is
// drawn, what the scissor lets through and where a click lands all scale.
TEST_F(WindowTest, AFrameZoomMagnifiesTheViewportTheScissorAndTheClicks)
{
    GXScene* scene = GXScene::create();
    auto* quad = new QuadNode();
    quad->setContentSize(GXSize(50, 40));
    quad->setPosition(GXPoint(100, 60));
    scene->addChild(quad);
    quad->release();
    auto* cut = new ScissoredQuad();
    cut->r = 0, cut->g = 1;
    cut->setContentSize(GXSize(320, 240));
    // The rectangle stays clear of the red quad, which covers (100, 60) to (150, 100), so the two
    // colours can be checked independently. The green quad fills the whole frame, and only the
    // scissor limits what shows.
    cut->cut = GXRect(10, 150, 20, 10);
    scene->addChild(cut);
    cut->release();
    auto* touches = new FingerLayer();
    touches->init();
    touches->setContentSize(GXSize(320, 240));
    touches->setTouchMode(kGXTouchesOneByOne);
    touches->setTouchEnabled(true);
    scene->addChild(touches);
    director->runWithScene(scene);
    view->show();
    pump(2);
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 1.0f);

    view->setFrameZoomFactor(2.0f);
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 2.0f);
    int w = 0, h = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The window's new buffers come with the resize: drawn again until they show the quad.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The pixel tested is the middle of the red quad at twice its position. If it does not turn
    // red within 20 seconds the loop gives up, and the check below reports it.
    do {
        pump(1);
        drawAgain();
    } while (pixel(250, 160) != (std::array<int, 3>{255, 0, 0}) && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(view->getFrameSize(), GXSize(320, 240)) << "the frame stays; only the window grows";
    EXPECT_EQ(pixel(250, 160), (std::array<int, 3>{255, 0, 0})); // (125, 80) in points
    // At a zoom of 2 the quad covers (200, 120) to (300, 200). This and the next three samples lie
    // just inside and just outside two opposite corners.
    EXPECT_EQ(pixel(202, 122), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(298, 198), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(196, 116), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(304, 204), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(125, 80), (std::array<int, 3>{0, 0, 0})) << "drawn at its unzoomed place";
    // The scissor (10, 150, 20, 10) in points is (20, 300, 40, 20) in pixels.
    EXPECT_EQ(pixel(22, 302), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(57, 317), (std::array<int, 3>{0, 255, 0}));
    // A scissor that was moved but not enlarged would end at (40, 310), so this point would stay
    // black.
    EXPECT_EQ(pixel(45, 310), (std::array<int, 3>{0, 255, 0})) << "cut at its unzoomed size";
    EXPECT_EQ(pixel(62, 310), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(40, 322), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(17, 297), (std::array<int, 3>{0, 0, 0}));

    // A press at window pixel (250, 160) lands on the frame's point (125, 80): y up, (125, 160).
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 250;
    press.button.y = 160;
    press.button.windowID = view->getWindowID();
    SDL_PushEvent(&press);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (touches->seen.empty() && std::chrono::steady_clock::now() < until)
        pump(1);
    ASSERT_EQ(touches->seen.size(), 1u);
    EXPECT_NEAR(touches->seen[0].at.x, 125, 1);
    EXPECT_NEAR(touches->seen[0].at.y, 160, 1);
    // The release reuses the window, button and position of the press and differs only in its
    // type. It ends the touch before the layer is given up.
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&release);
    pump(3);
    touches->release();
    view->setFrameZoomFactor(1.0f);
}
