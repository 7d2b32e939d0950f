// PlaySoundA over SDL2_mixer: one voice, resources decoded once, blocking one-shots that cannot hang.
#include "MMSystem.h"
#include "Bytes.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace vcl {
namespace {

constexpr int kRateHz = 44100;
// 5.8 ms at 44.1 kHz: a bleat reaches the device within about two of these after its call.
constexpr int kBufferFrames = 256;
constexpr int kVoice = 0;
// A one-shot waits this much beyond its length before it gives up on a stalled device.
constexpr Uint32 kStallMarginMs = 500;
// A purge waits at most this long for the device to take the silence.
constexpr Uint32 kPurgeWaitMs = 100;
// RIFF images larger than this are not sounds of ours.
constexpr Uint32 kMaxRiffBytes = 1u << 30;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// The bytes of the layer's default sound: a soft two-tone chime of 180 ms, mono 16-bit.
std::vector<unsigned char> MakeDefaultWave()
{
    constexpr int kFrames = kRateHz * 18 / 100;
    std::vector<unsigned char> w;
    auto put32 = [&w](Uint32 v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&w](Uint16 v) {
        w.push_back(static_cast<unsigned char>(v));
        w.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&w](const char* t) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<unsigned char>(t[i]));
    };
    tag("RIFF"), put32(36 + kFrames * 2), tag("WAVE");
    tag("fmt "), put32(16), put16(1), put16(1), put32(kRateHz), put32(kRateHz * 2), put16(2), put16(16);
    tag("data"), put32(kFrames * 2);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRateHz;
        const double v = 0.3 * std::exp(-t * 18.0) *
                         (std::sin(2 * std::numbers::pi * 880 * t) + 0.4 * std::sin(2 * std::numbers::pi * 1320 * t));
        put16(static_cast<Uint16>(static_cast<Sint16>(v * 32767)));
    }
    return w;
}

// The resource whose data starts at `data`, if it is one of the module's.
const TResourceEntry* ResourceAt(const void* data)
{
    const TResourceTable& table = *GetModuleHandleA(nullptr);
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.entries[i].data == data)
            return &table.entries[i];
    return nullptr;
}

// The device format, as opened.
struct DeviceSpec {
    int rate = kRateHz;
    int channels = 2;
    Uint16 format = AUDIO_S16SYS;
};

// A chunk that owns `samples`, freed by Mix_FreeChunk like one the mixer made.
ChunkPtr OwningChunk(Sint16* samples, Uint32 bytes)
{
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (chunk == nullptr) {
        SDL_free(samples);
        return nullptr;
    }
    *chunk = Mix_Chunk{1, reinterpret_cast<Uint8*>(samples), bytes, MIX_MAX_VOLUME};
    return ChunkPtr(chunk);
}

// Plain PCM at the device's rate or exactly half of it, converted here: SDL's general resampler
// spends tens of milliseconds, and a buffer four times the sound, on a few seconds of river, and the
// river is wanted before the window shows. Null when the image is not of this simple kind.
ChunkPtr DecodeSimple(const unsigned char* bytes, std::size_t size, const DeviceSpec& device)
{
    if (device.format != AUDIO_S16SYS || SDL_BYTEORDER != SDL_LIL_ENDIAN || device.channels != 2)
        return nullptr;
    const unsigned char* fmt = nullptr;
    const unsigned char* data = nullptr;
    Uint32 dataBytes = 0;
    for (std::size_t at = 12; at + 8 <= size;) {
        const Uint32 length = ReadLe32(bytes + at + 4);
        if (length > size - at - 8)
            return nullptr;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16)
            fmt = bytes + at + 8;
        else if (std::memcmp(bytes + at, "data", 4) == 0) {
            data = bytes + at + 8;
            dataBytes = length;
        }
        at += 8 + length + (length & 1);
    }
    if (fmt == nullptr || data == nullptr)
        return nullptr;
    const int tag = ReadLe16(fmt), channels = ReadLe16(fmt + 2), bits = ReadLe16(fmt + 14);
    const auto rate = static_cast<int>(ReadLe32(fmt + 4));
    const int factor = rate == device.rate ? 1 : rate * 2 == device.rate ? 2 : 0;
    if (tag != 1 || factor == 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return nullptr;
    const std::size_t frames = dataBytes / static_cast<std::size_t>(channels * bits / 8);
    if (frames == 0)
        return nullptr;
    const std::size_t outFrames = frames * static_cast<std::size_t>(factor);
    auto* out = static_cast<Sint16*>(SDL_malloc(outFrames * 2 * sizeof(Sint16)));
    if (out == nullptr)
        return nullptr;
    // The source as stereo 16-bit, in the even frames of the output.
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t i = f * static_cast<std::size_t>(channels) + std::min<std::size_t>(c, channels - 1);
            out[f * factor * 2 + c] = static_cast<Sint16>(
                bits == 8 ? (data[i] - 128) * 256 : static_cast<Sint16>(data[2 * i] | data[2 * i + 1] << 8));
        }
    }
    if (factor == 2) {
        // Each odd frame is the cubic midpoint of its neighbours; the edges read the sound as a
        // loop, so that a loop's seam stays smooth.
        auto at = [&](std::size_t f, std::size_t c) -> int { return out[((f + frames) % frames) * 4 + c]; };
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t c = 0; c < 2; ++c) {
                const bool inside = f >= 1 && f + 2 < frames;
                const int before = inside ? out[(f - 1) * 4 + c] : at(f + frames - 1, c);
                const int next = inside ? out[(f + 1) * 4 + c] : at(f + 1, c);
                const int after = inside ? out[(f + 2) * 4 + c] : at(f + 2, c);
                const int mid = (-before + 9 * out[f * 4 + c] + 9 * next - after) / 16;
                out[f * 4 + 2 + c] = static_cast<Sint16>(std::clamp(mid, -32768, 32767));
            }
        }
    }
    return OwningChunk(out, static_cast<Uint32>(outFrames * 2 * sizeof(Sint16)));
}

// Decodes a RIFF WAVE image of at most `limit` bytes into the device format; null if unplayable.
ChunkPtr Decode(const void* data, std::size_t limit, const DeviceSpec& device)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (data == nullptr || limit < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return nullptr;
    const Uint32 riffBytes = ReadLe32(bytes + 4);
    if (riffBytes >= kMaxRiffBytes)
        return nullptr;
    const std::size_t size = std::min<std::size_t>(limit, riffBytes + std::size_t{8});
    if (ChunkPtr simple = DecodeSimple(bytes, size, device))
        return simple;
    ChunkPtr chunk(Mix_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1));
    // The converter's buffer is several times the sound it holds; keep only the sound.
    if (chunk && chunk->allocated && chunk->alen > 0)
        if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk->abuf, chunk->alen)))
            chunk->abuf = fitted;
    return chunk;
}

class Audio {
public:
    static Audio& The()
    {
        // Never destroyed: the device may run until the process ends, its thread still mixing
        // these chunks while static objects are torn down.
        static Audio* audio = new Audio;
        return *audio;
    }

    // Opens the device on first use; false, once said on standard error, when there is none.
    bool Ready()
    {
        if (FTried)
            return FOpen;
        FTried = true;
        // The mixer adopts the device's rate and channel count, so sounds are converted once when
        // decoded rather than on every buffer; the sample format and the buffer size stay as asked.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudioDevice(kRateHz, AUDIO_S16SYS, 2, kBufferFrames, nullptr,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
            std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
            return false;
        }
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        FBytesPerSecond = std::max(1, rate * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
        FDevice = DeviceSpec{rate, channels, format};
        Mix_AllocateChannels(1);
        FFinished = SDL_CreateSemaphore(0);
        FMixed = SDL_CreateSemaphore(0);
        Mix_ChannelFinished([](int) { SDL_SemPost(The().FFinished); });
        Mix_RegisterEffect(MIX_CHANNEL_POST, AfterMix, nullptr, nullptr);
        FOpen = true;
        return true;
    }

    bool Playing() const { return Mix_Playing(kVoice) != 0; }

    // The decoded sound at `data`, or null when it cannot be played. Resources are decoded once and
    // kept; other memory is decoded on every call and kept while it plays.
    Mix_Chunk* ChunkOf(const void* data)
    {
        const TResourceEntry* resource = ResourceAt(data);
        if (resource == nullptr) {
            // Trust the image's own size: the caller owns memory we know nothing else of.
            FNextLoose = Decode(data, kMaxRiffBytes, FDevice);
            return FNextLoose.get();
        }
        auto it = FResources.find(resource);
        if (it == FResources.end())
            it = FResources.emplace(resource, Decode(resource->data, resource->size, FDevice)).first;
        return it->second.get();
    }

    Mix_Chunk* DefaultChunk()
    {
        if (!FDefault)
            FDefault = Decode(DefaultSound().data(), DefaultSound().size(), FDevice);
        return FDefault.get();
    }

    // Stops the voice; returns once the device has been handed a silent buffer (or after a bounded
    // wait), so that whatever ends next, the process or the window, ends in silence. False when
    // there is no device (it is not opened for this).
    bool Purge()
    {
        if (!FOpen)
            return false;
        if (FSilent)
            return true; // nothing has started since the last purge: no need to wait again
        Halt();
        while (SDL_SemTryWait(FMixed) == 0) {
        }
        FWantMixed.store(true);
        SDL_SemWaitTimeout(FMixed, kPurgeWaitMs);
        FWantMixed.store(false);
        FSilent = true;
        return true;
    }

    void Start(Mix_Chunk* chunk, int loops)
    {
        FSilent = false;
        Halt();
        FLoose = std::move(FNextLoose);
        Mix_PlayChannel(kVoice, chunk, loops);
    }

    // Plays once and returns when it has ended, or when it should have if the device stalls.
    void PlayToEnd(Mix_Chunk* chunk)
    {
        FSilent = false;
        Halt();
        FLoose = std::move(FNextLoose);
        if (Mix_PlayChannel(kVoice, chunk, 0) < 0)
            return;
        const Uint64 lengthMs = Uint64{chunk->alen} * 1000 / static_cast<Uint64>(FBytesPerSecond);
        if (SDL_SemWaitTimeout(FFinished, static_cast<Uint32>(lengthMs) + kStallMarginMs) != 0)
            Halt(); // a stalled device: the sound counts as ended, so that what follows may play
    }

private:
    void Halt()
    {
        Mix_HaltChannel(-1);
        while (SDL_SemTryWait(FFinished) == 0) {
        }
    }

    // Runs on the audio thread after each mix, the final buffer in hand.
    static void AfterMix(int, void*, int, void*)
    {
        Audio& audio = The();
        if (audio.FWantMixed.exchange(false))
            SDL_SemPost(audio.FMixed);
    }

    bool FTried = false;
    bool FOpen = false;
    bool FSilent = false; // purged, and nothing started since
    int FBytesPerSecond = kRateHz * 4;
    DeviceSpec FDevice;
    SDL_sem* FFinished = nullptr;
    SDL_sem* FMixed = nullptr;
    std::atomic<bool> FWantMixed{false};
    std::map<const TResourceEntry*, ChunkPtr> FResources;
    ChunkPtr FDefault;
    ChunkPtr FLoose;     // decoded from caller memory, playing or last played
    ChunkPtr FNextLoose; // decoded from caller memory, about to play
};

} // namespace

std::span<const unsigned char> DefaultSound()
{
    static const std::vector<unsigned char> wave = MakeDefaultWave();
    return wave;
}

BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags)
{
    Audio& audio = Audio::The();
    if (sound == nullptr || (flags & SND_PURGE))
        return audio.Purge() ? 1 : 0;
    if (!audio.Ready())
        return 0;
    if ((flags & SND_NOSTOP) && audio.Playing())
        return 0;

    Mix_Chunk* chunk = nullptr;
    if ((flags & SND_RESOURCE) == SND_RESOURCE)
        chunk = audio.ChunkOf(LockResource(LoadResource(module, FindResourceA(module, sound, "WAVE"))));
    else if (flags & SND_MEMORY)
        chunk = audio.ChunkOf(sound);
    if (chunk == nullptr) {
        if (flags & SND_NODEFAULT)
            return 0;
        chunk = audio.DefaultChunk();
        if (chunk == nullptr)
            return 0;
    }

    if (flags & SND_ASYNC)
        audio.Start(chunk, (flags & SND_LOOP) ? -1 : 0);
    else
        audio.PlayToEnd(chunk);
    return 1;
}

} // namespace vcl
