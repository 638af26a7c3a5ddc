#pragma once
// Keyboard and gamepad adjustment of a slider: confirm starts adjusting
// (the thumb greys as under a touch); while adjusting, directions along the
// slider's axis step its value by 3 scene points times the steps already
// taken that way (at most 8, so holding accelerates); back or the focus
// leaving ends adjusting.
//
// Contract:
// - Its container is the slider; the manager never outlives it usefully: a
//   slider that is gone makes every step a logged no-op.
// - moveFocus answers false when not adjusting or for a direction across
//   the axis, so the focus engine moves the focus on.
// - Back while adjusting ends it and answers true; the slider stays
//   focused, its focus shown.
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
