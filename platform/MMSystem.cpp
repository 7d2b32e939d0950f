// PlaySoundA over SDL2_mixer: one voice, resources decoded once, blocking one-shots that cannot hang.
#include "MMSystem.h"
#include "Wave.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace vcl {
namespace {

constexpr int kRateHz = kWaveRateHz;
// 5.8 ms at 44.1 kHz: a bleat reaches the device within about two of these after its call.
constexpr int kBufferFrames = 256;
constexpr int kVoice = 0;
// A one-shot waits this much beyond its length before it gives up on a stalled device.
constexpr Uint32 kStallMarginMs = 500;
// A purge waits at most this long for the device to take the silence.
constexpr Uint32 kPurgeWaitMs = 100;

// The resource whose data starts at `data`, if it is one of the module's.
const TResourceEntry* ResourceAt(const void* data)
{
    const TResourceTable& table = *GetModuleHandleA(nullptr);
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.entries[i].data == data)
            return &table.entries[i];
    return nullptr;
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
            FNextLoose = DecodeWave(data, kMaxRiffBytes, FDevice);
            return FNextLoose.get();
        }
        auto it = FResources.find(resource);
        if (it == FResources.end())
            it = FResources.emplace(resource, DecodeWave(resource->data, resource->size, FDevice)).first;
        return it->second.get();
    }

    Mix_Chunk* DefaultChunk()
    {
        if (!FDefault)
            FDefault = DecodeWave(DefaultSound().data(), DefaultSound().size(), FDevice);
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
