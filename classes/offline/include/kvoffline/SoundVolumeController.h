#pragma once
// The two volume sliders (music, sound effects), embedded in the layout of
// whatever screen or panel shows them (the settings screen, the in-game
// settings panel).
//
// Contract:
// - create() loads nothing: the owner calls prepareEmbeddedLoading in its
//   binding step (members "musicSlider", "soundSlider") and
//   completeEmbeddedLoadingWithNode(nullptr) once its nodes exist.
// - The sliders start at the stored volumes and store every change at once
//   ("musicVolume", "soundEffectsVolume"), which also sets the sound
//   manager's "Music" / "Default" volume. Releasing the sound slider stops
//   the "Default" sounds and plays "TokenConversion" once.
// - A missing slider is skipped.
#include "groundfloor/NodeController.h"

namespace gx {
namespace extension {
class GXControlSlider;
}
} // namespace gx

namespace kvapp {

class SoundVolumeController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<SoundVolumeController> create();
    ~SoundVolumeController() override;
    // Registered under "kvapp::SoundVolumeController": the in-game settings
    // panel, in an earlier library, makes it by that name.
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;

    gx::extension::GXControlSlider* getMusicSlider() const;
    gx::extension::GXControlSlider* getSoundSlider() const;

protected:
    SoundVolumeController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _onMusicChanged(gx::GXObject* sender, unsigned int event);
    void _onSoundChanged(gx::GXObject* sender, unsigned int event);
    void _onSoundReleased(gx::GXObject* sender, unsigned int event);

    gx::GXNode* musicSlider = nullptr;
    gx::GXNode* soundSlider = nullptr;
};

} // namespace kvapp
