// Cold start to the first drawn frame ("kestrevale --window --frames 1",
// which ends after that frame; the figure includes the short shut-down) under
// a private Xvfb, median of 10; and a 1,000-item RSS feed read by the news
// manager against tinyxml2 building a document of the same bytes.
#include "gxmanagers/RssFeedManager.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

int runProgram()
{
    std::string program = KV_PROGRAM, window = "--window", frames = "--frames", one = "1";
    char* argv[] = {program.data(), window.data(), frames.data(), one.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    unsetenv("DISPLAY");
    testsupport::PrivateXServer x("1920x1080x24");
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("XDG_STATE_HOME", home.path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (runProgram() != 0) {
            state.SkipWithError("the program did not draw a frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)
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

double g_manager = 0, g_tinyxml = 0;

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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_manager > 0 && g_tinyxml > 0)
        std::printf("1,000-item feed: news manager / tinyxml2 document = %.2f\n", g_manager / g_tinyxml);
    benchmark::Shutdown();
    return 0;
}
