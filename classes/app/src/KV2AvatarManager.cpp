#include "kvapp/KV2AvatarManager.h"

#include "VRN/PlayerColor.h"
#include "gx/GXSpriteFrame.h"

namespace kvapp {

std::string KV2AvatarManager::portraitName(const std::shared_ptr<const gx::extension::AvatarProfile>& profile)
{
    if (!profile || !profile->color)
        return std::string();
    const bool human = profile->human && !profile->user;
    return std::string("avatars-") + (human ? "human-" : "bot-") + profile->color->getName() + ".png";
}

gx::GXSpriteFrame*
KV2AvatarManager::getLocalSpriteFrame(const std::shared_ptr<const gx::extension::AvatarProfile>& profile)
{
    const std::string name = portraitName(profile);
    return name.empty() ? nullptr : gx::GXSpriteFrame::spriteFrameWithName(name);
}

gx::GXSpriteFrame*
KV2AvatarManager::getDefaultAvatarFrame(const std::shared_ptr<const gx::extension::AvatarProfile>& profile)
{
    return getLocalSpriteFrame(profile);
}

} // namespace kvapp
