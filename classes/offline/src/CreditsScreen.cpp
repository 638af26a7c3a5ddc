/*
 * Shows the credits page from a local HTML file in a web view, with a spinner until the load ends.
 * Loading starts once the enter animation is over, and the screen, as the view's delegate, swaps
 * spinner for page on success and on final failure. Going back presents a new main screen.
 */
#include "kvoffline/CreditsScreen.h"

#include "kvoffline/MainScreen.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

namespace kvapp {

CreditsScreen::CreditsScreen() : OfflineScreenBase("CreditsScreen") {}

CreditsScreen::~CreditsScreen()
{
    // The delegate is a plain pointer, and the view can outlive this screen if others hold it.
    if (gx::extension::GXWebView* view = _view())
        view->delegate = nullptr;
    for (gx::GXNode* node : {spinner, webView})
        if (node)
            node->release();
}

gx::GXObjectPtr<CreditsScreen> CreditsScreen::create()
{
    auto screen = gx::GXObjectPtr<CreditsScreen>::adopt(new CreditsScreen());
    screen->load("CreditsScreen", false);
    return screen;
}

gx::extension::GXWebView* CreditsScreen::_view() const { return dynamic_cast<gx::extension::GXWebView*>(webView); }

void CreditsScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("webView", &webView);
    members->addMember("spinner", &spinner);
}

void CreditsScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    if (gx::extension::GXWebView* view = _view()) {
        view->setVisible(false);
        view->delegate = this;
    }
    if (spinner)
        spinner->setVisible(true);
}

// Deliberately not the base: the credits screen posts no "EnterAnimationFinished".
void CreditsScreen::_onEnterAnimationFinished() { _loadCredits(); }

void CreditsScreen::_loadCredits()
{
    gx::extension::GXWebView* view = _view();
    if (!view)
        return;
    VRN::URL url;
    url.initWithFilePath(gx::GXFileUtils::sharedFileUtils()->fullPathForFilename("credits/credits.html"));
    // Without the application's settings (a screen shown on its own) there is no account.
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    // Zero stands for no account here, and the page is then loaded without a query.
    const int id = settings ? settings->getVrnId() : 0;
    if (id != 0)
        url.addQueryParameter("vrn_id", std::to_string(id), true);
    gx::log(gx::LogSeverity::info, "", "CreditsScreen - loading " + url.toString());
    view->loadURL(url, 0);
}

void CreditsScreen::_showPage()
{
    if (spinner)
        spinner->setVisible(false);
    if (webView)
        webView->setVisible(true);
}

void CreditsScreen::webViewDidFinishLoad(gx::extension::GXWebView*) { _showPage(); }

void CreditsScreen::webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error)
{
    const VRN::URL url = view ? view->getURL() : VRN::URL();
    gx::log(gx::LogSeverity::info, "", "CreditsScreen - could not load " + url.toString() + ": " + error);
    // A file URL with a query or fragment gets another try with queries on file URLs switched off.
    // The switch is static, so it also holds for file URLs built later. A failure without query
    // and fragment goes on to _showPage, which ends the retries.
    if (url.isFileURL() && (!url.getQuery().empty() || !url.getFragment().empty())) {
        VRN::URL::setAllowQueryOnFileURLs(false);
        _loadCredits();
        return;
    }
    _showPage();
}

void CreditsScreen::_performBack(const std::error_code&)
{
    // This local pointer keeps the new screen alive until presentScene has returned.
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::CrossFade);
}

} // namespace kvapp
