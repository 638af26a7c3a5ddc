/*
 * Decodes TGA pictures, raw true colour or greyscale and run-length true colour, into a calloc'ed
 * sImageTGA. The header is validated first, then the claimed picture size is weighed against the
 * bytes present, and only then are pixels allocated, decoded and flipped if needed. Red and blue
 * are exchanged on the way, so 24 and 32 bit pixels come out in RGB order. A refused picture is
 * still returned, with its reason in status and no pixels, so callers must check status as well as
 * null. The result belongs to the caller until gxTGADestroy.
 */
#include "gx/GXTGAlib.h"

#include "gx/GXFileUtils.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace gx {

namespace {

constexpr std::size_t kHeaderSize = 18;

// Bounds-checked reader over the file's bytes.
struct TGAStream {
    const unsigned char* data;
    std::size_t length;
    std::size_t at;
    bool read(unsigned char* out, std::size_t n)
    {
        // Comparing with length - at rather than testing at + n avoids a sum that could wrap; the
        // first test keeps the subtraction itself from wrapping. A refused read moves nothing.
        if (at > length || n > length - at)
            return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
};

// TGA stores blue first. Pixels of one or two bytes have no separate red and blue bytes and pass
// unchanged.
void swapRedBlue(unsigned char* pixel, int bytesPerPixel)
{
    if (bytesPerPixel >= 3)
        std::swap(pixel[0], pixel[2]);
}

bool loadUncompressed(sImageTGA* info, TGAStream& in, std::size_t size, int bpp)
{
    if (!in.read(info->imageData, size))
        return false;
    for (std::size_t i = 0; i + bpp <= size; i += bpp)
        swapRedBlue(info->imageData + i, bpp);
    return true;
}

// Every packet is checked against the bytes left; a stream that ends before
// the picture is full is refused.
bool loadRunLength(sImageTGA* info, TGAStream& in, std::size_t pixels, int bpp)
{
    unsigned char value[4] = {0, 0, 0, 0};
    std::size_t done = 0;
    while (done < pixels) {
        unsigned char header = 0;
        if (!in.read(&header, 1))
            return false;
        // The low seven bits hold the count less one, the top bit marks a run: 0x83 is one value
        // repeated 4 times, 0x03 is 4 separate values.
        std::size_t count = (header & 0x7F) + 1u;
        bool run = (header & 0x80) != 0;
        // A packet reaching beyond the picture is cut off at the last pixel, so nothing is written
        // past imageData.
        for (std::size_t i = 0; i < count && done < pixels; ++i, ++done) {
            // A run reads its value once and repeats it, already swapped; a raw packet reads a
            // fresh value for each pixel.
            if (!run || i == 0) {
                if (!in.read(value, bpp))
                    return false;
                swapRedBlue(value, bpp);
            }
            std::memcpy(info->imageData + done * bpp, value, bpp);
        }
    }
    return true;
}

bool flipRows(sImageTGA* info, int bpp)
{
    std::size_t rowSize = static_cast<std::size_t>(info->width) * bpp;
    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[rowSize]);
    if (!row)
        return false;
    // Swaps rows from the outside in. With height 5 the pairs are 0 and 4, then 1 and 3, and row 2
    // stays.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* a = info->imageData + y * rowSize;
        unsigned char* b = info->imageData + (info->height - 1 - y) * rowSize;
        std::memcpy(row.get(), a, rowSize);
        std::memcpy(a, b, rowSize);
        std::memcpy(b, row.get(), rowSize);
    }
    return true;
}

int readHeader(sImageTGA* info, const unsigned char* data, std::size_t length, std::size_t* pixelStart)
{
    if (length < kHeaderSize)
        return kTGAErrorMemory;
    info->type = data[2];
    // Sizes of 32768 and more turn negative in the cast and are refused below. That bounds the
    // picture to 32767 by 32767, whose byte count at 4 bytes a pixel still fits in 32 bits.
    info->width = static_cast<short>(data[12] | (data[13] << 8));
    info->height = static_cast<short>(data[14] | (data[15] << 8));
    info->pixelDepth = data[16];
    info->flipped = (data[17] & 0x20) ? 1 : 0;
    if (info->type == 1)
        return kTGAErrorIndexedColor;
    if (info->type != 2 && info->type != 3 && info->type != 10)
        return kTGAErrorUnsupported;
    int bpp = info->pixelDepth / 8;
    if (info->pixelDepth % 8 != 0 || bpp < 1 || bpp > 4)
        return kTGAErrorUnsupported;
    if (info->width <= 0 || info->height <= 0)
        return kTGAErrorUnsupported;
    // The identification field sits between the header and the pixels.
    *pixelStart = kHeaderSize + data[0];
    if (*pixelStart > length)
        return kTGAErrorShortData;
    return kTGAOk;
}

int loadPixels(sImageTGA* info, const unsigned char* data, std::size_t length, std::size_t pixelStart)
{
    int bpp = info->pixelDepth / 8;
    std::size_t pixels = static_cast<std::size_t>(info->width) * info->height;
    std::size_t size = pixels * bpp;
    // A header may claim far more pixels than the file holds: refuse before
    // allocating. A run packet of 1 + bpp bytes covers at most 128 pixels.
    std::size_t available = pixelStart < length ? length - pixelStart : 0;
    // With 4 bytes a pixel and 10 bytes left, a run-length picture may claim (10 / 5 + 1) * 128 =
    // 384 pixels. This is only an upper bound; loadRunLength still notices a stream that ends
    // early.
    bool enough = info->type == 10 ? pixels <= (available / (1 + bpp) + 1) * 128 : size <= available;
    if (!enough)
        return kTGAErrorShortData;
    info->imageData = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!info->imageData)
        return kTGAErrorMemory;
    TGAStream in{data, length, pixelStart};
    bool ok = info->type == 10 ? loadRunLength(info, in, pixels, bpp) : loadUncompressed(info, in, size, bpp);
    if (!ok)
        return kTGAErrorShortData;
    // The flag means the file had its top row first. After the flip the rows run bottom first, and
    // the flag is cleared so nobody flips them again.
    if (info->flipped) {
        if (!flipRows(info, bpp))
            return kTGAErrorMemory;
        info->flipped = 0;
    }
    return kTGAOk;
}

} // namespace

// Null comes back only for null data or a failed allocation of the record. calloc leaves imageData
// null, so freeing it after a refused header does no harm.
sImageTGA* gxTGALoadBuffer(const unsigned char* data, std::size_t length)
{
    if (!data)
        return nullptr;
    auto* info = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
    if (!info)
        return nullptr;
    std::size_t pixelStart = kHeaderSize;
    info->status = readHeader(info, data, length, &pixelStart);
    if (info->status == kTGAOk)
        info->status = loadPixels(info, data, length, pixelStart);
    if (info->status != kTGAOk) {
        // A refused picture carries no pixels that could be mistaken for a good one.
        std::free(info->imageData);
        info->imageData = nullptr;
    }
    return info;
}

// The decoder copies what it needs, so the file's bytes can go when this returns.
sImageTGA* gxTGALoad(const char* fileName)
{
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(GXFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size));
    if (!data)
        return nullptr;
    return gxTGALoadBuffer(data.get(), size);
}

void gxTGADestroy(sImageTGA* info)
{
    if (!info)
        return;
    std::free(info->imageData);
    std::free(info);
}

} // namespace gx
