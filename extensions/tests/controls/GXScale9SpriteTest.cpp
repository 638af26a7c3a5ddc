// The nine-slice sprite: slicing, lazy layout, insets, frames (rotated too),
// colour, and corners that keep their pixels at any size.
#include "ControlTestSupport.h"

#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXArray.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

using namespace gx;
using namespace gx::extension;

namespace {

// Draws test images with an external image tool, builds nine-piece sprites from them and checks
// the result in two ways. The pixel tests put a sprite on the scene at a fixed place, render a
// frame and compare crops of it with crops of the source image. The other tests read node state
// directly: sizes, insets, piece positions and scales, colours. Layout is deferred, so a new size
// or inset reaches the pieces only when the sprite is visited, by a rendered frame or by an
// explicit visit().
class Scale9Test : public gxctest::ControlTest {
protected:
    // A 90 x 60 image of nine 30 x 20 blocks of distinct colours.
    std::string blocksImage(const std::string& name = "blocks.png")
    {
        // Listed in reading order, top-left first, so index i gives column i % 3 and row i / 3.
        // With nine different colours, a piece drawn in the wrong place shows up as a pixel
        // difference.
        static const char* colours[9] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff",
                                         "#00ffff", "#800000", "#008000", "#000080"};
        std::string command = "convert -size 90x60 xc:black";
        for (int i = 0; i < 9; ++i) {
            const int x = (i % 3) * 30, y = (i / 3) * 20;
            // The rectangle's second corner is inclusive, hence + 29 and + 19 for a 30 x 20 block.
            // Block 5 starts at x = 60, y = 20 and is drawn as 60,20 to 89,39.
            command += " -fill '" + std::string(colours[i]) + "' -draw 'rectangle " + std::to_string(x) + "," +
                       std::to_string(y) + " " + std::to_string(x + 29) + "," + std::to_string(y + 19) + "'";
        }
        const std::string file = root + "/" + name;
        tool(command + " PNG32:" + file);
        return file;
    }
    // Exact texels: the stretched pieces must not blend with their neighbours.
    GXScale9Sprite* onStage(GXScale9Sprite* sprite, const GXSize& size)
    {
        // The sprite must already have its batch node, since the texture is reached through it; a
        // sprite whose image could not be read has none.
        sprite->getBatchNode()->getTexture()->setAliasTexParameters();
        // With the anchor at the lower left, the position is the sprite's lower-left corner, which
        // the fixed crop offsets in expectSlicedLike rely on.
        sprite->setAnchorPoint(GXPoint(0, 0));
        sprite->setPosition(GXPoint(20, 30));
        sprite->setContentSize(size);
        scene->addChild(sprite);
        return sprite;
    }
    // Geometry is WIDTHxHEIGHT+X+Y, counted from the top left of the image. +repage drops the
    // offset that cropping leaves on the canvas, so two crops from different places can be
    // compared. An empty scale keeps the crop's size.
    std::string crop(const std::string& file, const std::string& geometry, const std::string& name,
                     const std::string& scale = "")
    {
        const std::string out = root + "/" + name;
        tool("convert " + file + " -crop " + geometry + " +repage " + (scale.empty() ? "" : "-scale " + scale + " ") +
             "PNG32:" + out);
        return out;
    }
    // Every corner equals the source's; edges and centre are the source's blocks stretched.
    void expectSlicedLike(const std::string& source, const std::string& frame)
    {
        // The frame offsets hold only for a 150 x 60 sprite placed by onStage. Scene y runs up and
        // image y runs down: the sprite's top is at 30 + 60 = 90, which is row 240 - 90 = 150 of
        // the frame. Columns start at 20, 50 and 140. Only the middle column is scaled, from 30 to
        // 90 pixels, because the height equals the source's.
        struct Piece {
            const char* name;
            const char* inFrame;
            const char* inSource;
            const char* scale;
        } pieces[] = {
            {"tl", "30x20+20+150", "30x20+0+0", ""},           {"tr", "30x20+140+150", "30x20+60+0", ""},
            {"bl", "30x20+20+190", "30x20+0+40", ""},          {"br", "30x20+140+190", "30x20+60+40", ""},
            {"c", "90x20+50+170", "30x20+30+20", "300%x100%"}, {"t", "90x20+50+150", "30x20+30+0", "300%x100%"},
            {"l", "30x20+20+170", "30x20+0+20", ""},           {"r", "30x20+140+170", "30x20+60+20", ""},
        };
        for (const auto& p : pieces) {
            const std::string got = crop(frame, p.inFrame, std::string("got-") + p.name + ".png");
            const std::string want = crop(source, p.inSource, std::string("want-") + p.name + ".png", p.scale);
            // A non-fatal check, so one run names each piece that differs.
            EXPECT_EQ(differing(got, want), "0") << p.name;
        }
    }
};

// Tag 0 is the centre, 1 to 4 are the edges and 5 to 8 the corners.
float pieceScaleX(GXScale9Sprite* s, int tag) { return s->getBatchNode()->getChildByTag(tag)->getScaleX(); }
GXPoint piecePosition(GXScale9Sprite* s, int tag) { return s->getBatchNode()->getChildByTag(tag)->getPosition(); }

} // namespace

TEST_F(Scale9Test, CornersKeepTheirPixelsAndTheCentreStretchesAt150x60)
{
    const std::string source = blocksImage();
    // A zero rect stands for the whole image, and zero insets for a division into thirds.
    GXScale9Sprite* sprite = GXScale9Sprite::create(source.c_str(), GXRectZero, GXRectZero);
    ASSERT_NE(sprite, nullptr);
    onStage(sprite, GXSize(150, 60));
    expectSlicedLike(source, renderScene("frame.png"));
}

TEST_F(Scale9Test, ARotatedFrameDrawsLikeTheUprightRegion)
{
    const std::string upright = blocksImage();
    // Sprite sheets store rotated regions turned a quarter clockwise.
    const std::string sheet = root + "/sheet.png";
    tool("convert " + upright + " -rotate 90 PNG32:" + sheet);
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(sheet.c_str());
    ASSERT_NE(texture, nullptr);
    // The rect gives the region's upright size, 90 x 60, although it covers 60 x 90 pixels of the
    // turned sheet; the rotated flag tells the two apart.
    GXSpriteFrame* frame =
        GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, 90, 60), true, GXPoint(0, 0), GXSize(90, 60));
    GXScale9Sprite* sprite = GXScale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isSpriteFrameRotated());
    EXPECT_EQ(sprite->getOriginalSize(), GXSize(90, 60));
    onStage(sprite, GXSize(150, 60));
    expectSlicedLike(upright, renderScene("rotated.png"));
}

TEST_F(Scale9Test, ThirdsAndTheirLayoutAtAWiderSize)
{
    GXScale9Sprite* sprite = GXScale9Sprite::create(blocksImage().c_str(), GXRectZero, GXRectZero);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOriginalSize(), GXSize(90, 60));
    EXPECT_EQ(sprite->getPreferredSize(), GXSize(90, 60));
    EXPECT_EQ(sprite->getContentSize(), GXSize(90, 60));
    EXPECT_EQ(sprite->getAnchorPoint(), GXPoint(0.5f, 0.5f));
    // The insets in use are the computed thirds, while getCapInsets still returns the zero rect
    // that was passed in.
    EXPECT_EQ(sprite->getCapInsetsInternal(), GXRect(30, 20, 30, 20));
    EXPECT_EQ(sprite->getCapInsets(), GXRectZero);
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getChildren()->objectAtIndex(0), sprite->getBatchNode());
    ASSERT_EQ(sprite->getBatchNode()->getChildrenCount(), 9u);
    // The centre lies lowest, the edges above it and the corners on top.
    const int zOrders[9] = {0, 1, 1, 1, 1, 2, 2, 2, 2};
    for (int tag = 0; tag < 9; ++tag) {
        GXNode* piece = sprite->getBatchNode()->getChildByTag(tag);
        ASSERT_NE(piece, nullptr) << tag;
        EXPECT_EQ(piece->getZOrder(), zOrders[tag]) << tag;
        EXPECT_EQ(piece->getContentSize(), GXSize(30, 20)) << tag;
    }
    sprite->setPreferredSize(GXSize(150, 60));
    EXPECT_EQ(sprite->getContentSize(), GXSize(150, 60));
    EXPECT_TRUE(sprite->arePositionsDirty());
    sprite->visit(); // the lazy layout
    EXPECT_FALSE(sprite->arePositionsDirty());
    // The middle column gets what the two 30-wide corners leave: (150 - 60) / 30 = 3.
    EXPECT_FLOAT_EQ(pieceScaleX(sprite, 0), 3);
    // Positions are lower-left corners inside the sprite: x = 150 - 30, y = 60 - 20.
    EXPECT_EQ(piecePosition(sprite, 5), GXPoint(120, 40)); // top-right
    EXPECT_EQ(piecePosition(sprite, 4), GXPoint(30, 0));   // bottom
    EXPECT_FLOAT_EQ(pieceScaleX(sprite, 4), 3);
    // Below the corners' size nothing is clamped: the scale goes negative.
    sprite->setContentSize(GXSize(40, 60));
    sprite->visit();
    // Here (40 - 60) / 30 is about -0.67, so the centre is mirrored.
    EXPECT_LT(pieceScaleX(sprite, 0), 0);
}

TEST_F(Scale9Test, InsetsBecomeCapInsetsAndKeepTheNodesSize)
{
    const std::string source = root + "/wide.png";
    tool("convert -size 100x50 xc:white PNG32:" + source);
    GXScale9Sprite* sprite = GXScale9Sprite::create(source.c_str(), GXRectZero, GXRectZero);
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(GXSize(300, 80));
    // Clears the dirty flag, so the flag checked further down can only come from the inset
    // setters.
    sprite->visit();
    sprite->setInsetLeft(10);
    sprite->setInsetTop(5);
    sprite->setInsetRight(20);
    sprite->setInsetBottom(15);
    // The centre is what the insets leave of the 100 x 50 image: width 100 - 10 - 20 = 70, height
    // 50 - 5 - 15 = 30.
    EXPECT_EQ(sprite->getCapInsets(), GXRect(10, 5, 70, 30));
    EXPECT_EQ(sprite->getContentSize(), GXSize(300, 80)); // the rebuild does not shrink it
    EXPECT_TRUE(sprite->arePositionsDirty());             // same size, new pieces: laid out again
    // Tag 6 is the top-left corner, so its size is the left inset by the top inset.
    EXPECT_EQ(sprite->getBatchNode()->getChildByTag(6)->getContentSize(), GXSize(10, 5));
    for (auto setter : {&GXScale9Sprite::setInsetLeft, &GXScale9Sprite::setInsetTop, &GXScale9Sprite::setInsetRight,
                        &GXScale9Sprite::setInsetBottom})
        (sprite->*setter)(0);
    // With all four insets back at 0 the stored rect is zero again, which brings back the thirds.
    EXPECT_EQ(sprite->getCapInsets(), GXRectZero);
    EXPECT_EQ(sprite->getCapInsetsInternal(), GXRect(100.0f / 3, 50.0f / 3, 100.0f / 3, 50.0f / 3));
}

TEST_F(Scale9Test, FramesReplaceOrKeepInsets)
{
    const std::string source = blocksImage();
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(source.c_str());
    ASSERT_NE(texture, nullptr);
    GXScale9Sprite* sprite = GXScale9Sprite::createWithSpriteFrame(GXSpriteFrame::createWithTexture(texture));
    ASSERT_NE(sprite, nullptr);
    sprite->setInsetLeft(4);
    sprite->setInsetRight(6);
    sprite->setAnchorPoint(GXPoint(0.25f, 1));
    sprite->setContentSize(GXSize(200, 70));

    // A display frame (timelines) keeps insets, anchor and size; the region follows the frame.
    sprite->setDisplayFrame(GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, 60, 40)));
    EXPECT_EQ(sprite->getInsetLeft(), 4);
    // The kept insets are applied to the new 60 x 40 region: width 60 - 4 - 6 = 50, full height
    // 40.
    EXPECT_EQ(sprite->getCapInsets(), GXRect(4, 0, 50, 40));
    EXPECT_EQ(sprite->getAnchorPoint(), GXPoint(0.25f, 1));
    EXPECT_EQ(sprite->getContentSize(), GXSize(200, 70));
    EXPECT_EQ(sprite->getOriginalSize(), GXSize(60, 40));
    sprite->setDisplayFrame(nullptr); // nothing
    EXPECT_EQ(sprite->getOriginalSize(), GXSize(60, 40));

    // A sprite frame starts afresh: insets 0, the region's size.
    sprite->setSpriteFrame(GXSpriteFrame::createWithTexture(texture, GXRect(30, 20, 30, 20)));
    EXPECT_EQ(sprite->getInsetLeft(), 0);
    EXPECT_EQ(sprite->getInsetRight(), 0);
    EXPECT_EQ(sprite->getContentSize(), GXSize(30, 20));
    EXPECT_EQ(sprite->getSpriteRect(), GXRect(30, 20, 30, 20));
}

TEST_F(Scale9Test, ColourSetBeforeTheFirstRebuildStaysOnTheNodeOnly)
{
    const std::string source = blocksImage();
    // Built by hand instead of through create(), so that colour and opacity can be set before any
    // piece exists.
    auto* sprite = new GXScale9Sprite();
    sprite->autorelease();
    sprite->setColor(gxColor3B{10, 20, 30});
    sprite->setOpacity(100);
    ASSERT_TRUE(sprite->initWithFile(source.c_str()));
    EXPECT_EQ(sprite->getColor(), (gxColor3B{10, 20, 30}));
    auto* piece = static_cast<GXSprite*>(sprite->getBatchNode()->getChildByTag(0));
    EXPECT_EQ(piece->getColor(), (gxColor3B{255, 255, 255}));
    sprite->setColor(gxColor3B{1, 2, 3});
    sprite->setOpacity(50);
    for (int tag = 0; tag < 9; ++tag) {
        auto* p = static_cast<GXSprite*>(sprite->getBatchNode()->getChildByTag(tag));
        EXPECT_EQ(p->getColor(), (gxColor3B{1, 2, 3})) << tag;
        EXPECT_EQ(p->getOpacity(), 50) << tag;
    }
    // Later rebuilds give the pieces the node's colour again.
    sprite->setCapInsets(GXRect(10, 10, 10, 10));
    // Fetched again because the new insets rebuild the pieces, so the earlier pointer must not be
    // used.
    piece = static_cast<GXSprite*>(sprite->getBatchNode()->getChildByTag(8));
    EXPECT_EQ(piece->getColor(), (gxColor3B{1, 2, 3}));
    EXPECT_EQ(piece->getOpacity(), 50);
}

TEST_F(Scale9Test, EmptyAndFailedCreations)
{
    GXScale9Sprite* empty = GXScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getBatchNode(), nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    empty->setCapInsets(GXRect(1, 2, 3, 4)); // stored, nothing built
    EXPECT_EQ(empty->getCapInsets(), GXRect(1, 2, 3, 4));
    EXPECT_EQ(empty->getBatchNode(), nullptr);
    empty->setContentSize(GXSize(50, 50));
    empty->visit(); // harmless
    // An unknown frame name gives no sprite at all, unlike an unreadable file, so callers have to
    // check for null here.
    EXPECT_EQ(GXScale9Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
    GXScale9Sprite* missing = GXScale9Sprite::create((root + "/missing.png").c_str(), GXRectZero, GXRectZero);
    ASSERT_NE(missing, nullptr); // an unreadable file leaves an empty node, never a crash
    EXPECT_EQ(missing->getBatchNode(), nullptr);
}
