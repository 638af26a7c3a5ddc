/*
 * Provides actions that turn a node, set a sprite frame or play a sound, plus an ease that jumps
 * straight to the end. The create functions return the action, and update then applies it for a
 * progress t. Each copyWithZone follows one pattern: copyTarget finds or makes the copy, the base
 * class gets the same zone, and then the class copies its own fields.
 */
#include "gxext/layout/GXBActions.h"

#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"

#include "sound/SoundManager.h"

namespace gx {
namespace extension {

namespace {
// The copy goes into the zone's object when there is one, otherwise into a new T.
template <class T>
T* copyTarget(GXZone*& zone, GXZone& local)
{
    // zone is passed by reference and holds the copy afterwards in either case, so the base
    // class's copyWithZone is given that same object. local belongs to the caller because it has
    // to outlive this function.
    if (zone && zone->m_pCopyObject)
        return static_cast<T*>(zone->m_pCopyObject);
    T* object = new T();
    local.m_pCopyObject = object;
    zone = &local;
    return object;
}

float currentAngle(GXNode* node, GXBRotationAxis axis)
{
    switch (axis) {
    case GXBRotationAxis::X:
        return node->getRotationX();
    case GXBRotationAxis::Y:
        return node->getRotationY();
    default:
        return node->getRotation();
    }
}

void setAngle(GXNode* node, GXBRotationAxis axis, float angle)
{
    switch (axis) {
    case GXBRotationAxis::X:
        node->setRotationX(angle);
        break;
    case GXBRotationAxis::Y:
        node->setRotationY(angle);
        break;
    default:
        node->setRotation(angle);
        break;
    }
}

template <class T>
T* makeRotation(float duration, float angle)
{
    auto* action = new T();
    return gxKeepIfInitialised(action, action->initWithDuration(duration, angle));
}
} // namespace

template <GXBRotationAxis Axis>
bool GXBRotateToBase<Axis>::initWithDuration(float duration, float angle)
{
    if (!GXActionInterval::initWithDuration(duration))
        return false;
    _dstAngle = angle;
    return true;
}

template <GXBRotationAxis Axis>
GXObject* GXBRotateToBase<Axis>::copyWithZone(GXZone* zone)
{
    GXZone local;
    auto* copy = copyTarget<GXBRotateToBase<Axis>>(zone, local);
    GXActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, _dstAngle);
    return copy;
}

template <GXBRotationAxis Axis>
void GXBRotateToBase<Axis>::startWithTarget(GXNode* target)
{
    GXActionInterval::startWithTarget(target);
    // No reduction to a turn: 350 to 10 degrees turns back 340 degrees.
    _startAngle = currentAngle(target, Axis);
    _diffAngle = _dstAngle - _startAngle;
}

template <GXBRotationAxis Axis>
void GXBRotateToBase<Axis>::update(float t)
{
    // With a start of 350 and a target of 10 the difference is -340, so t = 0.5 gives 180.
    if (m_pTarget)
        setAngle(m_pTarget, Axis, _startAngle + _diffAngle * t);
}

// The member functions are defined in this source file, so the three axes are instantiated here
// for other source files to link against.
template class GXBRotateToBase<GXBRotationAxis::Z>;
template class GXBRotateToBase<GXBRotationAxis::X>;
template class GXBRotateToBase<GXBRotationAxis::Y>;

GXBRotateTo* GXBRotateTo::create(float duration, float angle) { return makeRotation<GXBRotateTo>(duration, angle); }

GXBRotateXTo* GXBRotateXTo::create(float duration, float angle) { return makeRotation<GXBRotateXTo>(duration, angle); }

GXBRotateYTo* GXBRotateYTo::create(float duration, float angle) { return makeRotation<GXBRotateYTo>(duration, angle); }

GXBSetSpriteFrame::~GXBSetSpriteFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

GXBSetSpriteFrame* GXBSetSpriteFrame::create(GXSpriteFrame* frame)
{
    auto* action = new GXBSetSpriteFrame();
    // The action owns one reference to the frame, which the destructor gives back.
    if (frame)
        frame->retain();
    action->_spriteFrame = frame;
    action->autorelease();
    return action;
}

GXObject* GXBSetSpriteFrame::copyWithZone(GXZone* zone)
{
    GXZone local;
    auto* copy = copyTarget<GXBSetSpriteFrame>(zone, local);
    GXActionInstant::copyWithZone(zone);
    // The copy needs a reference of its own, because its destructor releases the frame; one that
    // it held before is given up.
    if (_spriteFrame)
        _spriteFrame->retain();
    if (copy->_spriteFrame)
        copy->_spriteFrame->release();
    copy->_spriteFrame = _spriteFrame;
    return copy;
}

void GXBSetSpriteFrame::update(float)
{
    // A target that is no sprite is left alone.
    if (auto* sprite = dynamic_cast<GXSpriteProtocol*>(m_pTarget))
        sprite->setDisplayFrame(_spriteFrame);
}

GXBSoundEffect* GXBSoundEffect::create(const std::string& soundFile, float pitch, float pan, float gain,
                                       VRN::SoundManager* manager)
{
    auto* action = new GXBSoundEffect();
    action->_soundFile = soundFile;
    action->_pitch = pitch;
    action->_pan = pan;
    action->_gain = gain;
    // Kept as a bare pointer; null makes update use the shared SoundManager at play time.
    action->_manager = manager;
    action->autorelease();
    return action;
}

GXObject* GXBSoundEffect::copyWithZone(GXZone* zone)
{
    GXZone local;
    auto* copy = copyTarget<GXBSoundEffect>(zone, local);
    GXActionInstant::copyWithZone(zone);
    copy->_soundFile = _soundFile;
    copy->_pitch = _pitch;
    copy->_pan = _pan;
    copy->_gain = _gain;
    copy->_manager = _manager;
    return copy;
}

std::string GXBSoundEffect::soundName(const std::string& soundFile)
{
    // Cuts at the last dot only: "a.b.wav" becomes "a.b".
    auto dot = soundFile.rfind('.');
    return dot == std::string::npos ? soundFile : soundFile.substr(0, dot);
}

void GXBSoundEffect::update(float)
{
    VRN::SoundManager* manager = _manager ? _manager : VRN::SoundManager::getInstance();
    const std::string name = soundName(_soundFile);
    const std::string& category = VRN::SoundManager::kDefaultCategory;
    // Mode 1 (a silent keyframe) plays one occurrence at a time; our manager
    // expresses it as "no multiple occurrences".
    const bool oneOccurrence = _gain == 0;
    // The sign of _pan chooses the operation: below 0 stops the sound, exactly 0 plays it, above 0
    // starts a loop. play takes the opposite flag, hence the negation.
    if (_pan < 0)
        manager->stop(name, category, oneOccurrence);
    else if (_pan == 0)
        manager->play(name, category, false, !oneOccurrence);
    else
        manager->playLoop(name, category, oneOccurrence);
}

GXBEaseInstant* GXBEaseInstant::create(GXActionInterval* action)
{
    auto* ease = new GXBEaseInstant();
    return gxKeepIfInitialised(ease, ease->initWithAction(action));
}

GXObject* GXBEaseInstant::copyWithZone(GXZone* zone)
{
    GXZone local;
    auto* copy = copyTarget<GXBEaseInstant>(zone, local);
    GXActionInterval::copyWithZone(zone);
    // copy() hands over a reference that belongs to this function, so it is released once
    // initWithAction has been given the action.
    auto* inner = m_pInner ? static_cast<GXActionInterval*>(m_pInner->copy()) : nullptr;
    copy->initWithAction(inner);
    if (inner)
        inner->release();
    return copy;
}

void GXBEaseInstant::update(float t)
{
    // Any t from 0 up gives the inner action 1, so it reaches its end state on the first such
    // update; only a negative t gives 0.
    if (m_pInner)
        m_pInner->update(t < 0 ? 0 : 1);
}

} // namespace extension
} // namespace gx
