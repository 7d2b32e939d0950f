// Checks the embedded pictures, sounds and icon, read as the game reads them: through the resource calls.
#include "Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

// Returns a view of the resource's memory, not a copy. A name that is not found gives an empty
// span, so callers test the size before they read a byte.
Bytes Resource(const char* name, const char* type)
{
    vcl::HMODULE module = vcl::GetModuleHandleA(nullptr);
    vcl::HRSRC found = vcl::FindResourceA(module, name, type);
    if (found == nullptr)
        return {};
    const void* data = vcl::LockResource(vcl::LoadResource(module, found));
    return {static_cast<const std::uint8_t*>(data), vcl::SizeofResource(module, found)};
}

// Assembles little-endian values byte by byte, so neither alignment nor host byte order matters:
// bytes D2 01 give 210 + 256 = 466. None of these four readers checks bounds, so the length has to
// be known beforehand.
std::uint32_t U16(Bytes b, std::size_t at) { return b[at] | (std::uint32_t{b[at + 1]} << 8); }
std::uint32_t U32(Bytes b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
std::int32_t I32(Bytes b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }
// The explicit length of 4 keeps zero bytes and needs no terminator.
std::string Tag(Bytes b, std::size_t at) { return {reinterpret_cast<const char*>(&b[at]), 4}; }

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Green keys the sheep cells, white the shepherd and olive the button glyphs.
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kOlive{128, 128, 0};

// The game skips exactly the key colour; anything else, however close, is drawn.
bool IsKey(Rgb pixel, Rgb key) { return pixel == key; }

// A 24-bit bottom-up BMP as stored; pixels addressed top-down, as they appear on screen.
struct Bitmap {
    Bytes file;
    int width = 0;
    int height = 0;

    Rgb At(int x, int y) const
    {
        // BMP rows are padded to a multiple of 4 bytes. At width 145, 435 colour bytes become (435
        // + 3) & ~3 = 436.
        const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        // Pixel data starts after 54 header bytes with the bottom row first, so y = height - 1
        // maps to stored row 0 and y = 0 to the last. Coordinates are not checked here.
        const std::size_t at = 54 + row * static_cast<std::size_t>(height - 1 - y) + static_cast<std::size_t>(x) * 3;
        // BMP stores each pixel as blue, green, red, hence the reversed offsets.
        return {file[at + 2], file[at + 1], file[at]};
    }
};

Bitmap LoadBitmap(const char* name)
{
    Bytes file = Resource(name, "BITMAP");
    // A missing or truncated picture becomes a 0 by 0 Bitmap. The tests assert dimensions before
    // calling At, so this shows up as a size failure rather than a read past the end.
    if (file.size() < 54)
        return {};
    return {file, I32(file, 18), I32(file, 22)};
}

// ---- Picture headers -------------------------------------------------------------------------

struct PictureCase {
    const char* name;
    int width;
    int height;
};

class PictureHeader : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureHeader, IsAnUncompressedBottomUp24BitBmpOfItsSize)
{
    const PictureCase& c = GetParam();
    Bytes f = Resource(c.name, "BITMAP");
    // This must be an ASSERT, because the header fields below are read up to byte 53 without
    // further checks.
    ASSERT_GE(f.size(), 54u) << c.name << " is missing or truncated";
    // The expected sizes come from the test case, not from the file's own header. LANDSCAPE has
    // 765 * 3 = 2295 colour bytes per row, padded to 2296, and 2296 * 466 = 1069936 pixel bytes.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(c.width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(c.height);

    // Tag takes four bytes, but the signature is two; the other two already belong to the file
    // size field.
    EXPECT_EQ(Tag(f, 0).substr(0, 2), "BM");
    EXPECT_EQ(U32(f, 2), f.size()) << "file size field";
    EXPECT_EQ(U32(f, 6), 0u) << "reserved";
    EXPECT_EQ(U32(f, 10), 54u) << "pixel offset";
    EXPECT_EQ(U32(f, 14), 40u) << "information header size";
    EXPECT_EQ(I32(f, 18), c.width);
    EXPECT_EQ(I32(f, 22), c.height) << "positive: bottom row first";
    EXPECT_EQ(U16(f, 26), 1u) << "planes";
    EXPECT_EQ(U16(f, 28), 24u) << "bits per pixel";
    EXPECT_EQ(U32(f, 30), 0u) << "BI_RGB";
    EXPECT_EQ(U32(f, 34), pixelBytes) << "image size";
    EXPECT_EQ(I32(f, 38), 0) << "horizontal resolution";
    EXPECT_EQ(I32(f, 42), 0) << "vertical resolution";
    EXPECT_EQ(U32(f, 46), 0u) << "colours used";
    EXPECT_EQ(U32(f, 50), 0u) << "important colours";
    EXPECT_EQ(f.size(), 54u + pixelBytes);

    bool padZero = true;
    // The size test in the loop condition keeps a file of the wrong length from being read out of
    // bounds. That file has already failed the check above, so skipping the padding hides nothing.
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(c.height) && f.size() == 54u + pixelBytes; ++row)
        for (std::uint32_t i = static_cast<std::uint32_t>(c.width) * 3; i < rowBytes; ++i)
            padZero = padZero && f[54 + row * rowBytes + i] == 0;
    EXPECT_TRUE(padZero) << "row padding bytes";
}

// The generator turns the resource name into the test's suffix, so names must be unique and hold
// only characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureHeader,
                         testing::Values(PictureCase{"LANDSCAPE", 765, 466}, PictureCase{"PANEL", 176, 466},
                                         PictureCase{"SHEPHERD", 145, 201}, PictureCase{"CELLS", 318, 120},
                                         PictureCase{"BBIGNORE", 36, 18}, PictureCase{"BBRETRY", 36, 18}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Key colours -----------------------------------------------------------------------------

TEST(KeyColour, OnlyTheExactColourIsKey)
{
    struct Case {
        Rgb pixel;
        Rgb key;
        bool key_expected;
    };
    // Green is tried one step off in each channel in turn. The (250, 250, 245) row stands for
    // near-white picture content that a match with a tolerance would wrongly drop.
    const Case cases[] = {
        {{0, 255, 0}, kGreen, true},     {{1, 255, 0}, kGreen, false},     {{0, 254, 0}, kGreen, false},
        {{0, 255, 1}, kGreen, false},    {{255, 255, 255}, kWhite, true},  {{254, 255, 255}, kWhite, false},
        {{250, 250, 245}, kWhite, false}, {{128, 128, 0}, kOlive, true},   {{128, 128, 1}, kOlive, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsKey(c.pixel, c.key), c.key_expected) << c.pixel.r << "," << c.pixel.g << "," << c.pixel.b;
}

// Close enough to a key colour to pass for it on screen, though not equal: a fringe if drawn.
bool NearKey(Rgb p, Rgb key, int tolerance)
{
    // The tolerance applies to each channel separately and includes its limit. Against green with
    // 60, (60, 195, 60) is near and (61, 195, 60) is not. The exact key is excluded, since it is
    // not drawn.
    return !IsKey(p, key) && std::abs(p.r - key.r) <= tolerance && std::abs(p.g - key.g) <= tolerance &&
           std::abs(p.b - key.b) <= tolerance;
}

// Width of one slot in CELLS, whose 318 columns hold three: the black sheep, the white sheep and
// the free cell.
constexpr int kSlot = 106;

struct Extent {
    // The edges start inverted, so the first sheep pixel replaces all four. A slot without a sheep
    // keeps right and bottom at -1.
    int left = kSlot, right = -1, top = 1000, bottom = -1;
};

Extent SheepExtent(const Bitmap& cells, int slot)
{
    Extent e;
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < kSlot; ++x)
            if (!IsKey(cells.At(kSlot * slot + x, y), kGreen)) {
                // Coordinates are relative to the slot, so the two sheep can be compared with the
                // same kind of numbers.
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Pixels of one slot reachable from the first sheep pixel through sheep pixels (8-neighbourhood).
int ConnectedSheepPixels(const Bitmap& cells, int slot)
{
    // One mark per pixel of the slot, indexed y * kSlot + x. The fill uses an explicit stack, so
    // its depth does not depend on the size of the figure.
    std::vector<char> seen(static_cast<std::size_t>(kSlot * cells.height), 0);
    std::vector<std::pair<int, int>> stack;
    auto sheep = [&](int x, int y) {
        // The bounds are tested before At is called. Limiting x to the slot also stops the fill
        // from leaking into the neighbouring sheep.
        return x >= 0 && x < kSlot && y >= 0 && y < cells.height && !IsKey(cells.At(kSlot * slot + x, y), kGreen);
    };
    // Both loops end as soon as the stack holds a seed. If the slot is all green the stack stays
    // empty and the result is 0.
    for (int y = 0; y < cells.height && stack.empty(); ++y)
        for (int x = 0; x < kSlot && stack.empty(); ++x)
            if (sheep(x, y))
                stack.emplace_back(x, y);
    int count = 0;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        char& mark = seen[static_cast<std::size_t>(y * kSlot + x)];
        // A pixel can be pushed by several neighbours before it is first popped, so it is counted
        // on the pop that marks it and later copies are skipped.
        if (mark)
            continue;
        mark = 1;
        ++count;
        // The offset (0, 0) needs no special case, because the pixel itself is marked by now.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (sheep(x + dx, y + dy) && !seen[static_cast<std::size_t>((y + dy) * kSlot + x + dx)])
                    stack.emplace_back(x + dx, y + dy);
    }
    return count;
}

TEST(CellPictures, GreenKeyFillsEverythingButTheSheep)
{
    const Bitmap cells = LoadBitmap("CELLS");
    // Every At call below relies on these dimensions; an empty Bitmap has to stop the test here.
    ASSERT_EQ(cells.width, 3 * kSlot);
    ASSERT_EQ(cells.height, 120);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(cells.At(kSlot * slot, cells.height - 1), kGreen) << "bottom-left pixel of slot " << slot;

    int nearGreen = 0;
    int emptyDrawn = 0;
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < cells.width; ++x) {
            const Rgb p = cells.At(x, y);
            // The bool adds 0 or 1. Pixels within 60 of the key in every channel, yet not equal to
            // it, would be drawn as a green fringe.
            nearGreen += NearKey(p, kGreen, 60);
            // Columns from 212 onwards form the third slot, where any colour but the key would be
            // painted over a free cell.
            emptyDrawn += x >= 2 * kSlot && !IsKey(p, kGreen);
        }
    EXPECT_EQ(nearGreen, 0) << "sheep pixels blended towards the green key";
    EXPECT_EQ(emptyDrawn, 0) << "the free cell must draw nothing";
}

TEST(CellPictures, EachSheepIsOneSolidFigure)
{
    const Bitmap cells = LoadBitmap("CELLS");
    ASSERT_EQ(cells.width, 3 * kSlot);
    // Slot 2 is left out, as it holds no figure to measure.
    for (int slot = 0; slot < 2; ++slot) {
        int drawn = 0;
        for (int y = 0; y < cells.height; ++y)
            for (int x = 0; x < kSlot; ++x)
                drawn += !IsKey(cells.At(kSlot * slot + x, y), kGreen);
        EXPECT_GT(drawn, 3000) << "slot " << slot;
        // The fill starts from a single pixel, so it reaches the full count only if all drawn
        // pixels are joined. If a stray speck is met first, the fill covers just the speck and the
        // counts differ as well.
        EXPECT_EQ(ConnectedSheepPixels(cells, slot), drawn) << "stray pixels apart from the sheep in slot " << slot;
    }
}

TEST(CellPictures, WhiteSheepOutlineMirrorsTheBlackOne)
{
    const Bitmap cells = LoadBitmap("CELLS");
    ASSERT_EQ(cells.width, 3 * kSlot);
    int mismatches = 0;
    // Column x of slot 0 is paired with the column equally far from the right end of slot 1: 0
    // with 211, 105 with 106. Only drawn against key is compared, so the sheep may differ in
    // colour.
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < kSlot; ++x)
            mismatches += IsKey(cells.At(x, y), kGreen) != IsKey(cells.At(kSlot + kSlot - 1 - x, y), kGreen);
    EXPECT_EQ(mismatches, 0);
}

TEST(CellPictures, SheepStandOnRow104WithinTheirPlaces)
{
    const Bitmap cells = LoadBitmap("CELLS");
    ASSERT_EQ(cells.width, 3 * kSlot);
    struct Case {
        int slot, left, right;
    };
    // The two places mirror each other in a slot of columns 0 to 105: 105 - 87 = 18 and 105 - 7 =
    // 98.
    for (const Case c : {Case{0, 7, 87}, Case{1, 18, 98}}) {
        const Extent e = SheepExtent(cells, c.slot);
        // The feet must match exactly so that both sheep stand on the same line, while the other
        // edges may move by 3 pixels.
        EXPECT_EQ(e.bottom, 104) << "feet row of slot " << c.slot;
        EXPECT_NEAR(e.left, c.left, 3) << "slot " << c.slot;
        EXPECT_NEAR(e.right, c.right, 3) << "slot " << c.slot;
        EXPECT_NEAR(e.top, 11, 3) << "slot " << c.slot;
    }
}

double MeanLuminance(const Bitmap& cells, int slot)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < kSlot; ++x) {
            const Rgb p = cells.At(kSlot * slot + x, y);
            if (!IsKey(p, kGreen)) {
                // The usual luma weights add up to 1, so the result stays within 0 to 255. Key
                // pixels are left out, since the green around the sheep would shift the mean.
                sum += 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
                ++n;
            }
        }
    // A slot with nothing drawn gives -1, which no real mean can be, and avoids dividing by zero.
    return n ? sum / n : -1;
}

TEST(CellPictures, BlackSheepIsDarkAndWhiteSheepIsLight)
{
    const Bitmap cells = LoadBitmap("CELLS");
    ASSERT_EQ(cells.width, 3 * kSlot);
    EXPECT_LT(MeanLuminance(cells, 0), 100.0);
    EXPECT_GT(MeanLuminance(cells, 1), 170.0);
}

TEST(Shepherd, StandsOnAWhiteGroundWithoutALightFringe)
{
    const Bitmap s = LoadBitmap("SHEPHERD");
    ASSERT_EQ(s.width, 145);
    ASSERT_EQ(s.height, 201);
    EXPECT_EQ(s.At(0, s.height - 1), kWhite);

    // With top and bottom started at the opposite ends, a blank picture gives a height of -1 - 201
    // = -202 and fails the height check.
    int figure = 0, fringe = 0, top = s.height, bottom = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const Rgb p = s.At(x, y);
            if (IsKey(p, kWhite))
                continue;
            ++figure;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            bool edge = false;
            // A pixel is on the edge if one of its four direct neighbours is white or lies outside
            // the picture. The bounds are tested before At, so border pixels cause no outside
            // read.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                edge = edge || nx < 0 || ny < 0 || nx >= s.width || ny >= s.height || IsKey(s.At(nx, ny), kWhite);
            }
            // The smallest channel is compared, so all three must exceed 225: (230, 228, 226)
            // counts as fringe, while the yellow (255, 255, 200) does not.
            fringe += edge && std::min({p.r, p.g, p.b}) > 225;
        }
    // A quarter of 145 * 201 is 7286 pixels, by integer division.
    EXPECT_GT(figure, s.width * s.height / 4) << "the figure is substantial";
    EXPECT_GT(bottom - top, 170) << "the figure fills the picture's height";
    EXPECT_EQ(fringe, 0) << "near-white edge pixels would show as a light halo over the landscape";
}

class ButtonGlyph : public testing::TestWithParam<const char*> {};

// Each picture holds two 18 by 18 glyphs side by side, the normal one in columns 0 to 17 and the
// greyed one in columns 18 to 35.
TEST_P(ButtonGlyph, NormalAndGreyedGlyphOnOlive)
{
    const Bitmap g = LoadBitmap(GetParam());
    ASSERT_EQ(g.width, 36);
    ASSERT_EQ(g.height, 18);
    EXPECT_EQ(g.At(0, 17), kOlive) << "bottom-left pixel is the key";
    int normal = 0, greyed = 0, nearOlive = 0, colouredGrey = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 36; ++x) {
            const Rgb p = g.At(x, y);
            nearOlive += NearKey(p, kOlive, 40);
            // Key pixels must be skipped before the counts below: they draw nothing, and olive
            // itself would fail the test for equal channels.
            if (IsKey(p, kOlive))
                continue;
            (x < 18 ? normal : greyed) += 1;
            colouredGrey += x >= 18 && !(p.r == p.g && p.g == p.b);
        }
    EXPECT_GT(normal, 40) << "the glyph draws something";
    EXPECT_GT(greyed, 40) << "the greyed twin draws something";
    EXPECT_EQ(nearOlive, 0) << "edges blended into the key";
    EXPECT_EQ(colouredGrey, 0) << "the disabled twin is in greys only";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ButtonGlyph, testing::Values("BBIGNORE", "BBRETRY"),
                         [](const auto& p) { return std::string(p.param); });

TEST(Panel, ContinuesTheLandscapeAcrossTheSeam)
{
    const Bitmap land = LoadBitmap("LANDSCAPE");
    const Bitmap panel = LoadBitmap("PANEL");
    ASSERT_EQ(land.height, 466);
    ASSERT_EQ(panel.height, 466);
    long difference = 0;
    for (int y = 0; y < 466; ++y) {
        // The landscape's last column is compared with the panel's first, row by row, because
        // these two columns touch on screen.
        const Rgb a = land.At(land.width - 1, y), b = panel.At(0, y);
        difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // The figure adds up the differences of all three channels, so a step of 4 in each channel
    // already makes 12 and fails. Integer division lets the total reach 5591.
    EXPECT_LT(difference / 466, 12) << "mean colour step per row where the two pictures meet";
}

// ---- Sounds ----------------------------------------------------------------------------------

struct Wave {
    // These fields hold what the file declares, unchecked. They stay 0 when no format chunk was
    // read, which the helpers below partly rely on.
    std::uint32_t channels = 0, rate = 0, bits = 0, blockAlign = 0, byteRate = 0, formatTag = 0, fmtSize = 0;
    // A view into the resource, so copying a Wave does not copy the samples.
    Bytes data;
    std::map<std::string, std::string> info;
    std::vector<std::string> chunks;
    // Set only when the parser gets to the end with no bytes missing or left over; each early
    // return leaves it false.
    bool tiled = false;

    // A frame is one sample for every channel. With 16-bit stereo, blockAlign is 4, so 176400
    // bytes at 44100 Hz last one second.
    double Seconds() const { return blockAlign ? double(data.size()) / blockAlign / rate : 0; }
    std::size_t Frames() const { return blockAlign ? data.size() / blockAlign : 0; }
    // First channel, as -1..1.
    double Sample(std::size_t frame) const
    {
        const std::size_t at = frame * blockAlign;
        // Eight-bit PCM is unsigned with silence at 128, so 0 maps to -1 and 255 to about 0.992.
        // Sixteen-bit PCM is signed and needs the cast to regain its sign.
        if (bits == 8)
            return (data[at] - 128) / 128.0;
        return static_cast<std::int16_t>(U16(data, at)) / 32768.0;
    }
    double Peak() const
    {
        double peak = 0;
        // Steps by sample rather than by frame, so the peak covers every channel, whereas Sample
        // and Rms look at the first one only.
        for (std::size_t i = 0; i + bits / 8 <= data.size(); i += bits / 8)
            peak = std::max(peak, bits == 8 ? std::abs((data[i] - 128) / 128.0)
                                            : std::abs(static_cast<std::int16_t>(U16(data, i)) / 32768.0));
        return peak;
    }
    // Takes the half-open frame range [from, to), which must lie within the data. An empty range
    // gives 0.
    double Rms(std::size_t from, std::size_t to) const
    {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += Sample(i) * Sample(i);
        return to > from ? std::sqrt(sum / double(to - from)) : 0;
    }
};

Wave ParseWave(Bytes f)
{
    Wave w;
    // Anything that is not a RIFF WAVE file returns a default Wave with no frames.
    if (f.size() < 12 || Tag(f, 0) != "RIFF" || Tag(f, 8) != "WAVE")
        return w;
    std::size_t at = 12;
    while (at + 8 <= f.size()) {
        const std::string id = Tag(f, at);
        const std::size_t size = U32(f, at + 4);
        // A chunk that claims more bytes than remain ends the parse before its body is viewed.
        // Chunks read so far are kept.
        if (at + 8 + size > f.size())
            return w;
        Bytes body = f.subspan(at + 8, size);
        w.chunks.push_back(id);
        if (id == "fmt ") {
            w.fmtSize = static_cast<std::uint32_t>(size);
            w.formatTag = U16(body, 0);
            w.channels = U16(body, 2);
            w.rate = U32(body, 4);
            w.byteRate = U32(body, 8);
            w.blockAlign = U16(body, 12);
            w.bits = U16(body, 14);
        } else if (id == "data") {
            w.data = body;
        } else if (id == "LIST" && size >= 4 && Tag(body, 0) == "INFO") {
            // The entries start after the four bytes of the INFO tag. Each has its own tag, length
            // and text, laid out like an outer chunk.
            std::size_t in = 4;
            while (in + 8 <= body.size()) {
                const std::size_t len = U32(body, in + 4);
                if (in + 8 + len > body.size())
                    return w;
                std::string text(reinterpret_cast<const char*>(&body[in + 8]), len);
                // Text ends at its first zero byte. If there is none, find returns npos and substr
                // keeps the whole text.
                w.info[Tag(body, in)] = text.substr(0, text.find('\0'));
                in += 8 + len + (len & 1);
            }
            if (in != body.size())
                return w;
        }
        // Chunks start at even offsets and the size field omits the pad byte, so a chunk of size 5
        // takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // A missing final pad byte leaves the position past the end, and trailing bytes leave it
    // short; both fail this equality.
    w.tiled = at == f.size();
    return w;
}

struct SoundCase {
    const char* name;
    std::uint32_t channels, rate, bits;
    double minSeconds, maxSeconds;
    // True if the file must end with a LIST chunk naming artist and title.
    bool credits;
};

class SoundFormat : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundFormat, IsACompletePcmRiffFile)
{
    const SoundCase& c = GetParam();
    Bytes f = Resource(c.name, "WAVE");
    // The smallest plain PCM file has 12 bytes of RIFF header, 24 of format chunk and 8 of data
    // chunk header.
    ASSERT_GE(f.size(), 44u) << c.name << " is missing or truncated";
    EXPECT_EQ(Tag(f, 0), "RIFF");
    // The RIFF size does not count its own tag and size field, which are 8 bytes.
    EXPECT_EQ(U32(f, 4), f.size() - 8) << "RIFF size";
    EXPECT_EQ(Tag(f, 8), "WAVE");
    EXPECT_EQ(Tag(f, 12), "fmt ") << "the format chunk comes first";

    Wave w = ParseWave(f);
    EXPECT_TRUE(w.tiled) << "chunks must exactly fill the file";
    EXPECT_EQ(w.fmtSize, 16u);
    EXPECT_EQ(w.formatTag, 1u) << "PCM";
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.bits, c.bits);
    // For 16-bit stereo at 44100 Hz this is 4 bytes a frame, and the byte rate below is 176400.
    EXPECT_EQ(w.blockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(w.byteRate, c.rate * c.channels * c.bits / 8);
    // Guards the remainder below against division by zero.
    ASSERT_GT(w.blockAlign, 0u);
    EXPECT_EQ(w.data.size() % w.blockAlign, 0u) << "whole frames";
    EXPECT_GE(w.Seconds(), c.minSeconds);
    EXPECT_LE(w.Seconds(), c.maxSeconds);

    // The whole chunk list is compared, so an additional chunk or a different order fails too.
    const std::vector<std::string> order = c.credits ? std::vector<std::string>{"fmt ", "data", "LIST"}
                                                     : std::vector<std::string>{"fmt ", "data"};
    EXPECT_EQ(w.chunks, order);
    if (c.credits) {
        // Indexing the map inserts an empty string for an absent key, so a missing entry and a
        // blank one fail alike.
        EXPECT_FALSE(w.info["IART"].empty()) << "artist entry";
        EXPECT_FALSE(w.info["INAM"].empty()) << "title entry";
    }
    EXPECT_LT(w.Peak(), 0.99) << "clipped";
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundFormat,
                         testing::Values(SoundCase{"RIVER", 1, 22050, 8, 5.0, 6.5, false},
                                         SoundCase{"MEE", 2, 44100, 16, 0.6, 0.75, true},
                                         SoundCase{"BEE", 2, 44100, 16, 0.6, 0.75, true},
                                         SoundCase{"STADO", 2, 44100, 16, 2.0, 2.6, false}),
                         [](const auto& p) { return std::string(p.param.name); });

Wave LoadWave(const char* name) { return ParseWave(Resource(name, "WAVE")); }

// The floor turns silence into -180 dB instead of minus infinity, which keeps later differences
// finite.
double Db(double rms) { return 20.0 * std::log10(std::max(rms, 1e-9)); }

TEST(River, LoopsWithoutAClick)
{
    const Wave river = LoadWave("RIVER");
    ASSERT_GT(river.Frames(), 22050u);
    const std::size_t n = river.Frames();
    // Allows a step of six 8-bit levels between the last sample and the first, which follow each
    // other when the sound repeats.
    EXPECT_LE(std::abs(river.Sample(n - 1) - river.Sample(0)), 6 / 128.0) << "last and first samples";
    // No jump in loudness across the seam: the last and first 50 ms sound alike.
    const std::size_t span = river.rate / 20;
    EXPECT_NEAR(Db(river.Rms(n - span, n)), Db(river.Rms(0, span)), 3.0);
}

TEST(River, MurmursWellUnderTheBleats)
{
    const Wave river = LoadWave("RIVER");
    ASSERT_GT(river.Frames(), 0u);
    const double riverDb = Db(river.Rms(0, river.Frames()));
    EXPECT_GT(riverDb, -40.0) << "audible";
    for (const char* name : {"MEE", "BEE"}) {
        const Wave bleat = LoadWave(name);
        ASSERT_GT(bleat.Frames(), 0u) << name;
        // A lead of 6 dB is about twice the amplitude: a river at -30 dB needs bleats of at least
        // -24 dB.
        EXPECT_GE(Db(bleat.Rms(0, bleat.Frames())), riverDb + 6.0) << name;
    }
}

// The voice's fundamental in the middle of a bleat, by autocorrelation over 100..500 Hz.
double Pitch(const Wave& w)
{
    // Compares 4096 frames around the middle with a copy shifted by the lag. The sound must be
    // long enough for mid - half not to wrap below zero and for i + lag to stay inside; the
    // caller's minimum of 8192 frames covers both.
    const std::size_t mid = w.Frames() / 2, half = 2048;
    double best = -1, bestLag = 0;
    // A lag is a candidate period in frames. At 44100 Hz, 500 Hz gives lag 88 and 100 Hz gives lag
    // 441.
    for (std::size_t lag = w.rate / 500; lag <= w.rate / 100; ++lag) {
        double num = 0, a = 0, b = 0;
        for (std::size_t i = mid - half; i < mid + half; ++i) {
            num += w.Sample(i) * w.Sample(i + lag);
            a += w.Sample(i) * w.Sample(i);
            b += w.Sample(i + lag) * w.Sample(i + lag);
        }
        // Dividing by the energy of both stretches makes the score independent of loudness, so
        // lags are judged by shape alone. The tiny constant prevents 0 / 0 on silence.
        const double c = num / std::sqrt(a * b + 1e-12);
        if (c > best) {
            best = c;
            bestLag = double(lag);
        }
    }
    // A period of 147 frames at 44100 Hz is a pitch of 300 Hz.
    return bestLag > 0 ? w.rate / bestLag : 0;
}

// The rate of the fast quaver that makes a bleat: the strongest 15..40 Hz periodicity of the loudness.
double QuaverHz(const Wave& w, double* strength)
{
    // About one millisecond of frames, so each envelope value stands for 1 ms and the lags below
    // can be read as milliseconds.
    const std::size_t window = w.rate / 1000;
    std::vector<double> env;
    // Covers 0.15 s to 0.5 s, which needs at least half a second of sound. At 44100 Hz this yields
    // 350 windows of 44 frames.
    for (std::size_t at = w.rate * 15 / 100; at + window < w.rate / 2; at += window)
        env.push_back(w.Rms(at, at + window));
    double mean = 0;
    for (double v : env)
        mean += v / double(env.size());
    double energy = 0;
    for (double& v : env) {
        // Without removing the mean, a steady loudness would correlate strongly at every lag and
        // hide the pulsing.
        v -= mean;
        energy += v * v;
    }
    double best = -1, bestLag = 0;
    // Integer division gives lags of 25 to 66 ms.
    for (std::size_t lag = 1000 / 40; lag <= 1000 / 15; ++lag) {
        double c = 0;
        for (std::size_t i = 0; i + lag < env.size(); ++i)
            c += env[i] * env[i + lag];
        // Energy is the envelope's correlation at lag 0, so the score is a share of a perfect
        // repeat. For a perfectly flat envelope this is 0 / 0, the comparison is false, and the
        // function ends with strength -1 and rate 0.
        if (c / energy > best) {
            best = c / energy;
            bestLag = double(lag);
        }
    }
    *strength = best;
    // A lag of 40 ms is a quaver of 25 Hz.
    return bestLag > 0 ? 1000.0 / bestLag : 0;
}

TEST(Bleats, QuaverLikeASheep)
{
    for (const char* name : {"MEE", "BEE"}) {
        const Wave w = LoadWave(name);
        ASSERT_GT(w.Frames(), w.rate / 2) << name;
        double strength = 0;
        const double hz = QuaverHz(w, &strength);
        // The accepted band is narrower than the 15 to 40 Hz searched, so a best lag at either end
        // of the search does not pass.
        EXPECT_GE(hz, 18.0) << name;
        EXPECT_LE(hz, 34.0) << name;
        EXPECT_GT(strength, 0.25) << name << ": the loudness pulses";
    }
}

TEST(Bleats, BlackSheepSoundsLowerThanWhite)
{
    const Wave mee = LoadWave("MEE"), bee = LoadWave("BEE");
    ASSERT_GT(mee.Frames(), 8192u);
    ASSERT_GT(bee.Frames(), 8192u);
    const double low = Pitch(mee), high = Pitch(bee);
    EXPECT_GT(low, 120.0);
    EXPECT_LT(high, 450.0);
    // The difference is a ratio because pitch is heard that way: with the lower bleat at 200 Hz,
    // the higher must exceed 260 Hz.
    EXPECT_GT(high, low * 1.3) << "the two bleats must be told apart by ear";
}

// ---- Icon ------------------------------------------------------------------------------------

// Every size the desktop icons come in, so that the window's icon is sharp in a task switcher too.
TEST(Icon, HoldsSixUncompressedDibImages)
{
    constexpr std::size_t kEntries = 6;
    Bytes f = Resource("MAINICON", "ICON");
    // The directory is a 6-byte header and six entries of 16 bytes, 102 bytes in all, which must
    // exist before any entry is read.
    ASSERT_GE(f.size(), 6u + kEntries * 16);
    EXPECT_EQ(U16(f, 0), 0u);
    EXPECT_EQ(U16(f, 2), 1u) << "icon, not cursor";
    ASSERT_EQ(U16(f, 4), kEntries);

    std::vector<std::uint32_t> sizes;
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::size_t e = 6 + 16 * i;
        const std::uint32_t size = f[e] == 0 ? 256 : f[e]; // the entry's byte says 0 for 256
        sizes.push_back(size);
        EXPECT_EQ(f[e + 1], f[e]) << "square";
        EXPECT_EQ(U16(f, e + 4), 1u) << "planes";
        EXPECT_EQ(U16(f, e + 6), 32u) << "bits";
        const std::uint32_t bytes = U32(f, e + 8), offset = U32(f, e + 12);
        // The mask has one bit per pixel, with rows padded to 4 bytes: size 48 needs (48 + 31) /
        // 32 * 4 = 8 bytes.
        const std::uint32_t maskRow = (size + 31) / 32 * 4;
        // For size 16 that is 40 header bytes, 1024 of colour and 64 of mask, 1128 in total.
        EXPECT_EQ(bytes, 40 + size * size * 4 + maskRow * size);
        // The sum is widened so that a huge offset cannot wrap around in 32 bits, and the
        // assertion keeps subspan within the file.
        ASSERT_LE(std::size_t{offset} + bytes, f.size());
        Bytes dib = f.subspan(offset, bytes);
        EXPECT_EQ(U32(dib, 0), 40u) << "BITMAPINFOHEADER, not PNG";
        EXPECT_EQ(I32(dib, 4), static_cast<std::int32_t>(size));
        EXPECT_EQ(I32(dib, 8), static_cast<std::int32_t>(2 * size)) << "colour rows and mask rows";
        EXPECT_EQ(U16(dib, 14), 32u);
        EXPECT_EQ(U32(dib, 16), 0u) << "BI_RGB";

        // The corners are see-through (alpha 0, mask bit set); the sheep in the middle is solid.
        const std::size_t pixels = 40, mask = 40 + std::size_t{size} * size * 4;
        // Rows are stored bottom first and alpha is the fourth byte of a pixel, so this is the
        // first pixel's alpha.
        EXPECT_EQ(dib[pixels + 3], 0) << "bottom-left alpha";
        // The leftmost pixel of a mask row is the highest bit of its first byte.
        EXPECT_EQ(dib[mask] & 0x80, 0x80) << "bottom-left mask bit";
        // For size 16 the pixel index is 8 * 16 + 8 = 136, at byte 40 + 544 = 584.
        const std::size_t centre = pixels + ((size / 2) * size + size / 2) * 4;
        EXPECT_EQ(dib[centre + 3], 255) << "centre alpha";
    }
    // Sorting lets the entries stand in any order while still ruling out duplicates and missing
    // sizes.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 32, 48, 64, 128, 256}));
}

} // namespace
