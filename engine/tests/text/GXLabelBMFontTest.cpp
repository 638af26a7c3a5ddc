// Bitmap-font labels: glyph layout, line feeds, kerning, wrapping, alignment, colour.

#include "GXTextureTestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXLabelBMFont.h"
#include "gx/GXTextureCache.h"

using namespace gx;

namespace {

// Builds one glyph line. All letters share the same size and an advance of 21, one more than their
// width, so line widths are easy to add up.
std::string glyph(int id, int x) {
    return "char id=" + std::to_string(id) + " x=" + std::to_string(x) +
           " y=0 width=20 height=24 xoffset=0 yoffset=4 xadvance=21 page=0 channel=15\n";
}

// Writes a small font whose numbers the tests reuse: line height 32, six letters, a space that
// advances 10, and one kerning pair, 'A' then 'V', of -2.
class GXLabelBMFontTest : public gxtest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::string out;
        ASSERT_EQ(gxtest::run("convert -size 256x64 xc:white PNG32:" + m_resources + "font.png", &out), 0) << out;
        std::string fnt = "info face=\"T\" size=32 padding=0,0,0,0\n"
                          "common lineHeight=32 base=26 scaleW=256 scaleH=64 pages=1\n"
                          "page id=0 file=\"font.png\"\nchars count=6\n";
        int x = 0;
        // The sum yields the old x while moving on by 22, so the glyphs start at 0, 22, 44, 66, 88
        // and 110, with 2 free pixels between neighbours.
        for (int id : {'A', 'B', 'C', 'V', 'W', 'X'}) fnt += glyph(id, (x += 22) - 22);
        fnt += "char id=32 x=200 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 channel=15\n";
        fnt += "kernings count=1\nkerning first=65 second=86 amount=-2\n";
        gxtest::writeFile(m_resources + "font.fnt", fnt);
    }
    void TearDown() override {
        // The descriptor and its texture are cached by name, and the next test writes the same
        // names again.
        GXLabelBMFont::purgeCachedData();
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // A glyph's tag is its index in the string. The result is null when that index has no sprite.
    static GXSprite* glyphAt(GXLabelBMFont* l, int tag) { return dynamic_cast<GXSprite*>(l->getChildByTag(tag)); }
};

TEST_F(GXLabelBMFontTest, LinesTagsAndHeights) {
    GXLabelBMFont* l = GXLabelBMFont::create("AB\nC", "font.fnt");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getContentSize().height, 64);
    ASSERT_NE(glyphAt(l, 0), nullptr);
    ASSERT_NE(glyphAt(l, 1), nullptr);
    // The line feed uses up index 2 without getting a sprite, so 'C' has tag 3, not 2.
    EXPECT_EQ(glyphAt(l, 2), nullptr);
    ASSERT_NE(glyphAt(l, 3), nullptr);
    EXPECT_LT(glyphAt(l, 3)->getPositionY(), glyphAt(l, 0)->getPositionY());
    // Positions are glyph centres, measured from the bottom. x is 20 / 2 = 10; y is the full
    // height 64 less the offset 4 less half the glyph height 12, which is 48.
    EXPECT_EQ(glyphAt(l, 0)->getPosition(), GXPoint(10, 32 + 32 - 4 - 12));
    GXLabelBMFont* trailing = GXLabelBMFont::create("AB\n", "font.fnt");
    // A line feed at the very end opens no further line, so the height stays at one line.
    EXPECT_EQ(trailing->getContentSize().height, 32);
    EXPECT_STREQ(l->getString(), "AB\nC");
    EXPECT_EQ(GXLabelBMFont::create("A", "missing.fnt"), nullptr);
    // Bytes that are not UTF-8 are skipped, never thrown.
    EXPECT_NE(GXLabelBMFont::create("A\xFF\xC3" "B", "font.fnt"), nullptr);
}

TEST_F(GXLabelBMFontTest, KerningAndSharedConfiguration) {
    GXLabelBMFont* av = GXLabelBMFont::create("AV", "font.fnt");
    GXLabelBMFont* ab = GXLabelBMFont::create("AB", "font.fnt");
    // Labels made from the same descriptor share one configuration object, so changing it for one
    // label would change it for the other.
    EXPECT_EQ(av->getConfiguration(), ab->getConfiguration());
    // In "AB" the second glyph is centred at 21 + 10 = 31; in "AV" the kerning of -2 pulls it to
    // 29. The content width shrinks by the same 2.
    EXPECT_FLOAT_EQ(glyphAt(ab, 1)->getPositionX() - glyphAt(av, 1)->getPositionX(), 2);
    EXPECT_EQ(ab->getContentSize().width - av->getContentSize().width, 2);
    EXPECT_EQ(av->kerningAmountForFirst('A', 'V'), -2);
    EXPECT_EQ(av->kerningAmountForFirst('V', 'A'), 0);
}

TEST_F(GXLabelBMFontTest, WrapsAtSpacesOrInsideWords) {
    // "AB CA" is 21*2 + 10 + 21*2 = 94 wide: a width of 60 breaks it after the space.
    GXLabelBMFont* l = GXLabelBMFont::create("AB CA", "font.fnt", 60);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getContentSize().height, 64);
    EXPECT_LE(l->getContentSize().width, 60);
    GXLabelBMFont* tight = GXLabelBMFont::create("ABCABC", "font.fnt", 50);
    EXPECT_EQ(tight->getContentSize().height, 32); // no space: no break
    tight->setLineBreakWithoutSpace(true);
    // Each letter advances 21, so two take 42 and a third would pass 50. Six letters therefore
    // make three lines, 3 * 32 = 96.
    EXPECT_EQ(tight->getContentSize().height, 96);
    EXPECT_LE(tight->getContentSize().width, 50);
    // A single glyph wider than the width still shows (and does not loop).
    GXLabelBMFont* narrow = GXLabelBMFont::create("AB", "font.fnt", 5);
    narrow->setLineBreakWithoutSpace(true);
    // A line takes at least one glyph even when that glyph is too wide, which gives two lines
    // here.
    EXPECT_EQ(narrow->getContentSize().height, 64);
}

TEST_F(GXLabelBMFontTest, AlignmentShiftsLines) {
    // The line feed has tag 3, so tag 2 is the last glyph of the long line and tag 4 is the only
    // glyph of the short one.
    GXLabelBMFont* left = GXLabelBMFont::create("ABC\nA", "font.fnt", -1, kGXTextAlignmentLeft);
    GXLabelBMFont* right = GXLabelBMFont::create("ABC\nA", "font.fnt", -1, kGXTextAlignmentRight);
    // Each line moves right by the content width less the line's width.
    float longWidth = left->getChildByTag(2)->getPositionX() + 10;
    EXPECT_FLOAT_EQ(right->getChildByTag(0)->getPositionX() - left->getChildByTag(0)->getPositionX(),
                    left->getContentSize().width - longWidth);
    float lineWidth = left->getChildByTag(4)->getPositionX() + 10;
    EXPECT_FLOAT_EQ(right->getChildByTag(4)->getPositionX() - left->getChildByTag(4)->getPositionX(),
                    left->getContentSize().width - lineWidth);
    GXLabelBMFont* centre = GXLabelBMFont::create("ABC\nA", "font.fnt", -1, kGXTextAlignmentCenter);
    // Centring moves a line by half the space that right alignment moves it by.
    EXPECT_FLOAT_EQ(centre->getChildByTag(4)->getPositionX() - left->getChildByTag(4)->getPositionX(),
                    left->getContentSize().width / 2 - lineWidth / 2);
}

TEST_F(GXLabelBMFontTest, ColourCascadesToGlyphs) {
    GXNodeRGBA* parent = GXNodeRGBA::create();
    parent->setCascadeColorEnabled(true);
    parent->setColor(gxColor3B{128, 128, 128});
    GXLabelBMFont* l = GXLabelBMFont::create("AB", "font.fnt");
    parent->addChild(l);
    // White times the parent's 128 shows as 128. It is set after the label joins the parent, so
    // the parent's colour is there to be applied.
    l->setColor(gxColor3B{255, 255, 255});
    EXPECT_EQ(l->getDisplayedColor(), (gxColor3B{128, 128, 128}));
    EXPECT_EQ(glyphAt(l, 0)->getDisplayedColor(), (gxColor3B{128, 128, 128}));
    // The glyphs follow the label's colour even though its own cascade flag reads false, so the
    // flag cannot be used to tell whether children are tinted.
    EXPECT_FALSE(l->isCascadeColorEnabled());
    l->setOpacity(100);
    // The parent was only told to pass on colour, so the label's 100 reaches the glyphs unscaled.
    EXPECT_EQ(glyphAt(l, 1)->getDisplayedOpacity(), 100);
}

} // namespace
