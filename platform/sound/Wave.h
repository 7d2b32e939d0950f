// Decoding RIFF WAVE images into chunks in the device's format, and the layer's default sound.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace vcl {

inline constexpr int kWaveRateHz = 44100;
// RIFF images larger than this are not sounds of ours.
inline constexpr Uint32 kMaxRiffBytes = 1u << 30;

// A decoded sound: samples in the device's format, as every voice plays them.
struct TChunk {
    TChunk(Uint8* samples, Uint32 bytes) : Samples(samples), Bytes(bytes) {}
    ~TChunk() { SDL_free(Samples); }
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    Uint8* Samples; // SDL_malloc'd, owned
    Uint32 Bytes;
};
using ChunkPtr = std::unique_ptr<TChunk>;

// The device format, as opened.
struct DeviceSpec {
    int rate = kWaveRateHz;
    int channels = 2;
    Uint16 format = AUDIO_S16SYS;
};

// Decodes a RIFF WAVE image of at most `limit` bytes into the device format: plain PCM of 8 or 16
// bits at 44,100 or 22,050 Hz. Null for anything else, or when the image lies about its sizes.
ChunkPtr DecodeWave(const void* data, std::size_t limit, const DeviceSpec& device);

// The bytes of the layer's default sound: a soft two-tone chime of 180 ms, mono 16-bit.
std::vector<unsigned char> MakeDefaultWave();

} // namespace vcl
