#pragma once
// The combo details panel embedded in the combo pickers: the race's and the
// power's pictures side by side (power first when the language names the
// power first), each side with its short rules page in a web view, a
// spinner while the page loads and a more-info button that opens the full
// in-game rules on that race or power.
//
// Contract:
// - create(game, screen) loads "ComboDetailsController" (VRN::Exception
//   when it cannot). setCombo shows a combo; the same combo again changes
//   nothing (no page is reloaded).
// - A side's page is "compendium/" + RulesLanguage + "-short/" + class key
//   + ".html" with the query "combo=1". It shows once it has loaded and
//   setWebViewsVisible(true) holds; until then the side's spinner turns.
// - A page that fails to load while file URLs carry queries switches those
//   queries off for the run and both sides load again, once; any other
//   failure leaves the side with its picture only (spinner and page hidden).
// - The more-info buttons follow their pages: each opens the in-game rules
//   panel on its component, replacing a rules panel opened before; the
//   panel's close releases it.
// - The combo is not owned and must outlive its showing. Main thread only.
#include "kvingame/panels/InGamePanelHost.h"
#include "kvingame/panels/InGameRulesController.h"

#include "kvapp/GXWebView.h"

#include "groundfloor/NodeController.h"

#include <string>

namespace kvdm {
class ComboComponent;
class Game;
class RacePowerCombo;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class ComboDetailsController : public gx::extension::NodeController, public gx::extension::GXWebViewDelegate {
public:
    static gx::GXObjectPtr<ComboDetailsController> create(kvdm::Game* game, GameScreen* screen);
    // Over any host (the rules panels open over its overlay).
    static gx::GXObjectPtr<ComboDetailsController> create(const InGamePanelHost& host);
    ~ComboDetailsController() override;

    void setCombo(const kvdm::RacePowerCombo* combo);
    const kvdm::RacePowerCombo* getCombo() const { return _combo; }
    void setWebViewsVisible(bool visible);
    bool areWebViewsVisible() const { return _webViewsVisible; }

    void webViewDidFinishLoad(gx::extension::GXWebView* view) override;
    void webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error) override;

    // The rules panel a more-info button opened; null when none is open.
    InGameRulesController* getRulesController() const { return _rulesController.get(); }
    // The resource path of a component's short rules page.
    static std::string shortPagePath(const kvdm::ComboComponent& component);

protected:
    struct Side {
        gx::GXNode* spriteContainer = nullptr;
        gx::GXNode* webView = nullptr;
        gx::GXNode* spinner = nullptr;
        gx::GXNode* moreInfoButton = nullptr;
        bool loaded = false; // its page has finished loading
    };
    explicit ComboDetailsController(const InGamePanelHost& host) : _host(host) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _load(Side& side, const kvdm::ComboComponent* component);
    void _addPicture(Side& side, const kvdm::ComboComponent* component);
    Side& _raceSide();
    Side& _powerSide();
    Side* _sideOf(gx::extension::GXWebView* view);
    void _reloadBothSides();
    void _raceMoreInfo(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _powerMoreInfo(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _openRules(bool race);

    InGamePanelHost _host;
    const kvdm::RacePowerCombo* _combo = nullptr;
    bool _webViewsVisible = true;
    bool _reloadPending = false;
    Side _left;
    Side _right;
    gx::GXObjectPtr<InGameRulesController> _rulesController;
};

} // namespace kvapp
