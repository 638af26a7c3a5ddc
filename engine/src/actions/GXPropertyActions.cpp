/*
 * Interval actions for a node's position, rotation, skew, scale and visibility, and for a named
 * value handed to a delegate. An action given a relative amount uses it as a delta, while one
 * given an absolute goal turns it into a delta in startWithTarget, so the start must come before
 * update. Each update then derives its result from the start, the delta and t. The move, jump and
 * curve actions also compare the node's position with the one they last wrote and shift their
 * start by the difference, which lets several of them run on one node and add up. Scale, skew and
 * rotation have no such step and overwrite changes made elsewhere.
 */
#include "gx/GXPropertyActions.h"
#include "gx/GXNode.h"

#include "actions/GXActionCopy.h"

#include <cmath>

namespace gx {

namespace {
// The shortest way round for an angle difference.
float wrapDifference(float d) {
    // At most one turn is added or taken off, so d must lie within -540 to 540 for the result to
    // fall within -180 to 180. 270 becomes -90 and -270 becomes 90, while exactly 180 or -180
    // stays as it is.
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Cubic Bezier curve for one coordinate: a and d are the ends, b and c the control values. The
// four weights add up to 1, so t = 0 gives a and t = 1 gives d. With 0, 10, 20, 30 and t = 0.5 the
// sum is 3.75 + 7.5 + 3.75 = 15.
float bezierAt(float a, float b, float c, float d, float t) {
    return std::pow(1 - t, 3.f) * a + 3 * t * std::pow(1 - t, 2.f) * b + 3 * std::pow(t, 2.f) * (1 - t) * c +
           std::pow(t, 3.f) * d;
}
} // namespace

// --- GXMoveBy ---

GXMoveBy* GXMoveBy::create(float duration, const GXPoint& delta) {
    auto* a = new GXMoveBy();
    a->initWithDuration(duration, delta);
    return gxAutorelease(a);
}

bool GXMoveBy::initWithDuration(float duration, const GXPoint& delta) {
    GXActionInterval::initWithDuration(duration);
    m_positionDelta = delta;
    return true;
}

GXObject* GXMoveBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXMoveBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // Only the requested delta is handed over; the two positions belong to a run and are set when
    // the copy starts.
    c.object->initWithDuration(m_fDuration, m_positionDelta);
    return c.object;
}

void GXMoveBy::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // The target must not be null. Both fields begin equal to the node's position, so the first
    // carryForward adds only what others have moved since the start.
    m_previousPosition = m_startPosition = target->getPosition();
}

// Adds movement made by others since the last step to the start position. If this action last
// wrote x = 50 and the node is now at 60, the start moves by 10 and the rest of the path moves
// with it. The caller must have checked m_pTarget.
void GXMoveBy::carryForward() {
    GXPoint current = m_pTarget->getPosition();
    m_startPosition = m_startPosition + (current - m_previousPosition);
}

void GXMoveBy::update(float t) {
    if (!m_pTarget) return;
    // Has to come before the new position is computed and written; afterwards the movement made by
    // others could no longer be told apart.
    carryForward();
    GXPoint p = m_startPosition + m_positionDelta * t;
    m_pTarget->setPosition(p);
    // The next carryForward measures from this value. Without it the action would take its own
    // step for movement by others.
    m_previousPosition = p;
}

GXFiniteTimeAction* GXMoveBy::reverse() { return GXMoveBy::create(m_fDuration, -m_positionDelta); }
std::string GXMoveBy::description() { return "GXMoveBy"; }

// --- GXMoveTo ---

GXMoveTo* GXMoveTo::create(float duration, const GXPoint& position) {
    auto* a = new GXMoveTo();
    a->initWithDuration(duration, position);
    return gxAutorelease(a);
}

// The delta stays unset here, as it depends on where the node is when the action starts.
bool GXMoveTo::initWithDuration(float duration, const GXPoint& position) {
    GXActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

GXObject* GXMoveTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXMoveTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_endPosition);
    return c.object;
}

// Turns the absolute goal into the delta that GXMoveBy::update works with: from x = 10 to x = 110
// the delta is 100. The goal itself is kept, so a later start measures again from the new
// position.
void GXMoveTo::startWithTarget(GXNode* target) {
    GXMoveBy::startWithTarget(target);
    m_positionDelta = m_endPosition - target->getPosition();
}

std::string GXMoveTo::description() { return "GXMoveTo"; }

// --- GXJumpBy / GXJumpTo ---

GXJumpBy* GXJumpBy::create(float duration, const GXPoint& delta, float height, unsigned int jumps) {
    auto* a = new GXJumpBy();
    a->initWithDuration(duration, delta, height, jumps);
    return gxAutorelease(a);
}

bool GXJumpBy::initWithDuration(float duration, const GXPoint& delta, float height, unsigned int jumps) {
    GXActionInterval::initWithDuration(duration);
    m_delta = delta;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

GXObject* GXJumpBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXJumpBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return c.object;
}

void GXJumpBy::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // As in GXMoveBy, both positions must match at the start so that update finds no false
    // movement.
    m_previousPosition = m_startPosition = target->getPosition();
}

void GXJumpBy::update(float t) {
    if (!m_pTarget) return;
    // f is how far the current jump has come, from 0 up to 1. With 2 jumps, t = 0.25 gives f = 0.5
    // and t = 0.5 gives f = 0, the start of the second jump.
    float f = std::fmod(static_cast<float>(m_nJumps) * t, 1.0f);
    // 4 * f * (1 - f) is a parabola that is 0 at take-off and 1 halfway, so m_height is the peak
    // of a jump. The second term spreads the vertical travel evenly over the whole run. At t = 1 f
    // is 0 again, and the node lands on the full delta.
    float y = m_height * 4 * f * (1 - f) + m_delta.y * t;
    float x = m_delta.x * t;
    GXPoint current = m_pTarget->getPosition();
    // The same shift as in GXMoveBy::carryForward, and it likewise relies on m_previousPosition
    // being stored after the write.
    m_startPosition = m_startPosition + (current - m_previousPosition);
    GXPoint p = m_startPosition + GXPoint(x, y);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

// Only the travel is negated. The height keeps its sign, so the way back still jumps in the same
// direction.
GXFiniteTimeAction* GXJumpBy::reverse() { return GXJumpBy::create(m_fDuration, -m_delta, m_height, m_nJumps); }

// The count is converted to unsigned, so it must not be negative.
GXJumpTo* GXJumpTo::create(float duration, const GXPoint& position, float height, int jumps) {
    auto* a = new GXJumpTo();
    a->initWithDuration(duration, position, height, static_cast<unsigned int>(jumps));
    return gxAutorelease(a);
}

GXObject* GXJumpTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXJumpTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return c.object;
}

void GXJumpTo::startWithTarget(GXNode* target) {
    GXJumpBy::startWithTarget(target);
    // Until this line m_delta holds the absolute goal; from here on it is an offset, as
    // GXJumpBy::update expects. The base start has to run first because it sets m_startPosition.
    m_delta = m_delta - m_startPosition;
}

// --- GXBezierBy / GXBezierTo ---

GXBezierBy* GXBezierBy::create(float duration, const _gxBezierConfig& config) {
    auto* a = new GXBezierBy();
    a->initWithDuration(duration, config);
    return gxAutorelease(a);
}

// The end and both control points are offsets from the node's position at the start, not absolute
// positions.
bool GXBezierBy::initWithDuration(float duration, const _gxBezierConfig& config) {
    GXActionInterval::initWithDuration(duration);
    m_sConfig = config;
    return true;
}

GXObject* GXBezierBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXBezierBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sConfig);
    return c.object;
}

void GXBezierBy::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_previousPosition = m_startPosition = target->getPosition();
}

void GXBezierBy::update(float t) {
    if (!m_pTarget) return;
    // The curve begins at 0 because its points are offsets; the start position is added further
    // down.
    float x = bezierAt(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, t);
    float y = bezierAt(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, t);
    GXPoint current = m_pTarget->getPosition();
    m_startPosition = m_startPosition + (current - m_previousPosition);
    GXPoint p = m_startPosition + GXPoint(x, y);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

// Walks the same curve from its other end, so the control points trade places and are measured
// from the old end. With control values 10 and 20 and an end of 30, the reverse has -10 and -20
// and an end of -30.
GXFiniteTimeAction* GXBezierBy::reverse() {
    _gxBezierConfig r;
    r.endPosition = -m_sConfig.endPosition;
    r.controlPoint_1 = m_sConfig.controlPoint_2 + r.endPosition;
    r.controlPoint_2 = m_sConfig.controlPoint_1 + r.endPosition;
    return GXBezierBy::create(m_fDuration, r);
}

GXBezierTo* GXBezierTo::create(float duration, const _gxBezierConfig& config) {
    auto* a = new GXBezierTo();
    a->initWithDuration(duration, config);
    return gxAutorelease(a);
}

bool GXBezierTo::initWithDuration(float duration, const _gxBezierConfig& config) {
    GXActionInterval::initWithDuration(duration);
    // The absolute points are kept apart from m_sConfig, which startWithTarget overwrites with
    // offsets. They therefore survive a run, and both copying and restarting can use them.
    m_sToConfig = config;
    return true;
}

GXObject* GXBezierTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXBezierTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sToConfig);
    return c.object;
}

// Fills m_sConfig with offsets from the node's present position, after which GXBezierBy::update
// does the work unchanged.
void GXBezierTo::startWithTarget(GXNode* target) {
    GXBezierBy::startWithTarget(target);
    GXPoint p = target->getPosition();
    m_sConfig.controlPoint_1 = m_sToConfig.controlPoint_1 - p;
    m_sConfig.controlPoint_2 = m_sToConfig.controlPoint_2 - p;
    m_sConfig.endPosition = m_sToConfig.endPosition - p;
}

// --- GXRotateTo / GXRotateBy ---

GXRotateTo* GXRotateTo::create(float duration, float angle) { return create(duration, angle, angle); }

GXRotateTo* GXRotateTo::create(float duration, float angleX, float angleY) {
    auto* a = new GXRotateTo();
    a->initWithDuration(duration, angleX, angleY);
    return gxAutorelease(a);
}

bool GXRotateTo::initWithDuration(float duration, float angleX, float angleY) {
    GXActionInterval::initWithDuration(duration);
    m_fDstAngleX = angleX;
    m_fDstAngleY = angleY;
    return true;
}

GXObject* GXRotateTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXRotateTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return c.object;
}

// Picks the shorter way round for each axis. The start is first reduced to less than one turn,
// keeping its sign, so 710 becomes 350. Going from 350 to 10 the difference of -340 becomes 20,
// and the node ends at 370, the same direction as 10.
void GXRotateTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_fStartAngleX = std::fmod(target->getRotationX(), 360.f);
    m_fDiffAngleX = wrapDifference(m_fDstAngleX - m_fStartAngleX);
    m_fStartAngleY = std::fmod(target->getRotationY(), 360.f);
    m_fDiffAngleY = wrapDifference(m_fDstAngleY - m_fStartAngleY);
}

void GXRotateTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * t);
}

GXRotateBy* GXRotateBy::create(float duration, float angle) { return create(duration, angle, angle); }

GXRotateBy* GXRotateBy::create(float duration, float angleX, float angleY) {
    auto* a = new GXRotateBy();
    a->initWithDuration(duration, angleX, angleY);
    return gxAutorelease(a);
}

bool GXRotateBy::initWithDuration(float duration, float angleX, float angleY) {
    GXActionInterval::initWithDuration(duration);
    m_fAngleX = angleX;
    m_fAngleY = angleY;
    return true;
}

GXObject* GXRotateBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXRotateBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return c.object;
}

// Unlike GXRotateTo, neither the start nor the amount is reduced, so an amount of 720 makes two
// full turns.
void GXRotateBy::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_fStartAngleX = target->getRotationX();
    m_fStartAngleY = target->getRotationY();
}

void GXRotateBy::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * t);
}

GXFiniteTimeAction* GXRotateBy::reverse() { return GXRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY); }

// --- GXSkewTo / GXSkewBy ---

GXSkewTo* GXSkewTo::create(float duration, float skewX, float skewY) {
    auto* a = new GXSkewTo();
    if (!a->initWithDuration(duration, skewX, skewY)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

bool GXSkewTo::initWithDuration(float duration, float skewX, float skewY) {
    GXActionInterval::initWithDuration(duration);
    m_fEndSkewX = skewX;
    m_fEndSkewY = skewY;
    return true;
}

GXObject* GXSkewTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXSkewTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    return c.object;
}

// The X start is reduced modulo 180 and the Y start modulo 360 before the differences are wrapped.
// A Y skew going from 350 to 10 thus moves by 20 rather than by -340.
void GXSkewTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_fStartSkewX = std::fmod(target->getSkewX(), 180.f);
    m_fDeltaX = wrapDifference(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = std::fmod(target->getSkewY(), 360.f);
    m_fDeltaY = wrapDifference(m_fEndSkewY - m_fStartSkewY);
}

void GXSkewTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
}

GXSkewBy* GXSkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    auto* a = new GXSkewBy();
    if (!a->initWithDuration(duration, deltaSkewX, deltaSkewY)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

// The amounts are stored twice: the base keeps them as its end values, which startWithTarget
// replaces, while m_fSkewX and m_fSkewY keep the request for starting, copying and reversing.
bool GXSkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    GXSkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    m_fSkewX = deltaSkewX;
    m_fSkewY = deltaSkewY;
    return true;
}

// A copy keeps its class and the requested amounts.
GXObject* GXSkewBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXSkewBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    return c.object;
}

void GXSkewBy::startWithTarget(GXNode* target) {
    // Must run first. It reads the starting skew but computes its deltas as if the amounts were
    // absolute goals, and the lines below replace them.
    GXSkewTo::startWithTarget(target);
    // The amount is taken as given, without wrapping, so a delta of 200 stays 200.
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

GXFiniteTimeAction* GXSkewBy::reverse() { return GXSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY); }

// --- GXScaleTo / GXScaleBy ---

GXScaleTo* GXScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

GXScaleTo* GXScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new GXScaleTo();
    a->initWithDuration(duration, scaleX, scaleY);
    return gxAutorelease(a);
}

bool GXScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    GXActionInterval::initWithDuration(duration);
    m_fEndScaleX = scaleX;
    m_fEndScaleY = scaleY;
    return true;
}

GXObject* GXScaleTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXScaleTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return c.object;
}

// The scale delta is a plain difference: from 1 to 3 it is 2, so update sets 2 at t = 0.5.
void GXScaleTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void GXScaleTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * t);
    m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * t);
}

GXScaleBy* GXScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

GXScaleBy* GXScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new GXScaleBy();
    a->initWithDuration(duration, factorX, factorY);
    return gxAutorelease(a);
}

GXObject* GXScaleBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXScaleBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // For this class the end scale fields hold the factors, and a start does not change them, so a
    // copy made during a run still gets the factors.
    c.object->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return c.object;
}

// The base start treats the factor as an absolute scale, so its deltas are replaced. With a start
// of 2 and a factor of 3 the delta becomes 2 * 3 - 2 = 4, and the node ends at 6.
void GXScaleBy::startWithTarget(GXNode* target) {
    GXScaleTo::startWithTarget(target);
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

// The reciprocal undoes the factor: times 3, then times 1/3. A factor of zero has no reciprocal,
// so it must not be zero here.
GXFiniteTimeAction* GXScaleBy::reverse() { return GXScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY); }

// --- GXBlink ---

GXBlink* GXBlink::create(float duration, unsigned int blinks) {
    auto* a = new GXBlink();
    a->initWithDuration(duration, blinks);
    return gxAutorelease(a);
}

bool GXBlink::initWithDuration(float duration, unsigned int blinks) {
    GXActionInterval::initWithDuration(duration);
    m_nTimes = blinks;
    return true;
}

GXObject* GXBlink::copyWithZone(GXZone* zone) {
    GXActionCopy<GXBlink> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_nTimes);
    return c.object;
}

void GXBlink::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // Kept so that stop can bring back the visibility the node had before the first blink.
    m_bOriginalState = target->isVisible();
}

void GXBlink::update(float t) {
    // Once the action is done, visibility is left for stop to settle.
    if (!m_pTarget || isDone()) return;
    // One slice is one blink, hidden for its first half and shown for its second. With 2 blinks a
    // slice is 0.5: t = 0.1 is hidden, t = 0.4 is shown, and t = 0.6 is hidden again.
    float slice = 1.0f / static_cast<float>(m_nTimes);
    float m = std::fmod(t, slice);
    m_pTarget->setVisible(m > slice * 0.5f);
}

// Restores the visibility before the base class ends the action, while the target is still at
// hand. An action stopped halfway therefore does not leave the node hidden if it was visible.
void GXBlink::stop() {
    if (m_pTarget) m_pTarget->setVisible(m_bOriginalState);
    GXActionInterval::stop();
}

// Blinking has no direction, so the reverse is simply a fresh action with the same values.
GXFiniteTimeAction* GXBlink::reverse() { return GXBlink::create(m_fDuration, m_nTimes); }

// --- GXActionTween ---

GXActionTween* GXActionTween::create(float duration, const std::string& key, float from, float to) {
    auto* a = new GXActionTween();
    a->initWithDuration(duration, key, from, to);
    return gxAutorelease(a);
}

bool GXActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    GXActionInterval::initWithDuration(duration);
    m_strKey = key;
    m_fFrom = from;
    m_fTo = to;
    return true;
}

// A copy keeps its class, key and values.
GXObject* GXActionTween::copyWithZone(GXZone* zone) {
    GXActionCopy<GXActionTween> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_strKey, m_fFrom, m_fTo);
    return c.object;
}

void GXActionTween::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_fDelta = m_fTo - m_fFrom;
}

void GXActionTween::update(float t) {
    // A target that is null or does not implement the delegate gives null here, and the step is
    // skipped.
    auto* delegate = dynamic_cast<GXActionTweenDelegate*>(m_pTarget);
    // Counts back from the end, so t = 1 passes m_fTo itself, free of rounding. From 10 to 20, t =
    // 0.25 gives 20 - 10 * 0.75 = 12.5. The key lets one delegate tell several tweens apart.
    if (delegate) delegate->applyTweenValue(m_fTo - m_fDelta * (1 - t), m_strKey);
}

GXFiniteTimeAction* GXActionTween::reverse() { return GXActionTween::create(m_fDuration, m_strKey, m_fTo, m_fFrom); }

} // namespace gx
