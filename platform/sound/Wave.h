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

// A decoded sound as every voice plays it, in the device's format. A sound at half the device's rate
// keeps only its own frames: the frames between them are worked out as they are read, so that the
// river costs a quarter of its played size.
class TChunk {
public:
    // `frames` device frames (SDL_malloc'd, owned): played as they are, or, when `halved`, each
    // followed by the cubic midpoint between it and the next, the sound read as a loop.
    TChunk(Uint8* frames, Uint32 count, bool halved);
    ~TChunk() { SDL_free(FFrames); }
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    // Copies `bytes` of the played sound from byte `at` on into `out`; both whole frames, within
    // Bytes.
    void CopyOut(Uint32 at, Uint8* out, Uint32 bytes) const;

    const Uint32 Bytes; // of the sound as played

private:
    Uint8* FFrames;
    Uint32 FCount;
    bool FHalved;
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
