// The combo details panel of the pickers.
#include "kvingame/panels/ComboDetailsController.h"

#include "kvingame/panels/InGameRulesController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/RacePowerCombo.h"

#include "gxext/layout/GXBInterfaces.h"
#include "gxext/controls/GXControl.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXStringPool.h"

#include <VRN/StringUtils.h>
#include <VRN/URL.h>

namespace kvapp {

using gx::extension::GXWebView;

namespace {

// The node fields come from the layout and may be null, so the null check here saves one at each
// call.
void setShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

// The platform flags the short pages ask of their web views.
constexpr int kShortPageFlags = 3;

} // namespace

// The game passed in replaces the screen's own, and a null screen yields a host that carries just
// the game.
gx::GXObjectPtr<ComboDetailsController> ComboDetailsController::create(kvdm::Game* game, GameScreen* screen)
{
    return create(panelHostOf(game, screen));
}

gx::GXObjectPtr<ComboDetailsController> ComboDetailsController::create(const InGamePanelHost& host)
{
    // adopt takes over the reference that new produced, so the returned pointer is the sole owner
    // when it goes out.
    auto panel = gx::GXObjectPtr<ComboDetailsController>::adopt(new ComboDetailsController(host));
    panel->load("ComboDetailsController");
    return panel;
}

// Targets and delegates are unhooked before the nodes are released, because a release may free the
// node and the unhooking still has to reach it.
ComboDetailsController::~ComboDetailsController()
{
    _rulesController = nullptr;
    // The buttons may outlive the panel in a scene that still draws them.
    using gx::extension::GXControl;
    if (auto* race = dynamic_cast<GXControl*>(_raceSide().moreInfoButton))
        race->removeTarget(this, gxcontrol_selector(ComboDetailsController::_raceMoreInfo),
                           gx::extension::GXControlEvent::TouchUpInside);
    if (auto* power = dynamic_cast<GXControl*>(_powerSide().moreInfoButton))
        power->removeTarget(this, gxcontrol_selector(ComboDetailsController::_powerMoreInfo),
                            gx::extension::GXControlEvent::TouchUpInside);
    for (Side* side : {&_left, &_right}) {
        // The delegate is cleared only while it is still this panel, so one that somebody else has
        // set since stays in place.
        if (auto* view = dynamic_cast<GXWebView*>(side->webView); view && view->delegate == this)
            view->delegate = nullptr;
        for (gx::GXNode* node : {side->spriteContainer, side->webView, side->spinner, side->moreInfoButton})
            if (node)
                node->release();
    }
}

// Both sides bind the same four nodes under a prefix, so the layout must use names such as
// leftWebView and rightSpinner. The fields own a reference to each node, which the destructor
// gives back.
void ComboDetailsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    for (auto [prefix, side] : {std::pair<const char*, Side*>{"left", &_left}, {"right", &_right}}) {
        const std::string p(prefix);
        m->addMember(p + "SpriteContainer", &side->spriteContainer);
        m->addMember(p + "WebView", &side->webView);
        m->addMember(p + "Spinner", &side->spinner);
        m->addMember(p + "MoreInfoButton", &side->moreInfoButton);
    }
}

// Spinner and page start hidden, and the delegate is set here, before a combo can start a load, so
// that no finish or failure report is missed.
void ComboDetailsController::_didLoad()
{
    NodeController::_didLoad();
    for (Side* side : {&_left, &_right}) {
        setShown(side->spinner, false);
        setShown(side->webView, false);
        if (auto* view = dynamic_cast<GXWebView*>(side->webView)) {
            view->delegate = this;
            view->setPlatformFlags(kShortPageFlags);
        }
        localizeButtonTitle(side->moreInfoButton, "ComboDetails_MoreInfo");
    }
    using gx::extension::GXControl;
    // The handlers are bound by meaning, not by position: the button on whichever side shows the
    // race opens the race rules.
    if (auto* race = dynamic_cast<GXControl*>(_raceSide().moreInfoButton))
        race->addTarget(this, gxcontrol_selector(ComboDetailsController::_raceMoreInfo),
                        gx::extension::GXControlEvent::TouchUpInside);
    if (auto* power = dynamic_cast<GXControl*>(_powerSide().moreInfoButton))
        power->addTarget(this, gxcontrol_selector(ComboDetailsController::_powerMoreInfo),
                         gx::extension::GXControlEvent::TouchUpInside);
}

// The layout knows just left and right. With isPowerThenRace(false) true the power comes first, so
// the race is on the right; otherwise it is on the left.
ComboDetailsController::Side& ComboDetailsController::_raceSide()
{
    return RacePowerComboLayer::isPowerThenRace(false) ? _right : _left;
}

// Must stay the mirror image of _raceSide, or both components would land on one side.
ComboDetailsController::Side& ComboDetailsController::_powerSide()
{
    return RacePowerComboLayer::isPowerThenRace(false) ? _left : _right;
}

ComboDetailsController::Side* ComboDetailsController::_sideOf(GXWebView* view)
{
    // Without this check a null view would match a side whose layout has no web view, since that
    // field is null too.
    if (!view)
        return nullptr;
    if (view == _left.webView)
        return &_left;
    return view == _right.webView ? &_right : nullptr;
}

// The wish is stored as well as applied, so that a page which finishes later can be shown or kept
// hidden by webViewDidFinishLoad.
void ComboDetailsController::setWebViewsVisible(bool visible)
{
    _webViewsVisible = visible;
    // A page still loading or one that failed stays hidden.
    for (Side* side : {&_left, &_right})
        setShown(side->webView, visible && side->loaded);
}

// Combos are compared by address, not by content: passing the same object again does not reload.
// Null is valid and empties both sides.
void ComboDetailsController::setCombo(const kvdm::RacePowerCombo* combo)
{
    if (combo == _combo)
        return;
    _combo = combo;
    _reloadBothSides();
}

void ComboDetailsController::_reloadBothSides()
{
    _load(_raceSide(), _combo ? _combo->race() : nullptr);
    _load(_powerSide(), _combo ? _combo->power() : nullptr);
}

// With the language "en", which is also the default, the result is compendium/en-short/, then the
// key made from the component's class name, then .html.
std::string ComboDetailsController::shortPagePath(const kvdm::ComboComponent& component)
{
    const std::string language = gx::GXStringPool::sharedInstance()->stdStringForKey("RulesLanguage", "en");
    return "compendium/" + language + "-short/" + VRN::StringUtils::classNameToKey(component.getDynClass().name()) +
           ".html";
}

void ComboDetailsController::_load(Side& side, const kvdm::ComboComponent* component)
{
    // Reset first, so that setWebViewsVisible cannot bring back the previous component's page
    // while the new one loads.
    side.loaded = false;
    if (side.spriteContainer) {
        side.spriteContainer->removeAllChildrenWithCleanup(true);
        _addPicture(side, component);
    }
    setShown(side.webView, false);
    setShown(side.spinner, false);
    auto* view = dynamic_cast<GXWebView*>(side.webView);
    // The old picture and page are already gone here, so a null component leaves the side empty.
    // Without a web view the side still shows its picture.
    if (!component || !view)
        return;
    VRN::URL url;
    url.initWithFilePath(gx::GXFileUtils::sharedFileUtils()->fullPathForFilename(shortPagePath(*component).c_str()));
    // webViewDidFailLoad looks for a query on the failed URL to decide whether another try without
    // one is worthwhile.
    url.addQueryItem("combo=1", true);
    // The spinner goes on before loadURL, so a report that arrives during the call can still turn
    // it off.
    setShown(side.spinner, true);
    view->loadURL(url);
}

// The caller must have checked spriteContainer, which is used here without a test.
void ComboDetailsController::_addPicture(Side& side, const kvdm::ComboComponent* component)
{
    if (!component)
        return;
    gx::GXObjectPtr<gx::GXSprite> picture = RacePowerComboLayer::createComponentSprite(*component, false);
    if (!picture)
        return;
    // The smaller ratio wins so that the whole picture fits. An area of 200 by 100 and a picture
    // of 400 by 400 give 0.5 and 0.25, so the scale is 0.25; a picture of 50 by 50 gives 4 and 2
    // and is held at 1. An empty picture skips the division.
    const gx::GXSize area = side.spriteContainer->getContentSize();
    const gx::GXSize size = picture->getContentSize();
    // Pictures are drawn larger than the panel; they are fitted, never enlarged.
    if (size.width > 0 && size.height > 0)
        picture->setScale(std::min(1.0f, std::min(area.width / size.width, area.height / size.height)));
    // With the anchor point in its middle, the picture is centred in the area whatever its scale.
    picture->ignoreAnchorPointForPosition(false);
    picture->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    picture->setPosition(gx::GXPoint(area.width / 2, area.height / 2));
    side.spriteContainer->addChild(picture.get());
}

void ComboDetailsController::webViewDidFinishLoad(GXWebView* view)
{
    Side* side = _sideOf(view);
    if (!side)
        return;
    // Set even while the pages are hidden, so that a later setWebViewsVisible(true) shows this
    // one.
    side->loaded = true;
    setShown(side->spinner, false);
    if (_webViewsVisible)
        setShown(view, true);
}

// A file page that failed with a query leads to a reload of both sides; any other failure ends
// with the side's page and spinner hidden.
void ComboDetailsController::webViewDidFailLoad(GXWebView* view, const std::string& error)
{
    Side* side = _sideOf(view);
    if (!side)
        return;
    gx::GXLog("ComboDetailsController - a short page failed to load: %s", error.c_str());
    const VRN::URL url = view->getURL();
    if (url.isFileURL() && !url.getQueryItems().empty()) {
        // Some platforms refuse file pages with a query: both sides again without one.
        VRN::URL::setAllowQueryOnFileURLs(false);
        // The reload covers both sides, so when left and right fail in the same frame the second
        // report must not queue another one.
        if (!_reloadPending) {
            _reloadPending = true;
            // Not inside the view's own report: at the next frame.
            gx::GXObjectPtr<ComboDetailsController> self(this);
            gx::GXDirector::sharedDirector()->getScheduler()->performFunctionInGXThread([self] {
                // Cleared before the reload, so that a failure reported while it runs can queue a
                // new one. The captured self keeps the panel alive until then.
                self->_reloadPending = false;
                self->_reloadBothSides();
            });
        }
        // The spinner is left on, since another attempt is on its way.
        return;
    }
    side->loaded = false;
    setShown(side->spinner, false);
    setShown(view, false);
}

void ComboDetailsController::_raceMoreInfo(gx::GXObject*, unsigned int) { _openRules(true); }

void ComboDetailsController::_powerMoreInfo(gx::GXObject*, unsigned int) { _openRules(false); }

void ComboDetailsController::_openRules(bool race)
{
    if (!_combo)
        return;
    // The casts bring both branches to the common base type, which the conditional operator needs.
    const kvdm::ComboComponent* component = race ? static_cast<const kvdm::ComboComponent*>(_combo->race())
                                                 : static_cast<const kvdm::ComboComponent*>(_combo->power());
    if (!component)
        return;
    _rulesController = InGameRulesController::create(_host);
    // The callback holds the sentinel and not the panel, as the panel owns the rules controller
    // and a strong reference back could keep both alive.
    auto sentinel = sharedSentinel();
    auto onClose = [sentinel](InGameRulesController* closed) {
        auto* details = static_cast<ComboDetailsController*>(sentinel->object);
        // A second tap may have replaced the rules panel already, so the late close of the older
        // one must not drop the newer.
        if (details && details->_rulesController.get() == closed)
            details->_rulesController = nullptr;
    };
    if (race)
        _rulesController->showRacePage(component->getDynClass(), onClose);
    else
        _rulesController->showPowerPage(component->getDynClass(), onClose);
}

} // namespace kvapp
