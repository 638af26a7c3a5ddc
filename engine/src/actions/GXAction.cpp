/*
 * Implements the basic actions and the manager that runs them on targets. Adding an action starts
 * it, and each manager update steps it, with interval actions turning elapsed time into progress
 * from 0 to 1 before calling their own update. Finished actions are stopped and removed. Since a
 * step may remove actions, including the running one, the manager shares salvage flags between its
 * removal code and its update loop so that nothing in use is freed early.
 */
#include "gx/GXAction.h"
#include "gx/GXArray.h"
#include "gx/GXNode.h"
#include "gx/GXSet.h"

#include <vector>

namespace gx {

// --- GXAction ---

GXAction* GXAction::create() {
    auto* a = new GXAction();
    a->autorelease();
    return a;
}

// A subclass passes its already allocated object through the zone, so each level of the hierarchy
// fills in its own fields on the same object. Without one, a plain action is created.
GXObject* GXAction::copyWithZone(GXZone* zone) {
    GXAction* copy = zone && zone->m_pCopyObject ? static_cast<GXAction*>(zone->m_pCopyObject) : new GXAction();
    copy->m_nTag = m_nTag;
    return copy;
}

void GXAction::update(float) {}
std::string GXAction::description() { return "<GXAction | Tag = " + std::to_string(m_nTag) + ">"; }
bool GXAction::isDone() { return true; }
// stop() clears only m_pTarget. The original target survives because removeAction uses it to find
// the element after the action has stopped.
void GXAction::startWithTarget(GXNode* target) { m_pOriginalTarget = m_pTarget = target; }
void GXAction::stop() { m_pTarget = nullptr; }
void GXAction::step(float) {}

// --- GXActionInterval ---

GXActionInterval* GXActionInterval::create(float duration) {
    auto* a = new GXActionInterval();
    a->initWithDuration(duration);
    a->autorelease();
    return a;
}

bool GXActionInterval::initWithDuration(float d) {
    // A zero duration becomes a tiny positive one, so the division in step() stays defined.
    m_fDuration = d == 0 ? kGXActionDurationEpsilon : d;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

GXObject* GXActionInterval::copyWithZone(GXZone* zone) {
    GXActionInterval* copy;
    GXZone* newZone = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<GXActionInterval*>(zone->m_pCopyObject);
    } else {
        copy = new GXActionInterval();
        zone = newZone = new GXZone(copy);
    }
    GXFiniteTimeAction::copyWithZone(zone);
    // Only a zone created here is deleted; one passed in still belongs to the caller.
    delete newZone;
    copy->initWithDuration(m_fDuration);
    return copy;
}

bool GXActionInterval::isDone() { return m_elapsed >= m_fDuration; }

void GXActionInterval::startWithTarget(GXNode* target) {
    GXFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_bFirstTick = true;
}

void GXActionInterval::step(float dt) {
    // The first tick ignores dt, so the action begins at progress 0 whatever the frame delay. With
    // duration 1 and steps of 0.5, update receives 0, 0.5 and 1.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    float t = m_elapsed / (m_fDuration > kGXActionDurationEpsilon ? m_fDuration : kGXActionDurationEpsilon);
    // The negated comparison also catches NaN, which ends up as 1.
    if (!(t < 1)) t = 1;
    else if (!(t > 0)) t = 0;
    update(t);
}

// --- GXActionInstant ---

GXObject* GXActionInstant::copyWithZone(GXZone* zone) {
    GXActionInstant* copy;
    GXZone* newZone = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<GXActionInstant*>(zone->m_pCopyObject);
    } else {
        copy = new GXActionInstant();
        zone = newZone = new GXZone(copy);
    }
    GXFiniteTimeAction::copyWithZone(zone);
    delete newZone;
    return copy;
}

// An instant action has no progress, so one step delivers the final value, and the inherited
// isDone() lets the manager remove it right after.
void GXActionInstant::step(float) { update(1.0f); }
void GXActionInstant::update(float) {}

GXFiniteTimeAction* GXActionInstant::reverse() {
    auto* c = static_cast<GXFiniteTimeAction*>(copy());
    c->autorelease();
    return c;
}

// --- GXActionManager ---

GXActionManager::~GXActionManager() { removeAllActions(); }

GXActionManager::Element* GXActionManager::find(GXObject* target) {
    auto it = m_index.find(target);
    return it == m_index.end() ? nullptr : &*it->second;
}

void GXActionManager::deleteElement(Element* e) {
    auto it = m_index.find(e->target);
    if (it == m_index.end()) return;
    // Both pointers are copied out first because erasing the list entry destroys the element that
    // e points to. The releases balance the array's creation and the target's retain in addAction.
    GXArray* actions = e->actions;
    GXObject* target = e->target;
    m_elements.erase(it->second);
    m_index.erase(it);
    if (actions) actions->release();
    target->release();
}

void GXActionManager::addAction(GXAction* action, GXNode* target, bool paused) {
    if (!action || !target) return;
    Element* e = find(target);
    if (!e) {
        Element element;
        // The paused argument counts only when the target gets its first element; a target already
        // registered keeps its current state.
        element.paused = paused;
        element.target = target;
        target->retain();
        m_elements.push_back(element);
        m_index[target] = std::prev(m_elements.end());
        e = &m_elements.back();
    }
    if (!e->actions) e->actions = new GXArray(4);
    e->actions->addObject(action);
    action->startWithTarget(target);
}

void GXActionManager::removeActionAtIndex(unsigned int index, Element* e) {
    auto* action = static_cast<GXAction*>(e->actions->objectAtIndex(index));
    // The running action may be removed from inside its own step(). The extra retain keeps it
    // alive until that call returns, and update() then releases it.
    if (action == e->currentAction && !e->currentActionSalvaged) {
        e->currentAction->retain();
        e->currentActionSalvaged = true;
    }
    e->actions->removeObjectAtIndex(index, true);
    // Stepping back keeps the loop from skipping an action. If index 2 is running and index 1 is
    // removed, the position becomes 1, and the loop's increment moves to 2, where the former index
    // 3 now sits.
    if (e->actionIndex >= index) e->actionIndex--;
    if (e->actions->count() == 0) {
        // The element being iterated must outlive the loop, so its deletion is only flagged here
        // and carried out by update().
        if (m_pCurrentTarget == e) m_bCurrentTargetSalvaged = true;
        else deleteElement(e);
    }
}

void GXActionManager::emptyElement(Element* e) {
    if (!e->actions) {
        if (m_pCurrentTarget == e) m_bCurrentTargetSalvaged = true;
        else deleteElement(e);
        return;
    }
    // The containment check avoids a retain for an action that has already left the array.
    if (e->currentAction && e->actions->containsObject(e->currentAction) && !e->currentActionSalvaged) {
        e->currentAction->retain();
        e->currentActionSalvaged = true;
    }
    e->actions->removeAllObjects();
    if (m_pCurrentTarget == e) m_bCurrentTargetSalvaged = true;
    else deleteElement(e);
}

void GXActionManager::removeAllActionsFromTarget(GXObject* target) {
    if (!target) return;
    if (Element* e = find(target)) emptyElement(e);
}

void GXActionManager::removeAllActions() {
    // Targets are collected first because emptying an element can erase it from the list being
    // walked.
    std::vector<GXObject*> targets;
    for (Element& e : m_elements) targets.push_back(e.target);
    for (GXObject* t : targets) removeAllActionsFromTarget(t);
}

void GXActionManager::removeAction(GXAction* action) {
    if (!action || m_elements.empty()) return;
    Element* e = find(action->getOriginalTarget());
    if (!e || !e->actions) return;
    unsigned int i = e->actions->indexOfObject(action);
    if (i != GX_INVALID_INDEX) removeActionAtIndex(i, e);
}

void GXActionManager::removeActionByTag(unsigned int tag, GXObject* target) {
    Element* e = find(target);
    if (!e || !e->actions) return;
    for (unsigned int i = 0; i < e->actions->count(); ++i) {
        auto* a = static_cast<GXAction*>(e->actions->objectAtIndex(i));
        // Only the first match is removed, so other actions sharing the tag keep running.
        if (static_cast<unsigned int>(a->getTag()) == tag && a->getOriginalTarget() == target) {
            removeActionAtIndex(i, e);
            return;
        }
    }
}

GXAction* GXActionManager::getActionByTag(unsigned int tag, GXObject* target) {
    Element* e = find(target);
    if (!e || !e->actions) return nullptr;
    for (GXObject* o : *e->actions)
        if (static_cast<unsigned int>(static_cast<GXAction*>(o)->getTag()) == tag) return static_cast<GXAction*>(o);
    return nullptr;
}

unsigned int GXActionManager::numberOfRunningActionsInTarget(GXObject* target) {
    Element* e = target ? find(target) : nullptr;
    return e && e->actions ? e->actions->count() : 0;
}

void GXActionManager::pauseTarget(GXObject* target) {
    if (Element* e = find(target)) e->paused = true;
}

void GXActionManager::resumeTarget(GXObject* target) {
    if (Element* e = find(target)) e->paused = false;
}

GXSet* GXActionManager::pauseAllRunningActions() {
    GXSet* set = GXSet::create();
    for (Element& e : m_elements)
        if (!e.paused) {
            // Only targets that were running enter the set, so passing it to resumeTargets()
            // leaves those paused earlier untouched.
            e.paused = true;
            set->addObject(e.target);
        }
    return set;
}

void GXActionManager::resumeTargets(GXSet* targets) {
    if (!targets) return;
    for (GXObject* o : *targets) resumeTarget(o);
}

void GXActionManager::iterateActions(const std::function<void(GXAction*)>& f) {
    for (Element& e : m_elements) {
        if (!e.actions) continue;
        // The count is read once, so actions that the callback adds to this target are not
        // visited.
        unsigned int n = e.actions->count();
        for (unsigned int i = 0; i < n; ++i) f(static_cast<GXAction*>(e.actions->objectAtIndex(i)));
    }
}

void GXActionManager::iterateOverTargetActions(GXObject* target, const std::function<void(const GXAction*)>& f) {
    Element* e = target ? find(target) : nullptr;
    if (!e || !e->actions) return;
    unsigned int n = e->actions->count();
    for (unsigned int i = 0; i < n; ++i) f(static_cast<GXAction*>(e->actions->objectAtIndex(i)));
}

void GXActionManager::update(float dt) {
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        Element* e = &*it;
        m_pCurrentTarget = e;
        m_bCurrentTargetSalvaged = false;
        // The pause flag is tested once per target, so pausing during a step takes effect for that
        // target's remaining actions on the next update.
        if (!e->paused && e->actions) {
            for (e->actionIndex = 0; e->actionIndex < e->actions->count(); ++e->actionIndex) {
                e->currentAction = static_cast<GXAction*>(e->actions->objectAtIndex(e->actionIndex));
                if (!e->currentAction) continue;
                e->currentActionSalvaged = false;
                e->currentAction->step(dt);
                if (e->currentActionSalvaged) {
                    e->currentAction->release();
                } else if (e->currentAction->isDone()) {
                    e->currentAction->stop();
                    GXAction* action = e->currentAction;
                    // Clearing the current action before removal stops removeActionAtIndex from
                    // salvaging it, which would add a retain that nothing releases.
                    e->currentAction = nullptr;
                    removeAction(action);
                }
                e->currentAction = nullptr;
                if (!e->actions) break;
            }
        }
        // The iterator moves on before deleteElement erases the entry it was pointing at.
        ++it;
        // The count is tested again because a step may empty the element and then add a new action
        // to it, in which case it has to stay.
        if (m_bCurrentTargetSalvaged && (!e->actions || e->actions->count() == 0)) deleteElement(e);
    }
    m_pCurrentTarget = nullptr;
}

} // namespace gx
