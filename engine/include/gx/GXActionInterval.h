/*
 * Builds larger behaviours out of other actions by holding them and passing calls on. Wrappers
 * forward start and stop as well as progress, because the manager steps only the outermost action
 * and inner ones are never registered with it. Sequences, spawns, repeats, reversed time and
 * retargeting work on the progress fraction in update; GXRepeatForever, GXSpeed and GXFollow work
 * on frame time in step instead.
 */
#pragma once
// Composite and timing actions: sequences, spawns, repeats, delays, reversed
// time, retargeting, speed and following.

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"

namespace gx {

class GXArray;

class GXSequence : public GXActionInterval {
public:
    ~GXSequence() override;
    // A sequence has only two slots, so longer lists become nested pairs: four actions need three
    // sequences.
    static GXSequence* createWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two);
    // Null-terminated list; a single action is paired with an empty one.
    static GXSequence* create(GXFiniteTimeAction* first, ...);
    static GXSequence* create(GXArray* actions);
    bool initWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two);

    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    std::string description() override;
    void startWithTarget(GXNode* target) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;
    // A child's length can change after setup, as with a GXDelayTime that overrides this same
    // hook, and the total and the split point both depend on the children's lengths.
    void updateDuration() override;

private:
    GXFiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
    float m_split = 0;
    // Index of a child in m_pActions. The start value -1 lies outside the valid 0 and 1, so it can
    // stand for no child yet.
    int m_last = -1;
};

class GXSpawn : public GXActionInterval {
public:
    ~GXSpawn() override;
    static GXSpawn* createWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two);
    // Arguments after the first are not type-checked, so pass only GXFiniteTimeAction pointers and
    // end with a null pointer, as for GXSequence. Without the null, reading runs past the
    // arguments.
    static GXSpawn* create(GXFiniteTimeAction* first, ...);
    static GXSpawn* create(GXArray* actions);
    bool initWithTwoActions(GXFiniteTimeAction* one, GXFiniteTimeAction* two);

    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    std::string description() override { return "GXSpawn"; }
    void startWithTarget(GXNode* target) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;

private:
    GXFiniteTimeAction* m_pOne = nullptr;
    GXFiniteTimeAction* m_pTwo = nullptr;
};

class GXRepeat : public GXActionInterval {
public:
    ~GXRepeat() override;
    static GXRepeat* create(GXFiniteTimeAction* action, unsigned int times);
    bool initWithAction(GXFiniteTimeAction* action, unsigned int times);

    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    std::string description() override;
    // Counts passes instead of time, and tests for equality. The total must therefore land exactly
    // on m_uTimes: with 3 wanted, a total that jumped from 2 to 4 would never finish. Zero times
    // counts as done while the total is 0.
    bool isDone() override { return m_uTotal == m_uTimes; }
    void startWithTarget(GXNode* target) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;
    GXFiniteTimeAction* getInnerAction() const { return m_pInnerAction; }

private:
    unsigned int m_uTimes = 0;
    unsigned int m_uTotal = 0;
    float m_fNextDt = 0;
    bool m_bActionInstant = false;
    GXFiniteTimeAction* m_pInnerAction = nullptr;
};

class GXRepeatForever : public GXActionInterval {
public:
    ~GXRepeatForever() override;
    static GXRepeatForever* create(GXActionInterval* action);
    bool initWithAction(GXActionInterval* action);
    void setInnerAction(GXActionInterval* action);
    GXActionInterval* getInnerAction() const { return m_pInnerAction; }

    GXObject* copyWithZone(GXZone* zone) override;
    std::string description() override;
    // Never finishes by itself, so it must be removed or stopped from outside. The type still
    // allows it inside a sequence, where anything placed after it has no natural end to wait for.
    bool isDone() override { return false; }
    void startWithTarget(GXNode* target) override;
    void step(float dt) override;
    // Overrides the base getter, so ask through getDuration() and do not read m_fDuration
    // directly.
    float getDuration() const override;
    GXFiniteTimeAction* reverse() override;
    float getInnerElapsed() const;

private:
    GXActionInterval* m_pInnerAction = nullptr;
};

class GXDelayTime : public GXActionInterval {
public:
    static GXDelayTime* create(float duration);
    // A random delay in [minimum, maximum).
    static GXDelayTime* create(float minimum, float maximum);
    bool initMinMaxDurations(float minimum, float maximum);
    float randomDuration();

    GXObject* copyWithZone(GXZone* zone) override;
    // Nothing to apply: the delay is just the time that the inherited step and isDone count off.
    void update(float) override {}
    std::string description() override { return "GXDelayTime"; }
    GXFiniteTimeAction* reverse() override;
    void updateDuration() override;

private:
    int m_state = 1;
    // Both bounds start at -1, which no real delay has, so a fixed delay can be told from one with
    // a range.
    float m_fMin = -1;
    float m_fMax = -1;
};

// Runs the given action against reversed progress instead of asking it for its opposite, so it
// also serves actions whose reverse returns null.
class GXReverseTime : public GXActionInterval {
public:
    ~GXReverseTime() override;
    static GXReverseTime* create(GXFiniteTimeAction* action);
    bool initWithAction(GXFiniteTimeAction* action);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    void startWithTarget(GXNode* target) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;

private:
    GXFiniteTimeAction* m_pOther = nullptr;
};

// The manager files this action under the node it was added to, not the forced target. Pausing or
// clearing the forced target's own actions therefore does not reach it when the two nodes differ.
class GXTargetedAction : public GXActionInterval {
public:
    ~GXTargetedAction() override;
    static GXTargetedAction* create(GXNode* target, GXFiniteTimeAction* action);
    bool initWithTarget(GXNode* target, GXFiniteTimeAction* action);
    virtual GXNode* getForcedTarget() const { return m_pForcedTarget; }
    virtual void setForcedTarget(GXNode* target);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    void startWithTarget(GXNode* target) override;
    void stop() override;

private:
    GXNode* m_pForcedTarget = nullptr;
    GXFiniteTimeAction* m_pAction = nullptr;
};

// A plain GXAction with no duration, so it cannot be a child of a sequence, spawn, repeat or ease.
// To combine them, put those inside the speed action.
class GXSpeed : public GXAction {
public:
    ~GXSpeed() override;
    static GXSpeed* create(GXActionInterval* action, float speed);
    bool initWithAction(GXActionInterval* action, float speed);
    float getSpeed() const { return m_fSpeed; }
    void setSpeed(float speed) { m_fSpeed = speed; }
    void setInnerAction(GXActionInterval* action);
    GXActionInterval* getInnerAction() const { return m_pInnerAction; }
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() override;
    // A new virtual, not an override, since GXAction has no reverse; it is reachable only through
    // a GXSpeed pointer.
    virtual GXSpeed* reverse();

private:
    float m_fSpeed = 1;
    GXActionInterval* m_pInnerAction = nullptr;
};

class GXFollow : public GXAction {
public:
    ~GXFollow() override;
    static GXFollow* create(GXNode* followedNode, const GXRect& rect = GXRect());
    bool initWithTarget(GXNode* followedNode, const GXRect& rect = GXRect());
    GXObject* copyWithZone(GXZone* zone) override;
    void step(float dt) override;
    bool isDone() override;
    bool isBoundarySet() const { return m_bBoundarySet; }

private:
    GXNode* m_pobFollowedNode = nullptr;
    bool m_bBoundarySet = false;
    bool m_bBoundaryFullyCovered = false;
    GXPoint m_obHalfScreenSize;
    GXPoint m_obFullScreenSize;
    // Zero is a usable limit as well as the start value, so only m_bBoundarySet can tell whether
    // these apply.
    float m_fLeftBoundary = 0, m_fRightBoundary = 0, m_fTopBoundary = 0, m_fBottomBoundary = 0;
};

// Pads a single action into a sequence or spawn.
class ExtraAction : public GXFiniteTimeAction {
public:
    // Keeps the inherited duration of 0, so padding adds no time. Its reverse is a fresh instance,
    // never null, so a padded pair does not lose its reverse because of the filler.
    static ExtraAction* create();
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float) override {}
    void step(float) override {}
    bool isDone() override { return true; }
    GXFiniteTimeAction* reverse() override { return create(); }
};

} // namespace gx
