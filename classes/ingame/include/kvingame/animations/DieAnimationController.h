#pragma once
// The die of an attack or of a race or power: the layout "DieAnimation"
// centred on a parent node, thrown ("startTimeline"), landing on its face
// ("endTimeline_0" to "endTimeline_3"), then fading out, with its sounds.
//
// Contract:
// - create refuses a die value outside 0 to 3 with VRN::Exception "Invalid
//   Die Value %d to be processed by die animation" and loads nothing.
// - The throw plays "dropDie"; 0.7 s later the result sound: "gnarkgnarkgnark"
//   for a Pygmy race roll above 0; for the reinforcement die (no component)
//   "yeah" when the attack succeeded, "ohhhh" when it failed, nothing while
//   the result is unknown.
// - After the landing timeline "contents" fades out in 0.25 s; the completion
//   then runs once with the controller and the root leaves its parent.
// - stop removes the die at once; the completion never runs. Nothing runs
//   once the controller is gone.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include <functional>

namespace VRN {
class DynObjectClass;
class SoundManager;
} // namespace VRN

namespace kvapp {

// What a die roll shows; read when needed, since the result of the attack a
// reinforcement die served may be known only after the throw.
class DieRoll {
public:
    virtual ~DieRoll() = default;
    virtual int getDieValue() const = 0;
    // 0 not yet known, 1 the attack succeeded, 2 it failed.
    virtual int getAttackResult() const = 0;
    // The class of the race or power that rolled; null for the reinforcement die.
    virtual const VRN::DynObjectClass* getComponent() const = 0;
};

class DieAnimationController : public gx::extension::NodeController {
public:
    using Completion = std::function<void(DieAnimationController*)>;
    static constexpr float kResultSoundDelay = 0.7f;
    static constexpr float kFadeOutDuration = 0.25f;

    // The roll must outlive the controller's display. The sounds play through
    // the shared sound manager unless another is given (tests).
    static gx::GXObjectPtr<DieAnimationController> create(gx::GXNode* parent, const DieRoll& roll,
                                                          Completion completion, VRN::SoundManager* sounds = nullptr);
    void stop();

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    DieAnimationController(const DieRoll& roll, Completion completion, VRN::SoundManager* sounds);
    void _play(const std::string& sound);
    void _show(gx::GXNode* parent);
    void _playResultSound();
    void _onTimelineCompleted(const std::string& name);
    void _finish();

    const DieRoll& _roll;
    Completion _completion;
    gx::GXNode* _contents = nullptr;
    VRN::SoundManager* _sounds;
};

} // namespace kvapp
