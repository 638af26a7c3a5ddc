// Frames that redraw only what changed: when only a few nodes' colour,
// opacity or visibility changed, the director redraws their box over the
// last frame it kept; while only an animation layer changes, it puts back
// the window under the layer and draws the layer. Either way the window
// shows exactly the pixels a full redraw shows. The frames are read back
// as they go to the window (before the swap); draws are counted through the
// engine's draw counter: no timing.
#include "GXTextureTestSupport.h"

#include "gx/GXAmbientChanges.h"
#include "gx/GXCamera.h"
#include "gx/GXDamage.h"
#include "gx/GXDrawNode.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace gx;

namespace {

// The test window's view, reading back every frame just before it is shown.
// With `partial` on it acts as a window that can be shown a box of the back
// buffer alone: such a present reads back only the box into what is shown,
// and leaves the back buffer; after a whole one the back buffer is spoilt.
// With `copiesWhole` too, the whole window goes as such a copy as well (as
// the program's window does once it showed a frame).
struct CapturingView : GXEGLViewProtocol {
    explicit CapturingView(GXEGLViewProtocol* window) : inner(window)
    {
        setFrameSize(320, 240);
        setDesignResolutionSize(320, 240, kResolutionShowAll);
    }
    ~CapturingView() override { delete inner; }
    void end() override { inner->end(); }
    bool isOpenGLReady() override { return inner->isOpenGLReady(); }
    void swapBuffers() override
    {
        const GXSize size = getFrameSize();
        shown.assign(static_cast<std::size_t>(size.width * size.height * 4), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, GLsizei(size.width), GLsizei(size.height), GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        inner->swapBuffers();
    }
    bool presentsInPart(const GXRect& damage) const override
    {
        const GXSize size = getFrameSize();
        return partial && !shown.empty() &&
               (copiesWhole || damage.size.width * damage.size.height < size.width * size.height);
    }
    void presentFrame(const GXRect* damage) override
    {
        kept = false;
        if (!damage || !presentsInPart(*damage)) {
            swapBuffers();
            if (partial) {
                glClearColor(1, 0, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glClearColor(0, 0, 0, 1);
            }
            return;
        }
        const int width = int(getFrameSize().width), height = int(getFrameSize().height);
        const int left = std::max(0, int(std::floor(damage->getMinX())));
        const int bottom = std::max(0, int(std::floor(damage->getMinY())));
        const int right = std::min(width, int(std::ceil(damage->getMaxX())));
        const int top = std::min(height, int(std::ceil(damage->getMaxY())));
        std::vector<unsigned char> rows(std::size_t(std::max(0, right - left)) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        for (int y = bottom; y < top && right > left; ++y) {
            glReadPixels(left, y, right - left, 1, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            std::copy(rows.begin(), rows.end(), shown.begin() + (std::ptrdiff_t(y) * width + left) * 4);
        }
        kept = true;
        ++partialPresents;
        shownBox = GXRect(float(left), float(bottom), float(right - left), float(top - bottom));
    }
    bool presentKeptBackBuffer() const override { return kept; }
    GXEGLViewProtocol* inner;
    std::vector<unsigned char> shown;
    bool partial = false, kept = false, copiesWhole = false;
    unsigned int partialPresents = 0;
    GXRect shownBox;
};

// Keeps its children inside its rectangle with a scissor, as a scroll view does.
struct ClipNode : GXNode {
    void visit() override
    {
        pushScissorFittingMyBounds();
        GXNode::visit();
        GXDirector::sharedDirector()->getOpenGLView()->popScissorInPoints();
    }
};

// Lays its child out again as it is drawn, to the size it had (a label
// settling its size as it draws): the window's geometry moves while it draws.
struct SettlingNode : GXNode {
    void visit() override
    {
        if (child) {
            const GXSize size = child->getContentSize();
            child->setContentSize(GXSize(size.width + 1, size.height));
            child->setContentSize(size);
        }
        GXNode::visit();
    }
    GXNode* child = nullptr;
};

// Draws a texture straight, as a node of the program's own may.
struct TexturePainter : GXNode {
    void draw() override { texture->drawInRect(GXRect(0, 0, 16, 16)); }
    GXTexture2D* texture = nullptr;
};

GXTexture2D* makeTexture(int w, int h, const std::function<void(int, int, unsigned char*)>& texel)
{
    std::vector<unsigned char> data(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texel(x, y, &data[(static_cast<std::size_t>(y) * w + x) * 4]);
    auto* texture = new GXTexture2D();
    texture->initWithData(data.data(), kGXTexture2DPixelFormat_RGBA8888, w, h, GXSize(float(w), float(h)));
    texture->autorelease();
    return texture;
}

// Bytes that differ between two frames (all of the longer one's extra bytes).
std::size_t differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

struct Change {
    const char* name;
    std::function<void()> before, change;
    // Of the frame drawing the change: draws, and subtrees left out.
    unsigned int draws, skipped;
};

struct Projection {
    const char* name;
    gxDirectorProjection projection;
};

} // namespace

class DirectorDamageTest : public gxtest::EngineTest, public ::testing::WithParamInterface<Projection> {
protected:
    void SetUp() override
    {
        gxtest::textureXServer();
        EngineTest::SetUp();
        GXEGLViewProtocol* view = testsupport::openGLTestWindow("gx damage test", 320, 240);
        ASSERT_NE(view, nullptr) << "no GL window: " << gxtest::textureXServer().error();
        director = GXDirector::sharedDirector();
        window = new CapturingView(view); // which owns the window
        director->setOpenGLView(window);
        director->setProjection(GetParam().projection);
        scene = GXScene::create();
        scene->addChild(GXLayerColor::create(gxColor4B{30, 60, 90, 255}, 320, 240));
        // A cover and a row of tokens away from the glow.
        cover = GXSprite::createWithTexture(makeTexture(150, 100, [](int x, int y, unsigned char* p) {
            p[0] = GLubyte(x), p[1] = GLubyte(2 * y), p[2] = 120, p[3] = GLubyte(128 + x / 2);
        }));
        cover->setAnchorPoint(GXPoint());
        cover->setPosition(GXPoint(20, 40));
        scene->addChild(cover);
        auto* row = GXNode::create();
        for (int i = 0; i < 8; ++i) {
            auto* token = GXLayerColor::create(gxColor4B{GLubyte(30 * i), 200, 80, 180}, 20, 20);
            token->setPosition(GXPoint(float(20 + 35 * i), 200));
            row->addChild(token);
        }
        scene->addChild(row);
        // The glow half out of a clipped panel, under a button.
        auto* panel = new ClipNode();
        panel->autorelease();
        panel->setContentSize(GXSize(120, 100));
        panel->setPosition(GXPoint(190, 50));
        scene->addChild(panel);
        glow = GXSprite::createWithTexture(makeTexture(80, 40, [](int x, int y, unsigned char* p) {
            p[0] = 250, p[1] = 230, p[2] = GLubyte(3 * x), p[3] = GLubyte(std::min(255, 4 * (x + y)));
        }));
        glow->setPosition(GXPoint(100, 40)); // its right end lies outside the panel
        glow->setOpacity(120);
        panel->addChild(glow);
        auto* button = GXLayerColor::create(gxColor4B{140, 40, 20, 200}, 60, 24);
        button->setPosition(GXPoint(70, 28));
        panel->addChild(button);
        // Two pieces of a banner drawn by one batch, above the glow.
        GXTexture2D* banner = makeTexture(32, 32, [](int x, int y, unsigned char* p) {
            p[0] = GLubyte(8 * x), p[1] = 90, p[2] = GLubyte(8 * y), p[3] = GLubyte(100 + 4 * x);
        });
        auto* batch = GXSpriteBatchNode::createWithTexture(banner, 4);
        for (const GXPoint& at : {GXPoint(40, 75), GXPoint(95, 85)}) {
            auto* piece = GXSprite::createWithTexture(banner, GXRect(0, 0, 30, 20));
            piece->setPosition(at);
            batch->addChild(piece);
            pieces.push_back(piece);
        }
        panel->addChild(batch);
        director->runWithScene(scene);
    }

    void TearDown() override
    {
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }

    // One frame as the window shows it, with the draws it took.
    std::vector<unsigned char> frame(unsigned int* draws = nullptr)
    {
        const unsigned int before = g_uNumberOfDraws;
        director->mainLoop();
        if (draws)
            *draws = g_uNumberOfDraws - before;
        return window->shown;
    }

    // Each step put back and drawn whole shows what its frame showed, last first.
    void expectFullRedrawsShow(const std::vector<std::vector<unsigned char>>& shown,
                               const std::function<void(int)>& place)
    {
        for (int k = int(shown.size()) - 1; k >= 1; --k) {
            SCOPED_TRACE(k);
            place(k);
            director->setNeedsRedraw();
            EXPECT_EQ(differing(frame(), shown[k]), 0u) << "bytes that differ from a full redraw";
        }
    }

    // A focused control below the tokens, its ring a child of it, to be scaled about its centre as a pulse does.
    GXLayerColor* addFocusedControl()
    {
        auto* control = GXLayerColor::create(gxColor4B{60, 160, 220, 255}, 60, 20);
        control->ignoreAnchorPointForPosition(false);
        control->setAnchorPoint(GXPoint(0.5f, 0.5f));
        control->setPosition(GXPoint(250, 170));
        auto* ring = GXLayerColor::create(gxColor4B{250, 250, 250, 255}, 64, 24);
        ring->setPosition(GXPoint(-2, -2));
        control->addChild(ring, -1);
        scene->addChild(control);
        return control;
    }

    GXDirector* director = nullptr;
    CapturingView* window = nullptr;
    GXScene* scene = nullptr;
    GXSprite* cover = nullptr;
    GXSprite* glow = nullptr;
    std::vector<GXSprite*> pieces;
};

TEST_P(DirectorDamageTest, AColourOpacityOrVisibilityChangeRedrawsOnlyItsBoxWithTheSamePixelsAsAFullRedraw)
{
    // The batch may draw anywhere: it draws in every frame, the panel holding it is never left out.
    const std::vector<Change> changes = {
        {"opacity", nullptr, [&] { glow->setOpacity(230); }, 4, 2},
        {"colour", nullptr,
         [&] {
             glow->setColor(gxColor3B{90, 255, 40});
         },
         4, 2},
        {"hidden", nullptr, [&] { glow->setVisible(false); }, 3, 2},
        {"shown again", [&] { glow->setVisible(false); }, [&] { glow->setVisible(true); }, 4, 2},
        // The table and the batch; the cover, the tokens, the glow and the button are left out.
        {"a sprite of a batch", nullptr, [&] { pieces[0]->setOpacity(40); }, 2, 4},
    };
    unsigned int fullDraws = 0;
    frame();
    director->setNeedsRedraw();
    frame(&fullDraws);
    ASSERT_EQ(fullDraws, 13u) << "the table, the cover, 8 tokens, the glow, the button and the batch";
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            c.before();
            frame();
        }
        const std::vector<unsigned char> still = frame();
        const unsigned int limited = GXDamage::limitedFrames(), skipped = GXDamage::skippedSubtrees();
        c.change();
        unsigned int draws = 0;
        const std::vector<unsigned char> cut = frame(&draws);
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the change was drawn in full";
        EXPECT_EQ(draws, c.draws) << "drew what lies away from the change";
        EXPECT_EQ(GXDamage::skippedSubtrees(), skipped + c.skipped);
        EXPECT_NE(cut, still) << "the change did not show";
        director->setNeedsRedraw();
        const std::vector<unsigned char> full = frame();
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1);
        ASSERT_EQ(cut.size(), full.size());
        std::size_t different = 0;
        for (std::size_t i = 0; i < cut.size(); ++i)
            different += cut[i] != full[i];
        EXPECT_EQ(different, 0u) << "bytes that differ from a full redraw of the same scene";
        // Back as it was, settled by frames cut to the glow: a value set again
        // changes nothing, and a cut frame keeps the window's copy in use.
        glow->setVisible(true);
        glow->setColor(gxColor3B{255, 255, 255});
        pieces[0]->setOpacity(255);
        glow->setOpacity(121);
        frame();
        glow->setOpacity(120);
        frame();
    }
}

TEST_P(DirectorDamageTest, ASubtreeThatOnlyTouchesAChangedBoxIsLeftOutOfItsFrame)
{
    // A badge on the cover's right edge: in the flat projection the cover shares no pixel with it.
    auto* badge = GXLayerColor::create(gxColor4B{230, 40, 40, 255}, 15, 15);
    badge->setPosition(GXPoint(170, 40));
    scene->addChild(badge);
    frame();
    const std::vector<unsigned char> still = frame();
    const unsigned int limited = GXDamage::limitedFrames();
    badge->setOpacity(90);
    unsigned int draws = 0;
    const std::vector<unsigned char> cut = frame(&draws);
    EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the change was drawn in full";
    // Seen in perspective, the badge's box widened to whole pixels takes in a column of the cover.
    if (GetParam().projection == kGXDirectorProjection2D) {
        EXPECT_EQ(draws, 3u) << "the table, the badge and the batch, which may draw anywhere";
    }
    EXPECT_NE(cut, still) << "the change did not show";
    director->setNeedsRedraw();
    EXPECT_EQ(differing(frame(), cut), 0u) << "bytes that differ from a full redraw";
}

TEST_P(DirectorDamageTest, AMoveAResizeOrARequestedRedrawDrawsTheWholeWindow)
{
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        // Where it was and where it lands: most of the window.
        {"moved far", [&] { cover->setPosition(GXPoint(160, 130)); }},
        {"moved, and another subtree's content changed",
         [&] {
             glow->setPosition(GXPoint(60, 30));
             cover->setContentSize(GXSize(140, 90));
         }},
        {"resized window",
         [&] {
             window->setFrameSize(300, 220);
             glow->setOpacity(200);
         }},
        {"redraw asked",
         [&] {
             director->setNeedsRedraw();
             glow->setOpacity(90);
         }},
        {"many changed",
         [&] {
             glow->setOpacity(60);
             for (GXObject* o : *scene->getChildren())
                 if (auto* color = dynamic_cast<GXLayerColor*>(o))
                     color->setOpacity(250); // the table: more than half the window
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        frame();
        frame();
        const unsigned int limited = GXDamage::limitedFrames();
        change();
        unsigned int draws = 0;
        frame(&draws);
        EXPECT_EQ(GXDamage::limitedFrames(), limited) << "drawn as a cut frame";
        EXPECT_EQ(draws, 13u);
    }
}

TEST_P(DirectorDamageTest, AGlowAfterFramesInWhichThingsMovedIsRedrawnInItsBoxAgainOnceTheyStop)
{
    // A game's moves: something moves in every frame, no copy of a frame is of use.
    for (int i = 0; i < 6; ++i) {
        cover->setPosition(GXPoint(float(20 + 5 * i), 40));
        frame();
    }
    // Then a still screen whose glow fades: after a frame or two to learn the
    // glow's box, each fade step redraws only that box again.
    for (int i = 0; i < 3; ++i) {
        glow->setOpacity(GLubyte(100 + 20 * i));
        frame();
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const unsigned int limited = GXDamage::limitedFrames();
        glow->setOpacity(GLubyte(180 + 15 * i));
        unsigned int draws = 0;
        const std::vector<unsigned char> cut = frame(&draws);
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the fade was drawn in full";
        EXPECT_LT(draws, 13u);
        director->setNeedsRedraw();
        EXPECT_EQ(frame(), cut) << "not the pixels of a full redraw";
    }
}

// An event shows the whole window in the next frame, as a full redraw shows
// it, even where the window was painted over from outside: what a key or the
// pointer changed is drawn over the last frame where its box is known, a
// changed window (exposed, resized) is drawn whole.
TEST_P(DirectorDamageTest, AnEventIsDrawnOverTheLastFrameWhereItsChangeIsKnownAndAChangedWindowWhole)
{
    window->partial = true;
    unsigned int fullDraws = 0;
    frame();
    director->setNeedsRedraw();
    frame(&fullDraws);
    // A still screen whose glow's box is known.
    for (int i = 0; i < 3; ++i) {
        glow->setOpacity(GLubyte(100 + 20 * i));
        frame();
    }
    struct Case {
        const char* name;
        bool windowChanged;
        GLubyte opacity;
    };
    for (const Case& c : {Case{"a key that changes the glow", false, 200}, Case{"the window exposed", true, 220},
                          Case{"another key", false, 240}}) {
        SCOPED_TRACE(c.name);
        const unsigned int limited = GXDamage::limitedFrames();
        const unsigned int inputs = director->inputCount();
        std::fill(window->shown.begin(), window->shown.end(), 0x55);
        director->noteInput();
        if (c.windowChanged)
            director->setNeedsRedraw();
        glow->setOpacity(c.opacity);
        ASSERT_TRUE(director->frameWanted());
        unsigned int draws = 0;
        const std::vector<unsigned char> shown = frame(&draws);
        EXPECT_EQ(director->inputCount(), inputs + 1);
        if (c.windowChanged) {
            EXPECT_EQ(GXDamage::limitedFrames(), limited) << "a changed window was drawn as a cut frame";
            EXPECT_EQ(draws, fullDraws);
        } else {
            EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the key's change was drawn in full";
            EXPECT_LT(draws, fullDraws);
        }
        EXPECT_FALSE(director->frameWanted()) << "the event asks for one frame";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), shown), 0u) << "bytes that differ from a full redraw";
    }
}

TEST_P(DirectorDamageTest, AControlPulsingWithItsRingRedrawsOnlyWhereItWasAndIsStepAfterStepAsAFullRedrawShowsIt)
{
    window->partial = true;
    GXLayerColor* control = addFocusedControl();
    // A token of the row, away from the control.
    GXNode* token = static_cast<GXNode*>(
        static_cast<GXNode*>(scene->getChildren()->objectAtIndex(2))->getChildren()->objectAtIndex(3));
    frame();
    frame();
    unsigned int fullDraws = 0;
    director->setNeedsRedraw();
    frame(&fullDraws);
    // Up and down again, as a pulse goes; each step moves the ring's edges by a pixel or more.
    const float scales[] = {1.0f, 1.05f, 1.1f, 1.05f, 1.0f, 1.05f, 1.1f};
    const auto pulse = [&](int k) { control->setScale(scales[k]); };
    struct Step {
        const char* name;
        std::function<void()> alsoChange;
    };
    // Later steps follow cut frames only: what those left out still counts as where it was.
    const std::vector<Step> steps = {
        {"a step", nullptr},
        {"another", nullptr},
        {"while the glow fades", [&] { glow->setOpacity(200); }},
        {"while a token hides", [&] { token->setVisible(false); }},
        {"another after it", nullptr},
        // Hidden through steps that moved the control, it shows where it was.
        {"while the token shows again", [&] { token->setVisible(true); }},
    };
    std::vector<std::vector<unsigned char>> shown{frame()};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].name);
        const unsigned int limited = GXDamage::limitedFrames(), skipped = GXDamage::skippedSubtrees();
        const unsigned int partial = window->partialPresents;
        pulse(int(k) + 1);
        if (steps[k].alsoChange)
            steps[k].alsoChange();
        unsigned int draws = 0;
        shown.push_back(frame(&draws));
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the pulse was drawn in full";
        EXPECT_GT(GXDamage::skippedSubtrees(), skipped) << "nothing away from the pulse was left out";
        EXPECT_LT(draws, fullDraws);
        EXPECT_EQ(window->partialPresents, partial + 1) << "the whole window was shown";
        if (!steps[k].alsoChange) {
            EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 80.0f * 40.0f)
                << "shown beyond the control and its ring";
        }
        EXPECT_NE(shown[k + 1], shown[k]) << "the step did not show";
    }
    window->partial = false;
    expectFullRedrawsShow(shown, [&](int k) {
        pulse(k);
        glow->setOpacity(k >= 3 ? 200 : 120);
        token->setVisible(k < 4 || k > 5);
    });
}

// Glows beside a focused control that pulses, as on the main screen: one
// that was never drawn, shown as the control pulses, has no box, so that frame
// is drawn in full; the glows hidden through it keep theirs, and each shown
// again afterwards is redrawn only in its box, as a full redraw shows it.
TEST_P(DirectorDamageTest, AGlowShownBesideAPulsingControlAfterAFrameDrawnInFullIsRedrawnOnlyInItsBox)
{
    window->partial = true;
    GXLayerColor* control = addFocusedControl();
    const auto addGlow = [&](float x, float y) {
        auto* glow = GXLayerColor::create(gxColor4B{250, 220, 90, 160}, 16, 16);
        glow->setPosition(GXPoint(x, y));
        scene->addChild(glow);
        return glow;
    };
    GXLayerColor* left = addGlow(196, 162);
    GXLayerColor* right = addGlow(288, 162);
    GXLayerColor* never = addGlow(242, 134);
    never->setVisible(false);
    frame();
    frame();
    struct Step {
        const char* name;
        float scale;
        bool left, right, never;
        bool cut;
    };
    const std::vector<Step> steps = {
        {"both glows hidden", 1.0f, false, false, false, true},
        {"a pulse step", 1.05f, false, false, false, true},
        {"a glow never drawn shown as the control pulses", 1.1f, false, false, true, false},
        {"a glow hidden through that frame shown again", 1.05f, true, false, false, true},
        {"the other one", 1.0f, false, true, false, true},
    };
    const auto place = [&](const Step& step) {
        control->setScale(step.scale);
        left->setVisible(step.left);
        right->setVisible(step.right);
        never->setVisible(step.never);
    };
    std::vector<std::vector<unsigned char>> shown{frame()};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const unsigned int limited = GXDamage::limitedFrames();
        place(step);
        shown.push_back(frame());
        EXPECT_EQ(GXDamage::limitedFrames(), limited + (step.cut ? 1 : 0)) << "how the frame was drawn";
    }
    window->partial = false;
    expectFullRedrawsShow(shown, [&](int k) { place(steps[std::size_t(k) - 1]); });
}

// A screen's entrance holds the full frame rate while only a banner slides in
// from the window's edge: after a frame or two that keep a copy of the window,
// each step redraws only where the banner was and is, as a full redraw shows it.
TEST_P(DirectorDamageTest, ABannerSlidingInWhileTheSceneRunsAtTheFullRateRedrawsOnlyWhereItWasAndIs)
{
    window->partial = true;
    auto* banner = GXLayerColor::create(gxColor4B{220, 190, 90, 255}, 60, 24);
    banner->setPosition(GXPoint(-60, 8));
    scene->addChild(banner);
    scene->lockFullSpeedFPS();
    ASSERT_EQ(scene->fullSpeedLockCount(), 1) << "the scene runs at its own rate";
    const auto slide = [&](int k) { banner->setPosition(GXPoint(float(-60 + 8 * k), 8)); };
    unsigned int fullDraws = 0;
    frame(&fullDraws);
    slide(1);
    frame();
    slide(2);
    std::vector<std::vector<unsigned char>> shown{frame()};
    for (int k = 3; k < 9; ++k) {
        SCOPED_TRACE(k);
        const unsigned int limited = GXDamage::limitedFrames(), partial = window->partialPresents;
        slide(k);
        unsigned int draws = 0;
        shown.push_back(frame(&draws));
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the step was drawn in full";
        EXPECT_LT(draws, fullDraws);
        EXPECT_EQ(window->partialPresents, partial + 1) << "the whole window was shown";
        EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 80.0f * 40.0f)
            << "shown beyond where the banner was and is";
        EXPECT_NE(shown.back(), shown[shown.size() - 2]) << "the step did not show";
    }
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    window->partial = false;
    expectFullRedrawsShow(shown, [&](int k) { slide(k + 2); });
    scene->unlockFullSpeedFPS();
}

// Inside a panel that holds its children to its rectangle with a scissor (a
// list), a row pulsing at the panel's top edge, a row sliding out past its
// bottom edge and a glow half out of it fading are each redrawn only where
// they show in the panel, as a full redraw shows them.
TEST_P(DirectorDamageTest, WhatChangesInAPanelThatClipsItIsRedrawnOnlyWhereItShowsThroughThePanel)
{
    window->partial = true;
    // The fixture's panel, in window pixels.
    const GXRect panelBox(190, 50, 120, 100);
    GXNode* panel = static_cast<GXNode*>(scene->getChildren()->objectAtIndex(3));
    ASSERT_EQ(panel->getPosition().x, panelBox.getMinX());
    const auto row = [&](float y) {
        auto* r = GXLayerColor::create(gxColor4B{200, 120, 60, 255}, 100, 20);
        r->ignoreAnchorPointForPosition(false);
        r->setAnchorPoint(GXPoint(0.5f, 0.5f));
        r->setPosition(GXPoint(60, y));
        panel->addChild(r);
        return r;
    };
    struct Case {
        const char* name;
        std::function<void(int)> step;
    };
    GXLayerColor* pulsing = nullptr;
    GXLayerColor* sliding = nullptr;
    const std::vector<Case> cases = {
        {"a row pulsing at the top edge",
         [&](int k) {
             if (!pulsing)
                 pulsing = row(96);
             AmbientChanges ambient;
             pulsing->setScale(1.0f + 0.05f * float(k % 3));
         }},
        {"a row sliding out past the bottom edge",
         [&](int k) {
             if (!sliding)
                 sliding = row(20);
             sliding->setPosition(GXPoint(60, 20 - 3 * float(k)));
         }},
        {"the glow half out of the panel fading", [&](int k) { glow->setOpacity(GLubyte(120 + 20 * k)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step(0);
        frame();
        c.step(1);
        frame();
        std::vector<std::vector<unsigned char>> shown{frame()};
        for (int k = 2; k < 7; ++k) {
            SCOPED_TRACE(k);
            const unsigned int limited = GXDamage::limitedFrames(), partial = window->partialPresents;
            c.step(k);
            shown.push_back(frame());
            EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the step was drawn in full";
            ASSERT_EQ(window->partialPresents, partial + 1) << "the whole window was shown";
            const GXRect& box = window->shownBox;
            EXPECT_TRUE(box.getMinX() >= panelBox.getMinX() && box.getMaxX() <= panelBox.getMaxX() &&
                        box.getMinY() >= panelBox.getMinY() && box.getMaxY() <= panelBox.getMaxY())
                << "shown outside the panel: " << box.getMinX() << "," << box.getMinY() << " "
                << box.size.width << "x" << box.size.height;
        }
        window->partial = false;
        expectFullRedrawsShow(shown, [&](int k) { c.step(k + 1); });
        window->partial = true;
        c.step(1);
        frame();
        frame();
    }
}

// A control that takes the focus on a screen a transition brought in (the
// scene keeps the camera the transition restored), or after frames in which
// things changed and no copy of a frame was of use: once a step or two showed
// where it draws, each pulse step redraws only its box again (the first
// step comes in the frame right after), as a full redraw shows it. A
// camera that looks elsewhere draws every step in full.
TEST_P(DirectorDamageTest, AControlPulsingAfterATransitionOrABusySpellRedrawsOnlyItsBoxOnceItsBoxIsKnown)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"a screen a transition brought in", [&] { scene->getCamera()->restore(); }, true},
        {"after frames in which a token grew",
         [&] {
             GXNode* token = static_cast<GXNode*>(
                 static_cast<GXNode*>(scene->getChildren()->objectAtIndex(2))->getChildren()->objectAtIndex(3));
             for (int i = 0; i < 6; ++i) {
                 token->setContentSize(GXSize(float(20 + 2 * i), 20));
                 frame();
             }
         },
         true},
        {"a camera looking elsewhere", [&] { scene->getCamera()->setEyeXYZ(0, 0, 2); }, false},
    };
    const float scales[] = {1.0f, 1.05f, 1.1f, 1.05f, 1.0f, 1.05f, 1.1f};
    GXLayerColor* control = nullptr;
    const auto pulse = [&](int k) { control->setScale(scales[k]); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh window and scene.
        if (&c != &cases.front()) {
            TearDown();
            SetUp();
        }
        control = addFocusedControl();
        frame();
        c.before();
        // The steps that learn where the control draws, the first right after what came before.
        pulse(1);
        frame();
        pulse(2);
        std::vector<std::vector<unsigned char>> shown{frame()};
        for (int k = 3; k < int(std::size(scales)); ++k) {
            SCOPED_TRACE(k);
            const unsigned int limited = GXDamage::limitedFrames();
            pulse(k);
            shown.push_back(frame());
            EXPECT_EQ(GXDamage::limitedFrames(), limited + (c.cut ? 1 : 0)) << "how the pulse was drawn";
        }
        expectFullRedrawsShow(shown, [&](int k) { pulse(k + 2); });
    }
}

// A decoration pulses under an animation layer that lies still. Where the
// layer covers most of the window (a box over the dimmed game), each step
// redraws only the decoration's box, over the back buffer the last present
// of part of the window left whole; a move the game makes is not cut so.
// Under coins alone the window kept under the layer is repaired as before.
TEST_P(DirectorDamageTest, ADecorationPulsingUnderALayerCoveringTheWindowRedrawsOnlyItsBoxAsAFullRedrawShowsIt)
{
    window->partial = true;
    GXLayerColor* control = addFocusedControl();
    const float scales[] = {1.0f, 1.05f, 1.1f, 1.05f, 1.0f};
    const auto pulse = [&](int k) {
        AmbientChanges decoration;
        control->setScale(scales[k]);
    };
    struct Case {
        const char* name;
        bool dimmed;
    };
    for (const Case& c : {Case{"a box over the dimmed game", true}, Case{"coins alone over the game", false}}) {
        SCOPED_TRACE(c.name);
        auto* flying = GXNode::create();
        flying->setAnimationLayer(true);
        if (c.dimmed)
            flying->addChild(GXLayerColor::create(gxColor4B{0, 0, 0, 120}, 300, 220)); // most of the window
        auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 24, 24);
        coin->setPosition(GXPoint(30, 110));
        flying->addChild(coin);
        scene->addChild(flying);
        frame();
        frame();
        unsigned int fullDraws = 0;
        director->setNeedsRedraw();
        frame(&fullDraws);
        ASSERT_EQ(GXDamage::layerKept(), flying);
        std::vector<std::vector<unsigned char>> shown{frame()};
        for (int k = 1; k < int(std::size(scales)); ++k) {
            SCOPED_TRACE(k);
            const unsigned int limited = GXDamage::limitedFrames(), partial = window->partialPresents;
            pulse(k);
            unsigned int draws = 0;
            shown.push_back(frame(&draws));
            const bool cut = c.dimmed;
            EXPECT_EQ(GXDamage::limitedFrames(), limited + (cut ? 1 : 0)) << "how the pulse was drawn";
            if (cut) {
                EXPECT_LT(draws, fullDraws);
                EXPECT_EQ(window->partialPresents, partial + 1);
                EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 80.0f * 40.0f)
                    << "shown beyond the control and its ring";
            }
            EXPECT_NE(shown.back(), shown[std::size_t(k - 1)]) << "the step did not show";
        }
        if (c.dimmed) {
            // The same move made by the game, not a decoration.
            const unsigned int limited = GXDamage::limitedFrames();
            control->setScale(1.1f);
            coin->setPosition(GXPoint(40, 100));
            const std::vector<unsigned char> moved = frame();
            EXPECT_EQ(GXDamage::limitedFrames(), limited);
            director->setNeedsRedraw();
            EXPECT_EQ(differing(frame(), moved), 0u) << "bytes that differ from a full redraw";
            coin->setPosition(GXPoint(30, 110));
        }
        window->partial = false;
        expectFullRedrawsShow(shown, pulse);
        window->partial = true;
        flying->removeFromParentAndCleanup(true);
        pulse(0);
        frame();
    }
}

TEST_P(DirectorDamageTest, WhileOnlyAnAnimationLayerChangesTheWindowUnderItIsPutBackWithTheSamePixelsAsAFullRedraw)
{
    // Coins flying over the scene, drawn last.
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    std::vector<GXLayerColor*> coins;
    auto addCoin = [&](int i) {
        auto* coin = GXLayerColor::create(gxColor4B{240, GLubyte(160 + 20 * i), 40, 200}, 24, 24);
        coin->setPosition(GXPoint(float(30 + 70 * i), 110));
        flying->addChild(coin);
        coins.push_back(coin);
    };
    for (int i = 0; i < 3; ++i)
        addCoin(i);
    scene->addChild(flying);
    auto fly = [&](float step) {
        for (GXLayerColor* coin : coins)
            coin->setPosition(coin->getPosition() + GXPoint(6 * step, -4 * step));
    };
    auto sameAsFullRedraw = [&](const std::vector<unsigned char>& drawn) {
        director->setNeedsRedraw();
        const std::vector<unsigned char> full = frame();
        ASSERT_EQ(drawn.size(), full.size());
        std::size_t different = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            different += drawn[i] != full[i];
        EXPECT_EQ(different, 0u) << "bytes that differ from a full redraw of the same scene";
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool overKeptWindow;
        // Whether the scene away from the change is left out: not after something under the coins moved.
        bool stillSceneLeftOut = true;
    };
    // The glow lies in the clipped panel under the coins; the banner's pieces are drawn by a batch.
    const std::vector<Case> cases = {
        {"coins moved", [&] { fly(1); }, true},
        {"a coin added, another faded",
         [&] {
             addCoin(3);
             coins[0]->setOpacity(90);
         },
         true},
        {"coins moved while the glow under them fades",
         [&] {
             fly(1);
             glow->setOpacity(220);
         },
         true},
        {"coins moved while a piece of the batch under them fades and the glow hides",
         [&] {
             fly(1);
             pieces[1]->setOpacity(60);
             glow->setVisible(false);
         },
         true},
        {"coins moved and the glow moved",
         [&] {
             fly(1);
             glow->setPosition(GXPoint(60, 30));
         },
         true, false},
        {"a coin taken away", [&] { coins.back()->removeFromParentAndCleanup(true), coins.pop_back(); }, true},
        {"coins moved and the cover's texture filled again",
         [&] {
             fly(1);
             std::vector<unsigned char> texels(150 * 100 * 4, 200);
             cover->getTexture()->initWithData(texels.data(), kGXTexture2DPixelFormat_RGBA8888, 150, 100,
                                               GXSize(150, 100));
         },
         false},
    };
    frame();
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After a frame where only the coins moved the window under them is kept.
        fly(1);
        frame();
        fly(1);
        const std::vector<unsigned char> before = frame();
        const unsigned int over = GXDamage::framesOverPicture();
        c.change();
        unsigned int draws = 0;
        const std::vector<unsigned char> drawn = frame(&draws);
        EXPECT_EQ(GXDamage::framesOverPicture(), over + (c.overKeptWindow ? 1 : 0)) << "how the frame was drawn";
        if (c.overKeptWindow && c.stillSceneLeftOut) {
            EXPECT_LT(draws, 13u) << "drew the still scene under the coins";
        }
        EXPECT_NE(drawn, before) << "the change did not show";
        // The next frame shows the window kept as the change left it; after a
        // change no repair follows, it takes the window anew, once.
        fly(1);
        const std::vector<unsigned char> next = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + (c.overKeptWindow ? 2 : 0));
        sameAsFullRedraw(next);
        fly(-1);
        sameAsFullRedraw(drawn);
        glow->setVisible(true);
        glow->setOpacity(120);
        glow->setPosition(GXPoint(100, 40));
        pieces[1]->setOpacity(255);
        frame();
    }
    // Only the coins move: every frame but the one after a full one is drawn over the kept window.
    const unsigned int over = GXDamage::framesOverPicture();
    unsigned int draws = 0;
    for (int i = 0; i < 4; ++i) {
        fly(1);
        frame(&draws);
    }
    EXPECT_GE(GXDamage::framesOverPicture(), over + 3);
    EXPECT_EQ(draws, unsigned(coins.size())) << "draws of a frame over the kept window: the coins alone";
    // The layer taken away and gone: the scene is drawn in full again.
    flying->removeFromParentAndCleanup(true);
    frame(&draws);
    EXPECT_EQ(draws, 13u);
    EXPECT_EQ(GXDamage::layerKept(), nullptr) << "the director still points at a layer that has gone";
}

TEST_P(DirectorDamageTest, CoinsFlyingOverTheKeptWindowArePutBackAndShownOnlyWhereTheyWereAndAre)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setContentSize(GXSize(320, 240)); // as large as the window, drawing nothing itself
    flying->setAnimationLayer(true);
    std::vector<GXLayerColor*> coins;
    for (int i = 0; i < 3; ++i) {
        coins.push_back(GXLayerColor::create(gxColor4B{240, GLubyte(160 + 20 * i), 40, 200}, 24, 24));
        flying->addChild(coins.back());
    }
    // And one drawn by a batch, which notes no box of its own.
    GXTexture2D* texture = makeTexture(8, 8, [](int x, int y, unsigned char* p) {
        p[0] = GLubyte(30 * x), p[1] = GLubyte(30 * y), p[2] = 200, p[3] = 255;
    });
    auto* batch = GXSpriteBatchNode::createWithTexture(texture, 2);
    auto* batchCoin = GXSprite::createWithTexture(texture);
    batch->addChild(batchCoin);
    flying->addChild(batch);
    // And one drawn straight from its texture.
    auto* painted = new TexturePainter();
    painted->autorelease();
    painted->texture = texture;
    painted->setContentSize(GXSize(16, 16));
    flying->addChild(painted);
    scene->addChild(flying);
    // Step k of the flight: a coin fades on the way, and later the glow under them.
    auto place = [&](int k) {
        for (int i = 0; i < 3; ++i)
            coins[i]->setPosition(GXPoint(float(30 + 40 * i + 6 * k), float(150 - 5 * k)));
        batchCoin->setPosition(GXPoint(float(60 + 5 * k), float(120 - 4 * k)));
        painted->setPosition(GXPoint(float(140 - 4 * k), float(100 + 3 * k)));
        // Set only when they change: setting a colour redraws it.
        if (coins[0]->getOpacity() != (k >= 3 ? 90 : 200))
            coins[0]->setOpacity(k >= 3 ? 90 : 200);
        if (glow->getOpacity() != (k >= 5 ? 220 : 120))
            glow->setOpacity(k >= 5 ? 220 : 120);
    };
    place(0);
    frame();
    frame();
    constexpr int kSteps = 8;
    std::vector<std::vector<unsigned char>> shown(kSteps + 1);
    const unsigned int over = GXDamage::framesOverPicture(), inPart = GXDamage::framesPutBackInPart(),
                       presents = window->partialPresents;
    float largest = 0;
    for (int k = 1; k <= kSteps; ++k) {
        place(k);
        shown[k] = frame();
        // Before the glow changes, what changed lies on the coins' way alone.
        if (k < 5)
            largest = std::max(largest, window->shownBox.size.width * window->shownBox.size.height);
    }
    EXPECT_EQ(GXDamage::framesOverPicture(), over + kSteps) << "frames drawn over the kept window";
    EXPECT_EQ(window->partialPresents, presents + kSteps) << "frames shown as a box";
    // The first after the whole present puts back all of the copy: the back buffer was lost.
    EXPECT_EQ(GXDamage::framesPutBackInPart(), inPart + kSteps - 1) << "frames that put back part of the copy";
    EXPECT_LT(largest, 320.0f * 240 / 6) << "a box shown holds more than the coins' way";
    // Each frame shown is what a full redraw of its step shows.
    expectFullRedrawsShow(shown, place);

    // What lies over the kept window covers much of it: still shown as its
    // box, which costs less than all of the window; over all of it, or what
    // may draw anywhere, is shown whole.
    struct Wide {
        const char* name;
        std::function<void()> change;
        bool inPart;
    };
    const std::vector<Wide> wide = {
        {"a coin grown over half the window", [&] { coins[1]->setScale(9); }, true},
        {"a coin grown over all of the window", [&] { coins[1]->setScale(40); }, false},
        {"a trail drawn as lines",
         [&] {
             coins[1]->setScale(1);
             auto* trail = GXDrawNode::create();
             trail->drawSegment(GXPoint(40, 60), GXPoint(150, 90), 3, gxColor4F{1, 1, 1, 1});
             flying->addChild(trail);
         },
         false},
    };
    for (const auto& [name, change, inPart] : wide) {
        SCOPED_TRACE(name);
        place(1);
        frame();
        place(2);
        frame();
        const unsigned int before = window->partialPresents, overBefore = GXDamage::framesOverPicture();
        change();
        place(3);
        const std::vector<unsigned char> drawn = frame();
        place(4);
        const std::vector<unsigned char> next = frame();
        EXPECT_GT(GXDamage::framesOverPicture(), overBefore) << "not drawn over the kept window";
        EXPECT_EQ(window->partialPresents, before + (inPart ? 2 : 0)) << "how the frames were shown";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), next), 0u) << "bytes that differ from a full redraw";
        place(3);
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), drawn), 0u) << "bytes that differ from a full redraw";
    }
}

TEST_P(DirectorDamageTest, AGlowPulsingOverTheWholeBackBufferCopiesNothingAndTheCanvasTakesItsBoxBeforeItIsShown)
{
    window->partial = window->copiesWhole = true;
    director->setNeedsRedraw();
    frame();
    director->setNeedsRedraw();
    frame();
    ASSERT_TRUE(window->presentKeptBackBuffer()) << "the whole frame was not presented as a copy";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const unsigned int limited = GXDamage::limitedFrames();
        const unsigned long long copied = GXFrameCanvas::copiedPixels();
        {
            AmbientChanges ambient;
            glow->setOpacity(GLubyte(140 + 25 * i));
        }
        frame();
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the step was drawn in full";
        EXPECT_EQ(GXFrameCanvas::copiedPixels(), copied) << "pixels copied for a step of the glow";
    }
    // A change that is no decoration, presented whole: the canvas goes onto
    // the window around its box, and shows the glow's last step.
    window->copiesWhole = false;
    window->partial = false;
    const unsigned int limited = GXDamage::limitedFrames();
    pieces[0]->setOpacity(90);
    const std::vector<unsigned char> cut = frame();
    EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the change was drawn in full";
    director->setNeedsRedraw();
    EXPECT_EQ(differing(frame(), cut), 0u) << "bytes that differ from a full redraw";
}

TEST_P(DirectorDamageTest, AGlowPulsingUnderAnEmptyAnimationLayerCopiesOnlyItsBoxOfTheWindowEachFrame)
{
    // A game screen waiting for the player: its animation layer shows
    // nothing, a glow under it pulses.
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setContentSize(GXSize(320, 240));
    flying->setAnimationLayer(true);
    scene->addChild(flying);
    for (int i = 0; i < 4; ++i) {
        glow->setOpacity(GLubyte(100 + 10 * i));
        frame();
    }
    const unsigned long long window = 320 * 240;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const unsigned int over = GXDamage::framesOverPicture();
        const unsigned long long copied = GXFrameCanvas::copiedPixels();
        glow->setOpacity(GLubyte(150 + 20 * i));
        const std::vector<unsigned char> drawn = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + 1) << "not drawn over the kept window";
        EXPECT_LT(GXFrameCanvas::copiedPixels() - copied, window / 4) << "pixels copied for one step of the glow";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), drawn), 0u) << "bytes that differ from a full redraw";
        // The full redraw takes the window anew: the next step's frame starts from it.
        glow->setOpacity(GLubyte(140 + 20 * i));
        frame();
    }
}

TEST_P(DirectorDamageTest, WhatMovesUnderFlyingCoinsIsRepairedWhereItWasAndLandsAndShownInPartAsAFullRedrawShowsIt)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 24, 24);
    flying->addChild(coin);
    // A dock under the coins: a panel with a token and a hand of two, as the game screen's docks.
    auto* dock = GXNode::create();
    dock->setContentSize(GXSize(70, 40));
    dock->addChild(GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 70, 40));
    auto* token = GXLayerColor::create(gxColor4B{20, 90, 160, 255}, 16, 16);
    token->setPosition(GXPoint(6, 6));
    dock->addChild(token);
    auto* hand = GXSprite::createWithTexture(makeTexture(20, 12, [](int x, int y, unsigned char* p) {
        p[0] = GLubyte(10 * x), p[1] = GLubyte(20 * y), p[2] = 60, p[3] = 200;
    }));
    hand->setPosition(GXPoint(45, 20));
    dock->addChild(hand);
    auto* badge = GXLayerColor::create(gxColor4B{230, 40, 40, 255}, 10, 10);
    badge->setPosition(GXPoint(55, 28));
    dock->addChild(badge);
    // And a ring drawn as shapes, which draw outside any content rectangle.
    auto* ring = GXDrawNode::create();
    ring->drawDot(GXPoint(12, 30), 6, gxColor4F{0.9f, 0.8f, 0.1f, 1});
    dock->addChild(ring);
    scene->addChild(dock);
    scene->addChild(flying);
    struct Case {
        const char* name;
        std::function<void(int)> step;
        // Whether the steps are drawn over the kept window and shown in part.
        bool inPart;
    };
    const std::vector<Case> cases = {
        {"a dock slides", [&](int k) { dock->setPosition(GXPoint(float(40 + 7 * k), 150)); }, true},
        {"a dock slides in from outside the window", [&](int k) { dock->setPosition(GXPoint(float(-60 + 9 * k), 10)); },
         true},
        {"a dock slides as its token is recoloured and its hand reshaped",
         [&](int k) {
             dock->setPosition(GXPoint(float(200 - 6 * k), 120));
             token->setColor(gxColor3B{GLubyte(20 * k), 90, 160});
             hand->setTextureRect(GXRect(0, 0, float(12 + k), 12));
         },
         true},
        {"a dock slides and shows again the badge it hid before",
         [&](int k) {
             dock->setPosition(GXPoint(float(30 + 8 * k), 60));
             badge->setVisible(k >= 3);
         },
         true},
        {"a dock flashes its hidden badge on and off between two frames",
         [&](int k) {
             dock->setPosition(GXPoint(float(30 + 8 * k), 60));
             badge->setVisible(false);
             if (k == 3) {
                 badge->setVisible(true);
                 badge->setVisible(false);
             }
         },
         true},
        {"a dock grows from nothing",
         [&](int k) {
             dock->setPosition(GXPoint(150, 80));
             dock->setScale(0.2f * float(k));
         },
         true},
        {"a dock turns and grows",
         [&](int k) {
             dock->setPosition(GXPoint(120, 100));
             dock->setRotation(float(6 * k));
             dock->setScale(1 + 0.05f * float(k));
         },
         true},
        {"a coin turns over as it flies",
         [&](int k) {
             coin->getCamera()->setEyeXYZ(std::sin(0.3f * float(k)), 0,
                                          GXCamera::getZEye() * std::cos(0.3f * float(k)));
         },
         true},
        {"a token grows out of its dock", [&](int k) { token->setContentSize(GXSize(16, float(16 + 12 * k))); }, true},
        // Shapes lie anywhere: known only once drawn, the frame is drawn over
        // the kept window again with where they drew.
        {"a ring is drawn again further out of its dock",
         [&](int k) {
             ring->clear();
             ring->drawDot(GXPoint(float(12 + 25 * k), 30), 6, gxColor4F{0.9f, 0.8f, 0.1f, 1});
         },
         true},
    };
    constexpr int kSteps = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coin->setPosition(GXPoint(10, 10));
        c.step(0);
        frame();
        coin->setPosition(GXPoint(16, 14));
        frame();
        std::vector<std::vector<unsigned char>> shown(kSteps + 1);
        const unsigned int over = GXDamage::framesOverPicture(), presents = window->partialPresents;
        for (int k = 1; k <= kSteps; ++k) {
            coin->setPosition(GXPoint(float(16 + 5 * k), float(14 + 3 * k)));
            c.step(k);
            shown[k] = frame();
        }
        EXPECT_EQ(GXDamage::framesOverPicture(), over + (c.inPart ? kSteps : 0)) << "frames drawn over the kept window";
        EXPECT_EQ(window->partialPresents, presents + (c.inPart ? kSteps : 0)) << "frames shown as a box";
        expectFullRedrawsShow(shown, [&](int k) {
            coin->setPosition(GXPoint(float(16 + 5 * k), float(14 + 3 * k)));
            c.step(k);
        });
        dock->setRotation(0);
        dock->setScale(1);
        token->setContentSize(GXSize(16, 16));
        ring->clear();
        ring->drawDot(GXPoint(12, 30), 6, gxColor4F{0.9f, 0.8f, 0.1f, 1});
        coin->getCamera()->restore();
        badge->setVisible(true);
    }
}

TEST_P(DirectorDamageTest, ATokenAddedTakenAwayOrRestackedUnderFlyingCoinsIsRepairedOnlyWhereItLies)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
    flying->addChild(coin);
    // A board's tokens spread over the window, in a group of no size of its own, as on the game's map.
    auto* board = GXNode::create();
    std::vector<GXLayerColor*> tokens;
    auto token = [](int i) {
        auto* t = GXLayerColor::create(gxColor4B{GLubyte(40 * i), 90, GLubyte(200 - 20 * i), 220}, 14, 14);
        t->setPosition(GXPoint(float(10 + 38 * i), float(20 + 25 * (i % 4) + 20 * (i / 4))));
        return t;
    };
    for (int i = 0; i < 8; ++i) {
        tokens.push_back(token(i));
        board->addChild(tokens.back(), i);
    }
    tokens[0]->setPosition(GXPoint(4, 4));
    tokens[7]->setPosition(GXPoint(300, 220));
    // Two that overlap: restacking one changes only where they meet.
    tokens[4]->setPosition(GXPoint(150, 120));
    tokens[5]->setPosition(GXPoint(158, 126));
    scene->addChild(board);
    // Where a lifted token goes, over the board.
    auto* hand = GXNode::create();
    scene->addChild(hand);
    scene->addChild(flying);
    GXLayerColor* added = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
        // Whether the frame is drawn over the kept window.
        bool over;
    };
    const std::vector<Case> cases = {
        {"a token added",
         [&] {
             added = token(3);
             added->setPosition(GXPoint(110, 160));
             board->addChild(added, 3);
         },
         true},
        {"a token taken away", [&] { board->removeChild(tokens[2], true); }, true},
        {"a token restacked over the one it overlaps", [&] { board->reorderChild(tokens[4], 9); }, true},
        {"a token added and another taken away",
         [&] {
             board->removeChild(added, true);
             GXLayerColor* other = token(6);
             other->setPosition(GXPoint(120, 175));
             board->addChild(other, 6);
         },
         true},
        // Its marker is a shape, which lies off any content rectangle: where
        // the group draws is known once drawn, missed by the repair, and the
        // frame is drawn over the kept window again with it.
        {"a group of tokens added with a marker drawn away from it",
         [&] {
             auto* group = GXNode::create();
             group->setContentSize(GXSize(12, 12));
             group->setPosition(GXPoint(200, 100));
             auto* marker = GXDrawNode::create();
             marker->drawDot(GXPoint(-20, 30), 7, gxColor4F{0.9f, 0.3f, 0.1f, 1});
             group->addChild(marker);
             board->addChild(group, 2);
         },
         true},
        // Never drawn on the board: taking it away leaves nothing there.
        {"a token made on the board and lifted into the hand before a frame",
         [&] {
             GXLayerColor* made = token(5);
             made->setPosition(GXPoint(60, 90));
             board->addChild(made, 5);
             made->retain();
             board->removeChild(made, false);
             hand->addChild(made);
             made->release();
         },
         true},
        // Repairing most of the window costs a whole frame: one is drawn.
        {"the table under everything recoloured",
         [&] {
             for (GXObject* o : *scene->getChildren())
                 if (auto* table = dynamic_cast<GXLayerColor*>(o))
                     table->setColor(gxColor3B{40, 70, 100});
         },
         false},
    };
    auto fly = [&](int k) { coin->setPosition(GXPoint(float(60 + 3 * k), float(150 + 2 * k))); };
    int k = 0;
    fly(k);
    frame();
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fly(++k);
        frame();
        fly(++k);
        frame();
        const unsigned int over = GXDamage::framesOverPicture(), presents = window->partialPresents;
        c.change();
        fly(++k);
        const std::vector<unsigned char> drawn = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + (c.over ? 1 : 0)) << "how the frame was drawn";
        if (c.over) {
            EXPECT_EQ(window->partialPresents, presents + 1) << "not shown as a box";
            // The coin's way and the token's box, not the board's.
            EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 320.0f * 240 / 4)
                << "shown beyond the coin's way and the token";
        }
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), drawn), 0u) << "bytes that differ from a full redraw";
    }
}

TEST_P(DirectorDamageTest, ChangesFarApartUnderFlyingCoinsAreRepairedEachInItsOwnBoxAsAFullRedrawShowsThem)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
    flying->addChild(coin);
    // A veil over the window drawn by the coins' parent after them, as a dimmed screen under a flight.
    auto* veil = GXLayerColor::create(gxColor4B{10, 10, 10, 60}, 320, 240);
    scene->addChild(veil);
    veil->addChild(flying, -1);
    // Two docks in opposite corners: a box holding both would be most of the window.
    auto dockAt = [&](const GXPoint& at) {
        auto* dock = GXNode::create();
        dock->setContentSize(GXSize(40, 30));
        dock->setPosition(at);
        dock->addChild(GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 40, 30));
        auto* token = GXLayerColor::create(gxColor4B{20, 90, 160, 255}, 12, 12);
        token->setPosition(GXPoint(4, 4));
        dock->addChild(token);
        scene->addChild(dock, -1);
        return std::make_pair(dock, token);
    };
    auto [low, lowToken] = dockAt(GXPoint(5, 5));
    auto [high, highToken] = dockAt(GXPoint(270, 200));
    struct Case {
        const char* name;
        std::function<void(int)> step;
    };
    const std::vector<Case> cases = {
        {"both docks slide",
         [&](int k) {
             low->setPosition(GXPoint(float(5 + 3 * k), 5));
             high->setPosition(GXPoint(float(270 - 3 * k), 200));
         }},
        {"a dock slides as the other's token is recoloured",
         [&](int k) {
             low->setPosition(GXPoint(5, float(5 + 2 * k)));
             highToken->setColor(gxColor3B{GLubyte(30 * k), 90, 160});
         }},
        {"both tokens grow out of their docks",
         [&](int k) {
             lowToken->setContentSize(GXSize(12, float(12 + 4 * k)));
             highToken->setContentSize(GXSize(float(12 + 3 * k), 12));
         }},
    };
    constexpr int kSteps = 5;
    auto fly = [&](int k) { coin->setPosition(GXPoint(float(120 + 4 * k), float(100 + 3 * k))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fly(0);
        c.step(0);
        frame();
        fly(1);
        frame();
        std::vector<std::vector<unsigned char>> shown(kSteps + 1);
        const unsigned int over = GXDamage::framesOverPicture();
        for (int k = 1; k <= kSteps; ++k) {
            fly(k + 1);
            c.step(k);
            shown[k] = frame();
        }
        EXPECT_EQ(GXDamage::framesOverPicture(), over + kSteps) << "frames drawn over the kept window";
        expectFullRedrawsShow(shown, [&](int k) {
            fly(k + 1);
            c.step(k);
        });
    }
}

TEST_P(DirectorDamageTest, WhileADockSlidesUnderFlyingCoinsWhatLiesStillAwayFromItIsLeftOut)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
    flying->addChild(coin);
    auto* dock = GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 40, 30);
    scene->addChild(dock);
    scene->addChild(flying);
    auto step = [&](int k) {
        coin->setPosition(GXPoint(float(100 + 4 * k), float(150 + 3 * k)));
        dock->setPosition(GXPoint(float(230 + 3 * k), 5));
    };
    step(0);
    frame();
    step(1);
    frame();
    constexpr int kSteps = 5;
    std::vector<std::vector<unsigned char>> shown(kSteps + 1);
    for (int k = 1; k <= kSteps; ++k) {
        const unsigned int over = GXDamage::framesOverPicture(), skipped = GXDamage::skippedSubtrees();
        step(k + 1);
        shown[k] = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + 1) << "drawn in full";
        // The cover and the row of tokens at least: nothing moved there since the copy.
        EXPECT_GE(GXDamage::skippedSubtrees(), skipped + 2) << "drew what lies still away from the dock";
    }
    expectFullRedrawsShow(shown, [&](int k) { step(k + 1); });
}

TEST_P(DirectorDamageTest, AGlowAfterCoinsFlewAndLandedShowsWhatAFullRedrawShows)
{
    window->partial = true;
    auto* flying = GXNode::create();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
    flying->addChild(coin);
    scene->addChild(flying);
    for (int k = 0; k < 5; ++k) {
        coin->setPosition(GXPoint(float(60 + 9 * k), float(20 + 6 * k)));
        frame();
    }
    EXPECT_GT(GXDamage::framesOverPicture(), 0u) << "the flight was drawn in full";
    // Landed: the coin goes, then the glow fades in steps, then the layer itself goes.
    const std::vector<std::function<void()>> steps = {
        [&] { coin->removeFromParentAndCleanup(true); },
        [&] { glow->setOpacity(200); },
        [&] { glow->setOpacity(90); },
        [&] { flying->removeFromParentAndCleanup(true); },
        [&] { glow->setOpacity(160); },
        [&] { glow->setOpacity(30); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        const std::vector<unsigned char> shown = frame();
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), shown), 0u) << "bytes that differ from a full redraw";
    }
}

TEST_P(DirectorDamageTest, WhatMovesUnderCoinsLaidOutAsTheyAreDrawnIsRepairedOverTheKeptWindowAsAFullRedrawShowsIt)
{
    window->partial = true;
    auto* flying = new SettlingNode();
    flying->init();
    flying->autorelease();
    flying->setAnimationLayer(true);
    auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
    flying->child = coin;
    flying->addChild(coin);
    auto* dock = GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 70, 40);
    scene->addChild(dock);
    scene->addChild(flying);
    auto step = [&](int k) {
        coin->setPosition(GXPoint(float(16 + 5 * k), float(14 + 3 * k)));
        dock->setPosition(GXPoint(float(40 + 7 * k), 150));
    };
    step(0);
    frame();
    step(1);
    frame();
    constexpr int kSteps = 6;
    std::vector<std::vector<unsigned char>> shown(kSteps + 1);
    const unsigned int over = GXDamage::framesOverPicture();
    for (int k = 1; k <= kSteps; ++k) {
        step(k + 1);
        shown[k] = frame();
    }
    // The dock drew in this frame, inside its repair, before the coins moved the geometry on.
    EXPECT_EQ(GXDamage::framesOverPicture(), over + kSteps) << "frames drawn over the kept window";
    expectFullRedrawsShow(shown, [&](int k) { step(k + 1); });
}

TEST_P(DirectorDamageTest, ATokenTakenAwayOrHiddenInAPanelLeftOutWhileOthersMovedIsRepairedOnlyWhereItLay)
{
    window->partial = true;
    struct Case {
        const char* name;
        std::function<void(GXNode* stack, GXNode* token)> change;
    };
    const std::vector<Case> cases = {
        {"taken away", [](GXNode* stack, GXNode* token) { stack->removeChild(token, true); }},
        {"hidden", [](GXNode*, GXNode* token) { token->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildrenWithCleanup(true);
        auto* flying = GXNode::create();
        flying->setAnimationLayer(true);
        auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 16, 16);
        flying->addChild(coin);
        // A large panel holding a stack of tokens, drawn with the kept window
        // and left out of the frames after it while a token below it walks.
        auto* panel = GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 200, 150);
        panel->setPosition(GXPoint(100, 70));
        auto* stack = GXNode::create();
        std::vector<GXLayerColor*> tokens;
        for (int i = 0; i < 3; ++i) {
            tokens.push_back(GXLayerColor::create(gxColor4B{GLubyte(60 + 50 * i), 90, 160, 230}, 14, 14));
            tokens.back()->setPosition(GXPoint(float(20 + 6 * i), float(20 + 5 * i)));
            stack->addChild(tokens.back());
        }
        panel->addChild(stack);
        auto* walker = GXLayerColor::create(gxColor4B{30, 160, 60, 230}, 14, 14);
        scene->addChild(panel);
        scene->addChild(walker);
        scene->addChild(flying);
        auto step = [&](int k) {
            coin->setPosition(GXPoint(float(40 + 3 * k), float(40 + 2 * k)));
            walker->setPosition(GXPoint(float(20 + 4 * k), 20));
        };
        step(0);
        director->setNeedsRedraw();
        frame();
        frame();
        for (int k = 1; k <= 3; ++k) {
            const unsigned int over = GXDamage::framesOverPicture(), skipped = GXDamage::skippedSubtrees();
            step(k);
            frame();
            ASSERT_EQ(GXDamage::framesOverPicture(), over + 1) << "a walking step drawn in full";
            EXPECT_GT(GXDamage::skippedSubtrees(), skipped) << "the panel drawn though nothing there moved";
        }
        const unsigned int over = GXDamage::framesOverPicture(), presents = window->partialPresents;
        c.change(stack, tokens[2]);
        step(4);
        const std::vector<unsigned char> drawn = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + 1) << "drawn in full";
        EXPECT_EQ(window->partialPresents, presents + 1) << "not shown in part";
        // The coin's way, the walker's and the token's box, not the panel.
        EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 130.0f * 120)
            << "shown beyond the coin's way, the walker and the token";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), drawn), 0u) << "bytes that differ from a full redraw";
    }
}

TEST_P(DirectorDamageTest, AButtonShownInAPanelAsItsFaceIsResizedIsRepairedWhereItShowsNotOverThePanel)
{
    window->partial = true;
    struct Case {
        const char* name;
        // Before the first frame; then, as the button shows, with its face resized.
        std::function<void(GXNode* panel, GXNode* button)> before, show;
    };
    const std::vector<Case> cases = {
        {"shown again",
         [](GXNode* panel, GXNode* button) { panel->addChild(button); },
         [](GXNode*, GXNode* button) { button->setVisible(true); }},
        {"added", [](GXNode*, GXNode*) {}, [](GXNode* panel, GXNode* button) { panel->addChild(button); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildrenWithCleanup(true);
        auto* flying = GXNode::create();
        flying->setAnimationLayer(true);
        auto* coin = GXLayerColor::create(gxColor4B{240, 180, 40, 200}, 12, 12);
        flying->addChild(coin);
        // A large panel drawn in every frame for a token that walks in it,
        // and a button in it, not on the window until it shows.
        auto* panel = GXLayerColor::create(gxColor4B{200, 190, 170, 230}, 200, 150);
        panel->setPosition(GXPoint(100, 70));
        auto* walker = GXLayerColor::create(gxColor4B{30, 160, 60, 230}, 12, 12);
        panel->addChild(walker);
        auto* button = GXNode::create();
        // Kept while it is in no tree.
        button->retain();
        button->setContentSize(GXSize(20, 20));
        button->setPosition(GXPoint(40, 12));
        auto* face = GXLayerColor::create(gxColor4B{60, 90, 200, 230}, 18, 18);
        button->addChild(face);
        c.before(panel, button);
        scene->addChild(panel);
        scene->addChild(flying);
        auto step = [&](int k) {
            coin->setPosition(GXPoint(float(112 + 2 * k), float(100 + 2 * k)));
            walker->setPosition(GXPoint(float(8 + 3 * k), 10));
        };
        step(0);
        director->setNeedsRedraw();
        frame();
        frame();
        button->setVisible(false);
        for (int k = 1; k <= 3; ++k) {
            const unsigned int over = GXDamage::framesOverPicture();
            step(k);
            frame();
            ASSERT_EQ(GXDamage::framesOverPicture(), over + 1) << "a walking step drawn in full";
        }
        const unsigned int over = GXDamage::framesOverPicture(), presents = window->partialPresents;
        c.show(panel, button);
        button->setVisible(true);
        face->setContentSize(GXSize(14, 14));
        step(4);
        const std::vector<unsigned char> drawn = frame();
        EXPECT_EQ(GXDamage::framesOverPicture(), over + 1) << "drawn in full";
        EXPECT_EQ(window->partialPresents, presents + 1) << "not shown in part";
        // The coin's way, the walker's and the button, not the panel.
        EXPECT_LE(window->shownBox.size.width * window->shownBox.size.height, 70.0f * 50)
            << "shown beyond the coin's way, the walker and the button";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), drawn), 0u) << "bytes that differ from a full redraw";
        button->release();
    }
}

TEST_P(DirectorDamageTest, AGlowOverAnOpaquePictureLeavesOutWhatThePictureHidesAndShowsWhatAFullRedrawShows)
{
    // A picture with clear corners: its rows from 8 to 112 are opaque edge to edge.
    GXTexture2D* rounded = makeTexture(160, 120, [](int x, int y, unsigned char* p) {
        const bool corner = (x < 6 || x >= 154) && (y < 6 || y >= 114);
        p[0] = GLubyte(x), p[1] = GLubyte(2 * y), p[2] = 90, p[3] = corner ? 0 : 255;
    });
    GXTexture2D* opaque = makeTexture(160, 120, [](int x, int y, unsigned char* p) {
        p[0] = GLubyte(x), p[1] = 120, p[2] = GLubyte(2 * y), p[3] = 255;
    });
    // A panel whose rim fades all round: opaque only inside it.
    GXTexture2D* panel = makeTexture(160, 120, [](int x, int y, unsigned char* p) {
        const int rim = std::min(std::min(x, 159 - x), std::min(y, 119 - y));
        p[0] = 200, p[1] = GLubyte(180 + y / 4), p[2] = 150, p[3] = GLubyte(std::min(255, 60 + 40 * rim));
    });
    // Kept through the frames, which let go of what was made before them.
    rounded->retain();
    opaque->retain();
    panel->retain();
    struct Case {
        const char* name;
        // Makes the picture in `parent`, lying over (40, 30) to (200, 150).
        std::function<void(GXNode* parent)> picture;
        GXPoint glowAt;
        bool leftOut;
        // The glow's change: to an opacity, or a step of a pulse (its scale, as a focused control's).
        bool pulse = false;
    };
    auto cut = [](GXNode* parent, GXTexture2D* texture, const GXRect& rows, unsigned char opacity, float turned) {
        auto* batch = GXSpriteBatchNode::createWithTexture(texture, 2);
        auto* sprite = GXSprite::createWithTexture(texture, rows);
        sprite->setAnchorPoint(GXPoint());
        sprite->setOpacity(opacity);
        batch->addChild(sprite);
        batch->setPosition(GXPoint(40 + rows.origin.x, 30 + rows.origin.y));
        batch->setRotation(turned);
        parent->addChild(batch);
    };
    auto piece = [&](GXNode* parent, const GXRect& rows, unsigned char opacity, float turned) {
        cut(parent, rounded, rows, opacity, turned);
    };
    const GXRect middle(0, 10, 160, 100), whole(0, 0, 160, 120);
    const std::vector<Case> cases = {
        {"a piece of its opaque rows, drawn by a batch",
         [&](GXNode* parent) { piece(parent, middle, 255, 0); }, GXPoint(90, 70), true},
        {"the inside of a panel, its rim soft all round",
         [&](GXNode* parent) { cut(parent, panel, GXRect(6, 6, 148, 108), 255, 0); }, GXPoint(90, 70), true},
        {"a panel with its rim", [&](GXNode* parent) { cut(parent, panel, whole, 255, 0); }, GXPoint(90, 70), false},
        {"the glow pulsing over the inside of the panel",
         [&](GXNode* parent) { cut(parent, panel, GXRect(6, 6, 148, 108), 255, 0); }, GXPoint(90, 70), true, true},
        {"the glow pulsing over the panel's rim", [&](GXNode* parent) { cut(parent, panel, whole, 255, 0); },
         GXPoint(90, 70), false, true},
        {"a sprite of an opaque picture",
         [&](GXNode* parent) {
             auto* sprite = GXSprite::createWithTexture(opaque);
             sprite->setAnchorPoint(GXPoint());
             sprite->setPosition(GXPoint(40, 30));
             parent->addChild(sprite);
         },
         GXPoint(90, 70), true},
        {"the piece not quite opaque", [&](GXNode* parent) { piece(parent, middle, 254, 0); }, GXPoint(90, 70), false},
        {"the glow over the clear corners", [&](GXNode* parent) { piece(parent, whole, 255, 0); }, GXPoint(36, 28),
         false},
        {"the piece turned", [&](GXNode* parent) { piece(parent, middle, 255, 4); }, GXPoint(90, 70), false},
        // Found as a cover by its box, cut on the window as it draws: the frame is drawn again in full.
        {"the piece cut by a scissor",
         [&](GXNode* parent) {
             auto* clip = new ClipNode();
             clip->autorelease();
             clip->setContentSize(GXSize(320, 80));
             parent->addChild(clip);
             piece(clip, middle, 255, 0);
         },
         GXPoint(90, 70), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildrenWithCleanup(true);
        scene->addChild(GXLayerColor::create(gxColor4B{120, 70, 30, 255}, 320, 240));
        c.picture(scene);
        auto* glow = GXSprite::createWithTexture(makeTexture(40, 24, [](int x, int y, unsigned char* p) {
            p[0] = 250, p[1] = 230, p[2] = GLubyte(5 * x), p[3] = GLubyte(std::min(255, 6 * (x + y)));
        }));
        glow->setAnchorPoint(GXPoint());
        glow->setPosition(c.glowAt);
        glow->setOpacity(120);
        scene->addChild(glow);
        auto change = [&](int k) {
            if (!c.pulse) {
                glow->setOpacity(GLubyte(120 + 50 * k));
                return;
            }
            AmbientChanges ambient;
            glow->setScale(1.0f + 0.02f * float(k));
        };
        director->setNeedsRedraw();
        frame();
        change(1);
        frame();
        const unsigned int limited = GXDamage::limitedFrames(), covered = GXDamage::coveredSubtrees();
        change(2);
        const std::vector<unsigned char> cut = frame();
        EXPECT_EQ(GXDamage::limitedFrames(), limited + 1) << "the change was drawn in full";
        EXPECT_EQ(GXDamage::coveredSubtrees() > covered, c.leftOut) << "what the picture hides, drawn or left out";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), cut), 0u) << "bytes that differ from a full redraw";
    }
    rounded->release();
    opaque->release();
    panel->release();
}

TEST_P(DirectorDamageTest, ASpriteAtNoOpacityShownHiddenOrGivenItsOpacityAgainDrawsNoFrame)
{
    struct Case {
        const char* name;
        std::function<void()> before, change;
        bool drawn;
    };
    auto* plain = GXSprite::createWithTexture(makeTexture(40, 24, [](int x, int y, unsigned char* p) {
        p[0] = 250, p[1] = GLubyte(8 * y), p[2] = GLubyte(5 * x), p[3] = 200;
    }));
    // Added in its own colour whatever its opacity: its colour is not scaled by it.
    auto* additive = GXSprite::createWithTexture(makeTexture(40, 24, [](int x, int, unsigned char* p) {
        p[0] = 120, p[1] = GLubyte(4 * x), p[2] = 60, p[3] = 200;
    }));
    additive->setBlendFunc(gxBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    additive->setOpacityModifyRGB(false);
    // Drawn, so that where they lie is known.
    for (GXSprite* sprite : {plain, additive}) {
        sprite->setPosition(GXPoint(240, 200));
        sprite->setOpacity(60);
        scene->addChild(sprite);
    }
    frame();
    frame();
    for (GXSprite* sprite : {plain, additive})
        sprite->setOpacity(70);
    frame();
    for (GXSprite* sprite : {plain, additive}) {
        sprite->setOpacity(0);
        sprite->setVisible(false);
    }
    // Frames as the program draws them: only when one is wanted.
    auto settle = [&] {
        if (director->frameWanted())
            frame();
    };
    const std::vector<Case> cases = {
        {"shown at no opacity", nullptr, [&] { plain->setVisible(true); }, false},
        {"hidden at no opacity", [&] { plain->setVisible(true); }, [&] { plain->setVisible(false); }, false},
        {"given the opacity it has", [&] { plain->setVisible(true); plain->setOpacity(90); },
         [&] { plain->setOpacity(90); }, false},
        {"shown at no opacity, its colour not scaled by it", nullptr, [&] { additive->setVisible(true); }, true},
    };
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        settle();
        const std::vector<unsigned char> still = window->shown;
        const unsigned int limited = GXDamage::limitedFrames();
        c.change();
        EXPECT_EQ(director->frameWanted(), c.drawn) << "a frame asked for, or none";
        if (c.drawn) {
            EXPECT_NE(frame(), still) << "the change did not show";
        }
        // What shows next is repaired in its box, as a full redraw shows it.
        plain->setOpacity(150);
        const std::vector<unsigned char> cut = frame();
        EXPECT_GT(GXDamage::limitedFrames(), limited) << "the next change drawn in full";
        director->setNeedsRedraw();
        EXPECT_EQ(differing(frame(), cut), 0u) << "bytes that differ from a full redraw";
        for (GXSprite* sprite : {plain, additive}) {
            sprite->setOpacity(0);
            sprite->setVisible(false);
        }
        settle();
    }
}

TEST(CentredPixels, APolygonsBoxFillsThePixelsWhoseCentresItCovers)
{
    struct Case {
        const char* name;
        GXRect box, pixels;
    };
    const std::vector<Case> cases = {
        {"whole pixels", GXRect(10, 20, 30, 40), GXRect(10, 20, 30, 40)},
        {"a sliver past each edge", GXRect(9.77f, 19.8f, 30.4f, 40.3f), GXRect(10, 20, 30, 40)},
        {"past the centres on every side", GXRect(9.4f, 19.3f, 31.3f, 41.4f), GXRect(9, 19, 32, 42)},
        {"edges on the centres", GXRect(9.5f, 19.5f, 31, 41), GXRect(9, 19, 32, 42)},
        {"inside one pixel, off its centre", GXRect(5.6f, 5.6f, 0.3f, 0.3f), GXRect()},
        {"nothing", GXRect(), GXRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GXRect pixels = GXDamage::centredPixels(c.box);
        EXPECT_FLOAT_EQ(pixels.origin.x, c.pixels.origin.x);
        EXPECT_FLOAT_EQ(pixels.origin.y, c.pixels.origin.y);
        EXPECT_FLOAT_EQ(pixels.size.width, c.pixels.size.width);
        EXPECT_FLOAT_EQ(pixels.size.height, c.pixels.size.height);
    }
}

TEST(RepairBoxes, PartsFarApartKeepBoxesOfTheirOwnAndEveryPartLiesInOne)
{
    struct Case {
        const char* name;
        std::vector<GXRect> parts;
        std::size_t fewest, most;
    };
    std::vector<GXRect> scattered, many;
    for (int i = 0; i < 9; ++i)
        scattered.push_back(GXRect(float(300 * (i % 3)), float(250 * (i / 3)), 20, 20));
    for (int i = 0; i < 100; ++i)
        many.push_back(GXRect(float(13 * i), float(7 * i), 4, 4));
    const std::vector<Case> cases = {
        {"none", {}, 0, 0},
        {"one", {GXRect(10, 10, 50, 40)}, 1, 1},
        {"empty ones left out", {GXRect(10, 10, 50, 40), GXRect(500, 500, 0, 30), GXRect()}, 1, 1},
        {"two in opposite corners", {GXRect(0, 0, 100, 80), GXRect(1100, 600, 100, 80)}, 2, 2},
        {"two side by side", {GXRect(0, 0, 100, 80), GXRect(104, 0, 100, 80)}, 1, 1},
        {"two overlapping", {GXRect(0, 0, 100, 80), GXRect(60, 50, 300, 20)}, 1, 1},
        {"one inside another", {GXRect(0, 0, 300, 300), GXRect(60, 50, 30, 20)}, 1, 1},
        // Passes are few: far-apart parts share boxes.
        {"nine scattered", scattered, 2, 4},
        {"more than a frame splits", many, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GXRect> boxes = GXDamage::repairBoxes(c.parts);
        EXPECT_GE(boxes.size(), c.fewest);
        EXPECT_LE(boxes.size(), c.most);
        for (const GXRect& part : c.parts)
            if (part.size.width > 0 && part.size.height > 0) {
                EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const GXRect& b) {
                    return b.containsRect(part);
                })) << "a part outside every box";
            }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersectsRect(boxes[j])) << "boxes that meet draw pixels twice";
    }
}

INSTANTIATE_TEST_SUITE_P(Projections, DirectorDamageTest,
                         ::testing::Values(Projection{"flat", kGXDirectorProjection2D},
                                           Projection{"perspective", kGXDirectorProjection3D}),
                         [](const ::testing::TestParamInfo<Projection>& info) { return std::string(info.param.name); });
