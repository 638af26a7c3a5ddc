// CPU time the mixer spends per second of audio it produces. The disk audio
// driver without its real-time delay runs the audio callback flat out; the
// figure is the process's CPU time over the seconds of audio written, and
// "realtime_x" how many times faster than real time that is.
#include <sound/Mixer.h>
#include <testsupport/Files.h>
#include <testsupport/Processes.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <thread>
#include <time.h>

namespace {

constexpr double kBytesPerSecond = 44100.0 * 2 * 2;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long fileSize(const std::string& path)
{
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : 0;
}

void makeTone(const std::string& path, int hz, double seconds)
{
    testsupport::runCommand("sox -n -r 44100 -c 2 '" + path + "' synth " + std::to_string(seconds) + " sine " +
                            std::to_string(hz) + " vol 0.1");
}

// state.range(0): whether music streams as well as the eight effects.
void BM_MixerEightChannels(benchmark::State& state)
{
    testsupport::TempDir dir;
    const std::string output = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::vector<std::unique_ptr<sound::Mix_Chunk>> chunks;
    for (int i = 0; i < 8; ++i) {
        const std::string path = dir.file("fx" + std::to_string(i) + ".ogg");
        makeTone(path, 220 + 55 * i, 2.0);
        chunks.push_back(nullptr);
    }
    makeTone(dir.file("music.ogg"), 330, 20.0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || sound::Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) < 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    sound::Mix_PauseAudio(true);
    std::atomic<int> decoded{0};
    for (int i = 0; i < 8; ++i)
        chunks[i] = sound::Mix_LoadWAV(dir.file("fx" + std::to_string(i) + ".ogg"), [&] { ++decoded; });
    while (decoded < 8)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& chunk : chunks)
        sound::Mix_PlayChannel(-1, chunk.get(), -1);
    auto music = sound::Mix_LoadMUS(dir.file("music.ogg"));
    if (state.range(0))
        sound::Mix_PlayMusic(music.get(), -1);
    sound::Mix_PauseAudio(false);

    double cpu = 0, audio = 0;
    for (auto _ : state) {
        const long startBytes = fileSize(output);
        const double startCpu = processCpuSeconds();
        while (fileSize(output) - startBytes < kBytesPerSecond)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double spent = processCpuSeconds() - startCpu;
        const double seconds = (fileSize(output) - startBytes) / kBytesPerSecond;
        state.SetIterationTime(spent / seconds);
        cpu += spent;
        audio += seconds;
    }
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpu / audio;
    state.counters["realtime_x"] = audio / cpu;
    sound::Mix_CloseAudio();
    chunks.clear();
    music.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(BM_MixerEightChannels)->Arg(0)->Arg(1)->ArgName("music")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
