// Resident memory of the real program (kvscreen) in a 1280x720 window under
// a private Xvfb, against a bare SDL2 + OpenGL window of the same size
// clearing and swapping at 60 Hz (this program started again with
// --bare-window): the peak (VmHWM) and what is resident at the end (VmRSS,
// with its anonymous, file and shared parts) of the game screen waiting for
// the person's pick, and of a whole game of five computer players with every
// expansion (named one by one, as older builds take them; a seed, so the
// same game every run) to its end screen, with what is resident at each
// turn's end (as kvscreen prints it) and every 30 s. Printed in MiB, each
// against the peer. KV_MEMORY_BENCH_KVSCREEN names another kvscreen to
// measure (an older build, say), KV_MEMORY_BENCH_BEFORE_KVSCREEN one to
// measure beside it in the same run (before and after a change).
// Run it pinned: taskset -c 0,1 bench/memory_bench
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
// What was resident at each mark of a run ("turn 3", "90 s"), in order.
std::map<std::string, std::vector<std::pair<std::string, Resident>>> g_marks;
// The subjects measured, in order.
std::vector<std::string> g_names;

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

const char* beforeKvscreen()
{
    const char* before = std::getenv("KV_MEMORY_BENCH_BEFORE_KVSCREEN");
    return before && *before ? before : nullptr;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The marks of a run: every 30 s, and each "kvscreen: turn N ended" line of
// its output as it appears.
class Marks {
public:
    explicit Marks(std::vector<std::pair<std::string, Resident>>& out) : _out(out) {}

    void sample(const testsupport::TempDir& home, const Resident& now, std::chrono::steady_clock::duration elapsed)
    {
        if (elapsed >= _nextTime) {
            _out.push_back({std::to_string(_nextTime / 1s) + " s", now});
            _nextTime += 30s;
        }
        const std::string output = readAll(home.file("output"));
        const std::string ended = "kvscreen: turn ";
        for (size_t at = output.find(ended, _read); at != std::string::npos; at = output.find(ended, _read)) {
            const size_t line = output.find('\n', at);
            if (line == std::string::npos)
                break;
            _out.push_back({"turn " + std::to_string(std::atoi(output.c_str() + at + ended.size())), now});
            _read = line;
        }
    }

private:
    std::vector<std::pair<std::string, Resident>>& _out;
    std::chrono::steady_clock::duration _nextTime = 30s;
    size_t _read = 0;
};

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
        Marks marks(g_marks[name]);
        const auto start = std::chrono::steady_clock::now();
        while (readResident(program.pid(), last) && !done(home) && std::chrono::steady_clock::now() - start < limit) {
            marks.sample(home, last, std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(100ms);
        }
        const bool alive = readResident(program.pid(), last);
        if (alive)
            marks.sample(home, last, std::chrono::steady_clock::now() - start);
        program.stop();
        if (!alive || last.peak == 0) {
            state.SkipWithError((name + " ended before it was measured").c_str());
            return;
        }
        g_resident[name] = last;
        g_names.push_back(name);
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

// range(0): the turns played, 0 for the whole game.
void fiveBotGame(benchmark::State& state, const std::string& name, const std::string& program)
{
    // Over once the program says so; the end screen then shows.
    auto over = [](const testsupport::TempDir& home) {
        return readAll(home.file("output")).find("kvscreen: game over") != std::string::npos;
    };
    std::vector<std::string> argv{program, "--saves", "$HOME", "--players", "5", "--humans", "0", "--seed", "7"};
    argv.insert(argv.end(), {"--packs", "Ashgrove,Tamsvel,Dunmarrow,Quillspire,Fenwhisk"});
    if (state.range(0) > 0)
        argv.insert(argv.end(), {"--max-turn", std::to_string(state.range(0))});
    measure(state, name, argv, over, 3600s);
}

void BM_FiveBotGame(benchmark::State& state) { fiveBotGame(state, "5-bot game", kvscreen()); }

void BM_FiveBotGameBefore(benchmark::State& state)
{
    if (beforeKvscreen())
        fiveBotGame(state, "5-bot game before", beforeKvscreen());
    else
        state.SkipWithError("KV_MEMORY_BENCH_BEFORE_KVSCREEN names no program");
}

BENCHMARK(BM_BareSDLGLWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GameScreenWaitingForThePick)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FiveBotGameBefore)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FiveBotGame)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

double mib(long kib) { return double(kib) / 1024; }

void printRow(const char* name, const Resident& r, const Resident& bare)
{
    std::printf("%-20s %8.1f %8.1f %8.1f %8.1f %8.1f %11.2fx %+12.1f\n", name, mib(r.peak), mib(r.now), mib(r.anon),
                mib(r.file), mib(r.shmem), bare.peak ? double(r.peak) / double(bare.peak) : 0.0,
                mib(r.peak - bare.peak));
}

void print()
{
    const Resident bare = g_resident["bare window"];
    std::printf("\nresident memory of %s, MiB (a bare SDL2 + GL window: peak %.1f, at the end %.1f)\n", kvscreen(),
                mib(bare.peak), mib(bare.now));
    if (beforeKvscreen())
        std::printf("before: %s\n", beforeKvscreen());
    std::printf("%-20s %8s %8s %8s %8s %8s %12s %12s\n", "", "peak", "end", "anon", "file", "shmem", "peak/bare",
                "peak-bare");
    for (const std::string& name : g_names)
        printRow(name.c_str(), g_resident[name], bare);
    for (const std::string& name : g_names) {
        if (g_marks[name].empty() || name == "bare window" || name == "waiting screen")
            continue;
        std::printf("\n%s, resident at each mark, MiB\n", name.c_str());
        for (const auto& [mark, r] : g_marks[name])
            printRow(mark.c_str(), r, bare);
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
