/*
 * Describes cut-outs of textures and keeps them by name. A frame holds its rectangle, offset and
 * original size twice, in pixels and in the engine's own units, and refers to its texture directly
 * or by file name. The cache fills itself from a sheet's dictionary, finds frames by name or alias
 * and remembers which sheets it has loaded. The two free functions at the end work on a cache
 * passed in by the caller.
 */
#pragma once
// Sprite frames (a rectangle of a texture with trimming and rotation, and a
// density factor) and the cache of frames loaded from sprite sheets.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <set>
#include <string>

namespace gx {

class GXDictionary;
class GXFileUtils;
class GXTexture2D;
class GXTextureCache;

// Carries no state: a frame's getter makes a new empty value and its setter ignores the argument.
struct GXVolatileTexture2DLock {};

class GXSpriteFrame : public GXObject {
public:
    GXSpriteFrame() = default;
    ~GXSpriteFrame() override;

    static GXSpriteFrame* create(const char* filename, const GXRect& rect);
    // Here rectangle, offset and size are in pixels, while the two-argument form takes its
    // rectangle in the engine's units. At two pixels per unit, a width of 64 here equals 32 there,
    // so values must not be moved between the forms unconverted.
    static GXSpriteFrame* create(const char* filename, const GXRect& rectInPixels, bool rotated,
                                 const GXPoint& offsetInPixels, const GXSize& originalSizeInPixels);
    static GXSpriteFrame* createWithTexture(GXTexture2D* texture);
    static GXSpriteFrame* createWithTexture(GXTexture2D* texture, const GXRect& rect);
    static GXSpriteFrame* createWithTexture(GXTexture2D* texture, const GXRect& rectInPixels, bool rotated,
                                            const GXPoint& offsetInPixels, const GXSize& originalSizeInPixels);
    // The cache's frame of that name, else a frame of the whole image file of that name.
    static GXSpriteFrame* spriteFrameWithName(const std::string& name);

    bool initWithTexture(GXTexture2D* texture, const GXRect& rect);
    bool initWithTextureFilename(const char* filename, const GXRect& rect);
    bool initWithTexture(GXTexture2D* texture, const GXRect& rectInPixels, bool rotated, const GXPoint& offsetInPixels,
                         const GXSize& originalSizeInPixels);
    bool initWithTextureFilename(const char* filename, const GXRect& rectInPixels, bool rotated,
                                 const GXPoint& offsetInPixels, const GXSize& originalSizeInPixels);

    const GXRect& getRect() const { return m_obRect; }
    void setRect(const GXRect& rect);
    const GXRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const GXRect& rect);
    const GXPoint& getOffset() const { return m_obOffset; }
    void setOffset(const GXPoint& offset);
    const GXPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const GXPoint& offset);
    const GXSize& getOriginalSize() const { return m_obOriginalSize; }
    // Writes this one field; m_obOriginalSizeInPixels keeps its value, so a caller changing the
    // size sets both.
    void setOriginalSize(const GXSize& size) { m_obOriginalSize = size; }
    const GXSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const GXSize& size) { m_obOriginalSizeInPixels = size; }
    bool isRotated() const { return m_bRotated; }
    // Changes the flag alone; width and height of the stored rectangles are not swapped.
    void setRotated(bool rotated) { m_bRotated = rotated; }
    float densityFactor() const { return m_fDensityFactor; }
    void setDensityFactor(float d) { m_fDensityFactor = d; }
    // The texture, or the cached texture of the file name (not kept in the frame).
    GXTexture2D* getTexture();
    void setTexture(GXTexture2D* texture);
    const std::string& getTextureFilename() const { return m_strTextureFilename; }
    GXVolatileTexture2DLock getVolatileTextureLock() const { return {}; }
    void setVolatileTextureLock(GXVolatileTexture2DLock) {}

    GXObject* copyWithZone(GXZone* zone) override;

private:
    void _initDensityFactorWithTexture(GXTexture2D* texture);
    void _initDensityFactorWithTextureFilename(const char* filename);

    GXPoint m_obOffset;
    GXSize m_obOriginalSize;
    GXRect m_obRectInPixels;
    GXRect m_obRect;
    GXPoint m_obOffsetInPixels;
    GXSize m_obOriginalSizeInPixels;
    // Null in a frame that knows its texture by file name, so read it through getTexture and not
    // directly.
    GXTexture2D* m_pTexture = nullptr;
    std::string m_strTextureFilename;
    bool m_bRotated = false;
    float m_fDensityFactor = 1.0f;
};

class GXSpriteFrameCache : public GXObject {
public:
    static GXSpriteFrameCache* sharedSpriteFrameCache();
    static GXSpriteFrameCache* getInstance() { return sharedSpriteFrameCache(); }
    // Do not use a pointer to the shared cache obtained before this call; fetch it again.
    static void purgeSharedSpriteFrameCache();
    GXSpriteFrameCache();
    ~GXSpriteFrameCache() override;
    // Sets nothing up and cannot fail; the dictionaries are the constructor's job.
    bool init() { return true; }

    void addSpriteFramesWithFile(const char* plist);
    // Three overloads take a pointer as second argument, so a bare null there is ambiguous and
    // does not compile; cast it to the type that is meant.
    void addSpriteFramesWithFile(const char* plist, GXFileUtils* fileUtils);
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* plist, GXTexture2D* texture);
    void addSpriteFrame(GXSpriteFrame* frame, const char* frameName);
    GXSpriteFrame* spriteFrameByName(const char* name);
    std::string keyForSpriteFrame(GXSpriteFrame* frame);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const char* name);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromTexture(GXTexture2D* texture);

    // Compares the exact text: "ui/a.plist" and "./ui/a.plist" count as different sheets.
    bool isLoaded(const std::string& plist) const { return m_loadedFileNames.count(plist) != 0; }
    unsigned int frameCount() const;

private:
    void addSpriteFramesWithDictionary(GXDictionary* dictionary, GXTexture2D* texture);
    void removeSpriteFramesFromDictionary(GXDictionary* dictionary);

    // Neither dictionary has an initializer here, so the constructor must set both before anything
    // reads them.
    GXDictionary* m_pSpriteFrames;
    // Second names for frames, so a lookup that misses in m_pSpriteFrames still has to try here.
    GXDictionary* m_pSpriteFramesAliases;
    // Must shrink along with the frames: a sheet still listed here counts as loaded even when its
    // frames are gone.
    std::set<std::string> m_loadedFileNames;
};

// Cache and file access come in as arguments, so this is not tied to the shared cache.
GXSpriteFrame* spriteFrameFromSheet(const std::string& plist, const std::string& frameName, GXSpriteFrameCache* cache,
                                    GXFileUtils* fileUtils);
GXSpriteFrame* getFullTextureSpriteFrame(const std::string& imagePath, GXTextureCache* cache, GXFileUtils* fileUtils);

} // namespace gx
