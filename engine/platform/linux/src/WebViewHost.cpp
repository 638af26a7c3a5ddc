// The web view host: loading, navigation policy, new windows and the
// user's browser.
#include "gxplatform/WebViewHost.h"

#include "WebViewPage.h"

#include <VRN/Worker.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// Turns a URL or an HTML text into a WebViewPage, keeps it drawn in _pixels and answers scrolling
// and clicks on it. A load passes _allowed, then _load reads the file and _show replaces the page;
// a clicked link is resolved first and then takes the same path or goes to _opener. Size, zoom and
// _wholeLines together form the view that the page is measured and drawn with, so a change to one
// of them ends in _redraw. The load calls need init first, and report later failures through
// _fail, not through their return value.
extern char** environ;

namespace gx {
namespace extension {

namespace {

constexpr std::streamsize kMaxPageBytes = 16 * 1024 * 1024;

std::string lower(std::string s)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 0x7f can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a file URL, percent escapes decoded; empty when it is not one.
std::string filePath(const std::string& url)
{
    if (!startsWith(lower(url), "file://"))
        return {};
    std::string rest = url.substr(7);
    if (startsWith(lower(rest), "localhost/"))
        rest = rest.substr(9);
    // Cut before the escapes are decoded, so that a %23 in a file name stays part of the name and
    // is not taken for a fragment.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // An incomplete or non-hex escape is copied as it stands. For %2F the digits give 2 * 16 +
        // 15 = 47, a slash.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return startsWith(path, "/") && path.find('\0') == std::string::npos ? path : std::string();
}

WebViewPage::View pageView(int width, int height, float zoom, bool wholeLines)
{
    WebViewPage::View view;
    view.width = width;
    view.height = height;
    view.zoom = zoom;
    view.wholeLines = wholeLines;
    return view;
}

// Reaps browser start-ups so that none is left a zombie.
VRN::Worker& reaper()
{
    static VRN::Worker worker("OpenInBrowser");
    return worker;
}

} // namespace

WebViewHost::WebViewHost(bool windowed) : _windowed(windowed), _opener(&WebViewHost::openInBrowser) {}

WebViewHost::~WebViewHost() = default;

int WebViewHost::init()
{
    // Throws std::bad_weak_ptr for a host no shared pointer owns.
    std::weak_ptr<WebViewHost> self = shared_from_this();
    // Holds the host weakly: a shared pointer stored in the host's own member would keep it alive
    // for ever.
    _frameLoaded = [self] {
        auto host = self.lock();
        if (host && host->_pageLoaded)
            host->_pageLoaded();
    };
    _initialised = true;
    move(0, 0, 200, 60);
    return kOk;
}

int WebViewHost::loadURL(const std::string& url)
{
    if (!_initialised)
        return kNotInitialised;
    const std::string full = url.find("://") != std::string::npos ? url : "http://" + url;
    if (_allowed(full, WebNavigationType::Other))
        _load(full);
    return kOk;
}

int WebViewHost::loadHTMLString(const std::string& html)
{
    if (!_initialised)
        return kNotInitialised;
    auto page = WebViewPage::create(html);
    if (!page) {
        _fail("The HTML text could not be read.");
        return kOk;
    }
    // With an empty URL there is no base for relative links and no fragment to scroll to.
    _show(std::move(page), std::string());
    return kOk;
}

bool WebViewHost::_allowed(const std::string& url, WebNavigationType type)
{
    BOOST_LOG_TRIVIAL(info) << "WebViewHost::decidePolicyForNavigationAction";
    return _navigation ? _navigation(url, type) : true;
}

void WebViewHost::_load(const std::string& url)
{
    const std::string path = filePath(url);
    if (path.empty()) {
        _fail("Only the program's own pages can be shown here: " + url);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        _fail("The page " + path + " could not be opened: " + std::strerror(errno));
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    if (static_cast<std::streamsize>(html.size()) > kMaxPageBytes) {
        _fail("The page " + path + " is too large to be shown.");
        return;
    }
    auto page = WebViewPage::create(html);
    if (!page) {
        _fail("The page " + path + " could not be read.");
        return;
    }
    _show(std::move(page), url);
}

void WebViewHost::_show(std::unique_ptr<WebViewPage> page, const std::string& url)
{
    // Reached only with a page that could be read, so a failed load leaves the former page, URL
    // and scroll position in place.
    _page = std::move(page);
    _url = url;
    _scrollY = 0;
    _scrollAt = 0;
    _redraw();
    _showFragment();
    if (_frameLoaded)
        _frameLoaded();
}

void WebViewHost::_fail(const std::string& description)
{
    if (_loadFailed)
        _loadFailed(description);
    else
        BOOST_LOG_TRIVIAL(error) << "WebViewHost::didFailProvisionalLoad - " << description;
}

void WebViewHost::_redraw()
{
    if (!_page) {
        _contentHeight = 0;
        _scrollY = 0;
        _scrollAt = 0;
        // Without a page the view is opaque white, four bytes a pixel. The cast makes the product
        // a size_t before it can overflow an int.
        _pixels.assign(static_cast<size_t>(_width) * _height * 4, 255);
        return;
    }
    _contentHeight = _page->height(pageView(_width, _height, _zoom, _wholeLines));
    // Only _scrollY is clamped; _scrollAt keeps the wanted place for the next move.
    _scrollY = std::clamp(_scrollY, 0, maxScrollOffset());
    _page->draw(pageView(_width, _height, _zoom, _wholeLines), _scrollY, _pixels);
}

// The element a fragment names is brought into view, a third down from the top.
void WebViewHost::_showFragment()
{
    const auto hash = _url.find('#');
    int top = 0, bottom = 0;
    if (!_page || hash == std::string::npos ||
        !_page->anchor(pageView(_width, _height, _zoom, _wholeLines), _url.substr(hash + 1), top, bottom))
        return;
    if (top >= _scrollY && bottom <= _scrollY + _height)
        return;
    scrollTo(top - _height / 3);
}

int WebViewHost::scrollBy(int rows)
{
    // Returns the rows really moved: from 90 with a maximum of 100, scrolling by 30 returns 10.
    const int before = _scrollY;
    scrollTo(_scrollY + rows);
    return _scrollY - before;
}

void WebViewHost::scrollTo(int offset)
{
    offset = std::clamp(offset, 0, maxScrollOffset());
    // The position at zoom 1, from which move works out the new offset: 150 at zoom 1.5 is stored
    // as 100 and becomes 200 at zoom 2. It is set before the early return, so it is renewed even
    // when the offset stays.
    _scrollAt = offset / _zoom;
    if (offset == _scrollY)
        return;
    _scrollY = offset;
    _redraw();
}

bool WebViewHost::scrollThumb(int& top, int& length) const
{
    if (_contentHeight <= _height || _height <= 0)
        return false;
    // At least 24 pixels, or the whole height of a lower view. A height of 200 and a content of
    // 1000 give 40; at offset 400 of 800 the top is then 160 * 400 / 800 = 80.
    length = std::max(std::min(_height, 24), _height * _height / _contentHeight);
    top = maxScrollOffset() > 0 ? (_height - length) * _scrollY / maxScrollOffset() : 0;
    return true;
}

int WebViewHost::offsetForThumbTop(int top) const
{
    int thumbTop = 0, length = 0;
    if (!scrollThumb(thumbTop, length) || _height <= length)
        return 0;
    // The inverse of scrollThumb: a top of 80 gives 80 * 800 / 160 = 400. Integer division can
    // lose a few rows on the way there and back. The check above also keeps the divisor from being
    // zero.
    return std::clamp(top, 0, _height - length) * maxScrollOffset() / (_height - length);
}

void WebViewHost::show()
{
    BOOST_LOG_TRIVIAL(info) << "WebViewHost::show";
    _visible = true;
}

void WebViewHost::hide()
{
    BOOST_LOG_TRIVIAL(info) << "WebViewHost::hide";
    _visible = false;
}

void WebViewHost::move(int x, int y, int width, int height, float zoom)
{
    BOOST_LOG_TRIVIAL(info) << "WebViewHost::move(" << x << "," << y << ")";
    _x = x;
    _y = y;
    // Must be taken before the size and zoom change. A page at offset 0 does not count as at its
    // end, or a short page that grows would jump to its bottom.
    const bool atEnd = _page && _scrollY > 0 && _scrollY >= maxScrollOffset();
    _width = std::max(0, width);
    _height = std::max(0, height);
    // Zero, negative and non-finite zooms become 1, since scrollTo divides by the zoom.
    _zoom = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0f;
    // The page grows with the zoom (a view that pulses, a window resized): the
    // same part of it stays in view, and a page shown to its end stays there.
    _scrollY = static_cast<int>(std::lround(_scrollAt * _zoom));
    _redraw();
    if (atEnd && _scrollY != maxScrollOffset())
        scrollTo(maxScrollOffset());
}

void WebViewHost::setWholeLines(bool wholeLines)
{
    if (wholeLines == _wholeLines)
        return;
    _wholeLines = wholeLines;
    _redraw();
}

void WebViewHost::click(int x, int y)
{
    if (!_page)
        return;
    std::string href, target;
    // The page expects y from its own top, hence the added offset; there is no sideways scrolling
    // to add to x.
    if (_page->click(pageView(_width, _height, _zoom, _wholeLines), x, y + _scrollY, href, target))
        _followLink(href, target);
}

void WebViewHost::_followLink(const std::string& href, const std::string& target)
{
    const std::string url = _resolve(href);
    if (url.empty())
        return;
    if (lower(target) == "_blank") {
        BOOST_LOG_TRIVIAL(info) << "WebViewHost::decidePolicyForNewWindowAction";
        if (_opener)
            _opener(url);
        return;
    }
    if (_allowed(url, WebNavigationType::LinkClicked))
        _load(url);
}

std::string WebViewHost::_resolve(const std::string& href) const
{
    // An empty result makes _followLink ignore the click.
    if (href.empty() || href[0] == '#')
        return {};
    const auto colon = href.find(':');
    // A colon counts as a scheme's only before the first slash: mailto:x has one, a/b:c does not.
    // Without a slash find gives npos, which is greater than any index.
    if (colon != std::string::npos && href.find('/') > colon)
        return href; // has a scheme
    if (!startsWith(lower(_url), "file://"))
        return href;
    if (href[0] == '/')
        return "file://" + href;
    return _url.substr(0, _url.rfind('/') + 1) + href;
}

bool WebViewHost::openInBrowser(const std::string& url)
{
    const std::string scheme = lower(url.substr(0, url.find(':')));
    if ((scheme != "http" && scheme != "https") || !startsWith(lower(url), (scheme + "://").c_str()) ||
        url.size() > 8192)
        return false;
    // Refuses spaces and control characters; bytes from 0x80 up pass.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return false;
    // The URL is one argument of xdg-open: no shell sees it.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        BOOST_LOG_TRIVIAL(error) << "WebViewHost::openInBrowser - xdg-open could not be started";
        return false;
    }
    auto& worker = reaper();
    // Polls every 100 ms instead of blocking, so that pauseFor can end the wait. The loop also
    // stops when waitpid returns the pid or an error.
    worker.post([pid, &worker] {
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (!worker.pauseFor(std::chrono::milliseconds(100)))
                return;
        }
    });
    // True means that xdg-open was started; its exit status is not looked at.
    return true;
}

} // namespace extension
} // namespace gx
