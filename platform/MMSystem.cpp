// PlaySoundA over SDL2_mixer: one channel, decoded sounds cached by their data, blocking one-shots.
#include "MMSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace vcl {
namespace {

constexpr int kRateHz = 44100;
// Small enough that a bleat starts within a few milliseconds of its call.
constexpr int kBufferFrames = 256;
constexpr int kVoice = 0;
constexpr Uint32 kWaitMarginMs = 500;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};

class Audio {
public:
    // Opens the device on first use; false (once reported on standard error) when there is none.
    bool Ready()
    {
        if (FTried)
            return FOpen;
        FTried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(kRateHz, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
            std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
            return false;
        }
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        FBytesPerMs = std::max(1, rate * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) / 1000);
        Mix_AllocateChannels(1);
        FFinished = SDL_CreateSemaphore(0);
        Mix_ChannelFinished([](int) { SDL_SemPost(TheAudio().FFinished); });
        FOpen = true;
        return true;
    }

    // The decoded sound of a RIFF image, decoded once; null when it is not playable.
    Mix_Chunk* ChunkOf(const void* data)
    {
        auto it = FChunks.find(data);
        if (it != FChunks.end())
            return it->second.get();
        Mix_Chunk* chunk = nullptr;
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
            const Uint32 size = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<Uint32>(bytes[7]) << 24;
            if (size < (1u << 30))
                chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size + 8)), 1);
        }
        FChunks.emplace(data, chunk);
        return chunk;
    }

    // A short soft chime of our own, for a sound that cannot be played.
    Mix_Chunk* DefaultChunk()
    {
        if (!FDefaultChunk) {
            const std::vector<unsigned char> wave = DefaultWave();
            FDefaultChunk.reset(Mix_LoadWAV_RW(SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size())), 1));
        }
        return FDefaultChunk.get();
    }

    static std::vector<unsigned char> DefaultWave()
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

    void Stop()
    {
        Mix_HaltChannel(-1);
        while (SDL_SemTryWait(FFinished) == 0) {
        }
    }

    // Plays once and returns when it has ended (or when it should have, should the device stall).
    void PlayToEnd(Mix_Chunk* chunk)
    {
        Stop();
        if (Mix_PlayChannel(kVoice, chunk, 0) < 0)
            return;
        const Uint32 lengthMs = chunk->alen / static_cast<Uint32>(FBytesPerMs);
        SDL_SemWaitTimeout(FFinished, lengthMs + kWaitMarginMs);
    }

    void Loop(Mix_Chunk* chunk)
    {
        Stop();
        Mix_PlayChannel(kVoice, chunk, -1);
    }

    static Audio& TheAudio()
    {
        static Audio* audio = new Audio; // lives to the end of the process, like the device
        return *audio;
    }

private:
    bool FTried = false;
    bool FOpen = false;
    SDL_sem* FFinished = nullptr;
    std::map<const void*, std::unique_ptr<Mix_Chunk, ChunkDeleter>> FChunks;
    int FBytesPerMs = kRateHz * 4 / 1000;
    std::unique_ptr<Mix_Chunk, ChunkDeleter> FDefaultChunk;
};

} // namespace

BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags)
{
    Audio& audio = Audio::TheAudio();
    if (!audio.Ready())
        return 0;
    if (flags & SND_PURGE) {
        audio.Stop();
        return 1;
    }
    if ((flags & SND_NOSTOP) && Mix_Playing(kVoice))
        return 0;

    const void* data = nullptr;
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        HRSRC found = FindResourceA(module, sound, "WAVE");
        data = LockResource(LoadResource(module, found));
    } else if (flags & SND_MEMORY) {
        data = sound;
    }
    Mix_Chunk* chunk = data != nullptr ? audio.ChunkOf(data) : nullptr;
    if (chunk == nullptr) {
        if (flags & SND_NODEFAULT)
            return 0;
        chunk = audio.DefaultChunk();
    }
    if ((flags & SND_LOOP) && (flags & SND_ASYNC)) {
        audio.Loop(chunk);
    } else if (flags & SND_ASYNC) {
        audio.Stop();
        Mix_PlayChannel(kVoice, chunk, 0);
    } else {
        audio.PlayToEnd(chunk);
    }
    return 1;
}

} // namespace vcl
