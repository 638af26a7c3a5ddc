/*
 * Scrolls and zooms a container node inside a clipped view. Drags, wheel steps and deceleration
 * move the container through setContentOffset(), while animated scrolls run an action on it;
 * either way the bars and the delegate are told. A touch may first be held by the intercept
 * methods, which give it to the content or turn it into a drag, and a finished drag passes into
 * deceleration and a snap back into range. These stages hold frame-rate locks that must be handed
 * on or given back exactly once; onExit() clears the view's remaining ones.
 */
#include "gxext/scroll/GXScrollView.h"
#include "gxext/scroll/ScrollFocusManagers.h"

#include "gxext/layout/ExtensionConstants.h"
#include "gxext/layout/GXBSizeRules.h"
#include "gxext/scroll/GXScrollBar.h"

#include "gxplatform/GXDevice.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXGrid.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXLog.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cmath>

namespace gx {
namespace extension {

namespace {
// The path frame-rate lock messages name, as the log readers know it.
const char* const kLockSource = "extensions/gui/gxscrollview/gxscrollview";

// The pointer is null until setDefaultScrollBarFactory() sets it, and while it is null, views
// without a factory of their own create no bars.
GXScrollBarFactory*& defaultFactory()
{
    static GXScrollBarFactory* factory = nullptr;
    return factory;
}

GXPoint clampPoint(const GXPoint& p, const GXPoint& lo, const GXPoint& hi)
{
    return GXPoint(std::max(lo.x, std::min(hi.x, p.x)), std::max(lo.y, std::min(hi.y, p.y)));
}

float length(const GXPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }
} // namespace

// --- completion caller ---

GXScrollViewAnimationCompletionCaller::GXScrollViewAnimationCompletionCaller(GXScrollView* view, Completion completion)
    : _view(view ? view->sharedSentinel() : nullptr), _completion(std::move(completion))
{}

// Runs the completion if nothing has called it yet, so an animation that is stopped or discarded
// still reports back.
GXScrollViewAnimationCompletionCaller::~GXScrollViewAnimationCompletionCaller() { (*this)(); }

void GXScrollViewAnimationCompletionCaller::operator()()
{
    // The member is emptied before the call, so the destructor, or a completion that leads back
    // here, cannot run it twice.
    Completion completion = std::move(_completion);
    _completion = nullptr;
    if (!completion)
        return;
    // The view is looked up through its sentinel, so a completion must be ready to receive null.
    GXNode* node = _view ? _view->object : nullptr;
    completion(static_cast<GXScrollView*>(node));
}

// --- factory ---

GXScrollBar* GXScrollBarFactory::createHorizontalScrollBar(GXScrollView* view)
{
    return GXScrollBar::create(view, true);
}

GXScrollBar* GXScrollBarFactory::createVerticalScrollBar(GXScrollView* view)
{
    return GXScrollBar::create(view, false);
}

void GXScrollView::setDefaultScrollBarFactory(GXScrollBarFactory* factory)
{
    // Retained before the old one is released, so passing the current factory again does not
    // destroy it in between.
    if (factory)
        factory->retain();
    if (defaultFactory())
        defaultFactory()->release();
    defaultFactory() = factory;
}

GXScrollBarFactory* GXScrollView::getDefaultScrollBarFactory() { return defaultFactory(); }

// --- construction ---

GXScrollView::GXScrollView() : FocusableObject(useTouch)
{
    setFocusHandlerFlags(AllHandlers);
    setFocusManagerFactory([this] { setFocusManager(std::make_shared<ScrollViewFocusManager>()); });
}

GXScrollView::~GXScrollView()
{
    // Gives back the references this class took itself; the container is not among them, as it is
    // held as a child.
    releasePendingTouch();
    if (_scrollAction)
        _scrollAction->release();
    if (_scrollBarFactory)
        _scrollBarFactory->release();
    if (_horizontalScrollBar)
        _horizontalScrollBar->release();
    if (_verticalScrollBar)
        _verticalScrollBar->release();
}

GXScrollView* GXScrollView::create() { return create(GXSize(200, 200), nullptr); }

GXScrollView* GXScrollView::create(GXSize size, GXNode* container)
{
    auto* view = new GXScrollView();
    if (!view->initWithViewSize(size, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GXScrollView::init() { return initWithViewSize(GXSize(200, 200), nullptr); }

bool GXScrollView::initWithViewSize(GXSize size, GXNode* container)
{
    if (!GXLayer::init())
        return false;
    _container = container;
    // Without a container the view makes its own layer, anchored at its lower left corner so that
    // its position is the scroll offset.
    if (!_container) {
        _container = GXLayer::create();
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(GXPoint(0, 0));
    }
    setViewSize(size, true);
    setTouchEnabled(true);
    _touches.clear();
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Both;
    _container->setPosition(GXPoint(0, 0));
    _touchLength = 0;
    // _container is already set, so addChild() takes the branch that puts it into the view itself
    // rather than into a container.
    addChild(_container);
    // Equal limits pin the zoom at 1 until a wider range is set.
    _minScale = _maxScale = 1.0f;
    return true;
}

// --- size and container ---

void GXScrollView::setViewSize(GXSize size, bool relayout)
{
    _viewSize = size;
    // The size is stored relative to the parent, or to the window while the view has no parent, or
    // to an empty size without a director.
    GXSize parentSize = getParent()
                            ? getParent()->getContentSize()
                            : (GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSize());
    float scale = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    int type = getContentSizeAttributes().type;
    // Calls the base version directly: the override below would overwrite _viewSize and do the
    // layout a second time.
    GXNode::setContentSizeAttributes(storedSizeFromAbsolute(size, type, parentSize, scale));
    if (relayout && _container) {
        updateInset();
        relocateContainer(false);
    }
    updateScrollBars();
}

void GXScrollView::setContentSizeAttributes(const SizeAttributes& attributes)
{
    GXNode::setContentSizeAttributes(attributes);
    // Here the node's size leads and _viewSize follows, the reverse of setViewSize().
    _viewSize = getContentSize();
    if (_container) {
        updateInset();
        relocateContainer(false);
    }
    updateScrollBars();
}

void GXScrollView::setContainer(GXNode* container)
{
    removeAllChildrenWithCleanup(true);
    // The bars went with the children; they come back through the layout below.
    if (_horizontalScrollBar)
        _horizontalScrollBar->release();
    if (_verticalScrollBar)
        _verticalScrollBar->release();
    _horizontalScrollBar = _verticalScrollBar = nullptr;
    // Set before addChild(), which compares against _container to tell the container from ordinary
    // content.
    _container = container;
    if (_container) {
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(GXPoint(0, 0));
        addChild(_container);
        setViewSize(_viewSize, true);
    }
    layoutScrollBars();
}

GXSize GXScrollView::getContainerSize() const { return _container ? _container->getContentSize() : GXSize(); }

void GXScrollView::addChild(GXNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(GXPoint(0, 0));
    // Ordinary children go into the container and scroll with it; the container itself becomes a
    // direct child of the view.
    if (_container != child && _container)
        _container->addChild(child, zOrder, tag);
    else
        GXLayer::addChild(child, zOrder, tag);
}

void GXScrollView::addChild(GXNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void GXScrollView::addChild(GXNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

// --- offsets ---

GXPoint GXScrollView::minContainerOffset()
{
    if (!_container)
        return GXPoint();
    const GXSize c = _container->getContentSize();
    // The axes differ for content smaller than the view: x stays at 0, while y becomes positive
    // and holds the content at the top. A view 200 high with content 100 high gives 100 both here
    // and in maxContainerOffset(); content 500 high gives a range from -300 to 0.
    return GXPoint(std::min(0.0f, _viewSize.width - c.width * _container->getScaleX()),
                   _viewSize.height - c.height * _container->getScaleY());
}

GXPoint GXScrollView::maxContainerOffset()
{
    if (!_container)
        return GXPoint();
    const GXSize c = _container->getContentSize();
    return GXPoint(0, std::max(0.0f, _viewSize.height - c.height * _container->getScaleY()));
}

void GXScrollView::updateInset()
{
    if (!_container)
        return;
    // A bounce may overshoot by a fifth of the view. With a 200 by 200 view and 500 by 500 content
    // the plain limits run from -300 to 0 and the insets from -340 to 40.
    const GXPoint extra(_viewSize.width * 0.2f, _viewSize.height * 0.2f);
    const GXPoint hi = maxContainerOffset(), lo = minContainerOffset();
    _maxInset = GXPoint(hi.x + extra.x, hi.y + extra.y);
    _minInset = GXPoint(lo.x - extra.x, lo.y - extra.y);
}

GXPoint GXScrollView::getContentOffset() const { return _container ? _container->getPosition() : GXPoint(); }

void GXScrollView::setContentOffset(GXPoint offset, bool animated, float duration)
{
    if (animated) {
        setContentOffsetInDuration(offset, duration, Completion());
        return;
    }
    if (!_container)
        return;
    // A bouncing view accepts offsets out of range here; relocateContainer() is what brings it
    // back.
    if (!_bounceable)
        offset = clampPoint(offset, minContainerOffset(), maxContainerOffset());
    _container->setPosition(offset);
    updateScrollBars();
    notifyDidScroll();
}

void GXScrollView::notifyDidScroll()
{
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void GXScrollView::relocateContainer(bool animated)
{
    if (!_container)
        return;
    const GXPoint old = _container->getPosition();
    const GXPoint lo = minContainerOffset(), hi = maxContainerOffset();
    GXPoint p = old;
    if (_direction == Horizontal || _direction == Both)
        p.x = std::max(lo.x, std::min(hi.x, p.x));
    if (_direction == Vertical || _direction == Both)
        p.y = std::max(lo.y, std::min(hi.y, p.y));
    // An offset of 30 with an upper limit of 0 goes back to 0. A position already in range starts
    // no scroll and notifies nobody.
    if (p.x != old.x || p.y != old.y)
        setContentOffset(p, animated, 0.15f);
}

void GXScrollView::stopScrollAction()
{
    if (!_scrollAction)
        return;
    GXAction* action = _scrollAction;
    // Cleared first, so that if stopping the action leads back here, the nested call returns at
    // once and nothing is released twice.
    _scrollAction = nullptr;
    if (_container && action->getTarget())
        _container->stopAction(action);
    // When this is the last reference, the sequence goes with its lambdas, and with them the
    // frame-rate lock and the completion caller, whose destructor runs the completion.
    action->release();
    unschedule(gxschedule_selector(GXScrollView::performedAnimatedScroll));
    notifyDidScroll();
}

void GXScrollView::setContentOffsetInDuration(GXPoint offset, float duration, const Completion& completion)
{
    stopScrollAction();
    if (!_container) {
        if (completion)
            completion(this);
        return;
    }
    auto caller = std::make_shared<GXScrollViewAnimationCompletionCaller>(this, completion);
    // The lock lives with the action: a stopped or discarded scroll gives it back too.
    auto lock = std::make_shared<std::vector<FullSpeedFPSLock>>();
    // The container may outlive the view: the steps look the view up first.
    GXNode::WeakSentinel weak = sharedSentinel();
    // The lock vector stays empty until this first step runs, so an action that never starts holds
    // no lock.
    auto* take = GXCallLambda::create([lock] {
        log(LogSeverity::info, "", std::string("scroll view lockFullSpeedFPS in ") + kLockSource);
        lock->emplace_back();
    });
    auto* stopped = GXCallLambda::create([weak] {
        if (auto* view = static_cast<GXScrollView*>(weak->object))
            view->stoppedAnimatedScroll(view->_container);
    });
    // The order matters: the lock is given back and _scrollAction cleared before the completion
    // runs, so a completion that starts another scroll finds none to stop. The call empties the
    // caller, so its destructor does nothing later.
    auto* finish = GXCallLambda::create([weak, lock, caller] {
        lock->clear();
        if (auto* view = static_cast<GXScrollView*>(weak->object))
            if (view->_scrollAction) {
                view->_scrollAction->release();
                view->_scrollAction = nullptr;
            }
        (*caller)();
    });
    auto* sequence = GXSequence::create(take, GXMoveTo::create(duration, offset), stopped, finish, nullptr);
    _scrollAction = sequence;
    _scrollAction->retain();
    _container->runAction(sequence);
    // GXMoveTo changes the position without going through setContentOffset(), so this callback
    // keeps the bars and the delegate up to date meanwhile.
    schedule(gxschedule_selector(GXScrollView::performedAnimatedScroll));
}

void GXScrollView::performedAnimatedScroll(float)
{
    if (_dragging) {
        unschedule(gxschedule_selector(GXScrollView::performedAnimatedScroll));
        return;
    }
    updateScrollBars();
    notifyDidScroll();
}

void GXScrollView::stoppedAnimatedScroll(GXNode*)
{
    unschedule(gxschedule_selector(GXScrollView::performedAnimatedScroll));
    updateScrollBars();
    notifyDidScroll();
}

// --- zoom ---

float GXScrollView::getZoomScale() const { return _container ? _container->getScale() : 1.0f; }

void GXScrollView::setZoomScale(float s)
{
    if (!_container || _container->getScale() == s)
        return;
    // Zooming keeps one point still: the middle of the view, or the midpoint of a pinch while
    // _touchLength is set.
    const GXPoint center = _touchLength == 0
                               ? convertToWorldSpace(GXPoint(_viewSize.width * 0.5f, _viewSize.height * 0.5f))
                               : convertToWorldSpace(_touchPoint);
    // The content point under center is noted before the scale changes, and the container is moved
    // afterwards by the distance that point has drifted. If center.x is 100 and the point lands at
    // 130, offset.x is -30.
    const GXPoint oldCenter = _container->convertToNodeSpace(center);
    s = std::max(_minScale, std::min(_maxScale, s));
    _container->setScale(s);
    const GXPoint newCenter = _container->convertToWorldSpace(oldCenter);
    updateInset();
    const GXPoint offset(center.x - newCenter.x, center.y - newCenter.y);
    if (_delegate)
        _delegate->scrollViewDidZoom(this);
    const GXPoint p = _container->getPosition();
    setContentOffset(GXPoint(p.x + offset.x, p.y + offset.y), false, 0.15f);
    relocateContainer(false);
    updateScrollBars();
}

void GXScrollView::setZoomScale(float s, bool animated, const Completion& completion)
{
    if (animated) {
        setZoomScaleInDuration(s, 0.15f, completion);
        return;
    }
    setZoomScale(s);
    if (completion)
        completion(this);
}

void GXScrollView::setZoomScaleInDuration(float s, float duration, const Completion& completion)
{
    // Ends an earlier zoom, which runs on the view, so that two do not work on the scale at once;
    // a scroll runs on the container and is not touched.
    stopAllActions();
    if (duration <= 0 || !_container) {
        setZoomScale(s);
        if (completion)
            completion(this);
        return;
    }
    const float from = _container->getScale();
    if (from == s) {
        if (completion)
            completion(this);
        return;
    }
    if (_delegate)
        _delegate->scrollViewWillStartZoomAnimation(this, duration, from, s, 0);
    // Held by the end step, so the completion runs when the zoom finishes or when its action is
    // discarded.
    auto caller = std::make_shared<GXScrollViewAnimationCompletionCaller>(this, completion);
    GXScrollView* self = this;
    // The scale changes linearly: going from 1 to 2, p = 0.25 gives 0.75 * 1 + 2 * 0.25 = 1.25,
    // which setZoomScale() then limits to the allowed range.
    auto* step = GXLambdaAction::create(duration, [self, from, s, duration](float p) {
        self->setZoomScale((1 - p) * from + s * p);
        if (self->_delegate)
            self->_delegate->scrollViewZoomAnimationStep(self, duration, from, s, p, 0);
    });
    auto* end = GXCallLambda::create([self, from, s, caller] {
        if (self->_delegate)
            self->_delegate->scrollViewDidEndZoomAnimation(self, from, s, 0);
        (*caller)();
    });
    runAction(GXSequence::createWithTwoActions(step, end));
}

void GXScrollView::applyTweenValue(float value, const std::string& key)
{
    if (key == "zoomScale")
        setZoomScale(value);
}

// --- settings ---

void GXScrollView::setScrollingEnabled(bool enabled)
{
    if (enabled == _scrollingEnabled)
        return;
    _scrollingEnabled = enabled;
    layoutScrollBars();
}

void GXScrollView::setScrollBarFlags(int flags)
{
    if (flags == _scrollBarFlags)
        return;
    _scrollBarFlags = flags;
    layoutScrollBars();
}

void GXScrollView::setScrollBarFlags(const std::string& names)
{
    int flags = 0;
    size_t start = 0;
    // Letting start equal the size means that an empty string or a trailing '|' yields one empty
    // name before the loop ends. For x|y the pieces begin at 0 and 2, and start = 4 ends it. Names
    // without a value add nothing.
    while (start <= names.size()) {
        size_t bar = names.find('|', start);
        if (bar == std::string::npos)
            bar = names.size();
        if (auto value = scrollBarFlagValue(names.substr(start, bar - start)))
            flags |= *value;
        start = bar + 1;
    }
    setScrollBarFlags(flags);
}

void GXScrollView::setHorizontalScrollBarMargin(float margin)
{
    if (margin == _horizontalScrollBarMargin)
        return;
    _horizontalScrollBarMargin = margin;
    updateScrollBars();
}

void GXScrollView::setVerticalScrollBarMargin(float margin)
{
    if (margin == _verticalScrollBarMargin)
        return;
    _verticalScrollBarMargin = margin;
    updateScrollBars();
}

namespace {
// Adds the bar the flags ask for, or removes the one they no longer want.
void layoutBar(GXScrollView* view, GXScrollBar*& bar, bool wanted, GXScrollBarFactory* factory, bool horizontal,
               int zOrder)
{
    if (wanted) {
        if (bar || !factory)
            return;
        bar = horizontal ? factory->createHorizontalScrollBar(view) : factory->createVerticalScrollBar(view);
        if (!bar)
            return;
        // The view keeps a reference besides that of the child list, so the pointer stays valid
        // until it is released explicitly.
        bar->retain();
        // Straight to the view: the bars are not content.
        view->GXLayer::addChild(bar, zOrder, -1);
        return;
    }
    if (!bar)
        return;
    bar->removeFromParentAndCleanup(true);
    bar->release();
    bar = nullptr;
}
} // namespace

void GXScrollView::layoutScrollBars()
{
    // The view's own factory takes precedence over the shared default. Turning scrolling off
    // removes both bars, whatever the flags say.
    GXScrollBarFactory* factory = _scrollBarFactory ? _scrollBarFactory : defaultFactory();
    layoutBar(this, _horizontalScrollBar, (_scrollBarFlags & fHorizontalScrollBar) && _scrollingEnabled, factory, true,
              _scrollBarZOrder);
    layoutBar(this, _verticalScrollBar, (_scrollBarFlags & fVerticalScrollBar) && _scrollingEnabled, factory, false,
              _scrollBarZOrder);
    updateScrollBars();
}

void GXScrollView::updateScrollBars()
{
    if (_horizontalScrollBar)
        _horizontalScrollBar->updateFromScrollView();
    if (_verticalScrollBar)
        _verticalScrollBar->updateFromScrollView();
}

// --- touch plumbing ---

void GXScrollView::setTouchEnabled(bool enabled)
{
    GXLayer::setTouchEnabled(enabled);
    if (!enabled) {
        _dragging = false;
        _touchMoved = false;
        // Untracked touches give their locks back.
        while (!_touches.empty())
            forgetTouch(_touches.back().touch.get());
    }
}

void GXScrollView::registerWithTouchDispatcher()
{
    if (GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

void GXScrollView::lockFrameRate(int line)
{
    log(LogSeverity::info, "",
        "scroll view lockFullSpeedFPS(line " + std::to_string(line) + ") in " + std::string(kLockSource));
    // Each holder adds one entry and the entries are alike, so only the count matters: unlocking
    // drops the last one, whoever added it. A holder must therefore remember that it has a lock
    // and unlock just once.
    _locks.emplace_back();
}

void GXScrollView::unlockFrameRate(int line)
{
    // Tolerates an unlock that comes after onExit() has cleared the locks.
    if (_locks.empty())
        return;
    log(LogSeverity::info, "",
        "scroll view unlockFullSpeedFPS(line " + std::to_string(line) + ") in " + std::string(kLockSource));
    _locks.pop_back();
}

void GXScrollView::onExit()
{
    unschedule(gxschedule_selector(GXScrollView::forwardPendingTouch));
    unschedule(gxschedule_selector(GXScrollView::deaccelerateScrolling));
    if (_wheelScrolling) {
        // If endWheelBurst() still ran after the locks are cleared below, it could take away one
        // that was added later.
        _wheelScrolling = false;
        unschedule(gxschedule_selector(GXScrollView::endWheelBurst));
    }
    releasePendingTouch();
    _forwardTarget = nullptr;
    // An animated scroll holds its lock until it ends: off stage it would never end.
    stopScrollAction();
    // The flags that claim an entry in _locks are reset together with it, so nobody unlocks
    // afterwards on the strength of an old claim.
    _decelerating = false;
    _decelerationLocked = false;
    // Touches, wheel bursts and flicks end here: their locks go with them.
    _locks.clear();
    _touches.clear();
    _dragging = _touchMoved = false;
    GXLayer::onExit();
}

bool GXScrollView::isTracked(GXTouch* touch) const
{
    return std::any_of(_touches.begin(), _touches.end(), [touch](const auto& t) { return t.touch.get() == touch; });
}

void GXScrollView::forgetTouch(GXTouch* touch)
{
    // The lock goes first, because releaseTouchLock() has to find the touch in _touches.
    releaseTouchLock(touch);
    _touches.erase(
        std::remove_if(_touches.begin(), _touches.end(), [touch](const auto& t) { return t.touch.get() == touch; }),
        _touches.end());
}

GXScrollView::TrackedTouch* GXScrollView::tracked(GXTouch* touch)
{
    for (TrackedTouch& t : _touches)
        if (t.touch.get() == touch)
            return &t;
    return nullptr;
}

void GXScrollView::releaseTouchLock(GXTouch* touch)
{
    TrackedTouch* t = tracked(touch);
    if (!t || !t->locked)
        return;
    t->locked = false;
    unlockFrameRate(__LINE__);
}

float GXScrollView::distanceInInches(float distance)
{
    float viewScale = 1.0f;
    if (GXDirector::hasSharedInstance())
        if (GXEGLViewProtocol* gl = GXDirector::sharedDirector()->getOpenGLView())
            viewScale = (gl->getScaleX() + gl->getScaleY()) * 0.5f;
    // Zero values are replaced by 1 to keep the divisions defined. With view scale 2, global scale
    // 1 and 160 dpi, 80 units make 80 * 2 / 1 / 160 = 1 inch.
    float global = globalScale().width;
    if (global == 0)
        global = 1;
    const int dpi = std::max(1, GXDevice::getDPI());
    return distance * viewScale / global / static_cast<float>(dpi);
}

GXRect GXScrollView::sceneRectOfView()
{
    const GXPoint origin = convertToWorldSpace(GXPoint(0, 0));
    float sx = 1, sy = 1;
    for (GXNode* n = this; n; n = n->getParent()) {
        sx *= n->getScaleX();
        sy *= n->getScaleY();
    }
    // The scales of the whole parent chain are multiplied. A negative product gives a rectangle
    // that runs backwards, which is turned round: x 300 with width -100 becomes x 200 with width
    // 100.
    GXRect r(origin.x, origin.y, _viewSize.width * sx, _viewSize.height * sy);
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

// --- touches ---

bool GXScrollView::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    // Among others this refuses touches sent out by redispatch(), which are meant for the content,
    // and new fingers once a drag is moving.
    if (!isVisible() || !_scrollingEnabled || _redispatching || _touches.size() > 2 || _touchMoved ||
        !hitTest(touch->getLocation()))
        return false;
    if (!isTracked(touch)) {
        // locked records whether this touch owns an entry in _locks; with delayed content touches
        // it is tracked without one.
        _touches.push_back(TrackedTouch{GXObjectPtr<GXTouch>(touch), !_delayContentTouches});
        if (!_delayContentTouches)
            lockFrameRate(__LINE__);
    }
    if (isDragScrollingEnabled()) {
        if (_touches.size() == 1) {
            _touchPoint = convertTouchToNodeSpace(touch);
            _touchMoved = false;
            _dragging = true;
            _scrollDistance = GXPoint();
            // Zero marks that no pinch has been measured; setZoomScale() then zooms about the
            // middle of the view.
            _touchLength = 0;
        } else if (_touches.size() == 2) {
            GXPoint a = convertTouchToNodeSpace(_touches[0].touch.get());
            GXPoint b = convertTouchToNodeSpace(_touches[1].touch.get());
            _touchPoint = GXPoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
            if (_container) {
                GXPoint ca = _container->convertTouchToNodeSpace(_touches[0].touch.get());
                GXPoint cb = _container->convertTouchToNodeSpace(_touches[1].touch.get());
                // Measured in container space, so the figure stays the same as long as the fingers
                // stay on the same content points.
                _touchLength = length(GXPoint(ca.x - cb.x, ca.y - cb.y));
            }
            _dragging = false;
        }
    }
    onTouchBegan(touch, event);
    return true;
}

void GXScrollView::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    if (!isVisible() || !_scrollingEnabled || !isDragScrollingEnabled() || !isTracked(touch) || !_container)
        return;
    if (_touches.size() == 1 && _dragging) {
        const GXRect frame = sceneRectOfView();
        const GXPoint newPoint = convertTouchToNodeSpace(touch);
        GXPoint move(newPoint.x - _touchPoint.x, newPoint.y - _touchPoint.y);
        const float measured = _direction == Vertical ? move.y : _direction == Horizontal ? move.x : length(move);
        if (!_touchMoved) {
            // Nothing moves until the finger has passed the drag threshold, and the step that
            // crosses it is zeroed so the content does not jump by that distance.
            if (std::fabs(distanceInInches(measured)) < kDragThresholdInches)
                return;
            move = GXPoint();
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        // Outside the view the finger is still followed but scrolls nothing, so coming back does
        // not add the distance covered outside.
        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (_direction == Horizontal)
                move.y = 0;
            else if (_direction == Vertical)
                move.x = 0;
            // The last step becomes the starting speed of the deceleration.
            _scrollDistance = move;
            const GXPoint p = _container->getPosition();
            setContentOffset(GXPoint(p.x + move.x, p.y + move.y), false, 0.15f);
        }
    } else if (_touches.size() == 2 && !_dragging && _touchLength != 0) {
        GXPoint ca = _container->convertTouchToNodeSpace(_touches[0].touch.get());
        GXPoint cb = _container->convertTouchToNodeSpace(_touches[1].touch.get());
        // _touchLength keeps its starting value. Fingers 100 apart that spread to 150 at scale 1
        // ask for 1.5; at that scale the same fingers measure 100 again, so holding them still
        // changes nothing.
        setZoomScale(_container->getScale() * length(GXPoint(ca.x - cb.x, ca.y - cb.y)) / _touchLength);
    }
}

void GXScrollView::gxTouchEnded(GXTouch* touch, GXEvent* event)
{
    unschedule(gxschedule_selector(GXScrollView::forwardPendingTouch));
    releasePendingTouch();
    if (GXTouchDelegate* target = _forwardTarget) {
        _forwardTarget = nullptr;
        target->gxTouchEnded(touch, event);
    }
    if (isVisible() && _scrollingEnabled && isTracked(touch)) {
        // Must come before forgetTouch(), since startDeceleration() may take over the lock of this
        // touch. A pinch, or a touch that did not move, only brings the container back into range.
        if (_touches.size() == 1 && _touchMoved) {
            startDeceleration(touch);
        } else {
            relocateContainer(true);
        }
    }
    // Hidden or disabled meanwhile: the touch still gives its lock back.
    forgetTouch(touch);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void GXScrollView::gxTouchCancelled(GXTouch* touch, GXEvent*)
{
    forgetTouch(touch);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void GXScrollView::startDeceleration(GXTouch* touch)
{
    // The touch's lock passes to the deceleration (one lock for it at most).
    TrackedTouch* t = tracked(touch);
    if (t && t->locked && !_decelerationLocked) {
        t->locked = false;
        _decelerationLocked = true;
    }
    _decelerating = true;
    if (!isScheduled(gxschedule_selector(GXScrollView::deaccelerateScrolling)))
        schedule(gxschedule_selector(GXScrollView::deaccelerateScrolling));
}

void GXScrollView::deaccelerateScrolling(float)
{
    auto stop = [this] {
        _decelerating = false;
        if (_decelerationLocked)
            unlockFrameRate(__LINE__);
        _decelerationLocked = false;
        unschedule(gxschedule_selector(GXScrollView::deaccelerateScrolling));
    };
    if (_dragging || !_container) {
        stop();
        return;
    }
    GXPoint p = _container->getPosition();
    p = GXPoint(p.x + _scrollDistance.x, p.y + _scrollDistance.y);
    _container->setPosition(p);
    // A bouncing view may glide out to the wider insets; relocateContainer(true) then animates it
    // back.
    const GXPoint hi = _bounceable ? _maxInset : maxContainerOffset();
    const GXPoint lo = _bounceable ? _minInset : minContainerOffset();
    const float newX = std::max(lo.x, std::min(hi.x, p.x));
    const float newY = std::max(lo.y, std::min(hi.y, p.y));
    // Each call keeps 95 percent of the step: 10 becomes 9.5, then 9.025, and after 45 calls it is
    // below 1, which ends the glide. Reaching a limit on either axis ends it too.
    _scrollDistance = GXPoint((_scrollDistance.x - (newX - p.x)) * 0.95f, (_scrollDistance.y - (newY - p.y)) * 0.95f);
    setContentOffset(GXPoint(newX, newY), false, 0.15f);
    if ((std::fabs(_scrollDistance.x) <= 1 && std::fabs(_scrollDistance.y) <= 1) || newX == hi.x || newX == lo.x ||
        newY == hi.y || newY == lo.y) {
        stop();
        relocateContainer(true);
        _scrollDistance = GXPoint();
    }
    updateScrollBars();
}

// --- wheel ---

bool GXScrollView::wheel(const GXPoint& point, float dx, float dy, float)
{
    if (!_container || !hitTest(point))
        return false;
    // One lock covers the whole burst, which ends a fixed time after its first step; a step after
    // that starts a new burst.
    if (!_wheelScrolling) {
        _wheelScrolling = true;
        lockFrameRate(__LINE__);
        scheduleOnce(gxschedule_selector(GXScrollView::endWheelBurst), kWheelBurstSeconds);
    }
    float factor = 1;
    if (GXNode* parent = _container->getParent()) {
        const GXRect box = GXRectApplyAffineTransform(_container->boundingBox(), parent->nodeToWorldTransform());
        // Makes up for the scale on screen: content 500 wide that is shown 250 wide gives 2, so
        // each wheel step moves the container by twice as many units.
        if (box.size.width != 0)
            factor = _container->getContentSize().width / box.size.width;
    }
    const float step = _wheelScrollSpeed * factor;
    const GXPoint old = _container->getPosition();
    GXPoint p = old;
    if (_direction == Horizontal || _direction == Both)
        p.x += step * dx;
    if (_direction == Vertical || _direction == Both)
        p.y -= step * dy;
    if (p.x != old.x || p.y != old.y) {
        setContentOffset(p, false, 0.15f);
        // The wheel does not bounce: an offset out of range is put back at once.
        relocateContainer(false);
    }
    return true;
}

void GXScrollView::endWheelBurst(float)
{
    _wheelScrolling = false;
    unlockFrameRate(__LINE__);
}

// --- hit testing and held-back touches ---

bool GXScrollView::hitTest(const GXPoint& scenePoint)
{
    GXRect box = boundingBox();
    // origin holds the left and bottom insets, size the right and top ones. A box from x 0 to 200
    // with 10 on the left and 30 on the right leaves 10 to 170.
    box.origin.x += _hitTestInsets.origin.x;
    box.origin.y += _hitTestInsets.origin.y;
    box.size.width -= _hitTestInsets.origin.x + _hitTestInsets.size.width;
    box.size.height -= _hitTestInsets.origin.y + _hitTestInsets.size.height;
    const GXPoint p = getParent() ? getParent()->convertToNodeSpace(scenePoint) : scenePoint;
    return box.containsPoint(p);
}

// With clipping on, content outside the view's hit area cannot be hit; with clipping off it can.
bool GXScrollView::hitTestChildren(const GXPoint& scenePoint) { return !_clippingToBounds || hitTest(scenePoint); }

GXTouchDispatcher* GXScrollView::touchDispatcher() const
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getTouchDispatcher() : nullptr;
}

GXTouchDelegate* GXScrollView::redispatch(GXTouch* touch)
{
    GXTouchDispatcher* dispatcher = touchDispatcher();
    if (!dispatcher)
        return nullptr;
    // While the flag is set, gxTouchBegan() refuses the simulated touch, which could otherwise
    // come straight back to this view.
    _redispatching = true;
    GXTouchDelegate* target = dispatcher->simulateTouchDown(touch);
    _redispatching = false;
    return target;
}

void GXScrollView::releasePendingTouch()
{
    if (_pendingTouch)
        _pendingTouch->release();
    _pendingTouch = nullptr;
}

namespace {
bool barTakesTouch(GXScrollBar* bar, GXTouch* touch) { return bar && bar->isVisible() && bar->isTouchInside(touch); }
} // namespace

bool GXScrollView::interceptTouchBegan(GXTouch* touch, GXEvent*)
{
    if (!_delayContentTouches || !_scrollingEnabled || !isDragScrollingEnabled() || !_touches.empty() ||
        !hitTest(touch->getLocation()) || _pendingTouch)
        return false;
    if (barTakesTouch(_horizontalScrollBar, touch) || barTakesTouch(_verticalScrollBar, touch))
        return false;
    // The held touch has a reference and a frame-rate lock of its own until it is handed on,
    // becomes a drag, ends or is cancelled.
    _pendingTouch = touch;
    _pendingTouch->retain();
    _pendingTouchStart = convertTouchToNodeSpace(touch);
    _forwardTarget = nullptr;
    scheduleOnce(gxschedule_selector(GXScrollView::forwardPendingTouch), kDelayedTouchSeconds);
    lockFrameRate(__LINE__);
    return true;
}

void GXScrollView::forwardPendingTouch(float)
{
    // _pendingTouch stays set, so that the next interceptTouchMoved() recognises the touch and
    // hands it over to the target.
    if (_pendingTouch)
        _forwardTarget = redispatch(_pendingTouch);
}

GXTouchDelegate* GXScrollView::interceptTouchMoved(GXTouch* touch, GXEvent* event)
{
    if (touch != _pendingTouch)
        return nullptr;
    if (_forwardTarget) {
        GXTouchDelegate* target = _forwardTarget;
        releasePendingTouch();
        _forwardTarget = nullptr;
        unlockFrameRate(__LINE__);
        return target;
    }
    const GXPoint now = convertTouchToNodeSpace(touch);
    const GXPoint d(now.x - _pendingTouchStart.x, now.y - _pendingTouchStart.y);
    if (distanceInInches(length(d)) < kDragThresholdInches)
        return nullptr;
    unschedule(gxschedule_selector(GXScrollView::forwardPendingTouch));
    // The held touch's lock is handed to the drag that starts now.
    const bool delayed = _delayContentTouches;
    // Delaying is switched off for this one call so that gxTouchBegan() takes a lock for the
    // touch. With the unlock below the count goes 1, 2, 1, and the full rate is not dropped in
    // between.
    _delayContentTouches = false;
    const bool taken = gxTouchBegan(_pendingTouch, event);
    _delayContentTouches = delayed;
    unlockFrameRate(__LINE__);
    releasePendingTouch();
    return taken ? this : nullptr;
}

bool GXScrollView::interceptTouchEnded(GXTouch* touch, GXEvent* event)
{
    unschedule(gxschedule_selector(GXScrollView::forwardPendingTouch));
    if (touch == _pendingTouch) {
        unlockFrameRate(__LINE__);
        _forwardTarget = nullptr;
        // For a tap shorter than the delay, the content gets the touch down now and its end right
        // after. The pending reference is released last, so the touch stays alive for both.
        if (GXTouchDelegate* target = redispatch(touch))
            target->gxTouchEnded(touch, event);
        releasePendingTouch();
    } else if (isTracked(touch)) {
        gxTouchEnded(touch, event);
    }
    return true;
}

// A held touch that is cancelled (it ended where the view no longer took it)
// reaches nothing and gives its lock back.
bool GXScrollView::interceptTouchCancelled(GXTouch* touch, GXEvent* event)
{
    unschedule(gxschedule_selector(GXScrollView::forwardPendingTouch));
    if (touch == _pendingTouch) {
        unlockFrameRate(__LINE__);
        _forwardTarget = nullptr;
        releasePendingTouch();
    } else if (isTracked(touch)) {
        gxTouchCancelled(touch, event);
    }
    return true;
}

// --- drawing ---

void GXScrollView::visit()
{
    if (!isVisible())
        return;
    if (getParent())
        adjustmentsFromParent();
    kmGLPushMatrix();
    GXGridBase* grid = getGrid() && getGrid()->isActive() ? getGrid() : nullptr;
    if (grid) {
        grid->beforeDraw();
        transformAncestors();
    }
    transform();
    // Decided once, so that the scissor is popped exactly when it was pushed.
    const bool clip = _clippingToBounds && GXDirector::hasSharedInstance() &&
                      GXDirector::sharedDirector()->getOpenGLView() && getParent();
    if (clip)
        pushScissorFittingMyBounds();
    GXArray* children = getChildren();
    // i carries on from the first loop to the second: children with negative z order are drawn
    // beneath the view's own draw(), the rest above it. This relies on the children being sorted
    // by z order.
    unsigned int i = 0;
    if (children)
        for (; i < children->count(); ++i) {
            auto* child = static_cast<GXNode*>(children->objectAtIndex(i));
            if (child->getZOrder() >= 0)
                break;
            child->visit();
        }
    draw();
    if (children)
        for (; i < children->count(); ++i)
            static_cast<GXNode*>(children->objectAtIndex(i))->visit();
    if (clip)
        GXDirector::sharedDirector()->getOpenGLView()->popScissorInPoints();
    if (grid)
        grid->afterDraw(this);
    // Its box and its children's, as every node notes them: without them no
    // ancestor's box is known, and a frame cut to a row of the list could
    // leave out nothing under the opaque panel the list lies on.
    noteDrawnSubtree();
    kmGLPopMatrix();
}

} // namespace extension
} // namespace gx
