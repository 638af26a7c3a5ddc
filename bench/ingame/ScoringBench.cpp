// Frame time of the end-of-turn scoring with 20 bonuses on the five-player
// game screen (coins popping on regions and combos, flying to the docks,
// the total), through the director on a GL window under a private Xvfb,
// against SDL2's own renderer drawing the same screen in the same run: the
// still game screen (board picture, docks, panels, as the director drew it
// into a picture) and the same 20 coin pictures moving over the same number
// of frames. Median and p99 frames and the ratio of the medians are printed.
#include "kvingame/animations/EndOfTurnScoringAnimation.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "BotGameBench.h"

#include "kvbots/BotManager.h"
#include "kvdm/Board.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/layout/GXNodeLoader.h"
#include "testsupport/PrivateXServer.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDamage.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXImage.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScene.h"
#include "gxplatform/GXEGLView.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kBonuses = 20;

double g_engineFrameMs = 0, g_sdlFrameMs = 0;
int g_framesPerScoring = 0;
// The still screen the scoring plays over, top row first (RGBA).
std::vector<unsigned char> g_screenPixels;

double percentile(std::vector<double> ms, double p)
{
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(double(ms.size()) * p))];
}

// The running scene drawn once into a picture of the window's size.
std::vector<unsigned char> captureScene(gx::GXDirector* director)
{
    gx::GXRenderTexture* target = gx::GXRenderTexture::create(kWidth, kHeight);
    gx::GXScene* scene = director->getRunningScene();
    if (!target || !scene)
        return {};
    target->beginWithClear(0, 0, 0, 1);
    scene->visit();
    target->end();
    gx::GXImage* image = target->newGXImage(true);
    std::vector<unsigned char> pixels;
    if (image && image->getWidth() == kWidth && image->getHeight() == kHeight)
        pixels.assign(image->getData(), image->getData() + size_t(kWidth) * size_t(kHeight) * 4);
    if (image)
        image->release();
    return pixels;
}

// 20 bonuses over the board's regions and the players, every third one
// earned by the player's active race.
kvapp::EndOfTurnScoringAnimation::Bonuses bonusesOf(const kvdm::GameState& state)
{
    kvapp::EndOfTurnScoringAnimation::Bonuses bonuses;
    const auto& regions = state.board().regions();
    const auto& players = state.players();
    for (int i = 0; i < kBonuses && !regions.empty() && !players.empty(); ++i) {
        const kvdm::Player* player = players[size_t(i) % players.size()].get();
        const kvdm::RacePowerCombo* combo = player ? player->liveComboNotInDecline() : nullptr;
        const kvdm::ComboComponent* component = combo && i % 3 == 0 ? combo->race() : nullptr;
        bonuses.push_back(std::make_shared<kvdm::Bonus>(combo, player, 1 + i % 4,
                                                        regions[size_t(i * 7) % regions.size()], component));
    }
    return bonuses;
}

void BM_EndOfTurnScoringFiveDocks(benchmark::State& state)
{
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = ingamebench::benchDirector("scoring bench", kWidth, kHeight);
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    auto game = ingamebench::fiveBotGame(5);
    auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(-1));
    auto* screen = dynamic_cast<kvapp::StandardGameScreen*>(made.get());
    if (!screen) {
        state.SkipWithError("no standard game screen");
        return;
    }
    director->getRunningScene() ? director->replaceScene(made.get()) : director->runWithScene(made.get());
    // A turn or so of play, so the players hold combos; then the game holds still.
    for (int i = 0; i < 400 || screen->getDocks().size() < 5; ++i)
        director->mainLoop();
    screen->getAnimationQueue()->pause();
    g_screenPixels = captureScene(director);
    const auto bonuses = bonusesOf(game->getGameState());
    std::vector<double> ms;
    int frames = 0;
    const unsigned int overBefore = gx::GXDamage::framesOverPicture();
    for (auto _ : state) {
        auto scoring = kvapp::EndOfTurnScoringAnimation::create(game.get(), screen, bonuses, true);
        auto queue = gx::AnimationQueue::create();
        queue->queueAnimation(scoring, true);
        frames = 0;
        while (!scoring->isFinished() && frames < 5000) {
            const auto start = std::chrono::steady_clock::now();
            director->mainLoop();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++frames;
        }
    }
    screen->getAnimationQueue()->resume();
    if (ms.empty())
        return;
    g_engineFrameMs = percentile(ms, 0.5);
    g_framesPerScoring = frames;
    state.counters["median_frame_ms"] = g_engineFrameMs;
    state.counters["p99_frame_ms"] = percentile(ms, 0.99);
    state.counters["frames"] = frames;
    // Frames that put the still screen back from the copy kept under the coins.
    state.counters["over_kept_screen"] =
        double(gx::GXDamage::framesOverPicture() - overBefore) / double(state.iterations());
}

// The coin picture's pixels, decoded by the engine's PNG reader.
std::vector<unsigned char> coinPixels(int& width, int& height)
{
    gx::GXImage image;
    const std::string path = gx::GXFileUtils::sharedFileUtils()->fullPathForFilename("coin-bronze.png");
    if (!image.initWithImageFile(path.c_str()) || !image.hasAlpha())
        return {};
    width = image.getWidth();
    height = image.getHeight();
    return std::vector<unsigned char>(image.getData(), image.getData() + size_t(width) * size_t(height) * 4);
}

void BM_SDLRendererSameCoins(benchmark::State& state)
{
    static testsupport::PrivateXServer x("1280x720x24");
    ingamebench::benchDirector("scoring bench", kWidth, kHeight);
    int w = 0, h = 0;
    const std::vector<unsigned char> pixels = coinPixels(w, h);
    if (pixels.empty() || g_screenPixels.empty() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no coin picture, no still screen (run the scoring benchmark first) or no SDL video");
        return;
    }
    SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext glContext = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_CreateWindow("sdl scoring bench", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    SDL_Texture* coin = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(coin, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(coin, SDL_BLENDMODE_BLEND);
    // The screen under the coins is opaque: drawn without blending.
    SDL_Texture* still =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kWidth, kHeight);
    SDL_UpdateTexture(still, nullptr, g_screenPixels.data(), kWidth * 4);
    SDL_SetTextureBlendMode(still, SDL_BLENDMODE_NONE);
    const int frames = g_framesPerScoring > 0 ? g_framesPerScoring : 180;
    std::vector<double> ms;
    for (auto _ : state)
        for (int f = 0; f < frames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            SDL_RenderCopy(renderer, still, nullptr, nullptr);
            const float t = float(f) / float(frames);
            for (int i = 0; i < kBonuses; ++i) {
                // From a spot on the board to a dock along the bottom, growing as they go.
                const float x0 = float((i * 197) % kWidth), y0 = float((i * 131) % kHeight);
                const float x1 = float(100 + (i % 5) * 250), y1 = float(kHeight - 60);
                const int side = int(50 + 50 * std::sin(t * 3.1416f));
                SDL_Rect dst{int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), side, side};
                SDL_RenderCopy(renderer, coin, nullptr, &dst);
            }
            SDL_RenderPresent(renderer);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    SDL_DestroyTexture(coin);
    SDL_DestroyTexture(still);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (glWindow && glContext)
        SDL_GL_MakeCurrent(glWindow, glContext);
    if (ms.empty())
        return;
    g_sdlFrameMs = percentile(ms, 0.5);
    state.counters["median_frame_ms"] = g_sdlFrameMs;
    state.counters["p99_frame_ms"] = percentile(ms, 0.99);
}

BENCHMARK(BM_EndOfTurnScoringFiveDocks)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SDLRendererSameCoins)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_engineFrameMs > 0 && g_sdlFrameMs > 0)
        std::printf("scoring frame on the game screen / SDL renderer's same screen and coins: %.2f (median %.2f ms / "
                    "%.2f ms, %d frames)\n",
                    g_engineFrameMs / g_sdlFrameMs, g_engineFrameMs, g_sdlFrameMs, g_framesPerScoring);
    return 0;
}
