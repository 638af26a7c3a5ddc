/*
 * Shows one die roll as a layout laid over a parent node: a throw timeline, a landing timeline
 * picked by the rolled value, a fade, then the caller's completion. create() checks its input,
 * loads the layout and starts the show, and from there timeline and delay callbacks drive it.
 * Those callbacks reach the controller through its sentinel and do nothing once it is gone. The
 * fade holds a counted pointer instead, so a show that has reached it can finish. stop() ends the
 * show without calling the completion.
 */
#include "kvingame/animations/DieAnimationController.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXScene.h"

#include <VRN/Exception.h>
#include <VRN/StringUtils.h>
#include <VRN/VRNObject.h>
#include <sound/SoundManager.h>

namespace kvapp {

namespace {

const char* const kLayout = "DieAnimation";
const char* const kStartTimeline = "startTimeline";

} // namespace

// A null sound manager stands for the shared instance.
DieAnimationController::DieAnimationController(const DieRoll& roll, Completion completion, VRN::SoundManager* sounds)
    : _roll(roll), _completion(std::move(completion)), _sounds(sounds ? sounds : VRN::SoundManager::getInstance())
{}

void DieAnimationController::_play(const std::string& sound)
{
    _sounds->play(sound, VRN::SoundManager::kDefaultCategory, false, false);
}

// Throws for a value outside 0 to 3, for a missing parent and for a layout without the needed
// timelines. The value and the parent are checked before anything is loaded.
gx::GXObjectPtr<DieAnimationController> DieAnimationController::create(gx::GXNode* parent, const DieRoll& roll,
                                                                       Completion completion, VRN::SoundManager* sounds)
{
    const int value = roll.getDieValue();
    if (value < 0 || value > 3)
        throw VRN::Exception("Invalid Die Value %d to be processed by die animation", value);
    if (!parent)
        throw VRN::Exception("DieAnimationController::create - no parent node to show the die in");
    auto controller =
        gx::GXObjectPtr<DieAnimationController>::adopt(new DieAnimationController(roll, std::move(completion), sounds));
    controller->load(kLayout, false);
    controller->_show(parent);
    return controller;
}

void DieAnimationController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("contents", &_contents);
}

void DieAnimationController::_show(gx::GXNode* parent)
{
    auto* manager = dynamic_cast<gx::extension::GXBAnimationManager*>(_rootNode->getUserObject());
    // A roll of 2 lands with "endTimeline_2". Both timelines are checked before the root joins the
    // parent, so a throw here leaves the parent untouched.
    const std::string end = VRN::StringUtils::format("endTimeline_%d", _roll.getDieValue());
    if (!manager || manager->getSequenceId(kStartTimeline) < 0 || manager->getSequenceId(end.c_str()) < 0)
        throw VRN::Exception("The layout %s lacks the timelines %s and %s", kLayout, kStartTimeline, end.c_str());

    // The position is the parent's middle, so the root has to be placed by its own centre and not
    // by its corner.
    _rootNode->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    _rootNode->ignoreAnchorPointForPosition(false);
    const gx::GXSize& size = parent->getContentSize();
    _rootNode->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
    parent->addChild(_rootNode);

    // The landing is chained before the throw starts, so it follows without a gap or a callback.
    manager->getSequence(manager->getSequenceId(kStartTimeline))
        ->setChainedSequenceId(manager->getSequenceId(end.c_str()));
    auto alive = sharedSentinel();
    _animationHandler.initWithAnimationManager(manager, [alive](const std::string& name) {
        if (auto* self = alive->object)
            static_cast<DieAnimationController*>(self)->_onTimelineCompleted(name);
    });
    manager->runAnimationsForSequenceNamedTweenDuration(kStartTimeline, 0.0f);
    _play("dropDie");

    // The running scene times the sound when there is one, so taking the die off its parent
    // doesn't cancel the delay. The die's own root is the fallback.
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    gx::GXNode* clock = scene ? static_cast<gx::GXNode*>(scene) : _rootNode;
    clock->runAction(gx::GXSequence::createWithTwoActions(
        gx::GXDelayTime::create(kResultSoundDelay), gx::GXCallLambda::create([alive] {
            if (auto* self = alive->object)
                static_cast<DieAnimationController*>(self)->_playResultSound();
        })));
}

void DieAnimationController::_playResultSound()
{
    // A roll that names a component doesn't use the attack result: PygmyRace has a sound for
    // values above 0, and the others stay silent.
    if (const VRN::DynObjectClass* component = _roll.getComponent()) {
        if (component->name() == "kvdm::PygmyRace" && _roll.getDieValue() > 0)
            _play("gnarkgnarkgnark");
        return;
    }
    if (_roll.getAttackResult() == 1)
        _play("yeah");
    else if (_roll.getAttackResult() == 2)
        _play("ohhhh");
}

void DieAnimationController::_onTimelineCompleted(const std::string& name)
{
    // The landing follows the throw by itself.
    if (name == kStartTimeline)
        return;
    if (!_contents)
        return;
    // Kept alive through the fade, whoever else lets go of it.
    gx::GXObjectPtr<DieAnimationController> self(this);
    _contents->runAction(gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(kFadeOutDuration),
                                                              gx::GXCallLambda::create([self] { self->_finish(); })));
}

void DieAnimationController::_finish()
{
    // The completion is moved out and cleared before the call, so it runs once at most, and the
    // callback may change or stop this controller.
    Completion completion = std::move(_completion);
    _completion = nullptr;
    if (_rootNode)
        _rootNode->removeFromParentAndCleanup(true);
    if (completion)
        completion(this);
}

// The completion is dropped first, so a fade that is already running ends without reporting back.
void DieAnimationController::stop()
{
    _completion = nullptr;
    if (!_rootNode)
        return;
    _rootNode->setUserObject(nullptr);
    _rootNode->removeFromParentAndCleanup(true);
}

} // namespace kvapp
