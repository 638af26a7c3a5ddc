#pragma once
// Grids: while a grid is active on a node, the node and its children are drawn
// into an off-screen texture (through a frame buffer, the grabber) and the
// texture is drawn back as a mesh whose vertices grid effects move. GXGrid3D is
// one connected mesh of (columns + 1) x (rows + 1) points, GXTiledGrid3D a mesh
// of separate four-vertex tiles. Mesh sizes must fit 16-bit indices; a grid
// that cannot make its texture or frame buffer fails to initialise (create
// gives null).

#include "gx/GXDirector.h"
#include "gx/GXGeometry.h"
#include "gx/GXObject.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"

#include <cstdint>
#include <vector>

namespace gx {

class GXGLProgram;
class GXNode;
class GXTexture2D;

using _gxVertex3F = gxVertex3F;
// A tile's corners: bottom-left, bottom-right, top-left, top-right.
struct _gxQuad3 {
    gxVertex3F bl, br, tl, tr;
};

// Renders into a texture through its own frame buffer object.
class GXGrabber : public GXObject {
public:
    GXGrabber();
    ~GXGrabber() override;
    bool isValid() const { return m_fbo != 0; }
    void grab(GXTexture2D* texture);
    void beforeRender(GXTexture2D* texture);
    void afterRender(GXTexture2D* texture);

private:
    unsigned int m_fbo = 0;
    int m_oldFBO = 0;
    float m_oldClearColor[4] = {0, 0, 0, 0};
};

class GXGridBase : public GXObject {
public:
    ~GXGridBase() override;
    static GXGridBase* create(const GXSize& gridSize);
    static GXGridBase* create(const GXSize& gridSize, GXTexture2D* texture, bool flipped);
    bool initWithSize(const GXSize& gridSize);
    bool initWithSize(const GXSize& gridSize, GXTexture2D* texture, bool flipped);

    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    void beforeDraw();
    void afterDraw(GXNode* target);
    void set2DProjection();

    bool isActive() const { return m_bActive; }
    void setActive(bool active);
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    void setTextureFlipped(bool flipped);
    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int count) { m_nReuseGrid = count; }
    const GXSize& getGridSize() const { return m_sGridSize; }
    void setGridSize(const GXSize& size) { m_sGridSize = size; }
    const GXPoint& getStep() const { return m_obStep; }
    void setStep(const GXPoint& step) { m_obStep = step; }
    GXTexture2D* getTexture() const { return m_pTexture; }

protected:
    // Mesh extent in whole columns and rows.
    unsigned int columns() const { return static_cast<unsigned int>(m_sGridSize.width); }
    unsigned int rows() const { return static_cast<unsigned int>(m_sGridSize.height); }
    // Texture coordinates of a vertex, upside down when the texture is flipped.
    gxTex2F texCoordFor(float vx, float vy) const;

    bool m_bActive = false;
    int m_nReuseGrid = 0;
    GXSize m_sGridSize;
    GXTexture2D* m_pTexture = nullptr;
    GXPoint m_obStep;
    GXGrabber* m_pGrabber = nullptr;
    bool m_bIsTextureFlipped = false;
    GXGLProgram* m_pShaderProgram = nullptr;
    gxDirectorProjection m_directorProjection = kGXDirectorProjection2D;
};

class GXGrid3D : public GXGridBase {
public:
    static GXGrid3D* create(const GXSize& gridSize);
    static GXGrid3D* create(const GXSize& gridSize, GXTexture2D* texture, bool flipped);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    _gxVertex3F vertex(const GXPoint& pos) const;
    _gxVertex3F originalVertex(const GXPoint& pos) const;
    void setVertex(const GXPoint& pos, const _gxVertex3F& vertex);
    // Whole mesh, for drawing checks.
    const std::vector<float>& vertices() const { return m_vertices; }
    const std::vector<gxTex2F>& texCoordinates() const { return m_texCoordinates; }

private:
    std::size_t pointIndex(const GXPoint& pos) const;

    std::vector<gxTex2F> m_texCoordinates;
    std::vector<float> m_vertices;
    std::vector<float> m_originalVertices;
    std::vector<std::uint16_t> m_indices;
};

class GXTiledGrid3D : public GXGridBase {
public:
    static GXTiledGrid3D* create(const GXSize& gridSize);
    static GXTiledGrid3D* create(const GXSize& gridSize, GXTexture2D* texture, bool flipped);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    _gxQuad3 tile(const GXPoint& pos) const;
    _gxQuad3 originalTile(const GXPoint& pos) const;
    void setTile(const GXPoint& pos, const _gxQuad3& coords);

private:
    std::size_t tileIndex(const GXPoint& pos) const;

    std::vector<gxTex2F> m_texCoordinates;
    std::vector<_gxQuad3> m_vertices;
    std::vector<_gxQuad3> m_originalVertices;
    std::vector<std::uint16_t> m_indices;
};

} // namespace gx
