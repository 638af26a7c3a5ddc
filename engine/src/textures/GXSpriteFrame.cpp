/*
 * Builds sprite frames, which are rectangles cut from a texture, and keeps them by name in one
 * shared cache. Each frame holds its geometry twice, in pixels and in points, tied by a density
 * factor taken from the texture or its file name. Sheets flow from a plist file to a dictionary,
 * then to one frame per entry in the cache, from where they are fetched by name or alias. The
 * cache also remembers which plist files it has read, so the removal methods must keep that set in
 * step or a sheet could not be loaded again.
 */
#include "gx/GXSpriteFrame.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include <cmath>
#include <vector>

namespace gx {

namespace {
// Null until the first request for the cache and again after a purge.
GXSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

GXRect scaled(const GXRect& r, float f) { return GXRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f); }

// A missing key gives an empty string instead of null, so the result can be passed straight to the
// rect, point and size parsers.
const char* text(GXDictionary* d, const char* key) {
    const GXString* s = d->valueForKey(std::string(key));
    return s ? s->getCString() : "";
}
float number(GXDictionary* d, const char* key) {
    const GXString* s = d->valueForKey(std::string(key));
    return s ? s->floatValue() : 0.f;
}
int integer(GXDictionary* d, const char* key) {
    const GXString* s = d->valueForKey(std::string(key));
    return s ? s->intValue() : 0;
}
// A missing key counts as false.
bool flag(GXDictionary* d, const char* key) {
    const GXString* s = d->valueForKey(std::string(key));
    return s && s->boolValue();
}
} // namespace

// ---- GXSpriteFrame ----

GXSpriteFrame::~GXSpriteFrame() {
    if (m_pTexture) m_pTexture->release();
}

// Runs the given initializer on a new frame and hands it back autoreleased, so a caller that keeps
// the frame must retain it. The initializer's result is not looked at; all four in this file
// return true.
template <class F>
static GXSpriteFrame* makeFrame(F init) {
    auto* frame = new GXSpriteFrame();
    init(frame);
    return static_cast<GXSpriteFrame*>(frame->autorelease());
}

// The rectangle here is in points: the initializer multiplies it by the file's density factor.
GXSpriteFrame* GXSpriteFrame::create(const char* filename, const GXRect& rect) {
    return makeFrame([&](GXSpriteFrame* f) { f->initWithTextureFilename(filename, rect); });
}
// Unlike the shorter overload, this one takes the rectangle, offset and original size in pixels
// and stores them unscaled.
GXSpriteFrame* GXSpriteFrame::create(const char* filename, const GXRect& rect, bool rotated, const GXPoint& offset,
                                     const GXSize& originalSize) {
    return makeFrame([&](GXSpriteFrame* f) { f->initWithTextureFilename(filename, rect, rotated, offset, originalSize); });
}
// Covers the whole texture. The content size is already in points, which is what the overload with
// only a rectangle expects. A null texture gives a frame with an empty rectangle.
GXSpriteFrame* GXSpriteFrame::createWithTexture(GXTexture2D* texture) {
    GXSize size = texture ? texture->getContentSize() : GXSize();
    return createWithTexture(texture, GXRect(0, 0, size.width, size.height));
}
GXSpriteFrame* GXSpriteFrame::createWithTexture(GXTexture2D* texture, const GXRect& rect) {
    return makeFrame([&](GXSpriteFrame* f) { f->initWithTexture(texture, rect); });
}
// Takes pixel values, like the long overload of create.
GXSpriteFrame* GXSpriteFrame::createWithTexture(GXTexture2D* texture, const GXRect& rect, bool rotated,
                                                const GXPoint& offset, const GXSize& originalSize) {
    return makeFrame([&](GXSpriteFrame* f) { f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

// A frame in the cache, found by name or alias, wins. Otherwise the name is treated as an image
// file and the whole image becomes a new frame, which is not added to the frame cache. Returns
// null when neither works.
GXSpriteFrame* GXSpriteFrame::spriteFrameWithName(const std::string& name) {
    if (GXSpriteFrame* f = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str())) return f;
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str());
    return texture ? createWithTexture(texture) : nullptr;
}

// Texture metadata decides when there is any, and a missing value in it is stored as 0, which the
// pixel initializer then treats as 1. Without metadata the director's content scale is used, or 1
// when no director exists yet; asking hasSharedInstance first avoids creating one as a side
// effect.
void GXSpriteFrame::_initDensityFactorWithTexture(GXTexture2D* texture) {
    if (texture && texture->metadata()) m_fDensityFactor = texture->metadata()->densityFactor.value_or(0.f);
    else m_fDensityFactor = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.f;
}

// Works from the name alone, so no texture has to be loaded. The result is either 2 or 1, hence
// never zero.
void GXSpriteFrame::_initDensityFactorWithTextureFilename(const char* filename) {
    m_fDensityFactor = filename && GXFileUtils::sharedFileUtils()->isFullHDAsset(filename) ? 2.0f : 1.0f;
}

// Converts points to pixels and passes them on to the pixel overload, which divides them back.
// With a density of 2, a rectangle at 10,10 sized 50x20 becomes 20,20 sized 100x40 in pixels, and
// is kept as 50x20 in points.
bool GXSpriteFrame::initWithTexture(GXTexture2D* texture, const GXRect& rect) {
    _initDensityFactorWithTexture(texture);
    GXRect px = scaled(rect, m_fDensityFactor);
    return initWithTexture(texture, px, false, GXPointZero, px.size);
}

bool GXSpriteFrame::initWithTextureFilename(const char* filename, const GXRect& rect) {
    _initDensityFactorWithTextureFilename(filename);
    GXRect px = scaled(rect, m_fDensityFactor);
    return initWithTextureFilename(filename, px, false, GXPointZero, px.size);
}

// All measures arrive in pixels. The frame retains the texture and drops any file name, so
// getTexture returns this texture directly.
bool GXSpriteFrame::initWithTexture(GXTexture2D* texture, const GXRect& rect, bool rotated, const GXPoint& offset,
                                    const GXSize& originalSize) {
    _initDensityFactorWithTexture(texture);
    setTexture(texture);
    m_strTextureFilename.clear();
    // Guards the divisions below against a density of 0.
    float d = m_fDensityFactor > 0 ? m_fDensityFactor : 1.f;
    m_obRectInPixels = rect;
    m_obRect = scaled(rect, 1.f / d);
    m_obOffsetInPixels = offset;
    m_obOffset = offset / d;
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = originalSize / d;
    m_bRotated = rotated;
    return true;
}

bool GXSpriteFrame::initWithTextureFilename(const char* filename, const GXRect& rect, bool rotated,
                                            const GXPoint& offset, const GXSize& originalSize) {
    _initDensityFactorWithTextureFilename(filename);
    // Letting go of an earlier texture makes getTexture fall through to the new file name.
    setTexture(nullptr);
    m_strTextureFilename = filename ? filename : "";
    // Needs no zero check, since the file name gives only 1 or 2.
    float d = m_fDensityFactor;
    m_obRectInPixels = rect;
    m_obRect = scaled(rect, 1.f / d);
    m_obOffsetInPixels = offset;
    m_obOffset = offset / d;
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = originalSize / d;
    m_bRotated = rotated;
    return true;
}

// The four setters below take one unit and derive the other from the density factor, so that both
// stay in step. Change one field by hand and the other goes stale.
void GXSpriteFrame::setRect(const GXRect& rect) {
    m_obRect = rect;
    m_obRectInPixels = scaled(rect, m_fDensityFactor);
}
void GXSpriteFrame::setRectInPixels(const GXRect& rect) {
    m_obRectInPixels = rect;
    m_obRect = scaled(rect, m_fDensityFactor > 0 ? 1.f / m_fDensityFactor : 1.f);
}
void GXSpriteFrame::setOffset(const GXPoint& offset) {
    m_obOffset = offset;
    m_obOffsetInPixels = offset * m_fDensityFactor;
}
void GXSpriteFrame::setOffsetInPixels(const GXPoint& offset) {
    m_obOffsetInPixels = offset;
    m_obOffset = m_fDensityFactor > 0 ? offset / m_fDensityFactor : offset;
}

// A frame made from a file name loads its texture through the texture cache on request and does
// not store it, so each call asks the cache again. The caller gets no reference of its own.
GXTexture2D* GXSpriteFrame::getTexture() {
    if (m_pTexture) return m_pTexture;
    if (!m_strTextureFilename.empty())
        return GXTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    return nullptr;
}

// The new texture is retained before the old one is released, and setting the same texture again
// changes nothing.
void GXSpriteFrame::setTexture(GXTexture2D* texture) {
    if (texture == m_pTexture) return;
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

// The copy comes back with the reference from new, not autoreleased, so the caller must release
// it.
GXObject* GXSpriteFrame::copyWithZone(GXZone*) {
    auto* copy = new GXSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // Has to come after the initializer, which clears the texture.
    copy->setTexture(m_pTexture);
    return copy;
}

// ---- GXSpriteFrameCache ----

GXSpriteFrameCache* GXSpriteFrameCache::sharedSpriteFrameCache() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new GXSpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

// Drops the cache's own reference. The next call to sharedSpriteFrameCache builds a new, empty
// cache, so pointers to the old one must not be kept.
void GXSpriteFrameCache::purgeSharedSpriteFrameCache() {
    if (s_sharedSpriteFrameCache) s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

// Both dictionaries are owned through the reference from new, which the destructor gives back.
GXSpriteFrameCache::GXSpriteFrameCache() : m_pSpriteFrames(new GXDictionary()), m_pSpriteFramesAliases(new GXDictionary()) {}

GXSpriteFrameCache::~GXSpriteFrameCache() {
    m_pSpriteFrames->release();
    m_pSpriteFramesAliases->release();
}

unsigned int GXSpriteFrameCache::frameCount() const { return m_pSpriteFrames->count(); }

// Turns each entry under "frames" into a frame on the given texture. The format number from the
// metadata picks the key names to read; without metadata it is 0. The dictionary must not be null.
void GXSpriteFrameCache::addSpriteFramesWithDictionary(GXDictionary* dictionary, GXTexture2D* texture) {
    int format = 0;
    if (auto* meta = dynamic_cast<GXDictionary*>(dictionary->objectForKey(std::string("metadata"))))
        format = integer(meta, "format");
    auto* frames = dynamic_cast<GXDictionary*>(dictionary->objectForKey(std::string("frames")));
    if (!frames) return;
    // Frames of an unknown layout are skipped.
    if (format < 0 || format > 3) return;
    for (GXDictElement* e : frames->elements()) {
        auto* fd = dynamic_cast<GXDictionary*>(e->getObject());
        std::string name = e->getStrKey();
        // The first frame under a name stays; later sheets do not replace it. This also makes it
        // harmless to read a sheet again after only some of its frames were removed.
        if (!fd || m_pSpriteFrames->objectForKey(name)) continue;
        auto* frame = new GXSpriteFrame();
        if (format == 0) {
            GXRect rect(number(fd, "x"), number(fd, "y"), number(fd, "width"), number(fd, "height"));
            GXPoint offset(number(fd, "offsetX"), number(fd, "offsetY"));
            // The sign is dropped, so an original width of -64 is read as 64.
            GXSize original(static_cast<float>(std::abs(integer(fd, "originalWidth"))),
                            static_cast<float>(std::abs(integer(fd, "originalHeight"))));
            frame->initWithTexture(texture, rect, false, offset, original);
        } else if (format == 1 || format == 2) {
            GXRect rect = GXRectFromString(text(fd, "frame"));
            // The rotated key counts only in format 2; format 1 frames are always upright.
            bool rotated = format == 2 && flag(fd, "rotated");
            frame->initWithTexture(texture, rect, rotated, GXPointFromString(text(fd, "offset")),
                                   GXSizeFromString(text(fd, "sourceSize")));
        } else {
            GXSize spriteSize = GXSizeFromString(text(fd, "spriteSize"));
            GXRect textureRect = GXRectFromString(text(fd, "textureRect"));
            // Only the origin of textureRect is used; the size comes from spriteSize.
            frame->initWithTexture(texture, GXRect(textureRect.origin, spriteSize), flag(fd, "textureRotated"),
                                   GXPointFromString(text(fd, "spriteOffset")),
                                   GXSizeFromString(text(fd, "spriteSourceSize")));
            if (auto* aliases = dynamic_cast<GXArray*>(fd->objectForKey(std::string("aliases")))) {
                for (unsigned int i = 0; i < aliases->count(); ++i) {
                    auto* alias = dynamic_cast<GXString*>(aliases->objectAtIndex(i));
                    if (!alias) continue;
                    // Maps the alias to the frame's real name, not to the frame, so removing the
                    // frame also leaves the alias without a result.
                    m_pSpriteFramesAliases->setObject(GXString::create(name), alias->getString());
                }
            }
        }
        m_pSpriteFrames->setObject(frame, name);
        // The dictionary holds its own reference now. Without this release the count would stay
        // above 1 and removeUnusedSpriteFrames would never drop the frame.
        frame->release();
    }
}

void GXSpriteFrameCache::addSpriteFramesWithFile(const char* plist) {
    addSpriteFramesWithFile(plist, GXFileUtils::sharedFileUtils());
}

void GXSpriteFrameCache::addSpriteFramesWithFile(const char* plist, GXFileUtils* fileUtils) {
    // Sheets are remembered by the name as passed in, not by full path, so two spellings of one
    // file are read separately.
    if (!plist || m_loadedFileNames.count(plist)) return;
    std::string full = fileUtils->fullPathForFilename(plist);
    GXDictionary* dict = GXDictionary::createWithContentsOfFileThreadSafe(full.c_str());
    if (!dict) {
        log(LogSeverity::info, "", std::string("Could not read dictionary ") + plist + " fullPath=" + full);
        return;
    }
    std::string texturePath;
    if (auto* meta = dynamic_cast<GXDictionary*>(dict->objectForKey(std::string("metadata")))) {
        std::string name = text(meta, "textureFileName");
        // The texture name in the metadata is resolved relative to the plist file.
        if (!name.empty()) texturePath = fileUtils->fullPathFromRelativeFile(name.c_str(), plist);
    }
    if (texturePath.empty()) {
        std::string p = plist;
        // Without a texture name, the image is expected beside the plist: "ui/menu.plist" gives
        // "ui/menu.png". A dot in a folder name is no extension, so "ui.v2/menu" becomes
        // "ui.v2/menu.png".
        std::size_t dot = p.rfind('.');
        std::size_t slash = p.rfind('/');
        // A name without an extension gets ".png" added to the whole name.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
        texturePath = p + ".png";
    }
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture) {
        addSpriteFramesWithDictionary(dict, texture);
        // Recorded only once the texture has loaded, so a failed attempt can be repeated.
        m_loadedFileNames.insert(plist);
    }
    dict->release();
}

void GXSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture) addSpriteFramesWithFile(plist, texture);
}

// Neither checks nor updates the set of loaded files: the plist is parsed on every call, and
// frames whose names are already cached are skipped.
void GXSpriteFrameCache::addSpriteFramesWithFile(const char* plist, GXTexture2D* texture) {
    if (!plist) return;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    GXDictionary* dict = GXDictionary::createWithContentsOfFileThreadSafe(full.c_str());
    if (!dict) return;
    addSpriteFramesWithDictionary(dict, texture);
    dict->release();
}

void GXSpriteFrameCache::addSpriteFrame(GXSpriteFrame* frame, const char* frameName) {
    if (frame && frameName) m_pSpriteFrames->setObject(frame, std::string(frameName));
}

// Real frame names come before aliases. An alias is followed one step to its real name, and the
// result is null if that frame has been removed.
GXSpriteFrame* GXSpriteFrameCache::spriteFrameByName(const char* name) {
    if (!name) return nullptr;
    if (auto* f = static_cast<GXSpriteFrame*>(m_pSpriteFrames->objectForKey(std::string(name)))) return f;
    if (auto* key = dynamic_cast<GXString*>(m_pSpriteFramesAliases->objectForKey(std::string(name))))
        return static_cast<GXSpriteFrame*>(m_pSpriteFrames->objectForKey(key->getString()));
    return nullptr;
}

std::string GXSpriteFrameCache::keyForSpriteFrame(GXSpriteFrame* frame) { return m_pSpriteFrames->keyForObject(frame); }

// The file names go too; otherwise the sheets would count as loaded and their frames would not
// come back.
void GXSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_loadedFileNames.clear();
}

void GXSpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> keys;
    // A count of 1 means that only this dictionary holds the frame. Keys are collected first so
    // that the dictionary does not change while it is being walked.
    for (GXDictElement* e : m_pSpriteFrames->elements())
        if (e->getObject()->retainCount() == 1) keys.push_back(e->getStrKey());
    for (const auto& k : keys) m_pSpriteFrames->removeObjectForKey(k);
    // Frames do not record their sheet, so every file is made loadable again; frames still cached
    // are skipped on reloading.
    if (!keys.empty()) m_loadedFileNames.clear();
}

void GXSpriteFrameCache::removeSpriteFrameByName(const char* name) {
    if (!name) return;
    if (auto* key = dynamic_cast<GXString*>(m_pSpriteFramesAliases->objectForKey(std::string(name)))) {
        std::string frameName = key->getString();
        // Given an alias, the frame behind it is removed, so its real name stops working as well.
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(frameName);
    } else {
        m_pSpriteFrames->removeObjectForKey(std::string(name));
    }
    m_loadedFileNames.clear();
}

// Matches by name only, so a frame of the same name from another sheet is removed too.
void GXSpriteFrameCache::removeSpriteFramesFromDictionary(GXDictionary* dictionary) {
    auto* frames = dynamic_cast<GXDictionary*>(dictionary->objectForKey(std::string("frames")));
    if (!frames) return;
    std::vector<std::string> keys;
    for (GXDictElement* e : frames->elements())
        if (m_pSpriteFrames->objectForKey(std::string(e->getStrKey()))) keys.push_back(e->getStrKey());
    for (const auto& k : keys) m_pSpriteFrames->removeObjectForKey(k);
}

// Parses the plist again to learn the frame names, then forgets the file so that it can be loaded
// anew.
void GXSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    if (!plist) return;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    GXDictionary* dict = GXDictionary::createWithContentsOfFileThreadSafe(full.c_str());
    if (!dict) return;
    removeSpriteFramesFromDictionary(dict);
    m_loadedFileNames.erase(plist);
    dict->release();
}

// Compares by texture pointer. Frames that hold only a file name get their texture from the
// texture cache for the comparison.
void GXSpriteFrameCache::removeSpriteFramesFromTexture(GXTexture2D* texture) {
    std::vector<std::string> keys;
    for (GXDictElement* e : m_pSpriteFrames->elements())
        if (static_cast<GXSpriteFrame*>(e->getObject())->getTexture() == texture) keys.push_back(e->getStrKey());
    for (const auto& k : keys) m_pSpriteFrames->removeObjectForKey(k);
}

// Cheap to call repeatedly, because a sheet that has loaded is not read again. Returns null if the
// cache has no such frame afterwards.
GXSpriteFrame* spriteFrameFromSheet(const std::string& plist, const std::string& frameName, GXSpriteFrameCache* cache,
                                    GXFileUtils* fileUtils) {
    cache->addSpriteFramesWithFile(plist.c_str(), fileUtils);
    return cache->spriteFrameByName(frameName.c_str());
}

// Makes a new frame over the whole image on each call and does not put it in the frame cache.
GXSpriteFrame* getFullTextureSpriteFrame(const std::string& imagePath, GXTextureCache* cache, GXFileUtils* fileUtils) {
    GXTexture2D* texture = loadTextureTryingFileNameFirst(imagePath, cache, fileUtils);
    if (!texture) return nullptr;
    GXSize size = texture->getContentSize();
    return GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, size.width, size.height));
}

} // namespace gx
