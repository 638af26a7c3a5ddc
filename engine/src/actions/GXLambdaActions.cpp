/*
 * Interval actions that call a function supplied by the caller, or move a node's position, anchor
 * point or content size. A supplied function is stored in the action and called from update, once
 * per step. GXMoveToDeffer asks for its goal again at each step, while the anchor and size actions
 * fix their goal at creation and read their starting value in startWithTarget. That start has to
 * come before the first update, and copies take over the creation values but not the state of a
 * run.
 */
#include "gx/GXLambdaActions.h"

#include "actions/GXActionCopy.h"

namespace gx {

// --- GXLambdaAction ---

GXLambdaAction* GXLambdaAction::create(float duration, ProgressFunction function) {
    auto* a = new GXLambdaAction();
    if (!a->initWithLambda(duration, std::move(function))) {
        // The action is not yet in the autorelease pool at this point, so the reference from new
        // has to be given up by hand.
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

bool GXLambdaAction::initWithLambda(float duration, ProgressFunction function) {
    GXActionInterval::initWithDuration(duration);
    m_function = std::move(function);
    return true;
}

GXObject* GXLambdaAction::copyWithZone(GXZone* zone) {
    GXActionCopy<GXLambdaAction> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // m_function is passed without std::move, so the original keeps its function and both actions
    // can run.
    c.object->initWithLambda(m_fDuration, m_function);
    return c.object;
}

// An empty function is allowed; the action then merely lets its time pass. The target is not
// consulted.
void GXLambdaAction::update(float t) {
    if (m_function) m_function(t);
}

// --- GXMoveToDeffer ---

GXMoveToDeffer* GXMoveToDeffer::create(float duration, DestinationFunction destination) {
    auto* a = new GXMoveToDeffer();
    a->initWithDuration(duration, std::move(destination));
    return gxAutorelease(a);
}

bool GXMoveToDeffer::initWithDuration(float duration, DestinationFunction destination) {
    GXActionInterval::initWithDuration(duration);
    m_destination = std::move(destination);
    return true;
}

GXObject* GXMoveToDeffer::copyWithZone(GXZone* zone) {
    GXActionCopy<GXMoveToDeffer> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // The qualified name is needed because this class declares its own initWithDuration, taking a
    // function, which hides the one that takes a point.
    c.object->GXMoveBy::initWithDuration(m_fDuration, m_positionDelta);
    c.object->m_destination = m_destination;
    return c.object;
}

// Follows a goal that moves. From x = 0 with the goal at 100, t = 0.5 gives 50; if the goal has
// gone to 200 by t = 0.75, the node is put at 150. Without a function the last delta stays in
// force.
void GXMoveToDeffer::update(float t) {
    if (!m_pTarget) return;
    if (m_destination) {
        m_endPosition = m_destination();
        m_positionDelta = m_endPosition - m_startPosition;
    }
    GXMoveBy::update(t);
}

std::string GXMoveToDeffer::description() { return "GXMoveToDeffer"; }

// --- GXMoveAnchorTo ---

GXMoveAnchorTo* GXMoveAnchorTo::create(float duration, const GXPoint& anchor) {
    auto* a = new GXMoveAnchorTo();
    a->initWithDuration(duration, anchor);
    return gxAutorelease(a);
}

bool GXMoveAnchorTo::initWithDuration(float duration, const GXPoint& anchor) {
    GXActionInterval::initWithDuration(duration);
    m_endAnchor = anchor;
    return true;
}

GXObject* GXMoveAnchorTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXMoveAnchorTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_endAnchor);
    return c.object;
}

void GXMoveAnchorTo::startWithTarget(GXNode* target) {
    // Returns before the base class is told, so a null target leaves the action as it was.
    if (!target) return;
    GXActionInterval::startWithTarget(target);
    m_startAnchor = target->getAnchorPoint();
    m_delta = m_endAnchor - m_startAnchor;
}

void GXMoveAnchorTo::update(float t) {
    // Computed from the fixed start, so an anchor change made elsewhere during the run is
    // overwritten at the next step.
    if (m_pTarget) m_pTarget->setAnchorPoint(m_startAnchor + m_delta * t);
}

// Leads back to the anchor read by startWithTarget, so the action has to be started before it is
// reversed.
GXFiniteTimeAction* GXMoveAnchorTo::reverse() { return GXMoveAnchorTo::create(m_fDuration, m_startAnchor); }
std::string GXMoveAnchorTo::description() { return "GXMoveAnchorTo"; }

// --- GXMoveAnchorPointTo ---

GXMoveAnchorPointTo* GXMoveAnchorPointTo::create(float duration, const GXPoint& anchor) {
    auto* a = new GXMoveAnchorPointTo();
    a->initWithDuration(duration, anchor);
    return gxAutorelease(a);
}

bool GXMoveAnchorPointTo::initWithDuration(float duration, const GXPoint& anchor) {
    GXActionInterval::initWithDuration(duration);
    m_endAnchor = anchor;
    return true;
}

GXObject* GXMoveAnchorPointTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXMoveAnchorPointTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_endAnchor);
    return c.object;
}

// Here the base class is started even for a null target; only the reading of the anchor is
// skipped.
void GXMoveAnchorPointTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (!target) return;
    m_startAnchor = target->getAnchorPoint();
    // From 0.5 to 1 the delta is 0.5, so update sets 0.75 at t = 0.5.
    m_delta = m_endAnchor - m_startAnchor;
}

void GXMoveAnchorPointTo::update(float t) {
    if (m_pTarget) m_pTarget->setAnchorPoint(m_startAnchor + m_delta * t);
}

// --- GXResizeTo ---

GXResizeTo* GXResizeTo::create(float duration, const SizeAttributes& size) {
    auto* a = new GXResizeTo();
    a->initWithDuration(duration, size);
    return gxAutorelease(a);
}

bool GXResizeTo::initWithDuration(float duration, const SizeAttributes& size) {
    GXActionInterval::initWithDuration(duration);
    m_endSize = size;
    return true;
}

GXObject* GXResizeTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXResizeTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_endSize);
    return c.object;
}

void GXResizeTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (target) m_startSize = target->getContentSizeAttributes();
}

void GXResizeTo::update(float t) {
    if (!m_pTarget) return;
    // Width and height are blended as plain numbers: from 100 to 300, t = 0.25 gives 75 + 75 =
    // 150. The type is that of the end size from the first step on; the start's type is not used.
    SizeAttributes s;
    s.value.width = m_startSize.value.width * (1 - t) + m_endSize.value.width * t;
    s.value.height = m_startSize.value.height * (1 - t) + m_endSize.value.height * t;
    s.type = m_endSize.type;
    s.flag = 0;
    m_pTarget->setContentSizeAttributes(s);
}

} // namespace gx
