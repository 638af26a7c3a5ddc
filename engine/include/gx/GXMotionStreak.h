#pragma once
// A fading ribbon behind a moving point. Setting the streak's position does
// not move the node: it records the ribbon's new head. Each update the points
// age and fade, dead points drop off, and the head is appended when it has
// moved far enough; the arrays are made once, for fade x 60 + 2 points, and a
// full ribbon appends nothing until old points fade. The ribbon is a triangle
// strip two vertices wide, computed by gxVertexLineToPolygon.

#include "gx/GXProgressTimer.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXTexture2D.h"

#include <vector>

namespace gx {

// Writes the two side vertices of points offset .. offset + count - 1 of the path
// (vertices needs two entries per point) and repairs crossing sides.
void gxVertexLineToPolygon(const GXPoint* points, float stroke, _gxVertex2F* vertices, unsigned int offset,
                           unsigned int count);

class GXMotionStreak : public GXNodeRGBA, public GXTextureProtocol {
public:
    ~GXMotionStreak() override;
    static GXMotionStreak* create(float fade, float minSeg, float stroke, const gxColor3B& color,
                                  const char* imagePath);
    static GXMotionStreak* create(float fade, float minSeg, float stroke, const gxColor3B& color, GXTexture2D* texture);
    bool initWithFade(float fade, float minSeg, float stroke, const gxColor3B& color, const char* imagePath);
    bool initWithFade(float fade, float minSeg, float stroke, const gxColor3B& color, GXTexture2D* texture);

    void tintWithColor(const gxColor3B& colors);
    void reset();
    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool fast) { m_bFastMode = fast; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { m_bStartingPositionInitialized = initialized; }

    void setPositionAttributes(const PositionAttributes& attributes) override;
    void update(float dt) override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }

    GXTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(GXTexture2D* texture) override;
    void setBlendFunc(gxBlendFunc blendFunc) override
    {
        m_tBlendFunc = blendFunc;
        noteContentChanged();
    }
    gxBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    unsigned char getOpacity() override { return 0; }
    void setOpacity(unsigned char) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }
    std::string getType() const override { return "GXMotionStreak"; }

    // Live points, oldest first, and their ribbon (two vertices and eight colour bytes each).
    unsigned int getPointCount() const { return m_uNuPoints; }
    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    float getMinSegment() const { return m_fMinSeg; }
    const GXPoint& getHeadPosition() const { return m_tPositionR; }
    const std::vector<GXPoint>& pointPositions() const { return m_pPointVertexes; }
    const std::vector<_gxVertex2F>& vertices() const { return m_pVertices; }
    const std::vector<unsigned char>& colors() const { return m_pColorPointer; }

private:
    bool m_bFastMode = false;
    bool m_bStartingPositionInitialized = false;
    GXTexture2D* m_pTexture = nullptr;
    gxBlendFunc m_tBlendFunc{0x0302, 0x0303};
    GXPoint m_tPositionR;
    float m_fStroke = 0;
    float m_fFadeDelta = 0;
    float m_fMinSeg = 0;
    unsigned int m_uMaxPoints = 0;
    unsigned int m_uNuPoints = 0;
    unsigned int m_uPreviousNuPoints = 0;
    std::vector<GXPoint> m_pPointVertexes;
    std::vector<float> m_pPointState;
    std::vector<_gxVertex2F> m_pVertices;
    std::vector<unsigned char> m_pColorPointer;
    std::vector<gxTex2F> m_pTexCoords;
};

} // namespace gx
