#pragma once
// The scroll view: a clipped window onto a larger node (the container) that
// the player drags, flicks, pinches and scrolls with the wheel, with bounce
// past the edges, scroll bars made by a factory, animated scrolls with
// completions and content touches that can be held back until it is clear
// whether the player taps or drags.
//
// Contract:
// - Offsets are container positions in the view's node space; content
//   shorter than the view rests against the top edge.
// - A drag starts once the finger moved 0.04375 inch; that first step is
//   absorbed, later steps move the content one for one.
// - Every full-frame-rate lock the view takes is released: at the end of a
//   drag, deceleration, wheel burst or animated scroll, on cancel, and at
//   the latest in onExit or the destructor.
// - A completion given to an animated scroll or zoom runs exactly once, also
//   when the animation is interrupted or discarded (with null when the view
//   is gone).
// - Delegates and the content's touch delegates are not retained.
// - Main thread only.
#include "gxext/focus/FocusableObject.h"

#include "gx/GXLayer.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class GXScrollView;
class GXScrollBar;

enum GXScrollViewDirection { Horizontal = 0, Vertical = 1, Both = 2 };

// Scroll-bar flag bits (the "scrollBarsFlags" vocabulary).
enum GXScrollBarFlag : int {
    fNoScrollBars = 0,
    fHorizontalScrollBar = 1,
    fVerticalScrollBar = 2,
    fTopHorizontalScrollBarBit = 4,
    fLeftVerticalScrollBarBit = 8,
    fAlwaysVisibleHorizontalScrollBarBit = 16,
    fAlwaysVisibleVerticalScrollBarBit = 32,
    fTopHorizontalScrollBar = 5,
    fLeftVerticalScrollBar = 10,
    fAlwaysVisibleHorizontalScrollBar = 17,
    fAlwaysVisibleVerticalScrollBar = 34
};

class GXScrollViewDelegate {
public:
    virtual ~GXScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(GXScrollView*) {}
    virtual void scrollViewDidScroll(GXScrollView*, bool) {}
    virtual void scrollViewDidZoom(GXScrollView*) {}
    virtual void scrollViewWillStartZoomAnimation(GXScrollView*, float, float, float, int) {}
    virtual void scrollViewZoomAnimationStep(GXScrollView*, float, float, float, float, int) {}
    virtual void scrollViewDidEndZoomAnimation(GXScrollView*, float, float, int) {}
};

// Runs one completion at most once; the destructor runs it when nobody did.
class GXScrollViewAnimationCompletionCaller {
public:
    using Completion = std::function<void(GXScrollView*)>;
    GXScrollViewAnimationCompletionCaller(GXScrollView* view, Completion completion);
    ~GXScrollViewAnimationCompletionCaller();
    GXScrollViewAnimationCompletionCaller(const GXScrollViewAnimationCompletionCaller&) = delete;
    GXScrollViewAnimationCompletionCaller& operator=(const GXScrollViewAnimationCompletionCaller&) = delete;
    void operator()();

private:
    GXNode::WeakSentinel _view;
    Completion _completion;
};

class GXScrollBarFactory : public GXObject {
public:
    virtual GXScrollBar* createHorizontalScrollBar(GXScrollView* view);
    virtual GXScrollBar* createVerticalScrollBar(GXScrollView* view);
};

class GXScrollView : public GXLayer, public GXActionTweenDelegate, public HitTestProtocol, public FocusableObject {
public:
    using Completion = std::function<void(GXScrollView*)>;
    static constexpr float kDragThresholdInches = 0.04375f;
    static constexpr float kDelayedTouchSeconds = 0.25f;
    static constexpr float kWheelBurstSeconds = 0.5f;

    GXScrollView();
    ~GXScrollView() override;
    static GXScrollView* create();
    static GXScrollView* create(GXSize size, GXNode* container);
    bool init() override;
    virtual bool initWithViewSize(GXSize size, GXNode* container);
    std::string getType() const override { return "GXScrollView"; }

    // Added operations (the table view replaces some).
    virtual GXPoint minContainerOffset();
    virtual GXPoint maxContainerOffset();
    virtual void setDirection(int direction) { _direction = direction; }
    virtual bool isDragScrollingEnabled() { return true; }
    virtual void onTouchBegan(GXTouch*, GXEvent*) {}

    void setViewSize(GXSize size, bool relayout = true);
    GXSize getViewSize() const { return _viewSize; }
    void setContentSizeAttributes(const SizeAttributes& attributes) override;
    void setContainer(GXNode* container);
    GXNode* getContainer() const { return _container; }
    GXSize getContainerSize() const;
    void addChild(GXNode* child, int zOrder, int tag) override;
    void addChild(GXNode* child, int zOrder) override;
    void addChild(GXNode* child) override;

    void setContentOffset(GXPoint offset, bool animated = false, float duration = 0.15f);
    void setContentOffsetInDuration(GXPoint offset, float duration, const Completion& completion);
    GXPoint getContentOffset() const;
    void relocateContainer(bool animated);
    void updateInset();
    GXPoint getMinInset() const { return _minInset; }
    GXPoint getMaxInset() const { return _maxInset; }

    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated, const Completion& completion = Completion());
    void setZoomScaleInDuration(float scale, float duration, const Completion& completion);
    float getZoomScale() const;

    void setMinScale(float s) { _minScale = s; }
    float getMinScale() const { return _minScale; }
    void setMaxScale(float s) { _maxScale = s; }
    float getMaxScale() const { return _maxScale; }
    void setBounceable(bool b) { _bounceable = b; }
    bool isBounceable() const { return _bounceable; }
    void setClippingToBounds(bool b) { _clippingToBounds = b; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setDelegate(GXScrollViewDelegate* d) { _delegate = d; }
    GXScrollViewDelegate* getDelegate() const { return _delegate; }
    void setDelayContentTouches(bool b) { _delayContentTouches = b; }
    bool isDelayContentTouches() const { return _delayContentTouches; }
    // Shrinks the area that takes touches: x left, y bottom, width right, height top.
    void setHitTestInsets(const GXRect& insets) { _hitTestInsets = insets; }
    const GXRect& getHitTestInsets() const { return _hitTestInsets; }
    void setWheelScrollSpeed(float s) { _wheelScrollSpeed = s; }
    float getWheelScrollSpeed() const { return _wheelScrollSpeed; }
    int getDirection() const { return _direction; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isWheelScrolling() const { return _wheelScrolling; }
    GXPoint getScrollDistance() const { return _scrollDistance; }
    unsigned int trackedTouchCount() const { return static_cast<unsigned int>(_touches.size()); }
    // Full-frame-rate locks this view holds now.
    unsigned int heldFrameRateLocks() const { return static_cast<unsigned int>(_locks.size()); }

    void setScrollingEnabled(bool enabled);
    bool isScrollingEnabled() const { return _scrollingEnabled; }
    void setScrollBarFlags(int flags);
    void setScrollBarFlags(const std::string& names);
    int getScrollBarFlags() const { return _scrollBarFlags; }
    void setHorizontalScrollBarMargin(float margin);
    float getHorizontalScrollBarMargin() const { return _horizontalScrollBarMargin; }
    void setVerticalScrollBarMargin(float margin);
    float getVerticalScrollBarMargin() const { return _verticalScrollBarMargin; }
    void setScrollBarZOrder(int z) { _scrollBarZOrder = z; }
    GXScrollBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }
    GXScrollBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    void updateScrollBars();
    static void setDefaultScrollBarFactory(GXScrollBarFactory* factory);
    static GXScrollBarFactory* getDefaultScrollBarFactory();

    // Node-space distance as inches on the screen.
    float distanceInInches(float distance);

    // GXLayer / GXNode
    void setTouchEnabled(bool enabled) override;
    void registerWithTouchDispatcher() override;
    void onExit() override;
    void visit() override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    bool wheel(const GXPoint& point, float dx, float dy, float dz) override;

    // GXActionTweenDelegate
    void applyTweenValue(float value, const std::string& key) override;

    // HitTestProtocol
    bool isEnabled() override { return isTouchEnabled(); }
    void setEnabled(bool enabled) override { setTouchEnabled(enabled); }
    bool hitTest(const GXPoint& scenePoint) override;
    bool hitTestChildren(const GXPoint& scenePoint) override;
    bool interceptTouchBegan(GXTouch* touch, GXEvent* event) override;
    GXTouchDelegate* interceptTouchMoved(GXTouch* touch, GXEvent* event) override;
    bool interceptTouchEnded(GXTouch* touch, GXEvent* event) override;
    bool interceptTouchCancelled(GXTouch* touch, GXEvent* event) override;

    // Scheduled steps.
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(GXNode* node);
    void forwardPendingTouch(float dt);
    void endWheelBurst(float dt);

protected:
    // Tracked touches; locked: the touch holds one frame-rate lock.
    struct TrackedTouch {
        GXObjectPtr<GXTouch> touch;
        bool locked = false;
    };

    void notifyDidScroll();
    void layoutScrollBars();
    void lockFrameRate(int line);
    void unlockFrameRate(int line);
    bool isTracked(GXTouch* touch) const;
    TrackedTouch* tracked(GXTouch* touch);
    void releaseTouchLock(GXTouch* touch);
    void startDeceleration(GXTouch* touch);
    void forgetTouch(GXTouch* touch);
    GXRect sceneRectOfView();
    GXTouchDispatcher* touchDispatcher() const;
    GXTouchDelegate* redispatch(GXTouch* touch);
    void stopScrollAction();
    void releasePendingTouch();

    GXScrollViewDelegate* _delegate = nullptr;
    int _direction = Both;
    bool _dragging = false;
    GXNode* _container = nullptr;
    bool _touchMoved = false;
    GXPoint _maxInset, _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    bool _delayContentTouches = false;
    bool _scrollingEnabled = true;
    GXPoint _scrollDistance;
    GXPoint _touchPoint;
    float _touchLength = 0;
    std::vector<TrackedTouch> _touches;
    GXSize _viewSize;
    float _minScale = 1, _maxScale = 1;
    GXAction* _scrollAction = nullptr;
    GXRect _hitTestInsets;
    float _wheelScrollSpeed = 1;
    GXScrollBarFactory* _scrollBarFactory = nullptr;
    int _scrollBarFlags = 0;
    GXScrollBar* _horizontalScrollBar = nullptr;
    GXScrollBar* _verticalScrollBar = nullptr;
    float _horizontalScrollBarMargin = 0, _verticalScrollBarMargin = 0;
    int _scrollBarZOrder = 0;
    bool _wheelScrolling = false;
    GXPoint _pendingTouchStart;
    GXTouch* _pendingTouch = nullptr;
    GXTouchDelegate* _forwardTarget = nullptr;
    bool _redispatching = false;
    bool _decelerating = false;
    bool _decelerationLocked = false;
    std::vector<FullSpeedFPSLock> _locks;
};

} // namespace extension
} // namespace gx
