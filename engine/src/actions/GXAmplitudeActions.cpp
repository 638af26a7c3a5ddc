/*
 * Provides one-shot actions that set a sprite's horizontal or vertical flip, or detach their
 * target node from its parent. Each does its work in update and ignores the time value. Creation
 * goes through makeInstant, which runs the class's own initializer on a new object. Copying goes
 * through copyInstant for the base part, after which the class sets its flag again with that same
 * initializer.
 */
#include "gx/GXAmplitudeActions.h"
#include "gx/GXNode.h"
#include "gx/GXSprite.h"

#include "actions/GXActionCopy.h"

namespace gx {

namespace {
template <class T>
T* makeInstant(bool flag, bool (T::*init)(bool))
{
    auto* action = new T();
    (action->*init)(flag);
    // The caller gets an autoreleased object and must retain it to keep it beyond the current
    // pool.
    action->autorelease();
    return action;
}

// Fills a copy of an instant action: the base copies the tag, the caller the flag.
template <class T>
T* copyInstant(GXActionInstant* self, GXZone* zone)
{
    GXActionCopy<T> c(zone);
    // The qualified name runs just the base version; a virtual call would land in the derived
    // override, which calls this helper again.
    self->GXActionInstant::copyWithZone(c.zone);
    return c.object;
}

// A flip acts only on sprites; any other target is left alone.
GXSprite* spriteTarget(GXNode* target) { return dynamic_cast<GXSprite*>(target); }
} // namespace

GXFlipX* GXFlipX::create(bool flip) { return makeInstant<GXFlipX>(flip, &GXFlipX::initWithFlipX); }

bool GXFlipX::initWithFlipX(bool flip)
{
    m_bFlipX = flip;
    return true;
}

void GXFlipX::update(float)
{
    if (GXSprite* sprite = spriteTarget(m_pTarget))
        sprite->setFlipX(m_bFlipX);
}

// Inverts the stored flag, not the sprite's earlier state: the reverse of create(true) sets false
// even if the sprite was already flipped.
GXFiniteTimeAction* GXFlipX::reverse() { return GXFlipX::create(!m_bFlipX); }

GXObject* GXFlipX::copyWithZone(GXZone* zone)
{
    GXFlipX* copy = copyInstant<GXFlipX>(this, zone);
    copy->initWithFlipX(m_bFlipX);
    return copy;
}

GXFlipY* GXFlipY::create(bool flip) { return makeInstant<GXFlipY>(flip, &GXFlipY::initWithFlipY); }

bool GXFlipY::initWithFlipY(bool flip)
{
    m_bFlipY = flip;
    return true;
}

void GXFlipY::update(float)
{
    if (GXSprite* sprite = spriteTarget(m_pTarget))
        sprite->setFlipY(m_bFlipY);
}

GXFiniteTimeAction* GXFlipY::reverse() { return GXFlipY::create(!m_bFlipY); }

GXObject* GXFlipY::copyWithZone(GXZone* zone)
{
    GXFlipY* copy = copyInstant<GXFlipY>(this, zone);
    copy->initWithFlipY(m_bFlipY);
    return copy;
}

GXRemoveSelf* GXRemoveSelf::create(bool cleanup) { return makeInstant<GXRemoveSelf>(cleanup, &GXRemoveSelf::init); }

bool GXRemoveSelf::init(bool cleanup)
{
    m_bIsNeedCleanUp = cleanup;
    return true;
}

void GXRemoveSelf::update(float)
{
    if (m_pTarget)
        m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

// Removal has no opposite here, so the reverse removes the target too, with the same cleanup flag.
GXFiniteTimeAction* GXRemoveSelf::reverse() { return GXRemoveSelf::create(m_bIsNeedCleanUp); }

GXObject* GXRemoveSelf::copyWithZone(GXZone* zone)
{
    GXRemoveSelf* copy = copyInstant<GXRemoveSelf>(this, zone);
    copy->init(m_bIsNeedCleanUp);
    return copy;
}

} // namespace gx
