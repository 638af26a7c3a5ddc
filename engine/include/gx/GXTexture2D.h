/*
 * Wraps one GL texture name with the facts needed to draw it: pixel format, stored size, the part
 * covered by content, density and alpha kind. One of the init operations must succeed before the
 * texture is drawn or its parameters are set. Sizes come in two units: storage and m_tContentSize
 * are in pixels, while getContentSize converts to points through the density factor. The protocol
 * classes let textured nodes be handled through a common interface for texture and blending.
 */
#pragma once
// The engine's two-dimensional GL texture, made from images, raw pixels,
// rendered text and PVR files, and the interfaces of textured nodes.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <optional>
#include <string>

namespace gx {

// Rounds up to a power of two, for textures that must have such sides; 0 stays 0.
unsigned int gxNextPowerOfTwo(unsigned int v);

class GXGLProgram;
class GXImage;
class GXSpriteFrame;

enum GXTexture2DPixelFormat {
    kGXTexture2DPixelFormat_RGBA8888 = 0,
    kGXTexture2DPixelFormat_RGB888 = 1,
    kGXTexture2DPixelFormat_RGB565 = 2,
    kGXTexture2DPixelFormat_A8 = 3,
    kGXTexture2DPixelFormat_I8 = 4,
    kGXTexture2DPixelFormat_AI88 = 5,
    kGXTexture2DPixelFormat_RGBA4444 = 6,
    kGXTexture2DPixelFormat_RGB5A1 = 7,
    kGXTexture2DPixelFormat_PVRTC4 = 8,
    kGXTexture2DPixelFormat_PVRTC2 = 9,
    kGXTexture2DPixelFormat_Default = kGXTexture2DPixelFormat_RGBA8888,
};

enum GXTextAlignment { kGXTextAlignmentLeft = 0, kGXTextAlignmentCenter = 1, kGXTextAlignmentRight = 2 };
enum GXVerticalTextAlignment {
    kGXVerticalTextAlignmentTop = 0,
    kGXVerticalTextAlignmentCenter = 1,
    kGXVerticalTextAlignmentBottom = 2,
};

// The fields hold GL constants. In OpenGL ES 2.0 a texture whose sides are not powers of two must
// use clamp-to-edge wrapping and no mipmap filter.
struct gxTexParams {
    unsigned int minFilter;
    unsigned int magFilter;
    unsigned int wrapS;
    unsigned int wrapT;
};

struct gxBlendFunc {
    unsigned int src;
    unsigned int dst;
};
inline bool operator==(const gxBlendFunc& a, const gxBlendFunc& b) { return a.src == b.src && a.dst == b.dst; }

// Pixels per point of a texture loaded from an image file.
struct GXMetadata {
    // An empty value means that no density was given, which is different from a given density of
    // 1.
    std::optional<float> densityFactor;
};

struct _gxFontDefinition;

class GXBlendProtocol {
public:
    virtual ~GXBlendProtocol() = default;
    virtual void setBlendFunc(gxBlendFunc blendFunc) = 0;
    virtual gxBlendFunc getBlendFunc() = 0;
};

class GXTexture2D;

class GXTextureProtocol : public GXBlendProtocol {
public:
    virtual GXTexture2D* getTexture() = 0;
    virtual void setTexture(GXTexture2D* texture) = 0;
};

class GXSpriteProtocol {
public:
    virtual ~GXSpriteProtocol() = default;
    virtual void setDisplayFrame(GXSpriteFrame* frame) = 0;
};

class GXTexture2D : public GXObject {
public:
    GXTexture2D();
    ~GXTexture2D() override;

    virtual std::string getType() const { return "GXTexture2D"; }
    virtual std::string getExtraDescription() const;
    virtual GXTexture2DPixelFormat getPixelFormat() const { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() const { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() const { return m_uPixelsHigh; }
    virtual unsigned int getName() const { return m_uName; }
    // The share of the stored width that content covers, used as the right-hand texture
    // coordinate; 1 means the content fills the width.
    virtual float getMaxS() const { return m_fMaxS; }
    virtual void setMaxS(float s) { m_fMaxS = s; }
    virtual float getMaxT() const { return m_fMaxT; }
    virtual void setMaxT(float t) { m_fMaxT = t; }
    // In points: the pixel size divided by the density factor.
    virtual GXSize getContentSize() const;
    virtual GXGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    virtual void setShaderProgram(GXGLProgram* program);

    // pixelsWide and pixelsHigh describe the stored data, contentSize the used part in pixels.
    // Content of 100 x 60 in a 128 x 128 texture gives a maximum S of 0.78125 and a maximum T of
    // 0.46875.
    bool initWithData(const void* data, GXTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const GXSize& contentSize);
    bool initWithImage(GXImage* image);
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                        GXTextAlignment hAlignment, GXVerticalTextAlignment vAlignment);
    bool initWithString(const char* text, _gxFontDefinition* textDefinition);
    bool initWithPVRFile(const char* file);
    bool initWithETCFile(const char*) { return false; }
    // A power-of-two copy of the image; rect receives the content in points.
    static GXObjectPtr<GXTexture2D> POTTextureAndContentRect(GXImage* image, GXRect& rect);

    // Draws the texture directly with its own shader (no draw counted).
    void drawAtPoint(const GXPoint& point);
    void drawInRect(const GXRect& rect);


    // GL keeps these settings with the texture, not with the node, so a change shows in every
    // sprite that shares it.
    void setTexParameters(const gxTexParams& params);
    const gxTexParams& getTexParameters() const { return m_texParams; }
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    // Must come before a mipmap minification filter is used: without the smaller levels GL treats
    // the texture as incomplete and does not sample its image.
    void generateMipmap();
    bool hasMipmaps() const { return m_bHasMipmaps; }
    // Decides the blend source factor: premultiplied colours need GL_ONE, others GL_SRC_ALPHA. The
    // wrong one darkens or brightens translucent edges.
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    const GXSize& getContentSizeInPixels() const { return m_tContentSize; }

    // Spares callers two checks, since both the metadata and the factor inside it may be absent.
    float densityFactor() const;
    const std::optional<GXMetadata>& metadata() const { return m_metadata; }
    // Changes the size in points at once, as that is worked out on request: 200 pixels at density
    // 2 are 100 points. Nodes that have already copied the size keep the old one.
    void setMetadata(GXMetadata metadata) { m_metadata = metadata; }

    const char* stringForFormat() const;
    static const char* stringForFormat(GXTexture2DPixelFormat format);
    unsigned int bitsPerPixelForFormat() const;
    // Counts bits, not bytes, because compressed formats use less than a byte per pixel: a 1024 x
    // 1024 texture takes 4 MB as RGBA8888, 2 MB as RGB565 and 512 KB as PVRTC4.
    static unsigned int bitsPerPixelForFormat(GXTexture2DPixelFormat format);

    // One setting for the whole program. Set it before loading, since a texture keeps its own
    // format in m_ePixelFormat once made.
    static void setDefaultAlphaPixelFormat(GXTexture2DPixelFormat format);
    static GXTexture2DPixelFormat defaultAlphaPixelFormat();
    // Also shared by the whole program, and has to be set before the PVR files it concerns are
    // loaded.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool PVRImagesHavePremultipliedAlphaSetting();

    // Hands back the same pointer and ignores the length. No copy is made, so the data must stay
    // alive until releaseData.
    static void* keepData(void* data, unsigned int) { return data; }
    static void releaseData(void* data);

private:
    bool initPremultipliedATextureWithImage(GXImage* image, unsigned int pixelsWide, unsigned int pixelsHigh);

    GXTexture2DPixelFormat m_ePixelFormat = kGXTexture2DPixelFormat_Default;
    unsigned int m_uPixelsWide = 0;
    unsigned int m_uPixelsHigh = 0;
    // GL does not give out 0 as a texture name, so 0 means that no texture has been created.
    unsigned int m_uName = 0;
    float m_fMaxS = 0;
    float m_fMaxT = 0;
    GXSize m_tContentSize;
    bool m_bHasPremultipliedAlpha = false;
    bool m_bHasMipmaps = false;
    std::optional<GXMetadata> m_metadata;
    gxTexParams m_texParams{0, 0, 0, 0};
    GXGLProgram* m_pShaderProgram = nullptr;
};

// ETC textures are not supported on this platform: loading always fails.
class GXTextureETC : public GXObject {
public:
    // The file name is not looked at: null is passed on, the result is false, and the name and
    // sizes stay 0.
    bool initWithFile(const char*) { return loadTexture(nullptr); }
    unsigned int getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    bool loadTexture(const char*) { return false; }
    unsigned int m_uName = 0;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
};

} // namespace gx
