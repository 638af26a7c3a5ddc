/*
 * Decodes PNG, JPEG and raw pixels into one heap buffer owned by the image, and encodes that
 * buffer back to PNG or JPEG. The init functions end in one decoder per format, which frees the
 * old pixels only after the new data has passed its checks and been decoded. m_bHasAlpha also
 * fixes the layout: four bytes per pixel when true, three when false, rows packed without padding,
 * and the encoders rely on it. Errors inside libpng and libjpeg come back through longjmp, so
 * working state lives in a heap struct that the setjmp branch releases.
 */
#include "gx/GXImage.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <setjmp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace gx {

namespace {

// Our image fields are 16-bit, so anything larger is refused rather than truncated.
constexpr unsigned kMaxSide = 65535;
// Pictures arrive from files and from the network (avatars): a few bytes may
// declare any size, so the pixel count is checked before anything is
// allocated. 8192 x 8192 is far beyond any picture of ours and already takes
// 256 MiB as RGBA.
constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;
// What libjpeg may hold for one picture (progressive coefficient buffers of
// the largest picture we take, four components of two bytes each).
constexpr long kMaxJpegMemory = static_cast<long>(kMaxPixels * 4 * 2);

// Zero sides are refused too, which lets the PNG decoder divide by the width. The side checks run
// before the product, and the 64-bit product cannot overflow. For example 65535 x 1024 is 67107840
// pixels and passes, while 65535 x 1025 is 67173375, above the limit of 67108864.
bool acceptableSize(std::uint64_t width, std::uint64_t height, const char* kind)
{
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels)
        return true;
    log(LogSeverity::warning, "",
        format("%s picture of %llu x %llu pixels refused: at most %llu pixels are read", kind,
               static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
               static_cast<unsigned long long>(kMaxPixels)));
    return false;
}

struct JpegErrorManager {
    // Must stay the first member: libjpeg only knows the address of pub, and jpegErrorExit casts
    // that address back to the whole struct to reach setjmpBuffer.
    jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
};

// Replaces libjpeg's default handler, which would end the process. It must not return, as libjpeg
// does not expect to go on after a fatal error.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // The temporary string is destroyed at the end of this statement, before longjmp, which would
    // skip its destructor.
    log(LogSeverity::debug, "", std::string("jpeg: ") + message);
    longjmp(err->setjmpBuffer, 1);
}

// Keeps libjpeg from printing its warnings to stderr; fatal errors take the other path, through
// jpegErrorExit.
void jpegQuietOutput(j_common_ptr) {}

struct PngReadSource {
    const unsigned char* data;
    std::size_t size;
    // Bytes already handed to libpng; never more than size.
    std::size_t offset;
};

void pngReaderCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    // libpng asks for exact lengths, so data that ends early cannot be served in part. png_error
    // jumps to the setjmp branch of _initWithPngData and the whole picture is refused.
    if (src->offset + length > src->size) {
        png_error(png, "pngReaderCallback failed");
        return;
    }
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is a vector in memory, so there is nothing to flush. The function still has to be
// given to libpng together with the write callback.
void pngFlushCallback(png_structp) {}

void pngQuietWarning(png_structp, png_const_charp) {}

// State shared across setjmp so nothing needs to survive in registers.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Table of row starts pointing into pixels; it owns the table but not the rows.
    png_bytep* rows = nullptr;
    unsigned char* pixels = nullptr;
};

struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    unsigned char* pixels = nullptr;
    // Tells the error branch whether cinfo was set up and has to be destroyed.
    bool created = false;
};

} // namespace

GXImage::GXImage() = default;

GXImage::~GXImage() { _freeData(); }

void GXImage::_freeData()
{
    delete[] m_pData;
    m_pData = nullptr;
}

bool GXImage::initWithImageFile(const char* path, EImageFormat format)
{
    if (!path)
        return false;
    GXFileUtils* fu = GXFileUtils::sharedFileUtils();
    std::string full = fu->fullPathForFilename(path);
    unsigned long size = 0;
    unsigned char* data = full.empty() ? nullptr : fu->getFileData(full.c_str(), "rb", &size);
    // getFileData hands over an array that this function must delete on each way out; delete[] on
    // null does nothing.
    if (!data || size == 0) {
        delete[] data;
        GXLog("Could not load file %s", path);
        return false;
    }
    // The decoders take the length as an int, so larger files are refused before the cast. Width
    // and height are passed as 0, which means that a file requested as kFmtRawData is always
    // refused.
    bool ok = size <= 0x7fffffffUL && initWithImageData(data, static_cast<int>(size), format, 0, 0, 8);
    delete[] data;
    return ok;
}

// Reads the path with stdio exactly as given, without the shared GXFileUtils. No search paths are
// applied, so the caller has to pass a path that fopen can open.
bool GXImage::initWithImageFileThreadSafe(const char* fullPath, EImageFormat format)
{
    if (!fullPath)
        return false;
    FILE* f = std::fopen(fullPath, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    if (data.empty() || data.size() > 0x7fffffffUL)
        return false;
    return initWithImageData(data.data(), static_cast<int>(data.size()), format, 0, 0, 8);
}

bool GXImage::initWithImageData(const void* data, int dataLen, EImageFormat format, int width, int height,
                                int bitsPerComponent)
{
    if (!data || dataLen < 1)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A named format is not compared with the content: JPEG bytes passed as kFmtPng fail on the
    // PNG signature and are not tried as JPEG. Only the default branch looks at the first bytes to
    // choose a decoder.
    switch (format) {
    case kFmtPng:
        return _initWithPngData(data, dataLen);
    case kFmtJpg:
        return _initWithJpgData(data, dataLen);
    case kFmtRawData:
        return _initWithRawData(data, dataLen, width, height, bitsPerComponent, false);
    default: {
        static const unsigned char pngSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
        if (dataLen > 8 && std::memcmp(bytes, pngSig, 8) == 0)
            return _initWithPngData(data, dataLen);
        if (dataLen >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8)
            return _initWithJpgData(data, dataLen);
        return false;
    }
    }
}

bool GXImage::_initWithRawData(const void* data, int dataLen, int width, int height, int bitsPerComponent,
                               bool preMulti)
{
    if (width <= 0 || height <= 0 || static_cast<unsigned>(width) > kMaxSide ||
        static_cast<unsigned>(height) > kMaxSide)
        return false;
    // Four bytes per pixel are expected, so a 2 x 3 picture needs 24 bytes. A shorter buffer is
    // refused; bytes beyond the 24 are ignored.
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The buffer must really hold the pixels it claims.
    if (dataLen < 0 || static_cast<std::size_t>(dataLen) < bytes)
        return false;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = bitsPerComponent;
    m_bPreMulti = preMulti;
    m_bHasAlpha = true;
    _freeData();
    m_pData = new unsigned char[bytes];
    std::memcpy(m_pData, data, bytes);
    return true;
}

bool GXImage::_initWithJpgData(const void* data, int dataLen)
{
    auto* st = new JpegReadState();
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // an error through it.
    st->cinfo.err = jpeg_std_error(&st->jerr.pub);
    st->jerr.pub.error_exit = jpegErrorExit;
    st->jerr.pub.output_message = jpegQuietOutput;
    bool ok = false;
    // Reached a second time, with a nonzero value, when jpegErrorExit jumps back. The pointer st
    // is not changed after setjmp, so it is still valid here, and everything to release hangs from
    // it. Any buffer not yet handed to the image is freed, and the image keeps its old picture.
    if (setjmp(st->jerr.setjmpBuffer)) {
        GXLog("%d", 0);
        if (st->created)
            jpeg_destroy_decompress(&st->cinfo);
        delete[] st->pixels;
        delete st;
        return false;
    }
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    // cinfo.mem exists only after jpeg_create_decompress, and the limit has to be set before
    // libjpeg allocates its large buffers.
    st->cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_mem_src(&st->cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(dataLen));
    jpeg_read_header(&st->cinfo, TRUE);
    // Refused by the header's size: decompression of a progressive picture
    // allocates for the whole picture at once.
    if (!acceptableSize(st->cinfo.image_width, st->cinfo.image_height, "JPEG")) {
        jpeg_destroy_decompress(&st->cinfo);
        delete st;
        return false;
    }
    // Asks for RGB also from grayscale files, so that they arrive with three components like the
    // others. Other colour spaces keep libjpeg's own choice and are sorted out by the component
    // count below.
    switch (st->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        st->cinfo.out_color_space = JCS_RGB;
        break;
    default:
        break;
    }
    jpeg_start_decompress(&st->cinfo);
    // Only three-component output is an image we can use (CMYK and such are refused).
    if (st->cinfo.output_components == 3 && acceptableSize(st->cinfo.output_width, st->cinfo.output_height, "JPEG")) {
        std::size_t rowBytes = static_cast<std::size_t>(st->cinfo.output_width) * 3;
        st->pixels = new unsigned char[rowBytes * st->cinfo.output_height];
        // libjpeg advances output_scanline itself with each row it delivers, so it serves both as
        // loop counter and as the index of the row to fill.
        while (st->cinfo.output_scanline < st->cinfo.output_height) {
            JSAMPROW row = st->pixels + rowBytes * st->cinfo.output_scanline;
            if (jpeg_read_scanlines(&st->cinfo, &row, 1) != 1)
                break;
        }
        // Only a complete set of rows replaces the current picture; after an early break the image
        // is left as it was.
        if (st->cinfo.output_scanline == st->cinfo.output_height) {
            _freeData();
            m_pData = st->pixels;
            // The image owns the buffer now. Without this line the common cleanup below would free
            // the pixels that m_pData points to.
            st->pixels = nullptr;
            m_nWidth = static_cast<unsigned short>(st->cinfo.output_width);
            m_nHeight = static_cast<unsigned short>(st->cinfo.output_height);
            m_bHasAlpha = false;
            m_bPreMulti = false;
            m_nBitsPerComponent = 8;
            ok = true;
        }
    }
    jpeg_destroy_decompress(&st->cinfo);
    delete[] st->pixels;
    delete st;
    return ok;
}

bool GXImage::_initWithPngData(const void* data, int dataLen)
{
    if (dataLen < 8)
        return false;
    if (png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        return false;
    auto* st = new PngReadState();
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
    if (!st->png) {
        delete st;
        return false;
    }
    st->info = png_create_info_struct(st->png);
    if (!st->info) {
        png_destroy_read_struct(&st->png, nullptr, nullptr);
        delete st;
        return false;
    }
    PngReadSource src{static_cast<const unsigned char*>(data), static_cast<std::size_t>(dataLen), 0};
    // All png_error calls below, our own included, land here, so this is the one place that cleans
    // up after a failed decode. It must be set before the first libpng call that can fail on the
    // data.
    if (setjmp(png_jmpbuf(st->png))) {
        png_destroy_read_struct(&st->png, &st->info, nullptr);
        delete[] st->rows;
        delete[] st->pixels;
        delete st;
        return false;
    }
    png_set_user_limits(st->png, kMaxSide, kMaxSide);
    png_set_read_fn(st->png, &src, pngReaderCallback);
    png_read_info(st->png, st->info);
    png_uint_32 width = png_get_image_width(st->png, st->info);
    png_uint_32 height = png_get_image_height(st->png, st->info);
    // Checked right after the header and before any pixel buffer exists. png_error does not
    // return, so width is known to be nonzero further down.
    if (!acceptableSize(width, height, "PNG"))
        png_error(st->png, "picture too large");
    int colorType = png_get_color_type(st->png, st->info);
    int bitDepth = png_get_bit_depth(st->png, st->info);
    // From here to png_read_update_info the file's colour type is turned into 8-bit RGB or RGBA.
    // The tests use the type stored in the file, and several can apply to one picture: a 4-bit
    // gray file with a tRNS chunk is widened to 8 bits, given alpha and spread to RGB, which makes
    // four channels.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(st->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(st->png);
    if (png_get_valid(st->png, st->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(st->png);
    if (bitDepth == 16)
        png_set_strip_16(st->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(st->png);
    // Has to precede png_read_update_info, so that png_read_image runs all passes of an interlaced
    // file.
    png_set_interlace_handling(st->png);
    png_read_update_info(st->png, st->info);
    // The row size is that of the converted output only after png_read_update_info. At width 10,
    // 40 bytes per row mean four channels and 30 mean three; anything else is refused.
    std::size_t rowBytes = png_get_rowbytes(st->png, st->info);
    std::size_t channels = rowBytes / width;
    if ((channels != 3 && channels != 4) || rowBytes != channels * width)
        png_error(st->png, "unexpected layout");
    st->rows = new png_bytep[height];
    st->pixels = new unsigned char[rowBytes * height];
    for (png_uint_32 i = 0; i < height; ++i)
        st->rows[i] = st->pixels + i * rowBytes;
    png_read_image(st->png, st->rows);
    // Reads the chunks after the pixels. An error there still jumps to the branch above, and the
    // picture is dropped although its rows are complete.
    png_read_end(st->png, nullptr);

    if (channels == 4) {
        unsigned char* p = st->pixels;
        std::size_t count = static_cast<std::size_t>(width) * height;
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            // Premultiplies with a shift in place of a division by 255. Alpha 255 becomes 256 and
            // leaves the colour unchanged, alpha 0 becomes 1 and gives 0 for every colour, and
            // colour 200 at alpha 127 gives 200 * 128 >> 8 = 100.
            unsigned a = p[3] + 1u;
            p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
            p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
            p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
        }
    }
    _freeData();
    m_pData = st->pixels;
    st->pixels = nullptr;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = 8;
    m_bHasAlpha = channels == 4;
    m_bPreMulti = channels == 4;
    png_destroy_read_struct(&st->png, &st->info, nullptr);
    delete[] st->rows;
    delete st;
    return true;
}

bool GXImage::saveToFile(const char* path, bool toRGB)
{
    if (!path)
        return false;
    std::string p(path);
    // The path must be longer than an extension: "a.png" has five characters and passes, ".png"
    // has four and is refused.
    if (p.size() <= 4)
        return false;
    std::string lower = p;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(".png") != std::string::npos)
        return _saveImageToPNG(path, toRGB);
    if (lower.find(".jpg") != std::string::npos)
        return _saveImageToJPG(path);
    return false;
}

bool GXImage::_saveImageToPNG(const char* path, bool toRGB)
{
    std::vector<unsigned char> out = encodeToPNG(toRGB);
    // encodeToPNG reports each of its failures as an empty vector, in which case no file is
    // touched.
    return !out.empty() && writeFileAtomically(path, reinterpret_cast<const char*>(out.data()), out.size());
}

std::vector<unsigned char> GXImage::encodeToPNG(bool toRGB) const
{
    if (!m_pData || m_nWidth == 0 || m_nHeight == 0)
        return {};
    // Held on the heap so that the error branch finds current pointers after longjmp. The output
    // vector lives here too, because its destructor would not run for a frame that longjmp leaves.
    struct State {
        png_structp png = nullptr;
        png_infop info = nullptr;
        png_bytep* rows = nullptr;
        unsigned char* rgb = nullptr;
        std::vector<unsigned char> out;
    };
    auto* st = new State();
    st->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
    if (!st->png) {
        delete st;
        return {};
    }
    st->info = png_create_info_struct(st->png);
    if (!st->info) {
        png_destroy_write_struct(&st->png, nullptr);
        delete st;
        return {};
    }
    if (setjmp(png_jmpbuf(st->png))) {
        png_destroy_write_struct(&st->png, &st->info);
        delete[] st->rows;
        delete[] st->rgb;
        delete st;
        return {};
    }
    png_set_write_fn(st->png, &st->out, pngWriteCallback, pngFlushCallback);
    // Pictures without alpha hold three bytes per pixel and are written as RGB whatever toRGB
    // says.
    bool rgbOut = toRGB || !m_bHasAlpha;
    png_set_IHDR(st->png, st->info, m_nWidth, m_nHeight, 8, rgbOut ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(st->png, st->info);
    png_set_packing(st->png);
    st->rows = new png_bytep[m_nHeight];
    std::size_t w = m_nWidth, h = m_nHeight;
    // Only this case needs a copy, as the alpha byte has to be taken out of each pixel: pixel 2
    // moves from bytes 8 to 10 to bytes 6 to 8. Otherwise the rows point straight into m_pData,
    // which libpng only reads.
    if (m_bHasAlpha && toRGB) {
        st->rgb = new unsigned char[w * h * 3];
        for (std::size_t i = 0; i < w * h; ++i) {
            st->rgb[i * 3] = m_pData[i * 4];
            st->rgb[i * 3 + 1] = m_pData[i * 4 + 1];
            st->rgb[i * 3 + 2] = m_pData[i * 4 + 2];
        }
        for (std::size_t y = 0; y < h; ++y)
            st->rows[y] = st->rgb + y * w * 3;
    } else {
        std::size_t bpp = m_bHasAlpha ? 4 : 3;
        for (std::size_t y = 0; y < h; ++y)
            st->rows[y] = m_pData + y * w * bpp;
    }
    png_write_image(st->png, st->rows);
    png_write_end(st->png, st->info);
    png_destroy_write_struct(&st->png, &st->info);
    // Moved out before st is deleted, since the vector belongs to that struct.
    std::vector<unsigned char> out = std::move(st->out);
    delete[] st->rows;
    delete[] st->rgb;
    delete st;
    return out;
}

bool GXImage::_saveImageToJPG(const char* path)
{
    if (!path || !m_pData || m_nWidth == 0 || m_nHeight == 0)
        return false;
    struct State {
        jpeg_compress_struct cinfo;
        JpegErrorManager jerr;
        unsigned char* rgb = nullptr;
        unsigned char* mem = nullptr;
        unsigned long memSize = 0;
        bool created = false;
    };
    auto* st = new State();
    st->cinfo.err = jpeg_std_error(&st->jerr.pub);
    st->jerr.pub.error_exit = jpegErrorExit;
    st->jerr.pub.output_message = jpegQuietOutput;
    if (setjmp(st->jerr.setjmpBuffer)) {
        if (st->created)
            jpeg_destroy_compress(&st->cinfo);
        delete[] st->rgb;
        std::free(st->mem);
        delete st;
        return false;
    }
    jpeg_create_compress(&st->cinfo);
    st->created = true;
    // libjpeg allocates this buffer with malloc and leaves it to the caller, hence std::free and
    // not delete[].
    jpeg_mem_dest(&st->cinfo, &st->mem, &st->memSize);
    st->cinfo.image_width = m_nWidth;
    st->cinfo.image_height = m_nHeight;
    st->cinfo.input_components = 3;
    st->cinfo.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so the input description has to be filled in
    // first.
    jpeg_set_defaults(&st->cinfo);
    jpeg_start_compress(&st->cinfo, TRUE);
    std::size_t w = m_nWidth, h = m_nHeight;
    const unsigned char* src = m_pData;
    // JPEG stores no alpha, so four-byte pixels are packed to three; a picture without alpha is
    // read in place.
    if (m_bHasAlpha) {
        st->rgb = new unsigned char[w * h * 3];
        for (std::size_t i = 0; i < w * h; ++i) {
            st->rgb[i * 3] = m_pData[i * 4];
            st->rgb[i * 3 + 1] = m_pData[i * 4 + 1];
            st->rgb[i * 3 + 2] = m_pData[i * 4 + 2];
        }
        src = st->rgb;
    }
    while (st->cinfo.next_scanline < st->cinfo.image_height) {
        // The cast is needed only because libjpeg takes rows as non-const; the compressor does not
        // write to them.
        JSAMPROW row = const_cast<unsigned char*>(src) + st->cinfo.next_scanline * w * 3;
        jpeg_write_scanlines(&st->cinfo, &row, 1);
    }
    jpeg_finish_compress(&st->cinfo);
    // Must follow jpeg_finish_compress, which writes the last bytes and sets the final address and
    // size in mem and memSize.
    bool ok = writeFileAtomically(path, reinterpret_cast<const char*>(st->mem), st->memSize);
    jpeg_destroy_compress(&st->cinfo);
    delete[] st->rgb;
    std::free(st->mem);
    delete st;
    return ok;
}

} // namespace gx
