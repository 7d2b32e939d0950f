// The title bar of our Wayland windows: its surface above the window, its picture, and which of
// its parts lies under a point.
#include "WaylandTitleBar.h"
#include "WaylandDisplay.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace vcl {
namespace {

// Shared by all title bars. While it is empty, Draw leaves the title out.
TWaylandTitleBar::TTextRenderer TextRenderer;

struct TLook {
    // Colours as 0xRRGGBB, the order in which Mix and the title's colour mod take them apart.
    Uint32 Ground, Text, Symbol, Hover, Press;
};
// Dark, as the decorations desktops draw for windows of their own; the close button warns in red.
constexpr TLook kActive{0x2b2b2b, 0xffffff, 0xffffff, 0x4a4a4a, 0x5c5c5c};
constexpr TLook kInactive{0x3c3c3c, 0x9a9a9a, 0x9a9a9a, 0x4a4a4a, 0x5c5c5c};
// These two replace the look's Hover and Press for the close button, in active and inactive
// windows alike.
constexpr Uint32 kCloseHover = 0xc42b1c;
constexpr Uint32 kClosePress = 0x9b2216;

// Blends each of the three channels by itself, for an alpha from 0 to 1. Halfway between 0x2b and
// 0xff a channel goes from 43 to 149. The top byte comes out as 0.
Uint32 Mix(Uint32 under, Uint32 over, double alpha)
{
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (under >> shift) & 0xff, b = (over >> shift) & 0xff;
        out |= static_cast<Uint32>(std::lround(a + (b - a) * alpha)) << shift;
    }
    return out;
}

// A symbol of strokes, anti-aliased by each pixel's distance from the nearest stroke.
struct TStroke {
    // The two ends, in the surface's pixels.
    double x0, y0, x1, y1;
};

double Distance(double px, double py, const TStroke& s)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    // How far along the stroke its nearest point lies, held between the ends: for a stroke from
    // (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1 and the distance is 5. A stroke
    // without length counts as a dot, which avoids dividing by zero.
    const double t = length2 > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

void DrawStrokes(SDL_Surface* surface, const SDL_Rect& box, const TStroke* strokes, int count, double width,
                 Uint32 color)
{
    auto* pixels = static_cast<Uint32*>(surface->pixels);
    // The pitch is in bytes and the pixels are addressed as Uint32, so the surface must have 4
    // bytes a pixel.
    const int pitch = surface->pitch / 4;
    // The box is cut to the surface, so a button that sticks out of a very narrow bar does not
    // write outside its pixels.
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, surface->h); ++y)
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, surface->w); ++x) {
            double nearest = 1e9;
            for (int i = 0; i < count; ++i)
                nearest = std::min(nearest, Distance(x + 0.5, y + 0.5, strokes[i]));
            // Full colour inside the stroke, fading over one pixel at its edge: a width of 1.25 is
            // solid up to 0.125 from the middle line and gone at 1.125.
            const double alpha = std::clamp(width / 2 + 0.5 - nearest, 0.0, 1.0);
            if (alpha > 0)
                pixels[y * pitch + x] = Mix(pixels[y * pitch + x], color, alpha);
        }
}

} // namespace

// Does not mark existing bars dirty: one that has already been drawn shows its title only at its
// next redraw.
void TWaylandTitleBar::SetTextRenderer(TTextRenderer renderer)
{
    TextRenderer = std::move(renderer);
}

TWaylandTitleBar::TWaylandTitleBar(wl_surface* window, int scale, const void* tag, void* owner) : FScale(scale)
{
    TWaylandDisplay* display = TWaylandDisplay::Current();
    FSurface = wl_compositor_create_surface(display->Compositor());
    // The tag and the owner let the window code recognise this surface when the seat reports it,
    // and find the window it belongs to.
    wl_proxy_set_tag(reinterpret_cast<wl_proxy*>(FSurface), static_cast<const char* const*>(tag));
    wl_surface_set_user_data(FSurface, owner);
    wl_surface_set_buffer_scale(FSurface, FScale);
    FSubsurface = wl_subcompositor_get_subsurface(display->Subcompositor(), FSurface, window);
    // Above the window's own top edge, hence the negative offset. The position takes effect when
    // the parent surface is next committed.
    wl_subsurface_set_position(FSubsurface, 0, -kHeightPt);
}

TWaylandTitleBar::~TWaylandTitleBar()
{
    // The subsurface role goes before the surface that has it.
    wl_subsurface_destroy(FSubsurface);
    wl_surface_destroy(FSurface);
}

void TWaylandTitleBar::SetTitle(const std::string& title)
{
    // An unchanged title is skipped only once its picture exists; until then the call marks the
    // bar dirty again.
    if (title == FTitle && FTitleText)
        return;
    FTitle = title;
    FTitleText.reset();
    FDirty = true;
}

void TWaylandTitleBar::SetWidth(int points)
{
    Change(FWidthPt, points);
}

void TWaylandTitleBar::SetActive(bool active)
{
    Change(FActive, active);
}

void TWaylandTitleBar::SetHover(TPart part)
{
    Change(FHover, part);
}

void TWaylandTitleBar::SetPressed(TPart part)
{
    Change(FPressed, part);
}

// Takes points, not pixels, from the bar's top left corner. The right and bottom edges are already
// outside. The close button is tested first, so the second test needs only its left limit.
TWaylandTitleBar::TPart TWaylandTitleBar::PartAt(double x, double y) const
{
    if (x < 0 || y < 0 || x >= FWidthPt || y >= kHeightPt)
        return TPart::None;
    if (x >= FWidthPt - kButtonPt)
        return TPart::Close;
    if (x >= FWidthPt - 2 * kButtonPt)
        return TPart::Minimize;
    return TPart::Title;
}

void TWaylandTitleBar::ForgetShown()
{
    FBuffers.ForgetShown();
    FDirty = true;
}

// True only when a new picture was presented. If no buffer can be had, FDirty stays set and the
// next call tries again.
bool TWaylandTitleBar::Update()
{
    if (!FDirty || FWidthPt <= 0)
        return false;
    SDL_Surface* surface = FBuffers.Acquire(FWidthPt * FScale, kHeightPt * FScale);
    if (surface == nullptr)
        return false; // the bar waits for memory; the window shows meanwhile
    Draw(surface);
    // The region is in points, unlike the buffer, and changes only with the width. It is set
    // before the picture is presented so that both belong to the same update. The compositor has
    // its own copy, so the region can be destroyed at once.
    if (FOpaqueWidthPt != FWidthPt) {
        wl_region* opaque = wl_compositor_create_region(TWaylandDisplay::Current()->Compositor());
        wl_region_add(opaque, 0, 0, FWidthPt, kHeightPt);
        wl_surface_set_opaque_region(FSurface, opaque);
        wl_region_destroy(opaque);
        FOpaqueWidthPt = FWidthPt;
    }
    FBuffers.Present(FSurface);
    FDirty = false;
    return true;
}

void TWaylandTitleBar::Draw(SDL_Surface* surface)
{
    const TLook& look = FActive ? kActive : kInactive;
    const int n = FScale;
    SDL_FillRect(surface, nullptr, look.Ground);

    const SDL_Rect close{(FWidthPt - kButtonPt) * n, 0, kButtonPt * n, kHeightPt * n};
    const SDL_Rect minimize{(FWidthPt - 2 * kButtonPt) * n, 0, kButtonPt * n, kHeightPt * n};
    const auto ground = [&](TPart part, const SDL_Rect& box, Uint32 hover, Uint32 press) {
        // A pressed button looks pressed only while the pointer is still on it. During a press
        // that began on another part, no button lights up.
        if (FPressed == part && FHover == part)
            SDL_FillRect(surface, &box, press);
        else if (FHover == part && FPressed == TPart::None)
            SDL_FillRect(surface, &box, hover);
    };
    ground(TPart::Minimize, minimize, look.Hover, look.Press);
    ground(TPart::Close, close, kCloseHover, kClosePress);

    // The symbols: 10 points across, in the middle of their buttons.
    const double half = 5.0 * n, stroke = 1.25 * n;
    const double cx = close.x + close.w / 2.0, cy = close.h / 2.0;
    const TStroke cross[2] = {{cx - half, cy - half, cx + half, cy + half}, {cx - half, cy + half, cx + half, cy - half}};
    const Uint32 closeSymbol = FHover == TPart::Close ? 0xffffff : look.Symbol;
    DrawStrokes(surface, close, cross, 2, stroke, closeSymbol);
    // Lowers the line so that its bottom edge is level with the ends of the cross: at scale 2 its
    // middle lies 8.75 pixels below the button's.
    const double mx = minimize.x + minimize.w / 2.0, my = minimize.h / 2.0 + half - stroke / 2;
    const TStroke line[1] = {{mx - half, my, mx + half, my}};
    DrawStrokes(surface, minimize, line, 1, stroke, look.Symbol);

    // Rendered at the first draw that needs it and kept until SetTitle changes the text.
    if (!FTitleText && TextRenderer && !FTitle.empty())
        FTitleText = TextRenderer(FTitle, n);
    if (FTitleText) {
        // In the middle of the bar, as long as it clears the buttons; else from the left.
        const int room = minimize.x - 8 * n;
        // With a bar 400 pixels wide, scale 1 and a room of 300, a text of 150 starts at 125 and
        // stays centred. One of 250 would end at 325, so it moves left to 50. One of 320 starts at
        // 8 and is cut off at 300.
        int x = (surface->w - FTitleText->w) / 2;
        if (x + FTitleText->w > room)
            x = std::max(8 * n, room - FTitleText->w);
        const SDL_Rect clip{0, 0, std::max(room, 0), surface->h};
        SDL_Rect at{x, (surface->h - FTitleText->h) / 2, FTitleText->w, FTitleText->h};
        SDL_SetClipRect(surface, &clip);
        SDL_SetSurfaceBlendMode(FTitleText.get(), SDL_BLENDMODE_BLEND);
        // The colour mod multiplies the text's own colour, so a change between active and inactive
        // needs no new rendering of the title.
        SDL_SetSurfaceColorMod(FTitleText.get(), (look.Text >> 16) & 0xff, (look.Text >> 8) & 0xff, look.Text & 0xff);
        SDL_BlitSurface(FTitleText.get(), nullptr, surface, &at);
        // The clip belongs to the surface and would also limit whatever is drawn on it later.
        SDL_SetClipRect(surface, nullptr);
    }
}

} // namespace vcl
