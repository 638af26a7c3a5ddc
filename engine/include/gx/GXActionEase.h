/*
 * Bends the timing of a wrapped interval action without changing what that action does. Each
 * wrapper is an interval action with its own clock; its update turns the linear fraction into a
 * curved one for m_pInner, and it overrides start and stop as well because the manager knows only
 * the outermost action. Curves with a parameter share a base that stores it, and macros declare
 * the concrete classes.
 */
#pragma once
// Easing actions: wrap an interval action and hand it a reshaped progress.

#include "gx/GXAction.h"

#include <string>

namespace gx {

// Being an interval action itself, an ease can wrap another ease. GXSpeed and GXFollow derive
// straight from GXAction and so cannot be wrapped.
class GXActionEase : public GXActionInterval {
public:
    ~GXActionEase() override;
    static GXActionEase* create(GXActionInterval* action);
    bool initWithAction(GXActionInterval* action);
    // Hands out the held pointer without adding a reference; a caller that keeps it beyond the
    // wrapper's life must retain it.
    virtual GXActionInterval* getInnerAction() { return m_pInner; }
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    std::string description() override;
    void startWithTarget(GXNode* target) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;

protected:
    // The inner action's reverse as an interval action, or none.
    GXActionInterval* reversedInner();

    GXActionInterval* m_pInner = nullptr;
};

class GXEaseRateAction : public GXActionEase {
public:
    static GXEaseRateAction* create(GXActionInterval* action, float rate);
    // Hides the one-argument initWithAction of the base, so the rate cannot be left out by mistake
    // when calling through this type.
    bool initWithAction(GXActionInterval* action, float rate);
    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }
    GXObject* copyWithZone(GXZone* zone) override;
    GXFiniteTimeAction* reverse() override;

protected:
    float m_fRate = 0;
};

// Declares only: each name used with it needs its own create, copyWithZone, update and reverse
// defined in a source file. The classes add no fields, so the rate stays in GXEaseRateAction and
// the inherited virtual destructor is enough.
#define GX_EASE_RATE_CLASS(Name)                                              \
    class Name : public GXEaseRateAction {                                    \
    public:                                                                   \
        static Name* create(GXActionInterval* action, float rate);            \
        GXObject* copyWithZone(GXZone* zone) override;                        \
        void update(float t) override;                                        \
        GXFiniteTimeAction* reverse() override;                               \
    };

// No semicolon follows these uses because the macro body already ends the class with one.
GX_EASE_RATE_CLASS(GXEaseIn)
GX_EASE_RATE_CLASS(GXEaseOut)
GX_EASE_RATE_CLASS(GXEaseInOut)

#define GX_EASE_CLASS(Name, Base)                                             \
    class Name : public Base {                                                \
    public:                                                                   \
        static Name* create(GXActionInterval* action);                        \
        GXObject* copyWithZone(GXZone* zone) override;                        \
        void update(float t) override;                                        \
        GXFiniteTimeAction* reverse() override;                               \
    };

GX_EASE_CLASS(GXEaseExponentialIn, GXActionEase)
GX_EASE_CLASS(GXEaseExponentialOut, GXActionEase)
GX_EASE_CLASS(GXEaseExponentialInOut, GXActionEase)
GX_EASE_CLASS(GXEaseSineIn, GXActionEase)
GX_EASE_CLASS(GXEaseSineOut, GXActionEase)
GX_EASE_CLASS(GXEaseSineInOut, GXActionEase)
GX_EASE_CLASS(GXEaseBackIn, GXActionEase)
GX_EASE_CLASS(GXEaseBackOut, GXActionEase)
GX_EASE_CLASS(GXEaseBackInOut, GXActionEase)

class GXEaseElastic : public GXActionEase {
public:
    // The default period of 0.3 is written in four places: here, in initWithAction, in the field
    // and in the macro below. Change them together, and rebuild callers, since default arguments
    // are compiled in at the call.
    static GXEaseElastic* create(GXActionInterval* action, float period = 0.3f);
    bool initWithAction(GXActionInterval* action, float period = 0.3f);
    float getPeriod() const { return m_fPeriod; }
    void setPeriod(float period) { m_fPeriod = period; }
    GXObject* copyWithZone(GXZone* zone) override;
    GXFiniteTimeAction* reverse() override;

protected:
    float m_fPeriod = 0.3f;
};

// Repeats the default period because each class's static create hides the one in GXEaseElastic,
// and a default is not inherited by a new declaration.
#define GX_EASE_ELASTIC_CLASS(Name)                                           \
    class Name : public GXEaseElastic {                                       \
    public:                                                                   \
        static Name* create(GXActionInterval* action, float period = 0.3f);   \
        GXObject* copyWithZone(GXZone* zone) override;                        \
        void update(float t) override;                                        \
        GXFiniteTimeAction* reverse() override;                               \
    };

GX_EASE_ELASTIC_CLASS(GXEaseElasticIn)
GX_EASE_ELASTIC_CLASS(GXEaseElasticOut)
GX_EASE_ELASTIC_CLASS(GXEaseElasticInOut)

class GXEaseBounce : public GXActionEase {
public:
    static GXEaseBounce* create(GXActionInterval* action);
    float bounceTime(float t);
    GXObject* copyWithZone(GXZone* zone) override;
    GXFiniteTimeAction* reverse() override;
};

// Naming GXEaseBounce as the base gives these three access to bounceTime, so the bounce curve
// needs to be written only once.
GX_EASE_CLASS(GXEaseBounceIn, GXEaseBounce)
GX_EASE_CLASS(GXEaseBounceOut, GXEaseBounce)
GX_EASE_CLASS(GXEaseBounceInOut, GXEaseBounce)

#undef GX_EASE_RATE_CLASS
#undef GX_EASE_CLASS
#undef GX_EASE_ELASTIC_CLASS

} // namespace gx
