// The start-up peer: what any SDL2 + GL program costs to show its first
// frame. It opens the program's window on a 1920x1080 screen, makes its GL
// context, clears and swaps once, and ends. Linked with SDL2 and GL only.
#include "../BareWindow.h"

int main()
{
    SDL_Window* window = barewindow::openGLWindow("bare", 1632, 918);
    if (!window)
        return 1;
    barewindow::drawPlainFrame(window);
    glFinish();
    SDL_GL_DeleteContext(SDL_GL_GetCurrentContext());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
