// TWaylandWindow: a form's window as our own Wayland surface, decorated by libdecor, its pixels in
// shared memory at the output's integer scale.
#pragma once

#include "NativeWindow.h"
#include "ShmBuffers.h"

#include <cstdint>

struct wl_surface;
struct libdecor_frame;
struct libdecor_configuration;

namespace vcl {

class TWaylandWindow final : public TNativeWindow {
public:
    // Makes the surface and its decorations and waits for the compositor's first configuration, so
    // that the first paint is the first picture shown; throws EOutOfResources when the compositor
    // gives none in time. A dialog frame is like any other here: libdecor draws no menu to leave out.
    TWaylandWindow(const std::string& title, int clientWidth, int clientHeight);
    ~TWaylandWindow() override;

    // The window a surface of ours belongs to; null for any other surface (libdecor's among them).
    static TWaylandWindow* Of(wl_surface* surface);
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
    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void CloseAsked(libdecor_frame* frame, void* data);
    static void CommitAsked(libdecor_frame* frame, void* data);
    static void DismissPopup(libdecor_frame* frame, const char* seat, void* data);

    // The client area in points: the pixels divided by the buffer scale, rounded up.
    SDL_Point Points() const;
    // Makes the surface and its frame and waits for the first configuration; throws
    // EOutOfResources when the compositor gives none.
    void Map();
    // Tells libdecor the fixed content size, and with it the decorations' width.
    void CommitSize();
    void Unmap();

    Uint32 FId;
    std::string FTitle;
    int FWidth;
    int FHeight;
    int FBufferScale;
    wl_surface* FSurface = nullptr;
    libdecor_frame* FFrame = nullptr;
    bool FConfigured = false;
    // A picture has been attached to the surface, which the compositor then shows.
    bool FPresented = false;
    TShmBuffers FBuffers;
};

} // namespace vcl
