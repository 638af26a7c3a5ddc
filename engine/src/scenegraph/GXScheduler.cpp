/*
 * Runs timed callbacks, per-frame updates, script handlers and queued functions from one call per
 * frame, GXScheduler::update. A target with selectors has one entry holding its GXTimer objects,
 * found through m_selectors; m_updates does the same for the three priority lists. Callbacks may
 * unschedule things while update walks these containers, so some removals are put off: a running
 * timer is retained, the current target's entry is dropped once its timers have run, and update
 * entries are marked and erased near the end of the frame. The function queue is guarded by a
 * mutex; the rest is used without a lock.
 */
#include "gx/GXScheduler.h"
#include "gx/GXArray.h"
#include "gx/GXNotificationCenter.h"
#include "gx/GXSet.h"

namespace gx {

// --- GXTimer ---

GXTimer* GXTimer::timerWithTarget(GXObject* target, SEL_SCHEDULE selector) {
    auto* t = new GXTimer();
    t->initWithTarget(target, selector);
    t->autorelease();
    return t;
}

GXTimer* GXTimer::timerWithTarget(GXObject* target, SEL_SCHEDULE selector, float seconds) {
    auto* t = new GXTimer();
    t->initWithTarget(target, selector, seconds, kGXRepeatForever, 0.0f);
    t->autorelease();
    return t;
}

GXTimer* GXTimer::timerWithScriptHandler(int handler, float seconds) {
    auto* t = new GXTimer();
    t->initWithScriptHandler(handler, seconds);
    t->autorelease();
    return t;
}

bool GXTimer::initWithTarget(GXObject* target, SEL_SCHEDULE selector) {
    return initWithTarget(target, selector, 0, kGXRepeatForever, 0.0f);
}

bool GXTimer::initWithTarget(GXObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat,
                             float delay) {
    m_pTarget = target;
    m_pfnSelector = selector;
    // -1 means not started: the first update call sets the clock to 0 and returns without counting
    // its dt, so the frame in which a timer first runs does not shorten its interval.
    m_fElapsed = -1;
    m_fInterval = seconds;
    m_fDelay = delay;
    m_bUseDelay = delay > 0.0f;
    m_uRepeat = repeat;
    m_bRunForever = repeat == kGXRepeatForever;
    return true;
}

bool GXTimer::initWithScriptHandler(int handler, float seconds) {
    m_nScriptHandler = handler;
    m_fElapsed = -1;
    m_fInterval = seconds;
    return true;
}

// Passes the accumulated time, not the nominal interval. The callback may unschedule this very
// timer although update still writes to its members afterwards; that works because the scheduler
// retains a running timer before removing it.
void GXTimer::fire() {
    if (m_pTarget && m_pfnSelector) (m_pTarget->*m_pfnSelector)(m_fElapsed);
    if (m_nScriptHandler)
        if (GXScriptEngineProtocol* engine = GXScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeSchedule(m_nScriptHandler, m_fElapsed, nullptr);
}

void GXTimer::update(float dt) {
    if (m_fElapsed == -1) {
        m_fElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }
    // Endless timers need no run count. With an interval of 0.5 and frames of 0.2, the third
    // counted frame fires with 0.6 and the clock restarts at 0, dropping the extra 0.1. An
    // interval of 0 fires on each update after the first.
    if (m_bRunForever && !m_bUseDelay) {
        m_fElapsed += dt;
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0;
        }
        return;
    }
    m_fElapsed += dt;
    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            // Time beyond the delay counts towards the first interval: a delay of 1.0 with 1.25
            // elapsed carries over 0.25.
            m_fElapsed = m_fElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0;
        m_uTimesExecuted += 1;
    }
    // m_uRepeat counts the runs after the first, hence > and not >=: a repeat of 2 gives three
    // runs, a repeat of 0 gives one.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pScheduler)
        m_pScheduler->unscheduleSelector(m_pfnSelector, m_pTarget);
}

// --- GXScheduler ---

GXScheduler::GXScheduler() { m_functionsToPerform.reserve(30); }

GXScheduler::~GXScheduler() {
    unscheduleAll();
    if (m_pScriptHandlerEntries) m_pScriptHandlerEntries->release();
}

GXScheduler::SelectorEntry* GXScheduler::findSelectors(GXObject* target) {
    auto it = m_selectors.find(target);
    return it == m_selectors.end() ? nullptr : &*it->second;
}

unsigned int GXScheduler::timerCount(GXObject* target) const {
    auto it = m_selectors.find(target);
    return it == m_selectors.end() ? 0 : it->second->timers->count();
}

// The pointers are copied out first because e refers to the list element that erase destroys. The
// releases come last: they may run the target's destructor, and by then neither container holds
// the entry any more.
void GXScheduler::removeSelectorEntry(GXObject* target) {
    auto it = m_selectors.find(target);
    if (it == m_selectors.end()) return;
    SelectorEntry& e = *it->second;
    GXArray* timers = e.timers;
    GXObject* t = e.target;
    m_selectorList.erase(it->second);
    m_selectors.erase(it);
    timers->release();
    t->release();
}

void GXScheduler::scheduleSelector(SEL_SCHEDULE selector, GXObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kGXRepeatForever, 0.0f, paused);
}

// Creates the target's entry on first use. If the selector is already scheduled for this target,
// just its interval is set, and the repeat and delay passed in are not used. Likewise, paused
// applies when the entry is created; an existing entry keeps its state.
void GXScheduler::scheduleSelector(SEL_SCHEDULE selector, GXObject* target, float interval, unsigned int repeat,
                                   float delay, bool paused) {
    if (!selector || !target) return;
    SelectorEntry* e = findSelectors(target);
    if (!e) {
        SelectorEntry entry;
        entry.target = target;
        entry.paused = paused;
        entry.timers = new GXArray(10);
        // One reference per entry, given back by removeSelectorEntry. GXTimer stores the target as
        // a plain pointer and relies on it.
        target->retain();
        m_selectorList.push_back(entry);
        m_selectors[target] = std::prev(m_selectorList.end());
        e = &m_selectorList.back();
    }
    for (GXObject* o : *e->timers) {
        auto* timer = static_cast<GXTimer*>(o);
        if (timer->getSelector() == selector) {
            timer->setInterval(interval);
            return;
        }
    }
    auto* timer = new GXTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay);
    timer->setScheduler(this);
    e->timers->addObject(timer);
    timer->release();
}

void GXScheduler::unscheduleSelector(SEL_SCHEDULE selector, GXObject* target) {
    if (!selector || !target) return;
    SelectorEntry* e = findSelectors(target);
    if (!e) return;
    for (unsigned int i = 0; i < e->timers->count(); ++i) {
        auto* timer = static_cast<GXTimer*>(e->timers->objectAtIndex(i));
        if (timer->getSelector() != selector) continue;
        // This timer's update is still on the call stack. Without the extra reference, taking it
        // out of the array could destroy it under its own code. GXScheduler::update releases it
        // after the callback, and the flag prevents a second retain.
        if (timer == e->currentTimer && !e->currentTimerSalvaged) {
            e->currentTimer->retain();
            e->currentTimerSalvaged = true;
        }
        e->timers->removeObjectAtIndex(i, true);
        // Moves the running loop's index back when a slot at or before it goes. If timer 2 removes
        // itself, the index becomes 1 and the loop's ++ returns it to 2, where the former timer 3
        // now sits. Index 0 wraps to the largest unsigned value, which ++ turns into 0 again.
        if (e->timerIndex >= i && e->timerIndex > 0) e->timerIndex--;
        else if (e->timerIndex >= i) e->timerIndex = static_cast<unsigned int>(-1);
        if (e->timers->count() == 0) {
            // update still reads the entry it is working on, so that one is flagged here and
            // erased there.
            if (m_pCurrentTarget == e) m_bCurrentTargetSalvaged = true;
            else removeSelectorEntry(target);
        }
        return;
    }
}

void GXScheduler::scheduleUpdateForTarget(GXObject* target, int priority, bool paused) {
    if (!target) return;
    auto it = m_updates.find(target);
    if (it != m_updates.end()) {
        // A target already registered keeps its place, priority and pause state. Clearing the mark
        // cancels a pending removal, as when a target unschedules and reschedules itself within
        // one frame.
        it->second.entry->markedForDeletion = false;
        return;
    }
    UpdateList* list;
    UpdateList::iterator pos;
    if (priority == 0) {
        list = &m_zero;
        pos = m_zero.end();
    } else {
        list = priority < 0 ? &m_negative : &m_positive;
        // The list stays sorted from low to high, equal priorities in order of arrival: adding 2
        // to 1, 2, 5 puts the new entry third.
        pos = list->begin();
        while (pos != list->end() && pos->priority <= priority) ++pos;
    }
    auto entry = list->insert(pos, UpdateEntry{target, priority, paused, false});
    m_updates[target] = UpdateHashEntry{list, entry};
    target->retain();
}

void GXScheduler::removeUpdateEntry(const GXObject* target) {
    auto it = m_updates.find(target);
    if (it == m_updates.end()) return;
    GXObject* t = it->second.entry->target;
    it->second.list->erase(it->second.entry);
    m_updates.erase(it);
    t->release();
}

void GXScheduler::unscheduleUpdateForTarget(const GXObject* target) {
    if (!target) return;
    auto it = m_updates.find(target);
    if (it == m_updates.end()) return;
    // While update walks the lists, the entry stays linked and is skipped through its mark, which
    // keeps the saved next iterator valid.
    if (m_bUpdateHashLocked) it->second.entry->markedForDeletion = true;
    else removeUpdateEntry(target);
}

void GXScheduler::unscheduleAllForTarget(GXObject* target) {
    if (!target) return;
    if (SelectorEntry* e = findSelectors(target)) {
        if (e->currentTimer && e->timers->containsObject(e->currentTimer) && !e->currentTimerSalvaged) {
            e->currentTimer->retain();
            e->currentTimerSalvaged = true;
        }
        while (e->timers->count() > 0) e->timers->removeLastObject(true);
        if (m_pCurrentTarget == e) m_bCurrentTargetSalvaged = true;
        else removeSelectorEntry(target);
    }
    unscheduleUpdateForTarget(target);
}

void GXScheduler::unscheduleAll() { unscheduleAllWithMinPriority(kGXPrioritySystem); }

// Selectors go whatever their target's priority; minPriority filters just the per-frame updates.
// With 1, the negative and zero lists are left alone and positive entries from 1 up are removed.
// Targets are copied into vectors first because unscheduling erases from the lists being read.
void GXScheduler::unscheduleAllWithMinPriority(int minPriority) {
    std::vector<GXObject*> withSelectors;
    for (SelectorEntry& e : m_selectorList) withSelectors.push_back(e.target);
    for (GXObject* t : withSelectors) unscheduleAllForTarget(t);

    std::vector<const GXObject*> targets;
    if (minPriority < 0)
        for (UpdateEntry& e : m_negative)
            if (e.priority >= minPriority) targets.push_back(e.target);
    if (minPriority <= 0)
        for (UpdateEntry& e : m_zero) targets.push_back(e.target);
    for (UpdateEntry& e : m_positive)
        if (e.priority >= minPriority) targets.push_back(e.target);
    for (const GXObject* t : targets) unscheduleUpdateForTarget(t);

    if (m_pScriptHandlerEntries) m_pScriptHandlerEntries->removeAllObjects();
}

unsigned int GXScheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    GXTimer* timer = GXTimer::timerWithScriptHandler(static_cast<int>(handler), interval);
    GXSchedulerScriptHandlerEntry* entry = GXSchedulerScriptHandlerEntry::create(static_cast<int>(handler), timer, paused);
    if (!m_pScriptHandlerEntries) m_pScriptHandlerEntries = new GXArray(20);
    m_pScriptHandlerEntries->addObject(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void GXScheduler::unscheduleScriptEntry(unsigned int id) {
    if (!m_pScriptHandlerEntries) return;
    for (unsigned int i = m_pScriptHandlerEntries->count(); i-- > 0;) {
        auto* e = static_cast<GXSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(e->getEntryId()) == id) {
            // Marked rather than removed, since a handler may call this while update walks the
            // array; update drops the entry when it next comes to it.
            e->markedForDeletion();
            return;
        }
    }
}

void GXScheduler::pauseTarget(GXObject* target) {
    if (!target) return;
    if (SelectorEntry* e = findSelectors(target)) e->paused = true;
    auto it = m_updates.find(target);
    if (it != m_updates.end()) it->second.entry->paused = true;
}

void GXScheduler::resumeTarget(GXObject* target) {
    if (!target) return;
    if (SelectorEntry* e = findSelectors(target)) e->paused = false;
    auto it = m_updates.find(target);
    if (it != m_updates.end()) it->second.entry->paused = false;
}

bool GXScheduler::isTargetPaused(GXObject* target) {
    if (SelectorEntry* e = findSelectors(target)) return e->paused;
    auto it = m_updates.find(target);
    return it != m_updates.end() && it->second.entry->paused;
}

GXSet* GXScheduler::pauseAllTargets() { return pauseAllTargetsWithMinPriority(kGXPrioritySystem); }

// Collects what it pauses so that resumeTargets can wake the same targets later. Those with
// selectors are paused whatever their priority.
GXSet* GXScheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    GXSet* set = GXSet::create();
    for (SelectorEntry& e : m_selectorList) {
        e.paused = true;
        set->addObject(e.target);
    }
    auto pause = [&](UpdateEntry& e) {
        e.paused = true;
        set->addObject(e.target);
    };
    if (minPriority < 0)
        for (UpdateEntry& e : m_negative)
            if (e.priority >= minPriority) pause(e);
    if (minPriority <= 0)
        for (UpdateEntry& e : m_zero) pause(e);
    for (UpdateEntry& e : m_positive)
        if (e.priority >= minPriority) pause(e);
    return set;
}

void GXScheduler::resumeTargets(GXSet* targets) {
    if (!targets) return;
    for (GXObject* o : *targets) resumeTarget(o);
}

void GXScheduler::performFunctionInGXThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(m_performMutex);
    m_functionsToPerform.push_back(function);
}

void GXScheduler::eraseMarkedUpdates(UpdateList& list) {
    // Gathered first because removeUpdateEntry erases from the list this loop reads.
    std::vector<const GXObject*> marked;
    for (UpdateEntry& e : list)
        if (e.markedForDeletion) marked.push_back(e.target);
    for (const GXObject* t : marked) removeUpdateEntry(t);
}

void GXScheduler::update(float dt) {
    m_bUpdateHashLocked = true;
    // The scaled value reaches updates, timers and script handlers alike: a scale of 0.5 turns
    // 0.016 into 0.008.
    if (m_fTimeScale != 1.0f) dt *= m_fTimeScale;

    for (UpdateList* list : {&m_negative, &m_zero, &m_positive}) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if (!it->paused && !it->markedForDeletion) it->target->update(dt);
            it = next;
        }
    }

    for (auto it = m_selectorList.begin(); it != m_selectorList.end();) {
        SelectorEntry* e = &*it;
        m_pCurrentTarget = e;
        m_bCurrentTargetSalvaged = false;
        if (!e->paused) {
            for (e->timerIndex = 0; e->timerIndex < e->timers->count(); ++e->timerIndex) {
                e->currentTimer = static_cast<GXTimer*>(e->timers->objectAtIndex(e->timerIndex));
                e->currentTimerSalvaged = false;
                e->currentTimer->update(dt);
                if (e->currentTimerSalvaged) {
                    e->currentTimer->release();
                    e->currentTimerSalvaged = false;
                }
                e->currentTimer = nullptr;
            }
        }
        // Steps on before the entry may be erased, which would invalidate the iterator. The count
        // is tested again because a callback can remove the last timer and then schedule a new
        // one, and the entry must then stay.
        ++it;
        if (m_bCurrentTargetSalvaged && e->timers->count() == 0) removeSelectorEntry(e->target);
    }

    if (m_pScriptHandlerEntries) {
        // Going backwards, a removal shifts only entries already visited, so none is skipped.
        for (unsigned int i = m_pScriptHandlerEntries->count(); i-- > 0;) {
            auto* entry = static_cast<GXSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (entry->isMarkedForDeletion()) m_pScriptHandlerEntries->removeObjectAtIndex(i);
            else if (!entry->isPaused()) entry->getTimer()->update(dt);
        }
    }

    eraseMarkedUpdates(m_negative);
    eraseMarkedUpdates(m_zero);
    eraseMarkedUpdates(m_positive);
    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;

    // Other threads add to the list while the frame runs: even its size is read under the lock.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_performMutex);
        if (m_functionsToPerform.empty()) return;
        // Swapping lets the functions run without the lock. One that calls
        // performFunctionInGXThread would otherwise block on a mutex its own thread holds; what it
        // adds waits for the next frame.
        functions.swap(m_functionsToPerform);
        m_functionsToPerform.reserve(30);
    }
    for (auto& f : functions) f();
}

} // namespace gx
