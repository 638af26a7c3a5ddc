// Which X display a test window is on: the check that a drawing test's window
// and the input it sends share the test's own private X server.

#include "GXTextureTestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace gxtest {

std::string windowDisplay(gx::GXEGLView* view)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!view || !SDL_GetWindowWMInfo(view->getWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return DisplayString(info.info.x11.display);
}

} // namespace gxtest
