/*
 * Keeps animations by name and fills itself from property lists. addAnimationsWithFile() reads a
 * list into a dictionary, and addAnimationsWithDictionary() first loads the sprite sheets it names
 * and then hands the entries to the parser for its format, 1 or 2. Both parsers look up pictures
 * by name in the shared sprite frame cache, so those must be loaded beforehand. Finished
 * animations go into the shared animation cache, whichever instance does the parsing.
 */
#include "gx/GXAnimationCache.h"
#include "gx/GXAnimation.h"
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"

namespace gx {

// Created on demand by sharedAnimationCache() and null again after a purge.
GXAnimationCache* GXAnimationCache::s_pSharedAnimationCache = nullptr;

namespace {
// Numbers and flags of a property list arrive as text; an absent key reads as empty text.
std::string textFor(GXDictionary* d, const char* key) {
    // The cast also turns a value of another type into empty text, so numbers and flags have to be
    // stored as strings.
    auto* s = dynamic_cast<GXString*>(d->objectForKey(key));
    return s ? s->getCString() : std::string();
}
int intFor(GXDictionary* d, const char* key) { return GXString(textFor(d, key)).intValue(); }
float floatFor(GXDictionary* d, const char* key) { return GXString(textFor(d, key)).floatValue(); }
bool boolFor(GXDictionary* d, const char* key) { return GXString(textFor(d, key)).boolValue(); }
} // namespace

GXAnimationCache::~GXAnimationCache() {
    if (m_pAnimations) m_pAnimations->release();
}

GXAnimationCache* GXAnimationCache::sharedAnimationCache() {
    if (!s_pSharedAnimationCache) {
        s_pSharedAnimationCache = new GXAnimationCache();
        // init() creates the dictionary that the other methods use without checking, so it has to
        // run before the cache is handed out.
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

// Gives up the shared reference; the next sharedAnimationCache() call starts with an empty cache.
// Code that needs an animation beyond this point must hold its own reference.
void GXAnimationCache::purgeSharedAnimationCache() {
    if (s_pSharedAnimationCache) s_pSharedAnimationCache->release();
    s_pSharedAnimationCache = nullptr;
}

bool GXAnimationCache::init() {
    // Running init() again drops the cache's hold on the animations stored so far.
    if (m_pAnimations) m_pAnimations->release();
    m_pAnimations = new GXDictionary();
    return true;
}

void GXAnimationCache::addAnimation(GXAnimation* animation, const std::string& name) {
    if (!animation) return;
    m_pAnimations->setObject(animation, name);
}

// Gives the cached object itself, not a copy, so a change to it is seen by everyone who uses that
// name. Call copy() first to alter one for a single use.
GXAnimation* GXAnimationCache::animationByName(const std::string& name) {
    return dynamic_cast<GXAnimation*>(m_pAnimations->objectForKey(name));
}

void GXAnimationCache::removeAnimationByName(const char* name) {
    if (!name) return;
    m_pAnimations->removeObjectForKey(name);
}

// True means that the list could be read, not that it added an animation: one without an
// animations dictionary also returns true.
bool GXAnimationCache::addAnimationsWithFile(const char* plist) {
    if (!plist) return false;
    std::string path = GXFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    GXDictionary* dict = GXDictionary::createWithContentsOfFile(path.c_str());
    if (!dict) {
        GXLog("GXAnimationCache::addAnimationsWithFile - cannot read %s", plist);
        return false;
    }
    addAnimationsWithDictionary(dict);
    return true;
}

void GXAnimationCache::addAnimationsWithDictionary(GXDictionary* dictionary) {
    if (!dictionary) return;
    auto* animations = dynamic_cast<GXDictionary*>(dictionary->objectForKey("animations"));
    if (!animations) return;
    // A list without a properties dictionary counts as format 1. Formats other than 1 and 2 add
    // nothing.
    int version = 1;
    if (auto* properties = dynamic_cast<GXDictionary*>(dictionary->objectForKey("properties"))) {
        version = intFor(properties, "format");
        if (auto* sheets = dynamic_cast<GXArray*>(properties->objectForKey("spritesheets"))) {
            for (GXObject* o : *sheets) {
                auto* name = dynamic_cast<GXString*>(o);
                if (!name) break;
                // Sheets are loaded ahead of the parsing below, because a frame whose name is not
                // yet in the sprite frame cache is skipped there.
                GXSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name->getCString(),
                                                                                 GXFileUtils::sharedFileUtils());
            }
        }
    }
    if (version == 1)
        parseVersion1(animations);
    else if (version == 2)
        parseVersion2(animations);
}

// Format 1: each entry has a list of frame names and one delay. All frames last one unit, so the
// delay serves as the time per unit, and the animation plays once.
void GXAnimationCache::parseVersion1(GXDictionary* animations) {
    GXSpriteFrameCache* frameCache = GXSpriteFrameCache::sharedSpriteFrameCache();
    for (GXDictElement* element : animations->elements()) {
        auto* entry = dynamic_cast<GXDictionary*>(element->getObject());
        if (!entry) continue;
        auto* names = dynamic_cast<GXArray*>(entry->objectForKey("frames"));
        if (!names) continue;
        float delay = floatFor(entry, "delay");
        GXArray* frames = GXArray::createWithCapacity(names->count() ? names->count() : 1);
        for (GXObject* o : *names) {
            auto* name = dynamic_cast<GXString*>(o);
            if (!name) break;
            GXSpriteFrame* spriteFrame = frameCache->spriteFrameByName(name->getCString());
            // An unknown name costs just that frame, whereas an entry that is not text ends the
            // list above.
            if (!spriteFrame) continue;
            auto* frame = new GXAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1, nullptr);
            frames->addObject(frame);
            frame->release();
        }
        // Without this an entry with no known frames would be cached as an empty animation.
        if (frames->count() == 0) continue;
        sharedAnimationCache()->addAnimation(GXAnimation::create(frames, delay, 1), element->getStrKey());
    }
}

// Format 2: each frame is a dictionary with its own length in units and optional user info. With a
// delayPerUnit of 0.1 and frames of 1 and 3 units, the total is 4 units and the second frame
// starts a quarter of the way through a pass.
void GXAnimationCache::parseVersion2(GXDictionary* animations) {
    GXSpriteFrameCache* frameCache = GXSpriteFrameCache::sharedSpriteFrameCache();
    for (GXDictElement* element : animations->elements()) {
        auto* entry = dynamic_cast<GXDictionary*>(element->getObject());
        if (!entry) continue;
        std::string loopsText = textFor(entry, "loops");
        // An absent loop count means one pass; the text is tested first because converting empty
        // text could not tell an absent value from a written one.
        unsigned int loops = loopsText.empty() ? 1u : static_cast<unsigned int>(GXString(loopsText).intValue());
        bool restore = boolFor(entry, "restoreOriginalFrame");
        auto* list = dynamic_cast<GXArray*>(entry->objectForKey("frames"));
        if (!list) continue;
        GXArray* frames = GXArray::createWithCapacity(list->count() ? list->count() : 1);
        for (GXObject* o : *list) {
            // entries that are not frame dictionaries are skipped
            auto* d = dynamic_cast<GXDictionary*>(o);
            if (!d) continue;
            GXSpriteFrame* spriteFrame = frameCache->spriteFrameByName(textFor(d, "spriteframe").c_str());
            if (!spriteFrame) continue;
            auto* frame = new GXAnimationFrame();
            // A missing notification gives null, which the frame accepts as no user info.
            frame->initWithSpriteFrame(spriteFrame, floatFor(d, "delayUnits"),
                                       dynamic_cast<GXDictionary*>(d->objectForKey("notification")));
            frames->addObject(frame);
            frame->release();
        }
        auto* animation = new GXAnimation();
        // Copies the frames, so the temporary list and its frames are not shared with the cached
        // animation.
        animation->initWithAnimationFrames(frames, floatFor(entry, "delayPerUnit"), loops);
        animation->setRestoreOriginalFrame(restore);
        sharedAnimationCache()->addAnimation(animation, element->getStrKey());
        // The cache holds its own reference by now, so the one from new is given up.
        animation->release();
    }
}

} // namespace gx
