/*
 * Wraps an interval action and bends the time it is given: each ease maps its own t to another
 * value and passes that to the inner action's update. Starting and stopping are forwarded, and the
 * duration is taken from the inner action, so an ease changes the pace and not the length. The
 * mapped value may leave the range 0 to 1, as in the back and elastic curves, so inner actions
 * have to cope with that. Copies get their own inner action, and reversing wraps the reversed
 * inner action in the matching opposite curve.
 */
#include "gx/GXActionEase.h"
#include "gx/GXAmbientChanges.h"

#include "actions/GXActionCopy.h"

#include <cmath>

namespace gx {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kPiOver2 = 1.5707964f;
constexpr float kBackOvershoot = 1.70158f;
// One more than kBackOvershoot, so that the cubic built from the pair ends at exactly 1 when t is
// 1. kBackInOut and kBackInOutPlus1 are tied in the same way; change them in pairs.
constexpr float kBackOvershootPlus1 = 2.70158f;
constexpr float kBackInOut = 2.5949094f;
constexpr float kBackInOutPlus1 = 3.5949094f;

// Powers and trigonometry in double precision from single-precision arguments.
float powf2(float base, float exponent) { return static_cast<float>(std::pow(double(base), double(exponent))); }
float sinf2(float a) { return static_cast<float>(std::sin(double(a))); }
float cosf2(float a) { return static_cast<float>(std::cos(double(a))); }

// The copy arrives with a reference owned by the caller. Autoreleasing it leaves the new ease,
// which retains it in initWithAction, as the lasting owner. The inner action must not be null.
GXActionInterval* innerCopy(GXActionInterval* inner) {
    auto* c = static_cast<GXActionInterval*>(inner->copy());
    c->autorelease();
    return c;
}
} // namespace

// --- GXActionEase ---

GXActionEase::~GXActionEase() {
    if (m_pInner) m_pInner->release();
}

GXActionEase* GXActionEase::create(GXActionInterval* action) {
    auto* a = new GXActionEase();
    if (!a->initWithAction(action)) {
        // A failed init leaves an object nobody else holds, so it is released here and the caller
        // gets null.
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

bool GXActionEase::initWithAction(GXActionInterval* action) {
    if (!action) return false;  // an ease needs an inner action
    GXActionInterval::initWithDuration(action->getDuration());
    // Retaining first matters when the same action is passed again: releasing it first could
    // destroy it.
    action->retain();
    if (m_pInner) m_pInner->release();
    m_pInner = action;
    return true;
}

GXObject* GXActionEase::copyWithZone(GXZone* zone) {
    GXActionCopy<GXActionEase> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // The inner action holds running state such as its target, so two eases must not share one.
    c.object->initWithAction(innerCopy(m_pInner));
    return c.object;
}

void GXActionEase::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // The base call comes first because m_pTarget, passed on here, is the action's own record of
    // the target.
    if (m_pInner) m_pInner->startWithTarget(m_pTarget);
}

void GXActionEase::stop() {
    if (m_pInner) m_pInner->stop();
    GXActionInterval::stop();
}

// The plain ease passes t through unchanged; the subclasses replace this step with their curve.
void GXActionEase::update(float t) {
    if (m_pInner) m_pInner->update(t);
}

std::string GXActionEase::description() {
    return std::string("GXActionEase on ") + (m_pInner ? m_pInner->description() : std::string("None"));
}

// Gives null when there is no inner action, when it has no reverse, or when its reverse is not an
// interval action. The reverse methods below depend on that null to give up cleanly.
GXActionInterval* GXActionEase::reversedInner() {
    return m_pInner ? dynamic_cast<GXActionInterval*>(m_pInner->reverse()) : nullptr;
}

// An inner action without a reverse gives an ease without a reverse.
#define GX_REVERSE_AS(Type, ...)                             \
    GXActionInterval* inner = reversedInner();               \
    return inner ? Type::create(inner, ##__VA_ARGS__) : nullptr;

GXFiniteTimeAction* GXActionEase::reverse() { GX_REVERSE_AS(GXActionEase) }

// --- decorations ---

GXAmbientAction* GXAmbientAction::create(GXActionInterval* action) {
    auto* a = new GXAmbientAction();
    if (!a->initWithAction(action)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

GXObject* GXAmbientAction::copyWithZone(GXZone* zone) {
    GXActionCopy<GXAmbientAction> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithAction(innerCopy(m_pInner));
    return c.object;
}

// The ambient object has to be a named local declared before the call, so that it lives until the
// inner update has returned. It looks unused, but its lifetime is its purpose.
void GXAmbientAction::update(float t) {
    AmbientChanges ambient;
    GXActionEase::update(t);
}

GXFiniteTimeAction* GXAmbientAction::reverse() { GX_REVERSE_AS(GXAmbientAction) }

// --- rate eases ---

GXEaseRateAction* GXEaseRateAction::create(GXActionInterval* action, float rate) {
    auto* a = new GXEaseRateAction();
    if (!a->initWithAction(action, rate)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

bool GXEaseRateAction::initWithAction(GXActionInterval* action, float rate) {
    // The base init runs first, so a null action is refused before the rate is stored.
    if (!GXActionEase::initWithAction(action)) return false;
    m_fRate = rate;
    return true;
}

GXObject* GXEaseRateAction::copyWithZone(GXZone* zone) {
    GXActionCopy<GXEaseRateAction> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithAction(innerCopy(m_pInner), m_fRate);
    return c.object;
}

// The reverse takes the inverse rate, so a rate of 2 becomes 0.5. The rate must not be zero.
GXFiniteTimeAction* GXEaseRateAction::reverse() { GX_REVERSE_AS(GXEaseRateAction, 1 / m_fRate) }

// Creation and copying have to name the concrete class, otherwise a copy would lose its curve. The
// macro writes both for eases whose only extra value is the rate.
#define GX_EASE_RATE_COMMON(Name)                                    \
    Name* Name::create(GXActionInterval* action, float rate) {       \
        auto* a = new Name();                                        \
        if (!a->initWithAction(action, rate)) {                             \
            a->release();                             \
            return nullptr;                             \
        }                             \
        return gxAutorelease(a);                                     \
    }                                                                \
    GXObject* Name::copyWithZone(GXZone* zone) {                     \
        GXActionCopy<Name> c(zone);                                  \
        GXActionInterval::copyWithZone(c.zone);                      \
        c.object->initWithAction(innerCopy(m_pInner), m_fRate);      \
        return c.object;                                             \
    }

GX_EASE_RATE_COMMON(GXEaseIn)
GX_EASE_RATE_COMMON(GXEaseOut)
GX_EASE_RATE_COMMON(GXEaseInOut)

void GXEaseIn::update(float t) { m_pInner->update(powf2(t, m_fRate)); }
// Squaring t is undone by a square root, hence the inverse rate on the same class.
GXFiniteTimeAction* GXEaseIn::reverse() { GX_REVERSE_AS(GXEaseIn, 1 / m_fRate) }

// The exponent is 1 / m_fRate: with a rate of 2, t at 0.25 gives 0.5, so the motion starts fast
// and slows down.
void GXEaseOut::update(float t) { m_pInner->update(powf2(t, 1 / m_fRate)); }
GXFiniteTimeAction* GXEaseOut::reverse() { GX_REVERSE_AS(GXEaseOut, 1 / m_fRate) }

// Each half of the time covers half of the way, the second mirroring the first. With a rate of 2,
// t at 0.25 gives 0.5 * 0.25 = 0.125 and t at 0.75 gives 1 - 0.125 = 0.875.
void GXEaseInOut::update(float t) {
    float u = t * 2;
    if (u < 1)
        m_pInner->update(0.5f * powf2(u, m_fRate));
    else
        m_pInner->update(1.0f - 0.5f * powf2(2 - u, m_fRate));
}
// The curve is symmetric about its middle, so the rate stays as it is.
GXFiniteTimeAction* GXEaseInOut::reverse() { GX_REVERSE_AS(GXEaseInOut, m_fRate) }

// --- plain eases ---

#define GX_EASE_COMMON(Name)                                         \
    Name* Name::create(GXActionInterval* action) {                   \
        auto* a = new Name();                                        \
        if (!a->initWithAction(action)) {                                   \
            a->release();                                   \
            return nullptr;                                   \
        }                                   \
        return gxAutorelease(a);                                     \
    }                                                                \
    GXObject* Name::copyWithZone(GXZone* zone) {                     \
        GXActionCopy<Name> c(zone);                                  \
        GXActionInterval::copyWithZone(c.zone);                      \
        c.object->initWithAction(innerCopy(m_pInner));               \
        return c.object;                                             \
    }

// These eases carry no value of their own, so the macro's copy needs just the inner action.
GX_EASE_COMMON(GXEaseExponentialIn)
GX_EASE_COMMON(GXEaseExponentialOut)
GX_EASE_COMMON(GXEaseExponentialInOut)
GX_EASE_COMMON(GXEaseSineIn)
GX_EASE_COMMON(GXEaseSineOut)
GX_EASE_COMMON(GXEaseSineInOut)
GX_EASE_COMMON(GXEaseBackIn)
GX_EASE_COMMON(GXEaseBackOut)
GX_EASE_COMMON(GXEaseBackInOut)
GX_EASE_COMMON(GXEaseBounceIn)
GX_EASE_COMMON(GXEaseBounceOut)
GX_EASE_COMMON(GXEaseBounceInOut)

void GXEaseExponentialIn::update(float t) {
    // Zero is handled apart because the formula would give 2^-10 - 0.001 there, slightly below 0,
    // and the inner action would not begin at its start.
    m_pInner->update(t == 0 ? 0 : powf2(2, 10 * (t - 1)) - 1 * 0.001f);
}
GXFiniteTimeAction* GXEaseExponentialIn::reverse() { GX_REVERSE_AS(GXEaseExponentialOut) }

// Without the case for 1 the curve would stop at 1 - 2^-10, about 0.999, and the inner action
// would never quite finish.
void GXEaseExponentialOut::update(float t) { m_pInner->update(t == 1 ? 1 : -powf2(2, -10 * t) + 1); }
GXFiniteTimeAction* GXEaseExponentialOut::reverse() { GX_REVERSE_AS(GXEaseExponentialIn) }

void GXEaseExponentialInOut::update(float t) {
    float u = t * 2;
    if (u < 1)
        m_pInner->update(0.5f * powf2(2, 10 * (u - 1)));
    else
        m_pInner->update(0.5f * (-powf2(2, -10 * (u - 1)) + 2));
}
GXFiniteTimeAction* GXEaseExponentialInOut::reverse() { GX_REVERSE_AS(GXEaseExponentialInOut) }

// A quarter of a cosine wave: slow at first, with t at 0.5 giving about 0.293.
void GXEaseSineIn::update(float t) { m_pInner->update(-1 * cosf2(t * kPiOver2) + 1); }
GXFiniteTimeAction* GXEaseSineIn::reverse() { GX_REVERSE_AS(GXEaseSineOut) }

// The mirror image of the sine-in curve, with t at 0.5 giving about 0.707.
void GXEaseSineOut::update(float t) { m_pInner->update(sinf2(t * kPiOver2)); }
GXFiniteTimeAction* GXEaseSineOut::reverse() { GX_REVERSE_AS(GXEaseSineIn) }

void GXEaseSineInOut::update(float t) { m_pInner->update(-0.5f * (cosf2(kPi * t) - 1)); }
GXFiniteTimeAction* GXEaseSineInOut::reverse() { GX_REVERSE_AS(GXEaseSineInOut) }

// The curve dips below 0 before it rises: t at 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
void GXEaseBackIn::update(float t) { m_pInner->update(t * t * (kBackOvershootPlus1 * t - kBackOvershoot)); }
GXFiniteTimeAction* GXEaseBackIn::reverse() { GX_REVERSE_AS(GXEaseBackOut) }

// The back-in curve mirrored, so it passes 1 and returns: t at 0.5 gives about 1.088.
void GXEaseBackOut::update(float t) {
    float u = t - 1;
    m_pInner->update(u * u * (kBackOvershootPlus1 * u + kBackOvershoot) + 1);
}
GXFiniteTimeAction* GXEaseBackOut::reverse() { GX_REVERSE_AS(GXEaseBackIn) }

// At t 0.25 the result is about -0.1, and at the switch v is -1, which gives 0.5, so the halves
// join without a jump.
void GXEaseBackInOut::update(float t) {
    float u = t * 2;
    if (u < 1) {
        m_pInner->update(u * u * (kBackInOutPlus1 * u - kBackInOut) * 0.5f);
    } else {
        float v = u - 2;
        m_pInner->update(v * v * (kBackInOutPlus1 * v + kBackInOut) * 0.5f + 1);
    }
}
GXFiniteTimeAction* GXEaseBackInOut::reverse() { GX_REVERSE_AS(GXEaseBackInOut) }

// --- elastic ---

GXEaseElastic* GXEaseElastic::create(GXActionInterval* action, float period) {
    auto* a = new GXEaseElastic();
    if (!a->initWithAction(action, period)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

bool GXEaseElastic::initWithAction(GXActionInterval* action, float period) {
    if (!GXActionEase::initWithAction(action)) return false;
    m_fPeriod = period;
    return true;
}

GXObject* GXEaseElastic::copyWithZone(GXZone* zone) {
    GXActionCopy<GXEaseElastic> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithAction(innerCopy(m_pInner), m_fPeriod);
    return c.object;
}

// The base elastic has no curve of its own and no reverse; the concrete elastic eases override
// this.
GXFiniteTimeAction* GXEaseElastic::reverse() { return nullptr; }

#define GX_EASE_ELASTIC_COMMON(Name)                                 \
    Name* Name::create(GXActionInterval* action, float period) {     \
        auto* a = new Name();                                        \
        if (!a->initWithAction(action, period)) {                           \
            a->release();                           \
            return nullptr;                           \
        }                           \
        return gxAutorelease(a);                                     \
    }                                                                \
    GXObject* Name::copyWithZone(GXZone* zone) {                     \
        GXActionCopy<Name> c(zone);                                  \
        GXActionInterval::copyWithZone(c.zone);                      \
        c.object->initWithAction(innerCopy(m_pInner), m_fPeriod);    \
        return c.object;                                             \
    }

GX_EASE_ELASTIC_COMMON(GXEaseElasticIn)
GX_EASE_ELASTIC_COMMON(GXEaseElasticOut)
GX_EASE_ELASTIC_COMMON(GXEaseElasticInOut)

void GXEaseElasticIn::update(float t) {
    float value = t;
    // The ends are passed through exactly, since the decaying power of two never reaches zero by
    // itself.
    if (t != 0 && t != 1) {
        float s = m_fPeriod * 0.25f;
        float u = t - 1;
        // The shift s is a quarter period, so the sine is -1 as t approaches 1 and the value runs
        // into 1 there. The period is a divisor and must not be zero.
        value = -(powf2(2, 10 * u) * sinf2((u - s) * kPi * 2 / m_fPeriod));
    }
    m_pInner->update(value);
}
GXFiniteTimeAction* GXEaseElasticIn::reverse() { GX_REVERSE_AS(GXEaseElasticOut, m_fPeriod) }

void GXEaseElasticOut::update(float t) {
    float value = t;
    if (t != 0 && t != 1) {
        float s = m_fPeriod * 0.25f;
        // As t approaches 0 the sine is -1, so the swing starts from 0 and then settles around 1.
        value = powf2(2, -10 * t) * sinf2((t - s) * kPi * 2 / m_fPeriod) + 1;
    }
    m_pInner->update(value);
}
GXFiniteTimeAction* GXEaseElasticOut::reverse() { GX_REVERSE_AS(GXEaseElasticIn, m_fPeriod) }

void GXEaseElasticInOut::update(float t) {
    float value = t;
    if (t != 0 && t != 1) {
        // A zero period would divide by zero below, so it becomes 0.45. The value is stored, so
        // later copies and the reverse use it too.
        if (m_fPeriod == 0) m_fPeriod = 0.3f * 1.5f;
        float s = m_fPeriod * 0.25f;
        float u = t * 2 - 1;
        float angle = (u - s) * kPi * 2 / m_fPeriod;
        // At u 0 the angle is minus a quarter turn, where both formulas give 0.5.
        if (u < 0)
            value = -0.5f * powf2(2, 10 * u) * sinf2(angle);
        else
            value = powf2(2, -10 * u) * sinf2(angle) * 0.5f + 1;
    }
    m_pInner->update(value);
}
GXFiniteTimeAction* GXEaseElasticInOut::reverse() { GX_REVERSE_AS(GXEaseElasticInOut, m_fPeriod) }

// --- bounce ---

GXEaseBounce* GXEaseBounce::create(GXActionInterval* action) {
    auto* a = new GXEaseBounce();
    if (!a->initWithAction(action)) {
        a->release();
        return nullptr;
    }
    return gxAutorelease(a);
}

GXObject* GXEaseBounce::copyWithZone(GXZone* zone) {
    GXActionCopy<GXEaseBounce> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithAction(innerCopy(m_pInner));
    return c.object;
}

GXFiniteTimeAction* GXEaseBounce::reverse() { GX_REVERSE_AS(GXEaseBounce) }

// Four parabola pieces with the same steepness, each shifted so that neighbours meet at 1. In the
// second piece the lowest value is 0.75 at 1.5 / 2.75, and its edges lie 0.5 / 2.75 away, adding
// 0.25. Changing one offset or constant alone breaks the joins.
float GXEaseBounce::bounceTime(float t) {
    if (t < 1 / 2.75) return 7.5625f * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// The bounce-out curve flipped in time and value: bounceTime(0.5) is 0.765625, so t at 0.5 gives
// 0.234375 here.
void GXEaseBounceIn::update(float t) { m_pInner->update(1 - bounceTime(1 - t)); }
GXFiniteTimeAction* GXEaseBounceIn::reverse() { GX_REVERSE_AS(GXEaseBounceOut) }

void GXEaseBounceOut::update(float t) { m_pInner->update(bounceTime(t)); }
GXFiniteTimeAction* GXEaseBounceOut::reverse() { GX_REVERSE_AS(GXEaseBounceIn) }

// Each half squeezes one whole bounce curve into half of the time and way: t at 0.25 gives
// 0.1171875, t at 0.75 gives 0.8828125.
void GXEaseBounceInOut::update(float t) {
    float value;
    if (t < 0.5f)
        value = (1 - bounceTime(1 - t * 2)) * 0.5f;
    else
        value = bounceTime(t * 2 - 1) * 0.5f + 0.5f;
    m_pInner->update(value);
}
GXFiniteTimeAction* GXEaseBounceInOut::reverse() { GX_REVERSE_AS(GXEaseBounceInOut) }

} // namespace gx
