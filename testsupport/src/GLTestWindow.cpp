// Kept in its own file, away from tests: Xlib's macros (None, Status, ...)
// clash with names in the engine's headers.
#include "testsupport/GLTestWindow.h"

#include "gxplatform/GXEGLView.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace testsupport {

gx::GXEGLViewProtocol* openGLTestWindow(const char* title, int width, int height)
{
    return gx::GXEGLView::create(title, width, height);
}

std::string windowDisplay(gx::GXEGLViewProtocol* view)
{
    auto* window = dynamic_cast<gx::GXEGLView*>(view);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window->getWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return DisplayString(info.info.x11.display);
}

} // namespace testsupport
