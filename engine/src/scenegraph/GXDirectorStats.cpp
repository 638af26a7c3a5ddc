// The director's statistics overlay and the digits image it draws from.

#include "gx/GXDirector.h"
#include "gx/GXBMFontConfiguration.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXImage.h"
#include "gx/GXLabelAtlas.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"


#include <algorithm>
#include <cstdio>
#include <vector>

namespace gx {

namespace {
// 256 / 12 gives 21 whole cells, running from '.' to 'B', so the slash and all ten digits are
// covered; 21 * 12 = 252 leaves the last 4 columns clear.
constexpr int kImageWidth = 256, kImageHeight = 32, kGlyphWidth = 12, kGlyphHeight = 32;
constexpr char kFirstGlyph = '.';
constexpr const char* kTextureKey = "gx_fps_images";

// White glyphs "." onward, one 12 x 32 cell each, drawn with the engine's own
// text rasteriser so the program ships no image for them.
std::vector<unsigned char> makeDigitsImage() {
    // Zero-filled, so a cell whose glyph could not be rasterised stays fully transparent.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kImageWidth) * kImageHeight * 4, 0);
    const int cells = kImageWidth / kGlyphWidth;
    for (int i = 0; i < cells; ++i) {
        char text[2] = {static_cast<char>(kFirstGlyph + i), 0};
        GXImage* glyph = new GXImage();
        // Bottom-aligned with a clear bottom row: the label's out-of-range cells sample it.
        if (glyph->initWithString(text, kGlyphWidth, kGlyphHeight - 4, GXImage::kAlignCenter, "DejaVu Sans Mono", 20) &&
            glyph->hasAlpha() && glyph->getData()) {
            // Clamped to the cell so that a wide or tall glyph cannot spill into its neighbours.
            int w = std::min<int>(glyph->getWidth(), kGlyphWidth);
            int h = std::min<int>(glyph->getHeight(), kGlyphHeight - 4);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The row stride is the glyph image's own width, not the clamped w; + 3 picks
                    // the alpha byte of the RGBA pixel.
                    unsigned char a = glyph->getData()[(static_cast<std::size_t>(y) * glyph->getWidth() + x) * 4 + 3];
                    // Glyph rows 0 to 27 land on rows 2 to 29 of the image, leaving two clear rows
                    // at each end.
                    unsigned char* px =
                        &rgba[((static_cast<std::size_t>(y) + 2) * kImageWidth + i * kGlyphWidth + x) * 4];
                    px[0] = px[1] = px[2] = 255;
                    px[3] = a;
                }
            }
        }
        glyph->release();
    }
    GXImage* image = new GXImage();
    std::vector<unsigned char> png;
    // On failure png stays empty, which getFPSImageData reports as a null pointer and length 0.
    if (image->initWithImageData(rgba.data(), static_cast<int>(rgba.size()), GXImage::kFmtRawData, kImageWidth,
                                 kImageHeight, 8))
        png = image->encodeToPNG(false);
    image->release();
    return png;
}
} // namespace

void GXDirector::getFPSImageData(const unsigned char** data, unsigned int* length) {
    // Built on the first call and kept, so the pointer handed out stays valid between calls and
    // callers must not free it. An empty result is kept too: a failed build is not repeated.
    static const std::vector<unsigned char> png = makeDigitsImage();
    if (data) *data = png.empty() ? nullptr : png.data();
    if (length) *length = static_cast<unsigned int>(png.size());
}

void GXDirector::releaseStatsLabels() {
    // Nulling each pointer makes a second call harmless and lets setDisplayStats see that the
    // labels must be built.
    for (GXLabelAtlas** label : {&m_pFPSLabel, &m_pSPFLabel, &m_pDrawsLabel}) {
        if (*label) (*label)->release();
        *label = nullptr;
    }
}

void GXDirector::createStatsLabel() {
    // Textures need the view's GL context.
    if (!m_pobOpenGLView) {
        releaseStatsLabels();
        return;
    }
    GXTextureCache* cache = GXTextureCache::sharedTextureCache();
    // The labels exist together or not at all, so testing two is enough. On a rebuild the old
    // texture leaves the cache before the new image is added under the same key.
    if (m_pFPSLabel && m_pSPFLabel) {
        releaseStatsLabels();
        cache->removeTextureForKey(kTextureKey);
        GXFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    GXTexture2DPixelFormat saved = GXTexture2D::defaultAlphaPixelFormat();
    // The default format is shared state, so each return from here on must put the saved value
    // back first.
    GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGBA4444);
    const unsigned char* data = nullptr;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    GXImage* image = new GXImage();
    if (!data || !image->initWithImageData(data, static_cast<int>(length), GXImage::kFmtPng)) {
        image->release();
        GXTexture2D::setDefaultAlphaPixelFormat(saved);
        return;
    }
    GXTexture2D* texture = cache->addUIImage(image, kTextureKey, false);
    image->release();
    if (!texture) {
        GXTexture2D::setDefaultAlphaPixelFormat(saved);
        return;
    }
    // A design height of 640 gives factor 2: the labels double in size and sit 0, 34 and 68 units
    // above the visible origin.
    float factor = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize().height / 320.0f : 1.0f;
    // Returns a label whose reference passes to the director, or null after dropping one that
    // failed to initialise.
    auto make = [&](const char* text) -> GXLabelAtlas* {
        auto* label = new GXLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithString(text, texture, kGlyphWidth, kGlyphHeight, static_cast<unsigned char>(kFirstGlyph))) {
            label->release();
            return nullptr;
        }
        label->setScale(factor);
        return label;
    };
    m_pFPSLabel = make("00.0");
    m_pSPFLabel = make("0.000");
    m_pDrawsLabel = make("000");
    GXTexture2D::setDefaultAlphaPixelFormat(saved);
    // One failed label discards the others, because showStats draws only when it has all three.
    if (!m_pFPSLabel || !m_pSPFLabel || !m_pDrawsLabel) {
        releaseStatsLabels();
        return;
    }
    GXPoint origin = getVisibleOrigin();
    m_pDrawsLabel->setPosition(origin + GXPoint(0, 34 * factor));
    m_pSPFLabel->setPosition(origin + GXPoint(0, 17 * factor));
    m_pFPSLabel->setPosition(origin);
}

void GXDirector::showStats() {
    // Frames and time are gathered even while the labels are missing. The text changes once more
    // than half a second has built up: with frames of 0.2 s that is the third one, showing 3 / 0.6
    // = 5.0.
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;
    if (m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel) {
        if (m_fAccumDt > 0.5f) {
            std::snprintf(m_szFPS, sizeof m_szFPS, "%.3f", m_fSecondsPerFrame);
            m_pSPFLabel->setString(m_szFPS);
            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0;
            std::snprintf(m_szFPS, sizeof m_szFPS, "%.1f", m_fFrameRate);
            m_pFPSLabel->setString(m_szFPS);
            // Read before the labels are visited, so any draws those visits add are cleared below
            // and not shown. Short counts are padded with spaces, which come before '.', the first
            // glyph in the image.
            std::snprintf(m_szFPS, sizeof m_szFPS, "%4u", g_uNumberOfDraws);
            m_pDrawsLabel->setString(m_szFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }
    // Cleared with or without labels, so each count covers only the draws since the previous call.
    g_uNumberOfDraws = 0;
}

void GXDirector::setDisplayStats(bool display) {
    m_bDisplayStats = display;
    // Switching off keeps the labels for later use; switching on after a failed attempt tries to
    // create them again.
    if (display && !m_pFPSLabel) createStatsLabel();
}

void GXDirector::setContentScaleFactor(float f) {
    if (f == m_fContentScaleFactor) return;
    m_fContentScaleFactor = f;
    // Existing labels are rebuilt even while hidden, so showing them later does not bring back
    // ones made under the old factor.
    if (m_bDisplayStats || m_pFPSLabel) createStatsLabel();
}

void GXDirector::purgeCachedData() {
    FNTConfigRemoveCache();
    // The texture cache is touched only while a view exists; the other two caches are purged
    // regardless.
    if (m_pobOpenGLView) GXTextureCache::sharedTextureCache()->removeUnusedTextures();
    GXFileUtils::sharedFileUtils()->purgeCachedEntries();
}

GXRect GXDirector::getVisibleRect() const { return m_pobOpenGLView ? m_pobOpenGLView->getVisibleRect() : GXRect(); }
GXRect GXDirector::getSafeAreaRect() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getSafeAreaRect() : GXRect();
}

} // namespace gx
