#pragma once
// The embedded web view host: shows the program's own local pages and HTML
// text, laid out by litehtml and drawn into an RGBA canvas that the web view
// node puts on screen as a texture. It knows nothing of nodes: the GUI
// controls own hosts (shared pointers) and say where they appear.
//
// Contract:
// - Main thread only. Create it owned by a shared pointer: init() throws
//   std::bad_weak_ptr otherwise. Calls before init() return kNotInitialised.
// - loadURL puts "http://" before a URL without "://". Every navigation,
//   loads asked for included, goes through the navigation callback (true
//   lets it happen). Pages load from "file://" URLs only; anything else, a
//   missing or unreadable file and a page that cannot be parsed report a
//   failed load with a description, and leave the page shown before.
// - A successful load draws the page and calls the page-loaded callback; a
//   failed load calls the load-failed callback, or logs when none is set
//   (never a modal box, which would stop the frame loop).
// - A link that asks for a new window (target "_blank") never navigates the
//   view: it is opened in the user's browser when it is http or https.
// - A page taller than the view scrolls: scrollBy and scrollTo keep the
//   offset between the top and the last full view of the page; a new page
//   starts at its top, or with the element its URL's fragment names in view.
//   A move to another zoom keeps the same part of the page in view, and a
//   page scrolled to its end at its end.
//   Clicks land on the page where it is scrolled to. The thumb of the scroll
//   bar is as long, and lies as far along the view, as the part of the page
//   shown; a page that fits shows none.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class WebViewPage;

// As the web engine numbers them.
enum class WebNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
public:
    using PageLoadedCallback = std::function<void()>;
    using NavigationCallback = std::function<bool(const std::string& url, WebNavigationType type)>;
    using LoadFailedCallback = std::function<void(const std::string& description)>;
    // Opens a URL outside the program; false when it was refused.
    using ExternalOpener = std::function<bool(const std::string& url)>;

    static constexpr int kOk = 0;
    static constexpr int kNotInitialised = -1;

    explicit WebViewHost(bool windowed);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    int init();
    int loadURL(const std::string& url);
    int loadHTMLString(const std::string& html);

    void show();
    void hide();
    // In the main window's pixels; the page is laid out at this width
    // divided by the zoom (pixels per CSS pixel) and drawn at the pixels.
    void move(int x, int y, int width, int height, float zoom = 1.0f);
    // Short pages: only whole lines are drawn, and when the text goes on
    // past the view's bottom the last line drawn ends in an ellipsis.
    void setWholeLines(bool wholeLines);

    void setPageLoadedCallback(PageLoadedCallback callback) { _pageLoaded = std::move(callback); }
    void setNavigationCallback(NavigationCallback callback) { _navigation = std::move(callback); }
    void setLoadFailedCallback(LoadFailedCallback callback) { _loadFailed = std::move(callback); }
    // Replaces the browser start-up (tests); openInBrowser by default.
    void setExternalOpener(ExternalOpener opener) { _opener = std::move(opener); }

    // A click at a point of the view (left button pressed and released).
    void click(int x, int y);

    // Moves the page by rows (positive: further down the page); the rows it
    // moved, 0 at either end.
    int scrollBy(int rows);
    void scrollTo(int offset);
    int scrollOffset() const { return _scrollY; }
    int maxScrollOffset() const { return std::max(0, _contentHeight - _height); }
    int contentHeight() const { return _contentHeight; }
    // The scroll bar's thumb in view rows; false when the page fits the view.
    bool scrollThumb(int& top, int& length) const;
    // The offset that puts the thumb's top at a row of the view.
    int offsetForThumbTop(int top) const;

    bool isVisible() const { return _visible; }
    bool isWindowed() const { return _windowed; }
    int x() const { return _x; }
    int y() const { return _y; }
    int width() const { return _width; }
    int height() const { return _height; }
    float zoom() const { return _zoom; }
    // The page as drawn: width() × height() pixels, RGBA, rows top first.
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    const std::string& currentURL() const { return _url; }

    // Starts the user's browser on an http or https URL, without a shell;
    // false for any other URL or when it cannot be started.
    static bool openInBrowser(const std::string& url);

private:
    bool _allowed(const std::string& url, WebNavigationType type);
    void _load(const std::string& url);
    void _show(std::unique_ptr<WebViewPage> page, const std::string& url);
    void _fail(const std::string& description);
    void _redraw();
    void _followLink(const std::string& href, const std::string& target);
    std::string _resolve(const std::string& href) const;
    void _showFragment();

    const bool _windowed;
    bool _initialised = false;
    bool _visible = false;
    int _x = 0, _y = 0, _width = 200, _height = 60;
    float _zoom = 1;
    bool _wholeLines = false;
    int _scrollY = 0, _contentHeight = 0;
    // The offset in the page's own pixels, the one a zoom changes nothing of: each zoom's
    // offset is made from it, so that a pulse of many zooms adds up no rounding.
    double _scrollAt = 0;
    std::string _url;
    std::unique_ptr<WebViewPage> _page;
    std::vector<std::uint8_t> _pixels;
    PageLoadedCallback _pageLoaded;
    NavigationCallback _navigation;
    LoadFailedCallback _loadFailed;
    ExternalOpener _opener;
    // The frame-load notification: reaches the host only while it exists.
    std::function<void()> _frameLoaded;
};

} // namespace extension
} // namespace gx
