// Preloaded into a program (LD_PRELOAD) to time its frames from outside: a
// frame starts when the loop's last wait returns (SDL_WaitEventTimeout,
// SDL_WaitEvent, SDL_Delay) and ends when its swap returns
// (SDL_GL_SwapWindow, SDL_RenderPresent, or glXCopySubBufferMESA for a
// frame shown as a box of the window, or all of it, found through
// glXGetProcAddress).
// Each frame appends one line to the file KV_FRAME_LOG names: "start_ns
// end_ns draw_calls width height shown", on the steady clock, `shown`
// the pixels the present put on the window (all of them for a swap; the
// sum of its boxes for a frame copied as several), then what the frame
// cost beside its time: "uploaded blitted copies present_ns x_reply_ns
// main_run_ns main_wait_ns raster_run_ns raster_wait_ns decoder_run_ns":
// the bytes given to glTexImage2D and glTexSubImage2D, the pixels moved by
// glBlitFramebuffer (the window kept in a texture, or put back), the
// glXCopySubBufferMESA calls (0 for a swap), the time in the present and
// waiting for the X server's replies, and from the kernel's scheduler
// figures the time the main thread, the renderer's threads (llvmpipe-*) and
// the picture decoder (TextureDecoder) spent on a core, and the first two
// waiting for one. With KV_FRAME_SNAPSHOT set, the pixels of the first frame shown from
// frame KV_FRAME_SNAPSHOT_AT (default 120) on are written there as "W H\n"
// and bottom-up RGBA rows: read back before its swap when it is shown
// whole, or read from the window once a box of it is copied there (a
// program that draws only what changed may never show a whole frame
// again). Waits of other threads than the main one are not the loop's.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// What a frame cost beside its time, from its start on.
typedef struct {
    long long uploaded, blitted, copies, presentNs, xReplyNs, mainRun, mainWait, rasterRun, rasterWait, decoderRun;
} Costs;
static Costs g_costs;

static int readSchedstat(const char* path, long long* run, long long* wait)
{
    FILE* f = fopen(path, "r");
    long long r = 0, w = 0;
    const int got = f && fscanf(f, "%lld %lld", &r, &w) == 2;
    if (f)
        fclose(f);
    if (got)
        *run += r, *wait += w;
    return got;
}

// The threads named llvmpipe-* (kind 1) and TextureDecoder (kind 2), found
// again every 64 frames (they start as the program needs them).
static struct {
    int tid, kind;
} g_threads[64];
static int g_threadCount = -1;
static long g_threadsFoundAt;

static void findThreads(void)
{
    g_threadCount = 0, g_threadsFoundAt = g_frames;
    DIR* tasks = opendir("/proc/self/task");
    struct dirent* e;
    while (tasks && (e = readdir(tasks)) && g_threadCount < 64) {
        if (e->d_name[0] == '.')
            continue;
        char path[300], name[32] = "";
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
        FILE* f = fopen(path, "r");
        if (!f)
            continue;
        if (!fgets(name, sizeof name, f))
            name[0] = 0;
        fclose(f);
        const int kind = strncmp(name, "llvmpipe-", 9) == 0 ? 1 : strncmp(name, "TextureDecoder", 14) == 0 ? 2 : 0;
        if (kind)
            g_threads[g_threadCount].tid = atoi(e->d_name), g_threads[g_threadCount++].kind = kind;
    }
    if (tasks)
        closedir(tasks);
}

// The scheduler's figures of the main thread and of those threads, as they
// stand; only a frame's start looks for new threads, so that its end sums the same ones.
static void schedNow(Costs* c, int atStart)
{
    long long unused = 0;
    c->mainRun = c->mainWait = c->rasterRun = c->rasterWait = c->decoderRun = 0;
    readSchedstat("/proc/thread-self/schedstat", &c->mainRun, &c->mainWait);
    if (g_threadCount < 0 || (atStart && g_frames - g_threadsFoundAt >= 64))
        findThreads();
    for (int i = 0; i < g_threadCount; ++i) {
        char path[64];
        snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", g_threads[i].tid);
        if (g_threads[i].kind == 1)
            readSchedstat(path, &c->rasterRun, &c->rasterWait);
        else
            readSchedstat(path, &c->decoderRun, &unused);
    }
}

// The scheduler's figures when the frame began.
static Costs g_startSched;
static void frameBegan(void)
{
    if (getenv("KV_FRAME_LOG"))
        schedNow(&g_startSched, 1);
    memset(&g_costs, 0, sizeof g_costs);
}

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
        g_start = now(), g_waitedSinceCopy = 1, frameBegan();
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

// The snapshot's path when the frame now shown is the one to take; taken from then on.
static const char* snapshotDue(int w, int h)
{
    const char* path = getenv("KV_FRAME_SNAPSHOT");
    const char* at = getenv("KV_FRAME_SNAPSHOT_AT");
    if (!path || g_snapped || g_frames < (at ? atol(at) : 120) || w <= 0 || h <= 0)
        return NULL;
    g_snapped = 1;
    return path;
}

// Writes the snapshot: "W H\n" and the bottom-up RGBA rows.
static void writeSnapshot(const char* path, const unsigned char* px, int w, int h)
{
    FILE* out = fopen(path, "wb");
    if (!out)
        return;
    fprintf(out, "%d %d\n", w, h);
    fwrite(px, 4, (size_t)w * (size_t)h, out);
    fclose(out);
}

static void snapshot(int w, int h)
{
    const char* path = snapshotDue(w, h);
    if (!path)
        return;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) =
        (void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))dlsym(RTLD_DEFAULT, "glReadPixels");
    unsigned char* px = malloc((size_t)w * (size_t)h * 4);
    if (readPixels && px) {
        readPixels(0, 0, w, h, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, px);
        writeSnapshot(path, px, w, h);
    }
    free(px);
}

// The last line's start in the log, and what it holds, for a copy that goes on with its frame.
static long g_lastLine = -1;
static int64_t g_lastStart;
static long long g_lastShown;
static long g_lastDraws;
static Costs g_lastCosts, g_lastStartSched;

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
    g_costs.copies += copy;
    if (goesOn) {
        // The same widths as before: the line is written again in place.
        fseek(g_log, g_lastLine, SEEK_SET);
        shown += g_lastShown;
        g_costs.uploaded += g_lastCosts.uploaded, g_costs.blitted += g_lastCosts.blitted;
        g_costs.copies += g_lastCosts.copies, g_costs.presentNs += g_lastCosts.presentNs;
        g_costs.xReplyNs += g_lastCosts.xReplyNs;
    } else {
        fseek(g_log, 0, SEEK_END);
        g_lastLine = ftell(g_log), g_lastStart = g_start, g_lastDraws = g_draws, g_lastStartSched = g_startSched;
        ++g_frames;
    }
    g_lastShown = shown;
    g_lastCosts = g_costs;
    Costs end;
    schedNow(&end, 0);
    fprintf(g_log,
            "%lld %20lld %ld %d %d %20lld %14lld %14lld %6lld %14lld %14lld %14lld %14lld %14lld %14lld %14lld\n",
            (long long)g_lastStart, (long long)now(), g_lastDraws, w, h, shown, g_costs.uploaded, g_costs.blitted,
            g_costs.copies, g_costs.presentNs, g_costs.xReplyNs, end.mainRun - g_lastStartSched.mainRun,
            end.mainWait - g_lastStartSched.mainWait, end.rasterRun - g_lastStartSched.rasterRun,
            end.rasterWait - g_lastStartSched.rasterWait, end.decoderRun - g_lastStartSched.decoderRun);
    fflush(g_log);
    g_draws = 0;
    g_start = now();
    g_startSched = end;
    memset(&g_costs, 0, sizeof g_costs);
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
    const int64_t from = now();
    real(window);
    g_costs.presentNs += now() - from;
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

// The window as the X server shows it, as the snapshot's bottom-up RGBA rows.
static void snapshotWindow(void* display, unsigned long drawable, int w, int h)
{
    if (!getenv("KV_FRAME_SNAPSHOT") || g_snapped)
        return;
    typedef XImage* (*GetImage)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned long, int);
    GetImage getImage = (GetImage)dlsym(RTLD_DEFAULT, "XGetImage");
    const char* path = getImage ? snapshotDue(w, h) : NULL;
    XImage* image = path ? getImage(display, drawable, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap) : NULL;
    if (!image)
        return;
    unsigned char* px = malloc((size_t)w * (size_t)h * 4);
    if (px) {
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const unsigned long pixel = XGetPixel(image, col, h - 1 - row);
                unsigned char* p = px + ((size_t)row * (size_t)w + (size_t)col) * 4;
                p[0] = (unsigned char)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
                p[1] = (unsigned char)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
                p[2] = (unsigned char)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                p[3] = 255;
            }
        writeSnapshot(path, px, w, h);
    }
    free(px);
    XDestroyImage(image);
}

static void copySubBuffer(void* display, unsigned long drawable, int x, int y, int w, int h)
{
    // Asked of the X server (a round trip the program does not make) only
    // when the box is larger than the last frame: a window grown since.
    int width = g_width, height = g_height;
    if (width <= 0 || height <= 0 || (x <= 0 && y <= 0 && (w > width || h > height)))
        windowSize(display, drawable, &width, &height);
    if (x <= 0 && y <= 0 && w >= width && h >= height)
        snapshot(width, height);
    const int64_t from = now();
    g_copySubBuffer(display, drawable, x, y, w, h);
    g_costs.presentNs += now() - from;
    snapshotWindow(display, drawable, width, height);
    frameEnded(width, height, (long long)(w < width ? w : width) * (h < height ? h : height), 1);
}

// A copy between framebuffers (the window kept in a texture, or put back).
typedef void (*BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, unsigned int, GLenum);
static BlitFramebuffer g_blitFramebuffer;

static void blitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                            unsigned int mask, GLenum filter)
{
    g_costs.blitted += (long long)abs(dx1 - dx0) * abs(dy1 - dy0);
    g_blitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

static void* procAddress(const char* via, const unsigned char* name)
{
    void* (*real)(const unsigned char*) = (void* (*)(const unsigned char*))next(via);
    void* f = real(name);
    if (f && strcmp((const char*)name, "glXCopySubBufferMESA") == 0) {
        g_copySubBuffer = (CopySubBuffer)f;
        return (void*)copySubBuffer;
    }
    if (f && (strcmp((const char*)name, "glBlitFramebuffer") == 0 ||
              strcmp((const char*)name, "glBlitFramebufferEXT") == 0)) {
        // Both names reach one copy in the drivers the program runs on.
        g_blitFramebuffer = (BlitFramebuffer)f;
        return (void*)blitFramebuffer;
    }
    return f;
}

void* glXGetProcAddressARB(const unsigned char* name) { return procAddress("glXGetProcAddressARB", name); }
void* glXGetProcAddress(const unsigned char* name) { return procAddress("glXGetProcAddress", name); }

// The draw calls of a frame: both entry points are GL 1.1, called straight
// from the program rather than through an extension loader.
// The main thread waiting for the X server's answer (a round trip).
typedef struct xcb_connection_t xcb_connection_t;
typedef struct xcb_generic_error_t xcb_generic_error_t;
// Both entry points, the sequence number of 32 and of 64 bits.
#define TIMED_REPLY(name, sequence)                                                                                    \
    void* name(xcb_connection_t* c, sequence request, xcb_generic_error_t** e)                                         \
    {                                                                                                                  \
        REAL(name);                                                                                                    \
        const int64_t from = now();                                                                                    \
        void* reply = real(c, request, e);                                                                             \
        if (syscall(SYS_gettid) == getpid())                                                                           \
            g_costs.xReplyNs += now() - from;                                                                          \
        return reply;                                                                                                  \
    }
TIMED_REPLY(xcb_wait_for_reply, unsigned int)
TIMED_REPLY(xcb_wait_for_reply64, uint64_t)

// Texture storage filled from memory (a decoded picture, a glyph page).
void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void* pixels)
{
    REAL(glTexImage2D);
    if (pixels)
        g_costs.uploaded += (long long)w * h * 4;
    real(target, level, internal, w, h, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                     const void* pixels)
{
    REAL(glTexSubImage2D);
    if (pixels)
        g_costs.uploaded += (long long)w * h * 4;
    real(target, level, x, y, w, h, format, type, pixels);
}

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
