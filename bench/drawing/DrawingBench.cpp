// Frame time of a draw node of 10,000 segments and 100 sprites drawn under a
// clipping node with a stencil and under a plain node, frames of the two
// alternating, through the director on a GL window (a private Xvfb when no
// display is set); the ratio of the two is printed. Then debug-console commands answered per
// second by a console on a loopback port the system picked.

#include "../WindowBenchMain.h"
#include "gx/GXClippingNode.h"
#include "gx/GXConsole.h"
#include "gx/GXDirector.h"
#include "gx/GXDrawNode.h"
#include "gx/GXImage.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"
#include "gxplatform/GXEGLView.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSegments = 10000, kSprites = 100;
std::map<bool, double> g_frameSeconds; // by clipped

gx::GXDirector* setUpDirector()
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (!director->getOpenGLView()) {
        if (gx::GXEGLView* view = gx::GXEGLView::create("gx drawing bench", kWidth, kHeight)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
            director->setProjection(gx::kGXDirectorProjection2D);
        }
    }
    return director;
}

gx::GXTexture2D* spriteTexture()
{
    std::vector<unsigned char> px(32 * 32 * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : (i * 7) % 256);
    auto* image = new gx::GXImage();
    image->initWithImageData(px.data(), static_cast<int>(px.size()), gx::GXImage::kFmtRawData, 32, 32, 8);
    gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addUIImage(image, "drawing-bench", true);
    image->release();
    return texture;
}

// The draw node and the sprites, under a clipping node or a plain node.
gx::GXNode* holderOf(bool clipped)
{
    gx::GXNode* holder;
    if (clipped) {
        // The stencil covers the window: both holders draw the same pixels, the cost of clipping is the difference.
        holder =
            gx::GXClippingNode::create(gx::GXLayerColor::create(gx::gxColor4B{255, 255, 255, 255}, kWidth, kHeight));
    } else {
        holder = gx::GXNode::create();
    }
    gx::GXDrawNode* lines = gx::GXDrawNode::create();
    for (int i = 0; i < kSegments; ++i) {
        const float x = static_cast<float>((i * 37) % kWidth), y = static_cast<float>((i * 53) % kHeight);
        lines->drawSegment(gx::GXPoint(x, y), gx::GXPoint(x + 20, y + 10), 1.5f, gx::gxColor4F{0.2f, 0.6f, 1, 1});
    }
    holder->addChild(lines);
    gx::GXTexture2D* texture = spriteTexture();
    for (int i = 0; i < kSprites; ++i) {
        gx::GXSprite* s = gx::GXSprite::createWithTexture(texture);
        s->setPosition(gx::GXPoint(static_cast<float>((i * 97) % kWidth), static_cast<float>((i * 61) % kHeight)));
        holder->addChild(s);
    }
    return holder;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames of the two holders alternate, so that a change of load on the machine
// weighs on both alike; each iteration draws one frame of each.
void BM_ClippedAgainstPlainFrames(benchmark::State& state)
{
    gx::GXDirector* director = setUpDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXScene* scene = gx::GXScene::create();
    gx::GXNode* plain = holderOf(false);
    gx::GXNode* clipped = holderOf(true);
    scene->addChild(plain);
    scene->addChild(clipped);
    director->replaceScene(scene, gx::GXDirector::kNoStats);
    director->mainLoop();
    double plainSeconds = 0, clippedSeconds = 0;
    for (auto _ : state) {
        for (bool clip : {false, true}) {
            plain->setVisible(!clip);
            clipped->setVisible(clip);
            const auto start = std::chrono::steady_clock::now();
            director->mainLoop();
            glFinish(); // count the drawing, not just its queuing
            (clip ? clippedSeconds : plainSeconds) += secondsSince(start);
        }
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        g_frameSeconds[false] = plainSeconds / n;
        g_frameSeconds[true] = clippedSeconds / n;
        state.counters["plain ms"] = 1000 * plainSeconds / n;
        state.counters["clipped ms"] = 1000 * clippedSeconds / n;
        state.counters["clipped/plain"] = clippedSeconds / plainSeconds;
    }
}
BENCHMARK(BM_ClippedAgainstPlainFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// One command, one answer, over a real loopback connection.
void BM_ConsoleCommands(benchmark::State& state)
{
    gx::Console console([](std::function<void()>) {});
    if (!console.listenOnTCP(0)) {
        state.SkipWithError("console cannot listen");
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(console.getPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("cannot connect");
        ::close(fd);
        return;
    }
    const std::string prompt("> \0", 3);
    auto readUntilPrompt = [&] {
        std::string got;
        char chunk[256];
        while (got.size() < prompt.size() || got.compare(got.size() - 3, 3, prompt) != 0) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    };
    readUntilPrompt();
    const std::string line = "version\n";
    for (auto _ : state) {
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (!readUntilPrompt()) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    ::close(fd);
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConsoleCommands)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return windowbench::runOnPrivateDisplay(argc, argv, "1024x768x24", [] {
        if (g_frameSeconds.count(false) && g_frameSeconds.count(true) && g_frameSeconds[false] > 0)
            std::printf("clipped / plain frame time: %.2f\n", g_frameSeconds[true] / g_frameSeconds[false]);
    });
}
