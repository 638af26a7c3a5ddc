#pragma once
// The key code the sign-in panels close on (back) and the text box input
// mode of their plain, unmasked fields. One definition for the library.

#include "gx/GXTouchDispatcher.h"

namespace gx {
namespace extension {
const GXKeyCode kBackKey = 5;
const int kPlainInput = 0;
} // namespace extension
} // namespace gx
