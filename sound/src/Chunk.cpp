// Effect chunks: Ogg Vorbis files decoded once, each on its own thread.
#include "MixerState.h"

#include <cstring>

namespace sound {

namespace {

// The default format is signed 16-bit little-endian, matching the arguments decodeAll gives
// ov_read, so convert starts from the layout the decoder really wrote.
struct SourceFormat {
    Uint16 format = AUDIO_S16LSB;
    int channels = 0;
    int rate = 0;
    int size = 0; // bytes of 16-bit samples
};

// Reads the whole stream, stopping early when the chunk is going away.
std::vector<Uint8> decodeAll(OggVorbis_File& vorbis, const SourceFormat& source, const std::atomic<bool>& cancel)
{
    std::vector<Uint8> samples(source.size, 0);
    int filled = 0;
    while (filled < source.size && !cancel.load()) {
        int section = 0;
        const long got =
            ov_read(&vorbis, reinterpret_cast<char*>(samples.data()) + filled, source.size - filled, 0, 2, 1, &section);
        // Zero means the end of the stream and a negative result an error. Both end the loop and
        // keep what was decoded up to here.
        if (got <= 0)
            break;
        filled += static_cast<int>(got);
    }
    // A cut inside a frame would swap or lose a channel, so the tail is trimmed: stereo frames
    // take 4 bytes, and 1002 bytes become 1000.
    const int frameBytes = source.channels * 2;
    samples.resize(filled - filled % frameBytes);
    return samples;
}

// Empty when the conversion cannot be made.
std::vector<Uint8> convert(std::vector<Uint8> samples, const SourceFormat& source, const SDL_AudioSpec& device)
{
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, source.format, static_cast<Uint8>(source.channels), source.rate, device.format,
                          device.channels, device.freq) < 0)
        return {};
    if (!cvt.needed)
        return samples;
    const size_t length = samples.size();
    std::vector<Uint8> buffer;
    try {
        // SDL converts in place, so the buffer needs room for the largest intermediate size. Going
        // from mono at 22050 Hz to stereo at 44100 Hz, for instance, makes the data four times as
        // long. The real length is known only afterwards, in len_cvt.
        buffer.assign(length * cvt.len_mult, 0);
    } catch (const std::bad_alloc&) {
        SDL_SetError("Out of memory");
        return {};
    }
    std::memcpy(buffer.data(), samples.data(), length);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) < 0)
        return {};
    buffer.resize(cvt.len_cvt);
    return buffer;
}

} // namespace

// Starts the decoding thread of a chunk; a friend of Mix_Chunk.
struct ChunkLoader {
    static void start(Mix_Chunk& chunk, std::unique_ptr<OggVorbis_File> vorbis, std::shared_ptr<SDLStream> source,
                      SourceFormat format, std::function<void()> completion)
    {
        chunk._decoder = std::make_unique<VRN::Worker>("SoundDecode");
        const SDL_AudioSpec device = mixer().device;
        Mix_Chunk* target = &chunk; // the chunk joins this thread before it goes
        // The decoder state moves into a shared_ptr because a captured unique_ptr would make the
        // lambda impossible to copy. Capturing source keeps the SDL stream open for as long as the
        // job reads from it.
        chunk._decoder->post([target, vorbis = std::shared_ptr<OggVorbis_File>(std::move(vorbis)), source, format,
                              device, completion = std::move(completion)] {
            std::vector<Uint8> samples = decodeAll(*vorbis, format, target->_cancel);
            ov_clear(vorbis.get());
            if (format.format != device.format || format.channels != device.channels || format.rate != device.freq)
                samples = convert(std::move(samples), format, device);
            // A cancelled decode installs nothing and skips the completion. A failed conversion
            // passes this point with empty samples, so its completion still runs.
            if (target->_cancel.load())
                return;
            {
                // The audio callback reads data under this lock, so it sees either the empty
                // vector or the complete samples. The lock is released before the completion is
                // called.
                std::lock_guard<std::recursive_mutex> lock(mixer().lock);
                target->data.swap(samples);
            }
            if (completion)
                completion();
        });
    }
};

Mix_Chunk::Mix_Chunk() = default;

Mix_Chunk::~Mix_Chunk()
{
    // Set before stop() so that decodeAll leaves its loop after the current ov_read instead of
    // decoding the rest of the file while the destructor waits.
    _cancel = true;
    if (_decoder)
        _decoder->stop();
    std::lock_guard<std::recursive_mutex> lock(mixer().lock);
    // Runs after the decoder has stopped. With chunk null and remaining 0, the callback skips the
    // channel, and nothing is queued, so no finish is reported.
    for (auto& c : mixer().channels) {
        if (c.chunk == this) {
            c.remaining = 0;
            c.loops = 0;
            c.chunk = nullptr;
        }
    }
}

std::unique_ptr<Mix_Chunk> Mix_LoadWAV(const std::string& path, std::function<void()> completion)
{
    return Mix_LoadWAV_RW(std::make_shared<SDLStream>(SDL_RWFromFile(path.c_str(), "rb")), std::move(completion));
}

// Reads from the current position and seeks back, so the Vorbis decoder opened next sees the
// signature again.
static bool startsWithOggS(SDL_RWops* rw)
{
    char magic[4] = {};
    const bool read = SDL_RWread(rw, magic, 1, 4) == 4;
    SDL_RWseek(rw, -4, RW_SEEK_CUR);
    return read && std::memcmp(magic, "OggS", 4) == 0;
}

std::unique_ptr<Mix_Chunk> Mix_LoadWAV_RW(std::shared_ptr<SDLStream> source, std::function<void()> completion)
{
    auto chunk = std::make_unique<Mix_Chunk>();
    if (!source) {
        SDL_SetError("Mix_LoadWAV_RW with NULL src");
        return chunk;
    }
    if (mixer().openCount == 0) {
        SDL_SetError("Audio device hasn't been opened");
        return chunk;
    }
    // Null here when Mix_LoadWAV could not open its file.
    SDL_RWops* rw = source->get();
    if (!rw) {
        SDL_SetError("Mix_LoadWAV_RW with NULL src stream");
        return chunk;
    }
    if (!startsWithOggS(rw)) {
        SDL_SetError("Unrecognized sound file type");
        return chunk;
    }
    auto vorbis = std::make_unique<OggVorbis_File>();
    if (ov_open_callbacks(rw, vorbis.get(), nullptr, 0, vorbisCallbacks(true)) < 0) {
        SDL_SetError("OGG bitstream is not valid Vorbis stream!");
        return chunk;
    }
    const vorbis_info* info = ov_info(vorbis.get(), -1);
    SourceFormat format;
    format.channels = info ? info->channels : 0;
    format.rate = info ? static_cast<int>(info->rate) : 0;
    const ogg_int64_t frames = ov_pcm_total(vorbis.get(), -1);
    // Computed in 64 bits so that the range check below sees the true product: frames times
    // channels times two bytes. The buffer and the channel positions use int, which is why a
    // larger size is refused.
    const Sint64 size = frames > 0 ? static_cast<Sint64>(frames & 0x7fffffff) * format.channels * 2 : 0;
    if (format.channels <= 0 || format.rate <= 0 || size > 0x7fffffff) {
        ov_clear(vorbis.get());
        SDL_SetError("OGG bitstream is not valid Vorbis stream!");
        return chunk;
    }
    format.size = static_cast<int>(size);
    // Bytes are turned back into frames, then into milliseconds: 352800 bytes of stereo at 44100
    // Hz are 88200 frames, so 2000 ms. The caller can read this before any sample is decoded.
    chunk->duration = format.size == 0 ? 0 : (format.size / (format.channels * 2)) * Sint64(1000) / format.rate;
    ChunkLoader::start(*chunk, std::move(vorbis), std::move(source), format, std::move(completion));
    return chunk;
}

} // namespace sound
