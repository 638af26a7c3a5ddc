#pragma once
// Amplitude wrappers and instant flip and remove actions. A wrapper runs for
// its own duration, starts its inner action on the same target and hands the
// time fraction to the inner action's update unchanged (the rate does not
// enter it); it holds one reference on the inner action until it dies, and
// stopping it does not stop the inner action. A copy of a wrapper is a plain
// interval action. The flip actions set a sprite's flip once (their target
// must be a GXSprite); GXRemoveSelf removes its target from its parent.

#include "gx/GXAction.h"

namespace gx {

// The three wrappers differ only in their class; this holds what they share.
template <class Derived>
class GXAmplitudeWrapper : public GXActionInterval {
public:
    ~GXAmplitudeWrapper() override
    {
        if (m_pOther)
            m_pOther->release();
    }
    // The inner action must not be null.
    static Derived* create(GXAction* action, float duration)
    {
        auto* wrapper = new Derived();
        wrapper->initWithAction(action, duration);
        wrapper->autorelease();
        return wrapper;
    }
    bool initWithAction(GXAction* action, float duration)
    {
        initWithDuration(duration);
        if (action)
            action->retain();
        if (m_pOther)
            m_pOther->release();
        m_pOther = action;
        m_fRate = 1.0f;
        return true;
    }
    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }
    GXAction* getInnerAction() const { return m_pOther; }

    void startWithTarget(GXNode* target) override
    {
        GXActionInterval::startWithTarget(target);
        if (m_pOther)
            m_pOther->startWithTarget(target);
    }
    void update(float t) override
    {
        if (m_pOther)
            m_pOther->update(t);
    }
    // Null when the inner action is not a finite-time action or has no reverse.
    GXActionInterval* reverse() override
    {
        auto* finite = dynamic_cast<GXFiniteTimeAction*>(m_pOther);
        GXFiniteTimeAction* inner = finite ? finite->reverse() : nullptr;
        if (!inner)
            return nullptr;
        return Derived::create(inner, m_fDuration);
    }
    void updateDuration() override {}

protected:
    float m_fRate = 1.0f;
    GXAction* m_pOther = nullptr;
};

class GXAccelAmplitude : public GXAmplitudeWrapper<GXAccelAmplitude> {};
class GXDeccelAmplitude : public GXAmplitudeWrapper<GXDeccelAmplitude> {};
// Hands the fraction on unchanged, like its sisters: nothing reads a shaped value.
class GXAccelDeccelAmplitude : public GXAmplitudeWrapper<GXAccelDeccelAmplitude> {};

class GXFlipX : public GXActionInstant {
public:
    static GXFlipX* create(bool flip);
    bool initWithFlipX(bool flip);
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
    bool getFlip() const { return m_bFlipX; }

private:
    bool m_bFlipX = false;
};

class GXFlipY : public GXActionInstant {
public:
    static GXFlipY* create(bool flip);
    bool initWithFlipY(bool flip);
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
    bool getFlip() const { return m_bFlipY; }

private:
    bool m_bFlipY = false;
};

class GXRemoveSelf : public GXActionInstant {
public:
    static GXRemoveSelf* create(bool cleanup);
    bool init(bool cleanup);
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
    std::string description() override { return "GXRemoveSelf"; }
    bool isCleanup() const { return m_bIsNeedCleanUp; }

private:
    bool m_bIsNeedCleanUp = true;
};

} // namespace gx
