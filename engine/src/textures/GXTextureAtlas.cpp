/*
 * Keeps an array of textured quads in client memory, mirrors it in a GL vertex buffer and draws a
 * run of it with one indexed call. Most edits change only the client array and raise a dirty flag;
 * the next draw then sends the range it needs. The index buffer depends on the capacity alone, so
 * it is rewritten when storage is set up or resized, not when quads change. Slots below the total
 * are in use, and those from there up to the capacity are spare. Setting up, resizing and drawing
 * need a current GL context.
 */
#include "gx/GXTextureAtlas.h"

#include "textures/GXTextureGL.h"
#include "gx/GXGLProgram.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gx {

// Draw calls of the current frame; weak so the GL state layer may own the definition.
__attribute__((weak)) unsigned int g_uNumberOfDraws = 0;

GXTextureAtlas::~GXTextureAtlas()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1])
        glDeleteBuffers(2, m_pBuffersVBO);
    if (m_pTexture)
        m_pTexture->release();
}

GXTextureAtlas* GXTextureAtlas::create(const char* file, unsigned int capacity)
{
    auto* atlas = new GXTextureAtlas();
    if (atlas->initWithFile(file, capacity))
        return static_cast<GXTextureAtlas*>(atlas->autorelease());
    atlas->release();
    return nullptr;
}

GXTextureAtlas* GXTextureAtlas::createWithTexture(GXTexture2D* texture, unsigned int capacity)
{
    auto* atlas = new GXTextureAtlas();
    if (atlas->initWithTexture(texture, capacity))
        return static_cast<GXTextureAtlas*>(atlas->autorelease());
    atlas->release();
    return nullptr;
}

bool GXTextureAtlas::initWithFile(const char* file, unsigned int capacity)
{
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file);
    return texture && initWithTexture(texture, capacity);
}

bool GXTextureAtlas::initWithTexture(GXTexture2D* texture, unsigned int capacity)
{
    // Indices are unsigned shorts and a quad has four vertices, so no more than 16384 quads
    // (vertices 0 to 65535) could ever be addressed.
    if (capacity > kMaxCapacity)
        return false;
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    // The new texture is retained before the old one is released: if both are the same object, the
    // other order could destroy it in between.
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    // A capacity of 0 still allocates one element, because calloc may return null for a size of 0,
    // which would look like a failure below.
    m_pQuads = static_cast<gxV3F_C4B_T2F_Quad*>(std::calloc(capacity ? capacity : 1, sizeof(gxV3F_C4B_T2F_Quad)));
    m_pIndices = static_cast<unsigned short*>(std::calloc(capacity ? capacity * 6 : 1, sizeof(unsigned short)));
    if (!m_pQuads || !m_pIndices) {
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        if (m_pTexture)
            m_pTexture->release();
        m_pTexture = nullptr;
        return false;
    }
    // The indices must be written first, since setupVBO uploads the array as it stands.
    setupIndices();
    setupVBO();
    m_bDirty = true;
    return true;
}

void GXTextureAtlas::setTexture(GXTexture2D* texture)
{
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
}

gxV3F_C4B_T2F_Quad* GXTextureAtlas::getQuads()
{
    // Writes through the pointer can't be seen here, so an upload is assumed to be needed. Writes
    // made after the next draw need another call, and resizeCapacity may move the array and leave
    // the pointer stale.
    m_bDirty = true;
    return m_pQuads;
}

std::string GXTextureAtlas::description() const
{
    return "<GXTextureAtlas | totalQuads = " + std::to_string(m_uTotalQuads) + ">";
}

void GXTextureAtlas::setupIndices()
{
    // Two triangles share the edge between vertices 1 and 2. Quad 2 has base 8 and gets 8, 9, 10,
    // 11, 10, 9.
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        auto base = static_cast<unsigned short>(i * 4);
        unsigned short* idx = m_pIndices + i * 6;
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base + 3;
        idx[4] = base + 2;
        idx[5] = base + 1;
    }
}

void GXTextureAtlas::setupVBO()
{
    glGenBuffers(2, m_pBuffersVBO);
    mapBuffers();
}

// Sizes both GL stores for the full capacity, so that a later draw can replace part of the vertex
// store in place. It has to run again whenever the capacity changes.
void GXTextureAtlas::mapBuffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gxV3F_C4B_T2F_Quad) * m_uCapacity), m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * m_uCapacity * 6), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GXTextureAtlas::listenBackToForeground()
{
    setupVBO();
    m_bDirty = true;
}

void GXTextureAtlas::updateQuad(const gxV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (!quad || index >= m_uCapacity)
        return;
    // Writing beyond the total extends it: with 3 quads in use, updating index 5 makes the total
    // 6, and slots 3 and 4 are drawn with whatever they hold.
    if (index + 1 > m_uTotalQuads)
        m_uTotalQuads = index + 1;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void GXTextureAtlas::insertQuad(const gxV3F_C4B_T2F_Quad* quad, unsigned int index) { insertQuads(quad, index, 1); }

void GXTextureAtlas::insertQuads(const gxV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount)
{
    // An index equal to the total appends. A larger one would leave a gap and is refused, and a
    // batch that does not fit is refused whole.
    if (!quads || amount == 0 || index > m_uTotalQuads || m_uTotalQuads + amount > m_uCapacity)
        return;
    unsigned int remaining = m_uTotalQuads - index;
    m_uTotalQuads += amount;
    // Inserting 2 quads at index 1 of 4 moves quads 1 to 3 into slots 3 to 5. The source must lie
    // outside this array, as it is read after the shift.
    if (remaining)
        std::memmove(&m_pQuads[index + amount], &m_pQuads[index], remaining * sizeof(gxV3F_C4B_T2F_Quad));
    std::memcpy(&m_pQuads[index], quads, amount * sizeof(gxV3F_C4B_T2F_Quad));
    m_bDirty = true;
}

void GXTextureAtlas::insertQuadFromIndex(unsigned int from, unsigned int to)
{
    if (from == to || from >= m_uCapacity || to >= m_uCapacity)
        return;
    // Saved first, since the shift overwrites its slot. Going from 4 to 1, quads 1 to 3 slide to 2
    // to 4 and the saved one lands in 1.
    gxV3F_C4B_T2F_Quad saved = m_pQuads[from];
    if (from > to)
        std::memmove(&m_pQuads[to + 1], &m_pQuads[to], (from - to) * sizeof(gxV3F_C4B_T2F_Quad));
    else
        std::memmove(&m_pQuads[from], &m_pQuads[from + 1], (to - from) * sizeof(gxV3F_C4B_T2F_Quad));
    m_pQuads[to] = saved;
    m_bDirty = true;
}

void GXTextureAtlas::removeQuadAtIndex(unsigned int index) { removeQuadsAtIndex(index, 1); }

void GXTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    if (amount == 0 || index + amount > m_uTotalQuads)
        return;
    // Removing 2 quads at index 1 of 5 leaves 2 behind the gap, and quads 3 and 4 slide into slots
    // 1 and 2.
    unsigned int remaining = m_uTotalQuads - (index + amount);
    if (remaining)
        std::memmove(&m_pQuads[index], &m_pQuads[index + amount], remaining * sizeof(gxV3F_C4B_T2F_Quad));
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

void GXTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    if (oldIndex == newIndex || amount == 0)
        return;
    if (oldIndex + amount > m_uCapacity || newIndex + amount > m_uCapacity)
        return;
    // The block is copied out because the shift overwrites it. Moving 2 quads from 3 to 0 sends
    // quads 0 to 2 into slots 2 to 4, then the block into 0 and 1. The new index is where the
    // block starts afterwards.
    std::vector<gxV3F_C4B_T2F_Quad> saved(m_pQuads + oldIndex, m_pQuads + oldIndex + amount);
    if (newIndex < oldIndex)
        std::memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex],
                     (oldIndex - newIndex) * sizeof(gxV3F_C4B_T2F_Quad));
    else
        std::memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount],
                     (newIndex - oldIndex) * sizeof(gxV3F_C4B_T2F_Quad));
    std::memcpy(&m_pQuads[newIndex], saved.data(), amount * sizeof(gxV3F_C4B_T2F_Quad));
    m_bDirty = true;
}

void GXTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    if (index > m_uTotalQuads)
        return;
    // The whole tail moves and the total stays as it was. The limit is the capacity, since the
    // tail may land in spare slots.
    unsigned int amount = m_uTotalQuads - index;
    if (newIndex + amount > m_uCapacity)
        return;
    std::memmove(&m_pQuads[newIndex], &m_pQuads[index], amount * sizeof(gxV3F_C4B_T2F_Quad));
}

void GXTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    if (index + amount > m_uCapacity)
        return;
    // A zeroed quad has all its corners at one point and covers no pixels. The total is not
    // changed.
    std::memset(&m_pQuads[index], 0, amount * sizeof(gxV3F_C4B_T2F_Quad));
}

bool GXTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity)
        return true;
    if (newCapacity > kMaxCapacity)
        return false;
    unsigned int oldCapacity = m_uCapacity;
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    auto* quads = static_cast<gxV3F_C4B_T2F_Quad*>(
        std::realloc(m_pQuads, (newCapacity ? newCapacity : 1) * sizeof(gxV3F_C4B_T2F_Quad)));
    // A realloc that succeeds has already let go of the old block, so its result is stored even if
    // the other call fails. One that fails leaves the old block for the cleanup below.
    if (quads)
        m_pQuads = quads;
    auto* indices = static_cast<unsigned short*>(
        std::realloc(m_pIndices, (newCapacity ? newCapacity * 6 : 1) * sizeof(unsigned short)));
    if (indices)
        m_pIndices = indices;
    if (!quads || !indices) {
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        // After a failure the quads are gone, and with no capacity later inserts, updates and
        // draws stop at their range checks.
        m_uTotalQuads = m_uCapacity = 0;
        return false;
    }
    m_uCapacity = newCapacity;
    if (newCapacity > oldCapacity) {
        // realloc leaves the added part undefined, and updateQuad can bring slots nobody wrote
        // into the drawn range.
        std::memset(m_pQuads + oldCapacity, 0, (newCapacity - oldCapacity) * sizeof(gxV3F_C4B_T2F_Quad));
        std::memset(m_pIndices + oldCapacity * 6, 0, (newCapacity - oldCapacity) * 6 * sizeof(unsigned short));
    }
    setupIndices();
    mapBuffers();
    m_bDirty = true;
    return true;
}

void GXTextureAtlas::drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }

void GXTextureAtlas::drawNumberOfQuads(unsigned int n) { drawNumberOfQuads(n, 0); }

void GXTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    // Stays 0 when the draw is skipped or nothing had changed since the last upload.
    m_uLastUploaded = 0;
    if (n == 0 || start + n > m_uCapacity)
        return;
    texgl::bindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    if (m_bDirty) {
        // A fresh store when everything in use is replaced, so GL need not wait for the last frame's draw.
        if (start == 0 && n == m_uTotalQuads)
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gxV3F_C4B_T2F_Quad) * m_uCapacity), nullptr,
                         GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(gxV3F_C4B_T2F_Quad) * start),
                        static_cast<GLsizeiptr>(sizeof(gxV3F_C4B_T2F_Quad) * n), &m_pQuads[start]);
        m_bDirty = false;
        m_uLastUploaded = n;
    }
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    // With the vertex buffer bound, the last argument of each call below is a byte offset into it,
    // not an address, so the buffer must stay bound until here.
    const GLsizei stride = sizeof(gxV3F_C4B_T2F);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    // The start is given in bytes: 2 quads from quad 3 take 12 indices from byte 3 * 6 * 2 = 36.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * 6 * sizeof(unsigned short)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

} // namespace gx
