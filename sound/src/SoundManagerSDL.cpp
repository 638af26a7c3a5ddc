// The SDL sound manager: categories, music and effect tracks.
#include "sound/SoundManagerSDL.h"

#include "sound/Mixer.h"

#include <VRN/Logging.h>
#include <gx/GXFileUtils.h>
#include <gx/GXThread.h>

#include <algorithm>
#include <boost/log/sources/record_ostream.hpp>

namespace VRN {

namespace {

ChannelLogger& soundLog()
{
    // A function-local static is built at the first message, so logging does not depend on the
    // order in which global objects are set up.
    static ChannelLogger logger(boost::log::keywords::channel = "Sound");
    return logger;
}

#define SOUND_LOG(level) BOOST_LOG_SEV(soundLog(), boost::log::trivial::level)

// Sounds sit with the pictures and layouts: the engine's search paths find
// them wherever the program was started from.
std::string findInSearchPaths(const std::string& fileName)
{
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(fileName.c_str());
    // A name that was not found comes back as it was given.
    return files->isAbsolutePath(path) && files->isFileExist(path) ? path : std::string();
}

std::string searchPathsText()
{
    std::string text;
    for (const std::string& path : gx::GXFileUtils::sharedFileUtils()->getSearchPaths())
        text += (text.empty() ? "" : ", ") + path;
    return text.empty() ? "(no search path)" : text;
}

// The fraction is cut off, not rounded, and nothing is clamped here, so a volume is expected to
// lie between 0 and 1.
int toMixerVolume(float volume) { return static_cast<int>(volume * sound::kMaxVolume); }

// Passed around as a plain int. Loop alone makes the mixer repeat, and Once alone stops earlier
// instances of the same name; Loop and Overlapping both let them go on.
enum PlayMode { Loop = 0, Once = 1, Overlapping = 2 };

const char* formatName(Uint16 format)
{
    switch (format) {
    case 0x0008:
        return "U8";
    case 0x8008:
        return "S8";
    case 0x0010:
        return "U16LSB";
    case 0x8010:
        return "S16LSB";
    case 0x1010:
        return "U16MSB";
    case 0x9010:
        return "S16MSB";
    default:
        return "Unknown";
    }
}

} // namespace

// --- sounds ---------------------------------------------------------------------

class SoundManagerSDL::Sound : public std::enable_shared_from_this<Sound> {
public:
    Sound(std::string name, Category* category) : _name(std::move(name)), _category(category) {}
    virtual ~Sound() = default;
    // Kept apart from the constructor because Track::load calls shared_from_this, which needs a
    // shared_ptr that already owns the object.
    virtual bool load() = 0;
    // Returns the length in seconds, or 0 where it is not known, as for music.
    virtual float play(bool fadeIn, int mode) = 0;
    virtual void stop(bool fadeOut) = 0;
    virtual void setVolume(float volume) = 0;
    virtual float getDuration() = 0;

    const std::string& name() const { return _name; }
    Category* category() const { return _category; }

protected:
    std::string _name;
    // Not owned, and null for a track made only to measure its duration, so Track tests it before
    // use.
    Category* _category;
};

class SoundManagerSDL::Category {
public:
    Category(SoundManagerSDL& manager, std::string name) : _manager(manager), _name(std::move(name)) {}
    virtual ~Category() = default;
    virtual std::shared_ptr<Sound> createSound(const std::string& name) = 0;

    float play(const std::string& name, bool fadeIn, int mode);
    void stop(const std::string& name, bool fadeOut);
    void soundFinished(const std::shared_ptr<Sound>& sound);

    SoundManagerSDL& manager() { return _manager; }
    const std::string& name() const { return _name; }
    float volume = 1.0f;
    // Sounds by name, from a successful load until they finish or are stopped by name. Category's
    // methods drop a name along with its last sound.
    std::map<std::string, std::vector<std::shared_ptr<Sound>>> instances;

protected:
    SoundManagerSDL& _manager;
    std::string _name;
};

// One per file, shared by every Track of that name, so overlapping plays use the same samples and
// the same chunk volume.
struct SoundManagerSDL::TrackData {
    std::string path;
    std::unique_ptr<sound::Mix_Chunk> chunk;
    // In seconds, and known before the samples are decoded.
    float duration = 0.0f;
    // Samples installed (or decoding over); until then completions wait here.
    bool ready = false;
    std::vector<std::function<void()>> waiting;
};

class SoundManagerSDL::TrackCache {
public:
    TrackCache(std::weak_ptr<SoundManagerSDL*> alive, std::function<std::string(const std::string&)> find)
        : _alive(std::move(alive)), _find(std::move(find))
    {}
    std::shared_ptr<TrackData> get(const std::string& fileName, std::function<void()> completion);
    // Every start on a channel finishes once, in order: the oldest start
    // still running is the one a finish report is about.
    struct Started {
        std::shared_ptr<Sound> sound;
        Category* category;
    };
    // Each entry holds a reference to its sound, which keeps the samples alive while the channel
    // may still read them, even after the category has let go of the sound.
    std::map<int, std::deque<Started>> channels;

    // Compares the object and not the name, since two instances of one sound can follow each other
    // on a channel.
    bool isLatest(int channel, const Sound* sound) const
    {
        auto it = channels.find(channel);
        return it != channels.end() && !it->second.empty() && it->second.back().sound.get() == sound;
    }

private:
    // A null value records a file that was not found. Nothing here removes an entry, so a decoded
    // file stays for the life of the cache.
    std::map<std::string, std::shared_ptr<TrackData>> _tracks;
    std::weak_ptr<SoundManagerSDL*> _alive;
    std::function<std::string(const std::string&)> _find;
};

class SoundManagerSDL::Music : public Sound {
public:
    using Sound::Sound;
    bool load() override;
    float play(bool fadeIn, int mode) override;
    void stop(bool fadeOut) override;
    // Sets the mixer's single music volume, so it affects whichever music is current and not just
    // this one.
    void setVolume(float volume) override { sound::Mix_VolumeMusic(toMixerVolume(volume)); }
    float getDuration() override { return 0.0f; }

private:
    std::unique_ptr<sound::Mix_Music> _music;
};

class SoundManagerSDL::Track : public Sound {
public:
    Track(std::string name, Category* category, TrackCache& cache) : Sound(std::move(name), category), _cache(cache) {}
    bool load() override;
    float play(bool fadeIn, int mode) override;
    void stop(bool fadeOut) override;
    void setVolume(float volume) override;
    float getDuration() override { return _data ? _data->duration : 0.0f; }
    void loaded();

private:
    struct Request {
        bool fadeIn;
        int mode;
    };
    std::shared_ptr<TrackData> _data;
    // Stays -1 until a start succeeds. It is not cleared when the sound ends, which is why stop
    // checks isLatest as well.
    int _channel = -1;
    TrackCache& _cache;
    bool _loaded = false;
    // The start asked for while decoding was still going on. A further request replaces it, so
    // only the last one is carried out.
    std::unique_ptr<Request> _pending;
};

class SoundManagerSDL::MusicCategory : public Category {
public:
    using Category::Category;
    std::shared_ptr<Sound> createSound(const std::string& name) override { return std::make_shared<Music>(name, this); }
};

class SoundManagerSDL::TrackCategory : public Category {
public:
    using Category::Category;
    std::shared_ptr<Sound> createSound(const std::string& name) override
    {
        return std::make_shared<Track>(name, this, _manager.trackCache());
    }
};

// --- categories ------------------------------------------------------------------

float SoundManagerSDL::Category::play(const std::string& name, bool fadeIn, int mode)
{
    auto& list = instances[name];
    if (mode == Once && !list.empty()) {
        SOUND_LOG(debug) << "Detect multiple occurence of sound of type playOneOccurrence: " << name;
        // The old instance fades out exactly when the new one fades in. This call erases the map
        // entry and with it the vector that list refers to, so the code below looks the name up
        // again.
        stop(name, fadeIn);
        SOUND_LOG(debug) << "Multiple occurence of sound: " << name << " stopped and erased.";
    }
    auto sound = createSound(name);
    if (!sound->load()) {
        // A missing file has been reported once already; a broken one is an error at each try.
        if (!_manager.isMissing(name))
            SOUND_LOG(error) << "Could not find this sound : " << name;
        // The lookups above created an empty entry; leaving it would fill the map with names that
        // never played.
        if (instances[name].empty())
            instances.erase(name);
        return 0.0f;
    }
    // Added before it starts, because Track::play can call soundFinished at once for an empty
    // chunk and must find the sound here to remove it.
    instances[name].push_back(sound);
    return sound->play(fadeIn, mode);
}

void SoundManagerSDL::Category::stop(const std::string& name, bool fadeOut)
{
    auto it = instances.find(name);
    if (it == instances.end())
        return;
    // The copy keeps the sounds alive and the loop valid even if the list changes during a stop.
    // The erase below goes by name, not by the iterator, for the same reason.
    const auto copy = it->second;
    for (const auto& sound : copy)
        sound->stop(fadeOut);
    instances.erase(name);
}

// Not finding the sound is normal: stop erases the name at once, while the mixer's report arrives
// later.
void SoundManagerSDL::Category::soundFinished(const std::shared_ptr<Sound>& sound)
{
    auto it = instances.find(sound->name());
    if (it == instances.end())
        return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), sound), list.end());
    if (list.empty())
        instances.erase(it);
}

// --- music -------------------------------------------------------------------------

bool SoundManagerSDL::Music::load()
{
    // A file that is not found gives no message here, since findSoundFile has already warned about
    // it once.
    const std::string path = _category->manager().findSoundFile(_name + ".ogg");
    if (path.empty()) {
        _music.reset();
        return false;
    }
    _music = sound::Mix_LoadMUS(path);
    if (!_music) {
        SOUND_LOG(error) << "Mix_LoadMUS  " << SDL_GetError();
        SOUND_LOG(error) << "Mix_LoadMUS not found " << path;
        return false;
    }
    return true;
}

float SoundManagerSDL::Music::play(bool fadeIn, int mode)
{
    SOUND_LOG(info) << "SoundManagerSDL::playLoop " << _name << " as " << _category->name();
    auto& manager = _category->manager();
    // Set before the start because the mixer takes its music volume as the starting level, or as
    // the target of a fade-in.
    sound::Mix_VolumeMusic(toMixerVolume(_category->volume));
    // Held weakly, so this list does not keep a stopped music alive.
    manager._startedMusic.push_back(std::static_pointer_cast<Music>(shared_from_this()));
    std::weak_ptr<SoundManagerSDL*> alive = manager._alive;
    // The hook only posts to the main thread, where the categories are changed. It carries the
    // weak token and not the manager, so a report that arrives after the manager is gone does
    // nothing.
    sound::Mix_HookMusicFinished([alive] {
        gx::runInMainThread([alive] {
            if (auto manager = alive.lock())
                (*manager)->_onMusicFinished();
        });
    });
    const int loops = mode == Loop ? -1 : 0;
    const int result =
        fadeIn ? sound::Mix_FadeInMusic(_music.get(), loops, 500) : sound::Mix_PlayMusic(_music.get(), loops);
    if (result < 0)
        SOUND_LOG(error) << "Mix_PlayMusic  " << SDL_GetError();
    return 0.0f;
}

// The mixer plays one music at a time, so this acts on the current one, and both calls also drop a
// music waiting behind a fade-out.
void SoundManagerSDL::Music::stop(bool fadeOut)
{
    SOUND_LOG(info) << "SoundManagerSDL::stop " << _name << " as " << _category->name();
    if (fadeOut)
        sound::Mix_FadeOutMusic(500);
    else
        sound::Mix_HaltMusic();
}

// --- tracks ------------------------------------------------------------------------

bool SoundManagerSDL::Track::load()
{
    // The completion holds a strong reference, so the track survives until decoding is over even
    // if nothing else keeps it.
    std::shared_ptr<Track> self = std::static_pointer_cast<Track>(shared_from_this());
    // For a file that is already decoded the completion runs inside get, before _data is assigned.
    // That does no harm: no request is pending yet, so loaded only sets its flag.
    _data = _cache.get(_name + ".ogg", [self] { self->loaded(); });
    return _data != nullptr;
}

void SoundManagerSDL::Track::loaded()
{
    _loaded = true;
    if (_pending) {
        // Copied first, because the reset frees the object the request lives in.
        const Request request = *_pending;
        _pending.reset();
        play(request.fadeIn, request.mode);
    }
}

float SoundManagerSDL::Track::play(bool fadeIn, int mode)
{
    if (!_data)
        return 0.0f;
    if (!_loaded) {
        SOUND_LOG(info) << "Track::Play chunk not loaded, waiting ... ";
        // The real start happens in loaded. The caller already gets the true duration, though the
        // sound begins later than this call.
        _pending = std::make_unique<Request>(Request{fadeIn, mode});
        return _data->duration;
    }
    if (_data->chunk->data.empty()) {
        // Nothing to play would never finish: it leaves its category now.
        SOUND_LOG(error) << "Mix_LoadWAV  " << SDL_GetError();
        if (_category)
            _category->soundFinished(shared_from_this());
        return _data->duration;
    }
    auto* chunk = _data->chunk.get();
    const float volume = _category ? _category->manager().effectiveVolume(*_category) : 1.0f;
    // The volume belongs to the shared chunk, so it also reaches other instances of this file that
    // are still playing.
    sound::Mix_VolumeChunk(chunk, toMixerVolume(volume));
    const int loops = mode == Loop ? -1 : 0;
    _channel = fadeIn ? sound::Mix_FadeInChannel(-1, chunk, loops, 500) : sound::Mix_PlayChannel(-1, chunk, loops);
    SOUND_LOG(info) << "Mix_PlayChannel  " << _channel;
    // Queued behind earlier starts on the channel, which is the order _onChannelFinished relies
    // on.
    if (_channel >= 0)
        _cache.channels[_channel].push_back({shared_from_this(), _category});
    return _data->duration;
}

void SoundManagerSDL::Track::stop(bool fadeOut)
{
    SOUND_LOG(info) << "SoundManagerSDL::stop " << _name << " as " << (_category ? _category->name() : "");
    // Without this, a sound stopped while decoding would start as soon as its samples arrived.
    _pending.reset();
    // A later start on the same channel means this one has already ended.
    if (_channel < 0 || !_cache.isLatest(_channel, this))
        return;
    if (fadeOut)
        sound::Mix_FadeOutChannel(_channel, 500);
    else
        sound::Mix_HaltChannel(_channel);
}

void SoundManagerSDL::Track::setVolume(float volume)
{
    if (_channel >= 0)
        sound::Mix_Volume(_channel, toMixerVolume(volume));
}

std::shared_ptr<SoundManagerSDL::TrackData> SoundManagerSDL::TrackCache::get(const std::string& fileName,
                                                                             std::function<void()> completion)
{
    auto found = _tracks.find(fileName);
    if (found != _tracks.end()) {
        auto data = found->second;
        // A null entry answers at once, without another search of the file system.
        if (!data)
            return nullptr;
        if (data->ready)
            completion();
        else
            data->waiting.push_back(std::move(completion));
        return data;
    }
    auto data = std::make_shared<TrackData>();
    data->path = _find(fileName);
    if (data->path.empty()) {
        _tracks[fileName] = nullptr; // a missing file is looked for once
        return nullptr;
    }
    // The chunk inside the data is given this callback, so a strong reference could make the data
    // own itself. The weak one also turns a late report into nothing.
    std::weak_ptr<TrackData> weak = data;
    std::weak_ptr<SoundManagerSDL*> alive = _alive;
    auto ready = [weak, alive] {
        auto data = weak.lock();
        if (!data || !alive.lock())
            return;
        // Set before the completions run, so a track that asks for the same file from inside one
        // is served at once. The list is moved out so that such calls cannot disturb the loop.
        data->ready = true;
        auto waiting = std::move(data->waiting);
        data->waiting.clear();
        for (auto& done : waiting)
            done();
    };
    data->chunk = sound::Mix_LoadWAV(data->path, [ready] { gx::runInMainThread(ready); });
    // Must come before the ready() call below, which runs only the completions already waiting.
    data->waiting.push_back(std::move(completion));
    // The chunk counts in milliseconds: 2500 becomes 2.5 seconds.
    data->duration = static_cast<float>(data->chunk->duration) / 1000.0f;
    // Stored even when decoding does not start, so later plays of the file meet the same empty
    // chunk and no second attempt is made.
    _tracks[fileName] = data;
    if (!data->chunk->decodingStarted())
        ready(); // nothing will report: the chunk stays empty
    return data;
}

// --- the manager ---------------------------------------------------------------------

SoundManagerSDL::SoundManagerSDL() : _alive(std::make_shared<SoundManagerSDL*>(this))
{
    _tracks = std::make_unique<TrackCache>(_alive, [this](const std::string& file) { return findSoundFile(file); });
}

std::string SoundManagerSDL::findSoundFile(const std::string& fileName)
{
    const std::string path = findInSearchPaths(fileName);
    // insert reports true only for a new name, so a sound that is asked for repeatedly gives one
    // warning.
    if (path.empty() && _missing.insert(fileName).second)
        SOUND_LOG(warning) << "Sound file " << fileName << " not found; looked in " << searchPathsText();
    return path;
}

// Adds the same ending as the load methods, because the set holds file names and not sound names.
bool SoundManagerSDL::isMissing(const std::string& name) const { return _missing.count(name + ".ogg") > 0; }

// The order matters. Closing the mixer comes first, then the token goes so that tasks already
// posted do nothing. The categories go before the cache, because each Track keeps a reference to
// it.
SoundManagerSDL::~SoundManagerSDL()
{
    shutdown();
    _alive.reset();
    // Tracks hold chunks, which join their decoding threads as they go.
    _categories.clear();
    _tracks.reset();
}

// Returns an empty string on success and otherwise a text that is never empty, since getInstance
// tells success from failure by that alone.
std::string SoundManagerSDL::setUpAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        // Copied right away, because SDL keeps one current error per thread and later SDL calls
        // can overwrite it.
        const std::string error = SDL_GetError();
        SOUND_LOG(error) << "SDL_Init failed: " << error;
        return error.empty() ? "SDL_Init failed" : error;
    }
    if (sound::Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) < 0) {
        const std::string error = SDL_GetError();
        SOUND_LOG(error) << "Mix_OpenAudio " << error;
        // _open is not set yet, so shutdown would do nothing and the subsystem has to be released
        // by hand.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return error.empty() ? "Mix_OpenAudio failed" : error;
    }
    // From here on shutdown undoes both steps, which is why the failure below simply calls it.
    _open = true;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    const int opened = sound::Mix_QuerySpec(&frequency, &format, &channels);
    if (opened == 0) {
        const std::string error = SDL_GetError();
        SOUND_LOG(error) << "Mix_QuerySpec " << error;
        shutdown();
        return error.empty() ? "Mix_QuerySpec failed" : error;
    }
    SOUND_LOG(info) << "opened " << opened << " times frequency=" << frequency << " format=" << formatName(format)
                    << " channels=" << channels;
    SOUND_LOG(info) << "nbr channels=" << sound::Mix_AllocateChannels(-1);
    sound::Mix_ChannelFinished(&SoundManagerSDL::_channelFinished, this);
    return {};
}

void SoundManagerSDL::_channelFinished(int channel, void* user)
{
    // The manager must still exist at this point, because its token is read here; by the time the
    // posted task runs it need not.
    std::weak_ptr<SoundManagerSDL*> alive = static_cast<SoundManagerSDL*>(user)->_alive;
    gx::runInMainThread([alive, channel] {
        if (auto manager = alive.lock())
            (*manager)->_onChannelFinished(channel);
    });
}

void SoundManagerSDL::_onChannelFinished(int channel)
{
    auto it = _tracks->channels.find(channel);
    if (it == _tracks->channels.end() || it->second.empty())
        return;
    // Copied before pop_front destroys the entry, so the sound stays alive through soundFinished.
    // If A was stopped on a channel and B started there before A's report arrived, the first
    // report removes A and the second B.
    const auto started = it->second.front();
    it->second.pop_front();
    if (started.category)
        started.category->soundFinished(started.sound);
}

void SoundManagerSDL::_onMusicFinished()
{
    Category* music = _findCategory(kMusicCategory);
    if (_startedMusic.empty() || !music)
        return;
    // The entry is used up even when the music itself is already gone, as after a stop by name.
    auto oldest = _startedMusic.front().lock();
    _startedMusic.erase(_startedMusic.begin());
    if (oldest)
        music->soundFinished(oldest);
}

// Never creates a category, so asking about or stopping an unknown one leaves no trace.
SoundManagerSDL::Category* SoundManagerSDL::_findCategory(const std::string& name)
{
    auto it = _categories.find(name);
    return it == _categories.end() ? nullptr : it->second.get();
}

// Creates the category on first use. The name alone decides the kind: the music category streams,
// and any other plays decoded tracks on channels.
SoundManagerSDL::Category& SoundManagerSDL::_getCategory(const std::string& name)
{
    auto& slot = _categories[name];
    if (!slot) {
        if (name == kMusicCategory)
            slot = std::make_unique<MusicCategory>(*this, name);
        else
            slot = std::make_unique<TrackCategory>(*this, name);
    }
    return *slot;
}

// The default category acts as a master for the other effects: 0.5 under a default of 0.8 gives
// 0.4. Music stands apart from it, and the default itself is excluded so that it is not multiplied
// by itself.
float SoundManagerSDL::effectiveVolume(const Category& category)
{
    if (category.name() == kMusicCategory || category.name() == kDefaultCategory)
        return category.volume;
    return category.volume * getCategoryVolume(kDefaultCategory);
}

float SoundManagerSDL::getSoundDuration(const std::string& name)
{
    // A track without a category, used only to go through the cache. The file is decoded and kept,
    // so a later play finds it there; nothing starts, because no request is pending.
    auto track = std::make_shared<Track>(name, nullptr, *_tracks);
    return track->load() ? track->getDuration() : 0.0f;
}

float SoundManagerSDL::play(const std::string& name, const std::string& category, bool fadeIn, bool multipleOccurrences)
{
    SOUND_LOG(info) << "SoundManagerSDL::play " << name << " as " << category;
    return _getCategory(category).play(name, fadeIn, multipleOccurrences ? Overlapping : Once);
}

void SoundManagerSDL::playLoop(const std::string& name, const std::string& category, bool fadeIn)
{
    SOUND_LOG(info) << "SoundManagerSDL::playLoop " << name << " as " << category;
    _getCategory(category).play(name, fadeIn, Loop);
}

// Also true while a sound waits for its samples, and false as soon as it is stopped by name, even
// if it is still fading out.
bool SoundManagerSDL::isPlaying(const std::string& name, const std::string& category)
{
    Category* found = _findCategory(category);
    if (!found)
        return false;
    auto it = found->instances.find(name);
    return it != found->instances.end() && !it->second.empty();
}

void SoundManagerSDL::stop(const std::string& name, const std::string& category, bool fadeOut)
{
    if (Category* found = _findCategory(category))
        found->stop(name, fadeOut);
}

float SoundManagerSDL::getCategoryVolume(const std::string& category)
{
    Category* found = _findCategory(category);
    return found ? found->volume : 1.0f;
}

void SoundManagerSDL::setCategoryVolume(float volume, const std::string& category)
{
    // Creates the category if needed, so a volume set before its first sound is remembered.
    Category& target = _getCategory(category);
    if (volume == target.volume)
        return;
    target.volume = volume;
    const float effective = effectiveVolume(target);
    for (const auto& [name, sounds] : target.instances) {
        for (const auto& sound : sounds)
            sound->setVolume(effective);
    }
}

void SoundManagerSDL::stopSoundsOfCategory(const std::string& category, bool fadeOut)
{
    SOUND_LOG(info) << "SoundManagerSDL::stopSoundsOfCategory " << category;
    Category* found = _findCategory(category);
    if (!found)
        return;
    // Works on a copy, so the loop stays valid if the instances change meanwhile. Unlike
    // Category::stop it erases nothing, so a sound that is fading out still counts as playing.
    const auto copy = found->instances;
    for (const auto& [name, sounds] : copy) {
        for (const auto& sound : sounds)
            sound->stop(fadeOut);
    }
}

void SoundManagerSDL::pauseAudio() { sound::Mix_PauseAudio(true); }

void SoundManagerSDL::resumeAudio() { sound::Mix_PauseAudio(false); }

void SoundManagerSDL::shutdown() { _close(true); }

void SoundManagerSDL::shutdownAtExit() { _close(false); }

// The flag makes a second call harmless, as when the destructor runs after shutdownAtExit.
void SoundManagerSDL::_close(bool wait)
{
    if (!_open)
        return;
    _open = false;
    // The music hook goes before the device closes, while the channel callback stays set until
    // after it.
    sound::Mix_HookMusicFinished(nullptr);
    if (wait)
        sound::Mix_CloseAudio();
    else
        sound::Mix_CloseAudioWithoutWaiting();
    sound::Mix_ChannelFinished(nullptr, nullptr);
    // Balances the SDL_InitSubSystem in setUpAudio, and comes last because closing the mixer still
    // needs the audio subsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// --- the interface's shared parts ------------------------------------------------------

const std::string SoundManager::kDefaultCategory = "Default";
const std::string SoundManager::kMusicCategory = "Music";

// Both callbacks run before this returns, the path first, and either may be left out.
void SoundManager::openSound(const std::function<void(const std::string&)>& onPath, const std::function<void()>& onDone,
                             void*)
{
    if (onPath)
        onPath(std::string());
    if (onDone)
        onDone();
}

namespace {
// Not owned: whoever sets it must keep the object alive until it is replaced.
SoundManager* s_standIn = nullptr;
} // namespace

// Remembers the manager set before it, so these objects can be nested. They must be destroyed in
// reverse order, or an outdated pointer would be put back.
SoundManager::StandIn::StandIn(SoundManager& standIn) : _previous(s_standIn) { s_standIn = &standIn; }

SoundManager::StandIn::~StandIn() { s_standIn = _previous; }

SoundManager* SoundManager::getInstance()
{
    // Tested before the static below, so as long as one is set no audio device is opened.
    if (s_standIn)
        return s_standIn;
    // Built once, at the first call that gets this far. If the audio cannot be set up, the SDL
    // manager is destroyed when the lambda ends and the fake one serves for the rest of the
    // program; there is no second attempt.
    static std::unique_ptr<SoundManager> holder = [] {
        auto sdl = std::make_unique<SoundManagerSDL>();
        std::unique_ptr<SoundManager> chosen;
        if (sdl->setUpAudio().empty())
            chosen = std::move(sdl);
        else
            chosen = std::make_unique<FakeSoundManager>();
        return chosen;
    }();
    return holder.get();
}

} // namespace VRN
