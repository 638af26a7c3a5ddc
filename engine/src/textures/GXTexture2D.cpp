/*
 * Uploads pixel data to OpenGL textures, draws them, and records which of their pixels are opaque.
 * Images, rendered text and padded images all end in initWithData, which creates the GL texture,
 * sets size and format, notes the opacity and picks the shader. The opacity notes live in a table
 * outside the objects, keyed by texture pointer and checked against the GL name. Binding and
 * deleting go through the GL state cache. Sizes are stored in pixels and divided by a density
 * factor when asked for in points.
 */
#include "gx/GXTexture2D.h"
#include "gx/GXNode.h"

#include "textures/GXTextureGL.h"
#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXImage.h"
#include "gx/GXLog.h"
#include "gx/GXTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace gx {

// Smears the highest set bit into all lower ones, then adds one: 5 becomes 4, then 7, then 8.
unsigned int gxNextPowerOfTwo(unsigned int v)
{
    // Subtracting first keeps exact powers as they are: 8 becomes 7 and comes back as 8. Zero
    // wraps around and returns 0, so callers that need at least 1 must raise it first.
    v = v - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

namespace texgl {
// Through the GL state cache so its idea of the bound texture stays true.
void bindTexture2D(GLuint name) { gxGLBindTexture2D(name); }
void deleteTexture(GLuint name) { gxGLDeleteTexture(name); }

namespace {
// What is opaque in a texture's pixels, by object, with the GL name they went
// to: all of them, or in each row the run of opaque pixels through the middle
// column (a panel's inside within its soft rim, a picture within its rounded corners).
struct Opacity {
    // Lets opacityOf ignore a note that was made for an earlier GL texture of the same object.
    GLuint name = 0;
    // When this is set, runs stays empty and is not consulted.
    bool whole = false;
    // Per row, the run [first, end) of opaque pixels; empty when the middle one is not.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
};

// A static inside the function is built on first use, so the table is ready even for a texture
// created during static initialisation.
std::unordered_map<const GXTexture2D*, Opacity>& opacities() {
    static std::unordered_map<const GXTexture2D*, Opacity> textures;
    return textures;
}

// A texture clear in its middle column costs a pixel a row.
bool findOpaqueRuns(const unsigned char* pixels, unsigned int wide, unsigned int high, Opacity& opacity) {
    // A run's end can equal the width, so the width itself must fit in 16 bits.
    if (wide == 0 || wide > 0xffff || high > 0xffff) return false;
    const std::size_t stride = std::size_t(wide) * 4;
    bool any = false;
    opacity.runs.assign(high, {0, 0});
    for (unsigned int y = 0; y < high; ++y) {
        const unsigned char* row = pixels + y * stride;
        // Grows outwards from the middle column, first right, then left. In a row 8 wide with
        // columns 1 to 6 opaque, it starts at 4, end reaches 7 and first reaches 1, giving [1, 7).
        unsigned int first = wide / 2, end = first;
        while (end < wide && row[end * 4 + 3] == 255) ++end;
        // The middle pixel is not opaque, so the row keeps its empty run and costs a single test.
        if (end == first) continue;
        while (first > 0 && row[(first - 1) * 4 + 3] == 255) --first;
        opacity.runs[y] = {std::uint16_t(first), std::uint16_t(end)};
        any = true;
    }
    // With no run at all there is nothing worth keeping, and the caller drops the note.
    if (!any) opacity.runs.clear();
    return any;
}

// Formats without an alpha channel are opaque as soon as there is data. RGBA8888 is scanned until
// the first pixel whose alpha is below 255, then searched row by row for runs. Other formats are
// reported as not opaque, which is the cautious answer.
bool opaquePixels(const void* data, GXTexture2DPixelFormat format, unsigned int wide, unsigned int high,
                  Opacity& opacity) {
    switch (format) {
    case kGXTexture2DPixelFormat_RGB888:
    case kGXTexture2DPixelFormat_RGB565:
    case kGXTexture2DPixelFormat_I8:
        return opacity.whole = data != nullptr;
    case kGXTexture2DPixelFormat_RGBA8888: {
        if (!data) return false;
        const auto* p = static_cast<const unsigned char*>(data);
        const std::size_t count = static_cast<std::size_t>(wide) * high;
        for (std::size_t i = 0; i < count; ++i)
            if (p[i * 4 + 3] != 255) return findOpaqueRuns(p, wide, high, opacity);
        // An image with no pixels does not count as opaque.
        return opacity.whole = count > 0;
    }
    default:
        return false;
    }
}

const Opacity* opacityOf(const GXTexture2D* texture) {
    auto it = opacities().find(texture);
    return it != opacities().end() && it->second.name == texture->getName() ? &it->second : nullptr;
}
} // namespace

// Replaces any earlier note for this texture, or erases it when nothing opaque was found, so that
// refilling a texture leaves no old answer behind.
void noteOpaque(const GXTexture2D* texture, const void* data, int format) {
    Opacity opacity;
    opacity.name = texture->getName();
    if (opaquePixels(data, static_cast<GXTexture2DPixelFormat>(format), texture->getPixelsWide(),
                     texture->getPixelsHigh(), opacity))
        opacities()[texture] = std::move(opacity);
    else
        opacities().erase(texture);
}

// Must run before the object goes away: the table is keyed by address, and a later texture could
// be allocated at the same one.
void forgetOpaque(const GXTexture2D* texture) { opacities().erase(texture); }

bool isOpaque(const GXTexture2D* texture) {
    const Opacity* opacity = opacityOf(texture);
    return opacity && opacity->whole;
}

// True only if every pixel touched by the rectangle is known to be opaque; false can also mean not
// known. A wholly opaque texture answers without looking at the rectangle.
bool opaqueIn(const GXTexture2D* texture, const GXRect& pixels) {
    const Opacity* opacity = opacityOf(texture);
    if (!opacity || opacity->whole) return opacity != nullptr;
    // Rounds outwards so that partly covered pixels count. With a run of [1, 7), a rectangle from
    // 1.0 to 6.5 passes, while one from 0.5 fails because its left edge becomes 0.
    const float left = std::floor(pixels.getMinX()), right = std::ceil(pixels.getMaxX());
    const float top = std::floor(pixels.getMinY()), bottom = std::ceil(pixels.getMaxY());
    // The row range is checked before it is used to index runs. The right edge needs no check
    // here, as no run ends beyond the texture's width.
    if (left < 0 || top < 0 || bottom > float(opacity->runs.size()) || right <= left || bottom <= top) return false;
    for (std::size_t y = std::size_t(top); y < std::size_t(bottom); ++y)
        if (float(opacity->runs[y].first) > left || float(opacity->runs[y].second) < right) return false;
    return true;
}
} // namespace texgl

namespace {
// Applies only to images with alpha, and only to textures made after it is changed.
GXTexture2DPixelFormat s_defaultAlphaPixelFormat = kGXTexture2DPixelFormat_Default;
bool s_PVRHaveAlphaPremultiplied = false;

float contentScaleFactor() {
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}

// The limit reads as 0 until the GPU has been queried, so the query is made on first need. That
// takes a current GL context.
int maxTextureSize() {
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    if (conf->getMaxTextureSize() == 0) conf->gatherGPUInfo();
    return conf->getMaxTextureSize();
}
} // namespace

GXTexture2D::GXTexture2D() = default;

GXTexture2D::~GXTexture2D() {
    texgl::forgetOpaque(this);
    if (m_pShaderProgram) m_pShaderProgram->release();
    if (m_uName) texgl::deleteTexture(m_uName);
}

// Retains before releasing, so that passing the program already set cannot destroy it. Null clears
// the program, and drawInRect then draws nothing.
void GXTexture2D::setShaderProgram(GXGLProgram* program) {
    if (program) program->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
}

// Pixel size times the maximum coordinate gives the content size in pixels, without any padding:
// 128 * 0.78125 = 100.
void GXTexture2D::drawAtPoint(const GXPoint& p) {
    drawInRect(GXRect(p.x, p.y, m_uPixelsWide * m_fMaxS, m_uPixelsHigh * m_fMaxT));
}

void GXTexture2D::drawInRect(const GXRect& r) {
    if (!m_pShaderProgram) return;
    // The order matches the triangle strip below. The edge with the smaller y takes m_fMaxT, the
    // end of the content, and the larger y takes row 0, so an image stored top row first stands
    // upright when y points up.
    GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    GLfloat vertices[] = {r.getMinX(), r.getMinY(), r.getMaxX(), r.getMinY(),
                          r.getMinX(), r.getMaxY(), r.getMaxX(), r.getMaxY()};
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_TexCoords);
    gxGLUseProgram(m_pShaderProgram->getProgram());
    m_pShaderProgram->setUniformsForBuiltins();
    texgl::bindTexture2D(m_uName);
    // With no buffer bound, the attribute pointers are read as plain memory addresses. A buffer
    // left bound would turn them into offsets. The local arrays only have to last until the draw
    // call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

std::string GXTexture2D::getExtraDescription() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Dimensions = %u x %u | Coordinates = (%.2f, %.2f)", m_uPixelsWide, m_uPixelsHigh,
                  m_fMaxS, m_fMaxT);
    return buf;
}

// Metadata without a density counts as 1; with no metadata at all the director's content scale is
// used.
float GXTexture2D::densityFactor() const {
    if (m_metadata) return m_metadata->densityFactor.value_or(1.0f);
    return contentScaleFactor();
}

// Size in points: content 200 pixels wide at density 2 is reported as 100. A density of zero or
// less is treated as 1.
GXSize GXTexture2D::getContentSize() const {
    float d = densityFactor();
    if (d <= 0) d = 1.0f;
    return GXSize(m_tContentSize.width / d, m_tContentSize.height / d);
}

// Returns null for a value outside the listed formats, so check before printing.
const char* GXTexture2D::stringForFormat(GXTexture2DPixelFormat format) {
    switch (format) {
    case kGXTexture2DPixelFormat_RGBA8888: return "RGBA8888";
    case kGXTexture2DPixelFormat_RGB888: return "RGB888";
    case kGXTexture2DPixelFormat_RGB565: return "RGB565";
    case kGXTexture2DPixelFormat_A8: return "A8";
    case kGXTexture2DPixelFormat_I8: return "I8";
    case kGXTexture2DPixelFormat_AI88: return "AI88";
    case kGXTexture2DPixelFormat_RGBA4444: return "RGBA4444";
    case kGXTexture2DPixelFormat_RGB5A1: return "RGB5A1";
    case kGXTexture2DPixelFormat_PVRTC4: return "PVRTC4";
    case kGXTexture2DPixelFormat_PVRTC2: return "PVRTC2";
    }
    return nullptr;
}

const char* GXTexture2D::stringForFormat() const { return stringForFormat(m_ePixelFormat); }

// RGB888 is reported as 32 bits, although initWithData uploads it as 24. An unknown format gives
// the largest unsigned value, which must not be used in size arithmetic.
unsigned int GXTexture2D::bitsPerPixelForFormat(GXTexture2DPixelFormat format) {
    switch (format) {
    case kGXTexture2DPixelFormat_RGBA8888:
    case kGXTexture2DPixelFormat_RGB888: return 32;
    case kGXTexture2DPixelFormat_RGB565:
    case kGXTexture2DPixelFormat_AI88:
    case kGXTexture2DPixelFormat_RGBA4444:
    case kGXTexture2DPixelFormat_RGB5A1: return 16;
    case kGXTexture2DPixelFormat_A8:
    case kGXTexture2DPixelFormat_I8: return 8;
    case kGXTexture2DPixelFormat_PVRTC4: return 4;
    case kGXTexture2DPixelFormat_PVRTC2: return 2;
    }
    return 0xFFFFFFFFu;
}

unsigned int GXTexture2D::bitsPerPixelForFormat() const { return bitsPerPixelForFormat(m_ePixelFormat); }

void GXTexture2D::setDefaultAlphaPixelFormat(GXTexture2DPixelFormat format) { s_defaultAlphaPixelFormat = format; }
GXTexture2DPixelFormat GXTexture2D::defaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }
void GXTexture2D::PVRImagesHavePremultipliedAlpha(bool b) { s_PVRHaveAlphaPremultiplied = b; }
bool GXTexture2D::PVRImagesHavePremultipliedAlphaSetting() { return s_PVRHaveAlphaPremultiplied; }
// Uses free, so the memory must come from malloc or its relatives, not from new.
void GXTexture2D::releaseData(void* data) { std::free(data); }

// Creates the GL texture and resets everything derived from it. The rows must be tightly packed,
// and data may be released after the call, because glTexImage2D copies it. Needs a current GL
// context.
bool GXTexture2D::initWithData(const void* data, GXTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const GXSize& contentSize) {
    // A texture filled again changes every sprite showing it; a new one shows nowhere yet.
    if (m_uName) GXNode::noteVisualChange();
    // RGB888 data has three bytes a pixel. Five pixels make a row of 15 bytes and need alignment
    // 1; counting 32 bits would give 20 bytes and alignment 4, and GL would then step 16 bytes per
    // row and skew the picture.
    unsigned int bpp = pixelFormat == kGXTexture2DPixelFormat_RGB888 ? 24 : bitsPerPixelForFormat(pixelFormat);
    unsigned int bytesPerRow = bpp * pixelsWide / 8;
    // Takes the largest alignment that divides the row length, so GL expects no padding between
    // rows. A row of 20 bytes gives 4.
    GLint alignment = bytesPerRow % 8 == 0 ? 8 : bytesPerRow % 4 == 0 ? 4 : bytesPerRow % 2 == 0 ? 2 : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Refilling makes a new GL texture, so a name read from this object earlier is no longer
    // valid.
    if (m_uName) texgl::deleteTexture(m_uName);
    glGenTextures(1, &m_uName);
    texgl::bindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping to the edge also keeps textures whose sides are not powers of two usable on OpenGL
    // ES 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLsizei w = static_cast<GLsizei>(pixelsWide), h = static_cast<GLsizei>(pixelsHigh);
    switch (pixelFormat) {
    case kGXTexture2DPixelFormat_RGBA8888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        break;
    case kGXTexture2DPixelFormat_RGB888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
        break;
    case kGXTexture2DPixelFormat_RGB565:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data);
        break;
    case kGXTexture2DPixelFormat_A8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, data);
        break;
    case kGXTexture2DPixelFormat_I8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
        break;
    case kGXTexture2DPixelFormat_AI88:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, data);
        break;
    case kGXTexture2DPixelFormat_RGBA4444:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, data);
        break;
    case kGXTexture2DPixelFormat_RGB5A1:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, data);
        break;
    default:
        break; // compressed formats come only through PVR files
    }
    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The part of the texture that holds content: 100 pixels in a texture 128 wide give 0.78125. A
    // zero side gives 0 instead of a division by zero.
    m_fMaxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0.f;
    m_fMaxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0.f;
    // Both flags start over with each upload, so callers set them after this method, not before.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    // Must follow the assignments above, because it reads the GL name and pixel size back from the
    // texture.
    texgl::noteOpaque(this, data, pixelFormat);
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTexture));
    return true;
}

// Fails without touching the texture when there is no pixel data or when either side is over the
// GPU's limit.
bool GXTexture2D::initWithImage(GXImage* image) {
    if (!image || !image->getData()) return false;
    int maxSize = maxTextureSize();
    if (image->getWidth() > maxSize || image->getHeight() > maxSize) return false;
    return initPremultipliedATextureWithImage(image, image->getWidth(), image->getHeight());
}

// Picks a format, converts the pixels if that format needs it, and uploads them. The image must
// not be null and must hold at least width times height pixels; initWithImage checks for data
// before calling.
bool GXTexture2D::initPremultipliedATextureWithImage(GXImage* image, unsigned int width, unsigned int height) {
    bool hasAlpha = image->hasAlpha();
    GXTexture2DPixelFormat format;
    // The default format is used only for images with alpha; others go by their bit depth.
    if (hasAlpha) format = s_defaultAlphaPixelFormat;
    else format = image->getBitsPerComponent() >= 8 ? kGXTexture2DPixelFormat_RGB888 : kGXTexture2DPixelFormat_RGB565;
    const unsigned char* src = image->getData();
    std::size_t count = static_cast<std::size_t>(width) * height;
    // Holds converted pixels and must outlive the upload, since upload may point into it. If
    // nothing is converted, upload stays on the image's own bytes.
    std::vector<unsigned char> buffer;
    const void* upload = src;
    // Writes one 16-bit value per pixel, computed by fn from the pixel's index, and points upload
    // at the result.
    auto pack16 = [&](auto fn) {
        buffer.resize(count * 2);
        auto* out = reinterpret_cast<unsigned short*>(buffer.data());
        for (std::size_t i = 0; i < count; ++i) out[i] = fn(i);
        upload = buffer.data();
    };
    std::size_t step = hasAlpha ? 4 : 3;
    switch (format) {
    case kGXTexture2DPixelFormat_RGB565:
        pack16([&](std::size_t i) {
            const unsigned char* p = src + i * step;
            // Keeps the top 5, 6 and 5 bits. Red 255, green 128, blue 0 give 31, 32 and 0, packed
            // as 0xFC00.
            return static_cast<unsigned short>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        });
        break;
    case kGXTexture2DPixelFormat_RGBA4444:
        if (!hasAlpha) break;
        pack16([&](std::size_t i) {
            const unsigned char* p = src + i * 4;
            // Keeps the top four bits of each channel: 255, 128, 0, 255 becomes 0xF80F.
            return static_cast<unsigned short>(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) |
                                               (p[3] >> 4));
        });
        break;
    case kGXTexture2DPixelFormat_RGB5A1:
        if (!hasAlpha) break;
        pack16([&](std::size_t i) {
            const unsigned char* p = src + i * 4;
            // Alpha shrinks to one bit, so 127 turns fully clear and 128 fully opaque.
            return static_cast<unsigned short>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) |
                                               (p[3] >> 7));
        });
        break;
    case kGXTexture2DPixelFormat_A8:
        if (!hasAlpha) break;
        buffer.resize(count);
        // Copies just the fourth byte of each pixel; the colour is dropped.
        for (std::size_t i = 0; i < count; ++i) buffer[i] = src[i * 4 + 3];
        upload = buffer.data();
        break;
    case kGXTexture2DPixelFormat_RGB888:
        if (!hasAlpha) break;
        buffer.resize(count * 3);
        // Drops the alpha byte of each pixel and closes the gap, as the upload expects three bytes
        // a pixel.
        for (std::size_t i = 0; i < count; ++i) std::memcpy(&buffer[i * 3], src + i * 4, 3);
        upload = buffer.data();
        break;
    case kGXTexture2DPixelFormat_I8:
    case kGXTexture2DPixelFormat_AI88:
        // These take the image's bytes as they are: only sound for 4-byte pixels.
        break;
    default:
        break;
    }
    // A three-byte image can only go up as RGB; any other choice would read past its end.
    if (!hasAlpha && format != kGXTexture2DPixelFormat_RGB565) format = kGXTexture2DPixelFormat_RGB888;
    initWithData(upload, format, width, height, GXSize(static_cast<float>(width), static_cast<float>(height)));
    // Comes after initWithData, which resets the flag.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

// Renders the text into a temporary image and uploads that. The width and height are passed as 0,
// and the font size loses its fraction: 12.8 becomes 12.
bool GXTexture2D::initWithString(const char* text, const char* fontName, float fontSize) {
    GXImage* image = new GXImage();
    bool ok = image->initWithString(text, 0, 0, GXImage::kAlignTop, fontName, static_cast<int>(fontSize));
    if (ok) ok = initWithImage(image);
    // Released whether or not it worked; the pixels are already in GL by then.
    image->release();
    return ok;
}

// Works like the shorter overload, but passes on a box size and alignments. The box size loses its
// fractions too.
bool GXTexture2D::initWithString(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                                 GXTextAlignment hAlignment, GXVerticalTextAlignment vAlignment) {
    GXImage* image = new GXImage();
    bool ok = image->initWithStringAndAlignments(text, static_cast<int>(dimensions.width),
                                                 static_cast<int>(dimensions.height), hAlignment, vAlignment, fontName,
                                                 static_cast<int>(fontSize));
    if (ok) ok = initWithImage(image);
    image->release();
    return ok;
}

bool GXTexture2D::initWithString(const char*, _gxFontDefinition*) { return false; }

// Gives a texture whose sides are powers of two, with the image in the corner at 0,0, and sets
// rect to the image's part in points. A 100x60 image becomes 128x64, and at a content scale of 2
// rect is 50x30. Returns an empty pointer on failure; rect may already have been written by then.
GXObjectPtr<GXTexture2D> GXTexture2D::POTTextureAndContentRect(GXImage* image, GXRect& rect) {
    if (!image || !image->getData()) return {};
    unsigned int w = image->getWidth(), h = image->getHeight();
    // Raised to at least 1 because gxNextPowerOfTwo returns 0 for 0.
    unsigned int pw = gxNextPowerOfTwo(std::max(w, 1u)), ph = gxNextPowerOfTwo(std::max(h, 1u));
    float csf = contentScaleFactor();
    rect = GXRect(0, 0, w / csf, h / csf);
    auto texture = GXObjectPtr<GXTexture2D>::adopt(new GXTexture2D());
    // The sides already fit, so the image is uploaded directly without a padded copy.
    if (pw == w && ph == h) {
        if (!texture->initWithImage(image)) return {};
        return texture;
    }
    // Zero-filled, so the padding to the right of and below the image is fully transparent.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(pw) * ph * 4, 0);
    const unsigned char* src = image->getData();
    // Three-byte images are widened to opaque RGBA rather than read as four bytes a pixel.
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x) {
            // Target rows are pw pixels long and source rows w, so each row has to be placed
            // separately; one block copy would shear the picture.
            unsigned char* d = &buffer[(static_cast<std::size_t>(y) * pw + x) * 4];
            if (image->hasAlpha()) {
                std::memcpy(d, src + (static_cast<std::size_t>(y) * w + x) * 4, 4);
            } else {
                std::memcpy(d, src + (static_cast<std::size_t>(y) * w + x) * 3, 3);
                d[3] = 255;
            }
        }
    auto padded = GXObjectPtr<GXImage>::adopt(new GXImage());
    if (!padded->initWithImageData(buffer.data(), static_cast<int>(buffer.size()), GXImage::kFmtRawData,
                                   static_cast<int>(pw), static_cast<int>(ph), 8))
        return {};
    // The padded size is what gets checked against the GPU limit, so an image that fits by itself
    // can still fail here.
    if (!texture->initWithImage(padded.get())) return {};
    return texture;
}

// Binds first because glTexParameteri acts on the bound texture. The values are also kept in
// m_texParams.
void GXTexture2D::setTexParameters(const gxTexParams& params) {
    texgl::bindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
    m_texParams = params;
}

void GXTexture2D::setAntiAliasTexParameters() {
    texgl::bindTexture2D(m_uName);
    // A mipmap filter is chosen only if mipmaps exist; without them GL treats the texture as
    // incomplete and does not sample it properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Nearest-pixel sampling for hard edges, with the same dependence on mipmaps as the smooth
// variant.
void GXTexture2D::setAliasTexParameters() {
    texgl::bindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Leaves the filters alone, so call setAntiAliasTexParameters or setAliasTexParameters afterwards
// to have the mipmaps used. Filling the texture again clears the flag, and this has to be called
// once more.
void GXTexture2D::generateMipmap() {
    texgl::bindTexture2D(m_uName);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

} // namespace gx
