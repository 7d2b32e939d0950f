// Painting as the player sees it: stacking, the exact key colour, clipping, hidden controls, the
// window-colour strip, label text inside its box, and when Repaint and Invalidate reach the screen.
#include "layout_form.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;
using platform_tests::TLayoutForm;

// Expected pixels in this file are written 0xRRGGBB, while a TColor has red in its low byte. Rgb
// converts between the two; this green reads the same either way.
constexpr std::uint32_t kWindowGreen = 0x008000; // clGreen, the real window's colour
constexpr std::uint32_t kButtonFace = 0xD4D0C8;  // RGB (212, 208, 200)
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kMagenta = 0xFF00FF;

// A plain form built in code, on screen once Show() is called.
class TPlainForm : public TForm {
public:
    TPlainForm(int width, int height, TColor color) : TForm(nullptr)
    {
        // Sets the client area itself, so test coordinates up to width and height lie inside the
        // window whatever its frame takes.
        SetClientSize(width, height);
        SetColor(color);
    }
};

// SDL fills a surface with values in that surface's own pixel format, so a colour has to be mapped
// for the surface it is drawn on.
Uint32 MapRgb(SDL_Surface* s, std::uint32_t rgb)
{
    return SDL_MapRGB(s->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

// An opaque picture control of one colour (0xRRGGBB), owned by and placed on `form`.
TImage* SolidImage(TForm& form, SDL_Rect box, std::uint32_t rgb)
{
    auto* image = new TImage(&form);
    TBitmap* bitmap = image->Picture()->Bitmap();
    // Sized before the fill, since the fill works on the surface that belongs to this size.
    bitmap->SetSize(box.w, box.h);
    SDL_FillRect(bitmap->Surface(), nullptr, MapRgb(bitmap->Surface(), rgb));
    image->SetBounds(box.x, box.y, box.w, box.h);
    image->SetParent(&form);
    return image;
}

// The presented pixels of a rectangle of the client area, row by row.
std::vector<std::uint32_t> Capture(TForm& form, SDL_Rect r)
{
    // The pixel at column x and row y of the rectangle ends up at index y * r.w + x, which the
    // label test relies on.
    std::vector<std::uint32_t> pixels;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            pixels.push_back(support::PixelAt(form, x, y));
    return pixels;
}

// Swaps the outer bytes: clRed, 0x0000FF, becomes 0xFF0000. The top byte is dropped, so this suits
// plain colours and not system colours such as clWindowText.
std::uint32_t Rgb(TColor c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

class Painting : public testing::Test {
protected:
    static void SetUpTestSuite() { support::StartApplication(); }
};

// The same picture is painted with the colours exchanged, so the result must follow the order of
// the controls and cannot depend on a colour.
TEST_F(Painting, ALaterControlLiesOverAnEarlierOne)
{
    const struct {
        std::uint32_t first, second;
    } orders[] = {{kRed, kBlue}, {kBlue, kRed}};
    for (const auto& order : orders) {
        TPlainForm form(100, 100, clBlack);
        // The squares cover 0 to 39 and 20 to 59 in both directions and share 20 to 39, where the
        // point 30, 30 lies.
        SolidImage(form, {0, 0, 40, 40}, order.first);
        SolidImage(form, {20, 20, 40, 40}, order.second);
        form.Show();
        EXPECT_EQ(support::PixelAt(form, 10, 10), order.first);
        EXPECT_EQ(support::PixelAt(form, 30, 30), order.second) << "the overlap shows the later control";
        EXPECT_EQ(support::PixelAt(form, 50, 50), order.second);
        EXPECT_EQ(support::PixelAt(form, 70, 70), 0x000000u);
    }
}

// Shows the real window before each test, because the pixels are read from what was presented.
// Tests give positions in the controls' coordinates, and At and Box add the border of 2.
class RealWindow : public Painting {
protected:
    void SetUp() override
    {
        form = std::make_unique<TLayoutForm>();
        form->Show();
    }
    // Window pixel of a point given in the controls' coordinates (BorderWidth 2 inside the client).
    std::uint32_t At(int x, int y) { return support::PixelAt(*form, 2 + x, 2 + y); }
    // The controls' rectangle as client coordinates.
    static SDL_Rect Box(const TControl& c) { return {2 + c.Left(), 2 + c.Top(), c.Width(), c.Height()}; }
    std::unique_ptr<TLayoutForm> form;
};

// A sprite is a graphic control like the labels and covers those created before it. Buttons are
// windows of their own and stay on top even of a sprite created later.
TEST_F(RealWindow, ASpriteAddedAfterTheLayoutCoversTheLabelsButNotTheButtons)
{
    // Over the rules heading and the exit button, as a cell sprite would lie.
    const TLabel& heading = *form->Label3;
    SolidImage(*form, {heading.Left(), heading.Top(), heading.Width(), heading.Height()}, kMagenta);
    const TBitBtn& exit = *form->BitBtnExit;
    // The sprite reaches 10 pixels past the button on each side, so its own colour can be checked
    // around the button.
    SolidImage(*form, {exit.Left() - 10, exit.Top() - 10, exit.Width() + 20, exit.Height() + 20}, kMagenta);
    // Presents the new controls now; otherwise the captured pixels would still be those of the
    // first showing.
    form->Repaint();

    for (std::uint32_t pixel : Capture(*form, Box(heading)))
        ASSERT_EQ(pixel, kMagenta) << "the heading shows through the sprite";
    EXPECT_EQ(At(exit.Left() - 5, exit.Top() - 5), kMagenta);
    // A point in the plain face near the left edge, with its partner near the right edge below, so
    // a sprite covering either end is noticed.
    EXPECT_EQ(At(exit.Left() + 3, exit.Top() + 12), kButtonFace) << "the sprite covers the button";
    EXPECT_EQ(At(exit.Left() + exit.Width() - 4, exit.Top() + 12), kButtonFace);
}

TEST_F(Painting, TheKeyColourIsExact)
{
    TPlainForm form(40, 20, clBlack);
    SolidImage(form, {0, 0, 40, 20}, kBlue);
    // Bottom-left pixel pure green: that colour and only that colour is the key.
    const std::uint32_t picture[2][4] = {{0x00FF00, 0x01FF00, 0x00FE00, 0x00FF01},
                                         {0x00FF00, 0xFF0000, 0x00FF00, 0x01FF00}};
    // Created after the blue ground, so it lies above it and blue can show through where the key
    // colour stands.
    auto* keyed = new TImage(&form);
    TBitmap* bitmap = keyed->Picture()->Bitmap();
    bitmap->SetSize(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // A rectangle of one pixel, as each picture pixel gets its own colour.
            SDL_Rect dot{x, y, 1, 1};
            SDL_FillRect(bitmap->Surface(), &dot, MapRgb(bitmap->Surface(), picture[y][x]));
        }
    keyed->SetBounds(10, 10, 4, 2);
    keyed->SetTransparent(true);
    keyed->SetParent(&form);
    form.Show();

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t c = picture[y][x];
            // Three of the eight pixels hold the key and must show blue. 0x01FF00, 0x00FE00 and
            // 0x00FF01 miss it by one step in one channel and must stay, so a comparison with
            // tolerance would fail.
            EXPECT_EQ(support::PixelAt(form, 10 + x, 10 + y), c == 0x00FF00 ? kBlue : c) << "picture pixel " << x << ", " << y;
        }
}

TEST_F(RealWindow, TheRulesPanelShowsOnly170ColumnsOfItsPicture)
{
    const TImage& panel = *form->Image3;
    const TBitmap& picture = *form->Image3->Picture()->Bitmap();
    // Columns 169 and 170 are read from the picture below, which makes sense only while it is
    // wider than the panel.
    ASSERT_EQ(picture.Width(), 176);
    for (int y : {10, 200, 400}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(At(panel.Left() + 169, y), Rgb(picture.Pixel(169, y)));
        // Column 170 of the picture would stand here; the window colour shows instead.
        ASSERT_NE(Rgb(picture.Pixel(170, y)), kWindowGreen);
        // This is client column 2 + 765 + 170 = 937, the one column between the panel and the
        // right border, which starts at 938.
        EXPECT_EQ(At(panel.Left() + 170, y), kWindowGreen);
    }
}

// Each item is checked hidden and then shown, so the comparison is known to notice the item when
// it is drawn.
TEST_F(RealWindow, HiddenVictoryItemsAreNotDrawnUntilShown)
{
    const TBitmap& landscape = *form->Image1->Picture()->Bitmap();
    // Only the landscape lies under these items, so with them hidden it shows unchanged.
    auto landscapeShowsIn = [&](const TControl& c) {
        // Compares the window with the picture pixel by pixel. Columns from 765 on are left out
        // because the landscape ends there.
        for (int y = c.Top(); y < c.Top() + c.Height(); ++y)
            for (int x = c.Left(); x < c.Left() + c.Width() && x < 765; ++x)
                if (At(x, y) != Rgb(landscape.Pixel(x, y)))
                    return false;
        return true;
    };
    TControl* const items[] = {form->Label1, form->Label2, form->Image2};
    for (TControl* item : items) {
        SCOPED_TRACE(item->Name());
        ASSERT_FALSE(item->Visible());
        EXPECT_TRUE(landscapeShowsIn(*item));
        item->SetVisible(true);
        form->Repaint();
        // One differing pixel is enough, so this holds for thin text as well as for the picture.
        EXPECT_FALSE(landscapeShowsIn(*item)) << "shown, it must be drawn";
        // Hidden again before the next round, since the items may overlap and the next one is
        // compared with the bare landscape.
        item->SetVisible(false);
        form->Repaint();
    }
}

TEST_F(RealWindow, AStripOfTheWindowColourFramesTheControls)
{
    // The loops below use these sizes as fixed numbers: 463 and 464 are the last two rows, 938 and
    // 939 the last two columns.
    ASSERT_EQ(form->ClientWidth(), 940);
    ASSERT_EQ(form->ClientHeight(), 465);
    for (int x = 0; x < 940; ++x)
        for (int y : {0, 1, 463, 464})
            ASSERT_EQ(support::PixelAt(*form, x, y), kWindowGreen) << x << ", " << y;
    for (int y = 0; y < 465; ++y)
        for (int x : {0, 1, 938, 939})
            ASSERT_EQ(support::PixelAt(*form, x, y), kWindowGreen) << x << ", " << y;
    // Just inside, the landscape starts with its own top-left pixel.
    EXPECT_EQ(support::PixelAt(*form, 2, 2), Rgb(form->Image1->Picture()->Bitmap()->Pixel(0, 0)));
}

// Draws the window without and with each label; whatever differs between the two captures is the
// label's text, whatever its face or colour.
TEST_F(RealWindow, LabelTextIsDrawnInsideItsBox)
{
    TLabel* const labels[] = {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5};
    for (TLabel* label : labels) {
        SCOPED_TRACE(label->Name());
        const bool wasVisible = label->Visible();
        const SDL_Rect box = Box(*label);
        // Three pixels more on each side, so that text running over the edge of the box is caught
        // in the capture.
        const SDL_Rect around{box.x - 3, box.y - 3, box.w + 6, box.h + 6};
        label->SetVisible(false);
        form->Repaint();
        const std::vector<std::uint32_t> without = Capture(*form, around);
        label->SetVisible(true);
        form->Repaint();
        const std::vector<std::uint32_t> with = Capture(*form, around);
        // Puts the label back as it was, so the next label is compared against the window's usual
        // state.
        label->SetVisible(wasVisible);
        form->Repaint();

        int inside = 0, outside = 0;
        for (int y = 0; y < around.h; ++y)
            for (int x = 0; x < around.w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * around.w + x);
                // True for points of the box itself. A box 146 wide is captured 152 wide, and
                // columns 3 to 148 belong to it.
                const bool inBox = x >= 3 && y >= 3 && x < around.w - 3 && y < around.h - 3;
                if (with[i] != without[i])
                    ++(inBox ? inside : outside);
            }
        EXPECT_GT(inside, 0) << "no text in the box";
        EXPECT_EQ(outside, 0) << "text spills out of the box";
    }
}

// A moved control changes two places, so both the new and the old one are read before and after
// each step.
TEST_F(Painting, RepaintShowsAtOnceWhileInvalidateWaitsForTheLoop)
{
    TPlainForm form(120, 20, clBlack);
    TImage* block = SolidImage(form, {0, 0, 10, 10}, kRed);
    form.Show();
    ASSERT_EQ(support::PixelAt(form, 5, 5), kRed);

    block->SetLeft(50); // invalidates only
    // The move has been noted but not painted, so the screen still shows the block at its first
    // place.
    EXPECT_EQ(support::PixelAt(form, 55, 5), 0x000000u);
    EXPECT_EQ(support::PixelAt(form, 5, 5), kRed);
    // Lets the message loop run, which is when the invalidated parts are painted.
    support::Settle();
    EXPECT_EQ(support::PixelAt(form, 55, 5), kRed);
    EXPECT_EQ(support::PixelAt(form, 5, 5), 0x000000u);

    block->SetLeft(100);
    // Paints within the call, so the checks that follow need no loop in between.
    form.Repaint();
    EXPECT_EQ(support::PixelAt(form, 105, 5), kRed);
    EXPECT_EQ(support::PixelAt(form, 55, 5), 0x000000u);
}

} // namespace
