/*
 * Declares the action hierarchy and the manager that drives it. An action is bound to a node by
 * startWithTarget, advanced by step, and finished once isDone returns true; update takes the
 * progress. Finite-time actions add a duration, interval actions track elapsed time, and instant
 * ones are done from the start. The manager keeps one Element per target, holding that target's
 * actions, its pause flag and the position of the walk through them.
 */
#pragma once
// Actions and the action manager that steps them once per frame.

#include "gx/GXObject.h"

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace gx {

class GXNode;
class GXArray;
class GXSet;

// This is 2^-23, the gap between 1 and the next float. Standing in for a zero duration, it keeps a
// division by the duration finite: 0 / 1.19e-7 is 0, where 0 / 0 is not a number.
constexpr float kGXActionDurationEpsilon = 1.1920929e-7f;

class GXAction : public GXObject {
public:
    static GXAction* create();
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    virtual std::string description();
    virtual bool isDone();
    virtual void startWithTarget(GXNode* target);
    virtual void stop();
    virtual void step(float dt);

    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    GXNode* getTarget() const { return m_pTarget; }
    void setTarget(GXNode* target) { m_pTarget = target; }
    GXNode* getOriginalTarget() const { return m_pOriginalTarget; }
    void setOriginalTarget(GXNode* target) { m_pOriginalTarget = target; }

protected:
    // The inline setters store both node pointers without taking a reference, so setting a target
    // does not keep the node alive.
    GXNode* m_pOriginalTarget = nullptr;
    GXNode* m_pTarget = nullptr;
    // The manager's tag lookups take an unsigned tag, and -1 converts to 4294967295 there. Every
    // action left untagged shares that value.
    int m_nTag = -1;
};

class GXFiniteTimeAction : public GXAction {
public:
    virtual float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    // Null means there is no reverse, so test the result before wrapping or running it.
    virtual GXFiniteTimeAction* reverse() { return nullptr; }
    virtual void updateDuration() {}

protected:
    float m_fDuration = 0;
};

class GXActionInterval : public GXFiniteTimeAction {
public:
    static GXActionInterval* create(float duration);
    // A duration of exactly 0 is stored as 1.1920929e-7.
    bool initWithDuration(float d);
    GXObject* copyWithZone(GXZone* zone) override;
    bool isDone() override;
    void startWithTarget(GXNode* target) override;
    void step(float dt) override;
    GXFiniteTimeAction* reverse() override { return nullptr; }
    float getElapsed() const { return m_elapsed; }
    float getAmplitudeRate() const { return 0; }
    void setAmplitudeRate(float) {}

protected:
    float m_elapsed = 0;
    bool m_bFirstTick = true;
};

class GXActionInstant : public GXFiniteTimeAction {
public:
    GXObject* copyWithZone(GXZone* zone) override;
    // Done regardless of time, so an instant action needs no elapsed counter.
    bool isDone() override { return true; }
    void step(float dt) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
};

class GXActionManager : public GXObject {
public:
    GXActionManager() = default;
    ~GXActionManager() override;

    void addAction(GXAction* action, GXNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(GXObject* target);
    void removeAction(GXAction* action);
    void removeActionByTag(unsigned int tag, GXObject* target);
    GXAction* getActionByTag(unsigned int tag, GXObject* target);
    unsigned int numberOfRunningActionsInTarget(GXObject* target);
    void pauseTarget(GXObject* target);
    void resumeTarget(GXObject* target);
    GXSet* pauseAllRunningActions();
    void resumeTargets(GXSet* targets);
    void iterateActions(const std::function<void(GXAction*)>& f);
    void iterateOverTargetActions(GXObject* target, const std::function<void(const GXAction*)>& f);
    void update(float dt) override;

private:
    struct Element {
        GXArray* actions = nullptr;
        GXObject* target = nullptr;
        unsigned int actionIndex = 0;
        GXAction* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
    };
    Element* find(GXObject* target);
    void removeActionAtIndex(unsigned int index, Element* element);
    void deleteElement(Element* element);
    void emptyElement(Element* element);

    // A list, because inserting or erasing one element leaves iterators and pointers to the others
    // valid. Both m_index and m_pCurrentTarget point into it; a vector would break them when it
    // grows.
    std::list<Element> m_elements;
    // Must change together with m_elements: an entry left behind after its element is erased holds
    // a dangling iterator.
    std::unordered_map<GXObject*, std::list<Element>::iterator> m_index;
    Element* m_pCurrentTarget = nullptr;
    bool m_bCurrentTargetSalvaged = false;
};

} // namespace gx
