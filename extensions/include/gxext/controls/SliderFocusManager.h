#pragma once
// Keyboard and gamepad adjustment of a slider: directions along the
// slider's axis step its value at once, as a desktop slider does, by 5 %
// of its range a step, growing while held up to 10 %; confirm greys the
// thumb as a touch does, back or losing the focus ends that.
//
// Contract:
// - Its container is the slider; the manager never outlives it usefully: a
//   slider that is gone makes every step a logged no-op.
// - moveFocus answers false for a direction across the axis, so the focus
//   engine moves the focus on (Tab leaves the slider too).
#include "gxext/focus/FocusManager.h"

namespace gx {
namespace extension {

class GXControlSlider;

class SliderFocusManager : public FocusManager {
public:
    explicit SliderFocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override { return true; }
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    void clearFocus() override;

    bool isAdjusting() const { return _adjusting; }
    int getRepeatCount() const { return _repeatCount; }

private:
    GXControlSlider* slider() const;
    void stepValue(bool increase);

    bool _adjusting = false;
    int _repeatCount = 0;
    Direction _lastDirection;
};

} // namespace extension
} // namespace gx
