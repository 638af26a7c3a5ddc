#pragma once
// The rules browser in a panel over a running game, opened by the in-game
// menu (a section) and by the combo details (a race's or a power's page).
//
// Contract:
// - create loads the layout "InGameRulesController"; the show operations
//   pause the host's animation queue, add the panel to the host's overlay
//   node and fade it in over 0.2 s; only then is the page asked for.
// - "_close" hides both web views at once, fades out over 0.2 s, removes the
//   panel, resumes the queue and calls onClose once. The panel keeps itself
//   alive until then. A panel destroyed while open (its screen went away)
//   still resumes the queue, once.
// - Its root is named "inGameRulesPanel" for the automation.
#include "kvingame/panels/InGamePanelHost.h"
#include "kvingame/panels/RulesController.h"

#include "groundfloor/PanelFocus.h"

#include <functional>

namespace kvapp {

class InGameRulesController : public RulesController {
public:
    using CloseCallback = std::function<void(InGameRulesController*)>;

    static gx::GXObjectPtr<InGameRulesController> create(const InGamePanelHost& host);
    // Over a game screen (the game is the screen's).
    static gx::GXObjectPtr<InGameRulesController> create(kvdm::Game* game, GameScreen* screen);

    using RulesController::showPage;
    void showPage(CloseCallback onClose, int section);
    void showRacePage(const VRN::DynObjectClass& raceClass, CloseCallback onClose);
    void showPowerPage(const VRN::DynObjectClass& powerClass, CloseCallback onClose);

    ~InGameRulesController() override;
    void _close(gx::GXObject* sender = nullptr, unsigned int event = 0);
    bool isPresented() const { return _pause.isHeld(); }

protected:
    explicit InGameRulesController(const InGamePanelHost& host) : _host(host) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _present(CloseCallback onClose, std::function<void()> request);

    InGamePanelHost _host;
    CloseCallback _onClose;
    QueuePause _pause;
    gx::extension::PanelFocus _keys; // Escape closes it; the keyboard focus stays inside while shown
    gx::GXNode* _closePanelButton = nullptr;
    bool _closing = false;
};

} // namespace kvapp
