/*
 * Fades a settings panel in over the running scene and holds the host's queue until it has faded
 * out again. Showing takes the hold and stores the callback; the close button starts the fade,
 * whose end releases the hold and then runs the callback.
 */
#include "kvingame/InGameSettingsController.h"

#include "gxext/GXBInterfaces.h"

#include "gx/GXDirector.h"
#include "gx/GXScene.h"

namespace kvapp {

gx::GXObjectPtr<InGameSettingsController> InGameSettingsController::create(const InGamePanelHost& host)
{
    auto panel = gx::GXObjectPtr<InGameSettingsController>::adopt(new InGameSettingsController(host));
    panel->load("InGameSettingsController");
    return panel;
}

void InGameSettingsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("_close", gxcontrol_selector(InGameSettingsController::_close));
    bindings.getMemberVariableAssigner()->addMember("closePanelButton", &_closePanelButton);
}

InGameSettingsController::~InGameSettingsController()
{
    if (_closePanelButton)
        _closePanelButton->release();
}

void InGameSettingsController::_didLoad()
{
    NodeController::_didLoad();
    localizeButtonTitle(_closePanelButton, "InGamePanel_Close");
}

void InGameSettingsController::show(CloseCallback onClose)
{
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    // A held pause means the panel is already up, so a second call changes nothing and the first
    // callback stays.
    if (_pause.isHeld() || !getRootNode() || !scene)
        return;
    _pause.hold(_host.queue);
    _onClose = std::move(onClose);
    fadeInPanel(getRootNode(), scene, nullptr);
}

void InGameSettingsController::_close(gx::GXObject*, unsigned int)
{
    // Ignores further presses while the fade runs.
    if (_closing || !_pause.isHeld())
        return;
    _closing = true;
    // This reference keeps the panel alive until the fade's callback has run.
    gx::GXObjectPtr<InGameSettingsController> self(this);
    fadeOutPanel(getRootNode(), [self] {
        self->_pause.release();
        // Taken out of the member first, so the callback can't run twice.
        auto onClose = std::move(self->_onClose);
        self->_onClose = nullptr;
        if (onClose)
            onClose(self.get());
    });
}

} // namespace kvapp
