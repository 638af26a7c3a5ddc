// The mixer on its own, against the disk audio driver.
#include "SoundFixture.h"

#include <sound/Mixer.h>

#include <algorithm>
#include <atomic>
#include <future>

using namespace soundtest;
using namespace sound;

namespace {

class MixerTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0) << SDL_GetError();
        Mix_ChannelFinished(&MixerTest::onFinished, this);
    }
    void TearDown() override
    {
        Mix_HookMusicFinished(nullptr);
        while (Mix_QuerySpec(nullptr, nullptr, nullptr) > 0)
            Mix_CloseAudio();
        Mix_ChannelFinished(nullptr, nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SoundFixture::TearDown();
    }

    static void onFinished(int channel, void* user) { static_cast<MixerTest*>(user)->finished.push(channel); }

    // A chunk whose samples are in place.
    std::unique_ptr<Mix_Chunk> loadChunk(const std::string& path)
    {
        std::atomic<bool> done{false};
        auto chunk = Mix_LoadWAV(path, [&] { done = true; });
        EXPECT_TRUE(testsupport::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        return chunk;
    }

    // Peak level of each device buffer of the captured output, from the
    // first audible one, as a share of the tone's full level.
    std::vector<double> bufferPeaks()
    {
        const auto samples = readSamples(output);
        const size_t perBuffer = 4096 * 2;
        std::vector<double> peaks;
        for (size_t at = 0; at + perBuffer <= samples.size(); at += perBuffer) {
            int peak = 0;
            for (size_t i = at; i < at + perBuffer; ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
            if (!peaks.empty() || peak > 100)
                peaks.push_back(peak / 16384.0);
        }
        return peaks;
    }

    testsupport::Events<int> finished;
};

TEST_F(MixerTest, OpeningTwiceWithTheSameFormatCountsTwoOpens)
{
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0);
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 2);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), 8);
    Mix_CloseAudio();
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 1);
}

TEST_F(MixerTest, ChunkDurationComesFromTheFileAtOnce)
{
    struct Case {
        double seconds;
        int channels;
        int rate;
        int64_t ms;
    };
    for (const Case& c : {Case{1.0, 2, 44100, 1000}, Case{1.0, 1, 22050, 1000}, Case{0.25, 2, 48000, 250}}) {
        const std::string path = makeTone("d", c.seconds, 440, c.channels, c.rate);
        auto chunk = loadChunk(path);
        EXPECT_EQ(chunk->duration, c.ms) << c.channels << " channels at " << c.rate;
        // Converted to the device's 44100 Hz stereo.
        EXPECT_NEAR(double(chunk->data.size()), c.seconds * 44100 * 4, 44100 * 4 * 0.01);
    }
}

TEST_F(MixerTest, FilesThatAreNotOggVorbisGiveEmptyChunksAndNoMusic)
{
    testsupport::writeFile(dir.file("text.ogg"), "just some words, no sound");
    bool called = false;
    auto chunk = Mix_LoadWAV(dir.file("text.ogg"), [&] { called = true; });
    EXPECT_STREQ(SDL_GetError(), "Unrecognized sound file type");
    EXPECT_FALSE(chunk->decodingStarted());
    EXPECT_TRUE(chunk->data.empty());
    EXPECT_EQ(chunk->duration, 0);
    EXPECT_EQ(chunk->volume, 128);

    auto missing = Mix_LoadWAV(dir.file("nothing.ogg"), [&] { called = true; });
    EXPECT_STREQ(SDL_GetError(), "Mix_LoadWAV_RW with NULL src stream");
    EXPECT_FALSE(called);

    EXPECT_EQ(Mix_LoadMUS(dir.file("text.ogg")), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Not an Ogg Vorbis audio stream");
    EXPECT_EQ(Mix_LoadMUS(dir.file("nothing.ogg")), nullptr);
    EXPECT_EQ(std::string(SDL_GetError()), "Couldn't open '" + dir.file("nothing.ogg") + "'");
    testsupport::writeFile(dir.file("song.mp3"), "ID3");
    EXPECT_EQ(Mix_LoadMUS(dir.file("song.mp3")), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Unrecognized music format");
}

TEST_F(MixerTest, WithEveryChannelBusyNoneIsFree)
{
    auto chunk = loadChunk(makeTone("t", 0.2));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Mix_PlayChannel(-1, chunk.get(), -1), i);
    EXPECT_EQ(Mix_PlayChannel(-1, chunk.get(), 0), -1);
    EXPECT_STREQ(SDL_GetError(), "No free channels available");
    Mix_HaltChannel(-1);
    ASSERT_TRUE(finished.waitSize(8));
    auto channels = finished.items();
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MixerTest, FinishReportsNeverHoldTheMixerLock)
{
    auto chunk = loadChunk(makeTone("t", 0.1));
    // Another thread must be able to take the lock while a report is made.
    std::atomic<int> reports{0}, lockFree{0};
    static std::atomic<int>* s_reports;
    static std::atomic<int>* s_lockFree;
    s_reports = &reports;
    s_lockFree = &lockFree;
    Mix_ChannelFinished(
        [](int, void*) {
            auto other = std::async(std::launch::async, [] { return Mix_Volume(0, -1); });
            if (other.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                ++*s_lockFree;
            ++*s_reports;
        },
        nullptr);
    Mix_PlayChannel(0, chunk.get(), 0); // ends on the audio thread
    ASSERT_TRUE(testsupport::waitFor([&] { return reports == 1; }, std::chrono::seconds(30)));
    Mix_PlayChannel(0, chunk.get(), -1);
    Mix_HaltChannel(0); // ends on this thread
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(lockFree, 2);
}

TEST_F(MixerTest, EndlessLoopMixesWithoutGapsUntilHalted)
{
    auto chunk = loadChunk(makeTone("t", 0.1));
    const int channel = Mix_PlayChannel(-1, chunk.get(), -1);
    ASSERT_EQ(channel, 0);
    // Past several buffers and many passes of the chunk.
    ASSERT_TRUE(testsupport::waitFor([&] { return audibleFrames(readSamples(output)) > 44100 * 1.2; },
                                     std::chrono::seconds(60)));
    EXPECT_EQ(finished.size(), 0u);
    Mix_HaltChannel(channel);
    EXPECT_EQ(finished.items(), std::vector<int>{0});
    Mix_CloseAudio();

    const auto samples = readSamples(output);
    long first = -1, last = -1, quietRun = 0, longestQuiet = 0;
    for (size_t i = 0; i < samples.size(); i += 2) {
        if (std::abs(int(samples[i])) > 1000) {
            if (first < 0)
                first = long(i);
            last = long(i);
        }
    }
    for (long i = first; i <= last; i += 2) {
        quietRun = std::abs(int(samples[i])) > 1000 ? 0 : quietRun + 1;
        longestQuiet = std::max(longestQuiet, quietRun);
    }
    EXPECT_GT((last - first) / 2, 44100);
    EXPECT_LT(longestQuiet, 5); // only the sine's own zero crossings
}

TEST_F(MixerTest, ChannelFadeOutEndsWithTheChannelFreeAndItsVolumeBack)
{
    auto chunk = loadChunk(makeTone("t", 5.0));
    Mix_Volume(0, 100);
    ASSERT_EQ(Mix_PlayChannel(0, chunk.get(), -1), 0);
    EXPECT_EQ(Mix_FadeOutChannel(0, 200), 1);
    EXPECT_EQ(Mix_FadeOutChannel(0, 200), 0); // already fading out
    ASSERT_TRUE(finished.waitSize(1, std::chrono::seconds(30)));
    EXPECT_EQ(Mix_Volume(0, -1), 100);
    EXPECT_EQ(Mix_PlayChannel(-1, chunk.get(), 0), 0); // free again
}

TEST_F(MixerTest, ChannelFadeInRisesFromSilenceToItsVolume)
{
    auto chunk = loadChunk(makeTone("t", 5.0));
    ASSERT_EQ(Mix_FadeInChannel(-1, chunk.get(), -1, 500), 0);
    EXPECT_EQ(Mix_Volume(0, -1), 0);
    std::vector<int> seen;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const int v = Mix_Volume(0, -1);
            if (seen.empty() || seen.back() != v)
                seen.push_back(v);
            return v == 128;
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    Mix_HaltChannel(0);
    EXPECT_EQ(Mix_Volume(0, -1), 128);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(MixerTest, MusicFadesInOverFiveBuffersAndOutOverSix)
{
    makeTone("m", 30.0);
    auto music = Mix_LoadMUS(dir.file("m.ogg"));
    ASSERT_NE(music, nullptr);
    std::atomic<int> hooks{0};
    Mix_HookMusicFinished([&] { ++hooks; });
    ASSERT_EQ(Mix_FadeInMusic(music.get(), -1, 500), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return bufferPeaks().size() >= 8; }, std::chrono::seconds(60)));
    EXPECT_EQ(Mix_FadeOutMusic(500), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return hooks == 1; }, std::chrono::seconds(60)));
    Mix_CloseAudio();
    EXPECT_EQ(hooks, 1);

    const auto peaks = bufferPeaks();
    ASSERT_GE(peaks.size(), 14u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(peaks[i], (i + 1) / 5.0, 0.04) << "fade-in buffer " << i;
    // The fade-out starts at whatever buffer came next; its last step is silent.
    auto quiet = std::find_if(peaks.begin() + 5, peaks.end(), [](double p) { return p < 0.005; });
    ASSERT_NE(quiet, peaks.end());
    const auto end = quiet - peaks.begin();
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(peaks[end - k], k / 6.0, 0.04) << "fade-out buffer " << k << " before the end";
}

TEST_F(MixerTest, MusicStartedDuringAFadeOutWaitsWithoutBlocking)
{
    makeTone("a", 30.0, 440);
    makeTone("b", 30.0, 880);
    auto first = Mix_LoadMUS(dir.file("a.ogg"));
    auto second = Mix_LoadMUS(dir.file("b.ogg"));
    std::atomic<int> hooks{0};
    Mix_HookMusicFinished([&] { ++hooks; });
    ASSERT_EQ(Mix_PlayMusic(first.get(), -1), 0);
    ASSERT_EQ(Mix_FadeOutMusic(500), 1);
    ASSERT_EQ(Mix_FadeInMusic(second.get(), -1, 500), 0);
    EXPECT_EQ(hooks, 0); // returned before the fade-out ended
    ASSERT_TRUE(testsupport::waitFor([&] { return hooks == 1; }, std::chrono::seconds(60)));
    // The old music is destroyed while the new one plays; nothing else ends.
    first.reset();
    Mix_HaltMusic();
    EXPECT_EQ(hooks, 2);
}

TEST_F(MixerTest, MusicWithoutLoopsEndsByItself)
{
    makeTone("m", 0.3);
    auto music = Mix_LoadMUS(dir.file("m.ogg"));
    std::atomic<int> hooks{0};
    Mix_HookMusicFinished([&] { ++hooks; });
    ASSERT_EQ(Mix_PlayMusic(music.get(), 0), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return hooks == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(Mix_FadeOutMusic(500), 0); // no current music
    Mix_CloseAudio();
    EXPECT_EQ(hooks, 1);
    EXPECT_NEAR(audibleFrames(readSamples(output)), 0.3 * 44100, 44100 * 0.02);
}

// The first pass's length in samples: the shift near `expected` at which the
// output repeats itself exactly (a sine's own period never does, in whole samples).
long passLength(const std::vector<int16_t>& samples, long start, long expected)
{
    const long window = 4096;
    for (long shift = expected - 600; shift <= expected + 600; shift += 2) {
        const auto at = samples.begin() + start;
        if (start + shift + window <= long(samples.size()) && std::equal(at, at + window, at + shift))
            return shift;
    }
    return -1;
}

// A loop's later passes are the first one again, sample for sample, and end
// where it ended: the first pass's last partial block is kept too.
TEST_F(MixerTest, LoopedMusicPlaysEachPassAsTheFirstSampleForSample)
{
    struct Case {
        int channels, rate;
    };
    // Stereo at the device's rate, and mono at another rate, converted.
    for (const Case& c : {Case{2, 44100}, Case{1, 22050}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        const std::string name = "loop" + std::to_string(c.channels);
        makeTone(name, 0.37, 523, c.channels, c.rate);
        auto music = Mix_LoadMUS(dir.file(name + ".ogg"));
        ASSERT_NE(music, nullptr);
        std::atomic<int> hooks{0};
        Mix_HookMusicFinished([&] { ++hooks; });
        const long before = long(readSamples(output).size());
        ASSERT_EQ(Mix_PlayMusic(music.get(), 3), 0);
        ASSERT_TRUE(testsupport::waitFor([&] { return hooks == 1; }, std::chrono::seconds(30)));
        // Samples of one pass at the device's 44100 Hz stereo, about.
        const long expected = std::lround(0.37 * 44100) * 2;
        std::vector<int16_t> samples;
        // The device writes on: the loop and the silence after it.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                const auto all = readSamples(output);
                samples.assign(all.begin() + before, all.end());
                return long(samples.size()) > 5 * expected;
            },
            std::chrono::seconds(30)));
        const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
        ASSERT_NE(first, samples.end());
        // The music starts at a device buffer's start, its first sample a sine's zero.
        const long start = (long(first - samples.begin()) / (4096 * 2)) * (4096 * 2);
        const long pass = passLength(samples, start, expected);
        ASSERT_GT(pass, 0) << "the second pass does not begin as the first";
        EXPECT_NEAR(double(audibleFrames(samples)) * 2, 4.0 * double(pass), double(pass) * 0.02) << "four passes in all";
        const auto at = samples.begin() + start;
        for (int k = 1; k < 4; ++k)
            EXPECT_TRUE(std::equal(at, at + pass, at + long(k) * pass)) << "pass " << k << " differs from the first";
        // Then silence.
        EXPECT_TRUE(std::all_of(at + 4 * pass, samples.end(), [](int16_t v) { return v == 0; }));
        Mix_HookMusicFinished(nullptr);
    }
}

// The audio threads SDL runs, one per open device.
long audioThreads()
{
    const auto names = testsupport::threadNames();
    return std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("SDLAudio", 0) == 0; });
}

// At the program's end the mixer falls silent without waiting on the audio
// thread: the device stays open, paused, and the next open closes it first.
TEST_F(MixerTest, CloseWithoutWaitingFallsSilentAtOnceAndTheNextOpenClosesTheDeviceLeftOpen)
{
    const size_t buffer = 4096 * 2; // samples of one device buffer
    auto chunk = loadChunk(makeTone("t", 30.0));
    ASSERT_EQ(Mix_PlayChannel(-1, chunk.get(), 0), 0);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return audibleFrames(readSamples(output)) > 4096; }, std::chrono::seconds(30)));
    Mix_CloseAudioWithoutWaiting();
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(finished.items(), std::vector<int>{0}); // the halt is reported
    // Buffers mixed before the close may still be written; then only silence, while the device runs on.
    const size_t closedAt = readSamples(output).size() + 3 * buffer;
    EXPECT_EQ(audioThreads(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return readSamples(output).size() >= closedAt + 3 * buffer; },
                                     std::chrono::seconds(60)));
    const auto left = readSamples(output);
    EXPECT_TRUE(std::all_of(left.begin() + closedAt, left.end(), [](int16_t s) { return s == 0; }));

    output = dir.file("again.raw");
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0) << SDL_GetError();
    auto tone = loadChunk(makeTone("short", 0.3));
    ASSERT_EQ(Mix_PlayChannel(-1, tone.get(), 0), 0);
    ASSERT_TRUE(finished.waitSize(2, std::chrono::seconds(30)));
    EXPECT_EQ(audioThreads(), 1); // the new device's, named by now; the paused device is gone
    Mix_CloseAudio();
    EXPECT_EQ(audioThreads(), 0);
    EXPECT_NEAR(audibleFrames(readSamples(output)), 0.3 * 44100, 44100 * 0.02);
}

TEST_F(MixerTest, DecodingThreadsEndWithTheirChunks)
{
    const std::string path = makeTone("long", 20.0);
    for (int i = 0; i < 3; ++i) {
        auto chunk = Mix_LoadWAV(path, nullptr);
        EXPECT_TRUE(chunk->decodingStarted());
    } // destroyed while decoding
    auto kept = loadChunk(path);
    kept.reset();
    const auto names = testsupport::threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "SoundDecode"), 0);
}

} // namespace
