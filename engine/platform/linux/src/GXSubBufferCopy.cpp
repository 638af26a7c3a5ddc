/*
 * Works on whatever GLX context, display and drawable are current in the calling thread, so each
 * call asks for them anew and answers false when one it needs is missing.
 */
#include "GXSubBufferCopy.h"

#include <GL/glx.h>

#include <cstring>

namespace gx::subbuffer {

namespace {
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

bool listed(const char* extensions, const char* name)
{
    const std::size_t length = std::strlen(name);
    // A hit counts only as a whole word: seeking "GLX_a" in "GLX_ab GLX_a", the first is followed
    // by 'b', so the search steps past it and finds the second. A null list gives false.
    for (const char* at = extensions; at && (at = std::strstr(at, name)); at += length)
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

CopySubBuffer function()
{
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}
} // namespace

bool offered()
{
    Display* display = glXGetCurrentDisplay();
    if (!glXGetCurrentContext() || !display || !glXGetCurrentDrawable())
        return false;
    // The name must be listed too, since glXGetProcAddressARB may return a non-null pointer for a
    // function the driver lacks.
    return listed(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer") &&
           function() != nullptr;
}

bool copy(int x, int y, int width, int height)
{
    // Looked up on the first call only.
    static const CopySubBuffer copySubBuffer = function();
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!copySubBuffer || !display || !drawable)
        return false;
    copySubBuffer(display, drawable, x, y, width, height);
    return true;
}

bool windowSized(int width, int height)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    // Waits for the X server's reply; zero means failure.
    if (!XGetGeometry(display, drawable, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    return int(w) == width && int(h) == height;
}

} // namespace gx::subbuffer
