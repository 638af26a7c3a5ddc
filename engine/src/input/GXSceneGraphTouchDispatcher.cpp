/*
 * Sends touches, mouse moves, secondary buttons and the wheel through the running scene's node
 * tree instead of down a flat priority list. A touch goes first to the handler that holds the
 * capture, then depth first to the targeted handlers, front nodes before back ones and children
 * before parents, and last to the standard handlers. A node takes part just when its delegate is
 * registered with the base dispatcher, while containers can intercept touches or shield their
 * children. The dispatcher stays locked during a touch dispatch, and delegates added or removed by
 * callbacks are dealt with at its end.
 */
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/FullscreenNotification.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXSet.h"

#include <functional>
#include <vector>

namespace gx {

namespace {
// A hidden node or a disabled hit-test node shuts out its whole subtree, because the walks test
// this before they look at the children. A node without HitTestProtocol just has to be visible.
bool eligible(GXNode* n)
{
    if (!n || !n->isVisible())
        return false;
    auto* h = dynamic_cast<HitTestProtocol*>(n);
    return !h || h->isEnabled();
}
// A click-through node lets touches pass itself; what it holds still takes them.
bool clickThrough(GXNode* n)
{
    auto* h = dynamic_cast<HitTestProtocol*>(n);
    return h && h->isClickThrough();
}
bool eligibleForMouse(GXNode* n)
{
    if (!n || !n->isVisible())
        return false;
    auto* h = dynamic_cast<HitTestProtocol*>(n);
    return !h || h->isEnabled();
}
GXNode* root() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr; }
// Children front to back: the last drawn is asked first.
std::vector<GXNode*> childrenFrontToBack(GXNode* n)
{
    std::vector<GXNode*> out;
    // Sorting first brings the child array into drawing order. The returned list is a copy, so
    // callbacks that reorder the children do not shift the walk's position.
    n->sortAllChildren();
    if (GXArray* c = n->getChildren())
        for (unsigned int i = c->count(); i-- > 0;)
            out.push_back(static_cast<GXNode*>(c->objectAtIndex(i)));
    return out;
}
// The same order without building a list: for walks whose callbacks do not
// change the tree (mouse moves run on every pointer event).
template <class F>
bool anyChildFrontToBack(GXNode* n, F f)
{
    n->sortAllChildren();
    GXArray* c = n->getChildren();
    if (!c)
        return false;
    for (unsigned int i = c->count(); i-- > 0;) {
        if (i >= c->count())
            continue;
        if (f(static_cast<GXNode*>(c->objectAtIndex(i))))
            return true;
    }
    return false;
}

GXPoint glOf(GXTouch* t)
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->convertToGL(t->getLocationInView())
                                           : t->getLocationInView();
}
} // namespace

GXSceneGraphTargetedTouchHandler::~GXSceneGraphTargetedTouchHandler()
{
    if (m_pInterceptedTouches)
        m_pInterceptedTouches->release();
}

GXSceneGraphTargetedTouchHandler* GXSceneGraphTargetedTouchHandler::handlerWithDelegate(GXTouchDelegate* delegate,
                                                                                        int priority, bool swallow)
{
    auto* h = new GXSceneGraphTargetedTouchHandler();
    if (!h->initWithDelegate(delegate, priority, swallow)) {
        h->release();
        return nullptr;
    }
    h->m_pInterceptedTouches = new GXSet();
    h->autorelease();
    return h;
}

GXSceneGraphTouchDispatcher* GXSceneGraphTouchDispatcher::create()
{
    auto* d = new GXSceneGraphTouchDispatcher();
    // A window-mode change invalidates the captured, tracked and hovered delegates.
    VRN::NotificationCenter::getInstance().addObserver(
        d, FullscreenNotification::kName,
        [](void* observer, const VRN::Notification&) {
            static_cast<GXSceneGraphTouchDispatcher*>(observer)->onFullscreenChanged();
        },
        nullptr, 0);
    d->init();
    d->autorelease();
    return d;
}

GXSceneGraphTouchDispatcher::~GXSceneGraphTouchDispatcher()
{
    // create gave the notification centre this raw pointer, so it has to be withdrawn before the
    // object goes.
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

GXTouchHandler* GXSceneGraphTouchDispatcher::createTargetedTouchHandler(GXTouchDelegate* delegate, int priority,
                                                                        bool swallow)
{
    return GXSceneGraphTargetedTouchHandler::handlerWithDelegate(delegate, priority, swallow);
}

void GXSceneGraphTouchDispatcher::onFullscreenChanged()
{
    m_pCapturedHandler = nullptr;
    m_pMouseTracker = nullptr;
    m_pHoveredDelegate = nullptr;
}

void GXSceneGraphTouchDispatcher::forceRemoveAllDelegates()
{
    m_pCapturedHandler = nullptr;
    GXTouchDispatcher::forceRemoveAllDelegates();
}

void GXSceneGraphTouchDispatcher::forceRemoveDelegate(GXTouchDelegate* delegate)
{
    // Each shortcut that leads to this delegate is cleared before the base class lets go of its
    // handler, since that release can destroy both.
    if (m_pCapturedHandler && m_pCapturedHandler->getDelegate() == delegate)
        m_pCapturedHandler = nullptr;
    if (m_pMouseTracker == delegate)
        m_pMouseTracker = nullptr;
    if (m_pHoveredDelegate == delegate)
        m_pHoveredDelegate = nullptr;
    GXTouchDispatcher::forceRemoveDelegate(delegate);
}

// The last argument is the phase used throughout: 0 began, 1 moved, 2 ended, 3 cancelled.
void GXSceneGraphTouchDispatcher::touchesBegan(GXSet* t, GXEvent* e) { dispatch(t, e, 0); }
void GXSceneGraphTouchDispatcher::touchesMoved(GXSet* t, GXEvent* e) { dispatch(t, e, 1); }
void GXSceneGraphTouchDispatcher::touchesEnded(GXSet* t, GXEvent* e) { dispatch(t, e, 2); }
void GXSceneGraphTouchDispatcher::touchesCancelled(GXSet* t, GXEvent* e) { dispatch(t, e, 3); }

// Gives one touch to one handler and returns true when the touch is swallowed, which tells
// targetedWalk to stop. A handler that claims a touch without swallowing it still gets its later
// phases, but the walk goes on to other nodes.
bool GXSceneGraphTouchDispatcher::deliver(GXTouch* touch, GXEvent* event, int phase,
                                          GXSceneGraphTargetedTouchHandler* h)
{
    if (!h || !h->getDelegate())
        return false;
    if (phase == 0) {
        if (m_pCapturedHandler && m_pCapturedHandler != h)
            return false;
        if (!h->getDelegate()->gxTouchBegan(touch, event))
            return false;
        h->getClaimedTouches()->addObject(touch);
        m_pCapturedHandler = h;
    } else {
        if (!h->getClaimedTouches()->containsObject(touch))
            return false;
        if (phase == 1) {
            h->getDelegate()->gxTouchMoved(touch, event);
        } else if (phase == 2) {
            h->getDelegate()->gxTouchEnded(touch, event);
            h->getClaimedTouches()->removeObject(touch);
        } else {
            h->getDelegate()->gxTouchCancelled(touch, event);
            h->getClaimedTouches()->removeObject(touch);
        }
    }
    if (!h->isSwallowsTouches())
        return false;
    // Without a copy, m_pCurrentSet is the caller's own set, which must stay intact. With one, the
    // touch is taken out so that a later walk in this dispatch does not meet it.
    if (m_bCopied)
        m_pCurrentSet->removeObject(touch);
    return true;
}

// Offers one touch to a node's interception hook, then to its children from front to back, then to
// the node itself. True means the touch is used up and the search ends.
bool GXSceneGraphTouchDispatcher::targetedWalk(GXNode* node, GXTouch* touch, GXEvent* event, int phase)
{
    if (!eligible(node))
        return false;
    GXSceneGraphTargetedTouchHandler* h = nullptr;
    // A click-through node leaves h null, so its own hooks are skipped and deliver refuses it,
    // while its children are still walked.
    if (auto* d = dynamic_cast<GXTouchDelegate*>(node); d && !clickThrough(node))
        h = dynamic_cast<GXSceneGraphTargetedTouchHandler*>(findHandler(m_pTargetedHandlers, d));
    if (h) {
        if (auto* hit = dynamic_cast<HitTestProtocol*>(node)) {
            bool c = false;
            if (phase == 0) {
                // An intercepted beginning does not reach the children. The touch is remembered in
                // h, since the later phases call the hooks only for touches found there.
                c = hit->interceptTouchBegan(touch, event);
                if (c)
                    h->getInterceptedTouches()->addObject(touch);
            } else if (h->getInterceptedTouches()->containsObject(touch)) {
                if (phase == 1) {
                    // The container may return a delegate that is to receive the touch from now
                    // on. If that delegate has a handler, the touch moves from the intercepted set
                    // to its claimed set and it gets this move at once; later moves reach it
                    // through deliver. Without a handler the container keeps the interception and
                    // the walk continues below.
                    GXTouchDelegate* d = hit->interceptTouchMoved(touch, event);
                    GXTouchHandler* other = d ? findHandler(d) : nullptr;
                    if (other) {
                        if (auto* th = dynamic_cast<GXTargetedTouchHandler*>(other))
                            th->getClaimedTouches()->addObject(touch);
                        h->getInterceptedTouches()->removeObject(touch);
                        d->gxTouchMoved(touch, event);
                        c = true;
                    }
                } else {
                    // The interception ends with the touch, whatever the hook returns; a false
                    // result lets the touch go on to the children.
                    c = phase == 2 ? hit->interceptTouchEnded(touch, event)
                                   : hit->interceptTouchCancelled(touch, event);
                    h->getInterceptedTouches()->removeObject(touch);
                }
            }
            if (c) {
                if (m_bCopied)
                    m_pCurrentSet->removeObject(touch);
                return true;
            }
            // A false answer shields the children at this point, but the node itself can still
            // take the touch.
            if (!hit->hitTestChildren(glOf(touch)))
                return deliver(touch, event, phase, h);
        }
    }
    for (GXNode* child : childrenFrontToBack(node))
        if (targetedWalk(child, touch, event, phase))
            return true;
    return deliver(touch, event, phase, h);
}

void GXSceneGraphTouchDispatcher::standardWalk(GXNode* node, GXSet* touches, GXEvent* event, int phase)
{
    if (!eligible(node))
        return;
    // Children hear the set before their parent, and nothing is swallowed here, so one node's
    // reaction does not keep the set from another.
    for (GXNode* child : childrenFrontToBack(node))
        standardWalk(child, touches, event, phase);
    auto* d = dynamic_cast<GXTouchDelegate*>(node);
    if (!d || clickThrough(node) || !findHandler(m_pStandardHandlers, d))
        return;
    switch (phase) {
    case 0:
        d->gxTouchesBegan(touches, event);
        break;
    case 1:
        d->gxTouchesMoved(touches, event);
        break;
    case 2:
        d->gxTouchesEnded(touches, event);
        break;
    default:
        d->gxTouchesCancelled(touches, event);
        break;
    }
}

// A capture holds while the touches it took are down. A touch beginning with
// the number of one it holds means that one's end never came (a mouse or a
// finger is down once); a holder off the stage never hears an end.
bool GXSceneGraphTouchDispatcher::captureIsStale(GXSet* touches) const
{
    auto* node = dynamic_cast<GXNode*>(m_pCapturedHandler->getDelegate());
    if (node && !node->isRunning())
        return true;
    // With touch 0 still claimed, a new beginning numbered 0 makes the capture stale, while one
    // numbered 1 leaves it standing as a second finger.
    for (GXObject* o : *touches)
        for (GXObject* held : *m_pCapturedHandler->getClaimedTouches())
            if (static_cast<GXTouch*>(held)->getID() == static_cast<GXTouch*>(o)->getID())
                return true;
    return false;
}

void GXSceneGraphTouchDispatcher::releaseStaleCapture(GXSet* touches, GXEvent* event)
{
    if (!m_pCapturedHandler || !captureIsStale(touches))
        return;
    GXSceneGraphTargetedTouchHandler* h = m_pCapturedHandler;
    // The capture and the claimed set are cleared before the callbacks, so these find the handler
    // already free; the copy still holds the touches to cancel.
    m_pCapturedHandler = nullptr;
    GXSet* held = h->getClaimedTouches()->copy();
    h->getClaimedTouches()->removeAllObjects();
    for (GXObject* o : *held)
        h->getDelegate()->gxTouchCancelled(static_cast<GXTouch*>(o), event);
    held->release();
}

// An ended touch is over for every handler: one the walk did not reach with
// it (handed to it by a container, under an ancestor that no longer lets the
// touch through) hears it cancelled rather than keeping it, and its capture,
// for good.
void GXSceneGraphTouchDispatcher::forgetEndedTouches(GXSet* touches, GXEvent* event)
{
    // What the handlers hear may reorder them (a priority set): a copy is walked.
    std::vector<GXObjectPtr<GXSceneGraphTargetedTouchHandler>> handlers;
    for (GXObject* handler : *m_pTargetedHandlers)
        if (auto* h = dynamic_cast<GXSceneGraphTargetedTouchHandler*>(handler))
            handlers.emplace_back(h);
    for (GXObject* o : *touches) {
        auto* t = static_cast<GXTouch*>(o);
        for (const auto& h : handlers) {
            if (!h->getDelegate())
                continue;
            if (h->getInterceptedTouches()->containsObject(t)) {
                h->getInterceptedTouches()->removeObject(t);
                if (auto* hit = dynamic_cast<HitTestProtocol*>(h->getDelegate()))
                    hit->interceptTouchCancelled(t, event);
            }
            if (h->getClaimedTouches()->containsObject(t)) {
                h->getClaimedTouches()->removeObject(t);
                h->getDelegate()->gxTouchCancelled(t, event);
            }
        }
    }
    // Without this, a handler whose touches have ended would keep blocking new ones in deliver.
    if (m_pCapturedHandler && m_pCapturedHandler->getClaimedTouches()->count() == 0)
        m_pCapturedHandler = nullptr;
}

void GXSceneGraphTouchDispatcher::dispatch(GXSet* touches, GXEvent* event, int phase)
{
    // While this is set, adding or removing delegates through the normal calls is queued, so the
    // handler arrays stay put under the walks. applyDeferred clears it.
    m_bLocked = true;
    if (phase == 0)
        releaseStaleCapture(touches, event);
    bool haveTargeted = m_pTargetedHandlers->count() > 0;
    bool haveStandard = m_pStandardHandlers->count() > 0;
    m_bCopied = haveTargeted && haveStandard;
    // A swallowed touch is removed from the working set, so a copy is made when both kinds of
    // handler exist. Otherwise the caller's set is used as it is.
    m_pCurrentSet = m_bCopied ? touches->mutableCopy() : touches;
    GXSet* S = m_pCurrentSet;
    bool done = false;

    if (m_pCapturedHandler) {
        GXSet* snapshot = S->copy();
        bool lost = false;
        for (GXObject* o : *snapshot) {
            // A callback, or the last claimed touch ending, can drop the capture in mid-loop. If
            // the holder claimed just the first of two ended touches, the second finds no capture,
            // lost becomes true and the tree walk below runs. If the capture goes on the final
            // touch, lost stays false and the dispatch is done.
            if (!m_pCapturedHandler) {
                lost = true;
                break;
            }
            auto* t = static_cast<GXTouch*>(o);
            if (phase == 0) {
                deliver(t, event, phase, m_pCapturedHandler);
            } else if (m_pCapturedHandler->getClaimedTouches()->containsObject(t)) {
                deliver(t, event, phase, m_pCapturedHandler);
                if (m_pCapturedHandler && m_pCapturedHandler->getClaimedTouches()->count() == 0)
                    m_pCapturedHandler = nullptr;
            }
        }
        snapshot->release();
        done = !lost;
    }
    if (!done && haveTargeted) {
        GXSet* snapshot = S->copy();
        for (GXObject* o : *snapshot)
            if (targetedWalk(root(), static_cast<GXTouch*>(o), event, phase)) {
                done = true;
                break;
            }
        snapshot->release();
    }
    if (!done && haveStandard && root())
        standardWalk(root(), S, event, phase);

    if (m_bCopied)
        S->release();
    m_pCurrentSet = nullptr;
    m_bCopied = false;
    // Uses the original set, because a working copy may lack swallowed touches and has been
    // released by now.
    if (phase >= 2)
        forgetEndedTouches(touches, event);
    applyDeferred();
}

bool GXSceneGraphTouchDispatcher::moveWalk(GXNode* node, const GXPoint& p)
{
    if (!eligibleForMouse(node))
        return false;
    if (anyChildFrontToBack(node, [&](GXNode* child) { return moveWalk(child, p); }))
        return true;
    auto* d = dynamic_cast<GXTouchDelegate*>(node);
    return d && findHandler(m_pTargetedHandlers, d) && d->mouseMoved(p);
}

// Finds the frontmost, deepest delegate under the pointer that accepts hovering. Unlike moveWalk
// it asks hitTestChildren first, so children are not searched where their container denies the
// point.
GXTouchDelegate* GXSceneGraphTouchDispatcher::hoverSearch(GXNode* node, const GXPoint& p)
{
    if (!eligibleForMouse(node))
        return nullptr;
    auto* hit = dynamic_cast<HitTestProtocol*>(node);
    GXTouchDelegate* found = nullptr;
    if (!hit || hit->hitTestChildren(p))
        anyChildFrontToBack(node, [&](GXNode* child) { return (found = hoverSearch(child, p)) != nullptr; });
    if (found)
        return found;
    auto* d = dynamic_cast<GXTouchDelegate*>(node);
    if (d && findHandler(m_pTargetedHandlers, d) && d->canHandleMouseOver() && d->isMouseOver(p))
        return d;
    return nullptr;
}

void GXSceneGraphTouchDispatcher::mouseMoved(const GXPoint& p)
{
    // A tracker that takes the move keeps it from the tree, so the hover is closed here instead of
    // being left open.
    if (m_pMouseTracker && m_pMouseTracker->mouseMoved(p)) {
        if (m_pHoveredDelegate) {
            m_pHoveredDelegate->onMouseExit(p);
            m_pHoveredDelegate = nullptr;
        }
        return;
    }
    GXNode* r = root();
    if (!r)
        return;
    moveWalk(r, p);
    GXTouchDelegate* found = hoverSearch(r, p);
    // The old delegate hears its exit before the new one hears its entry. Null on either side
    // means the pointer comes from or goes to a place where nothing accepts hovering.
    if (found != m_pHoveredDelegate) {
        if (m_pHoveredDelegate)
            m_pHoveredDelegate->onMouseExit(p);
        m_pHoveredDelegate = found;
        if (found)
            found->onMouseEnter(p);
    }
    // The pointer is read again because the entry callback may have removed the delegate, in which
    // case forceRemoveDelegate has cleared it. onMouseOver follows on the entering move too.
    if (m_pHoveredDelegate)
        m_pHoveredDelegate->onMouseOver(p);
}

void GXSceneGraphTouchDispatcher::secondaryButtonDown(const GXPoint& p, int button)
{
    if (m_pMouseTracker && m_pMouseTracker->secondaryButtonDown(p, button))
        return;
    std::function<bool(GXNode*)> walk = [&](GXNode* n) {
        if (!eligible(n))
            return false;
        auto* hit = dynamic_cast<HitTestProtocol*>(n);
        if (!hit || hit->hitTestChildren(p))
            for (GXNode* c : childrenFrontToBack(n))
                if (walk(c))
                    return true;
        auto* d = dynamic_cast<GXTouchDelegate*>(n);
        return d && !clickThrough(n) && findHandler(m_pTargetedHandlers, d) && d->secondaryButtonDown(p, button);
    };
    if (GXNode* r = root())
        walk(r);
}

void GXSceneGraphTouchDispatcher::secondaryButtonUp(const GXPoint& p, int button)
{
    if (m_pMouseTracker && m_pMouseTracker->secondaryButtonUp(p, button))
        return;
    std::function<bool(GXNode*)> walk = [&](GXNode* n) {
        if (!eligible(n))
            return false;
        // No hitTestChildren check here, unlike the press: a release reaches the children wherever
        // the pointer is by then.
        for (GXNode* c : childrenFrontToBack(n))
            if (walk(c))
                return true;
        auto* d = dynamic_cast<GXTouchDelegate*>(n);
        return d && !clickThrough(n) && findHandler(m_pTargetedHandlers, d) && d->secondaryButtonUp(p, button);
    };
    if (GXNode* r = root())
        walk(r);
}

void GXSceneGraphTouchDispatcher::wheel(const GXPoint& viewPoint, float a, float b, float c)
{
    GXPoint p = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->convertToGL(viewPoint) : viewPoint;
    std::function<bool(GXNode*)> walk = [&](GXNode* n) {
        if (!eligible(n))
            return false;
        auto* hit = dynamic_cast<HitTestProtocol*>(n);
        if (!hit || hit->hitTestChildren(p))
            for (GXNode* ch : childrenFrontToBack(n))
                if (walk(ch))
                    return true;
        auto* d = dynamic_cast<GXTouchDelegate*>(n);
        // Looks in both handler arrays, so a standard delegate can take the wheel as well; the
        // button walks accept targeted ones alone.
        return d && !clickThrough(n) && findHandler(d) && d->wheel(p, a, b, c);
    };
    if (GXNode* r = root())
        walk(r);
}

// Walks the tree front to back and returns the first delegate that accepts the touch, or null. The
// claimed sets are left alone, so deliver will not pass later phases of this touch on the strength
// of it.
GXTouchDelegate* GXSceneGraphTouchDispatcher::simulateTouchDown(GXTouch* touch)
{
    GXNode* r = root();
    if (!r)
        return nullptr;
    std::function<GXTouchDelegate*(GXNode*)> walk = [&](GXNode* n) -> GXTouchDelegate* {
        if (!eligible(n))
            return nullptr;
        for (GXNode* c : childrenFrontToBack(n))
            if (GXTouchDelegate* d = walk(c))
                return d;
        // The running scene itself is not offered the touch, just its descendants.
        if (n == r)
            return nullptr;
        auto* d = dynamic_cast<GXTouchDelegate*>(n);
        if (d && findHandler(d) && d->gxTouchBegan(touch, nullptr))
            return d;
        return nullptr;
    };
    return walk(r);
}

} // namespace gx
