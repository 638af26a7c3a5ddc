// Textures from images, raw pixels and text, their formats and sizes, and
// PVR files with their checks.

#include "GXTextureTestSupport.h"

#include "gx/GXImage.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTexturePVR.h"

#include <zlib.h>

#include <cstring>

using namespace gx;

namespace {

// These tests make textures from raw pixels, PNG files, text and hand-built PVR bytes, then check
// sizes, formats and flags. Where exact contents matter, the pixels are read back from GL and
// compared with the bytes they came from. Input files are written under m_resources, and the
// helpers put32, pvr2 and pvr3 lay out PVR headers so that a test can make one field disagree with
// the data. The default alpha format and the director's scale factor are shared by the whole
// process, so whatever a test changes there has to be put back.
class GXTexture2DTest : public gxtest::GLTest {
protected:
    void TearDown() override {
        // The default is static and outlives the test that sets it. Left at RGBA4444, it would
        // change the format of images uploaded by later tests.
        GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGBA8888);
        GLTest::TearDown();
    }
    // Byte i is i * 7 + i / 13 modulo 256. Without the second term the pattern would repeat every
    // 256 bytes, or 64 pixels; with it byte 0 is 0 and byte 256 is 19, so shifted rows show up in
    // a comparison. The optional vector receives the same bytes.
    static GXObjectPtr<GXImage> rawImage(unsigned w, unsigned h, std::vector<unsigned char>* pixels = nullptr) {
        std::vector<unsigned char> data(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 13);
        if (pixels) *pixels = data;
        auto image = GXObjectPtr<GXImage>::adopt(new GXImage());
        // Raw data has no header to read, so the size and the bits per channel are passed in.
        image->initWithImageData(data.data(), static_cast<int>(data.size()), GXImage::kFmtRawData,
                                 static_cast<int>(w), static_cast<int>(h), 8);
        return image;
    }
};

TEST_F(GXTexture2DTest, ImageBecomesTextureOfItsOwnSize) {
    std::vector<unsigned char> pixels;
    auto image = rawImage(100, 60, &pixels);
    auto texture = GXObjectPtr<GXTexture2D>::adopt(new GXTexture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_EQ(texture->getPixelsWide(), 100u);
    EXPECT_EQ(texture->getPixelsHigh(), 60u);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_EQ(texture->getPixelFormat(), kGXTexture2DPixelFormat_RGBA8888);
    EXPECT_FALSE(texture->hasPremultipliedAlpha()); // raw pixels are not premultiplied
    EXPECT_NE(texture->getName(), 0u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 24,000 bytes
    // each.
    EXPECT_TRUE(texturePixels(texture->getName(), 100, 60) == std::string(pixels.begin(), pixels.end()));
    EXPECT_EQ(texture->getExtraDescription(), "Dimensions = 100 x 60 | Coordinates = (1.00, 1.00)");
    EXPECT_FALSE(GXTexture2D().initWithImage(nullptr));
}

TEST_F(GXTexture2DTest, RgbImagesUploadThreeBytesAPixel) {
    // A row of 100 pixels takes 300 bytes, a multiple of four, while 101 pixels take 303. With an
    // alignment of 4, GL would step 304 bytes for the wider row and skew each row after the first.
    for (int width : {100, 101}) {
        std::string file = m_resources + "rgb" + std::to_string(width) + ".png";
        std::string out;
        // The PNG24 prefix makes ImageMagick write RGB without alpha, which is what leads to the
        // RGB888 format below.
        ASSERT_EQ(gxtest::run("convert -size " + std::to_string(width) + "x9 plasma:fractal PNG24:" + file, &out), 0);
        GXImage image;
        ASSERT_TRUE(image.initWithImageFile(file.c_str()));
        ASSERT_FALSE(image.hasAlpha());
        GXTexture2D texture;
        ASSERT_TRUE(texture.initWithImage(&image));
        EXPECT_EQ(texture.getPixelFormat(), kGXTexture2DPixelFormat_RGB888);
        GLint alignment = 0;
        // The upload leaves its unpack alignment set, so the value chosen for this width can still
        // be queried.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, width == 100 ? 4 : 1);
        std::string expected(reinterpret_cast<const char*>(image.getData()), static_cast<std::size_t>(width) * 9 * 3);
        EXPECT_TRUE(texturePixels(texture.getName(), width, 9, GL_RGB) == expected);
    }
}

TEST_F(GXTexture2DTest, DefaultAlphaFormatRepacksPixels) {
    unsigned char px[4] = {255, 128, 64, 200};
    GXImage image;
    ASSERT_TRUE(image.initWithImageData(px, 4, GXImage::kFmtRawData, 1, 1, 8));
    // The default has to be set before initWithImage, which picks the texture's format.
    GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGBA4444);
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(&image));
    EXPECT_EQ(texture.getPixelFormat(), kGXTexture2DPixelFormat_RGBA4444);
    unsigned short packed = 0;
    gxGLBindTexture2D(texture.getName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, &packed);
    // Each channel keeps its upper four bits, red in the highest place: 255 gives F, 128 gives 8,
    // 64 gives 4 and 200 (0xC8) gives C.
    EXPECT_EQ(packed, 0xF84C);
    EXPECT_EQ(GXTexture2D::bitsPerPixelForFormat(kGXTexture2DPixelFormat_RGB888), 32u);
    // A value that names no format yields a null name and an all-ones bit count, so callers must
    // check before using either.
    EXPECT_EQ(GXTexture2D::stringForFormat(static_cast<GXTexture2DPixelFormat>(42)), nullptr);
    EXPECT_EQ(GXTexture2D::bitsPerPixelForFormat(static_cast<GXTexture2DPixelFormat>(42)), 0xFFFFFFFFu);
    EXPECT_STREQ(texture.stringForFormat(), "RGBA4444");
}

TEST_F(GXTexture2DTest, DensityGivesTheSizeInPoints) {
    auto image = rawImage(512, 256);
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(image.get()));
    EXPECT_EQ(texture.getContentSize(), GXSize(512, 256));
    // A texture without metadata divides its pixel size by the director's factor: 512 x 256
    // becomes 256 x 128. The division is made when the size is asked for, so the existing texture
    // follows the change.
    GXDirector::sharedDirector()->setContentScaleFactor(2.0f);
    EXPECT_EQ(texture.getContentSize(), GXSize(256, 128));
    // A density set on the texture replaces the director's factor, so 1.0 gives the full size
    // although the director is still at 2.
    texture.setMetadata(GXMetadata{1.0f});
    EXPECT_EQ(texture.getContentSize(), GXSize(512, 256));
    texture.setMetadata(GXMetadata{2.0f});
    GXDirector::sharedDirector()->setContentScaleFactor(1.0f);
    EXPECT_EQ(texture.getContentSize(), GXSize(256, 128));
    EXPECT_EQ(texture.getContentSizeInPixels(), GXSize(512, 256));
}

TEST_F(GXTexture2DTest, PowerOfTwoCopyPadsWithTransparentBlack) {
    std::vector<unsigned char> pixels;
    auto image = rawImage(300, 200, &pixels);
    GXRect rect;
    // Each side grows to the next power of two, 300 to 512 and 200 to 256. The maximum S stays 1,
    // covering the padding too, so rect is what tells where the picture lies.
    auto texture = GXTexture2D::POTTextureAndContentRect(image.get(), rect);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 512u);
    EXPECT_EQ(texture->getPixelsHigh(), 256u);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(rect, GXRect(0, 0, 300, 200));
    std::string got = texturePixels(texture->getName(), 512, 256);
    // The steps of 37 and 29 sample 7 rows by 18 columns, with points both inside the picture and
    // in the padding to its right and below.
    for (unsigned y = 0; y < 256; y += 37)
        for (unsigned x = 0; x < 512; x += 29) {
            // The two buffers have different row lengths, 512 and 300 pixels. Point (29, 37) is at
            // byte 75892 of the texture but at byte 44516 of the source.
            std::size_t o = (y * 512 + x) * 4;
            if (x < 300 && y < 200)
                ASSERT_EQ(std::memcmp(&got[o], &pixels[(y * 300 + x) * 4], 4), 0) << x << "," << y;
            else
                ASSERT_EQ(got.substr(o, 4), std::string(4, '\0')) << x << "," << y;
        }
}

TEST_F(GXTexture2DTest, TextBecomesAWhitePremultipliedTexture) {
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithString("Hello", "Helvetica", 24));
    // The width follows from the font's glyphs, so only a lower bound is checked; with a box,
    // below, the texture has exactly the size of the box.
    EXPECT_GT(texture.getPixelsWide(), 40u);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    GXTexture2D boxed;
    ASSERT_TRUE(boxed.initWithString("Hello", "Helvetica", 24, GXSize(200, 50), kGXTextAlignmentCenter,
                                     kGXVerticalTextAlignmentCenter));
    EXPECT_EQ(boxed.getPixelsWide(), 200u);
    EXPECT_EQ(boxed.getPixelsHigh(), 50u);
    EXPECT_FALSE(GXTexture2D().initWithString("Hello", "Helvetica", 24, GXSize(200, 50), kGXTextAlignmentCenter,
                                               static_cast<GXVerticalTextAlignment>(3)));
    // The cast picks the overload that takes a font definition.
    EXPECT_FALSE(GXTexture2D().initWithString("Hello", static_cast<_gxFontDefinition*>(nullptr)));
}

// ---- PVR files ----

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    // Writes the lowest byte first, whatever the host's byte order. The string must already reach
    // at + 4, since indexing does not grow it.
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds a version 2 file: a 52-byte header, height before width, then bodyBytes of counting data.
// The claimed dataLength is separate from the real body size so that a test can make them
// disagree. No level count is written, so a reader has to work out the levels from the data
// length.
std::string pvr2(unsigned w, unsigned h, unsigned type, std::uint32_t dataLength, std::size_t bodyBytes) {
    std::string s(52, '\0');
    put32(s, 0, 52);
    put32(s, 4, h);
    put32(s, 8, w);
    put32(s, 16, type);
    put32(s, 20, dataLength);
    put32(s, 24, 32);
    put32(s, 40, 0xFF);
    std::memcpy(&s[44], "PVR!", 4);
    for (std::size_t i = 0; i < bodyBytes; ++i) s += static_cast<char>(i);
    return s;
}

// Builds a version 3 file: a 52-byte header, meta bytes of 'm', then the pixels. The letters name
// the channels and bits gives the width of each; both are copied as exactly four bytes, because
// either may contain zeros.
std::string pvr3(unsigned w, unsigned h, const char* letters, const unsigned char bits[4], unsigned mipmaps,
                 std::uint32_t meta, std::size_t bodyBytes) {
    std::string s(52, '\0');
    // Stored lowest byte first, this reads 'P', 'V', 'R', 3.
    put32(s, 0, 0x03525650u);
    std::memcpy(&s[8], letters, 4);
    std::memcpy(&s[12], bits, 4);
    put32(s, 24, h);
    put32(s, 28, w);
    put32(s, 44, mipmaps);
    put32(s, 48, meta);
    s += std::string(meta, 'm');
    for (std::size_t i = 0; i < bodyBytes; ++i) s += static_cast<char>(i * 3);
    return s;
}

TEST_F(GXTexture2DTest, PvrLevelsAreCutFromTheData) {
    // The 84 bytes are a full chain at four bytes a pixel: 64 for 4 x 4, 16 for 2 x 2 and 4 for 1
    // x 1.
    std::string file = pvr2(4, 4, 0x12, 84, 84);
    GXTexturePVR pvr;
    ASSERT_TRUE(pvr.unpackPVRv2Data(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    ASSERT_EQ(pvr.getNumberOfMipmaps(), 3u);
    EXPECT_EQ(pvr.getMipmap(0).len, 64u);
    EXPECT_EQ(pvr.getMipmap(1).len, 16u);
    EXPECT_EQ(pvr.getMipmap(2).len, 4u);
    EXPECT_EQ(pvr.getFormat(), kGXTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(pvr.hasAlpha());

    gxtest::writeFile(m_resources + "a.pvr", file);
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithPVRFile((m_resources + "a.pvr").c_str()));
    EXPECT_TRUE(texture.hasMipmaps());
    EXPECT_EQ(texture.getPixelsWide(), 4u);
    EXPECT_EQ(texture.getContentSizeInPixels(), GXSize(4, 4));
    GLint minFilter = 0;
    gxGLBindTexture2D(texture.getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_TRUE(texturePixels(texture.getName(), 4, 4) == file.substr(52, 64));

    // Version 3, one level, and the same wrapped in gzip under a capitalised name.
    const unsigned char b8888[4] = {8, 8, 8, 8};
    // Eight bytes of metadata put the pixels at 52 + 8 = 60, the offset compared below; a reader
    // that skipped only the header would upload the 'm' bytes.
    std::string v3 = pvr3(4, 4, "rgba", b8888, 1, 8, 64);
    gxtest::writeFile(m_resources + "b.pvr", v3);
    GXTexture2D t3;
    ASSERT_TRUE(t3.initWithPVRFile((m_resources + "b.pvr").c_str()));
    EXPECT_FALSE(t3.hasMipmaps());
    gxGLBindTexture2D(t3.getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // A mipmap filter on a lone 4 x 4 level would leave the texture incomplete under GL's default
    // level range.
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_TRUE(texturePixels(t3.getName(), 4, 4) == v3.substr(60, 64));
    gzFile gz = gzopen((m_resources + "c.PVR.GZ").c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, v3.data(), static_cast<unsigned>(v3.size()));
    // Closing flushes the compressed data, so it has to come before the load.
    gzclose(gz);
    GXTexture2D tz;
    EXPECT_TRUE(tz.initWithPVRFile((m_resources + "c.PVR.GZ").c_str()));
}

TEST_F(GXTexture2DTest, BadPvrFilesAreRefused) {
    const unsigned char b8888[4] = {8, 8, 8, 8};
    const unsigned char b8[4] = {8, 0, 0, 0};
    // Some sizes need working out. With 70 bytes, level 0 takes 64 and leaves 6 where 2 x 2 needs
    // 16. A 1 x 1 picture cannot shrink, so even at four bytes a level 200 bytes would make fifty
    // levels. Three version 3 levels need 84 bytes but 64 are there. The 17 one-channel levels
    // need only 35 of their 400 bytes, so the count itself is the reason for refusal.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"short header", pvr2(4, 4, 0x12, 64, 64).substr(0, 40)},
        {"no tag", [] { std::string s = pvr2(4, 4, 0x12, 64, 64); s[44] = 'X'; return s; }()},
        {"data length past the end", pvr2(4, 4, 0x12, 84, 64)},
        {"unknown pixel type", pvr2(4, 4, 0x42, 64, 64)},
        {"zero size", pvr2(0, 4, 0x12, 64, 64)},
        {"level shorter than its pixels", pvr2(4, 4, 0x12, 70, 70)},
        {"more than sixteen levels", pvr2(1, 1, 0x1B, 200, 200)},
        {"v3 metadata past the end", [&] { std::string s = pvr3(4, 4, "rgba", b8888, 1, 0, 64); put32(s, 48, 1000); return s; }()},
        {"v3 level past the end", pvr3(4, 4, "rgba", b8888, 3, 0, 64)},
        {"v3 truncated level", pvr3(4, 4, "rgba", b8888, 1, 0, 30)},
        {"v3 too many mipmaps", pvr3(4, 4, "a\0\0\0", b8, 17, 0, 400)},
        {"v3 unknown format", pvr3(4, 4, "xyzw", b8888, 1, 0, 64)},
        {"v3 compressed without support", pvr3(8, 8, "\3\0\0\0", (const unsigned char*)"\0\0\0\0", 1, 0, 64)},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = m_resources + "bad" + std::to_string(n++) + ".pvr";
        gxtest::writeFile(name, c.data);
        GXTexture2D texture;
        EXPECT_FALSE(texture.initWithPVRFile(name.c_str())) << c.what;
        // A refused file must leave no GL texture behind, whichever step failed.
        EXPECT_EQ(texture.getName(), 0u) << c.what;
    }
    GXTexture2D missing;
    EXPECT_FALSE(missing.initWithPVRFile((m_resources + "none.pvr").c_str()));
    EXPECT_FALSE(missing.initWithETCFile("x.pkm"));
}

} // namespace

namespace {

TEST_F(GXTexture2DTest, DrawsDirectlyAtAPoint) {
    unsigned char red[16];
    for (int i = 0; i < 4; ++i) {
        red[i * 4] = 255;
        red[i * 4 + 1] = 0;
        red[i * 4 + 2] = 0;
        red[i * 4 + 3] = 255;
    }
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithData(red, kGXTexture2DPixelFormat_RGBA8888, 2, 2, GXSize(2, 2)));
    ASSERT_NE(texture.getShaderProgram(), nullptr);
    GXRenderTexture* rt = GXRenderTexture::create(6, 6);
    // Clearing to zero makes every pixel the texture does not cover read 0.
    rt->beginWithClear(0, 0, 0, 0);
    texture.drawAtPoint(GXPoint(2, 2));
    rt->end();
    GXImage* image = rt->newGXImage(false); // GL rows: bottom first
    ASSERT_NE(image, nullptr);
    auto at = [&](int x, int y) { return image->getData()[(y * 6 + x) * 4]; };
    // The 2 x 2 square covers columns and rows 2 and 3. Its two opposite corners must be red and
    // the pixels diagonally outside them untouched, which catches a wrong offset as well as a
    // wrong size.
    EXPECT_EQ(at(2, 2), 255);
    EXPECT_EQ(at(3, 3), 255);
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(4, 4), 0);
    // The image from newGXImage belongs to the caller, so it is released here.
    image->release();
    GXTextureETC etc;
    EXPECT_FALSE(etc.initWithFile("x.pkm"));
}

} // namespace
