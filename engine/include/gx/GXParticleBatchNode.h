#pragma once
// Draws several quad particle systems that share one texture with a single
// call: each child writes its quads into one contiguous block of the batch's
// texture atlas (children in ascending z, a child's block starting after the
// blocks of the children before it). Only particle systems are accepted as
// children; the children are never visited, only their quads are drawn.

#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"

namespace gx {

class GXParticleSystem;
class GXTextureAtlas;

class GXParticleBatchNode : public GXNode, public GXTextureProtocol {
public:
    GXParticleBatchNode() = default;
    ~GXParticleBatchNode() override;

    static GXParticleBatchNode* create(const char* imageFile, unsigned int capacity);
    static GXParticleBatchNode* createWithTexture(GXTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* imageFile, unsigned int capacity);
    bool initWithTexture(GXTexture2D* texture, unsigned int capacity);

    using GXNode::addChild;
    void addChild(GXNode* child, int zOrder, int tag) override;
    void insertChild(GXParticleSystem* system, unsigned int index);
    void removeChild(GXNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(GXNode* child, int zOrder) override;
    void disableParticle(unsigned int particleIndex);
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    void visit() override;
    std::string getType() const override { return "GXParticleBatchNode"; }

    GXTexture2D* getTexture() override;
    void setTexture(GXTexture2D* texture) override;
    gxBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(gxBlendFunc blendFunc) override
    {
        m_tBlendFunc = blendFunc;
        noteContentChanged();
    }
    virtual GXTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    virtual void setTextureAtlas(GXTextureAtlas* atlas) { m_pTextureAtlas = atlas; }

private:
    void updateAllAtlasIndexes();
    void increaseAtlasCapacityTo(unsigned int quantity);
    unsigned int searchNewPositionInChildrenForZ(int z);
    void getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex, GXNode* child, int z);

    GXTextureAtlas* m_pTextureAtlas = nullptr;
    gxBlendFunc m_tBlendFunc{1, 0x0303};
};

} // namespace gx
