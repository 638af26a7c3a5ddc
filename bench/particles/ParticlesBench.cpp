// The Fireworks preset at its steady state (1500 particles, 10 s simulated
// before timing): microseconds per update (simulation and quad writing, plus
// the vertex upload of a self-drawing system) and per draw (finished with
// glFinish on Mesa's software renderer), for the self-drawing system and for
// the same preset inside a particle batch node, with the ratios. A private
// Xvfb is started when no display is set.

#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"
#include "gx/GXDirector.h"
#include "gx/GXParticleBatchNode.h"
#include "gx/GXParticleExamples.h"
#include "gx/kazmath.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr float kFrame = 1.f / 60;
std::map<std::string, double> g_microseconds;

gx::GXParticleSystemQuad* warmedFireworks()
{
    std::srand(23);
    gx::GXParticleFireworks* fireworks = gx::GXParticleFireworks::create();
    fireworks->retain();
    for (int i = 0; i < 600; ++i)
        fireworks->update(kFrame);
    return fireworks;
}

void BM_FireworksUpdate(benchmark::State& state)
{
    gx::GXParticleSystemQuad* fireworks = warmedFireworks();
    for (auto _ : state)
        fireworks->update(kFrame);
    state.counters["particles"] = fireworks->getParticleCount();
    fireworks->release();
}

void BM_FireworksDraw(benchmark::State& state)
{
    gx::GXParticleSystemQuad* fireworks = warmedFireworks();
    for (auto _ : state) {
        gx::kmGLPushMatrix();
        fireworks->visit();
        gx::kmGLPopMatrix();
        glFinish();
    }
    fireworks->release();
}

gx::GXParticleBatchNode* batchedFireworks(gx::GXParticleSystemQuad** system)
{
    gx::GXParticleBatchNode* batch = gx::GXParticleBatchNode::createWithTexture(gx::getDefaultParticleTexture(), 1500);
    batch->retain();
    std::srand(23);
    gx::GXParticleFireworks* fireworks = gx::GXParticleFireworks::create();
    batch->addChild(fireworks, 0, 0);
    for (int i = 0; i < 600; ++i)
        fireworks->update(kFrame);
    *system = fireworks;
    return batch;
}

void BM_BatchedFireworksUpdate(benchmark::State& state)
{
    gx::GXParticleSystemQuad* fireworks = nullptr;
    gx::GXParticleBatchNode* batch = batchedFireworks(&fireworks);
    for (auto _ : state)
        fireworks->update(kFrame);
    batch->release();
}

void BM_BatchedFireworksDraw(benchmark::State& state)
{
    gx::GXParticleSystemQuad* fireworks = nullptr;
    gx::GXParticleBatchNode* batch = batchedFireworks(&fireworks);
    for (auto _ : state) {
        fireworks->update(0); // marks the atlas for upload, as a frame's update would
        gx::kmGLPushMatrix();
        batch->visit();
        gx::kmGLPopMatrix();
        glFinish();
    }
    batch->release();
}

BENCHMARK(BM_FireworksUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireworksDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchedFireworksUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchedFireworksDraw)->Unit(benchmark::kMicrosecond);

// Keeps each run's microseconds per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                g_microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatio(const char* what, const char* self, const char* batched)
{
    auto a = g_microseconds.find(self), b = g_microseconds.find(batched);
    if (a == g_microseconds.end() || b == g_microseconds.end() || b->second == 0)
        return;
    std::printf("%s: self-drawing %.1f us, batched %.1f us, ratio self/batched %.2f\n", what, a->second, b->second,
                a->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::PrivateXServer xserver;
    gx::GXEGLViewProtocol* view = testsupport::openGLTestWindow("particles bench", 640, 480);
    if (!view) {
        std::fprintf(stderr, "particles_bench: no GL window (%s)\n", xserver.error().c_str());
        return 1;
    }
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(640, 480, gx::kResolutionShowAll);
    director->setProjection(gx::kGXDirectorProjection2D);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio("Fireworks update", "BM_FireworksUpdate", "BM_BatchedFireworksUpdate");
    printRatio("Fireworks draw", "BM_FireworksDraw", "BM_BatchedFireworksDraw");
    benchmark::Shutdown();
    return 0;
}
