#pragma once
// Pictures of the online layer: a sprite frame from the shared cache, or a
// whole image file of that name when no sheet lists it.
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <string>

namespace gx {
namespace extension {

inline GXSpriteFrame* onlineFrame(const std::string& name)
{
    if (name.empty())
        return nullptr;
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    if (!frame)
        if (GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str()))
            frame = GXSpriteFrame::createWithTexture(texture, GXRect(GXPoint(), texture->getContentSize()));
    return frame;
}

// Shows the named picture on a sprite node; false when it has none.
inline bool showFrame(GXNode* node, const std::string& name)
{
    auto* sprite = dynamic_cast<GXSprite*>(node);
    GXSpriteFrame* frame = sprite ? onlineFrame(name) : nullptr;
    if (!frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

} // namespace extension
} // namespace gx
