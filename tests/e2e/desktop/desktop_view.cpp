// Reading the game's client area and frame off the screen.
#include "desktop_view.h"

#include "board_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace desktop_e2e {
namespace {

// Read from disk on the first call and kept for the rest of the run, so the many probes of a
// search share one copy.
const game_e2e::Picture& Landscape() {
    static const game_e2e::Picture p = game_e2e::ReadBmp(VUSK_PICTURES "/landscape.bmp");
    return p;
}

bool ShowsClientAt(const e2e::Image& shot, int x, int y, int scale) {
    // The strip is exactly as wide as drawn: a compositor's opening animation blends the window's
    // outer pixels, which would put a corner one pixel in.
    for (int i = 0; i < scale * kInsetPx; ++i) {
        // The bounds are tested before the pixel is read, so a corner too near the right or bottom
        // edge is a plain mismatch.
        if (x + i >= shot.width || y + i >= shot.height || shot.At(x + i, y + i) != kWindowGreen) {
            return false;
        }
    }
    // Spots of the landscape spread over the board, checked through the two-pixel strip.
    constexpr std::array<e2e::Point, 5> kSpots{{{0, 0}, {50, 50}, {200, 20}, {400, 100}, {700, 300}}};
    // Each spot is compared at the first device pixel of its enlarged square: at scale 2, spot
    // (50, 50) is read at x + 2 * (2 + 50) = x + 104. The furthest spot, 702 designed pixels in,
    // still lies inside the narrow client of 764, so both widths are found.
    for (const e2e::Point spot : kSpots) {
        const int sx = x + scale * (kInsetPx + spot.x), sy = y + scale * (kInsetPx + spot.y);
        if (sx >= shot.width || sy >= shot.height || shot.At(sx, sy) != Landscape().At(spot.x, spot.y)) {
            return false;
        }
    }
    return true;
}

}  // namespace

e2e::Image Crop(const e2e::Image& shot, e2e::Point origin, e2e::Size size) {
    e2e::Image part;
    // Clipping is on the right and bottom: 940 wanted from x 100 of a shot 1024 wide gives 924,
    // and an origin past the edge gives 0 instead of a negative size.
    part.width = std::clamp(std::min(size.width, shot.width - origin.x), 0, size.width);
    part.height = std::clamp(std::min(size.height, shot.height - origin.y), 0, size.height);
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            part.pixels.push_back(shot.At(origin.x + x, origin.y + y));
        }
    }
    return part;
}

std::string Board(const e2e::Image& client) {
    return game_e2e::ShownBoard(client);
}

char FirstCell(const e2e::Image& client) {
    return game_e2e::ShownAt(client, 0, 150);
}

// Needs a picture at least two pixels each way, since the last two rows and columns are counted
// back from its size.
bool StripIsGreen(const e2e::Image& client) {
    for (int x = 0; x < client.width; ++x) {
        for (const int y : {0, 1, client.height - 2, client.height - 1}) {
            if (client.At(x, y) != kWindowGreen) {
                return false;
            }
        }
    }
    for (int y = 0; y < client.height; ++y) {
        for (const int x : {0, 1, client.width - 2, client.width - 1}) {
            if (client.At(x, y) != kWindowGreen) {
                return false;
            }
        }
    }
    return true;
}

std::optional<e2e::Point> FindClientArea(const e2e::Image& shot, int scale) {
    for (int y = 0; y + kInsetPx < shot.height; ++y) {
        for (int x = 0; x + kInsetPx < shot.width; ++x) {
            // Only an outer corner passes: with the client at (10, 20), the pixel (11, 20) is
            // refused because its left neighbour is green too. These cheap tests come first and
            // spare most positions the landscape comparison.
            if (shot.At(x, y) == kWindowGreen && shot.At(x + 1, y + 1) == kWindowGreen &&
                (x == 0 || shot.At(x - 1, y) != kWindowGreen) && (y == 0 || shot.At(x, y - 1) != kWindowGreen) &&
                ShowsClientAt(shot, x, y, scale)) {
                return e2e::Point{x, y};
            }
        }
    }
    return std::nullopt;
}

// Counts device pixels along the top strip, so the wide client drawn at scale 2 gives 1880; 0 when
// the origin itself is not green.
int ClientWidthAt(const e2e::Image& shot, e2e::Point origin) {
    int width = 0;
    while (origin.x + width < shot.width && shot.At(origin.x + width, origin.y) == kWindowGreen) {
        ++width;
    }
    return width;
}

int ClientHeightAt(const e2e::Image& shot, e2e::Point origin) {
    int height = 0;
    while (origin.y + height < shot.height && shot.At(origin.x, origin.y + height) == kWindowGreen) {
        ++height;
    }
    return height;
}

e2e::Rect FrameOf(e2e::XClient& x, e2e::WindowId window, const e2e::FrameExtents& frame) {
    const e2e::Point client = x.RootPosition(window);
    const e2e::Size size = x.ClientSize(window);
    return {client.x - frame.left, client.y - frame.top, size.width + frame.left + frame.right,
            size.height + frame.top + frame.bottom};
}

// Only the frame's size counts, not its position: 766 x 490 in an area of 1024 x 768 at (0, 0)
// goes to (129, 139).
e2e::Point CentreIn(const e2e::Rect& area, const e2e::Rect& frame) {
    return {area.x + (area.width - frame.width) / 2, area.y + (area.height - frame.height) / 2};
}

bool Drag(e2e::XClient& x, e2e::WindowId in, e2e::Point grip, e2e::Point by,
          const std::function<std::optional<e2e::Point>()>& where) {
    // The resting place is taken before the press, as the later comparisons need it; without one,
    // no button is pressed.
    const std::optional<e2e::Point> start = where();
    if (!start) {
        return false;
    }
    x.Press(in, grip.x, grip.y);
    // The window follows only once its mover has taken the press (a window manager past its drag
    // threshold, or a compositor after the game's move request): the pointer waits at each step.
    const int steps = std::max(std::abs(by.x), std::abs(by.y)) / kDragStepsPx;
    bool following = false;
    // A drag by (-100, 100) makes 100 / 8 = 12 steps, the last exactly at the end point. Each step
    // waits up to half a second until the window has moved once; the rest then run without
    // waiting. A drag shorter than 8 pixels both ways makes no step and returns false.
    for (int i = 1; i <= steps; ++i) {
        x.Move(in, grip.x + by.x * i / steps, grip.y + by.y * i / steps);
        if (!following) {
            following = e2e::WaitUntil(
                [&] {
                    const std::optional<e2e::Point> now = where();
                    return now && *now != *start;
                },
                std::chrono::milliseconds(500));
        }
    }
    // Let go even when nothing followed, so that the button does not stay down for later input.
    x.Release(in, grip.x + by.x, grip.y + by.y);
    return following;
}

std::string SavedFor(const e2e::Image& shot, const std::string& name) {
    const std::string path = testing::TempDir() + "desktop_e2e_" + name + ".ppm";
    shot.SavePpm(path);
    return path;
}

}  // namespace desktop_e2e
