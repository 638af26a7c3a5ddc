/*
 * Shows the scroll position as a thumb and turns drags on the thumb back into container offsets.
 * updateFromScrollView() reads the view, then sizes and places the thumb; gxTouchMoved() goes the
 * other way through setContentOffset(), after which the view updates its bars again. _dragLock
 * both holds the full frame rate during a drag and marks that one is running, so touch end,
 * cancel, onExit() and the destructor all go through endDrag().
 */
#include "gxext/scroll/GXScrollBar.h"

#include "gxext/scroll/GXScrollView.h"

#include "gx/GXLog.h"
#include "gx/GXScene.h"

#include <algorithm>

namespace gx {
namespace extension {

GXScrollBar::GXScrollBar(GXScrollView* view, bool horizontal) : _scrollView(view), _horizontal(horizontal) {}

GXScrollBar::~GXScrollBar() { endDrag(); }

GXScrollBar* GXScrollBar::create(GXScrollView* view, bool horizontal)
{
    auto* bar = new GXScrollBar(view, horizontal);
    if (!bar->init()) {
        bar->release();
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool GXScrollBar::init()
{
    if (!GXControl::init())
        return false;
    setTouchEnabled(true);
    // A thin bar until a subclass or the owner sizes it.
    setContentSize(GXSize(kDefaultThickness, kDefaultThickness));
    return true;
}

void GXScrollBar::setThumbPosition(float position)
{
    GXNode* thumb = getThumb();
    // With the anchor point ignored, the position is where the thumb starts along the track, which
    // is what updateFromScrollView() computes.
    thumb->ignoreAnchorPointForPosition(true);
    const GXPoint p = thumb->getPosition();
    thumb->setPosition(_horizontal ? GXPoint(position, p.y) : GXPoint(p.x, position));
}

void GXScrollBar::setThumbLength(float length)
{
    GXNode* thumb = getThumb();
    const GXSize s = thumb->getContentSize();
    thumb->setContentSize(_horizontal ? GXSize(length, s.height) : GXSize(s.width, length));
}

void GXScrollBar::updateFromScrollView()
{
    GXNode* container = _scrollView ? _scrollView->getContainer() : nullptr;
    if (!container) {
        setVisible(false);
        return;
    }
    const GXSize view = _scrollView->getViewSize();
    const int flags = _scrollView->getScrollBarFlags();
    const float p = axis(container->getPosition());
    const float c = _horizontal ? container->getContentSize().width * container->getScaleX()
                                : container->getContentSize().height * container->getScaleY();
    const float v = axis(view);
    const int always = _horizontal ? fAlwaysVisibleHorizontalScrollBar : fAlwaysVisibleVerticalScrollBar;
    float length = v, offset = 0;
    // A zero content length is caught first, which keeps the division defined. Content that fits
    // hides the bar unless its always-visible flag is set; then the thumb fills the whole track
    // from 0.
    if (c == 0 || v / c >= 1) {
        if ((flags & always) != always) {
            setVisible(false);
            return;
        }
    } else {
        // With a view of 200 and content of 800 at position -300, the thumb is 0.25 * 200 = 50
        // long and starts at 300 / 800 * 200 = 75. At the far end, -600, it starts at 150 and just
        // reaches 200.
        length = (v / c) * v;
        offset = -(p / c) * v;
    }
    setThumbLength(length);
    setThumbPosition(offset);
    const GXSize thumb = getThumb()->getContentSize();
    if (_horizontal) {
        const float margin = _scrollView->getHorizontalScrollBarMargin();
        const bool top = (flags & fTopHorizontalScrollBar) == fTopHorizontalScrollBar;
        setPositionY(top ? view.height - thumb.height - margin : margin);
    } else {
        const float margin = _scrollView->getVerticalScrollBarMargin();
        const bool left = (flags & fLeftVerticalScrollBar) == fLeftVerticalScrollBar;
        setPositionX(left ? margin : view.width - thumb.width - margin);
    }
    setVisible(true);
}

bool GXScrollBar::isTouchInside(GXTouch* touch)
{
    GXNode* thumb = getThumb();
    GXNode* parent = thumb->getParent();
    if (!parent)
        return false;
    return thumb->boundingBox().containsPoint(parent->convertTouchToNodeSpace(touch));
}

bool GXScrollBar::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    // When the base class claims the touch, no thumb drag is set up.
    if (GXControl::gxTouchBegan(touch, event))
        return true;
    if (!isVisible() || !_scrollView || !_scrollView->getContainer() || !isTouchInside(touch))
        return false;
    // isTouchInside() has already returned false for a thumb without a parent, so parent is not
    // null here.
    GXNode* parent = getThumb()->getParent();
    _dragStart = axis(parent->convertTouchToNodeSpace(touch));
    _dragStartContainer = axis(_scrollView->getContainer()->getPosition());
    // Ends a drag that is still open, whose lock the assignment below would otherwise leak.
    endDrag();
    log(LogSeverity::info, "", "scroll bar lockFullSpeedFPS in extensions/gui/gxscrollview/gxscrollview");
    _dragLock = new FullSpeedFPSLock();
    return true;
}

void GXScrollBar::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    GXNode* container = _scrollView ? _scrollView->getContainer() : nullptr;
    if (!container || !getParent() || !_dragLock)
        return;
    const float content = axis(container->getContentSize());
    const float view = axis(_scrollView->getViewSize());
    if (view == 0 || content / view < 1)
        return;
    const float r = content / view;
    const float t = axis(getParent()->convertTouchToNodeSpace(touch));
    // The content moves against the thumb: with content 800 and view 200, r is 4, so a finger 10
    // further along moves the container by -40. The result is then held between view - content =
    // -600 and 0.
    float value = (_dragStart - t) * r + _dragStartContainer;
    value = std::max(view - content, std::min(0.0f, value));
    GXPoint p = container->getPosition();
    (_horizontal ? p.x : p.y) = value;
    _scrollView->setContentOffset(p, false, 0.15f);
}

void GXScrollBar::gxTouchEnded(GXTouch* touch, GXEvent* event)
{
    GXControl::gxTouchEnded(touch, event);
    endDrag();
}

void GXScrollBar::gxTouchCancelled(GXTouch* touch, GXEvent* event)
{
    GXControl::gxTouchCancelled(touch, event);
    endDrag();
}

void GXScrollBar::onExit()
{
    // The end of the touch may not arrive once the bar is off stage, so the lock is given back
    // here.
    endDrag();
    GXControl::onExit();
}

void GXScrollBar::endDrag()
{
    if (!_dragLock)
        return;
    log(LogSeverity::info, "", "scroll bar unlockFullSpeedFPS in extensions/gui/gxscrollview/gxscrollview");
    delete _dragLock;
    _dragLock = nullptr;
}

} // namespace extension
} // namespace gx
