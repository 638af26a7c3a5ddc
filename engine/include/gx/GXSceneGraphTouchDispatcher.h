/*
 * Carries touches, mouse movement and the wheel to delegates by walking nodes. The four touch
 * entry points share the parameters of dispatch, which adds a phase number for the walks and for
 * deliver. A node takes part through HitTestProtocol, whose defaults intercept nothing and let its
 * children be tested. The captured handler, mouse tracker and hovered delegate are plain pointers
 * that last from one event to the next, so removing a delegate also has to clear whichever of them
 * refers to it.
 */
#pragma once
// Touch delivery through the running scene's node tree, front to back, with
// capture, container interception, hover and the wheel.

#include "gx/GXTouchDispatcher.h"

namespace gx {

class GXNode;

class HitTestProtocol {
public:
    virtual bool isEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isClickThrough() { return false; }
    virtual bool hitTest(const GXPoint& glPoint) = 0;
    virtual bool interceptTouchBegan(GXTouch*, GXEvent*) { return false; }
    // Unlike the other three hooks this one answers with a delegate, not a yes or no; null means
    // the container leaves the touch alone.
    virtual GXTouchDelegate* interceptTouchMoved(GXTouch*, GXEvent*) { return nullptr; }
    virtual bool interceptTouchEnded(GXTouch*, GXEvent*) { return false; }
    virtual bool interceptTouchCancelled(GXTouch*, GXEvent*) { return false; }
    virtual bool hitTestChildren(const GXPoint&) { return true; }
    virtual ~HitTestProtocol() = default;
};

class GXSceneGraphTargetedTouchHandler : public GXTargetedTouchHandler {
public:
    ~GXSceneGraphTargetedTouchHandler() override;
    static GXSceneGraphTargetedTouchHandler* handlerWithDelegate(GXTouchDelegate* delegate, int priority, bool swallow);
    // Can be null, as the field starts out that way; check before iterating.
    GXSet* getInterceptedTouches() const { return m_pInterceptedTouches; }

private:
    GXSet* m_pInterceptedTouches = nullptr;
};

class GXSceneGraphTouchDispatcher : public GXTouchDispatcher {
public:
    static GXSceneGraphTouchDispatcher* create();
    ~GXSceneGraphTouchDispatcher() override;

    void touchesBegan(GXSet* touches, GXEvent* event) override;
    void touchesMoved(GXSet* touches, GXEvent* event) override;
    void touchesEnded(GXSet* touches, GXEvent* event) override;
    void touchesCancelled(GXSet* touches, GXEvent* event) override;
    GXTouchDelegate* getMouseTracker() override { return m_pMouseTracker; }
    // Stores the pointer without retaining it, so a tracker that is about to be destroyed must be
    // replaced or set to null first.
    void setMouseTracker(GXTouchDelegate* tracker) override { m_pMouseTracker = tracker; }
    void wheel(const GXPoint& p, float a, float b, float c) override;
    void mouseMoved(const GXPoint& p) override;
    void secondaryButtonDown(const GXPoint& p, int button) override;
    void secondaryButtonUp(const GXPoint& p, int button) override;

    GXTouchDelegate* simulateTouchDown(GXTouch* touch) override;
    GXTouchHandler* createTargetedTouchHandler(GXTouchDelegate* delegate, int priority, bool swallow) override;
    // The window went in or out of full screen: forget capture, tracker and hover.
    void onFullscreenChanged();
    GXTouchHandler* getCapturedHandler() const { return m_pCapturedHandler; }
    GXTouchDelegate* getHoveredDelegate() const { return m_pHoveredDelegate; }

protected:
    void forceRemoveDelegate(GXTouchDelegate* delegate) override;
    // The captured handler goes with the others: it must not be read once freed.
    void forceRemoveAllDelegates() override;

private:
    // The phase is a bare int with no enum behind it, so dispatch, deliver and both walks must
    // agree on its numbering.
    void dispatch(GXSet* touches, GXEvent* event, int phase);
    bool captureIsStale(GXSet* touches) const;
    void releaseStaleCapture(GXSet* touches, GXEvent* event);
    void forgetEndedTouches(GXSet* touches, GXEvent* event);
    bool deliver(GXTouch* touch, GXEvent* event, int phase, GXSceneGraphTargetedTouchHandler* h);
    // Takes one touch and reports a result, where standardWalk takes the whole set and reports
    // none.
    bool targetedWalk(GXNode* node, GXTouch* touch, GXEvent* event, int phase);
    void standardWalk(GXNode* node, GXSet* touches, GXEvent* event, int phase);
    bool moveWalk(GXNode* node, const GXPoint& p);
    GXTouchDelegate* hoverSearch(GXNode* node, const GXPoint& p);

    GXSceneGraphTargetedTouchHandler* m_pCapturedHandler = nullptr;
    GXTouchDelegate* m_pMouseTracker = nullptr;
    GXTouchDelegate* m_pHoveredDelegate = nullptr;
    GXSet* m_pCurrentSet = nullptr;
    bool m_bCopied = false;
};

} // namespace gx
