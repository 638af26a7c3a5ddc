#pragma once
// The process-wide store of textures: file textures by full path, in-memory
// ("fake") textures by key, and background loading that ends on the main thread.
//
// Contract:
// - Main thread only, but for what the workers do inside.
// - preloadImages names the pictures a screen may show, most likely first:
//   the cache's own decoding worker decodes those not cached as textures
//   ahead of time, in that order, and stops once what is decoded and
//   waiting reaches its budget (preloadBudget(), in bytes), or before a
//   picture decoded once already (its size known) that would take it past
//   the budget while something else waits. A picture decoded ahead
//   becomes a texture (the GL upload, on the main thread) when addImage first
//   asks for it; its decoded copy then goes. Decoded pictures arrive on the
//   main thread through the operation pool's main-thread queue. A picture
//   that cannot be read is left out: addImage reports it as before. addImage
//   of a picture the worker is decoding waits for it; of one still queued,
//   decodes it at once, as without a preload, while the worker goes on.
// - The named pictures stay the screen's until the next preloadImages or
//   forgetPreloads of the number preloadImages gave: a texture of one of them
//   that removeUnusedTextures drops is decoded ahead again, and when the
//   budget is full a picture named earlier takes the place of one named
//   later. forgetPreloads drops what is decoded and waiting.
// - finishPreloads waits for the decoding under way (at most the given time):
//   after it, every named picture that could be read and fits the budget is
//   decoded, and addImage finds it without decoding.
// - mainThreadDecodeCount counts the pictures addImage decoded itself, on the
//   calling thread (what a preload is meant to spare the frames); isAtHand
//   tells beforehand, so that a caller can ask addImageAsync instead.
// - A picture's memory goes back to the system once it is let go (decoded
//   copies, textures dropped as unused), not kept free in the heap.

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
    unsigned int preloadImages(const std::vector<std::string>& paths);
    void forgetPreloads(unsigned int preloads);
    void finishPreloads(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Whether the worker decodes, or decoded pictures wait for the main thread.
    bool isPreloading() const;
    void setPreloadBudget(std::size_t bytes);
    std::size_t preloadBudget() const { return m_preloadBudget; }
    // Bytes decoded ahead and waiting for their first addImage.
    std::size_t decodedAheadBytes() const;
    unsigned long mainThreadDecodeCount() const { return m_mainThreadDecodes; }
    // Whether addImage would find the picture without decoding it: a texture
    // already, or decoded ahead and waiting.
    bool isAtHand(const char* path) const;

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
    // Sets the worker going while the queue and the budget allow.
    void _pumpPreloads();
    void _queuePreload(const std::string& fullPath);
    GXTexture2D* _textureFromDecodedAhead(const std::string& fullPath);
    // A named picture asked for: decoded ahead, being decoded (waited for),
    // or still queued (left for the caller to decode); null when not ready.
    GXTexture2D* _textureFromPreload(const std::string& fullPath);

    struct Preloads;
    struct DecodedAhead {
        GXImage* image;
        std::size_t bytes;
    };
    static void _decodeAhead(const std::shared_ptr<Preloads>& preloads);
    void _letGo(const DecodedAhead& waiting);
    void _trimHeapSoon();

    GXDictionary* m_pFakeTextures;
    GXDictionary* m_pTextures;
    std::atomic<unsigned int> m_uAsyncLatency{0};
    std::map<std::string, std::unique_ptr<std::deque<Completion>>> m_pending;
    unsigned long m_mainThreadDecodes = 0;
    std::shared_ptr<Preloads> m_preloads;
    // The pictures named by the last preloadImages, by their rank in its list.
    std::map<std::string, std::size_t> m_preloadRanks;
    unsigned int m_preloadSet = 0;
    std::map<std::string, DecodedAhead> m_decodedAhead;
    std::size_t m_preloadBudget;
    std::chrono::steady_clock::time_point m_lastTrim;
    // Last member: stopped first, while what its tasks use is still there.
    std::unique_ptr<VRN::Worker> m_decoder;
};

// The texture of the path's last component when that names a file, else of the whole path.
GXTexture2D* loadTextureTryingFileNameFirst(const std::string& path, GXTextureCache* cache, GXFileUtils* fileUtils);

} // namespace gx
