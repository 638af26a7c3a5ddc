#pragma once
// The particle system that draws: one textured, coloured, possibly rotated
// quad per particle, kept in a GL vertex buffer and drawn with one indexed
// call; inside a GXParticleBatchNode it writes its quads into the batch's
// atlas instead. Quad writes stay inside the system's own storage or the
// batch atlas's capacity.

#include "gx/GXParticleSystem.h"
#include "gx/GXTextureAtlas.h"

namespace gx {

class GXSpriteFrame;

class GXParticleSystemQuad : public GXParticleSystem {
public:
    GXParticleSystemQuad() = default;
    ~GXParticleSystemQuad() override;

    static GXParticleSystemQuad* create();
    static GXParticleSystemQuad* create(const char* plistFile);
    static GXParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);

    bool initWithTotalParticles(unsigned int numberOfParticles) override;
    void initTexCoordsWithRect(const GXRect& rect);
    void setTextureWithRect(GXTexture2D* texture, const GXRect& rect);
    void setTexture(GXTexture2D* texture) override;
    void setDisplayFrame(GXSpriteFrame* frame);
    void initIndices();
    void listenBackToForeground(GXObject* object);
    void updateQuadWithParticle(sGXParticle* particle, const GXPoint& newPosition) override;
    void postStep() override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    // Grows the pool outside a batch, up to kMaxTotalParticles; a larger total is ignored.
    void setTotalParticles(unsigned int total) override;
    void setBatchNode(GXParticleBatchNode* batchNode) override;
    std::string getType() const override { return "GXParticleSystemQuad"; }
    std::string getExtraDescription() const override;

    const gxV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }

private:
    bool allocMemory();
    void setupVBO();
    void deleteBuffers();
    gxV3F_C4B_T2F_Quad* quadAt(unsigned int index);

    gxV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    unsigned short* m_pIndices = nullptr;
    unsigned int m_pBuffersVBO[2] = {0, 0};
};

} // namespace gx
