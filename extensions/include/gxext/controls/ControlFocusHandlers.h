#pragma once
// The focus handlers written for particular controls: a control carrying the
// generic-button bit (2) or the enhanced-control-button bit (4) among its
// focus handler flags shows its highlighted state while it has the focus.
//
// Contract:
// - addControlFocusHandlers adds both handlers to an engine; whoever sets up
//   a focus engine for screens with controls calls it once per engine.
// - The handlers act on controls only; other focusable objects are left
//   alone. Main thread only.
#include "gxext/focus/FocusEngine.h"

namespace gx {
namespace extension {

class GXGenericButtonFocusHandler : public FocusHandler {
public:
    GXGenericButtonFocusHandler() : FocusHandler(FocusableObject::GenericButton) {}
    void show(FocusableObject* object) override;
    void hide(FocusableObject* object) override;

protected:
    explicit GXGenericButtonFocusHandler(unsigned char flag) : FocusHandler(flag) {}
};

class GXEnhancedControlButtonFocusHandler : public GXGenericButtonFocusHandler {
public:
    GXEnhancedControlButtonFocusHandler() : GXGenericButtonFocusHandler(FocusableObject::EnhancedControlButton) {}
};

void addControlFocusHandlers(FocusEngine& engine);

} // namespace extension
} // namespace gx
