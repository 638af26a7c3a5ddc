/*
 * Plays sequences of sprite frames on a node as a timed action. GXAnimationFrame holds a picture
 * with its length in delay units, GXAnimation holds the frames, the time per unit and the number
 * of loops, and GXAnimate turns an animation into split times and shows each frame as its time
 * comes. The split times are computed once in initWithAnimation(), so they describe the animation
 * as it was then. Objects are reference counted: setters retain what they store, and the static
 * create methods return autoreleased objects.
 */
#include "gx/GXAnimation.h"
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

#include "actions/GXActionCopy.h"

#include <cmath>

namespace gx {

// --- GXAnimationFrame ---

GXAnimationFrame::~GXAnimationFrame() {
    if (m_pSpriteFrame) m_pSpriteFrame->release();
    if (m_pUserInfo) m_pUserInfo->release();
}

bool GXAnimationFrame::initWithSpriteFrame(GXSpriteFrame* spriteFrame, float delayUnits, GXDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void GXAnimationFrame::setSpriteFrame(GXSpriteFrame* spriteFrame) {
    if (spriteFrame == m_pSpriteFrame) return;
    // Retains the new frame before the old one is released, in case the old one holds the last
    // reference to it.
    if (spriteFrame) spriteFrame->retain();
    if (m_pSpriteFrame) m_pSpriteFrame->release();
    m_pSpriteFrame = spriteFrame;
}

void GXAnimationFrame::setUserInfo(GXDictionary* userInfo) {
    if (userInfo == m_pUserInfo) return;
    if (userInfo) userInfo->retain();
    if (m_pUserInfo) m_pUserInfo->release();
    m_pUserInfo = userInfo;
}

// Deep copy that includes the sprite frame and user info. When the zone already carries an object,
// that one is filled, which lets a subclass pass in an instance of its own type.
GXObject* GXAnimationFrame::copyWithZone(GXZone* zone) {
    GXAnimationFrame* copy = zone && zone->m_pCopyObject ? static_cast<GXAnimationFrame*>(zone->m_pCopyObject)
                                                         : new GXAnimationFrame();
    // Autoreleased because the setters in initWithSpriteFrame() take their own references; without
    // it the copies would leak.
    GXSpriteFrame* frame = m_pSpriteFrame ? gxAutorelease(static_cast<GXSpriteFrame*>(m_pSpriteFrame->copy())) : nullptr;
    GXDictionary* info = m_pUserInfo ? gxAutorelease(static_cast<GXDictionary*>(m_pUserInfo->copy())) : nullptr;
    copy->initWithSpriteFrame(frame, m_fDelayUnits, info);
    return copy;
}

// --- GXAnimation ---

GXAnimation::~GXAnimation() {
    if (m_pFrames) m_pFrames->release();
}

GXAnimation* GXAnimation::create() {
    auto* a = new GXAnimation();
    a->init();
    return gxAutorelease(a);
}

GXAnimation* GXAnimation::create(GXArray* animationFrames, float delayPerUnit) {
    return create(animationFrames, delayPerUnit, 1);
}

GXAnimation* GXAnimation::create(GXArray* animationFrames, float delayPerUnit, unsigned int loops) {
    auto* a = new GXAnimation();
    a->initWithAnimationFrames(animationFrames, delayPerUnit, loops);
    return gxAutorelease(a);
}

GXAnimation* GXAnimation::createWithSpriteFrames(GXArray* spriteFrames, float delay) {
    auto* a = new GXAnimation();
    a->initWithSpriteFrames(spriteFrames, delay);
    return gxAutorelease(a);
}

bool GXAnimation::init() {
    // A new animation plays once and starts with an empty frame list.
    m_uLoops = 1;
    m_fDelayPerUnit = 0;
    setFrames(GXArray::create());
    return true;
}

void GXAnimation::setFrames(GXArray* frames) {
    if (frames == m_pFrames) return;
    if (frames) frames->retain();
    if (m_pFrames) m_pFrames->release();
    m_pFrames = frames;
}

// Stores copies of the frames, so later changes to the caller's frames have no effect here. A null
// array gives an animation without frames.
bool GXAnimation::initWithAnimationFrames(GXArray* animationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    GXArray* frames = GXArray::createWithCapacity(animationFrames ? animationFrames->count() : 1);
    if (animationFrames) {
        for (GXObject* o : *animationFrames) {
            auto* frame = dynamic_cast<GXAnimationFrame*>(o);
            // The first entry that is not an animation frame ends the list; those after it are
            // left out.
            if (!frame) break;
            auto* copy = static_cast<GXAnimationFrame*>(frame->copy());
            frames->addObject(copy);
            // The array now holds the copy, which is why it can still be read on the next line.
            copy->release();
            m_fTotalDelayUnits += copy->getDelayUnits();
        }
    }
    setFrames(frames);
    return true;
}

bool GXAnimation::initWithSpriteFrames(GXArray* spriteFrames, float delay) {
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    // The new list has to be in place before the loop, because addSpriteFrame() appends to the
    // current one.
    setFrames(GXArray::createWithCapacity(spriteFrames ? spriteFrames->count() : 1));
    if (spriteFrames) {
        for (GXObject* o : *spriteFrames) {
            auto* spriteFrame = dynamic_cast<GXSpriteFrame*>(o);
            if (!spriteFrame) break;
            addSpriteFrame(spriteFrame);
        }
    }
    return true;
}

// Wraps the picture in a frame of one delay unit, so frames added this way all last equally long
// and the total grows by 1 each time.
void GXAnimation::addSpriteFrame(GXSpriteFrame* spriteFrame) {
    auto* frame = new GXAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, 1, nullptr);
    if (!m_pFrames) setFrames(GXArray::create());
    m_pFrames->addObject(frame);
    frame->release();
    m_fTotalDelayUnits += 1;
}

void GXAnimation::addSpriteFrameWithFileName(const char* fileName) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(fileName);
    // An image that cannot be loaded adds no frame and reports nothing to the caller.
    if (!texture) return;
    // Covers the whole texture, from the origin to its content size.
    GXRect rect(GXPoint(), texture->getContentSize());
    addSpriteFrame(GXSpriteFrame::createWithTexture(texture, rect));
}

void GXAnimation::addSpriteFrameWithTexture(GXTexture2D* texture, const GXRect& rect) {
    addSpriteFrame(GXSpriteFrame::createWithTexture(texture, rect));
}

GXObject* GXAnimation::copyWithZone(GXZone* zone) {
    GXAnimation* copy =
        zone && zone->m_pCopyObject ? static_cast<GXAnimation*>(zone->m_pCopyObject) : new GXAnimation();
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    // The init method has no parameter for this flag, so it is carried over separately.
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

// --- GXAnimate ---

GXAnimate::~GXAnimate() {
    if (m_pAnimation) m_pAnimation->release();
    if (m_pOrigFrame) m_pOrigFrame->release();
}

GXAnimate* GXAnimate::create(GXAnimation* animation) {
    auto* a = new GXAnimate();
    // Fails for a null animation; the action is then released and the caller gets null.
    if (!a->initWithAnimation(animation)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

void GXAnimate::setAnimation(GXAnimation* animation) {
    if (animation == m_pAnimation) return;
    if (animation) animation->retain();
    if (m_pAnimation) m_pAnimation->release();
    m_pAnimation = animation;
}

// Sets the action's length to one pass times the loop count and works out when each frame is due.
// It can be run again on the same action, as it drops the saved frame and the old split times.
bool GXAnimate::initWithAnimation(GXAnimation* animation) {
    if (!animation) return false;
    float singleDuration = animation->getDuration();
    GXActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    m_nNextFrame = 0;
    setAnimation(animation);
    if (m_pOrigFrame) m_pOrigFrame->release();
    m_pOrigFrame = nullptr;
    m_uExecutedLoops = 0;

    // Each frame's start as a fraction of one pass.
    m_splitTimes.clear();
    float accumUnitsOfTime = 0;
    float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    if (GXArray* frames = animation->getFrames()) {
        m_splitTimes.reserve(frames->count());
        for (GXObject* o : *frames) {
            auto* frame = dynamic_cast<GXAnimationFrame*>(o);
            if (!frame) break;
            // The duration cancels out, leaving the units before this frame divided by the total.
            // Frames of 1, 1 and 2 units start at 0, 0.25 and 0.5.
            float value = (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration;
            accumUnitsOfTime += frame->getDelayUnits();
            m_splitTimes.push_back(value);
        }
    }
    return true;
}

GXObject* GXAnimate::copyWithZone(GXZone* zone) {
    GXActionCopy<GXAnimate> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // The copy gets its own animation, and this call also computes its split times and duration.
    // The autorelease balances the reference from copy(), since setAnimation() retains.
    c.object->initWithAnimation(gxAutorelease(static_cast<GXAnimation*>(m_pAnimation->copy())));
    return c.object;
}

// Rewinds the action, so one that has already run starts again at its first frame.
void GXAnimate::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (m_pOrigFrame) {
        m_pOrigFrame->release();
        m_pOrigFrame = nullptr;
    }
    if (m_pAnimation->getRestoreOriginalFrame()) {
        if (auto* sprite = dynamic_cast<GXSprite*>(target)) {
            // The current picture is retained so that it survives until stop() puts it back. It is
            // saved only if the animation asks for restoring.
            m_pOrigFrame = sprite->displayFrame();
            if (m_pOrigFrame) m_pOrigFrame->retain();
        }
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

// Maps the progress of the whole action to a position within the current pass. With 3 loops, t =
// 0.5 becomes 1.5: pass 1, position 0.5. At t = 1 the value is left alone, since fmod() would turn
// the end of the last pass into the start of a new one.
void GXAnimate::update(float t) {
    if (t < 1.0f) {
        t *= static_cast<float>(m_pAnimation->getLoops());
        unsigned int loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > m_uExecutedLoops) {
            // A new pass begins, so the frames are due again from the first.
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }
    GXArray* frames = m_pAnimation->getFrames();
    auto* sprite = dynamic_cast<GXSpriteProtocol*>(m_pTarget);
    if (!frames || !sprite) return;
    // Frames added after this action was made have no split time and are never shown.
    unsigned int numberOfFrames = std::min<unsigned int>(frames->count(), static_cast<unsigned int>(m_splitTimes.size()));
    // Starts at the first frame not yet shown in this pass. If a slow update makes several due at
    // once, they are set in order and the last one remains.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < numberOfFrames; ++i) {
        // Split times rise, so the first frame that is not due ends the search. The negated form
        // also stops at NaN, which a pass of zero duration yields as 0 / 0.
        if (!(t >= m_splitTimes[i])) break;
        // Entries with a split time passed the dynamic_cast in initWithAnimation(), so the cast
        // holds as long as the array's entries are not replaced.
        auto* frame = static_cast<GXAnimationFrame*>(frames->objectAtIndex(i));
        sprite->setDisplayFrame(frame->getSpriteFrame());
        m_nNextFrame = static_cast<int>(i) + 1;
    }
}

void GXAnimate::stop() {
    // Done before the base class stop(), while the target is still at hand.
    if (m_pAnimation->getRestoreOriginalFrame() && m_pTarget) {
        if (auto* sprite = dynamic_cast<GXSpriteProtocol*>(m_pTarget)) sprite->setDisplayFrame(m_pOrigFrame);
    }
    GXActionInterval::stop();
}

// Builds a new action over copies in opposite order and leaves this one unchanged. Each frame
// keeps its own length, so units of 1, 1, 2 become 2, 1, 1 and start at 0, 0.5 and 0.75.
GXFiniteTimeAction* GXAnimate::reverse() {
    GXArray* frames = m_pAnimation->getFrames();
    unsigned int n = frames ? frames->count() : 0;
    GXArray* reversed = GXArray::createWithCapacity(n ? n : 1);
    // Tests i before lowering it, so the unsigned index runs from n - 1 down to 0 and an empty
    // list is skipped.
    for (unsigned int i = n; i-- > 0;) {
        auto* frame = dynamic_cast<GXAnimationFrame*>(frames->objectAtIndex(i));
        if (!frame) break;
        reversed->addObject(gxAutorelease(static_cast<GXAnimationFrame*>(frame->copy())));
    }
    GXAnimation* animation = GXAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return GXAnimate::create(animation);
}

} // namespace gx
