/*
 * Delivers named notifications to registered observers and holds the hooks through which a script
 * engine takes part. An observer carries either a member-function selector or a script handler
 * number, and postNotification picks the path by whether that number is zero. The notification
 * center and the script engine manager are each created on first request, without a lock, and can
 * be purged and created again. Script handler entries give their handler back to the current
 * engine when they are destroyed.
 */
#include "gx/GXNotificationCenter.h"
#include "gx/GXArray.h"

#include <cstring>

namespace gx {

namespace {
GXNotificationCenter* s_sharedNotifCenter = nullptr;
GXScriptEngineManager* s_pSharedScriptEngineManager = nullptr;
int s_nEntryIdCounter = 0;
} // namespace

// The name is copied, and a null name becomes an empty string, so the strcmp calls on getName
// always have a string to read. The target is stored without a retain, so it has to be removed
// from the center before it is destroyed.
GXNotificationObserver::GXNotificationObserver(GXObject* target, SEL_CallFuncO selector, const char* name,
                                               GXObject* obj)
    : m_target(target), m_selector(selector), m_object(obj) {
    std::size_t n = name ? std::strlen(name) : 0;
    m_name = new char[n + 1];
    if (n) std::memcpy(m_name, name, n);
    m_name[n] = 0;
}

GXNotificationObserver::~GXNotificationObserver() { delete[] m_name; }

// The posted object wins, and the one given at registration is only the fallback. An observer
// registered with A receives A when the post carries null.
void GXNotificationObserver::performSelector(GXObject* obj) {
    if (!m_target || !m_selector) return;
    (m_target->*m_selector)(obj ? obj : m_object);
}

GXNotificationCenter::GXNotificationCenter() : m_observers(new GXArray(3)) {}

GXNotificationCenter::~GXNotificationCenter() { m_observers->release(); }

GXNotificationCenter* GXNotificationCenter::sharedNotificationCenter() {
    if (!s_sharedNotifCenter) s_sharedNotifCenter = new GXNotificationCenter();
    return s_sharedNotifCenter;
}

// The static pointer is dropped even if someone else still holds the center. The next
// sharedNotificationCenter call then builds a new one with no observers.
void GXNotificationCenter::purgeNotificationCenter() {
    if (s_sharedNotifCenter) s_sharedNotifCenter->release();
    s_sharedNotifCenter = nullptr;
}

// Name and target together identify an observer; selector and object do not count. Adding the same
// pair again with another selector is therefore ignored, and the first registration stays. The
// name must not be null, which the callers check first.
bool GXNotificationCenter::observerExisted(GXObject* target, const char* name) {
    for (GXObject* o : *m_observers) {
        auto* obs = static_cast<GXNotificationObserver*>(o);
        if (std::strcmp(obs->getName(), name) == 0 && obs->getTarget() == target) return true;
    }
    return false;
}

void GXNotificationCenter::addObserver(GXObject* target, SEL_CallFuncO selector, const char* name, GXObject* obj) {
    if (!name || observerExisted(target, name)) return;
    auto* observer = new GXNotificationObserver(target, selector, name, obj);
    // The pool takes over the creation reference, so once it is cleared the observer lives only
    // through m_observers, and removing it there destroys it.
    observer->autorelease();
    m_observers->addObject(observer);
}

void GXNotificationCenter::removeObserver(GXObject* target, const char* name) {
    if (!name) return;
    for (GXObject* o : *m_observers) {
        auto* obs = static_cast<GXNotificationObserver*>(o);
        if (std::strcmp(obs->getName(), name) == 0 && obs->getTarget() == target) {
            m_observers->removeObject(obs);
            // Leaving at once matters because the array has just changed under the loop. One match
            // is enough, since registration refuses a second observer with the same name and
            // target.
            return;
        }
    }
}

// Collects the matches first, because the array must not shrink while it is being walked. The
// result counts the observers removed for this target across all names.
int GXNotificationCenter::removeAllObservers(GXObject* target) {
    GXArray* toRemove = GXArray::create();
    for (GXObject* o : *m_observers)
        if (static_cast<GXNotificationObserver*>(o)->getTarget() == target) toRemove->addObject(o);
    m_observers->removeObjectsInArray(toRemove);
    return static_cast<int>(toRemove->count());
}

// The handler should be non-zero. With 0, postNotification would take the selector path, where
// performSelector returns at once because the selector is null.
void GXNotificationCenter::registerScriptObserver(GXObject* target, int handler, const char* name) {
    if (!name || observerExisted(target, name)) return;
    auto* observer = new GXNotificationObserver(target, nullptr, name, nullptr);
    observer->autorelease();
    observer->setHandler(handler);
    m_observers->addObject(observer);
}

void GXNotificationCenter::unregisterScriptObserver(GXObject* target, const char* name) {
    if (!name) return;
    GXArray* toRemove = GXArray::create();
    for (GXObject* o : *m_observers) {
        auto* obs = static_cast<GXNotificationObserver*>(o);
        if (std::strcmp(obs->getName(), name) == 0 && obs->getTarget() == target) toRemove->addObject(o);
    }
    m_observers->removeObjectsInArray(toRemove);
}

void GXNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

void GXNotificationCenter::postNotification(const char* name, GXObject* object) {
    if (!name) return;
    // A snapshot: callbacks that add or remove observers do not change this post.
    GXArray* snapshot = GXArray::createWithCapacity(m_observers->count());
    snapshot->addObjectsFromArray(m_observers);
    for (GXObject* o : *snapshot) {
        auto* obs = static_cast<GXNotificationObserver*>(o);
        if (std::strcmp(obs->getName(), name) != 0) continue;
        // Objects filter only when both sides name one. An observer registered for A is skipped
        // when B is posted, but called for A or for null; one registered with null is called for
        // any object.
        if (object && obs->getObject() && obs->getObject() != object) continue;
        if (obs->getHandler() != 0) {
            // The engine is told the center and the name, not the posted object or the handler
            // number. With no engine set, script observers are passed over silently.
            if (GXScriptEngineProtocol* engine = GXScriptEngineManager::sharedManager()->getScriptEngine())
                engine->executeNotificationEvent(this, name);
        } else {
            obs->performSelector(object);
        }
    }
}

// Gives the handler of the first observer with this name, whatever its target. A result of -1
// means a null, empty or unknown name, while 0 belongs to an observer that postNotification treats
// as native.
int GXNotificationCenter::getObserverHandlerByName(const char* name) {
    if (!name || !*name) return -1;
    for (GXObject* o : *m_observers) {
        auto* obs = static_cast<GXNotificationObserver*>(o);
        if (std::strcmp(obs->getName(), name) == 0) return obs->getHandler();
    }
    return -1;
}

// --- script hooks ---

GXScriptEngineManager* GXScriptEngineManager::sharedManager() {
    if (!s_pSharedScriptEngineManager) s_pSharedScriptEngineManager = new GXScriptEngineManager();
    return s_pSharedScriptEngineManager;
}

// Deleting the manager also deletes the engine it holds, through the destructor.
void GXScriptEngineManager::purgeSharedManager() {
    delete s_pSharedScriptEngineManager;
    s_pSharedScriptEngineManager = nullptr;
}

GXScriptEngineManager::~GXScriptEngineManager() { removeScriptEngine(); }

void GXScriptEngineManager::setScriptEngine(GXScriptEngineProtocol* engine) {
    // The manager owns its engine and deletes the old one on replacement. Without this test,
    // setting the same engine again would delete it and then store the dead pointer.
    if (engine == m_pScriptEngine) return;
    removeScriptEngine();
    m_pScriptEngine = engine;
}

void GXScriptEngineManager::removeScriptEngine() {
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
}

// True only when an engine is set and reports the assertion as handled.
bool gx_assert_script_compatible(const char* msg) {
    GXScriptEngineProtocol* engine = GXScriptEngineManager::sharedManager()->getScriptEngine();
    return engine && engine->handleAssert(msg);
}

// The counter is raised before use, so the first entry gets id 1. Scheduler and touch entries draw
// from the same sequence.
GXScriptHandlerEntry::GXScriptHandlerEntry(int handler) : m_nHandler(handler), m_nEntryId(++s_nEntryIdCounter) {}

// Looks up the engine at destruction time, so the handler goes to whichever engine is set then, or
// nowhere if there is none.
GXScriptHandlerEntry::~GXScriptHandlerEntry() {
    if (GXScriptEngineProtocol* engine = GXScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_nHandler);
}

// The entry comes back autoreleased, like those of the other create methods here: a caller that
// keeps it past the next clearing of the pool must retain it.
GXScriptHandlerEntry* GXScriptHandlerEntry::create(int handler) {
    auto* e = new GXScriptHandlerEntry(handler);
    e->autorelease();
    return e;
}

GXSchedulerScriptHandlerEntry::GXSchedulerScriptHandlerEntry(int handler, GXObject* timer, bool paused)
    : GXScriptHandlerEntry(handler), m_pTimer(timer), m_bPaused(paused) {
    // The entry shares ownership of the timer until its destructor releases it. A null timer is
    // allowed in both places.
    if (m_pTimer) m_pTimer->retain();
}

GXSchedulerScriptHandlerEntry::~GXSchedulerScriptHandlerEntry() {
    if (m_pTimer) m_pTimer->release();
}

GXSchedulerScriptHandlerEntry* GXSchedulerScriptHandlerEntry::create(int handler, GXObject* timer, bool paused) {
    auto* e = new GXSchedulerScriptHandlerEntry(handler, timer, paused);
    e->autorelease();
    return e;
}

GXTouchScriptHandlerEntry* GXTouchScriptHandlerEntry::create(int handler, bool multi, int priority, bool swallows) {
    auto* e = new GXTouchScriptHandlerEntry(handler, multi, priority, swallows);
    e->autorelease();
    return e;
}

} // namespace gx
