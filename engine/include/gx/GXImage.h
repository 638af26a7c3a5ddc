#pragma once
// The engine's in-memory bitmap: PNG and JPEG decoding and encoding, raw
// pixels, and text rendered into a white premultiplied bitmap. Declared here
// for the core (textures, sprites, labels, cursors); defined by the platform
// layer (gxplatform: libpng, libjpeg, FreeType), which every program links.
// Pixels are 8 bits per component, RGBA or RGB rows top to bottom; a failed
// init returns false and leaves the image empty.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <string>
#include <vector>

namespace gx {

struct TextImageParams {
    TextImageParams(const char* t, const char* font, int size, GXSize& out, int& outFont, int minSize, int maxW,
                    int maxH, bool lineBreaks = true)
        : text(t), fontName(font), fontSize(size), outSize(out), outFontSize(outFont), minFontSize(minSize),
          maxWidth(maxW), maxHeight(maxH), allowLineBreaks(lineBreaks)
    {}
    const char* text;
    const char* fontName;
    int fontSize;
    GXSize& outSize;
    int& outFontSize;
    int minFontSize;
    int maxWidth;
    int maxHeight;
    bool allowLineBreaks;
};

class GXImage : public GXObject {
public:
    enum EImageFormat {
        kFmtJpg = 0,
        kFmtPng = 1,
        kFmtTiff = 2,
        kFmtWebp = 3,
        kFmtRawData = 4,
        kFmtUnKnown = 5,
    };
    // High nibble vertical (1 top, 2 bottom, 3 centre), low nibble horizontal (1 left, 2 right, 3 centre).
    enum ETextAlign {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    GXImage();
    ~GXImage() override;

    virtual unsigned short getWidth() const { return m_nWidth; }
    virtual unsigned short getHeight() const { return m_nHeight; }
    virtual int getBitsPerComponent() const { return m_nBitsPerComponent; }

    unsigned char* getData() const { return m_pData; }
    // A pixel count, not a byte count.
    int getDataLen() const { return static_cast<int>(m_nWidth) * m_nHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }
    void setIsPremultipliedAlpha(bool b) { m_bPreMulti = b; }
    // Bytes per pixel of the buffer: 4 with alpha, else 3.
    int bytesPerPixel() const { return m_bHasAlpha ? 4 : 3; }

    bool initWithImageFile(const char* path, EImageFormat format = kFmtPng);
    // For worker threads: no path resolution and no logging.
    bool initWithImageFileThreadSafe(const char* fullPath, EImageFormat format = kFmtPng);
    bool initWithImageData(const void* data, int dataLen, EImageFormat format = kFmtUnKnown, int width = 0,
                           int height = 0, int bitsPerComponent = 8);

    // Text rendered white on transparent, premultiplied; width or height 0 sizes to the text.
    // In a box, lines wrap at spaces; a text wider than the box (a word that cannot wrap)
    // starts at its left edge and is clipped at the right. A box lower than the text shows,
    // from its top, the lines that fit whole (at least the first).
    bool initWithString(const char* text, int width = 0, int height = 0, ETextAlign align = kAlignCenter,
                        const char* fontName = nullptr, int size = 0);
    // Horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre, 2 bottom.
    bool initWithStringAndAlignments(const char* text, int width, int height, int hAlignment, int vAlignment,
                                     const char* fontName, int size);

    // Size of the laid-out text and the largest font size (down to the minimum) that fits the box.
    static void calculateStringSize(const char* text, const char* fontName, int fontSize, GXSize& outSize,
                                    int& outFontSize, int minFontSize, int maxWidth, int maxHeight,
                                    bool allowLineBreaks = true);
    static void calculateStringSize(const TextImageParams& params);

    // Kept for the settings that switch it; this platform has one renderer.
    static void enableDirectWriteTextRendering(bool enable);
    static bool isDirectWriteTextRenderingEnabled();
    static void uninitDirectWrite() {}

    // PNG or JPEG by the path's extension (".png" / ".jpg" anywhere, any case).
    bool saveToFile(const char* path, bool toRGB = true);
    // The image as PNG bytes (RGB when toRGB or without alpha); empty on failure.
    std::vector<unsigned char> encodeToPNG(bool toRGB) const;

    // The font file a font name resolves to (exposed for tests and tools).
    static std::string fontFileForName(const char* fontName);

protected:
    bool _initWithJpgData(const void* data, int dataLen);
    bool _initWithPngData(const void* data, int dataLen);
    bool _initWithRawData(const void* data, int dataLen, int width, int height, int bitsPerComponent, bool preMulti);
    bool _saveImageToPNG(const char* path, bool toRGB);
    bool _saveImageToJPG(const char* path);
    void _freeData();

    unsigned short m_nWidth = 0;
    unsigned short m_nHeight = 0;
    int m_nBitsPerComponent = 0;
    unsigned char* m_pData = nullptr;
    bool m_bHasAlpha = false;
    bool m_bPreMulti = false;
};

} // namespace gx
