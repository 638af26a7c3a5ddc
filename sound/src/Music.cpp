// Streamed music: loading, starting, fading and mixing inside the callback.
#include "MixerState.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sound {

namespace {

// libvorbisfile expects the fread contract, a count of whole items, and SDL_RWread answers in the
// same unit, so the result passes through unchanged.
size_t readStream(void* ptr, size_t size, size_t count, void* source)
{
    return SDL_RWread(static_cast<SDL_RWops*>(source), ptr, size, count);
}

// SDL_RWseek returns the new position, while libvorbisfile follows fseek and wants zero for
// success, so every position from 0 upwards becomes 0.
int seekStream(void* source, ogg_int64_t offset, int whence)
{
    return SDL_RWseek(static_cast<SDL_RWops*>(source), offset, whence) < 0 ? -1 : 0;
}

long tellStream(void* source) { return static_cast<long>(SDL_RWtell(static_cast<SDL_RWops*>(source))); }

// Serves as the close function for a caller that goes on using the stream: the handle stays open
// and is only put back to its start.
int rewindStream(void* source)
{
    SDL_RWseek(static_cast<SDL_RWops*>(source), 0, RW_SEEK_SET);
    return 0;
}

constexpr int kReadBytes = 4096;
// A stream longer than this as the device plays it is decoded at each pass.
constexpr std::size_t kMaxReplayBytes = 4u << 20;
// A stream whose every read fails would otherwise be read for ever.
constexpr int kMaxFailedReads = 16;

} // namespace

ov_callbacks vorbisCallbacks(bool rewindOnClose)
{
    ov_callbacks callbacks{};
    callbacks.read_func = readStream;
    callbacks.seek_func = seekStream;
    callbacks.tell_func = tellStream;
    // With a null close function ov_clear leaves the stream alone, and closing it stays with
    // whoever owns it.
    callbacks.close_func = rewindOnClose ? rewindStream : nullptr;
    return callbacks;
}

// The body runs before the members are destroyed, so the stream in source is still there while
// ov_clear works. After a failed open vorbisOpen is still false and there is nothing to clear.
OggMusic::~OggMusic()
{
    if (vorbisOpen)
        ov_clear(&vorbis);
}

static void stopRecording(OggMusic& music)
{
    music.recording = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity, which
    // can be megabytes.
    std::vector<Uint8>().swap(music.replay);
}

// What the block just converted adds to the pass being kept.
static void record(OggMusic& music)
{
    if (!music.recording)
        return;
    const std::size_t size = static_cast<std::size_t>(music.available);
    // Tested before the insert, so the kept pass never exceeds the limit. Giving up empties it, so
    // startDecoder finds nothing to replay and the next pass is decoded again.
    if (music.replay.size() + size > kMaxReplayBytes) {
        stopRecording(music);
        return;
    }
    music.replay.insert(music.replay.end(), music.buffer.begin(), music.buffer.begin() + std::ptrdiff_t(size));
}

// The next block of the kept pass into the conversion buffer.
static void replayBlock(OggMusic& music)
{
    const std::size_t left = music.replay.size() - music.replayAt;
    if (left == 0) {
        music.playing = false;
        return;
    }
    // A kept pass of 10000 bytes comes out as blocks of 4096, 4096 and 1808; the call after that
    // finds nothing left and ends the pass as the decoder would.
    const std::size_t size = std::min<std::size_t>(left, kReadBytes);
    if (music.buffer.size() < size)
        music.buffer.resize(size);
    std::memcpy(music.buffer.data(), music.replay.data() + music.replayAt, size);
    music.replayAt += size;
    music.available = static_cast<int>(size);
    music.position = 0;
}

// Decodes the next block into the conversion buffer.
static void readBlock(OggMusic& music)
{
    if (music.replaying) {
        replayBlock(music);
        return;
    }
    const auto& device = mixer().device;
    char data[kReadBytes];
    int section = 0;
    // Asks for little-endian, two-byte, signed samples, which must agree with the AUDIO_S16LSB
    // source format given to the converter below. A read may return fewer bytes than asked for.
    const long got = ov_read(&music.vorbis, data, kReadBytes, 0, 2, 1, &section);
    if (got == 0) {
        music.playing = false;
        // Ending the recording without emptying replay is what marks the kept pass as whole;
        // startDecoder relies on it.
        music.recording = false;
        return;
    }
    if (got < 0) {
        // A pass with a gap must not be replayed, so what was kept so far is thrown away.
        stopRecording(music);
        // Only errors in a row count, since a good read sets the counter back to 0. Until the
        // sixteenth the music stays playing with nothing available, and fillFromMusic gives up on
        // this buffer.
        if (++music.failedReads >= kMaxFailedReads)
            music.playing = false;
        return;
    }
    music.failedReads = 0;
    // A chained stream can change rate or channel count between sections, so the converter is
    // rebuilt at each change. The field starts at -1, which makes the first good read build it.
    if (section != music.section) {
        const vorbis_info* info = ov_info(&music.vorbis, -1);
        if (!info || SDL_BuildAudioCVT(&music.cvt, AUDIO_S16LSB, static_cast<Uint8>(info->channels),
                                       static_cast<int>(info->rate), device.format, device.channels, device.freq) < 0) {
            music.playing = false;
            return;
        }
        // SDL_ConvertAudio works in place and may need len_mult times the input: mono to stereo
        // doubles the data, so 4096 bytes need room for 8192.
        music.buffer.assign(static_cast<size_t>(kReadBytes) * std::max(1, music.cvt.len_mult), 0);
        music.section = section;
    }
    std::memcpy(music.buffer.data(), data, got);
    music.available = static_cast<int>(got);
    if (music.cvt.needed) {
        music.cvt.buf = music.buffer.data();
        music.cvt.len = static_cast<int>(got);
        if (SDL_ConvertAudio(&music.cvt) < 0) {
            music.available = 0;
            return;
        }
        music.available = music.cvt.len_cvt;
    }
    music.position = 0;
    record(music);
}

// Bytes of len left unfilled.
static int fillFromMusic(OggMusic& music, Uint8* stream, int len)
{
    const auto& device = mixer().device;
    while (len > 0 && music.playing) {
        if (music.available == 0) {
            readBlock(music);
            if (music.available == 0)
                break; // an error mixes nothing this time
        }
        const int n = std::min(music.available, len);
        // At full volume the bytes replace what the stream holds, while the other branch adds to
        // it; the two agree only over silence.
        if (music.volume == kMaxVolume)
            std::memcpy(stream, music.buffer.data() + music.position, n);
        else
            SDL_MixAudioFormat(stream, music.buffer.data() + music.position, device.format, n, music.volume);
        stream += n;
        len -= n;
        music.position += n;
        music.available -= n;
    }
    return len;
}

static bool sameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b)
{
    // Only what shapes the bytes is compared; the device's buffer size does not affect a kept
    // pass.
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// From the start: the kept pass replayed where the device still plays that
// format, otherwise decoded (and kept on the way).
static void startDecoder(MusicState& music, int volume)
{
    OggMusic& decoder = music.decoder;
    decoder.volume = volume;
    decoder.playing = true;
    decoder.available = 0;
    decoder.failedReads = 0;
    const SDL_AudioSpec& device = mixer().device;
    // A pass cut short by a halt leaves recording set, and that keeps its partial data from being
    // taken for the whole stream. A device reopened with another format also forces decoding.
    decoder.replaying =
        !decoder.recording && !decoder.replay.empty() && sameFormat(decoder.replayFormat, device);
    decoder.replayAt = 0;
    if (decoder.replaying)
        return;
    // The partial or mismatched data goes before the seek to the start, so the new recording
    // begins with the first block.
    decoder.replay.clear();
    decoder.recording = true;
    decoder.replayFormat = device;
    ov_time_seek(&decoder.vorbis, 0.0);
}

// Makes the music current; one that was current is dropped without the hook.
static void playLocked(std::shared_ptr<MusicState> music, int loops)
{
    auto& m = mixer();
    if (m.current) {
        m.current->decoder.playing = false;
        m.current->fading = Fading::None;
        // The reference moves into the report queue, so the old state is not freed here, where the
        // caller holds the lock and may be the audio callback.
        queueMusicFinished(std::move(m.current), false);
    }
    m.musicActive = true;
    // Counts of 0 and 1 both mean a single pass. A negative count is never counted down, so the
    // music repeats until it is stopped.
    m.musicLoops = loops == 1 ? 0 : loops;
    // A fade-in starts silent, and mixMusic raises the volume at each callback.
    startDecoder(*music, music->fading == Fading::In ? 0 : m.musicVolume);
    m.current = std::move(music);
}

static void haltLocked(bool withHook)
{
    auto& m = mixer();
    if (!m.current)
        return;
    m.current->decoder.playing = false;
    m.current->fading = Fading::None;
    queueMusicFinished(std::move(m.current), withHook);
    m.current = nullptr;
}

// The current music ended or finished fading out: the one waiting starts.
static void finishCurrentLocked()
{
    auto& m = mixer();
    haltLocked(true);
    if (m.pendingMusic) {
        // Taken out of the waiting place before it starts. Its fade was already set up by
        // Mix_FadeInMusic, so it begins with its own steps from zero.
        auto next = std::move(m.pendingMusic);
        m.pendingMusic = nullptr;
        playLocked(std::move(next), m.pendingLoops);
    }
}

// False when the music stopped.
static bool endOrLoop()
{
    auto& m = mixer();
    auto& music = *m.current;
    if (music.decoder.playing)
        return true;
    if (m.musicLoops != 0) {
        if (m.musicLoops > 0)
            --m.musicLoops;
        const Fading fading = music.fading;
        // Passing the decoder's own volume, not musicVolume, keeps a fade at its present level
        // across the loop point.
        startDecoder(music, music.decoder.volume);
        music.fading = fading;
        return true;
    }
    finishCurrentLocked();
    // False even when a waiting music has just become current: the caller leaves the rest of this
    // buffer, and the new music is first mixed at the next callback.
    return false;
}

void mixMusic(Uint8* stream, int len)
{
    auto& m = mixer();
    if (!m.current)
        return;
    auto& music = *m.current;
    if (music.fading != Fading::None) {
        // Each callback is one fade step. With a volume of 100 and 5 steps, a fade-out plays at
        // 80, 60, 40, 20 and 0, and a fade-in at 20, 40, 60, 80 and 100; the sixth callback ends
        // the fade.
        const int step = music.fadeStep++;
        if (step < music.fadeSteps) {
            const int steps = music.fadeSteps;
            const int next = music.fadeStep;
            music.decoder.volume =
                music.fading == Fading::Out ? m.musicVolume * (steps - next) / steps : m.musicVolume * next / steps;
        } else if (music.fading == Fading::Out) {
            finishCurrentLocked();
            // Must return at once, because the local reference still names the music that is no
            // longer current.
            return;
        } else {
            music.fading = Fading::None;
        }
    }
    if (!endOrLoop())
        return;
    int left = fillFromMusic(m.current->decoder, stream, len);
    // The stream ended inside this buffer: loop or stop, then fill the rest.
    while (left > 0 && left < len && m.current) {
        if (!endOrLoop())
            return;
        const int before = left;
        left = fillFromMusic(m.current->decoder, stream + (len - left), left);
        // A restarted stream that yields nothing would otherwise keep this loop turning inside the
        // callback.
        if (left == before)
            break;
    }
}

static std::string upper(std::string text)
{
    // The character goes through unsigned char because toupper is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

enum class MusicType { None, Ogg, Other };

// A known extension decides without reading anything, so an .ogg with other content is only
// refused by ov_open_callbacks. Otherwise the first bytes decide: "music.d/theme" gives "D/THEME",
// which matches nothing.
static MusicType detectType(const std::string& path, SDL_RWops* rw)
{
    const auto dot = path.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = upper(path.substr(dot + 1));
        if (ext == "OGG")
            return MusicType::Ogg;
        for (const char* other : {"WAV", "MID", "MIDI", "KAR", "FLAC", "MPG", "MPEG", "MP3", "MAD"}) {
            if (ext == other)
                return MusicType::Other;
        }
    }
    Uint8 magic[12];
    const Sint64 start = SDL_RWtell(rw);
    const bool ok = SDL_RWread(rw, magic, 1, 4) == 4 && SDL_RWread(rw, magic + 4, 1, 8) == 8;
    // The decoder reads from the current position, so the bytes used for the test must be given
    // back.
    SDL_RWseek(rw, start, RW_SEEK_SET);
    if (!ok) {
        SDL_SetError("Couldn't read from RWops");
        return MusicType::None;
    }
    return std::memcmp(magic, "OggS", 4) == 0 ? MusicType::Ogg : MusicType::None;
}

std::unique_ptr<Mix_Music> Mix_LoadMUS(const std::string& path)
{
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        SDL_SetError("Couldn't open '%s'", path.c_str());
        return nullptr;
    }
    auto stream = std::make_unique<SDLStream>(rw);
    const MusicType type = detectType(path, rw);
    if (type == MusicType::None)
        return nullptr;
    if (type == MusicType::Other) {
        SDL_SetError("Unrecognized music format");
        return nullptr;
    }
    auto state = std::make_shared<MusicState>();
    if (ov_open_callbacks(rw, &state->decoder.vorbis, nullptr, 0, vorbisCallbacks(false)) < 0) {
        SDL_SetError("Not an Ogg Vorbis audio stream");
        return nullptr;
    }
    // Set only after a successful open, since the destructor calls ov_clear on the strength of it.
    state->decoder.vorbisOpen = true;
    // The decoder holds only the raw handle, so the stream moves into the same state and lives as
    // long as the decoder does.
    state->decoder.source = std::move(stream);
    return std::unique_ptr<Mix_Music>(new Mix_Music(std::move(state)));
}

int Mix_PlayMusic(Mix_Music* music, int loops) { return Mix_FadeInMusic(music, loops, 0); }

int Mix_FadeInMusic(Mix_Music* music, int loops, int ms)
{
    auto& m = mixer();
    // Zero means no open device, and the test also guards the division below.
    if (m.msPerFadeStep == 0) {
        SDL_SetError("Audio device hasn't been opened");
        return -1;
    }
    if (!music) {
        SDL_SetError("Tried to play a NULL music");
        return -1;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        auto& state = music->_state;
        state->fading = ms != 0 ? Fading::In : Fading::None;
        state->fadeStep = 0;
        state->fadeSteps = ms / m.msPerFadeStep;
        // Asking again for the very music that is fading out restarts it at once; only a different
        // one waits. A music already waiting is replaced and retired without the hook.
        if (m.current && m.current->fading == Fading::Out && m.current != state) {
            // Starts when the fade-out ends; the caller does not wait for it.
            if (m.pendingMusic && m.pendingMusic != state)
                queueMusicFinished(std::move(m.pendingMusic), false);
            m.pendingMusic = state;
            m.pendingLoops = loops;
        } else {
            playLocked(state, loops);
        }
    }
    deliverEvents();
    return 0;
}

int Mix_FadeOutMusic(int ms)
{
    auto& m = mixer();
    if (m.msPerFadeStep == 0) {
        SDL_SetError("Audio device hasn't been opened");
        return 0;
    }
    if (ms <= 0) {
        Mix_HaltMusic();
        return 1;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        // A music waiting for this fade-out is not wanted any more.
        if (m.pendingMusic) {
            queueMusicFinished(std::move(m.pendingMusic), true);
            m.pendingMusic = nullptr;
        }
        if (!m.current)
            return 0;
        auto& music = *m.current;
        // Rounded up, so even 1 ms gives one step and the divisor in mixMusic is not zero: 250 ms
        // at 100 ms a step gives 3.
        const int steps = (ms + m.msPerFadeStep - 1) / m.msPerFadeStep;
        if (music.fading != Fading::None && music.fadeSteps > 0) {
            // Carries the progress of a running fade over to the new length. A fade-out at step 4
            // of 10, asked for again over 5 steps, goes on from 4 * 5 / 10 = 2, still at 60
            // percent. A fade-in is first mirrored: step 4 of 10 counts as 7 steps out.
            const int step = music.fading == Fading::Out ? music.fadeStep : music.fadeSteps - music.fadeStep + 1;
            music.fadeStep = step * steps / music.fadeSteps;
        } else {
            music.fadeStep = 0;
        }
        music.fading = Fading::Out;
        music.fadeSteps = steps;
    }
    deliverEvents();
    return 1;
}

void Mix_HaltMusic()
{
    auto& m = mixer();
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        // The waiting music goes as well, otherwise it would outlive the halt. Reports are made
        // only after the lock is released.
        if (m.pendingMusic) {
            queueMusicFinished(std::move(m.pendingMusic), true);
            m.pendingMusic = nullptr;
        }
        haltLocked(true);
    }
    deliverEvents();
}

int Mix_VolumeMusic(int volume)
{
    auto& m = mixer();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    const int previous = m.musicVolume;
    // A negative volume only asks for the present one. During a fade the value set here lasts
    // until the next step, which works from musicVolume again.
    if (volume >= 0) {
        m.musicVolume = std::min(volume, kMaxVolume);
        if (m.current)
            m.current->decoder.volume = m.musicVolume;
    }
    return previous;
}

void Mix_HookMusicFinished(MusicFinishedHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(mixer().lock);
    mixer().musicFinished = std::move(hook);
}

Mix_Music::~Mix_Music()
{
    auto& m = mixer();
    // Declared outside the locked block so that the mixer's reference is released after the lock.
    // No finish report is queued on this path.
    std::shared_ptr<MusicState> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        if (m.pendingMusic == _state) {
            dropped = std::move(m.pendingMusic);
            m.pendingMusic = nullptr;
        }
        // A fade-out in progress goes on with the mixer's own reference.
        if (m.current == _state && _state->fading != Fading::Out) {
            _state->decoder.playing = false;
            dropped = std::move(m.current);
            m.current = nullptr;
        }
    }
    // Freed here, outside the lock.
}

} // namespace sound
