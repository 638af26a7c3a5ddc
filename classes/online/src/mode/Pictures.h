#pragma once
// Pictures and texts of the online screens: a sprite frame from the shared
// cache, or the image file of that name when no sheet lists it; labels set
// through whatever label class the layout used.
#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <string>

namespace kvapp::online {

inline gx::GXSpriteFrame* frameNamed(const std::string& name)
{
    if (name.empty())
        return nullptr;
    gx::GXSpriteFrame* frame = gx::GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    if (!frame)
        if (gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addImage(name.c_str()))
            frame = gx::GXSpriteFrame::createWithTexture(texture, gx::GXRect(gx::GXPoint(), texture->getContentSize()));
    return frame;
}

// Shows the named picture on a sprite node; false when it has none.
inline bool showFrame(gx::GXNode* node, const std::string& name)
{
    auto* sprite = dynamic_cast<gx::GXSprite*>(node);
    gx::GXSpriteFrame* frame = sprite ? frameNamed(name) : nullptr;
    if (!frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

inline void setText(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

inline std::string labelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label && label->getString() ? std::string(label->getString()) : std::string();
}

inline void showNode(gx::GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

inline void releaseAll(std::initializer_list<gx::GXNode*> nodes)
{
    for (gx::GXNode* node : nodes)
        if (node)
            node->release();
}

} // namespace kvapp::online
