#pragma once
// Private helpers of the player panels: sprite frames by name (a frame of
// the shared cache, else the picture file of that name made into a frame
// and cached), localised texts and "Default" sounds. Main thread only.
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include "sound/SoundManager.h"

#include <string>

namespace kvapp {
namespace dockart {

inline gx::GXSpriteFrame* frameNamed(const std::string& name)
{
    auto* cache = gx::GXSpriteFrameCache::sharedSpriteFrameCache();
    if (gx::GXSpriteFrame* frame = cache->spriteFrameByName(name.c_str()))
        return frame;
    gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addImage(name.c_str());
    if (!texture)
        return nullptr;
    const gx::GXSize size = texture->getContentSize();
    gx::GXSpriteFrame* frame = gx::GXSpriteFrame::createWithTexture(texture, gx::GXRect(0, 0, size.width, size.height));
    if (frame)
        cache->addSpriteFrame(frame, name.c_str());
    return frame;
}

inline gx::GXSprite* spriteNamed(const std::string& name)
{
    gx::GXSpriteFrame* frame = frameNamed(name);
    return frame ? gx::GXSprite::createWithSpriteFrame(frame) : nullptr;
}

inline std::string localized(const std::string& key)
{
    gx::GXStringPool* pool = gx::GXStringPool::sharedInstance();
    const std::string* text = pool ? pool->findStringForKey(key) : nullptr;
    return text ? *text : std::string();
}

inline void playSound(const std::string& name, bool multiple = false)
{
    VRN::SoundManager::getInstance()->play(name, VRN::SoundManager::kDefaultCategory, false, multiple);
}

} // namespace dockart
} // namespace kvapp
