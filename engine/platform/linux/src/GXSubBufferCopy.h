#pragma once
// Copying part of the window's back buffer to the window (GLX's
// GLX_MESA_copy_sub_buffer), kept apart so that the X headers' macros stay
// out of the rest of the view. The back buffer is left as it was.
namespace gx::subbuffer {

// Whether the GL context current now is a GLX one that can copy a part.
bool offered();
// Copies the box (window pixels, y up) of the current drawable's back buffer
// to the window; false when the context cannot.
bool copy(int x, int y, int width, int height);

} // namespace gx::subbuffer
