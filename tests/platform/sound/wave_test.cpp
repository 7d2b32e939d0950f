// The decoder's chunks read back as the voices read them: a sound at the device's rate as stored, a
// sound at half of it with the frames between worked out on reading, the same however it is cut into
// pieces, the loop's seam included.
#include "Wave.h"
#include "lying_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace vcl;
using namespace lying;

// Lays out a 44-byte header followed by the samples unchanged: RIFF at 0, WAVEfmt at 8, data at
// 36. Both tests pass the result to DecodeWave, so the rate, channels and bits given here decide
// what the decoder has to convert.
Bytes Riff(std::uint32_t rate, int channels, int bits, const Bytes& data)
{
    Bytes b(44, 0);
    std::copy_n("RIFF", 4, b.begin());
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    Put32(b, 16, 16);
    Put16(b, 20, 1);
    Put16(b, 22, static_cast<std::uint32_t>(channels));
    Put32(b, 24, rate);
    // Bytes a second and, below, bytes a frame come from one product: 2 channels of 16 bits give 4
    // bytes a frame, 1 channel of 8 bits gives 1.
    Put32(b, 28, rate * static_cast<std::uint32_t>(channels * bits / 8));
    Put16(b, 32, static_cast<std::uint32_t>(channels * bits / 8));
    Put16(b, 34, static_cast<std::uint32_t>(bits));
    std::copy_n("data", 4, b.begin() + 36);
    Put32(b, 40, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // Written after the samples are appended because it counts them, less the tag and this field:
    // 301 sample bytes give 44 + 301 - 8 = 337.
    Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

std::vector<std::int16_t> ReadWhole(const TChunk& chunk)
{
    std::vector<std::int16_t> out(chunk.Bytes / 2);
    chunk.CopyOut(0, reinterpret_cast<Uint8*>(out.data()), chunk.Bytes);
    return out;
}

// In pieces of these many frames in turn, as devices ask for them.
std::vector<std::int16_t> ReadInPieces(const TChunk& chunk)
{
    // The odd counts make some pieces start between two stored frames. The 602 frames of the
    // half-rate sound are read from frames 0, 1, 4, 260 and 267, the last piece trimmed from 1024
    // to 335.
    static const Uint32 kPieces[] = {1, 3, 256, 7, 1024, 2};
    std::vector<std::int16_t> out(chunk.Bytes / 2);
    Uint32 at = 0;
    for (std::size_t i = 0; at < chunk.Bytes; ++i) {
        const Uint32 n = std::min(kPieces[i % std::size(kPieces)] * 4, chunk.Bytes - at);
        chunk.CopyOut(at, reinterpret_cast<Uint8*>(out.data()) + at, n);
        at += n;
    }
    return out;
}

TEST(Wave, AHalfRateSoundHasItsOwnFramesAndCubicMidpointsBetweenTheLoopSeamIncluded)
{
    constexpr int kFrames = 301;
    Bytes samples(kFrames);
    for (int f = 0; f < kFrames; ++f)
        samples[static_cast<std::size_t>(f)] = static_cast<unsigned char>((f * 37 + (f % 5) * 61) % 256);
    const Bytes riff = Riff(kWaveRateHz / 2, 1, 8, samples);
    const ChunkPtr chunk = DecodeWave(riff.data(), riff.size(), DeviceSpec{});
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(chunk->Bytes, 2u * kFrames * 4);

    const std::vector<std::int16_t> whole = ReadWhole(*chunk);
    // Unsigned 8-bit samples rest at 128, so that is taken off before scaling to 16 bits. The
    // index wraps: frame -1 is 300 and frame 301 is 0, which brings the loop's seam into the
    // check.
    const auto source = [&](int f) { return (samples[static_cast<std::size_t>((f + kFrames) % kFrames)] - 128) * 256; };
    for (int f = 0; f < kFrames; ++f) {
        // The weights add up to 16, so a level signal keeps its level. Steep samples can
        // overshoot: -32768, 32512, 32512, -32768 give 40672, hence the clamp. The division
        // truncates towards zero, and the decoder has to agree to the last bit.
        const int mid = std::clamp((-source(f - 1) + 9 * source(f) + 9 * source(f + 1) - source(f + 2)) / 16, -32768, 32767);
        // The one source channel must appear alike on the left and the right.
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(whole[static_cast<std::size_t>(4 * f + c)], source(f)) << "frame " << 2 * f;
            ASSERT_EQ(whole[static_cast<std::size_t>(4 * f + 2 + c)], mid) << "frame " << 2 * f + 1;
        }
    }
    EXPECT_EQ(ReadInPieces(*chunk), whole);
}

TEST(Wave, ASoundAtTheDevicesRateReadsBackAsStored)
{
    Bytes data(4 * 500);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 3);
    const Bytes riff = Riff(kWaveRateHz, 2, 16, data);
    const ChunkPtr chunk = DecodeWave(riff.data(), riff.size(), DeviceSpec{});
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(chunk->Bytes, data.size());
    const std::vector<std::int16_t> whole = ReadWhole(*chunk);
    // Compared byte for byte, since at this rate and format nothing may be converted.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const unsigned char*>(whole.data())));
    EXPECT_EQ(ReadInPieces(*chunk), whole);
}

} // namespace
