/*
 * Subscribers are kept as observer objects, each tying a target and one of its member functions to
 * a notification name, and posts are made by that name. Script code takes part through integer
 * handlers instead of member functions: an observer can carry one, and the handler entries hold
 * them for timers and touches. Calls into the script language go through one abstract interface,
 * whose current implementation a shared manager holds as a plain pointer. Engine objects cross
 * that interface as GXObject pointers, so no node, touch or timer type is needed here.
 */
#pragma once
// The engine's own publish-and-subscribe hub, and the script-engine hooks.

#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXArray;
class GXNotificationCenter;
class GXTimer;

using SEL_CallFuncO = void (GXObject::*)(GXObject*);
// Takes a qualified name such as MyLayer::onPause, which must return void and take one GXObject*.
// The cast drops the class from the type, so the call is only valid when the target really is a
// MyLayer; the compiler cannot check that later.
#define gxcallfuncO_selector(_SELECTOR) static_cast<gx::SEL_CallFuncO>(&_SELECTOR)

// One subscription. Target, selector, name and object come in through the constructor and have no
// setters; the handler alone can be replaced afterwards.
class GXNotificationObserver : public GXObject {
public:
    GXNotificationObserver(GXObject* target, SEL_CallFuncO selector, const char* name, GXObject* obj);
    ~GXNotificationObserver() override;
    void performSelector(GXObject* obj);

    virtual GXObject* getTarget() const { return m_target; }
    virtual SEL_CallFuncO getSelector() const { return m_selector; }
    // Hands out the stored pointer, not a copy, so do not keep it longer than the observer.
    virtual const char* getName() const { return m_name; }
    virtual GXObject* getObject() const { return m_object; }
    virtual int getHandler() const { return m_nHandler; }
    virtual void setHandler(int handler) { m_nHandler = handler; }

private:
    GXObject* m_target;
    SEL_CallFuncO m_selector;
    char* m_name;
    GXObject* m_object;
    int m_nHandler = 0;
};

class GXNotificationCenter : public GXObject {
public:
    GXNotificationCenter();
    ~GXNotificationCenter() override;
    static GXNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    void addObserver(GXObject* target, SEL_CallFuncO selector, const char* name, GXObject* obj);
    void removeObserver(GXObject* target, const char* name);
    int removeAllObservers(GXObject* target);
    void registerScriptObserver(GXObject* target, int handler, const char* name);
    void unregisterScriptObserver(GXObject* target, const char* name);
    void postNotification(const char* name);
    void postNotification(const char* name, GXObject* object);
    // executeNotificationEvent receives the center and a name but no handler number, so an engine
    // has to ask the center for it, here or through getObserverHandlerByName.
    int getScriptHandler() const { return m_scriptHandler; }
    int getObserverHandlerByName(const char* name);

private:
    bool observerExisted(GXObject* target, const char* name);
    GXArray* m_observers;
    int m_scriptHandler = 0;
};

// An engine must implement every pure virtual method. Only getScriptType, removeScriptHandler and
// reallocateScriptHandler have defaults, which return 0, do nothing and return -1.
class GXScriptEngineProtocol {
public:
    virtual ~GXScriptEngineProtocol() = default;
    virtual int getScriptType() { return 0; }
    virtual void removeScriptObject(GXObject* obj) = 0;
    virtual void removeScriptHandler(int) {}
    // An engine that does not override this answers -1 for any handler, so callers must not use
    // the result as a handler unchecked.
    virtual int reallocateScriptHandler(int) { return -1; }
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    // Events that pass only an object leave the engine to find the script function from that
    // object; executeSchedule and executeEvent are given the handler directly.
    virtual int executeNodeEvent(GXObject* node, int action) = 0;
    virtual int executeMenuItemEvent(GXObject* item) = 0;
    virtual int executeNotificationEvent(GXNotificationCenter* center, const char* name) = 0;
    virtual int executeCallFuncActionEvent(GXObject* action, GXObject* target) = 0;
    virtual int executeSchedule(int handler, float dt, GXObject* node) = 0;
    virtual int executeLayerTouchesEvent(GXObject* layer, int eventType, GXObject* touches) = 0;
    virtual int executeLayerTouchEvent(GXObject* layer, int eventType, GXObject* touch) = 0;
    virtual int executeLayerKeypadEvent(GXObject* layer, int eventType) = 0;
    virtual int executeAccelerometerEvent(GXObject* layer, GXObject* value) = 0;
    virtual int executeEvent(int handler, const char* eventName, GXObject* obj, const char* typeName) = 0;
    virtual bool handleAssert(const char* msg) = 0;
};

class GXScriptEngineManager {
public:
    static GXScriptEngineManager* sharedManager();
    static void purgeSharedManager();
    // Null until an engine is set, so test the result before calling through it.
    GXScriptEngineProtocol* getScriptEngine() const { return m_pScriptEngine; }
    void setScriptEngine(GXScriptEngineProtocol* engine);
    void removeScriptEngine();
    ~GXScriptEngineManager();

private:
    GXScriptEngineManager() = default;
    GXScriptEngineProtocol* m_pScriptEngine = nullptr;
};

bool gx_assert_script_compatible(const char* msg);

class GXScriptHandlerEntry : public GXObject {
public:
    static GXScriptHandlerEntry* create(int handler);
    ~GXScriptHandlerEntry() override;
    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit GXScriptHandlerEntry(int handler);
    int m_nHandler;
    // Separate from the handler: the caller supplies the handler, while the id is no parameter of
    // create.
    int m_nEntryId;
};

// Its three-argument create hides the inherited one, so calling create(handler) on this class does
// not compile.
class GXSchedulerScriptHandlerEntry : public GXScriptHandlerEntry {
public:
    // The timer is retained; pass null until the scheduler exists.
    static GXSchedulerScriptHandlerEntry* create(int handler, GXObject* timer, bool paused);
    ~GXSchedulerScriptHandlerEntry() override;
    GXObject* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    // Only raises a flag, and nothing here lowers it again. The entry stays valid until its owner
    // releases it.
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    GXSchedulerScriptHandlerEntry(int handler, GXObject* timer, bool paused);
    GXObject* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion = false;
};

// All settings are fixed at creation; a different priority or swallow setting needs a new entry.
class GXTouchScriptHandlerEntry : public GXScriptHandlerEntry {
public:
    static GXTouchScriptHandlerEntry* create(int handler, bool isMultiTouches, int priority, bool swallowsTouches);
    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    GXTouchScriptHandlerEntry(int handler, bool multi, int priority, bool swallows)
        : GXScriptHandlerEntry(handler), m_bIsMultiTouches(multi), m_nPriority(priority), m_bSwallowsTouches(swallows) {}
    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

} // namespace gx
