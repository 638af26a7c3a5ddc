#include "gx/GXTextureCache.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXImage.h"
#include "gx/GXOperationPool.h"
#include "gx/GXString.h"

#include "VRN/Worker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {

namespace {
GXTextureCache* s_sharedTextureCache = nullptr;

std::string lowerCopy(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// The decoder's format for a full path, as addImage tells it; kFmtRawData for
// what it does not decode (compressed GPU textures).
GXImage::EImageFormat formatForPath(const std::string& full)
{
    const std::string lower = lowerCopy(full);
    if (has(lower, ".pvr") || has(lower, ".pkm"))
        return GXImage::kFmtRawData;
    if (has(lower, ".png"))
        return GXImage::kFmtPng;
    if (has(lower, ".jpg") || has(lower, ".jpeg"))
        return GXImage::kFmtJpg;
    if (has(lower, ".tif"))
        return GXImage::kFmtTiff;
    if (has(lower, ".webp"))
        return GXImage::kFmtWebp;
    return GXImage::kFmtUnKnown;
}

// What preloads may keep decoded and waiting at once, and decode at a time.
constexpr std::size_t kDecodedAheadBudget = 12u << 20;
constexpr std::size_t kDecodesUnderWay = 1;

// The shared pool, made on first use from the main thread.
std::shared_ptr<GXOperationPool> pool()
{
    auto p = GXOperationPool::instance();
    if (!p) {
        GXOperationPool::createInstance();
        p = GXOperationPool::instance();
    }
    return p;
}
} // namespace

GXTextureCache* GXTextureCache::sharedTextureCache()
{
    if (!s_sharedTextureCache)
        s_sharedTextureCache = new GXTextureCache();
    return s_sharedTextureCache;
}

void GXTextureCache::purgeSharedTextureCache()
{
    if (s_sharedTextureCache)
        s_sharedTextureCache->release();
    s_sharedTextureCache = nullptr;
}

// What the decoding worker hands to the main thread; outlives the cache for
// the hand-overs still queued on the main thread.
struct GXTextureCache::Preloads {
    std::mutex mutex;
    GXTextureCache* cache = nullptr;
    std::deque<std::pair<std::string, GXImage*>> decoded;
};

GXTextureCache::GXTextureCache()
    : m_pFakeTextures(new GXDictionary()), m_pTextures(new GXDictionary()), m_preloads(std::make_shared<Preloads>()),
      m_preloadBudget(kDecodedAheadBudget)
{
    m_preloads->cache = this;
}

GXTextureCache::~GXTextureCache()
{
    if (m_decoder)
        m_decoder->stop();
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        m_preloads->cache = nullptr;
        for (auto& entry : m_preloads->decoded)
            if (entry.second)
                entry.second->release();
        m_preloads->decoded.clear();
    }
    for (auto& [full, waiting] : m_decodedAhead)
        waiting.image->release();
    m_pTextures->release();
    m_pFakeTextures->release();
}

unsigned int GXTextureCache::preloadImages(const std::vector<std::string>& paths)
{
    GXFileUtils* files = GXFileUtils::sharedFileUtils();
    m_preloadRanks.clear();
    m_preloadQueue.clear();
    for (const std::string& path : paths) {
        std::string full = files->fullPathForFilename(path.c_str());
        if (full.empty() || m_preloadRanks.count(full))
            continue;
        const GXImage::EImageFormat format = formatForPath(full);
        if (format == GXImage::kFmtRawData || !files->isFileExist(full))
            continue;
        const std::size_t rank = m_preloadRanks.size();
        m_preloadRanks.emplace(full, rank);
        _queuePreload(full);
    }
    // What the last screen named and this one does not goes.
    for (auto it = m_decodedAhead.begin(); it != m_decodedAhead.end();) {
        if (m_preloadRanks.count(it->first)) {
            ++it;
            continue;
        }
        m_decodedBytes -= it->second.bytes;
        it->second.image->release();
        it = m_decodedAhead.erase(it);
    }
    _pumpPreloads();
    return ++m_preloadSet;
}

void GXTextureCache::forgetPreloads(unsigned int preloads)
{
    if (preloads == m_preloadSet)
        preloadImages({});
}

void GXTextureCache::setPreloadBudget(std::size_t bytes)
{
    m_preloadBudget = bytes;
    _pumpPreloads();
}

void GXTextureCache::_queuePreload(const std::string& full)
{
    const auto rank = m_preloadRanks.find(full);
    if (rank == m_preloadRanks.end() || m_pTextures->objectForKey(full) || m_decodedAhead.count(full) ||
        m_preloading.count(full))
        return;
    m_preloadQueue.emplace(rank->second, full);
}

void GXTextureCache::_pumpPreloads()
{
    while (!m_preloadQueue.empty() && m_preloading.size() < kDecodesUnderWay) {
        const auto next = m_preloadQueue.begin();
        // Full: a picture named earlier takes the place of the latest named one decoded.
        while (m_decodedBytes >= m_preloadBudget && !m_decodedAhead.empty()) {
            auto latest = m_decodedAhead.begin();
            for (auto it = m_decodedAhead.begin(); it != m_decodedAhead.end(); ++it)
                if (m_preloadRanks[it->first] > m_preloadRanks[latest->first])
                    latest = it;
            if (m_preloadRanks[latest->first] < next->first)
                break;
            m_decodedBytes -= latest->second.bytes;
            latest->second.image->release();
            const std::string dropped = latest->first;
            m_decodedAhead.erase(latest);
            _queuePreload(dropped);
        }
        if (m_decodedBytes >= m_preloadBudget)
            return;
        const std::string full = next->second;
        m_preloadQueue.erase(next);
        if (m_pTextures->objectForKey(full) || m_decodedAhead.count(full) || m_preloading.count(full))
            continue;
        if (!m_decoder)
            m_decoder = std::make_unique<VRN::Worker>("TextureDecoder");
        std::shared_ptr<Preloads> preloads = m_preloads;
        const GXImage::EImageFormat format = formatForPath(full);
        const bool posted = m_decoder->post([preloads, full, format] {
            auto* image = new GXImage();
            if (!image->initWithImageFileThreadSafe(full.c_str(), format)) {
                image->release();
                image = nullptr;
            }
            {
                std::lock_guard<std::mutex> lock(preloads->mutex);
                preloads->decoded.emplace_back(full, image);
            }
            if (auto pool = GXOperationPool::instance())
                pool->executeInMainThreadLater([preloads] {
                    if (preloads->cache)
                        preloads->cache->_takePreloaded();
                });
        });
        if (!posted)
            return;
        m_preloading.insert(full);
    }
}

void GXTextureCache::finishPreloads(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    // Each batch taken lets the next ones go, while the budget allows.
    while (m_decoder && !m_preloading.empty() && std::chrono::steady_clock::now() < until) {
        m_decoder->waitUntilIdle(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        _takePreloaded();
    }
    _takePreloaded();
}

void GXTextureCache::_takePreloaded()
{
    std::deque<std::pair<std::string, GXImage*>> decoded;
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        decoded.swap(m_preloads->decoded);
    }
    for (auto& [full, image] : decoded) {
        m_preloading.erase(full);
        if (!image)
            continue;
        // Named no more, or already made otherwise: not kept.
        if (!m_preloadRanks.count(full) || m_pTextures->objectForKey(full) || m_decodedAhead.count(full)) {
            image->release();
            continue;
        }
        const std::size_t bytes = std::size_t(image->getWidth()) * image->getHeight() * 4;
        m_decodedAhead.emplace(full, DecodedAhead{image, bytes});
        m_decodedBytes += bytes;
    }
    _pumpPreloads();
}

GXTexture2D* GXTextureCache::_textureFromDecodedAhead(const std::string& full)
{
    auto waiting = m_decodedAhead.find(full);
    if (waiting == m_decodedAhead.end())
        return nullptr;
    GXImage* image = waiting->second.image;
    m_decodedBytes -= waiting->second.bytes;
    m_decodedAhead.erase(waiting);
    GXTexture2D* result = nullptr;
    auto* texture = new GXTexture2D();
    texture->setMetadata(_loadGXTexture2DMetadata(full));
    if (texture->initWithImage(image)) {
        m_pTextures->setObject(texture, full);
        result = texture;
    }
    texture->release();
    image->release();
    _pumpPreloads();
    return result;
}

GXMetadata GXTextureCache::_loadGXTexture2DMetadata(const std::string& fullPath)
{
    return GXMetadata{GXFileUtils::sharedFileUtils()->isFullHDAsset(fullPath) ? 2.0f : 1.0f};
}

GXTexture2D* GXTextureCache::addImage(const char* path)
{
    if (!path)
        return nullptr;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (full.empty())
        return nullptr;
    if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(full)))
        return t;
    if (m_preloading.count(full))
        _takePreloaded();
    if (GXTexture2D* t = _textureFromDecodedAhead(full))
        return t;
    std::string lower = lowerCopy(full);
    if (has(lower, ".pvr"))
        return addPVRImage(full.c_str());
    if (has(lower, ".pkm"))
        return addETCImage(full.c_str());
    const GXImage::EImageFormat format = formatForPath(full);
    GXImage* image = new GXImage();
    GXTexture2D* result = nullptr;
    ++m_mainThreadDecodes;
    if (image->initWithImageFile(full.c_str(), format)) {
        auto* texture = new GXTexture2D();
        texture->setMetadata(_loadGXTexture2DMetadata(full));
        if (texture->initWithImage(image)) {
            m_pTextures->setObject(texture, full);
            result = texture;
        }
        texture->release();
    }
    image->release();
    return result;
}

GXTexture2D* GXTextureCache::addPVRImage(const char* path)
{
    if (!path)
        return nullptr;
    std::string key = path;
    if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(key)))
        return t;
    auto* texture = new GXTexture2D();
    if (!texture->initWithPVRFile(GXFileUtils::sharedFileUtils()->fullPathForFilename(path).c_str())) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, key);
    texture->release();
    return texture;
}

GXTexture2D* GXTextureCache::addETCImage(const char* path)
{
    if (!path)
        return nullptr;
    if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(std::string(path))))
        return t;
    return nullptr; // ETC textures are not supported on this platform
}

GXTexture2D* GXTextureCache::addUIImage(GXImage* image, const char* key, bool fake)
{
    std::string lookup;
    if (key) {
        lookup = fake ? std::string(key) : GXFileUtils::sharedFileUtils()->fullPathForFilename(key);
        if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(lookup)))
            return t;
        if (auto* t = static_cast<GXTexture2D*>(m_pFakeTextures->objectForKey(lookup)))
            return t;
    }
    auto* texture = new GXTexture2D();
    texture->autorelease();
    texture->initWithImage(image);
    if (key)
        (fake ? m_pFakeTextures : m_pTextures)->setObject(texture, lookup);
    return texture;
}

void GXTextureCache::addImageAsync(const char* path, const Completion& completion)
{
    if (!path)
        return;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(full))) {
        if (completion)
            completion(t);
        return;
    }
    auto& entry = m_pending[full];
    if (!entry) {
        entry = std::make_unique<std::deque<Completion>>();
        retain(); // kept alive until the last runner of this load
        GXTextureCache* cache = this;
        pool()->executeInBackground([cache, full] {
            GXImage::EImageFormat format;
            auto ends = [&](const char* ext) {
                std::size_t n = std::char_traits<char>::length(ext);
                return full.size() >= n && full.compare(full.size() - n, n, ext) == 0;
            };
            if (ends(".jpg") || ends(".jpeg"))
                format = GXImage::kFmtJpg;
            else if (ends(".png") || ends(".PNG"))
                format = GXImage::kFmtPng;
            else if (ends(".tiff") || ends(".TIFF"))
                format = GXImage::kFmtTiff;
            else if (ends(".webp") || ends(".WEBP"))
                format = GXImage::kFmtWebp;
            else {
                cache->_callAddImageAsyncCompletions(full, nullptr);
                return;
            }
            auto* image = new GXImage();
            if (!image->initWithImageFileThreadSafe(full.c_str(), format)) {
                delete image;
                cache->_callAddImageAsyncCompletions(full, nullptr);
                return;
            }
            unsigned int latency = cache->m_uAsyncLatency.load();
            if (latency)
                std::this_thread::sleep_for(std::chrono::milliseconds(latency));
            if (auto p = GXOperationPool::instance())
                p->executeInMainThread([cache, full, image] { cache->_addImageAsyncMainThreadStep(full, image); });
        });
    }
    entry->push_back(completion);
}

void GXTextureCache::_addImageAsyncMainThreadStep(const std::string& fullPath, GXImage* image)
{
    GXTexture2D* texture = static_cast<GXTexture2D*>(m_pTextures->objectForKey(fullPath));
    if (texture) {
        texture->retain();
    } else {
        texture = new GXTexture2D();
        if (!texture->initWithImage(image)) {
            texture->release();
            image->release();
            _callAddImageAsyncCompletions(fullPath, nullptr);
            return;
        }
        m_pTextures->setObject(texture, fullPath);
    }
    image->release();
    _callAddImageAsyncCompletions(fullPath, texture);
    texture->release();
}

void GXTextureCache::_callAddImageAsyncCompletions(const std::string& fullPath, GXTexture2D* texture)
{
    if (texture) {
        texture->setMetadata(_loadGXTexture2DMetadata(fullPath));
        texture->retain();
    }
    GXTextureCache* cache = this;
    auto p = GXOperationPool::instance();
    if (!p)
        return; // the pool is gone: the program is shutting down
    p->executeInMainThread([cache, fullPath, texture] {
        auto it = cache->m_pending.find(fullPath);
        if (it != cache->m_pending.end()) {
            std::unique_ptr<std::deque<Completion>> queue = std::move(it->second);
            cache->m_pending.erase(it);
            for (auto& fn : *queue)
                if (fn)
                    fn(texture);
        }
        if (texture)
            texture->release();
        cache->release();
    });
}

void GXTextureCache::addImageAsync(const char* path, GXObject* target, SEL_CallFuncO selector)
{
    if (target)
        target->retain();
    auto holder = std::shared_ptr<GXObject>(target, [](GXObject* o) {
        if (o)
            o->release();
    });
    addImageAsync(path, [holder, selector](GXTexture2D* texture) {
        if (texture && holder && selector)
            (holder.get()->*selector)(texture);
    });
}

GXTexture2D* GXTextureCache::textureForKey(const char* key)
{
    if (!key)
        return nullptr;
    if (auto* t = static_cast<GXTexture2D*>(m_pFakeTextures->objectForKey(std::string(key))))
        return t;
    return static_cast<GXTexture2D*>(
        m_pTextures->objectForKey(GXFileUtils::sharedFileUtils()->fullPathForFilename(key)));
}

std::string GXTextureCache::keyForTexture(GXTexture2D* texture) { return m_pTextures->keyForObject(texture); }

void GXTextureCache::removeTexture(GXTexture2D* texture)
{
    if (!texture)
        return;
    for (GXDictionary* dict : {m_pTextures, m_pFakeTextures}) {
        std::vector<std::string> keys;
        for (GXDictElement* e : dict->elements())
            if (e->getObject() == texture)
                keys.push_back(e->getStrKey());
        for (const auto& k : keys)
            dict->removeObjectForKey(k);
    }
}

void GXTextureCache::removeTextureForKey(const char* key)
{
    if (!key)
        return;
    m_pTextures->removeObjectForKey(GXFileUtils::sharedFileUtils()->fullPathForFilename(key));
}

void GXTextureCache::removeUnusedTextures()
{
    std::vector<std::string> keys;
    for (GXDictElement* e : m_pTextures->elements())
        if (e->getObject()->retainCount() == 1)
            keys.push_back(e->getStrKey());
    for (const auto& k : keys) {
        m_pTextures->removeObjectForKey(k);
        // The screen may show it again: decoded ahead once more.
        _queuePreload(k);
    }
    if (!keys.empty())
        _pumpPreloads();
}

void GXTextureCache::removeAllTextures()
{
    m_pTextures->removeAllObjects();
    m_pFakeTextures->removeAllObjects();
}

GXDictionary* GXTextureCache::snapshotTextures()
{
    GXDictionary* copy = GXDictionary::create();
    for (GXDictElement* e : m_pTextures->elements())
        copy->setObject(e->getObject(), e->getStrKey());
    return copy;
}

std::string GXTextureCache::description() const
{
    return "<GXTextureCache | Number of textures = " + std::to_string(m_pTextures->count()) +
           "> | Number of fake textures = " + std::to_string(m_pFakeTextures->count());
}

std::string GXTextureCache::getCachedTextureInfo()
{
    std::string out;
    unsigned long count = 0, totalBytes = 0;
    for (GXDictionary* dict : {m_pTextures, m_pFakeTextures}) {
        for (GXDictElement* e : dict->elements()) {
            auto* t = static_cast<GXTexture2D*>(e->getObject());
            unsigned long bpp = t->bitsPerPixelForFormat();
            unsigned long bytes = static_cast<unsigned long>(t->getPixelsWide()) * t->getPixelsHigh() * bpp / 8;
            totalBytes += bytes;
            ++count;
            char line[4096];
            std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", e->getStrKey(),
                          static_cast<unsigned long>(t->retainCount()), static_cast<unsigned long>(t->getName()),
                          static_cast<unsigned long>(t->getPixelsWide()),
                          static_cast<unsigned long>(t->getPixelsHigh()), static_cast<long>(bpp), bytes / 1024);
            out += line;
        }
    }
    char total[256];
    std::snprintf(total, sizeof total, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(count), totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
    return out + total;
}

GXTexture2D* loadTextureTryingFileNameFirst(const std::string& path, GXTextureCache* cache, GXFileUtils* fileUtils)
{
    std::string component = path;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        slash = path.rfind('\\');
    if (slash != std::string::npos && slash + 1 < path.size())
        component = path.substr(slash + 1);
    std::string full = fileUtils->fullPathForFilename(component.c_str());
    if (!full.empty() && fileUtils->isFileExist(full))
        return cache->addImage(full.c_str());
    full = fileUtils->fullPathForFilename(path.c_str());
    if (!full.empty() && fileUtils->isFileExist(full))
        return cache->addImage(full.c_str());
    return nullptr;
}

} // namespace gx
