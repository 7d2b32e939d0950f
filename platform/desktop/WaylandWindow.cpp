// A Wayland window of our own: its surface, xdg-shell toplevel and title bar, the compositor's
// configurations, closing, and its pixels through shared-memory buffers.
#include "WaylandWindow.h"
#include "Exception.h"
#include "WaylandDisplay.h"
#include "WaylandSeat.h"
#include "WindowIdentity.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

namespace vcl {
namespace {

// Long enough for a compositor on a busy machine; one that gives no configuration at all does not
// keep the game from starting on X11 instead.
constexpr Uint64 kConfigureWaitMs = 10000;

// Mark the surfaces that are windows of ours, and their title bars, among those the seat hears of.
const char* const kSurfaceTag = "vusk window";
const char* const kTitleBarTag = "vusk title bar";

Uint32 NextId = 1;

void PushWindowEvent(Uint32 id, SDL_WindowEventID what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&event);
}

} // namespace

TWaylandWindow::TWaylandWindow(const std::string& title, int clientWidth, int clientHeight)
    : FId(NextId++), FTitle(title), FWidth(clientWidth), FHeight(clientHeight),
      FBufferScale(TWaylandDisplay::Current()->OutputScale())
{
    Map();
}

TWaylandWindow::~TWaylandWindow()
{
    Unmap();
}

TWaylandWindow* TWaylandWindow::Of(wl_surface* surface)
{
    if (surface == nullptr || wl_proxy_get_tag(reinterpret_cast<wl_proxy*>(surface)) != &kSurfaceTag)
        return nullptr;
    return static_cast<TWaylandWindow*>(wl_surface_get_user_data(surface));
}

TWaylandWindow* TWaylandWindow::OfTitleBar(wl_surface* surface)
{
    if (surface == nullptr || wl_proxy_get_tag(reinterpret_cast<wl_proxy*>(surface)) != &kTitleBarTag)
        return nullptr;
    return static_cast<TWaylandWindow*>(wl_surface_get_user_data(surface));
}

void TWaylandWindow::Map()
{
    static const xdg_surface_listener surfaceListener{SurfaceConfigure};
    static const xdg_toplevel_listener toplevelListener{ToplevelConfigure, CloseAsked, nullptr, nullptr};
    TWaylandDisplay* display = TWaylandDisplay::Current();
    FSurface = wl_compositor_create_surface(display->Compositor());
    wl_proxy_set_tag(reinterpret_cast<wl_proxy*>(FSurface), &kSurfaceTag);
    wl_surface_set_user_data(FSurface, this);
    wl_surface_set_buffer_scale(FSurface, FBufferScale);
    FShellSurface = xdg_wm_base_get_xdg_surface(display->Shell(), FSurface);
    xdg_surface_add_listener(FShellSurface, &surfaceListener, this);
    FToplevel = xdg_surface_get_toplevel(FShellSurface);
    xdg_toplevel_add_listener(FToplevel, &toplevelListener, this);
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    xdg_toplevel_set_app_id(FToplevel, DesktopApplicationId().c_str());
    // The compositor draws no frame for a client that asks for none: the window brings its own bar.
    FTitleBar = std::make_unique<TWaylandTitleBar>(FSurface, FBufferScale, &kTitleBarTag, this);
    FTitleBar->SetTitle(FTitle);
    CommitSize();
    // The first commit, without a buffer: the compositor answers with the window's first
    // configuration, and shows nothing until the first picture is attached.
    wl_surface_commit(FSurface);
    const Uint64 deadline = SDL_GetTicks64() + kConfigureWaitMs;
    while (!FConfigured) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline)
            break;
        display->Wait(static_cast<int>(deadline - now));
    }
    if (!FConfigured) {
        Unmap();
        throw EOutOfResources("couldn't make the window \"" + FTitle + "\" on Wayland: the compositor did not configure it within " +
                              std::to_string(kConfigureWaitMs / 1000) + " s");
    }
}

void TWaylandWindow::Unmap()
{
    if (TWaylandDisplay* display = TWaylandDisplay::Current()) {
        if (display->Seat() != nullptr)
            display->Seat()->Forget(this);
        FTitleBar.reset();
        if (FToplevel != nullptr)
            xdg_toplevel_destroy(FToplevel);
        if (FShellSurface != nullptr)
            xdg_surface_destroy(FShellSurface);
        if (FSurface != nullptr)
            wl_surface_destroy(FSurface);
        display->Flush();
    }
    FToplevel = nullptr;
    FShellSurface = nullptr;
    FSurface = nullptr;
    FConfigured = false;
    FPresented = false;
    FBuffers.ForgetShown();
}

SDL_Point TWaylandWindow::Points() const
{
    // A size in pixels that the scale does not divide gets a pixel more, which the composition
    // fills with the form's colour.
    return {(FWidth + FBufferScale - 1) / FBufferScale, (FHeight + FBufferScale - 1) / FBufferScale};
}

void TWaylandWindow::CommitSize()
{
    const SDL_Point points = Points();
    constexpr int bar = TWaylandTitleBar::kHeightPt;
    // Every pixel is opaque: the compositor draws nothing below the window.
    wl_region* opaque = wl_compositor_create_region(TWaylandDisplay::Current()->Compositor());
    wl_region_add(opaque, 0, 0, points.x, points.y);
    wl_surface_set_opaque_region(FSurface, opaque);
    wl_region_destroy(opaque);
    // One size: nothing to resize, maximise or fill the screen with. The window's bounds take in
    // the bar above it, for the compositor's placing and snapping.
    xdg_toplevel_set_min_size(FToplevel, points.x, points.y + bar);
    xdg_toplevel_set_max_size(FToplevel, points.x, points.y + bar);
    xdg_surface_set_window_geometry(FShellSurface, 0, -bar, points.x, points.y + bar);
    FTitleBar->SetWidth(points.x);
}

void TWaylandWindow::SetTitle(const std::string& title)
{
    FTitle = title;
    if (FToplevel == nullptr)
        return;
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    FTitleBar->SetTitle(FTitle);
    TitleBarChanged();
}

void TWaylandWindow::SetClientSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    // The new size and the bar drawn for it reach the screen with the next picture.
    if (FToplevel != nullptr)
        CommitSize();
}

SDL_Point TWaylandWindow::ClientSize() const
{
    const SDL_Point points = Points();
    return {points.x * FBufferScale, points.y * FBufferScale};
}

SDL_Rect TWaylandWindow::WorkArea() const
{
    const SDL_Point output = TWaylandDisplay::Current()->OutputSize();
    const SDL_Point size = output.x > 0 ? output : ClientSize();
    return {0, 0, size.x, size.y};
}

void TWaylandWindow::UndoForcedState()
{
    if (FToplevel == nullptr)
        return;
    xdg_toplevel_unset_maximized(FToplevel);
    xdg_toplevel_unset_fullscreen(FToplevel);
}

void TWaylandWindow::Show()
{
    if (FShown)
        return;
    if (FSurface == nullptr)
        Map();
    FShown = true;
    PushWindowEvent(FId, SDL_WINDOWEVENT_SHOWN);
}

void TWaylandWindow::Hide()
{
    if (!FShown)
        return;
    // Unmapped for good: a window shown again goes through its first configuration again.
    Unmap();
    FShown = false;
    PushWindowEvent(FId, SDL_WINDOWEVENT_HIDDEN);
}

SDL_Surface* TWaylandWindow::Surface()
{
    const SDL_Point size = ClientSize();
    SDL_Surface* surface = FBuffers.Acquire(size.x, size.y);
    if (surface == nullptr)
        NoSurface(FTitle, SDL_GetError());
    return surface;
}

void TWaylandWindow::Present()
{
    if (!FShown || FSurface == nullptr)
        return;
    // The bar's commit waits for the window's, which shows both at once.
    FTitleBar->Update();
    FBuffers.Present(FSurface);
    FPresented = true;
}

void TWaylandWindow::TitleBarChanged()
{
    if (FPresented && FTitleBar->Update()) {
        wl_surface_commit(FSurface);
        TWaylandDisplay::Current()->Flush();
    }
}

void TWaylandWindow::TitleBarHover(double x, double y)
{
    FTitleBar->SetHover(FTitleBar->PartAt(x, y));
    TitleBarChanged();
}

void TWaylandWindow::TitleBarButton(wl_seat* seat, std::uint32_t serial, std::uint32_t button, bool down, double x,
                                    double y)
{
    using TPart = TWaylandTitleBar::TPart;
    const TPart part = FTitleBar->PartAt(x, y);
    if (button == BTN_LEFT && down) {
        if (part == TPart::Title)
            xdg_toplevel_move(FToplevel, seat, serial);
        else
            FTitleBar->SetPressed(part);
    } else if (button == BTN_LEFT) {
        // A button acts when released over itself, as desktops' buttons do.
        const TPart pressed = FTitleBar->Pressed();
        FTitleBar->SetPressed(TPart::None);
        if (pressed == part && part == TPart::Close)
            PushWindowEvent(FId, SDL_WINDOWEVENT_CLOSE);
        else if (pressed == part && part == TPart::Minimize)
            xdg_toplevel_set_minimized(FToplevel);
    } else if (button == BTN_RIGHT && down && part == TPart::Title) {
        xdg_toplevel_show_window_menu(FToplevel, seat, serial, static_cast<std::int32_t>(x),
                                      static_cast<std::int32_t>(y) - TWaylandTitleBar::kHeightPt);
    }
    TitleBarChanged();
}

int TWaylandWindow::AskedScale()
{
    return TWaylandDisplay::Current()->OutputScale();
}

TDesktopRoom TWaylandWindow::Room()
{
    return {TWaylandDisplay::Current()->OutputSize(), {0, 0}, "the output"};
}

// ---- The shell's configurations

void TWaylandWindow::SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto* self = static_cast<TWaylandWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    self->FConfigured = true;
    // The answer to the configuration counts from the surface's next commit.
    if (self->FPresented)
        wl_surface_commit(self->FSurface);
}

void TWaylandWindow::ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t, std::int32_t, wl_array* states)
{
    // The size asked is not taken: the window has one size. A forced state is undone.
    auto* self = static_cast<TWaylandWindow*>(data);
    bool active = false, forced = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        active |= state[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
        forced |= state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    }
    self->FTitleBar->SetActive(active);
    if (forced)
        self->UndoForcedState();
    // Drawn with the answer to the configuration, which the surface's configure event commits.
    if (self->FPresented)
        self->FTitleBar->Update();
}

void TWaylandWindow::CloseAsked(void* data, xdg_toplevel*)
{
    PushWindowEvent(static_cast<TWaylandWindow*>(data)->FId, SDL_WINDOWEVENT_CLOSE);
}

} // namespace vcl
