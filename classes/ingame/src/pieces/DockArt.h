#pragma once
// Private helpers of the player panels: sprite frames by name (a frame of
// the shared cache, else the picture file of that name made into a frame
// and cached), localised texts (plain or filled by Boost.Format), "Default" sounds, the values of player
// colours, and the contrast of text colours against the plates they sit on. Main thread only.
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include "sound/SoundManager.h"

#include <VRN/PlayerColorRGB.h>

#include <boost/format.hpp>

#include <cmath>
#include <exception>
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

// The localised text of the key, else the fallback.
inline std::string localized(const std::string& key, const char* fallback)
{
    const std::string text = localized(key);
    return text.empty() ? fallback : text;
}

// The localised Boost.Format text of the key filled with the values; the
// fallback, filled, when the text is missing or does not take them.
template <class... Values>
std::string localizedFormat(const std::string& key, const char* fallback, const Values&... values)
{
    for (const std::string& format : {localized(key, fallback), std::string(fallback)})
        try {
            boost::format f(format);
            (f % ... % values);
            return f.str();
        } catch (const std::exception&) {}
    return fallback;
}

inline void playSound(const std::string& name, bool multiple = false)
{
    VRN::SoundManager::getInstance()->play(name, VRN::SoundManager::kDefaultCategory, false, multiple);
}

// A player colour's red, green and blue, as the colour set in use gives them;
// the fallback for no colour or one without values.
inline gx::gxColor3B rgbOf(const VRN::PlayerColor* colour, const gx::gxColor3B& fallback)
{
    const auto* rgb = dynamic_cast<const gx::extension::PlayerColorRGB*>(colour);
    return rgb ? gx::gxColor3B{rgb->getRed(), rgb->getGreen(), rgb->getBlue()} : fallback;
}

// The contrast of two colours as the readability guidelines measure it, 1 to 21.
inline double contrastRatio(const gx::gxColor3B& a, const gx::gxColor3B& b)
{
    const auto luminance = [](const gx::gxColor3B& c) {
        const auto linear = [](unsigned char v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The plate a text of that colour reads best on: the light or the dark one.
inline const char* plateFor(const gx::gxColor3B& text)
{
    const gx::gxColor3B light{255, 250, 238}, dark{51, 36, 25};
    return contrastRatio(text, light) >= contrastRatio(text, dark) ? "ui-plate-light.png" : "ui-plate-dark.png";
}

} // namespace dockart
} // namespace kvapp
