/*
 * Ties two sliders supplied by a layout to the application's stored music and sound effects
 * volumes. Once the bindings have filled the slider members, _didLoad copies the stored volumes
 * into the sliders and registers the handlers, which from then on write each change back to the
 * same shared settings. Either slider may be absent; its half of the work is then skipped.
 */
#include "kvoffline/SoundVolumeController.h"

#include "kvapp/ApplicationBase.h"

#include "gxext/controls/GXControlSlider.h"
#include "sound/SoundManager.h"

namespace kvapp {

using gx::extension::GXControlEvent;
using gx::extension::GXControlSlider;

VRN_IMPLEMENT_DYNCLASS(SoundVolumeController, "kvapp::SoundVolumeController")

gx::GXObjectPtr<SoundVolumeController> SoundVolumeController::create()
{
    return gx::GXObjectPtr<SoundVolumeController>::adopt(new SoundVolumeController());
}

SoundVolumeController::~SoundVolumeController()
{
    // Both members hold a reference that is given up here; a member that was never assigned is
    // null and skipped.
    for (gx::GXNode* node : {musicSlider, soundSlider})
        if (node)
            node->release();
}

// The member is a plain node, so the cast gives null for an unassigned member and for a node of
// another type alike; callers test for it.
GXControlSlider* SoundVolumeController::getMusicSlider() const { return dynamic_cast<GXControlSlider*>(musicSlider); }

GXControlSlider* SoundVolumeController::getSoundSlider() const { return dynamic_cast<GXControlSlider*>(soundSlider); }

void SoundVolumeController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("musicSlider", &musicSlider);
    members->addMember("soundSlider", &soundSlider);
}

void SoundVolumeController::_didLoad()
{
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    if (GXControlSlider* music = getMusicSlider()) {
        // The value is set before the handler is registered, so this first assignment does not
        // come back through _onMusicChanged.
        music->setValue(settings->getMusicVolume());
        music->addTarget(this, gxcontrol_selector(SoundVolumeController::_onMusicChanged),
                         GXControlEvent::ValueChanged);
    }
    if (GXControlSlider* sound = getSoundSlider()) {
        sound->setValue(settings->getSoundEffectsVolume());
        sound->addTarget(this, gxcontrol_selector(SoundVolumeController::_onSoundChanged),
                         GXControlEvent::ValueChanged);
        // The sample sound hangs on the release, not on ValueChanged, so a drag does not start it
        // at every step.
        sound->setReleaseInvocation(gx::extension::GXInvocation::create(
            this, gxcontrol_selector(SoundVolumeController::_onSoundReleased), GXControlEvent::TouchUpInside));
    }
}

void SoundVolumeController::_onMusicChanged(gx::GXObject*, unsigned int)
{
    if (GXControlSlider* music = getMusicSlider())
        VRN::ApplicationBaseSettings::sharedSettings()->setMusicVolume(music->getValue());
}

void SoundVolumeController::_onSoundChanged(gx::GXObject*, unsigned int)
{
    if (GXControlSlider* sound = getSoundSlider())
        VRN::ApplicationBaseSettings::sharedSettings()->setSoundEffectsVolume(sound->getValue());
}

void SoundVolumeController::_onSoundReleased(gx::GXObject*, unsigned int)
{
    VRN::SoundManager* sounds = VRN::SoundManager::getInstance();
    // Stopping the category first keeps samples from quick repeated releases from piling up.
    sounds->stopSoundsOfCategory("Default", false);
    sounds->play("TokenConversion", "Default", false, false);
}

} // namespace kvapp
