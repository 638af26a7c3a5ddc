// Frames of a five-player game between computer players with every expansion
// on the real program (kvscreen) at a 1280x720 and a 1920x1080 window, timed from outside by the
// preloaded frame clock (from the loop's wait to the swap), against two
// peers in the same run drawing the program's own frame (its snapshot) with
// SDL2's renderer at 60 Hz: redrawn whole as sprites, as many as the
// program's draw calls, and one full-window blit. Printed per subject: frame
// median, p99, the share over 16.7 ms and frames per second, overall and
// while the screen moves (gaps of still screens left out), and how many of
// the frames over 16.7 ms were shown whole and how many showed two thirds of
// the window or more; then the
// program's ratios to each peer, and the goals: at 1280x720 the program's
// p99 beside a 60 Hz frame (16.7 ms), at 1920x1080 its largest frame beside
// twice the blit's p99. What the slow frames cost follows (how many were
// swapped whole, uploaded pictures, copied the window into a texture, ran
// the picture decoder, waited for a core); KV_FRAMES_SLOW=1 lists each
// slow frame as well. Each subject runs for the seconds of the
// second argument after a settling time. Run it also pinned, as the game is
// measured: taskset -c 0,1 bench/frames_bench. KV_FRAMES_PROGRAM names
// another build's kvscreen to measure instead (an older one, against the
// same peers and clock).
#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every expansion, named as older builds of kvscreen know them too.
constexpr const char* kEveryPack = "ashgrove,tamsvel,dunmarrow,quillspire,fenwhisk";
constexpr auto kSettle = 4s; // start-up, the first loads and the entrance
constexpr double kFrameBudgetMs = 1000.0 / 60;
// A gap longer than this between two frames is a still screen (nothing to
// draw, as between a computer player's moves), not a slow frame.
constexpr long long kStillGapNs = 100'000'000;

struct Figures {
    double medianMs = 0, p99Ms = 0, overBudgetPercent = 0, framesPerSecond = 0, movingFramesPerSecond = 0,
           medianDraws = 0, slowShownWholePercent = 0, slowShownMostPercent = 0, maxMs = 0;
    // Of the frames over 16.7 ms: swapped whole, with pictures uploaded, with
    // the window copied into a texture, with the decoder on a core; and the
    // mean share of such a frame's time its thread waited for a core.
    double slowSwappedPercent = 0, slowUploadPercent = 0, slowBlitPercent = 0, slowDecoderPercent = 0,
           slowWaitPercent = 0;
    size_t slow = 0;
    int width = 0, height = 0;
    size_t frames = 0;
};

struct Frame {
    long long startNs, endNs;
    long draws;
    int width, height;
    long long shown; // pixels the present put on the window
    // Bytes uploaded to textures, pixels copied between framebuffers, copies
    // of the back buffer to the window (0: swapped), and scheduler times (ns).
    long long uploaded, blitted, copies, presentNs, xReplyNs, mainRun, mainWait, rasterRun, rasterWait, decoderRun;
};

std::vector<Frame> readLog(const std::string& path)
{
    std::vector<Frame> frames;
    std::ifstream in(path);
    Frame f{};
    while (in >> f.startNs >> f.endNs >> f.draws >> f.width >> f.height >> f.shown >> f.uploaded >> f.blitted >>
           f.copies >> f.presentNs >> f.xReplyNs >> f.mainRun >> f.mainWait >> f.rasterRun >> f.rasterWait >>
           f.decoderRun)
        frames.push_back(f);
    return frames;
}

double at(std::vector<double> values, double quantile)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * quantile))];
}

// The frames that started after the settling time, from the first frame on.
Figures figuresOf(const std::vector<Frame>& all)
{
    Figures figures;
    if (all.empty())
        return figures;
    const long long from = all.front().endNs + std::chrono::nanoseconds(kSettle).count();
    std::vector<Frame> frames;
    std::copy_if(all.begin(), all.end(), std::back_inserter(frames), [&](const Frame& f) { return f.startNs >= from; });
    if (frames.size() < 2)
        return figures;
    std::vector<double> ms, draws;
    for (const Frame& f : frames) {
        ms.push_back(double(f.endNs - f.startNs) / 1e6);
        draws.push_back(double(f.draws));
    }
    figures.frames = frames.size();
    figures.medianMs = at(ms, 0.5);
    figures.p99Ms = at(ms, 0.99);
    figures.overBudgetPercent =
        100.0 * double(std::count_if(ms.begin(), ms.end(), [](double v) { return v > kFrameBudgetMs; })) /
        double(ms.size());
    figures.framesPerSecond = double(frames.size() - 1) / (double(frames.back().endNs - frames.front().endNs) / 1e9);
    long long movingNs = 0;
    size_t moving = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const long long gap = frames[i].endNs - frames[i - 1].endNs;
        if (gap < kStillGapNs)
            movingNs += gap, ++moving;
    }
    figures.movingFramesPerSecond = movingNs ? double(moving) / (double(movingNs) / 1e9) : 0;
    figures.medianDraws = at(draws, 0.5);
    figures.maxMs = *std::max_element(ms.begin(), ms.end());
    size_t slow = 0, slowWhole = 0, slowMost = 0, swapped = 0, upload = 0, blit = 0, decoder = 0;
    double waitShare = 0;
    const bool list = std::getenv("KV_FRAMES_SLOW") && *std::getenv("KV_FRAMES_SLOW") == '1';
    for (size_t i = 0; i < frames.size(); ++i)
        if (ms[i] > kFrameBudgetMs) {
            const Frame& f = frames[i];
            const long long window = (long long)f.width * f.height;
            ++slow;
            slowWhole += f.shown >= window;
            slowMost += 3 * f.shown >= 2 * window;
            swapped += f.copies == 0;
            upload += f.uploaded > 0;
            blit += f.blitted > 0;
            decoder += f.decoderRun > 0;
            waitShare += double(f.mainWait) / double(f.endNs - f.startNs);
            if (list)
                std::printf("  slow %dx%d %7.2f ms: shown %5.1f%% in %lld cop%s, %lld draws, uploaded %.1f MB, "
                            "blitted %.1f%% of the window, present %.1f ms, X replies %.1f ms, main on a core "
                            "%.1f ms waiting %.1f ms, renderer threads %.1f ms waiting %.1f ms, decoder %.1f ms\n",
                            f.width, f.height, ms[i], 100.0 * double(f.shown) / double(window), f.copies,
                            f.copies == 1 ? "y" : "ies", (long long)f.draws, double(f.uploaded) / 1e6,
                            100.0 * double(f.blitted) / double(window), double(f.presentNs) / 1e6,
                            double(f.xReplyNs) / 1e6, double(f.mainRun) / 1e6, double(f.mainWait) / 1e6,
                            double(f.rasterRun) / 1e6, double(f.rasterWait) / 1e6, double(f.decoderRun) / 1e6);
        }
    const auto percent = [slow](size_t n) { return slow ? 100.0 * double(n) / double(slow) : 0; };
    figures.slow = slow;
    figures.slowShownWholePercent = percent(slowWhole);
    figures.slowShownMostPercent = percent(slowMost);
    figures.slowSwappedPercent = percent(swapped);
    figures.slowUploadPercent = percent(upload);
    figures.slowBlitPercent = percent(blit);
    figures.slowDecoderPercent = percent(decoder);
    figures.slowWaitPercent = slow ? 100.0 * waitShare / double(slow) : 0;
    figures.width = frames.back().width;
    figures.height = frames.back().height;
    return figures;
}

// Runs argv with the frame clock for the settling time and `seconds` more.
Figures timed(const std::vector<std::string>& argv, const testsupport::TempDir& home, const std::string& name,
              int seconds, const std::string& snapshot = {})
{
    const std::string log = home.file(name + ".frames");
    testsupport::ProgramOptions options;
    options.environment = {"LD_PRELOAD=" KV_FRAME_CLOCK, "KV_FRAME_LOG=" + log, "XDG_DATA_HOME=" + home.path(),
                           "HOME=" + home.path(), "SDL_AUDIODRIVER=dummy"};
    if (!snapshot.empty())
        options.environment.push_back("KV_FRAME_SNAPSHOT=" + snapshot);
    options.errorFile = home.file(name + ".err");
    testsupport::ProgramUnderTest program(argv, options);
    if (!program.started())
        return {};
    std::this_thread::sleep_for(kSettle + std::chrono::seconds(seconds) + 1s);
    program.stop();
    return figuresOf(readLog(log));
}

std::map<std::string, Figures> g_figures; // by "<size> <subject>"
std::vector<std::string> g_order;

void keep(benchmark::State& state, const std::string& key, const Figures& figures)
{
    g_figures[key] = figures;
    g_order.push_back(key);
    state.counters[key + " median_ms"] = figures.medianMs;
    state.counters[key + " p99_ms"] = figures.p99Ms;
    state.counters[key + " fps"] = figures.framesPerSecond;
    state.counters[key + " moving_fps"] = figures.movingFramesPerSecond;
}

// range(0): the window's height (1280x720 or 1920x1080); range(1): seconds.
void BM_FiveBotGameFrames(benchmark::State& state)
{
    const int height = int(state.range(0)), width = height * 16 / 9;
    const int seconds = int(state.range(1));
    // The program's window is 85 % of the screen.
    const std::string screen =
        std::to_string(int(width / 0.85) + 1) + "x" + std::to_string(int(height / 0.85) + 1) + "x24";
    for (auto _ : state) {
        unsetenv("DISPLAY");
        testsupport::PrivateXServer x(screen);
        testsupport::TempDir home;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string snapshot = home.file("frame.rgba");
        const char* other = std::getenv("KV_FRAMES_PROGRAM");
        const Figures program = timed({other && *other ? other : KV_KVSCREEN, "--saves", home.path(), "--players", "5",
                                       "--humans", "0", "--seed", "7", "--packs", kEveryPack},
                                      home, "program", seconds, snapshot);
        if (program.frames == 0 || !std::ifstream(snapshot)) {
            state.SkipWithError("the program drew no frames (see its errors in the run's folder)");
            return;
        }
        keep(state, size + " program", program);
        const std::string sprites = std::to_string(int(std::max(1.0, program.medianDraws)));
        keep(state, size + " same-content peer",
             timed({KV_SAME_CONTENT_PEER, snapshot, std::to_string(seconds + 6), sprites}, home, "same", seconds));
        keep(state, size + " blit peer",
             timed({KV_BLIT_PEER, snapshot, std::to_string(seconds + 6)}, home, "blit", seconds));
        state.SetIterationTime(double(seconds));
    }
}
BENCHMARK(BM_FiveBotGameFrames)
    ->Args({720, 20})
    ->Args({1080, 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void print()
{
    std::printf("\n%-32s %9s %9s %9s %9s %7s %10s %7s %11s %11s\n", "frames (wait to swap)", "median ms", "p99 ms",
                "max ms", "> 16.7 ms", "fps", "moving fps", "draws", "slow whole", "slow >= 2/3");
    for (const std::string& key : g_order) {
        const Figures& f = g_figures[key];
        std::printf("%-32s %9.2f %9.2f %9.2f %8.1f%% %7.1f %10.1f %7.0f %10.0f%% %10.0f%%\n", key.c_str(), f.medianMs,
                    f.p99Ms, f.maxMs, f.overBudgetPercent, f.framesPerSecond, f.movingFramesPerSecond, f.medianDraws,
                    f.slowShownWholePercent, f.slowShownMostPercent);
    }
    std::printf("\n%-32s %6s %9s %9s %9s %9s %12s\n", "slow frames (> 16.7 ms)", "count", "swapped", "uploads",
                "blits", "decoder", "main waited");
    for (const std::string& key : g_order) {
        const Figures& f = g_figures[key];
        if (key.find(" program") != std::string::npos)
            std::printf("%-32s %6zu %8.0f%% %8.0f%% %8.0f%% %8.0f%% %11.0f%%\n", key.c_str(), f.slow,
                        f.slowSwappedPercent, f.slowUploadPercent, f.slowBlitPercent, f.slowDecoderPercent,
                        f.slowWaitPercent);
    }
    for (const std::string& key : g_order) {
        const size_t cut = key.find(" program");
        if (cut == std::string::npos)
            continue;
        const Figures& program = g_figures[key];
        for (const char* peer : {" same-content peer", " blit peer"}) {
            const Figures& other = g_figures[key.substr(0, cut) + peer];
            if (other.medianMs > 0 && other.p99Ms > 0)
                std::printf("%s program /%s: median %.2fx, p99 %.2fx\n", key.substr(0, cut).c_str(), peer,
                            program.medianMs / other.medianMs, program.p99Ms / other.p99Ms);
        }
        const Figures& blit = g_figures[key.substr(0, cut) + " blit peer"];
        if (program.height == 720)
            std::printf("%s program: p99 %.2f ms beside a 60 Hz frame's %.2f ms: %s\n", key.substr(0, cut).c_str(),
                        program.p99Ms, kFrameBudgetMs, program.p99Ms <= kFrameBudgetMs ? "within" : "over");
        if (program.height == 1080 && blit.p99Ms > 0)
            std::printf("%s program: largest frame %.2f ms beside twice the blit's p99, %.2f ms: %s\n",
                        key.substr(0, cut).c_str(), program.maxMs, 2 * blit.p99Ms,
                        program.maxMs < 2 * blit.p99Ms ? "under" : "over");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print();
    benchmark::Shutdown();
    return 0;
}
