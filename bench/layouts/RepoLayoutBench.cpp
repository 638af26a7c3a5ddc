// The largest layout the build compiles from the repo, read 50 times into
// nodes in a real GL window (its labels and sprites need one), against
// gxbtool's decoder reading the same bytes into a plain document.
#include "groundfloor/GXFrameworkLoaders.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gxbtool/Codec.h"

#include "testsupport/PrivateXServer.h"

#include "gxplatform/GXEGLView.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Finds the biggest compiled layout in the generated resources and times building its nodes
// against only decoding it. largest() loads the file once and both benchmarks share its bytes. The
// reporter copies their times into two globals, from which main() prints the ratio after the run.
// The window, search paths and node loaders must be set up in main() before any benchmark starts.
struct Largest {
    std::string name;
    gxbtool::Bytes bytes;
};

const Largest& largest()
{
    static const Largest found = [] {
        Largest best;
        for (const auto& entry : std::filesystem::directory_iterator(KV_GENERATED_RESOURCES_DIR)) {
            // Only a strictly larger file replaces the best so far: with sizes 10, 30 and 30 the
            // second is kept. An empty file never wins, and with no layout at all the name and
            // bytes stay empty.
            if (entry.path().extension() != ".gxbi" || entry.file_size() <= best.bytes.size())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // Replaces the previous candidate's bytes entirely, since their size is what the next
            // file is compared with.
            best.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            best.name = entry.path().filename().string();
        }
        return best;
    }();
    return found;
}

// Zero means the benchmark has not reported, for instance because a filter left it out.
double g_read = 0, g_decode = 0;

void BM_ReadLargestIntoNodes(benchmark::State& state)
{
    using namespace gx;
    using namespace gx::extension;
    const Largest& layout = largest();
    GXNodeLoaderLibrary* library = GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
    for (auto _ : state) {
        // Each load gets its own pool, popped in the same iteration, so autoreleased objects do
        // not pile up over 50 loads. Their release is part of the measured time.
        GXPoolManager::sharedPoolManager()->push();
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library));
        auto data = GXObjectPtr<GXData>::adopt(new GXData(layout.bytes.data(), layout.bytes.size()));
        if (!reader->readNodeGraphFromData(data.get(), nullptr, GXSize(1280, 720)))
            state.SkipWithError(("cannot read " + layout.name).c_str());
        GXPoolManager::sharedPoolManager()->pop();
    }
    state.SetLabel(layout.name + ", " + std::to_string(layout.bytes.size()) + " bytes");
}
BENCHMARK(BM_ReadLargestIntoNodes)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_DecodeLargestOnly(benchmark::State& state)
{
    const Largest& layout = largest();
    // The decoded document is a temporary, so destroying it is timed too, as it is for the nodes.
    for (auto _ : state)
        benchmark::DoNotOptimize(gxbtool::decodeLayout(layout.bytes));
}
BENCHMARK(BM_DecodeLargestOnly)->Iterations(50)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Any benchmark whose name lacks "IntoNodes" counts as the decode time.
        for (const Run& run : runs)
            (run.benchmark_name().find("IntoNodes") != std::string::npos ? g_read : g_decode) =
                run.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that the display exists before the window is made and is still there while
    // the director shuts down at the end.
    testsupport::PrivateXServer xserver("1280x720x24");
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (gx::GXEGLView* view = gx::GXEGLView::create("layout bench", 1280, 720)) {
        director->setOpenGLView(view);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths(
        {std::string(KV_GENERATED_RESOURCES_DIR) + "/", std::string(KV_GENERATED_RESOURCES_DIR) + "/fonts/"});
    // The reader looks up loaders in this shared library, so they must be registered before the
    // first layout is read.
    gx::extension::registerFrameworkNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_decode > 0)
        std::printf("%s: read into nodes / decode only: %.1fx\n", largest().name.c_str(), g_read / g_decode);
    benchmark::Shutdown();
    director->end();
    director->mainLoop();
    return 0;
}
