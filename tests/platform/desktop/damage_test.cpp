// The damage a Wayland window sends: the rectangles in which a picture differs from the one shown.
#include "ShmBuffers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace {

using vcl::SurfacePtr;
using vcl::TShmBuffers;

// Gives TShmBuffers::Changed two pictures that start out equal, the second then painted over, and
// checks the rectangles that come back. The table of cases demands exact rectangles in a set
// order, while the scattered test compares both pictures pixel by pixel and checks rules that hold
// for any painting. Both need painted colours that differ from the background, or a painted pixel
// would count as unchanged.
constexpr int kWidthPx = 64;
constexpr int kHeightPx = 40;

SurfacePtr Picture()
{
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, kWidthPx, kHeightPx, 32, vcl::kPixelFormat));
    SDL_FillRect(picture.get(), nullptr, 0x008000);
    return picture;
}

// SDL clips the fill to the surface, so a rectangle may run past the right or bottom edge.
void Paint(SDL_Surface* picture, SDL_Rect rect, Uint32 colour = 0xFF0000)
{
    SDL_FillRect(picture, &rect, colour);
}

// The pitch counts bytes, so the row is found on a byte pointer and only then read as 32-bit
// pixels. x and y are not checked.
Uint32 At(const SDL_Surface* picture, int x, int y)
{
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch)[x];
}

} // namespace

// Must stand in the global namespace, where SDL_Rect lives: the comparison inside std::vector
// finds it through the namespace of its arguments.
bool operator==(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

void PrintTo(const SDL_Rect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

// The damage is compared as a whole vector, so its order counts: the upper band comes first.
struct Change {
    const char* name;
    std::vector<SDL_Rect> painted;
    std::vector<SDL_Rect> damage;
};

void PrintTo(const Change& c, std::ostream* out)
{
    *out << c.name;
}

class Damage : public testing::TestWithParam<Change> {};

TEST_P(Damage, IsTheBandsOfRowsThatChangedEachAsNarrowAsItsChanges)
{
    const SurfacePtr before = Picture(), after = Picture();
    for (const SDL_Rect& rect : GetParam().painted)
        Paint(after.get(), rect);
    EXPECT_EQ(TShmBuffers::Changed(*before, *after), GetParam().damage);
}

// In AStaircase the paint covers rows 5-6, 7-8 and 9-10, which touch and so make one band of 6
// rows; its columns run from 2 to 15, hence {2, 5, 14, 6}. TwoBandsApart keeps two rectangles
// because rows 5 to 29 between them are unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Damage,
    testing::Values(Change{"Nothing", {}, {}}, Change{"OnePixel", {{5, 7, 1, 1}}, {{5, 7, 1, 1}}},
                    Change{"Corners", {{0, 0, 1, 1}, {kWidthPx - 1, kHeightPx - 1, 1, 1}},
                           {{0, 0, 1, 1}, {kWidthPx - 1, kHeightPx - 1, 1, 1}}},
                    Change{"TwoSpritesSideBySide", {{4, 10, 6, 5}, {40, 12, 8, 6}}, {{4, 10, 44, 8}}},
                    Change{"TwoBandsApart", {{4, 2, 6, 3}, {20, 30, 8, 4}}, {{4, 2, 6, 3}, {20, 30, 8, 4}}},
                    Change{"AStaircase", {{10, 5, 2, 2}, {14, 7, 2, 2}, {2, 9, 2, 2}}, {{2, 5, 14, 6}}},
                    Change{"Everything", {{0, 0, kWidthPx, kHeightPx}}, {{0, 0, kWidthPx, kHeightPx}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Scattered changes, as the victory's scatter makes them: every pixel that differs lies in a
// rectangle, and every rectangle's rows and outer columns hold a difference.
TEST(DamageOfScatteredChanges, CoversEveryChangedPixelAndNothingOutsideItsRows)
{
    std::mt19937 random(20);
    for (int round = 0; round < 200; ++round) {
        const SurfacePtr before = Picture(), after = Picture();
        const int count = static_cast<int>(random() % 6);
        // The colour's lowest bit is set, which the background 0x008000 lacks, so every painted
        // pixel differs even where paints overlap.
        for (int i = 0; i < count; ++i)
            Paint(after.get(), {static_cast<int>(random() % kWidthPx), static_cast<int>(random() % kHeightPx),
                                1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 12)},
                  static_cast<Uint32>(random() & 0xFFFFFF) | 1);
        const std::vector<SDL_Rect> damage = TShmBuffers::Changed(*before, *after);
        for (int y = 0; y < kHeightPx; ++y) {
            bool rowChanged = false;
            for (int x = 0; x < kWidthPx; ++x) {
                const bool changed = At(before.get(), x, y) != At(after.get(), x, y);
                rowChanged = rowChanged || changed;
                const SDL_Point p{x, y};
                bool covered = false;
                for (const SDL_Rect& rect : damage)
                    covered = covered || SDL_PointInRect(&p, &rect);
                // Only one direction is asked: a rectangle may also cover unchanged pixels, such
                // as the gap between two sprites.
                ASSERT_TRUE(!changed || covered) << "round " << round << ": pixel " << x << ", " << y;
            }
            for (const SDL_Rect& rect : damage) {
                if (y >= rect.y && y < rect.y + rect.h) {
                    ASSERT_TRUE(rowChanged) << "round " << round << ": row " << y << " damaged unchanged";
                }
            }
        }
        for (const SDL_Rect& rect : damage) {
            // One differing row is enough for each outer column, and the two rows need not be the
            // same.
            bool left = false, right = false;
            for (int y = rect.y; y < rect.y + rect.h; ++y) {
                left = left || At(before.get(), rect.x, y) != At(after.get(), rect.x, y);
                right = right || At(before.get(), rect.x + rect.w - 1, y) != At(after.get(), rect.x + rect.w - 1, y);
            }
            EXPECT_TRUE(left && right) << "round " << round << ": a rectangle wider than its changes";
        }
    }
}

} // namespace
