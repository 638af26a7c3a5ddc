// Bitmap-font descriptors and their shared cache.

#include "TestSupport.h"

#include "gx/GXBMFontConfiguration.h"

using namespace gx;

namespace {

// Codes 65, 86 and 32 are 'A', 'V' and the space. Offsets, advances and padding differ from each
// other so that a mixed-up field shows in the checks, and the last line has no line feed, so the
// reader must also finish a line at the end of the text.
const char* kDescriptor =
    "info face=\"Test\" size=32 bold=0 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=32 base=26 scaleW=256 scaleH=256 pages=1 packed=0\n"
    "page id=0 file=\"test.png\"\n"
    "chars count=3\n"
    "char id=65   x=2     y=2     width=20    height=24    xoffset=0     yoffset=4     xadvance=21    page=0  channel=15\n"
    "char id=86   x=24    y=2     width=19    height=24    xoffset=-1    yoffset=4     xadvance=19    page=0  channel=15\n"
    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     xadvance=8     page=0  channel=15\n"
    "kernings count=1\n"
    "kerning first=65  second=86  amount=-2";

// Relative names resolve in the test's own resource folder, because it is the one search path set
// here.
class BMFontConfigurationTest : public gxtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fileUtils()->setSearchPaths({m_resources});
    }
    void TearDown() override {
        // The cache outlives a single test, so without this a later test that reuses a file name
        // would get the earlier descriptor.
        FNTConfigRemoveCache();
        EngineTest::TearDown();
    }
};

TEST_F(BMFontConfigurationTest, ReadsGlyphsKerningPaddingAndAtlas) {
    // The same descriptor has to read alike with either line ending; a carriage return left on a
    // line would spoil its last value.
    for (const char* eol : {"\n", "\r\n"}) {
        std::string text = kDescriptor;
        if (std::string(eol) == "\r\n") {
            std::string crlf;
            for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            text = crlf;
        }
        gxtest::writeFile(m_resources + "fonts/test.fnt", text);
        // The second pass rewrites the same file name, so the cached result of the first pass has
        // to go or the CRLF text would never be read.
        FNTConfigRemoveCache();
        GXBMFontConfiguration* config = FNTConfigLoadFile("fonts/test.fnt");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCommonHeight(), 32);
        EXPECT_EQ(config->glyphCount(), 3u);
        EXPECT_EQ(config->getCharacterSet()->count(65), 1u);
        EXPECT_EQ(config->getCharacterSet()->count(66), 0u);
        const _BMFontDef* a = config->fontDefForChar(65);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->rect, GXRect(2, 2, 20, 24));
        EXPECT_EQ(a->xOffset, 0);
        EXPECT_EQ(a->yOffset, 4);
        EXPECT_EQ(a->xAdvance, 21);
        EXPECT_EQ(config->fontDefForChar(86)->xOffset, -1);
        // Kerning depends on order: the file has only 65 then 86, so "AV" gives -2 and "VA" has no
        // entry and gives 0.
        EXPECT_EQ(config->kerningAmount('A', 'V'), -2);
        EXPECT_EQ(config->kerningAmount('V', 'A'), 0);
        EXPECT_EQ(config->kerningCount(), 1u);
        EXPECT_EQ(config->getPadding().top, 1);
        EXPECT_EQ(config->getPadding().right, 2);
        EXPECT_EQ(config->getPadding().bottom, 3);
        EXPECT_EQ(config->getPadding().left, 4);
        // The page's file name is taken relative to the descriptor: "test.png" named in
        // fonts/test.fnt becomes fonts/test.png under the resource folder.
        EXPECT_EQ(config->getAtlasName(), m_resources + "fonts/test.png");
        EXPECT_NE(config->getExtraDescription().find("Glphys:3 Kernings:1"), std::string::npos);
    }
}

TEST_F(BMFontConfigurationTest, CacheSharesUntilPurged) {
    gxtest::writeFile(m_resources + "a.fnt", kDescriptor);
    GXBMFontConfiguration* first = FNTConfigLoadFile("a.fnt");
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the first object alive through the purge. If it were freed, the
    // new one could land at the same address and the inequality below would prove nothing.
    first->retain();
    EXPECT_EQ(FNTConfigLoadFile("a.fnt"), first);
    FNTConfigRemoveCache();
    GXBMFontConfiguration* again = FNTConfigLoadFile("a.fnt");
    EXPECT_NE(again, first);
    first->release();
    EXPECT_EQ(FNTConfigLoadFile("missing.fnt"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);
}

TEST_F(BMFontConfigurationTest, OddLinesDoNotBreakReading) {
    gxtest::writeFile(m_resources + "odd.fnt",
                      "info face=\"x\"\ncommon lineHeight=20\npage id=0\nchar id=66 x=1\nkerning first=1\n");
    GXBMFontConfiguration* config = FNTConfigLoadFile("odd.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 20);
    // A page line without a file leaves the atlas name empty, and loading still succeeds.
    EXPECT_EQ(config->getAtlasName(), "");
    ASSERT_NE(config->fontDefForChar(66), nullptr);
    // Attributes that are present are kept even when the rest of the line is missing.
    EXPECT_EQ(config->fontDefForChar(66)->rect.origin.x, 1);
}

} // namespace
