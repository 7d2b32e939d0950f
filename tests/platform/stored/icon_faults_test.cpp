// The icon reader given bytes that lie: entries whose sizes and offsets point outside the file or
// overflow. Each gives no picture, never a read out of bounds; the sanitizer builds run these too.
#include "Icon.h"
#include "lying_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vcl;
using namespace lying;

// An icon file of one 16 x 16 32-bit picture, every pixel 0xAARRGGBB = 0xFF102030.
Bytes GoodIcon()
{
    constexpr std::uint32_t kSide = 16, kDib = 40 + 4 * kSide * kSide;
    Bytes b(6 + 16 + kDib, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    b[6] = kSide, b[7] = kSide;
    Put32(b, 6 + 8, kDib);
    Put32(b, 6 + 12, 22);
    Put32(b, 22, 40);
    Put32(b, 22 + 4, kSide);
    Put32(b, 22 + 8, 2 * kSide);
    Put16(b, 22 + 12, 1);
    Put16(b, 22 + 14, 32);
    for (std::size_t i = 0; i < kSide * kSide; ++i)
        Put32(b, 22 + 40 + 4 * i, 0xFF102030);
    return b;
}

struct IconCase {
    const char* fault;
    std::size_t at;
    std::uint32_t value;
    bool narrow;
    std::size_t cut; // bytes taken off the end
};

void PrintTo(const IconCase& c, std::ostream* out)
{
    *out << c.fault;
}

class LyingIcon : public testing::TestWithParam<IconCase> {};

TEST_P(LyingIcon, GivesNoPicture)
{
    const IconCase& c = GetParam();
    Bytes b = GoodIcon();
    Patch(b, c.at, c.value, c.narrow);
    EXPECT_TRUE(ReadIconPictures(b.data(), b.size() - c.cut).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LyingIcon,
    testing::Values(IconCase{"entry offset near 4 GiB", 6 + 12, 0xFFFFFFF0, false, 0},
                    IconCase{"entry offset past the end", 6 + 12, 100000, false, 0},
                    IconCase{"entry longer than the file", 6 + 8, 0xFFFFFFFF, false, 0},
                    IconCase{"more entries than bytes", 4, 0xFFFF, true, 40 + 4 * 256},
                    IconCase{"picture cut short", 4, 1, true, 4},
                    IconCase{"not an icon", 2, 2, true, 0}),
    CaseName<IconCase>);

TEST(Icon, TheGoodOneGivesItsPicture)
{
    const Bytes b = GoodIcon();
    const std::vector<SurfacePtr> pictures = ReadIconPictures(b.data(), b.size());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->w, 16);
    EXPECT_EQ(static_cast<const std::uint32_t*>(pictures[0]->pixels)[0], 0xFF102030u);
}

} // namespace
