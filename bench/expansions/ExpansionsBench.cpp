// Whole games with the five expansions, many seeds and every player count,
// each quiet point checked (server and two replicas agree, invariants hold),
// beside the same games with the base game alone. Any game that does not end
// cleanly is printed and fails the run.
#include "testsupport/RandomPlayDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kvdm;

namespace {

// Both benchmarks run the same loop over seeds counted up from 1, one with no packs and the other
// with all of these. The loop derives the player count and options from the seed, prints any game
// that fails and adds it to a shared counter. Each benchmark stores its seconds per game, from
// which main prints a ratio before turning the failure count into the exit status.
const std::vector<std::string> kAllPacks{"kvdm::AshgroveComponentPack", "kvdm::TamsvelComponentPack",
                                         "kvdm::DunmarrowComponentPack", "kvdm::QuillspireComponentPack",
                                         "kvdm::FenwhiskComponentPack"};

// Counts over the whole process, so the failures figure of the second benchmark includes those of
// the first.
std::atomic<int> gFailures{0};
// Index 0 is the base game and 1 the game with all packs. An entry stays 0 if its benchmark was
// filtered out, and main then prints no ratio.
double gSecondsPerGame[2] = {0, 0};

void playGames(benchmark::State& state, bool expansions)
{
    uint32_t seed = 1;
    int64_t actions = 0;
    for (auto _ : state) {
        RandomPlayOptions o;
        // Seeds 1, 2, 3 and 4 give 3, 4, 5 and 2 players.
        o.players = 2 + static_cast<int>(seed % 4);
        o.seed = seed;
        // Flips every four seeds: on for 1 to 3, off for 4 to 7, on for 8 to 11. Any eight seeds
        // in a row thus cover each player count with both settings.
        o.allFixes = (seed / 4) % 2 == 0;
        o.checkQuietPoints = true;
        if (expansions)
            o.packs = kAllPacks;
        RandomPlayResult r = RandomPlayDriver(o).playNewGame();
        actions += r.actions;
        // A game must both finish and report no problems; one that merely stopped is printed as
        // having no outcome.
        if (!r.finished || !r.problems.empty()) {
            ++gFailures;
            std::fprintf(stderr, "%s game, %d players, seed %u:%s\n", expansions ? "expansion" : "base", o.players,
                         seed, r.problems.empty() ? " no outcome" : "");
            for (const std::string& p : r.problems)
                std::fprintf(stderr, "  %s\n", p.c_str());
        }
        ++seed;
    }
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["actions/game"] =
        static_cast<double>(actions) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["failures"] = gFailures.load();
}

void BM_WholeGamesBaseOnly(benchmark::State& state)
{
    auto start = std::chrono::steady_clock::now();
    playGames(state, false);
    // Covers the entire loop, quiet-point checks included, on both sides of the ratio.
    gSecondsPerGame[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_WholeGamesAllExpansions(benchmark::State& state)
{
    auto start = std::chrono::steady_clock::now();
    playGames(state, true);
    gSecondsPerGame[1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

} // namespace

// Fixed counts make each run play the same seeds: 1 to 200 here and 1 to 400 with the expansions.
BENCHMARK(BM_WholeGamesBaseOnly)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGamesAllExpansions)->Iterations(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSecondsPerGame[0] > 0 && gSecondsPerGame[1] > 0)
        std::printf("expansion game / base game time: %.2f\n", gSecondsPerGame[1] / gSecondsPerGame[0]);
    std::printf("games that did not end cleanly: %d\n", gFailures.load());
    return gFailures.load() == 0 ? 0 : 1;
}
