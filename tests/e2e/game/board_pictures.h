// What the game's window shows, read from a screenshot: which cell picture stands where, the
// headline's colour, the shepherd; judged against the picture files the game embeds.
#pragma once

#include "harness/image.h"

#include <string>
#include <vector>

namespace game_e2e {

// Controls stand BorderWidth inside the client area.
inline constexpr int kInsetPx = 2;
inline constexpr e2e::RGB kRed{255, 0, 0};
inline constexpr e2e::RGB kYellow{255, 255, 0};

enum Kind { kBlack = 0, kWhite = 1, kFree = 2 };

// One move of the shortest solution: the two cells pressed and the board it leaves.
struct Move {
    int from;
    int to;
    const char* board;
};
inline constexpr Move kSolution[] = {
    {2, 3, "WW.WBBB"}, {4, 2, "WWBW.BB"}, {5, 4, "WWBWB.B"}, {3, 5, "WWB.BWB"}, {1, 3, "W.BWBWB"},
    {0, 1, ".WBWBWB"}, {2, 0, "BW.WBWB"}, {4, 2, "BWBW.WB"}, {6, 4, "BWBWBW."}, {5, 6, "BWBWB.W"},
    {3, 5, "BWB.BWW"}, {1, 3, "B.BWBWW"}, {2, 1, "BB.WBWW"}, {4, 2, "BBBW.WW"}, {3, 4, "BBB.WWW"},
};

// A picture file read into memory, with its key colour (bottom left).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<e2e::RGB> pixels;
    e2e::RGB At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool IsKey(int x, int y) const { return At(x, y) == At(0, height - 1); }
};

// An uncompressed 24-bit BMP file, or the `slotWidth` columns of it at `slot`; throws when unreadable.
Picture ReadBmp(const std::string& path, int slot = 0, int slotWidth = 0);

// A sprite showing `kind` with its top-left at layout (left, top).
struct Placed {
    Kind kind;
    int left;
    int top;
    bool CoversAt(int x, int y) const;  // draws a figure pixel at layout point (x, y)
};

// 'W', 'B' or '.' when the box at layout (left, top) shows exactly that cell picture over the
// landscape, '?' otherwise.
char ShownAt(const e2e::Image& shot, int left, int top);
// The seven home boxes, e.g. "WWW.BBB".
std::string ShownBoard(const e2e::Image& shot);
// Figure pixels of `sprite` the shot does not show, leaving out those hidden by `above`.
int FigureMisses(const e2e::Image& shot, const Placed& sprite, const std::vector<Placed>& above = {});
// Pixels of exactly `colour` in the layout box.
int CountColour(const e2e::Image& shot, int left, int top, int width, int height, e2e::RGB colour);
// Figure pixels missing where the scatter leaves the six sheep (the higher cell drawn on top).
int ScatterMisses(const e2e::Image& shot);
// Pixels of the shepherd's band that no sheep ever covers (below the headline) that differ from the
// shepherd drawn without his white ground (shown) or from the bare landscape (not shown).
int ShepherdMisses(const e2e::Image& shot, bool shown);

}  // namespace game_e2e
