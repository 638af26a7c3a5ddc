#pragma once
// The news of the main screen: for the newest unread item of the news feed,
// an indicator with its title and an animated bird; opening the indicator
// records the item as read and shows its page (the item's HTML in a web
// view) at the top centre of the screen until the player closes it.
//
// Contract:
// - attach(screen, indicatorHost, birdHost) shows the indicator and the
//   bird in their hosts; detach() drops the screen (before the controller
//   goes with its screen).
// - The indicator opens the news when its "Exit" timeline ends after a
//   click (a touch-down only plays "click1"); the indicator and the bird are
//   gone before the page opens. A layout without "Exit" opens nothing.
// - A link followed in the page opens in the system browser (https only,
//   through the one link opener) and the page stays; every other load is
//   the page's own HTML.
// - Main thread only.
#include "kvapp/GXWebView.h"
#include "kvoffline/OfflineSupport.h"

#include "groundfloor/NodeController.h"

#include <functional>
#include <string>

namespace gx {
class RssFeedItem;
}

namespace kvapp {

// Runs a timeline of a controller's layout; when it has none, false.
bool runControllerTimeline(gx::extension::NodeController& controller, const std::string& name,
                           std::function<void(const std::string&)> completed);

class NewsControllerIndicator : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<NewsControllerIndicator> create(const std::string& title);
    ~NewsControllerIndicator() override;
    void setClickCallback(std::function<void()> callback) { _onClick = std::move(callback); }
    const std::string& getTitle() const { return _title; }

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    explicit NewsControllerIndicator(std::string title) : _title(std::move(title)) {}
    void _onButtonClicked(gx::GXObject* sender, unsigned int event);

    std::string _title;
    gx::GXNode* board = nullptr;
    gx::GXNode* button = nullptr;
    gx::GXNode* label = nullptr;
    std::function<void()> _onClick;
};

class NewsBirdController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<NewsBirdController> create();
    ~NewsBirdController() override;

protected:
    void _didLoad() override;
};

class NewsControllerScreen : public gx::extension::NodeController, public gx::extension::GXWebViewDelegate {
public:
    static gx::GXObjectPtr<NewsControllerScreen> create(const std::string& page);
    ~NewsControllerScreen() override;
    void setCloseCallback(std::function<void()> callback) { _onClose = std::move(callback); }

    bool webViewShouldStartLoad(gx::extension::GXWebView* view, const VRN::URL& url, int navigationType) override;
    void webViewDidFinishLoad(gx::extension::GXWebView* view) override;
    void webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error) override;

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    explicit NewsControllerScreen(std::string page) : _page(std::move(page)) {}
    void _onBackgroundClicked(gx::GXObject* sender, unsigned int event);
    void _showPage();
    gx::extension::GXWebView* _view() const;

    std::string _page;
    gx::GXNode* board = nullptr;
    gx::GXNode* button = nullptr;
    gx::GXNode* webView = nullptr;
    gx::GXNode* spinner = nullptr;
    std::function<void()> _onClose;
};

class NewsController {
public:
    explicit NewsController(const gx::RssFeedItem* item) : _item(item) {}
    virtual ~NewsController();
    NewsController(const NewsController&) = delete;
    NewsController& operator=(const NewsController&) = delete;

    void attach(gx::GXNode* screen, gx::GXNode* indicatorHost, gx::GXNode* birdHost);
    void detach();
    NewsControllerScreen* getNewsPage() const { return _newsPage.get(); }
    NewsControllerIndicator* getIndicator() const { return _indicator.get(); }

private:
    void _openNews();
    void _closeNews();

    const gx::RssFeedItem* _item;
    gx::GXObjectPtr<gx::GXNode> _screen;
    gx::GXObjectPtr<gx::GXNode> _indicatorHost;
    gx::GXObjectPtr<gx::GXNode> _birdHost;
    gx::GXObjectPtr<NewsControllerIndicator> _indicator;
    gx::GXObjectPtr<NewsControllerScreen> _newsPage;
    gx::GXObjectPtr<NewsBirdController> _bird;
};

} // namespace kvapp
