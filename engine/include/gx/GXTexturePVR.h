#pragma once
// PowerVR texture containers, versions 2 and 3, plain, gzip or GXZ wrapped,
// with every mipmap level uploaded to one GL texture.

#include "gx/GXObject.h"
#include "gx/GXTexture2D.h"

#include <cstddef>
#include <string>

namespace gx {

struct _pixel_formathash {
    unsigned int internalFormat;
    unsigned int format;
    unsigned int type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    GXTexture2DPixelFormat pixelFormat;
};

struct GXPVRMipmap {
    const unsigned char* address = nullptr;
    unsigned int len = 0;
};

class GXTexturePVR : public GXObject {
public:
    static constexpr int kMaxMipmaps = 16;

    GXTexturePVR() = default;
    ~GXTexturePVR() override;

    // Parses and uploads the file; false (and nothing left in GL) for any bad or unsupported file.
    bool initWithContentsOfFile(const char* path);
    // Parsing alone, for data already in memory; the levels point into data.
    bool unpackPVRv2Data(const unsigned char* data, std::size_t len);
    bool unpackPVRv3Data(const unsigned char* data, std::size_t len);

    unsigned int getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    GXTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    const GXPVRMipmap& getMipmap(unsigned int i) const { return m_asMipmaps[i]; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool isForcedPremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }
    void setRetainName(bool retain) { m_bRetainName = retain; }

private:
    void reset();
    bool addLevel(const unsigned char* address, unsigned int len, unsigned int width, unsigned int height);
    bool createGLTexture();

    GXPVRMipmap m_asMipmaps[kMaxMipmaps];
    unsigned int m_uNumberOfMipmaps = 0;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
    unsigned int m_uName = 0;
    bool m_bHasAlpha = false;
    bool m_bHasPremultipliedAlpha = false;
    bool m_bForcePremultipliedAlpha = false;
    bool m_bRetainName = false;
    GXTexture2DPixelFormat m_eFormat = kGXTexture2DPixelFormat_Default;
    const _pixel_formathash* m_pPixelFormatInfo = nullptr;
};

} // namespace gx
