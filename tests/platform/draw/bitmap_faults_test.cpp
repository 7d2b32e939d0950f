// The bitmap reader given bytes that lie: sizes and offsets that point outside the data or overflow.
// Each is refused with a clear error, never read out of bounds; the sanitizer builds run these too.
#include "Exception.h"
#include "Graphics.h"
#include "lying_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vcl;
using namespace lying;

// A 2 x 2 uncompressed 24-bit BMP: bottom row blue, red; top row green, white.
Bytes GoodBmp()
{
    Bytes b(54 + 2 * 8, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    const unsigned char rows[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    std::copy(std::begin(rows), std::end(rows), b.begin() + 54);
    return b;
}

struct BmpCase {
    const char* fault;
    std::size_t at; // where a 32-bit (or 16-bit, with `narrow`) number is changed
    std::uint32_t value;
    bool narrow;
    std::size_t size; // 0: the whole file
    const char* reason;
};

void PrintTo(const BmpCase& c, std::ostream* out)
{
    *out << c.fault;
}

class LyingBitmap : public testing::TestWithParam<BmpCase> {};

TEST_P(LyingBitmap, IsRefusedWithTheReason)
{
    const BmpCase& c = GetParam();
    Bytes b = GoodBmp();
    if (c.narrow || c.at != 0)
        Patch(b, c.at, c.value, c.narrow);
    const std::size_t size = c.size != 0 ? c.size : b.size();
    TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(b.data(), size, "TEST");
        ADD_FAILURE() << "read as " << bitmap.Width() << " x " << bitmap.Height();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("couldn't read the bitmap TEST: ") + c.reason);
    }
    EXPECT_TRUE(bitmap.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LyingBitmap,
    testing::Values(
        BmpCase{"shorter than its headers", 0, 0, false, 53, "not a BMP file"},
        BmpCase{"no signature", 0, 0x4D42 ^ 0x2020, true, 0, "not a BMP file"},
        BmpCase{"palette of 8 bits", 28, 8, true, 0, "not an uncompressed 24-bit BMP"},
        BmpCase{"32 bits", 28, 32, true, 0, "not an uncompressed 24-bit BMP"},
        BmpCase{"run-length encoded", 30, 1, false, 0, "not an uncompressed 24-bit BMP"},
        // A 66-byte file that claims a picture of a billion pixels.
        BmpCase{"header claims a huge picture", 18, 30000, false, 66,
                "its pixels lie beyond its 66 bytes"},
        BmpCase{"wider than any picture", 18, 0x7FFFFFFF, false, 0, "its size of 2147483647 x 2 pixels is out of range"},
        BmpCase{"stored top row first", 22, static_cast<std::uint32_t>(-2), false, 0,
                "its size of 2 x -2 pixels is out of range"},
        BmpCase{"no width", 18, 0, false, 0, "its size of 0 x 2 pixels is out of range"},
        BmpCase{"pixels beyond the end", 10, 60, false, 0, "its pixels lie beyond its 70 bytes"},
        BmpCase{"pixel offset near 4 GiB", 10, 0xFFFFFFF0, false, 0, "its pixels lie beyond its 70 bytes"}),
    CaseName<BmpCase>);

TEST(Bitmap, TheGoodOneReadsBottomRowLast)
{
    const Bytes b = GoodBmp();
    TBitmap bitmap;
    bitmap.LoadFromMemory(b.data(), b.size(), "TEST");
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Pixel(0, 1), 0xFF0000u); // blue, as TColor 0x00BBGGRR
    EXPECT_EQ(bitmap.Pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(bitmap.Pixel(1, 0), 0xFFFFFFu);
}

} // namespace
