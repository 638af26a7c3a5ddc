/*
 * Turns picture files into textures shared by full path, so that a second request gets the same
 * object. A picture is decoded at once by the caller, in the background with completions run on
 * the main thread, or ahead of need by a worker that leaves the pixels waiting until they are
 * asked for. Decoding ahead follows a ranked list under a byte budget, and changes to the list,
 * the budget or the waiting pictures set the queue going again. Textures and the cache's own maps
 * belong to the main thread; what the decoding worker shares with it sits in one block under a
 * mutex.
 */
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
#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <thread>
#include <vector>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace gx {

namespace {
GXTextureCache* s_sharedTextureCache = nullptr;

// Pictures decoded ahead are not needed for the frame being drawn: on a busy
// machine the threads drawing it go first. Once per decoding thread.
constexpr int kDecoderNiceSteps = 10;
void giveWayToDrawing()
{
#ifdef __linux__
    // Linux keeps a nice value for each thread, and a thread id passed here changes just that one.
    // The thread_local makes repeated calls lower it no further. 19 is the weakest priority there
    // is, so a thread at 12 goes to 19, not 22.
    static thread_local const bool lowered = [] {
        const auto thread = static_cast<id_t>(syscall(SYS_gettid));
        const int now = getpriority(PRIO_PROCESS, thread);
        return setpriority(PRIO_PROCESS, thread, std::min(19, now + kDecoderNiceSteps)) == 0;
    }();
    (void)lowered;
#endif
}

std::string lowerCopy(std::string s)
{
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // above 127 are where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// The decoder's format for a full path, as addImage tells it; kFmtRawData for
// what it does not decode (compressed GPU textures).
GXImage::EImageFormat formatForPath(const std::string& full)
{
    // The extension is looked for anywhere in the path and the first test that hits wins, so
    // cover.pkm.png counts as a GPU texture. addImage tests the same way, and the two must agree
    // on what can be decoded ahead.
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

// What preloads may keep decoded and waiting at once.
constexpr std::size_t kDecodedAheadBudget = 12u << 20;

// Decoded pictures and the texture storage made from them are large and
// short-lived. glibc raises its threshold for mapping a block of its own
// once the first such block is freed, and keeps the later ones in the heap,
// where what is let go stays resident; a fixed threshold hands them back.
// The window, once open, raises it to a frame's size: the renderer's buffers
// of every frame weigh more than the pictures' copies do.
void returnLargeBlocksToTheSystem()
{
#ifdef __GLIBC__
    // Setting the threshold by hand turns off glibc's own adjustment of it, and the static does so
    // once per process.
    static const bool once = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0;
    (void)once;
#endif
}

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

// What the decoding worker shares with the main thread; outlives the cache
// for the hand-overs still queued on the main thread. The worker takes the
// next picture to decode itself while the bytes decoded and not yet let go
// by the main thread stay under the budget, and leave room for that picture
// where an earlier decode told its size.
struct GXTextureCache::Preloads {
    std::mutex mutex;
    std::condition_variable decodedOne;
    GXTextureCache* cache = nullptr;
    // Ordered, so begin() is the waiting picture that was named earliest.
    std::map<std::size_t, std::string> queue; // by rank
    // Full path the worker is busy with, empty between pictures. The main thread checks it so as
    // not to queue or decode the same file again.
    std::string decoding;
    // Bytes are counted from the end of the decode until _letGo, so pictures still in the
    // hand-over list count as well as those the main thread has taken.
    std::size_t bytes = 0, budget = 0;
    // Set before the job is posted and cleared when the worker leaves its loop, both under the
    // mutex, so one job at a time works on the queue.
    bool running = false;
    // The image is null for a file that could not be decoded.
    std::deque<std::pair<std::string, GXImage*>> decoded;
    // The decoded bytes of every picture decoded so far, by full path.
    std::map<std::string, std::size_t> sizes;

    // Whether the first picture queued may be decoded now (under the mutex;
    // an empty queue needs no room). One decoded before and let go to make
    // room for a nearer one waits until it fits again: decoded at once, it
    // would only go again the next time a nearer one is asked for.
    bool roomForNext() const
    {
        if (queue.empty())
            return true;
        // With a budget of 12 MB and 8 MB held, a picture of unknown size may start and overshoot,
        // while one known to take 6 MB waits. With nothing held even a picture larger than the
        // budget goes ahead, or it would never get its turn. A budget of 0 stops decoding ahead.
        if (bytes >= budget)
            return false;
        const auto size = sizes.find(queue.begin()->second);
        return bytes == 0 || size == sizes.end() || bytes + size->second <= budget;
    }
};

GXTextureCache::GXTextureCache()
    : m_pFakeTextures(new GXDictionary()), m_pTextures(new GXDictionary()), m_preloads(std::make_shared<Preloads>()),
      m_preloadBudget(kDecodedAheadBudget)
{
    returnLargeBlocksToTheSystem();
    m_preloads->cache = this;
}

GXTextureCache::~GXTextureCache()
{
    if (m_decoder)
        m_decoder->stop();
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        // Hand-overs still queued hold the shared block, not the cache; they find null here and do
        // nothing.
        m_preloads->cache = nullptr;
        for (auto& entry : m_preloads->decoded)
            if (entry.second)
                entry.second->release();
        m_preloads->decoded.clear();
    }
    for (auto& [full, waiting] : m_decodedAhead)
        waiting.image->release();
    m_decodedAhead.clear();
    m_pTextures->release();
    m_pFakeTextures->release();
}

unsigned int GXTextureCache::preloadImages(const std::vector<std::string>& paths)
{
    GXFileUtils* files = GXFileUtils::sharedFileUtils();
    // The new list replaces the old one. Ranks run 0, 1, 2 in the order of the paths, and a
    // repeated, missing or GPU-format file takes none. A picture already decoded and named again
    // is kept under its new rank.
    m_preloadRanks.clear();
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        m_preloads->queue.clear();
    }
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
        _letGo(it->second);
        it = m_decodedAhead.erase(it);
    }
    _pumpPreloads();
    return ++m_preloadSet;
}

void GXTextureCache::forgetPreloads(unsigned int preloads)
{
    // The number names one list, so a screen that closes late can't cancel the list of the screen
    // after it. Forgetting starts a new, empty list, and a second call with the same number does
    // nothing.
    if (preloads == m_preloadSet)
        preloadImages({});
}

void GXTextureCache::setPreloadBudget(std::size_t bytes)
{
    // Waiting pictures are given up only to make room for a queued one, so a lower budget frees
    // nothing while the queue is empty.
    m_preloadBudget = bytes;
    _pumpPreloads();
}

bool GXTextureCache::isPreloading() const
{
    std::lock_guard<std::mutex> lock(m_preloads->mutex);
    // Pictures decoded but not yet taken over count as work under way; those queued for lack of
    // room do not.
    return m_preloads->running || !m_preloads->decoded.empty();
}

std::size_t GXTextureCache::decodedAheadBytes() const
{
    std::size_t bytes = 0;
    for (const auto& [full, waiting] : m_decodedAhead)
        bytes += waiting.bytes;
    return bytes;
}

void GXTextureCache::_queuePreload(const std::string& full)
{
    const auto rank = m_preloadRanks.find(full);
    // Callers may offer any path: it is queued only if it is on the current list and has neither a
    // texture nor pixels waiting. Offering it twice changes nothing, as emplace keeps the entry
    // already there.
    if (rank == m_preloadRanks.end() || m_pTextures->objectForKey(full) || m_decodedAhead.count(full))
        return;
    std::lock_guard<std::mutex> lock(m_preloads->mutex);
    if (m_preloads->decoding != full)
        m_preloads->queue.emplace(rank->second, full);
}

void GXTextureCache::_letGo(const DecodedAhead& waiting)
{
    waiting.image->release();
    std::lock_guard<std::mutex> lock(m_preloads->mutex);
    // The worker reads this count, hence the lock, and min keeps the unsigned value from wrapping.
    // Taking the entry out of m_decodedAhead is left to the caller.
    m_preloads->bytes -= std::min(m_preloads->bytes, waiting.bytes);
}

// Makes room for the nearest queued picture at the cost of farther ones, then starts the worker if
// it is idle. It takes the mutex itself, so it must be called without it.
void GXTextureCache::_pumpPreloads()
{
    std::size_t next = 0;
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        m_preloads->budget = m_preloadBudget;
        if (m_preloads->queue.empty())
            return;
        next = m_preloads->queue.begin()->first;
    }
    // Full: a picture named earlier takes the place of the latest named one waiting.
    while (!m_decodedAhead.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_preloads->mutex);
            if (m_preloads->roomForNext())
                break;
        }
        // With ranks 1, 5 and 7 waiting and 3 queued, 7 goes first, then 5 if there is still no
        // room. 1 stays, being nearer than the one that wants in.
        auto latest = m_decodedAhead.begin();
        for (auto it = m_decodedAhead.begin(); it != m_decodedAhead.end(); ++it)
            if (m_preloadRanks[it->first] > m_preloadRanks[latest->first])
                latest = it;
        if (m_preloadRanks[latest->first] < next)
            break;
        // Copied because the erase destroys the key. It is queued again only after the erase,
        // since _queuePreload refuses a path that still has pixels waiting.
        const std::string dropped = latest->first;
        _letGo(latest->second);
        m_decodedAhead.erase(latest);
        _queuePreload(dropped);
    }
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        // Testing and setting the flag under one lock keeps a second job from being posted beside
        // the first.
        if (m_preloads->running || !m_preloads->roomForNext())
            return;
        m_preloads->running = true;
    }
    if (!m_decoder)
        m_decoder = std::make_unique<VRN::Worker>("TextureDecoder");
    std::shared_ptr<Preloads> preloads = m_preloads;
    if (!m_decoder->post([preloads] { _decodeAhead(preloads); })) {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        // The job was not accepted, so nothing else would clear the flag, and every later pump
        // would stop at it.
        m_preloads->running = false;
    }
}

// On the worker: decodes the queue, nearest first, while the budget allows.
void GXTextureCache::_decodeAhead(const std::shared_ptr<Preloads>& preloads)
{
    giveWayToDrawing();
    for (;;) {
        std::string full;
        {
            std::lock_guard<std::mutex> lock(preloads->mutex);
            // The decision to leave and the cleared flag share one lock, so a picture queued just
            // afterwards meets a pump that sees no worker and starts one.
            if (preloads->queue.empty() || !preloads->roomForNext()) {
                preloads->running = false;
                return;
            }
            full = preloads->queue.begin()->second;
            preloads->queue.erase(preloads->queue.begin());
            preloads->decoding = full;
        }
        auto* image = new GXImage();
        // Decoding runs without the lock, so the main thread can go on using the queue meanwhile.
        if (!image->initWithImageFileThreadSafe(full.c_str(), formatForPath(full))) {
            image->release();
            image = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(preloads->mutex);
            // Cleared in the same locked step that publishes the result, so whoever waited for
            // this path finds it in the list on waking.
            preloads->decoding.clear();
            preloads->decoded.emplace_back(full, image);
            if (image) {
                // Four bytes a pixel: 1024 by 512 counts as 2 MiB. _takePreloaded must arrive at
                // the same figure, as that is what _letGo subtracts.
                const std::size_t size = std::size_t(image->getWidth()) * image->getHeight() * 4;
                preloads->bytes += size;
                preloads->sizes[full] = size;
            }
        }
        preloads->decodedOne.notify_all();
        // Only a nudge: the pictures travel in the shared list, so one call may take several and
        // the next find none.
        if (auto pool = GXOperationPool::instance())
            pool->executeInMainThreadLater([preloads] {
                if (preloads->cache)
                    preloads->cache->_takePreloaded();
            });
    }
}

void GXTextureCache::finishPreloads(std::chrono::milliseconds limit)
{
    // Once the limit is up, whatever is ready is taken over directly, without waiting for the
    // queued hand-overs.
    if (m_decoder)
        m_decoder->waitUntilIdle(limit);
    _takePreloaded();
}

void GXTextureCache::_takePreloaded()
{
    std::deque<std::pair<std::string, GXImage*>> decoded;
    {
        std::lock_guard<std::mutex> lock(m_preloads->mutex);
        // Swapped out and worked on without the lock, because _letGo and _pumpPreloads below take
        // the same mutex.
        decoded.swap(m_preloads->decoded);
    }
    for (auto& [full, image] : decoded) {
        if (!image)
            continue;
        const DecodedAhead waiting{image, std::size_t(image->getWidth()) * image->getHeight() * 4};
        // Named no more, or already made otherwise: not kept.
        if (!m_preloadRanks.count(full) || m_pTextures->objectForKey(full) || m_decodedAhead.count(full)) {
            _letGo(waiting);
            continue;
        }
        m_decodedAhead.emplace(full, waiting);
    }
    _pumpPreloads();
}

GXTexture2D* GXTextureCache::_textureFromPreload(const std::string& full)
{
    if (!m_preloadRanks.count(full))
        return nullptr;
    {
        // Being decoded: waited for, the main thread would only do it again.
        std::unique_lock<std::mutex> lock(m_preloads->mutex);
        // Returns at once unless the worker is on this very file. If the time runs out, nothing is
        // found below and addImage decodes the file itself.
        m_preloads->decodedOne.wait_for(lock, std::chrono::seconds(30), [&] { return m_preloads->decoding != full; });
        // Still queued: the caller decodes it now, the worker goes on with the others.
        for (auto it = m_preloads->queue.begin(); it != m_preloads->queue.end(); ++it)
            if (it->second == full) {
                m_preloads->queue.erase(it);
                break;
            }
    }
    // The picture may be decoded while its hand-over still waits for this thread, so it is fetched
    // here. The lock above has to be gone by now.
    _takePreloaded();
    return _textureFromDecodedAhead(full);
}

GXTexture2D* GXTextureCache::_textureFromDecodedAhead(const std::string& full)
{
    auto found = m_decodedAhead.find(full);
    if (found == m_decodedAhead.end())
        return nullptr;
    const DecodedAhead waiting = found->second;
    // Erased before the upload, so that the pump at the end can't choose this entry to make room
    // and release its image a second time.
    m_decodedAhead.erase(found);
    GXTexture2D* result = nullptr;
    auto* texture = new GXTexture2D();
    texture->setMetadata(_loadGXTexture2DMetadata(full));
    if (texture->initWithImage(waiting.image)) {
        // The cache's reference keeps a stored texture alive past the release below; one that
        // failed to initialise goes with it.
        m_pTextures->setObject(texture, full);
        result = texture;
    }
    texture->release();
    _letGo(waiting);
    _pumpPreloads();
    return result;
}

GXMetadata GXTextureCache::_loadGXTexture2DMetadata(const std::string& fullPath)
{
    return GXMetadata{GXFileUtils::sharedFileUtils()->isFullHDAsset(fullPath) ? 2.0f : 1.0f};
}

bool GXTextureCache::isAtHand(const char* path) const
{
    if (!path)
        return false;
    const std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // Waiting pixels count too, as only the upload is left to do. A picture still being decoded
    // does not.
    return !full.empty() && (m_pTextures->objectForKey(full) || m_decodedAhead.count(full));
}

GXTexture2D* GXTextureCache::addImage(const char* path)
{
    if (!path)
        return nullptr;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (full.empty())
        return nullptr;
    // The cheapest source comes first: a finished texture, then pixels decoded ahead, then the
    // file. A failure is not remembered, so the next call tries again.
    if (auto* t = static_cast<GXTexture2D*>(m_pTextures->objectForKey(full)))
        return t;
    if (GXTexture2D* t = _textureFromPreload(full))
        return t;
    std::string lower = lowerCopy(full);
    if (has(lower, ".pvr"))
        return addPVRImage(full.c_str());
    if (has(lower, ".pkm"))
        return addETCImage(full.c_str());
    const GXImage::EImageFormat format = formatForPath(full);
    GXImage* image = new GXImage();
    GXTexture2D* result = nullptr;
    // Counts the decodes that preloading did not spare the caller, including those that fail.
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
    // The path serves as the key as given, so a caller must pass the full path to share the entry
    // with addImage.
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
        // A fake key is used as given, while a real one is resolved like a file name. Both
        // dictionaries are searched in either case, but a new texture goes only into the one its
        // kind calls for. Without a key nothing is cached, and the caller must retain the result
        // to keep it.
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
        // Here the completion runs before this call returns, so callers must be ready for that as
        // well as for a later call.
        if (completion)
            completion(t);
        return;
    }
    // The first request for a path makes the entry and starts the load; later ones only join its
    // queue. Three requests during one load cost one decode and get three completions.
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
                // A format not matched above, GPU textures included, ends in completions with a
                // null texture.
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
    // addImage may have loaded the same file in the meantime. Its texture is then used and the
    // pixels decoded here are dropped.
    GXTexture2D* texture = static_cast<GXTexture2D*>(m_pTextures->objectForKey(fullPath));
    if (texture) {
        // Gives this branch a reference of its own, as the new texture has in the other, so that
        // one release at the end suits both.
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
        // Holds the texture until the queued job has run its completions.
        texture->retain();
    }
    GXTextureCache* cache = this;
    auto p = GXOperationPool::instance();
    if (!p)
        return; // the pool is gone: the program is shutting down
    p->executeInMainThread([cache, fullPath, texture] {
        auto it = cache->m_pending.find(fullPath);
        if (it != cache->m_pending.end()) {
            // Moved out and erased before any completion runs: one that asks for the same path
            // again must start a new load, not add to the deque being walked.
            std::unique_ptr<std::deque<Completion>> queue = std::move(it->second);
            cache->m_pending.erase(it);
            for (auto& fn : *queue)
                if (fn)
                    fn(texture);
        }
        if (texture)
            texture->release();
        // Balances the retain addImageAsync made for this load. It comes last because it may
        // destroy the cache.
        cache->release();
    });
}

void GXTextureCache::addImageAsync(const char* path, GXObject* target, SEL_CallFuncO selector)
{
    if (target)
        target->retain();
    // Completions can be copied, so the target's reference sits in a shared pointer and is
    // released once, with the last copy, whether or not the load succeeds.
    auto holder = std::shared_ptr<GXObject>(target, [](GXObject* o) {
        if (o)
            o->release();
    });
    addImageAsync(path, [holder, selector](GXTexture2D* texture) {
        // The target is not told of a failed load.
        if (texture && holder && selector)
            (holder.get()->*selector)(texture);
    });
}

GXTexture2D* GXTextureCache::textureForKey(const char* key)
{
    if (!key)
        return nullptr;
    // Fake keys are tried first, so a fake entry hides a file of the same name.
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
        // Gathered first so that the dictionary is not changed while it is walked. The same
        // texture may sit under several keys.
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
    // A count of 1 means that only this dictionary still holds the texture. Fake textures are not
    // looked at.
    for (GXDictElement* e : m_pTextures->elements())
        if (e->getObject()->retainCount() == 1)
            keys.push_back(e->getStrKey());
    for (const auto& k : keys) {
        m_pTextures->removeObjectForKey(k);
        // The screen may show it again: decoded ahead once more.
        _queuePreload(k);
    }
    if (!keys.empty()) {
        _pumpPreloads();
        _trimHeapSoon();
    }
}

// The small blocks the dropped textures leave free in the heap go back to
// the system too, on the decoder's thread, at most once a second.
void GXTextureCache::_trimHeapSoon()
{
#ifdef __GLIBC__
    const auto now = std::chrono::steady_clock::now();
    // A request within a second of the last one is dropped, not put off.
    if (now - m_lastTrim < std::chrono::seconds(1))
        return;
    m_lastTrim = now;
    if (!m_decoder)
        m_decoder = std::make_unique<VRN::Worker>("TextureDecoder");
    m_decoder->post([] { malloc_trim(0); });
#endif
}

void GXTextureCache::removeAllTextures()
{
    // Only the cache's references go. A texture held elsewhere lives on, and the next request for
    // its path makes a second one.
    m_pTextures->removeAllObjects();
    m_pFakeTextures->removeAllObjects();
}

GXDictionary* GXTextureCache::snapshotTextures()
{
    GXDictionary* copy = GXDictionary::create();
    // Copies the mapping, not the pixels: the entries are the same texture objects, and fake ones
    // are left out.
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
            // 512 by 256 at 16 bits gives 262144 bytes, or 256 KB. The division comes last, so a
            // format of 4 bits a pixel is not rounded down to 0.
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
    // For ui/icons/a.png this tries a.png first and the whole path second. A backslash counts only
    // where there is no forward slash, and a path that ends in its separator is tried whole.
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        slash = path.rfind('\\');
    if (slash != std::string::npos && slash + 1 < path.size())
        component = path.substr(slash + 1);
    std::string full = fileUtils->fullPathForFilename(component.c_str());
    // A name that resolves but has no file behind it falls through to the whole path.
    if (!full.empty() && fileUtils->isFileExist(full))
        return cache->addImage(full.c_str());
    full = fileUtils->fullPathForFilename(path.c_str());
    if (!full.empty() && fileUtils->isFileExist(full))
        return cache->addImage(full.c_str());
    return nullptr;
}

} // namespace gx
