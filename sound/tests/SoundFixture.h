#pragma once
// What the sound tests share: a private folder with sounds made by sox, named
// to the engine's file search as the program names its resources (the test
// runs from another, empty folder), the disk audio driver writing to a file
// there, a main-thread queue the test drains as the program's frames would,
// and sox's view of the output.
#include <gtest/gtest.h>

#include <gx/GXFileUtils.h>
#include <gx/GXThread.h>
#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace soundtest {

// The 16-bit stereo frames of the captured output.
inline std::vector<int16_t> readSamples(const std::string& path)
{
    const std::string bytes = testsupport::readFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
}

// Frames from the first to the last whose level passes the threshold.
inline long audibleFrames(const std::vector<int16_t>& samples, int threshold = 1000)
{
    long first = -1, last = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] > threshold || samples[i] < -threshold) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    }
    return first < 0 ? 0 : (last - first) / 2 + 1;
}

// A figure from `sox ... stat` ("Rough   frequency", "RMS     amplitude"...).
inline double soxStat(const std::string& stat, const std::string& label)
{
    const auto at = stat.find(label);
    if (at == std::string::npos)
        return -1;
    const auto colon = stat.find(':', at);
    return std::stod(stat.substr(colon + 1));
}

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::haveCommand("sox"));
        output = dir.file("out.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Sounds are found through the search paths, not where the program runs.
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
        ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
        gx::setMainThreadId();
        gx::setMainThreadDispatcher([this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(work));
        });
    }

    void TearDown() override
    {
        drain();
        gx::setMainThreadDispatcher(nullptr);
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({});
        ASSERT_EQ(chdir(cwd), 0);
    }

    // A sine tone as an Ogg Vorbis file named <name>.ogg.
    std::string makeTone(const std::string& name, double seconds, int hz = 440, int channels = 2, int rate = 44100)
    {
        const std::string path = dir.file(name + ".ogg");
        const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" + path +
                                "' synth " + std::to_string(seconds) + " sine " + std::to_string(hz) + " vol 0.5";
        EXPECT_EQ(testsupport::runCommand(cmd), 0) << cmd;
        return path;
    }

    // Runs what other threads handed to the main thread, as a frame would.
    void drain()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty())
                    return;
                work = std::move(queue.front());
                queue.pop_front();
            }
            work();
        }
    }

    // Frames until the condition holds; false after the limit.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        return testsupport::waitFor(
            [&] {
                drain();
                return done();
            },
            limit);
    }

    // Stat of the left channel: interleaved stereo would halve its rough frequency.
    std::string soxStatOfOutput()
    {
        return testsupport::runTool("sox -t raw -r 44100 -e signed -b 16 -c 2 '" + output + "' -n remix 1 stat 2>&1");
    }

    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    std::string output;
    char cwd[4096] = {};
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
};

} // namespace soundtest
