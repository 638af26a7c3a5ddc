/*
 * Draws text, mainly numbers, as a row of sprites whose frames come from a sprite sheet, one frame
 * per character. The frame name is made by putting the character's name into a format string.
 * rasterize loads the sheet, fills a batch node and lays the sprites out from left to right,
 * creating the batch if the caller has none. createNumberNode builds on it to fit a number into
 * the middle of a parent node.
 */
#include "gxext/text/NumberRasterizer.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTexture2D.h"

#include <algorithm>
#include <cstdio>

namespace gx {

NumberRasterizer::NumberRasterizer(const std::string& spriteSheetFile, const std::string& frameNameFormat)
    : _spriteSheetFile(spriteSheetFile), _frameNameFormat(frameNameFormat)
{}

NumberRasterizer::NumberRasterizer(const std::string& spriteSheetFile) : NumberRasterizer(spriteSheetFile, "%s.png") {}

GXObjectPtr<GXSprite> NumberRasterizer::createSprite(GXSpriteFrame* frame)
{
    GXObjectPtr<GXSprite> sprite(GXSprite::createWithSpriteFrame(frame));
    GXTexture2D* texture = frame ? frame->getTexture() : nullptr;
    // The frames of a sheet can share one texture, so the test keeps the mipmaps from being
    // generated again for each character.
    if (_useMipmaps && texture && !texture->hasMipmaps()) {
        texture->generateMipmap();
        texture->setAntiAliasTexParameters();
    }
    return sprite;
}

GXSpriteFrame* NumberRasterizer::frameForName(const std::string& characterName) const
{
    // The format is ours, with exactly one "%s": replace it rather than hand it to printf.
    std::string name = _frameNameFormat;
    // With the format "%s.png", "7" gives "7.png" and "plus" gives "plus.png".
    const std::size_t at = name.find("%s");
    if (at != std::string::npos)
        name.replace(at, 2, characterName);
    return GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
}

void NumberRasterizer::loadSpriteFrames()
{
    GXSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(_spriteSheetFile.c_str());
}

void NumberRasterizer::rasterize(GXObjectPtr<GXSpriteBatchNode>& batch, const std::string& text)
{
    loadSpriteFrames();
    // A batch passed in is emptied and reused, but keeps the texture it was created with, so the
    // new frames should come from that same texture.
    if (batch)
        batch->removeAllChildrenWithCleanup(true);
    std::vector<GXSprite*> sprites;
    float width = 0, height = 0;
    for (char c : text) {
        // The signs have frames named by word: "-12" looks up "minus", "1" and "2". A character
        // without a frame is skipped and takes up no width.
        const std::string name = c == '+' ? "plus" : (c == '-' ? "minus" : std::string(1, c));
        GXSpriteFrame* frame = frameForName(name);
        if (!frame)
            continue;
        GXObjectPtr<GXSprite> sprite = createSprite(frame);
        if (!sprite)
            continue;
        sprite->ignoreAnchorPointForPosition(true);
        width += sprite->getContentSize().width;
        height = std::max(height, sprite->getContentSize().height);
        if (!batch)
            batch = GXSpriteBatchNode::createWithTexture(frame->getTexture(), 29);
        batch->addChild(sprite.get());
        sprites.push_back(sprite.get());
    }
    // Still null when no character had a frame; a reused batch goes on and gets the size 0 by 0 in
    // that case.
    if (!batch)
        return;
    batch->setContentSize(GXSize(width, height));
    float x = 0;
    // A second pass, because centring needs the greatest height. Sprites of 10x20 and 14x16 go to
    // (0, 0) and (10, 2) in a 24x20 batch. The raw pointers stay valid because the batch holds the
    // sprites as children.
    for (GXSprite* sprite : sprites) {
        const GXSize size = sprite->getContentSize();
        sprite->setPosition(GXPoint(x, (height - size.height) * 0.5f));
        x += size.width;
    }
}

GXNode* NumberRasterizer::createNumberNode(int number, GXNode* parent, float boxFactor, float maxScale)
{
    GXObjectPtr<GXSpriteBatchNode> batch;
    rasterize(batch, std::to_string(number));
    if (!batch || !parent)
        return batch.get();
    const GXSize box(parent->getContentSize().width * boxFactor, parent->getContentSize().height * boxFactor);
    const GXSize size = batch->getContentSize();
    // The smaller ratio keeps the proportions and fits both sides. A 100x50 parent with factor 0.8
    // gives an 80x40 box; a 40x10 number has the ratios 2 and 4, so it is scaled by 2, or by
    // maxScale if that is less. A side of zero length gives scale 0.
    float scale =
        std::min(size.width > 0 ? box.width / size.width : 0.0f, size.height > 0 ? box.height / size.height : 0.0f);
    if (scale > maxScale)
        scale = maxScale;
    batch->ignoreAnchorPointForPosition(false);
    batch->setAnchorPoint(GXPoint(0.5f, 0.5f));
    batch->setPosition(GXPoint(parent->getContentSize().width * 0.5f, parent->getContentSize().height * 0.5f));
    batch->setScale(scale);
    parent->addChild(batch.get());
    return batch.get();
}

} // namespace gx
