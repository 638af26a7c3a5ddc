// Whole five-player games through the single-device engine and the time to
// replay a recorded game: the actions into a fresh server, and the server
// events into a fresh client replica (beside plain parsing of those events).
#include "testsupport/RandomPlayDriver.h"

#include "kvdm/GameBox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "gameEvent.pb.h"

using namespace kvdm;

namespace {

RandomPlayOptions fivePlayers(uint32_t seed)
{
    RandomPlayOptions o;
    o.players = 5;
    o.seed = seed;
    o.secondReplica = true;
    return o;
}

const RandomPlayResult& recorded()
{
    static RandomPlayResult r = RandomPlayDriver(fivePlayers(4242)).playNewGame();
    return r;
}

void replayEventsIntoReplica(const std::shared_ptr<GameBox>& box, const std::vector<std::string>& events)
{
    ClientRulesEngine replica(box, nullptr);
    for (const std::string& bytes : events) {
        auto m = std::make_unique<pb::GameEvent>();
        m->ParseFromString(bytes);
        replica.applyEvent(GameEventToClient::adopt(std::move(m)));
    }
    benchmark::DoNotOptimize(replica.gameState().turn());
}

size_t parseEvents(const std::vector<std::string>& events)
{
    size_t n = 0;
    for (const std::string& bytes : events) {
        pb::GameEvent m;
        m.ParseFromString(bytes);
        n += static_cast<size_t>(m.eventid());
    }
    return n;
}

void BM_WholeFivePlayerGame(benchmark::State& state)
{
    uint32_t seed = 1;
    int64_t actions = 0;
    for (auto _ : state) {
        RandomPlayResult r = RandomPlayDriver(fivePlayers(seed++)).playNewGame();
        if (!r.finished)
            state.SkipWithError("a game did not finish");
        actions += r.actions;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["actions/game"] = benchmark::Counter(static_cast<double>(actions) / state.iterations());
}
BENCHMARK(BM_WholeFivePlayerGame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplayActionsIntoServer(benchmark::State& state)
{
    const RandomPlayResult& r = recorded();
    RandomPlayOptions o = fivePlayers(4242);
    for (auto _ : state)
        benchmark::DoNotOptimize(replayActions(o, r.clientActions, r.actionSeats).size());
    state.counters["actions"] = static_cast<double>(r.clientActions.size());
}
BENCHMARK(BM_ReplayActionsIntoServer)->Unit(benchmark::kMillisecond);

void BM_ReplayEventsIntoReplica(benchmark::State& state)
{
    const RandomPlayResult& r = recorded();
    auto box = GameBox::create(RandomPlayDriver::makeOptions(fivePlayers(4242)));
    for (auto _ : state)
        replayEventsIntoReplica(box, r.serverEvents);
    state.counters["events"] = static_cast<double>(r.serverEvents.size());
}
BENCHMARK(BM_ReplayEventsIntoReplica)->Unit(benchmark::kMillisecond);

void BM_ParseRecordedEventsOnly(benchmark::State& state)
{
    const RandomPlayResult& r = recorded();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseEvents(r.serverEvents));
}
BENCHMARK(BM_ParseRecordedEventsOnly)->Unit(benchmark::kMillisecond);

template <class F>
double secondsPerRun(F&& f, int runs)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const RandomPlayResult& r = recorded();
    auto box = GameBox::create(RandomPlayDriver::makeOptions(fivePlayers(4242)));
    double replay = secondsPerRun([&] { replayEventsIntoReplica(box, r.serverEvents); }, 20);
    double parse = secondsPerRun([&] { benchmark::DoNotOptimize(parseEvents(r.serverEvents)); }, 20);
    std::printf("replaying a recorded %zu-event game into a replica: %.3f ms, %.1fx plain parsing (%.3f ms)\n",
                r.serverEvents.size(), replay * 1e3, parse > 0 ? replay / parse : 0.0, parse * 1e3);
    benchmark::Shutdown();
    return 0;
}
