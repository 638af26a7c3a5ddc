/*
 * Shows the rules compendium in two web views, a table of contents (TOC) and a content page, with
 * buttons for five sections. Requests from the buttons and from callers go through showPage, which
 * stores section and page and then loads both views. The views report back through the delegate
 * methods, which decide what may load, swap spinner for page, and retry once without anchors after
 * a failure. A link the user follows loads its content first and then goes through showPage, so
 * that the TOC catches up. Work that must not run inside a web view callback is put off with
 * _later.
 */
#include "kvingame/panels/RulesController.h"

#include "kvingame/panels/InGamePanelHost.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "gxext/controls/GXControl.h"
#include "gxplatform/WebViewHost.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"

#include <VRN/StringUtils.h>

#include <filesystem>

namespace kvapp {

using gx::extension::GXWebView;

namespace {

struct SectionInfo {
    const char* titleFrame;
    const char* tocPage;
    const char* firstPage; // a class name for the races and the powers
    const char* anchorWord;
    const char* buttonTitleKey;
};

// Row n - 1 belongs to section n: section 3 reads the row with toc_races.html. First pages carry
// no .html, since showPage adds it.
const SectionInfo kSections[5] = {
    {"Rules-gameRules.png", "toc_rules.html", "kvdm_GoalRule", "Rule", "Rules_SectionRules"},
    {"Rules-regions.png", "kvdm_Regions1.html", "kvdm_Regions2", "", "Rules_SectionRegions"},
    {"Rules-races.png", "toc_races.html", "kvdm::AmazonRace", "Race", "Rules_SectionRaces"},
    {"Rules-power.png", "toc_powers.html", "kvdm::AlchemistPower", "Power", "Rules_SectionPowers"},
    {"Rules-userGuide.png", "toc_guide.html", "kvdm_StartGuide", "Guide", "Rules_SectionGuide"},
};

bool validSection(int section) { return section >= 1 && section <= 5; }

// The rules language may switch anchors off for the rest of the run, once.
bool gAnchorsOff = false;

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           VRN::StringUtils::compareIgnoreCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix)
{
    // The size test comes first, as the subtraction would wrap round for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() &&
           VRN::StringUtils::compareIgnoreCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// Gives the file name without its folder and ending: a/kvdm_AmazonRace.html becomes
// kvdm_AmazonRace. The ending is matched in lower case only.
std::string pageNameOf(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    const std::string html = ".html";
    if (name.size() >= html.size() && name.compare(name.size() - html.size(), html.size(), html) == 0)
        name.resize(name.size() - html.size());
    return name;
}

void setRulesShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

} // namespace

gx::GXObjectPtr<RulesController> RulesController::create()
{
    auto controller = gx::GXObjectPtr<RulesController>::adopt(new RulesController());
    controller->load("EmbeddedRulesController");
    return controller;
}

RulesController::~RulesController()
{
    // The views may still be held elsewhere, so their pointers back to this controller go first.
    // The getters read the members, which are released further down.
    for (GXWebView* view : {getTOCWebView(), getContentWebView()})
        if (view && view->delegate == this)
            view->delegate = nullptr;
    for (gx::GXSpriteFrame* frame : _titleFrames)
        if (frame)
            frame->release();
    for (gx::GXNode** member :
         {&_tocWebView, &_tocSpinner, &_contentWebView, &_contentSpinner, &_sectionButtonsGroup, &_sectionTitle})
        if (*member)
            (*member)->release();
}

GXWebView* RulesController::getTOCWebView() const { return dynamic_cast<GXWebView*>(_tocWebView); }

GXWebView* RulesController::getContentWebView() const { return dynamic_cast<GXWebView*>(_contentWebView); }

void RulesController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("TOCWebView", &_tocWebView);
    members->addMember("TOCSpinner", &_tocSpinner);
    members->addMember("contentWebView", &_contentWebView);
    members->addMember("ContentSpinner", &_contentSpinner);
    members->addMember("sectionButtonsGroup", &_sectionButtonsGroup);
    members->addMember("sectionTitle", &_sectionTitle);
}

void RulesController::_didLoad()
{
    NodeController::_didLoad();
    for (GXWebView* view : {getTOCWebView(), getContentWebView()}) {
        if (!view)
            continue;
        view->setPlatformFlags(1);
        view->setVisible(false);
        view->delegate = this;
    }
    setRulesShown(_tocSpinner, false);
    setRulesShown(_contentSpinner, false);
    _loadTitleFrames();
    if (auto* group = dynamic_cast<gx::extension::GXRadioButtonGroup*>(_sectionButtonsGroup)) {
        for (int section = kRules; section <= kUserGuide; ++section)
            localizeButtonTitle(group->getButtonByTag(section), kSections[section - 1].buttonTitleKey);
        // The handler holds the sentinel instead of this, and does nothing once the sentinel's
        // object is null.
        auto sentinel = sharedSentinel();
        group->setButtonClickedHandler(
            [sentinel](gx::extension::GXRadioButtonGroup*, gx::extension::GXControl* button, bool changed) {
                // Without the changed test, a press on the current button would jump back to the
                // section's first page.
                if (changed && button && sentinel->object)
                    static_cast<RulesController*>(sentinel->object)->_onSectionButton(button->getTag());
            });
    }
}

void RulesController::_loadTitleFrames()
{
    for (int i = 0; i < 5; ++i) {
        // A missing picture leaves null in its place; showPage then keeps the title it has.
        _titleFrames[i] = gx::GXSpriteFrame::spriteFrameWithName(kSections[i].titleFrame);
        if (_titleFrames[i])
            _titleFrames[i]->retain();
        else
            gx::GXLog("RulesController - no title picture %s", kSections[i].titleFrame);
    }
}

void RulesController::_onSectionButton(int tag) { showSection(tag); }

std::string RulesController::compendiumFolder()
{
    return "compendium/" + gx::GXStringPool::sharedInstance()->stdStringForKey("RulesLanguage", "en") + "/";
}

// Cuts the middle out of a page name: kvdm_AmazonRace in section 3 has 15 characters, less 5 for
// kvdm_ and 4 for Race, which leaves Amazon. A name with nothing between the two, like kvdm_Race,
// gives no anchor, and neither does the regions section, whose word is empty.
std::string RulesController::anchorOf(int section, const std::string& page)
{
    if (!validSection(section))
        return {};
    const std::string word = kSections[section - 1].anchorWord;
    const std::string prefix = "kvdm_";
    if (word.empty() || page.size() <= prefix.size() + word.size() || !startsWithNoCase(page, prefix) ||
        !endsWithNoCase(page, word))
        return {};
    return page.substr(prefix.size(), page.size() - prefix.size() - word.size());
}

VRN::URL RulesController::_pageURL(const std::string& file)
{
    const std::string relative = compendiumFolder() + file;
    VRN::URL url;
    url.initWithFilePath(gx::GXFileUtils::sharedFileUtils()->fullPathForFilename(relative.c_str()));
    return url;
}

void RulesController::showSection(int section)
{
    if (!validSection(section))
        return;
    const std::string first = kSections[section - 1].firstPage;
    if (section == kRaces || section == kPowers) {
        // The first race and power are found by their registered class.
        const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(first);
        // An unregistered class falls back to the name in the table.
        showPage(section, VRN::StringUtils::classNameToKey(cls ? cls->name() : first));
        return;
    }
    showPage(section, first);
}

void RulesController::showRacePage(const VRN::DynObjectClass& raceClass)
{
    showPage(kRaces, VRN::StringUtils::classNameToKey(raceClass.name()));
}

void RulesController::showPowerPage(const VRN::DynObjectClass& powerClass)
{
    showPage(kPowers, VRN::StringUtils::classNameToKey(powerClass.name()));
}

void RulesController::showPage(int section, const std::string& page)
{
    // The name becomes part of a file path, so one with a slash or two leading dots is dropped, as
    // is an empty one.
    if (!validSection(section) || page.empty() || page.find('/') != std::string::npos || page.find("..") == 0)
        return;
    // A followed link to the page that is already current stops here too, so nothing is loaded
    // again.
    if (section == _section && page == _page)
        return;
    const int oldSection = _section;
    _section = section;
    _page = page;
    const SectionInfo& info = kSections[section - 1];
    if (auto* group = dynamic_cast<gx::extension::GXRadioButtonGroup*>(_sectionButtonsGroup))
        group->selectButtonByTag(section);
    if (auto* title = dynamic_cast<gx::GXSprite*>(_sectionTitle); title && _titleFrames[section - 1])
        title->setDisplayFrame(_titleFrames[section - 1]);

    VRN::URL toc = _pageURL(info.tocPage);
    const std::string anchor = gAnchorsOff ? std::string() : anchorOf(section, page);
    // The anchor goes into the address both as fragment and as query item; webViewDidFailLoad
    // looks for either before it retries.
    if (!anchor.empty()) {
        toc.setFragment(anchor);
        toc.addQueryItem(anchor, true);
    }
    _tocURL = toc;
    // Within one section the old TOC stays visible while it reloads at another anchor.
    if (section != oldSection) {
        setRulesShown(_tocWebView, false);
        setRulesShown(_tocSpinner, true);
    }
    if (auto* view = getTOCWebView())
        view->loadURL(toc);
    _loadContent(_pageURL(page + ".html"), true);
}

// own is true for loads that showPage starts, where the TOC is already right, and false for a link
// clicked in the TOC. webViewDidFinishLoad reads it to decide whether the TOC still has to follow.
void RulesController::_loadContent(const VRN::URL& url, bool own)
{
    _contentURL = url;
    _ownContentLoad = own;
    setRulesShown(_contentWebView, false);
    setRulesShown(_contentSpinner, true);
    if (auto* view = getContentWebView())
        view->loadURL(url);
}

bool RulesController::_isCompendiumPage(const VRN::URL& url) const
{
    if (!url.isFileURL())
        return false;
    namespace fs = std::filesystem;
    const std::string path = url.toLocalPath();
    // The folder is taken from the path of a known page. A page must lie directly in it:
    // compendium/en/sub/x.html has the parent compendium/en/sub and is refused. Steps with .. are
    // resolved before the comparison.
    const std::string toc = _pageURL(kSections[0].tocPage).toLocalPath();
    if (path.empty() || toc.empty())
        return false;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(toc).parent_path(), error);
    const fs::path page = fs::weakly_canonical(fs::path(path), error);
    return !error && page.parent_path() == folder && page.extension() == ".html";
}

bool RulesController::webViewShouldStartLoad(GXWebView* view, const VRN::URL& url, int navigationType)
{
    const bool clicked = navigationType == GXWebView::LinkClicked;
    // Web addresses are refused in the panel: a click opens the browser instead, and other
    // navigation to them is just dropped.
    if (url.getScheme() == VRN::URL::SCHEME_HTTP || url.getScheme() == VRN::URL::SCHEME_HTTPS) {
        if (clicked && !gx::extension::WebViewHost::openInBrowser(url.toString()))
            gx::GXLog("RulesController - the browser could not be started for %s", url.toString().c_str());
        return false;
    }
    if (!_isCompendiumPage(url)) {
        gx::GXLog("RulesController - refused a page outside the compendium: %s", url.toString().c_str());
        return false;
    }
    if (view == getTOCWebView() && clicked) {
        // The TOC's own callbacks are still running: load at the next frame.
        _later([this, url] { _loadContent(url, false); });
        return false;
    }
    // A link clicked in the content page gets here and loads in place.
    return true;
}

void RulesController::webViewDidFinishLoad(GXWebView* view)
{
    if (view == getTOCWebView()) {
        setRulesShown(_tocSpinner, false);
        setRulesShown(_tocWebView, true);
        return;
    }
    if (view != getContentWebView())
        return;
    setRulesShown(_contentSpinner, false);
    setRulesShown(_contentWebView, true);
    // showPage started this load, so section, page and TOC already agree.
    if (_ownContentLoad) {
        _ownContentLoad = false;
        return;
    }
    // A followed link: the TOC follows once.
    _later([this] { _contentFinished(); });
}

void RulesController::_contentFinished()
{
    if (auto* view = getContentWebView()) {
        // Without this kind of implementation the address is empty and the TOC stays as it is.
        auto* impl = dynamic_cast<gx::extension::WebViewWebkit*>(view->getImpl());
        const std::string shown = impl ? impl->host()->currentURL() : std::string();
        // Without ? or # find_first_of gives npos, and substr then returns the whole address.
        const std::string path = VRN::fileURLToPath(shown.substr(0, shown.find_first_of("?#")));
        if (!path.empty())
            showPage(_section, pageNameOf(path));
    }
}

void RulesController::webViewDidFailLoad(GXWebView* view, const std::string& error)
{
    gx::GXLog("RulesController - a page failed to load: %s", error.c_str());
    const VRN::URL& asked = view == getTOCWebView() ? _tocURL : _contentURL;
    if (!gAnchorsOff && asked.isFileURL() && (!asked.getQueryItems().empty() || !asked.getFragment().empty())) {
        // Some platforms refuse anchored file pages: retry once without any.
        gAnchorsOff = true;
        // A second failure finds gAnchorsOff set and goes on to the lines below, so the retry
        // cannot repeat.
        VRN::URL::setAllowQueryOnFileURLs(false);
        const int section = _section;
        // With the old section kept, showPage would take the retry for the page already shown and
        // return.
        _section = kNoSection;
        _later([this, section] { showPage(section, _page); });
        return;
    }
    if (view == getContentWebView()) {
        _ownContentLoad = false;
        setRulesShown(_contentSpinner, false);
    } else {
        setRulesShown(_tocSpinner, false);
    }
    setRulesShown(view, true);
}

void RulesController::_later(std::function<void()> work)
{
    // self keeps the controller alive until the work has run, which lets callers capture a bare
    // this.
    gx::GXObjectPtr<RulesController> self(this);
    gx::GXDirector::sharedDirector()->getScheduler()->performFunctionInGXThread([self, work] { work(); });
}

} // namespace kvapp
