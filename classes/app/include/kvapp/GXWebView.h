#pragma once
// The web view node and the video view node of layouts ("GXWebView",
// "GXYoutubeView"). The web view is a native smart layer whose native view
// owns a web view host: the host follows the node's window rectangle, its
// page is drawn in the node, and its load and navigation reports reach the
// node's delegate. The video view shows nothing on this platform.
//
// Contract:
// - Main thread only. The delegate is not owned; a screen clears it before
//   it goes.
// - Every finished load sends webViewDidFinishLoad; every failed one (missing
//   or unreadable page, a non-file URL) sends webViewDidFailLoad with the
//   host's description and keeps the page shown before.
// - Without a delegate every navigation is allowed; with one, a navigation
//   after loadURL happens only when webViewShouldStartLoad answers true.
// - getURL answers the URL last given to loadURL; evaluateJavaScript answers "".
// - The page is laid out in the node's points (a CSS pixel is a point) and
//   drawn at the window's pixels, so it shows the same lines at every window
//   size. With the platform flag kShortPageFlag (the short pages of combo
//   details and expansions) only whole lines are drawn, and a text that goes
//   on past the view's bottom ends its last line drawn in an ellipsis.
// - A click (a touch that ends where it began) on the shown node follows the
//   link under it. A page taller than the view scrolls with the mouse wheel
//   (kWheelRows rows a step), by dragging the page, and by dragging the
//   thumb of its scroll bar (a node named "scrollThumb" along the right
//   edge, shown only while the page does not fit). While the page moves,
//   and for a moment after, the view holds a full-frame-rate lock.
// - Keyboard and gamepad: the view is a focus container of its own
//   (WebViewFocusManager): a pointer in the page, shown as a small ring,
//   starts at the centre when the focus enters; each direction moves it by
//   kStep points. Up or down past the edge scroll the page instead, while
//   it can; any move that would leave the view then lets the focus go on
//   to the next object; the activate button (0) clicks at the pointer.
//   Home and End move the page to its top and its end, Page Up and Page
//   Down by the view's height less one step (the line kept in sight).
// - The scroll bar is a faint track along the whole right edge ("scrollTrack")
//   with the thumb over it, both shown only while the page does not fit.
#include "groundfloor/GXFrameworkLoaders.h"
#include "groundfloor/GXNativeSmartLayer.h"
#include "gxext/focus/FocusManager.h"

#include <VRN/URL.h>

#include <memory>
#include <string>

namespace gx {
class FullSpeedFPSLock;
class GXSprite;

namespace extension {

class WebViewHost;
class GXWebView;

class GXWebViewDelegate {
public:
    virtual ~GXWebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(GXWebView*, const VRN::URL&, int /*navigationType*/) { return true; }
    virtual void webViewDidStartLoad(GXWebView*) {}
    virtual void webViewDidFinishLoad(GXWebView*) {}
    virtual void webViewDidFailLoad(GXWebView*, const std::string& /*error*/) {}
};

class GXWebViewImpl {
public:
    virtual ~GXWebViewImpl() = default;
    virtual void loadURL(const VRN::URL& url, int flag) = 0;
    virtual VRN::URL getURL() = 0;
    virtual void loadHTMLString(const std::string& html) = 0;
    virtual void setBackgroundColor(const gxColor3B& color) = 0;
    virtual void setPlatformFlags(int flags) = 0;
    virtual std::string evaluateJavaScript(const std::string&) { return ""; }
};

// The native view of a web view: a web view host kept over the node.
class WebViewWebkit : public GXWebViewImpl, public GXNativeViewImpl {
public:
    WebViewWebkit();
    ~WebViewWebkit() override;

    void loadURL(const VRN::URL& url, int flag) override;
    VRN::URL getURL() override { return _url; }
    void loadHTMLString(const std::string& html) override;
    void setBackgroundColor(const gxColor3B&) override {}
    void setPlatformFlags(int flags) override;
    const std::shared_ptr<WebViewHost>& host() const { return _host; }

private:
    void _installLoadCallbacks();
    bool _allowNavigation(const std::string& url, int type);
    void _place(bool shown, const GXRect& windowRect);

    VRN::URL _url;
    std::shared_ptr<WebViewHost> _host;
};

class GXWebView : public GXNativeSmartLayer {
public:
    enum ENavigationType { LinkClicked = 0, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
    static constexpr int kShortPageFlag = 2;

    static GXWebView* create();
    std::shared_ptr<GXNativeView> createNativeView() override;

    GXWebViewImpl* getImpl();
    void loadURL(const VRN::URL& url, int flag = 0);
    VRN::URL getURL();
    void loadHTMLString(const std::string& html);
    void setPlatformFlags(int flags);
    std::string evaluateJavaScript(const std::string& script);

    static constexpr int kWheelRows = 4;                     // rows per unit of the wheel (a notch is 10 units)
    static constexpr float kDragSlop = 8;                    // points a touch moves before it drags the page
    static constexpr float kThumbMargin = 3;                 // points between the thumb and the right edge
    static constexpr gxColor4B kTrackColor{120, 90, 60, 80}; // the thumb's brown, faint
    static constexpr float kLockSeconds = 0.3f;              // the frame-rate lock outlives the last move by this

    ~GXWebView() override;

    // Shows the host's page in the node (called when it changed).
    void showPage(const WebViewHost& host);
    // Follows the link under a point of the node (node space), as a click does.
    void clickAtNodePoint(const GXPoint& local);
    // Moves the page by rows of the host (positive: down the page); true when it moved.
    bool scrollPage(int rows);
    // Host rows per point of the node (1 when nothing is shown).
    float rowsPerPoint();
    // Moves the page for Home, End, Page Up or Page Down; true when it moved.
    bool scrollForKey(PageKey key);

    bool wheel(const GXPoint& point, float dx, float dy, float dz) override;

    GXWebViewDelegate* delegate = nullptr;

private:
    enum class Drag { None, Pending, Page, Thumb };

    bool _onTouch(TouchSequence sequence, GXTouch* touch);
    bool _onThumbStrip(const GXPoint& local);
    void _showThumb(const WebViewHost& host);
    void _holdFrameRate();
    void _releaseFrameRate(float);
    WebViewHost* _host();

    GXSprite* _page = nullptr;
    GXNode* _thumb = nullptr; // retained, a child while shown
    GXNode* _track = nullptr; // retained, a child while shown
    Drag _drag = Drag::None;
    GXPoint _touchStart;
    float _lastY = 0;
    int _thumbGrab = 0;
    std::unique_ptr<FullSpeedFPSLock> _frameRateLock;
};

class WebViewFocusManager : public FocusManager {
public:
    static constexpr float kStep = 24;
    static constexpr int kPointerTag = 0x7EB0;

    explicit WebViewFocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());
    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& direction, GXNode* from) override;
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    bool handlePageKey(PageKey key) override;
    void clearFocus() override;
    // Where a click would land, in the view's node space.
    const GXPoint& getPointer() const { return _pointer; }

private:
    GXWebView* view() const;
    void showPointer();

    GXPoint _pointer;
};

class GXYoutubeViewImpl {
public:
    virtual ~GXYoutubeViewImpl() = default;
    virtual void loadVideo(const std::string& videoId) = 0;
};

class NoYoutubeView : public GXNativeViewImpl, public GXYoutubeViewImpl {
public:
    bool init(GXNativeSmartLayer*) override { return true; }
    GXNativeSmartLayer* getNode() override { return nullptr; }
    void onEnterTransitionDidFinish() override {}
    void onExitTransitionDidStart() override {}
    void loadVideo(const std::string&) override {}
};

class GXYoutubeView : public GXNativeSmartLayer {
public:
    static GXYoutubeView* create();
    std::shared_ptr<GXNativeView> createNativeView() override;
};

class GXWebViewLoader : public GXSmartLayerLoader {
public:
    static GXWebViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

class GXYoutubeViewLoader : public GXSmartLayerLoader {
public:
    static GXYoutubeViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
