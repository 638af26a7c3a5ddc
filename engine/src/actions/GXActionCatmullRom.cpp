/*
 * Moves a node along a spline through a shared, reference-counted list of control points. Starting
 * turns the number of points into the share of time per segment; each update then picks a segment,
 * evaluates the curve and hands the result to a placing step. The relative form changes that step
 * by adding the position the node started from. Movement made by others between updates is
 * collected and added to the curve, so an action has to be started before it is updated.
 */
#include "gx/GXActionCatmullRom.h"
#include "gx/GXNode.h"

#include "actions/GXActionCopy.h"


namespace gx {

// --- GXCardinalSplineTo ---

GXCardinalSplineTo::~GXCardinalSplineTo() {
    if (m_pPoints) m_pPoints->release();
}

GXCardinalSplineTo* GXCardinalSplineTo::create(float duration, GXPointArray* points, float tension) {
    auto* a = new GXCardinalSplineTo();
    a->initWithDuration(duration, points, tension);
    return gxAutorelease(a);
}

bool GXCardinalSplineTo::initWithDuration(float duration, GXPointArray* points, float tension) {
    GXActionInterval::initWithDuration(duration);
    setPoints(points);
    m_fTension = tension;
    return true;
}

void GXCardinalSplineTo::setPoints(GXPointArray* points) {
    // The new list is retained before the old one is released, so setting the list already held
    // cannot destroy it in between.
    if (points) points->retain();
    if (m_pPoints) m_pPoints->release();
    m_pPoints = points;
}

// Copies share the point array and keep their class.
GXObject* GXCardinalSplineTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXCardinalSplineTo> c(zone);
    // The base copy gets c.zone and not zone: when no object was supplied, c.zone points at the
    // local zone holding the new instance, so both copy steps fill the same object.
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return c.object;
}

void GXCardinalSplineTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    unsigned int n = m_pPoints ? m_pPoints->count() : 0;
    // Five points make four segments, so each takes 0.25 of the time.
    m_fDeltaT = 1.0f / static_cast<float>(n - 1);
    m_previousPosition = target->getPosition();
    m_accumulatedDiff = GXPoint();
}

void GXCardinalSplineTo::update(float t) {
    // An empty list has no curve; leave the node where it is rather than throw out of the frame.
    if (!m_pTarget || !m_pPoints || m_pPoints->count() == 0) return;
    unsigned int p;
    float lt;
    // The end is set directly, so it does not depend on how t / m_fDeltaT rounds.
    if (t == 1) {
        p = m_pPoints->count() - 1;
        lt = 1;
    } else {
        // With five points and t at 0.6, 0.6 / 0.25 is 2.4: segment 2, with lt 0.4 of the way
        // through it.
        p = static_cast<unsigned int>(t / m_fDeltaT);
        lt = (t - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }
    // At the ends of the path p - 1, p + 1 and p + 2 fall outside the list, so
    // getControlPointAtIndex has to accept such indexes.
    GXPoint pp0 = m_pPoints->getControlPointAtIndex(p - 1);
    GXPoint pp1 = m_pPoints->getControlPointAtIndex(p + 0);
    GXPoint pp2 = m_pPoints->getControlPointAtIndex(p + 1);
    GXPoint pp3 = m_pPoints->getControlPointAtIndex(p + 2);
    GXPoint newPos = gxCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);

    // Any gap between the node's position and the one set last is movement by someone else. It is
    // kept for the rest of the run: a push of (5, 0) shifts all later curve points by (5, 0).
    GXPoint diff = m_pTarget->getPosition() - m_previousPosition;
    if (diff.x != 0 || diff.y != 0) m_accumulatedDiff = m_accumulatedDiff + diff;
    newPos = newPos + m_accumulatedDiff;
    updatePosition(newPos);
}

void GXCardinalSplineTo::updatePosition(GXPoint& position) {
    m_pTarget->setPosition(position);
    m_previousPosition = position;
}

GXFiniteTimeAction* GXCardinalSplineTo::reverse() {
    if (!m_pPoints) return nullptr;
    return GXCardinalSplineTo::create(m_fDuration, m_pPoints->reverse(), m_fTension);
}

// --- GXCardinalSplineBy ---

GXCardinalSplineBy* GXCardinalSplineBy::create(float duration, GXPointArray* points, float tension) {
    auto* a = new GXCardinalSplineBy();
    a->initWithDuration(duration, points, tension);
    return gxAutorelease(a);
}

GXObject* GXCardinalSplineBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXCardinalSplineBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return c.object;
}

void GXCardinalSplineBy::startWithTarget(GXNode* target) {
    GXCardinalSplineTo::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void GXCardinalSplineBy::updatePosition(GXPoint& position) {
    GXPoint p = position + m_startPosition;
    m_pTarget->setPosition(p);
    // The sum is remembered, not the curve point, because update compares it with the node's real
    // position.
    m_previousPosition = p;
}

GXFiniteTimeAction* GXCardinalSplineBy::reverse() {
    if (!m_pPoints || m_pPoints->count() == 0) return nullptr;
    // The steps are worked out on a copy, since the action's own list may be shared with other
    // actions.
    auto* copy = static_cast<GXPointArray*>(m_pPoints->copy());
    // absolute points into steps
    GXPoint p = copy->getControlPointAtIndex(0);
    for (unsigned int i = 1; i < copy->count(); ++i) {
        GXPoint current = copy->getControlPointAtIndex(i);
        // The entry before this one is already a step, so p carries its absolute value along.
        copy->replaceControlPoint(current - p, i);
        p = current;
    }
    GXPointArray* reversed = copy->reverse();
    copy->release();
    // the steps backwards, starting at minus the first point
    p = reversed->getControlPointAtIndex(reversed->count() - 1);
    reversed->removeControlPointAtIndex(reversed->count() - 1);
    reversed->insertControlPoint(-p, 0);
    for (unsigned int i = 1; i < reversed->count(); ++i) {
        GXPoint current = reversed->getControlPointAtIndex(i);
        // Points 0, 10, 30 on one axis become steps 0, 10, 20, then reversed 20, 10, 0. Moving the
        // negated first point to the front gives 0, 20, 10, and this running subtraction turns
        // that into 0, -20, -30.
        GXPoint abs = reversed->getControlPointAtIndex(i - 1) - current;
        reversed->replaceControlPoint(abs, i);
    }
    return GXCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// --- Catmull-Rom ---

GXCatmullRomTo* GXCatmullRomTo::create(float duration, GXPointArray* points) {
    auto* a = new GXCatmullRomTo();
    a->initWithDuration(duration, points);
    return gxAutorelease(a);
}

bool GXCatmullRomTo::initWithDuration(float duration, GXPointArray* points) {
    return GXCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

GXObject* GXCatmullRomTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXCatmullRomTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // Tension needs no copying, because this two-argument init sets 0.5 again.
    c.object->initWithDuration(m_fDuration, m_pPoints);
    return c.object;
}

GXCatmullRomBy* GXCatmullRomBy::create(float duration, GXPointArray* points) {
    auto* a = new GXCatmullRomBy();
    a->initWithDuration(duration, points);
    return gxAutorelease(a);
}

bool GXCatmullRomBy::initWithDuration(float duration, GXPointArray* points) {
    return GXCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

GXObject* GXCatmullRomBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXCatmullRomBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_pPoints);
    return c.object;
}

} // namespace gx
