// 10,000 sprites cut from one 64x64 texture, drawn each frame through the
// engine's sprite batch node and through SDL_RenderCopy on SDL's own renderer;
// frames per second of each and their ratio. Two scenes: the sprites standing
// still (drawing alone) and every sprite moved every frame (drawing plus the
// scene graph's updates). The benchmarks run in several interleaved rounds
// ("--rounds=N", default 5) and the median frame rate of each is compared, so a
// passing disturbance on the machine does not decide the ratio. A private Xvfb
// is started when no display is set.

#include "testsupport/PrivateXServer.h"
#include "gx/GXDirector.h"
#include "gxplatform/GXEGLView.h"
#include "gx/GXImage.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXTextureCache.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kWidth = 1024, kHeight = 768;
// Frames per second of every round by (sprite side, moving).
using RoundsByScene = std::map<std::pair<int, bool>, std::vector<double>>;
RoundsByScene g_batchFps, g_sdlFps;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU seconds of every thread of this process (the renderer's own threads included).
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The same 64x64 RGBA pixels for both renderers.
std::vector<unsigned char> texturePixels()
{
    std::vector<unsigned char> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &px[(y * 64 + x) * 4];
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 4);
            p[2] = static_cast<unsigned char>((x ^ y) * 4);
            p[3] = 255;
        }
    return px;
}

// Where sprite i is in frame f: a slow drift so every quad changes each frame
// (frame 0 throughout for the still scene).
inline void place(int i, int f, float* x, float* y)
{
    *x = static_cast<float>((i * 37 + f * 3) % (kWidth - 16));
    *y = static_cast<float>((i * 53 + f * 2) % (kHeight - 16));
}

struct BatchScene {
    gx::GXEGLView* view = nullptr;
    gx::GXScene* scene = nullptr;
    gx::GXSpriteBatchNode* batch = nullptr;
    std::vector<gx::GXSprite*> sprites;
};

gx::GXEGLView* engineView()
{
    static gx::GXEGLView* view = gx::GXEGLView::create("gx sprite bench", kWidth, kHeight);
    return view;
}

// One scene per sprite side, kept for every run of the benchmark.
BatchScene& batchScene(int side)
{
    static std::map<int, BatchScene> scenes;
    auto it = scenes.find(side);
    if (it != scenes.end())
        return it->second;
    BatchScene& b = scenes[side];
    b = [side] {
        BatchScene r;
        gx::GXDirector* director = gx::GXDirector::sharedDirector();
        r.view = engineView();
        if (!r.view)
            return r;
        r.view->show();
        director->setOpenGLView(r.view);
        r.view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        std::vector<unsigned char> px = texturePixels();
        gx::GXImage* image = new gx::GXImage();
        image->initWithImageData(px.data(), static_cast<int>(px.size()), gx::GXImage::kFmtRawData, 64, 64, 8);
        gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addUIImage(image, "bench", true);
        image->release();
        // Sprites are drawn 1:1, as SDL draws them (its default scaling is nearest).
        texture->setAliasTexParameters();
        r.scene = gx::GXScene::create();
        r.scene->retain();
        r.batch = gx::GXSpriteBatchNode::createWithTexture(texture, kSprites);
        for (int i = 0; i < kSprites; ++i) {
            gx::GXSprite* s = gx::GXSprite::createWithTexture(
                texture,
                gx::GXRect(static_cast<float>((i % 4) * 16), 0, static_cast<float>(side), static_cast<float>(side)));
            s->setAnchorPoint(gx::GXPoint(0, 0));
            r.batch->addChild(s);
            r.sprites.push_back(s);
        }
        r.scene->addChild(r.batch);
        return r;
    }();
    return b;
}

// Both renderers run the same four scenes, timed by the wall clock: most of a
// frame's work happens on the GL driver's own threads.
void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "moving"})
        ->ArgsProduct({{16, 4}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.5)
        ->UseRealTime();
}

void BM_SpriteBatchNode(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    BatchScene& b = batchScene(side);
    if (!b.view) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (director->getRunningScene() != b.scene) {
        director->replaceScene(b.scene, gx::GXDirector::kNoStats);
        director->mainLoop();
    }
    gx::GXScene* scene = b.scene;
    gx::GXSpriteBatchNode* batch = b.batch;
    std::vector<gx::GXSprite*>& sprites = b.sprites;
    gx::GXTexture2D* texture = batch->getTexture();
    int frame = 0;
    unsigned int drawsBefore = gx::g_uNumberOfDraws;
    double cpuBefore = processCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            float x, y;
            place(i, moving ? frame : 0, &x, &y);
            sprites[i]->setPosition(gx::GXPoint(x, y));
        }
        director->mainLoop();
        ++frame;
    }
    glFinish();
    const double fps = frame / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_batchFps[{side, moving}].push_back(fps);
    state.counters["fps"] = fps;
    state.counters["allCpuMs/frame"] = (processCpuSeconds() - cpuBefore) * 1000.0 / std::max(frame, 1);
    // Proof that the sprites reached the window: lit pixels of the last frame.
    std::vector<unsigned char> shot(256 * 256 * 4);
    glClear(GL_COLOR_BUFFER_BIT);
    scene->visit();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
    int lit = 0;
    for (std::size_t i = 0; i < shot.size(); i += 4)
        lit += (shot[i] | shot[i + 1] | shot[i + 2]) != 0;
    state.counters["lit%"] = lit * 100.0 / (256 * 256);
    if (std::getenv("GX_BENCH_DEBUG")) {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        GLint depth = -1;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        std::fprintf(stderr, "engine depth bits %d\n", depth);
        std::fprintf(stderr, "quads %u tex %u err %x vp %d %d %d %d depth %d running %p\n",
                     batch->getTextureAtlas()->getTotalQuads(), texture->getName(), glGetError(), vp[0], vp[1], vp[2],
                     vp[3], glIsEnabled(GL_DEPTH_TEST), static_cast<void*>(director->getRunningScene()));
    }
    state.counters["draws/frame"] =
        static_cast<double>(gx::g_uNumberOfDraws - drawsBefore) / static_cast<double>(std::max(frame, 1));
    state.SetLabel(std::to_string(kSprites) + (moving ? " moving" : " still") + " sprites of " + std::to_string(side) +
                   "x" + std::to_string(side) + ", one draw call");
}
BENCHMARK(BM_SpriteBatchNode)->Apply(scenes);

void BM_SDLRenderCopy(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    // SDL's renderer makes its own GL context; the engine's is put back afterwards.
    SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext glContext = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_CreateWindow("sdl sprite bench", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    if (std::getenv("GX_BENCH_DEBUG")) {
        GLint depth = -1;
        SDL_RenderClear(renderer);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        std::fprintf(stderr, "sdl depth bits %d\n", depth);
    }
    std::vector<unsigned char> px = texturePixels();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
    SDL_UpdateTexture(texture, nullptr, px.data(), 64 * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    int frame = 0;
    double cpuBefore = processCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < kSprites; ++i) {
            float x, y;
            place(i, moving ? frame : 0, &x, &y);
            SDL_Rect src{(i % 4) * 16, 0, side, side};
            SDL_Rect dst{static_cast<int>(x), static_cast<int>(y), side, side};
            SDL_RenderCopy(renderer, texture, &src, &dst);
        }
        SDL_RenderPresent(renderer);
        ++frame;
    }
    const double fps = frame / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_sdlFps[{side, moving}].push_back(fps);
    state.counters["fps"] = fps;
    state.counters["allCpuMs/frame"] = (processCpuSeconds() - cpuBefore) * 1000.0 / std::max(frame, 1);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(std::to_string(kSprites) + (moving ? " moving" : " still") + " sprites of " + std::to_string(side) +
                   "x" + std::to_string(side) + ", SDL renderer " + (info.name ? info.name : "?"));
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (glWindow && glContext)
        SDL_GL_MakeCurrent(glWindow, glContext);
}
BENCHMARK(BM_SDLRenderCopy)->Apply(scenes);

} // namespace

int main(int argc, char** argv)
{
    auto* xserver = new testsupport::PrivateXServer("1280x1024x24");
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) != 0)
            continue;
        rounds = std::max(1, std::atoi(argv[i] + 9));
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    for (int round = 0; round < rounds; ++round) {
        benchmark::ConsoleReporter reporter(
            benchmark::ConsoleReporter::OO_Tabular); // the library's own reporter does not survive a second run
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    std::printf("median of %d rounds:\n", rounds);
    for (const auto& kv : g_batchFps) {
        auto sdl = g_sdlFps.find(kv.first);
        if (sdl == g_sdlFps.end())
            continue;
        const double batchFps = median(kv.second), sdlFps = median(sdl->second);
        if (sdlFps <= 0)
            continue;
        const int side = kv.first.first;
        std::printf("%d %s sprites of %dx%d: sprite batch node %.1f fps, SDL_RenderCopy %.1f fps, ratio %.2f\n",
                    kSprites, kv.first.second ? "moving" : "still", side, side, batchFps, sdlFps, batchFps / sdlFps);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    delete xserver; // _Exit runs no destructors
    std::_Exit(0);
}
