/*
 * Keeps a native view aligned with a node of the scene. While the node is on stage, a scheduled
 * updater calls track() to turn the node's bounds into a window rectangle and report changes
 * through _rectCallback. The layer creates the view in init and passes its enter and exit events
 * on to it. Two notifications can hide the view for a time and bring it back, unless their sender
 * is an ancestor of the node.
 */
#include "groundfloor/GXNativeSmartLayer.h"

#include "groundfloor/FrameworkConstants.h"

#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXScheduler.h"

#include <cmath>

namespace gx {

namespace {
constexpr float kEpsilon = 1.1920929e-7f;

// The tolerance is absolute. Floats of 2 and above lie at least 2.4e-7 apart, so for such
// coordinates this amounts to exact equality and even the smallest move is reported.
bool sameRect(const GXRect& a, const GXRect& b)
{
    return std::fabs(a.origin.x - b.origin.x) <= kEpsilon && std::fabs(a.origin.y - b.origin.y) <= kEpsilon &&
           std::fabs(a.size.width - b.size.width) <= kEpsilon && std::fabs(a.size.height - b.size.height) <= kEpsilon;
}
} // namespace

Updater* Updater::create(std::function<void()> callable)
{
    auto* updater = new Updater();
    updater->_callable = std::move(callable);
    updater->autorelease();
    return updater;
}

GXNativeViewImpl::GXNativeViewImpl()
{
    _updater = new Updater();
    _updater->setCallable([this] { track(); });
}

GXNativeViewImpl::~GXNativeViewImpl()
{
    // The updater is reference counted and may outlive this object, so its callable, which
    // captures this, is emptied first.
    _updater->setCallable(nullptr);
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getScheduler())
        GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(_updater);
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _rectCallback = nullptr;
    _updater->release();
}

bool GXNativeViewImpl::init(GXNativeSmartLayer* node)
{
    _node = node;
    auto& center = VRN::NotificationCenter::getInstance();
    center.addObserver(this, extension::constants::ShouldDiscardNonDescendantNativeNodes, &GXNativeViewImpl::onDiscard);
    center.addObserver(this, extension::constants::ShouldRestoreNonDescendantNativeNodes, &GXNativeViewImpl::onRestore);
    return true;
}

void GXNativeViewImpl::onEnterTransitionDidFinish()
{
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getScheduler())
        GXDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(_updater, -10, false);
}

void GXNativeViewImpl::onExitTransitionDidStart()
{
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getScheduler())
        GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(_updater);
    // The updater no longer runs after this point, so the hiding has to be reported here, with the
    // last known rectangle.
    if (_shown) {
        _shown = false;
        if (_rectCallback)
            _rectCallback(false, _windowRect);
    }
}

GXRect GXNativeViewImpl::getLocalRect()
{
    return GXRect(0, 0, _node->getContentSize().width, _node->getContentSize().height);
}

bool GXNativeViewImpl::senderIsAncestor(const VRN::Notification& notification) const
{
    // The sender is cast without a check, so whoever posts these two notifications must pass a
    // GXSmartLayer.
    auto* sender = static_cast<GXNode*>(static_cast<GXSmartLayer*>(notification.getSender()));
    return sender && _node && sender->isAncestor(_node);
}

void GXNativeViewImpl::onDiscard(const VRN::Notification& notification)
{
    if (_discarded || senderIsAncestor(notification))
        return;
    _discarded = true;
    // Tracking at once hides the view now and not at the next scheduled update.
    track();
}

void GXNativeViewImpl::onRestore(const VRN::Notification& notification)
{
    if (!_discarded || senderIsAncestor(notification))
        return;
    _discarded = false;
    track();
}

// Reports only changes: a new or moved rectangle while the view may show, and a single call with
// false when it no longer may. To show, the node must be running, not discarded, and visible along
// with its whole chain of parents.
void GXNativeViewImpl::track()
{
    bool mayShow = !_discarded && _node && _node->isRunning();
    for (GXNode* n = _node; mayShow && n; n = n->getParent())
        mayShow = n->isVisible();
    GXEGLViewProtocol* view = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    if (mayShow && view) {
        GXRect l = GXRectApplyAffineTransform(getLocalRect(), _node->nodeToWorldTransform());
        float sx = view->getScaleX(), sy = view->getScaleY();
        const GXRect& v = view->getViewPortRect();
        float w = l.size.width * sx, h = l.size.height * sy;
        float x = l.origin.x * sx + v.origin.x, y = l.origin.y * sy + v.origin.y;
        // Scene coordinates grow upwards from the bottom, window coordinates downwards from the
        // top, so y is flipped and the height taken off. With a frame height of 600, y = 100 and h
        // = 50, the top edge lies at 450.
        GXRect rect(x, view->getFrameSize().height - y - h, w, h);
        if (_shown && sameRect(rect, _windowRect))
            return;
        _shown = true;
        _windowRect = rect;
        if (_rectCallback)
            _rectCallback(true, rect);
        return;
    }
    if (!_shown)
        return;
    _shown = false;
    if (_rectCallback)
        _rectCallback(false, _windowRect);
}

GXNativeSmartLayer::~GXNativeSmartLayer() { _nativeView.reset(); }

bool GXNativeSmartLayer::init()
{
    _nativeView = createNativeView();
    bool viewOk = _nativeView && _nativeView->init(this);
    // The base init runs even when the view failed, since viewOk is tested last; either failure
    // makes the whole init fail.
    return GXSmartLayer::init() && viewOk;
}

void GXNativeSmartLayer::onEnter()
{
    GXSmartLayer::onEnter();
    if (_nativeView)
        _nativeView->onEnter();
}

void GXNativeSmartLayer::onEnterTransitionDidFinish()
{
    GXSmartLayer::onEnterTransitionDidFinish();
    if (_nativeView)
        _nativeView->onEnterTransitionDidFinish();
}

void GXNativeSmartLayer::onExit()
{
    GXSmartLayer::onExit();
    if (_nativeView)
        _nativeView->onExit();
}

void GXNativeSmartLayer::onExitTransitionDidStart()
{
    GXSmartLayer::onExitTransitionDidStart();
    if (_nativeView)
        _nativeView->onExitTransitionDidStart();
}

} // namespace gx
