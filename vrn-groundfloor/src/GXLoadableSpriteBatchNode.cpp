/*
 * Puts children on the plain node path while _loading is set, then builds a texture atlas from the
 * loaded sprites and hands those sprites to the batch. After onNodeLoaded clears _loading,
 * addChild goes straight to the batch node.
 */
#include "groundfloor/GXLoadableSpriteBatchNode.h"

#include "gx/GXArray.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureAtlas.h"

#include <vector>

namespace gx {

GXLoadableSpriteBatchNode* GXLoadableSpriteBatchNode::create()
{
    auto* node = new GXLoadableSpriteBatchNode();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

void GXLoadableSpriteBatchNode::addChild(GXNode* child, int zOrder, int tag)
{
    if (_loading)
        GXNode::addChild(child, zOrder, tag);
    else
        GXSpriteBatchNode::addChild(child, zOrder, tag);
}

void GXLoadableSpriteBatchNode::onNodeLoaded(GXNode*, extension::GXNodeLoader*)
{
    std::vector<GXSprite*> sprites;
    if (GXArray* children = getChildren())
        for (GXObject* o : *children)
            if (auto* sprite = dynamic_cast<GXSprite*>(o))
                sprites.push_back(sprite);
    // The first sprite with a texture supplies the atlas, and no later one is tried. If none has a
    // texture, the atlas stays as it was.
    for (GXSprite* sprite : sprites) {
        if (!sprite->getTexture())
            continue;
        auto* atlas = new GXTextureAtlas();
        if (atlas->initWithTexture(sprite->getTexture(), 29))
            setTextureAtlas(atlas);
        atlas->release();
        break;
    }
    _loading = false;
    // This must follow the clearing of _loading, or an add made through addChild would take the
    // plain path again.
    for (GXSprite* sprite : sprites)
        appendChild(sprite);
}

} // namespace gx
