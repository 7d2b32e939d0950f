// Decoding RIFF WAVE images into chunks in the device's format, and the layer's default sound.
#include "Wave.h"
#include "Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>

namespace vcl {
namespace {

constexpr Uint32 kFrameBytes = 2 * sizeof(Sint16);

// A chunk that owns `frames` (SDL_malloc'd); they are freed when it cannot be made.
ChunkPtr OwningChunk(void* frames, Uint32 count, bool halved)
{
    try {
        return std::make_unique<TChunk>(static_cast<Uint8*>(frames), count, halved);
    } catch (const std::bad_alloc&) {
        SDL_free(frames);
        return nullptr;
    }
}

// Plain PCM of 8 or 16 bits, mono or stereo, at the device's rate or exactly half of it: what the
// game's sounds are, converted here for every voice alike. SDL's general resampler would spend tens
// of milliseconds, and a buffer four times the sound, on a few seconds of river, and the river is
// wanted before the window shows. Null when the image is of any other kind.
ChunkPtr DecodePcm(const unsigned char* bytes, std::size_t size, const DeviceSpec& device)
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
    // The stored rate is any 32-bit number: compared in 64 bits, so that doubling it cannot overflow.
    const std::int64_t rate = ReadLe32(fmt + 4);
    const int factor = rate == device.rate ? 1 : rate * 2 == device.rate ? 2 : 0;
    if (tag != 1 || factor == 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return nullptr;
    const std::size_t frames = dataBytes / static_cast<std::size_t>(channels * bits / 8);
    if (frames == 0)
        return nullptr;
    // A chunk counts its bytes, as played, in 32 bits.
    if (frames * static_cast<std::size_t>(factor) * kFrameBytes > UINT32_MAX)
        return nullptr;
    auto* out = static_cast<Sint16*>(SDL_malloc(frames * kFrameBytes));
    if (out == nullptr)
        return nullptr;
    // The source as stereo 16-bit; at half the rate the frames between are read out later.
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t i = f * static_cast<std::size_t>(channels) + std::min<std::size_t>(c, channels - 1);
            out[f * 2 + c] = static_cast<Sint16>(
                bits == 8 ? (data[i] - 128) * 256 : static_cast<Sint16>(data[2 * i] | data[2 * i + 1] << 8));
        }
    }
    return OwningChunk(out, static_cast<Uint32>(frames), factor == 2);
}

} // namespace

TChunk::TChunk(Uint8* frames, Uint32 count, bool halved)
    : Bytes(count * kFrameBytes * (halved ? 2 : 1)), FFrames(frames), FCount(count), FHalved(halved)
{
}

void TChunk::CopyOut(Uint32 at, Uint8* out, Uint32 bytes) const
{
    if (!FHalved) {
        std::memcpy(out, FFrames + at, bytes);
        return;
    }
    const auto* in = reinterpret_cast<const Sint16*>(FFrames);
    auto* to = reinterpret_cast<Sint16*>(out);
    const Uint32 first = at / kFrameBytes, end = first + bytes / kFrameBytes;
    for (Uint32 g = first; g < end; ++g, to += 2) {
        const Uint32 f = g / 2;
        if (g % 2 == 0) {
            to[0] = in[f * 2];
            to[1] = in[f * 2 + 1];
            continue;
        }
        // The cubic midpoint of its neighbours; at the edges the sound is read as a loop, so that a
        // loop's seam stays smooth.
        const Uint32 before = (f + FCount - 1) % FCount, next = (f + 1) % FCount, after = (f + 2) % FCount;
        for (Uint32 c = 0; c < 2; ++c) {
            const int mid = (-in[before * 2 + c] + 9 * in[f * 2 + c] + 9 * in[next * 2 + c] - in[after * 2 + c]) / 16;
            to[c] = static_cast<Sint16>(std::clamp(mid, -32768, 32767));
        }
    }
}

ChunkPtr DecodeWave(const void* data, std::size_t limit, const DeviceSpec& device)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (data == nullptr || limit < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return nullptr;
    const Uint32 riffBytes = ReadLe32(bytes + 4);
    if (riffBytes >= kMaxRiffBytes)
        return nullptr;
    const std::size_t size = std::min<std::size_t>(limit, riffBytes + std::size_t{8});
    return DecodePcm(bytes, size, device);
}

std::vector<unsigned char> MakeDefaultWave()
{
    constexpr int kFrames = kWaveRateHz * 18 / 100;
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
    tag("fmt "), put32(16), put16(1), put16(1), put32(kWaveRateHz), put32(kWaveRateHz * 2), put16(2), put16(16);
    tag("data"), put32(kFrames * 2);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kWaveRateHz;
        const double v = 0.3 * std::exp(-t * 18.0) *
                         (std::sin(2 * std::numbers::pi * 880 * t) + 0.4 * std::sin(2 * std::numbers::pi * 1320 * t));
        put16(static_cast<Uint16>(static_cast<Sint16>(v * 32767)));
    }
    return w;
}

} // namespace vcl
