#pragma once
// The game screen's drop-down menu: it slides down from the screen's menu
// button, and its entries close it, leave the game (the screen's back), and
// open the rules panel (game rules section), the settings panel and, in an
// online game, the game-information panel.
//
// Contract:
// - create(presence manager) loads "InGameOnlineMenuController" and keeps
//   the presence manager (retained, for the information panel) when there is
//   one, else "InGameMenuController". show places the menu so
//   that its close button lies exactly over the anchor, then slides it in
//   0.25 s (ease in-out, rate 2) down to the top edge of the anchor's parent
//   (and sideways as far as keeps the whole menu inside that parent, for a
//   button near its left or right edge).
// - "close" stops a slide under way and slides back to that place; then the
//   menu is removed and onClose is called once. The menu keeps itself alive
//   until then.
// - Each entry opens at most one panel of its kind at a time; the panel's
//   close releases it, so the next press makes a new one.
// - As a game screen's menu, showFrom shows it over that screen's panel host.
// - Its root is named "inGameMenu" for the automation.
#include "kvingame/panels/InGameInfoController.h"
#include "kvingame/core/InGameMenu.h"
#include "kvingame/panels/InGamePanelHost.h"
#include "kvingame/panels/InGameRulesController.h"
#include "kvingame/panels/InGameSettingsController.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/PanelFocus.h"

#include <functional>

namespace kvapp {

class InGameMenuController : public gx::extension::NodeController, public InGameMenu {
public:
    using CloseCallback = std::function<void(InGameMenuController*)>;

    static gx::GXObjectPtr<InGameMenuController> create(gx::GXObject* presenceManager = nullptr);
    ~InGameMenuController() override;

    void show(const InGamePanelHost& host, gx::GXNode* anchor, CloseCallback onClose);
    bool isShown() const override { return _isShown; }
    void showFrom(GameScreen& screen, gx::GXNode* anchor) override;
    const gx::GXPoint& getShownPosition() const { return _shownPosition; }
    gx::GXNode* getCloseButton() const { return _closeButton; }

    void close(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void quit(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void showCompendium(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void showSettings(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void showGameInfo(gx::GXObject* sender = nullptr, unsigned int event = 0);

    InGameRulesController* getRulesPanel() const { return _rulesPanel.get(); }
    InGameSettingsController* getSettingsPanel() const { return _settingsPanel.get(); }
    InGameInfoController* getInfoPanel() const { return _infoPanel.get(); }
    gx::GXObject* getPresenceManager() const { return _presenceManager.get(); }

protected:
    InGameMenuController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    // Runs after the menu is placed and before it slides; nothing here.
    virtual void _onShow() {}

private:
    gx::GXNode* _closeButton = nullptr;
    gx::GXNode* _rulesButton = nullptr;
    gx::GXNode* _settingsButton = nullptr;
    gx::GXNode* _quitButton = nullptr;
    gx::GXNode* _gameInfoButton = nullptr;
    gx::GXObjectPtr<gx::GXObject> _presenceManager;
    InGamePanelHost _host;
    CloseCallback _onClose;
    gx::GXPoint _shownPosition;
    bool _isShown = false;
    gx::extension::PanelFocus _keys; // Escape closes it; the keyboard focus stays inside while shown
    gx::GXObjectPtr<InGameRulesController> _rulesPanel;
    gx::GXObjectPtr<InGameSettingsController> _settingsPanel;
    gx::GXObjectPtr<InGameInfoController> _infoPanel;
};

} // namespace kvapp
