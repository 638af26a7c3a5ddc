// From the host's Start click to both game screens shown, the host and the
// client each a real program in a network namespace of its own (a veth pair
// made here, never the machine's own interfaces); its peer is a solo game on
// one machine, from the Play click to its game screen. Five runs each; the
// medians and their ratio are printed at the end. Needs root and ip(8).
#include "LocalMachine.h"

#include "testsupport/NetNamespace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using localmachine::Machine;
using localmachine::nodesNamed;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<double> g_local, g_solo;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Clicks once and times until the arrival shows on every machine; a click
// that lands during a transition is repeated and the clock starts again.
double timeClick(Machine& clicked, const std::string& button, const std::vector<Machine*>& machines,
                 const std::string& arrival)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        const auto start = Clock::now();
        clicked.click(button);
        const bool all = testsupport::waitFor(
            [&] {
                return std::all_of(machines.begin(), machines.end(),
                                   [&](Machine* m) { return !nodesNamed(m->uiMap(), arrival).empty(); });
            },
            attempt == 5 ? 120s : 30s);
        if (all)
            return millisecondsSince(start);
    }
    return -1;
}

void BM_LocalStartToBothGameScreens(benchmark::State& state)
{
    for (auto _ : state) {
        testsupport::NetnsPair net;
        if (!net.ready()) {
            state.SkipWithError("needs root and ip netns");
            break;
        }
        Machine host(net.a()), client(net.b());
        std::string why;
        if (!host.startX() || !client.startX()) {
            state.SkipWithError("no X server");
            break;
        }
        host.start();
        client.start();
        if (!localmachine::gatherForAGame(host, client, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        const double ms = timeClick(host, "startButton", {&host, &client}, "mapBoard");
        host.stop();
        client.stop();
        if (ms < 0) {
            state.SkipWithError("no game screens");
            break;
        }
        g_local.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_LocalStartToBothGameScreens)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SoloPlayToGameScreen(benchmark::State& state)
{
    for (auto _ : state) {
        Machine machine;
        if (!machine.startX()) {
            state.SkipWithError("no X server");
            break;
        }
        machine.start();
        if (!machine.navigate("playButton", "soloButton") || !machine.navigate("soloButton", "disabledBanner_Blue")) {
            state.SkipWithError("solo set-up not reached");
            break;
        }
        const double ms = timeClick(machine, "playButton", {&machine}, "mapBoard");
        machine.stop();
        if (ms < 0) {
            state.SkipWithError("no game screen");
            break;
        }
        g_solo.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_SoloPlayToGameScreen)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double local = median(g_local), solo = median(g_solo);
    if (local > 0)
        std::printf("Start click to both game screens (two namespaces): median %.0f ms of %zu runs\n", local,
                    g_local.size());
    if (solo > 0)
        std::printf("Solo Play click to its game screen: median %.0f ms of %zu runs\n", solo, g_solo.size());
    if (local > 0 && solo > 0)
        std::printf("local-network start / solo start = %.2f\n", local / solo);
    benchmark::Shutdown();
    return 0;
}
