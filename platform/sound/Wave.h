// Decoding RIFF WAVE images into mixer chunks in the device's format, and the layer's default sound.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace vcl {

inline constexpr int kWaveRateHz = 44100;
// RIFF images larger than this are not sounds of ours.
inline constexpr Uint32 kMaxRiffBytes = 1u << 30;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// The device format, as opened.
struct DeviceSpec {
    int rate = kWaveRateHz;
    int channels = 2;
    Uint16 format = AUDIO_S16SYS;
};

// Decodes a RIFF WAVE image of at most `limit` bytes into the device format; null if unplayable.
ChunkPtr DecodeWave(const void* data, std::size_t limit, const DeviceSpec& device);

// The bytes of the layer's default sound: a soft two-tone chime of 180 ms, mono 16-bit.
std::vector<unsigned char> MakeDefaultWave();

} // namespace vcl
