// TWaylandTitleBar: the title bar that a Wayland window of ours draws above itself where the
// compositor draws none: the title, a minimise and a close button, on a surface of its own.
#pragma once

#include "ShmBuffers.h"
#include "Surface.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

struct wl_surface;
struct wl_subsurface;

namespace vcl {

class TWaylandTitleBar {
public:
    // Its height, and each button's width, in points.
    static constexpr int kHeightPt = 24;
    static constexpr int kButtonPt = 32;

    enum class TPart { None, Title, Minimize, Close };

    // Draws one line of text, white on a transparent ground, `scale` pixels to the point; set by the
    // layer that has fonts. Without it, the bar shows no title.
    using TTextRenderer = std::function<SurfacePtr(const std::string& utf8, int scale)>;
    static void SetTextRenderer(TTextRenderer renderer);

    // A surface above `window`'s top edge, moved with it; `tag` and `owner` mark it for the seat.
    TWaylandTitleBar(wl_surface* window, int scale, const void* tag, void* owner);
    ~TWaylandTitleBar();
    TWaylandTitleBar(const TWaylandTitleBar&) = delete;
    TWaylandTitleBar& operator=(const TWaylandTitleBar&) = delete;

    void SetTitle(const std::string& title);
    void SetWidth(int points);
    void SetActive(bool active);
    // The part under the pointer, and the button held down (None when none).
    void SetHover(TPart part);
    void SetPressed(TPart part);
    TPart Pressed() const { return FPressed; }
    // The part at a point of the bar's surface, in points.
    TPart PartAt(double x, double y) const;

    // Draws the bar again if anything changed and commits it; the compositor shows it with the
    // window's next commit. False when nothing changed or no memory could be had for it.
    bool Update();
    // Forgets the picture shown: the next Update draws and attaches the whole bar.
    void ForgetShown();

private:
    // A look that changes draws the bar again at the next Update.
    template <class T>
    void Change(T& field, T value)
    {
        FDirty |= field != value;
        field = value;
    }
    void Draw(SDL_Surface* surface);

    wl_surface* FSurface = nullptr;
    wl_subsurface* FSubsurface = nullptr;
    int FScale;
    std::string FTitle;
    SurfacePtr FTitleText; // drawn once for its title: no face is open when the bar is drawn again
    int FWidthPt = 0;
    int FOpaqueWidthPt = 0; // the width the compositor was last told is opaque
    bool FActive = true;
    TPart FHover = TPart::None;
    TPart FPressed = TPart::None;
    bool FDirty = true;
    TShmBuffers FBuffers;
};

} // namespace vcl
