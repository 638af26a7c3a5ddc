#pragma once
// A nine-slice sprite: one texture region cut by cap insets into a 3 × 3
// grid of sprites in one batch node, so that corners keep their size while
// edges and centre stretch to any content size.
//
// Contract:
// - A rebuild (from a file, a frame, a frame name or new insets) replaces
//   the nine pieces; zero cap insets slice the region in thirds; a zero
//   region takes the whole texture. The node's content size becomes the
//   region's size, except through setCapInsets / setDisplayFrame, which keep
//   the size (and relative size attributes) the node had.
// - Layout is lazy: size, inset and frame changes mark the pieces dirty and
//   the next visit lays them out once.
// - Colour, opacity and opacity-modify-RGB are stored on the node and given
//   to all nine pieces; a rebuild after the first one gives them again.
// - Without a batch node (init, a missing frame) the node is empty and draws
//   nothing; initWithSpriteFrameName fails for an unknown frame name.
#include "gx/GXRGBAProtocol.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXTexture2D.h"

namespace gx {
class GXSprite;
class GXSpriteFrame;
namespace extension {

class GXScale9Sprite : public GXNodeRGBA, public GXSpriteProtocol {
public:
    GXScale9Sprite() = default;
    ~GXScale9Sprite() override;

    static GXScale9Sprite* create();
    static GXScale9Sprite* create(const char* file, const GXRect& region, const GXRect& capInsets);
    static GXScale9Sprite* createWithSpriteFrame(GXSpriteFrame* frame);
    static GXScale9Sprite* createWithSpriteFrame(GXSpriteFrame* frame, const GXRect& capInsets);
    static GXScale9Sprite* createWithSpriteFrameName(const char* name);

    bool init() override;
    void onSizeChanged(const GXSize& oldSize) override;
    void visit() override;
    std::string getType() const override { return "GXScale9Sprite"; }

    void setColor(const gxColor3B& color) override;
    const gxColor3B& getColor() override { return _color; }
    unsigned char getOpacity() override { return _opacity; }
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return _opacityModifyRGB; }
    void setDisplayFrame(GXSpriteFrame* frame) override;

    virtual GXSize getOriginalSize() const { return _originalSize; }
    virtual GXSize getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const GXSize& size);
    virtual GXRect getCapInsets() const { return _capInsets; }
    virtual void setCapInsets(const GXRect& capInsets);
    virtual float getInsetLeft() const { return _insetLeft; }
    virtual void setInsetLeft(float value);
    virtual float getInsetTop() const { return _insetTop; }
    virtual void setInsetTop(float value);
    virtual float getInsetRight() const { return _insetRight; }
    virtual void setInsetRight(float value);
    virtual float getInsetBottom() const { return _insetBottom; }
    virtual void setInsetBottom(float value);
    virtual bool initWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, const GXRect& capInsets);
    virtual bool initWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, bool rotated,
                                   const GXRect& capInsets);
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const GXRect& capInsets, const char* file);
    virtual bool initWithFile(const char* file, const GXRect& region);
    virtual bool initWithFile(const char* file, const GXRect& region, const GXRect& capInsets);
    virtual bool initWithSpriteFrame(GXSpriteFrame* frame);
    virtual bool initWithSpriteFrame(GXSpriteFrame* frame, const GXRect& capInsets);
    virtual bool initWithSpriteFrameName(const char* name);
    virtual bool initWithSpriteFrameName(const char* name, const GXRect& capInsets);
    virtual bool updateWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, bool rotated,
                                     const GXRect& capInsets);
    virtual void setSpriteFrame(GXSpriteFrame* frame);

    // Read-only views for tests and tools.
    GXSpriteBatchNode* getBatchNode() const { return _batchNode; }
    const GXRect& getSpriteRect() const { return _spriteRect; }
    bool isSpriteFrameRotated() const { return _spriteFrameRotated; }
    const GXRect& getCapInsetsInternal() const { return _capInsetsInternal; }
    bool arePositionsDirty() const { return _positionsAreDirty; }

private:
    enum Piece { kCentre, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft, kPieceCount };

    void releasePieces();
    void makePieces(const GXRect& region, bool rotated);
    void updatePositions();
    void markPositionsDirty();
    void settle() override;
    void updateCapInset();
    GXRect capInsetsFromInsets(const GXSize& regionSize) const;
    template <class F>
    void forEachPiece(F&& f);

    GXSize _originalSize;
    GXSize _preferredSize;
    GXRect _capInsets;
    float _insetLeft = 0, _insetTop = 0, _insetRight = 0, _insetBottom = 0;
    bool _spritesGenerated = false;
    GXRect _spriteRect;
    bool _spriteFrameRotated = false;
    GXRect _capInsetsInternal;
    bool _positionsAreDirty = false;
    GXSpriteBatchNode* _batchNode = nullptr;
    GXSprite* _pieces[kPieceCount] = {};
    bool _opacityModifyRGB = false;
    unsigned char _opacity = 255;
    gxColor3B _color{255, 255, 255};
};

} // namespace extension
} // namespace gx
