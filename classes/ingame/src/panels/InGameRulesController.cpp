/*
 * Shows the rules pages as a panel over a running game and holds the game's queue meanwhile. The
 * public show methods wrap their page request in a lambda for _present, which takes the pause and
 * passes the request to the fade-in as its callback. _close runs the way back: fade out, release
 * the pause, call the caller's callback. The held pause is also the mark that the panel is open,
 * so _present and _close both test it.
 */
#include "kvingame/panels/InGameRulesController.h"

#include "gxext/layout/GXBInterfaces.h"

namespace kvapp {

gx::GXObjectPtr<InGameRulesController> InGameRulesController::create(const InGamePanelHost& host)
{
    auto panel = gx::GXObjectPtr<InGameRulesController>::adopt(new InGameRulesController(host));
    panel->load("InGameRulesController");
    return panel;
}

gx::GXObjectPtr<InGameRulesController> InGameRulesController::create(kvdm::Game* game, GameScreen* screen)
{
    return create(panelHostOf(game, screen));
}

void InGameRulesController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    RulesController::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("_close", gxcontrol_selector(InGameRulesController::_close));
    bindings.getMemberVariableAssigner()->addMember("closePanelButton", &_closePanelButton);
}

InGameRulesController::~InGameRulesController()
{
    if (_closePanelButton)
        _closePanelButton->release();
}

void InGameRulesController::_didLoad()
{
    RulesController::_didLoad();
    nameRoot("inGameRulesPanel");
    localizeButtonTitle(_closePanelButton, "InGamePanel_Close");
}

void InGameRulesController::showPage(CloseCallback onClose, int section)
{
    _present(std::move(onClose), [this, section] { showSection(section); });
}

void InGameRulesController::showRacePage(const VRN::DynObjectClass& raceClass, CloseCallback onClose)
{
    // Only the address goes into the lambda, so the class object has to live until the request has
    // run.
    const VRN::DynObjectClass* cls = &raceClass;
    _present(std::move(onClose), [this, cls] { RulesController::showRacePage(*cls); });
}

void InGameRulesController::showPowerPage(const VRN::DynObjectClass& powerClass, CloseCallback onClose)
{
    const VRN::DynObjectClass* cls = &powerClass;
    _present(std::move(onClose), [this, cls] { RulesController::showPowerPage(*cls); });
}

void InGameRulesController::_present(CloseCallback onClose, std::function<void()> request)
{
    // A call while the panel is open, or without a root or overlay, is dropped and its callback is
    // never called.
    if (_pause.isHeld() || !getRootNode() || !_host.overlay)
        return;
    _pause.hold(_host.queue);
    _onClose = std::move(onClose);
    gx::GXObjectPtr<InGameRulesController> self(this);
    fadeInPanel(getRootNode(), _host.overlay, [self, request] {
        // A close during the fade-in has already hidden the web views; a late request would load a
        // page and show them again.
        if (!self->_closing)
            request();
    });
    _keys.open(getRootNode(), [this] { _close(); });
}

void InGameRulesController::_close(gx::GXObject*, unsigned int)
{
    if (_closing || !_pause.isHeld())
        return;
    _closing = true;
    _keys.closed();
    for (gx::GXNode* view : {_tocWebView, _contentWebView})
        if (view)
            view->setVisible(false);
    gx::GXObjectPtr<InGameRulesController> self(this);
    fadeOutPanel(getRootNode(), [self] {
        self->_pause.release();
        // The member is emptied before the call, so the callback runs once.
        auto onClose = std::move(self->_onClose);
        self->_onClose = nullptr;
        if (onClose)
            onClose(self.get());
    });
}

} // namespace kvapp
