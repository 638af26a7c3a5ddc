#pragma once
// The program's one sound manager: every effect and music is played through
// it, by sound name (the file is the name followed by ".ogg") and category
// name ("Default" for effects, "Music" for music).
//
// Contract:
// - getInstance() never returns null: the SDL manager when the audio device
//   opens, otherwise the silent FakeSoundManager, for the whole run; while
//   a StandIn lives, its manager.
// - Main thread only. Volumes are 0.0 to 1.0, durations in seconds.
// - play returns the sound's duration (0 for music and for a sound that
//   cannot be played); the silent manager answers 0.25.
#include <functional>
#include <string>

namespace VRN {

class SoundManager {
public:
    static const std::string kDefaultCategory; // "Default"
    static const std::string kMusicCategory;   // "Music"

    // The process-wide manager, made on the first call; a stand-in while one is in place.
    static SoundManager* getInstance();

    // Puts a stand-in in place of the process-wide manager for its own
    // lifetime (tests read what is played through it); they nest.
    class StandIn {
    public:
        explicit StandIn(SoundManager& standIn);
        ~StandIn();
        StandIn(const StandIn&) = delete;
        StandIn& operator=(const StandIn&) = delete;

    private:
        SoundManager* _previous;
    };

    virtual ~SoundManager() = default;

    virtual void update() = 0;
    virtual float getSoundDuration(const std::string& name) = 0;
    virtual float play(const std::string& name, const std::string& category, bool fadeIn, bool multipleOccurrences) = 0;
    virtual void playLoop(const std::string& name, const std::string& category, bool fadeIn) = 0;
    virtual bool isPlaying(const std::string& name, const std::string& category) = 0;
    virtual void stop(const std::string& name, const std::string& category, bool fadeOut) = 0;
    virtual float getCategoryVolume(const std::string& category) = 0;
    // Volume first.
    virtual void setCategoryVolume(float volume, const std::string& category) = 0;
    virtual void configureCategory(const std::string& category, bool flag) = 0;
    virtual void stopSoundsOfCategory(const std::string& category, bool fadeOut) = 0;
    virtual void pauseAudio() = 0;
    virtual void resumeAudio() = 0;
    // Calls onPath with an empty path, then onDone; the third argument is unused.
    virtual void openSound(const std::function<void(const std::string&)>& onPath, const std::function<void()>& onDone,
                           void* unused);
    virtual void shutdown() = 0;
    // Shuts down for the program's end: silent at once, without waiting on
    // the audio device's thread. Every other shutdown waits.
    virtual void shutdownAtExit() { shutdown(); }
};

// Plays nothing; used when there is no audio device.
class FakeSoundManager : public SoundManager {
public:
    void update() override {}
    float getSoundDuration(const std::string&) override { return 0.25f; }
    float play(const std::string&, const std::string&, bool, bool) override { return 0.25f; }
    void playLoop(const std::string&, const std::string&, bool) override {}
    bool isPlaying(const std::string&, const std::string&) override { return false; }
    void stop(const std::string&, const std::string&, bool) override {}
    float getCategoryVolume(const std::string&) override { return 1.0f; }
    void setCategoryVolume(float, const std::string&) override {}
    void configureCategory(const std::string&, bool) override {}
    void stopSoundsOfCategory(const std::string&, bool) override {}
    void pauseAudio() override {}
    void resumeAudio() override {}
    void shutdown() override {}
};

// The game's sound names.
namespace Sounds {
inline const std::string afterbattle = "afterbattle";
inline const std::string ButtonClick = "ButtonClick";
inline const std::string click1 = "click1";
inline const std::string click2 = "click2";
inline const std::string click3 = "click3";
inline const std::string click4 = "click4";
inline const std::string CoinDrop = "CoinDrop";
inline const std::string CoinSlide = "CoinSlide";
inline const std::string ComboSelected = "ComboSelected";
inline const std::string Day = "Day";
inline const std::string demoniac = "demoniac";
inline const std::string DrawerClose = "DrawerClose";
inline const std::string DrawerOpen = "DrawerOpen";
inline const std::string dropDie = "dropDie";
inline const std::string DropTokenFailure = "DropTokenFailure";
inline const std::string DropTokenSuccess = "DropTokenSuccess";
inline const std::string electric_arc = "electric_arc";
inline const std::string falling_coins = "falling coins";
inline const std::string fireball = "fireball";
inline const std::string generation = "generation";
inline const std::string gnarkgnarkgnark = "gnarkgnarkgnark";
inline const std::string GoingInDecline = "GoingInDecline";
inline const std::string InGameMusic = "InGameMusic";
inline const std::string MenuMusic = "MenuMusic";
inline const std::string Night = "Night";
inline const std::string ohhhh = "ohhhh";
inline const std::string oooiiiik = "oooiiiik";
inline const std::string plooop = "plooop";
inline const std::string reuukkkkkkkk = "reuukkkkkkkk";
inline const std::string schboing_catapult = "schboing_catapult";
inline const std::string schbooinggg = "schbooinggg";
inline const std::string shcpoooooook = "shcpoooooook";
inline const std::string shouuuufffff = "shouuuufffff";
inline const std::string sliding_drawer = "sliding drawer";
inline const std::string smooth_sliding_panels = "smooth sliding panels";
inline const std::string sword = "sword";
inline const std::string tadam = "tadam";
inline const std::string tatada = "tatada";
inline const std::string tiiiing = "tiiiing";
inline const std::string TokenConversion = "TokenConversion";
inline const std::string yeah = "yeah";
} // namespace Sounds

} // namespace VRN
