// The WAVE decoder given bytes that lie: sizes and rates that point outside the data or overflow.
// Each is not played, never read out of bounds; the sanitizer builds run these too.
#include "Wave.h"
#include "lying_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vcl;
using namespace lying;

// A RIFF WAVE image of 100 frames, stereo 16-bit at 44,100 Hz.
Bytes GoodWave()
{
    constexpr std::uint32_t kData = 100 * 4;
    Bytes b(44 + kData, 0);
    std::copy_n("RIFF", 4, b.begin());
    Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    Put32(b, 16, 16);
    Put16(b, 20, 1);
    Put16(b, 22, 2);
    Put32(b, 24, 44100);
    Put32(b, 28, 44100 * 4);
    Put16(b, 32, 4);
    Put16(b, 34, 16);
    std::copy_n("data", 4, b.begin() + 36);
    Put32(b, 40, kData);
    return b;
}

struct WaveCase {
    const char* fault;
    std::size_t at;
    std::uint32_t value;
    bool narrow;
};

void PrintTo(const WaveCase& c, std::ostream* out)
{
    *out << c.fault;
}

class LyingWave : public testing::TestWithParam<WaveCase> {};

// Only our own decoder reads the bytes: no library parses a WAVE for us.
TEST_P(LyingWave, IsNotPlayed)
{
    const WaveCase& c = GetParam();
    Bytes b = GoodWave();
    Patch(b, c.at, c.value, c.narrow);
    EXPECT_EQ(DecodeWave(b.data(), b.size(), DeviceSpec{}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LyingWave,
    testing::Values(WaveCase{"rate whose double overflows", 24, 0x7FFFFFFF, false},
                    WaveCase{"rate of 4 GiB less one", 24, 0xFFFFFFFF, false},
                    WaveCase{"data longer than the file", 40, 0xFFFFFFF0, false},
                    WaveCase{"format chunk longer than the file", 16, 0xFFFFFFF0, false},
                    WaveCase{"RIFF size of 4 GiB", 4, 0xFFFFFFFF, false},
                    WaveCase{"no channels", 22, 0, true},
                    WaveCase{"zero bits", 34, 0, true},
                    WaveCase{"compressed", 20, 2, true}),
    CaseName<WaveCase>);

TEST(Wave, TheGoodOneDecodesEveryFrame)
{
    const Bytes b = GoodWave();
    ChunkPtr chunk = DecodeWave(b.data(), b.size(), DeviceSpec{});
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->Bytes, 400u);
}

} // namespace
