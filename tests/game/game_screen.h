// The main window under test: one TForm1 per process, put back to its start state for each test,
// and what its presented pixels show (which cell picture, where, in which colour).
#pragma once

#include "Class.h"
#include "MainUnit.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace game_test {

// Controls stand BorderWidth inside the client area.
inline constexpr int kInsetPx = 2;
inline constexpr int kFullWidthPx = 946;
inline constexpr int kSpriteWidthPx = 106;
inline constexpr int kSpriteHeightPx = 120;
inline constexpr std::uint32_t kRed = 0xFF0000, kYellow = 0xFFFF00;

// A picture read from the executable's resources, as 0xRRGGBB, with its key colour (bottom left).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool IsKey(int x, int y) const { return At(x, y) == At(0, height - 1); }
};

// The BITMAP resource `name`, or its slot of `slotWidth` columns at `slot`.
Picture ResourcePicture(const char* name, int slot = 0, int slotWidth = 0);
// The cell pictures of the three kinds, the landscape under the board, and the shepherd.
const Picture& CellPicture(core::TCellKind kind);
const Picture& Landscape();
const Picture& Shepherd();

// A sprite showing `kind` with its top-left at layout (left, top).
struct Placed {
    core::TCellKind kind;
    int left;
    int top;
    // True when the picture draws a figure pixel (not its key) at layout point (x, y).
    bool CoversAt(int x, int y) const;
};

// 'W', 'B' or '.' when the box at layout (left, top) shows exactly that cell picture over the
// landscape (every pixel), '?' when it shows none of them.
char ShownAt(int left, int top);
// The seven home boxes read from the screen, e.g. "WWW.BBB".
std::string ShownBoard();
// The figure pixels of `sprite` that the screen does not show, leaving out those that a sprite in
// `above` hides and those outside the window.
int FigureMisses(const Placed& sprite, const std::vector<Placed>& above = {});
// How many presented pixels of the layout box (left, top, width, height) have exactly `rgb`.
int CountColour(int left, int top, int width, int height, std::uint32_t rgb);
// Pixels of the band of Image2 that no sheep ever covers that differ from the shepherd drawn with
// its white ground left out (shown true) or from the bare landscape (shown false).
int ShepherdMisses(bool shown);

// Presses the sprite of `cell` at its home (or at a layout point) with a mouse button.
void PressCell(int cell, Uint8 button = SDL_BUTTON_LEFT);
void PressAt(int layoutX, int layoutY, Uint8 button = SDL_BUTTON_LEFT);
// Handles what waits, and what the handling queued: SDL ends a poll at the mark its previous poll
// left in the queue, so a request posted behind that mark needs a second pass.
void HandleWaitingMessages();
// Presses the layout's buttons.
void PressNewGame();

// The real TForm1, created once per process and put back into its start state before each test.
class GameWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

} // namespace game_test
