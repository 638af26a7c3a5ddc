/*
 * Connects the shared achievements base to the engine: the base reads and writes its cache through
 * the Loader member, which passes both calls to the engine's own loader. Texts, icons and the
 * cache path are all derived from fixed name patterns, so an achievement's identifier must match
 * the string keys and sprite frame names exactly.
 */
#include "onlineui/achievements/GXAchievementsManager.h"

#include "gx/GXFileUtils.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"
#include "gx/GXWrittenFiles.h"

namespace gx::extension {

namespace {
// Keeps the game's achievement texts apart from every other key of the pool.
const std::string kKeyPrefix = "KV_";
} // namespace

bool GXAchievementsManager::Loader::load(const std::string& path, const Reader& reader)
{
    return _engine.load(path, reader);
}

bool GXAchievementsManager::Loader::save(const std::string& path, const Writer& writer)
{
    return _engine.save(path, writer);
}

// The base keeps a pointer to the loader only; it is not used before construction ends.
GXAchievementsManager::GXAchievementsManager() : VRN::AchievementsManager(&_loader)
{
    // Registered under the same constant that getCacheFilePath appends to the writable path, so
    // the declared size limit and the real file stay matched.
    gx::WrittenFiles::registerFiles("GXAchievementsManager", {{kCacheFileName, kMaxCacheFileBytes}});
}

std::string GXAchievementsManager::getAchievementName(const std::string& identifier) const
{
    // Identifier "Win10", for example, is looked up as "KV_AchievementName_Win10".
    return gx::GXStringPool::sharedInstance()->stdStringForKey(kKeyPrefix + "AchievementName_" + identifier);
}

std::string GXAchievementsManager::getAchievementDescription(const std::string& identifier) const
{
    return gx::GXStringPool::sharedInstance()->stdStringForKey(kKeyPrefix + "AchievementDescription_" + identifier);
}

std::string GXAchievementsManager::getCacheFilePath() const
{
    return gx::GXFileUtils::sharedFileUtils()->getWritablePath() + kCacheFileName;
}

std::string GXAchievementsManager::getAchievementIconName(const std::string& identifier) const
{
    return "Achievement_" + identifier + ".png";
}

gx::GXSpriteFrame* GXAchievementsManager::getAchievementIcon(const std::string& identifier) const
{
    return gx::GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
        getAchievementIconName(identifier).c_str());
}

} // namespace gx::extension
