// Atlas nodes and character-map labels.

#include "GXTextureTestSupport.h"

#include "gx/GXImage.h"
#include "gx/GXLabelAtlas.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"

using namespace gx;

namespace {

// Each test gets a freshly made 256x64 white sheet, so cell counts and texture coordinates can be
// worked out by hand.
class GXLabelAtlasTest : public gxtest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::string out;
        // Needs ImageMagick's convert on the machine. The PNG32 prefix forces RGBA output, since a
        // plain white picture could otherwise be stored in a smaller format without alpha.
        ASSERT_EQ(gxtest::run("convert -size 256x64 xc:white PNG32:" + m_resources + "digits.png", &out), 0) << out;
    }
    void TearDown() override {
        // The scale factor belongs to the shared director, so a test that leaves it at 2 would
        // halve sizes in the tests that follow.
        GXDirector::sharedDirector()->setContentScaleFactor(1.0f);
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
};

TEST_F(GXLabelAtlasTest, TilesPerRowAndColour) {
    GXAtlasNode* node = GXAtlasNode::create("digits.png", 32, 32, 4);
    ASSERT_NE(node, nullptr);
    // 256 / 32 = 8 cells across and 64 / 32 = 2 down.
    EXPECT_EQ(node->getItemsPerRow(), 8u);
    EXPECT_EQ(node->getItemsPerColumn(), 2u);
    // PNG textures are premultiplied: opacity darkens the colour but getColor keeps it.
    node->setOpacity(128);
    EXPECT_EQ(node->getDisplayedColor(), (gxColor3B{128, 128, 128}));
    EXPECT_EQ(node->getColor(), (gxColor3B{255, 255, 255}));
    EXPECT_EQ(node->getBlendFunc(), (gxBlendFunc{1, 0x0303}));
    // Drops the texture loaded at scale 1, so that the next node loads it again under the new
    // scale.
    GXTextureCache::sharedTextureCache()->removeAllTextures();
    GXDirector::sharedDirector()->setContentScaleFactor(2.0f);
    GXAtlasNode* hd = GXAtlasNode::create("digits.png", 32, 32, 4);
    // Cell sizes are passed in pixels and kept in points: 32 / 2 = 16. The sheet shrinks by the
    // same factor to 128x32 points, so it still holds 8 by 2 cells.
    EXPECT_EQ(hd->getItemWidth(), 16u);
    EXPECT_EQ(hd->getItemsPerRow(), 8u);
    EXPECT_EQ(hd->getItemsPerColumn(), 2u);
}

TEST_F(GXLabelAtlasTest, BytesPickCells) {
    GXLabelAtlas* label = GXLabelAtlas::create("12", "digits.png", 25, 32, '0');
    ASSERT_NE(label, nullptr);
    const gxV3F_C4B_T2F_Quad* q = label->getTextureAtlas()->quads();
    // The cell index is the byte less the first character: '1' - '0' = 1 starts at 1 * 25 pixels,
    // and '2' at 50. Both lie in the top row, so v is 0.
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.u, 25.f / 256);
    EXPECT_FLOAT_EQ(q[1].tl.texCoords.u, 50.f / 256);
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.v, 0);
    EXPECT_EQ(label->getContentSize(), GXSize(50, 32));
    EXPECT_EQ(label->getQuadsToDraw(), 2u);
    // A byte below the first character wraps to a high cell in a later row.
    label->setString("/");
    // The quads are fetched again rather than read through q, because a change of text can make
    // the atlas grow.
    EXPECT_GT(label->getTextureAtlas()->quads()[0].tl.texCoords.v, 0);
    // Thirteen characters need more quads than the two of the first text, so the capacity must
    // follow the string length.
    label->setString("0123456789012");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 13u);
    EXPECT_EQ(label->getContentSize().width, 13 * 25);
    label->setString("\xC3\xA9"); // one cell per byte
    EXPECT_EQ(label->getContentSize().width, 50);
    EXPECT_STREQ(label->getString(), "\xC3\xA9");

    GXDirector::sharedDirector()->setContentScaleFactor(2.0f);
    GXLabelAtlas* hd = GXLabelAtlas::create("123", "digits.png", 24, 32, '0');
    // Three cells of 24 pixels are 72 wide, which is 36 points at scale 2; the height goes from 32
    // to 16.
    EXPECT_EQ(hd->getContentSize(), GXSize(36, 16));
}

TEST_F(GXLabelAtlasTest, DescriptionFile) {
    // The texture name is relative to the description file, so "../digits.png" leads from maps/
    // back to the sheet. Character 48 is '0'.
    gxtest::writeFile(m_resources + "maps/digits.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                      "<key>textureFilename</key><string>../digits.png</string>"
                      "<key>itemWidth</key><string>16</string><key>itemHeight</key><string>32</string>"
                      "<key>firstChar</key><string>48</string></dict></plist>");
    GXLabelAtlas* label = GXLabelAtlas::create("42", "maps/digits.plist");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), GXSize(32, 32));
    gxtest::writeFile(m_resources + "bad.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>");
    // A well-formed file without the needed keys gives null, just like a file that does not exist.
    EXPECT_EQ(GXLabelAtlas::create("42", "bad.plist"), nullptr);
    EXPECT_EQ(GXLabelAtlas::create("42", "missing.plist"), nullptr);
}

} // namespace
