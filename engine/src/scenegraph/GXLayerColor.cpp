/*
 * Draws a rectangle the size of the node, in one colour or with a gradient across it. Setters and
 * size changes refill two arrays of four entries, corner positions and corner colours, and draw()
 * hands both straight to OpenGL as a triangle strip. The gradient reuses that drawing and replaces
 * just the way the corner colours are computed. Both arrays share one corner order, so a change to
 * one needs the same change in the other.
 */
#include "gx/GXLayerColor.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXTextureAtlas.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gx {

namespace {
// The number and types of the arguments pick the initWithColor overload of T. A failed init
// deletes the layer and gives null.
template <class T, class... Args>
T* createLayer(Args... args)
{
    auto* layer = new T();
    if (!layer->initWithColor(args...)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

template <class T>
T* createDefault()
{
    auto* layer = new T();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
} // namespace

GXLayerColor::GXLayerColor() : m_pSquareVertices{}, m_pSquareColors{}, m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

GXLayerColor* GXLayerColor::create() { return createDefault<GXLayerColor>(); }

GXLayerColor* GXLayerColor::create(const gxColor4B& color) { return createLayer<GXLayerColor>(color); }

GXLayerColor* GXLayerColor::create(const gxColor4B& color, float width, float height)
{
    return createLayer<GXLayerColor>(color, width, height);
}

// The default is fully transparent black over the whole window, so nothing shows until a colour
// and opacity are set.
bool GXLayerColor::init()
{
    if (!GXDirector::hasSharedInstance())
        return false;
    const GXSize s = GXDirector::sharedDirector()->getWinSize();
    return initWithColor(gxColor4B{0, 0, 0, 0}, s.width, s.height);
}

bool GXLayerColor::initWithColor(const gxColor4B& color)
{
    if (!GXDirector::hasSharedInstance())
        return false;
    const GXSize s = GXDirector::sharedDirector()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

bool GXLayerColor::initWithColor(const gxColor4B& color, float width, float height)
{
    if (!GXLayerRGBA::init())
        return false;
    setAccelerometerEnabled(false);
    m_tBlendFunc = gxBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_realColor = m_displayedColor = gxColor3B{color.r, color.g, color.b};
    m_realOpacity = m_displayedOpacity = color.a;
    // Zeroed here and filled below by updateSquareVertices.
    for (gxVertex2F& v : m_pSquareVertices)
        v = gxVertex2F{0, 0};
    updateColor();
    setContentSize(GXSize(width, height));
    // Called directly because setContentSize returns early when the layer already has this size;
    // onSizeChanged would then not run and the corners would stay at zero.
    updateSquareVertices();
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionColor));
    return true;
}

// Corner order is lower left, lower right, upper left, upper right. A strip of four needs this
// zigzag to cover the rectangle with two triangles.
void GXLayerColor::updateSquareVertices()
{
    noteContentChanged();
    const float w = m_obContentSize.width, h = m_obContentSize.height;
    m_pSquareVertices[0] = gxVertex2F{0, 0};
    m_pSquareVertices[1] = gxVertex2F{w, 0};
    m_pSquareVertices[2] = gxVertex2F{0, h};
    m_pSquareVertices[3] = gxVertex2F{w, h};
}

// Bytes become floats from 0 to 1, so 128 gives about 0.502. This counts as a change of paint,
// since the corners stay where they are.
void GXLayerColor::updateColor()
{
    notePaintChanged();
    const gxColor4F c{m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                      m_displayedOpacity / 255.0f};
    for (gxColor4F& corner : m_pSquareColors)
        corner = c;
}

// The corners follow through onSizeChanged, so the change methods need no refill of their own.
void GXLayerColor::changeWidth(float w) { setContentSize(GXSize(w, m_obContentSize.height)); }

void GXLayerColor::changeHeight(float h) { setContentSize(GXSize(m_obContentSize.width, h)); }

void GXLayerColor::changeWidthAndHeight(float w, float h) { setContentSize(GXSize(w, h)); }

void GXLayerColor::setAnchorPoint(const GXPoint& p)
{
    GXLayerRGBA::setAnchorPoint(p);
    updateSquareVertices();
}

void GXLayerColor::onSizeChanged(const GXSize& oldSize)
{
    GXLayerRGBA::onSizeChanged(oldSize);
    updateSquareVertices();
}

void GXLayerColor::setColor(const gxColor3B& color)
{
    // The base call comes first, because updateColor works from the displayed colour.
    GXLayerRGBA::setColor(color);
    updateColor();
}

void GXLayerColor::setOpacity(unsigned char opacity)
{
    GXLayerRGBA::setOpacity(opacity);
    updateColor();
}

void GXLayerColor::draw()
{
    // glCreateProgram is a function pointer that GLEW fills in; it is null until GLEW has loaded
    // it, and calling on would crash.
    if (!m_pShaderProgram || !glCreateProgram)
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_Color);
    // With a buffer bound, OpenGL would read the two pointers below as offsets into it instead of
    // as addresses in memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    // Every corner opaque under the usual "over" blending: the pixels come out
    // the same without blending, which costs a software renderer dearly.
    const bool over =
        m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA && (m_tBlendFunc.src == GL_ONE || m_tBlendFunc.src == GL_SRC_ALPHA);
    // A gradient can have a different alpha at each corner, so one clear corner is enough to need
    // blending.
    const bool opaque = std::all_of(std::begin(m_pSquareColors), std::end(m_pSquareColors),
                                    [](const gxColor4F& c) { return c.a >= 1.0f; });
    if (over && opaque)
        gxGLBlendFunc(GL_ONE, GL_ZERO);
    else
        gxGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // GXNode::drawNotingBlank compares this counter before and after draw() to tell whether the
    // node painted something.
    ++g_uNumberOfDraws;
}

// --- gradient ---

GXLayerGradient* GXLayerGradient::create() { return createDefault<GXLayerGradient>(); }

GXLayerGradient* GXLayerGradient::create(const gxColor4B& start, const gxColor4B& end)
{
    return createLayer<GXLayerGradient>(start, end);
}

GXLayerGradient* GXLayerGradient::create(const gxColor4B& start, const gxColor4B& end, const GXPoint& vector)
{
    return createLayer<GXLayerGradient>(start, end, vector);
}

bool GXLayerGradient::init() { return initWithColor(gxColor4B{0, 0, 0, 255}, gxColor4B{0, 0, 0, 255}); }

// The vector (0, -1) points down: the start colour lies along the top edge and the end colour
// along the bottom.
bool GXLayerGradient::initWithColor(const gxColor4B& start, const gxColor4B& end)
{
    return initWithColor(start, end, GXPoint(0, -1));
}

bool GXLayerGradient::initWithColor(const gxColor4B& start, const gxColor4B& end, const GXPoint& vector)
{
    // The gradient's own fields are filled before the base init, which refreshes the corner
    // colours from them.
    m_endColor = gxColor3B{end.r, end.g, end.b};
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = vector;
    m_bCompressedInterpolation = true;
    // The start alpha stays in m_cStartOpacity. The layer's own opacity begins at 255 and scales
    // both ends.
    return GXLayerColor::initWithColor(gxColor4B{start.r, start.g, start.b, 255});
}

void GXLayerGradient::updateColor()
{
    noteContentChanged();
    GXLayerColor::updateColor();
    const float h = std::sqrt(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    // A zero vector has no direction and would divide by zero. The corners keep the plain colour
    // that the base call just wrote.
    if (h == 0)
        return;
    const float c = std::sqrt(2.0f);
    float ux = m_AlongVector.x / h, uy = m_AlongVector.y / h;
    if (m_bCompressedInterpolation) {
        // Stretches the vector until |ux| + |uy| is the root of 2, so the two ends reach the full
        // colours. For (0, -1) the shares become 0 and 1; without this they would be about 0.146
        // and 0.854.
        const float k = c / (std::fabs(ux) + std::fabs(uy));
        ux *= k;
        uy *= k;
    }
    const float f = m_displayedOpacity / 255.0f;
    // With start opacity 200 and layer opacity 128 the alpha is 200 * 0.502 / 255, about 0.39.
    const gxColor4F S{m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                      m_cStartOpacity * f / 255.0f};
    const gxColor4F E{m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f, m_cEndOpacity * f / 255.0f};
    // The share of the start colour at each corner, in the order of updateSquareVertices: 1 is all
    // start, 0 all end. For (1, 1) the lower left gets 1, the upper right 0 and the other two 0.5.
    const float t[4] = {(c + ux + uy) / (2 * c), (c - ux + uy) / (2 * c), (c + ux - uy) / (2 * c),
                        (c - ux - uy) / (2 * c)};
    for (int i = 0; i < 4; ++i)
        m_pSquareColors[i] = gxColor4F{E.r + (S.r - E.r) * t[i], E.g + (S.g - E.g) * t[i], E.b + (S.b - E.b) * t[i],
                                       E.a + (S.a - E.a) * t[i]};
}

void GXLayerGradient::setEndColor(const gxColor3B& color)
{
    m_endColor = color;
    updateColor();
}

void GXLayerGradient::setStartOpacity(unsigned char opacity)
{
    m_cStartOpacity = opacity;
    updateColor();
}

void GXLayerGradient::setEndOpacity(unsigned char opacity)
{
    m_cEndOpacity = opacity;
    updateColor();
}

void GXLayerGradient::setVector(const GXPoint& vector)
{
    m_AlongVector = vector;
    updateColor();
}

void GXLayerGradient::setCompressedInterpolation(bool compressed)
{
    m_bCompressedInterpolation = compressed;
    updateColor();
}

} // namespace gx
