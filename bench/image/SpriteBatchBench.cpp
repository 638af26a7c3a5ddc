// 10,000 moving sprites cut from one 64x64 texture, drawn each frame through
// the engine's sprite batch node and through SDL_RenderCopy on SDL's own
// renderer; frames per second of each and their ratio. A private Xvfb is
// started when no display is set.

#include "PrivateXServer.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLView.h"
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
#include <cstdio>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kWidth = 1024, kHeight = 768;
std::map<int, double> g_batchFps, g_sdlFps;

// CPU seconds of every thread of this process (the renderer's own threads included).
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}


// The same 64x64 RGBA pixels for both renderers.
std::vector<unsigned char> texturePixels() {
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

// Where sprite i is in frame f: a slow drift so every quad changes each frame.
inline void place(int i, int f, float* x, float* y) {
    *x = static_cast<float>((i * 37 + f * 3) % (kWidth - 16));
    *y = static_cast<float>((i * 53 + f * 2) % (kHeight - 16));
}

struct BatchScene {
    gx::GXEGLView* view = nullptr;
    gx::GXScene* scene = nullptr;
    gx::GXSpriteBatchNode* batch = nullptr;
    std::vector<gx::GXSprite*> sprites;
};

gx::GXEGLView* engineView() {
    static gx::GXEGLView* view = gx::GXEGLView::create("gx sprite bench", kWidth, kHeight);
    return view;
}

// One scene per sprite side, kept for every run of the benchmark.
BatchScene& batchScene(int side) {
    static std::map<int, BatchScene> scenes;
    auto it = scenes.find(side);
    if (it != scenes.end()) return it->second;
    BatchScene& b = scenes[side];
    b = [side] {
        BatchScene r;
        gx::GXDirector* director = gx::GXDirector::sharedDirector();
        r.view = engineView();
        if (!r.view) return r;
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
            gx::GXSprite* s =
                gx::GXSprite::createWithTexture(texture, gx::GXRect(static_cast<float>((i % 4) * 16), 0, static_cast<float>(side), static_cast<float>(side)));
            s->setAnchorPoint(gx::GXPoint(0, 0));
            r.batch->addChild(s);
            r.sprites.push_back(s);
        }
        r.scene->addChild(r.batch);
        return r;
    }();
    return b;
}

void BM_SpriteBatchNode(benchmark::State& state) {
    int side = static_cast<int>(state.range(0));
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
            place(i, frame, &x, &y);
            sprites[i]->setPosition(gx::GXPoint(x, y));
        }
        director->mainLoop();
        ++frame;
    }
    glFinish();
    g_batchFps[side] = frame / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["fps"] = g_batchFps[side];
    state.counters["allCpuMs/frame"] = (processCpuSeconds() - cpuBefore) * 1000.0 / std::max(frame, 1);
    // Proof that the sprites reached the window: lit pixels of the last frame.
    std::vector<unsigned char> shot(256 * 256 * 4);
    glClear(GL_COLOR_BUFFER_BIT);
    scene->visit();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
    int lit = 0;
    for (std::size_t i = 0; i < shot.size(); i += 4) lit += (shot[i] | shot[i + 1] | shot[i + 2]) != 0;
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
    state.SetLabel(std::to_string(kSprites) + " sprites of " + std::to_string(side) + "x" + std::to_string(side) +
                   ", one draw call");
}
BENCHMARK(BM_SpriteBatchNode)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SDLRenderCopy(benchmark::State& state) {
    int side = static_cast<int>(state.range(0));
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
            place(i, frame, &x, &y);
            SDL_Rect src{(i % 4) * 16, 0, side, side};
            SDL_Rect dst{static_cast<int>(x), static_cast<int>(y), side, side};
            SDL_RenderCopy(renderer, texture, &src, &dst);
        }
        SDL_RenderPresent(renderer);
        ++frame;
    }
    g_sdlFps[side] = frame / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["fps"] = g_sdlFps[side];
    state.counters["allCpuMs/frame"] = (processCpuSeconds() - cpuBefore) * 1000.0 / std::max(frame, 1);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(std::to_string(kSprites) + " sprites of " + std::to_string(side) + "x" + std::to_string(side) +
                   ", SDL renderer " + (info.name ? info.name : "?"));
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (glWindow && glContext) SDL_GL_MakeCurrent(glWindow, glContext);
}
BENCHMARK(BM_SDLRenderCopy)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    auto* xserver = new gxtest::PrivateXServer("1280x1024x24");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& kv : g_batchFps) {
        auto sdl = g_sdlFps.find(kv.first);
        if (sdl == g_sdlFps.end() || sdl->second <= 0) continue;
        std::printf("%d sprites of %dx%d: sprite batch node %.1f fps, SDL_RenderCopy %.1f fps, ratio %.2f\n", kSprites,
                    kv.first, kv.first, kv.second, sdl->second, kv.second / sdl->second);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    delete xserver; // _Exit runs no destructors
    std::_Exit(0);
}
