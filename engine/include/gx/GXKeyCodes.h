#pragma once
// Key codes the window layer dispatches beyond its key table (the table
// itself, with codes 0 to 114, is the window layer's).
//
// Contract:
// - kGXKeyBackTab is dispatched for Tab pressed with Shift (Tab alone sends
//   the table's 16); focus navigation steps back with it.
#include "gx/GXTouchDispatcher.h"

namespace gx {

constexpr GXKeyCode kGXKeyBackTab = 115;

} // namespace gx
