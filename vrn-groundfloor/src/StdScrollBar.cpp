/*
 * Builds a scroll bar around a thumb node taken from a layout. init() moves the layout's root node
 * into the bar, and updateFromScrollView() then adjusts what the base class computed so that the
 * bar spans the whole view and the thumb stays on it. The orientation given to create() selects
 * the layout and the axis used in all later size and position code.
 */
#include "groundfloor/StdScrollBar.h"

#include "groundfloor/NodeController.h"

#include "gx/GXLog.h"

#include <VRN/Exception.h>

#include <algorithm>

namespace gx {
namespace extension {

StdScrollBar::StdScrollBar(GXScrollView* view, bool horizontal) : GXScrollBar(view, horizontal) {}

StdScrollBar::~StdScrollBar()
{
    if (_thumb)
        _thumb->release();
}

StdScrollBar* StdScrollBar::create(GXScrollView* view, bool horizontal)
{
    auto* bar = new StdScrollBar(view, horizontal);
    if (!bar->init()) {
        bar->release();
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool StdScrollBar::init()
{
    if (!GXScrollBar::init())
        return false;
    setFocusType(neverFocusable);
    const char* layout = isHorizontal() ? kHorizontalLayout : kVerticalLayout;
    try {
        GXObjectPtr<NodeController> loaded = NodeController::createWithLayout(layout);
        _thumb = loaded ? loaded->getRootNode() : nullptr;
    } catch (const VRN::Exception& e) {
        // A throwing load is only logged: init() still succeeds, and updateFromScrollView() checks
        // for the missing _thumb.
        log(LogSeverity::error, "", std::string("StdScrollBar: no thumb from ") + layout + ": " + e.message());
    }
    if (_thumb) {
        // This reference is given back in the destructor. It is taken before the thumb leaves its
        // old parent, which drops its own.
        _thumb->retain();
        _thumb->removeFromParentAndCleanup(false);
        // Positions now mean the lower left corner, as the clamping in updateFromScrollView()
        // assumes.
        _thumb->ignoreAnchorPointForPosition(true);
        addChild(_thumb);
        setContentSize(_thumb->getContentSize());
    }
    return true;
}

float StdScrollBar::thickness()
{
    const GXSize s = getThumb()->getContentSize();
    return isHorizontal() ? s.height : s.width;
}

// With a thickness of 12, a requested length of 10 becomes 24.
void StdScrollBar::setThumbLength(float length) { GXScrollBar::setThumbLength(std::max(length, 2 * thickness())); }

void StdScrollBar::updateFromScrollView()
{
    GXScrollBar::updateFromScrollView();
    GXScrollView* view = getScrollView();
    if (!_thumb || !view || !isVisible())
        return;
    // The bar is the track: the whole view long, the thumb kept inside it.
    const GXSize viewSize = view->getViewSize();
    const float track = isHorizontal() ? viewSize.width : viewSize.height;
    const GXPoint at = _thumb->getPosition();
    const float length = isHorizontal() ? _thumb->getContentSize().width : _thumb->getContentSize().height;
    // On a track of 200 a thumb of 50 stops at 150. The inner max covers a thumb longer than the
    // track, since std::clamp needs an upper bound not below the lower.
    const float along = std::clamp(isHorizontal() ? at.x : at.y, 0.0f, std::max(0.0f, track - length));
    _thumb->setPosition(isHorizontal() ? GXPoint(along, 0) : GXPoint(0, along));
    setContentSize(isHorizontal() ? GXSize(track, thickness()) : GXSize(thickness(), track));
    setPosition(isHorizontal() ? GXPoint(0, getPosition().y) : GXPoint(getPosition().x, 0));
}

GXScrollBar* StdScrollBarFactory::createHorizontalScrollBar(GXScrollView* view)
{
    return StdScrollBar::create(view, true);
}

GXScrollBar* StdScrollBarFactory::createVerticalScrollBar(GXScrollView* view)
{
    return StdScrollBar::create(view, false);
}

} // namespace extension
} // namespace gx
