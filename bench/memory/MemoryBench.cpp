// Resident memory of the real program (kvscreen) in a 1280x720 window under
// a private Xvfb, against a bare SDL2 + OpenGL window of the same size
// clearing and swapping at 60 Hz (this program started again with
// --bare-window): the peak (VmHWM) and what is resident at the end (VmRSS,
// with its anonymous, file and shared parts) of the game screen waiting for
// the person's pick, and of a five-player game between computer players
// with every expansion (named one by one, as older builds take them) played
// for a fixed number of turns (a seed, so the
// same game every run). Printed in MiB, each against the peer.
// KV_MEMORY_BENCH_KVSCREEN names another kvscreen to measure (an older
// build, say). Run it pinned: taskset -c 0,1 bench/memory_bench
#include "../BareWindow.h"
#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProgramUnderTest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The program's window is 85 % of the screen: a 1280x720 one.
constexpr const char* kScreen = "1506x848x24";
constexpr auto kSettle = 10s; // start-up, entrances and first loads

std::string g_self;

// What /proc/<pid>/status says, in KiB.
struct Resident {
    long peak = 0, now = 0, anon = 0, file = 0, shmem = 0;
};
std::map<std::string, Resident> g_resident;

// False once the process is gone.
bool readResident(int pid, Resident& r)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool seen = false;
    const std::pair<const char*, long*> fields[] = {
        {"VmHWM:", &r.peak}, {"VmRSS:", &r.now}, {"RssAnon:", &r.anon}, {"RssFile:", &r.file}, {"RssShmem:", &r.shmem}};
    while (std::getline(in, line))
        for (const auto& [name, value] : fields)
            if (line.rfind(name, 0) == 0) {
                *value = std::atol(line.c_str() + std::strlen(name));
                seen = true;
            }
    return seen;
}

const char* kvscreen()
{
    const char* other = std::getenv("KV_MEMORY_BENCH_KVSCREEN");
    return other && *other ? other : KV_KVSCREEN;
}

// Starts args, reads its memory every 100 ms until `done` holds (or the
// limit), then once more and stops it.
void measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& args,
             const std::function<bool(const testsupport::TempDir&)>& done, std::chrono::seconds limit)
{
    for (auto _ : state) {
        testsupport::TempDir home;
        testsupport::ProgramOptions options;
        options.environment = {"XDG_DATA_HOME=" + home.path(), "HOME=" + home.path(), "SDL_AUDIODRIVER=dummy"};
        options.outputFile = home.file("output");
        std::vector<std::string> argv = args;
        for (std::string& arg : argv)
            if (arg == "$HOME")
                arg = home.path();
        testsupport::ProgramUnderTest program(argv, options);
        if (!program.started()) {
            state.SkipWithError(("cannot start " + argv[0] + ": " + program.error()).c_str());
            return;
        }
        Resident last;
        const auto start = std::chrono::steady_clock::now();
        while (readResident(program.pid(), last) && !done(home) && std::chrono::steady_clock::now() - start < limit)
            std::this_thread::sleep_for(100ms);
        const bool alive = readResident(program.pid(), last);
        program.stop();
        if (!alive || last.peak == 0) {
            state.SkipWithError((name + " ended before it was measured").c_str());
            return;
        }
        g_resident[name] = last;
        state.counters["peak_MiB"] = double(last.peak) / 1024;
        state.counters["end_MiB"] = double(last.now) / 1024;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

std::function<bool(const testsupport::TempDir&)> settled()
{
    auto from = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [from](const testsupport::TempDir&) { return std::chrono::steady_clock::now() - *from >= kSettle; };
}

void BM_BareSDLGLWindow(benchmark::State& state)
{
    measure(state, "bare window", {g_self, "--bare-window"}, settled(), kSettle);
}

void BM_GameScreenWaitingForThePick(benchmark::State& state)
{
    measure(state, "waiting screen", {kvscreen(), "--saves", "$HOME", "--players", "3", "--humans", "1", "--seed", "4"},
            settled(), kSettle);
}

// range(0): the turns played.
void BM_FiveBotGame(benchmark::State& state)
{
    const std::string turns = std::to_string(state.range(0));
    // Over once the program says so; the end screen then shows.
    auto over = [](const testsupport::TempDir& home) {
        std::ifstream in(home.file("output"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("kvscreen: game over") != std::string::npos;
    };
    measure(state, "5-bot game",
            {kvscreen(), "--saves", "$HOME", "--players", "5", "--humans", "0", "--seed", "7", "--packs",
             "Ashgrove,Tamsvel,Dunmarrow,Quillspire,Fenwhisk", "--max-turn", turns},
            over, 600s);
}

BENCHMARK(BM_BareSDLGLWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GameScreenWaitingForThePick)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FiveBotGame)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

double mib(long kib) { return double(kib) / 1024; }

void print()
{
    const Resident bare = g_resident["bare window"];
    std::printf("\nresident memory of %s, MiB (a bare SDL2 + GL window: peak %.1f, at the end %.1f)\n", kvscreen(),
                mib(bare.peak), mib(bare.now));
    std::printf("%-16s %8s %8s %8s %8s %8s %12s %12s\n", "", "peak", "end", "anon", "file", "shmem", "peak/bare",
                "peak-bare");
    for (const char* name : {"bare window", "waiting screen", "5-bot game"}) {
        if (!g_resident.count(name))
            continue;
        const Resident& r = g_resident[name];
        std::printf("%-16s %8.1f %8.1f %8.1f %8.1f %8.1f %11.2fx %+12.1f\n", name, mib(r.peak), mib(r.now), mib(r.anon),
                    mib(r.file), mib(r.shmem), bare.peak ? double(r.peak) / double(bare.peak) : 0.0,
                    mib(r.peak - bare.peak));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return barewindow::bareWindow();
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    unsetenv("DISPLAY");
    testsupport::PrivateXServer x(kScreen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print();
    benchmark::Shutdown();
    return 0;
}
