/*
 * Shows the settings as a fading panel in the running scene and holds the game's queue while it is
 * open. During binding it creates a volume controller by class name and embeds it in the same
 * layout: _fillBindings prepares it and _didLoad completes it, in that order. show and _close are
 * a pair that use the held pause as the mark of an open panel.
 */
#include "kvingame/panels/InGameSettingsController.h"

#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXLog.h"

#include "gx/GXDirector.h"
#include "gx/GXScene.h"

namespace kvapp {

const char* const InGameSettingsController::kSoundVolumeClassName = "kvapp::SoundVolumeController";

gx::GXObjectPtr<InGameSettingsController> InGameSettingsController::create(const InGamePanelHost& host)
{
    auto panel = gx::GXObjectPtr<InGameSettingsController>::adopt(new InGameSettingsController(host));
    panel->load("InGameSettingsController");
    return panel;
}

gx::GXObjectPtr<InGameSettingsController> InGameSettingsController::create(kvdm::Game* game, GameScreen* screen)
{
    return create(panelHostOf(game, screen));
}

void InGameSettingsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("_close", gxcontrol_selector(InGameSettingsController::_close));
    bindings.getMemberVariableAssigner()->addMember("closePanelButton", &_closePanelButton);
    // The volume sliders' controller belongs to the offline screens, a later
    // library: it is found by its registered class name.
    const VRN::DynObjectClass* volumeClass = VRN::DynObjectClass::findByName(kSoundVolumeClassName);
    VRN::DynObject* made = volumeClass ? volumeClass->createInstance() : nullptr;
    auto* volume = dynamic_cast<gx::extension::NodeController*>(made);
    // Null here means either that the class is not registered or that its instance has another
    // type. Deleting a null pointer does nothing, and the panel still loads without its sliders.
    if (!volume) {
        delete made;
        gx::GXLog("InGameSettingsController - no %s: the volume sliders do nothing", kSoundVolumeClassName);
        return;
    }
    _soundVolume = gx::GXObjectPtr<gx::extension::NodeController>::adopt(volume);
    _soundVolume->prepareEmbeddedLoading(bindings);
}

InGameSettingsController::~InGameSettingsController()
{
    if (_closePanelButton)
        _closePanelButton->release();
}

void InGameSettingsController::_didLoad()
{
    NodeController::_didLoad();
    nameRoot("inGameSettingsPanel");
    // Null when _fillBindings found no usable volume controller.
    if (_soundVolume)
        _soundVolume->completeEmbeddedLoadingWithNode(nullptr);
    localizeButtonTitle(_closePanelButton, "InGamePanel_Close");
}

void InGameSettingsController::show(CloseCallback onClose)
{
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    // A second show while the pause is held returns here, before the new callback could replace
    // the stored one.
    if (_pause.isHeld() || !getRootNode() || !scene)
        return;
    _pause.hold(_host.queue);
    _onClose = std::move(onClose);
    fadeInPanel(getRootNode(), scene, nullptr);
    _keys.open(getRootNode(), [this] { _close(); });
}

void InGameSettingsController::_close(gx::GXObject*, unsigned int)
{
    if (_closing || !_pause.isHeld())
        return;
    // Set before the fade-out starts, so a second key press or click does not start another one.
    _closing = true;
    _keys.closed();
    gx::GXObjectPtr<InGameSettingsController> self(this);
    fadeOutPanel(getRootNode(), [self] {
        self->_pause.release();
        auto onClose = std::move(self->_onClose);
        self->_onClose = nullptr;
        if (onClose)
            onClose(self.get());
    });
}

} // namespace kvapp
