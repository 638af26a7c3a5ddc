#pragma once
// The game's achievements manager over the engine: localised names and
// descriptions ("KV_AchievementName_<id>", "KV_AchievementDescription_<id>"),
// icons ("Achievement_<id>.png" from the shared sprite-frame cache) and the
// file of done achievements, "DoneAchievementIDs.protobin" in the writable
// folder (one com.vornhale.AchievementsCache record).
//
// Contract: made once at launch and installed as the shared achievements
// manager (VRN::AchievementsManager::setInstance). The file is read and
// written through the engine's files (gx::GXStreamLoader), so it is saved
// with the other writable files. Main thread only.
#include "webservices/Achievements.h"

#include "gx/GXStream.h"

#include <cstddef>
#include <string>

namespace gx {
class GXSpriteFrame;
}

namespace gx::extension {

class GXAchievementsManager : public VRN::AchievementsManager {
public:
    static constexpr const char* kCacheFileName = "DoneAchievementIDs.protobin";
    // The ids of the achievements done: a few dozen short ones at most.
    static constexpr std::size_t kMaxCacheFileBytes = 64 * 1024;

    GXAchievementsManager();

    std::string getAchievementName(const std::string& identifier) const override;
    std::string getAchievementDescription(const std::string& identifier) const override;
    std::string getCacheFilePath() const override;
    virtual gx::GXSpriteFrame* getAchievementIcon(const std::string& identifier) const;
    virtual std::string getAchievementIconName(const std::string& identifier) const;

private:
    // The base's file access over the engine's.
    class Loader : public VRN::StreamLoader {
    public:
        bool load(const std::string& path, const Reader& reader) override;
        bool save(const std::string& path, const Writer& writer) override;

    private:
        gx::GXStreamLoader _engine;
    };

    Loader _loader;
};

} // namespace gx::extension
