/*
 * Links focus to the highlight of controls: showing focus highlights a GXControl and hiding it
 * takes the highlight away, while null or other objects are ignored. Both handlers are handed over
 * to the engine as unique_ptr.
 */
#include "gxext/controls/ControlFocusHandlers.h"

#include "gxext/controls/GXControl.h"

namespace gx {
namespace extension {

void GXGenericButtonFocusHandler::show(FocusableObject* object)
{
    if (auto* control = dynamic_cast<GXControl*>(object))
        control->setHighlighted(true);
}

void GXGenericButtonFocusHandler::hide(FocusableObject* object)
{
    if (auto* control = dynamic_cast<GXControl*>(object))
        control->setHighlighted(false);
}

void addControlFocusHandlers(FocusEngine& engine)
{
    engine.addHandler(std::make_unique<GXGenericButtonFocusHandler>());
    engine.addHandler(std::make_unique<GXEnhancedControlButtonFocusHandler>());
}

} // namespace extension
} // namespace gx
