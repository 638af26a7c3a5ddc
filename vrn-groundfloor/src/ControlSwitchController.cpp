/*
 * Turns the mask, on, off and thumb sprites of a loaded layout into one working switch under the
 * layout's root node. The name prefix given to create lets _fillBindings register the layout's
 * names, and _didLoad then consumes the nodes stored under them. The finished switch reports back
 * through two targets: a value change goes on to onValueChanged, and a touch down plays a sound.
 */
#include "groundfloor/ControlSwitchController.h"

#include "gx/GXLog.h"
#include "gx/GXSprite.h"

#include "sound/SoundManager.h"

namespace gx {
namespace extension {

// Each filled slot counts as one owned reference, given back here, so every way out of _didLoad
// lets go of the layout's nodes.
ControlSwitchController::Parts::~Parts()
{
    for (GXNode* node : {mask, onPart, offPart, thumb})
        if (node)
            node->release();
}

GXObjectPtr<ControlSwitchController> ControlSwitchController::create(const std::string& prefix)
{
    return GXObjectPtr<ControlSwitchController>::adopt(new ControlSwitchController(prefix));
}

ControlSwitchController::~ControlSwitchController()
{
    onValueChanged = nullptr;
    // The switch holds a plain pointer to this controller and, as a child of the root node, can
    // live longer; an event after that would call a destroyed object.
    if (_controlSwitch)
        _controlSwitch->removeTarget(this, nullptr, static_cast<GXControlEvent>(511));
}

bool ControlSwitchController::isOn() const { return _controlSwitch && _controlSwitch->isOn(); }

void ControlSwitchController::_fillBindings(GXBBindings& bindings)
{
    _parts = std::make_unique<Parts>();
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember(_prefix + "RootNode", &_rootNode);
    members->addMember(_prefix + "Mask", &_parts->mask);
    members->addMember(_prefix + "OnPart", &_parts->onPart);
    members->addMember(_prefix + "OffPart", &_parts->offPart);
    members->addMember(_prefix + "Thumb", &_parts->thumb);
}

void ControlSwitchController::_didLoad()
{
    NodeController::_didLoad();
    if (!_parts)
        return;
    // Moving the parts into a local frees them on return and makes a second call stop at the check
    // above.
    std::unique_ptr<Parts> parts = std::move(_parts);
    auto* mask = dynamic_cast<GXSprite*>(parts->mask);
    auto* on = dynamic_cast<GXSprite*>(parts->onPart);
    auto* off = dynamic_cast<GXSprite*>(parts->offPart);
    auto* thumb = dynamic_cast<GXSprite*>(parts->thumb);
    if (!_rootNode || !mask || !on || !off || !thumb) {
        log(LogSeverity::error, "", "ControlSwitchController: the layout lacks a part of the switch " + _prefix);
        return;
    }
    // The references in parts keep the nodes alive between leaving the layout and entering the
    // switch.
    for (GXNode* node : {parts->mask, parts->onPart, parts->offPart, parts->thumb})
        node->removeFromParentAndCleanup(false);
    const GXSize m = mask->getContentSize(), t = thumb->getContentSize();
    // The thumb fills more of the mask across the direction it slides in. A 40x40 thumb in a
    // 40x100 mask gives 1.0 > 0.4, so vertical; in a 100x40 mask 0.4 > 1.0 fails, so horizontal.
    const bool vertical = m.width > 0 && m.height > 0 && (t.width / m.width) > (t.height / m.height);
    _controlSwitch = GXControlSwitch::create(mask, on, off, thumb, vertical);
    if (!_controlSwitch)
        return;
    _controlSwitch->ignoreAnchorPointForPosition(true);
    _rootNode->addChild(_controlSwitch.get());
    _controlSwitch->addTarget(this, gxcontrol_selector(ControlSwitchController::_onSwitchValueChanged),
                              GXControlEvent::ValueChanged);
    _controlSwitch->addTarget(this, gxcontrol_selector(ControlSwitchController::_onSwitchTouchDown),
                              GXControlEvent::TouchDown);
}

void ControlSwitchController::_onSwitchValueChanged(GXObject*, unsigned int)
{
    if (onValueChanged)
        onValueChanged(this);
}

void ControlSwitchController::_onSwitchTouchDown(GXObject*, unsigned int)
{
    VRN::SoundManager::getInstance()->play(kTouchSound, VRN::SoundManager::kDefaultCategory, false, true);
}

} // namespace extension
} // namespace gx
