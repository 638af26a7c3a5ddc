#pragma once
// Numbers drawn from a sprite sheet: one sprite per character ("plus" and
// "minus" frames for the signs, the character itself otherwise), batched in
// one node, laid out left to right and centred vertically; and a helper that
// fits such a node in a box of its parent. Main thread only.
#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXNode;
class GXSprite;
class GXSpriteBatchNode;
class GXSpriteFrame;

class NumberRasterizer {
public:
    NumberRasterizer(const std::string& spriteSheetFile, const std::string& frameNameFormat);
    explicit NumberRasterizer(const std::string& spriteSheetFile);
    virtual ~NumberRasterizer() = default;

    // An owning reference; mipmapped and anti-aliased when useMipmaps is set.
    virtual GXObjectPtr<GXSprite> createSprite(GXSpriteFrame* frame);
    GXSpriteFrame* frameForName(const std::string& characterName) const;
    void loadSpriteFrames();
    // Fills (or makes) the batch node; a character without a frame is skipped.
    void rasterize(GXObjectPtr<GXSpriteBatchNode>& batch, const std::string& text);
    // Added to the parent, centred, scaled to fit factor × its size (at most maxScale).
    GXNode* createNumberNode(int number, GXNode* parent, float boxFactor, float maxScale);

    void setUseMipmaps(bool use) { _useMipmaps = use; }
    bool getUseMipmaps() const { return _useMipmaps; }
    const std::string& getSpriteSheetFile() const { return _spriteSheetFile; }
    const std::string& getFrameNameFormat() const { return _frameNameFormat; }

private:
    std::string _spriteSheetFile;
    std::string _frameNameFormat;
    bool _useMipmaps = false;
};

} // namespace gx
