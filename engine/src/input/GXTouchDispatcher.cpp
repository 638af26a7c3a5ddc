/*
 * Delivers touches and keys to registered delegates, each wrapped in a handler that keeps it with
 * its priority and claimed touches. Targeted handlers are asked first, touch by touch in ascending
 * priority, and can claim and swallow a touch; standard handlers then get what is left as one set.
 * Keys go to the newest keypad delegate first until one handles them. While a touch or a key press
 * is being delivered the dispatcher is locked, and delegates added or removed meanwhile are queued
 * and dealt with afterwards.
 */
#include "gx/GXTouchDispatcher.h"
#include "gx/GXDirector.h"
#include "gx/GXSet.h"

#include <algorithm>

namespace gx {

namespace {
// A delegate that is not also a GXObject yields null here and is then used without reference
// counting, so its owner must remove it before it goes.
GXObject* asObject(GXTouchDelegate* d) { return dynamic_cast<GXObject*>(d); }
GXObject* asObject(GXKeypadDelegate* d) { return dynamic_cast<GXObject*>(d); }
GXPoint toGL(const GXPoint& p) {
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->convertToGL(p) : p;
}
} // namespace

// --- GXTouch ---

void GXTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    // The old point is saved before it is overwritten. After calls with (10, 10) and (13, 14), the
    // previous and start points are (10, 10) and the current one is (13, 14); further calls leave
    // the start point there.
    m_prevPoint = m_point;
    m_point = GXPoint(x, y);
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

GXPoint GXTouch::getLocation() const { return toGL(m_point); }
GXPoint GXTouch::getPreviousLocation() const { return toGL(m_prevPoint); }
GXPoint GXTouch::getStartLocation() const { return toGL(m_startPoint); }
GXPoint GXTouch::getDelta() const { return getLocation() - getPreviousLocation(); }

// --- handlers ---

GXTouchHandler::~GXTouchHandler() {
    if (GXObject* o = asObject(m_pDelegate)) o->release();
}

bool GXTouchHandler::initWithDelegate(GXTouchDelegate* delegate, int priority) {
    setDelegate(delegate);
    m_nPriority = priority;
    m_nEnabledSelectors = 0;
    // False for a null delegate makes the factories release the handler and return null, which the
    // add methods check.
    return delegate != nullptr;
}

void GXTouchHandler::setDelegate(GXTouchDelegate* delegate) {
    // Retaining first keeps a delegate alive that is set again on its own handler, when the
    // handler may hold the last reference.
    if (GXObject* o = asObject(delegate)) o->retain();
    if (GXObject* o = asObject(m_pDelegate)) o->release();
    m_pDelegate = delegate;
}

GXTouchHandler* GXTouchHandler::handlerWithDelegate(GXTouchDelegate* delegate, int priority) {
    auto* h = new GXTouchHandler();
    if (!h->initWithDelegate(delegate, priority)) {
        h->release();
        return nullptr;
    }
    h->autorelease();
    return h;
}

GXStandardTouchHandler* GXStandardTouchHandler::handlerWithDelegate(GXTouchDelegate* delegate, int priority) {
    auto* h = new GXStandardTouchHandler();
    if (!h->initWithDelegate(delegate, priority)) {
        h->release();
        return nullptr;
    }
    h->autorelease();
    return h;
}

GXTargetedTouchHandler::~GXTargetedTouchHandler() {
    if (m_pClaimedTouches) m_pClaimedTouches->release();
}

bool GXTargetedTouchHandler::initWithDelegate(GXTouchDelegate* delegate, int priority, bool swallow) {
    if (!GXTouchHandler::initWithDelegate(delegate, priority)) return false;
    m_pClaimedTouches = new GXSet();
    m_bSwallowsTouches = swallow;
    return true;
}

GXTargetedTouchHandler* GXTargetedTouchHandler::handlerWithDelegate(GXTouchDelegate* delegate, int priority,
                                                                    bool swallow) {
    auto* h = new GXTargetedTouchHandler();
    if (!h->initWithDelegate(delegate, priority, swallow)) {
        h->release();
        return nullptr;
    }
    h->autorelease();
    return h;
}

// --- dispatcher ---

GXTouchDispatcher::~GXTouchDispatcher() {
    if (m_pTargetedHandlers) m_pTargetedHandlers->release();
    if (m_pStandardHandlers) m_pStandardHandlers->release();
    if (m_pHandlersToAdd) m_pHandlersToAdd->release();
    gxValueArrayFree(m_pHandlersToRemove);
}

bool GXTouchDispatcher::init() {
    m_bDispatchEvents = true;
    m_pTargetedHandlers = new GXArray(8);
    m_pStandardHandlers = new GXArray(4);
    m_pHandlersToAdd = new GXArray(8);
    m_pHandlersToRemove = gxValueArrayNew(8);
    m_bToAdd = m_bToRemove = m_bToQuit = m_bLocked = false;
    return true;
}

GXTouchHandler* GXTouchDispatcher::createTargetedTouchHandler(GXTouchDelegate* delegate, int priority, bool swallow) {
    return GXTargetedTouchHandler::handlerWithDelegate(delegate, priority, swallow);
}

// Keeps the array in ascending priority. u counts the handlers with a lower priority, so a new one
// goes in front of its equals: with -1, 0, 0, 5 in place, a 0 is inserted at index 1. A delegate
// already in the array stays as it is, and the new handler is not inserted.
void GXTouchDispatcher::forceAddHandler(GXTouchHandler* handler, GXArray* array) {
    unsigned int u = 0;
    for (GXObject* o : *array) {
        auto* h = static_cast<GXTouchHandler*>(o);
        if (!h) break;
        if (h->getPriority() < handler->getPriority()) ++u;
        if (h->getDelegate() == handler->getDelegate()) return;
    }
    array->insertObject(handler, u);
}

void GXTouchDispatcher::addStandardDelegate(GXTouchDelegate* delegate, int priority) {
    GXTouchHandler* handler = GXStandardTouchHandler::handlerWithDelegate(delegate, priority);
    if (!handler) return;
    if (!m_bLocked) {
        forceAddHandler(handler, m_pStandardHandlers);
        return;
    }
    // During a dispatch, adding a delegate whose removal is pending just cancels that removal. Its
    // existing handler stays, with its old priority, and nothing is queued.
    for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
        if (m_pHandlersToRemove->arr[i] == delegate) {
            gxValueArrayRemoveValue(m_pHandlersToRemove, delegate);
            return;
        }
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

// Follows the same steps as addStandardDelegate, but the handler comes from
// createTargetedTouchHandler, which GXSceneGraphTouchDispatcher also defines so that its handlers
// can track intercepted touches.
void GXTouchDispatcher::addTargetedDelegate(GXTouchDelegate* delegate, int priority, bool swallowsTouches) {
    GXTouchHandler* handler = createTargetedTouchHandler(delegate, priority, swallowsTouches);
    if (!handler) return;
    if (!m_bLocked) {
        forceAddHandler(handler, m_pTargetedHandlers);
        return;
    }
    for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
        if (m_pHandlersToRemove->arr[i] == delegate) {
            gxValueArrayRemoveValue(m_pHandlersToRemove, delegate);
            return;
        }
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

void GXTouchDispatcher::forceRemoveDelegate(GXTouchDelegate* delegate) {
    for (GXArray* array : {m_pStandardHandlers, m_pTargetedHandlers}) {
        for (GXObject* o : *array) {
            auto* h = static_cast<GXTouchHandler*>(o);
            if (h && h->getDelegate() == delegate) {
                // Removal changes the array under the iterator, so the loop stops at once. One
                // match is enough, since forceAddHandler admits a delegate once per array.
                array->removeObject(h);
                break;
            }
        }
    }
}

void GXTouchDispatcher::removeDelegate(GXTouchDelegate* delegate) {
    if (!delegate) return;
    if (!m_bLocked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // Asked for again, then to go: the pending addition goes, and so does the handler it already has.
    if (GXTouchHandler* h = findHandler(m_pHandlersToAdd, delegate)) {
        // A delegate new to the dispatcher that is added and removed in the same dispatch leaves
        // the queue here and needs no removal. One already registered goes on to the removal list.
        m_pHandlersToAdd->removeObject(h);
        if (!findHandler(delegate))
            return;
    }
    gxValueArrayAppendValue(m_pHandlersToRemove, delegate);
    m_bToRemove = true;
}

void GXTouchDispatcher::forceRemoveAllDelegates() {
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void GXTouchDispatcher::removeAllDelegates() {
    // Emptying the arrays under a running dispatch would break its loops, so that case is left to
    // applyDeferred.
    if (!m_bLocked) forceRemoveAllDelegates();
    else m_bToQuit = true;
}

GXTouchHandler* GXTouchDispatcher::findHandler(GXTouchDelegate* delegate) {
    if (GXTouchHandler* h = findHandler(m_pTargetedHandlers, delegate)) return h;
    return findHandler(m_pStandardHandlers, delegate);
}

GXTouchHandler* GXTouchDispatcher::findHandler(GXArray* array, GXTouchDelegate* delegate) {
    for (GXObject* o : *array) {
        auto* h = static_cast<GXTouchHandler*>(o);
        if (h->getDelegate() == delegate) return h;
    }
    return nullptr;
}

// Does nothing for an unknown delegate or an unchanged priority. std::sort promises no order
// between equal priorities, so delegates that share one may change places.
void GXTouchDispatcher::setPriority(int priority, GXTouchDelegate* delegate) {
    GXTouchHandler* h = findHandler(delegate);
    if (!h || h->getPriority() == priority) return;
    h->setPriority(priority);
    for (GXArray* array : {m_pTargetedHandlers, m_pStandardHandlers})
        std::sort(array->begin(), array->end(), [](GXObject* a, GXObject* b) {
            return static_cast<GXTouchHandler*>(a)->getPriority() < static_cast<GXTouchHandler*>(b)->getPriority();
        });
}

void GXTouchDispatcher::applyDeferred() {
    // Unlocking comes first, so calls made while the queues are worked through take effect
    // directly. A pending removeAllDelegates runs last and so also clears what was just added.
    m_bLocked = false;
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<GXTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        gxValueArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (GXObject* o : *m_pHandlersToAdd) {
            auto* h = static_cast<GXTouchHandler*>(o);
            if (!h) break;
            forceAddHandler(h, dynamic_cast<GXTargetedTouchHandler*>(h) ? m_pTargetedHandlers : m_pStandardHandlers);
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

void GXTouchDispatcher::touches(GXSet* pTouches, GXEvent* event, unsigned int index) {
    m_bLocked = true;
    unsigned int targetedCount = m_pTargetedHandlers->count();
    unsigned int standardCount = m_pStandardHandlers->count();
    // Swallowed touches have to vanish from what the standard handlers get, but the loop below
    // walks pTouches. A copy serves both needs. With one kind of handler there is nothing to hide,
    // so none is made.
    bool needsMutableSet = targetedCount && standardCount;
    GXSet* mutableTouches = needsMutableSet ? pTouches->mutableCopy() : pTouches;
    int phase = m_sHandlerHelperData[index];

    if (targetedCount > 0) {
        for (GXObject* t : *pTouches) {
            auto* touch = static_cast<GXTouch*>(t);
            for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
                auto* h = static_cast<GXTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                if (!h) break;
                bool claimed = false;
                if (phase == 0) {
                    claimed = h->getDelegate()->gxTouchBegan(touch, event);
                    if (claimed) h->getClaimedTouches()->addObject(touch);
                } else if (h->getClaimedTouches()->containsObject(touch)) {
                    // Later phases go just to handlers that claimed the touch at its beginning;
                    // the others do not hear of it.
                    claimed = true;
                    switch (phase) {
                        case 1: h->getDelegate()->gxTouchMoved(touch, event); break;
                        case 2:
                            h->getDelegate()->gxTouchEnded(touch, event);
                            h->getClaimedTouches()->removeObject(touch);
                            break;
                        case 3:
                            h->getDelegate()->gxTouchCancelled(touch, event);
                            h->getClaimedTouches()->removeObject(touch);
                            break;
                    }
                }
                // Swallowing ends the loop for this touch. With handlers at priorities -1 and 0, a
                // touch claimed by a swallowing -1 does not reach the 0, whereas a claim without
                // swallowing lets the 0 be asked too.
                if (claimed && h->isSwallowsTouches()) {
                    if (needsMutableSet) mutableTouches->removeObject(touch);
                    break;
                }
            }
        }
    }

    // When the targeted handlers have swallowed the whole set, the standard ones are not called at
    // all.
    if (standardCount > 0 && mutableTouches->count() > 0) {
        for (GXObject* o : *m_pStandardHandlers) {
            auto* h = static_cast<GXStandardTouchHandler*>(o);
            if (!h) break;
            switch (phase) {
                case 0: h->getDelegate()->gxTouchesBegan(mutableTouches, event); break;
                case 1: h->getDelegate()->gxTouchesMoved(mutableTouches, event); break;
                case 2: h->getDelegate()->gxTouchesEnded(mutableTouches, event); break;
                case 3: h->getDelegate()->gxTouchesCancelled(mutableTouches, event); break;
            }
        }
    }
    if (needsMutableSet) mutableTouches->release();
    applyDeferred();
}

void GXTouchDispatcher::touchesBegan(GXSet* t, GXEvent* e) {
    if (m_bDispatchEvents) touches(t, e, 0);
}
void GXTouchDispatcher::touchesMoved(GXSet* t, GXEvent* e) {
    if (m_bDispatchEvents) touches(t, e, 1);
}
void GXTouchDispatcher::touchesEnded(GXSet* t, GXEvent* e) {
    if (m_bDispatchEvents) touches(t, e, 2);
}
void GXTouchDispatcher::touchesCancelled(GXSet* t, GXEvent* e) {
    if (m_bDispatchEvents) touches(t, e, 3);
}

// Offers a beginning to the handlers without recording a claim. The result is the delegate that
// accepted and swallows; one that accepts without swallowing has seen the touch but is not
// returned. The standard handlers are called just when there was no such result.
GXTouchDelegate* GXTouchDispatcher::simulateTouchDown(GXTouch* touch) {
    m_bLocked = true;
    GXTouchDelegate* result = nullptr;
    for (GXObject* o : *m_pTargetedHandlers) {
        auto* h = static_cast<GXTargetedTouchHandler*>(o);
        if (h->getDelegate()->gxTouchBegan(touch, nullptr) && h->isSwallowsTouches()) {
            result = h->getDelegate();
            break;
        }
    }
    if (!result && m_pStandardHandlers->count() > 0) {
        GXSet* set = new GXSet();
        set->addObject(touch);
        for (GXObject* o : *m_pStandardHandlers) static_cast<GXTouchHandler*>(o)->getDelegate()->gxTouchesBegan(set, nullptr);
        set->release();
    }
    applyDeferred();
    return result;
}

// --- keypad ---

GXKeypadHandler::~GXKeypadHandler() {
    if (GXObject* o = asObject(m_pDelegate)) o->release();
}

bool GXKeypadHandler::initWithDelegate(GXKeypadDelegate* delegate) {
    setDelegate(delegate);
    return true;
}

void GXKeypadHandler::setDelegate(GXKeypadDelegate* delegate) {
    if (GXObject* o = asObject(delegate)) o->retain();
    if (GXObject* o = asObject(m_pDelegate)) o->release();
    m_pDelegate = delegate;
}

GXKeypadHandler* GXKeypadHandler::handlerWithDelegate(GXKeypadDelegate* delegate) {
    auto* h = new GXKeypadHandler();
    if (!h->initWithDelegate(delegate)) {
        h->release();
        return nullptr;
    }
    h->autorelease();
    return h;
}

GXKeypadDispatcher::GXKeypadDispatcher()
    : m_pDelegates(new GXArray()), m_pHandlersToAdd(gxValueArrayNew(8)), m_pHandlersToRemove(gxValueArrayNew(8)) {}

GXKeypadDispatcher::~GXKeypadDispatcher() {
    m_pDelegates->release();
    gxValueArrayFree(m_pHandlersToAdd);
    gxValueArrayFree(m_pHandlersToRemove);
}

void GXKeypadDispatcher::addDelegate(GXKeypadDelegate* delegate) {
    if (!delegate) return;
    if (m_bLocked) {
        gxValueArrayAppendValue(m_pHandlersToAdd, delegate);
        m_bToAdd = true;
    } else {
        forceAddDelegate(delegate);
    }
}

void GXKeypadDispatcher::removeDelegate(GXKeypadDelegate* delegate) {
    if (!delegate) return;
    if (m_bLocked) {
        gxValueArrayAppendValue(m_pHandlersToRemove, delegate);
        m_bToRemove = true;
    } else {
        forceRemoveDelegate(delegate);
    }
}

void GXKeypadDispatcher::forceAddDelegate(GXKeypadDelegate* delegate) {
    // No check for duplicates is made: a delegate added twice gets two handlers, hears an
    // unhandled key twice, and has to be removed twice.
    if (GXKeypadHandler* h = GXKeypadHandler::handlerWithDelegate(delegate)) m_pDelegates->addObject(h);
}

void GXKeypadDispatcher::forceRemoveDelegate(GXKeypadDelegate* delegate) {
    for (GXObject* o : *m_pDelegates) {
        auto* h = static_cast<GXKeypadHandler*>(o);
        if (h->getDelegate() == delegate) {
            m_pDelegates->removeObject(h);
            return;
        }
    }
}

// Asks the delegates from newest to oldest and stops at the first that handles the key. Delegates
// added or removed by a callback wait in the queues, so the indexes stay valid during the loop.
bool GXKeypadDispatcher::dispatchKeypadMSG(GXKeyCode code) {
    m_bLocked = true;
    bool result = false;
    for (unsigned int i = m_pDelegates->count(); i-- > 0;) {
        auto* h = static_cast<GXKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (!h) break;
        GXKeypadDelegate* d = h->getDelegate();
        bool handled;
        switch (code) {
            // Codes 1 and 3 have a hook of their own and fall back to keyPressed with another
            // code: an unhandled keyBackClicked is followed by keyPressed(5), an unhandled
            // keyEnterClicked by keyPressed(4). Code 2 has no fallback.
            case 1: handled = d->keyBackClicked() || d->keyPressed(5); break;
            case 2: handled = d->keyMenuClicked(); break;
            case 3: handled = d->keyEnterClicked() || d->keyPressed(4); break;
            default: handled = d->keyPressed(code); break;
        }
        if (handled) {
            result = true;
            break;
        }
    }
    m_bLocked = false;
    // Removals are applied before additions, so a delegate that was removed and added again during
    // the dispatch ends up registered.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<GXKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        gxValueArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i)
            forceAddDelegate(static_cast<GXKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        gxValueArrayRemoveAllValues(m_pHandlersToAdd);
    }
    return result;
}

bool GXKeypadDispatcher::dispatchKeypadMSGReleased(GXKeyCode code) {
    for (unsigned int i = m_pDelegates->count(); i-- > 0;) {
        auto* h = static_cast<GXKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        // The code is passed on unchanged, without the mapping used for presses, so keyReleased
        // gets 1 for a key whose press may have arrived as 5.
        if (h->getDelegate()->keyReleased(code)) return true;
    }
    return false;
}

void GXKeypadDelegate::addKeypadDelegate() {
    GXDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
}

void GXKeypadDelegate::removeKeypadDelegate() {
    // The dispatcher may be null when a delegate leaves, in which case there is nothing to remove
    // it from.
    if (GXKeypadDispatcher* keypad = GXDirector::sharedDirector()->getKeypadDispatcher())
        keypad->removeDelegate(this);
}

} // namespace gx
