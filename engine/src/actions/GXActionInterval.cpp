/*
 * Combines and controls actions that last for a time: in sequence, side by side, repeated,
 * delayed, reversed, sped up or aimed at another node. A composite retains its inner actions,
 * takes its duration from them where it is an interval itself, and turns its own t into a t for
 * each. Longer lists become nested pairs, so the pair classes do the work for lists of any length.
 * Copies own copies of their inner actions, since a running action keeps its own progress. Inner
 * actions are started before they are updated, and a looping action refreshes their durations
 * before starting them again.
 */
#include "gx/GXActionInterval.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <ctime>

namespace gx {

namespace {
// The value is retained before the old one is released, so assigning what the slot already holds
// is harmless. Null empties the slot.
template <class T>
void assign(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// The result carries a reference owned by the caller, who releases it once the new composite has
// retained it.
template <class T>
T* copyOf(T* action) {
    return action ? static_cast<T*>(action->copy()) : nullptr;
}

// Copies the interval part into copy (tag, duration, fresh start).
template <class T>
void copyIntervalInto(GXActionInterval* self, T* copy) {
    GXZone zone(copy);
    // The qualified name skips virtual dispatch; otherwise the call would come back to the
    // subclass's copyWithZone without end.
    self->GXActionInterval::copyWithZone(&zone);
}

// Builds nested pairs from the left: a, b, c become ((a, b), c). The argument list has to end with
// a null pointer, since that is the only sign of its end.
template <class Composite>
Composite* chain(GXFiniteTimeAction* first, va_list args) {
    if (!first) return nullptr;
    GXFiniteTimeAction* now = first;
    GXFiniteTimeAction* next = va_arg(args, GXFiniteTimeAction*);
    // A lone action is paired with an empty one, so the result is still a Composite and the cast
    // below holds.
    if (!next) return Composite::createWithTwoActions(first, ExtraAction::create());
    while (next) {
        now = Composite::createWithTwoActions(now, next);
        next = va_arg(args, GXFiniteTimeAction*);
    }
    return static_cast<Composite*>(now);
}

// The same nesting for an array. Null or empty arrays give null, and the elements must be
// finite-time actions, as the casts do not check.
template <class Composite>
Composite* chain(GXArray* actions) {
    if (!actions || actions->count() == 0) return nullptr;
    auto* now = static_cast<GXFiniteTimeAction*>(actions->objectAtIndex(0));
    if (actions->count() == 1) return Composite::createWithTwoActions(now, ExtraAction::create());
    for (unsigned int i = 1; i < actions->count(); ++i)
        now = Composite::createWithTwoActions(now, static_cast<GXFiniteTimeAction*>(actions->objectAtIndex(i)));
    return static_cast<Composite*>(now);
}
} // namespace

// --- ExtraAction ---

ExtraAction* ExtraAction::create() {
    auto* a = new ExtraAction();
    a->autorelease();
    return a;
}

GXObject* ExtraAction::copyWithZone(GXZone*) { return new ExtraAction(); }

// --- GXSequence ---

GXSequence::~GXSequence() {
    if (m_pActions[0]) m_pActions[0]->release();
    if (m_pActions[1]) m_pActions[1]->release();
}

GXSequence* GXSequence::createWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two) {
    auto* s = new GXSequence();
    s->initWithTwoActions(one, two);
    s->autorelease();
    return s;
}

GXSequence* GXSequence::create(GXFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    GXSequence* s = chain<GXSequence>(first, args);
    va_end(args);
    return s;
}

GXSequence* GXSequence::create(GXArray* actions) { return chain<GXSequence>(actions); }

bool GXSequence::initWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two) {
    // Both actions are read here, so neither may be null.
    initWithDuration(one->getDuration() + two->getDuration());
    assign(m_pActions[0], one);
    assign(m_pActions[1], two);
    return true;
}

GXObject* GXSequence::copyWithZone(GXZone* zone) {
    GXSequence* copy = zone && zone->m_pCopyObject ? static_cast<GXSequence*>(zone->m_pCopyObject) : new GXSequence();
    copyIntervalInto(this, copy);
    GXFiniteTimeAction* a = copyOf(m_pActions[0]);
    GXFiniteTimeAction* b = copyOf(m_pActions[1]);
    copy->initWithTwoActions(a, b);
    // The new sequence has retained both copies, so the references from copyOf are given back.
    a->release();
    b->release();
    return copy;
}

void GXSequence::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // The first action's share of the whole: durations of 1 and 3 give 0.25.
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    // Marks that neither action has been started yet; update and stop rely on it.
    m_last = -1;
}

void GXSequence::stop() {
    // Only the action last updated can still be running, because update stops the other one when
    // it switches. With -1 there is nothing to stop.
    if (m_last != -1) m_pActions[m_last]->stop();
    GXActionInterval::stop();
}

// Picks the action that t falls in and rescales t to it. With a split of 0.25, t at 0.5 lies in
// the second action at 0.25 / 0.75, about 0.33.
void GXSequence::update(float t) {
    int found;
    float newT;
    if (t < m_split) {
        found = 0;
        newT = m_split != 0 ? t / m_split : 1;
    } else {
        found = 1;
        // A split of 1 means the second action takes no time, so it is given its end directly
        // instead of a division by zero.
        newT = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
    }
    if (found == 1) {
        // One long frame can jump past the whole first action. It is still started, finished and
        // stopped, so its effects are in place before the second action starts.
        if (m_last == -1) {
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time can also run backwards, for instance inside a GXReverseTime. The second action is
        // then wound back to its start before the first takes over.
        m_pActions[1]->update(0);
        m_pActions[1]->stop();
    }
    // An action that is already done is not updated again while it stays the current one.
    if (found == m_last && m_pActions[found]->isDone()) return;
    if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
    m_pActions[found]->update(newT);
    m_last = found;
}

std::string GXSequence::description() {
    return "GXSequence (Active: " + std::to_string(m_last) + " [ 0 : " +
           (m_pActions[0] ? m_pActions[0]->description() : "None") + " - 1 : " +
           (m_pActions[1] ? m_pActions[1]->description() : "None") + "])";
}

GXFiniteTimeAction* GXSequence::reverse() {
    // Both the order and the parts are turned round: (a, b) becomes reversed b, then reversed a.
    // Both parts need a reverse.
    return createWithTwoActions(m_pActions[1]->reverse(), m_pActions[0]->reverse());
}

void GXSequence::updateDuration() {
    // The parts are refreshed first, because the sum reads their new values. The split is worked
    // out on starting, so this belongs before startWithTarget.
    m_pActions[0]->updateDuration();
    m_pActions[1]->updateDuration();
    initWithDuration(m_pActions[0]->getDuration() + m_pActions[1]->getDuration());
}

// --- GXSpawn ---

GXSpawn::~GXSpawn() {
    if (m_pOne) m_pOne->release();
    if (m_pTwo) m_pTwo->release();
}

GXSpawn* GXSpawn::createWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two) {
    auto* s = new GXSpawn();
    s->initWithTwoActions(one, two);
    s->autorelease();
    return s;
}

GXSpawn* GXSpawn::create(GXFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    GXSpawn* s = chain<GXSpawn>(first, args);
    va_end(args);
    return s;
}

GXSpawn* GXSpawn::create(GXArray* actions) { return chain<GXSpawn>(actions); }

bool GXSpawn::initWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two) {
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    initWithDuration(std::max(d1, d2));
    assign(m_pOne, one);
    assign(m_pTwo, two);
    // The shorter action is followed by a delay, so that both last equally long and can share the
    // same t. With 3 and 1 seconds the second becomes a sequence of 1 second plus a 2 second
    // delay.
    if (d1 > d2) assign(m_pTwo, static_cast<GXFiniteTimeAction*>(GXSequence::createWithTwoActions(two, GXDelayTime::create(d1 - d2))));
    else if (d1 < d2) assign(m_pOne, static_cast<GXFiniteTimeAction*>(GXSequence::createWithTwoActions(one, GXDelayTime::create(d2 - d1))));
    return true;
}

GXObject* GXSpawn::copyWithZone(GXZone* zone) {
    GXSpawn* copy = zone && zone->m_pCopyObject ? static_cast<GXSpawn*>(zone->m_pCopyObject) : new GXSpawn();
    copyIntervalInto(this, copy);
    GXFiniteTimeAction* a = copyOf(m_pOne);
    GXFiniteTimeAction* b = copyOf(m_pTwo);
    copy->initWithTwoActions(a, b);
    a->release();
    b->release();
    return copy;
}

void GXSpawn::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_pOne->startWithTarget(target);
    m_pTwo->startWithTarget(target);
}

void GXSpawn::stop() {
    m_pOne->stop();
    m_pTwo->stop();
    GXActionInterval::stop();
}

void GXSpawn::update(float t) {
    if (m_pOne) m_pOne->update(t);
    if (m_pTwo) m_pTwo->update(t);
}

// The padding is reversed too: a 1 second action beside a 3 second one then waits 2 seconds and
// plays last.
GXFiniteTimeAction* GXSpawn::reverse() { return createWithTwoActions(m_pOne->reverse(), m_pTwo->reverse()); }

// --- GXRepeat ---

GXRepeat::~GXRepeat() {
    if (m_pInnerAction) m_pInnerAction->release();
}

GXRepeat* GXRepeat::create(GXFiniteTimeAction* action, unsigned int times) {
    auto* r = new GXRepeat();
    r->initWithAction(action, times);
    r->autorelease();
    return r;
}

bool GXRepeat::initWithAction(GXFiniteTimeAction* action, unsigned int times) {
    // The duration uses the full count, so it has to be set before an instant action lowers
    // m_uTimes.
    initWithDuration(action->getDuration() * times);
    m_uTimes = times;
    assign(m_pInnerAction, action);
    m_bActionInstant = dynamic_cast<GXActionInstant*>(action) != nullptr;
    // An instant inner action also runs in the frame the repeat ends.
    if (m_bActionInstant && m_uTimes > 0) m_uTimes -= 1;
    m_uTotal = 0;
    return true;
}

GXObject* GXRepeat::copyWithZone(GXZone* zone) {
    GXRepeat* copy = zone && zone->m_pCopyObject ? static_cast<GXRepeat*>(zone->m_pCopyObject) : new GXRepeat();
    copyIntervalInto(this, copy);
    GXFiniteTimeAction* inner = copyOf(m_pInnerAction);
    copy->initWithAction(inner, m_uTimes);
    inner->release();
    return copy;
}

void GXRepeat::startWithTarget(GXNode* target) {
    m_uTotal = 0;
    // The point in the repeat's time at which the current pass ends. Four passes of 1 second give
    // 0.25 at first.
    m_fNextDt = m_pInnerAction->getDuration() / m_fDuration;
    GXActionInterval::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void GXRepeat::stop() {
    m_pInnerAction->stop();
    GXActionInterval::stop();
}

void GXRepeat::update(float t) {
    float innerShare = m_pInnerAction->getDuration() / m_fDuration;
    if (t < m_fNextDt) {
        // Within a pass, the fraction of times * t is the inner progress: with four passes, t at
        // 0.65 gives 2.6, so the third pass is at 0.6.
        float scaled = m_uTimes * t;
        m_pInnerAction->update(scaled - std::floor(scaled));
        return;
    }
    // A long frame may cover several passes. Each is finished, counted and restarted in turn, so
    // none is lost: with four passes, t at 0.6 completes two and moves m_fNextDt to 0.75.
    while (t > m_fNextDt && m_uTotal < m_uTimes) {
        m_pInnerAction->update(1.0f);
        m_uTotal++;
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_fNextDt += innerShare;
    }
    // When m_fNextDt is exactly 1, the strict comparison above leaves the last pass uncounted at t
    // 1, so it is counted here.
    if (t >= 1.0f && m_uTotal < m_uTimes) m_uTotal++;
    // Instant inner actions are run by the loop above and get no further update here.
    if (!m_bActionInstant) {
        if (m_uTotal == m_uTimes) {
            m_pInnerAction->update(1);
            m_pInnerAction->stop();
        } else {
            m_pInnerAction->update(t - (m_fNextDt - innerShare));
        }
    }
}

std::string GXRepeat::description() {
    return "GXRepeat: " + (m_pInnerAction ? m_pInnerAction->description() : std::string("None"));
}

GXFiniteTimeAction* GXRepeat::reverse() { return create(m_pInnerAction->reverse(), m_uTimes); }

// --- GXRepeatForever ---

GXRepeatForever::~GXRepeatForever() {
    if (m_pInnerAction) m_pInnerAction->release();
}

GXRepeatForever* GXRepeatForever::create(GXActionInterval* action) {
    auto* r = new GXRepeatForever();
    r->initWithAction(action);
    r->autorelease();
    return r;
}

bool GXRepeatForever::initWithAction(GXActionInterval* action) {
    assign(m_pInnerAction, action);
    return true;
}

void GXRepeatForever::setInnerAction(GXActionInterval* action) { assign(m_pInnerAction, action); }

GXObject* GXRepeatForever::copyWithZone(GXZone* zone) {
    GXRepeatForever* copy =
        zone && zone->m_pCopyObject ? static_cast<GXRepeatForever*>(zone->m_pCopyObject) : new GXRepeatForever();
    copyIntervalInto(this, copy);
    GXActionInterval* inner = copyOf(m_pInnerAction);
    copy->initWithAction(inner);
    if (inner) inner->release();
    return copy;
}

void GXRepeatForever::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // The inner action must be set by now; step works on it directly.
    m_pInnerAction->startWithTarget(target);
}

void GXRepeatForever::step(float dt) {
    // A loop that never ends is a decoration: drawn at the ambient rate.
    AmbientChanges ambient;
    m_pInnerAction->step(dt);
    // Time past the end is not lost: 1.25 seconds elapsed against a duration of 1 leaves 0.25 for
    // the next pass, which keeps a loop from drifting with the frame rate.
    if (m_pInnerAction->isDone()) {
        m_pInnerAction->updateDuration();
        float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->startWithTarget(m_pTarget);
        // A step of zero lets the restarted action take its first step with no time passed, before
        // the remaining time moves it on.
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(diff);
    }
}

float GXRepeatForever::getDuration() const { return m_pInnerAction ? m_pInnerAction->getDuration() : 0; }
float GXRepeatForever::getInnerElapsed() const { return m_pInnerAction ? m_pInnerAction->getElapsed() : 0; }

std::string GXRepeatForever::description() {
    return "GXRepeatForever: " + (m_pInnerAction ? m_pInnerAction->description() : std::string("None"));
}

GXFiniteTimeAction* GXRepeatForever::reverse() {
    // The cast is unchecked, so the inner action's reverse has to be an interval action as well.
    return create(static_cast<GXActionInterval*>(m_pInnerAction->reverse()));
}

// --- GXDelayTime ---

GXDelayTime* GXDelayTime::create(float duration) {
    auto* d = new GXDelayTime();
    d->initWithDuration(duration);
    d->autorelease();
    return d;
}

GXDelayTime* GXDelayTime::create(float minimum, float maximum) {
    auto* d = new GXDelayTime();
    d->initMinMaxDurations(minimum, maximum);
    d->autorelease();
    return d;
}

bool GXDelayTime::initMinMaxDurations(float minimum, float maximum) {
    long long seed = static_cast<long long>(std::time(nullptr)) % 2147483647LL;
    // The generator multiplies its state, so a state of 0 would stay 0 for good. The clock counts
    // whole seconds, so delays made within the same second start from the same state.
    m_state = seed == 0 ? 1 : static_cast<int>(seed);
    m_fMin = minimum;
    m_fMax = maximum;
    return initWithDuration(randomDuration());
}

// Draws a value from the minimum up to, but not including, the maximum, and moves m_state on.
float GXDelayTime::randomDuration() {
    if (!(m_fMin < m_fMax)) return m_fMin;  // no value lies below the maximum: keep the minimum
    auto draw = [this](float lo, float hi) {
        for (int attempts = 0; attempts < 64; ++attempts) {
            // The product can pass 32 bits, hence the long long. From state 1 the next is 48271,
            // and a range of 1 to 3 then gives about 1.000045.
            m_state = static_cast<int>((static_cast<long long>(m_state) * 48271LL) % 2147483647LL);
            float v = lo + (hi - lo) * (static_cast<float>(m_state - 1) / 2147483648.0f);
            // Rounding to float can lift the value to hi itself. Such a draw is repeated, up to 64
            // times, before lo is used.
            if (v < hi) return v;
        }
        return lo;
    };
    // For a huge range hi - lo would overflow a float, so the draw is made between the halved
    // bounds and doubled.
    if (m_fMax / 2 - m_fMin / 2 > 1.7014117e38f) return draw(m_fMin / 2, m_fMax / 2) * 2;
    return draw(m_fMin, m_fMax);
}

GXObject* GXDelayTime::copyWithZone(GXZone* zone) {
    GXDelayTime* copy = zone && zone->m_pCopyObject ? static_cast<GXDelayTime*>(zone->m_pCopyObject) : new GXDelayTime();
    copyIntervalInto(this, copy);
    return copy;
}

// Waiting is the same in both directions. The reverse is a fixed delay of the current length,
// without the random range.
GXFiniteTimeAction* GXDelayTime::reverse() { return create(m_fDuration); }

void GXDelayTime::updateDuration() {
    // A bound of -1 turns redrawing off, so such a delay keeps its duration.
    if (m_fMin != -1 && m_fMax != -1) m_fDuration = randomDuration();
}

// --- GXReverseTime ---

GXReverseTime::~GXReverseTime() {
    if (m_pOther) m_pOther->release();
}

GXReverseTime* GXReverseTime::create(GXFiniteTimeAction* action) {
    auto* r = new GXReverseTime();
    r->initWithAction(action);
    r->autorelease();
    return r;
}

bool GXReverseTime::initWithAction(GXFiniteTimeAction* action) {
    initWithDuration(action->getDuration());
    assign(m_pOther, action);
    return true;
}

GXObject* GXReverseTime::copyWithZone(GXZone* zone) {
    GXReverseTime* copy =
        zone && zone->m_pCopyObject ? static_cast<GXReverseTime*>(zone->m_pCopyObject) : new GXReverseTime();
    copyIntervalInto(this, copy);
    GXFiniteTimeAction* inner = copyOf(m_pOther);
    copy->initWithAction(inner);
    inner->release();
    return copy;
}

void GXReverseTime::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    m_pOther->startWithTarget(target);
}

void GXReverseTime::stop() {
    m_pOther->stop();
    GXActionInterval::stop();
}

void GXReverseTime::update(float t) {
    // At t 0.25 the inner action is shown at 0.75. Its first update is therefore near its end,
    // which GXSequence handles by finishing its first part at once.
    if (m_pOther) m_pOther->update(1 - t);
}

// Reversing twice gives the original, so a copy of the inner action is enough.
GXFiniteTimeAction* GXReverseTime::reverse() {
    auto* c = static_cast<GXFiniteTimeAction*>(m_pOther->copy());
    c->autorelease();
    return c;
}

// --- GXTargetedAction ---

GXTargetedAction::~GXTargetedAction() {
    if (m_pForcedTarget) m_pForcedTarget->release();
    if (m_pAction) m_pAction->release();
}

GXTargetedAction* GXTargetedAction::create(GXNode* target, GXFiniteTimeAction* action) {
    auto* t = new GXTargetedAction();
    t->initWithTarget(target, action);
    t->autorelease();
    return t;
}

bool GXTargetedAction::initWithTarget(GXNode* target, GXFiniteTimeAction* action) {
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    assign(m_pAction, action);
    return true;
}

void GXTargetedAction::setForcedTarget(GXNode* target) { assign(m_pForcedTarget, target); }

GXObject* GXTargetedAction::copyWithZone(GXZone* zone) {
    GXTargetedAction* copy =
        zone && zone->m_pCopyObject ? static_cast<GXTargetedAction*>(zone->m_pCopyObject) : new GXTargetedAction();
    copyIntervalInto(this, copy);
    GXFiniteTimeAction* inner = copyOf(m_pAction);
    // The copy shares the forced target but has its own action, because the action keeps running
    // state and the node is the thing to be moved.
    copy->initWithTarget(m_pForcedTarget, inner);
    inner->release();
    return copy;
}

void GXTargetedAction::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // The node passed in is recorded by the base class, while the inner action works on the forced
    // target.
    m_pAction->startWithTarget(m_pForcedTarget);
}

void GXTargetedAction::stop() { m_pAction->stop(); }
void GXTargetedAction::update(float t) { m_pAction->update(t); }

// --- GXSpeed ---

GXSpeed::~GXSpeed() {
    if (m_pInnerAction) m_pInnerAction->release();
}

GXSpeed* GXSpeed::create(GXActionInterval* action, float speed) {
    auto* s = new GXSpeed();
    s->initWithAction(action, speed);
    s->autorelease();
    return s;
}

bool GXSpeed::initWithAction(GXActionInterval* action, float speed) {
    assign(m_pInnerAction, action);
    m_fSpeed = speed;
    return true;
}

void GXSpeed::setInnerAction(GXActionInterval* action) { assign(m_pInnerAction, action); }

GXObject* GXSpeed::copyWithZone(GXZone* zone) {
    GXSpeed* copy = zone && zone->m_pCopyObject ? static_cast<GXSpeed*>(zone->m_pCopyObject) : new GXSpeed();
    GXZone z(copy);
    GXAction::copyWithZone(&z);
    GXActionInterval* inner = copyOf(m_pInnerAction);
    copy->initWithAction(inner, m_fSpeed);
    if (inner) inner->release();
    return copy;
}

void GXSpeed::startWithTarget(GXNode* target) {
    GXAction::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void GXSpeed::stop() {
    m_pInnerAction->stop();
    GXAction::stop();
}

// Scales the time passed on rather than a duration: at speed 2 a step of 0.016 becomes 0.032. The
// end is likewise decided by the inner action.
void GXSpeed::step(float dt) { m_pInnerAction->step(dt * m_fSpeed); }
bool GXSpeed::isDone() { return m_pInnerAction->isDone(); }

GXSpeed* GXSpeed::reverse() {
    return create(static_cast<GXActionInterval*>(m_pInnerAction->reverse()), m_fSpeed);
}

// --- GXFollow ---

GXFollow::~GXFollow() {
    if (m_pobFollowedNode) m_pobFollowedNode->release();
}

GXFollow* GXFollow::create(GXNode* followedNode, const GXRect& rect) {
    auto* f = new GXFollow();
    f->initWithTarget(followedNode, rect);
    f->autorelease();
    return f;
}

bool GXFollow::initWithTarget(GXNode* followedNode, const GXRect& rect) {
    assign(m_pobFollowedNode, followedNode);
    // A rectangle of all zeros, within rounding, means following without limits.
    m_bBoundarySet = !rect.equals(GXRect(), FLT_EPSILON);
    m_bBoundaryFullyCovered = false;
    // With no director yet the screen size counts as zero. The size is read once here, so later
    // window changes do not reach this action.
    GXSize win = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSize();
    m_obFullScreenSize = GXPoint(win.width, win.height);
    m_obHalfScreenSize = m_obFullScreenSize * 0.5f;
    if (m_bBoundarySet) {
        // The limits are positions of the moving node, so they run opposite to the world. A world
        // 1000 wide at 0 on a 480 wide screen lets x go from -520 to 0.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);
        // A world narrower than the screen swaps the limits. Both then become their middle, which
        // centres it: width 400 on 480 gives 80 and 0, so x stays at 40.
        if (m_fRightBoundary < m_fLeftBoundary) m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        if (m_fTopBoundary < m_fBottomBoundary) m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) m_bBoundaryFullyCovered = true;
    }
    return true;
}

GXObject* GXFollow::copyWithZone(GXZone* zone) {
    GXFollow* copy = zone && zone->m_pCopyObject ? static_cast<GXFollow*>(zone->m_pCopyObject) : new GXFollow();
    GXZone z(copy);
    GXAction::copyWithZone(&z);
    return copy;
}

void GXFollow::step(float) {
    if (!m_pobFollowedNode || !m_pTarget) return;
    if (m_bBoundarySet) {
        if (m_bBoundaryFullyCovered) return;
        // Moving the target the opposite way keeps the followed node at mid-screen. With half
        // sizes of 240 and 160, a node at (700, 100) gives (-460, 60). The node's position is used
        // as it stands, without conversion between coordinate spaces.
        GXPoint p = m_obHalfScreenSize - m_pobFollowedNode->getPosition();
        auto clamp = [](float v, float a, float b) {
            // The limits are sorted first, so the result does not depend on which of the two is
            // larger.
            float lo = std::min(a, b), hi = std::max(a, b);
            return v < lo ? lo : (v > hi ? hi : v);
        };
        m_pTarget->setPosition(GXPoint(clamp(p.x, m_fLeftBoundary, m_fRightBoundary),
                                       clamp(p.y, m_fBottomBoundary, m_fTopBoundary)));
    } else {
        m_pTarget->setPosition(m_obHalfScreenSize - m_pobFollowedNode->getPosition());
    }
}

// Following has no duration; it ends when the followed node is missing or no longer running.
bool GXFollow::isDone() { return !m_pobFollowedNode || !m_pobFollowedNode->isRunning(); }

} // namespace gx
