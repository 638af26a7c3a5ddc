// Preloaded into a program (LD_PRELOAD) to time its frames from outside: a
// frame starts when the loop's last wait returns (SDL_WaitEventTimeout,
// SDL_WaitEvent, SDL_Delay) and ends when its swap returns
// (SDL_GL_SwapWindow, SDL_RenderPresent, or glXCopySubBufferMESA for a
// frame shown as a box of the window, or all of it, found through
// glXGetProcAddress).
// Each frame appends one line to the file KV_FRAME_LOG names: "start_ns
// end_ns draw_calls width height shown", on the steady clock, `shown`
// the pixels the present put on the window (all of them for a swap; the
// sum of its boxes for a frame copied as several). With
// KV_FRAME_SNAPSHOT set, the pixels of the first frame shown whole from
// frame KV_FRAME_SNAPSHOT_AT (default 120) on are written there as "W H\n"
// and bottom-up RGBA rows, read back before its swap. Waits of other
// threads than the main one are not the loop's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef union SDL_Event SDL_Event;
typedef unsigned int GLenum;
typedef int GLint;
typedef int GLsizei;

static int64_t g_start;
static long g_draws, g_frames;
static int g_width, g_height, g_snapped;
static FILE* g_log;

static int64_t now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// A frame shown as several boxes ends with its last copy: one copy follows
// another of the same frame with no wait and no draw call between them.
static int g_waitedSinceCopy = 1;

// Only the main thread's waits start a frame: the loop and its swap run there.
static void waited(void)
{
    if (syscall(SYS_gettid) == getpid())
        g_start = now(), g_waitedSinceCopy = 1;
}

static void* next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "frame clock: no %s\n", name);
        abort();
    }
    return f;
}

// A function of the libraries, looked up on the first call of the function that uses it.
#define NEXT(type, var, name)                                                                                          \
    static type var;                                                                                                   \
    var = var ? var : (type)next(name)
// In a wrapper: `real`, the function it wraps (of the wrapper's own type).
#define REAL(name) NEXT(__typeof__(&name), real, #name)

typedef void (*DrawableSize)(SDL_Window*, int*, int*);
typedef int (*OutputSize)(SDL_Renderer*, int*, int*);

static void snapshot(int w, int h)
{
    const char* path = getenv("KV_FRAME_SNAPSHOT");
    const char* at = getenv("KV_FRAME_SNAPSHOT_AT");
    if (!path || g_snapped || g_frames < (at ? atol(at) : 120) || w <= 0 || h <= 0)
        return;
    g_snapped = 1;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) =
        (void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))dlsym(RTLD_DEFAULT, "glReadPixels");
    unsigned char* px = malloc((size_t)w * (size_t)h * 4);
    FILE* out = fopen(path, "wb");
    if (readPixels && px && out) {
        readPixels(0, 0, w, h, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, px);
        fprintf(out, "%d %d\n", w, h);
        fwrite(px, 4, (size_t)w * (size_t)h, out);
    }
    if (out)
        fclose(out);
    free(px);
}

// The last line's start in the log, and what it holds, for a copy that goes on with its frame.
static long g_lastLine = -1;
static int64_t g_lastStart;
static long long g_lastShown;
static long g_lastDraws;

static void frameEnded(int w, int h, long long shown, int copy)
{
    if (!g_log) {
        const char* path = getenv("KV_FRAME_LOG");
        g_log = path ? fopen(path, "w") : NULL;
        if (!g_log)
            return;
    }
    const int goesOn = copy && !g_waitedSinceCopy && g_draws == 0 && g_lastLine >= 0;
    g_waitedSinceCopy = !copy;
    g_width = w, g_height = h;
    if (goesOn) {
        // The same widths as before: the line is written again in place.
        fseek(g_log, g_lastLine, SEEK_SET);
        shown += g_lastShown;
    } else {
        fseek(g_log, 0, SEEK_END);
        g_lastLine = ftell(g_log), g_lastStart = g_start, g_lastDraws = g_draws;
        ++g_frames;
    }
    g_lastShown = shown;
    fprintf(g_log, "%lld %20lld %ld %d %d %20lld\n", (long long)g_lastStart, (long long)now(), g_lastDraws, w, h,
            shown);
    fflush(g_log);
    g_draws = 0;
    g_start = now();
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout)
{
    REAL(SDL_WaitEventTimeout);
    const int got = real(event, timeout);
    waited();
    return got;
}

int SDL_WaitEvent(SDL_Event* event)
{
    REAL(SDL_WaitEvent);
    const int got = real(event);
    waited();
    return got;
}

void SDL_Delay(uint32_t ms)
{
    REAL(SDL_Delay);
    real(ms);
    waited();
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    REAL(SDL_GL_SwapWindow);
    NEXT(DrawableSize, drawableSize, "SDL_GL_GetDrawableSize");
    int w = 0, h = 0;
    drawableSize(window, &w, &h);
    snapshot(w, h);
    real(window);
    frameEnded(w, h, (long long)w * h, 0);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    REAL(SDL_RenderPresent);
    NEXT(OutputSize, outputSize, "SDL_GetRendererOutputSize");
    int w = 0, h = 0;
    outputSize(renderer, &w, &h);
    real(renderer);
    frameEnded(w, h, (long long)w * h, 0);
}

// A box of the back buffer copied to the window ends a frame of the
// window's size; a box covering the window is a frame shown whole.
typedef void (*CopySubBuffer)(void*, unsigned long, int, int, int, int);
static CopySubBuffer g_copySubBuffer;
typedef int (*Geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                        unsigned int*);

static void windowSize(void* display, unsigned long drawable, int* w, int* h)
{
    Geometry geometry = (Geometry)dlsym(RTLD_DEFAULT, "XGetGeometry");
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (geometry && geometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        *w = (int)width, *h = (int)height;
}

static void copySubBuffer(void* display, unsigned long drawable, int x, int y, int w, int h)
{
    int width = g_width, height = g_height;
    if (width <= 0 || height <= 0 || (x <= 0 && y <= 0 && w >= width && h >= height))
        windowSize(display, drawable, &width, &height);
    if (x <= 0 && y <= 0 && w >= width && h >= height)
        snapshot(width, height);
    g_copySubBuffer(display, drawable, x, y, w, h);
    frameEnded(width, height, (long long)(w < width ? w : width) * (h < height ? h : height), 1);
}

static void* procAddress(const char* via, const unsigned char* name)
{
    void* (*real)(const unsigned char*) = (void* (*)(const unsigned char*))next(via);
    void* f = real(name);
    if (f && strcmp((const char*)name, "glXCopySubBufferMESA") == 0) {
        g_copySubBuffer = (CopySubBuffer)f;
        return (void*)copySubBuffer;
    }
    return f;
}

void* glXGetProcAddressARB(const unsigned char* name) { return procAddress("glXGetProcAddressARB", name); }
void* glXGetProcAddress(const unsigned char* name) { return procAddress("glXGetProcAddress", name); }

// The draw calls of a frame: both entry points are GL 1.1, called straight
// from the program rather than through an extension loader.
void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    REAL(glDrawArrays);
    ++g_draws;
    real(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    REAL(glDrawElements);
    ++g_draws;
    real(mode, count, type, indices);
}
