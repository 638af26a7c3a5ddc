#pragma once
// The process-wide store of textures: file textures by full path, in-memory
// ("fake") textures by key, and background loading that ends on the main thread.

#include "gx/GXObject.h"
#include "gx/GXTexture2D.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

    GXDictionary* m_pFakeTextures;
    GXDictionary* m_pTextures;
    std::atomic<unsigned int> m_uAsyncLatency{0};
    std::map<std::string, std::unique_ptr<std::deque<Completion>>> m_pending;
};

// The texture of the path's last component when that names a file, else of the whole path.
GXTexture2D* loadTextureTryingFileNameFirst(const std::string& path, GXTextureCache* cache, GXFileUtils* fileUtils);

} // namespace gx
