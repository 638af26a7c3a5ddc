#pragma once
// The mixer: eight effect channels and one streamed music on the SDL audio
// device. Effects are Ogg Vorbis files decoded once, each on a decoding
// thread of its own, into samples of the device's format and mixed from
// memory; music is decoded while it plays, inside the audio callback.
// Volumes run from 0 to 128; fades are linear.
//
// Contract:
// - One process-wide mixer, opened and closed as often as each other.
//   Failures set SDL's error text (SDL_GetError) and return -1, 0 or null as
//   each function says; nothing throws. A close without waiting holds an
//   SDL audio subsystem reference of its own while its paused device stays
//   open.
// - Every change of channels, chunk data or music takes the mixer lock, the
//   lock the audio callback runs under. The channel-finished callback and
//   the music-finished hook are never called with that lock held: changes
//   made on a calling thread report once the lock is released, changes made
//   by the audio callback report from the mixer's "SoundEvents" thread.
//   Every start of a channel reports exactly one finish (end, halt,
//   fade-out or replacement), except a start of a chunk without samples,
//   which has nothing to play and never finishes.
// - A chunk's decoding thread ends before the chunk is destroyed.
// - Starting a music while another fades out never waits: the new music is
//   kept and starts when the fade-out ends. Destroying a music that fades
//   out leaves the fade to finish on its own.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class Worker;
}

namespace sound {

// Shared holder of an opened SDL stream, closed when the last holder lets go.
class SDLStream {
public:
    explicit SDLStream(SDL_RWops* stream) : _stream(stream) {}
    ~SDLStream();
    SDLStream(const SDLStream&) = delete;
    SDLStream& operator=(const SDLStream&) = delete;
    SDL_RWops* get() const { return _stream; }

private:
    SDL_RWops* _stream;
};

// An effect's samples in the device's format. The data changes only under
// the mixer lock, once, when decoding ends.
class Mix_Chunk {
public:
    Mix_Chunk();
    // Stops the decoding thread, then every channel that plays the chunk
    // (without a channel-finished call), then frees the samples.
    ~Mix_Chunk();
    Mix_Chunk(const Mix_Chunk&) = delete;
    Mix_Chunk& operator=(const Mix_Chunk&) = delete;

    std::vector<Uint8> data;
    int volume = 128;
    std::int64_t duration = 0; // milliseconds

    // Whether a decoding thread was started, which calls the completion.
    bool decodingStarted() const { return _decoder != nullptr; }

private:
    friend struct ChunkLoader;
    std::unique_ptr<VRN::Worker> _decoder;
    std::atomic<bool> _cancel{false};
};

struct MusicState;

// A streamed music, or none when loading failed.
class Mix_Music {
public:
    ~Mix_Music();
    Mix_Music(const Mix_Music&) = delete;
    Mix_Music& operator=(const Mix_Music&) = delete;

    // Only Ogg Vorbis music loads.
    enum class Type { Ogg };

private:
    friend std::unique_ptr<Mix_Music> Mix_LoadMUS(const std::string& path);
    friend int Mix_FadeInMusic(Mix_Music* music, int loops, int ms);
    explicit Mix_Music(std::shared_ptr<MusicState> state) : _state(std::move(state)) {}
    std::shared_ptr<MusicState> _state;
};

using ChannelFinishedCallback = void (*)(int channel, void* user);
using MusicFinishedHook = std::function<void()>;

inline constexpr int kMixChannels = 8;
inline constexpr int kMaxVolume = 128;

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkFrames);
// Open count (0 while closed, the outputs then untouched).
int Mix_QuerySpec(int* frequency, Uint16* format, int* channels);
int Mix_AllocateChannels(int numChannels);
void Mix_CloseAudio();
// Closes as Mix_CloseAudio does without waiting on the audio thread, which
// would sleep out two more buffers: the device is paused at once (nothing
// more is mixed) and left open, its thread asleep, until the next
// Mix_OpenAudio closes it or the process ends. For the program's end.
void Mix_CloseAudioWithoutWaiting();
// Suspends or resumes the device's output.
void Mix_PauseAudio(bool pause);

void Mix_ChannelFinished(ChannelFinishedCallback callback, void* user);
int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops);
int Mix_FadeInChannel(int channel, Mix_Chunk* chunk, int loops, int ms);
// Channel -1 halts every channel.
void Mix_HaltChannel(int channel);
// The number of channels that start fading; channel -1 applies to all.
int Mix_FadeOutChannel(int channel, int ms);
// The previous volume; a negative volume only reads.
int Mix_Volume(int channel, int volume);
int Mix_VolumeChunk(Mix_Chunk* chunk, int volume);

// A new chunk (never null). The completion runs on the decoding thread once
// the samples are installed, also when decoding failed; it never runs when
// no decoding thread was started (see Mix_Chunk::decodingStarted).
std::unique_ptr<Mix_Chunk> Mix_LoadWAV(const std::string& path, std::function<void()> completion);
std::unique_ptr<Mix_Chunk> Mix_LoadWAV_RW(std::shared_ptr<SDLStream> source, std::function<void()> completion);

std::unique_ptr<Mix_Music> Mix_LoadMUS(const std::string& path);
int Mix_PlayMusic(Mix_Music* music, int loops);
int Mix_FadeInMusic(Mix_Music* music, int loops, int ms);
int Mix_FadeOutMusic(int ms);
void Mix_HaltMusic();
int Mix_VolumeMusic(int volume);
// None removes the hook.
void Mix_HookMusicFinished(MusicFinishedHook hook);

} // namespace sound
