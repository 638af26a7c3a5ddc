/*
 * Keeps two separate registries. Per-frame updates sit in three lists split by priority, with a
 * hash that allows one entry per target; timers are grouped in one selector entry per target,
 * which also carries the paused flag. Callbacks may schedule or unschedule while update is walking
 * these containers, which is what the lock, deletion marks and salvaged flags are for. Work from
 * other threads waits in its own vector behind a mutex.
 */
#pragma once
// Per-frame updates by priority, selector timers and work handed in from other threads.

#include "gx/GXObject.h"

#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gx {

class GXArray;
class GXSet;
class GXScheduler;

using SEL_SCHEDULE = void (GXObject::*)(float);
// Pass Class::method without the ampersand. The cast lets a method of a class derived from
// GXObject through, but calling it on a target that is not of that class is undefined behaviour.
#define gxschedule_selector(_SELECTOR) static_cast<gx::SEL_SCHEDULE>(&_SELECTOR)

// One below the largest unsigned value, so counting the first run on top gives 0xFFFFFFFF and does
// not wrap to 0.
constexpr unsigned int kGXRepeatForever = 0xFFFFFFFEu;
// The smallest int, spelled as a subtraction because 2147483648 alone does not fit an int.
constexpr int kGXPrioritySystem = -2147483647 - 1;
// Every int except the system priority is at least this, so as a minimum it leaves out just that
// one value.
constexpr int kGXPriorityNonSystemMin = kGXPrioritySystem + 1;

class GXTimer : public GXObject {
public:
    GXTimer() = default;
    static GXTimer* timerWithTarget(GXObject* target, SEL_SCHEDULE selector);
    static GXTimer* timerWithTarget(GXObject* target, SEL_SCHEDULE selector, float seconds);
    static GXTimer* timerWithScriptHandler(int handler, float seconds);
    bool initWithTarget(GXObject* target, SEL_SCHEDULE selector);
    bool initWithTarget(GXObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat, float delay);
    bool initWithScriptHandler(int handler, float seconds);

    void update(float dt) override;
    float getInterval() const { return m_fInterval; }
    void setInterval(float interval) { m_fInterval = interval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }
    // The scheduler a finished timer unschedules itself from.
    void setScheduler(GXScheduler* scheduler) { m_pScheduler = scheduler; }

private:
    void fire();
    // The class declares no destructor, so the end of a timer does not release its target.
    GXObject* m_pTarget = nullptr;
    // No real elapsed time is negative, so -1 can mark a timer that has not had its first update.
    float m_fElapsed = -1;
    bool m_bRunForever = false;
    bool m_bUseDelay = false;
    unsigned int m_uTimesExecuted = 0;
    unsigned int m_uRepeat = 0;
    float m_fDelay = 0;
    float m_fInterval = 0;
    SEL_SCHEDULE m_pfnSelector = nullptr;
    int m_nScriptHandler = 0;
    GXScheduler* m_pScheduler = nullptr;
};

class GXScheduler : public GXObject {
public:
    GXScheduler();
    ~GXScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float scale) { m_fTimeScale = scale; }
    void update(float dt) override;

    void scheduleSelector(SEL_SCHEDULE selector, GXObject* target, float interval, unsigned int repeat, float delay,
                          bool paused);
    void scheduleSelector(SEL_SCHEDULE selector, GXObject* target, float interval, bool paused);
    void scheduleUpdateForTarget(GXObject* target, int priority, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, GXObject* target);
    void unscheduleUpdateForTarget(const GXObject* target);
    void unscheduleAllForTarget(GXObject* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    void pauseTarget(GXObject* target);
    void resumeTarget(GXObject* target);
    bool isTargetPaused(GXObject* target);
    GXSet* pauseAllTargets();
    GXSet* pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(GXSet* targets);

    // Any thread: the function runs on the main thread at the end of the next update.
    void performFunctionInGXThread(const std::function<void()>& function);

    bool isScheduledForUpdate(const GXObject* target) const { return m_updates.count(target) != 0; }
    unsigned int timerCount(GXObject* target) const;

private:
    struct UpdateEntry {
        GXObject* target;
        int priority;
        bool paused;
        // Erasing a list element invalidates an iterator standing on it, so an entry dropped
        // during the walk is flagged here and swept later by eraseMarkedUpdates.
        bool markedForDeletion;
    };
    using UpdateList = std::list<UpdateEntry>;
    struct UpdateHashEntry {
        UpdateList* list;
        // A std::list iterator stays valid while other entries come and go, so the hash can hold
        // it; erasing through it also needs the owning list, hence the pointer beside it.
        UpdateList::iterator entry;
    };
    struct SelectorEntry {
        GXObject* target = nullptr;
        GXArray* timers = nullptr;
        unsigned int timerIndex = 0;
        GXTimer* currentTimer = nullptr;
        // Covers a timer that unschedules itself from its own callback: it must stay alive until
        // that call has returned.
        bool currentTimerSalvaged = false;
        bool paused = false;
    };

    void removeUpdateEntry(const GXObject* target);
    void removeSelectorEntry(GXObject* target);
    SelectorEntry* findSelectors(GXObject* target);
    void eraseMarkedUpdates(UpdateList& list);

    float m_fTimeScale = 1.0f;
    UpdateList m_negative;
    UpdateList m_zero;
    UpdateList m_positive;
    std::unordered_map<const GXObject*, UpdateHashEntry> m_updates;
    // Insertion-ordered selector entries; erased entries leave a null slot until compacted.
    std::list<SelectorEntry> m_selectorList;
    std::unordered_map<GXObject*, std::list<SelectorEntry>::iterator> m_selectors;
    SelectorEntry* m_pCurrentTarget = nullptr;
    bool m_bCurrentTargetSalvaged = false;
    bool m_bUpdateHashLocked = false;
    GXArray* m_pScriptHandlerEntries = nullptr;
    std::vector<std::function<void()>> m_functionsToPerform;
    // Not recursive: a queued function that hands in another one would deadlock if it ran while
    // this is held.
    std::mutex m_performMutex;
};

} // namespace gx
