// Cold start to the first drawn frame ("kestrevale --window --frames 1",
// which ends after that frame) under a private Xvfb, ten rounds, against a
// bare SDL2 window of the program's size that makes its GL context, draws one
// frame and ends (a program of its own that links SDL2 and GL only, started
// the same way as the game). Each round starts each subject once; printed:
// the medians from the start to the end, to the first swap (read by the
// preloaded frame clock) and from that swap to the end, each against the
// peer's with the range of the rounds' ratios. KV_APP_PROGRAM names another
// build's program to start instead, KV_APP_BEFORE_PROGRAM one to start
// beside it (before and after a change in one run). Beside them, a
// 1,000-item RSS feed read by the news manager against tinyxml2 building a
// document of the same bytes. Run it pinned: taskset -c 0,1 bench/app_bench
#include "gxmanagers/RssFeedManager.h"

#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One program started again and again: milliseconds from each start to the
// end, to its first swap, and from that swap to the end.
struct Subject {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> totals, swaps, exits;
};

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

// The peer last; the program, and another build's when KV_APP_BEFORE_PROGRAM
// names one (the figures before a change, in the same run).
std::vector<Subject> g_subjects;

void addSubjects()
{
    const char* other = std::getenv("KV_APP_PROGRAM");
    const std::string program = other && *other ? other : KV_PROGRAM;
    if (const char* before = std::getenv("KV_APP_BEFORE_PROGRAM"); before && *before)
        g_subjects.push_back({"before", {before, "--window", "--frames", "1"}, {}, {}, {}});
    g_subjects.push_back({"program", {program, "--window", "--frames", "1"}, {}, {}, {}});
    g_subjects.push_back({"bare SDL2+GL", {KV_BARE_PEER}, {}, {}, {}});
}

// Each round starts every subject once, one after the other, so that a change
// of the machine's load falls on all of them alike.
void BM_ColdStartsToFirstFrame(benchmark::State& state)
{
    unsetenv("DISPLAY");
    testsupport::PrivateXServer x("1920x1080x24");
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("XDG_STATE_HOME", home.path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        const auto round = std::chrono::steady_clock::now();
        for (Subject& subject : g_subjects) {
            const auto start = std::chrono::steady_clock::now();
            double firstSwapMs = 0, exitMs = 0;
            if (run(subject.argv, home, start, firstSwapMs, exitMs) != 0 || firstSwapMs <= 0) {
                state.SkipWithError((subject.name + ": no frame drawn").c_str());
                return;
            }
            subject.totals.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            subject.swaps.push_back(firstSwapMs);
            subject.exits.push_back(exitMs);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - round).count());
    }
}
BENCHMARK(BM_ColdStartsToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Each subject's median against the peer's, with the range of the rounds' own ratios.
void printColdStarts()
{
    if (g_subjects.empty() || g_subjects.back().totals.empty())
        return;
    const Subject& peer = g_subjects.back();
    std::printf("\n%-14s %10s %10s %10s   %-26s %s\n", "median, ms", "to the end", "first swap", "exit",
                "to the end / peer [range]", "first swap / peer [range]");
    for (const Subject& s : g_subjects) {
        auto ratios = [&](const std::vector<double>& mine, const std::vector<double>& theirs) {
            std::vector<double> r;
            for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
                r.push_back(theirs[i] > 0 ? mine[i] / theirs[i] : 0);
            std::sort(r.begin(), r.end());
            char text[64];
            std::snprintf(text, sizeof text, "%.2fx [%.2f-%.2f]", median(r), r.empty() ? 0 : r.front(),
                          r.empty() ? 0 : r.back());
            return std::string(text);
        };
        std::printf("%-14s %10.0f %10.0f %10.0f   %-26s %s\n", s.name.c_str(), median(s.totals), median(s.swaps),
                    median(s.exits), ratios(s.totals, peer.totals).c_str(), ratios(s.swaps, peer.swaps).c_str());
    }
}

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
    addSubjects();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printColdStarts();
    if (g_manager > 0 && g_tinyxml > 0)
        std::printf("1,000-item feed: news manager / tinyxml2 document = %.2f\n", g_manager / g_tinyxml);
    benchmark::Shutdown();
    return 0;
}
