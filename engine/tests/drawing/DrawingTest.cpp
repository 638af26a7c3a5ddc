// Clipping nodes, draw nodes, colour layers and the immediate primitives,
// drawn into render textures and checked against ImageMagick and read-back pixels.

#include "GXTextureTestSupport.h"

#include "gx/GXClippingNode.h"
#include "gx/GXDrawNode.h"
#include "gx/GXDrawingPrimitives.h"
#include "gx/GXImage.h"
#include "gx/GXLayerColor.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"
#include "gx/GXTextureAtlas.h"
#include "gx/kazmath.h"

#include <array>

using namespace gx;

namespace {

using Pixel = std::array<int, 4>;

// Tests draw into an off-screen texture through renderImage() or renderFile(), then either read
// single pixels or compare the saved file with one made by ImageMagick. Scene positions have y up
// while image rows count from the top, so a point at height y is looked up in row 240 - y.
class DrawingTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        // Each test has a new GL context: the state cache must not remember the last one's
        // current program or vertex arrays (the director sets the matrices up again below).
        gxGLInvalidateStateCache();
        GLTest::SetUp();
    }
    // A non-zero exit status fails the test and shows the command's output. The fatal assertion
    // needs a void function and returns from this helper only, not from the test that called it.
    void tool(const std::string& command)
    {
        std::string out;
        ASSERT_EQ(gxtest::run(command, &out), 0) << command << "\n" << out;
    }
    // The AE metric is the number of differing pixels, so "0" means the images are equal. compare
    // prints it on stderr, hence the redirection. Its exit status is not checked, because it is
    // also non-zero when the images merely differ.
    std::string differing(const std::string& a, const std::string& b)
    {
        std::string out;
        gxtest::run("compare -metric AE " + a + " " + b + " null: 2>&1", &out);
        return out;
    }
    // Renders through a texture with a stencil buffer; the image rows run top to bottom.
    GXImage* renderImage(const std::function<void()>& draw, int w = 320, int h = 240)
    {
        // The stencil part of the depth format is what lets clipping nodes work inside the
        // texture.
        GXRenderTexture* rt = GXRenderTexture::create(w, h, kGXTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8);
        EXPECT_NE(rt, nullptr);
        if (!rt)
            return nullptr;
        // Clearing to transparent black makes every pixel that nothing was drawn on read as
        // kClear.
        rt->beginWithClear(0, 0, 0, 0, 0, 0);
        draw();
        rt->end();
        m_lastTexture = rt;
        // The caller owns the returned image and has to release() it after reading the pixels.
        return rt->newGXImage(true);
    }
    // Does the same as renderImage() at a fixed 320 x 240, but saves the result among the test's
    // resources and returns the full path, ready for differing().
    std::string renderFile(const std::function<void()>& draw, const std::string& name)
    {
        GXRenderTexture* rt = GXRenderTexture::create(320, 240, kGXTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8);
        EXPECT_NE(rt, nullptr);
        if (!rt)
            return "";
        rt->beginWithClear(0, 0, 0, 0, 0, 0);
        draw();
        rt->end();
        std::string file = m_resources + name;
        EXPECT_TRUE(rt->saveToFile(file.c_str()));
        return file;
    }
    // Reads four bytes per pixel, row by row from the top: (25, 190) in a 320 wide image starts at
    // byte (190 * 320 + 25) * 4 = 243300. There is no range check, so the coordinates must lie
    // inside the image.
    static Pixel pixel(GXImage* image, int x, int yTop)
    {
        const unsigned char* p = image->getData() + (yTop * image->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Covers the whole default texture, so whatever is missing from it in a result was cut by the
    // clipping node.
    static GXLayerColor* redLayer() { return GXLayerColor::create(gxColor4B{255, 0, 0, 255}, 320, 240); }
    // A white square of 40 x 40 points at (20, 30), y up.
    static GXLayerColor* squareStencil()
    {
        GXLayerColor* square = GXLayerColor::create(gxColor4B{255, 255, 255, 255}, 40, 40);
        square->setPosition(GXPoint(20, 30));
        return square;
    }
    GXRenderTexture* m_lastTexture = nullptr;
};

const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};

TEST_F(DrawingTest, ClippedRedLayerEqualsImageMagicksSquare)
{
    GXClippingNode* clip = GXClippingNode::create(squareStencil());
    ASSERT_NE(clip, nullptr);
    // Clipping needs at least one stencil bit. Stopping here gives a clearer failure than a count
    // of wrong pixels would.
    ASSERT_GE(GXClippingNode::stencilBits(), 1);
    clip->addChild(redLayer());
    std::string out = renderFile([&] { clip->visit(); }, "clipped.png");
    std::string expected = m_resources + "expected.png";
    // The square's top edge is 240 - 30 - 40 = 170 pixels from the top.
    tool("convert -size 320x240 xc:none \\( -size 40x40 xc:red \\) -geometry +20+170 -composite PNG32:" + expected);
    // Every pixel has to match, so a square shifted by a single row would fail.
    EXPECT_EQ(differing(expected, out), "0");
}

TEST_F(DrawingTest, AlphaThresholdClipsByTheStencilsAlpha)
{
    // A 40 x 40 stencil image: the left half opaque, the right half transparent.
    tool("convert -size 40x40 xc:none -fill white -draw 'rectangle 0,0 19,39' PNG32:" + m_resources + "half.png");
    // The stencil image is opaque in columns 0 to 19, so in the scene its opaque half spans x 20
    // to 40 and its transparent half x 40 to 60. Threshold 1 ignores alpha and the whole square
    // lets the layer through; 0.5 lets only the opaque half through.
    for (float threshold : {1.0f, 0.5f}) {
        GXSprite* stencil = GXSprite::create("half.png");
        ASSERT_NE(stencil, nullptr);
        // An empty child is enough to show that the program is set on the stencil's descendants as
        // well as on the stencil itself.
        GXNode* stencilChild = GXNode::create();
        stencil->addChild(stencilChild);
        // With the anchor in the lower left corner, the position gives that corner and the stencil
        // covers x 20 to 60 and y 30 to 70.
        stencil->setAnchorPoint(GXPoint(0, 0));
        stencil->setPosition(GXPoint(20, 30));
        GXClippingNode* clip = GXClippingNode::create(stencil);
        clip->setAlphaThreshold(threshold);
        clip->addChild(redLayer());
        GXImage* image = renderImage([&] { clip->visit(); });
        ASSERT_NE(image, nullptr);
        // Row 190 is height 50, inside the stencil; x = 25 is in the opaque half and x = 50,
        // checked next, in the transparent one.
        EXPECT_EQ(pixel(image, 25, 190), kRedPixel) << threshold;
        // The transparent half clips only with the alpha test.
        EXPECT_EQ(pixel(image, 50, 190), threshold < 1 ? kClear : kRedPixel) << threshold;
        image->release();
        GXGLProgram* alphaTest =
            GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColorAlphaTest);
        // Below 1 the whole stencil subtree keeps the alpha-test program.
        EXPECT_EQ(stencil->getShaderProgram() == alphaTest, threshold < 1);
        EXPECT_EQ(stencilChild->getShaderProgram() == alphaTest, threshold < 1);
    }
    // The cached texture of half.png belongs to this test's GL context, and the next test gets a
    // new one.
    GXTextureCache::purgeSharedTextureCache();
}

TEST_F(DrawingTest, InvertedClippingDrawsOutsideTheStencil)
{
    GXClippingNode* clip = GXClippingNode::create(squareStencil());
    clip->setInverted(true);
    clip->addChild(redLayer());
    std::string out = renderFile([&] { clip->visit(); }, "inverted.png");
    std::string expected = m_resources + "expected-inverted.png";
    // The Copy operator replaces the red pixels with transparent ones. Under the default operator,
    // a transparent square laid over red would change nothing.
    tool("convert -size 320x240 xc:red \\( -size 40x40 xc:none \\) -geometry +20+170 -compose Copy -composite PNG32:" +
         expected);
    EXPECT_EQ(differing(expected, out), "0");
}

// Without a usable stencil, normal clipping shows nothing and inverted clipping shows everything.
// The four combinations check that a missing stencil and an invisible one behave alike.
TEST_F(DrawingTest, WithoutOrInvisibleStencilNothingOrEverythingIsDrawn)
{
    for (bool invisible : {false, true}) {
        for (bool inverted : {false, true}) {
            GXClippingNode* clip = invisible ? GXClippingNode::create(squareStencil()) : GXClippingNode::create();
            if (invisible)
                clip->getStencil()->setVisible(false);
            clip->setInverted(inverted);
            clip->addChild(redLayer());
            GXImage* image = renderImage([&] { clip->visit(); });
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(pixel(image, 160, 120), inverted ? kRedPixel : kClear) << invisible << inverted;
            // Row 200 is height 40, which lies inside the stencil square, while the pixel checked
            // before lies outside it. Equal results show that the invisible square has no effect.
            EXPECT_EQ(pixel(image, 30, 200), inverted ? kRedPixel : kClear) << invisible << inverted;
            image->release();
        }
    }
}

TEST_F(DrawingTest, StencilStateIsRestoredSoNeighboursDoNotClipEachOther)
{
    GXClippingNode* first = GXClippingNode::create(squareStencil());
    first->addChild(redLayer());
    GXLayerColor* plainBlue = GXLayerColor::create(gxColor4B{0, 0, 255, 255}, 320, 240);
    plainBlue->setPosition(GXPoint(0, 120)); // top half
    GLboolean before = GL_TRUE, after = GL_TRUE;
    GXImage* image = renderImage([&] {
        // The state is read inside the render, directly around the visit, so that only the
        // clipping node can account for a change.
        before = glIsEnabled(GL_STENCIL_TEST);
        first->visit();
        after = glIsEnabled(GL_STENCIL_TEST);
        plainBlue->visit();
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(before, after);
    // This pixel is outside the first node's square, so it would stay clear if the stencil test
    // still applied to the blue layer.
    EXPECT_EQ(pixel(image, 300, 10), (Pixel{0, 0, 255, 255})); // the blue layer is not clipped
    EXPECT_EQ(pixel(image, 30, 200), kRedPixel);
    EXPECT_EQ(pixel(image, 300, 200), kClear);
    image->release();
}

// The inner node may draw only where both stencils allow it: x 40 to 60 and y 50 to 70. One pixel
// is taken from the overlap and one from each square's own part.
TEST_F(DrawingTest, NestedClippingIntersectsTheStencils)
{
    GXClippingNode* outer = GXClippingNode::create(squareStencil()); // x 20..60, y 30..70
    GXLayerColor* second = GXLayerColor::create(gxColor4B{255, 255, 255, 255}, 40, 40);
    second->setPosition(GXPoint(40, 50)); // x 40..80, y 50..90
    GXClippingNode* inner = GXClippingNode::create(second);
    inner->addChild(redLayer());
    outer->addChild(inner);
    GXImage* image = renderImage([&] { outer->visit(); });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixel(image, 50, 240 - 60), kRedPixel); // in both squares
    EXPECT_EQ(pixel(image, 25, 240 - 35), kClear);    // only in the outer one
    EXPECT_EQ(pixel(image, 75, 240 - 85), kClear);    // only in the inner one
    image->release();
}

TEST_F(DrawingTest, ColourLayerDrawsItsColourAtItsOpacity)
{
    GXLayerColor* layer = GXLayerColor::create(gxColor4B{255, 0, 0, 128}, 100, 100);
    GXImage* image = renderImage([&] { layer->visit(); });
    ASSERT_NE(image, nullptr);
    Pixel p = pixel(image, 50, 190);
    EXPECT_NEAR(p[0], 128, 1); // red times its alpha over transparent black
    // The blend factor, source alpha, applies to the alpha channel too, so 128 is scaled by 128 /
    // 255 and comes out near 64.
    EXPECT_NEAR(p[3], 128 * 128 / 255, 2);
    image->release();
    layer->setOpacity(255);
    image = renderImage([&] { layer->visit(); });
    EXPECT_EQ(pixel(image, 50, 190), kRedPixel);
    EXPECT_EQ(pixel(image, 150, 190), kClear);
    image->release();
}

TEST_F(DrawingTest, GradientRunsFromStartColourOnTheLeftToEndColourOnTheRight)
{
    GXLayerGradient* g = GXLayerGradient::create(gxColor4B{255, 0, 0, 255}, gxColor4B{0, 0, 255, 255}, GXPoint(1, 0));
    // At a width of 256, each column changes the colour by about one step, so column 128 is
    // expected near 127. Row 235 is height 5, the middle of the 10 point high strip.
    g->changeWidthAndHeight(256, 10);
    GXImage* image = renderImage([&] { g->visit(); });
    ASSERT_NE(image, nullptr);
    Pixel left = pixel(image, 0, 235), right = pixel(image, 255, 235), middle = pixel(image, 128, 235);
    EXPECT_GE(left[0], 250);
    EXPECT_LE(left[2], 5);
    EXPECT_LE(right[0], 5);
    EXPECT_GE(right[2], 250);
    EXPECT_NEAR(middle[0], 127, 3);
    image->release();
}

TEST_F(DrawingTest, DrawNodeShapesAreFilledAndDotsAreRound)
{
    GXDrawNode* node = GXDrawNode::create();
    ASSERT_NE(node, nullptr);
    const GXPoint square[] = {GXPoint(100, 100), GXPoint(100, 140), GXPoint(140, 140), GXPoint(140, 100)};
    node->drawPolygon(square, 4, gxColor4F{0, 1, 0, 1}, 0, gxColor4F{0, 0, 0, 0});
    node->drawDot(GXPoint(200, 200), 20, gxColor4F{1, 0, 0, 1});
    node->drawSegment(GXPoint(20, 20), GXPoint(80, 20), 5, gxColor4F{0, 0, 1, 1});
    // The draw counter is global and keeps running, so only its difference counts. All three
    // shapes are triangles, share one run and need a single draw call.
    const unsigned int drawsBefore = g_uNumberOfDraws;
    GXImage* image = renderImage([&] { node->visit(); });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 1u);
    EXPECT_EQ(pixel(image, 120, 240 - 120), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 90, 240 - 120), kClear);
    EXPECT_EQ(pixel(image, 200, 240 - 200), kRedPixel);
    // The point lies 18 off the centre on both axes, about 25.5 away and beyond the radius of 20,
    // yet still within the dot's quad.
    EXPECT_EQ(pixel(image, 182, 240 - 182), kClear); // the dot's square corner lies outside its disc
    // The segment has radius 5 around y = 20 and reaches up to 25, so this row is inside it and
    // the one checked next, near 30, is outside.
    EXPECT_EQ(pixel(image, 50, 240 - 21), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 50, 240 - 30), kClear);
    image->release();
}

TEST_F(DrawingTest, PrimitivesUseTheCurrentColourExceptSolidPolygons)
{
    gxDrawFree(); // the primitives' program may still be one of an earlier test's GL context
    GXImage* image = renderImage([&] {
        gxDrawColor4B(255, 0, 0, 255);
        // The half point puts the line on the centre of a pixel row: y = 10.5 falls in row 240 -
        // 11 = 229.
        gxDrawLine(GXPoint(10, 10.5f), GXPoint(100, 10.5f));
        // The rectangle brings its own colour and must leave the current one alone, which the
        // second line shows.
        gxDrawSolidRect(GXPoint(150, 150), GXPoint(200, 200), gxColor4F{0, 0, 1, 1});
        gxDrawLine(GXPoint(10, 50.5f), GXPoint(100, 50.5f)); // still red
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixel(image, 50, 240 - 11), kRedPixel);
    EXPECT_EQ(pixel(image, 50, 240 - 51), kRedPixel);
    EXPECT_EQ(pixel(image, 175, 240 - 175), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 120, 240 - 120), kClear);
    image->release();
    gxDrawFree();
    // No colour is set again here: the red chosen earlier has to outlast gxDrawFree().
    image = renderImage([&] { gxDrawLine(GXPoint(10, 10.5f), GXPoint(100, 10.5f)); });
    EXPECT_EQ(pixel(image, 50, 240 - 11), kRedPixel); // reloaded after the free
    image->release();
    // The current colour is shared by all primitives, so it is set to white to keep the red out of
    // later tests.
    gxDrawColor4F(1, 1, 1, 1);
}

} // namespace
