// Reading a scaled screenshot of the game: the designed picture, its text boxes, the text's ink.
#include "scaled_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scaled_e2e {
namespace {

constexpr e2e::RGB kButtonFace{212, 208, 200};

// Designed client rectangles where text is drawn: the three labels of the rules panel and the
// captions of the two buttons (right of their glyphs, inside their focus rings).
struct Box {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
constexpr Box kExitCaption{186 + 33, 410 + 5, 37, 15};
constexpr Box kTextBoxes[] = {{772, 34, 131, 19}, {765, 91, 146, 273}, {774, 426, 153, 33}, kExitCaption,
                              {530 + 33, 410 + 5, 37, 15}};

bool InText(int x, int y) {
    for (const Box& b : kTextBoxes) {
        if (b.Contains(x, y)) {
            return true;
        }
    }
    return false;
}

// How dark text is drawn on a plain ground: its height in rows, and how many of its pixels are ink
// (at least half covered) and how many lie on its anti-aliased edge (less than half).
struct Ink {
    int rows = 0;
    int full = 0;
    int edge = 0;
};

Ink InkOf(const e2e::Image& shot, const Box& box, int scale, e2e::RGB ground) {
    const double groundLight = ground.r + ground.g + ground.b;
    Ink result;
    int top = -1, bottom = -1;
    for (int y = scale * box.y; y < scale * (box.y + box.h); ++y) {
        for (int x = scale * box.x; x < scale * (box.x + box.w); ++x) {
            const e2e::RGB c = shot.At(x, y);
            const double cover = 1 - (c.r + c.g + c.b) / groundLight;
            if (cover < 0.05) {
                continue;
            }
            (cover >= 0.5 ? result.full : result.edge)++;
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    result.rows = top < 0 ? 0 : bottom - top + 1;
    return result;
}

}  // namespace

e2e::Image Designed(const e2e::Image& shot, int scale) {
    e2e::Image small;
    small.width = shot.width / scale;
    small.height = shot.height / scale;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            small.pixels.push_back(shot.At(scale * x, scale * y));
        }
    }
    return small;
}

int Differing(const e2e::Image& a, const e2e::Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::max(a.width * a.height, b.width * b.height);
    }
    int differ = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            differ += a.At(x, y) != b.At(x, y);
        }
    }
    return differ;
}

void ExpectEnlargedWithSharperText(const e2e::Image& big, const e2e::Image& small, int scale) {
    ASSERT_EQ(big.width, scale * small.width);
    ASSERT_EQ(big.height, scale * small.height);
    int differ = 0, textDiffer = 0;
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            const bool same = big.At(x, y) == small.At(x / scale, y / scale);
            if (InText(x / scale, y / scale)) {
                textDiffer += !same;
            } else if (!same && ++differ <= 5) {
                ADD_FAILURE() << "device pixel " << x << ", " << y << ": " << big.At(x, y) << " against "
                              << small.At(x / scale, y / scale);
            }
        }
    }
    EXPECT_EQ(differ, 0) << "pixels outside the text that are not the designed ones enlarged";
    EXPECT_GT(textDiffer, 0) << "the text is the designed text enlarged";

    const Ink one = InkOf(small, kExitCaption, 1, kButtonFace);
    const Ink many = InkOf(big, kExitCaption, scale, kButtonFace);
    ASSERT_GT(one.full, 0);
    ASSERT_GT(many.full, 0);
    EXPECT_GE(many.rows, scale * one.rows - scale);
    EXPECT_LE(many.rows, scale * one.rows + scale);
    const double edgeOne = static_cast<double>(one.edge) / one.full;
    const double edgeMany = static_cast<double>(many.edge) / many.full;
    EXPECT_LT(edgeMany, 0.75 * edgeOne) << "edge pixels per ink pixel: " << edgeOne << " at scale 1, " << edgeMany
                                        << " at scale " << scale;
}

}  // namespace scaled_e2e
