#pragma once
// The credits: the local page "credits/credits.html" in a web view, with a
// spinner until it has loaded.
//
// Contract:
// - The page is requested once the enter animation has finished; with an
//   account id (not 0) the file URL carries the query "vrn_id=<id>".
// - A failed load of a file URL with a query or fragment turns queries on
//   file URLs off for the rest of the run and loads the plain page once
//   more; any other failure only hides the spinner.
// - Every request is logged ("CreditsScreen - loading <url>").
// - Links inside the page are followed inside the web view.
// - Back: a new main screen under a 0.25 s cross-fade.
#include "kvapp/GXWebView.h"
#include "kvoffline/OfflineSupport.h"

namespace kvapp {

class CreditsScreen : public OfflineScreenBase, public gx::extension::GXWebViewDelegate {
public:
    static gx::GXObjectPtr<CreditsScreen> create();
    ~CreditsScreen() override;

    void webViewDidFinishLoad(gx::extension::GXWebView* view) override;
    void webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error) override;

protected:
    CreditsScreen();
    void _performBack(const std::error_code& error) override;
    void _onEnterAnimationFinished() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;

private:
    void _loadCredits();
    void _showPage();
    gx::extension::GXWebView* _view() const;

    gx::GXNode* webView = nullptr;
    gx::GXNode* spinner = nullptr;
};

} // namespace kvapp
