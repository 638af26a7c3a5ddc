// Smart layers that cache their content: a still layer is drawn from one
// picture, pixel for pixel what drawing its nodes shows; a change draws the
// nodes again until the layer holds still; layers that clip are never
// cached. Draws are counted through the engine's draw counter, frames by
// visits: no timing.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXSmartLayer.h"

#include "gx/GXDamage.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"
#include "gx/kazmath.h"

#include <GL/glew.h>

#include <cstdlib>
#include <vector>

using namespace gx;
using namespace gftest;

namespace {

struct Frame {
    std::vector<unsigned char> pixels;
    unsigned int draws = 0;
};

// The largest difference of any colour channel between two frames.
int largestDifference(const Frame& a, const Frame& b)
{
    int most = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        if (i % 4 != 3) // the window's alpha is never seen
            most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return a.pixels.size() == b.pixels.size() ? most : 256;
}

} // namespace

class ContentCacheTest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        scene = GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
        scene->addChild(GXLayerColor::create(gxColor4B{20, 40, 60, 255}, 1024, 768));
        layer = GXSmartLayer::create();
        layer->setContentSize(GXSize(300, 200));
        layer->setPosition(GXPoint(100, 50));
        for (int i = 0; i < 12; ++i) {
            const GLubyte alpha = i % 2 ? 128 : 255;
            auto* part =
                GXLayerColor::create(gxColor4B{GLubyte(40 * (i % 6)), GLubyte(200 - 15 * i), 90, alpha}, 70, 50);
            part->setPosition(GXPoint(float(20 * i), float(12 * i)));
            layer->addChild(part);
            parts.push_back(part);
        }
        scene->addChild(layer);
    }

    // Draws the running scene as a frame does and reads the window back;
    // with `limit`, as a frame redrawing only that rectangle does.
    Frame render(const GXRect* limit = nullptr)
    {
        Frame f;
        const unsigned int before = g_uNumberOfDraws;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GXDamage::beginFrame(limit, true);
        if (limit) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(GLint(limit->getMinX()), GLint(limit->getMinY()), GLsizei(limit->size.width),
                      GLsizei(limit->size.height));
        }
        kmGLPushMatrix();
        scene->visit();
        kmGLPopMatrix();
        glDisable(GL_SCISSOR_TEST);
        GXDamage::endFrame();
        f.draws = g_uNumberOfDraws - before;
        glFinish();
        glReadBuffer(GL_BACK);
        f.pixels.resize(size_t(1024) * 768 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels.data());
        return f;
    }

    GXScene* scene = nullptr;
    GXSmartLayer* layer = nullptr;
    std::vector<GXLayerColor*> parts;
};

TEST_F(ContentCacheTest, AStillLayerIsDrawnFromOnePictureThatShowsWhatItsNodesShow)
{
    const Frame direct = render();
    ASSERT_EQ(direct.draws, 13u) << "the background and the twelve parts";
    layer->setCachesContent(true);
    const GXContentCache* cache = layer->getContentCache();
    ASSERT_NE(cache, nullptr);

    // The first visit only learns where the layer stands; the next one, finding it so, makes the picture.
    EXPECT_EQ(render().draws, 13u);
    EXPECT_FALSE(cache->holdsPicture());
    EXPECT_EQ(render().draws, 1u + 12u + 1u) << "the parts into the picture, the picture into the window";
    EXPECT_EQ(cache->renders(), 1u);
    for (int i = 0; i < 3; ++i) {
        const Frame still = render();
        EXPECT_EQ(still.draws, 2u) << "the background and the picture";
        EXPECT_LE(largestDifference(still, direct), 1) << "the picture differs from the nodes it shows";
    }
    EXPECT_EQ(cache->renders(), 1u);
}

TEST_F(ContentCacheTest, AChangeUnderTheLayerDrawsItsNodesUntilItHoldsStillAgain)
{
    layer->setCachesContent(true);
    const GXContentCache* cache = layer->getContentCache();
    render();
    render();
    ASSERT_TRUE(cache->holdsPicture());

    // A part changes every frame: drawn directly each time, no picture made.
    for (int i = 0; i < 3; ++i) {
        parts[3]->setColor(gxColor3B{GLubyte(10 + 60 * i), 0, 0});
        EXPECT_EQ(render().draws, 13u);
        EXPECT_FALSE(cache->holdsPicture());
    }
    EXPECT_EQ(cache->renders(), 1u);
    layer->setCachesContent(false);
    const Frame direct = render();
    layer->setCachesContent(true);
    cache = layer->getContentCache();
    render();
    render();
    const Frame again = render();
    EXPECT_EQ(again.draws, 2u);
    EXPECT_LE(largestDifference(again, direct), 1) << "the new picture does not show the change";

    // A layer that moves is drawn directly, and cached again where it stops.
    layer->setPosition(layer->getPosition() + GXPoint(7, -3));
    EXPECT_EQ(render().draws, 13u);
    EXPECT_EQ(render().draws, 14u);
    EXPECT_EQ(cache->renders(), 2u);
    EXPECT_EQ(render().draws, 2u);
    // Hiding a part changes the content.
    parts[0]->setVisible(false);
    EXPECT_EQ(render().draws, 12u);
}

TEST_F(ContentCacheTest, AFrameRedrawingPartOfTheLayerMakesNoPictureOfIt)
{
    // The parts' pixels inside a rectangle, row by row.
    const GXRect small(130, 70, 60, 40);
    auto inside = [](const Frame& f, const GXRect& r) {
        std::vector<unsigned char> out;
        for (int y = int(r.getMinY()); y < int(r.getMaxY()); ++y)
            for (int x = int(r.getMinX()); x < int(r.getMaxX()); ++x)
                for (int c = 0; c < 3; ++c)
                    out.push_back(f.pixels[(size_t(y) * 1024 + x) * 4 + c]);
        return out;
    };
    const Frame direct = render();
    layer->setCachesContent(true);
    const GXContentCache* cache = layer->getContentCache();
    render(&small);
    for (int i = 0; i < 3; ++i) {
        const Frame part = render(&small);
        EXPECT_EQ(inside(part, small), inside(direct, small)) << "the layer is not drawn itself there";
    }
    EXPECT_FALSE(cache->holdsPicture());
    EXPECT_EQ(cache->renders(), 0u);

    // A rectangle holding the whole layer, or the whole window, makes it at once: the layer held still all along.
    const GXRect whole(90, 40, 330, 230);
    struct Case {
        const char* what;
        const GXRect* limit;
    } cases[] = {{"a rectangle holding the layer", &whole}, {"the whole window", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->setCachesContent(false);
        layer->setCachesContent(true);
        cache = layer->getContentCache();
        render(&small);
        EXPECT_EQ(render(c.limit).draws, 1u + 12u + 1u);
        EXPECT_EQ(cache->renders(), 1u);
        const Frame cached = render(c.limit);
        EXPECT_EQ(cached.draws, 2u);
        const std::vector<unsigned char> shown = inside(cached, whole), drawn = inside(direct, whole);
        int most = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            most = std::max(most, std::abs(int(shown[i]) - int(drawn[i])));
        EXPECT_LE(most, 1) << "the picture differs from the nodes it shows";
        EXPECT_EQ(render(&small).draws, 2u) << "a picture made serves small rectangles too";
    }
}

TEST_F(ContentCacheTest, ALayerThatGrewPastTheRedrawnRectangleIsPicturedOnlyByAFrameHoldingAllOfIt)
{
    const GXRect small(130, 70, 60, 40), whole(90, 40, 330, 230);
    layer->setCachesContent(true);
    const GXContentCache* cache = layer->getContentCache();
    render(&small);
    render(&small);
    ASSERT_EQ(cache->renders(), 0u);

    // The last part moves out to the right, past the rectangle that held the whole layer.
    parts[11]->setPosition(GXPoint(380, 132));
    render(&small);
    for (int i = 0; i < 2; ++i)
        render(&whole);
    EXPECT_FALSE(cache->holdsPicture()) << "the rectangle no longer holds all the layer shows";
    EXPECT_EQ(cache->renders(), 0u);

    const Frame pictured = render();
    EXPECT_EQ(cache->renders(), 1u);
    layer->setCachesContent(false);
    EXPECT_LE(largestDifference(pictured, render()), 1) << "the picture leaves out the part that moved";
}

TEST_F(ContentCacheTest, ALayerHoldingAClippedLayerIsNeverCached)
{
    GXSmartLayer* clipped = GXSmartLayer::create();
    clipped->setContentSize(GXSize(40, 40));
    clipped->setClipToBounds(true);
    clipped->addChild(GXLayerColor::create(gxColor4B{255, 255, 0, 255}, 80, 80));
    layer->addChild(clipped);
    layer->setCachesContent(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(render().draws, 14u);
    EXPECT_FALSE(layer->getContentCache()->holdsPicture());
    EXPECT_EQ(layer->getContentCache()->renders(), 0u);
}

TEST_F(ContentCacheTest, APictureShowsWhatTheNodesShowAtAnyZoomPositionAndProjection)
{
    // As the board under the map's zoom, a dock between pixels, the program's perspective projection.
    struct Case {
        const char* what;
        float scale;
        GXPoint position;
        gxDirectorProjection projection;
    } cases[] = {
        {"zoomed as the board", 0.485f, GXPoint(100, 50), kGXDirectorProjection2D},
        {"between pixels", 1.0f, GXPoint(100.5f, 50.25f), kGXDirectorProjection2D},
        {"in perspective", 1.0f, GXPoint(700.5f, 500.25f), kGXDirectorProjection3D},
        {"zoomed in perspective", 0.485f, GXPoint(30.3f, 650.7f), kGXDirectorProjection3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director->setProjection(c.projection);
        layer->setScale(c.scale);
        layer->setPosition(c.position);
        layer->setCachesContent(false);
        const Frame direct = render();
        layer->setCachesContent(true);
        render();
        render();
        ASSERT_TRUE(layer->getContentCache()->holdsPicture());
        const Frame cached = render();
        EXPECT_EQ(cached.draws, 2u);
        EXPECT_LE(largestDifference(cached, direct), 1) << "the picture is not where, or not as large as, the nodes";
    }
    director->setProjection(kGXDirectorProjection2D);
}

TEST_F(ContentCacheTest, APictureOverAnOpaqueBoardShowsWhatItsNodesShow)
{
    // A board of opaque pixels under the parts, as the map's board lies under its tokens.
    std::vector<unsigned char> texels(size_t(64) * 64 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = static_cast<unsigned char>(i / 4 % 64 * 4);
        texels[i + 1] = 120;
        texels[i + 2] = static_cast<unsigned char>(i / 4 / 64 * 4);
        texels[i + 3] = 255;
    }
    auto* texture = new GXTexture2D();
    ASSERT_TRUE(texture->initWithData(texels.data(), kGXTexture2DPixelFormat_RGBA8888, 64, 64, GXSize(64, 64)));
    GXSprite* board = GXSprite::createWithTexture(texture);
    texture->release();
    board->setAnchorPoint(GXPoint(0, 0));
    board->setScale(300.0f / 64);
    layer->addChild(board, -1);
    const Frame direct = render();
    layer->setCachesContent(true);
    render();
    render();
    ASSERT_TRUE(layer->getContentCache()->holdsPicture());
    const Frame cached = render();
    EXPECT_EQ(cached.draws, 2u);
    EXPECT_LE(largestDifference(cached, direct), 1) << "the opaque picture differs from the board and parts";
}

TEST_F(ContentCacheTest, AFineTextureKeepsItsSharpnessInThePicture)
{
    // One-texel checks: a picture off the pixel grid by any fraction would blur them.
    std::vector<unsigned char> texels(size_t(64) * 64 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        const bool dark = ((i / 4) % 64 + (i / 4) / 64) % 2 != 0;
        texels[i] = texels[i + 1] = texels[i + 2] = dark ? 10 : 245;
        texels[i + 3] = 255;
    }
    auto* texture = new GXTexture2D();
    ASSERT_TRUE(texture->initWithData(texels.data(), kGXTexture2DPixelFormat_RGBA8888, 64, 64, GXSize(64, 64)));
    for (float x : {13.0f, 40.5f}) {
        SCOPED_TRACE(x);
        GXSprite* checks = GXSprite::createWithTexture(texture);
        checks->setAnchorPoint(GXPoint(0, 0));
        checks->setPosition(GXPoint(x, 7));
        layer->addChild(checks, 5);
        layer->setCachesContent(false);
        const Frame direct = render();
        layer->setCachesContent(true);
        render();
        render();
        ASSERT_TRUE(layer->getContentCache()->holdsPicture());
        EXPECT_LE(largestDifference(render(), direct), 1) << "the picture blurs or moves the checks";
        checks->removeFromParentAndCleanup(true);
    }
    texture->release();
}
