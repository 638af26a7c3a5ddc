/*
 * Holds one textured quad per particle in main memory, mirrors the quads and their indices into
 * two GL buffers and draws them with one indexed call. Data runs from updateQuadWithParticle,
 * which writes corners and colours, through postStep, which uploads them, to draw, which uses the
 * first m_uParticleIdx quads. Under a batch node the quads lie in the batch's atlas instead, the
 * system's own arrays and buffers are released, and quadAt chooses between the two stores. New
 * arrays start zeroed, so indices, texture coordinates and buffers must be set up again after each
 * reallocation.
 */
#include "gx/GXParticleSystemQuad.h"

#include "textures/GXTextureGL.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXParticleBatchNode.h"
#include "gx/GXSpriteFrame.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {
// Asks for the shared director only if one exists already; without one, points and pixels count as
// equal.
float particleContentScale()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}
// Truncates and does not clamp, so a half-transparent alpha of 127.5 becomes 127. The step through
// int matters for negative input, whose direct conversion from float to an unsigned type is
// undefined.
unsigned char toByte(float v) { return static_cast<unsigned char>(static_cast<int>(v)); }
} // namespace

GXParticleSystemQuad::~GXParticleSystemQuad()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    deleteBuffers();
}

GXParticleSystemQuad* GXParticleSystemQuad::create()
{
    auto* system = new GXParticleSystemQuad();
    return gxKeepIfInitialised(system, system->init());
}

GXParticleSystemQuad* GXParticleSystemQuad::create(const char* plistFile)
{
    auto* system = new GXParticleSystemQuad();
    return gxKeepIfInitialised(system, system->initWithFile(plistFile));
}

GXParticleSystemQuad* GXParticleSystemQuad::createWithTotalParticles(unsigned int n)
{
    auto* system = new GXParticleSystemQuad();
    return gxKeepIfInitialised(system, system->initWithTotalParticles(n));
}

// The order matters: allocMemory sizes its arrays by the total the base class has set, and
// setupVBO uploads the indices only once, so initIndices must have filled them before.
bool GXParticleSystemQuad::initWithTotalParticles(unsigned int n)
{
    if (!GXParticleSystem::initWithTotalParticles(n))
        return false;
    if (!allocMemory())
        return false;
    initIndices();
    setupVBO();
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    return true;
}

// Replaces both arrays with zeroed ones, or leaves both pointers null on failure, never just one.
// initIndices and setupVBO test for null, so they may follow a failed call.
bool GXParticleSystemQuad::allocMemory()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    // calloc may return null for a size of zero, which would look like a failure below; an empty
    // system therefore gets room for one quad.
    std::size_t n = m_uTotalParticles ? m_uTotalParticles : 1;
    m_pQuads = static_cast<gxV3F_C4B_T2F_Quad*>(std::calloc(n, sizeof(gxV3F_C4B_T2F_Quad)));
    m_pIndices = static_cast<unsigned short*>(std::calloc(n * 6, sizeof(unsigned short)));
    if (m_pQuads && m_pIndices)
        return true;
    std::free(m_pQuads);
    std::free(m_pIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
    return false;
}

void GXParticleSystemQuad::initIndices()
{
    if (!m_pIndices)
        return;
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        // Indices are 16 bits wide and a quad takes four vertices, so the last quad they can
        // address is i = 16383, with base 65532.
        const auto base = static_cast<unsigned short>(i * 4);
        unsigned short* idx = m_pIndices + i * 6;
        // Two triangles share the edge between vertices 1 and 2, run in opposite directions. Quad
        // 2 has base 8 and gets 8, 9, 10 and 11, 10, 9. The numbers follow the order of the
        // corners within the quad struct.
        idx[0] = base;
        idx[1] = static_cast<unsigned short>(base + 1);
        idx[2] = static_cast<unsigned short>(base + 2);
        idx[3] = static_cast<unsigned short>(base + 3);
        idx[4] = static_cast<unsigned short>(base + 2);
        idx[5] = static_cast<unsigned short>(base + 1);
    }
}

void GXParticleSystemQuad::deleteBuffers()
{
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1])
        glDeleteBuffers(2, m_pBuffersVBO);
    // Zeroed names make a second call do nothing, and they tell draw and postStep that there are
    // no buffers.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
}

// Builds both buffers afresh from the arrays in main memory. Without arrays, as under a batch
// node, it only deletes the old buffers. Vertices are marked dynamic because postStep rewrites
// them; indices change only when the arrays are rebuilt.
void GXParticleSystemQuad::setupVBO()
{
    deleteBuffers();
    if (!m_pQuads || !m_pIndices)
        return;
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(gxV3F_C4B_T2F_Quad) * m_uTotalParticles, m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(unsigned short) * m_uTotalParticles * 6, m_pIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The arrays in main memory are the master copy, so the buffers can be refilled from them without
// restarting the particles.
void GXParticleSystemQuad::listenBackToForeground(GXObject*) { setupVBO(); }

// The quad of pool slot index: the system's own, or its block of the batch atlas.
gxV3F_C4B_T2F_Quad* GXParticleSystemQuad::quadAt(unsigned int index)
{
    if (m_pBatchNode) {
        GXTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        unsigned int at = m_uAtlasIndex + index;
        if (!atlas || at >= atlas->getCapacity())
            return nullptr;
        return atlas->getQuads() + at;
    }
    return m_pQuads && index < m_uAllocatedParticles ? m_pQuads + index : nullptr;
}

// Turns a rectangle in points into texture coordinates for every quad. With a content scale of 2
// and a texture of 64 by 32 pixels, the rectangle (8, 0, 16, 16) becomes (16, 0, 32, 32) in
// pixels, so left is 0.25, right 0.75, top 0 and bottom 1.
void GXParticleSystemQuad::initTexCoordsWithRect(const GXRect& pointRect)
{
    float scale = particleContentScale();
    GXRect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                pointRect.size.height * scale);
    float wide = pointRect.size.width, high = pointRect.size.height;
    if (m_pTexture) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    // The image's top row has v = 0.
    float left = rect.origin.x / wide, top = rect.origin.y / high;
    float right = left + rect.size.width / wide, bottom = top + rect.size.height / high;
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        gxV3F_C4B_T2F_Quad* q = quadAt(i);
        // Slots are visited in rising order, so once one lies past the end of its store, all later
        // ones do too.
        if (!q)
            break;
        q->tl.texCoords = {left, top};
        q->tr.texCoords = {right, top};
        q->bl.texCoords = {left, bottom};
        q->br.texCoords = {right, bottom};
    }
}

void GXParticleSystemQuad::setTextureWithRect(GXTexture2D* texture, const GXRect& rect)
{
    // Textures are compared by GL name: a different object with the same name does not replace the
    // one held, but the coordinates are still recomputed.
    if (!m_pTexture || (texture && texture->getName() != m_pTexture->getName()))
        GXParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void GXParticleSystemQuad::setTexture(GXTexture2D* texture)
{
    GXSize size = texture ? texture->getContentSize() : GXSizeZero;
    setTextureWithRect(texture, GXRect(0, 0, size.width, size.height));
}

void GXParticleSystemQuad::setDisplayFrame(GXSpriteFrame* frame)
{
    if (!frame)
        return;
    // Only the frame's texture is used; setTexture then spreads the whole of it over each quad. A
    // texture already in use leaves the coordinates as they are.
    GXTexture2D* texture = frame->getTexture();
    if (!m_pTexture || (texture && texture->getName() != m_pTexture->getName()))
        setTexture(texture);
}

void GXParticleSystemQuad::updateQuadWithParticle(sGXParticle* particle, const GXPoint& p)
{
    // In a batch the particle carries its own slot within the system's block, and quadAt adds
    // m_uAtlasIndex. Otherwise the slot is the running m_uParticleIdx, which keeps the quads to be
    // drawn packed at the front.
    gxV3F_C4B_T2F_Quad* quad = quadAt(m_pBatchNode ? particle->atlasIndex : m_uParticleIdx);
    if (!quad)
        return;
    const gxColor4F& c = particle->color;
    gxColor4B color =
        m_bOpacityModifyRGB
            ? gxColor4B{toByte(c.r * c.a * 255), toByte(c.g * c.a * 255), toByte(c.b * c.a * 255), toByte(c.a * 255)}
            : gxColor4B{toByte(c.r * 255), toByte(c.g * 255), toByte(c.b * 255), toByte(c.a * 255)};
    quad->bl.colors = quad->br.colors = quad->tl.colors = quad->tr.colors = color;
    float h = particle->size * 0.5f;
    if (particle->rotation == 0) {
        quad->bl.vertices.x = p.x - h;
        quad->bl.vertices.y = p.y - h;
        quad->br.vertices.x = p.x + h;
        quad->br.vertices.y = p.y - h;
        quad->tl.vertices.x = p.x - h;
        quad->tl.vertices.y = p.y + h;
        quad->tr.vertices.x = p.x + h;
        quad->tr.vertices.y = p.y + h;
        return;
    }
    // The angle is negated so that positive degrees turn clockwise with y pointing up: at 90 the
    // bottom left corner (-h, -h) lands at (-h, h), the top left.
    double theta = -static_cast<double>(particle->rotation) * 0.017453292;
    auto cr = static_cast<float>(std::cos(theta)), sr = static_cast<float>(std::sin(theta));
    auto corner = [&](gxV3F_C4B_T2F& v, float u, float w) {
        v.vertices.x = u * cr - w * sr + p.x;
        v.vertices.y = u * sr + w * cr + p.y;
    };
    corner(quad->bl, -h, -h);
    corner(quad->br, h, -h);
    corner(quad->tr, h, h);
    corner(quad->tl, -h, h);
}

// Must follow the quad updates and precede draw, which reads only the GL buffer. It sends all
// m_uTotalParticles quads, including those not drawn.
void GXParticleSystemQuad::postStep()
{
    if (!m_pQuads || !m_pBuffersVBO[0])
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(gxV3F_C4B_T2F_Quad) * m_uTotalParticles, m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GXParticleSystemQuad::draw()
{
    if (m_pBatchNode || !m_pBuffersVBO[0])
        return;
    if (GXGLProgram* program = getShaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    gxGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    gxGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this binding has
    // to come first; the pointers passed below are then byte offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    const GLsizei stride = sizeof(gxV3F_C4B_T2F);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, vertices)));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(gxV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    if (m_uParticleIdx != 0)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uParticleIdx * 6), GL_UNSIGNED_SHORT, nullptr);
    // Left bound, these buffers would make later code that passes plain memory pointers have them
    // read as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

void GXParticleSystemQuad::setTotalParticles(unsigned int total)
{
    // Within the memory already held only the count changes, and nothing is reallocated.
    if (total <= m_uAllocatedParticles) {
        m_uTotalParticles = total;
        resetSystem();
        return;
    }
    // A batched system's block in the atlas has a fixed size: it cannot grow there.
    if (m_pBatchNode || total > kMaxTotalParticles)
        return;
    // Each pointer is stored as soon as its realloc succeeds, because the old block is gone by
    // then. If another one fails, the counts stay as they were and every array still holds at
    // least that many entries.
    auto* particles = static_cast<sGXParticle*>(std::realloc(m_pParticles, total * sizeof(sGXParticle)));
    if (particles)
        m_pParticles = particles;
    auto* quads = static_cast<gxV3F_C4B_T2F_Quad*>(std::realloc(m_pQuads, total * sizeof(gxV3F_C4B_T2F_Quad)));
    if (quads)
        m_pQuads = quads;
    auto* indices = static_cast<unsigned short*>(std::realloc(m_pIndices, total * 6 * sizeof(unsigned short)));
    if (indices)
        m_pIndices = indices;
    if (!particles || !quads || !indices)
        return;
    for (unsigned int i = 0; i < total; ++i)
        m_pParticles[i] = sGXParticle{};
    std::memset(m_pQuads, 0, total * sizeof(gxV3F_C4B_T2F_Quad));
    std::memset(m_pIndices, 0, total * 6 * sizeof(unsigned short));
    // Has to be set before the texture coordinates are written, since quadAt refuses slots at or
    // beyond m_uAllocatedParticles.
    m_uAllocatedParticles = m_uTotalParticles = total;
    m_uParticleCount = 0;
    initIndices();
    setupVBO();
    if (m_pTexture)
        initTexCoordsWithRect(GXRect(0, 0, m_pTexture->getContentSize().width, m_pTexture->getContentSize().height));
    resetSystem();
}

void GXParticleSystemQuad::setBatchNode(GXParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode)
        return;
    GXParticleBatchNode* old = m_pBatchNode;
    GXParticleSystem::setBatchNode(batchNode);
    if (!batchNode) {
        allocMemory();
        initIndices();
        // Runs after the base class has dropped the batch, so quadAt reaches the new arrays, and
        // before setupVBO, so the first upload carries the coordinates. old is not null here: two
        // null nodes would have returned above.
        setTexture(old->getTexture());
        setupVBO();
    } else if (!old) {
        GXTextureAtlas* atlas = batchNode->getTextureAtlas();
        // The system's place in the atlas, m_uAtlasIndex, must be assigned before joining. The
        // quads are copied there only if the whole block fits, and then its own storage is
        // released.
        if (atlas && m_pQuads && m_uAtlasIndex + m_uTotalParticles <= atlas->getCapacity())
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, m_uTotalParticles * sizeof(gxV3F_C4B_T2F_Quad));
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        deleteBuffers();
    }
}

std::string GXParticleSystemQuad::getExtraDescription() const
{
    return "Total Particles = " + std::to_string(m_uTotalParticles);
}

} // namespace gx
