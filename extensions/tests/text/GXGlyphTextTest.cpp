// The markdown view's glyph text: UTF-8 decoding into the glyph map, word
// splitting, metrics against FreeType's Python binding, and one glyph drawn
// under a private Xvfb and read back.

#include "GXTextureTestSupport.h"

#include "gxext/text/GXGlyphText.h"

#include "gx/GXTextureAtlas.h"
#include "gx/GXNode.h"
#include "gx/kazmath.h"

using namespace gx;
using namespace gx::extension;

namespace {

// Also spliced into a Python string in single quotes inside a shell argument in double quotes, so
// the path must contain neither kind of quote.
const std::string kArial = std::string(KV_GENERATED_RESOURCES_DIR) + "/fonts/arialmt.ttf";

// Every test starts from a freshly built map. That matters because decoding adds entries to the
// map, and several tests count them.
class GlyphTextTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glyphs = buildGlyphMap(face, {kArial, 0});
    }
    void TearDown() override
    {
        // Deleting textures needs the GL context, so this comes before the base class's TearDown.
        deleteGlyphTextures(glyphs);
        GLTest::TearDown();
    }
    FontFace face;
    GlyphMap glyphs;
};

// Keys are unique integers in ascending order, so 256 entries with 0 first and 255 last leave no
// room for a gap.
TEST_F(GlyphTextTest, EagerRangeHoldsTheFirst256CodePoints)
{
    ASSERT_EQ(glyphs.size(), 256u);
    EXPECT_EQ(glyphs.begin()->first, 0);
    EXPECT_EQ(glyphs.rbegin()->first, 255);
    EXPECT_GT(glyphs['M'].advance, 0);
    EXPECT_NE(glyphs['M'].texture, 0u);
}

// The script loads the same glyph at the size 1024, which FreeType reads in 64ths of a point: 16
// points at 300 dpi, or 16 * 300 / 72 = 66.7 pixels per em. The advance also comes in 64ths, and
// the shift by 6 turns it into whole pixels.
TEST_F(GlyphTextTest, AdvanceAndBitmapOfMMatchFreetypesPythonBinding)
{
    std::string out;
    std::string script = "import freetype; f=freetype.Face('" + kArial +
                         "'); f.set_char_size(0,1024,300,300); f.load_char('M');"
                         " print(f.glyph.advance.x >> 6, f.glyph.bitmap.width, f.glyph.bitmap.rows,"
                         " f.glyph.bitmap_left, f.glyph.bitmap_top)";
    ASSERT_EQ(gxtest::run("/usr/bin/python3 -c \"" + script + "\"", &out), 0) << out;
    const Glyph& m = glyphs['M'];
    // Same order, single spaces and final newline as Python's print, so the two results can be
    // compared as text.
    std::string mine = std::to_string(m.advance) + " " + std::to_string(m.width) + " " + std::to_string(m.rows) + " " +
                       std::to_string(m.left) + " " + std::to_string(m.top) + "\n";
    EXPECT_EQ(mine, out);
}

// The cases share one map and must run in this order, because the sizes build on each other: 256
// until the euro sign makes 257, still 257 when it comes twice more, then 258. For the two-byte
// case, C3 gives the bits 00011 and A9 gives 101001, together 0xE9.
TEST_F(GlyphTextTest, DecodingFollowsTheLeadingBitsAndCachesNewCodePoints)
{
    struct Case {
        std::string text;
        std::vector<std::int32_t> codes;
        std::size_t mapSizeAfter;
    } cases[] = {
        {"\xC3\xA9", {0xE9}, 256},       // two bytes, already eager
        {"a\xE2\x82", {'a'}, 256},       // cut short: only the a
        {"\x80z", {0x80, 'z'}, 256},     // stray continuation byte is its own value
        {"\xFFz", {0xFF, 'z'}, 256},     // eight leading ones: one byte, decoding goes on
        {"\xE2\x82\xAC", {0x20AC}, 257}, // the euro sign is rendered once
        {"\xE2\x82\xAC\xE2\x82\xAC", {0x20AC, 0x20AC}, 257},
        {"\xF0\x9F\x98\x80", {0x1F600}, 258}, // four bytes
    };
    for (const Case& c : cases) {
        std::vector<Glyph> out = decodeWord(c.text, glyphs, face);
        ASSERT_EQ(out.size(), c.codes.size()) << c.text;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].advance, glyphs[c.codes[i]].advance) << c.text;
        EXPECT_EQ(glyphs.size(), c.mapSizeAfter) << c.text;
    }
    // A positive advance and a real texture show that the glyph was rendered, not just entered in
    // the map as an empty one.
    EXPECT_GT(glyphs[0x20AC].advance, 0);
    EXPECT_NE(glyphs[0x20AC].texture, 0u);
}

// There is one word more than there are spaces: two spaces between a and b leave an empty word of
// width 0 between them, and a leading space gives an empty first word.
TEST_F(GlyphTextTest, WordsSplitAtEverySpaceAndMeasureTheirAdvances)
{
    std::vector<TextWord> words = splitWords("a  b", glyphs, face);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "a");
    EXPECT_EQ(words[1].text, "");
    EXPECT_EQ(words[1].width, 0u);
    EXPECT_TRUE(words[1].glyphs.empty());
    EXPECT_EQ(words[2].width, static_cast<unsigned>(glyphs['b'].advance));
    EXPECT_EQ(splitWords(" ab", glyphs, face).size(), 2u);
    TextWord ab = splitWords("ab", glyphs, face).at(0);
    // The width is the plain sum of the advances, without kerning.
    EXPECT_EQ(ab.width, static_cast<unsigned>(glyphs['a'].advance + glyphs['b'].advance));
}

// A missing font does not stop the building: all 256 entries are there but empty, and the failure
// is logged once for each of them and once more besides.
TEST_F(GlyphTextTest, MissingFontLogsFreetypesCodeAndGivesEmptyGlyphs)
{
    gxtest::LogCapture logs;
    FontFace missing;
    GlyphMap empty = buildGlyphMap(missing, {m_resources + "nope.ttf", 0});
    EXPECT_EQ(empty.size(), 256u);
    EXPECT_EQ(logs.count("Freetype Loading Error: "), 257);
    EXPECT_EQ(logs.count(" (more information about freetype error codes in fterrdef.h header)\n"), 257);
    // All three letters are in the map with an advance of 0, so the word measures 0.
    EXPECT_EQ(splitWords("abc", empty, missing).at(0).width, 0u);
    deleteGlyphTextures(empty);
}

// The returned rectangle leaves the glyph's bearings out: it starts at the given x and reaches
// from y - rows up to y. The pixels do follow the bearings, starting at x + left and y - (rows -
// top), and so are checked separately by reading them back.
TEST_F(GlyphTextTest, OneGlyphDrawsItsBitmapInTheRunColourWithOneDrawCall)
{
    fileUtils()->setSearchPaths({m_resources, std::string(KV_SOURCE_ROOT) + "/resources/"});
    GXNode* node = GXNode::create();
    TextProgram text;
    setUpTextProgram(text, node);
    ASSERT_EQ(node->getShaderProgram(), text.program.get());
    ASSERT_GE(text.textColorLocation, 0);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Uniforms go to the program in use, so it has to be bound before the built-in ones and the
    // colour are set.
    gxGLUseProgram(text.program->getProgram());
    text.program->setUniformsForBuiltins();
    // Despite the alpha of 0.25, lit pixels must read back at 128 or more in red; a colour dimmed
    // by its alpha would reach only about 64.
    applyTextColor(text, {1, 0, 0, 0.25f});
    const Glyph& m = glyphs['M'];
    unsigned int draws = g_uNumberOfDraws;
    GXRect covered = drawGlyph(m, 100.5f, 80);
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_EQ(covered.origin, GXPoint(100.5f, 80.f - m.rows));
    EXPECT_EQ(covered.size, GXSize(m.width, m.rows));

    glFinish();
    std::string px(320 * 240 * 4, '\0');
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, &px[0]);
    // The starting values are out of range on purpose: if nothing is lit they stay as they are,
    // and the box checks below fail.
    int minX = 999, minY = 999, maxX = -1, maxY = -1, notRed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // glReadPixels returns the bottom row first, so y here counts upwards like the drawing
            // coordinates and needs no flipping.
            const auto* p = reinterpret_cast<const unsigned char*>(&px[(y * 320 + x) * 4]);
            if (p[1] > 8 || p[2] > 8)
                ++notRed;
            if (p[0] < 128)
                continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(notRed, 0);
    // The half pixel is cut off, which the tolerance of 1 below allows for.
    const int x0 = static_cast<int>(100.5f + m.left);
    const int y0 = 80 - (static_cast<int>(m.rows) - m.top);
    // Coverage edges are anti-aliased: the lit box sits inside the quad, at most a pixel in.
    EXPECT_NEAR(minX, x0, 1);
    EXPECT_NEAR(maxX, x0 + static_cast<int>(m.width) - 1, 1);
    EXPECT_NEAR(minY, y0, 1);
    EXPECT_NEAR(maxY, y0 + static_cast<int>(m.rows) - 1, 1);

    // An empty glyph covers nothing: the rectangle has no size and stays at the given point.
    EXPECT_EQ(drawGlyph(Glyph(), 7, 9), GXRect(7, 9, 0, 0));
}

} // namespace
