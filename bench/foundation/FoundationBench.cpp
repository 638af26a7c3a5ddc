// Notification posts with 50 observers, and StringUtils::format against
// snprintf for "%d"; prints the format/snprintf ratio after the run.
#include "VRN/NotificationCenter.h"
#include "VRN/StringUtils.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Each benchmark fills its own center or formats its own counter, and setup stays outside the
// timed loop, so only posting or formatting is measured. The reporter keeps the time per iteration
// of each run by name, and main looks those names up after the run to derive the ratio and the
// posts per second.
constexpr int kObservers = 50;

void BM_PostAnySender(benchmark::State& state)
{
    VRN::NotificationCenter center;
    // Only the addresses are used, as 50 distinct observer identities; the ints are never read, so
    // they stay uninitialised.
    int observers[kObservers];
    long long calls = 0;
    // The last argument cycles through -100, 0 and 100 as i % 3 goes 0, 1, 2, giving 17, 17 and 16
    // registrations.
    for (int i = 0; i < kObservers; ++i)
        center.addObserver(&observers[i], "PlayerStateChanged", [&calls](void*, const VRN::Notification&) { ++calls; },
                           nullptr, (i % 3) * 100 - 100);
    for (auto _ : state)
        center.postNotification("PlayerStateChanged", nullptr);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
    // Reads 50 when each post reaches every observer once, which makes a missed or doubled
    // delivery visible beside the timing.
    state.counters["calls/post"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PostAnySender);

void BM_PostSenderSpecific(benchmark::State& state)
{
    VRN::NotificationCenter center;
    int observers[kObservers];
    int sender = 0;
    long long calls = 0;
    for (int i = 0; i < kObservers; ++i)
        center.addObserver(&observers[i], "PlayerStateChanged", [&calls](void*, const VRN::Notification&) { ++calls; },
                           &sender, (i % 3) * 100 - 100);
    for (auto _ : state)
        center.postNotification("PlayerStateChanged", &sender);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
    state.counters["calls/post"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PostSenderSpecific);

void BM_PostPrebuiltNotification(benchmark::State& state)
{
    VRN::NotificationCenter center;
    int observers[kObservers];
    int sender = 0;
    long long calls = 0;
    // Odd i registers for &sender and even i for nullptr, so the 50 observers split 25 and 25.
    for (int i = 0; i < kObservers; ++i)
        center.addObserver(&observers[i], "PlayerStateChanged", [&calls](void*, const VRN::Notification&) { ++calls; },
                           i % 2 ? &sender : nullptr);
    // Built once before the loop, so constructing the notification is not part of the time per
    // post.
    const VRN::Notification notification("PlayerStateChanged", &sender);
    for (auto _ : state)
        center.postNotification(notification);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostPrebuiltNotification);

void BM_FormatInt(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        std::string text = StringUtils::format("%d", value++);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatInt);

void BM_SnprintfInt(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
        // hold it.
        char buffer[16];
        const int length = std::snprintf(buffer, sizeof buffer, "%d", value++);
        // Builds a std::string as BM_FormatInt does, so both loops pay for one; the returned
        // length excludes the terminator.
        std::string text(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfInt);

// Keeps each run's time per iteration so the ratio can be printed.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Runs without iterations are left out, and a later run of the same name replaces the earlier
    // time. The base call still prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto format = reporter.times.find("BM_FormatInt");
    const auto snprintfTime = reporter.times.find("BM_SnprintfInt");
    // A benchmark filtered out on the command line has no entry, so its line is skipped; the check
    // above zero guards the division.
    if (format != reporter.times.end() && snprintfTime != reporter.times.end() && snprintfTime->second > 0)
        std::printf("StringUtils::format(\"%%d\") / snprintf time ratio: %.2f\n", format->second / snprintfTime->second);
    const auto any = reporter.times.find("BM_PostAnySender");
    const auto specific = reporter.times.find("BM_PostSenderSpecific");
    // Times are in nanoseconds, the library's default unit, so 500 ns per post prints as 2000000.
    if (any != reporter.times.end() && any->second > 0)
        std::printf("posts per second, 50 any-sender observers: %.0f\n", 1e9 / any->second);
    if (specific != reporter.times.end() && specific->second > 0)
        std::printf("posts per second, 50 sender-specific observers: %.0f\n", 1e9 / specific->second);
    benchmark::Shutdown();
    return 0;
}
