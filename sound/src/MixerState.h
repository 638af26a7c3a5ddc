#pragma once
// The mixer's one process-wide state and the helpers its parts share.
// Everything here is read and changed under `lock` (the lock the audio
// callback runs under), except the open count and the device format, which
// change only while opening and closing.
#include "sound/Mixer.h"

#include <VRN/Worker.h>

#include <vorbis/vorbisfile.h>

#include <mutex>

namespace sound {

enum class Fading { None, Out, In };

struct MixChannel {
    Mix_Chunk* chunk = nullptr;
    int remaining = 0;
    int offset = 0;
    int volume = kMaxVolume;
    int loops = 0;
    Fading fading = Fading::None;
    int fadeVolume = kMaxVolume;
    int fadeResetVolume = kMaxVolume;
    Uint32 fadeLength = 0;
    Uint32 fadeStart = 0;
};

// The music decoder: Ogg Vorbis through libvorbisfile, converted to the
// device's format in blocks of up to 4096 source bytes.
struct OggMusic {
    std::unique_ptr<SDLStream> source;
    bool playing = false;
    int volume = kMaxVolume;
    OggVorbis_File vorbis{};
    bool vorbisOpen = false;
    int section = -1;
    SDL_AudioCVT cvt{};
    std::vector<Uint8> buffer;
    int available = 0;
    int position = 0;
    int failedReads = 0; // consecutive decoding errors
    // The whole stream as the device plays it, kept from a pass that decoded
    // it from its start to its end with no error (up to kMaxReplayBytes):
    // later passes of a loop replay it instead of decoding it again. Whole
    // once no pass is recording into it and it holds something.
    std::vector<Uint8> replay;
    bool recording = false, replaying = false;
    std::size_t replayAt = 0;
    SDL_AudioSpec replayFormat{};

    ~OggMusic();
};

struct MusicState {
    Mix_Music::Type type = Mix_Music::Type::Ogg;
    OggMusic decoder;
    Fading fading = Fading::None;
    int fadeStep = 0;
    int fadeSteps = 0;
};

// A report waiting to be made outside the lock. Retired music is only freed.
struct MixEvent {
    enum class Kind { Channel, Music, Retire };
    Kind kind;
    int channel;
    std::shared_ptr<MusicState> music;
};

struct MixerState {
    std::recursive_mutex lock;
    int openCount = 0;
    SDL_AudioDeviceID deviceId = 0;
    // Paused by a close without waiting, open until the next open.
    SDL_AudioDeviceID leftOpen = 0;
    SDL_AudioSpec device{};
    std::vector<MixChannel> channels;
    ChannelFinishedCallback channelFinished = nullptr;
    void* channelFinishedUser = nullptr;
    MusicFinishedHook musicFinished;

    std::shared_ptr<MusicState> current;
    bool musicActive = false;
    int musicVolume = kMaxVolume;
    int musicLoops = 0;
    int msPerFadeStep = 0;
    // A music asked for while the current one fades out, with its loop count.
    std::shared_ptr<MusicState> pendingMusic;
    int pendingLoops = 0;

    std::vector<MixEvent> pending;
    bool deliveryScheduled = false;
    std::unique_ptr<VRN::Worker> events;
};

MixerState& mixer();

// Under the lock: remember a report for later.
void queueChannelFinished(int channel);
void queueMusicFinished(std::shared_ptr<MusicState> music, bool callHook);
// Without the lock: make the reports remembered so far.
void deliverEvents();
// Under the lock, from the audio callback.
void mixMusic(Uint8* stream, int len);

// libvorbisfile reading an SDL stream.
ov_callbacks vorbisCallbacks(bool rewindOnClose);

} // namespace sound
