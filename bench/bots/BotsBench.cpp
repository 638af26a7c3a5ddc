// Whole five-player games between computer players, all packs in the box.
// Reports per bot kind the games per minute and the wall time of one game,
// and for the first-generation bot the median and 95th percentile of its
// decision time. Run it pinned to one core (taskset -c 0) to compare with
// the target of one whole game of first-generation bots in under a minute.
#include "kvbots/BotGame.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[i];
}

void playGames(benchmark::State& state, int kind)
{
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::fatal);
    std::vector<double> decisions;
    double slowest = 0.0;
    uint32_t seed = 1;
    int failed = 0;
    double total = 0.0;
    for (auto _ : state) {
        kvdm::BotGameOptions o;
        o.bots.assign(5, kind);
        o.packs = kvdm::allPackNames();
        o.seed = seed++;
        const auto start = std::chrono::steady_clock::now();
        kvdm::BotGameResult r = kvdm::playBotGame(o);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, seconds);
        total += seconds;
        if (!r.finished || !r.problems.empty())
            ++failed;
        std::lock_guard<std::mutex> lock(r.stats->mutex);
        decisions.insert(decisions.end(), r.stats->decisionMicros.begin(), r.stats->decisionMicros.end());
    }
    state.counters["games_per_min"] = total > 0 ? static_cast<double>(state.iterations()) * 60.0 / total : 0.0;
    state.counters["slowest_game_s"] = slowest;
    state.counters["decision_median_ms"] = percentile(decisions, 0.5) / 1000.0;
    state.counters["decision_p95_ms"] = percentile(decisions, 0.95) / 1000.0;
    state.counters["decisions_per_game"] =
        static_cast<double>(decisions.size()) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["unfinished"] = failed;
}

void BM_WholeGame_Kv1(benchmark::State& state) { playGames(state, 3); }
void BM_WholeGame_Default(benchmark::State& state) { playGames(state, 1); }
void BM_WholeGame_Simple(benchmark::State& state) { playGames(state, 2); }

BENCHMARK(BM_WholeGame_Kv1)->Unit(benchmark::kSecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_WholeGame_Default)->Unit(benchmark::kSecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WholeGame_Simple)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
