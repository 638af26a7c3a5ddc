/*
 * Loads PVR textures, plain or packed as .gz or .gxz, into a GL texture. initWithContentsOfFile
 * reads the bytes, tries the version 2 header, then the version 3 one, and uploads what it found.
 * Unpacking records only the format, the size and pointers into the file buffer, so
 * createGLTexture has to run before that buffer is released. Both header versions pick from one
 * set of format descriptions, each through its own table. GXTexture2D::initWithPVRFile drives a
 * temporary loader and takes over its GL name.
 */
#include "gx/GXTexturePVR.h"

#include "textures/GXTextureGL.h"
#include "gx/GXConfiguration.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/ZipUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

namespace gx {

namespace {

// Fills the format and type slots of the compressed descriptions; createGLTexture reads those two
// slots only on its uncompressed path.
constexpr unsigned int kNone = 0xFFFFFFFFu;

// The unpackers recognise this entry by its address when they ask for BGRA support, so both tables
// must point at this very object, not at a copy.
const _pixel_formathash kBGRA8888 = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true, kGXTexture2DPixelFormat_RGBA8888};
const _pixel_formathash kRGBA8888 = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kGXTexture2DPixelFormat_RGBA8888};
const _pixel_formathash kRGBA4444 = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kGXTexture2DPixelFormat_RGBA4444};
const _pixel_formathash kRGBA5551 = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kGXTexture2DPixelFormat_RGB5A1};
const _pixel_formathash kRGB565 = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kGXTexture2DPixelFormat_RGB565};
const _pixel_formathash kRGB888 = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kGXTexture2DPixelFormat_RGB888};
const _pixel_formathash kA8 = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kGXTexture2DPixelFormat_A8};
const _pixel_formathash kI8 = {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kGXTexture2DPixelFormat_I8};
const _pixel_formathash kAI88 = {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kGXTexture2DPixelFormat_AI88};
const _pixel_formathash kPVRTC2RGB = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, false, kGXTexture2DPixelFormat_PVRTC2};
const _pixel_formathash kPVRTC2RGBA = {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, true, kGXTexture2DPixelFormat_PVRTC2};
const _pixel_formathash kPVRTC4RGB = {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, false, kGXTexture2DPixelFormat_PVRTC4};
const _pixel_formathash kPVRTC4RGBA = {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, true, kGXTexture2DPixelFormat_PVRTC4};

struct V2Entry {
    unsigned int type;
    const _pixel_formathash* info;
};
// The PVRTC rows stay last: without PVRTC support the search stops after the first 9 of the 11
// rows. A row added or moved must keep that split and the two counts in unpackPVRv2Data.
const V2Entry kV2Table[] = {
    {0x1A, &kBGRA8888}, {0x12, &kRGBA8888}, {0x10, &kRGBA4444}, {0x11, &kRGBA5551}, {0x13, &kRGB565},
    {0x15, &kRGB888},   {0x1B, &kA8},       {0x16, &kI8},       {0x17, &kAI88},     {0x18, &kPVRTC2RGBA},
    {0x19, &kPVRTC4RGBA},
};

// Builds a version 3 format key with the channel letters in the low 32 bits and their bit widths
// in the high 32, first channel lowest. The letters rgb and a zero byte with widths 5, 6, 5, 0
// give 0x0005060500626772.
constexpr std::uint64_t fourcc(const char* letters, const unsigned char bits[4]) {
    std::uint64_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
        v |= static_cast<std::uint64_t>(bits[i]) << (32 + 8 * i);
    }
    return v;
}

struct V3Entry {
    std::uint64_t format;
    const _pixel_formathash* info;
};

const V3Entry* v3Table(std::size_t* count) {
    static const unsigned char b8888[4] = {8, 8, 8, 8}, b4444[4] = {4, 4, 4, 4}, b5551[4] = {5, 5, 5, 1},
                               b565[4] = {5, 6, 5, 0}, b888[4] = {8, 8, 8, 0}, b8[4] = {8, 0, 0, 0},
                               b88[4] = {8, 8, 0, 0};
    // The keys 0 to 3 have an empty high half, so they cannot collide with a letter key. They are
    // the PVRTC rows and must stay the last four, because unpackPVRv3Data cuts four rows off the
    // count when PVRTC is not supported.
    static const V3Entry table[] = {
        {fourcc("bgra", b8888), &kBGRA8888}, {fourcc("rgba", b8888), &kRGBA8888},
        {fourcc("rgba", b4444), &kRGBA4444}, {fourcc("rgba", b5551), &kRGBA5551},
        {fourcc("rgb\0", b565), &kRGB565},   {fourcc("rgb\0", b888), &kRGB888},
        {fourcc("a\0\0\0", b8), &kA8},       {fourcc("l\0\0\0", b8), &kI8},
        {fourcc("la\0\0", b88), &kAI88},     {0, &kPVRTC2RGB},
        {1, &kPVRTC2RGBA},                   {2, &kPVRTC4RGB},
        {3, &kPVRTC4RGBA},
    };
    *count = sizeof table / sizeof table[0];
    return table;
}

// Works byte by byte, so neither the host's byte order nor the alignment of p matters. Each byte
// is widened before its shift; otherwise a top byte of 0x80 or more would be shifted into the sign
// bit of an int.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
// would pass the bit test, hence the separate check.
bool isPOT(unsigned int v) { return v && (v & (v - 1)) == 0; }

GXConfiguration* config() { return GXConfiguration::sharedConfiguration(); }

// Bytes one level needs: blocks of 8x4 (PVRTC2) or 4x4 (PVRTC4) or pixels, at least 2x2 blocks.
std::uint64_t levelLength(const _pixel_formathash* info, unsigned int w, unsigned int h) {
    unsigned int bw = 1, bh = 1;
    if (info->compressed) {
        bw = info->bpp == 2 ? 8 : 4;
        bh = 4;
    }
    // A PVRTC4 block takes 4 * 4 * 4 / 8 = 8 bytes, so a 256x256 level needs 64 * 64 * 8 = 32768.
    // At 4x4 the single block is raised to 2x2 blocks, 32 bytes. The 64-bit products keep huge
    // header sizes from wrapping.
    std::uint64_t wb = std::max<std::uint64_t>(w / bw, 2), hb = std::max<std::uint64_t>(h / bh, 2);
    return wb * hb * (static_cast<std::uint64_t>(bw) * bh * info->bpp / 8);
}

} // namespace

// The name is deleted here unless someone else has taken it over through setRetainName.
GXTexturePVR::~GXTexturePVR() {
    if (m_uName && !m_bRetainName) texgl::deleteTexture(m_uName);
}

// Clears what an unpack attempt may have left behind. The GL name is not touched, but the retain
// flag is, so a caller can ask for retention only after loading.
void GXTexturePVR::reset() {
    m_uNumberOfMipmaps = 0;
    m_uWidth = m_uHeight = 0;
    m_pPixelFormatInfo = nullptr;
    m_bHasAlpha = m_bHasPremultipliedAlpha = m_bForcePremultipliedAlpha = m_bRetainName = false;
    for (auto& m : m_asMipmaps) m = GXPVRMipmap();
}

// Stores a pointer into the caller's buffer, not a copy. The format must already be set, as the
// size check reads it. A clipped compressed level is accepted here and left to the GL error check
// at upload.
bool GXTexturePVR::addLevel(const unsigned char* address, unsigned int len, unsigned int w, unsigned int h) {
    if (m_uNumberOfMipmaps >= kMaxMipmaps) return false;
    // An uncompressed level shorter than its pixels would make GL read past the file.
    if (!m_pPixelFormatInfo->compressed &&
        len < static_cast<std::uint64_t>(w) * h * m_pPixelFormatInfo->bpp / 8)
        return false;
    m_asMipmaps[m_uNumberOfMipmaps].address = address;
    m_asMipmaps[m_uNumberOfMipmaps].len = len;
    ++m_uNumberOfMipmaps;
    return true;
}

bool GXTexturePVR::unpackPVRv2Data(const unsigned char* data, std::size_t len) {
    // The length test comes first because the header reads below reach up to byte 52, and because
    // len - 52 would wrap for a shorter file.
    if (!data || len < 52 || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    unsigned int height = le32(data + 4), width = le32(data + 8), flags = le32(data + 16);
    std::uint32_t dataLength = le32(data + 20), alphaMask = le32(data + 40);
    if (width == 0 || height == 0) return false;
    if (dataLength > len - 52) return false; // declared data past the end of the file
    if (!config()->supportsNPOT() && (!isPOT(width) || !isPOT(height))) return false;
    unsigned int type = flags & 0xFF;
    std::size_t entries = config()->supportsPVRTC() ? 11 : 9;
    const _pixel_formathash* info = nullptr;
    for (std::size_t i = 0; i < entries; ++i)
        if (kV2Table[i].type == type) {
            info = kV2Table[i].info;
            break;
        }
    if (!info) return false;
    if (info == &kBGRA8888 && !config()->supportsBGRA8888()) return false;
    m_pPixelFormatInfo = info;
    m_bHasAlpha = alphaMask != 0;
    m_eFormat = info->pixelFormat;
    m_uWidth = width;
    m_uHeight = height;
    std::uint32_t offset = 0;
    unsigned int w = width, h = height;
    // The number of levels is not read from the header: levels are cut off until the declared data
    // is used up. RGBA8888 at 64x64 with 20480 bytes gives 16384 for the first level and 4096 for
    // the 32x32 one. The last level may be clipped to what is left.
    while (offset < dataLength) {
        std::uint64_t need = levelLength(info, w, h);
        unsigned int l = static_cast<unsigned int>(std::min<std::uint64_t>(need, dataLength - offset));
        if (!addLevel(data + 52 + offset, l, w, h)) return false;
        offset += l;
        // Sides halve separately and stop at 1, so 8x2 goes on as 4x1, 2x1 and 1x1.
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

// Differs from version 2 in that alpha comes from the format description instead of a mask, the
// level count is declared, and the pixels start after a metadata block of variable length. The
// format fields are set before the first addLevel, which depends on them.
bool GXTexturePVR::unpackPVRv3Data(const unsigned char* data, std::size_t len) {
    if (!data || len < 52 || le32(data) != 0x03525650u) return false;
    std::uint64_t pixelFormat = static_cast<std::uint64_t>(le32(data + 8)) |
                                (static_cast<std::uint64_t>(le32(data + 12)) << 32);
    std::size_t count;
    const V3Entry* table = v3Table(&count);
    if (!config()->supportsPVRTC()) count -= 4;
    const _pixel_formathash* info = nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].format == pixelFormat) {
            info = table[i].info;
            break;
        }
    if (!info) return false;
    if (info == &kBGRA8888 && !config()->supportsBGRA8888()) return false;
    unsigned int flags = le32(data + 4);
    unsigned int height = le32(data + 24), width = le32(data + 28), mipmaps = le32(data + 44);
    std::uint32_t metaLength = le32(data + 48);
    if (width == 0 || height == 0) return false;
    if (mipmaps > static_cast<unsigned int>(kMaxMipmaps)) return false;
    if (metaLength > len - 52) return false; // metadata past the end of the file
    m_pPixelFormatInfo = info;
    m_bHasAlpha = info->alpha;
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (flags & 2) != 0;
    m_eFormat = info->pixelFormat;
    m_uWidth = width;
    m_uHeight = height;
    std::size_t offset = 52 + static_cast<std::size_t>(metaLength);
    unsigned int w = width, h = height;
    for (unsigned int i = 0; i < mipmaps; ++i) {
        // Also keeps len - offset below from wrapping around.
        if (offset >= len) return false; // a declared level with no bytes left
        std::uint64_t need = levelLength(info, w, h);
        unsigned int l = static_cast<unsigned int>(std::min<std::uint64_t>(need, len - offset));
        if (!addLevel(data + offset, l, w, h)) return false;
        offset += l;
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

bool GXTexturePVR::createGLTexture() {
    // Old errors are drained first, so that the check after each upload speaks for that upload
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (m_uNumberOfMipmaps == 0) return true;
    if (m_uName) {
        texgl::deleteTexture(m_uName);
        m_uName = 0;
    }
    // Rows in the file are packed without padding. With GL's default alignment of 4, an RGB888 row
    // of 3 pixels would be read as 12 bytes instead of 9, past what addLevel has checked.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    texgl::bindTexture2D(m_uName);
    // A mipmap filter on a texture with a single level would leave it incomplete, so that case
    // gets plain linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    unsigned int w = m_uWidth, h = m_uHeight;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
        const GXPVRMipmap& m = m_asMipmaps[i];
        if (m_pPixelFormatInfo->compressed) {
            if (!config()->supportsPVRTC()) return false;
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), m_pPixelFormatInfo->internalFormat,
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, static_cast<GLsizei>(m.len),
                                   m.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(m_pPixelFormatInfo->internalFormat),
                         static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, m_pPixelFormatInfo->format,
                         m_pPixelFormatInfo->type, m.address);
        }
        // Failure leaves the new name in m_uName; initWithContentsOfFile deletes it.
        if (glGetError() != GL_NO_ERROR) return false;
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

bool GXTexturePVR::initWithContentsOfFile(const char* path) {
    if (!path) return false;
    std::string lower = path;
    // Lower-cased only to recognise the suffix; the loaders get the path as it was given.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    unsigned char* data = nullptr;
    long length = -1;
    bool mallocd = true;
    if (lower.find(".gxz") != std::string::npos) {
        length = ZipUtils::gxInflateGXZFile(path, &data);
    } else if (lower.find(".gz") != std::string::npos) {
        length = ZipUtils::gxInflateGZipFile(path, &data);
    } else {
        unsigned long size = 0;
        data = GXFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        length = data ? static_cast<long>(size) : -1;
        mallocd = false;
    }
    reset();
    // The order carries the logic: a failed version 2 attempt may already have recorded levels, so
    // reset runs before version 3 is tried, and the upload happens only once one of them has
    // succeeded.
    bool ok = length >= 0 && data &&
              (unpackPVRv2Data(data, static_cast<std::size_t>(length)) ||
               (reset(), unpackPVRv3Data(data, static_cast<std::size_t>(length)))) &&
              createGLTexture();
    // The inflate functions' buffers go back through free, the one from getFileData through
    // delete[]; mallocd remembers which it was.
    if (mallocd) std::free(data);
    else delete[] data;
    for (auto& m : m_asMipmaps) m.address = nullptr; // the file data is gone
    if (!ok && m_uName) {
        texgl::deleteTexture(m_uName);
        m_uName = 0;
    }
    return ok;
}

// The old texture name is replaced only after the new file has loaded, so a failed load leaves
// this object as it was.
bool GXTexture2D::initWithPVRFile(const char* file) {
    auto* pvr = new GXTexturePVR();
    if (!pvr->initWithContentsOfFile(file)) {
        pvr->release();
        return false;
    }
    // Has to follow the load, which resets this flag. Without it the release below would delete
    // the GL name this texture has just adopted.
    pvr->setRetainName(true);
    if (m_uName) texgl::deleteTexture(m_uName);
    m_uName = pvr->getName();
    m_fMaxS = m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = GXSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = PVRImagesHavePremultipliedAlphaSetting();
    m_ePixelFormat = pvr->getFormat();
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTexture));
    pvr->release();
    return true;
}

} // namespace gx
