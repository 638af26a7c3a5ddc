// The sound manager against the disk audio driver: what is heard is measured
// with sox on the captured output.
#include "SoundFixture.h"

#include <sound/Mixer.h>
#include <sound/SoundManagerSDL.h>
#include <testsupport/LogCapture.h>

#include <gx/GXFileUtils.h>

#include <memory>

using namespace soundtest;
using VRN::SoundManager;
using VRN::SoundManagerSDL;

namespace {

// Runs each test on a fresh manager over the fixture's disk driver. The manager's reports of
// finished sounds wait in the fixture's queue, so a test that expects a sound to leave has to
// pump: isPlaying() does not change merely because time passes. Steps the output cannot show, such
// as which channel was taken, are read from the captured log.
class SoundManagerTest : public SoundFixture {
protected:
    // The base goes first because it sets the SDL environment variables and search paths that
    // setUpAudio() depends on.
    void SetUp() override
    {
        SoundFixture::SetUp();
        manager = std::make_unique<SoundManagerSDL>();
        ASSERT_EQ(manager->setUpAudio(), "");
    }
    // Tests that measure the output have already called shutdown(), so a second call has to be
    // harmless. The base drains the queue only after the manager is destroyed, so work still
    // queued by then must not need a live manager.
    void TearDown() override
    {
        manager->shutdown();
        manager.reset();
        SoundFixture::TearDown();
    }

    std::unique_ptr<SoundManagerSDL> manager;
};

TEST_F(SoundManagerTest, ToneOf440HzPlaysForItsDuration)
{
    makeTone("tone", 1.0);
    const float duration = manager->play("tone", SoundManager::kDefaultCategory, false, false);
    EXPECT_NEAR(duration, 1.0f, 0.01f); // known before the samples are decoded
    EXPECT_TRUE(manager->isPlaying("tone", SoundManager::kDefaultCategory));
    // The condition drains the queue on this thread at each try; a plain wait would never see the
    // sound leave.
    ASSERT_TRUE(pumpUntil([&] { return !manager->isPlaying("tone", SoundManager::kDefaultCategory); }));
    // Closes the audio before the capture is measured, so the file is no longer growing while it
    // is read.
    manager->shutdown();

    EXPECT_NEAR(audibleFrames(readSamples(output)), 44100, 44100 * 0.02);
    const std::string stat = soxStatOfOutput();
    // soxStat() gives -1 for a missing label, which lies outside both ranges, so changed sox
    // output fails here instead of passing unnoticed.
    EXPECT_NEAR(soxStat(stat, "Rough   frequency"), 440, 30) << stat;
    EXPECT_NEAR(soxStat(stat, "Maximum amplitude"), 0.5, 0.05) << stat;
}

// The last argument of play() makes the difference: with false a new play replaces the earlier
// instance of that name, with true it is added beside it. Of the three plays here two survive, the
// second and the third, hence two channels.
TEST_F(SoundManagerTest, SecondPlayOfOneOccurrenceStopsTheFirstAndMultipleOverlap)
{
    makeTone("tone", 3.0);
    testsupport::LogCapture log;
    manager->play("tone", "Default", false, false);
    manager->play("tone", "Default", false, false);
    EXPECT_TRUE(log.has("Detect multiple occurence of sound of type playOneOccurrence: tone", "Sound"));
    EXPECT_TRUE(log.has("Multiple occurence of sound: tone stopped and erased.", "Sound"));
    manager->play("tone", "Default", false, true);
    // Two decoded instances end up on two channels.
    ASSERT_TRUE(pumpUntil([&] { return log.count("Mix_PlayChannel  ", "Sound") == 2; }));
    EXPECT_EQ(log.count("Mix_PlayChannel  0", "Sound"), 1);
    EXPECT_EQ(log.count("Mix_PlayChannel  1", "Sound"), 1);
    EXPECT_TRUE(manager->isPlaying("tone", "Default"));
    // Nothing is pumped between this call and the next check, so the sounds are still registered
    // there. Compare stop() in the volume test, after which the sound is gone at once.
    manager->stopSoundsOfCategory("Default", false);
    // Stopped sounds leave once their finish has been handled.
    EXPECT_TRUE(manager->isPlaying("tone", "Default"));
    ASSERT_TRUE(pumpUntil([&] { return !manager->isPlaying("tone", "Default"); }));
}

TEST_F(SoundManagerTest, MissingSoundPlaysNothingAndIsOneWarningPerFile)
{
    testsupport::LogCapture log;
    // Repeated rounds show that the warning is remembered per file: "absent" is asked for six
    // times, by play() and getSoundDuration(), and still gives one line.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(manager->play("absent", "Default", false, false), 0.0f);
        EXPECT_FALSE(manager->isPlaying("absent", "Default"));
        manager->playLoop("absentMusic", "Music", true);
        EXPECT_FALSE(manager->isPlaying("absentMusic", "Music"));
        EXPECT_EQ(manager->getSoundDuration("absent"), 0.0f);
    }
    // Each file once, with where it was looked for; no error at each play.
    const std::string where = "not found; looked in " + dir.path() + "/";
    EXPECT_EQ(log.count("Sound file absent.ogg " + where, "Sound"), 1) << testing::PrintToString(log.records());
    EXPECT_EQ(log.count("Sound file absentMusic.ogg " + where, "Sound"), 1) << testing::PrintToString(log.records());
    // The bare prefix counts both files' warnings together, so 2 rules out a warning about any
    // other file.
    EXPECT_EQ(log.count("Sound file ", "Sound"), 2);
    for (const testsupport::LogLine& line : log.lines()) {
        if (line.text.rfind("Sound file ", 0) == 0)
            EXPECT_EQ(line.severity, boost::log::trivial::warning) << line.text;
        else
            EXPECT_LT(line.severity, boost::log::trivial::warning) << line.text;
    }
}

// Found through the engine's search paths, in whichever folder holds it,
// while the working directory holds none of them.
TEST_F(SoundManagerTest, SoundsAreFoundInEverySearchPathWhereverTheProgramRuns)
{
    // A folder apart from the fixture's own. makeTone() writes only to the latter, so sox is run
    // directly for this file.
    testsupport::TempDir second;
    const std::string effect = second.file("effect.ogg");
    ASSERT_EQ(testsupport::runCommand("sox -n -r 44100 -c 2 '" + effect + "' synth 0.5 sine 440 vol 0.5"), 0);
    makeTone("song", 0.5);
    // Replaces the single path set by the fixture, whose TearDown() clears the list again.
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths({dir.path(), second.path()});
    testsupport::LogCapture log;
    EXPECT_NEAR(manager->play("effect", "Default", false, false), 0.5f, 0.01f);
    manager->play("song", "Music", false, false);
    EXPECT_TRUE(manager->isPlaying("song", "Music"));
    ASSERT_TRUE(
        pumpUntil([&] { return !manager->isPlaying("effect", "Default") && !manager->isPlaying("song", "Music"); }));
    EXPECT_FALSE(log.has("Sound file ")) << testing::PrintToString(log.records());
    manager->shutdown();
    // Both half-second tones were heard.
    EXPECT_GE(audibleFrames(readSamples(output)), 22050 * 0.95);
}

TEST_F(SoundManagerTest, NotAnOggFileIsRegisteredOnlyUntilItsEmptyResultIsSeen)
{
    // The file exists, so the lookup succeeds and it is the loader that rejects it. No pumping is
    // needed before isPlaying() turns false.
    testsupport::writeFile(dir.file("noise.ogg"), "this is not a sound file at all");
    testsupport::LogCapture log;
    EXPECT_EQ(manager->play("noise", "Default", false, false), 0.0f);
    EXPECT_FALSE(manager->isPlaying("noise", "Default"));
    EXPECT_TRUE(log.has("Mix_LoadWAV  Unrecognized sound file type", "Sound"));
}

TEST_F(SoundManagerTest, CategoryVolumesReachPlayingSoundsAndMultiplyWithDefault)
{
    makeTone("tone", 3.0);
    manager->setCategoryVolume(0.5f, "Default");
    manager->setCategoryVolume(0.5f, "Voices");
    // The getter returns the category's own volume, not its product with "Default", which would be
    // 0.25 here.
    EXPECT_EQ(manager->getCategoryVolume("Voices"), 0.5f);
    EXPECT_EQ(manager->getCategoryVolume("Unknown"), 1.0f);
    testsupport::LogCapture log;
    manager->playLoop("tone", "Voices", false);
    // Until the sound has its channel, channel 0's volume would say nothing about it.
    ASSERT_TRUE(pumpUntil([&] { return log.has("Mix_PlayChannel  0"); }));
    EXPECT_EQ(sound::Mix_Volume(0, -1), 128); // the category's volume went to the chunk
    manager->setCategoryVolume(0.5f, "Voices");
    EXPECT_EQ(sound::Mix_Volume(0, -1), 128); // the same volume changes nothing
    // A changed volume does reach the channel: 0.25 * 0.5 * 128 = 16.
    manager->setCategoryVolume(0.25f, "Voices");
    // 0.25 of 0.5, the volume of "Default".
    EXPECT_EQ(sound::Mix_Volume(0, -1), static_cast<int>(0.25f * 0.5f * 128));
    manager->stop("tone", "Voices", false);
    EXPECT_FALSE(manager->isPlaying("tone", "Voices"));
}

// A volume of zero must not be taken for a stop: the music stays registered and can be turned up
// again. The -1 passed to Mix_VolumeMusic() only queries.
TEST_F(SoundManagerTest, MusicVolumeZeroSilencesWithoutStopping)
{
    makeTone("music", 30.0);
    manager->playLoop("music", "Music", false);
    EXPECT_TRUE(manager->isPlaying("music", "Music"));
    manager->setCategoryVolume(0.0f, "Music");
    EXPECT_EQ(sound::Mix_VolumeMusic(-1), 0);
    EXPECT_TRUE(manager->isPlaying("music", "Music"));
    manager->setCategoryVolume(1.0f, "Music");
    EXPECT_EQ(sound::Mix_VolumeMusic(-1), 128);
    EXPECT_TRUE(manager->isPlaying("music", "Music"));
}

TEST_F(SoundManagerTest, ChangingMusicDuringAFadeReturnsAtOnceAndTheOldOneLeavesLater)
{
    // Both tones far outlast the test, so the old music can leave only through its fade-out, not
    // by reaching its end.
    makeTone("MenuMusic", 30.0, 440);
    makeTone("InGameMusic", 30.0, 880);
    manager->playLoop("MenuMusic", "Music", false);
    manager->stopSoundsOfCategory("Music", true);
    // The limit below is shorter than the fade, so a playLoop() that waited for the fade to end
    // would fail.
    const auto before = std::chrono::steady_clock::now();
    manager->playLoop("InGameMusic", "Music", true);
    // The fade-out takes 500 ms; the call does not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
    EXPECT_TRUE(manager->isPlaying("MenuMusic", "Music"));
    ASSERT_TRUE(pumpUntil([&] { return !manager->isPlaying("MenuMusic", "Music"); }));
    EXPECT_TRUE(manager->isPlaying("InGameMusic", "Music"));
}

TEST_F(SoundManagerTest, MusicThatEndsLeavesItsCategory)
{
    makeTone("jingle", 0.5);
    manager->play("jingle", "Music", false, false);
    EXPECT_TRUE(manager->isPlaying("jingle", "Music"));
    ASSERT_TRUE(pumpUntil([&] { return !manager->isPlaying("jingle", "Music"); }));
    manager->shutdown();
    // Half a second at 44100 Hz is 22050 frames, with 5% allowed either way.
    EXPECT_NEAR(audibleFrames(readSamples(output)), 22050, 22050 * 0.05);
}

TEST(FakeSoundManager, AnswersWithoutSound)
{
    VRN::FakeSoundManager fake;
    EXPECT_EQ(fake.play("click1", "Default", false, false), 0.25f);
    EXPECT_EQ(fake.getSoundDuration("click1"), 0.25f);
    EXPECT_EQ(fake.getCategoryVolume("Music"), 1.0f);
    EXPECT_FALSE(fake.isPlaying("click1", "Default"));
    // The callbacks are recorded in order and checked straight after the call, so both must run
    // before openSound() returns.
    std::vector<std::string> calls;
    fake.openSound([&](const std::string& path) { calls.push_back("path:" + path); }, [&] { calls.push_back("done"); },
                   nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"path:", "done"}));
}

// The driver has to be set before the first getInstance() in the process, because the manager
// chosen then is kept. The tests above build their own managers and leave that choice open.
TEST(SoundManagerInstance, WithoutAnAudioDeviceIsTheSilentOneAndStaysTheSame)
{
    setenv("SDL_AUDIODRIVER", "none-such-driver", 1);
    SoundManager* first = SoundManager::getInstance();
    EXPECT_EQ(first, SoundManager::getInstance());
    EXPECT_NE(dynamic_cast<VRN::FakeSoundManager*>(first), nullptr);
    EXPECT_EQ(first->play("click1", "Default", false, false), 0.25f);
}

// A stand-in is the manager while it lives; nested ones give back the one before.
TEST(SoundManagerInstance, AStandInIsTheManagerWhileItLives)
{
    // Set here too, so that the test also holds when run by itself.
    setenv("SDL_AUDIODRIVER", "none-such-driver", 1);
    SoundManager* process = SoundManager::getInstance();
    VRN::FakeSoundManager outer, inner;
    {
        SoundManager::StandIn outerScope(outer);
        EXPECT_EQ(SoundManager::getInstance(), &outer);
        {
            SoundManager::StandIn innerScope(inner);
            EXPECT_EQ(SoundManager::getInstance(), &inner);
        }
        EXPECT_EQ(SoundManager::getInstance(), &outer);
    }
    EXPECT_EQ(SoundManager::getInstance(), process);
}

} // namespace
