// The main window under test and the readings of its presented pixels.
#include "game_screen.h"

#include <algorithm>
#include <array>

using namespace vcl;

namespace game_test {

namespace {

// ShepherdMisses subtracts these two from a layout point to get the picture's own pixel, so they
// must match where the form places the shepherd.
constexpr int kShepherdLeftPx = 280;
constexpr int kShepherdTopPx = 72;
// Cell 3 is free whenever a shepherd can show, and no scattering sheep enters its columns.
constexpr int kSheepFreeBandLeftPx = 318;
// The right edge is inclusive: 318 to 423 is 106 columns, exactly the box of cell 3 (106 * 3 =
// 318).
constexpr int kSheepFreeBandRightPx = 423;

// TColor keeps red in its low byte, so red and blue swap places while green stays: yellow 0x00FFFF
// becomes 0xFF0000 | 0x00FF00 = 0xFFFF00, comparable with kYellow.
std::uint32_t Rgb(TColor c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Does no range check of its own; callers whose points may leave the window ask OnScreen first.
std::uint32_t Screen(int layoutX, int layoutY)
{
    return support::PixelAt(*Form1, layoutX + kInsetPx, layoutY + kInsetPx);
}

// Layout points can be slightly negative and still count: -2 plus the inset of 2 is client column
// 0.
bool OnScreen(int layoutX, int layoutY)
{
    return layoutX + kInsetPx >= 0 && layoutY + kInsetPx >= 0 && layoutX + kInsetPx < Form1->ClientWidth() &&
           layoutY + kInsetPx < Form1->ClientHeight();
}

// What the board shows at a layout point where nothing but the landscape lies under a sprite.
std::uint32_t Expected(const Picture& picture, int px, int py, int layoutX, int layoutY)
{
    return picture.IsKey(px, py) ? Landscape().At(layoutX, layoutY) : picture.At(px, py);
}

} // namespace

Picture ResourcePicture(const char* name, int slot, int slotWidth)
{
    TBitmap bitmap;
    bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
    Picture p;
    // Without a slot width the whole bitmap is the picture, which only suits slot 0. With width
    // 106, slot 2 reads columns 212 to 317.
    p.width = slotWidth > 0 ? slotWidth : bitmap.Width();
    p.height = bitmap.Height();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(Rgb(bitmap.Pixel(slot * p.width + x, y)));
    return p;
}

const Picture& CellPicture(core::TCellKind kind)
{
    // The kind's value is the index, so the slots must stay in TCellKind order. The bitmaps are
    // read once, at the first call, and the references stay valid afterwards.
    static const std::array<Picture, 3> pictures{ResourcePicture("CELLS", 0, kSpriteWidthPx),
                                                 ResourcePicture("CELLS", 1, kSpriteWidthPx),
                                                 ResourcePicture("CELLS", 2, kSpriteWidthPx)};
    return pictures.at(kind);
}

const Picture& Landscape()
{
    static const Picture picture = ResourcePicture("LANDSCAPE");
    return picture;
}

const Picture& Shepherd()
{
    static const Picture picture = ResourcePicture("SHEPHERD");
    return picture;
}

bool Placed::CoversAt(int x, int y) const
{
    const Picture& p = CellPicture(kind);
    const int px = x - left, py = y - top;
    // The bounds come before IsKey because At does not check them: an x equal to the width would
    // read the next row's first pixel.
    return px >= 0 && py >= 0 && px < p.width && py < p.height && !p.IsKey(px, py);
}

char ShownAt(int left, int top)
{
    std::vector<std::uint32_t> box;
    for (int y = 0; y < kSpriteHeightPx; ++y)
        for (int x = 0; x < kSpriteWidthPx; ++x)
            box.push_back(Screen(left + x, top + y));
    // One differing pixel rules a kind out and ends both loops. A sprite off its home or anything
    // drawn over the box therefore gives '?'.
    for (const auto& [kind, letter] : {std::pair{core::ckWhite, 'W'}, {core::ckBlack, 'B'}, {core::ckFree, '.'}}) {
        const Picture& p = CellPicture(kind);
        bool all = true;
        for (int y = 0; y < kSpriteHeightPx && all; ++y)
            for (int x = 0; x < kSpriteWidthPx && all; ++x)
                all = box[static_cast<std::size_t>(y * kSpriteWidthPx + x)] == Expected(p, x, y, left + x, top + y);
        if (all)
            return letter;
    }
    return '?';
}

std::string ShownBoard()
{
    std::string board;
    for (int i = 0; i < core::kCellCount; ++i)
        board += ShownAt(kCellWidthPx * i, kCellRowTopPx);
    return board;
}

int FigureMisses(const Placed& sprite, const std::vector<Placed>& above)
{
    const Picture& p = CellPicture(sprite.kind);
    int misses = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int lx = sprite.left + x, ly = sprite.top + y;
            if (p.IsKey(x, y) || !OnScreen(lx, ly) ||
                std::any_of(above.begin(), above.end(), [&](const Placed& a) { return a.CoversAt(lx, ly); }))
                continue;
            misses += Screen(lx, ly) != p.At(x, y);
        }
    return misses;
}

int CountColour(int left, int top, int width, int height, std::uint32_t rgb)
{
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += OnScreen(x, y) && Screen(x, y) == rgb;
    // OnScreen stands first so that Screen is never asked for a pixel outside the client area.
    return count;
}

int ShepherdMisses(bool shown)
{
    const Picture& s = Shepherd();
    // The headline may reach into the shepherd's top rows; below it only the landscape lies under him.
    const int top = std::max(kShepherdTopPx, Form1->Label1->Top() + Form1->Label1->Height());
    int misses = 0;
    // If the headline reaches below the shepherd's last row, no row is compared and the result is
    // 0.
    for (int y = top; y < kShepherdTopPx + s.height; ++y)
        for (int x = kSheepFreeBandLeftPx; x <= kSheepFreeBandRightPx; ++x) {
            const int px = x - kShepherdLeftPx, py = y - kShepherdTopPx;
            const std::uint32_t want = shown && !s.IsKey(px, py) ? s.At(px, py) : Landscape().At(x, y);
            misses += Screen(x, y) != want;
        }
    return misses;
}

void PressAt(int layoutX, int layoutY, Uint8 button)
{
    support::Click(*Form1, layoutX + kInsetPx, layoutY + kInsetPx, button);
}

void PressCell(int cell, Uint8 button)
{
    // Aims at the centre of the home box, for cell 2 at (265, 210), even if its sprite has moved
    // away.
    PressAt(kCellWidthPx * cell + kSpriteWidthPx / 2, kCellRowTopPx + kSpriteHeightPx / 2, button);
}

void PressNewGame()
{
    const TBitBtn* b = Form1->BitBtnNewGame;
    PressAt(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
}

void HandleWaitingMessages()
{
    support::Settle();
    support::Settle();
}

void GameWindow::SetUpTestSuite()
{
    // This runs for each suite, so a later suite in the same process reuses the existing form.
    support::StartApplication();
    if (Form1 == nullptr)
        Application->CreateForm(Form1);
}

void GameWindow::SetUp()
{
    // The first test of a process sees the window as the program made it; the others get
    // everything a test may change put back to how the program starts.
    static bool fresh = true;
    if (fresh) {
        fresh = false;
        return;
    }
    // The timers stop before the counters are reset, so no tick can change them again while Settle
    // handles messages.
    Form1->Timer1->SetEnabled(false);
    Form1->Timer2->SetEnabled(false);
    BlinkTicks = 0;
    ScatterX = 0;
    ScatterY = 5;
    // New Game keeps a selection, so it must be cleared separately.
    SelectedCell = core::kNoSelection;
    Form1->Label1->Font()->SetColor(clYellow);
    Form1->BitBtnNewGameClick(Form1->BitBtnNewGame);
    // A press on a sprite narrows the window and New Game does not widen it again.
    Form1->SetWidth(kFullWidthPx);
    support::Settle();
}

} // namespace game_test
