// 1,000 nodes each repeating (eased move, fade, callback) for 600 frames,
// stepped by the action manager alone: time per action-manager update.

#include "gx/GXAction.h"
#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXNode.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace gx;

namespace {

// One round lasts 0.25 + 0.15 = 0.4 s, or 24 frames at 1/60 s, so 600 frames take a node through
// about 25 rounds. The counter behind the pointer must outlive the actions.
GXActionInterval* cycle(long* callbacks) {
    auto* move = GXEaseInOut::create(GXMoveBy::create(0.25f, GXPoint(40, 10)), 2);
    auto* fade = GXFadeTo::create(0.15f, 64);
    auto* call = GXCallLambda::create([callbacks] { ++*callbacks; });
    return GXSequence::create(move, fade, call, nullptr);
}

void BM_ActionManagerUpdate(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int frames = 600;
    const float dt = 1.0f / 60;
    long callbacks = 0;
    long updates = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GXPoolManager::sharedPoolManager()->push();
        auto* manager = new GXActionManager();
        std::vector<GXNode*> all;
        for (int i = 0; i < nodes; ++i) {
            GXNode* node = GXNodeRGBA::create();
            // Keeps the node alive past the pool's pop() below; the release() after the run
            // balances it.
            node->retain();
            all.push_back(node);
            manager->addAction(GXRepeatForever::create(cycle(&callbacks)), node, false);
        }
        GXPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
        // A clock of its own around the update loop alone, so the counter leaves out the setup,
        // the teardown and the cost of pausing the benchmark's timer.
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) manager->update(dt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        updates += frames;
        state.PauseTiming();
        manager->release();
        for (GXNode* n : all) n->release();
        state.ResumeTiming();
    }
    // The mean over all iterations: 600 updates in 0.3 s give 500 us.
    state.counters["us_per_update"] = updates ? seconds * 1e6 / static_cast<double>(updates) : 0;
    // A total over all iterations, so it grows with their number.
    state.counters["callbacks"] = static_cast<double>(callbacks);
}

} // namespace

BENCHMARK(BM_ActionManagerUpdate)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
