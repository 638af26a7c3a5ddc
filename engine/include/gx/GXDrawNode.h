#pragma once
// A node that accumulates vector shapes (dots, thick segments, filled
// polygons with outlines, hairlines) into one vertex buffer and draws them
// every frame, one GL draw call per run of equal primitive mode. The buffer
// grows geometrically and never shrinks; clear keeps it. Shapes are
// antialiased by the "ShaderPositionLengthTextureColor" program, whose
// texture coordinate is the vertex's offset from the shape's edge.

#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTypes.h"

#include <utility>
#include <vector>

namespace gx {

class GXDrawNode : public GXNode {
public:
    // A run of consecutive vertices drawn with one GL primitive mode.
    using PrimitiveRun = std::pair<unsigned int, int>;

    ~GXDrawNode() override;
    static GXDrawNode* create();
    bool init() override;

    void drawDot(const GXPoint& pos, float radius, const gxColor4F& color);
    void drawSegment(const GXPoint& from, const GXPoint& to, float radius, const gxColor4F& color);
    // Vertices clockwise, so that the normals point outwards; fewer than 2 append nothing.
    void drawPolygon(const GXPoint* verts, unsigned int count, const gxColor4F& fillColor, float borderWidth,
                     const gxColor4F& borderColor);
    void drawLine(const GXPoint& from, const GXPoint& to, const gxColor4F& color);
    void clear();

    gxBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const gxBlendFunc& blendFunc)
    {
        m_sBlendFunc = blendFunc;
        noteContentChanged();
    }
    // Recreates the GL buffer after the context was lost.
    void listenBackToForeground(GXObject* object);
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    // The box of its shapes' vertices.
    bool drawnRect(GXRect& local) const override;
    std::string getType() const override { return "GXDrawNode"; }

    int getBufferCapacity() const { return m_nBufferCapacity; }
    int getBufferCount() const { return m_nBufferCount; }
    const gxV2F_C4B_T2F* getBuffer() const { return m_pBuffer; }
    const std::vector<PrimitiveRun>& getPrimitives() const { return m_primitives; }

private:
    void ensureCapacity(int count);
    gxV2F_C4B_T2F* append(unsigned int mode, int count);
    void describeAttributes();
    void render();

    unsigned int m_uVbo = 0;
    int m_nBufferCapacity = 0;
    int m_nBufferCount = 0;
    gxV2F_C4B_T2F* m_pBuffer = nullptr;
    gxBlendFunc m_sBlendFunc{1, 0x0303};
    bool m_bDirty = false;
    std::vector<PrimitiveRun> m_primitives;
};

} // namespace gx
