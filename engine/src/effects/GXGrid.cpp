/*
 * Renders a node into an off-screen texture and then draws that texture through a mesh whose
 * points can be moved. Initialisation sizes the texture, attaches it to a framebuffer object and
 * ends with calculateVertexPoints, which builds the mesh. Per frame, beforeDraw redirects drawing
 * into the texture, and afterDraw restores the earlier state and calls blit. GXGrid3D shares
 * points between neighbouring cells, while GXTiledGrid3D gives each tile its own four corners.
 * Both keep current and original positions, so a deformation can be computed from the undeformed
 * shape, and reuse() turns the current shape into the new original.
 */
#include "gx/GXGrid.h"

#include "gx/GXCamera.h"
#include "gx/GXDamage.h"
#include "gx/GXGLProgram.h"
#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"
#include "gx/kazmath.h"

#include <GL/glew.h>

#include <new>

namespace gx {

namespace {
// The mesh indices are 16-bit, so they can address points 0 to 65535, which is 65536 in all.
constexpr std::size_t kMaxIndexedVertices = 65536;

// Shared end of the create functions. The grid arrives holding its creator's reference: success
// hands that reference to the autorelease pool, failure gives it up, so callers get either an
// autoreleased grid or null.
template <class T>
T* finishCreate(T* grid, bool ok)
{
    if (ok)
        return static_cast<T*>(grid->autorelease());
    grid->release();
    return nullptr;
}

GXSize windowSizeInPixels()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSizeInPixels() : GXSize();
}
} // namespace

// --- grabber ---

GXGrabber::GXGrabber() { glGenFramebuffers(1, &m_fbo); }

GXGrabber::~GXGrabber()
{
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
}

// Attaches the texture as the colour target of m_fbo. The framebuffer object remembers the
// attachment, so beforeRender only has to bind it. The previous binding is put back, which lets a
// grid be created while something else is being drawn.
void GXGrabber::grab(GXTexture2D* texture)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
}

// Saves the current framebuffer and clear colour in members, so each call must be paired with
// afterRender. A second call before that would overwrite the saved values with the grabber's own.
void GXGrabber::beforeRender(GXTexture2D*)
{
    GXDamage::taint();
    GXDamage::beginOffscreen();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    // Clearing to transparent keeps the parts the node does not cover see-through when the mesh is
    // drawn.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GXGrabber::afterRender(GXTexture2D*)
{
    GXDamage::endOffscreen();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

// --- grid base ---

GXGridBase::~GXGridBase()
{
    if (m_pTexture)
        m_pTexture->release();
    if (m_pGrabber)
        m_pGrabber->release();
}

GXGridBase* GXGridBase::create(const GXSize& gridSize)
{
    auto* grid = new GXGridBase();
    return finishCreate(grid, grid->initWithSize(gridSize));
}

GXGridBase* GXGridBase::create(const GXSize& gridSize, GXTexture2D* texture, bool flipped)
{
    auto* grid = new GXGridBase();
    return finishCreate(grid, grid->initWithSize(gridSize, texture, flipped));
}

// Creates a blank texture with the window size rounded up to powers of two and passes it to the
// other overload. A 960 by 640 window gives a 1024 by 1024 texture and a 4194304-byte buffer, with
// the window size kept as the content size.
bool GXGridBase::initWithSize(const GXSize& gridSize)
{
    GXSize win = windowSizeInPixels();
    unsigned int w = gxNextPowerOfTwo(static_cast<unsigned int>(win.width));
    unsigned int h = gxNextPowerOfTwo(static_cast<unsigned int>(win.height));
    if (w == 0 || h == 0)
        return false;
    std::vector<unsigned char> zeros;
    try {
        // The cast comes first so that the product is computed in std::size_t rather than unsigned
        // int. A failed allocation becomes a false result instead of an exception leaving create.
        zeros.assign(static_cast<std::size_t>(w) * h * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto* texture = new GXTexture2D();
    texture->initWithData(zeros.data(), kGXTexture2DPixelFormat_RGBA8888, w, h, win);
    bool ok = initWithSize(gridSize, texture, false);
    // Drops only the creator's reference; the grid has retained its own if it accepted the
    // texture.
    texture->release();
    return ok;
}

// Stores the texture and derives everything else from it. The negated comparisons also reject NaN
// sizes, which a plain "less than 1" test would let through.
bool GXGridBase::initWithSize(const GXSize& gridSize, GXTexture2D* texture, bool flipped)
{
    // A grid without cells would divide the texture by zero and draw nothing.
    if (!texture || !(gridSize.width >= 1) || !(gridSize.height >= 1))
        return false;
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;
    // Retaining before releasing keeps the texture alive when the same one is passed again.
    texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    m_bIsTextureFlipped = flipped;
    GXSize content = texture->getContentSize();
    // Size of one cell in content units: 960 by 640 content on a 12 by 8 grid gives steps of 80 by
    // 80.
    m_obStep = GXPoint(content.width / gridSize.width, content.height / gridSize.height);
    m_pGrabber = new GXGrabber();
    if (!m_pGrabber->isValid())
        return false;
    m_pGrabber->grab(m_pTexture);
    m_pShaderProgram = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTexture);
    // Comes last because the mesh is computed from the grid size, step, texture and flip flag set
    // above.
    calculateVertexPoints();
    return true;
}

// Maps a mesh position to a texture coordinate. It divides by the full texture size, since the
// content may fill only part of it: vx 960 in a texture 1024 wide gives 0.9375. When flipped, y is
// mirrored within the content height, so vy 0 with 640 of 1024 in use gives 0.625.
gxTex2F GXGridBase::texCoordFor(float vx, float vy) const
{
    float w = static_cast<float>(m_pTexture->getPixelsWide());
    float h = static_cast<float>(m_pTexture->getPixelsHigh());
    float contentHeight = m_pTexture->getContentSizeInPixels().height;
    return gxTex2F{vx / w, (m_bIsTextureFlipped ? contentHeight - vy : vy) / h};
}

// Switching off passes the director the projection it already has. The value does not change; the
// call is there to have it applied again after set2DProjection replaced the matrices.
void GXGridBase::setActive(bool active)
{
    GXNode::noteVisualChange();
    m_bActive = active;
    if (!active && GXDirector::hasSharedInstance()) {
        GXDirector* director = GXDirector::sharedDirector();
        director->setProjection(director->getProjection());
    }
}

// The flip flag is baked into the texture coordinates, so the mesh must be rebuilt. In the mesh
// classes this also resets the vertices and discards any deformation.
void GXGridBase::setTextureFlipped(bool flipped)
{
    if (m_bIsTextureFlipped == flipped)
        return;
    m_bIsTextureFlipped = flipped;
    calculateVertexPoints();
}

// Sets up an orthographic view with one unit per window pixel and the origin in a corner. It
// leaves the model-view matrix selected and set to identity, so earlier transforms do not carry
// over into the capture.
void GXGridBase::set2DProjection()
{
    GXSize size = windowSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    gxSetProjectionMatrixDirty();
}

// The projection has to be read before set2DProjection, because afterDraw hands this value back to
// the director.
void GXGridBase::beforeDraw()
{
    m_directorProjection = GXDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

// Leaves the off-screen target first; otherwise the mesh would be drawn into the texture it
// samples from.
void GXGridBase::afterDraw(GXNode* target)
{
    m_pGrabber->afterRender(m_pTexture);
    GXDirector::sharedDirector()->setProjection(m_directorProjection);
    if (target->getCamera()->isDirty()) {
        // Shifting to the anchor point and back makes the camera transform act around the anchor
        // instead of the origin.
        const GXPoint& offset = target->getAnchorPointInPoints();
        kmGLTranslatef(offset.x, offset.y, 0);
        target->getCamera()->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    // The blit methods do not bind a texture themselves and rely on this binding.
    gxGLBindTexture2D(m_pTexture->getName());
    blit();
}

// --- connected mesh ---

GXGrid3D* GXGrid3D::create(const GXSize& gridSize)
{
    auto* grid = new GXGrid3D();
    return finishCreate(grid, grid->initWithSize(gridSize));
}

GXGrid3D* GXGrid3D::create(const GXSize& gridSize, GXTexture2D* texture, bool flipped)
{
    auto* grid = new GXGrid3D();
    return finishCreate(grid, grid->initWithSize(gridSize, texture, flipped));
}

// Builds a mesh whose points are stored column by column, with point (x, y) at x * (rows + 1) + y.
// A 2 by 2 grid has 9 points and 24 indices; its cell (1, 0) uses points a=3, b=6, c=7 and d=4,
// giving triangles 3,6,4 and 6,7,4.
void GXGrid3D::calculateVertexPoints()
{
    const unsigned int cols = columns(), rowCount = rows();
    const std::size_t points = static_cast<std::size_t>(cols + 1) * (rowCount + 1);
    m_texCoordinates.assign(points, gxTex2F{0, 0});
    m_vertices.assign(points * 3, 0.0f);
    // A 255 by 255 grid has exactly 65536 points and still fits. One more column leaves the index
    // list empty, so blit draws zero elements.
    m_indices.assign(points <= kMaxIndexedVertices ? static_cast<std::size_t>(cols) * rowCount * 6 : 0, 0);
    if (points > kMaxIndexedVertices)
        return; // larger meshes do not fit 16-bit indices: nothing is drawn
    for (unsigned int x = 0; x < cols; ++x) {
        for (unsigned int y = 0; y < rowCount; ++y) {
            const float x1 = x * m_obStep.x, x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y, y2 = y1 + m_obStep.y;
            const std::uint16_t a = static_cast<std::uint16_t>(x * (rowCount + 1) + y);
            const std::uint16_t b = static_cast<std::uint16_t>((x + 1) * (rowCount + 1) + y);
            const std::uint16_t c = static_cast<std::uint16_t>((x + 1) * (rowCount + 1) + (y + 1));
            const std::uint16_t d = static_cast<std::uint16_t>(x * (rowCount + 1) + (y + 1));
            const std::uint16_t tri[6] = {a, b, d, b, c, d};
            // Indices are placed row by row, unlike the points. This affects only the order in
            // which cells are drawn.
            std::copy(tri, tri + 6, m_indices.begin() + (static_cast<std::size_t>(y) * cols + x) * 6);
            const std::uint16_t idx[4] = {a, b, c, d};
            const float vx[4] = {x1, x2, x2, x1}, vy[4] = {y1, y1, y2, y2};
            // Inner points belong to four cells and are written once by each, with the same grid
            // position.
            for (int k = 0; k < 4; ++k) {
                m_vertices[idx[k] * 3] = vx[k];
                m_vertices[idx[k] * 3 + 1] = vy[k];
                m_vertices[idx[k] * 3 + 2] = 0;
                m_texCoordinates[idx[k]] = texCoordFor(vx[k], vy[k]);
            }
        }
    }
    m_originalVertices = m_vertices;
}

// Returns the offset of the point's first float, not its point number: on a 2 by 2 grid, (1, 2)
// gives (1 * 3 + 2) * 3 = 15. Callers check only the final offset, so y must not exceed the grid
// height; (0, 3) would land on point (1, 0).
std::size_t GXGrid3D::pointIndex(const GXPoint& pos) const
{
    return static_cast<std::size_t>(pos.x * (m_sGridSize.height + 1) + pos.y) * 3;
}

// Reads the current, possibly deformed position. A position past the end of the mesh reads as the
// origin.
_gxVertex3F GXGrid3D::vertex(const GXPoint& pos) const
{
    std::size_t i = pointIndex(pos);
    if (i + 2 >= m_vertices.size())
        return _gxVertex3F{0, 0, 0};
    return _gxVertex3F{m_vertices[i], m_vertices[i + 1], m_vertices[i + 2]};
}

_gxVertex3F GXGrid3D::originalVertex(const GXPoint& pos) const
{
    std::size_t i = pointIndex(pos);
    if (i + 2 >= m_originalVertices.size())
        return _gxVertex3F{0, 0, 0};
    return _gxVertex3F{m_originalVertices[i], m_originalVertices[i + 1], m_originalVertices[i + 2]};
}

// Changes only the current position, leaving originalVertex as the reference for later steps.
// Positions past the end are ignored.
void GXGrid3D::setVertex(const GXPoint& pos, const _gxVertex3F& v)
{
    GXNode::noteVisualChange();
    std::size_t i = pointIndex(pos);
    if (i + 2 >= m_vertices.size())
        return;
    m_vertices[i] = v.x;
    m_vertices[i + 1] = v.y;
    m_vertices[i + 2] = v.z;
}

// Uses up one reuse credit and makes the deformed shape the starting shape for the next action.
void GXGrid3D::reuse()
{
    if (m_nReuseGrid <= 0)
        return;
    m_originalVertices = m_vertices;
    --m_nReuseGrid;
}

void GXGrid3D::blit()
{
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // With buffer 0 bound, the pointers below are read as client memory addresses rather than as
    // offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_texCoordinates.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, m_indices.data());
    ++g_uNumberOfDraws;
}

// --- tiles ---

GXTiledGrid3D* GXTiledGrid3D::create(const GXSize& gridSize)
{
    auto* grid = new GXTiledGrid3D();
    return finishCreate(grid, grid->initWithSize(gridSize));
}

GXTiledGrid3D* GXTiledGrid3D::create(const GXSize& gridSize, GXTexture2D* texture, bool flipped)
{
    auto* grid = new GXTiledGrid3D();
    return finishCreate(grid, grid->initWithSize(gridSize, texture, flipped));
}

// Gives each tile four points of its own, so a tile can move without pulling its neighbours along.
// A 2 by 2 grid therefore has 16 points, against 9 in the connected mesh. At most 16384 tiles fit
// the 16-bit indices; beyond that the tiles are still filled in, but the index list stays empty.
void GXTiledGrid3D::calculateVertexPoints()
{
    const unsigned int cols = columns(), rowCount = rows();
    const std::size_t tiles = static_cast<std::size_t>(cols) * rowCount;
    const bool fits = tiles * 4 <= kMaxIndexedVertices;
    m_vertices.assign(tiles, _gxQuad3{});
    m_texCoordinates.assign(tiles * 4, gxTex2F{0, 0});
    m_indices.assign(fits ? tiles * 6 : 0, 0);
    for (unsigned int x = 0; x < cols; ++x) {
        for (unsigned int y = 0; y < rowCount; ++y) {
            const float x1 = x * m_obStep.x, x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y, y2 = y1 + m_obStep.y;
            const std::size_t t = static_cast<std::size_t>(x) * rowCount + y;
            // The texture coordinates below must follow this same corner order.
            m_vertices[t] = _gxQuad3{{x1, y1, 0}, {x2, y1, 0}, {x1, y2, 0}, {x2, y2, 0}};
            m_texCoordinates[t * 4] = texCoordFor(x1, y1);
            m_texCoordinates[t * 4 + 1] = texCoordFor(x2, y1);
            m_texCoordinates[t * 4 + 2] = texCoordFor(x1, y2);
            m_texCoordinates[t * 4 + 3] = texCoordFor(x2, y2);
        }
    }
    for (std::size_t i = 0; fits && i < tiles; ++i) {
        const std::uint16_t b = static_cast<std::uint16_t>(i * 4);
        // The two triangles share the diagonal between the second and third corners. Tile 1 starts
        // at b=4 and gives 4,5,6 and 5,6,7.
        const std::uint16_t tri[6] = {b,
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 3)};
        std::copy(tri, tri + 6, m_indices.begin() + i * 6);
    }
    m_originalVertices = m_vertices;
}

// Tiles are numbered column by column: with a grid height of 2, tile (1, 1) is number 3.
std::size_t GXTiledGrid3D::tileIndex(const GXPoint& pos) const
{
    return static_cast<std::size_t>(pos.x * m_sGridSize.height + pos.y);
}

_gxQuad3 GXTiledGrid3D::tile(const GXPoint& pos) const
{
    std::size_t i = tileIndex(pos);
    return i < m_vertices.size() ? m_vertices[i] : _gxQuad3{};
}

_gxQuad3 GXTiledGrid3D::originalTile(const GXPoint& pos) const
{
    std::size_t i = tileIndex(pos);
    return i < m_originalVertices.size() ? m_originalVertices[i] : _gxQuad3{};
}

void GXTiledGrid3D::setTile(const GXPoint& pos, const _gxQuad3& coords)
{
    GXNode::noteVisualChange();
    std::size_t i = tileIndex(pos);
    if (i < m_vertices.size())
        m_vertices[i] = coords;
}

// Like the connected mesh, spends one credit to keep the current tiles as the new originals.
void GXTiledGrid3D::reuse()
{
    if (m_nReuseGrid <= 0)
        return;
    m_originalVertices = m_vertices;
    --m_nReuseGrid;
}

void GXTiledGrid3D::blit()
{
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position | kGXVertexAttribFlag_TexCoords);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Passing the tile array as tightly packed floats requires _gxQuad3 to hold just its four
    // corners, three floats each.
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_texCoordinates.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, m_indices.data());
    ++g_uNumberOfDraws;
}

} // namespace gx
