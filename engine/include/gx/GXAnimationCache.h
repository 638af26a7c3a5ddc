#pragma once
// The process-wide table of named frame animations, filled by code or from
// animation files (property lists, format versions 1 and 2).

#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXAnimation;
class GXDictionary;

class GXAnimationCache : public GXObject {
public:
    GXAnimationCache() = default;
    ~GXAnimationCache() override;
    static GXAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    bool init();
    void addAnimation(GXAnimation* animation, const std::string& name);
    GXAnimation* animationByName(const std::string& name);
    void removeAnimationByName(const char* name);
    // Returns false when the file cannot be read as a dictionary; the cache is then unchanged.
    bool addAnimationsWithFile(const char* plist);
    void addAnimationsWithDictionary(GXDictionary* dictionary);

private:
    void parseVersion1(GXDictionary* animations);
    void parseVersion2(GXDictionary* animations);

    GXDictionary* m_pAnimations = nullptr;
    static GXAnimationCache* s_pSharedAnimationCache;
};

} // namespace gx
