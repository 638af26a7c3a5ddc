#pragma once
// The sound manager on the program's mixer: categories of started sounds,
// music streamed from Ogg Vorbis files, effects decoded once per file and
// cached for the manager's lifetime.
//
// Contract:
// - setUpAudio() opens SDL audio and the mixer (44100 Hz, signed 16-bit,
//   stereo, 4096-frame buffers); it returns an empty string or the error.
// - Main thread only. What the mixer reports (a channel or the music has
//   finished) and the end of an effect's decoding reach the manager through
//   gx::runInMainThread and change its tables on the main thread.
// - A sound stays registered in its category (isPlaying) from play until
//   its finish has been handled; the first play of an effect returns its
//   duration at once and starts when decoding ends.
// - Sound files ("<name>.ogg") are found through the engine's search paths
//   (gx::GXFileUtils), as pictures and layouts are, never through the
//   working directory alone. A missing file plays nothing (0 returned,
//   nothing registered) and is reported once per file, as a warning that
//   names the file and the folders searched.
// - shutdown() (or destruction) removes the mixer's callbacks and closes it;
//   shutdownAtExit() closes it without waiting (Mix_CloseAudioWithoutWaiting).
#include "sound/SoundManager.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace VRN {

class SoundManagerSDL : public SoundManager {
public:
    class Sound;
    class Music;
    class Track;
    struct TrackData;
    class TrackCache;
    class Category;
    class MusicCategory;
    class TrackCategory;

    SoundManagerSDL();
    ~SoundManagerSDL() override;

    std::string setUpAudio();

    void update() override {}
    float getSoundDuration(const std::string& name) override;
    float play(const std::string& name, const std::string& category, bool fadeIn, bool multipleOccurrences) override;
    void playLoop(const std::string& name, const std::string& category, bool fadeIn) override;
    bool isPlaying(const std::string& name, const std::string& category) override;
    void stop(const std::string& name, const std::string& category, bool fadeOut) override;
    float getCategoryVolume(const std::string& category) override;
    void setCategoryVolume(float volume, const std::string& category) override;
    void configureCategory(const std::string&, bool) override {}
    void stopSoundsOfCategory(const std::string& category, bool fadeOut) override;
    void pauseAudio() override;
    void resumeAudio() override;
    void shutdown() override;
    void shutdownAtExit() override;

    // For the categories: the effective volume of a category.
    float effectiveVolume(const Category& category);
    TrackCache& trackCache() { return *_tracks; }
    // The sound file's path, or empty (warned about on the first miss).
    std::string findSoundFile(const std::string& fileName);
    // Whether the file of that sound name was looked for and not found.
    bool isMissing(const std::string& name) const;

private:
    Category* _findCategory(const std::string& name);
    Category& _getCategory(const std::string& name);
    void _close(bool wait);
    static void _channelFinished(int channel, void* user);
    void _onChannelFinished(int channel);
    void _onMusicFinished();

    std::map<std::string, std::unique_ptr<Category>> _categories;
    std::unique_ptr<TrackCache> _tracks;
    std::vector<std::weak_ptr<Music>> _startedMusic;
    std::set<std::string> _missing;
    // Lets work queued for the main thread find out the manager is gone.
    std::shared_ptr<SoundManagerSDL*> _alive;
    bool _open = false;
};

} // namespace VRN
