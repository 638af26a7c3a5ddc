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
// Whether the window behind the current drawable has this size now, as the
// X server sees it. The driver takes a resized window's new size when it
// starts drawing a frame, and may do so before the window's events tell the
// program: a copy of a box of the old size then reaches outside the driver's
// buffer, which the X server refuses with an error that ends the program.
bool windowSized(int width, int height);

} // namespace gx::subbuffer
