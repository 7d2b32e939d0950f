// Reading the board from screenshots against the embedded picture files.
#include "board_pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace game_e2e {

namespace {

// Layout coordinates put cell i of the row at columns 106*i to 106*i+105, rows 150 to 269. Every
// comparison below works in layout points, and Inside and Screen alone add kInsetPx to reach a
// pixel of the shot.
constexpr int kCellWidthPx = 106;
constexpr int kCellHeightPx = 120;
constexpr int kRowTopPx = 150;
constexpr int kShepherdLeftPx = 280;
constexpr int kShepherdTopPx = 72;
// Below the headline's box; cell 3 is free and no scattering sheep enters columns 318 to 423.
constexpr int kBandTopPx = 76;
// Exactly the columns of cell 3: 3*106 = 318, and 318+106-1 = 423, so the right bound is
// inclusive.
constexpr int kBandLeftPx = 318;
constexpr int kBandRightPx = 423;

// Little-endian read. The top byte is widened to unsigned before its shift, so a set high bit
// never lands in a signed int's sign bit; at() throws when the four bytes run past the end.
std::uint32_t U32(const std::vector<unsigned char>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d.at(at) | d.at(at + 1) << 8 | d.at(at + 2) << 16) |
           static_cast<std::uint32_t>(d.at(at + 3)) << 24;
}

// The slots are loaded in the order of Kind's values, because kind itself is the index. The files
// are read on the first call, and the references stay valid from then on.
const Picture& Cell(Kind kind) {
    static const std::array<Picture, 3> cells{ReadBmp(VUSK_PICTURES "/cells.bmp", 0, kCellWidthPx),
                                              ReadBmp(VUSK_PICTURES "/cells.bmp", 1, kCellWidthPx),
                                              ReadBmp(VUSK_PICTURES "/cells.bmp", 2, kCellWidthPx)};
    return cells.at(kind);
}

const Picture& Landscape() {
    static const Picture p = ReadBmp(VUSK_PICTURES "/landscape.bmp");
    return p;
}

const Picture& Shepherd() {
    static const Picture p = ReadBmp(VUSK_PICTURES "/shepherd.bmp");
    return p;
}

bool Inside(const e2e::Image& shot, int layoutX, int layoutY) {
    const int x = layoutX + kInsetPx, y = layoutY + kInsetPx;
    return x >= 0 && y >= 0 && x < shot.width && y < shot.height;
}

e2e::RGB Screen(const e2e::Image& shot, int layoutX, int layoutY) {
    return shot.At(layoutX + kInsetPx, layoutY + kInsetPx);
}

}  // namespace

Picture ReadBmp(const std::string& path, int slot, int slotWidth) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d{std::istreambuf_iterator<char>(in), {}};
    // The size test comes first and guards the indexing after it. A file that could not be opened
    // leaves d empty and ends here too.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || d[28] != 24 || U32(d, 30) != 0) {
        throw std::runtime_error(path + " is not an uncompressed 24-bit BMP");
    }
    const std::size_t offset = U32(d, 10);
    const int width = static_cast<int>(U32(d, 18));
    const int rawHeight = static_cast<int>(U32(d, 22));
    const int height = std::abs(rawHeight);
    // BMP rows are padded to a multiple of four bytes: a width of 106 gives 318 bytes of colour
    // and a stride of 320.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    Picture p;
    p.width = slotWidth > 0 ? slotWidth : width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        // A positive height means the file stores its bottom row first. Turning the rows over puts
        // the top row first in pixels, which Picture::IsKey needs to find the bottom left corner.
        const std::size_t row = offset + stride * static_cast<std::size_t>(rawHeight > 0 ? height - 1 - y : y);
        for (int x = slot * p.width; x < (slot + 1) * p.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            // The file holds blue, green, red.
            p.pixels.push_back(e2e::RGB{d.at(at + 2), d.at(at + 1), d.at(at)});
        }
    }
    return p;
}

bool Placed::CoversAt(int x, int y) const {
    const Picture& p = Cell(kind);
    const int px = x - left, py = y - top;
    return px >= 0 && py >= 0 && px < p.width && py < p.height && !p.IsKey(px, py);
}

// Kinds are tried in turn and the first mismatching pixel rules one out. A box reaching outside
// the shot matches none and gives '?'.
char ShownAt(const e2e::Image& shot, int left, int top) {
    for (const auto& [kind, letter] : {std::pair{kWhite, 'W'}, {kBlack, 'B'}, {kFree, '.'}}) {
        const Picture& p = Cell(kind);
        bool all = true;
        for (int y = 0; y < p.height && all; ++y) {
            for (int x = 0; x < p.width && all; ++x) {
                // Key pixels must show the landscape at the same layout point, so a sprite drawn
                // with its ground fails.
                const e2e::RGB want = p.IsKey(x, y) ? Landscape().At(left + x, top + y) : p.At(x, y);
                all = Inside(shot, left + x, top + y) && Screen(shot, left + x, top + y) == want;
            }
        }
        if (all) {
            return letter;
        }
    }
    return '?';
}

std::string ShownBoard(const e2e::Image& shot) {
    std::string board;
    for (int i = 0; i < 7; ++i) {
        board += ShownAt(shot, kCellWidthPx * i, kRowTopPx);
    }
    return board;
}

// Key pixels, points outside the shot and points under a figure in `above` are skipped, not
// counted as misses, so a sprite wholly outside gives 0.
int FigureMisses(const e2e::Image& shot, const Placed& sprite, const std::vector<Placed>& above) {
    const Picture& p = Cell(sprite.kind);
    int misses = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int lx = sprite.left + x, ly = sprite.top + y;
            if (p.IsKey(x, y) || !Inside(shot, lx, ly) ||
                std::any_of(above.begin(), above.end(), [&](const Placed& a) { return a.CoversAt(lx, ly); })) {
                continue;
            }
            misses += !(Screen(shot, lx, ly) == p.At(x, y));
        }
    }
    return misses;
}

// Points outside the shot count as nothing, so a box may overhang: in a shot 764 wide, a box of
// columns 0 to 764 loses its last three.
int CountColour(const e2e::Image& shot, int left, int top, int width, int height, e2e::RGB colour) {
    int count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            count += Inside(shot, x, y) && Screen(shot, x, y) == colour;
        }
    }
    return count;
}

int ShepherdMisses(const e2e::Image& shot, bool shown) {
    const Picture& s = Shepherd();
    int misses = 0;
    for (int y = kBandTopPx; y < kShepherdTopPx + s.height; ++y) {
        for (int x = kBandLeftPx; x <= kBandRightPx; ++x) {
            // The band starts four rows below the shepherd's top and 38 columns right of his left
            // edge, so px starts at 38 and py at 4.
            const int px = x - kShepherdLeftPx, py = y - kShepherdTopPx;
            const e2e::RGB want = shown && !s.IsKey(px, py) ? s.At(px, py) : Landscape().At(x, y);
            misses += !(Screen(shot, x, y) == want);
        }
    }
    return misses;
}

int ScatterMisses(const e2e::Image& shot) {
    static const std::vector<Placed> last{{kBlack, 36, 100}, {kBlack, 58, 225}, {kBlack, 67, 0}, {kFree, 318, 150},
                                          {kWhite, 460, 0},  {kWhite, 578, 300}, {kWhite, 588, 100}};
    int total = 0;
    for (std::size_t i = 0; i < last.size(); ++i) {
        // Only later entries can hide this one. The sheep at (67, 0) overlaps the one at (36, 100)
        // in rows 100 to 119, so its figure pixels there excuse the first entry's.
        total += FigureMisses(shot, last[i], {last.begin() + static_cast<std::ptrdiff_t>(i) + 1, last.end()});
    }
    return total;
}

}  // namespace game_e2e
