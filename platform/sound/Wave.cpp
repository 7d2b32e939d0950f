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

// A chunk that owns `samples` (SDL_malloc'd); they are freed when it cannot be made.
ChunkPtr OwningChunk(void* samples, Uint32 bytes)
{
    try {
        return std::make_unique<TChunk>(static_cast<Uint8*>(samples), bytes);
    } catch (const std::bad_alloc&) {
        SDL_free(samples);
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
    const std::size_t outFrames = frames * static_cast<std::size_t>(factor);
    // A chunk counts its bytes in 32 bits.
    if (outFrames * 2 * sizeof(Sint16) > UINT32_MAX)
        return nullptr;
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

} // namespace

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
