#pragma once
// The peers of the program-level benchmarks: a bare SDL2 + OpenGL window of
// a given size that clears and swaps at the program's 60 Hz until it is
// asked to quit (what any SDL2 + GL program costs), and an event-only one
// drawn once that then only waits for events. A benchmark runs itself again
// with an option that calls one of them.
#include <GL/gl.h>
#include <SDL.h>

namespace barewindow {

// An SDL2 window with its GL context; null when either fails.
inline SDL_Window* openGLWindow(const char* title, int width = 1280, int height = 720)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    return window && SDL_GL_CreateContext(window) ? window : nullptr;
}

inline void drawPlainFrame(SDL_Window* window)
{
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
}

// Clears and swaps about 60 times a second; the exit code.
inline int bareWindow(int width = 1280, int height = 720)
{
    SDL_Window* window = openGLWindow("bare", width, height);
    if (!window)
        return 1;
    SDL_GL_SetSwapInterval(0);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return 0;
        drawPlainFrame(window);
        SDL_Delay(15);
    }
}

// Drawn once, then asleep until an event comes; the exit code.
inline int eventOnlyWindow(int width = 1280, int height = 720)
{
    SDL_Window* window = openGLWindow("event-only", width, height);
    if (!window)
        return 1;
    drawPlainFrame(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event))
        if (event.type == SDL_QUIT)
            return 0;
    return 1;
}

} // namespace barewindow
