// The director's statistics overlay, its start-up texture settings and the
// caches its purge empties.

#include "GXTextureTestSupport.h"

#include "gx/GXAnimation.h"
#include "gx/GXAnimationCache.h"
#include "gx/GXBMFontConfiguration.h"
#include "gx/GXImage.h"
#include "gx/GXScene.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace gx;

namespace {

// The drawing helpers work as a pair: drawOverlay clears and fills the back buffer, and litPixels
// reads that same buffer without a swap, so nothing else may draw between the two calls.
class DirectorStatsTest : public gxtest::GLTest {
protected:
    // Lit pixels (red above 64) of a window rectangle of the back buffer.
    static int litPixels(int x, int y, int w, int h, std::string* bytes = nullptr) {
        glFinish();
        glReadBuffer(GL_BACK);
        // Four bytes per pixel, so a 60 x 75 rectangle needs 18000. The cast comes first to make
        // the whole product a size_t.
        std::string px(static_cast<std::size_t>(w) * h * 4, '\0');
        // Rows are written back to back, which is the layout that the buffer size and the loop
        // below count on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, &px[0]);
        int lit = 0;
        // Steps over the red bytes. The cast matters where char is signed: a full 255 would read
        // as -1 and not count as lit.
        for (std::size_t i = 0; i < px.size(); i += 4) lit += static_cast<unsigned char>(px[i]) > 64;
        if (bytes) *bytes = px;
        return lit;
    }
    // Draws only the overlay into the cleared back buffer, as a frame would.
    static void drawOverlay() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The push and pop leave the matrix stack as it was, whatever the overlay does to the top
        // matrix.
        kmGLPushMatrix();
        GXDirector::sharedDirector()->showStats();
        kmGLPopMatrix();
    }
    // Writes a one-glyph bitmap font file into the resources and loads it through the cache.
    GXBMFontConfiguration* loadProbeFont(const std::string& file) {
        // Defines one 4x4 glyph for character 65, 'A'. The page image it names is not written
        // here, as the tests need only the configuration object.
        gxtest::writeFile(m_resources + file,
                          "info face=\"Probe\" size=8\ncommon lineHeight=8 base=6 scaleW=16 scaleH=16 pages=1\n"
                          "page id=0 file=\"probe.png\"\nchars count=1\n"
                          "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n");
        return FNTConfigLoadFile(file.c_str());
    }
    // A 2x2 opaque white image.
    static bool initWhite(GXImage& image) {
        unsigned char white[16];
        std::memset(white, 255, sizeof white);
        return image.initWithImageData(white, 16, GXImage::kFmtRawData, 2, 2, 8);
    }
};

// Checks the picture the overlay cuts its digits from. Glyph cells are 12 pixels wide and follow
// the character codes from '.', so '9' fills columns 132 to 143 of the 256.
TEST_F(DirectorStatsTest, DigitsImageHasTwelvePixelGlyphsFromTheFullStop) {
    const unsigned char* data = nullptr;
    unsigned int length = 0;
    GXDirector::getFPSImageData(&data, &length);
    ASSERT_NE(data, nullptr);
    GXImage image;
    ASSERT_TRUE(image.initWithImageData(data, static_cast<int>(length), GXImage::kFmtPng));
    EXPECT_EQ(image.getWidth(), 256);
    EXPECT_EQ(image.getHeight(), 32);
    ASSERT_TRUE(image.hasAlpha());
    auto cell = [&](char c) {
        std::string alpha;
        // '.' is code 46 and '0' is 48, so '0' starts at column 24; the cell between them belongs
        // to '/'.
        int left = (c - '.') * 12;
        for (int y = 0; y < 32; ++y)
            for (int x = left; x < left + 12; ++x) alpha.push_back(static_cast<char>(image.getData()[(y * 256 + x) * 4 + 3]));
        return alpha;
    };
    auto lit = [](const std::string& a) {
        int n = 0;
        for (char v : a) n += static_cast<unsigned char>(v) > 128;
        return n;
    };
    for (char c : std::string("0123456789")) EXPECT_GT(lit(cell(c)), 10) << c;
    EXPECT_GT(lit(cell('.')), 0);
    // Digits of similar shape must differ, which shows that the cells hold separate glyphs and not
    // one repeated picture.
    EXPECT_NE(cell('0'), cell('8'));
    EXPECT_NE(cell('1'), cell('7'));
    // The bottom row stays clear: out-of-range characters sample it.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(image.getData()[(31 * 256 + x) * 4 + 3], 0) << x;
}

TEST_F(DirectorStatsTest, OverlayDrawsBottomLeftAndRefreshesItsTexts) {
    GXDirector* director = GXDirector::sharedDirector();
    director->runWithScene(GXScene::create());
    director->mainLoop();

    drawOverlay();
    EXPECT_EQ(litPixels(0, 0, 320, 240), 0) << "no overlay while statistics are off";
    // The digits texture is made on demand: it is missing while statistics are off, and present
    // right after setDisplayStats(true), before the overlay is drawn.
    EXPECT_EQ(GXTextureCache::sharedTextureCache()->textureForKey("gx_fps_images"), nullptr);

    director->setDisplayStats(true);
    ASSERT_NE(GXTextureCache::sharedTextureCache()->textureForKey("gx_fps_images"), nullptr);
    drawOverlay();
    std::string before;
    // Three rows of 24-pixel glyphs (scale 240 / 320) in the bottom-left corner.
    EXPECT_GT(litPixels(0, 0, 60, 75, &before), 100);
    // Together with the corner above, these two rectangles cover the whole 320 x 240 window. Three
    // rows of 24 pixels make 72, which fits the 75 allowed.
    EXPECT_EQ(litPixels(60, 0, 260, 240), 0);
    EXPECT_EQ(litPixels(0, 75, 60, 165), 0);
    EXPECT_EQ(g_uNumberOfDraws, 0u) << "the overlay resets the draw counter";

    // Texts refresh once more than half a second has accumulated.
    director->mainLoop();
    // The sleep falls between two frames, so the second one measures at least 550 ms and passes
    // the refresh limit by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    director->mainLoop();
    drawOverlay();
    std::string after;
    EXPECT_GT(litPixels(0, 0, 60, 75, &after), 50);
    // Compares the bytes, not the counts, since two different texts can light the same number of
    // pixels.
    EXPECT_NE(before, after);
}

// A configuration value takes effect only when setDefaultValues reads it, so that call follows
// each setObject.
TEST_F(DirectorStatsTest, ConfigurationSetsThePngFormatAndPvrAlpha) {
    GXDirector* director = GXDirector::sharedDirector();
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    // The order of the cases matters. The last value is not recognised and must leave the format
    // of the case before it, RGB5A1, in place.
    struct Case {
        const char* value;
        GXTexture2DPixelFormat expected;
    } cases[] = {
        {"rgba4444", kGXTexture2DPixelFormat_RGBA4444},
        {"rgba8888", kGXTexture2DPixelFormat_RGBA8888},
        {"rgba5551", kGXTexture2DPixelFormat_RGB5A1},
        {"rgb565", kGXTexture2DPixelFormat_RGB5A1},  // unknown: left as it was
    };
    for (const Case& c : cases) {
        conf->setObject("gx.texture.pixel_format_for_png", GXString::create(c.value));
        director->setDefaultValues();
        EXPECT_EQ(GXTexture2D::defaultAlphaPixelFormat(), c.expected) << c.value;
    }
    // Trying both values means that one of the two passes has to change the setting, whatever it
    // was at first.
    for (bool premultiplied : {true, false}) {
        conf->setObject("gx.texture.pvrv2_has_alpha_premultiplied", GXBool::create(premultiplied));
        director->setDefaultValues();
        EXPECT_EQ(GXTexture2D::PVRImagesHavePremultipliedAlphaSetting(), premultiplied);
    }
    // The format is static state that outlives the test, so RGB5A1 is not left behind for the
    // tests that follow.
    conf->setObject("gx.texture.pixel_format_for_png", GXString::create("rgba8888"));
    director->setDefaultValues();
}

// Puts one entry into each of four caches, lets the director purge itself and then looks for the
// entries again.
TEST_F(DirectorStatsTest, PurgeEmptiesFontTextureFrameAndAnimationCaches) {
    GXBMFontConfiguration* font = loadProbeFont("probe.fnt");
    ASSERT_NE(font, nullptr);
    // Holding the old configuration keeps its address taken. Without this a reloaded one could
    // land at the same address and the pointer comparison would prove nothing.
    font->retain();
    GXImage image;
    ASSERT_TRUE(initWhite(image));
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addUIImage(&image, "probe", false);
    ASSERT_NE(texture, nullptr);
    GXSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(GXSpriteFrame::createWithTexture(texture), "probe");
    GXAnimationCache::sharedAnimationCache()->addAnimation(GXAnimation::create(), "probe");

    GXDirector* director = GXDirector::sharedDirector();
    director->runWithScene(GXScene::create());
    director->mainLoop();
    // end() is only a request; the purge happens inside the next mainLoop.
    director->end();
    director->mainLoop();
    ASSERT_FALSE(GXDirector::hasSharedInstance());

    EXPECT_EQ(GXTextureCache::sharedTextureCache()->textureForKey("probe"), nullptr);
    EXPECT_EQ(GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("probe"), nullptr);
    EXPECT_EQ(GXAnimationCache::sharedAnimationCache()->animationByName("probe"), nullptr);
    // Set again so that the file is looked up in the fixture's directory after the purge.
    fileUtils()->setSearchPaths({m_resources});
    GXBMFontConfiguration* reloaded = FNTConfigLoadFile("probe.fnt");
    EXPECT_NE(reloaded, font) << "the font cache was emptied";
    font->release();
    FNTConfigRemoveCache();
    GXAnimationCache::purgeSharedAnimationCache();
    GXSpriteFrameCache::purgeSharedSpriteFrameCache();
    GXTextureCache::purgeSharedTextureCache();
}

} // namespace

namespace {

// Unlike end(), purgeCachedData leaves the director running, and a texture that somebody else
// still holds stays in the cache.
TEST_F(DirectorStatsTest, PurgeCachedDataDropsUnusedTexturesAndFonts) {
    GXBMFontConfiguration* font = loadProbeFont("cached.fnt");
    ASSERT_NE(font, nullptr);
    font->retain();
    GXImage image;
    ASSERT_TRUE(initWhite(image));
    GXTextureCache* cache = GXTextureCache::sharedTextureCache();
    GXTexture2D* kept = cache->addUIImage(&image, "kept", false);
    ASSERT_NE(cache->addUIImage(&image, "unused", false), nullptr);
    // This second owner is the only difference between the two textures, which share one source
    // image.
    kept->retain();
    GXDirector* director = GXDirector::sharedDirector();
    director->runWithScene(GXScene::create());
    director->mainLoop();  // drains the autorelease pool: the cache holds the only reference
    director->purgeCachedData();
    EXPECT_EQ(cache->textureForKey("unused"), nullptr);
    EXPECT_EQ(cache->textureForKey("kept"), kept);
    // The font cache lets go of its entry even though the test still holds the configuration, so
    // the load builds a new object.
    EXPECT_NE(FNTConfigLoadFile("cached.fnt"), font);
    kept->release();
    font->release();
    FNTConfigRemoveCache();
    GXTextureCache::purgeSharedTextureCache();
}

} // namespace
