// Resource lookup misses through 5 search paths x 3 resolution directories, and
// property-list parsing of a 1 MB document against tinyxml2 on the same bytes.

#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXObject.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Both parsers are timed on one generated document, and every file made here lies under a working
// directory that is set up on first use and then kept for the whole process. The lookup benchmark
// reconfigures the shared file utils and then asks for names that none of its directories hold.
// Once the registered benchmarks are done, main times each parser ten more times and prints the
// ratio. Engine objects are used only between the pool push at the start of main and the purges
// near its end.
std::string& workDir() {
    static std::string dir = [] {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/gxengine-bench.XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("XDG_DATA_HOME", (d + "/data").c_str(), 1);
        return d;
    }();
    return dir;
}

// The document is generated on the first call only; later calls return the stored path. Callers
// fetch the path before they start timing, which keeps the generation out of the figures.
const std::string& plistPath() {
    static std::string path = [] {
        std::string p = workDir() + "/big.plist";
        std::ostringstream os;
        os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        int i = 0;
        // The size is tested between entries, so the last entry is always whole and the file ends
        // a little above 1,048,576 bytes.
        while (os.tellp() < 1024 * 1024) {
            // Numbers wrap to stay in a plausible range while the key stays unique: entry 600 is
            // frame_600.png with the rectangle {{88,0},{64,64}}.
            os << "  <key>frame_" << i << ".png</key>\n  <dict>\n"
               << "    <key>frame</key><string>{{" << i % 512 << "," << i % 300 << "},{64,64}}</string>\n"
               << "    <key>offset</key><string>{0,0}</string>\n"
               << "    <key>rotated</key><false/>\n"
               << "    <key>order</key><integer>" << i << "</integer>\n"
               << "    <key>aliases</key><array><string>a" << i << "</string><string>b" << i << "</string></array>\n"
               << "  </dict>\n";
            ++i;
        }
        os << "</dict>\n</plist>\n";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone is given its path.
        std::ofstream(p, std::ios::binary) << os.str();
        return p;
    }();
    return path;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

void BM_FullPathMiss(benchmark::State& state) {
    gx::GXFileUtils* fu = gx::GXFileUtils::sharedFileUtils();
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        std::string p = workDir() + "/search" + std::to_string(i);
        // Only the hd directories exist and nothing is put in them, so each lookup below has to
        // miss.
        std::filesystem::create_directories(p + "/hd");
        paths.push_back(p);
    }
    fu->setSearchPaths(paths);  // the default root comes last: 5 paths plus the root
    // This replaces the list of five just set: four paths plus the default root make the five that
    // the check below demands.
    fu->setSearchPaths(std::vector<std::string>(paths.begin(), paths.begin() + 4));
    fu->setSearchResolutionsOrder({"hd", "sd"});  // with "" appended: 3 directories
    if (fu->getSearchPaths().size() != 5 || fu->getSearchResolutionsOrder().size() != 3) {
        state.SkipWithError("unexpected search set-up");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // The mask cycles through 1024 names, so iteration 1024 asks for file0.png again.
        std::string name = "missing/file" + std::to_string(i++ & 1023) + ".png";
        benchmark::DoNotOptimize(fu->fullPathForFilename(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["misses/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullPathMiss);

// Gives the number of top-level keys, or 0 when no dictionary came back. The dictionary is
// released here, so repeated runs do not pile up documents.
double parseWithEngine(const std::string& path) {
    gx::GXDictionary* d = gx::GXDictionary::createWithContentsOfFileThreadSafe(path.c_str());
    double n = d ? d->count() : 0;
    if (d) d->release();
    return n;
}

// The file is read inside the timed call because the engine's side also starts from a path; both
// figures include the disk read.
double parseWithTinyxml2(const std::string& path) {
    std::string bytes = readAll(path);
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    return doc.Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS ? 1 : 0;
}

void BM_PlistParseEngine(benchmark::State& state) {
    const std::string& path = plistPath();
    for (auto _ : state) benchmark::DoNotOptimize(parseWithEngine(path));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_PlistParseEngine)->Unit(benchmark::kMillisecond);

void BM_PlistParseTinyxml2(benchmark::State& state) {
    const std::string& path = plistPath();
    for (auto _ : state) benchmark::DoNotOptimize(parseWithTinyxml2(path));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_PlistParseTinyxml2)->Unit(benchmark::kMillisecond);

// Mean wall time in seconds of one call. The callable must return a value, which is what keeps its
// work from being optimised away, and runs must be above zero.
template <class F>
double secondsPerRun(F f, int runs) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

} // namespace

int main(int argc, char** argv) {
    gx::GXPoolManager::sharedPoolManager()->push();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string& path = plistPath();
    double engine = secondsPerRun([&] { return parseWithEngine(path); }, 10);
    double tiny = secondsPerRun([&] { return parseWithTinyxml2(path); }, 10);
    std::printf("property list (%.0f KiB): engine %.2f ms, tinyxml2 %.2f ms, ratio engine/tinyxml2 %.2f\n",
                std::filesystem::file_size(path) / 1024.0, engine * 1e3, tiny * 1e3, engine / tiny);
    benchmark::Shutdown();
    // The shared engine objects are purged after the last parse, the file utils before the pool
    // manager.
    gx::GXFileUtils::purgeFileUtils();
    gx::GXPoolManager::purgePoolManager();
    std::error_code ec;
    std::filesystem::remove_all(workDir(), ec);
    return 0;
}
