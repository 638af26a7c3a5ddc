// Sprite frames and sheets in the four property-list formats.

#include "GXTextureTestSupport.h"

#include "gx/GXSpriteFrame.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

using namespace gx;

namespace {

// Wraps ready-made XML fragments into a whole sheet. Both arguments are inserted as they are,
// without escaping, so each must hold complete key and value pairs.
std::string plist(const std::string& metadata, const std::string& frames) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + metadata +
           "<key>frames</key><dict>" + frames + "</dict></dict></plist>\n";
}

// Without a texture name the textureFileName key is left out, and the loader falls back on the
// sheet's own name: ui.plist then uses ui.png.
std::string meta(int format, const std::string& texture = "") {
    std::string m = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!texture.empty()) m += "<key>textureFileName</key><string>" + texture + "</string>";
    return m + "</dict>";
}

// Gives each test a 256 by 256 ui.png in the resource folder and fresh frame and texture caches.
// The tests write small sheets beside it and load them through the shared frame cache.
class GXSpriteFrameTest : public gxtest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        png("ui.png", 256, 256);
    }
    void TearDown() override {
        // Frames hold textures, so the frame cache goes first, and both go before the base
        // teardown. Left in place, entries would answer for file names that the next test uses
        // again.
        GXSpriteFrameCache::purgeSharedSpriteFrameCache();
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // Writes a plain red image with an alpha channel, creating the folder for names such as
    // art-hd/sheet.png. ASSERT_EQ needs a void function and leaves only this helper: a test that
    // calls it directly runs on after a failure.
    void png(const std::string& name, int w, int h) {
        std::string file = m_resources + name, out;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_EQ(gxtest::run("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red PNG32:" + file,
                              &out), 0) << out;
    }
    GXSpriteFrameCache* cache() { return GXSpriteFrameCache::sharedSpriteFrameCache(); }
};

TEST_F(GXSpriteFrameTest, AllFourSheetFormats) {
    // Format 0 spells out each number under its own key. The negative originalWidth is deliberate:
    // the loader has to take its absolute value, 40.
    gxtest::writeFile(m_resources + "f0.plist",
                      plist(meta(0), "<key>a0</key><dict><key>x</key><real>1</real><key>y</key><real>2</real>"
                                     "<key>width</key><real>30</real><key>height</key><real>40</real>"
                                     "<key>offsetX</key><real>3</real><key>offsetY</key><real>-4</real>"
                                     "<key>originalWidth</key><integer>-40</integer>"
                                     "<key>originalHeight</key><integer>50</integer></dict>"));
    gxtest::writeFile(m_resources + "f1.plist",
                      plist(meta(1, "ui.png"), "<key>a1</key><dict><key>frame</key><string>{{5,6},{20,10}}</string>"
                                               "<key>offset</key><string>{1,2}</string>"
                                               "<key>sourceSize</key><string>{24,12}</string></dict>"));
    gxtest::writeFile(m_resources + "f2.plist",
                      plist(meta(2, "ui.png"), "<key>a2</key><dict><key>frame</key><string>{{7,8},{20,10}}</string>"
                                               "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
                                               "<key>sourceSize</key><string>{20,10}</string></dict>"));
    // Format 3 has its own key names and can list aliases. Its textureRect size of 64 by 64
    // differs from spriteSize on purpose, so that the check shows which of the two is used.
    gxtest::writeFile(m_resources + "f3.plist",
                      plist(meta(3, "ui.png"), "<key>a3</key><dict><key>spriteSize</key><string>{30,40}</string>"
                                               "<key>spriteOffset</key><string>{1,1}</string>"
                                               "<key>spriteSourceSize</key><string>{32,42}</string>"
                                               "<key>textureRect</key><string>{{10,20},{64,64}}</string>"
                                               "<key>textureRotated</key><false/>"
                                               "<key>aliases</key><array><string>alias3</string></array></dict>"));
    // The f0 sheet names no texture, so an image called f0.png must exist before the sheets are
    // loaded.
    gxtest::writeFile(m_resources + "f0.png", gxtest::readFile(m_resources + "ui.png"));
    for (const char* sheet : {"f0.plist", "f1.plist", "f2.plist", "f3.plist"}) cache()->addSpriteFramesWithFile(sheet);
    GXSpriteFrame* f0 = cache()->spriteFrameByName("a0");
    ASSERT_NE(f0, nullptr); // texture f0.png derived from the sheet's name
    EXPECT_EQ(f0->getRectInPixels(), GXRect(1, 2, 30, 40));
    EXPECT_EQ(f0->getOffsetInPixels(), GXPoint(3, -4));
    EXPECT_EQ(f0->getOriginalSizeInPixels(), GXSize(40, 50));
    GXSpriteFrame* f1 = cache()->spriteFrameByName("a1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->getRect(), GXRect(5, 6, 20, 10));
    EXPECT_EQ(f1->getOriginalSize(), GXSize(24, 12));
    EXPECT_FALSE(f1->isRotated());
    ASSERT_NE(cache()->spriteFrameByName("a2"), nullptr);
    EXPECT_TRUE(cache()->spriteFrameByName("a2")->isRotated());
    GXSpriteFrame* f3 = cache()->spriteFrameByName("a3");
    ASSERT_NE(f3, nullptr);
    // The origin comes from textureRect and the size from spriteSize.
    EXPECT_EQ(f3->getRectInPixels(), GXRect(10, 20, 30, 40));
    EXPECT_EQ(f3->getOriginalSizeInPixels(), GXSize(32, 42));
    // An alias leads to the same frame object, not to a copy.
    EXPECT_EQ(cache()->spriteFrameByName("alias3"), f3);
    // The sheet's texture comes from the shared texture cache, so asking for the file again gives
    // the same object.
    EXPECT_EQ(f3->getTexture(), GXTextureCache::sharedTextureCache()->addImage("ui.png"));
    // The frame can be found under two names; the reverse lookup answers with its own name, not
    // the alias.
    EXPECT_EQ(cache()->keyForSpriteFrame(f3), "a3");
    EXPECT_EQ(cache()->spriteFrameByName("nope"), nullptr);
    cache()->removeSpriteFrameByName("alias3");
    EXPECT_EQ(cache()->spriteFrameByName("alias3"), nullptr);
}

TEST_F(GXSpriteFrameTest, LoadedOnceUntilAFrameIsRemoved) {
    gxtest::writeFile(m_resources + "ui.plist",
                      plist(meta(1), "<key>a</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>"
                                     "<key>b</key><dict><key>frame</key><string>{{8,0},{8,8}}</string></dict>"));
    cache()->addSpriteFramesWithFile("ui.plist");
    EXPECT_TRUE(cache()->isLoaded("ui.plist"));
    GXSpriteFrame* a = cache()->spriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    // A frame already cached keeps its old frame.
    gxtest::writeFile(m_resources + "other.plist",
                      plist(meta(1, "ui.png"), "<key>a</key><dict><key>frame</key><string>{{1,1},{2,2}}</string></dict>"));
    cache()->addSpriteFramesWithFile("other.plist");
    // The pointer is compared, not the rectangle: the cached frame must be the very same object
    // after a second sheet offers another "a".
    EXPECT_EQ(cache()->spriteFrameByName("a"), a);
    // Removing one frame clears the loaded mark of its sheet. Otherwise the next load would be
    // skipped and "b" could not come back.
    cache()->removeSpriteFrameByName("b");
    EXPECT_FALSE(cache()->isLoaded("ui.plist"));
    cache()->addSpriteFramesWithFile("ui.plist");
    EXPECT_NE(cache()->spriteFrameByName("b"), nullptr);
    // Drops the frames that the sheet names, both the one kept from the first load and the one
    // added again.
    cache()->removeSpriteFramesFromFile("ui.plist");
    EXPECT_EQ(cache()->spriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("b"), nullptr);

    // Capturing starts just before the failing load, which must log its message exactly once.
    gxtest::LogCapture logs;
    cache()->addSpriteFramesWithFile("missing.plist");
    EXPECT_EQ(logs.count("Could not read dictionary missing.plist fullPath="), 1);
    // No texture: nothing added, and the sheet is tried again later.
    gxtest::writeFile(m_resources + "lost.plist", plist(meta(1, "lost.png"), "<key>z</key><dict></dict>"));
    cache()->addSpriteFramesWithFile("lost.plist");
    EXPECT_FALSE(cache()->isLoaded("lost.plist"));
    EXPECT_EQ(cache()->spriteFrameByName("z"), nullptr);
}

TEST_F(GXSpriteFrameTest, FullHDSheetsGiveFramesInPoints) {
    // The folder name gives the sheet density 2, so 200 by 100 pixels are 100 by 50 points.
    png("art-hd/sheet.png", 256, 256);
    gxtest::writeFile(m_resources + "art-hd/sheet.plist",
                      plist(meta(1), "<key>big</key><dict><key>frame</key><string>{{0,0},{200,100}}</string></dict>"));
    // The sheet names no texture, so the image is looked for beside it, as art-hd/sheet.png.
    cache()->addSpriteFramesWithFile("art-hd/sheet.plist");
    GXSpriteFrame* f = cache()->spriteFrameByName("big");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->densityFactor(), 2.0f);
    EXPECT_EQ(f->getRect().size, GXSize(100, 50));
    EXPECT_EQ(f->getRectInPixels().size, GXSize(200, 100));
    // The copy's density comes from its empty file name.
    auto copy = GXObjectPtr<GXSpriteFrame>::adopt(static_cast<GXSpriteFrame*>(f->copy()));
    // Texture and pixel rectangle are carried over; only the density changes. 200 by 100 pixels
    // divided by 1 are now 200 by 100 points, so a copy of a high-density frame measures twice as
    // large in points.
    EXPECT_EQ(copy->densityFactor(), 1.0f);
    EXPECT_EQ(copy->getRect().size, GXSize(200, 100));
    EXPECT_EQ(copy->getTexture(), f->getTexture());
}

TEST_F(GXSpriteFrameTest, FramesFromTexturesAndFiles) {
    GXTexture2D* t = GXTextureCache::sharedTextureCache()->addImage("ui.png");
    // With no rectangle given, the frame covers the whole texture.
    GXSpriteFrame* whole = GXSpriteFrame::createWithTexture(t);
    EXPECT_EQ(whole->getRect(), GXRect(0, 0, 256, 256));
    GXSpriteFrame* byName = GXSpriteFrame::create("ui.png", GXRect(2, 2, 4, 4));
    EXPECT_EQ(byName->getTexture(), t);
    // The original size was not passed in, so it equals the size of the rectangle, as for an
    // untrimmed picture.
    EXPECT_EQ(byName->getOriginalSizeInPixels(), GXSize(4, 4));
    GXSpriteFrame* named = GXSpriteFrame::spriteFrameWithName("ui.png");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getRect().size, GXSize(256, 256));
    EXPECT_EQ(GXSpriteFrame::spriteFrameWithName("none.png"), nullptr);
    // No such folder was made, yet the frame has the texture of the plain ui.png: the lookup gets
    // there from the file name without its folders.
    GXSpriteFrame* full = getFullTextureSpriteFrame("some/folder/ui.png", GXTextureCache::sharedTextureCache(), fileUtils());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getTexture(), t);
    // Setting the rectangle in points must update the one in pixels too; at density 1 the numbers
    // agree.
    whole->setRect(GXRect(1, 1, 2, 2));
    EXPECT_EQ(whole->getRectInPixels(), GXRect(1, 1, 2, 2));
    cache()->addSpriteFrame(whole, "w");
    // Frames are matched by their texture, so this also removes one that was added by hand and
    // belongs to no sheet.
    cache()->removeSpriteFramesFromTexture(t);
    EXPECT_EQ(cache()->spriteFrameByName("w"), nullptr);
}

} // namespace
