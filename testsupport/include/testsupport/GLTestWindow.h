#pragma once
// GL windows for drawing tests. The window is opened through the platform
// layer, but callers see only the engine's view protocol, so tests of the
// engine core never name the platform. Each window belongs to the calling
// test program's own private X server (see PrivateXServer.h).
#include "gx/GXEGLViewProtocol.h"

#include <string>

namespace testsupport {

// Opens a window of the given size; nullptr when none opens.
gx::GXEGLViewProtocol* openGLTestWindow(const char* title, int width, int height);

// The X display a window is on, as Xlib names it; empty for a view that is
// not an X window.
std::string windowDisplay(gx::GXEGLViewProtocol* view);

} // namespace testsupport
