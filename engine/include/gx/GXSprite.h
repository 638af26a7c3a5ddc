/*
 * Turns a texture rectangle, flips, trimming offset and colour into one quad of positions, colours
 * and texture coordinates. Without a batch node the sprite draws that quad with its own shader
 * program and blend function. Inside a batch the quad has a slot in the shared atlas, so changes
 * to the transform, the colour or the children must also reach that slot; the dirty flags record
 * what is still pending. Many node setters are overridden for this reason.
 */
#pragma once
// The node that shows a rectangle of a texture as one coloured quad, drawn by
// itself or kept in a sprite batch node's texture atlas.

#include "gx/GXRGBAProtocol.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"

#include <string>

namespace gx {

class GXGLProgram;
class GXSpriteBatchNode;
class GXSpriteFrame;

// The largest unsigned value, used because 0 is a valid slot, the first in the atlas.
constexpr unsigned int kGXSpriteIndexNotInitialized = 0xFFFFFFFFu;
constexpr const char* kGXWhiteImageKey = "gx_2x2_white_image";

class GXSprite : public GXNodeRGBA, public GXTextureProtocol, public GXSpriteProtocol {
public:
    GXSprite();
    ~GXSprite() override;

    static GXSprite* create();
    static GXSprite* create(const char* file);
    static GXSprite* create(const char* file, const GXRect& rect);
    static GXSprite* createWithTexture(GXTexture2D* texture);
    static GXSprite* createWithTexture(GXTexture2D* texture, const GXRect& rect);
    static GXSprite* createWithSpriteFrame(GXSpriteFrame* frame);
    static GXSprite* createWithSpriteFrameName(const char* name);
    // Goes through c_str(), so a name with an embedded NUL is cut off there.
    static GXSprite* createWithSpriteFrameName(const std::string& name) { return createWithSpriteFrameName(name.c_str()); }
    // A power-of-two copy of a PNG with mipmaps and trilinear filtering.
    static GXSprite* mipMappedSpriteWithName(const std::string& name);

    bool init() override;
    // A subclass that overrides one of these overloads hides the others by name, unless it
    // overrides them too or adds a using declaration.
    virtual bool initWithTexture(GXTexture2D* texture, const GXRect& rect, bool rotated);
    virtual bool initWithTexture(GXTexture2D* texture, const GXRect& rect);
    virtual bool initWithTexture(GXTexture2D* texture);
    virtual bool initWithSpriteFrame(GXSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* name);
    virtual bool initWithFile(const char* file, const GXRect& rect);
    virtual bool initWithFile(const char* file);

    virtual GXSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    GXNode* drawingNode() override;
    bool ownDrawingCovers(const GXRect& pixels) const override;
    // At no opacity through the standard program, its colour scaled by its
    // opacity: a sprite drawn by itself with no children adds nothing.
    bool showsNothing() const override;
    virtual void setBatchNode(GXSpriteBatchNode* batchNode);
    virtual void setTextureRect(const GXRect& rect, bool rotated, const GXSize& untrimmedSize);
    virtual void setTextureRect(const GXRect& rect);
    // Writes the same field that getTextureRect returns and leaves the quad as it is. A subclass
    // can override it to give the quad a size other than that of the texture rectangle.
    virtual void setVertexRect(const GXRect& rect) { m_obRect = rect; }
    virtual bool isFrameDisplayed(GXSpriteFrame* frame);
    virtual GXSpriteFrame* displayFrame();
    // A missing animation or frame index changes nothing.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual bool isDirty() { return m_bDirty; }
    // Sets this sprite's own flag and nothing else; children and m_bRecursiveDirty keep their
    // state.
    virtual void setDirty(bool dirty) { m_bDirty = dirty; }
    virtual void setTextureCoords(const GXRect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // node
    void setVertexZ(float z) override;
    // A batched quad stores positions that are already transformed, so changing the node's values
    // alone would not show. The transform setters are overridden to mark the quad for rebuilding
    // as well.
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setScale(float s) override;
    void setSkewX(float s) override;
    void setSkewY(float s) override;
    void setAnchorPoint(const GXPoint& p) override;
    void onPositionChanged(const GXPoint& old) override;
    void setVisible(bool visible) override;
    void setRotation(float r) override;
    void setRotationX(float r) override;
    void setRotationY(float r) override;
    void ignoreAnchorPointForPosition(bool ignore) override;
    // In a batch the children's quads share the parent's atlas, so adding, removing or reordering
    // a child also concerns the batch node's slots and their order.
    void addChild(GXNode* child, int zOrder, int tag) override;
    void addChild(GXNode* child, int zOrder) override;
    void addChild(GXNode* child) override;
    void removeChild(GXNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(GXNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;
    void updateTransform() override;
    std::string getType() const override { return "GXSprite"; }
    std::string getExtraDescription() const override;

    // colour
    void setColor(const gxColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    // The colour is baked into the quad's vertices, so a change coming down from the parent has to
    // be written there too.
    void updateDisplayedColor(const gxColor3B& parentColor) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    bool isRenderable() override { return m_bRenderable; }
    void setRenderable(bool r) { m_bRenderable = r; }

    // texture
    void setBlendFunc(gxBlendFunc blendFunc) override
    {
        m_sBlendFunc = blendFunc;
        // A new blend function alters the pixels on screen while quad and transform stay the same,
        // so the change has to be reported explicitly.
        noteContentChanged();
    }
    gxBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    GXTexture2D* getTexture() override { return m_pobTexture; }
    void setTexture(GXTexture2D* texture) override;
    void setDisplayFrame(GXSpriteFrame* frame) override;

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return m_bFlipX; }
    bool isFlipY() const { return m_bFlipY; }
    const GXRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    const GXPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    // Returns a copy; editing it does not change the sprite.
    gxV3F_C4B_T2F_Quad getQuad() const { return m_sQuad; }
    unsigned int getAtlasIndex() const { return m_uAtlasIndex; }
    // Records the slot number and moves no quad, so the number and the atlas contents must be kept
    // in step by the caller.
    void setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }
    GXTextureAtlas* getTextureAtlas() const { return m_pobTextureAtlas; }
    // Stored without a retain: the atlas has to outlive its use here.
    void setTextureAtlas(GXTextureAtlas* atlas) { m_pobTextureAtlas = atlas; }
    float densityFactor() const { return m_fDensityFactor; }
    bool isRecursiveDirty() const { return m_bRecursiveDirty; }

    GXGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    void setShaderProgram(GXGLProgram* program);

protected:
    // Offsets a quad of rectSize inside the untrimmed size (a flip mirrors the offset)
    // and, outside a batch, lays its corners out at quadSize.
    void placeQuad(const GXSize& untrimmedSize, const GXSize& rectSize, const GXSize& quadSize);
    void updateColor();
    // After a transform setter: a batched sprite flags itself and its children dirty.
    void setDirtyFromTransform();

    bool m_bRenderable = true;
    GXTextureAtlas* m_pobTextureAtlas = nullptr;
    unsigned int m_uAtlasIndex = kGXSpriteIndexNotInitialized;
    // Null means the sprite draws itself; otherwise its quad lives in the batch's atlas at
    // m_uAtlasIndex.
    GXSpriteBatchNode* m_pobBatchNode = nullptr;
    bool m_bDirty = false;
    bool m_bRecursiveDirty = false;
    bool m_bHasChildren = false;
    // A batch draws its quads in one call and cannot skip a sprite, so hiding has to be expressed
    // in the quad itself.
    bool m_bShouldBeHidden = false;
    // Maps this sprite's space to the batch's. It builds on the parent sprite's matrix, so parents
    // come first: with plain offsets, a child at (10, 5) under a parent at (100, 50) lands at
    // (110, 55).
    GXAffineTransform m_transformToBatch = GXAffineTransformIdentity;
    gxBlendFunc m_sBlendFunc{1, 0x0303};
    GXTexture2D* m_pobTexture = nullptr;
    GXRect m_obRect;
    bool m_bRectRotated = false;
    GXPoint m_obOffsetPosition;
    // The trimming offset as measured from the centre, before any flip, so that flipping back
    // loses nothing. For a 60 wide rectangle in an untrimmed width of 100 and an offset of 10, the
    // left edge is at 10 + (100 - 60) / 2 = 30; flipped in x it is at -10 + 20 = 10.
    GXPoint m_obUnflippedOffsetPositionFromCenter;
    gxV3F_C4B_T2F_Quad m_sQuad{};
    // While on, the colour is scaled by the opacity, so opacity 0 also means colour 0, which
    // showsNothing relies on.
    bool m_bOpacityModifyRGB = true;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    // Starts at 0, where a sprite frame starts at 1, so it is no usable divisor until it has been
    // set.
    float m_fDensityFactor = 0;
    GXGLProgram* m_pShaderProgram = nullptr;
};

} // namespace gx
