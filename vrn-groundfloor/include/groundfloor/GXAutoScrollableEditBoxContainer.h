#pragma once
// A layer that moves itself up while the on-screen keyboard would cover the
// text field being edited inside it, and back when the keyboard hides.
//
// Contract:
// - The desktop build has no on-screen keyboard: the attached-node query
//   answers none and the container never moves there.
// - Moves run as the action tagged 10; a new move stops the previous one.
#include "groundfloor/GXSmartLayer.h"

#include "gx/GXTextFieldTTF.h"

#include <cfloat>
#include <functional>

namespace gx {

class GXAutoScrollableEditBoxContainer : public GXSmartLayer, public GXIMEDelegate {
public:
    using RaiseListener = std::function<void(GXAutoScrollableEditBoxContainer*, bool raised)>;
    // The node the keyboard edits; answers none on the desktop.
    using AttachedNodeQuery = std::function<GXNode*()>;

    static GXAutoScrollableEditBoxContainer* create();
    std::string getType() const override { return "GXAutoScrollableEditBoxContainer"; }
    void keyboardWillShow(GXIMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(GXIMEKeyboardNotificationInfo& info) override;

    void setDistanceFromKeyboard(float distance) { _distanceFromKeyboard = distance; }
    float getDistanceFromKeyboard() const { return _distanceFromKeyboard; }
    void setRaiseListener(RaiseListener listener) { _raiseListener = std::move(listener); }
    bool isRaised() const { return _raised; }
    static void setAttachedNodeQuery(AttachedNodeQuery query);

private:
    GXPoint _restPosition{FLT_MIN, FLT_MIN};
    bool _raised = false;
    float _distanceFromKeyboard = 20;
    RaiseListener _raiseListener;
};

} // namespace gx
