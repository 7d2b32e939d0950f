// TWaylandWindow: a form's window as our own Wayland surface, an xdg-shell toplevel with our own
// title bar, its pixels in shared memory at the output's integer scale.
#pragma once

#include "NativeWindow.h"
#include "ShmBuffers.h"
#include "WaylandTitleBar.h"

#include <cstdint>
#include <memory>

struct wl_array;
struct wl_seat;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;

namespace vcl {

class TWaylandWindow final : public TNativeWindow {
public:
    // Makes the surface and its title bar and waits for the compositor's first configuration, so
    // that the first paint is the first picture shown; throws EOutOfResources when the compositor
    // gives none in time. A dialog frame is like any other here: the bar has no menu to leave out.
    TWaylandWindow(const std::string& title, int clientWidth, int clientHeight);
    ~TWaylandWindow() override;

    // The window a surface of ours belongs to; null for any other surface (title bars among them).
    static TWaylandWindow* Of(wl_surface* surface);
    // The window whose title bar `surface` is; null for any other surface.
    static TWaylandWindow* OfTitleBar(wl_surface* surface);
    // The pointer over the title bar, at a point of it in points: moves the part shown under it.
    void TitleBarHover(double x, double y);
    // A button of the pointer pressed or released over the title bar (a Linux input code).
    void TitleBarButton(wl_seat* seat, std::uint32_t serial, std::uint32_t button, bool down, double x, double y);
    // Device pixels to a point of the surface: the output's scale when the window was made.
    int BufferScale() const { return FBufferScale; }

    Uint32 ID() const override { return FId; }
    void SetTitle(const std::string& title) override;
    void SetClientSize(int width, int height) override;
    SDL_Point ClientSize() const override;
    std::optional<TFrameExtents> FrameExtents() override { return std::nullopt; }
    SDL_Rect WorkArea() const override;
    void SetFramePosition(int, int, const TFrameExtents&) override {}
    void UndoForcedState() override;
    void SetIcon(const void*, std::size_t) override {}
    // Makes the window anew when it was hidden; the first paint then shows it.
    void Show() override;
    void Hide() override;
    SDL_Surface* Surface() override;
    void Present() override;
    int AskedScale() override;
    TDesktopRoom Room() override;

private:
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                  wl_array* states);
    static void CloseAsked(void* data, xdg_toplevel* toplevel);

    // The client area in points: the pixels divided by the buffer scale, rounded up.
    SDL_Point Points() const;
    // Makes the surface and its title bar and waits for the first configuration; throws
    // EOutOfResources when the compositor gives none.
    void Map();
    // Tells the compositor the fixed size, the title bar included, and the bar its width.
    void CommitSize();
    // Commits the window for what changed in its title bar alone, once it shows a picture.
    void TitleBarChanged();
    void Unmap();

    Uint32 FId;
    std::string FTitle;
    int FWidth;
    int FHeight;
    int FBufferScale;
    wl_surface* FSurface = nullptr;
    xdg_surface* FShellSurface = nullptr;
    xdg_toplevel* FToplevel = nullptr;
    std::unique_ptr<TWaylandTitleBar> FTitleBar;
    bool FConfigured = false;
    // A picture has been attached to the surface, which the compositor then shows.
    bool FPresented = false;
    TShmBuffers FBuffers;
};

} // namespace vcl
