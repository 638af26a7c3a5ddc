/*
 * Collects filled shapes and hairlines as coloured vertices in a growing array and draws them from
 * one vertex buffer. The shape methods get room from append(), which also records runs of equal GL
 * mode and marks the data dirty; render() uploads dirty data and issues one glDrawArrays per run.
 * Shapes stay until clear(), and the array does not depend on the GL context, so after a context
 * loss only the buffer object has to be made again.
 */
#include "gx/GXDrawNode.h"
#include "gx/GXGLProgram.h"
#include "gx/GXTextureAtlas.h"

#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <algorithm>
#include <vector>

namespace gx {

namespace {
struct V2 {
    float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator-(V2 a) { return {-a.x, -a.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
V2 perp(V2 a) { return {-a.y, a.x}; }
// A zero vector stays zero instead of being divided by zero, so two equal points give a zero
// normal rather than NaN.
V2 normalize(V2 a)
{
    const float l = std::sqrt(a.x * a.x + a.y * a.y);
    return l > 0 ? V2{a.x / l, a.y / l} : V2{0, 0};
}
// Unit normal a quarter turn counterclockwise from d (y up): (3, 0) gives (0, 1).
V2 normalOf(V2 d) { return normalize(perp(d)); }
V2 v2(const GXPoint& p) { return {p.x, p.y}; }

// Truncates rather than rounds: 0.5 becomes 127. Components must lie in 0 to 1, as nothing is
// clamped here.
gxColor4B toBytes(const gxColor4F& c)
{
    auto b = [](float f) { return static_cast<unsigned char>(f * 255); };
    return gxColor4B{b(c.r), b(c.g), b(c.b), b(c.a)};
}

gxV2F_C4B_T2F vertex(V2 p, gxColor4B c, V2 t) { return gxV2F_C4B_T2F{{p.x, p.y}, c, {t.x, t.y}}; }

// GLEW's function pointers are null until it has loaded them, so this tells whether GL can be
// called.
bool glAvailable() { return glCreateProgram != nullptr; }
} // namespace

GXDrawNode::~GXDrawNode()
{
    std::free(m_pBuffer);
    if (m_uVbo && glAvailable())
        glDeleteBuffers(1, &m_uVbo);
}

GXDrawNode* GXDrawNode::create()
{
    auto* node = new GXDrawNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool GXDrawNode::init()
{
    if (!GXNode::init())
        return false;
    // These factors suit colours already multiplied by their alpha: the source is added whole.
    m_sBlendFunc = gxBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionLengthTexureColor));
    // Must come before the upload below, which reads the full capacity from m_pBuffer. A repeated
    // init() keeps the vertices already stored.
    ensureCapacity(512);
    if (glAvailable()) {
        if (m_uVbo)
            glDeleteBuffers(1, &m_uVbo);
        glGenBuffers(1, &m_uVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gxV2F_C4B_T2F) * m_nBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
        describeAttributes();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_bDirty = true;
    return true;
}

void GXDrawNode::listenBackToForeground(GXObject*)
{
    // Zeroing first also stops init() from deleting a name that the new context may have given to
    // another buffer.
    m_uVbo = 0; // the old name died with the context
    init();
}

// The attribute pointers are offsets into whatever is bound to GL_ARRAY_BUFFER, so the buffer must
// be bound before this call.
void GXDrawNode::describeAttributes()
{
    const GLsizei stride = sizeof(gxV2F_C4B_T2F);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV2F_C4B_T2F, vertices)));
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV2F_C4B_T2F, colors)));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV2F_C4B_T2F, texCoords)));
}

// Makes room for count more vertices, at least doubling the capacity: 510 used of 512 with 18
// wanted grows to 1024. realloc may move the block, so pointers from an earlier append() must not
// be used afterwards.
void GXDrawNode::ensureCapacity(int count)
{
    if (m_nBufferCapacity >= m_nBufferCount + count)
        return;
    const int grown = m_nBufferCapacity + std::max(count, m_nBufferCapacity);
    auto* buffer = static_cast<gxV2F_C4B_T2F*>(std::realloc(m_pBuffer, sizeof(gxV2F_C4B_T2F) * grown));
    if (!buffer)
        throw std::bad_alloc();
    m_pBuffer = buffer;
    m_nBufferCapacity = grown;
}

// Returns count slots that the caller must fill. A dot followed by a segment shares one
// GL_TRIANGLES run of 24 vertices; a line after them starts a new run.
gxV2F_C4B_T2F* GXDrawNode::append(unsigned int mode, int count)
{
    ensureCapacity(count);
    gxV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    m_nBufferCount += count;
    if (!m_primitives.empty() && m_primitives.back().first == mode)
        m_primitives.back().second += count;
    else
        m_primitives.emplace_back(mode, count);
    m_bDirty = true;
    return out;
}

void GXDrawNode::drawDot(const GXPoint& pos, float r, const gxColor4F& color)
{
    noteContentChanged();
    const gxColor4B c = toBytes(color);
    // The square encloses the circle. Texture coordinates run from -1 to 1, so their length is the
    // distance from the centre in radii: 1 on the rim, about 1.41 at the corners.
    const V2 a{pos.x - r, pos.y - r}, b{pos.x - r, pos.y + r}, cc{pos.x + r, pos.y + r}, d{pos.x + r, pos.y - r};
    gxV2F_C4B_T2F* v = append(GL_TRIANGLES, 6);
    v[0] = vertex(a, c, {-1, -1});
    v[1] = vertex(b, c, {-1, 1});
    v[2] = vertex(cc, c, {1, 1});
    v[3] = vertex(a, c, {-1, -1});
    v[4] = vertex(cc, c, {1, 1});
    v[5] = vertex(d, c, {1, -1});
}

void GXDrawNode::drawSegment(const GXPoint& from, const GXPoint& to, float radius, const gxColor4F& color)
{
    noteContentChanged();
    const gxColor4B c = toBytes(color);
    const V2 a = v2(from), b = v2(to);
    // t points from b back towards a. From (0,0) to (10,0) with radius 1, n is (0,1) and t is
    // (-1,0), so p0 is (11,-1), p7 is (-1,1), and the shape reaches one radius past both ends.
    const V2 n = normalOf(b - a), t = perp(n);
    const V2 nw = n * radius, tw = t * radius;
    const V2 p0 = b - (nw + tw), p1 = b + (nw - tw), p2 = b - nw, p3 = b + nw;
    const V2 p4 = a - nw, p5 = a + nw, p6 = a - (nw - tw), p7 = a + (nw + tw);
    gxV2F_C4B_T2F* v = append(GL_TRIANGLES, 18);
    // Two triangles each for the cap at b, the body and the cap at a.
    const gxV2F_C4B_T2F tris[18] = {
        vertex(p0, c, -(n + t)), vertex(p1, c, n - t), vertex(p2, c, -n),    vertex(p3, c, n),  vertex(p1, c, n - t),
        vertex(p2, c, -n),       vertex(p3, c, n),     vertex(p4, c, -n),    vertex(p2, c, -n), vertex(p3, c, n),
        vertex(p4, c, -n),       vertex(p5, c, n),     vertex(p6, c, t - n), vertex(p4, c, -n), vertex(p5, c, n),
        vertex(p6, c, t - n),    vertex(p7, c, n + t), vertex(p5, c, n)};
    for (int i = 0; i < 18; ++i)
        v[i] = tris[i];
}

void GXDrawNode::drawPolygon(const GXPoint* verts, unsigned int count, const gxColor4F& fillColor, float borderWidth,
                             const gxColor4F& borderColor)
{
    noteContentChanged();
    if (!verts || count < 2)
        return;
    struct Extrude {
        V2 offset, n;
    };
    std::vector<Extrude> extrude(count);
    for (unsigned int i = 0; i < count; ++i) {
        const V2 A = v2(verts[(i + count - 1) % count]), B = v2(verts[i]), C = v2(verts[(i + 1) % count]);
        const V2 g = normalOf(B - A), k = normalOf(C - B);
        // Miter offset: moving a corner by it shifts both adjoining edges by exactly one unit.
        // With normals (0,1) and (1,0) the dot product is 0 and the offset is (1,1). The normal k
        // is kept for the edge that starts at this corner.
        extrude[i] = Extrude{(g + k) * (1.0f / (dot(g, k) + 1.0f)), k};
    }
    const bool outline = borderColor.a > 0 && borderWidth > 0;
    // Without an outline the fill shrinks by half a unit, and a band in the fill colour covers the
    // edge instead.
    const float inset = outline ? 0.0f : 0.5f;
    const gxColor4B fill = toBytes(fillColor), border = toBytes(borderColor);
    // count - 2 fill triangles plus two per edge: a quad needs 10 triangles, 30 vertices.
    const int total = 3 * (3 * static_cast<int>(count) - 2);
    gxV2F_C4B_T2F* v = append(GL_TRIANGLES, total);
    int at = 0;
    // A fan from vertex 0, so the points should form a convex shape. Writing i + 2 avoids unsigned
    // wraparound in count - 2.
    for (unsigned int i = 0; i + 2 < count; ++i) {
        for (unsigned int k : {0u, i + 1, i + 2})
            v[at++] = vertex(v2(verts[k]) - extrude[k].offset * inset, fill, {0, 0});
    }
    // The band extends w to both sides of the edge, so a borderWidth of 2 paints a band 4 wide.
    const float w = outline ? borderWidth : 0.5f;
    const gxColor4B bandColor = outline ? border : fill;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const V2 e = extrude[i].n;
        const V2 innerI = v2(verts[i]) - extrude[i].offset * w, innerJ = v2(verts[j]) - extrude[j].offset * w;
        const V2 outerI = v2(verts[i]) + extrude[i].offset * w, outerJ = v2(verts[j]) + extrude[j].offset * w;
        const V2 innerT = outline ? -e : V2{0, 0};
        v[at++] = vertex(innerI, bandColor, innerT);
        v[at++] = vertex(innerJ, bandColor, innerT);
        v[at++] = vertex(outerJ, bandColor, e);
        v[at++] = vertex(innerI, bandColor, innerT);
        v[at++] = vertex(outerI, bandColor, e);
        v[at++] = vertex(outerJ, bandColor, e);
    }
}

void GXDrawNode::drawLine(const GXPoint& from, const GXPoint& to, const gxColor4F& color)
{
    noteContentChanged();
    const gxColor4B c = toBytes(color);
    gxV2F_C4B_T2F* v = append(GL_LINES, 2);
    v[0] = vertex(v2(from), c, {0, 0});
    v[1] = vertex(v2(to), c, {0, 0});
}

// Bounds of the stored vertices, one unit wider on each side: x from 10 to 20 gives origin 9 and
// width 12. With nothing stored it still returns true, with a default rectangle.
bool GXDrawNode::drawnRect(GXRect& local) const
{
    local = GXRect();
    if (m_nBufferCount <= 0)
        return true;
    float left = m_pBuffer[0].vertices.x, right = left, bottom = m_pBuffer[0].vertices.y, top = bottom;
    for (int i = 1; i < m_nBufferCount; ++i) {
        const gxVertex2F& v = m_pBuffer[i].vertices;
        left = std::min(left, v.x), right = std::max(right, v.x);
        bottom = std::min(bottom, v.y), top = std::max(top, v.y);
    }
    // Hairlines cover a pixel across.
    local = GXRect(left - 1, bottom - 1, right - left + 2, top - bottom + 2);
    return true;
}

// Keeps the allocated block, so refilling to the same size needs no realloc.
void GXDrawNode::clear()
{
    noteContentChanged();
    m_primitives.clear();
    m_nBufferCount = 0;
    m_bDirty = true;
}

void GXDrawNode::draw()
{
    if (!m_pShaderProgram || !glAvailable() || m_nBufferCount == 0)
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    gxGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

void GXDrawNode::render()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    if (m_bDirty) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gxV2F_C4B_T2F) * m_nBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        m_bDirty = false;
    }
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    describeAttributes();
    // Runs lie back to back in the buffer, so each one starts at the sum of the counts before it.
    int first = 0;
    for (const PrimitiveRun& run : m_primitives) {
        glDrawArrays(run.first, first, run.second);
        first += run.second;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

} // namespace gx
