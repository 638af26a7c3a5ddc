// Draw node buffers, colour-layer corners and primitive geometry: what the
// GPU is handed, checked without a window.

#include "TestSupport.h"

#include "gx/GXDirector.h"
#include "gx/GXDrawNode.h"
#include "gx/GXDrawingPrimitives.h"
#include "gx/GXLayerColor.h"

#include <GL/gl.h>

#include <cmath>

using namespace gx;

namespace {

// The fixture takes the shared director down after each test, because the layer tests set its
// window size and that setting would otherwise stay in the shared object for the next test.
class DrawNodeTest : public gxtest::EngineTest {
protected:
    void TearDown() override
    {
        // A test that never used the director skips this block; calling sharedDirector() here
        // without the check would ask for an instance just to end it.
        if (GXDirector::hasSharedInstance()) {
            // end() comes first, then one turn of mainLoop(), and the base class tears down last.
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
};

const gxColor4F kRed{1, 0, 0, 1};
// The corners run clockwise with y up, and the offsets expected further down are worked out for
// this order.
const GXPoint kSquare[] = {GXPoint(0, 0), GXPoint(0, 10), GXPoint(10, 10), GXPoint(10, 0)};

// Shapes are appended to one vertex buffer, and a run records a GL mode with its number of
// vertices. Neighbouring shapes of the same mode extend the last run, so the order of the calls
// decides how many runs there are.
TEST_F(DrawNodeTest, ShapesOfOneModeShareARunAndLinesSplitIt)
{
    GXDrawNode* node = GXDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawDot(GXPoint(5, 5), 2, kRed);
    node->drawSegment(GXPoint(0, 0), GXPoint(10, 0), 1, kRed);
    node->drawPolygon(kSquare, 4, kRed, 1, gxColor4F{0, 0, 1, 1});
    using Runs = std::vector<GXDrawNode::PrimitiveRun>;
    // A dot takes 6 vertices and a segment 18. The square takes 30: 2 fill triangles (6) and 2
    // band triangles for each of its 4 edges (24).
    EXPECT_EQ(node->getPrimitives(), (Runs{{GL_TRIANGLES, 6 + 18 + 30}}));
    node->drawLine(GXPoint(0, 0), GXPoint(1, 1), kRed);
    node->drawDot(GXPoint(5, 5), 2, kRed);
    // The second dot cannot join the first triangle run, because the 2 line vertices lie between
    // them in the buffer. The total is 54 + 2 + 6 = 62.
    EXPECT_EQ(node->getPrimitives(), (Runs{{GL_TRIANGLES, 54}, {GL_LINES, 2}, {GL_TRIANGLES, 6}}));
    EXPECT_EQ(node->getBufferCount(), 62);
}

// From two points up the count is 3 * (n - 2) for the fill plus 6 * n for the band: 30 for n = 4,
// 21 for n = 3 and 12 for n = 2. A single point adds nothing. A zero border or a transparent
// border colour does not drop the band.
TEST_F(DrawNodeTest, PolygonVertexCounts)
{
    struct Case {
        unsigned int count;
        float border;
        gxColor4F borderColor;
        int vertices;
    } cases[] = {
        {4, 1, gxColor4F{0, 0, 0, 1}, 30}, // 2 fill and 8 band triangles
        {4, 0, gxColor4F{0, 0, 0, 1}, 30}, {3, 2, gxColor4F{0, 0, 0, 0}, 21},
        {2, 1, gxColor4F{0, 0, 0, 1}, 12}, // only the band: a thick line
        {1, 1, gxColor4F{0, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        // Each case has a fresh node, since the buffer count adds up over calls.
        GXDrawNode* node = GXDrawNode::create();
        node->drawPolygon(kSquare, c.count, kRed, c.border, c.borderColor);
        EXPECT_EQ(node->getBufferCount(), c.vertices) << c.count;
    }
}

TEST_F(DrawNodeTest, PolygonWithoutOutlineHasAHalfOffsetBandInTheFillColour)
{
    GXDrawNode* node = GXDrawNode::create();
    node->drawPolygon(kSquare, 4, gxColor4F{0, 1, 0, 1}, 0, gxColor4F{1, 1, 1, 1});
    const gxV2F_C4B_T2F* v = node->getBuffer();
    // Fill corner (0, 0) pulled in by half its offset (-1, -1).
    EXPECT_FLOAT_EQ(v[0].vertices.x, 0.5f);
    // The corner is 0 - (-1 * 0.5) = 0.5 on both axes.
    EXPECT_FLOAT_EQ(v[0].vertices.y, 0.5f);
    // All 30 vertices are checked: the 6 of the fill come first, and the 24 of the band start at
    // index 6.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(v[i].colors.g, 255) << i;
    // The first band triangle: inner i, inner j, outer j; outer carries the edge normal.
    const gxV2F_C4B_T2F& outer = v[6 + 2];
    // Texture coordinates run from length 0 on the inner side of the band to length 1 on its outer
    // side.
    EXPECT_FLOAT_EQ(std::hypot(outer.texCoords.u, outer.texCoords.v), 1.0f);
    EXPECT_FLOAT_EQ(v[6].texCoords.u, 0);
}

TEST_F(DrawNodeTest, BufferGrowsByTheLargerOfRequestAndCapacity)
{
    GXDrawNode* a = GXDrawNode::create();
    EXPECT_EQ(a->getBufferCapacity(), 512);
    // Each line adds 2 vertices, so 400 fit into the initial 512.
    for (int i = 0; i < 200; ++i)
        a->drawLine(GXPoint(), GXPoint(1, 1), kRed); // 400 in use
    EXPECT_EQ(a->getBufferCapacity(), 512);
    for (int i = 0; i < 100; ++i)
        a->drawLine(GXPoint(), GXPoint(1, 1), kRed); // 200 more
    // The 600 vertices exceed 512. The capacity grows by the larger of the request (2) and itself
    // (512), which gives 1024.
    EXPECT_EQ(a->getBufferCapacity(), 1024);

    GXDrawNode* c = GXDrawNode::create();
    // Filling the buffer exactly must not grow it yet, or the sum expected below would differ.
    for (int i = 0; i < 256; ++i)
        c->drawLine(GXPoint(), GXPoint(1, 1), kRed); // all 512 in use
    // 696 more at once (a polygon of 78 vertices): the capacity grows by 696, more than 512.
    std::vector<GXPoint> ring;
    // Negative angles keep the points clockwise, like kSquare. The last angle is 77 * 0.08 = 6.16,
    // just short of a full turn, so the ring does not overlap itself.
    for (int i = 0; i < 78; ++i)
        ring.emplace_back(std::cos(-i * 0.08f), std::sin(-i * 0.08f));
    c->drawPolygon(ring.data(), 78, kRed, 0, kRed);
    EXPECT_EQ(c->getBufferCapacity(), 512 + 696);

    c->clear();
    EXPECT_EQ(c->getBufferCount(), 0);
    EXPECT_TRUE(c->getPrimitives().empty());
    c->drawDot(GXPoint(), 1, kRed);
    EXPECT_EQ(c->getBufferCapacity(), 512 + 696); // clear keeps the buffer
}

// 0.5 * 255 = 127.5 becomes 127 and 0.999 * 255 = 254.7 becomes 254; rounding to nearest would
// give 128 and 255.
TEST_F(DrawNodeTest, ColourConversionTruncates)
{
    GXDrawNode* node = GXDrawNode::create();
    node->drawLine(GXPoint(), GXPoint(1, 1), gxColor4F{0.5f, 1, 0.999f, 0});
    const gxColor4B c = node->getBuffer()[0].colors;
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 254);
    EXPECT_EQ(c.a, 0);
}

TEST_F(DrawNodeTest, ColourLayerCornersFollowSizeColourAndOpacity)
{
    // The size has to be set before the layer is created, because a layer created from a colour
    // alone takes the window size as its content size.
    GXDirector::sharedDirector()->setWinSizeInPoints(GXSize(400, 300));
    GXLayerColor* layer = GXLayerColor::create(gxColor4B{255, 0, 0, 128});
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), GXSize(400, 300));
    EXPECT_EQ(layer->getType(), "GXLayerColor");
    gxBlendFunc blend = layer->getBlendFunc();
    EXPECT_EQ(blend.src, static_cast<unsigned>(GL_SRC_ALPHA));
    EXPECT_NEAR(layer->getSquareColors()[3].a, 128 / 255.0f, 1e-6);
    layer->setOpacity(255);
    EXPECT_FLOAT_EQ(layer->getSquareColors()[3].a, 1.0f);
    layer->changeWidth(50);
    EXPECT_EQ(layer->getContentSize(), GXSize(50, 300));
    // Corners 1 and 3 are the right-hand ones, 3 being the top right. Changing the width moves
    // their x and leaves the height at 300.
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[1].x, 50);
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[3].x, 50);
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[3].y, 300);
}

TEST_F(DrawNodeTest, GradientCornersFollowTheVector)
{
    GXDirector::sharedDirector()->setWinSizeInPoints(GXSize(400, 300));
    const gxColor4B white{255, 255, 255, 255}, black{0, 0, 0, 255};
    GXLayerGradient* g = GXLayerGradient::create(white, black, GXPoint(1, 0));
    ASSERT_NE(g, nullptr);
    // The pointer is kept across the setters below, so the test relies on them updating the same
    // array in place.
    const gxColor4F* c = g->getSquareColors();
    EXPECT_FLOAT_EQ(c[0].r, 1); // left corners: the start colour
    EXPECT_FLOAT_EQ(c[2].r, 1);
    EXPECT_NEAR(c[1].r, 0, 1e-6); // right corners: the end colour
    g->setCompressedInterpolation(false);
    // Without compression the unit vector does not reach the corners' full range: the left corners
    // get (1.414 + 1) / 2.828 = 0.854 of the start colour instead of all of it.
    const float t = (std::sqrt(2.0f) + 1) / (2 * std::sqrt(2.0f));
    EXPECT_NEAR(c[0].r, t, 1e-5);
    g->setVector(GXPoint(0, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(c[i].r, 1) << i; // the plain colour-layer fill
    g->setVector(GXPoint(0, -1));
    g->setCompressedInterpolation(true);
    EXPECT_FLOAT_EQ(c[2].r, 1); // default direction: start at the top
    EXPECT_NEAR(c[0].r, 0, 1e-6);
    g->setStartOpacity(200);
    g->setEndOpacity(100);
    g->setOpacity(128);
    // The layer's opacity scales both ends: 200 * 128 / 255 / 255 is about 0.394 at the top, and
    // 100 gives about 0.197 at the bottom.
    EXPECT_NEAR(c[2].a, 200 * (128 / 255.0f) / 255.0f, 1e-5);
    EXPECT_NEAR(c[0].a, 100 * (128 / 255.0f) / 255.0f, 1e-5);
    GXLayerGradient* plain = GXLayerGradient::create();
    EXPECT_EQ(plain->getVector(), GXPoint(0, -1));
    EXPECT_EQ(plain->getType(), "GXLayerGradient");
}

TEST_F(DrawNodeTest, CircleAndCurvePoints)
{
    std::vector<GXPoint> circle = gxCirclePoints(GXPoint(10, 10), 5, 0, 4, 1, 1);
    // Four segments step by 90 degrees. The fifth point repeats the first to close the circle, and
    // the centre comes last.
    ASSERT_EQ(circle.size(), 6u); // segments + 1 and the centre
    const GXPoint expected[] = {GXPoint(15, 10), GXPoint(10, 15), GXPoint(5, 10),
                                GXPoint(10, 5),  GXPoint(15, 10), GXPoint(10, 10)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(circle[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(circle[i].y, expected[i].y, 1e-4) << i;
    }
    // With one segment only the two end points come out, and the control point leaves no trace.
    std::vector<GXPoint> line = gxQuadBezierPoints(GXPoint(0, 0), GXPoint(50, 80), GXPoint(10, 0), 1);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0], GXPoint(0, 0));
    EXPECT_EQ(line[1], GXPoint(10, 0));
    std::vector<GXPoint> cubic = gxCubicBezierPoints(GXPoint(0, 0), GXPoint(0, 10), GXPoint(10, 10), GXPoint(10, 0), 2);
    ASSERT_EQ(cubic.size(), 3u);
    // At t = 0.5 the weights are 1, 3, 3 and 1 eighths: x = (30 + 10) / 8 = 5 and y = (30 + 30) /
    // 8 = 7.5.
    EXPECT_NEAR(cubic[1].x, 5, 1e-5);
    EXPECT_NEAR(cubic[1].y, 7.5, 1e-5);
    std::vector<GXPoint> spline =
        gxCardinalSplinePoints({GXPoint(0, 0), GXPoint(10, 0), GXPoint(20, 0), GXPoint(30, 0)}, 0.5f, 4);
    ASSERT_EQ(spline.size(), 5u);
    EXPECT_EQ(spline.front(), GXPoint(0, 0));
    EXPECT_EQ(spline.back(), GXPoint(30, 0));
    // The middle one of the five points lands on the third control point, x = 20, not halfway
    // along the line at 15.
    EXPECT_NEAR(spline[2].x, 20, 1e-4);
    EXPECT_TRUE(gxCardinalSplinePoints({}, 0.5f, 4).empty());
}

} // namespace
