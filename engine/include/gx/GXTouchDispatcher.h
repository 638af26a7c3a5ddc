/*
 * Touches enter through the four EGLTouchDelegate calls that GXTouchDispatcher implements and go
 * on to delegates, each wrapped in a handler that holds its priority. Targeted handlers also keep
 * a set of claimed touches, while standard ones add no state to the base handler. The dispatcher
 * has a lock flag, waiting lists and applyDeferred, so that delegates can come and go during a
 * dispatch without changing the arrays being walked. Key presses take a similar path through
 * GXKeypadDispatcher, which has its own lock and lists.
 */
#pragma once
// Touches from the view to targeted and standard delegates by priority.

#include "gx/GXArray.h"
#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

namespace gx {

class GXSet;

class GXTouch : public GXObject {
public:
    GXTouch() = default;
    // The one member that takes a position: the current, previous and start points all come from
    // calls to it. Before the first call the id is 0, which cannot be told from a touch whose id
    // really is 0.
    void setTouchInfo(int id, float x, float y);
    GXPoint getLocationInView() const { return m_point; }
    GXPoint getPreviousLocationInView() const { return m_prevPoint; }
    GXPoint getStartLocationInView() const { return m_startPoint; }
    // Scene (GL) coordinates through the director.
    GXPoint getLocation() const;
    GXPoint getPreviousLocation() const;
    GXPoint getStartLocation() const;
    GXPoint getDelta() const;
    int getID() const { return m_nId; }

private:
    int m_nId = 0;
    bool m_startPointCaptured = false;
    GXPoint m_startPoint;
    GXPoint m_point;
    GXPoint m_prevPoint;
};

// Adds nothing to GXObject, so a delegate finds no position or id here; those come from the
// GXTouch.
class GXEvent : public GXObject {};

// Every callback has a default that does nothing or returns false, so a delegate overrides just
// what it handles. The targeted and standard names below are aliases of this same type: how
// touches arrive depends on the add method used, not on the delegate's class.
class GXTouchDelegate {
public:
    virtual ~GXTouchDelegate() = default;
    virtual bool gxTouchBegan(GXTouch*, GXEvent*) { return false; }
    virtual void gxTouchMoved(GXTouch*, GXEvent*) {}
    virtual void gxTouchEnded(GXTouch*, GXEvent*) {}
    virtual void gxTouchCancelled(GXTouch*, GXEvent*) {}
    virtual void gxTouchesBegan(GXSet*, GXEvent*) {}
    virtual void gxTouchesMoved(GXSet*, GXEvent*) {}
    virtual void gxTouchesEnded(GXSet*, GXEvent*) {}
    virtual void gxTouchesCancelled(GXSet*, GXEvent*) {}
    virtual bool wheel(const GXPoint&, float, float, float) { return false; }
    virtual bool secondaryButtonDown(const GXPoint&, int) { return false; }
    virtual bool secondaryButtonUp(const GXPoint&, int) { return false; }
    virtual bool mouseMoved(const GXPoint&) { return false; }
    virtual bool canHandleMouseOver() { return false; }
    virtual bool isMouseOver(const GXPoint&) { return false; }
    virtual void onMouseEnter(const GXPoint&) {}
    virtual void onMouseOver(const GXPoint&) {}
    virtual void onMouseExit(const GXPoint&) {}
};
using GXTargetedTouchDelegate = GXTouchDelegate;
using GXStandardTouchDelegate = GXTouchDelegate;

class EGLTouchDelegate {
public:
    virtual void touchesBegan(GXSet* touches, GXEvent* event) = 0;
    virtual void touchesMoved(GXSet* touches, GXEvent* event) = 0;
    virtual void touchesEnded(GXSet* touches, GXEvent* event) = 0;
    virtual void touchesCancelled(GXSet* touches, GXEvent* event) = 0;
    // Override this together with setMouseTracker: by default the setter drops its argument and
    // this returns null. GXTouchDispatcher overrides neither, nor the wheel, move and secondary
    // button calls, so on it they keep these empty bodies.
    virtual GXTouchDelegate* getMouseTracker() { return nullptr; }
    virtual void setMouseTracker(GXTouchDelegate*) {}
    virtual void wheel(const GXPoint&, float, float, float) {}
    virtual void mouseMoved(const GXPoint&) {}
    virtual void secondaryButtonDown(const GXPoint&, int) {}
    virtual void secondaryButtonUp(const GXPoint&, int) {}
    virtual ~EGLTouchDelegate() = default;
};

class GXTouchHandler : public GXObject {
public:
    ~GXTouchHandler() override;
    virtual bool initWithDelegate(GXTouchDelegate* delegate, int priority);
    static GXTouchHandler* handlerWithDelegate(GXTouchDelegate* delegate, int priority);
    GXTouchDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(GXTouchDelegate* delegate);
    int getPriority() const { return m_nPriority; }
    // Stores the number and moves nothing. For a delegate already registered, go through
    // GXTouchDispatcher::setPriority, which can also put the handler in its new place.
    void setPriority(int priority) { m_nPriority = priority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }
    // Replaces the whole value; to change part of it, start from getEnabledSelectors.
    void setEnalbedSelectors(int value) { m_nEnabledSelectors = value; }

protected:
    GXTouchDelegate* m_pDelegate = nullptr;
    int m_nPriority = 0;
    int m_nEnabledSelectors = 0;
};

class GXStandardTouchHandler : public GXTouchHandler {
public:
    // Static functions are not virtual, so the class named in the call decides:
    // GXTouchHandler::handlerWithDelegate does not give this type.
    static GXStandardTouchHandler* handlerWithDelegate(GXTouchDelegate* delegate, int priority);
};

class GXTargetedTouchHandler : public GXTouchHandler {
public:
    ~GXTargetedTouchHandler() override;
    static GXTargetedTouchHandler* handlerWithDelegate(GXTouchDelegate* delegate, int priority, bool swallow);
    // An overload with a third parameter, not an override. The two-argument version, still
    // reachable through a GXTouchHandler pointer, cannot set the private members below and would
    // leave m_pClaimedTouches null.
    bool initWithDelegate(GXTouchDelegate* delegate, int priority, bool swallow);
    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool swallow) { m_bSwallowsTouches = swallow; }
    // Hands out the handler's own set, not a copy, so changes made through the pointer change what
    // this handler has claimed.
    GXSet* getClaimedTouches() const { return m_pClaimedTouches; }

private:
    bool m_bSwallowsTouches = false;
    GXSet* m_pClaimedTouches = nullptr;
};

// With two polymorphic bases, the EGLTouchDelegate part may lie at another address than the
// GXObject part. Convert between them with typed casts, never by way of void*.
class GXTouchDispatcher : public GXObject, public EGLTouchDelegate {
public:
    GXTouchDispatcher() = default;
    ~GXTouchDispatcher() override;
    // Must run before any delegate is added: the constructor is defaulted, so until then the
    // handler arrays are null and dispatching is off.
    bool init();

    void addStandardDelegate(GXTouchDelegate* delegate, int priority);
    void addTargetedDelegate(GXTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(GXTouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, GXTouchDelegate* delegate);
    GXTouchHandler* findHandler(GXTouchDelegate* delegate);
    GXTouchHandler* findHandler(GXArray* array, GXTouchDelegate* delegate);
    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool dispatch) { m_bDispatchEvents = dispatch; }
    bool isLocked() const { return m_bLocked; }

    // The index lets one routine serve all four touch phases, whose overrides follow.
    void touches(GXSet* touches, GXEvent* event, unsigned int index);
    void touchesBegan(GXSet* touches, GXEvent* event) override;
    void touchesMoved(GXSet* touches, GXEvent* event) override;
    void touchesEnded(GXSet* touches, GXEvent* event) override;
    void touchesCancelled(GXSet* touches, GXEvent* event) override;

    virtual GXTouchDelegate* simulateTouchDown(GXTouch* touch);
    // Virtual, so a subclass can supply its own kind of targeted handler.
    virtual GXTouchHandler* createTargetedTouchHandler(GXTouchDelegate* delegate, int priority, bool swallow);

protected:
    virtual void forceRemoveDelegate(GXTouchDelegate* delegate);
    // Takes a finished handler and the array it belongs in, so the same function can serve
    // targeted and standard handlers.
    void forceAddHandler(GXTouchHandler* handler, GXArray* array);
    virtual void forceRemoveAllDelegates();
    void applyDeferred();

    GXArray* m_pTargetedHandlers = nullptr;
    GXArray* m_pStandardHandlers = nullptr;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    GXArray* m_pHandlersToAdd = nullptr;
    gxValueArray* m_pHandlersToRemove = nullptr;
    bool m_bToQuit = false;
    bool m_bDispatchEvents = false;
    int m_sHandlerHelperData[4] = {0, 1, 2, 3};
};

using GXKeyCode = int;

class GXKeypadDelegate {
public:
    virtual ~GXKeypadDelegate() = default;
    virtual bool keyBackClicked() { return false; }
    virtual bool keyMenuClicked() { return false; }
    virtual bool keyEnterClicked() { return false; }
    virtual bool keyPressed(GXKeyCode) { return false; }
    virtual bool keyReleased(GXKeyCode) { return false; }
    void addKeypadDelegate();
    // The defaulted destructor does not call this, so code that registers a delegate must also see
    // to its removal.
    void removeKeypadDelegate();
};

class GXKeypadHandler : public GXObject {
public:
    ~GXKeypadHandler() override;
    virtual bool initWithDelegate(GXKeypadDelegate* delegate);
    static GXKeypadHandler* handlerWithDelegate(GXKeypadDelegate* delegate);
    GXKeypadDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(GXKeypadDelegate* delegate);

private:
    GXKeypadDelegate* m_pDelegate = nullptr;
};

class GXKeypadDispatcher : public GXObject {
public:
    GXKeypadDispatcher();
    ~GXKeypadDispatcher() override;
    void addDelegate(GXKeypadDelegate* delegate);
    void removeDelegate(GXKeypadDelegate* delegate);
    // Takes the bare delegate, unlike the touch dispatcher's forceAddHandler, so the handler is
    // still to be made at this point.
    void forceAddDelegate(GXKeypadDelegate* delegate);
    void forceRemoveDelegate(GXKeypadDelegate* delegate);
    bool dispatchKeypadMSG(GXKeyCode code);
    bool dispatchKeypadMSGReleased(GXKeyCode code);

private:
    // Has no initialiser, and neither do the two waiting lists; the constructor must set all
    // three, as this class has no init step.
    GXArray* m_pDelegates;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    gxValueArray* m_pHandlersToAdd;
    gxValueArray* m_pHandlersToRemove;
};

} // namespace gx
