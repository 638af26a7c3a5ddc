/*
 * Draws a fading ribbon behind a moving position. Setting the position only records it; update
 * then ages the stored points, removes expired ones, adds the new position if it is far enough
 * away, and refreshes the strip's vertices and texture coordinates. The per-point arrays are sized
 * once in initWithFade and run in parallel, oldest point first, with m_uNuPoints giving the used
 * part. draw submits that part as one triangle strip.
 */
#include "gx/GXMotionStreak.h"

#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXPointMath.h"
#include "gx/GXTextureCache.h"

#include <GL/glew.h>

#include <cfloat>
#include <cmath>

namespace gx {

namespace {
// Quarter turn counterclockwise: (1, 0) becomes (0, 1).
GXPoint perp(const GXPoint& v) { return GXPoint(-v.y, v.x); }

// Stays squared to avoid a root; the m_fMinSeg it is compared with is squared too.
float distanceSQ(const GXPoint& a, const GXPoint& b)
{
    const GXPoint d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Where segment a-b meets line c-d, as a fraction of a-b; false when they do not meet.
bool segmentHitsLine(GXPoint a, GXPoint b, GXPoint c, GXPoint d, float* t)
{
    // Rejecting zero-length input also protects the division by length below.
    if ((a.x == b.x && a.y == b.y) || (c.x == d.x && c.y == d.y))
        return false;
    // Moves a to the origin and turns b onto the positive x axis, so the crossing is where c-d
    // reaches y = 0. For a=(0,0), b=(4,0), c=(1,-1), d=(1,1) that is x = 1, and t = 1 / 4 = 0.25.
    b = b - a, c = c - a, d = d - a;
    const float length = std::sqrt(b.x * b.x + b.y * b.y);
    const float cosine = b.x / length, sine = b.y / length;
    auto rotate = [&](const GXPoint& p) { return GXPoint(p.x * cosine + p.y * sine, p.y * cosine - p.x * sine); };
    c = rotate(c), d = rotate(d);
    // Equal heights mean the line runs parallel to a-b, and the final division would be by zero.
    if (c.y == d.y)
        return false;
    *t = (d.x + (c.x - d.x) * d.y / (d.y - c.y)) / length;
    return true;
}
} // namespace

// Widens a line of points into strip vertices, two per point at 2i and 2i+1. Both arrays are
// indexed from the start of the line; offset only selects the first point to recompute, and offset
// + count is taken as the end of the line. A single point has no direction, so nothing is written
// for it.
void gxVertexLineToPolygon(const GXPoint* points, float stroke, _gxVertex2F* vertices, unsigned int offset,
                           unsigned int count)
{
    const unsigned int end = offset + count;
    if (end < 2)
        return;
    // Each side gets half the width: a stroke of 10 puts the vertices 5 away from the point.
    stroke *= 0.5f;
    for (unsigned int i = offset; i < end; ++i) {
        GXPoint q;
        if (i == 0) {
            q = perp(gxpNormalize(points[0] - points[1]));
        } else if (i == end - 1) {
            q = perp(gxpNormalize(points[i - 1] - points[i]));
        } else {
            const GXPoint a = gxpNormalize(points[i + 1] - points[i]);
            const GXPoint b = gxpNormalize(points[i - 1] - points[i]);
            const double angle = std::acos(static_cast<double>(a.x * b.x + a.y * b.y));
            // The angle is close to pi on a straight run. Below 70 degrees the line folds back,
            // and the offset is perpendicular to the bisector; up to 170 degrees it follows the
            // bisector itself. Above that a + b is nearly zero and gives no dependable direction,
            // so the neighbours' chord is used.
            if (angle < 1.2217305)
                q = perp(gxpNormalize((a + b) * 0.5f));
            else if (angle < 2.9670596)
                q = gxpNormalize((a + b) * 0.5f);
            else
                q = perp(gxpNormalize(points[i + 1] - points[i - 1]));
        }
        q = q * stroke;
        vertices[2 * i] = _gxVertex2F{points[i].x + q.x, points[i].y + q.y};
        vertices[2 * i + 1] = _gxVertex2F{points[i].x - q.x, points[i].y - q.y};
    }
    // Untwists the strip. In a proper quad the diagonals 2i to 2i+3 and 2i+1 to 2i+2 cross; if
    // they do not, the newer pair has its sides reversed and is swapped. The loop starts one point
    // before offset to cover the join with the existing strip, and goes forward because each pair
    // is compared with the one already corrected.
    for (unsigned int i = offset > 0 ? offset - 1 : 0; i + 2 <= end; ++i) {
        auto pt = [&](unsigned int k) { return GXPoint(vertices[k].x, vertices[k].y); };
        float t = 0;
        const bool hits = segmentHitsLine(pt(2 * i), pt(2 * i + 3), pt(2 * i + 1), pt(2 * i + 2), &t);
        if (!hits || t < 0 || t > 1)
            std::swap(vertices[2 * i + 2], vertices[2 * i + 3]);
    }
}

GXMotionStreak::~GXMotionStreak()
{
    if (m_pTexture)
        m_pTexture->release();
}

GXMotionStreak* GXMotionStreak::create(float fade, float minSeg, float stroke, const gxColor3B& color,
                                       const char* imagePath)
{
    auto* streak = new GXMotionStreak();
    streak->initWithFade(fade, minSeg, stroke, color, imagePath);
    return static_cast<GXMotionStreak*>(streak->autorelease());
}

GXMotionStreak* GXMotionStreak::create(float fade, float minSeg, float stroke, const gxColor3B& color,
                                       GXTexture2D* texture)
{
    auto* streak = new GXMotionStreak();
    streak->initWithFade(fade, minSeg, stroke, color, texture);
    return static_cast<GXMotionStreak*>(streak->autorelease());
}

bool GXMotionStreak::initWithFade(float fade, float minSeg, float stroke, const gxColor3B& color, const char* imagePath)
{
    GXTexture2D* texture = imagePath ? GXTextureCache::sharedTextureCache()->addImage(imagePath) : nullptr;
    return initWithFade(fade, minSeg, stroke, color, texture);
}

// Allocates all arrays for the longest possible streak. A fade of 0.5 gives a fade rate of 2 per
// second and room for 30 + 2 = 32 points, at 60 points per second.
bool GXMotionStreak::initWithFade(float fade, float minSeg, float stroke, const gxColor3B& color, GXTexture2D* texture)
{
    GXNodeRGBA::init();
    GXNode::setPositionAttributes(PositionAttributes());
    setAnchorPoint(GXPoint(0, 0));
    ignoreAnchorPointForPosition(true);
    // Keeps update idle until a first position is set, so no point is added at the default (0, 0).
    m_bStartingPositionInitialized = false;
    m_tPositionR = GXPoint(0, 0);
    m_bFastMode = true;
    // A minSeg of -1 selects a fifth of the stroke: a stroke of 10 gives 2, stored squared as 4.
    const float segment = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    m_fMinSeg = segment * segment;
    m_fStroke = stroke;
    // A fade of 0 or less: points die at the first update that lets time pass.
    m_fFadeDelta = fade > 0 ? 1.0f / fade : FLT_MAX;
    m_uMaxPoints = (fade > 0 ? static_cast<unsigned int>(fade * 60.0f) : 0) + 2;
    m_uNuPoints = m_uPreviousNuPoints = 0;
    m_pPointState.assign(m_uMaxPoints, 0);
    m_pPointVertexes.assign(m_uMaxPoints, GXPoint());
    m_pVertices.assign(m_uMaxPoints * 2, _gxVertex2F{0, 0});
    m_pTexCoords.assign(m_uMaxPoints * 2, gxTex2F{0, 0});
    // Eight bytes per point: RGBA for each of its two vertices.
    m_pColorPointer.assign(m_uMaxPoints * 8, 0);
    m_tBlendFunc = gxBlendFunc{0x0302, 0x0303};
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// Records where the next point goes without moving the node itself. Type 0 is taken as is; other
// types are resolved against the parent's size, or the window size when there is no parent.
void GXMotionStreak::setPositionAttributes(const PositionAttributes& a)
{
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    const GXSize container = m_pParent ? m_pParent->getContentSize() : (director ? director->getWinSize() : GXSize());
    m_tPositionR = a.type == 0 ? a.value
                               : extension::getAbsolutePosition(a.value, a.type, m_pParent, container,
                                                                director ? director->getContentScaleFactor() : 1.0f);
    m_bStartingPositionInitialized = true;
}

void GXMotionStreak::setTexture(GXTexture2D* texture)
{
    if (texture == m_pTexture)
        return;
    // The new texture is retained before the old one is released, and either may be null.
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
}

// Recolours the points already laid down, whereas setColor alone reaches only points added later.
// Alpha is left alone so the fade continues.
void GXMotionStreak::tintWithColor(const gxColor3B& color)
{
    setColor(color);
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        m_pColorPointer[i * 4] = color.r;
        m_pColorPointer[i * 4 + 1] = color.g;
        m_pColorPointer[i * 4 + 2] = color.b;
    }
}

void GXMotionStreak::reset() { m_uNuPoints = 0; }

void GXMotionStreak::update(float dt)
{
    noteContentChanged();
    if (!m_bStartingPositionInitialized)
        return;
    // Converts time into a share of a point's life: with a fade of 2 seconds, 0.5 seconds takes
    // 0.25 off a state of 1.0, leaving 0.75 and an alpha of 191.
    dt *= m_fFadeDelta;
    unsigned int moved = 0;
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pPointState[i] -= dt;
        // moved counts the expired points so far, and each survivor slides down by that many
        // places. If point 0 expires, points 1 and 2 become 0 and 1, keeping their order.
        if (m_pPointState[i] <= 0) {
            ++moved;
            continue;
        }
        const unsigned int to = i - moved;
        if (moved > 0) {
            m_pPointState[to] = m_pPointState[i];
            m_pPointVertexes[to] = m_pPointVertexes[i];
            m_pVertices[to * 2] = m_pVertices[i * 2];
            m_pVertices[to * 2 + 1] = m_pVertices[i * 2 + 1];
            // Only RGB is copied, because alpha is recomputed from the state just below.
            for (unsigned int k = 0; k < 3; ++k) {
                m_pColorPointer[to * 8 + k] = m_pColorPointer[i * 8 + k];
                m_pColorPointer[to * 8 + 4 + k] = m_pColorPointer[i * 8 + 4 + k];
            }
        }
        const unsigned char alpha = static_cast<unsigned char>(m_pPointState[to] * 255.0f);
        m_pColorPointer[to * 8 + 3] = alpha;
        m_pColorPointer[to * 8 + 7] = alpha;
    }
    m_uNuPoints -= moved;

    bool append = m_uNuPoints < m_uMaxPoints;
    // A full array takes no new point until one expires. Otherwise the position must be far enough
    // from the last two points; doubling the squared limit for the second last means about 1.41
    // times the distance, which helps avoid tight folds.
    if (append && m_uNuPoints > 0) {
        const bool nearLast = distanceSQ(m_pPointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        const bool nearSecondLast =
            m_uNuPoints > 1 && distanceSQ(m_pPointVertexes[m_uNuPoints - 2], m_tPositionR) < m_fMinSeg * 2;
        append = !nearLast && !nearSecondLast;
    }
    if (append) {
        const unsigned int n = m_uNuPoints;
        m_pPointVertexes[n] = m_tPositionR;
        m_pPointState[n] = 1.0f;
        const gxColor3B& c = getDisplayedColor();
        const unsigned char rgba[8] = {c.r, c.g, c.b, 255, c.r, c.g, c.b, 255};
        std::copy(rgba, rgba + 8, m_pColorPointer.begin() + n * 8);
        // Fast mode computes only the newest point's vertices and leaves the older ones alone. The
        // second point is the exception: the first had no direction when it was added, so both are
        // computed then.
        if (m_uNuPoints > 0 && m_bFastMode) {
            if (m_uNuPoints > 1)
                gxVertexLineToPolygon(m_pPointVertexes.data(), m_fStroke, m_pVertices.data(), n, 1);
            else
                gxVertexLineToPolygon(m_pPointVertexes.data(), m_fStroke, m_pVertices.data(), 0, 2);
        }
        ++m_uNuPoints;
    }
    if (!m_bFastMode)
        gxVertexLineToPolygon(m_pPointVertexes.data(), m_fStroke, m_pVertices.data(), 0, m_uNuPoints);
    // Spreads the texture along the streak, only when the count changes. Four points get 0, 0.25,
    // 0.5 and 0.75. The test for zero points also guards the division.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        const float texDelta = 1.0f / m_uNuPoints;
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            m_pTexCoords[i * 2] = gxTex2F{0, texDelta * i};
            m_pTexCoords[i * 2 + 1] = gxTex2F{1, texDelta * i};
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

// One point has no vertices yet, so at least two are needed; four points give 8 vertices and 6
// triangles.
void GXMotionStreak::draw()
{
    if (m_uNuPoints <= 1)
        return;
    GXGLProgram* program = getShaderProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    gxGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    gxGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices.data());
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords.data());
    // GL_TRUE scales the colour bytes from 0-255 to 0-1 for the shader.
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    ++g_uNumberOfDraws;
}

} // namespace gx
