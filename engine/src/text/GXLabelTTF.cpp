/*
 * Shows a string as a sprite whose texture is rendered from a system font. Setters compare the new
 * value with the old one and, on a change, go to updateTexture, which renders the text, swaps the
 * texture and resizes the sprite. With a minimum font size set, the text is first fitted to its
 * box and the rendering method picks the path. In ScreenSpace mode draw also measures the label's
 * scale on screen and renders again when it has drifted too far from the texture's. Default
 * method, supersampling ratio and update interval are shared by all labels.
 */
#include "gx/GXLabelTTF.h"

#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXGLProgram.h"
#include "gx/GXImage.h"

#include <cmath>
#include <cstdio>

namespace gx {

namespace {
GXLabelTTF::RenderingMethod s_defaultRenderingMethod = GXLabelTTF::DefaultRenderingMethod;
float s_superSamplingRatio = 1.0f;
// In milliseconds; 0 turns off the time limit in draw.
double s_minDurationBetweenGlobalScaleUpdates = 0;

float ttfScaleFactor() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f; }

// Widened before multiplying, so the product cannot overflow a 32-bit seconds type. 2 s and 500000
// µs give 2500.
long long millis(const gx_timeval& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; }
} // namespace

// Scales are kept as whole thousandths so that draw can compare them exactly: 1.2346 becomes 1235,
// and smaller jitter disappears.
int GXLabelTTF::toThousandths(float s) { return static_cast<int>(std::lround(s * 1000.0f)); }
float GXLabelTTF::fromThousandths(int t) {
    float v = t / 1000.0f;
    // Zero or negative scales become 0.0001, because callers divide by the result.
    return v > 0 ? v : 0.0001f;
}

GXLabelTTF::GXLabelTTF() = default;
GXLabelTTF::~GXLabelTTF() = default;

void GXLabelTTF::setDefaultRenderingMethod(RenderingMethod m) { s_defaultRenderingMethod = m; }
GXLabelTTF::RenderingMethod GXLabelTTF::defaultRenderingMethod() { return s_defaultRenderingMethod; }
void GXLabelTTF::setSuperSamplingRatio(float r) { s_superSamplingRatio = r; }
float GXLabelTTF::superSamplingRatio() { return s_superSamplingRatio; }
void GXLabelTTF::setMinDurationBetweenGlobalScaleUpdates(double ms) { s_minDurationBetweenGlobalScaleUpdates = ms; }
double GXLabelTTF::minDurationBetweenGlobalScaleUpdates() { return s_minDurationBetweenGlobalScaleUpdates; }

GXLabelTTF::RenderingMethod GXLabelTTF::renderingMethodFromKeyword(const std::string& k) {
    if (k == "LocalSpace") return LocalSpace;
    if (k == "MipMap") return MipMap;
    if (k == "ScreenSpace") return ScreenSpace;
    // An unknown keyword, or one in different case, falls back to the default, which is resolved
    // only when used.
    return DefaultRenderingMethod;
}

// The label's own choice comes first, then the shared default, then LocalSpace, so callers never
// receive DefaultRenderingMethod. A changed shared default reaches undecided labels the next time
// they ask.
GXLabelTTF::RenderingMethod GXLabelTTF::resolvedRenderingMethod() const {
    RenderingMethod m = m_eRenderingMethod;
    if (m == DefaultRenderingMethod) m = s_defaultRenderingMethod;
    if (m == DefaultRenderingMethod) m = LocalSpace;
    return m;
}

// Runs the given initialiser on a new label. On success the caller gets an autoreleased object; on
// failure the label is released and null is returned.
template <class F>
static GXLabelTTF* makeLabel(F init) {
    auto* l = new GXLabelTTF();
    if (init(l)) return static_cast<GXLabelTTF*>(l->autorelease());
    l->release();
    return nullptr;
}

GXLabelTTF* GXLabelTTF::create() { return makeLabel([](GXLabelTTF* l) { return l->init(); }); }
GXLabelTTF* GXLabelTTF::create(const char* text, const char* font, float size) {
    return makeLabel([&](GXLabelTTF* l) {
        return l->initWithString(text, font, size, GXSizeZero, kGXTextAlignmentCenter, kGXVerticalTextAlignmentTop);
    });
}
GXLabelTTF* GXLabelTTF::create(const char* text, const char* font, float size, const GXSize& dim, GXTextAlignment h) {
    return makeLabel([&](GXLabelTTF* l) { return l->initWithString(text, font, size, dim, h, kGXVerticalTextAlignmentTop); });
}
GXLabelTTF* GXLabelTTF::create(const char* text, const char* font, float size, const GXSize& dim, GXTextAlignment h,
                               GXVerticalTextAlignment v) {
    return makeLabel([&](GXLabelTTF* l) { return l->initWithString(text, font, size, dim, h, v); });
}
GXLabelTTF* GXLabelTTF::createWithFontDefinition(const char* text, _gxFontDefinition& def) {
    return makeLabel([&](GXLabelTTF* l) { return l->initWithStringAndTextDefinition(text, def); });
}

bool GXLabelTTF::init() {
    if (!GXSprite::init()) return false;
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    m_tDimensions = GXSizeZero;
    m_hAlignment = kGXTextAlignmentLeft;
    m_vAlignment = kGXVerticalTextAlignmentTop;
    m_pFontName = "Helvetica";
    m_fFontSize = 12;
    setString("");
    return true;
}

bool GXLabelTTF::initWithString(const char* text, const char* font, float size) {
    return initWithString(text, font, size, GXSizeZero, kGXTextAlignmentLeft, kGXVerticalTextAlignmentTop);
}
bool GXLabelTTF::initWithString(const char* text, const char* font, float size, const GXSize& dim, GXTextAlignment h) {
    return initWithString(text, font, size, dim, h, kGXVerticalTextAlignmentTop);
}
bool GXLabelTTF::initWithString(const char* text, const char* font, float size, const GXSize& dim, GXTextAlignment h,
                                GXVerticalTextAlignment v) {
    if (!GXSprite::init()) return false;
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    m_tDimensions = dim;
    m_hAlignment = h;
    m_vAlignment = v;
    m_pFontName = font ? font : "";
    m_fFontSize = size;
    // This comes last because it may render at once, using the font, size, box and alignments
    // stored above.
    setString(text);
    return true;
}
bool GXLabelTTF::initWithStringAndTextDefinition(const char* text, _gxFontDefinition& def) {
    return initWithString(text, def.m_fontName.c_str(), static_cast<float>(def.m_fontSize), def.m_dimensions,
                          def.m_alignment, def.m_vertAlignment);
}

// For property changes that cannot be seen while the text is empty. setString calls updateTexture
// directly instead, since clearing the text has to replace the old picture.
void GXLabelTTF::rerenderIfText() {
    if (!m_string.empty()) updateTexture();
}

void GXLabelTTF::setString(const char* text) {
    std::string t = text ? text : "";
    if (t == m_string) return;
    m_string = t;
    updateTexture();
}

void GXLabelTTF::setInteger(int value) {
    // The longest int, -2147483648, needs 11 characters and a terminator, so 16 bytes are enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    setString(buf);
}

void GXLabelTTF::setFontName(const char* name) {
    std::string n = name ? name : "";
    if (n == m_pFontName) return;
    m_pFontName = n;
    rerenderIfText();
}
void GXLabelTTF::setFontSize(float size) {
    if (size == m_fFontSize) return;
    m_fFontSize = size;
    rerenderIfText();
}
void GXLabelTTF::setDimensions(const GXSize& dim) {
    if (dim == m_tDimensions) return;
    m_tDimensions = dim;
    rerenderIfText();
}
void GXLabelTTF::setHorizontalAlignment(GXTextAlignment a) {
    if (a == m_hAlignment) return;
    m_hAlignment = a;
    rerenderIfText();
}
void GXLabelTTF::setVerticalAlignment(GXVerticalTextAlignment a) {
    if (a == m_vAlignment) return;
    m_vAlignment = a;
    rerenderIfText();
}
void GXLabelTTF::setMinimumFontSize(float size) {
    if (size == m_fMinimumFontSize) return;
    m_fMinimumFontSize = size;
    // Rendered even for an empty text, because this value decides which path updateTexture takes.
    updateTexture();
}
void GXLabelTTF::setRenderingMethod(RenderingMethod m) {
    if (m == m_eRenderingMethod) return;
    m_eRenderingMethod = m;
    updateTexture();
}

std::string GXLabelTTF::getExtraDescription() const {
    char size[32];
    std::snprintf(size, sizeof size, "%g", m_fFontSize);
    return "FontName = " + m_pFontName + ", " + "FontSize = " + size + ", Text = " + m_string;
}

// A ScreenSpace texture is rendered at the on-screen scale, so its size has to be scaled back to
// keep the label's size in the scene. With a content scale of 1 and a render scale of 2000, a
// rectangle 200 wide is shown 100 wide.
float GXLabelTTF::_contentSizeScale() const {
    if (resolvedRenderingMethod() != ScreenSpace) return 1.0f;
    return ttfScaleFactor() / fromThousandths(m_nRenderScale);
}

// Renders at the requested font size without fitting. Font size and box are multiplied by the
// content scale, so a size of 12 at factor 2 is rendered at 24 pixels.
bool GXLabelTTF::_updateTextureSimple() {
    float s = ttfScaleFactor();
    auto* texture = new GXTexture2D();
    texture->initWithString(m_string.c_str(), m_pFontName.c_str(), m_fFontSize * s, m_tDimensions * s, m_hAlignment,
                            m_vAlignment);
    setTexture(texture);
    // Drops the reference from new; the sprite holds the texture from here on.
    texture->release();
    ++m_uRenderCount;
    GXSize size = m_pobTexture ? m_pobTexture->getContentSize() : GXSizeZero;
    setTextureRect(GXRect(0, 0, size.width, size.height));
    return true;
}

bool GXLabelTTF::updateTexture() {
    // Stamped before anything else, so every path counts as an update for the time limit in draw.
    gettimeofday(&m_lastTextureUpdate, nullptr);
    if (m_fMinimumFontSize <= 0) return _updateTextureSimple();
    RenderingMethod method = resolvedRenderingMethod();
    // The scale from draw applies only to ScreenSpace; other methods render at the content scale.
    // With a scale of 2, font size 20 and a 100 x 30 box become 40 pixels and 200 x 60.
    float s = method == ScreenSpace ? fromThousandths(m_nRenderScale) : ttfScaleFactor();
    GXSize box(m_tDimensions.width * s, m_tDimensions.height * s);
    int pixelFontSize = static_cast<int>(m_fFontSize * s);
    GXSize measured;
    int fitted = 0;
    // Fills in measured, the size of the text, and fitted, the font size to render with; both are
    // used below.
    GXImage::calculateStringSize(m_string.c_str(), m_pFontName.c_str(), pixelFontSize, measured, fitted,
                                 static_cast<int>(m_fMinimumFontSize), static_cast<int>(box.width),
                                 static_cast<int>(box.height), m_bAllowLineBreaks);
    // A font size below 1 could not be rendered.
    if (fitted < 1) fitted = 1;
    if (!m_string.empty() && method == MipMap) {
        auto* image = new GXImage();
        image->initWithStringAndAlignments(m_string.c_str(), static_cast<int>(box.width), static_cast<int>(box.height),
                                           m_hAlignment, m_vAlignment, m_pFontName.c_str(), fitted);
        GXRect rect;
        // OpenGL ES 2 allows mipmaps only on textures with power-of-two sides, so the image may be
        // padded, and rect marks the part that holds the text.
        GXObjectPtr<GXTexture2D> texture = GXTexture2D::POTTextureAndContentRect(image, rect);
        image->release();
        if (texture) {
            texture->generateMipmap();
            texture->setAntiAliasTexParameters();
            setTexture(texture.get());
            ++m_uRenderCount;
            setTextureRect(rect);
        }
        return true;
    }
    if (!m_string.empty() && method != LocalSpace && method != MipMap && method != ScreenSpace) return true;
    GXRect rect;
    // A label that is not running can put off creating its texture. It still takes the measured
    // size, so layout around it works.
    if (!m_bOnlyCreateTextureWhenRunning || isRunning()) {
        auto* texture = new GXTexture2D();
        bool ok;
        if (m_string.empty()) {
            // An empty text shows an empty texture rather than the previous text.
            ok = texture->initWithData(nullptr, kGXTexture2DPixelFormat_RGBA8888, 0, 0, GXSizeZero);
        } else {
            ok = texture->initWithString(m_string.c_str(), m_pFontName.c_str(), static_cast<float>(fitted), box,
                                         m_hAlignment, m_vAlignment);
        }
        if (!ok) {
            // The failed texture is dropped before it reaches the sprite, which keeps showing its
            // previous one.
            texture->release();
            return false;
        }
        setTexture(texture);
        texture->release();
        ++m_uRenderCount;
        // Reading the texture after the release relies on the reference held by the sprite.
        GXSize size = texture->getContentSize();
        rect = GXRect(0, 0, size.width, size.height);
    } else {
        rect = GXRect(0, 0, measured.width, measured.height);
    }
    setTextureRect(rect);
    return true;
}

void GXLabelTTF::setTextureRect(const GXRect& rect, bool rotated, const GXSize& untrimmedSize) {
    m_lastTextureRect = rect;
    m_bRectRotated = rotated;
    float k = _contentSizeScale();
    // The size is set through the attributes and not through setContentSize, which would take it
    // as a new text box and render again from inside updateTexture.
    setContentSizeAttributes(SizeAttributes(GXSize(untrimmedSize.width * k, untrimmedSize.height * k), 0));
    setVertexRect(rect);
    setTextureCoords(rect);
    // Texture coordinates use the unscaled rectangle, while the quad is drawn at the scaled size.
    placeQuad(untrimmedSize, rect.size, GXSize(rect.size.width * k, rect.size.height * k));
}

// Multiplies the x and y scales from this label up to the view's render root, or to the top of the
// tree when there is none. NaN at any step gives 0.
float GXLabelTTF::_computeGlobalScale() {
    GXEGLViewProtocol* view = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    float sx = view ? view->getScaleX() : 1.0f, sy = view ? view->getScaleY() : 1.0f;
    float x = sx * sx, y = sy * sy;
    GXNode* root = view ? view->renderRoot() : nullptr;
    for (GXNode* n = this; n && n != root; n = n->getParent()) {
        x *= n->getScaleX();
        y *= n->getScaleY();
        if (std::isnan(x) || std::isnan(y)) return 0;
    }
    // Signs are ignored, so a mirrored label counts like an upright one. Equal scales of 2 give 2;
    // unequal scales of 3 and 4 give the diagonal, 5. Both are multiplied by the supersampling
    // ratio.
    if (std::fabs(x) == std::fabs(y)) return s_superSamplingRatio * std::fabs(x);
    return s_superSamplingRatio * std::sqrt(x * x + y * y);
}

void GXLabelTTF::onEnter() {
    GXSprite::onEnter();
    // The label may have entered under a parent with another scale, so the next draw takes the
    // scale afresh, ahead of the lock and the time limit.
    m_nEntered = 1;
}

// Outside ScreenSpace this is a plain sprite draw. Otherwise the scale is measured and passed
// through several checks, and the texture is rendered again only if none of them settles for the
// existing one. Every path ends by drawing the sprite.
void GXLabelTTF::draw() {
    if (resolvedRenderingMethod() != ScreenSpace) {
        GXSprite::draw();
        return;
    }
    int g = toThousandths(_computeGlobalScale());
    if (m_nEntered) {
        m_nEntered = 0;
        m_nLastSeenScale = 0;
        m_nRenderScale = g;
    } else if (m_nTextureScaleLockCount > 0) {
        GXSprite::draw();
        m_nLastSeenScale = g;
        return;
    } else if (s_minDurationBetweenGlobalScaleUpdates != 0 && m_nRenderScale != m_nLastSeenScale) {
        gx_timeval now;
        gettimeofday(&now, nullptr);
        // Too soon after the last render: the old texture is drawn stretched for now.
        if (millis(now) - millis(m_lastTextureUpdate) <= s_minDurationBetweenGlobalScaleUpdates) {
            GXSprite::draw();
            m_nLastSeenScale = g;
            return;
        }
        // Clearing the last seen scale keeps the equality test below from ending the draw when the
        // scale has stopped changing during the wait.
        m_nLastSeenScale = 0;
        m_nRenderScale = g;
    }
    if (g == m_nLastSeenScale) {
        GXSprite::draw();
        return;
    }
    m_nLastSeenScale = g;
    if (!m_bRenderTextureOnScaleChange) {
        GXSprite::draw();
        return;
    }
    // Zero means that no texture scale has been recorded yet, so there is nothing to compare with
    // and the text is rendered at once.
    if (m_nTextureScale == 0) {
        m_nTextureScale = g;
        updateTexture();
        GXSprite::draw();
        return;
    }
    float r = fromThousandths(m_nLastSeenScale) / fromThousandths(m_nTextureScale);
    // Taking the larger of r and 1 / r treats growing and shrinking alike. With a minimum ratio of
    // 0.1 and a texture at 1000, a scale of 1080 keeps the texture, while 1200 (1.2) and 800
    // (1.25) render again.
    if (r == 0 || std::max(r, 1 / r) <= 1 + m_fRenderTextureOnScaleChangeMinimumRatio) {
        GXSprite::draw();
        return;
    }
    m_nTextureScale = g;
    // Must be set before updateTexture, which reads it for the font size and the box.
    m_nRenderScale = g;
    updateTexture();
    GXSprite::draw();
}

// A size set from outside becomes the text box, so the text is laid out again within it. The
// content size then follows from the new texture.
void GXLabelTTF::setContentSize(const GXSize& size) {
    setContentSizeAttributes(SizeAttributes(size, 0));
    if (getContentSize() != m_tDimensions) {
        m_tDimensions = getContentSize();
        rerenderIfText();
    }
}

// Fixes one axis of the text box and sets the other to 0: a size of 120 x 50 limited by width
// gives 120 x 0. The text is rendered before returning, so the result is the size it really takes
// up.
GXSize GXLabelTTF::setConstrainedContentSize(const GXSize& size, GXSize::Dimension dimension) {
    GXSize dim(0, 0);
    dim[dimension] = size[dimension];
    if (dim != m_tDimensions) {
        m_tDimensions = dim;
        rerenderIfText();
    }
    return getContentSize();
}

void GXLabelTTF::onSizeChanged(const GXSize& oldSize) {
    GXSprite::onSizeChanged(oldSize);
    if (m_contentSizeChangedCallback) m_contentSizeChangedCallback(this, oldSize, getContentSize());
}

// With adjust, sizes are converted from points to pixels. The font size becomes an int and loses
// its fraction, so 12.5 at factor 1 gives 12.
_gxFontDefinition GXLabelTTF::_prepareTextDefinition(bool adjust) {
    _gxFontDefinition d;
    float s = adjust ? ttfScaleFactor() : 1.0f;
    d.m_fontSize = static_cast<int>(m_fFontSize * s);
    d.m_fontName = m_pFontName;
    d.m_alignment = m_hAlignment;
    d.m_vertAlignment = m_vAlignment;
    d.m_dimensions = m_tDimensions * s;
    // Stroke and shadow are copied only when enabled; otherwise the definition keeps its own
    // defaults.
    if (m_stroke.m_strokeEnabled) {
        d.m_stroke = m_stroke;
        d.m_stroke.m_strokeSize *= s;
    }
    if (m_shadow.m_shadowEnabled) {
        d.m_shadow = m_shadow;
        d.m_shadow.m_shadowOffset = m_shadow.m_shadowOffset * s;
    }
    d.m_fontFillColor = m_textFillColor;
    return d;
}

// The caller owns the returned object and must delete it. Values are unscaled, in the units
// setTextDefinition expects.
_gxFontDefinition* GXLabelTTF::getTextDefinition() { return new _gxFontDefinition(_prepareTextDefinition(false)); }

void GXLabelTTF::setTextDefinition(_gxFontDefinition* d) {
    if (d) _updateWithTextDefinition(*d, true);
}

void GXLabelTTF::_updateWithTextDefinition(_gxFontDefinition& d, bool mustUpdateTexture) {
    // Fields are assigned directly because going through the setters could render once per changed
    // value; this way one render covers them all.
    m_tDimensions = d.m_dimensions;
    m_hAlignment = d.m_alignment;
    m_vAlignment = d.m_vertAlignment;
    m_pFontName = d.m_fontName;
    m_fFontSize = static_cast<float>(d.m_fontSize);
    if (mustUpdateTexture) updateTexture();
}

} // namespace gx
