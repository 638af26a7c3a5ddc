// TGA pictures: ImageMagick's files load with the pixels ImageMagick reports,
// damaged files are refused without reading past their end; the tile map
// atlas built from a TGA layout.

#include "GXTextureTestSupport.h"

#include "gx/GXTGAlib.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTileMapAtlas.h"

#include <cstring>

using namespace gx;

namespace {

// Bytes of the picture's image data, rows from the bottom.
std::string pixelsOf(const sImageTGA* tga)
{
    // The length comes from the header fields, not from the buffer, so the picture must have
    // loaded: callers check the status or imageData first. A 40 x 30 picture of 3 bytes per pixel
    // gives 3600 bytes.
    int bpp = gxTGABytesPerPixel(tga);
    return std::string(reinterpret_cast<const char*>(tga->imageData),
                       static_cast<std::size_t>(tga->width) * tga->height * bpp);
}

// Builds the 18 header bytes. Fields not set here stay zero, so there is no identification text
// and no colour map. Sizes go in low byte first: 30000 is 0x7530 and becomes 0x30, 0x75, and -2
// becomes 0xFE, 0xFF. Descriptor 0x20 marks rows stored from the top.
std::string header(unsigned char type, short w, short h, unsigned char depth, unsigned char descriptor = 0)
{
    std::string hd(18, '\0');
    hd[2] = static_cast<char>(type);
    hd[12] = static_cast<char>(w & 0xFF);
    hd[13] = static_cast<char>(w >> 8);
    hd[14] = static_cast<char>(h & 0xFF);
    hd[15] = static_cast<char>(h >> 8);
    hd[16] = static_cast<char>(depth);
    hd[17] = static_cast<char>(descriptor);
    return hd;
}

// Owns the loaded picture and frees it at the end of its scope. The bytes passed in are often a
// temporary, gone before the pixels are read, so the tests rely on the picture not pointing into
// them.
struct TGA {
    sImageTGA* info;
    explicit TGA(const std::string& bytes)
        : info(gxTGALoadBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    {}
    ~TGA() { gxTGADestroy(info); }
};

class TGATest : public gxtest::EngineTest {};

TEST_F(TGATest, ImageMagickFilesLoadWithItsPixels)
{
    struct Case {
        const char* name;
        const char* options;
        const char* raw;
        int depth;
        int type;
    } cases[] = {
        {"rle24", "-type TrueColor -compress RLE", "rgb", 24, 10},
        {"rle32", "-alpha set -channel A -evaluate set 60% +channel -type TrueColorAlpha -compress RLE", "rgba", 32,
         10},
        {"raw24", "-type TrueColor -compress None", "rgb", 24, 2},
        {"grey8", "-colorspace Gray -type Grayscale -compress None", "gray", 8, 3},
    };
    for (const Case& c : cases) {
        std::string tga = m_root + "/" + c.name + ".tga";
        // Flat areas make long run packets, the plasma short raw ones. ImageMagick 6 writes and
        // reads bottom-origin files with their rows the other way round from the format; its
        // top-origin files are standard, so those are the reference.
        ASSERT_EQ(
            gxtest::run(std::string("convert -size 40x30 -seed 7 plasma: -fill '#102030' -draw 'rectangle 3,4 25,12' "
                                    "-depth 8 -orient TopLeft ") +
                        c.options + " " + tga),
            0);
        // The picture is stored from the top while imageData starts with the bottom row, so the
        // reference is flipped before its bare pixels are written to standard output.
        std::string expected;
        ASSERT_EQ(testsupport::runCommand("convert " + tga + " -flip -depth 8 " + c.raw + ":-", &expected), 0);
        sImageTGA* info = gxTGALoad(tga.c_str());
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->status, kTGAOk) << c.name;
        EXPECT_EQ(info->pixelDepth, c.depth) << c.name;
        // The type still says how the picture was stored: 10 stays 10 although imageData holds the
        // expanded pixels.
        EXPECT_EQ(info->type, c.type) << c.name;
        EXPECT_EQ(info->width, 40);
        EXPECT_EQ(info->height, 30);
        EXPECT_EQ(info->flipped, 0);
        ASSERT_NE(info->imageData, nullptr) << c.name;
        // Compared as a plain truth value, so a mismatch does not print up to 4800 binary bytes.
        EXPECT_TRUE(pixelsOf(info) == expected) << c.name;
        gxTGADestroy(info);
    }
}

TEST_F(TGATest, RowsStoredFromTheTopLoadBottomUp)
{
    // Two rows of one pixel each, stored as blue, green, red. The bottom row comes first here;
    // with descriptor 0x20 the top row does, so the two pixels change places and both strings
    // describe the same picture.
    std::string bottomUp = header(2, 1, 2, 24) + std::string("\x01\x02\x03\x04\x05\x06", 6);
    std::string topDown = header(2, 1, 2, 24, 0x20) + std::string("\x04\x05\x06\x01\x02\x03", 6);
    TGA a(bottomUp), b(topDown);
    ASSERT_EQ(a.info->status, kTGAOk);
    ASSERT_EQ(b.info->status, kTGAOk);
    // Bottom pixel 1, 2, 3 becomes 3, 2, 1 as red, green, blue, followed by the top pixel 6, 5, 4.
    EXPECT_EQ(pixelsOf(a.info), std::string("\x03\x02\x01\x06\x05\x04", 6));
    EXPECT_EQ(pixelsOf(b.info), pixelsOf(a.info));
    EXPECT_EQ(b.info->flipped, 0);
}

TEST_F(TGATest, RunPacketRepeatsItsPixelAndAlphaStaysInPlace)
{
    // In 0x83 the high bit marks a run and the low seven bits hold the count less one, so the
    // pixel that follows is repeated 3 + 1 = 4 times and fills the row.
    TGA run(header(10, 4, 1, 24) + std::string("\x83\x0a\x0b\x0c", 4));
    ASSERT_EQ(run.info->status, kTGAOk);
    EXPECT_EQ(pixelsOf(run.info), std::string("\x0c\x0b\x0a\x0c\x0b\x0a\x0c\x0b\x0a\x0c\x0b\x0a", 12));
    // Only the first and third bytes change places; the fourth, alpha, keeps its position.
    TGA alpha(header(2, 1, 1, 32) + std::string("\x01\x02\x03\x04", 4));
    ASSERT_EQ(alpha.info->status, kTGAOk);
    EXPECT_EQ(pixelsOf(alpha.info), std::string("\x03\x02\x01\x04", 4));
}

TEST_F(TGATest, DamagedFilesAreRefused)
{
    // Fills 8 x 2 = 16 pixels with a run of 8 (4 bytes), a raw packet of 4 (1 + 12 bytes) and a
    // run of 4 (4 bytes). The cuts below count on these lengths: 18 + 17 ends exactly after the
    // raw packet, one byte more keeps only the last run's count, and 18 + 8 leaves one of the four
    // raw pixels.
    std::string rle =
        header(10, 8, 2, 24) + std::string("\x87\x01\x02\x03\x03\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"
                                           "\x83\x01\x01\x01",
                                           21);
    // The whole picture must load, otherwise the shortened copies could fail for another reason
    // than the cut.
    ASSERT_EQ(TGA(rle).info->status, kTGAOk);
    // Fewer than 18 bytes give kTGAErrorMemory; with a full header, missing data gives
    // kTGAErrorShortData. The huge pictures declare 30000 x 30000 x 4 = 3.6 billion bytes, more
    // than a signed 32-bit number holds, with 5 or 64 bytes behind the header. A first byte of
    // 0xff declares 255 bytes of identification before the pixels.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"empty", "", kTGAErrorMemory},
        {"header cut", header(2, 2, 2, 24).substr(0, 17), kTGAErrorMemory},
        {"pixels cut", header(2, 2, 2, 24) + std::string(11, '\x01'), kTGAErrorShortData},
        {"run cut before its pixel", rle.substr(0, 18 + 17 + 1), kTGAErrorShortData},
        {"raw packet cut", rle.substr(0, 18 + 8), kTGAErrorShortData},
        {"runs stop early", rle.substr(0, 18 + 17), kTGAErrorShortData},
        {"colour-mapped", header(1, 2, 2, 8) + std::string(4, '\0'), kTGAErrorIndexedColor},
        {"unknown type", header(11, 2, 2, 8) + std::string(4, '\0'), kTGAErrorUnsupported},
        {"depth 12", header(2, 2, 2, 12) + std::string(6, '\0'), kTGAErrorUnsupported},
        {"depth 0", header(2, 2, 2, 0), kTGAErrorUnsupported},
        {"depth 40", header(2, 1, 1, 40) + std::string(5, '\0'), kTGAErrorUnsupported},
        {"huge picture, few runs", header(10, 30000, 30000, 32) + std::string("\xff\x01\x02\x03\x04", 5),
         kTGAErrorShortData},
        {"huge picture, few pixels", header(2, 30000, 30000, 32) + std::string(64, '\x01'), kTGAErrorShortData},
        {"negative width", header(2, -2, 2, 24) + std::string(12, '\0'), kTGAErrorUnsupported},
        {"identification past the end", std::string(1, '\xff') + header(2, 1, 1, 24).substr(1) + "abc",
         kTGAErrorShortData},
        {"18 bytes, run-length, identification past the end", std::string(1, '\xff') + header(10, 1, 1, 24).substr(1),
         kTGAErrorShortData},
        {"run-length, identification longer than the pixels",
         std::string(1, '\x10') + header(10, 2, 1, 24).substr(1) + std::string("\x81\x01\x02\x03", 4),
         kTGAErrorShortData},
    };
    for (const Case& c : cases) {
        // Each case in a buffer of its own size, so that a read past the end is caught by the sanitiser or valgrind.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[c.bytes.size() + 1]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        // A refused buffer still yields a record that carries the status and no pixels, and it has
        // to be destroyed like a good one.
        sImageTGA* info = gxTGALoadBuffer(exact.get(), c.bytes.size());
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(info->status, c.status) << c.what;
        EXPECT_EQ(info->imageData, nullptr) << c.what;
        gxTGADestroy(info);
    }
    // A path that cannot be opened gives no record at all, unlike damaged bytes.
    EXPECT_EQ(gxTGALoad((m_root + "/missing.tga").c_str()), nullptr);
}

class TileMapAtlasTest : public gxtest::GLTest {
protected:
    // A 3 x 2 layout: red bytes 0, 5, 0 in the bottom row and 7, 0, 2 in the top row.
    std::string layout(int depth)
    {
        // A 32-bit pixel needs a fourth byte, here full alpha; a 24-bit one ends with red.
        std::string bpp = depth == 32 ? std::string(1, '\xff') : "";
        auto px = [&](char red) { return std::string("\x00\x00", 2) + red + bpp; };
        std::string path = m_resources + "layout" + std::to_string(depth) + ".tga";
        // Descriptor 0 means the bottom row comes first, so the first three pixels are the cells
        // with y = 0.
        gxtest::writeFile(path, header(2, 3, 2, static_cast<unsigned char>(depth)) + px(0) + px(5) + px(0) + px(7) +
                                    px(0) + px(2));
        return path;
    }
};

TEST_F(TileMapAtlasTest, CellsGetQuadsColumnByColumn)
{
    ASSERT_EQ(gxtest::run("convert -size 64x32 xc:white " + m_resources + "tiles.png"), 0);
    for (int depth : {24, 32}) {
        GXTileMapAtlas* atlas =
            GXTileMapAtlas::create((m_resources + "tiles.png").c_str(), layout(depth).c_str(), 16, 16);
        ASSERT_NE(atlas, nullptr) << depth;
        // Only the cells with a red byte other than 0 count: 5, 7 and 2.
        EXPECT_EQ(atlas->getItemsToRender(), 3);
        EXPECT_EQ(atlas->getContentSize(), GXSize(48, 32));
        GXTextureAtlas* quads = atlas->getTextureAtlas();
        ASSERT_EQ(quads->getTotalQuads(), 3u);
        // Cell (0, 1) first, then (1, 0), then (2, 1).
        EXPECT_EQ(quads->quads()[0].bl.vertices.x, 0);
        EXPECT_EQ(quads->quads()[0].bl.vertices.y, 16);
        EXPECT_EQ(quads->quads()[1].bl.vertices.x, 16);
        EXPECT_EQ(quads->quads()[1].bl.vertices.y, 0);
        // The top right corner of cell (2, 1) lies at (2 + 1) x 16 = 48 and (1 + 1) x 16 = 32.
        EXPECT_EQ(quads->quads()[2].tr.vertices.x, 48);
        EXPECT_EQ(quads->quads()[2].tr.vertices.y, 32);
        EXPECT_EQ(atlas->tileAt(GXPoint(1, 0)).r, 5);

        // Red 6 with 4 tiles per row: the third tile of the second row.
        atlas->setTile({6, 0, 0}, GXPoint(1, 0));
        const gxV3F_C4B_T2F_Quad& q = quads->quads()[1];
        // 6 % 4 = 2 puts the left edge at 2 x 16 / 64 = 0.5, and 6 / 4 = 1 puts the top edge at 1
        // x 16 / 32.
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.5f);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, 0.75f);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 16.f / 32.f);
        EXPECT_EQ(atlas->tileAt(GXPoint(1, 0)).r, 6);
        // Empty cells and cells outside the picture stay as they are.
        atlas->setTile({9, 0, 0}, GXPoint(0, 0));
        atlas->setTile({9, 0, 0}, GXPoint(5, 5));
        EXPECT_EQ(atlas->tileAt(GXPoint(0, 0)).r, 0);
        EXPECT_EQ(atlas->tileAt(GXPoint(5, 5)).r, 0);
    }
}

TEST_F(TileMapAtlasTest, UnusableLayoutsAreRefused)
{
    ASSERT_EQ(gxtest::run("convert -size 64x32 xc:white " + m_resources + "tiles.png"), 0);
    std::string tiles = m_resources + "tiles.png";
    // A complete grey picture, which the TGA loader accepts by itself; as a layout it is refused.
    // The next one has 5 of its 12 pixel bytes.
    gxtest::writeFile(m_resources + "grey.tga", header(3, 2, 2, 8) + std::string(4, '\x05'));
    gxtest::writeFile(m_resources + "short.tga", header(2, 2, 2, 24) + std::string(5, '\x05'));
    for (const char* layoutFile : {"grey.tga", "short.tga", "missing.tga"})
        EXPECT_EQ(GXTileMapAtlas::create(tiles.c_str(), (m_resources + layoutFile).c_str(), 16, 16), nullptr)
            << layoutFile;
    // Here the layout is good and the tile picture is absent.
    EXPECT_EQ(GXTileMapAtlas::create((m_resources + "none.png").c_str(), layout(24).c_str(), 16, 16), nullptr);
}

} // namespace
