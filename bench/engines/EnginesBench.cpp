// Whole five-player games through the single-device engine and the time to
// replay a recorded game: the actions into a fresh server, and the server
// events into a fresh client replica (beside plain parsing of those events).
// Then printed figures: games per second back to back on one CPU, and four
// independent streams of games on four CPUs at once, with their ratio.
// KV_BENCH_CPUS="2,3,4,5" picks the CPUs (default: the first four allowed).
#include "testsupport/RandomPlayDriver.h"

#include "kvdm/GameBox.h"

#include <VRN/Worker.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "gameEvent.pb.h"

using namespace kvdm;

namespace {

// Every game here is played with these options, differing only in the seed. The replay benchmarks
// share one recording, made with seed 4242, and rebuild their server or game box from the same
// seed so that the recording fits. The throughput figures come after the registered benchmarks:
// threads pinned to chosen CPUs play games until a common deadline, and their counts are added up
// once all have been joined.
RandomPlayOptions fivePlayers(uint32_t seed)
{
    RandomPlayOptions o;
    o.players = 5;
    o.seed = seed;
    o.secondReplica = true;
    return o;
}

// The game is played on the first call and kept for the life of the process. Callers take the
// reference before their timed loop, so playing it is not counted.
const RandomPlayResult& recorded()
{
    static RandomPlayResult r = RandomPlayDriver(fivePlayers(4242)).playNewGame();
    return r;
}

// Each call starts a new replica, so no state carries over between runs, while the box is shared
// by all of them. Every event is parsed from its bytes first, so the time includes what
// parseEvents measures alone.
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

// The baseline for the replay. Summing the event ids gives the caller a result that depends on
// each parsed message.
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
    // The seed moves on with each iteration, so the time is a mean over different games and not
    // one game repeated.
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
    // These must be the options of the recorded game, seed included, for its actions to fit the
    // fresh server.
    RandomPlayOptions o = fivePlayers(4242);
    for (auto _ : state)
        benchmark::DoNotOptimize(replayActions(o, r.clientActions, r.actionSeats).size());
    state.counters["actions"] = static_cast<double>(r.clientActions.size());
}
BENCHMARK(BM_ReplayActionsIntoServer)->Unit(benchmark::kMillisecond);

void BM_ReplayEventsIntoReplica(benchmark::State& state)
{
    const RandomPlayResult& r = recorded();
    // Built once outside the loop, so only the replica and its events are timed.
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

// Mean wall time in seconds over runs calls, which must be above zero. The callable's result is
// dropped, so callers have to keep its work alive themselves, as main does with DoNotOptimize.
template <class F>
double secondsPerRun(F&& f, int runs)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

// A list in the environment wins and is returned as given, whatever its length; otherwise the
// lowest CPUs this process may run on are taken, at most four.
std::vector<int> benchCpus()
{
    std::vector<int> cpus;
    if (const char* list = std::getenv("KV_BENCH_CPUS")) {
        std::istringstream in(list);
        std::string item;
        // Empty items are dropped, so "2,,5" gives CPUs 2 and 5.
        while (std::getline(in, item, ','))
            if (!item.empty())
                cpus.push_back(std::atoi(item.c_str()));
        return cpus;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int c = 0; c < CPU_SETSIZE && cpus.size() < 4; ++c)
            if (CPU_ISSET(c, &allowed))
                cpus.push_back(c);
    return cpus;
}

// The engine's worker inherits the pinning of the thread that makes it, so a
// game's two threads share the one CPU.
bool pinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// One thread's tally. Only that thread writes it, and it is read after the join, so it needs no
// lock.
struct Stream {
    int games = 0;
    // Set when the thread could not be pinned or when some game did not finish; an unfinished game
    // still counts in games.
    bool failed = false;
};

// Plays games back to back on one CPU until the deadline.
void playUntil(int cpu, uint32_t firstSeed, std::chrono::steady_clock::time_point deadline, Stream& out)
{
    // A stream that cannot be pinned plays nothing, since games on an arbitrary CPU would falsify
    // the per-core figure.
    if (!pinTo(cpu)) {
        out.failed = true;
        return;
    }
    // The clock is read between games only, so the last game may run past the deadline.
    for (uint32_t seed = firstSeed; std::chrono::steady_clock::now() < deadline; ++seed) {
        if (!RandomPlayDriver(fivePlayers(seed)).playNewGame().finished)
            out.failed = true;
        ++out.games;
    }
}

// Games per second of `cpus.size()` independent streams running at once.
double gamesPerSecond(const std::vector<int>& cpus, double seconds, bool& failed)
{
    // Sized up front and never grown: the threads hold references to the elements.
    std::vector<Stream> streams(cpus.size());
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    // First seeds are 1, 100001, 200001 and so on, so the streams play different games as long as
    // none gets through 100,000 of them.
    for (size_t i = 0; i < cpus.size(); ++i)
        threads.emplace_back(playUntil, cpus[i], static_cast<uint32_t>(1 + 100000 * i), deadline, std::ref(streams[i]));
    for (auto& t : threads)
        t.join();
    // Measured after the joins, because games that overran the deadline are counted too; dividing
    // by the requested seconds would overstate the rate.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int games = 0;
    for (const Stream& s : streams) {
        games += s.games;
        // Only ever raised, so one flag can collect failures over several calls.
        failed = failed || s.failed;
    }
    return games / elapsed;
}

// The hand-over each action costs: a task posted to a worker on the same CPU,
// and a wait until the worker is idle again, as the random driver does.
double roundTripMicroseconds(int cpu)
{
    double micros = 0;
    // A thread of its own takes the pinning, leaving the caller's affinity as it was. The join
    // below makes the captured locals good to use, and the result stays 0 if pinning fails.
    std::thread([&] {
        if (!pinTo(cpu))
            return;
        VRN::Worker worker("bench");
        const int n = 20000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            // The task is empty, so what is timed is the hand-over and the wait alone.
            worker.post([] {});
            worker.waitUntilIdle(std::chrono::seconds(5));
        }
        micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
    }).join();
    return micros;
}

std::string cpuList(const std::vector<int>& cpus)
{
    std::string out;
    for (int c : cpus)
        out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

void printCoreFigures()
{
    const std::vector<int> cpus = benchCpus();
    if (cpus.size() < 4) {
        std::printf("fewer than four CPUs to pin to: no one-core/four-core figures\n");
        return;
    }
    double load[3] = {0, 0, 0};
    // Read before the streams start, so it shows what else was loading the machine; a failed call
    // leaves the zeros.
    getloadavg(load, 3);
    bool failed = false;
    const std::vector<int> one(cpus.begin(), cpus.begin() + 1), four(cpus.begin(), cpus.begin() + 4);
    // The rate is thrown away, but a failure during the warm-up still reaches the message at the
    // end.
    gamesPerSecond(one, 0.5, failed); // warm-up
    const double single = gamesPerSecond(one, 5.0, failed);
    const double parallel = gamesPerSecond(four, 5.0, failed);
    std::printf("whole five-player games, one stream on CPU %s: %.1f games/s (goal 1000)\n", cpuList(one).c_str(),
                single);
    std::printf("four independent streams on CPUs %s: %.1f games/s, %.2fx one core (goal 3.5x); load average "
                "%.2f at the start\n",
                cpuList(four).c_str(), parallel, single > 0 ? parallel / single : 0.0, load[0]);
    // Turned into a share of a game's time below: at 2 us a trip, 500 actions cost 1.00 ms, to be
    // set against 1.25 ms a game at 800 games/s.
    const double trip = roundTripMicroseconds(one[0]);
    const double actions = recorded().clientActions.size();
    std::printf("worker round trip on one CPU: %.1f us; a game's %.0f actions: %.2f ms of the %.2f ms a game "
                "takes\n",
                trip, actions, trip * actions / 1e3, single > 0 ? 1e3 / single : 0.0);
    if (failed)
        std::printf("some game did not finish or a CPU could not be pinned\n");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the run here, before minutes could go into the wrong benchmarks.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const RandomPlayResult& r = recorded();
    auto box = GameBox::create(RandomPlayDriver::makeOptions(fivePlayers(4242)));
    double replay = secondsPerRun([&] { replayEventsIntoReplica(box, r.serverEvents); }, 20);
    double parse = secondsPerRun([&] { benchmark::DoNotOptimize(parseEvents(r.serverEvents)); }, 20);
    std::printf("replaying a recorded %zu-event game into a replica: %.3f ms, %.1fx plain parsing (%.3f ms)\n",
                r.serverEvents.size(), replay * 1e3, parse > 0 ? replay / parse : 0.0, parse * 1e3);
    // Runs last, after the benchmarks and the replay timing, so its pinned threads do not compete
    // with them.
    printCoreFigures();
    benchmark::Shutdown();
    return 0;
}
