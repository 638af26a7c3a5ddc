// The tab-separated store's rows per second (one MATCH_STOP row, written
// and flushed per event) against a plain stream appending and flushing the
// same row text; and the encoding of 10,000 events into upload bodies by
// the JSON pack and by the form-encoded stats upload.
#include "analytics/AmplitudeREST.h"
#include "analytics/AmplitudeWebService.h"
#include "analytics/TSVPack.h"

#include "testsupport/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;
double s_store = 0, s_raw = 0; // rows per second of the last run

// Gives 0 when no time has passed, which main() takes as not measured.
double rate(benchmark::IterationCount count, Clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

// The one event that the store, the plain appends and the JSON encoding all work on, so their
// figures concern the same data.
Tracking::Event matchStop()
{
    Tracking::MatchStopEvent event;
    event.header.get<Tracking::Header::device_id_field>() = "d0c6a3b1-1a2b-4c5d-8e9f-0123456789ab";
    event.header.get<Tracking::Header::event_id_field>() = 42;
    event.header.get<Tracking::Header::session_id_field>() = 1700000000000;
    event.header.get<Tracking::Header::version_name_field>() = "3.0.6-2456-1afe5fe5";
    event.header.get<Tracking::Header::os_name_field>() = Tracking::Platform::windows;
    event.header.get<Tracking::Header::ip_address_field>() = "$remote";
    event.header.get<Tracking::Header::dlc_owned_field>() = {"necromancer", "grand_dames", "cursed"};
    event.group.get<Tracking::Match::match_session_id_field>() = "123456789";
    event.group.get<Tracking::Match::mode_field>() = Tracking::Mode::online;
    event.group.get<Tracking::Match::time_active_sec_field>() = 1234.5f;
    event.group.get<Tracking::Match::is_online_field>() = Tracking::FlagYes;
    event.group.get<Tracking::Match::turn_count_field>() = 10;
    event.group.get<Tracking::Match::player_score_field>() = 87;
    return event;
}

void BM_StoreRows(benchmark::State& state)
{
    testsupport::TempDir dir;
    Tracking::Pack::TSV store(dir.path());
    store.open();
    const Tracking::Event event = matchStop();
    // Started after the store is open and the event built, so the rate covers the pack() calls
    // alone.
    const auto start = Clock::now();
    for (auto _ : state)
        store.pack(event);
    state.SetItemsProcessed(state.iterations());
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the rate, and the longest run comes last.
    s_store = rate(state.iterations(), start);
}
BENCHMARK(BM_StoreRows)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Lets the store write a single row and reads it back, so that both sides put out the same bytes.
// The store is closed before the file is read.
void BM_PlainAppends(benchmark::State& state)
{
    testsupport::TempDir dir;
    Tracking::Pack::TSV store(dir.path());
    store.open();
    store.pack(matchStop());
    store.close();
    std::string row = testsupport::readFile(dir.file("MATCH_STOP.tsv"));
    // Drops the first line and keeps the row with its line end: "a\nb\n" becomes "b\n". Without
    // any line end, npos + 1 wraps to 0 and the whole text stays.
    row = row.substr(row.find('\n') + 1);
    std::ofstream out(dir.file("plain.tsv"), std::ios::app);
    const auto start = Clock::now();
    for (auto _ : state) {
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
        // Flushed for every row, as otherwise the stream would gather many rows into one write and
        // the comparison would not be even.
        out.flush();
    }
    state.SetItemsProcessed(state.iterations());
    s_raw = rate(state.iterations(), start);
}
BENCHMARK(BM_PlainAppends)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Events per iteration in both encoding benchmarks, so a reported 25 ms means 2.5 us an event.
constexpr int kBatch = 10000;

void BM_EncodeJSON10000(benchmark::State& state)
{
    Tracking::Pack::AmplitudeREST pack("0123456789abcdef0123456789abcdef");
    const Tracking::Event event = matchStop();
    // Adding up the body sizes and handing the sum to DoNotOptimize keeps the compiler from
    // discarding the encoding as unused.
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            bytes += VRN::AmplitudeRESTWebService::create(pack.encode(event))->getBody().size();
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_EncodeJSON10000)->Unit(benchmark::kMillisecond);

// The properties are built once outside the loop; what is timed is creating a service for each
// event, appending the event and building the query.
void BM_EncodeForm10000(benchmark::State& state)
{
    VRN::StatsTracker::ApplicationInfo application{
        "kv", "com.vornhale.kv", "0123456789abcdef0123456789abcdef", "kv", "3.0.6-2456-1afe5fe5", "steam", ""};
    VRN::StatsTracker::DeviceInfo device{"en-US", "1920x1080", "d0c6a3b1", "6.1", "windows"};
    VRN::StatsProperties properties, user;
    VRN::setStatsProperty(properties, "match_session_id", "123456789");
    VRN::setStatsProperty(properties, "player_count_human", 2);
    VRN::setStatsProperty(properties, "is_ranked", true);
    VRN::setStatsProperty(user, "time_ltd", std::int64_t(36000));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // The loop index goes in as the last argument, so the services of a batch are not all
            // built from the same input.
            auto service = VRN::AmplitudeWebService::create(application, device, "1234", 1700000000000, i);
            service->appendEvent("TABLE_START", properties, user);
            bytes += service->buildURL(true).getQuery().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_EncodeForm10000)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN() because the ratio can be printed only after the runs.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both rates are needed: a filter that leaves out either benchmark leaves its rate at 0, and
    // no line is printed. Rates of 150,000 and 300,000 rows would print a ratio of 0.50.
    if (s_store > 0 && s_raw > 0)
        std::printf("store: %.0f rows/s, plain appends: %.0f rows/s, store / plain: %.2f\n", s_store, s_raw,
                    s_store / s_raw);
    return 0;
}
