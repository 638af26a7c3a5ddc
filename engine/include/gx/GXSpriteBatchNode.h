#pragma once
// Draws all descendant sprites of one texture through one texture atlas in
// one call, keeping their quads in drawing order.

#include "gx/GXDamage.h"
#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"

namespace gx {

class GXArray;
class GXGLProgram;
class GXSprite;
class GXTextureAtlas;

constexpr unsigned int kDefaultSpriteBatchCapacity = 29;

class GXSpriteBatchNode : public GXNode, public GXTextureProtocol {
public:
    GXSpriteBatchNode() = default;
    ~GXSpriteBatchNode() override;

    static GXSpriteBatchNode* create(const char* file, unsigned int capacity = kDefaultSpriteBatchCapacity);
    static GXSpriteBatchNode* createWithTexture(GXTexture2D* texture,
                                                unsigned int capacity = kDefaultSpriteBatchCapacity);
    bool init() override;
    bool initWithFile(const char* file, unsigned int capacity);
    bool initWithTexture(GXTexture2D* texture, unsigned int capacity);

    void addChild(GXNode* child, int zOrder, int tag) override;
    void addChild(GXNode* child, int zOrder) override;
    void addChild(GXNode* child) override;
    void reorderChild(GXNode* child, int zOrder) override;
    void removeChild(GXNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void visit() override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    // Covers when one of its sprites' quads does.
    bool ownDrawingCovers(const GXRect& pixels) const override;
    std::string getType() const override { return "GXSpriteBatchNode"; }

    GXTexture2D* getTexture() override;
    void setTexture(GXTexture2D* texture) override;
    gxBlendFunc getBlendFunc() override { return m_blendFunc; }
    void setBlendFunc(gxBlendFunc blendFunc) override
    {
        m_blendFunc = blendFunc;
        noteContentChanged();
    }

    GXTextureAtlas* getTextureAtlas() const { return m_pobTextureAtlas; }
    void setTextureAtlas(GXTextureAtlas* atlas);
    GXArray* getDescendants() const { return m_pobDescendants; }

    void appendChild(GXSprite* sprite);
    void insertChild(GXSprite* sprite, unsigned int index);
    void removeChildAtIndex(unsigned int index, bool cleanup);
    void removeSpriteFromAtlas(GXSprite* sprite);
    void increaseAtlasCapacity();
    unsigned int rebuildIndexInOrder(GXSprite* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(GXSprite* sprite);
    unsigned int lowestAtlasIndexInChild(GXSprite* sprite);
    unsigned int atlasIndexForChild(GXSprite* sprite, int z);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }
    // For tile-map layers.
    void insertQuadFromSprite(GXSprite* sprite, unsigned int index);
    void updateQuadFromSprite(GXSprite* sprite, unsigned int index);
    GXSpriteBatchNode* addSpriteWithoutQuad(GXSprite* child, unsigned int z, int tag);

    GXGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    // Where one of the batch's sprites was last drawn on the window
    // (GXDamage); false when the batch moved or was not drawn since.
    bool drawnBoxOf(const GXSprite* sprite, GXRect& pixels) const;
    // The quads of all its sprites, drawn by the batch itself.
    bool addDrawnBox(GXRect& pixels) const override;

private:
    // After a drawn frame: the box of the visible quads, as the batch's drawn box.
    void noteDrawnQuads();
    void swap(int oldIndex, int newIndex);
    void updateAtlasIndex(GXSprite* sprite, int* curIndex);
    void updateBlendFunc();

    GXTextureAtlas* m_pobTextureAtlas = nullptr;
    gxBlendFunc m_blendFunc{1, 0x0303};
    GXArray* m_pobDescendants = nullptr;
    GXGLProgram* m_pShaderProgram = nullptr;
    GXDamage::Placement m_drawnPlacement;
};

} // namespace gx
