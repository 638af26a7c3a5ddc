/*
 * Shows a web page inside the scene graph by copying the pixels of an off-screen browser host into
 * a sprite. WebViewWebkit owns the host, keeps it at the node's place and size, and forwards load
 * and navigation events to the view's delegate. Touches, wheel, keys and focus moves are converted
 * from node points to page pixels and sent to the host; after a scroll, showPage copies the new
 * pixels and adjusts the scroll bar. The focus manager adds a drawn pointer for keyboard and
 * gamepad.
 */
#include "kvapp/GXWebView.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/StdScrollBar.h"

#include "gx/GXDrawNode.h"
#include "gx/GXLayerColor.h"
#include "gx/GXLog.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTouchDispatcher.h"
#include "gxplatform/WebViewHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gx {
namespace extension {

namespace {
// Returns an autoreleased node, or null if init fails; a caller that keeps it must retain it or
// add it to a parent.
template <typename Node>
Node* makeNode()
{
    auto* node = new Node();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

template <typename Loader>
Loader* makeLoader()
{
    auto* loader = new Loader();
    loader->autorelease();
    return loader;
}

// "r,g,b" with each part 0..255; false for any other shape.
bool parseColor3B(const std::string& text, gxColor3B& color)
{
    // The %n stores how many characters were read, and comparing that with the length refuses
    // trailing text: "10, 20, 30" passes, "10,20,30,40" does not.
    int r = -1, g = -1, b = -1, used = 0;
    if (std::sscanf(text.c_str(), " %d , %d , %d %n", &r, &g, &b, &used) != 3 || used != static_cast<int>(text.size()))
        return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return false;
    color = gxColor3B{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)};
    return true;
}
} // namespace

// ---------------------------------------------------------------------------

WebViewWebkit::WebViewWebkit() : _host(std::make_shared<WebViewHost>(false))
{
    _host->init();
    // Capturing this is sound only because the destructor removes the callback again, along with
    // those set on the host.
    setRectCallback([this](bool shown, const GXRect& rect) { _place(shown, rect); });
    _installLoadCallbacks();
}

WebViewWebkit::~WebViewWebkit()
{
    // The host is shared and may outlive this object, so each callback that captured this is
    // cleared before the object goes.
    setRectCallback(nullptr);
    _host->setPageLoadedCallback(nullptr);
    _host->setNavigationCallback(nullptr);
    _host->setLoadFailedCallback(nullptr);
}

void WebViewWebkit::_installLoadCallbacks()
{
    _host->setPageLoadedCallback([this] {
        auto* view = dynamic_cast<GXWebView*>(getNode());
        if (!view)
            return;
        // The picture is refreshed before the delegate hears of the load, so the delegate already
        // finds the new page on screen.
        view->showPage(*_host);
        if (view->delegate)
            view->delegate->webViewDidFinishLoad(view);
    });
    _host->setLoadFailedCallback([this](const std::string& description) {
        auto* view = dynamic_cast<GXWebView*>(getNode());
        GXLog("GXWebView - load failed: %s", description.c_str());
        if (view && view->delegate)
            view->delegate->webViewDidFailLoad(view, description);
    });
}

// Without a view or a delegate every navigation is allowed; otherwise the delegate decides from
// the parsed address and the navigation type.
bool WebViewWebkit::_allowNavigation(const std::string& url, int type)
{
    auto* view = dynamic_cast<GXWebView*>(getNode());
    if (!view || !view->delegate)
        return true;
    VRN::URL parsed;
    parsed.parse(url);
    return view->delegate->webViewShouldStartLoad(view, parsed, type);
}

void WebViewWebkit::loadURL(const VRN::URL& url, int)
{
    _url = url;
    // Installed before the load starts, so that the first request is put to the delegate as well.
    _host->setNavigationCallback([this](const std::string& text, WebNavigationType type) {
        return _allowNavigation(text, static_cast<int>(type));
    });
    _host->loadURL(url.toString());
}

void WebViewWebkit::loadHTMLString(const std::string& html) { _host->loadHTMLString(html); }

void WebViewWebkit::setPlatformFlags(int flags) { _host->setWholeLines((flags & GXWebView::kShortPageFlag) != 0); }

void WebViewWebkit::_place(bool shown, const GXRect& rect)
{
    if (!shown) {
        _host->hide();
        return;
    }
    // A CSS pixel is a point of the node: the window's pixels per point are the zoom.
    GXNode* node = getNode();
    const float points = node ? node->getContentSize().width : 0;
    // A node 600 points wide that covers 900 window pixels gets a zoom of 1.5. Before the node or
    // rectangle has a width, the zoom is 1, which avoids a division by zero.
    const float zoom = points > 0 && rect.size.width > 0 ? rect.size.width / points : 1.0f;
    _host->move(static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y), static_cast<int>(rect.size.width),
                static_cast<int>(rect.size.height), zoom);
    _host->show();
    // The page is copied again after each placement, as its size in pixels may have changed.
    if (auto* view = dynamic_cast<GXWebView*>(getNode()))
        view->showPage(*_host);
}

// ---------------------------------------------------------------------------

GXWebView* GXWebView::create()
{
    // Keyboard and gamepad focus stop on the page like on any control.
    GXWebView* view = makeNode<GXWebView>();
    if (!view)
        return nullptr;
    view->setFocusType(FocusableObject::alwaysFocusable);
    // The factory belongs to the view, so it captures a plain pointer; a counted reference would
    // keep the view alive for ever.
    view->setFocusManagerFactory([view] { view->setFocusManager(std::make_shared<WebViewFocusManager>()); });
    view->setTouchCallback([](GXSmartLayer* layer, TouchSequence sequence, GXTouch* touch, GXEvent*) {
        return static_cast<GXWebView*>(layer)->_onTouch(sequence, touch);
    });
    return view;
}

GXWebView::~GXWebView()
{
    // Both bar nodes were retained by _showThumb so that they survive being detached; this gives
    // those references back.
    if (_thumb)
        _thumb->release();
    if (_track)
        _track->release();
}

WebViewHost* GXWebView::_host()
{
    auto* impl = dynamic_cast<WebViewWebkit*>(getImpl());
    return impl ? impl->host().get() : nullptr;
}

// Converts node points to page pixel rows: a 900-row page image on a 600-point node gives 1.5. It
// falls back to 1 while either height is unknown, so callers may divide by it.
float GXWebView::rowsPerPoint()
{
    WebViewHost* host = _host();
    const float height = getContentSize().height;
    return host && host->height() > 0 && height > 0 ? host->height() / height : 1.0f;
}

// A touch that stays put is a click; one that moves drags the page, or the
// thumb when it began on the scroll bar.
bool GXWebView::_onTouch(TouchSequence sequence, GXTouch* touch)
{
    const GXPoint local = convertToNodeSpace(touch->getLocation());
    switch (sequence) {
    case TouchSequence::Began:
        _touchStart = local;
        _lastY = local.y;
        _drag = _onThumbStrip(local) ? Drag::Thumb : Drag::Pending;
        if (WebViewHost* host = _host(); host && _drag == Drag::Thumb) {
            int top = 0, length = 0;
            host->scrollThumb(top, length);
            // Remembers how far below the thumb's top the touch landed. At y 500 on a 600-point
            // node with 1.5 rows per point, the touch is at row 150; with the thumb's top at row
            // 120 the grab is 30.
            _thumbGrab = static_cast<int>((getContentSize().height - local.y) * rowsPerPoint()) - top;
            _holdFrameRate();
        }
        return true;
    case TouchSequence::Moved:
        // Small movements stay pending so that a shaky tap still clicks. _lastY is still the
        // starting height, so the first drag step includes the distance covered so far.
        if (_drag == Drag::Pending && std::hypot(local.x - _touchStart.x, local.y - _touchStart.y) > kDragSlop)
            _drag = Drag::Page;
        if (_drag == Drag::Page) {
            // Whole rows only: what is left of the move counts with the next one.
            const long rows = std::lround((local.y - _lastY) * rowsPerPoint());
            scrollPage(static_cast<int>(rows));
            // Advances by the rows actually requested: a move of 5 points at 1.5 rows per point
            // rounds to 8 rows, so _lastY moves by 5.33 and the excess is taken off the next step.
            _lastY += rows / rowsPerPoint();
        } else if (WebViewHost* host = _host(); host && _drag == Drag::Thumb) {
            const int row = static_cast<int>((getContentSize().height - local.y) * rowsPerPoint());
            // Subtracting the grab keeps the same spot of the thumb under the finger; the
            // difference to the current offset turns the target into a relative scroll.
            scrollPage(host->offsetForThumbTop(row - _thumbGrab) - host->scrollOffset());
        }
        return true;
    case TouchSequence::Ended:
        // Only a touch that never became a drag, and that ends over the visible view, counts as a
        // click.
        if (_drag == Drag::Pending && isVisible() && hitTest(touch->getLocation()))
            clickAtNodePoint(local);
        _drag = Drag::None;
        return true;
    case TouchSequence::Cancelled:
        _drag = Drag::None;
        return true;
    }
    return true;
}

bool GXWebView::_onThumbStrip(const GXPoint& local)
{
    // The strip runs from just left of the thumb to the right edge over the full height, so a
    // touch above or below the thumb also takes hold of it. A detached thumb means there is
    // nothing to scroll.
    return _thumb && _thumb->getParent() == this && local.x >= _thumb->getPosition().x - kThumbMargin;
}

bool GXWebView::wheel(const GXPoint& point, float, float dy, float)
{
    if (!isVisible() || !hitTest(point) || !_host())
        return false;
    // A positive dy scrolls back towards the top. The event counts as handled even at the end of
    // the page, so it does not pass on to what lies behind.
    scrollPage(static_cast<int>(std::lround(-dy * kWheelRows)));
    return true;
}

bool GXWebView::scrollForKey(PageKey key)
{
    WebViewHost* host = _host();
    if (!host)
        return false;
    const int before = host->scrollOffset();
    // One page is the visible height less one focus step, so some lines stay in view for
    // orientation; it is at least one row, even on a tiny view.
    const int page =
        std::max(1, host->height() - static_cast<int>(std::lround(WebViewFocusManager::kStep * rowsPerPoint())));
    switch (key) {
    case PageKey::Home:
        host->scrollTo(0);
        break;
    case PageKey::End:
        host->scrollTo(host->maxScrollOffset());
        break;
    case PageKey::PageUp:
        host->scrollBy(-page);
        break;
    case PageKey::PageDown:
        host->scrollBy(page);
        break;
    }
    // When the offset did not change the page was already at its end, so the costly copy of its
    // pixels is skipped.
    if (host->scrollOffset() == before)
        return false;
    _holdFrameRate();
    showPage(*host);
    return true;
}

bool GXWebView::scrollPage(int rows)
{
    WebViewHost* host = _host();
    // scrollBy reports how far the page moved; zero means it is at its end, and moveFocus uses the
    // false result to let the focus leave.
    if (!host || rows == 0 || host->scrollBy(rows) == 0)
        return false;
    _holdFrameRate();
    showPage(*host);
    return true;
}

void GXWebView::_holdFrameRate()
{
    // One lock serves the whole scroll, and the release is scheduled for later so that quick
    // successive steps do not switch the frame rate back and forth.
    if (!_frameRateLock)
        _frameRateLock = std::make_unique<FullSpeedFPSLock>();
    scheduleOnce(gxschedule_selector(GXWebView::_releaseFrameRate), kLockSeconds);
}

void GXWebView::_releaseFrameRate(float)
{
    // A drag in progress keeps it.
    if (_drag == Drag::Page || _drag == Drag::Thumb)
        scheduleOnce(gxschedule_selector(GXWebView::_releaseFrameRate), kLockSeconds);
    else
        _frameRateLock.reset();
}

void GXWebView::clickAtNodePoint(const GXPoint& local)
{
    auto* impl = dynamic_cast<WebViewWebkit*>(getImpl());
    const GXSize size = getContentSize();
    if (!impl || !isVisible() || size.width <= 0 || size.height <= 0)
        return;
    // The page is drawn at the host's size and scaled to the node; top-left origin.
    auto& host = *impl->host();
    // Scales to page pixels and flips the vertical axis. With an 800 by 900 page on a 400 by 600
    // node, the point (100, 500) becomes the pixel (200, 150).
    host.click(static_cast<int>(local.x * host.width() / size.width),
               static_cast<int>((size.height - local.y) * host.height() / size.height));
}

// ---------------------------------------------------------------------------

WebViewFocusManager::WebViewFocusManager(FocusEngineInterface* owner) : FocusManager(owner) {}

GXWebView* WebViewFocusManager::view() const { return dynamic_cast<GXWebView*>(getContainer()); }

void WebViewFocusManager::enterFocus(const Direction&, GXNode*)
{
    if (GXWebView* v = view()) {
        const GXSize size = v->getContentSize();
        // The pointer starts in the middle, whichever direction the focus came from.
        _pointer = GXPoint(size.width / 2, size.height / 2);
        showPointer();
    }
}

// Returning true means the move was used up here; false lets the focus go on to a neighbour. Node
// coordinates grow upwards, so Up adds to y.
bool WebViewFocusManager::moveFocus(const Direction& direction, GXNode*)
{
    GXWebView* v = view();
    if (!v)
        return false;
    GXPoint next = _pointer;
    switch (direction.getDirectionCode()) {
    case Direction::Left:
        next.x -= kStep;
        break;
    case Direction::Right:
        next.x += kStep;
        break;
    case Direction::Up:
        next.y += kStep;
        break;
    case Direction::Down:
        next.y -= kStep;
        break;
    default:
        return false;
    }
    const GXSize size = v->getContentSize();
    // Up or down past the edge move the page while it can; then the focus goes on.
    if (next.y < 0 || next.y > size.height)
        return v->scrollPage(static_cast<int>(std::lround((next.y < 0 ? kStep : -kStep) * v->rowsPerPoint())));
    // There is no sideways scrolling, so leaving at the left or right edge gives the focus away at
    // once and the pointer stays where it was.
    if (next.x < 0 || next.x > size.width)
        return false;
    _pointer = next;
    showPointer();
    return true;
}

bool WebViewFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    GXWebView* v = view();
    if (!v || event.button != static_cast<std::uint16_t>(GamepadButton::A))
        return false;
    v->clickAtNodePoint(_pointer);
    return true;
}

bool WebViewFocusManager::handlePageKey(PageKey key)
{
    GXWebView* v = view();
    if (!v)
        return false;
    // At either end the key stays with the page all the same.
    v->scrollForKey(key);
    return true;
}

void WebViewFocusManager::clearFocus()
{
    // The pointer is a child of the view and would remain visible after the focus has gone.
    if (GXWebView* v = view())
        v->removeChildByTag(kPointerTag, true);
    FocusManager::clearFocus();
}

void WebViewFocusManager::showPointer()
{
    GXWebView* v = view();
    if (!v)
        return;
    // The pointer is found by its tag and reused; showPage replaces only the page sprite, so it
    // survives each refresh.
    GXNode* ring = v->getChildByTag(kPointerTag);
    if (!ring) {
        auto* draw = GXDrawNode::create();
        // A white dot on a larger blue one reads as a ring. The high z-order keeps it above the
        // page and the scroll bar.
        draw->drawDot(GXPoint(0, 0), 7, gxColor4F{0.09f, 0.59f, 0.83f, 1.0f});
        draw->drawDot(GXPoint(0, 0), 4, gxColor4F{1, 1, 1, 1});
        v->addChild(draw, 1000, kPointerTag);
        ring = draw;
    }
    ring->setPosition(_pointer);
}

std::shared_ptr<GXNativeView> GXWebView::createNativeView() { return std::make_shared<WebViewWebkit>(); }

GXWebViewImpl* GXWebView::getImpl() { return dynamic_cast<GXWebViewImpl*>(getNativeView().get()); }

void GXWebView::loadURL(const VRN::URL& url, int flag)
{
    if (auto* impl = getImpl())
        impl->loadURL(url, flag);
}

VRN::URL GXWebView::getURL()
{
    auto* impl = getImpl();
    return impl ? impl->getURL() : VRN::URL();
}

void GXWebView::loadHTMLString(const std::string& html)
{
    if (auto* impl = getImpl())
        impl->loadHTMLString(html);
}

void GXWebView::setPlatformFlags(int flags)
{
    if (auto* impl = getImpl())
        impl->setPlatformFlags(flags);
}

std::string GXWebView::evaluateJavaScript(const std::string& script)
{
    auto* impl = getImpl();
    return impl ? impl->evaluateJavaScript(script) : "";
}

void GXWebView::showPage(const WebViewHost& host)
{
    const auto& pixels = host.pixels();
    const int w = host.width(), h = host.height();
    // Four bytes per pixel are expected. A buffer of another size is skipped, as the texture would
    // read past its end; widening w before the multiplication keeps the product from overflowing
    // an int.
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<std::size_t>(w) * h * 4)
        return;
    auto* texture = new GXTexture2D();
    if (!texture->initWithData(pixels.data(), kGXTexture2DPixelFormat_RGBA8888, w, h, GXSize(w, h))) {
        texture->release();
        return;
    }
    // Removed only once the new texture exists, so a failed upload leaves the previous picture in
    // place.
    if (_page)
        _page->removeFromParentAndCleanup(true);
    _page = GXSprite::createWithTexture(texture);
    texture->release();
    _page->setAnchorPoint(GXPoint(0, 0));
    const GXSize size = getContentSize();
    if (size.width > 0 && size.height > 0)
        _page->setScaleX(size.width / w), _page->setScaleY(size.height / h);
    // A negative z-order puts the page behind all other children, among them the pointer and the
    // scroll bar.
    addChild(_page, -1);
    _showThumb(host);
}

void GXWebView::_showThumb(const WebViewHost& host)
{
    int top = 0, length = 0;
    const GXSize size = getContentSize();
    if (!host.scrollThumb(top, length) || size.height <= 0) {
        // Detached without clean-up and still retained, so the same nodes can return when a longer
        // page is shown.
        if (_thumb)
            _thumb->removeFromParentAndCleanup(false);
        if (_track)
            _track->removeFromParentAndCleanup(false);
        return;
    }
    if (!_thumb) {
        GXObjectPtr<NodeController> loaded = NodeController::createWithLayout(StdScrollBar::kVerticalLayout);
        _thumb = loaded ? loaded->getRootNode() : nullptr;
        if (!_thumb)
            return;
        // The loaded controller goes at the end of this block, so the node needs a reference of
        // its own.
        _thumb->retain();
        _thumb->removeFromParentAndCleanup(false);
        _thumb->setAssignedName("scrollThumb");
        _thumb->setAnchorPoint(GXPoint(0, 0));
        _thumb->ignoreAnchorPointForPosition(true);
    }
    if (!_thumb->getParent())
        addChild(_thumb, 10);
    const float points = size.height / host.height();
    const float width = _thumb->getContentSize().width;
    _thumb->setContentSize(GXSize(width, length * points));
    // Rows count from the top, points from the bottom. With 900 rows on 600 points, a thumb at row
    // 120 with length 300 is 200 points high and stands at y 320.
    _thumb->setPosition(GXPoint(size.width - width - kThumbMargin, size.height - (top + length) * points));
    // The track tells at a glance that the page goes on and how far.
    if (!_track) {
        _track = GXLayerColor::create(kTrackColor, width, size.height);
        _track->retain();
        _track->setAssignedName("scrollTrack");
    }
    if (!_track->getParent())
        addChild(_track, 9);
    // Sized on each refresh, because the view may have been resized since the track was made.
    _track->setContentSize(GXSize(width, size.height));
    _track->setPosition(GXPoint(size.width - width - kThumbMargin, 0));
}

// ---------------------------------------------------------------------------

GXYoutubeView* GXYoutubeView::create() { return makeNode<GXYoutubeView>(); }

std::shared_ptr<GXNativeView> GXYoutubeView::createNativeView() { return std::make_shared<NoYoutubeView>(); }

// ---------------------------------------------------------------------------

GXWebViewLoader* GXWebViewLoader::create() { return makeLoader<GXWebViewLoader>(); }

GXNode* GXWebViewLoader::createGXNode(GXNode*, GXBReader*) { return GXWebView::create(); }

void GXWebViewLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                             const std::string& value, GXBReader* reader)
{
    // Only the background colour is handled here; other string properties go to the base loader. A
    // colour in the wrong format is logged and leaves the current one unchanged.
    if (name != "backgroundColor") {
        GXSmartLayerLoader::onHandlePropTypeString(node, parent, name, value, reader);
        return;
    }
    gxColor3B color{};
    if (!parseColor3B(value, color)) {
        GXLog("Wrong format for color3B: %s", value.c_str());
        return;
    }
    // The static cast relies on createGXNode, which makes a GXWebView for this loader.
    if (auto* impl = static_cast<GXWebView*>(node)->getImpl())
        impl->setBackgroundColor(color);
}

GXYoutubeViewLoader* GXYoutubeViewLoader::create() { return makeLoader<GXYoutubeViewLoader>(); }

GXNode* GXYoutubeViewLoader::createGXNode(GXNode*, GXBReader*) { return GXYoutubeView::create(); }

} // namespace extension
} // namespace gx
