#pragma once
// The rules browser: the local rules compendium in two web views, a table of
// contents (TOC) and the page being read, with five section buttons (rules,
// regions, races, powers, user guide) and the section's title picture. The
// rules screen embeds it, and the in-game rules panel derives from it.
//
// Contract:
// - Pages are "compendium/" + RulesLanguage + "/" + page + ".html" through
//   the file search paths; race and power pages are named by class key.
// - showPage with the section and page already shown does nothing; page
//   names are compared case-sensitively, once: a page reached by a link
//   updates the TOC and reloads the content one time, never in a loop.
// - A link never leaves the compendium folder: file links elsewhere, pages
//   that are not ".html" and other schemes are refused; an http or https
//   link clicked in a page is handed to the user's browser (xdg-open with
//   the URL as one argument) and the view stays where it is.
// - A link followed in the TOC opens in the content view; the TOC then
//   points at the new page's entry (anchor as fragment and query).
// - Web view reports are acted on at the next frame, outside the view's own
//   callbacks. Main thread only.
#include "kvapp/GXWebView.h"

#include "groundfloor/NodeController.h"

#include <VRN/URL.h>
#include <VRN/VRNObject.h>

#include <string>

namespace gx {
class GXSprite;
class GXSpriteFrame;
namespace extension {
class GXRadioButtonGroup;
}
} // namespace gx

namespace kvapp {

class RulesController : public gx::extension::NodeController, public gx::extension::GXWebViewDelegate {
public:
    enum Section { kNoSection = 0, kRules = 1, kRegions = 2, kRaces = 3, kPowers = 4, kUserGuide = 5 };

    // Loads the layout "EmbeddedRulesController".
    static gx::GXObjectPtr<RulesController> create();
    ~RulesController() override;

    void showSection(int section);
    void showPage(int section, const std::string& page);
    void showRacePage(const VRN::DynObjectClass& raceClass);
    void showPowerPage(const VRN::DynObjectClass& powerClass);

    bool webViewShouldStartLoad(gx::extension::GXWebView* view, const VRN::URL& url, int navigationType) override;
    void webViewDidFinishLoad(gx::extension::GXWebView* view) override;
    void webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error) override;

    int getCurrentSection() const { return _section; }
    const std::string& getCurrentPage() const { return _page; }
    gx::extension::GXWebView* getTOCWebView() const;
    gx::extension::GXWebView* getContentWebView() const;
    // The URLs last asked of each view (the TOC's with its anchor).
    const VRN::URL& getTOCURL() const { return _tocURL; }
    const VRN::URL& getContentURL() const { return _contentURL; }

    // "compendium/<RulesLanguage>/".
    static std::string compendiumFolder();
    // The TOC anchor of a page in a section; empty when the page has none.
    static std::string anchorOf(int section, const std::string& page);

protected:
    RulesController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

    gx::GXNode* _tocWebView = nullptr;
    gx::GXNode* _tocSpinner = nullptr;
    gx::GXNode* _contentWebView = nullptr;
    gx::GXNode* _contentSpinner = nullptr;
    gx::GXNode* _sectionButtonsGroup = nullptr;
    gx::GXNode* _sectionTitle = nullptr;

private:
    void _loadTitleFrames();
    void _onSectionButton(int tag);
    bool _isCompendiumPage(const VRN::URL& url) const;
    void _loadContent(const VRN::URL& url, bool own);
    void _contentFinished();
    void _later(std::function<void()> work);
    static VRN::URL _pageURL(const std::string& file);

    int _section = kNoSection;
    std::string _page;
    VRN::URL _tocURL;
    VRN::URL _contentURL;
    // True while the content view loads a page this controller asked for.
    bool _ownContentLoad = false;
    gx::GXSpriteFrame* _titleFrames[5] = {};
};

} // namespace kvapp
