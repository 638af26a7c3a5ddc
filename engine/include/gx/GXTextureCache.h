#pragma once
// The process-wide store of textures: file textures by full path, in-memory
// ("fake") textures by key, and background loading that ends on the main thread.
//
// Contract:
// - Main thread only, but for what the workers do inside.
// - preloadImages decodes the pictures not yet cached on the cache's own
//   decoding worker, in the order given; their textures are made (the GL
//   upload) on the main thread as they arrive, through the operation pool's
//   main-thread queue. A picture that cannot be read is left out: addImage
//   reports it as before. addImage of a picture still on its way decodes it
//   at once, as without a preload.
// - finishPreloads waits for the preloads under way (at most the given time)
//   and makes their textures: after it, every preloaded picture that could be
//   read is cached and addImage finds it without decoding.
// - mainThreadDecodeCount counts the pictures addImage decoded itself, on the
//   calling thread (what a preload is meant to spare the frames).

#include "gx/GXObject.h"
#include "gx/GXTexture2D.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VRN {
class Worker;
}

namespace gx {

class GXDictionary;
class GXFileUtils;
class GXImage;

typedef void (GXObject::*SEL_CallFuncO)(GXObject*);

class GXTextureCache : public GXObject {
public:
    using Completion = std::function<void(GXTexture2D*)>;

    static GXTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    GXTextureCache();
    ~GXTextureCache() override;

    // Held by the cache; null when the file cannot be read or decoded.
    GXTexture2D* addImage(const char* path);
    GXTexture2D* addPVRImage(const char* path);
    GXTexture2D* addETCImage(const char* path);
    GXTexture2D* addUIImage(GXImage* image, const char* key, bool fake);
    // Decodes on a worker; completions run on the main thread (null after a failure).
    void addImageAsync(const char* path, const Completion& completion);
    void addImageAsync(const char* path, GXObject* target, SEL_CallFuncO selector);
    void setAsyncTextureLoadingLatency(unsigned int milliseconds) { m_uAsyncLatency.store(milliseconds); }
    void preloadImages(const std::vector<std::string>& paths);
    void finishPreloads(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool isPreloading() const { return !m_preloading.empty(); }
    unsigned long mainThreadDecodeCount() const { return m_mainThreadDecodes; }

    GXTexture2D* textureForKey(const char* key);
    std::string keyForTexture(GXTexture2D* texture);
    void removeTexture(GXTexture2D* texture);
    void removeTextureForKey(const char* key);
    void removeUnusedTextures();
    void removeAllTextures();
    GXDictionary* snapshotTextures();

    std::string description() const;
    std::string getCachedTextureInfo();
    void dumpCachedTextureInfo() {}
    void reloadAllTextures() {}

    static GXMetadata _loadGXTexture2DMetadata(const std::string& fullPath);
    bool isLoading(const std::string& fullPath) const { return m_pending.count(fullPath) != 0; }

private:
    void _callAddImageAsyncCompletions(const std::string& fullPath, GXTexture2D* texture);
    void _addImageAsyncMainThreadStep(const std::string& fullPath, GXImage* image);
    void _takePreloaded();

    struct Preloads;

    GXDictionary* m_pFakeTextures;
    GXDictionary* m_pTextures;
    std::atomic<unsigned int> m_uAsyncLatency{0};
    std::map<std::string, std::unique_ptr<std::deque<Completion>>> m_pending;
    unsigned long m_mainThreadDecodes = 0;
    std::set<std::string> m_preloading;
    std::shared_ptr<Preloads> m_preloads;
    // Last member: stopped first, while what its tasks use is still there.
    std::unique_ptr<VRN::Worker> m_decoder;
};

// The texture of the path's last component when that names a file, else of the whole path.
GXTexture2D* loadTextureTryingFileNameFirst(const std::string& path, GXTextureCache* cache, GXFileUtils* fileUtils);

} // namespace gx
