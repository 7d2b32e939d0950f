// A Wayland window of our own: its surface and libdecor frame, the compositor's configurations,
// closing, and its pixels through shared-memory buffers.
#include "WaylandWindow.h"
#include "Exception.h"
#include "WaylandDisplay.h"
#include "WaylandSeat.h"
#include "WindowIdentity.h"

#include <libdecor.h>
#include <wayland-client.h>

namespace vcl {
namespace {

// Long enough for a compositor on a busy machine; one that gives no configuration at all does not
// keep the game from starting on X11 instead.
constexpr Uint64 kConfigureWaitMs = 10000;

// Marks the surfaces that are windows of ours among those the seat hears of.
const char* const kSurfaceTag = "vusk window";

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

void TWaylandWindow::Map()
{
    static libdecor_frame_interface frameInterface{Configure, CloseAsked, CommitAsked, DismissPopup, {}, {}, {},
                                                   {}, {}, {}, {}, {}, {}, {}};
    TWaylandDisplay* display = TWaylandDisplay::Current();
    FSurface = wl_compositor_create_surface(display->Compositor());
    wl_proxy_set_tag(reinterpret_cast<wl_proxy*>(FSurface), &kSurfaceTag);
    wl_surface_set_user_data(FSurface, this);
    wl_surface_set_buffer_scale(FSurface, FBufferScale);
    FFrame = libdecor_decorate(display->Decorations(), FSurface, &frameInterface, this);
    if (FFrame == nullptr) {
        Unmap();
        throw EOutOfResources("couldn't decorate the window \"" + FTitle + "\" on Wayland: " +
                              (display->DecorationError.empty() ? "libdecor refused" : display->DecorationError));
    }
    libdecor_frame_set_title(FFrame, FTitle.c_str());
    libdecor_frame_set_app_id(FFrame, DesktopApplicationId().c_str());
    // One size: nothing to resize, maximise or fill the screen with. Moving, minimising and
    // closing stay, as for a dialog frame on X11.
    libdecor_frame_unset_capabilities(FFrame,
                                      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE |
                                                                         LIBDECOR_ACTION_FULLSCREEN));
    CommitSize();
    // The first commit, without a buffer: the compositor answers with the window's first
    // configuration, and shows nothing until the first picture is attached.
    libdecor_frame_map(FFrame);
    const Uint64 deadline = SDL_GetTicks64() + kConfigureWaitMs;
    while (!FConfigured && display->DecorationError.empty()) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline)
            break;
        display->Wait(static_cast<int>(deadline - now));
    }
    if (!FConfigured) {
        const std::string reason = display->DecorationError.empty()
                                       ? "the compositor did not configure it within " +
                                             std::to_string(kConfigureWaitMs / 1000) + " s"
                                       : display->DecorationError;
        Unmap();
        throw EOutOfResources("couldn't make the window \"" + FTitle + "\" on Wayland: " + reason);
    }
}

void TWaylandWindow::Unmap()
{
    if (TWaylandDisplay* display = TWaylandDisplay::Current()) {
        if (display->Seat() != nullptr)
            display->Seat()->Forget(this);
        if (FFrame != nullptr)
            libdecor_frame_unref(FFrame);
        if (FSurface != nullptr)
            wl_surface_destroy(FSurface);
        display->Flush();
    }
    FFrame = nullptr;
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
    // Every pixel is opaque: the compositor draws nothing below the window.
    wl_region* opaque = wl_compositor_create_region(TWaylandDisplay::Current()->Compositor());
    wl_region_add(opaque, 0, 0, points.x, points.y);
    wl_surface_set_opaque_region(FSurface, opaque);
    wl_region_destroy(opaque);
    libdecor_frame_set_min_content_size(FFrame, points.x, points.y);
    libdecor_frame_set_max_content_size(FFrame, points.x, points.y);
    if (!FConfigured)
        return;
    libdecor_state* state = libdecor_state_new(points.x, points.y);
    libdecor_frame_commit(FFrame, state, nullptr);
    libdecor_state_free(state);
}

void TWaylandWindow::SetTitle(const std::string& title)
{
    FTitle = title;
    if (FFrame != nullptr)
        libdecor_frame_set_title(FFrame, FTitle.c_str());
}

void TWaylandWindow::SetClientSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    // The new size and the decorations drawn for it reach the screen with the next picture.
    if (FFrame != nullptr)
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
    if (FFrame == nullptr)
        return;
    libdecor_frame_unset_maximized(FFrame);
    libdecor_frame_unset_fullscreen(FFrame);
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
    FBuffers.Present(FSurface);
    FPresented = true;
}

int TWaylandWindow::AskedScale()
{
    return TWaylandDisplay::Current()->OutputScale();
}

TDesktopRoom TWaylandWindow::Room()
{
    return {TWaylandDisplay::Current()->OutputSize(), {0, 0}, "the output"};
}

// ---- libdecor's frame

void TWaylandWindow::Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto* self = static_cast<TWaylandWindow*>(data);
    const SDL_Point points = self->Points();
    libdecor_state* state = libdecor_state_new(points.x, points.y);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    self->FConfigured = true;
    // The answer to the configuration counts from the surface's next commit.
    if (self->FPresented)
        wl_surface_commit(self->FSurface);
    libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
    if (libdecor_configuration_get_window_state(configuration, &windowState) &&
        (windowState & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN)) != 0)
        self->UndoForcedState();
}

void TWaylandWindow::CloseAsked(libdecor_frame*, void* data)
{
    PushWindowEvent(static_cast<TWaylandWindow*>(data)->FId, SDL_WINDOWEVENT_CLOSE);
}

void TWaylandWindow::CommitAsked(libdecor_frame*, void* data)
{
    // libdecor redrew the decorations, which show with the surface's next commit. libdecor 0.1 damages
    // its surfaces only after committing them, and weston draws the window again only for a commit
    // with a buffer: without the picture attached again, the decorations drawn before (the shadow at
    // scale 1, which darkens the window's edges) would stay on screen.
    auto* self = static_cast<TWaylandWindow*>(data);
    if (self->FSurface == nullptr)
        return;
    if (self->FPresented)
        self->FBuffers.AttachShown(self->FSurface);
    wl_surface_commit(self->FSurface);
}

void TWaylandWindow::DismissPopup(libdecor_frame*, const char*, void*) {}

} // namespace vcl
