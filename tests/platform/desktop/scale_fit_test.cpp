// The scale a desktop asks for, lowered until the window fits its room.
#include "Scale.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Passes a wanted scale, a window of fixed design size, its frame and the room to FittingScale and
// compares the scale that comes back. The cases sit on both sides of the limits, and the result is
// neither above the wanted scale nor below 1.
struct Fit {
    const char* name;
    int wanted;
    SDL_Point room;
    SDL_Point frame;
    int scale;
};

void PrintTo(const Fit& c, std::ostream* out)
{
    *out << c.name;
}

class FittingScale : public testing::TestWithParam<Fit> {};

TEST_P(FittingScale, IsTheLargestAtWhichTheWindowFits)
{
    constexpr SDL_Point kDesigned{940, 465};
    EXPECT_EQ(vcl::FittingScale(GetParam().wanted, kDesigned, GetParam().frame, GetParam().room), GetParam().scale);
}

// At scale 2 the window is 1880 x 930, so a room 1879 wide gives 1. The frame is added once,
// unscaled: 1880 + 2 by 930 + 21 just fits 1882 x 951.
INSTANTIATE_TEST_SUITE_P(
    Rooms, FittingScale,
    testing::Values(Fit{"OneStaysOne", 1, {800, 600}, {0, 0}, 1}, Fit{"TwoFitsFullHd", 2, {1920, 1080}, {0, 0}, 2},
                    Fit{"TwoTooWideFor1280", 2, {1280, 1024}, {0, 0}, 1},
                    Fit{"ThreeLoweredToTwoOnFullHd", 3, {1920, 1080}, {0, 0}, 2},
                    Fit{"ThreeFits4k", 3, {3840, 2160}, {0, 0}, 3},
                    Fit{"ThreeTooWideForQhd", 3, {2560, 1440}, {0, 0}, 2},
                    Fit{"TwoExactly", 2, {1880, 930}, {0, 0}, 2}, Fit{"TwoOnePixelShort", 2, {1879, 930}, {0, 0}, 1},
                    Fit{"TheFrameCounts", 2, {1880, 950}, {2, 21}, 1},
                    Fit{"TheFrameFits", 2, {1882, 951}, {2, 21}, 2},
                    Fit{"TooTallWorkArea", 2, {2560, 900}, {0, 0}, 1},
                    Fit{"NothingFitsStillOne", 3, {100, 100}, {0, 0}, 1}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
