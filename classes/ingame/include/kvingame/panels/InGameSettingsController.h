#pragma once
// The settings panel over a running game: the music and sound-effect volume
// sliders, shown over the running scene while the game's animations wait.
//
// Contract:
// - create loads the layout "InGameSettingsController". show pauses the
//   host's animation queue, adds the panel to the director's running scene
//   and fades it in over 0.2 s.
// - "_close" fades out over 0.2 s, removes the panel, resumes the queue and
//   calls onClose once; the panel keeps itself alive until then. A panel
//   destroyed while open still resumes the queue, once.
// - The sliders "musicSlider" and "soundSlider" are run by the controller
//   registered under kSoundVolumeClassName (the offline screens' volume
//   controller, registered at start-up); without one they do nothing.
// - Its root is named "inGameSettingsPanel" for the automation.
#include "kvingame/panels/InGamePanelHost.h"

#include "groundfloor/NodeController.h"

#include "groundfloor/PanelFocus.h"

#include <functional>

namespace kvapp {

class InGameSettingsController : public gx::extension::NodeController {
public:
    using CloseCallback = std::function<void(InGameSettingsController*)>;

    static gx::GXObjectPtr<InGameSettingsController> create(const InGamePanelHost& host);
    // Over a game screen (the game is the screen's).
    static gx::GXObjectPtr<InGameSettingsController> create(kvdm::Game* game, GameScreen* screen);

    void show(CloseCallback onClose);
    ~InGameSettingsController() override;
    void _close(gx::GXObject* sender = nullptr, unsigned int event = 0);
    bool isPresented() const { return _pause.isHeld(); }
    gx::extension::NodeController* getSoundVolume() const { return _soundVolume.get(); }

    static const char* const kSoundVolumeClassName;

protected:
    explicit InGameSettingsController(const InGamePanelHost& host) : _host(host) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    InGamePanelHost _host;
    CloseCallback _onClose;
    QueuePause _pause;
    gx::extension::PanelFocus _keys; // Escape closes it; the keyboard focus stays inside while shown
    gx::GXNode* _closePanelButton = nullptr;
    gx::GXObjectPtr<gx::extension::NodeController> _soundVolume;
    bool _closing = false;
};

} // namespace kvapp
