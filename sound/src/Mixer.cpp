// The mixer's state, its audio callback and the channel operations.
#include "MixerState.h"

#include <algorithm>
#include <cstring>

namespace sound {

// A function-local static is built on first use, and the language makes that safe even when two
// threads arrive together.
MixerState& mixer()
{
    static MixerState state;
    return state;
}

SDLStream::~SDLStream()
{
    // The stream is null when SDL could not open the file.
    if (_stream)
        SDL_RWclose(_stream);
}

// --- reports, outside the lock -------------------------------------------

void queueChannelFinished(int channel) { mixer().pending.push_back({MixEvent::Kind::Channel, channel, nullptr}); }

// Takes no lock itself, and pending is shared with the audio thread, so the caller must hold the
// mixer lock. Without callHook the event only carries the reference, to be dropped when the events
// are delivered.
void queueMusicFinished(std::shared_ptr<MusicState> music, bool callHook)
{
    mixer().pending.push_back({callHook ? MixEvent::Kind::Music : MixEvent::Kind::Retire, -1, std::move(music)});
}

// Swaps the queue out and copies the callbacks under the lock, then calls them without it, in
// queue order. Two threads may deliver at once, but each event belongs to just one of them. The
// caller must not hold the lock.
void deliverEvents()
{
    auto& m = mixer();
    std::vector<MixEvent> events;
    ChannelFinishedCallback callback;
    void* user;
    MusicFinishedHook hook;
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        events.swap(m.pending);
        callback = m.channelFinished;
        user = m.channelFinishedUser;
        hook = m.musicFinished;
    }
    for (auto& e : events) {
        if (e.kind == MixEvent::Kind::Channel && callback)
            callback(e.channel, user);
        else if (e.kind == MixEvent::Kind::Music && hook)
            hook();
    }
    // Retired music is freed here too, never on the audio thread.
}

// From the audio thread: the lock SDL holds around the callback must not be
// held while reporting, so the events thread reports.
static void scheduleDelivery()
{
    auto& m = mixer();
    // One queued job delivers everything pending, so later buffers need not post another. Once
    // closing has taken the events thread away, events stay in pending for closeLast to deliver.
    if (m.pending.empty() || m.deliveryScheduled || !m.events)
        return;
    m.deliveryScheduled = true;
    m.events->post([] {
        {
            // The flag is cleared before the queue is swapped out. Cleared afterwards, an event
            // queued in between would find a delivery marked as scheduled and be left waiting.
            std::lock_guard<std::recursive_mutex> lock(mixer().lock);
            mixer().deliveryScheduled = false;
        }
        deliverEvents();
    });
}

// --- channels ---------------------------------------------------------------

static bool channelPlaying(const MixChannel& c) { return c.remaining > 0 || c.loops != 0; }

// A channel asked for by number is returned even when busy, and its sound is then replaced. A
// negative number picks the first channel with nothing remaining. Returns -1 for a number out of
// range or when all are busy.
static int freeChannelLocked(int channel)
{
    auto& m = mixer();
    if (channel >= 0)
        return channel < static_cast<int>(m.channels.size()) ? channel : -1;
    for (size_t i = 0; i < m.channels.size(); ++i) {
        if (m.channels[i].remaining <= 0)
            return static_cast<int>(i);
    }
    return -1;
}

// loops counts the passes after the first: 0 plays once, 1 twice, and a negative value repeats
// until stopped. A sound being replaced has its finish queued before its state is overwritten.
static void startChannelLocked(int channel, Mix_Chunk* chunk, int loops)
{
    auto& c = mixer().channels[channel];
    if (channelPlaying(c))
        queueChannelFinished(channel);
    c.chunk = chunk;
    c.offset = 0;
    c.remaining = static_cast<int>(chunk->data.size());
    c.loops = loops;
    c.fading = Fading::None;
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops)
{
    if (!chunk) {
        SDL_SetError("Tried to play a NULL chunk");
        return -1;
    }
    int chosen;
    {
        std::lock_guard<std::recursive_mutex> lock(mixer().lock);
        chosen = freeChannelLocked(channel);
        if (chosen < 0) {
            SDL_SetError("No free channels available");
            return -1;
        }
        startChannelLocked(chosen, chunk, loops);
    }
    // Outside the lock's scope, so a replaced sound's finish is reported on this thread before the
    // new channel number is returned.
    deliverEvents();
    return chosen;
}

int Mix_FadeInChannel(int channel, Mix_Chunk* chunk, int loops, int ms)
{
    if (!chunk)
        return -1;
    int chosen;
    {
        std::lock_guard<std::recursive_mutex> lock(mixer().lock);
        chosen = freeChannelLocked(channel);
        if (chosen < 0)
            return -1;
        startChannelLocked(chosen, chunk, loops);
        // The fade is set up after the start because startChannelLocked clears fading. The volume
        // begins at 0 and climbs to the channel's present one, which is also kept as the value to
        // restore.
        auto& c = mixer().channels[chosen];
        c.fading = Fading::In;
        c.fadeVolume = c.volume;
        c.fadeResetVolume = c.volume;
        c.volume = 0;
        c.fadeLength = static_cast<Uint32>(ms);
        c.fadeStart = SDL_GetTicks();
    }
    deliverEvents();
    return chosen;
}

static void haltChannelLocked(int channel)
{
    auto& c = mixer().channels[channel];
    // A channel with nothing remaining has already reported its finish, so halting it again queues
    // nothing.
    if (c.remaining != 0) {
        queueChannelFinished(channel);
        c.remaining = 0;
        c.loops = 0;
    }
    // A fade leaves a partial value in volume. The channel's own volume is put back so that the
    // next sound does not inherit it.
    if (c.fading != Fading::None)
        c.volume = c.fadeResetVolume;
    c.fading = Fading::None;
}

void Mix_HaltChannel(int channel)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mixer().lock);
        const int count = static_cast<int>(mixer().channels.size());
        if (channel < 0) {
            for (int i = 0; i < count; ++i)
                haltChannelLocked(i);
        } else if (channel < count) {
            haltChannelLocked(channel);
        }
    }
    deliverEvents();
}

static int fadeOutChannelLocked(int channel, int ms)
{
    auto& c = mixer().channels[channel];
    // Idle and silent channels have nothing to fade, and one already fading out keeps its original
    // timing. None of them counts as started.
    if (c.remaining == 0 || c.volume <= 0 || c.fading == Fading::Out)
        return 0;
    // During a fade-in, volume is only partial and fadeResetVolume already holds the real one.
    // With a channel volume of 100 interrupted at 50, the fade-out runs down from 50 and 100 is
    // restored afterwards.
    if (c.fading == Fading::None)
        c.fadeResetVolume = c.volume;
    c.fadeVolume = c.volume;
    c.fading = Fading::Out;
    c.fadeLength = static_cast<Uint32>(ms);
    c.fadeStart = SDL_GetTicks();
    return 1;
}

int Mix_FadeOutChannel(int channel, int ms)
{
    auto& m = mixer();
    if (m.openCount == 0)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    const int count = static_cast<int>(m.channels.size());
    if (channel >= count)
        return 0;
    // No deliverEvents here: starting a fade finishes nothing. The finish is queued later by the
    // audio callback, when the fade has run out.
    if (channel >= 0)
        return fadeOutChannelLocked(channel, ms);
    int started = 0;
    for (int i = 0; i < count; ++i)
        started += fadeOutChannelLocked(i, ms);
    return started;
}

// Caps only the top, since callers treat negative volumes as a read and do not pass them on.
static int clampVolume(int volume) { return std::min(volume, kMaxVolume); }

int Mix_Volume(int channel, int volume)
{
    auto& m = mixer();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    if (channel < 0 || channel >= static_cast<int>(m.channels.size()))
        return 0;
    const int previous = m.channels[channel].volume;
    if (volume >= 0)
        m.channels[channel].volume = clampVolume(volume);
    return previous;
}

int Mix_VolumeChunk(Mix_Chunk* chunk, int volume)
{
    if (!chunk)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(mixer().lock);
    const int previous = chunk->volume;
    if (volume >= 0)
        chunk->volume = clampVolume(volume);
    return previous;
}

void Mix_ChannelFinished(ChannelFinishedCallback callback, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(mixer().lock);
    mixer().channelFinished = callback;
    mixer().channelFinishedUser = user;
}

// The requested number is ignored because the count is fixed at open. After the last close the
// result is 0.
int Mix_AllocateChannels(int)
{
    std::lock_guard<std::recursive_mutex> lock(mixer().lock);
    return static_cast<int>(mixer().channels.size());
}

// --- the audio callback -------------------------------------------------------

static void fadeChannel(int index, MixChannel& c, Uint32 now)
{
    // Unsigned subtraction stays correct when SDL's millisecond counter wraps around.
    const Uint32 elapsed = now - c.fadeStart;
    if (elapsed > c.fadeLength) {
        c.volume = c.fadeResetVolume;
        // A sound that ended by itself during its fade-out has already queued its finish, and
        // channelPlaying keeps it from being reported twice.
        if (c.fading == Fading::Out && channelPlaying(c)) {
            c.remaining = 0;
            c.loops = 0;
            queueChannelFinished(index);
        }
        c.fading = Fading::None;
    } else if (c.fading == Fading::Out) {
        // Recomputed from the starting volume for each buffer, so rounding does not add up. From
        // 100 over 1000 ms, after 250 ms a fade-out gives 100 * 750 / 1000 = 75, and a fade-in 25.
        c.volume = static_cast<int>(Uint32(c.fadeVolume) * (c.fadeLength - elapsed) / c.fadeLength);
    } else {
        c.volume = static_cast<int>(Uint32(c.fadeVolume) * elapsed / c.fadeLength);
    }
}

static void mixChannel(int index, MixChannel& c, Uint8* stream, int len)
{
    const auto& m = mixer();
    const Mix_Chunk& chunk = *c.chunk;
    const int size = static_cast<int>(chunk.data.size());
    // The two volumes multiply on the 0 to 128 scale: a chunk at 64 on a channel at 96 mixes at
    // 48.
    const int volume = chunk.volume * c.volume / kMaxVolume;
    int at = 0;
    // Plays the rest of the current pass. With 2000 bytes remaining, a 6000-byte chunk, loops 2
    // and a 16384-byte buffer, this mixes 2000 bytes, the loop below adds two passes up to 14000,
    // and the finish is queued after it.
    while (c.remaining > 0 && at < len) {
        const int n = std::min(c.remaining, len - at);
        SDL_MixAudioFormat(stream + at, chunk.data.data() + c.offset, m.device.format, n, volume);
        c.offset += n;
        at += n;
        c.remaining -= n;
        if (c.remaining == 0 && c.loops == 0)
            queueChannelFinished(index);
    }
    bool looped = false;
    // A chunk without samples would never advance at, so size must be above 0 for this loop to
    // end.
    while (c.loops != 0 && at < len && size > 0) {
        const int n = std::min(size, len - at);
        SDL_MixAudioFormat(stream + at, chunk.data.data(), m.device.format, n, volume);
        if (c.loops > 0)
            --c.loops;
        c.offset = n;
        c.remaining = size - n;
        at += n;
        looped = true;
    }
    // A last pass that ended inside this buffer is a finish too.
    if (looped && c.remaining == 0 && c.loops == 0)
        queueChannelFinished(index);
    // The pass ended exactly at the buffer's end with repeats left. The next pass is set up now
    // because the callback skips channels with nothing remaining, which would leave the loop
    // stuck.
    if (c.remaining == 0 && c.loops != 0) {
        if (c.loops > 0)
            --c.loops;
        c.offset = 0;
        c.remaining = size;
    }
}

void audioCallback(void*, Uint8* stream, int len)
{
    auto& m = mixer();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    // SDL_MixAudioFormat adds to what is already in the buffer, so it must start as silence.
    std::memset(stream, m.device.silence, len);
    if (m.musicActive)
        mixMusic(stream, len);
    const Uint32 now = SDL_GetTicks();
    for (size_t i = 0; i < m.channels.size(); ++i) {
        auto& c = m.channels[i];
        // Fades are applied before mixing, so a fade-out that has run out leaves nothing remaining
        // and the channel is skipped in this same buffer.
        if (c.fading != Fading::None)
            fadeChannel(static_cast<int>(i), c, now);
        if (c.remaining > 0 && c.chunk)
            mixChannel(static_cast<int>(i), c, stream, len);
    }
    scheduleDelivery();
}

// --- open and close -------------------------------------------------------------

// A device a close without waiting left paused is closed before the next
// open, so that one process never holds two.
static void closeDeviceLeftOpen()
{
    auto& m = mixer();
    if (m.leftOpen == 0)
        return;
    // The device is closed before the subsystem reference is given back, since dropping the last
    // reference would shut audio down under it. The reference is the one closeLast took.
    SDL_CloseAudioDevice(m.leftOpen);
    m.leftOpen = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkFrames)
{
    auto& m = mixer();
    closeDeviceLeftOpen();
    if (m.openCount > 0) {
        // Only format and channel count decide whether the open device is shared; frequency and
        // buffer size are not compared. On a mismatch all earlier opens are closed and the count
        // starts again at 1.
        if (m.device.format == format && m.device.channels == channels) {
            ++m.openCount;
            return 0;
        }
        while (m.openCount > 0)
            Mix_CloseAudio();
    }
    SDL_AudioSpec wanted{};
    wanted.freq = frequency;
    wanted.format = format;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = static_cast<Uint16>(chunkFrames);
    wanted.callback = audioCallback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts, so chunks and music match one format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0)
        return -1;
    m.events = std::make_unique<VRN::Worker>(
        "SoundEvents",
        VRN::Worker::Options{VRN::Worker::AtStop::RunQueued, VRN::Worker::OnError::LogAndContinue, nullptr});
    {
        // SDL opens devices paused, so the callback first runs after the unpause below and finds
        // this state complete.
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        m.device = obtained;
        m.deviceId = id;
        m.current = nullptr;
        m.pendingMusic = nullptr;
        m.musicVolume = kMaxVolume;
        // The length of one buffer in whole milliseconds: 4096 frames at 44100 Hz give 92.
        m.msPerFadeStep = static_cast<int>(obtained.samples * 1000.0 / obtained.freq);
        m.channels.assign(kMixChannels, MixChannel());
        m.openCount = 1;
    }
    SDL_PauseAudioDevice(id, 0);
    return 0;
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels)
{
    auto& m = mixer();
    if (m.openCount == 0)
        return 0;
    if (frequency)
        *frequency = m.device.freq;
    if (format)
        *format = m.device.format;
    if (channels)
        *channels = m.device.channels;
    return m.openCount;
}

void Mix_PauseAudio(bool pause)
{
    if (mixer().deviceId != 0)
        SDL_PauseAudioDevice(mixer().deviceId, pause ? 1 : 0);
}

// The last close: what plays is halted and reported, the events thread ends.
static void closeLast(bool waitForDrain)
{
    auto& m = mixer();
    Mix_HaltMusic();
    m.msPerFadeStep = 0;
    Mix_HaltChannel(-1);
    // Not under the lock: closing and pausing wait for the audio thread, which takes it.
    if (waitForDrain) {
        SDL_CloseAudioDevice(m.deviceId);
    } else {
        // Paused, the device mixes nothing more; closing it would sleep out
        // SDL's drain of two buffers. The mixer's hold on the audio subsystem
        // keeps the device open, and its id valid, until it is closed.
        SDL_PauseAudioDevice(m.deviceId, 1);
        // If the extra reference cannot be had, the device is closed after all, with the wait.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            m.leftOpen = m.deviceId;
        else
            SDL_CloseAudioDevice(m.deviceId);
    }
    std::unique_ptr<VRN::Worker> events;
    {
        // With events taken away under the lock, the audio thread can post no more jobs. The
        // worker is destroyed outside it because its queued jobs take this lock and would
        // otherwise deadlock with the wait for them.
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        m.deviceId = 0;
        m.channels.clear();
        events.swap(m.events);
    }
    events.reset(); // reports what the audio thread left, then ends
    // Catches events that were queued but had no delivery job posted for them.
    deliverEvents();
}

// Closes beyond the count do nothing, and earlier ones only count down while the sound plays on.
// The count drops after closeLast, so it still reads 1 while the last finishes are reported.
static void closeOnce(bool waitForDrain)
{
    auto& m = mixer();
    if (m.openCount == 0)
        return;
    if (m.openCount == 1)
        closeLast(waitForDrain);
    --m.openCount;
}

void Mix_CloseAudio() { closeOnce(true); }

void Mix_CloseAudioWithoutWaiting() { closeOnce(false); }

} // namespace sound
