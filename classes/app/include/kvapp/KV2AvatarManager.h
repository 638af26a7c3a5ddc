#pragma once
// The game's avatar manager: players without a picture of their own get the
// stock portrait of their colour and kind, "avatars-human-<Colour>.png" for a
// human without an online account and "avatars-bot-<Colour>.png" otherwise.
// Null without a profile or colour, or when no frame or image has that name.
#include "gxmanagers/AvatarManager.h"

#include <string>

namespace kvapp {

class KV2AvatarManager : public gx::extension::AvatarManager {
public:
    gx::GXSpriteFrame*
    getDefaultAvatarFrame(const std::shared_ptr<const gx::extension::AvatarProfile>& profile) override;
    virtual gx::GXSpriteFrame* getLocalSpriteFrame(const std::shared_ptr<const gx::extension::AvatarProfile>& profile);
    // The portrait's name; empty without a profile or colour.
    static std::string portraitName(const std::shared_ptr<const gx::extension::AvatarProfile>& profile);
};

} // namespace kvapp
