// The platform at scale 2 (asked for by VUSK_SCALE=2): the window's device size, pictures
// enlarged with their key colour exact, buttons keeping their lines, presses and motion mapped back
// to designed pixels, and the message box; plus the rules that turn a desktop's wishes into a scale.
#include "Buttons.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Scale.h"
#include "layout_form.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Device pixels to one designed pixel. Positions given to PixelAt and to the mouse helpers are
// device pixels, so the tests multiply designed positions by this.
constexpr int kScale = 2;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kHotFace = 0xECEBE6; // a button's face under the pointer

// Fills need the colour in the surface's own format, which may order the channels differently from
// 0xRRGGBB.
Uint32 MapRgb(SDL_Surface* s, std::uint32_t rgb)
{
    return SDL_MapRGB(s->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

// Reads one pixel as 0xRRGGBB whatever the channel order of the surface. It expects four bytes to
// a pixel and a point inside the surface.
std::uint32_t RgbAt(SDL_Surface* s, int x, int y)
{
    // SDL asks for a lock before the pixels of a surface are touched directly.
    SDL_LockSurface(s);
    // The pitch counts bytes and may include padding, so the row is found on a byte pointer before
    // the cast to whole pixels.
    const Uint32 value = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

class TPlainForm : public TForm {
public:
    TPlainForm(int width, int height) : TForm(nullptr)
    {
        SetClientSize(width, height);
        SetColor(clBlack);
    }
};

class Scale2 : public testing::Test {
protected:
    // Before the first window of the process, which fixes the scale.
    static void SetUpTestSuite()
    {
        // The last argument replaces a value already present in the environment, so the tests do
        // not depend on how they are started.
        setenv("VUSK_SCALE", "2", 1);
        support::StartApplication();
    }
};

// Designed 940 by 465 becomes 1880 by 930 on the device, while the form goes on answering in
// designed pixels.
TEST_F(Scale2, TheWindowIsTwiceTheDesignedSizeAndSizesStayDesigned)
{
    platform_tests::TLayoutForm form;
    form.Show();
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(form.WindowID()), &w, &h);
    EXPECT_EQ(w, 1880);
    EXPECT_EQ(h, 930);
    EXPECT_EQ(form.ClientWidth(), 940);
    // The outer width is the client's 940 and 6 for the frame. Setting it to 770 therefore leaves
    // a client of 764.
    EXPECT_EQ(form.Width(), 946);
    form.SetWidth(770);
    // The size is read again after the loop has run, so the change has had time to reach the
    // window.
    support::Settle();
    SDL_GetWindowSize(SDL_GetWindowFromID(form.WindowID()), &w, &h);
    EXPECT_EQ(w, 2 * 764);
    // Every landscape pixel left of the cut is a 2 x 2 square of its own colour, inside the strip.
    const TBitmap& landscape = *form.Image1->Picture()->Bitmap();
    // The buttons start at row 408, and the narrowed window still shows every column used here:
    // the last, 755, stands at client column 757.
    for (int y = 0; y < 400; y += 7) // above the buttons
        for (int x = 0; x < 760; x += 5) {
            const TColor c = landscape.Pixel(x, y);
            // Turns the TColor, red in its low byte, into 0xRRGGBB as PixelAt gives it.
            const std::uint32_t want = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            // The landscape pixel 5, 7 must fill device columns 14 and 15 and rows 18 and 19, the
            // border of 2 being doubled as well.
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx)
                    ASSERT_EQ(support::PixelAt(form, kScale * (2 + x) + dx, kScale * (2 + y) + dy), want)
                        << "landscape " << x << ", " << y;
        }
}

TEST_F(Scale2, TheKeyColourStaysExactInEnlargedPictures)
{
    TPlainForm form(40, 20);
    auto* ground = new TImage(&form);
    ground->Picture()->Bitmap()->SetSize(40, 20);
    SDL_FillRect(ground->Picture()->Bitmap()->Surface(), nullptr, MapRgb(ground->Picture()->Bitmap()->Surface(), kBlue));
    ground->SetBounds(0, 0, 40, 20);
    ground->SetParent(&form);
    const std::uint32_t picture[2][4] = {{0x00FF00, 0x01FF00, 0x00FE00, 0x00FF01},
                                         {0x00FF00, 0xFF0000, 0x00FF00, 0x01FF00}};
    auto* keyed = new TImage(&form);
    TBitmap* bitmap = keyed->Picture()->Bitmap();
    bitmap->SetSize(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            SDL_Rect dot{x, y, 1, 1};
            SDL_FillRect(bitmap->Surface(), &dot, MapRgb(bitmap->Surface(), picture[y][x]));
        }
    keyed->SetBounds(10, 10, 4, 2);
    keyed->SetTransparent(true);
    keyed->SetParent(&form);
    form.Show();

    // Walks over the 8 by 4 device pixels that the 4 by 2 picture grows to.
    for (int y = 0; y < 2 * kScale; ++y)
        for (int x = 0; x < 4 * kScale; ++x) {
            // Whole division finds the picture pixel behind a device pixel: columns 4 and 5 both
            // give column 2.
            const std::uint32_t c = picture[y / kScale][x / kScale];
            // An enlargement that blended neighbours would mix the key with other colours and
            // leave pixels that are neither blue nor a colour of the picture.
            EXPECT_EQ(support::PixelAt(form, kScale * 10 + x, kScale * 10 + y), c == 0x00FF00 ? kBlue : c)
                << "device pixel " << x << ", " << y;
        }
}

// A button drawn at both scales: the larger is the smaller enlarged, but for the caption.
TEST_F(Scale2, ButtonsKeepTheirBevelsAndFocusRingInWholeDesignedPixels)
{
    TPlainForm form(100, 40);
    auto* button = new TBitBtn(&form);
    // The kind brings the glyph and the caption, which the region left out below is measured for.
    button->SetKind(bkRetry);
    button->SetBounds(10, 10, 75, 25);
    button->SetParent(&form);
    form.Show();

    // What the mouse does before each drawing. The first look moves nothing, the second presses
    // over the button, the third just rests on it.
    const struct {
        const char* look;
        bool press, hover;
    } looks[] = {{"focused", false, false}, {"pressed", true, true}, {"hot", false, true}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.look);
        if (look.hover)
            support::QueueMouse(form, SDL_MOUSEMOTION, kScale * 40, kScale * 20);
        if (look.press)
            support::QueueMouse(form, SDL_MOUSEBUTTONDOWN, kScale * 40, kScale * 20);
        // The queued events take effect here; painting earlier would show the previous look.
        support::Settle();
        SurfacePtr small = CreateSurface(75, 25), large = CreateSurface(75 * kScale, 25 * kScale);
        // Paints the same state twice, straight into surfaces of our own. Only the size and the
        // last argument, the scale, differ between the two calls.
        button->Paint(TPaintTarget{small.get(), 0, 0, {0, 0, 75, 25}, 1});
        button->Paint(TPaintTarget{large.get(), 0, 0, {0, 0, 75 * kScale, 25 * kScale}, kScale});
        // The caption "Retry" stands right of the 18-pixel glyph, between the focus ring's rows.
        auto inCaption = [](int x, int y) { return x >= 35 && x < 70 && y >= 5 && y < 20; };
        int caption = 0;
        for (int y = 0; y < 25 * kScale; ++y)
            for (int x = 0; x < 75 * kScale; ++x) {
                // Device pixel x, y must equal the small button's pixel at x / 2, y / 2, so a
                // bevel or ring line has to be two device pixels thick.
                const bool same = RgbAt(large.get(), x, y) == RgbAt(small.get(), x / kScale, y / kScale);
                if (inCaption(x / kScale, y / kScale))
                    caption += !same;
                else
                    ASSERT_TRUE(same) << "device pixel " << x << ", " << y;
            }
        // Text set at the larger size has finer shapes than doubled pixels, so some difference is
        // required here.
        EXPECT_GT(caption, 0) << "the caption is the small one enlarged";
        // Lets go of the button first, then moves to 95, 38, outside its right edge at 85 and
        // bottom at 35, so the next look starts from a clean state.
        if (look.press)
            support::QueueMouse(form, SDL_MOUSEBUTTONUP, kScale * 40, kScale * 20);
        support::QueueMouse(form, SDL_MOUSEMOTION, kScale * 95, kScale * 38);
        support::Settle();
    }
}

TEST_F(Scale2, PressesAndMotionAreMappedBackToDesignedPixels)
{
    TPlainForm form(100, 40);
    auto* button = new TBitBtn(&form);
    button->SetCaption("Go");
    button->SetBounds(10, 10, 75, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    button->SetParent(&form);
    auto* sprite = new TImage(&form);
    sprite->Picture()->Bitmap()->SetSize(5, 5);
    // Apart from the button, which ends at 85, so the presses meant for one do not reach the
    // other.
    sprite->SetBounds(90, 0, 5, 5);
    std::vector<int> spritePresses;
    // Stores the two coordinates one after the other, so a single press must leave exactly two
    // numbers.
    sprite->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        spritePresses.push_back(x);
        spritePresses.push_back(y);
    };
    sprite->SetParent(&form);
    form.Show();

    // The button covers device columns 20 to 169 and rows 20 to 69.
    const struct {
        int x, y;
        bool clicks;
    } presses[] = {{20, 20, true}, {169, 69, true}, {19, 40, false}, {170, 40, false}, {100, 70, false}};
    // The first two points are the button's opposite corners. The other three lie one device pixel
    // outside the left, right and bottom edges, where a rounding error would show.
    for (const auto& p : presses) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        // Starts each press from zero, so the count below belongs to this point alone.
        clicks = 0;
        support::Click(form, p.x, p.y);
        EXPECT_EQ(clicks, p.clicks ? 1 : 0);
    }
    // Motion over the button's last device column lights it; one column further does not.
    support::QueueMouse(form, SDL_MOUSEMOTION, 169, 30);
    support::Settle();
    // Designed point 15, 15, in the plain face of the button, shows the colour for a pointer
    // resting on it.
    EXPECT_EQ(support::PixelAt(form, 30, 30), kHotFace);
    support::QueueMouse(form, SDL_MOUSEMOTION, 170, 30);
    support::Settle();
    EXPECT_NE(support::PixelAt(form, 30, 30), kHotFace);
    // A sprite hears of its press in its own designed pixels.
    support::Click(form, kScale * 93 + 1, kScale * 4 + 1);
    // The press at device 187, 9 halves to 93, 4, the odd half being dropped. Less the sprite's
    // corner at 90, 0 that leaves 3, 4.
    EXPECT_EQ(spritePresses, (std::vector<int>{3, 4}));
}

// The box holds up the test until it is closed, so a timer measures it and presses its button from
// inside the box's own loop.
TEST_F(Scale2, TheMessageBoxIsEnlargedAndItsButtonTakesDevicePresses)
{
    TPlainForm owner(10, 10);
    owner.Show();
    // Filled in by the timer and read after the box is gone. The zeros remain if the timer found
    // no box.
    struct {
        int width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    } seen;
    TTimer closer(nullptr);
    closer.SetInterval(100);
    closer.OnTimer = [&](TObject*) {
        // Stopped first, so the box is measured and pressed once.
        closer.SetEnabled(false);
        if (Application->ModalForms().empty())
            return;
        TForm* box = Application->ModalForms().back();
        SDL_GetWindowSize(SDL_GetWindowFromID(box->WindowID()), &seen.width, &seen.height);
        seen.clientWidth = box->ClientWidth();
        seen.clientHeight = box->ClientHeight();
        // Presses the last device pixel of the button. A button ending at designed column 85 would
        // be pressed at 169, which misses if presses were taken as designed pixels. The click is
        // queued and handled after this handler returns.
        for (TControl* c : box->Controls())
            if (dynamic_cast<TBitBtn*>(c) != nullptr)
                support::QueueClick(*box, kScale * (c->Left() + c->Width()) - 1, kScale * (c->Top() + c->Height()) - 1);
    };
    // Must come before ShowMessage, which does not return until the box is closed.
    closer.SetEnabled(true);
    ShowMessage("Sheep counted.");
    EXPECT_GT(seen.clientWidth, 0) << "no box was up, or the click did not close it";
    EXPECT_EQ(seen.width, kScale * seen.clientWidth);
    EXPECT_EQ(seen.height, kScale * seen.clientHeight);
}

// Needs no window or application: the two rules are plain functions of their arguments.
TEST(DesktopScale, WishesBecomeAWholeScale)
{
    // The scale is the density over 96, rounded with halves going up: 144 / 96 = 1.5 gives 2 and
    // 143.9 still gives 1. It stays between 1 and 3, so 480, five times 96, gives 3, and zero or
    // negative densities give 1.
    const struct {
        double dpi;
        int scale;
    } dpis[] = {{0, 1}, {-96, 1}, {96, 1}, {143.9, 1}, {144, 2}, {192, 2}, {239.9, 2}, {240, 3}, {480, 3}};
    for (const auto& d : dpis)
        EXPECT_EQ(ScaleForDpi(d.dpi), d.scale) << d.dpi << " dpi";
    // Just the single digits 1 to 3 are taken. A space, a decimal part or a number outside that
    // range gives no scale at all, not the nearest one.
    const struct {
        const char* text;
        std::optional<int> scale;
    } texts[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"0", {}}, {"4", {}}, {"2.0", {}}, {" 2", {}}, {"", {}}, {"x", {}}};
    for (const auto& t : texts)
        EXPECT_EQ(ParseScale(t.text), t.scale) << '"' << t.text << '"';
    // Null is what getenv returns for a variable that is not set, so it must be accepted and mean
    // no wish.
    EXPECT_EQ(ParseScale(nullptr), std::nullopt);
}

} // namespace
