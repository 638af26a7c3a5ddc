/*
 * Runs the news flow on a screen. An indicator and a bird hang on two host nodes; clicking the
 * indicator plays its Exit timeline, and when that ends both are removed and the item's HTML page
 * is put on the screen node. Clicking behind the page plays its Exit in the same way and then
 * takes the page off. NewsController owns the three parts and drives them through the callbacks it
 * gives them. Whatever follows an animation runs from its completion handler, which first asks a
 * sentinel whether its controller still exists.
 */
#include "kvoffline/NewsController.h"

#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXControl.h"
#include "gxmanagers/RssFeedManager.h"

#include <VRN/URL.h>

namespace kvapp {

namespace {

constexpr const char* kEnter = "Enter";
constexpr const char* kExit = "Exit";

// The parent node holds its own reference to the root, so dropping the controller alone would
// leave the root on the screen.
void removeRoot(gx::extension::NodeController& controller)
{
    if (gx::GXNode* root = controller.getRootNode())
        root->removeFromParentAndCleanup(true);
}

} // namespace

// A false result means that nothing was started: the root, the named sequence or its animation
// manager is absent, and completed is dropped without being called.
bool runControllerTimeline(gx::extension::NodeController& controller, const std::string& name,
                           std::function<void(const std::string&)> completed)
{
    gx::GXNode* root = controller.getRootNode();
    if (!root || !gx::extension::GXBAnimationManager::findSequence(root, name.c_str()))
        return false;
    auto* manager = dynamic_cast<gx::extension::GXBAnimationManager*>(root->getUserObject());
    if (!manager)
        return false;
    // The handler is armed before the run, so that a timeline which ends at once still finds it.
    // Without a completed function the handler stays as it was.
    if (completed)
        controller.getAnimationHandler().initWithAnimationManager(manager, std::move(completed));
    manager->runAnimationsForSequenceNamed(name.c_str());
    return true;
}

// ---------------------------------------------------------------- indicator

gx::GXObjectPtr<NewsControllerIndicator> NewsControllerIndicator::create(const std::string& title)
{
    auto indicator = gx::GXObjectPtr<NewsControllerIndicator>::adopt(new NewsControllerIndicator(title));
    indicator->load("NewsControllerIndicator", false);
    return indicator;
}

NewsControllerIndicator::~NewsControllerIndicator()
{
    // The animation manager hangs on the root node, which can outlive this object while somebody
    // holds it. Its delegate would then point at a dead handler, so it is cleared, but not when
    // another delegate has taken its place.
    if (auto* manager =
            _rootNode ? dynamic_cast<gx::extension::GXBAnimationManager*>(_rootNode->getUserObject()) : nullptr)
        if (manager->getDelegate() == &getAnimationHandler())
            manager->setDelegate(nullptr);
    removeRoot(*this);
    for (gx::GXNode* node : {board, button, label})
        if (node)
            node->release();
}

// The strings must match the names used in the layout; the compiler cannot check them when either
// side is renamed.
void NewsControllerIndicator::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getSelectorResolver()->addSelector("_onButtonClicked",
                                                gxcontrol_selector(NewsControllerIndicator::_onButtonClicked));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("board", &board);
    members->addMember("button", &button);
    members->addMember("label", &label);
}

void NewsControllerIndicator::_didLoad()
{
    if (auto* text = dynamic_cast<gx::GXLabelProtocol*>(label))
        text->setString(_title.c_str());
    runControllerTimeline(*this, kEnter, nullptr);
}

// One selector serves both press and click: TouchDown makes the sound, and whatever other event is
// bound to it counts as the click.
void NewsControllerIndicator::_onButtonClicked(gx::GXObject*, unsigned int event)
{
    if (event == static_cast<unsigned int>(gx::extension::GXControlEvent::TouchDown)) {
        playUISound("click1");
        return;
    }
    // The lambda holds the sentinel instead of this, because the controller may be gone before the
    // timeline ends.
    auto alive = sharedSentinel();
    runControllerTimeline(*this, kExit, [alive](const std::string& name) {
        auto* self = static_cast<NewsControllerIndicator*>(alive->object);
        // The handler is told which timeline ended, so the end of an Enter still playing at the
        // click is not taken for the exit.
        if (!self || name != kExit || !self->_onClick)
            return;
        // The callback leads to NewsController::_openNews(), which drops its reference to this
        // indicator. Without keep and the copied function, the object and the function being run
        // could be destroyed in the middle of the call.
        gx::GXObjectPtr<NewsControllerIndicator> keep(self);
        std::function<void()> callback = self->_onClick;
        callback();
    });
}

// ---------------------------------------------------------------- bird

gx::GXObjectPtr<NewsBirdController> NewsBirdController::create()
{
    auto bird = gx::GXObjectPtr<NewsBirdController>::adopt(new NewsBirdController());
    bird->load("NewsBird", false);
    return bird;
}

NewsBirdController::~NewsBirdController() { removeRoot(*this); }

void NewsBirdController::_didLoad() { runControllerTimeline(*this, kEnter, nullptr); }

// ---------------------------------------------------------------- page

gx::GXObjectPtr<NewsControllerScreen> NewsControllerScreen::create(const std::string& page)
{
    auto screen = gx::GXObjectPtr<NewsControllerScreen>::adopt(new NewsControllerScreen(page));
    screen->load("NewsControllerScreen", false);
    return screen;
}

// Unlike the indicator and the bird, the page does not detach its root here. NewsController calls
// removeRoot() before it lets go of a page.
NewsControllerScreen::~NewsControllerScreen()
{
    _onClose = nullptr;
    // The view may live on in the node tree, so it has to forget its delegate first, while webView
    // still holds a reference to it.
    if (gx::extension::GXWebView* view = _view())
        view->delegate = nullptr;
    for (gx::GXNode* node : {board, button, webView, spinner})
        if (node)
            node->release();
}

gx::extension::GXWebView* NewsControllerScreen::_view() const
{
    return dynamic_cast<gx::extension::GXWebView*>(webView);
}

void NewsControllerScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getSelectorResolver()->addSelector("_onBackgroundClicked",
                                                gxcontrol_selector(NewsControllerScreen::_onBackgroundClicked));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("board", &board);
    members->addMember("button", &button);
    members->addMember("webView", &webView);
    members->addMember("spinner", &spinner);
}

void NewsControllerScreen::_didLoad()
{
    // The delegate is set before the load starts, so that the end of the load is reported here.
    // Until then the view is hidden and the spinner stands in for it.
    if (gx::extension::GXWebView* view = _view()) {
        view->setVisible(false);
        view->delegate = this;
    }
    if (spinner)
        spinner->setVisible(true);
    if (gx::extension::GXWebView* view = _view())
        view->loadHTMLString(_page);
    runControllerTimeline(*this, kEnter, nullptr);
}

void NewsControllerScreen::_showPage()
{
    if (spinner)
        spinner->setVisible(false);
    if (webView)
        webView->setVisible(true);
}

// The result tells the view whether to load the address itself. Type 0 navigation in our own view
// is refused even when openSecureLink() turns the address down, so the news page stays where it
// is.
bool NewsControllerScreen::webViewShouldStartLoad(gx::extension::GXWebView* view, const VRN::URL& url,
                                                  int navigationType)
{
    if (view != _view() || navigationType != 0)
        return true;
    // Our one opener: https addresses with a host, as an argument vector.
    openSecureLink(url.toString());
    return false;
}

// A failed load ends the wait just like a finished one; otherwise the spinner would stay for good.
void NewsControllerScreen::webViewDidFinishLoad(gx::extension::GXWebView*) { _showPage(); }
void NewsControllerScreen::webViewDidFailLoad(gx::extension::GXWebView*, const std::string&) { _showPage(); }

void NewsControllerScreen::_onBackgroundClicked(gx::GXObject*, unsigned int event)
{
    if (event == static_cast<unsigned int>(gx::extension::GXControlEvent::TouchDown)) {
        playUISound("click1");
        return;
    }
    auto alive = sharedSentinel();
    runControllerTimeline(*this, kExit, [alive](const std::string& name) {
        auto* self = static_cast<NewsControllerScreen*>(alive->object);
        if (!self || name != kExit || !self->_onClose)
            return;
        // _closeNews() drops the controller's reference to this page, so the page and its callback
        // are kept until the call returns.
        gx::GXObjectPtr<NewsControllerScreen> keep(self);
        std::function<void()> callback = self->_onClose;
        callback();
    });
}

// ---------------------------------------------------------------- controller

NewsController::~NewsController()
{
    _bird = nullptr;
    if (_newsPage)
        removeRoot(*_newsPage);
    _newsPage = nullptr;
    _indicator = nullptr;
}

// The nodes are remembered even when there is no item, but nothing is built then.
void NewsController::attach(gx::GXNode* screen, gx::GXNode* indicatorHost, gx::GXNode* birdHost)
{
    _screen = gx::GXObjectPtr<gx::GXNode>(screen);
    _indicatorHost = gx::GXObjectPtr<gx::GXNode>(indicatorHost);
    _birdHost = gx::GXObjectPtr<gx::GXNode>(birdHost);
    if (!_item)
        return;
    _indicator = NewsControllerIndicator::create(_item->title);
    _indicator->setClickCallback([this] { _openNews(); });
    if (_indicatorHost && _indicator->getRootNode())
        _indicatorHost->addChild(_indicator->getRootNode());
    _bird = NewsBirdController::create();
    if (_birdHost && _bird->getRootNode())
        _birdHost->addChild(_bird->getRootNode());
}

// Without a screen _openNews() stops before placing its page. The two hosts and what hangs on them
// are left as they are.
void NewsController::detach() { _screen = nullptr; }

void NewsController::_openNews()
{
    // Empties the host completely, including children that attach() did not put there.
    if (_indicatorHost)
        _indicatorHost->removeAllChildrenWithCleanup(true);
    _indicator = nullptr;
    if (_birdHost)
        _birdHost->removeAllChildrenWithCleanup(true);
    _bird = nullptr;
    if (!_item)
        return;
    // The item counts as read once it is opened, whether or not its page then loads.
    _item->rememberAsRead();
    if (_newsPage)
        removeRoot(*_newsPage);
    _newsPage = NewsControllerScreen::create(_item->makeHTML());
    _newsPage->setCloseCallback([this] { _closeNews(); });
    gx::GXNode* page = _newsPage->getRootNode();
    if (!_screen || !page)
        return;
    _screen->addChild(page);
    const gx::GXSize screen = _screen->getContentSize();
    const gx::GXSize size = page->getContentSize();
    // Centres the page across and puts its top at the top of the screen, for a page anchored at
    // its lower left corner: 300 by 400 on a screen of 320 by 480 goes to (10, 80).
    page->setPosition(gx::GXPoint((screen.width - size.width) * 0.5f, screen.height - size.height));
}

void NewsController::_closeNews()
{
    if (_newsPage)
        removeRoot(*_newsPage);
    _newsPage = nullptr;
}

} // namespace kvapp
