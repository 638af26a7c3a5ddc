// Cold start to the first drawn frame ("kestrevale --window --frames 1",
// which ends after that frame; the figure includes the short shut-down) under
// a private Xvfb, median of 10, against a bare SDL2 window of the program's
// size that makes its GL context, draws one frame and ends (this program
// started again with --bare-window), the ratio printed; beside it the time
// from the start to the first swap alone, read by the preloaded frame clock,
// with its ratio, and from that swap to the end (the shut-down after the
// first frame) with its ratio; and a 1,000-item RSS
// feed read by the news manager against tinyxml2 building a document of the
// same bytes. KV_APP_PROGRAM names another build's program to start instead.
#include "gxmanagers/RssFeedManager.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"

#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <SDL.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_self;

// The peer: what any SDL2 + GL program costs to show its first frame.
int bareWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // The program's window on a 1920x1080 screen.
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 1632, 918, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 1;
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Milliseconds from each start to its first swap, and from that swap to the
// end, by subject.
std::vector<double> g_programSwaps, g_bareSwaps, g_programExits, g_bareExits;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs argv to its end; firstSwapMs gets the time from `start` to its first
// swap's end as the frame clock logged it (steady clock, as the log's), and
// exitMs the time from that swap to the end.
int run(const std::vector<std::string>& argv, const testsupport::TempDir& home,
        std::chrono::steady_clock::time_point start, double& firstSwapMs, double& exitMs)
{
    const std::string log = home.file("first.frames");
    std::filesystem::remove(log);
    testsupport::ProgramOptions options;
    options.environment = {"LD_PRELOAD=" KV_FRAME_CLOCK, "KV_FRAME_LOG=" + log};
    testsupport::ProgramUnderTest program(argv, options);
    const int code = program.started() ? program.wait(std::chrono::seconds(600)) : -1;
    const long long endedNs = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    long long startNs = 0, endNs = 0;
    std::ifstream in(log);
    const bool swapped = bool(in >> startNs >> endNs);
    firstSwapMs = swapped ? double(endNs - start.time_since_epoch() / std::chrono::nanoseconds(1)) / 1e6 : 0;
    exitMs = swapped ? double(endedNs - endNs) / 1e6 : 0;
    return code;
}

void coldStarts(benchmark::State& state, const std::vector<std::string>& argv, std::vector<double>& swaps,
                std::vector<double>& exits)
{
    unsetenv("DISPLAY");
    testsupport::PrivateXServer x("1920x1080x24");
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("XDG_STATE_HOME", home.path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double firstSwapMs = 0, exitMs = 0;
        if (run(argv, home, start, firstSwapMs, exitMs) != 0 || firstSwapMs <= 0) {
            state.SkipWithError("no frame drawn");
            break;
        }
        swaps.push_back(firstSwapMs);
        exits.push_back(exitMs);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    const char* other = std::getenv("KV_APP_PROGRAM");
    const std::string program = other && *other ? other : KV_PROGRAM;
    coldStarts(state, {program, "--window", "--frames", "1"}, g_programSwaps, g_programExits);
}
BENCHMARK(BM_ColdStartToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_BareSDLWindowToFirstFrame(benchmark::State& state)
{
    coldStarts(state, {g_self, "--bare-window"}, g_bareSwaps, g_bareExits);
}
BENCHMARK(BM_BareSDLWindowToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

std::string feedOf(int items)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>News</title>\n";
    for (int i = 0; i < items; ++i)
        doc += "<item><title>Item " + std::to_string(i) + " &amp; more</title><link>https://example.org/" +
               std::to_string(i) +
               "</link><pubDate>Tue, 10 Jun 2003 09:41:01 +0200</pubDate>"
               "<content:encoded><![CDATA[<p>A paragraph of news number " +
               std::to_string(i) + ", with <b>bold</b> words.</p>]]></content:encoded></item>\n";
    return doc + "</channel></rss>\n";
}

const std::string& feed()
{
    static const std::string doc = feedOf(1000);
    return doc;
}

double g_manager = 0, g_tinyxml = 0, g_programStart = 0, g_bareStart = 0;

void BM_FeedNewsManager(benchmark::State& state)
{
    gx::RssFeedManager manager;
    for (auto _ : state) {
        const bool ok = manager.parseFeed(feed().data(), feed().size());
        if (!ok || manager.items().size() != 1000) {
            state.SkipWithError("feed not read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed().size()));
}
BENCHMARK(BM_FeedNewsManager)->Unit(benchmark::kMicrosecond);

void BM_FeedTinyXml2(benchmark::State& state)
{
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(feed().data(), feed().size()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("feed not read");
            break;
        }
        benchmark::DoNotOptimize(doc.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed().size()));
}
BENCHMARK(BM_FeedTinyXml2)->Unit(benchmark::kMicrosecond);

// Keeps the per-iteration times of the two feed readers for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                if (run.run_name.function_name == "BM_ColdStartToFirstFrame")
                    g_programStart = run.GetAdjustedRealTime();
                if (run.run_name.function_name == "BM_BareSDLWindowToFirstFrame")
                    g_bareStart = run.GetAdjustedRealTime();
            }
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double perIteration = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_FeedNewsManager")
                g_manager = perIteration;
            if (run.benchmark_name() == "BM_FeedTinyXml2")
                g_tinyxml = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow();
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_programStart > 0 && g_bareStart > 0)
        std::printf("start-up to the first drawn main screen: %.0f ms, a bare SDL2 window %.0f ms: %.2fx\n",
                    g_programStart, g_bareStart, g_programStart / g_bareStart);
    const double programSwap = median(g_programSwaps), bareSwap = median(g_bareSwaps);
    if (programSwap > 0 && bareSwap > 0)
        std::printf("start to the first swap alone: %.0f ms, a bare SDL2 window %.0f ms: %.2fx\n", programSwap,
                    bareSwap, programSwap / bareSwap);
    const double programExit = median(g_programExits), bareExit = median(g_bareExits);
    if (programExit > 0 && bareExit > 0)
        std::printf("exit after the first frame: %.0f ms, a bare SDL2 window %.0f ms: %.2fx\n", programExit, bareExit,
                    programExit / bareExit);
    if (g_manager > 0 && g_tinyxml > 0)
        std::printf("1,000-item feed: news manager / tinyxml2 document = %.2f\n", g_manager / g_tinyxml);
    benchmark::Shutdown();
    return 0;
}
