#pragma once
// Turns four drawn parts of a parent's layout (a mask, the on and off halves
// and a thumb, named prefix + "Mask", "OnPart", "OffPart", "Thumb", under the
// root prefix + "RootNode") into a working GXControlSwitch.
//
// Contract:
// - The parent runs the controller's embedded loading: prepareEmbeddedLoading
//   with its bindings before its load, completeEmbeddedLoading after it.
// - _didLoad takes the parts out of the layout, makes the switch (vertical
//   when the thumb is relatively wider across the mask than it is high) and
//   adds it to the root; a missing part is logged and leaves no switch.
// - Every touch down plays "card_dealt3" in the "Default" category, whether
//   the value then changes or not; a value change calls onValueChanged.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "gxext/controls/GXControlSwitch.h"

#include <functional>
#include <memory>
#include <string>

namespace gx {
namespace extension {

class ControlSwitchController : public NodeController {
public:
    static constexpr const char* kTouchSound = "card_dealt3";

    static GXObjectPtr<ControlSwitchController> create(const std::string& prefix);
    ~ControlSwitchController() override;

    bool isOn() const;
    GXControlSwitch* getControlSwitch() const { return _controlSwitch.get(); }
    std::function<void(ControlSwitchController*)> onValueChanged;

    void _onSwitchValueChanged(GXObject* sender, unsigned int event);
    void _onSwitchTouchDown(GXObject* sender, unsigned int event);

protected:
    explicit ControlSwitchController(std::string prefix) : _prefix(std::move(prefix)) {}
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    struct Parts {
        GXNode* mask = nullptr;
        GXNode* onPart = nullptr;
        GXNode* offPart = nullptr;
        GXNode* thumb = nullptr;
        ~Parts();
    };
    std::string _prefix;
    std::unique_ptr<Parts> _parts;
    GXObjectPtr<GXControlSwitch> _controlSwitch;
};

} // namespace extension
} // namespace gx
