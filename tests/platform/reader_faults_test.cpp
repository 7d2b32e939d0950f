// The readers of the embedded files given bytes that lie: bitmaps, icons and sounds whose sizes and
// offsets point outside their data or overflow. Each is refused (a clear error, or nothing read),
// never read out of bounds; the sanitizer builds run these too.
#include "Exception.h"
#include "Graphics.h"
#include "Icon.h"
#include "Wave.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vcl;
using Bytes = std::vector<unsigned char>;

// Builds a well-formed BMP, icon and WAVE in memory, changes one number in a copy or shortens it,
// and hands the bytes to the reader under test. Refusal looks different for each: LoadFromMemory
// throws an Exception, ReadIconPictures returns an empty list and DecodeWave returns null. A plain
// test per format reads the unchanged bytes, so a refusal can be laid to the altered field and not
// to a bad base. Numbers go in low byte first, through at(), which throws if a case names an
// offset outside the buffer.
void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b.at(at) = static_cast<unsigned char>(v);
    b.at(at + 1) = static_cast<unsigned char>(v >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A case's fault as a test name.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& p)
{
    std::string name = p.param.fault;
    // GoogleTest takes only letters, digits and underscores in these names, and they must differ
    // within a suite, so two faults may not differ in punctuation alone.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// ---- Bitmaps

// A 2 x 2 uncompressed 24-bit BMP: bottom row blue, red; top row green, white.
Bytes GoodBmp()
{
    // The headers take 54 bytes. A row is 2 * 3 = 6 bytes padded to a multiple of four, 8, which
    // gives 70 in all.
    Bytes b(54 + 2 * 8, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    // Pixels are stored blue, green, red, so 255, 0, 0 is blue; the two zeros ending each row are
    // padding.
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

// GoogleTest finds this overload by the argument's namespace and prints the fault in place of the
// struct's raw bytes.
void PrintTo(const BmpCase& c, std::ostream* out)
{
    *out << c.fault;
}

class LyingBitmap : public testing::TestWithParam<BmpCase> {};

TEST_P(LyingBitmap, IsRefusedWithTheReason)
{
    const BmpCase& c = GetParam();
    Bytes b = GoodBmp();
    // Offset 0 without `narrow` means no change, for the case that only cuts the size. The
    // signature, also at 0, is therefore altered as a 16-bit number.
    if (c.narrow)
        Put16(b, c.at, c.value);
    else if (c.at != 0)
        Put32(b, c.at, c.value);
    const std::size_t size = c.size != 0 ? c.size : b.size();
    TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(b.data(), size, "TEST");
        ADD_FAILURE() << "read as " << bitmap.Width() << " x " << bitmap.Height();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("couldn't read the bitmap TEST: ") + c.reason);
    }
    // A refused load must leave nothing half read behind.
    EXPECT_TRUE(bitmap.Empty());
}

// Worked numbers: 0x4D42 ^ 0x2020 is 0x6D62, "bm" in small letters. Pixels at 60 would end at 60 +
// 16 = 76, past 70. Offset 0xFFFFFFF0 plus 16 wraps to 0 in 32 bits, so a reader that adds in that
// width would find it in range.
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

// ---- Icons

// An icon file of one 16 x 16 32-bit picture, every pixel 0xAARRGGBB = 0xFF102030.
Bytes GoodIcon()
{
    // 40 + 4 * 256 = 1064 bytes of header and pixels, placed at 22, right after the 6-byte header
    // and the one 16-byte entry.
    constexpr std::uint32_t kSide = 16, kDib = 40 + 4 * kSide * kSide;
    Bytes b(6 + 16 + kDib, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    b[6] = kSide, b[7] = kSide;
    Put32(b, 6 + 8, kDib);
    Put32(b, 6 + 12, 22);
    Put32(b, 22, 40);
    Put32(b, 22 + 4, kSide);
    // An icon's bitmap header counts the mask's rows as well, hence 32 for a picture 16 high; no
    // mask bytes follow here.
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
    if (c.narrow)
        Put16(b, c.at, c.value);
    else
        Put32(b, c.at, c.value);
    EXPECT_TRUE(ReadIconPictures(b.data(), b.size() - c.cut).empty());
}

// Every case writes a number, so "picture cut short" rewrites the count of 1 that is already there
// and only loses 4 bytes. Cutting 40 + 4 * 256 leaves 22 bytes, room for a single entry against a
// count of 65535.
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

// ---- Sounds

// A RIFF WAVE image of 100 frames, stereo 16-bit at 44,100 Hz.
Bytes GoodWave()
{
    // 100 frames of 2 channels at 2 bytes each: 400 bytes after a 44-byte header. The RIFF size is
    // then 444 - 8 = 436.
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

// The mixer is not open here, so nothing but our own decoder reads the bytes.
TEST_P(LyingWave, IsNotPlayed)
{
    const WaveCase& c = GetParam();
    Bytes b = GoodWave();
    if (c.narrow)
        Put16(b, c.at, c.value);
    else
        Put32(b, c.at, c.value);
    EXPECT_EQ(DecodeWave(b.data(), b.size(), DeviceSpec{}), nullptr);
}

// Doubled, 0x7FFFFFFF is 0xFFFFFFFE, which is -2 as a signed 32-bit number. Data starting at 44
// with length 0xFFFFFFF0 would end at 28 in 32-bit sums, seemingly inside the 444 bytes.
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
    // 100 frames at 4 bytes: the default DeviceSpec leaves the length as it was.
    EXPECT_EQ(chunk->alen, 400u);
}

} // namespace
