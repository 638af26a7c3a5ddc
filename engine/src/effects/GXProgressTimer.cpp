#include "gx/GXProgressTimer.h"

#include "actions/GXActionCopy.h"
#include "gx/GXGLProgram.h"
#include "gx/GXPointMath.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"

#include <GL/glew.h>

#include <cfloat>

namespace gx {

namespace {
// The four corners of the sprite in the order the radial sweep passes them, as bits.
constexpr unsigned int kCornerBits = 0x4B;
constexpr float kTwoPi = 6.2831855f;
} // namespace

GXProgressTimer::~GXProgressTimer()
{
    if (m_pSprite)
        m_pSprite->release();
}

GXProgressTimer* GXProgressTimer::create(GXSprite* sprite)
{
    auto* timer = new GXProgressTimer();
    timer->initWithSprite(sprite);
    return static_cast<GXProgressTimer*>(timer->autorelease());
}

bool GXProgressTimer::initWithSprite(GXSprite* sprite)
{
    GXNodeRGBA::init();
    setPercentage(0);
    m_vertexData.clear();
    setAnchorPoint(GXPoint(0.5f, 0.5f));
    m_eType = kGXProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(GXPoint(0.5f, 0.5f));
    setBarChangeRate(GXPoint(1, 1));
    setSprite(sprite);
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    return true;
}

void GXProgressTimer::setSprite(GXSprite* sprite)
{
    noteContentChanged();
    if (sprite == m_pSprite)
        return;
    if (sprite)
        sprite->retain();
    if (m_pSprite)
        m_pSprite->release();
    m_pSprite = sprite;
    if (m_pSprite)
        setContentSize(m_pSprite->getContentSize());
    m_vertexData.clear();
}

void GXProgressTimer::setType(GXProgressTimerType type)
{
    if (type == m_eType)
        return;
    m_vertexData.clear();
    m_eType = type;
}

void GXProgressTimer::setPercentage(float percentage)
{
    if (percentage == m_fPercentage)
        return;
    m_fPercentage = clampf(percentage, 0, 100);
    updateProgress();
}

void GXProgressTimer::setReverseProgress(bool reverse)
{
    if (reverse == m_bReverseDirection)
        return;
    m_bReverseDirection = reverse;
    m_vertexData.clear();
}

void GXProgressTimer::setMidpoint(const GXPoint& point) { m_tMidpoint = gxpClamp(point, GXPoint(0, 0), GXPoint(1, 1)); }

gxTex2F GXProgressTimer::textureCoordFromAlphaPoint(GXPoint alpha)
{
    if (!m_pSprite)
        return gxTex2F{0, 0};
    const gxV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const gxTex2F min = quad.bl.texCoords, max = quad.tr.texCoords;
    if (m_pSprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    return gxTex2F{min.u * (1 - alpha.x) + max.u * alpha.x, min.v * (1 - alpha.y) + max.v * alpha.y};
}

_gxVertex2F GXProgressTimer::vertexFromAlphaPoint(GXPoint alpha)
{
    if (!m_pSprite)
        return _gxVertex2F{0, 0};
    const gxV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const gxVertex3F min = quad.bl.vertices, max = quad.tr.vertices;
    return _gxVertex2F{min.x * (1 - alpha.x) + max.x * alpha.x, min.y * (1 - alpha.y) + max.y * alpha.y};
}

gxV2F_C4B_T2F GXProgressTimer::vertexFor(const GXPoint& alpha)
{
    gxV2F_C4B_T2F v{};
    v.vertices = vertexFromAlphaPoint(alpha);
    v.texCoords = textureCoordFromAlphaPoint(alpha);
    return v;
}

void GXProgressTimer::updateColor()
{
    noteContentChanged();
    if (!m_pSprite || m_vertexData.empty())
        return;
    const gxColor4B color = m_pSprite->getQuad().tl.colors;
    for (auto& v : m_vertexData)
        v.colors = color;
}

void GXProgressTimer::updateProgress()
{
    noteContentChanged();
    if (m_eType == kGXProgressTimerTypeRadial)
        updateRadial();
    else
        updateBar();
}

GXPoint GXProgressTimer::boundaryTexCoord(char index)
{
    if (index < 0 || index > 3)
        return GXPoint(0, 0);
    const int k = index;
    const int xBit = m_bReverseDirection ? 7 - 2 * k : 2 * k + 1;
    const int yBit = m_bReverseDirection ? 6 - 2 * k : 2 * k;
    return GXPoint(static_cast<float>((kCornerBits >> xBit) & 1), static_cast<float>((kCornerBits >> yBit) & 1));
}

void GXProgressTimer::updateRadial()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    const float angle = kTwoPi * (m_bReverseDirection ? alpha : 1.0f - alpha);
    const GXPoint top(m_tMidpoint.x, 1);
    const GXPoint sweep = gxpRotateByAngle(top, m_tMidpoint, angle);
    int index = 0;
    GXPoint hit;
    if (alpha == 0) {
        hit = top;
    } else if (alpha == 1) {
        hit = top;
        index = 4;
    } else {
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            GXPoint a = boundaryTexCoord(static_cast<char>(i % 4));
            GXPoint b = boundaryTexCoord(static_cast<char>((i + 3) % 4));
            if (i == 0)
                b = a + (b - a) * (1 - m_tMidpoint.x);
            else if (i == 4)
                a = a + (b - a) * (1 - m_tMidpoint.x);
            float s = 0, t = 0;
            if (!gxpLineIntersect(a, b, m_tMidpoint, sweep, &s, &t))
                continue;
            if ((i == 0 || i == 4) && !(s >= 0 && s <= 1))
                continue;
            if (t >= 0 && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = m_tMidpoint + (sweep - m_tMidpoint) * minT;
    }
    const std::size_t count = static_cast<std::size_t>(index + 3);
    bool changed = false;
    if (m_vertexData.size() != count)
        m_vertexData.clear();
    if (m_vertexData.empty()) {
        m_vertexData.assign(count, gxV2F_C4B_T2F{});
        changed = true;
    }
    updateColor();
    if (changed) {
        const gxColor4B color = m_vertexData[0].colors;
        m_vertexData[0] = vertexFor(m_tMidpoint);
        m_vertexData[1] = vertexFor(top);
        for (int i = 0; i < index; ++i)
            m_vertexData[i + 2] = vertexFor(boundaryTexCoord(static_cast<char>(i)));
        for (auto& v : m_vertexData)
            v.colors = color;
    }
    const gxColor4B color = m_vertexData.back().colors;
    m_vertexData.back() = vertexFor(hit);
    m_vertexData.back().colors = color;
}

void GXProgressTimer::updateBar()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    const GXPoint offset(((1 - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x) * 0.5f,
                         ((1 - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y) * 0.5f);
    GXPoint min = m_tMidpoint - offset, max = m_tMidpoint + offset;
    if (min.x < 0)
        max.x += -min.x, min.x = 0;
    if (max.x > 1)
        min.x -= max.x - 1, max.x = 1;
    if (min.y < 0)
        max.y += -min.y, min.y = 0;
    if (max.y > 1)
        min.y -= max.y - 1, max.y = 1;
    const std::size_t count = m_bReverseDirection ? 8 : 4;
    if (m_vertexData.size() < count)
        m_vertexData.assign(count, gxV2F_C4B_T2F{});
    if (!m_bReverseDirection) {
        m_vertexData[0] = vertexFor(GXPoint(min.x, max.y));
        m_vertexData[1] = vertexFor(GXPoint(min.x, min.y));
        m_vertexData[2] = vertexFor(GXPoint(max.x, max.y));
        m_vertexData[3] = vertexFor(GXPoint(max.x, min.y));
    } else {
        m_vertexData[0] = vertexFor(GXPoint(0, 1));
        m_vertexData[1] = vertexFor(GXPoint(0, 0));
        m_vertexData[6] = vertexFor(GXPoint(1, 1));
        m_vertexData[7] = vertexFor(GXPoint(1, 0));
        m_vertexData[2] = vertexFor(GXPoint(min.x, max.y));
        m_vertexData[3] = vertexFor(GXPoint(min.x, min.y));
        m_vertexData[4] = vertexFor(GXPoint(max.x, max.y));
        m_vertexData[5] = vertexFor(GXPoint(max.x, min.y));
    }
    updateColor();
}

void GXProgressTimer::draw()
{
    if (m_vertexData.empty() || !m_pSprite || !m_pSprite->getTexture())
        return;
    GXGLProgram* program = getShaderProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    const gxBlendFunc blend = m_pSprite->getBlendFunc();
    gxGLBlendFunc(blend.src, blend.dst);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    gxGLBindTexture2D(m_pSprite->getTexture()->getName());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(gxV2F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(m_vertexData.data());
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, base);
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + 12);
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 8);
    const GLsizei count = static_cast<GLsizei>(m_vertexData.size());
    if (m_eType == kGXProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    } else if (!m_bReverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, count / 2);
        ++g_uNumberOfDraws;
    }
    ++g_uNumberOfDraws;
}

// --- progress actions ---

namespace {
GXProgressTimer* timerOf(GXNode* node) { return dynamic_cast<GXProgressTimer*>(node); }
} // namespace

GXProgressTo* GXProgressTo::create(float duration, float percentage)
{
    auto* a = new GXProgressTo();
    a->initWithDuration(duration, percentage);
    return gxAutorelease(a);
}

bool GXProgressTo::initWithDuration(float duration, float percentage)
{
    GXActionInterval::initWithDuration(duration);
    m_fTo = percentage;
    return true;
}

GXObject* GXProgressTo::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXProgressTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fTo);
    return c.object;
}

void GXProgressTo::startWithTarget(GXNode* target)
{
    GXActionInterval::startWithTarget(target);
    GXProgressTimer* timer = timerOf(target);
    m_fFrom = timer ? timer->getPercentage() : 0;
    // A repeated progress to 100 starts again from 0.
    if (m_fFrom == 100)
        m_fFrom = 0;
}

void GXProgressTo::update(float t)
{
    if (GXProgressTimer* timer = timerOf(m_pTarget))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * t);
}

GXProgressFromTo* GXProgressFromTo::create(float duration, float from, float to)
{
    auto* a = new GXProgressFromTo();
    a->initWithDuration(duration, from, to);
    return gxAutorelease(a);
}

bool GXProgressFromTo::initWithDuration(float duration, float from, float to)
{
    GXActionInterval::initWithDuration(duration);
    m_fFrom = from;
    m_fTo = to;
    return true;
}

GXObject* GXProgressFromTo::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXProgressFromTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    return c.object;
}

GXFiniteTimeAction* GXProgressFromTo::reverse() { return GXProgressFromTo::create(m_fDuration, m_fTo, m_fFrom); }

void GXProgressFromTo::startWithTarget(GXNode* target) { GXActionInterval::startWithTarget(target); }

void GXProgressFromTo::update(float t)
{
    if (GXProgressTimer* timer = timerOf(m_pTarget))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * t);
}

} // namespace gx
